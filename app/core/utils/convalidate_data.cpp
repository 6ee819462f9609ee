#include "core/utils/convalidate_data.h"

#include <QRegularExpression>

bool ConvalidateData::isValidEmail(const QString &text)
{
    // The character set "+-/" is a range: it takes in the comma, the hyphen and the full stop.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^[a-zA-Z0-9.a-zA-Z0-9.!#$%&'*+-/=?^_`{|}~]+@[a-zA-Z0-9]+\.[a-zA-Z]+)"));
    return pattern.match(text).hasMatch();
}
