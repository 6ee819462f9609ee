#include "core/models/json_kinds.h"
#include "core/providers/custom_datetime.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// Date texts and number texts: whatever is accepted must be a valid instant that formats to a
// ten-character date.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    if (const auto date = parseDateText(text)) {
        if (!date->isValid() || CustomDatetime().formatDate(*date).size() != 10)
            std::abort();
    }
    (void)isNumberText(text);
    return 0;
}
