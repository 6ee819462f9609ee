/*
 * Checks service-UUID text and converts it to the 128-bit form or to the canonical form that the
 * plugins exchange. Short forms of 4 or 8 hex digits expand onto the Bluetooth base UUID. The
 * canonical form shortens base-form UUIDs again and leaves all others in full.
 */
#include "tk/platform/ble_uuid.h"

namespace tk {

namespace {

const QString kBaseSuffix = QStringLiteral("-0000-1000-8000-00805f9b34fb");

// Only lower-case digits pass; callers lower-case the text first.
bool isHex(QStringView text)
{
    for (QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

} // namespace

std::optional<QString> fullServiceUuid(const QString &text)
{
    QString t = text.trimmed().toLower();
    if (t.startsWith(QLatin1Char('{')) && t.endsWith(QLatin1Char('}')))
        t = t.mid(1, t.size() - 2);
    if ((t.size() == 4 || t.size() == 8) && isHex(t))
        return t.rightJustified(8, QLatin1Char('0')) + kBaseSuffix;
    if (t.size() != 36)
        return std::nullopt;
    // The 8-4-4-4-12 form needs hyphens at these offsets and exactly 32 hex digits.
    for (int i : {8, 13, 18, 23})
        if (t.at(i) != QLatin1Char('-'))
            return std::nullopt;
    QString digits = t;
    digits.remove(QLatin1Char('-'));
    if (digits.size() != 32 || !isHex(digits))
        return std::nullopt;
    return t;
}

std::optional<QString> normalizedServiceUuid(const QString &text)
{
    auto full = fullServiceUuid(text);
    if (!full || !full->endsWith(kBaseSuffix))
        return full;
    // e.g. "0000180d-…" gives "180d" and "1234abcd-…" gives "1234abcd"; UUIDs outside the base
    // form stay in full.
    return full->startsWith(QLatin1String("0000")) ? full->mid(4, 4) : full->left(8);
}

} // namespace tk
