#include "features/login/models/phone_country.h"

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <QHash>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

icu::UnicodeString toIcu(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// The library's regions with their calling codes, read once.
const QHash<QString, int> &callingCodes()
{
    static const QHash<QString, int> codes = [] {
        const PhoneNumberUtil *util = PhoneNumberUtil::GetInstance();
        std::set<std::string> regions;
        util->GetSupportedRegions(&regions);
        QHash<QString, int> byRegion;
        for (const std::string &region : regions)
            byRegion.insert(QString::fromStdString(region), util->GetCountryCodeForRegion(region));
        return byRegion;
    }();
    return codes;
}

// Decomposes, drops the combining marks, spells other Latin letters plainly (ø → o, ß → ss).
icu::Transliterator *folding()
{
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
    static const QStringList codes = [] {
        QStringList list = callingCodes().keys();
        list.sort();
        return list;
    }();
    return codes;
}

int PhoneCountries::callingCode(const QString &regionCode)
{
    return callingCodes().value(regionCode, 0);
}

QString PhoneCountries::exampleNumber(const QString &regionCode)
{
    const PhoneNumberUtil *util = PhoneNumberUtil::GetInstance();
    PhoneNumber number;
    if (!callingCodes().contains(regionCode)
        || !util->GetExampleNumberForType(regionCode.toStdString(), PhoneNumberUtil::MOBILE, &number))
        return {};
    std::string national;
    util->GetNationalSignificantNumber(number, &national);
    return QString::fromStdString(national);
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
        const std::optional<QString> fromTable = tableName ? tableName(region) : std::nullopt;
        country.name = fromTable ? *fromTable : icuName(region, language);
        country.searchName = fold(country.name);
        countries.append(std::move(country));
    }

    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(icu::Locale(language.toLatin1().constData()), status));
    if (U_SUCCESS(status) && collator) {
        std::stable_sort(countries.begin(), countries.end(), [&](const PhoneCountry &a, const PhoneCountry &b) {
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
    QString digits = query.simplified().remove(QLatin1Char(' '));
    const bool plus = digits.startsWith(QLatin1Char('+'));
    if (plus)
        digits.remove(0, 1);
    if (digits.isEmpty())
        return countries;
    QList<PhoneCountry> found;
    if (isDialCodeQuery(digits)) {
        for (const PhoneCountry &country : countries)
            if (QString::number(country.callingCode).startsWith(digits))
                found.append(country);
        return found;
    }
    const QString wanted = fold(query.simplified());
    for (const PhoneCountry &country : countries)
        if (country.searchName.contains(wanted))
            found.append(country);
    return found;
}
