/*
 * Lower-cases the name once before comparing, so "Male" and "MALE" both give 2; an empty name
 * gives 0.
 */
#include "core/enums/gender_type.h"

int GenderType::getGenderCode(const QString &name)
{
    const QString lower = name.toLower();
    if (lower == u"female")
        return 1;
    if (lower == u"male")
        return 2;
    if (lower == u"transgender")
        return 3;
    if (lower == u"nonbinary" || lower == u"non_binary")
        return 4;
    return 0; // "not_declared", "undeclared" and every other name
}
