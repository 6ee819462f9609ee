// Prints "country.<CODE>\t<name>" for every country key of the fixture, with the name in the
// given language as ICU's locale data writes it. A starting point for a table's country names;
// every line still gets a translator's review. Not part of the build:
//
//   g++ -std=c++20 -o /tmp/country_names tools/i18n/country_names.cpp $(pkg-config --cflags --libs icu-uc icu-i18n)
//   /tmp/country_names it < tests/fixtures/translation_keys.txt
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: country_names LANGUAGE < translation_keys.txt\n";
        return 2;
    }
    const icu::Locale display(argv[1]);
    const std::string prefix = "country.";
    std::string key;
    while (std::getline(std::cin, key)) {
        if (key.rfind(prefix, 0) != 0)
            continue;
        const std::string code = key.substr(prefix.size());
        icu::UnicodeString name;
        icu::Locale(("und_" + code).c_str()).getDisplayCountry(display, name);
        std::string utf8;
        name.toUTF8String(utf8);
        std::cout << key << '\t' << utf8 << '\n';
    }
    return 0;
}
