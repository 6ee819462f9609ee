/*
 * Fuzzes CurrentUser::fromJson, then calls hasBusinessFeaturesAccess, so faults in that check on
 * any parsed user also surface.
 */
#include "core/models/current_user_model.h"

#include "fuzz_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return fuzzJson(data, size, [](const Json &value) {
        const CurrentUser user = CurrentUser::fromJson(value, QStringLiteral("data.user"));
        (void)user.hasBusinessFeaturesAccess();
    });
}
