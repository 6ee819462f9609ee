#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// One region of the phone field's country selector.
struct PhoneCountry {
    QString regionCode; // ISO 3166-1 alpha-2, upper case: "IT"
    int callingCode = 0; // 39
    QString name;        // in the language of the list it belongs to
    QString searchName;  // `name` folded for searching (no accents, no case)

    // "+39"
    QString dialCode() const { return QStringLiteral("+") + QString::number(callingCode); }
    // "assets/svg/flags/it.svg"
    QString flagAsset() const { return flagAsset(regionCode); }
    static QString flagAsset(const QString &regionCode);
};

// The regions the phone-number library knows, with their dialling codes, named and sorted in one
// language.
class PhoneCountries {
public:
    // A region's name in the translation tables of the list's language, or none (then the name
    // comes from ICU's locale data in that language).
    using TableName = std::function<std::optional<QString>(const QString &regionCode)>;

    static constexpr const char *kInitialRegion = "US";

    // Every region, named in `language` and sorted by name as that language sorts (ICU collation).
    static QList<PhoneCountry> all(const QString &language, const TableName &tableName);
    // The region codes in code order.
    static const QStringList &regionCodes();
    // 39 for "IT"; 0 for a region the library does not know.
    static int callingCode(const QString &regionCode);
    // A mobile number of the region as it is dialled inside it, without its national prefix
    // ("3123456789" for "IT"); empty when the library has none.
    static QString exampleNumber(const QString &regionCode);

    // The countries that `query` finds, in their order: by name when it holds a letter (any part
    // of the name, accents and case ignored), by dialling code when it is digits with or without
    // a leading "+" (codes that begin with them). A blank query finds every country.
    static QList<PhoneCountry> search(const QList<PhoneCountry> &countries, const QString &query);
    // The folded form that search() compares: no accents, no case, Latin letters made plain.
    static QString fold(const QString &text);
    // ICU's name of the region in `language`.
    static QString icuName(const QString &regionCode, const QString &language);
};
