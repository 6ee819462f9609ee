/*
 * Parses hex colour text into a QColor and defines each named colour as an accessor. Each accessor
 * returns a static that is built from its text at the first call. QRV_COLOUR expands to one such
 * accessor per name, so malformed text throws from fromHex only when that colour is first read.
 */
#include "utils/color_constant.h"

#include <algorithm>

namespace {
bool isAsciiHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
} // namespace

QColor ColorConstant::fromHex(const QString &text)
{
    QString digits;
    // Six or seven characters get an opaque "ff" alpha in front: "#74c4b8" becomes "ff74c4b8",
    // which is 0xff74c4b8.
    if (text.size() == 6 || text.size() == 7)
        digits = QStringLiteral("ff");
    QString rest = text;
    // Only the first '#' is removed, wherever it stands.
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        rest.remove(hash, 1);
    digits += rest;
    // Only hexadecimal digits: no sign, blank, "0x" prefix or more digits than 64 bits hold.
    const bool hex = !digits.isEmpty() && digits.size() <= 16
        && std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return isAsciiHexDigit(c.unicode()); });
    bool ok = false;
    const quint64 value = hex ? digits.toULongLong(&ok, 16) : 0;
    // ok stays false both when the digit check fails (nothing is parsed) and when the conversion
    // fails.
    if (!ok)
        throw std::invalid_argument("not a hexadecimal colour: " + text.toStdString());
    // The low 32 bits are read as AARRGGBB. From twelve digits such as "1234ff74c4b8", only
    // ff74c4b8 is kept.
    const auto argb = quint32(value & 0xffffffffu);
    return QColor::fromRgba(argb);
}

#define QRV_COLOUR(name, text)                                                                                \
    const QColor &ColorConstant::name()                                                                       \
    {                                                                                                         \
        static const QColor colour = fromHex(QStringLiteral(text));                                          \
        return colour;                                                                                        \
    }

QRV_COLOUR(greenQuorvin, "#74c4b8")
QRV_COLOUR(goldQuorvin, "#d8c587")
QRV_COLOUR(lightGreyQuorvin, "#B2B2B2")
QRV_COLOUR(darkGreenQuorvin, "#69B0A8")
QRV_COLOUR(greyQuorvin, "#8C8C8C")
QRV_COLOUR(redQuorvin, "#ff7878")
QRV_COLOUR(whiteA700, "#ffffff")
QRV_COLOUR(selectGoldQuorvin, "#FFFCED")
QRV_COLOUR(blackLightQuorvin, "#363636")
QRV_COLOUR(chipGoldQuorvin, "#F9F2D7")
QRV_COLOUR(lighGoldQuorvin, "#ebdca4")
QRV_COLOUR(backgroundGreyQuorvin, "#F1F1F1")
QRV_COLOUR(lightGreenQuorvin, "#97DED6")
QRV_COLOUR(purpleQuorvin, "#DBAAE5")

#undef QRV_COLOUR
