#pragma once

#include <QString>

class ConvalidateData {
public:
    // True when the address pattern matches at the start of `text` (nothing is required after
    // the top-level label, so "a@b.c.d" and "a@b.c " pass; "a@b-c.d" and "a@bc" fail).
    static bool isValidEmail(const QString &text);
};
