/*
 * Table-driven Qt tests of the JSON layer: decoding with decodeJson, classifying values with
 * hasKind and isBigInteger, encoding back with encodeJson, parsing date texts with parseDateText,
 * reading fields through JsonObjectReader and checking object text with isJsonObjectText. Each
 * _data slot builds rows that QtTest feeds one at a time to the slot of the same name without the
 * suffix. The LocalZone helper switches the process time zone through the TZ variable, so
 * local-time results can be checked in chosen zones, and restores it when it goes out of scope.
 * Refused input is expected to throw JsonParseError, whose message names the path and the problem.
 */
#include "core/models/json_kinds.h"

#include <QtTest>

#include <ctime>

// Lets JsonKind travel through QTest data columns and QFETCH, which store their values as
// QVariant.
Q_DECLARE_METATYPE(JsonKind)

namespace {

// Sets the local zone for one test and puts the previous one back.
class LocalZone {
public:
    // Records whether TZ was set at all, separately from its value, because an unset variable and
    // an empty one must be restored differently.
    explicit LocalZone(const QByteArray &zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // tzset makes the C library reread TZ; without it, local-time conversions made later in
        // the process would still use the old zone.
        tzset();
    }
    ~LocalZone()
    {
        // Restores the exact earlier state: the saved value if TZ existed, otherwise no variable
        // at all, then rereads it with tzset.
        if (m_had)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }
    // Copying is disabled so that only one destructor restores the zone; two copies would each
    // restore it.
    LocalZone(const LocalZone &) = delete;
    LocalZone &operator=(const LocalZone &) = delete;

private:
    bool m_had;
    QByteArray m_previous;
};

} // namespace

class TestJsonKinds : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a literal with whether it must be classed as an integer. The kind follows the
    // written form: any fraction or exponent makes it floating-point even for whole values such as
    // 1.0 or 3e2, while -0 stays an integer. Literals beyond the 64-bit ranges, such as 21 digits
    // or one below the int64 minimum, are still integers.
    void numberKindsComeFromTheWrittenForm_data()
    {
        QTest::addColumn<QByteArray>("literal");
        QTest::addColumn<bool>("integer");
        QTest::newRow("1") << QByteArray("1") << true;
        QTest::newRow("1.0") << QByteArray("1.0") << false;
        QTest::newRow("3e2") << QByteArray("3e2") << false;
        QTest::newRow("1E+2") << QByteArray("1E+2") << false;
        QTest::newRow("-0") << QByteArray("-0") << true;
        QTest::newRow("-0.0") << QByteArray("-0.0") << false;
        QTest::newRow("20 digits, fits unsigned 64") << QByteArray("12345678901234567890") << true;
        QTest::newRow("21 digits") << QByteArray("123456789012345678901") << true;
        QTest::newRow("below int64") << QByteArray("-9223372036854775809") << true;
    }
    void numberKindsComeFromTheWrittenForm()
    {
        QFETCH(QByteArray, literal);
        QFETCH(bool, integer);
        // Every literal is a number, so exactly one of the two number kinds must hold and neither
        // text kind may.
        const Json value = decodeJson(literal.toStdString());
        QCOMPARE(hasKind(value, JsonKind::Integer), integer);
        QCOMPARE(hasKind(value, JsonKind::FloatingPoint), !integer);
        QVERIFY(!hasKind(value, JsonKind::Text));
        QVERIFY(!hasKind(value, JsonKind::NumberText));
    }

    // The first element has 21 digits, beyond any 64-bit type, and must be seen as a big integer.
    // Encoding the decoded value must give back the input byte for byte, so the big integers, the
    // float 1.5 and the text keep their written form in the compact layout without spaces.
    void bigIntegersRoundTripAsWritten()
    {
        const std::string text = R"({"a":[123456789012345678901,-98765432109876543210987,1.5,"x"]})";
        const Json value = decodeJson(text);
        QVERIFY(isBigInteger(value["a"][0]));
        QCOMPARE(encodeJson(value), text);
    }

    // NumberText accepts only a JSON string whose whole content is a number form, with digits on
    // both sides of any dot and an optional sign and exponent; a leading blank, an empty string
    // and a bare number literal are refused. The other rows check that no kind is granted across
    // types, such as 0 as a boolean or a list as an object.
    void kindsOfTexts_data()
    {
        QTest::addColumn<QByteArray>("literal");
        QTest::addColumn<JsonKind>("kind");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("45.1 number text") << QByteArray(R"("45.1")") << JsonKind::NumberText << true;
        QTest::newRow("-7e-3 number text") << QByteArray(R"("-7e-3")") << JsonKind::NumberText << true;
        QTest::newRow("4x") << QByteArray(R"("4x")") << JsonKind::NumberText << false;
        QTest::newRow(".5") << QByteArray(R"(".5")") << JsonKind::NumberText << false;
        QTest::newRow("5.") << QByteArray(R"("5.")") << JsonKind::NumberText << false;
        QTest::newRow("blank") << QByteArray(R"(" 5")") << JsonKind::NumberText << false;
        QTest::newRow("empty") << QByteArray(R"("")") << JsonKind::NumberText << false;
        QTest::newRow("number is no number text") << QByteArray("45.1") << JsonKind::NumberText << false;
        QTest::newRow("text") << QByteArray(R"("a")") << JsonKind::Text << true;
        QTest::newRow("boolean") << QByteArray("true") << JsonKind::Boolean << true;
        QTest::newRow("0 is no boolean") << QByteArray("0") << JsonKind::Boolean << false;
        QTest::newRow("list") << QByteArray("[]") << JsonKind::List << true;
        QTest::newRow("object") << QByteArray("{}") << JsonKind::Object << true;
        QTest::newRow("list is no object") << QByteArray("[]") << JsonKind::Object << false;
    }
    void kindsOfTexts()
    {
        QFETCH(QByteArray, literal);
        QFETCH(JsonKind, kind);
        QFETCH(bool, accepted);
        QCOMPARE(hasKind(decodeJson(literal.toStdString()), kind), accepted);
    }

    // An invalid QDateTime in the expected column means the parser must return nothing. Texts
    // without a zone come back in local time; texts with Z or an offset come back converted to
    // UTC.
    void dateTexts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid: refused
        const QDate d(2026, 3, 7);
        QTest::newRow("date only") << QByteArray("2026-03-07") << QDateTime(d, QTime(0, 0), Qt::LocalTime);
        QTest::newRow("hours") << QByteArray("2026-03-07 09") << QDateTime(d, QTime(9, 0), Qt::LocalTime);
        QTest::newRow("minutes, T") << QByteArray("2026-03-07T09:05") << QDateTime(d, QTime(9, 5), Qt::LocalTime);
        // Fraction digits beyond milliseconds are dropped, not rounded: .1234567 gives 123 ms.
        QTest::newRow("fraction") << QByteArray("2026-03-07 23:59:58.1234567")
                                  << QDateTime(d, QTime(23, 59, 58, 123), Qt::LocalTime);
        QTest::newRow("Z") << QByteArray("2026-03-07T23:30:00.000000Z") << QDateTime(d, QTime(23, 30), Qt::UTC);
        // The offset is subtracted to reach UTC: 01:30 at +02:00 is 23:30 UTC on the previous day.
        QTest::newRow("offset") << QByteArray("2026-03-07T01:30:00+02:00")
                                << QDateTime(QDate(2026, 3, 6), QTime(23, 30), Qt::UTC);
        // The offset may omit its colon: 01:30 at -01:30 is 01:30 plus 1 h 30 min, which is 03:00
        // UTC.
        QTest::newRow("offset without colon") << QByteArray("2026-03-07T01:30:00-0130")
                                              << QDateTime(d, QTime(3, 0), Qt::UTC);
        QTest::newRow("leap day") << QByteArray("2024-02-29") << QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::LocalTime);
        // The refused rows cover impossible calendar dates, out-of-range fields, missing
        // separators or digits, a zone after a bare date, and any text left after the last
        // accepted field, even a single blank.
        QTest::newRow("30 February") << QByteArray("2024-02-30") << QDateTime();
        QTest::newRow("month 13") << QByteArray("2026-13-01") << QDateTime();
        QTest::newRow("hour 24") << QByteArray("2026-03-07 24:00") << QDateTime();
        QTest::newRow("one-digit day") << QByteArray("2026-03-7") << QDateTime();
        QTest::newRow("no hyphens") << QByteArray("20260307") << QDateTime();
        QTest::newRow("zone without time") << QByteArray("2026-03-07Z") << QDateTime();
        QTest::newRow("fraction without digits") << QByteArray("2026-03-07 10:00:00.") << QDateTime();
        QTest::newRow("trailing text") << QByteArray("2026-03-07 10:00x") << QDateTime();
        QTest::newRow("trailing blank") << QByteArray("2026-03-07 ") << QDateTime();
        QTest::newRow("year 0") << QByteArray("0000-01-01") << QDateTime();
        QTest::newRow("empty") << QByteArray("") << QDateTime();
    }
    void dateTexts()
    {
        QFETCH(QByteArray, text);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> parsed = parseDateText(text.toStdString());
        // The optional must be present exactly when the expected value is valid.
        QCOMPARE(parsed.has_value(), expected.isValid());
        if (parsed) {
            QCOMPARE(*parsed, expected);
            // QDateTime equality compares instants, so the time spec is checked on its own to tell
            // local results from UTC ones.
            QCOMPARE(parsed->timeSpec(), expected.timeSpec());
        }
    }

    // A local time that the clocks skip is moved forward by the gap; a record holding one parses.
    void summerTimeGaps_data()
    {
        // Each row gives a zone for TZ, a local text in or next to a skipped hour, the expected
        // UTC instant and the wall-clock time the result shows. In New York 02:30 on the change
        // day does not exist; moving forward by the one-hour gap gives 03:30 local, which is 07:30
        // UTC. Lord Howe's gap is half an hour, so 02:15 becomes 02:45.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QDateTime>("instant"); // UTC
        QTest::addColumn<QTime>("wallClock");   // local time of the result
        QTest::newRow("New York, one hour") << QByteArray("America/New_York") << QByteArray("2024-03-10 02:30:00")
                                           << QDateTime(QDate(2024, 3, 10), QTime(7, 30), Qt::UTC) << QTime(3, 30);
        QTest::newRow("New York, gap's first second")
            << QByteArray("America/New_York") << QByteArray("2024-03-10T02:00:00")
            << QDateTime(QDate(2024, 3, 10), QTime(7, 0), Qt::UTC) << QTime(3, 0);
        QTest::newRow("New York, just before") << QByteArray("America/New_York") << QByteArray("2024-03-10 01:59:59")
                                              << QDateTime(QDate(2024, 3, 10), QTime(6, 59, 59), Qt::UTC)
                                              << QTime(1, 59, 59);
        QTest::newRow("New York, just after") << QByteArray("America/New_York") << QByteArray("2024-03-10 03:00")
                                             << QDateTime(QDate(2024, 3, 10), QTime(7, 0), Qt::UTC) << QTime(3, 0);
        QTest::newRow("Santiago, midnight") << QByteArray("America/Santiago") << QByteArray("2024-09-08")
                                           << QDateTime(QDate(2024, 9, 8), QTime(4, 0), Qt::UTC) << QTime(1, 0);
        QTest::newRow("Lord Howe, half an hour") << QByteArray("Australia/Lord_Howe") << QByteArray("2024-10-06 02:15")
                                                << QDateTime(QDate(2024, 10, 5), QTime(15, 45), Qt::UTC)
                                                << QTime(2, 45);
    }
    void summerTimeGaps()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QByteArray, text);
        QFETCH(QDateTime, instant);
        QFETCH(QTime, wallClock);
        // The zone must be in force before parsing and stays so until the slot ends, when
        // LocalZone's destructor restores it.
        LocalZone local(zone);
        const std::optional<QDateTime> parsed = parseDateText(text.toStdString());
        QVERIFY(parsed);
        QVERIFY(parsed->isValid());
        QCOMPARE(parsed->timeSpec(), Qt::LocalTime);
        // Comparing in UTC checks the instant chosen, and time() checks the wall clock after the
        // forward shift.
        QCOMPARE(parsed->toUTC(), instant);
        QCOMPARE(parsed->time(), wallClock);

        // The reader of every model takes it as a date text.
        const Json record = decodeJson("{\"birth_day\": \"" + text.toStdString() + "\"}");
        // The same text read through JsonObjectReader::optionalDateText must give the same
        // instant; the path string names the record in error messages.
        const std::optional<QDateTime> read = JsonObjectReader(record, QStringLiteral("data.user")).optionalDateText("birth_day");
        QVERIFY(read && read->isValid());
        QCOMPARE(read->toUTC(), instant);
    }

    // Each message has the form path.key: problem. A null value counts as absent, text and floats
    // are refused by kind, and an integer one past the int64 maximum or beyond 64 bits gets the
    // fit error.
    void readerErrorsNameThePathAndTheProblem_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<QString>("message");
        QTest::newRow("absent") << QByteArray(R"({"x": null})") << "data.x: required integer is absent";
        QTest::newRow("wrong kind") << QByteArray(R"({"x": "1"})") << "data.x: expected integer, found text";
        QTest::newRow("float for integer") << QByteArray(R"({"x": 1.0})")
                                           << "data.x: expected integer, found floating-point number";
        QTest::newRow("beyond int64") << QByteArray(R"({"x": 9223372036854775808})")
                                      << "data.x: integer does not fit 64 bits";
        QTest::newRow("beyond 64 bits") << QByteArray(R"({"x": -99999999999999999999999})")
                                        << "data.x: integer does not fit 64 bits";
    }
    void readerErrorsNameThePathAndTheProblem()
    {
        QFETCH(QByteArray, object);
        QFETCH(QString, message);
        const Json value = decodeJson(object.toStdString());
        const JsonObjectReader r(value, QStringLiteral("data"));
        try {
            r.integer("x");
            // Reached only if integer() returned instead of throwing.
            QFAIL("no error");
        } catch (const JsonParseError &e) {
            QCOMPARE(e.message(), message);
        }
    }

    // The int64 extremes themselves must still be read; an empty path is allowed.
    void int64Limits()
    {
        const Json value = decodeJson(R"({"max": 9223372036854775807, "min": -9223372036854775808})");
        const JsonObjectReader r(value, {});
        QCOMPARE(r.integer("max"), std::numeric_limits<qint64>::max());
        QCOMPARE(r.integer("min"), std::numeric_limits<qint64>::min());
    }

    // Each row must make decodeJson throw JsonParseError: empty or incomplete input, extra text
    // after the value, invalid UTF-8, a float beyond double range, and nesting one level deeper
    // than kMaxJsonDepth.
    void malformedTextIsRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("truncated") << QByteArray(R"({"a": [1, 2)");
        QTest::newRow("trailing") << QByteArray("{} x");
        QTest::newRow("bad utf-8") << QByteArray("\"\xff\"");
        QTest::newRow("overflowing float") << QByteArray("1e400");
        // kMaxJsonDepth + 1 opening brackets followed by as many closing ones: well formed, but
        // one level too deep.
        QTest::newRow("too deep") << QByteArray(kMaxJsonDepth + 1, '[') + QByteArray(kMaxJsonDepth + 1, ']');
    }
    void malformedTextIsRefused()
    {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(JsonParseError, decodeJson(text.toStdString()));
    }

    // The check without a document says yes exactly where decoding answers an object.
    void objectTextCheckAgreesWithDecoding_data()
    {
        // Builds depth nested objects around the number 1; depth 2 gives {"a":{"a":1}}.
        const auto nested = [](std::size_t depth) {
            QByteArray text;
            for (std::size_t i = 0; i < depth; ++i)
                text += R"({"a":)";
            return text + "1" + QByteArray(qsizetype(depth), '}');
        };
        // The rows mix texts that decode to objects with texts that decode to other values or fail
        // to decode, including both sides of the depth limit.
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("object amid blanks") << QByteArray(" {\"a\": [1, {\"b\": null}, 1.5, 123456789012345678901234]}\n");
        QTest::newRow("list") << QByteArray("[1]");
        QTest::newRow("text") << QByteArray(R"("x")");
        QTest::newRow("number") << QByteArray("1");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("truncated") << QByteArray(R"({"a": [1, 2)");
        QTest::newRow("two objects") << QByteArray(R"({"a":1}{"b":2})");
        QTest::newRow("trailing") << QByteArray("{} x");
        QTest::newRow("bad utf-8 inside") << QByteArray("{\"a\": \"\xff\"}");
        QTest::newRow("overflowing float inside") << QByteArray(R"({"a": 1e400})");
        QTest::newRow("deepest accepted") << nested(kMaxJsonDepth);
        QTest::newRow("too deep") << nested(kMaxJsonDepth + 1);
    }
    void objectTextCheckAgreesWithDecoding()
    {
        QFETCH(QByteArray, text);
        // A decoding failure leaves the flag false, so the check must also refuse every text that
        // decodeJson refuses.
        bool decodesToAnObject = false;
        try {
            decodesToAnObject = decodeJson(text.toStdString()).is_object();
        } catch (const JsonParseError &) {
        }
        QCOMPARE(isJsonObjectText(text.toStdString()), decodesToAnObject);
    }

    void deepestAcceptedNesting()
    {
        // Lists nested exactly kMaxJsonDepth deep must decode and encode back unchanged, the
        // accepted side of the too-deep row.
        const std::string text = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
        QCOMPARE(encodeJson(decodeJson(text)), text);
    }
};

// QTEST_APPLESS_MAIN runs the slots without creating an application object.
QTEST_APPLESS_MAIN(TestJsonKinds)
#include "tst_json_kinds.moc"
