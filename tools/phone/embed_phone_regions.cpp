// Writes the phone field's region table for the application library from the installed
// phone-number library: every region in code order with its calling code and the national
// significant number of its example mobile number.
//
//   qrv_embed_phone_regions <output.cpp>
//
// The output is constant data only (see app/features/login/models/phone_region_table.h): the
// application then needs neither the library nor its metadata at run time. A region the table's
// fields cannot hold fails the build with its reason.
#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>

namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

int fail(const std::string &message)
{
    std::fprintf(stderr, "qrv_embed_phone_regions: %s\n", message.c_str());
    return 1;
}

bool isRegionCode(const std::string &code)
{
    return code.size() == 2 && std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool isDigits(const std::string &text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2)
        return fail("usage: qrv_embed_phone_regions <output.cpp>");
    const std::filesystem::path output = argv[1];

    const PhoneNumberUtil *util = PhoneNumberUtil::GetInstance();
    std::set<std::string> regions;
    util->GetSupportedRegions(&regions);
    if (regions.empty())
        return fail("the phone-number library lists no region");

    std::string rows;
    std::string digits;
    for (const std::string &region : regions) {
        if (!isRegionCode(region))
            return fail("not a two-letter region code: " + region);
        const int callingCode = util->GetCountryCodeForRegion(region);
        if (callingCode <= 0 || callingCode > std::numeric_limits<std::uint16_t>::max())
            return fail(region + ": calling code out of range: " + std::to_string(callingCode));
        std::string example;
        PhoneNumber number;
        if (util->GetExampleNumberForType(region, PhoneNumberUtil::MOBILE, &number))
            util->GetNationalSignificantNumber(number, &example);
        if (!isDigits(example) || example.size() > std::numeric_limits<std::uint8_t>::max())
            return fail(region + ": unexpected example number: " + example);
        if (digits.size() + example.size() > std::numeric_limits<std::uint16_t>::max())
            return fail("the example numbers do not fit the table");
        rows += "    {{'" + region.substr(0, 1) + "', '" + region.substr(1, 1) + "'}, " + std::to_string(callingCode)
            + ", " + std::to_string(digits.size()) + ", " + std::to_string(example.size()) + "},\n";
        digits += example;
    }

    // Written beside the output and renamed into place, so that a failed run leaves no half file.
    std::filesystem::path partial = output;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << "// Written by qrv_embed_phone_regions from the installed phone-number library. Do not edit.\n"
               "#include \"features/login/models/phone_region_table.h\"\n\n"
               "namespace {\n\n"
               "constexpr PhoneRegionRow kRows[] = {\n"
            << rows
            << "};\n\n"
               "constexpr char kExampleDigits[] = \""
            << digits
            << "\";\n\n"
               "} // namespace\n\n"
               "std::span<const PhoneRegionRow> phoneRegionRows()\n{\n    return kRows;\n}\n\n"
               "const char *phoneRegionExampleDigits()\n{\n    return kExampleDigits;\n}\n";
        if (!out.flush())
            return fail("cannot write " + partial.string());
    }
    std::error_code error;
    std::filesystem::rename(partial, output, error);
    if (error)
        return fail("cannot write " + output.string() + ": " + error.message());
    return 0;
}
