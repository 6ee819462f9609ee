/*
 * Builds the country list of the phone field from a compiled region table: codes, calling codes
 * and example digits are found there by binary search. Names come from the caller's table or ICU,
 * are folded for searching, and are sorted with an ICU collator, falling back to Qt's locale
 * comparison. search() filters a list either by calling-code prefix or by folded-name substring.
 * The region code list and the transliterator are built once and shared by all later calls.
 */
#include "features/login/models/phone_country.h"

#include "features/login/models/phone_region_table.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace {

icu::UnicodeString toIcu(const QString &text)
{
    // The QString's UTF-16 units are handed to ICU as UChar, and the length is given in code
    // units.
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// The region's row in the build's table, or none.
const PhoneRegionRow *rowOf(const QString &regionCode)
{
    // Accepts only two characters of at most one byte each, so the casts to char below keep them
    // whole. The lookup compares exactly, so case matters.
    if (regionCode.size() != 2 || regionCode[0].unicode() > 0x7f || regionCode[1].unicode() > 0x7f)
        return nullptr;
    const char code[2] = {char(regionCode[0].unicode()), char(regionCode[1].unicode())};
    const std::string_view wanted(code, 2);
    const std::span<const PhoneRegionRow> rows = phoneRegionRows();
    // Binary search, so phoneRegionRows() must be sorted by code.
    const auto found = std::lower_bound(rows.begin(), rows.end(), wanted, [](const PhoneRegionRow &row, std::string_view key) {
        return std::string_view(row.code, 2) < key;
    });
    // lower_bound returns the first row not before the key; a code missing from the table lands on
    // a neighbour, which this equality test rejects.
    return found != rows.end() && std::string_view(found->code, 2) == wanted ? &*found : nullptr;
}

// Decomposes, drops the combining marks, spells other Latin letters plainly (ø → o, ß → ss).
icu::Transliterator *folding()
{
    // Created on the first call and kept for the process. If creation fails it stays null, and
    // fold() then only folds case.
    static const std::unique_ptr<icu::Transliterator> transliterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance(
            "NFD; [:Nonspacing Mark:] Remove; NFC; Latin-ASCII", UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(t) : nullptr;
    }();
    return transliterator.get();
}

bool isDialCodeQuery(const QString &digits)
{
    return !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

} // namespace

QString PhoneCountry::flagAsset(const QString &regionCode)
{
    return QStringLiteral("assets/svg/flags/") + regionCode.toLower() + QStringLiteral(".svg");
}

const QStringList &PhoneCountries::regionCodes()
{
    // Kept in table order, which is code order given the sort that rowOf relies on.
    static const QStringList codes = [] {
        QStringList list;
        list.reserve(qsizetype(phoneRegionRows().size()));
        for (const PhoneRegionRow &row : phoneRegionRows())
            list.append(QString::fromLatin1(row.code, 2));
        return list;
    }();
    return codes;
}

int PhoneCountries::callingCode(const QString &regionCode)
{
    const PhoneRegionRow *row = rowOf(regionCode);
    return row ? row->callingCode : 0;
}

QString PhoneCountries::exampleNumber(const QString &regionCode)
{
    const PhoneRegionRow *row = rowOf(regionCode);
    // A zero length means no example, even when the region is known.
    if (!row || row->exampleLength == 0)
        return {};
    // Every example is a slice of one shared digit string, starting at the row's offset.
    return QString::fromLatin1(phoneRegionExampleDigits() + row->exampleOffset, row->exampleLength);
}

QString PhoneCountries::icuName(const QString &regionCode, const QString &language)
{
    icu::UnicodeString name;
    icu::Locale("und", regionCode.toLatin1().constData()).getDisplayCountry(icu::Locale(language.toLatin1().constData()), name);
    return fromIcu(name);
}

QString PhoneCountries::fold(const QString &text)
{
    icu::UnicodeString folded = toIcu(text);
    if (icu::Transliterator *t = folding())
        t->transliterate(folded);
    // Example: "Åland" decomposes, loses its ring, and folds to "aland".
    folded.foldCase();
    return fromIcu(folded);
}

QList<PhoneCountry> PhoneCountries::all(const QString &language, const TableName &tableName)
{
    QList<PhoneCountry> countries;
    countries.reserve(regionCodes().size());
    for (const QString &region : regionCodes()) {
        PhoneCountry country;
        country.regionCode = region;
        country.callingCode = callingCode(region);
        // A name from the caller's table wins; ICU is consulted only when the table gives none.
        const std::optional<QString> fromTable = tableName ? tableName(region) : std::nullopt;
        country.name = fromTable ? *fromTable : icuName(region, language);
        country.searchName = fold(country.name);
        countries.append(std::move(country));
    }

    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(icu::Locale(language.toLatin1().constData()), status));
    // Without a collator the fallback compares in the system locale, not in `language`. The stable
    // sort keeps code order among names that compare equal.
    if (U_SUCCESS(status) && collator) {
        std::stable_sort(countries.begin(), countries.end(), [&](const PhoneCountry &a, const PhoneCountry &b) {
            // A comparison error is ignored; equal or failed comparisons count as not less.
            UErrorCode compared = U_ZERO_ERROR;
            return collator->compare(toIcu(a.name), toIcu(b.name), compared) == UCOL_LESS;
        });
    } else {
        std::stable_sort(countries.begin(), countries.end(), [](const PhoneCountry &a, const PhoneCountry &b) {
            return QString::localeAwareCompare(a.name, b.name) < 0;
        });
    }
    return countries;
}

QList<PhoneCountry> PhoneCountries::search(const QList<PhoneCountry> &countries, const QString &query)
{
    // "+ 3 9" becomes "+39", and the plus is stripped below to leave "39".
    QString digits = query.simplified().remove(QLatin1Char(' '));
    const bool plus = digits.startsWith(QLatin1Char('+'));
    if (plus)
        digits.remove(0, 1);
    // A blank query or a lone "+" returns the whole list.
    if (digits.isEmpty())
        return countries;
    QList<PhoneCountry> found;
    if (isDialCodeQuery(digits)) {
        for (const PhoneCountry &country : countries)
            if (QString::number(country.callingCode).startsWith(digits))
                found.append(country);
        return found;
    }
    // The name path folds the whole query, so a "+" before letters stays in what is searched.
    const QString wanted = fold(query.simplified());
    for (const PhoneCountry &country : countries)
        if (country.searchName.contains(wanted))
            found.append(country);
    return found;
}
