// The phone field's countries: every region of the phone-number library with its code and flag,
// sorted by each language's collation, and the search.

#include "features/login/models/phone_country.h"

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>

#include <QFile>
#include <QtTest>

#include <set>
#include <string>

namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

// The regions as the phone-number library lists them, in code order.
std::set<std::string> libraryRegions()
{
    // The std::set holds each region once, sorted by code, so the list built from it in
    // sameRegionsAsTheLibrary is in ascending order and can be compared element by element with
    // regionCodes().
    std::set<std::string> regions;
    PhoneNumberUtil::GetInstance()->GetSupportedRegions(&regions);
    return regions;
}

// The countries of `language` named by ICU alone (the tables have their own test through the
// screen).
QList<PhoneCountry> countriesIn(const QString &language)
{
    // The empty second argument supplies no name lookup, so every name comes from ICU.
    // namesInTheLanguage passes a lookup instead, to show that its names take priority.
    return PhoneCountries::all(language, {});
}

// Keeps the countries' order, so sort and search results can be compared as plain lists of codes.
QStringList regionsOf(const QList<PhoneCountry> &countries)
{
    QStringList regions;
    for (const PhoneCountry &country : countries)
        regions << country.regionCode;
    return regions;
}

} // namespace

class TestPhoneCountry : public QObject {
    Q_OBJECT
private slots:
    void everyRegionWithItsCodeAndFlag()
    {
        const QStringList regions = PhoneCountries::regionCodes();
        // Pins the total count. The sample below must be among the codes, whatever the count.
        QCOMPARE(regions.size(), 245);
        for (const char *region : {"IT", "US", "VA", "AC", "TA", "XK", "EH"})
            QVERIFY2(regions.contains(QLatin1String(region)), region);
        // Every listed region needs a positive calling code and a flag file in the resources. The
        // flag's path is ":/" followed by flagAsset's relative path.
        for (const QString &region : regions) {
            QVERIFY2(PhoneCountries::callingCode(region) > 0, qPrintable(region));
            QVERIFY2(QFile::exists(QStringLiteral(":/") + PhoneCountry::flagAsset(region)), qPrintable(region));
        }
        QCOMPARE(PhoneCountries::callingCode(QStringLiteral("IT")), 39);
        // IT and VA share 39, so one calling code can stand for several regions; the "code with
        // plus" and "code digits" search rows depend on this.
        QCOMPARE(PhoneCountries::callingCode(QStringLiteral("VA")), 39);
        QCOMPARE(PhoneCountries::callingCode(QStringLiteral("US")), 1);
        // A region outside the list, or an empty string, yields 0 rather than failing.
        QCOMPARE(PhoneCountries::callingCode(QStringLiteral("AQ")), 0); // no telephone region
        QCOMPARE(PhoneCountries::callingCode(QString()), 0);
        QVERIFY(PhoneCountries::exampleNumber(QStringLiteral("IT")).startsWith(QLatin1Char('3')));
        // Here only emptiness is required; unknownRegion goes further and requires a null string.
        QVERIFY(PhoneCountries::exampleNumber(QStringLiteral("AQ")).isEmpty());
        // Only what the regions need is in the bundle: flag-icons also has flags of no region.
        QVERIFY(!QFile::exists(QStringLiteral(":/assets/svg/flags/eu.svg")));
        QVERIFY(!QFile::exists(QStringLiteral(":/assets/svg/flags/gb-eng.svg")));
    }

    // The console's table, written when it was built, answers what the library answers, region by
    // region.
    void sameRegionsAsTheLibrary()
    {
        QStringList expected;
        for (const std::string &region : libraryRegions())
            expected << QString::fromStdString(region);
        QCOMPARE(PhoneCountries::regionCodes(), expected);
    }

    void sameCodesAndExamplesAsTheLibrary_data()
    {
        QTest::addColumn<QString>("region");
        QTest::addColumn<int>("callingCode");
        QTest::addColumn<QString>("example");
        // Builds one row per library region, with its calling code and the national significant
        // number of its mobile example. When the library has no mobile example, national stays an
        // empty string, and exampleNumber must then return an empty string too.
        const PhoneNumberUtil *util = PhoneNumberUtil::GetInstance();
        for (const std::string &region : libraryRegions()) {
            std::string national;
            PhoneNumber number;
            if (util->GetExampleNumberForType(region, PhoneNumberUtil::MOBILE, &number))
                util->GetNationalSignificantNumber(number, &national);
            // Naming each row after its region makes a failure report which region differs.
            QTest::newRow(region.c_str()) << QString::fromStdString(region) << util->GetCountryCodeForRegion(region)
                                          << QString::fromStdString(national);
        }
    }
    void sameCodesAndExamplesAsTheLibrary()
    {
        QFETCH(QString, region);
        QFETCH(int, callingCode);
        QFETCH(QString, example);
        QCOMPARE(PhoneCountries::callingCode(region), callingCode);
        QCOMPARE(PhoneCountries::exampleNumber(region), example);
    }

    void unknownRegion_data()
    {
        QTest::addColumn<QString>("region");
        QTest::newRow("lower case") << QStringLiteral("it");
        QTest::newRow("three letters") << QStringLiteral("ITA");
        QTest::newRow("one letter") << QStringLiteral("I");
        // AA and ZZ are well-formed codes that fall before the first and after the last listed
        // code, so lookups at both ends of the sorted range are exercised.
        QTest::newRow("before the first") << QStringLiteral("AA");
        QTest::newRow("after the last") << QStringLiteral("ZZ");
        // U+0149 would read as "I" if only its low byte were compared.
        QTest::newRow("not ASCII") << QString(QChar(0x0149)) + QLatin1Char('T');
    }
    void unknownRegion()
    {
        QFETCH(QString, region);
        QCOMPARE(PhoneCountries::callingCode(region), 0);
        QVERIFY(PhoneCountries::exampleNumber(region).isNull());
    }

    // Accented initials sort with their plain letters, as each language sorts, not after "Z".
    void sortedByTheLanguagesCollation_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // Each row names two regions whose ICU names in that language must appear in this order.
        // In French, EG's name begins with É and must come before FR's; in Swedish, AX must come
        // after ZW because Å sorts after Z.
        QTest::newRow("French É among the E") << QStringLiteral("fr") << QStringLiteral("EG") << QStringLiteral("FR");
        QTest::newRow("German Ä among the A") << QStringLiteral("de") << QStringLiteral("EG") << QStringLiteral("BE");
        QTest::newRow("English Å among the A") << QStringLiteral("en") << QStringLiteral("AX") << QStringLiteral("AL");
        QTest::newRow("Swedish Å after Z") << QStringLiteral("sv") << QStringLiteral("ZW") << QStringLiteral("AX");
    }
    void sortedByTheLanguagesCollation()
    {
        QFETCH(QString, language);
        QFETCH(QString, before);
        QFETCH(QString, after);
        const QStringList regions = regionsOf(countriesIn(language));
        // Sorting must neither drop nor duplicate regions in any language.
        QCOMPARE(regions.size(), PhoneCountries::regionCodes().size());
        // On failure, the message shows both ICU names, so the collation at fault can be seen.
        QVERIFY2(regions.indexOf(before) < regions.indexOf(after),
                 qPrintable(PhoneCountries::icuName(before, language) + " / " + PhoneCountries::icuName(after, language)));
    }

    void namesInTheLanguage()
    {
        const auto italian = countriesIn(QStringLiteral("it"));
        const auto italy = std::find_if(italian.begin(), italian.end(), [](const PhoneCountry &c) { return c.regionCode == "IT"; });
        QVERIFY(italy != italian.end());
        QCOMPARE(italy->name, QStringLiteral("Italia"));
        // The dial code is the calling code with a leading plus, e.g. 39 becomes "+39".
        QCOMPARE(italy->dialCode(), QStringLiteral("+39"));
        // A table's name wins over ICU's.
        const auto named = PhoneCountries::all(QStringLiteral("it"), [](const QString &region) -> std::optional<QString> {
            return region == QLatin1String("IT") ? std::optional<QString>(QStringLiteral("Bel Paese")) : std::nullopt;
        });
        QVERIFY(std::any_of(named.begin(), named.end(), [](const PhoneCountry &c) { return c.name == "Bel Paese"; }));
    }

    void search_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("query");
        // Results keep the order of the language's sorted list. That is why "+39" gives VA before
        // IT in Italian, while "39" gives IT before VA in English.
        QTest::addColumn<QStringList>("found"); // in list order; empty: no results
        QTest::newRow("upper case") << QStringLiteral("it") << QStringLiteral("ITALIA") << QStringList{"IT"};
        QTest::newRow("accent typed, none in the name") << QStringLiteral("it") << QStringLiteral("ìtàlia") << QStringList{"IT"};
        // Both regions' French names contain the query once accents are dropped, so both are
        // found, in list order.
        QTest::newRow("no accent typed") << QStringLiteral("fr") << QStringLiteral("etats-unis") << QStringList{"US", "VI"};
        QTest::newRow("å made plain") << QStringLiteral("en") << QStringLiteral("ALAND") << QStringList{"AX", "NZ"};
        QTest::newRow("ø made plain") << QStringLiteral("da") << QStringLiteral("faeroerne") << QStringList{"FO"};
        // Surrounding spaces are ignored, and a match may start inside the name.
        QTest::newRow("inside the name") << QStringLiteral("it") << QStringLiteral("  vaticano ") << QStringList{"VA"};
        QTest::newRow("code with plus") << QStringLiteral("it") << QStringLiteral("+39") << QStringList{"VA", "IT"};
        QTest::newRow("code digits") << QStringLiteral("en") << QStringLiteral("39") << QStringList{"IT", "VA"};
        // A calling-code query matches every region whose code begins with those digits, so "+35"
        // finds all the 35x codes, listed in English name order.
        QTest::newRow("code beginning") << QStringLiteral("en") << QStringLiteral("+35") << QStringList{"AX", "AL", "BG", "CY", "FI", "GI", "IS", "IE", "LU", "MT", "PT"};
        QTest::newRow("nothing") << QStringLiteral("en") << QStringLiteral("xyzzy") << QStringList{};
        // A code that no region has gives an empty list, not an error.
        QTest::newRow("unknown code") << QStringLiteral("en") << QStringLiteral("+999") << QStringList{};
    }
    void search()
    {
        QFETCH(QString, language);
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        QCOMPARE(regionsOf(PhoneCountries::search(countriesIn(language), query)), found);
    }

    void blankSearchFindsEveryCountry()
    {
        const auto all = countriesIn(QStringLiteral("en"));
        // An empty query, a query of spaces only and a lone "+" all count as blank, so the whole
        // list comes back unfiltered.
        for (const QString &query : {QString(), QStringLiteral("  "), QStringLiteral("+")})
            QCOMPARE(PhoneCountries::search(all, query).size(), all.size());
    }
};

// No widget is shown, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestPhoneCountry)
#include "tst_phone_country.moc"
