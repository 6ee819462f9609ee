/*
 * Fuzzes PaginatedResponseEvents::fromJson with each JSON value that decodes and survives
 * fuzzJson's round trip.
 */
#include "core/models/paginated_events_model.h"

#include "fuzz_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return fuzzJson(data, size, [](const Json &value) { PaginatedResponseEvents::fromJson(value); });
}
