#pragma once

#include <QString>

// Gender names of the member filters and the codes the member query sends.
class GenderType {
public:
    // "female" 1, "male" 2, "transgender" 3, "nonbinary"/"non_binary" 4, anything else 0;
    // case does not matter.
    static int getGenderCode(const QString &name);
};
