/*
 * Fuzzes EventModel::fromJson with each JSON value that fuzzJson decodes and round-trips.
 */
#include "core/models/event_model.h"

#include "fuzz_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return fuzzJson(data, size, [](const Json &value) { EventModel::fromJson(value); });
}
