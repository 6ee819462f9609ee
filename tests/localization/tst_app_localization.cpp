#include "allocation_counter.h"

#include "localization/app_localization.h"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <tk/shell/shell.h>

namespace {

// The ten language tables, and the ones whose texts are all written (the others are being
// translated; until then they hold only some keys and the lookup falls back to English).
const QStringList kLanguages = {u"en"_qs, u"it"_qs, u"ar"_qs, u"de"_qs, u"es"_qs,
                                u"fr"_qs, u"ja"_qs, u"pt"_qs, u"ru"_qs, u"zh"_qs};
const QStringList kComplete = {u"en"_qs, u"it"_qs, u"fr"_qs, u"es"_qs, u"de"_qs, u"pt"_qs,
                                 u"ru"_qs, u"ar"_qs, u"ja"_qs, u"zh"_qs};

// The keys that hold a backslash and "n" (two characters) in every language table.
const QSet<QString> kBackslashN = {
    u"add-event.text-event-paused"_qs, u"connection-interrupted.text"_qs,
    u"system-upgrade.text"_qs, u"info.change-login.text"_qs, u"info.change-main-phone.text"_qs,
    u"info.exceeded-attempts.text"_qs, u"push.new-check.text-origin-from"_qs,
    u"push.expiry-event.text"_qs, u"push.join-event.text"_qs,
    u"push.exit-proximity-event-member.text"_qs, u"push.off-bluetooth-member.text"_qs,
    u"push.exit-proximity-event-admin.text"_qs, u"push.off-bluetooth-admin.text"_qs,
    u"push.off-location-member.text"_qs, u"push.off-location-admin.text"_qs,
    u"push.suspended-event-member.text"_qs, u"push.suspended-event-admin.text"_qs,
    u"push.event-online-automatic-pause.text"_qs, u"notification.expiry-event.text"_qs,
    u"required-notification.suspended-event-member.text"_qs,
    u"required-notification.suspended-event-admin.text"_qs};

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qUtf8Printable(path));
    return file.readAll();
}

// One key per line; a key may end with a blank, so nothing is trimmed.
QStringList fixtureKeys()
{
    QStringList keys = QString::fromUtf8(readFile(QStringLiteral(QRV_FIXTURES "/translation_keys.txt")))
                           .split(u'\n');
    if (keys.endsWith(QString()))
        keys.removeLast();
    return keys;
}

struct ShownText {
    QString key, english, italian;
};

const nlohmann::json &shownFixture()
{
    static const nlohmann::json fixture =
        nlohmann::json::parse(readFile(QStringLiteral(QRV_FIXTURES "/shown_texts.json")).toStdString());
    return fixture;
}

QList<ShownText> shownTexts()
{
    QList<ShownText> rows;
    for (const auto &row : shownFixture().at("shown"))
        rows.append({QString::fromStdString(row.at(0)), QString::fromStdString(row.at(1)),
                     QString::fromStdString(row.at(2))});
    return rows;
}

QString fileOf(const QString &table)
{
    const QString dir = table == u"enUs" ? u"en_us"_qs : table;
    return QStringLiteral(QRV_LOCALIZATION_DIR "/%1/%1_translations.json").arg(dir);
}

// A table as its file holds it, for comparing with what the library compiled in.
AppLocalization::Table fileTable(const QString &name)
{
    QString error;
    const auto table = AppLocalization::parseTable(readFile(fileOf(name)), &error);
    if (!table)
        qFatal("%s: %s", qUtf8Printable(name), qUtf8Printable(error));
    return *table;
}

// A shell set up with the application's translations, as the root view sets up its own, in
// `locale`.
std::unique_ptr<tk::Shell> appShell(const tk::Locale &locale)
{
    auto shell = std::make_unique<tk::Shell>();
    AppLocalization::registerWith(*shell);
    shell->start();
    shell->setLocale(locale); // after the start, so that "no locale" stays none
    return shell;
}

} // namespace

class TstAppLocalization : public QObject {
    Q_OBJECT

private slots:
    void registrationsInOrder();
    void compiledTablesMatchTheirFiles();
    void lookup_data();
    void lookup();
    void lookupFromQLocale_data();
    void lookupFromQLocale();
    void laterRegistrationOwnsTheLanguage();
    void lookupUsesTheShellsStoreAndFallback();
    void lookupDoesNotAllocate();
    void lookupBuildsOnlyTheTablesItReaches_data();
    void lookupBuildsOnlyTheTablesItReaches();
    void languageSwitchBuildsItsTableOnce();

    void fixtureKeyList();
    void tableKeys_data();
    void tableKeys();
    void shownTexts_data();
    void shownTexts();
    void tablesAreTranslated_data();
    void tablesAreTranslated();
    void portugueseIsEuropean();
    void suspendedAndPausedReadDifferently_data();
    void suspendedAndPausedReadDifferently();
    void sampleTableAnswersNoKey();
    void parseTableRejectsBadData_data();
    void parseTableRejectsBadData();
};

void TstAppLocalization::registrationsInOrder()
{
    const auto registrations = AppLocalization().keys();
    QStringList names;
    for (const auto &r : registrations)
        names.append(r.first);
    QCOMPARE(names, (QStringList{u"en_US"_qs, u"it"_qs, u"ar"_qs, u"de"_qs, u"en"_qs, u"es"_qs,
                                 u"fr"_qs, u"ja"_qs, u"pt"_qs, u"ru"_qs, u"zh"_qs}));
    // Reading the registry again shares the tables built the first time.
    const auto again = AppLocalization().keys();
    for (qsizetype i = 0; i < registrations.size(); ++i)
        QVERIFY(registrations[i].second.isSharedWith(again[i].second));
}

void TstAppLocalization::lookup_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QString german = u"settings.select-language-item-8"_qs;
    QTest::newRow("en_US takes en, not the sample table")
        << u"en"_qs << u"US"_qs << u"settings.title"_qs << u"Settings"_qs;
    QTest::newRow("ja with country ja") << u"ja"_qs << u"ja"_qs << german << u"ドイツ人"_qs;
    QTest::newRow("ja alone") << u"ja"_qs << QString() << german << u"ドイツ人"_qs;
    QTest::newRow("ja_JA") << u"ja"_qs << u"JA"_qs << german << u"ドイツ人"_qs;
    QTest::newRow("pt alone") << u"pt"_qs << QString() << german << u"Alemão"_qs;
    QTest::newRow("pt_BR") << u"pt"_qs << u"BR"_qs << german << u"Alemão"_qs;
    QTest::newRow("ru keeps its lower case")
        << u"ru"_qs << u"RU"_qs << u"settings.select-language-item-7"_qs << u"португальский"_qs;
    QTest::newRow("it_IT") << u"it"_qs << u"IT"_qs << u"settings.title"_qs << u"Impostazioni"_qs;
    QTest::newRow("Dutch falls back to English")
        << u"nl"_qs << u"NL"_qs << u"settings.title"_qs << u"Settings"_qs;
    QTest::newRow("no current locale") << QString() << QString() << u"settings.title"_qs
                                       << u"settings.title"_qs;
    QTest::newRow("case counts in keys") << u"en"_qs << QString() << u"Settings.Title"_qs
                                         << u"Settings.Title"_qs;
    QTest::newRow("key with its trailing blank")
        << u"en"_qs << QString() << u"info.join-event-rules.text "_qs
        << u"To join the event, allow Quorvin to use Bluetooth and location in your device settings."_qs;
    QTest::newRow("same key without the blank")
        << u"it"_qs << QString() << u"info.join-event-rules.text"_qs
        << u"info.join-event-rules.text"_qs;
    QTest::newRow("trailing blank of a text stays")
        << u"en"_qs << u"US"_qs << u"info.close-event.text-2"_qs << u"The event has been closed. "_qs;
    QTest::newRow("backslash-n stays two characters")
        << u"en"_qs << QString() << u"info.exceeded-attempts.text"_qs
        << u"You have exceeded the number of attempts.\\nTry later."_qs;
    QTest::newRow("placeholders stay") << u"en"_qs << QString()
                                       << u"push.change-admin.text"_qs
                                       << u":1 wants you to become the administrator of the event :2."_qs;
    for (const QString &language : kLanguages + QStringList{u"nl"_qs}) {
        for (const QString &message : {u"invalid-custom-token"_qs, u"custom-token-mismatch"_qs,
                                       u"too many attemps"_qs}) {
            QTest::addRow("%s: \"%s\" as itself", qPrintable(language), qPrintable(message))
                << language << QString() << message << message;
        }
    }
}

void TstAppLocalization::lookup()
{
    QFETCH(QString, language);
    QFETCH(QString, country);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // Without a shell, and through a shell set up like the application's.
    QCOMPARE(AppLocalization::translate(key, language, country), expected);
    const auto shell = appShell(tk::Locale(language, country));
    QCOMPARE(tk::translate(key), expected);
}

void TstAppLocalization::lookupFromQLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << u"Settings"_qs;
    QTest::newRow("it_IT") << QLocale(QLocale::Italian, QLocale::Italy) << u"Impostazioni"_qs;
    QTest::newRow("nl_NL") << QLocale(QLocale::Dutch, QLocale::Netherlands) << u"Settings"_qs;
}

void TstAppLocalization::lookupFromQLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    QCOMPARE(AppLocalization::translate(u"settings.title"_qs, locale), expected);
}

void TstAppLocalization::laterRegistrationOwnsTheLanguage()
{
    const AppLocalization::Table us = {{u"k"_qs, u"us"_qs}, {u"only-us"_qs, u"us only"_qs}};
    const AppLocalization::Table plain = {{u"k"_qs, u"plain"_qs}, {u"only-plain"_qs, u"plain only"_qs}};
    const tk::Locale en(u"en"_qs);
    const auto lookUp = [](const tk::TranslationsStore &store, const QString &key, const tk::Locale &current,
                           const tk::Locale &fallback) {
        return AppLocalization::translate(key, tk::TranslationContext{current, fallback, store});
    };

    tk::TranslationsStore usFirst;
    usFirst.merge({{u"en_US"_qs, us}, {u"en"_qs, plain}});
    QCOMPARE(lookUp(usFirst, u"k"_qs, tk::Locale(u"en"_qs, u"US"_qs), en), u"us"_qs);     // full name
    QCOMPARE(lookUp(usFirst, u"k"_qs, tk::Locale(u"en"_qs, u"GB"_qs), en), u"plain"_qs);  // language part
    QCOMPARE(lookUp(usFirst, u"only-us"_qs, tk::Locale(u"en"_qs, u"GB"_qs), en), u"only-us"_qs);

    // Registered the other way round, the country table owns the language part too; the
    // fallback still probes the name "en" alone.
    tk::TranslationsStore usLast;
    usLast.merge({{u"en"_qs, plain}, {u"en_US"_qs, us}});
    QCOMPARE(lookUp(usLast, u"k"_qs, en, en), u"us"_qs);
    QCOMPARE(lookUp(usLast, u"k"_qs, tk::Locale(u"fr"_qs), en), u"plain"_qs);
    QCOMPARE(lookUp(usLast, u"only-us"_qs, tk::Locale(u"fr"_qs), en), u"only-us"_qs);
    // A fallback with a country tries its full name, then its language alone.
    const tk::Locale enUs(u"en"_qs, u"US"_qs);
    QCOMPARE(lookUp(usLast, u"only-us"_qs, tk::Locale(u"fr"_qs), enUs), u"us only"_qs);
    QCOMPARE(lookUp(usLast, u"only-plain"_qs, tk::Locale(u"fr"_qs), enUs), u"plain only"_qs);

    // Merging a name again replaces its table and keeps its place.
    usLast.merge({{u"en"_qs, {{u"k"_qs, u"again"_qs}}}});
    QCOMPARE(usLast.names(), (QStringList{u"en"_qs, u"en_US"_qs}));
    QCOMPARE(lookUp(usLast, u"k"_qs, tk::Locale(u"fr"_qs), en), u"again"_qs);
}

void TstAppLocalization::lookupUsesTheShellsStoreAndFallback()
{
    // The shell's store is the one the texts come from, and its fallback the one they fall back to.
    tk::Shell shell;
    AppLocalization::registerWith(shell);
    QCOMPARE(shell.fallbackLocale(), tk::Locale(u"en"_qs));
    shell.setTranslationsRegistry([] {
        auto registrations = AppLocalization().keys();
        registrations.append({u"nl"_qs, {{u"settings.title"_qs, u"Instellingen"_qs}}});
        return registrations;
    });
    shell.setFallbackLocale(tk::Locale(u"it"_qs));
    shell.start();
    const QString key = u"settings.title"_qs;
    shell.setLocale(tk::Locale(u"nl"_qs, u"NL"_qs));
    QCOMPARE(tk::translate(key), u"Instellingen"_qs);
    shell.setLocale(tk::Locale(u"sv"_qs));
    QCOMPARE(tk::translate(key), u"Impostazioni"_qs);
    // Code without a context looks up through the shell in force as well.
    QCOMPARE(AppLocalization::translate(key, u"nl"_qs), u"Instellingen"_qs);
    QCOMPARE(AppLocalization::translate(key, u"sv"_qs, u"SE"_qs), u"Impostazioni"_qs);
    QCOMPARE(AppLocalization::translate(key, u"de"_qs), u"Einstellungen"_qs);
    // The shell's store shares the tables the registry built: none is made twice.
    const auto registrations = AppLocalization().keys();
    QVERIFY(shell.translations().table(u"it"_qs)->isSharedWith(registrations[1].second));
}

void TstAppLocalization::lookupDoesNotAllocate()
{
    if (!allocation_counter::available)
        QSKIP("allocations cannot be counted under AddressSanitizer");
    const QStringList keys = fixtureKeys();
    const QString ja = u"ja"_qs, country = u"ja"_qs;
    AppLocalization::translate(keys.first(), ja, country); // builds the tables
    const auto count = [&](const auto &lookUp) -> long long {
        qsizetype length = 0;
        const long long before = allocation_counter::count.load();
        for (const QString &key : keys)
            length += lookUp(key).size();
        const long long allocations = allocation_counter::count.load() - before;
        return length > 0 ? allocations : -1;
    };
    QCOMPARE(count([&](const QString &key) { return AppLocalization::translate(key, ja, country); }), 0);
    const auto shell = appShell(tk::Locale(u"it"_qs, u"IT"_qs));
    tk::translate(keys.first()); // fills the shell's store
    QCOMPARE(count([](const QString &key) { return tk::translate(key); }), 0);
}

void TstAppLocalization::lookupBuildsOnlyTheTablesItReaches_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("built");
    const QString title = u"settings.title"_qs, message = u"invalid-custom-token"_qs;
    QTest::newRow("it alone") << u"it"_qs << QString() << title << QStringList{u"it"_qs};
    QTest::newRow("it_IT: no table of that name") << u"it"_qs << u"IT"_qs << title << QStringList{u"it"_qs};
    QTest::newRow("ja_ja") << u"ja"_qs << u"ja"_qs << title << QStringList{u"ja"_qs};
    QTest::newRow("en_US: its own table, then en")
        << u"en"_qs << u"US"_qs << title << QStringList{u"en_US"_qs, u"en"_qs};
    QTest::newRow("a language without a table") << u"nl"_qs << u"NL"_qs << title << QStringList{u"en"_qs};
    QTest::newRow("a key no table holds reaches the fallback")
        << u"de"_qs << QString() << message << QStringList{u"de"_qs, u"en"_qs};
    QTest::newRow("no current locale") << QString() << QString() << title << QStringList();
}

void TstAppLocalization::lookupBuildsOnlyTheTablesItReaches()
{
    QFETCH(QString, language);
    QFETCH(QString, country);
    QFETCH(QString, key);
    QFETCH(QStringList, built);
    const auto shell = appShell(tk::Locale(language, country));
    QCOMPARE(shell->translations().names().size(), 11);
    QVERIFY(shell->translations().builtNames().isEmpty());
    tk::translate(key);
    QCOMPARE(shell->translations().builtNames(), built);

    // Made ready ahead of the first text, the shell holds the tables a key of the current
    // language needs, and no fallback it does not.
    if (key == u"settings.title") {
        const auto ready = appShell(tk::Locale(language, country));
        AppLocalization::prepareTables(*ready);
        QCOMPARE(ready->translations().builtNames(), built);
    }
}

void TstAppLocalization::languageSwitchBuildsItsTableOnce()
{
    const auto shell = appShell(tk::Locale(u"it"_qs, u"IT"_qs));
    const QString key = u"settings.title"_qs;
    QCOMPARE(tk::translate(key), u"Impostazioni"_qs);
    shell->setLocale(tk::Locale(u"de"_qs, u"DE"_qs));
    QCOMPARE(tk::translate(key), u"Einstellungen"_qs);
    const tk::TranslationTable *german = shell->translations().languageTable(u"de"_qs);
    shell->setLocale(tk::Locale(u"it"_qs, u"IT"_qs));
    shell->setLocale(tk::Locale(u"de"_qs, u"DE"_qs));
    QCOMPARE(tk::translate(key), u"Einstellungen"_qs);
    QCOMPARE(shell->translations().builtNames(), (QStringList{u"it"_qs, u"de"_qs}));
    // The same table as before, and the one the registry hands out: built once for the process.
    QCOMPARE(shell->translations().languageTable(u"de"_qs), german);
    QVERIFY(german->isSharedWith(AppLocalization().keys()[3].second));
}

void TstAppLocalization::fixtureKeyList()
{
    const QStringList keys = fixtureKeys();
    QCOMPARE(keys.size(), 1300);
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), 1300);

    QMap<qsizetype, int> byDots;
    int countries = 0;
    static const QRegularExpression country(u"^country\\.[A-Z]{2}$"_qs);
    for (const QString &key : keys) {
        ++byDots[key.count(u'.')];
        countries += country.match(key).hasMatch();
    }
    QCOMPARE(byDots, (QMap<qsizetype, int>{{0, 9}, {1, 854}, {2, 428}, {3, 9}}));
    QCOMPARE(countries, 244);

    // Distinct keys that differ only in a blank, a hyphen or a dot.
    for (const QString &key : {u"info.join-event-rules.text "_qs, u"info.delete-love-text-1"_qs,
                               u"info.delete-love.checkbox-confirm"_qs,
                               u"info.start-event-bluetooth.text"_qs,
                               u"info.start-event-bluetooth-button-activate"_qs,
                               u"settings.title"_qs, u"settings.title.phones"_qs,
                               u"contacts.buttom-activate"_qs, u"sistem.must-allow-bluetooth"_qs,
                               u"country.AC"_qs, u"country.XK"_qs})
        QVERIFY2(keys.contains(key), qPrintable(key));
    QVERIFY(!keys.contains(u"info.join-event-rules.text"_qs));
}

void TstAppLocalization::tableKeys_data()
{
    QTest::addColumn<QString>("table");
    for (const QString &language : kLanguages)
        QTest::newRow(qPrintable(language)) << language;
}

void TstAppLocalization::tableKeys()
{
    QFETCH(QString, table);
    const auto texts = fileTable(table); // parsing rejects a key listed twice
    const QStringList keys = fixtureKeys();
    const QSet<QString> expected(keys.begin(), keys.end());
    const QList<QString> heldList = texts.keys();
    const QSet<QString> held(heldList.begin(), heldList.end());

    for (const QString &key : held)
        QVERIFY2(expected.contains(key), qPrintable(u"not a translation key: \"%1\""_qs.arg(key)));
    if (kComplete.contains(table))
        QCOMPARE(held.size(), expected.size());
    else if (held.size() == expected.size())
        QFAIL("the table holds every key: list it among the complete ones");

    const auto english = fileTable(u"en"_qs);
    static const QRegularExpression blankOnly(u"^\\s*$"_qs);
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        const QString &key = it.key(), &text = it.value();
        QVERIFY2(!blankOnly.match(text).hasMatch(), qPrintable(u"empty text: \"%1\""_qs.arg(key)));
        QVERIFY2(text.contains(u"\\n"_qs) == kBackslashN.contains(key),
                 qPrintable(u"backslash-n in \"%1\""_qs.arg(key)));
        for (const QString &placeholder : {u":1"_qs, u":2"_qs}) {
            if (english.value(key).contains(placeholder))
                QVERIFY2(text.contains(placeholder),
                         qPrintable(u"\"%1\" lost %2"_qs.arg(key, placeholder)));
        }
    }

    // The language names, as each table writes them.
    const auto names = shownFixture().at("language_names").at(table.toStdString());
    for (int item = 1; item <= 10; ++item)
        QCOMPARE(texts.value(u"settings.select-language-item-%1"_qs.arg(item)),
                 QString::fromStdString(names.at(item - 1)));
}

void TstAppLocalization::shownTexts_data()
{
    QTest::addColumn<QString>("table");
    for (const QString &language : kComplete)
        QTest::newRow(qPrintable(language)) << language;
}

void TstAppLocalization::shownTexts()
{
    QFETCH(QString, table);
    const auto rows = ::shownTexts();
    QCOMPARE(rows.size(), 97);
    for (const ShownText &row : rows) {
        const QString text = AppLocalization::translate(row.key, table, QString());
        QVERIFY2(!text.trimmed().isEmpty() && text != row.key, qPrintable(row.key));
        if (table == u"en")
            QCOMPARE(text, row.english);
        else if (table == u"it")
            QCOMPARE(text, row.italian);
    }
}

void TstAppLocalization::tablesAreTranslated_data()
{
    QTest::addColumn<QString>("table");
    for (const QString &language : kComplete)
        if (language != u"en")
            QTest::newRow(qPrintable(language)) << language;
}

void TstAppLocalization::tablesAreTranslated()
{
    // A table copied from English, wholly or in part, would pass every check of its keys: only a
    // few of its texts may read as the English ones do. Names of the product, its plans and the
    // stores, and addresses, stay the same in every language.
    QFETCH(QString, table);
    static const QSet<QString> sameEverywhere = {
        u"Checks"_qs, u"Loves"_qs, u"App Store"_qs, u"Google Play"_qs, u"BASE"_qs, u"GOLD"_qs,
        u"BUSINESS"_qs, u"Quorvin Premium"_qs, u"OK"_qs, u"Spam"_qs, u"Online"_qs, u"Offline"_qs};
    static const QRegularExpression letter(u"\\p{L}"_qs), address(u"://|@"_qs);
    const auto texts = fileTable(table);
    const auto english = fileTable(u"en"_qs);
    const auto copiedShare = [&](const QStringList &keys) {
        int counted = 0, copied = 0;
        for (const QString &key : keys) {
            const QString &original = english.value(key);
            if (!original.contains(letter) || original.contains(address) || sameEverywhere.contains(original))
                continue;
            ++counted;
            copied += texts.value(key) == original;
        }
        return double(copied) / counted;
    };
    QStringList shown, all;
    for (const ShownText &row : ::shownTexts())
        shown << row.key;
    for (const QString &key : fixtureKeys())
        if (!key.startsWith(u"country."))
            all << key;
    QVERIFY2(copiedShare(shown) < 0.05, qPrintable(QString::number(copiedShare(shown))));
    QVERIFY2(copiedShare(all) < 0.10, qPrintable(QString::number(copiedShare(all))));
}

void TstAppLocalization::portugueseIsEuropean()
{
    // The picker sets Portugal's Portuguese: its words and spelling, "tu" and "a" + infinitive
    // where Brazil writes a gerund.
    const auto texts = fileTable(u"pt"_qs);
    static const QRegularExpression brazilian(
        u"(?i)\\b(usuári\\w*|celular\\w*|cadastr\\w*|equipe|tela|baix(ar|e|ou|ado)|arquivo\\w*|exclu\\w*|registro"
        "|contato\\w*|vocês?|senha\\w*|compartilh\\w*|curtir|configuraç\\w*|gerenci\\w*|aplicativo\\w*|salvar)\\b"_qs,
        QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression gerund(u"\\b\\w+(ando|endo|indo)\\b"_qs,
                                           QRegularExpression::UseUnicodePropertiesOption);
    static const QSet<QString> notGerunds = {u"quando"_qs, u"Quando"_qs, u"vindo"_qs};
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        if (it.key().startsWith(u"country."))
            continue;
        const auto word = brazilian.match(it.value());
        QVERIFY2(!word.hasMatch(), qPrintable(u"%1: \"%2\""_qs.arg(it.key(), word.captured())));
        for (auto m = gerund.globalMatch(it.value()); m.hasNext();) {
            const QString found = m.next().captured();
            QVERIFY2(notGerunds.contains(found), qPrintable(u"%1: \"%2\""_qs.arg(it.key(), found)));
        }
    }
    const QList<std::pair<QString, QString>> european = {
        {u"settings.title"_qs, u"Definições"_qs},
        {u"menu-bars.report"_qs, u"equipa"_qs},
        {u"menu-bars.logout"_qs, u"Terminar sessão"_qs},
        {u"report-staff.checkbox-1"_qs, u"Registo"_qs},
        {u"report-staff.checkbox-4"_qs, u"utilizador"_qs},
        {u"report-staff.checkbox-8"_qs, u"telemóvel"_qs},
        {u"statistics-event-scheduled.counter-like"_qs, u"Gosto"_qs},
        {u"contacts.text-start-quorvin-network"_qs, u"A iniciar"_qs},
        {u"info.suspended-member.text-1"_qs, u"Estás a suspender"_qs},
        {u"info.delete-generic.text"_qs, u"Tens a certeza"_qs},
    };
    for (const auto &[key, words] : european)
        QVERIFY2(texts.value(key).contains(words), qPrintable(u"%1: \"%2\""_qs.arg(key, texts.value(key))));
}

void TstAppLocalization::suspendedAndPausedReadDifferently_data()
{
    // An event the staff suspended is not one its administrator paused, and an event that ended is
    // not a confidential one: each language has its own word for each.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("paused");
    QTest::addColumn<QString>("suspended");
    QTest::newRow("en") << u"en"_qs << u"paused"_qs << u"suspended"_qs;
    QTest::newRow("it") << u"it"_qs << u"pausa"_qs << u"sospes"_qs;
    QTest::newRow("ar") << u"ar"_qs << u"مؤقت"_qs << u"تعليق"_qs;
    QTest::newRow("de") << u"de"_qs << u"pausiert"_qs << u"gesperrt"_qs;
    QTest::newRow("es") << u"es"_qs << u"pausa"_qs << u"suspendido"_qs;
    QTest::newRow("fr") << u"fr"_qs << u"pause"_qs << u"suspendu"_qs;
    QTest::newRow("ja") << u"ja"_qs << u"一時停止"_qs << u"利用停止"_qs;
    QTest::newRow("pt") << u"pt"_qs << u"pausa"_qs << u"suspens"_qs;
    QTest::newRow("ru") << u"ru"_qs << u"приостановлено"_qs << u"заблокировано"_qs;
    QTest::newRow("zh") << u"zh"_qs << u"暂停"_qs << u"封禁"_qs;
}

void TstAppLocalization::suspendedAndPausedReadDifferently()
{
    QFETCH(QString, table);
    QFETCH(QString, paused);
    QFETCH(QString, suspended);
    const auto texts = fileTable(table);
    for (const QString &key : {u"info.event-paused.text-1"_qs, u"add-event.text-event-paused"_qs})
        QVERIFY2(texts.value(key).contains(paused, Qt::CaseInsensitive), qPrintable(key));
    for (const QString &key :
         {u"info.suspended-event.text"_qs, u"event-restore.text-1"_qs, u"info.event-suspended-update.text"_qs}) {
        QVERIFY2(texts.value(key).contains(suspended, Qt::CaseInsensitive), qPrintable(key));
        QVERIFY2(!texts.value(key).contains(paused, Qt::CaseInsensitive), qPrintable(key));
    }
    QVERIFY(texts.value(u"notifications-settings.switch-closed-events"_qs) != texts.value(u"filter.switch-2"_qs));
    QVERIFY(texts.value(u"info.close-event.text-1"_qs) != texts.value(u"info.event-reserved.title"_qs));
}

void TstAppLocalization::compiledTablesMatchTheirFiles()
{
    const auto registrations = AppLocalization().keys();
    QCOMPARE(registrations.size(), 11);
    for (const auto &[name, table] : registrations) {
        const AppLocalization::Table file = fileTable(name == u"en_US" ? u"enUs"_qs : name);
        QVERIFY2(table.size() == file.size(), qPrintable(name));
        QVERIFY2(table == file, qPrintable(name));
    }
}

void TstAppLocalization::sampleTableAnswersNoKey()
{
    const auto sample = fileTable(u"enUs"_qs);
    QCOMPARE(sample.size(), 636);
    int labels = 0, messages = 0, numbered = 0;
    static const QRegularExpression numberedLabel(u"^lbl[2-6]$"_qs);
    for (auto it = sample.cbegin(); it != sample.cend(); ++it) {
        labels += it.key().startsWith(u"lbl_");
        messages += it.key().startsWith(u"msg_");
        numbered += numberedLabel.match(it.key()).hasMatch();
        QVERIFY2(!it.value().trimmed().isEmpty(), qPrintable(it.key()));
    }
    QCOMPARE(labels, 435);
    QCOMPARE(messages, 196);
    QCOMPARE(numbered, 5);

    for (const QString &key : fixtureKeys())
        QVERIFY2(!sample.contains(key), qPrintable(key));
}

void TstAppLocalization::parseTableRejectsBadData_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    QTest::newRow("not JSON") << QByteArray(R"({"a": "x",)") << u"not valid JSON"_qs;
    QTest::newRow("not an object") << QByteArray(R"(["a", "x"])") << u"not a JSON object"_qs;
    QTest::newRow("a text that is a number")
        << QByteArray(R"({"a": "x", "b": 2})") << u"the text of \"b\" is not a string"_qs;
    QTest::newRow("a key twice") << QByteArray(R"({"a": "x", "b": "y", "a": "z"})")
                                 << u"key listed twice: \"a\""_qs;
    QTest::newRow("a nested key does not count as twice")
        << QByteArray(R"({"a": "x", "b": {"a": "y"}})") << u"the text of \"b\" is not a string"_qs;
}

void TstAppLocalization::parseTableRejectsBadData()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    QString why;
    QVERIFY(!AppLocalization::parseTable(json, &why));
    QCOMPARE(why, error);

    // Well-formed data keeps every text as it stands.
    const auto table =
        AppLocalization::parseTable(R"({" a ": " x\\n ", "b": "RIAMMETTI\u00a0"})", &why);
    QVERIFY(table);
    QCOMPARE(*table, (AppLocalization::Table{{u" a "_qs, u" x\\n "_qs},
                                             {u"b"_qs, u"RIAMMETTI\u00a0"_qs}}));
}

QTEST_MAIN(TstAppLocalization)
#include "tst_app_localization.moc"
