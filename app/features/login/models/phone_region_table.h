#pragma once

#include <cstdint>
#include <span>

// The phone-number library's regions as the build found them (tools/phone/embed_phone_regions.cpp
// writes the table from the installed library), so that the application never loads the library
// nor parses its metadata at run time.
struct PhoneRegionRow {
    char code[2];                // "IT"
    std::uint16_t callingCode;   // 39
    std::uint16_t exampleOffset; // the example mobile number in phoneRegionExampleDigits()
    std::uint8_t exampleLength;  // 0 when the library has none
};

// Every region, sorted by code.
std::span<const PhoneRegionRow> phoneRegionRows();
// The digits of every region's example mobile number, one after the other.
const char *phoneRegionExampleDigits();
