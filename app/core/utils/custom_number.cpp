/*
 * Formats numbers with one shared ICU decimal format built on first use, then turns its group
 * separators into blanks.
 */
#include "core/utils/custom_number.h"

#include <unicode/decimfmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace {

std::unique_ptr<icu::DecimalFormat> createFormat()
{
    UErrorCode status = U_ZERO_ERROR;
    // If the locale's symbols cannot be built, the null format makes format() fall back to
    // QString::number.
    auto symbols = std::make_unique<icu::DecimalFormatSymbols>(icu::Locale("vi", "VN"), status);
    if (U_FAILURE(status))
        return nullptr;
    auto format = std::make_unique<icu::DecimalFormat>(icu::UnicodeString(u"#,##0.###"), symbols.release(), status);
    if (U_FAILURE(status))
        return nullptr;
    // Ties round up; beyond three fraction digits, 1.23456 becomes "1,235".
    format->setRoundingMode(icu::DecimalFormat::kRoundHalfUp);
    return format;
}

} // namespace

QString NumberFormatter::format(double number)
{
    if (std::isnan(number))
        return QStringLiteral("NaN");
    if (std::isinf(number))
        return number > 0 ? QStringLiteral("∞") : QStringLiteral("-∞");

    static const std::unique_ptr<icu::DecimalFormat> decimal = createFormat();
    if (!decimal)
        return QString::number(number); // ICU without its data: never on a complete installation
    icu::UnicodeString out;
    decimal->format(number, out);
    // ICU's UTF-16 buffer is copied into the QString, whose QChars have the same 16-bit layout.
    QString text(reinterpret_cast<const QChar *>(out.getBuffer()), out.length());
    text.replace(u'.', u' ');
    return text;
}
