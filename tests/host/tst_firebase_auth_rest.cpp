// The bridge's REST calls alone, against a peer that answers what the test scripts: how the
// answers are read (where the fake service always answers well), what the requests carry, and
// that a redirect is never followed.
#include "plugins/firebase_auth_rest.h"

#include <tk/clock.h>

#include <QCoro/QCoroTask>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QtTest>

#include <deque>

using namespace std::chrono_literals;

namespace {

// Answers every request with the next scripted answer (an empty object with status 200 when none
// is left) and keeps what it received.
class ScriptedPeer {
public:
    // One scripted reply; the defaults give status 200 with an empty JSON object, which the bridge
    // can read.
    struct Answer {
        int status = 200;
        QByteArray body = "{}";
        QByteArray location; // sent as Location when not empty
    };
    // What the peer keeps of each request: path, query and body, and the two headers the bridge
    // must send.
    struct Request {
        QString path;
        QUrlQuery query;
        QByteArray contentType;
        QByteArray appId;
        QByteArray bundleId;
        QByteArray body;
    };

    ScriptedPeer()
    {
        // No route is registered, so the missing handler gets every request, whatever path the
        // bridge uses.
        m_server.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
            requests.append({request.url().path(), request.query(), request.value("Content-Type"),
                             request.value("X-Firebase-GMPID"), request.value("X-Ios-Bundle-Identifier"),
                             request.body()});
            // Once the script has run out, the default Answer is sent, so an extra request still
            // gets 200 and an empty object.
            Answer answer;
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            // The scripted number is cast straight to a status code, so a redirect such as 307
            // goes out as given.
            const auto status = QHttpServerResponder::StatusCode(answer.status);
            if (answer.location.isEmpty())
                responder.write(answer.body, {{"Content-Type", "application/json"}}, status);
            else
                responder.write(answer.body, {{"Content-Type", "application/json"}, {"Location", answer.location}}, status);
        });
        // With no port given, a free one is picked; a result of 0 means the server is not
        // listening, which isListening reports.
        m_port = m_server.listen(QHostAddress::LocalHost);
    }

    // Given to the bridge as its emulator host, so its requests come here.
    QString hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    bool isListening() const { return m_port != 0; }

    std::deque<Answer> answers;
    QList<Request> requests;

private:
    QHttpServer m_server;
    quint16 m_port = 0;
};

// JWT segments use the URL-safe alphabet without padding.
QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// An unsigned JWT with `payload`.
QString jwt(const QByteArray &payload)
{
    // The trailing dot leaves the signature empty, so the bridge is tested on the payload's claims
    // alone: user_id or sub for the uid, exp for the end.
    return QString::fromLatin1(base64Url(R"({"alg":"none","typ":"JWT"})") + '.' + base64Url(payload) + '.');
}

QByteArray json(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

tk::FirebaseOptions app()
{
    // Characters that the query must carry percent-encoded.
    return {QStringLiteral("key+with/&=signs"), QStringLiteral("1:1234:ios:abcd"), QStringLiteral("1234"),
            QStringLiteral("demo-quorvin-test"), QStringLiteral("demo-quorvin-test.example"),
            QStringLiteral("example.quorvin.net")};
}

// Blocks until the task ends, running the event loop meanwhile, so each call can be checked in
// turn.
template <typename T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

} // namespace

class TestFirebaseAuthRest : public QObject {
    Q_OBJECT

    tk::ManualClock clock;
    // While it lives, the bridge takes its time from clock; the data rows count their expected
    // expiries from a fresh ManualClock and rely on its now matching clock's.
    std::unique_ptr<tk::ScopedClock> scopedClock;
    std::unique_ptr<ScriptedPeer> peer;
    std::unique_ptr<FirebaseAuthRest> rest;

private slots:
    void init()
    {
        scopedClock = std::make_unique<tk::ScopedClock>(clock);
        peer = std::make_unique<ScriptedPeer>();
        QVERIFY(peer->isListening());
        rest = std::make_unique<FirebaseAuthRest>(5000ms);
        rest->setApp(app());
        // Every call goes to the scripted peer, and each request path then begins with the
        // service's host name, as checked below.
        rest->setEmulatorHost(peer->hostAndPort());
    }

    void cleanup()
    {
        // Torn down in reverse order of init: the bridge before the server it talks to, and the
        // clock last, since the bridge may read it until it is gone.
        rest.reset();
        peer.reset();
        scopedClock.reset();
    }

    void signInAnswersAreRead_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QDateTime>("expiry");
        const QString token = jwt(R"({"user_id":"staff-1","exp":1900000000})");
        // An expiry taken from expiresIn counts from now, so 3600 gives an hour after the manual
        // clock's start, whether it comes as a number or as text.
        const QDateTime inAnHour = tk::ManualClock().now().addSecs(3600);
        // Without expiresIn, the token's exp claim of 1900000000 s since the epoch, in UTC,
        // becomes the expiry.
        const QDateTime ofTheToken = QDateTime::fromSecsSinceEpoch(1900000000, Qt::UTC);
        QTest::newRow("lifetime as a number")
            << json({{"idToken", token}, {"refreshToken", "r"}, {"expiresIn", 3600}}) << "staff-1" << inAnHour;
        QTest::newRow("lifetime as a text")
            << json({{"idToken", token}, {"refreshToken", "r"}, {"expiresIn", "3600"}}) << "staff-1" << inAnHour;
        QTest::newRow("no lifetime: the token's end")
            << json({{"idToken", token}, {"refreshToken", "r"}}) << "staff-1" << ofTheToken;
        QTest::newRow("uid as the subject")
            << json({{"idToken", jwt(R"({"sub":"staff-2"})")}, {"refreshToken", "r"}, {"expiresIn", 3600}}) << "staff-2"
            << inAnHour;
        // Failures: the tokens are not all there.
        QTest::newRow("no refresh token") << json({{"idToken", token}, {"expiresIn", 3600}}) << QString() << QDateTime();
        // The uid comes from user_id or sub and the end from expiresIn or exp; lacking either, or
        // with an idToken that is no JWT, the sign-in fails.
        QTest::newRow("no uid in the token")
            << json({{"idToken", jwt(R"({"exp":1900000000})")}, {"refreshToken", "r"}}) << QString() << QDateTime();
        QTest::newRow("no end at all")
            << json({{"idToken", jwt(R"({"user_id":"staff-1"})")}, {"refreshToken", "r"}}) << QString() << QDateTime();
        QTest::newRow("not a token") << json({{"idToken", "opaque"}, {"refreshToken", "r"}}) << QString() << QDateTime();
    }
    void signInAnswersAreRead()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, uid);
        QFETCH(QDateTime, expiry);
        peer->answers.push_back({200, body, {}});
        const auto signedIn = await(rest->signInWithCustomToken(QStringLiteral("custom")));
        // An empty uid marks a failure row; every failure gives the same code and message.
        if (uid.isEmpty()) {
            QVERIFY(!signedIn.ok());
            QCOMPARE(signedIn.error().code, QStringLiteral("internal-error"));
            QCOMPARE(signedIn.error().message, QStringLiteral("The sign-in answer lacks its tokens"));
            return;
        }
        QVERIFY(signedIn.ok());
        QCOMPARE(signedIn.value().uid, uid);
        QCOMPARE(signedIn.value().tokens.refreshToken, QStringLiteral("r"));
        QCOMPARE(signedIn.value().tokens.expiry, expiry);
    }

    void requestsCarryTheKeyAndNameTheApp()
    {
        peer->answers.push_back({200, json({{"idToken", jwt(R"({"user_id":"staff-1"})")}, {"refreshToken", "r"}, {"expiresIn", 3600}}), {}});
        QVERIFY(await(rest->signInWithCustomToken(QStringLiteral("custom"))).ok());
        // A renewal answered without its tokens is no failure of the call: the caller decides.
        const auto renewed = await(rest->renew(QStringLiteral("a+b/c=")));
        QVERIFY(renewed.ok());
        QVERIFY(!renewed.value());
        // The uid passed here travels nowhere: the lookup body below holds the ID token alone.
        QVERIFY(await(rest->lookup(QStringLiteral("id-token"), QStringLiteral("staff-1"))).ok());

        QCOMPARE(peer->requests.size(), 3);
        const auto &signIn = peer->requests[0];
        QCOMPARE(signIn.path, QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken"));
        QCOMPARE(signIn.contentType, QByteArray("application/json"));
        QCOMPARE(QJsonDocument::fromJson(signIn.body).object(),
                 (QJsonObject{{"token", "custom"}, {"returnSecureToken", true}}));
        const auto &renewal = peer->requests[1];
        QCOMPARE(renewal.path, QStringLiteral("/securetoken.googleapis.com/v1/token"));
        QCOMPARE(renewal.contentType, QByteArray("application/x-www-form-urlencoded"));
        // The refresh token a+b/c= is form-encoded as a%2Bb%2Fc%3D; sent raw, its plus would be
        // read back as a space.
        QCOMPARE(renewal.body, QByteArray("grant_type=refresh_token&refresh_token=a%2Bb%2Fc%3D"));
        const auto &lookup = peer->requests[2];
        QCOMPARE(lookup.path, QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:lookup"));
        QCOMPARE(QJsonDocument::fromJson(lookup.body).object(), (QJsonObject{{"idToken", "id-token"}}));
        for (const auto &request : peer->requests) {
            // Fully decoded, the key must come back as key+with/&=signs, which holds only if its
            // ampersand and equals sign were percent-encoded instead of splitting the query.
            QCOMPARE(request.query.queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded), app().apiKey);
            // Every kind of call, renewal included, names the app and its bundle in headers.
            QCOMPARE(request.appId, app().appId.toUtf8());
            QCOMPARE(request.bundleId, app().bundleId.toUtf8());
        }
    }

    void aRedirectIsNotFollowed_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("307") << 307;
        QTest::newRow("308") << 308;
        QTest::newRow("302") << 302;
    }
    void aRedirectIsNotFollowed()
    {
        QFETCH(int, status);
        ScriptedPeer elsewhere;
        QVERIFY(elsewhere.isListening());
        // The same renewal path on another live peer, so a followed redirect would show up in its
        // requests.
        const QByteArray target = "http://" + elsewhere.hostAndPort().toLatin1() + "/securetoken.googleapis.com/v1/token";
        peer->answers.push_back({status, "{}", target});
        const auto renewed = await(rest->renew(QStringLiteral("refresh")));
        QVERIFY(!renewed.ok());
        QCOMPARE(renewed.error().code, QStringLiteral("internal-error"));
        // A redirect status fails like any other status that is no success, with its number in the
        // message.
        QCOMPARE(renewed.error().message, QStringLiteral("The authentication service answered with status %1").arg(status));
        // Neither the key nor the refresh token went anywhere else.
        QCOMPARE(peer->requests.size(), 1);
        QVERIFY(elsewhere.requests.isEmpty());
    }
};

// QTEST_GUILESS_MAIN makes a QCoreApplication, enough for the HTTP server and the network calls
// without any window.
QTEST_GUILESS_MAIN(TestFirebaseAuthRest)
#include "tst_firebase_auth_rest.moc"
