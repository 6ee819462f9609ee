/*
 * Checks the core formatting helpers against fixed cases: the log time stamp and log-line
 * redaction, date text from CustomDatetime directly and through its provider, NumberFormatter's
 * grouping and decimal comma, ConvalidateData's email check, and the BadgeStore list. Tests that
 * read the time install a tk::ManualClock through tk::ScopedClock, so the stamp comes from a fixed
 * moment. The rest are plain table-driven comparisons.
 */
#include "core/providers/custom_datetime.h"
#include "core/providers/custom_datetime_provider.h"
#include "core/utils/badge_list.h"
#include "core/utils/convalidate_data.h"
#include "core/utils/custom_number.h"
#include "core/utils/logger.h"

#include <tk/clock.h>

#include <QtTest>

#include <cmath>
#include <limits>

class TestFormattingUtils : public QObject {
    Q_OBJECT
private slots:
    // Day/month/year then hours:minutes:seconds, none of them zero-padded; milliseconds are
    // dropped, so 23:59:59.999 stays 59.
    void logStamp_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("stamp");
        QTest::newRow("no leading zeros") << QDateTime(QDate(2026, 3, 5), QTime(9, 7, 3)) << "5/3/2026 9:7:3";
        QTest::newRow("midnight") << QDateTime(QDate(2030, 1, 1), QTime(0, 0)) << "1/1/2030 0:0:0";
        QTest::newRow("two digits") << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)) << "31/12/2026 23:59:59";
    }
    void logStamp()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, stamp);
        // getCurrentTime has to read the clock installed by ScopedClock, or a fixed stamp could
        // never match.
        tk::ManualClock clock(now);
        tk::ScopedClock scoped(clock);
        QCOMPARE(getCurrentTime(), stamp);
    }

    void customLogIsOffAndBlanksSecrets()
    {
        // Both levels of the custom category are off, yet line() still builds the text: the stamp
        // first, then the message with a Bearer credential or a dotted three-part token replaced
        // by [redacted], keeping the punctuation around it such as the trailing "!".
        QVERIFY(!lcCustomLog().isDebugEnabled());
        QVERIFY(!lcCustomLog().isCriticalEnabled());
        tk::ManualClock clock(QDateTime(QDate(2026, 3, 5), QTime(9, 7, 3)));
        tk::ScopedClock scoped(clock);
        QCOMPARE(CustomLog::line(QStringLiteral("GET /v1/profile/me with Bearer abc.def-ghi done")),
                 QStringLiteral("5/3/2026 9:7:3 GET /v1/profile/me with [redacted] done"));
        QCOMPARE(CustomLog::line(QStringLiteral("token eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln!")),
                 QStringLiteral("5/3/2026 9:7:3 token [redacted]!"));
    }

    // Zero-padded year-month-day taken from the date's own fields: a UTC 23:30 on 31 December
    // stays on the 31st, year 999 becomes 0999, and an invalid QDateTime gives an empty string.
    void formatDate_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("local, late evening") << QDateTime(QDate(2026, 3, 7), QTime(23, 59)) << "2026-03-07";
        QTest::newRow("UTC fields") << QDateTime(QDate(2026, 12, 31), QTime(23, 30), Qt::UTC) << "2026-12-31";
        QTest::newRow("year below 1000") << QDateTime(QDate(999, 1, 2), QTime(0, 0)) << "0999-01-02";
        QTest::newRow("invalid") << QDateTime() << "";
    }
    void formatDate()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, text);
        QCOMPARE(CustomDatetime().formatDate(date), text);
    }

    void dateFormatterThroughItsProvider()
    {
        // A fresh container is enough: reading currentDeviceDateFormat yields a formatter with the
        // same year-month-day output.
        tk::ProviderContainer container;
        QCOMPARE(container.read(currentDeviceDateFormat)->formatDate(QDateTime(QDate(2026, 3, 7), QTime(9, 0))),
                 QStringLiteral("2026-03-07"));
    }

    // Integer digits are grouped in threes with a space from four digits on, as in 9999 to "9
    // 999". The fraction takes a comma and at most three digits, rounded (2.0006 gives "2,001",
    // 0.12345 gives "0,123"), with no padding zeros. NaN and infinity have texts of their own.
    void numberFormat_data()
    {
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << "0";
        QTest::newRow("999") << 999.0 << "999";
        QTest::newRow("9999") << 9999.0 << "9 999";
        QTest::newRow("10000") << 10000.0 << "10 000";
        QTest::newRow("1234567") << 1234567.0 << "1 234 567";
        QTest::newRow("-1234") << -1234.0 << "-1 234";
        QTest::newRow("1234.5") << 1234.5 << "1 234,5";
        QTest::newRow("three fraction digits") << 0.12345 << "0,123";
        QTest::newRow("rounds up") << 2.0006 << "2,001";
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "NaN";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "∞";
    }
    void numberFormat()
    {
        QFETCH(double, number);
        QFETCH(QString, text);
        QCOMPARE(NumberFormatter::format(number), text);
    }

    // The check is anchored at the start but not the end: trailing text passes while a leading
    // blank fails. The local part takes ASCII punctuation such as comma, grave and braces, but no
    // blank or non-ASCII letter. The domain needs a full stop, a first label without a hyphen and
    // a non-digit top label, and its case does not matter. The 100000-character local part checks
    // that a very long input is still accepted.
    void email_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("shortest") << "a@b.c" << true;
        QTest::newRow("blank before at") << "mario rossi@x.it" << false;
        QTest::newRow("upper-case domain") << "m@EXAMPLE.COM" << true;
        QTest::newRow("two-level domain") << "m@mail.example.com" << true;
        QTest::newRow("hyphen in first label") << "m@my-mail.com" << false;
        QTest::newRow("no full stop after at") << "m@localhost" << false;
        QTest::newRow("comma from the range") << "a,b@x.it" << true;
        QTest::newRow("grave and braces") << "`{|}~@x.it" << true;
        QTest::newRow("trailing text") << "a@b.c and more" << true;
        QTest::newRow("leading blank") << " a@b.c" << false;
        QTest::newRow("non-ASCII local part") << "è@b.c" << false;
        QTest::newRow("digit top label") << "a@b.1" << false;
        QTest::newRow("long local part") << QString(100000, u'a') + "@b.c" << true;
    }
    void email()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(ConvalidateData::isValidEmail(text), valid);
    }

    void badges()
    {
        // Ten badges in locale order, each 50 high, and 162.5 wide exactly when the Android badge
        // is a PNG, otherwise 65.
        const QList<CustomBadge> badges = BadgeStore().badges();
        QCOMPARE(badges.size(), 10);
        QStringList locales;
        for (const CustomBadge &b : badges) {
            locales << b.locale.languageCode + u'_' + b.locale.countryCode;
            QCOMPARE(b.height, 50.0);
            QCOMPARE(b.width, b.isPng ? 162.5 : 65.0);
            QCOMPARE(b.isPng, b.androidBadge.endsWith(u".png"));
        }
        QCOMPARE(locales, (QStringList{"ar_AR", "de_DE", "en_US", "es_ES", "fr_FR", "it_IT", "ja_JA", "pt_PT", "ru_RU", "zh_CN"}));
        QCOMPARE(badges[6].androidBadge, QStringLiteral("google-play-badge_JAP.png"));
        QCOMPARE(badges[6].iosBadge, QStringLiteral("Download_on_the_App_Store_Badge_JP_RGB_blk_100317.svg"));
        // Locale equality compares the country as well as the language: pt_BR does not match the
        // pt_PT entry at index 7.
        QVERIFY(!(BadgeLocale{"pt", "BR"} == badges[7].locale));
        QVERIFY((BadgeLocale{"pt", "PT"} == badges[7].locale));
    }
};

// No application object is created, so none of these tests may rely on widgets or an event loop.
QTEST_APPLESS_MAIN(TestFormattingUtils)
#include "tst_formatting_utils.moc"
