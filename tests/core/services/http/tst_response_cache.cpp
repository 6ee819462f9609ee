/*
 * Tests the HTTP response cache at three levels. First the pure helpers: the storage-key format
 * from CacheInterceptor::createStorageKey, the CachedResponse JSON form and its rejection of
 * malformed entries, and storedAge reading an entry's age from raw stored text. Then expiry
 * applied when a KeyValueStorageService opens with CacheInterceptor::expiredEntriesAt. Finally
 * end-to-end requests through the fixture's client against a scripted dev server, which
 * HttpFixture starts in init and stops in cleanup, with entries written to a box on disk. A
 * ManualClock installed per test makes ages exact, so boundaries such as 3599 versus 3600 seconds
 * can be checked without timing noise.
 */
#include "core/models/json_kinds.h"
#include "core/services/http/cached_response.h"
#include "core/services/http/http-interceptors/cache_interceptor.h"
#include "core/services/http/rest_http_service.h"
#include "core/services/storage/key_value_storage_service.h"

#include "http_fixture.h"
#include "http_test_support.h"
#include "memory_storage.h"

#include <tk/clock.h>

#include <QDirIterator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using devserver::DevServerControl;
using namespace std::chrono_literals;

class TstResponseCache : public QObject, protected HttpFixture {
    Q_OBJECT

    QString key(const QByteArray &method, const QString &path, const QueryParameters &query = {}) const
    {
        // Uses the running server's base URL so the key matches the one the client writes for the
        // same request.
        return CacheInterceptor::createStorageKey(method, server->baseUrl(), path, query);
    }

    // The text that the box's file holds under `key`.
    static QByteArray textInTheFile(const QString &boxPath, const QString &key)
    {
        // Reads the raw bytes behind an entry by opening the box's SQLite file on a separate named
        // connection. CAST to BLOB returns the stored bytes rather than a converted text, and any
        // failure to open, prepare or find the row leaves the result empty.
        const QString connection = QStringLiteral("side");
        QByteArray text;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(boxPath);
            QSqlQuery query(db);
            if (db.open() && query.prepare(QStringLiteral("SELECT CAST(value AS BLOB) FROM entries WHERE key = ?"))) {
                query.addBindValue(key);
                if (query.exec() && query.next())
                    text = query.value(0).toByteArray();
            }
        }
        // The inner scope destroys the database handle and query first; removing a connection that
        // is still referenced would leave it in use.
        QSqlDatabase::removeDatabase(connection);
        return text;
    }

private slots:
    void createStorageKeyByteForByte_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QueryParameters>("query");
        QTest::addColumn<QString>("expected");
        const QString base = QStringLiteral("https://api.example");
        QTest::newRow("GET with parameters, trailing &")
            << QByteArray("GET") << QStringLiteral("/v1/events/admin")
            << QueryParameters{{QStringLiteral("page"), 1}, {QStringLiteral("status"), QStringLiteral("0,4,5")}}
            << base + QStringLiteral("/v1/events/admin/?page=1&status=0,4,5&");
        QTest::newRow("POST without parameters") << QByteArray("post") << QStringLiteral("/v1/events/admin/pause")
                                                 << QueryParameters{} << base + QStringLiteral("/v1/events/admin/pause/");
        QTest::newRow("values as given, not encoded")
            << QByteArray("GET") << QStringLiteral("/v1/x") << QueryParameters{{QStringLiteral("q"), QStringLiteral("a b&")}}
            << base + QStringLiteral("/v1/x/?q=a b&&");
    }
    // The expected key is the uppercased method, a colon, then base, path and a trailing slash,
    // followed for parameters by "?" and each key=value with a "&" after it, values not encoded:
    // "post" with no parameters gives "POST:" + base + "/v1/events/admin/pause/".
    void createStorageKeyByteForByte()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QueryParameters, query);
        QFETCH(QString, expected);
        QCOMPARE(CacheInterceptor::createStorageKey(method, QStringLiteral("https://api.example"), path, query),
                 QString::fromLatin1(method.toUpper()) + QLatin1Char(':') + expected);
    }

    // Parameters are not sorted before joining, so the same pairs in another order produce a
    // different key and a separate entry.
    void queryOrderMakesDifferentKeys()
    {
        const QString base = QStringLiteral("b");
        QVERIFY(CacheInterceptor::createStorageKey("GET", base, QStringLiteral("/p"), {{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}}) !=
                CacheInterceptor::createStorageKey("GET", base, QStringLiteral("/p"), {{QStringLiteral("b"), 2}, {QStringLiteral("a"), 1}}));
    }

    void storedFormRoundTrips_data()
    {
        QTest::addColumn<QString>("age");
        QTest::newRow("milliseconds") << QStringLiteral("2025-03-07 18:04:09.512");
        QTest::newRow("microseconds") << QStringLiteral("2025-03-07 18:04:09.512345");
    }
    // fromJson accepts an age with a three- or six-digit fraction. Both rows give the same
    // millisecond QDateTime (512345 microseconds reads as 512 ms), yet toJson must reproduce the
    // stored object exactly, including the six-digit age text.
    void storedFormRoundTrips()
    {
        QFETCH(QString, age);
        const nlohmann::json stored = {{"data", {{"data", {1, 2.5, "x"}}}},
                                       {"age", age.toStdString()},
                                       {"statusCode", 201},
                                       {"headers", {{"content-type", {"application/json"}}, {"x-a", {"1", "2"}}}}};
        const CachedResponse entry = CachedResponse::fromJson(stored);
        QCOMPARE(entry.age, QDateTime(QDate(2025, 3, 7), QTime(18, 4, 9, 512)));
        QCOMPARE(entry.statusCode, 201);
        QCOMPARE(entry.headers.at(QStringLiteral("x-a")), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        QCOMPARE(entry.toJson(), stored);
    }

    void malformedEntriesAreRejected_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("age not a date") << QByteArray(R"({"data":1,"age":"yesterday","statusCode":200,"headers":{}})");
        QTest::newRow("age missing") << QByteArray(R"({"data":1,"statusCode":200,"headers":{}})");
        QTest::newRow("status a text") << QByteArray(R"({"data":1,"age":"2025-03-07 18:04:09.512","statusCode":"200"})");
        QTest::newRow("header not a list") << QByteArray(R"({"age":"2025-03-07 18:04:09","statusCode":200,"headers":{"a":"b"}})");
        QTest::newRow("not a map") << QByteArray("[1]");
    }
    // Each malformed shape must end in std::invalid_argument rather than a partial entry: an age
    // that is not a date or is missing, a text status code, a header value that is not a list, or
    // a top level that is not a map.
    void malformedEntriesAreRejected()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, CachedResponse::fromJson(nlohmann::json::parse(json.toStdString())));
    }

    // The box judges recorded answers from their stored text before decoding them.
    void storedAgeReadsTheTopLevelAgeAlone_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("age"); // empty: none
        const QString march = QStringLiteral("2026-03-01 08:00:00.250");
        // The written entry's age is parsed with the millisecond pattern so the "as recorded" row
        // round-trips to the same text.
        const CachedResponse written(nlohmann::json{{"items", {1, 2}}}, QDateTime::fromString(march, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), 200, {});
        QTest::newRow("as recorded") << QByteArray::fromStdString(encodeJson(written.toJson())) << march;
        QTest::newRow("after the other members; a nested age is not it")
            << QByteArray(R"({"data":{"age":"1999-01-01 00:00:00"},"statusCode":200,"age":"2026-03-01 08:00:00.250"})") << march;
        QTest::newRow("damaged after the age") << QByteArray(R"({"age":"2026-03-01 08:00:00.250","data":{"items":[1,)") << march;
        QTest::newRow("nested only") << QByteArray(R"({"data":{"age":"2026-03-01 08:00:00"}})") << QString();
        QTest::newRow("a number") << QByteArray(R"({"age":5})") << QString();
        QTest::newRow("a map") << QByteArray(R"({"age":{"at":"2026-03-01 08:00:00"}})") << QString();
        QTest::newRow("a list") << QByteArray(R"({"age":["2026-03-01 08:00:00"]})") << QString();
        QTest::newRow("not a date-time") << QByteArray(R"({"age":"yesterday"})") << QString();
        QTest::newRow("a list at the top") << QByteArray(R"(["age","2026-03-01 08:00:00"])") << QString();
        QTest::newRow("a text at the top") << QByteArray(R"("2026-03-01 08:00:00")") << QString();
        QTest::newRow("no JSON") << QByteArray("age: 2026-03-01 08:00:00") << QString();
        QTest::newRow("empty") << QByteArray() << QString();
    }
    // storedAge reads only the top-level "age" member from the raw text. It finds it after other
    // members, ignores an age nested inside data, and still reads it when the text is damaged
    // after it. It gives nothing when that member is not a date-time string, when the top level is
    // not a map, or when the text is not JSON. Comparing through formatAge makes the check textual
    // to the millisecond.
    void storedAgeReadsTheTopLevelAgeAlone()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, age);
        const std::optional<QDateTime> read = CachedResponse::storedAge(std::string_view(stored.constData(), size_t(stored.size())));
        QCOMPARE(read ? CachedResponse::formatAge(*read) : QString(), age);
    }

    void expiredEntriesGoWhenTheBoxOpens_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("dropped");
        // Both keys have the cache-key form; "snapshotKey" does not, and is left alone even when
        // it holds an old entry.
        const QString get = QStringLiteral("GET:http://127.0.0.1:8686/v1/events/admin/members/?search=ann&");
        const QString post = QStringLiteral("POST:http://127.0.0.1:8686/v1/stats/event/?event_id=7&");
        QTest::newRow("GET, 3600 s old") << get << "entry" << 3600 << true;
        QTest::newRow("GET, 3599 s old") << get << "entry" << 3599 << false;
        QTest::newRow("POST, a month old") << post << "entry" << 30 * 86400 << true;
        QTest::newRow("from the future (clock set back)") << get << "entry" << -600 << false;
        QTest::newRow("unreadable, under a cache key") << get << "unreadable" << 0 << false;
        QTest::newRow("a text under a cache key") << get << "text" << 0 << false;
        QTest::newRow("an old entry under another key") << QStringLiteral("snapshotKey") << "entry" << 86400 << false;
    }
    // Expiry at open time: a GET entry 3600 s old is dropped and one at 3599 s kept, and a POST
    // entry 30 days old is dropped. An age in the future, an unreadable entry and a plain text
    // under a cache key all stay.
    void expiredEntriesGoWhenTheBoxOpens()
    {
        QFETCH(QString, key);
        QFETCH(QString, shape);
        QFETCH(int, ageSeconds);
        QFETCH(bool, dropped);
        tk::ManualClock clock;
        tk::ScopedClock scoped(clock);
        QTemporaryDir box;
        {
            // The first store lives in its own scope so it is closed before the same box is
            // reopened with the expiry rule.
            KeyValueStorageService store(box.path());
            awaitTask(store.init());
            nlohmann::json value = "a text";
            if (shape == QLatin1String("entry"))
                value = CachedResponse(nlohmann::json{{"data", 1}}, clock.now().addSecs(-ageSeconds), 200, {}).toJson();
            else if (shape == QLatin1String("unreadable"))
                value = nlohmann::json{{"age", "not a date"}, {"statusCode", 200}};
            awaitTask(store.set(key, value));
            // An unrelated setting in the same box must survive the expiry pass untouched.
            awaitTask(store.set(QStringLiteral("languageSelectionKey"), "it"));
        }
        // The expiry rule is handed to the constructor and applied during init, judged at the
        // manual clock's current instant.
        KeyValueStorageService store(box.path(), CacheInterceptor::expiredEntriesAt(clock.now()));
        awaitTask(store.init());
        QCOMPARE(store.has(key), !dropped);
        QCOMPARE(store.getText(QStringLiteral("languageSelectionKey")), QStringLiteral("it"));
    }

    void init()
    {
        // Each test starts its own dev server and client, and the fixture's token source gets a
        // value before any request is made.
        QVERIFY(start());
        tokens->token = QStringLiteral("id-token");
    }
    void cleanup() { stop(); }

    // A successful GET is recorded with its body under data, its status and its headers with
    // lowercased names and list values; a 404 answer is not recorded at all.
    void successesAreRecordedFailuresAreNot()
    {
        server->answer("GET", QStringLiteral("/v1/events/admin"), 200, {{"data", {1, 2}}});
        awaitTask(http->get(QStringLiteral("/v1/events/admin"), true, {{QStringLiteral("page"), 1}}));
        const nlohmann::json entry = storage->get(key("GET", QStringLiteral("/v1/events/admin"), {{QStringLiteral("page"), 1}}));
        QCOMPARE(entry["data"], nlohmann::json({{"data", {1, 2}}}));
        QCOMPARE(entry["statusCode"], 200);
        QCOMPARE(entry["headers"]["content-type"], nlohmann::json({"application/json"}));

        server->answer("GET", QStringLiteral("/v1/events/9"), 404, {{"error", {{"code", "EVENT_NOT_FOUND"}}}});
        // The 404 request must fail; this failureOf comes from the HTTP test support, not the
        // events test.
        QVERIFY(failureOf(http->get(QStringLiteral("/v1/events/9"), true)));
        QVERIFY(!storage->has(key("GET", QStringLiteral("/v1/events/9"))));
    }

    // An answer is recorded from the text it arrived as (its bytes are in the file as they came),
    // and the entry reads back as the decoded answer recorded the way it always was: integers and
    // floats kept apart, integers beyond 64 bits, characters and escapes, whatever the body's
    // spacing; also after a restart, and its age is read without decoding it. A body the decoder
    // refused is recorded as its text, as before.
    void recordedAnswerReadsBackAsDecoded_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("asSent"); // the body's JSON text is in the file as it is
        const QByteArray get("GET"), post("POST");
        QTest::newRow("nested maps") << get << QByteArray(R"({"data":{"event":{"id":201,"tags":[{"a":{}},[]]}}})")
                                     << true;
        QTest::newRow("an empty map") << get << QByteArray("{}") << true;
        QTest::newRow("integers and floats apart")
            << get << QByteArray(R"({"data":{"i":1,"n":-5,"f":1.0,"e":3e2,"z":-0,"u":18446744073709551615,"x":0.1}})")
            << true;
        QTest::newRow("integers beyond 64 bits")
            << get << QByteArray(R"({"big":123456789012345678901234,"neg":-98765432109876543210987654321})") << true;
        QTest::newRow("characters and escapes")
            << get
            << QByteArray("{\"name\":\"") + QStringLiteral("Caff\u00e8 \u2013 \u6771\u4eac \U0001F600").toUtf8()
                   + QByteArray("\",\"esc\":\"\\u00e8\\ud83d\\ude00\\n\\\"\\\\\\/\\u0000\"}")
            << true;
        QTest::newRow("the body's own spacing and order")
            << get << QByteArray("\n{ \"z\" : [ 1 , 2 ] ,\r\n\t\"a\" : { } }\n") << true;
        QTest::newRow("a repeated key") << get << QByteArray(R"({"a":1,"a":{"b":2}})") << true;
        QTest::newRow("after a byte-order mark") << get << QByteArray("\xEF\xBB\xBF{\"a\":1}") << true;
        QTest::newRow("a list") << post << QByteArray(R"([1,2.5,"x"])") << true;
        QTest::newRow("a number") << post << QByteArray("42") << true;
        QTest::newRow("a text") << post << QByteArray(R"("just a text")") << true;
        QTest::newRow("not JSON") << post << QByteArray(R"({"a":)") << false;
        QTest::newRow("not UTF-8") << post << QByteArray("{\"a\":\"\xff\"}") << false;
        QTest::newRow("empty") << post << QByteArray() << false;
    }
    // For every body, the stored entry's encoding must equal that of a CachedResponse built from
    // the decoded response at the current instant. The entry must then pass fromJson and give back
    // data with the same encoding, which separates 1 from 1.0 and keeps integers beyond 64 bits.
    void recordedAnswerReadsBackAsDecoded()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        QFETCH(bool, asSent);
        tk::ManualClock clock;
        tk::ScopedClock scoped(clock);
        const QString path = QStringLiteral("/v1/recorded");
        devserver::ScriptedAnswer answer;
        answer.method = method;
        answer.path = path;
        answer.reply.body = body;
        server->script(answer);
        const HttpResponse response = awaitTask(method == "GET" ? http->get(path, true) : http->post(path));
        // What recording the decoded answer gives (encodeJson tells 1 from 1.0 and keeps big integers).
        const std::string expected = encodeJson(
            CachedResponse(response.data, clock.now(), 200, response.headers).toJson());
        const QString entryKey = key(method, path);
        QCOMPARE(encodeJson(storage->get(entryKey)), expected);
        const CachedResponse entry = CachedResponse::fromJson(storage->get(entryKey));
        QVERIFY(entry.isValid());
        QCOMPARE(entry.statusCode, 200);
        QCOMPARE(encodeJson(entry.data), encodeJson(response.data));

        // Closing the store ends its writes so the file can be read directly and reopened below.
        storage->close();
        const QByteArray stored = textInTheFile(storage->boxPath(), entryKey);
        // An empty body is skipped because an empty byte array is contained in anything. Otherwise
        // the body's bytes, without a leading byte-order mark, must appear verbatim in the file
        // exactly when the decoder accepted them.
        if (!body.isEmpty())
            QCOMPARE(stored.contains(body.startsWith("\xEF\xBB\xBF") ? body.sliced(3) : body), asSent);
        // The age must be readable from the raw stored text without decoding the entry, and equal
        // the instant of the request.
        QCOMPARE(CachedResponse::storedAge(std::string_view(stored.constData(), size_t(stored.size()))), clock.now());
        // Reopening with the expiry rule at that same instant keeps the entry, and it reads back
        // identically after the restart.
        KeyValueStorageService reopened(home->path(), CacheInterceptor::expiredEntriesAt(clock.now()));
        awaitTask(reopened.init());
        QCOMPARE(encodeJson(reopened.get(entryKey)), expected);
    }

    // An answer as deeply nested as the decoder reads is one level deeper inside its entry, which
    // the box could not read back: it is left out (the caller still has it) and the box still
    // opens; one level less is recorded.
    void answerTooDeepForAnEntryIsLeftOut()
    {
        // Builds `depth` nested maps: depth 3 gives {"a":{"a":{}}}.
        const auto nested = [](std::size_t depth) {
            return QByteArray(R"({"a":)").repeated(qsizetype(depth - 1)) + "{}" + QByteArray(qsizetype(depth - 1), '}');
        };
        const QString deepest = QStringLiteral("/v1/deepest"), shallower = QStringLiteral("/v1/shallower");
        // The answer at kMaxJsonDepth still decodes for the caller, but inside the entry's data it
        // sits one level deeper, so it is not recorded. The one at kMaxJsonDepth - 1 is recorded,
        // and its entry then measures exactly kMaxJsonDepth.
        for (const auto &[path, depth] : {std::pair{deepest, kMaxJsonDepth}, std::pair{shallower, kMaxJsonDepth - 1}}) {
            devserver::ScriptedAnswer answer;
            answer.method = "GET";
            answer.path = path;
            answer.reply.body = nested(depth);
            server->script(answer);
            QCOMPARE(jsonNestingDepth(awaitTask(http->get(path, true)).data), depth);
        }
        storage->close(); // the writes have ended, the refused one too
        QVERIFY(!storage->has(key("GET", deepest)));
        KeyValueStorageService reopened(home->path());
        awaitTask(reopened.init());
        QVERIFY(!reopened.has(key("GET", deepest)));
        QCOMPARE(jsonNestingDepth(reopened.get(key("GET", shallower))), kMaxJsonDepth);
    }

    // A store that keeps decoded maps is handed the same entry.
    void storeOfDecodedMapsGetsTheSameEntry()
    {
        // The client writes to an in-memory store that keeps decoded JSON; its entry must encode
        // the same as one built from the response, including the integer/float split and the
        // accented character.
        tk::ManualClock clock;
        tk::ScopedClock scoped(clock);
        auto memory = std::make_shared<MemoryStorage>();
        RestHttpOptions options;
        options.baseUrl = server->baseUrl();
        RestHttpService client(memory, nullptr, options);
        server->answer("GET", QStringLiteral("/v1/x"), 200, {{"n", 1}, {"f", 1.0}, {"t", "\u00e8"}});
        const HttpResponse response = awaitTask(client.get(QStringLiteral("/v1/x"), true));
        QCOMPARE(encodeJson(memory->get(key("GET", QStringLiteral("/v1/x")))),
                 encodeJson(CachedResponse(response.data, clock.now(), 200, response.headers).toJson()));
    }

    void postIsRecordedButAlwaysSent()
    {
        server->answer("POST", QStringLiteral("/v1/events/admin/pause"), 200, {{"data", 1}}, 2);
        awaitTask(http->post(QStringLiteral("/v1/events/admin/pause"), nlohmann::json{{"event_id", 1}}));
        // The POST entry is written under the literal key form, ending in a slash with no
        // parameters.
        QVERIFY(storage->has(QStringLiteral("POST:") + server->baseUrl() + QStringLiteral("/v1/events/admin/pause/")));
        awaitTask(http->post(QStringLiteral("/v1/events/admin/pause"), nlohmann::json{{"event_id", 1}}));
        // Both POSTs reach the server even though an entry for the first already exists, so
        // recorded POSTs never answer a request.
        QCOMPARE(server->requestsTo(QStringLiteral("/v1/events/admin/pause")).size(), size_t(2));
    }

    // The sign-in answer reaches the caller with its token, but no entry is written under its key.
    void signInCredentialIsNeverStored()
    {
        const std::string credential = "eyJhbGciOiJub25lIn0.c2VjcmV0LWN1c3RvbS10b2tlbg.";
        server->answer("POST", QStringLiteral("/v1/auth/login-using-code"), 200,
                       {{"data", {{"firebase_auth_token", credential}}}});
        const HttpResponse answer = awaitTask(http->post(QStringLiteral("/v1/auth/login-using-code"),
                                                         nlohmann::json{{"prefix", "+39"}, {"phone_number", "1"}, {"auth_code", "ABC123"}}));
        QCOMPARE(answer.data["data"]["firebase_auth_token"], credential);
        QVERIFY(!storage->has(key("POST", QStringLiteral("/v1/auth/login-using-code"))));
        // Nor anywhere in the box's files.
        QDirIterator files(home->path(), QDir::Files);
        // Scanning every file's raw bytes catches a copy of the token anywhere in the box
        // directory, not only in the entries table.
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains(QByteArray::fromStdString(credential)), qPrintable(file.fileName()));
        }
    }

    // The cookie and authentication headers are left out of the stored entry while other headers,
    // such as the request id, are kept under lowercased names with list values.
    void credentialHeadersAreNotRecorded()
    {
        devserver::ScriptedAnswer answer;
        answer.method = "GET";
        answer.path = QStringLiteral("/v1/profile/me");
        answer.reply = devserver::DevReply::json(200, {{"data", 1}});
        answer.reply.headers = {{"Set-Cookie", "sid=cookie-of-anna; Path=/"},
                                {"WWW-Authenticate", "Bearer realm=\"quorvin\""},
                                {"Authentication-Info", "nextnonce=\"nonce-of-anna\""},
                                {"X-Request-Id", "r-17"}};
        server->script(answer);
        const HttpResponse response = awaitTask(http->get(QStringLiteral("/v1/profile/me"), true));
        QVERIFY(response.headers.count(QStringLiteral("set-cookie"))); // the caller still sees them

        const nlohmann::json headers = storage->get(key("GET", QStringLiteral("/v1/profile/me")))["headers"];
        QCOMPARE(headers["x-request-id"], nlohmann::json({"r-17"}));
        for (const char *name : {"set-cookie", "www-authenticate", "authentication-info"})
            QVERIFY2(!headers.contains(name), name);
        // A raw byte scan of every file makes sure the dropped header values appear nowhere in the
        // box's files.
        QDirIterator files(home->path(), QDir::Files);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            QVERIFY2(!bytes.contains("cookie-of-anna") && !bytes.contains("nonce-of-anna"), qPrintable(file.fileName()));
        }
    }

    void validEntryAnswersUnmarkedGet_data()
    {
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("forceRefresh");
        QTest::addColumn<bool>("fromCache");
        QTest::newRow("3599 s, unmarked") << 3599 << false << true;
        QTest::newRow("3600 s, unmarked") << 3600 << false << false;
        QTest::newRow("10 s, force-refresh") << 10 << true << false;
    }
    // A GET without force-refresh is answered from an entry younger than 3600 s, with the entry's
    // own status and headers. An entry at 3600 s, or a force-refreshed request, goes to the server
    // instead.
    void validEntryAnswersUnmarkedGet()
    {
        QFETCH(int, ageSeconds);
        QFETCH(bool, forceRefresh);
        QFETCH(bool, fromCache);
        tk::ManualClock clock;
        tk::ScopedClock scoped(clock);
        const QString path = QStringLiteral("/v1/profile/me");
        const QString entryKey = key("GET", path);
        // Status 203 and the x-from header mark a cache answer, since the server always answers
        // 200 with cached set to false.
        const CachedResponse entry(nlohmann::json{{"cached", true}}, clock.now().addSecs(-ageSeconds), 203,
                                   {{QStringLiteral("x-from"), {QStringLiteral("cache")}}});
        awaitTask(storage->set(entryKey, entry.toJson()));
        server->answer("GET", path, 200, {{"cached", false}});

        const HttpResponse answer = awaitTask(http->get(path, forceRefresh));
        QCOMPARE(answer.data["cached"], fromCache);
        // A cache answer must not contact the server at all; any other answer makes exactly one
        // request.
        QCOMPARE(server->requestsTo(path).size(), size_t(fromCache ? 0 : 1));
        if (fromCache) {
            QCOMPARE(answer.statusCode, 203);
            QCOMPARE(answer.headers.at(QStringLiteral("x-from")), QStringList{QStringLiteral("cache")});
        } else {
            // The expired entry was dropped; the fresh answer took its place.
            QCOMPARE(storage->get(entryKey)["data"]["cached"], false);
        }
    }

    // An entry whose age cannot be parsed does not answer the request or make it fail; the server
    // is asked and its answer returned.
    void unreadableEntryIsTreatedAsAbsent()
    {
        const QString path = QStringLiteral("/v1/profile/me");
        awaitTask(storage->set(key("GET", path), nlohmann::json{{"age", "not a date"}}));
        server->answer("GET", path, 200, {{"fresh", true}});
        QCOMPARE(awaitTask(http->get(path, false)).data["fresh"], true);
    }

    // The store is never initialised, so every cache write fails, yet the GET still returns the
    // server's answer to the caller.
    void failingWriteDoesNotFailTheRequest()
    {
        auto closed = std::make_shared<KeyValueStorageService>(); // never opened: every write fails
        RestHttpOptions options;
        options.baseUrl = server->baseUrl();
        RestHttpService client(closed, nullptr, options);
        server->answer("GET", QStringLiteral("/v1/x"), 200, {{"ok", true}});
        QCOMPARE(awaitTask(client.get(QStringLiteral("/v1/x"), true)).data["ok"], true);
    }
};

// Runs the tests without a GUI application; the .moc include is needed because the Q_OBJECT class
// lives in this .cpp file.
QTEST_GUILESS_MAIN(TstResponseCache)
#include "tst_response_cache.moc"
