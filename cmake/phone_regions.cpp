// Prints the regions the phone-number library knows, one ISO code a line. Run at configure time,
// so that the bundle holds a flag for each of them and no other.
#include <phonenumbers/phonenumberutil.h>

#include <iostream>
#include <set>
#include <string>

int main()
{
    std::set<std::string> regions;
    i18n::phonenumbers::PhoneNumberUtil::GetInstance()->GetSupportedRegions(&regions);
    for (const std::string &region : regions)
        std::cout << region << '\n';
    return 0;
}
