#pragma once

// Shared body of the JSON fuzz targets: decode the input, check that the decoded value survives
// writing and reading back unchanged, then hand it to one parser. A JsonParseError is the expected
// refusal; anything else (a crash, another exception, a sanitizer report) is a finding.

#include "core/models/json_kinds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

template <typename Parse>
int fuzzJson(const std::uint8_t *data, std::size_t size, Parse parse)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    Json value;
    try {
        value = decodeJson(text);
    } catch (const JsonParseError &) {
        return 0;
    }
    if (decodeJson(encodeJson(value)) != value)
        std::abort();
    try {
        parse(value);
    } catch (const JsonParseError &) {
    }
    return 0;
}
