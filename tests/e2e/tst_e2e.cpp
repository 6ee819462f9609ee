// The console end to end, as a staff member uses it: the real program (Quorvin_Net loading App)
// on the offscreen platform, in a home of its own and a private keyring, against qrv-devserver on
// the port the dev build names, with the dev build's simulated radio. The test drives the real
// widgets with mouse and keyboard input through the driver preloaded into the program, and reads
// what the back end received and holds through the back end's control routes.
//
// Each test function is one stage of a staff member's day and starts where the one before ended
// (the same home, key store and back end); they run in the order written.
//
// With --auth-emulator the run signs in against the authentication service's real emulator: the
// dev server then sends the authentication routes on to it instead of serving its fake.

#include "auth_emulator.h"
#include "console.h"
#include "dev_server_control.h"
#include "multipart_fields.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include <array>
#include <memory>

using namespace e2e;
using devserver::DevRequest;
using devserver::DevServerControl;

namespace {

// The address the dev build's console talks to (cmake/BuildSettings.cmake).
constexpr quint16 kConsolePort = 8686;

struct Staff {
    QString region; // the country, chosen in the list by its name
    QString prefix;
    QString number;
    QString code;
};
const Staff kComplete{QStringLiteral("IT"), QStringLiteral("+39"), QStringLiteral("3331234567"), QStringLiteral("QRV7K2")};
const Staff kSuspended{QStringLiteral("IT"), QStringLiteral("+39"), QStringLiteral("3339876543"), QStringLiteral("SUSP01")};

// The home shell's side bar: blackLightQuorvin in the dark theme.
const QColor kDarkSideBar(0x36, 0x36, 0x36);
constexpr QPoint kSideBarProbe{4, 560};

// The event put online, and the member suspended in it (data set).
constexpr qint64 kEventId = 201;
constexpr qint64 kMemberId = 5002;
const QString kMember = QStringLiteral("Bruno Lombardi");
// The network service's tick is 10 s of real time; its first participation comes within it.
constexpr milliseconds kTickBound{15000};

// The service UUID that advertises an event: "6868", the event's id in 12 hexadecimal digits and
// the 16 of its rolling key, in the 8-4-4-4-12 groups.
QString serviceUuidFor(qint64 eventId, const QString &rollingKey)
{
    const QString hex = QStringLiteral("6868") + QString::number(eventId, 16).rightJustified(12, u'0') + rollingKey;
    return hex.left(8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) + u'-' + hex.mid(20);
}

// The first service UUID of an advertisement as the driver describes it (empty: none).
QString firstServiceUuid(const nlohmann::json &advertisement)
{
    if (!advertisement.is_object() || !advertisement.contains("service_uuids") || advertisement["service_uuids"].empty())
        return {};
    return QString::fromStdString(advertisement["service_uuids"][0].get<std::string>());
}

const QString kSplash = QStringLiteral("/custom_splash_screen");
// What the authentication bridge logs at a sign-in, and once a sign-out has removed the member
// from the key store.
const QByteArray kSignedIn = QByteArrayLiteral("quorvin.firebase_auth: Signed in");
const QByteArray kNobodyKept = QByteArrayLiteral("quorvin.firebase_auth: Nobody is kept in the key store");
const QString kLogin = QStringLiteral("/login_screen");
const QString kHome = QStringLiteral("/home_screen");
const QString kReadmission = QStringLiteral("/readmission_user_screen");

// The console's text for `key` in `language`, from the translation tables it is built with.
QString translated(const QString &key, const QString &language = QStringLiteral("en"))
{
    static std::map<QString, nlohmann::json> tables;
    nlohmann::json &table = tables[language];
    if (table.is_null()) {
        QFile file(QStringLiteral(QRV_SOURCE_DIR "/app/localization/%1/%1_translations.json").arg(language));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            table = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
        }
    }
    const auto it = table.is_object() ? table.find(key.toStdString()) : table.end();
    return it != table.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : key;
}

QByteArray bearerOf(const DevRequest &request)
{
    const QByteArray header = request.header("authorization");
    return header.startsWith("Bearer ") ? header.mid(7).trimmed() : QByteArray();
}

nlohmann::json parse(const QByteArray &bytes)
{
    return nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
}

// The value of the form field `name` (empty when it was not sent).
QString fieldOf(const std::vector<std::pair<QString, QString>> &fields, const QString &name)
{
    const auto it = std::find_if(fields.begin(), fields.end(), [&](const auto &f) { return f.first == name; });
    return it == fields.end() ? QString() : it->second;
}

// The files under `root` whose bytes hold one of `secrets`, as UTF-8 or UTF-16 text.
QStringList filesHolding(const QString &root, const QList<QByteArray> &secrets)
{
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        for (const QByteArray &secret : secrets) {
            const QString text = QString::fromLatin1(secret);
            const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
            if (bytes.contains(secret) || bytes.contains(utf16)) {
                found << path;
                break;
            }
        }
    }
    return found;
}

// The part `index` of a JWT (0 the header, 1 the claims), as JSON (null when it is none).
nlohmann::json jwtPart(const QString &token, int index)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return nullptr;
    return parse(QByteArray::fromBase64(parts[index].toLatin1(), QByteArray::Base64UrlEncoding));
}

QString textOf(const nlohmann::json &object, const char *key)
{
    return object.is_object() && object.contains(key) && object[key].is_string()
               ? QString::fromStdString(object[key].get<std::string>())
               : QString();
}

// A value that differs from one moment to the next, by its kind only.
void maskTime(nlohmann::json &object, const char *key)
{
    if (object.is_object() && object.contains(key))
        object[key] = std::string("<time as ") + object[key].type_name() + ">";
}

// An answer of the authentication service as two peers may give it alike: times by their kind;
// ID tokens by their header, their claims without times and their lifetime.
nlohmann::json comparable(const PeerAnswer &answer)
{
    nlohmann::json body = answer.json;
    if (body.is_object()) {
        for (const char *token : {"idToken", "id_token", "access_token"}) {
            if (!body.contains(token))
                continue;
            nlohmann::json claims = jwtPart(textOf(body, token), 1);
            const nlohmann::json lifetime = claims.is_object() && claims.value("exp", 0) > 0
                                                ? nlohmann::json(claims.value("exp", 0) - claims.value("iat", 0))
                                                : nlohmann::json();
            for (const char *time : {"iat", "exp", "auth_time"})
                maskTime(claims, time);
            body[token] = {{"header", jwtPart(textOf(body, token), 0)}, {"claims", claims}, {"lifetime", lifetime}};
        }
        if (body.contains("users") && body["users"].is_array())
            for (nlohmann::json &user : body["users"])
                for (const char *time : {"createdAt", "lastLoginAt", "lastRefreshAt"})
                    maskTime(user, time);
    }
    return {{"status", answer.status}, {"body", answer.json.is_null() ? nlohmann::json(answer.body.toStdString()) : body}};
}

} // namespace

#define CHECK(condition) QVERIFY2(condition, qPrintable(m_console ? m_console->failure() : QStringLiteral("no console")))

class TstEndToEnd : public QObject {
    Q_OBJECT
public:
    explicit TstEndToEnd(bool emulator) : m_withEmulator(emulator) {}

private:
    bool m_withEmulator;
    std::unique_ptr<AuthEmulator> m_emulator;
    std::unique_ptr<DevServerControl> m_server;
    QTemporaryDir m_home; // the console's home, kept from one start to the next
    std::unique_ptr<Console> m_console;
    QByteArray m_outputs; // what the earlier runs of the program wrote
    QList<QByteArray> m_idTokens; // every bearer token the back end received
    QElapsedTimer m_clock;
    bool m_italianAndDark = false; // chosen in the settings, to be restored at the next start
    QString m_language = QStringLiteral("en"); // the language the console shows

    // The console's text for `key` in the language it shows.
    QString text(const QString &key) const { return translated(key, m_language); }

    // Starts the program anew in the same home.
    bool launch()
    {
        finish();
        Console::Options options;
        options.home = m_home.path();
#ifdef QRV_E2E_PRELOAD
        options.preload = QString::fromLatin1(QRV_E2E_PRELOAD).split(QLatin1Char(':'), Qt::SkipEmptyParts);
#endif
        m_console = std::make_unique<Console>(options);
        return m_console->start();
    }

    // Closes the window and waits for the program to end.
    bool quit()
    {
        return m_console->quit();
    }

    void finish()
    {
        if (m_console) {
            if (m_console->isRunning())
                m_console->quit();
            m_outputs += m_console->output();
        }
        m_console.reset();
    }

    // The bearer tokens of every request so far, kept across resets of the log.
    void collectIdTokens()
    {
        for (const DevRequest &request : m_server->requests()) {
            const QByteArray token = bearerOf(request);
            if (!token.isEmpty() && !m_idTokens.contains(token))
                m_idTokens << token;
        }
    }

    // Signs `staff` in on the login screen: the country chosen by searching for it, the number
    // typed, the code pasted in lower case.
    // With `doubleClickConfirm`, the code is confirmed by a double click, as a hurried member does.
    bool signIn(const Staff &staff, bool doubleClickConfirm = false)
    {
        Console &c = *m_console;
        const QString country = text(QStringLiteral("country.") + staff.region);
        return c.waitForRoute(kLogin) && c.click(byName(QStringLiteral("country-selector"))) &&
               c.click(byName(QStringLiteral("onboarding-phone.area-search")).within(QStringLiteral("country-picker"))) &&
               c.type(country) && c.click(byText(country).within(QStringLiteral("country-list"))) &&
               c.waitGone(byName(QStringLiteral("country-picker"))) &&
               c.waitFor(byText(staff.prefix).within(QStringLiteral("country-selector"))) &&
               c.click(byName(QStringLiteral("phone-number"))) && c.type(staff.number) &&
               c.click(byText(text(QStringLiteral("login.button-login")))) &&
               c.click(byName(QStringLiteral("security-code"))) && c.paste(staff.code.toLower()) &&
               (doubleClickConfirm ? c.doubleClick(byText(text(QStringLiteral("add-phone.button-confirm"))))
                                   : c.click(byText(text(QStringLiteral("add-phone.button-confirm")))));
    }

    // The back end's answer now to the console's request `pathAndQuery`, for the user whose ID
    // token the console sent last.
    nlohmann::json askAsTheConsole(const QString &pathAndQuery)
    {
        collectIdTokens();
        if (m_idTokens.isEmpty())
            return nullptr;
        const PeerAnswer answer = callPeer("GET", m_server->baseUrl() + pathAndQuery, {}, {}, "Bearer " + m_idTokens.last());
        return answer.status == 200 ? answer.json : nlohmann::json();
    }

    // Event `id` as the back end holds it now (see DevServerControl::state()).
    nlohmann::json heldEvent(qint64 id)
    {
        const nlohmann::json state = m_server->state();
        for (const nlohmann::json &event : state.value("events", nlohmann::json::array()))
            if (event.value("id", qint64(0)) == id)
                return event;
        return nullptr;
    }

    // On the readmission screen: writes `comment` and sends it; the back end receives one
    // readmission request for the member `userId`, and the console says it was sent. Then the
    // exit link leads to the login screen, and the next start finds nobody signed in.
    void sendReadmissionRequestAndLeave(const QString &comment, qint64 userId)
    {
        m_server->clearRequests();
        CHECK(m_console->click(byName(QStringLiteral("report-staff.area-comment"))));
        CHECK(m_console->type(comment));
        CHECK(m_console->click(byText(text(QStringLiteral("report-staff.button-send")))));
        const QString sent = text(QStringLiteral("info.report-staff-submitted.text-1")) + QLatin1Char(' ') +
                             text(QStringLiteral("info.report-staff-submitted.text-2"));
        CHECK(m_console->waitFor(byText(sent), milliseconds(10000), false));
        const auto reports = m_server->requestsTo(QStringLiteral("/v1/reports/create"));
        QCOMPARE(reports.size(), size_t(1));
        const auto fields = multipartFields(reports[0].body);
        QCOMPARE(fieldOf(fields, QStringLiteral("text")), comment);
        QCOMPARE(fieldOf(fields, QStringLiteral("object")), QStringLiteral("Riammissione Utente"));
        QCOMPARE(fieldOf(fields, QStringLiteral("to_user_id")), QString::number(userId));
        leaveTheReadmissionScreen();
        if (QTest::currentTestFailed())
            return;
        CHECK(restartsSignedOut());
    }

    // The readmission screen's exit link: the login screen comes at once and signs the member out
    // behind it. Waits until the bridge has removed the member from the key store since the
    // member's last sign-in on this console (the splash screen's sign-out of a suspended member
    // may have done it already), so that the restart that follows does not race the sign-out.
    void leaveTheReadmissionScreen()
    {
        CHECK(m_console->click(byText(text(QStringLiteral("menu-bars.exit")))));
        CHECK(m_console->waitForRoute(kLogin));
        const auto removedSinceTheSignIn = [&] {
            const QByteArray output = m_console->output();
            return output.lastIndexOf(kNobodyKept) > output.lastIndexOf(kSignedIn);
        };
        QTRY_VERIFY2_WITH_TIMEOUT(removedSinceTheSignIn(), "the member is still kept in the key store", 10000);
    }

    // Ends the program and starts it again: with nobody signed in, the splash hands over to the
    // login screen.
    bool restartsSignedOut()
    {
        collectIdTokens();
        return quit() && launch() && m_console->waitForRoute(kLogin) &&
               m_console->routes() == QStringList{kSplash, kLogin};
    }

    // The secrets of `staff`'s session, taken from the peers, never from the console: the custom
    // token the back end hands out for the code, and the refresh token the authentication service
    // keeps for the user (fixed per user); with every ID token the back end was sent.
    QList<QByteArray> secretsOf(const Staff &staff)
    {
        QList<QByteArray> secrets;
        const QString base = m_server->baseUrl();
        const nlohmann::json login{{"prefix", staff.prefix.toStdString()}, {"phone_number", staff.number.toStdString()},
                                   {"auth_code", staff.code.toStdString()}};
        const PeerAnswer answer = callPeer("POST", base + QStringLiteral("/v1/auth/login-using-code"), "application/json",
                                           QByteArray::fromStdString(login.dump()));
        const QByteArray customToken = QByteArray::fromStdString(answer.json["data"].value("firebase_auth_token", ""));
        if (!customToken.isEmpty())
            secrets << customToken;
        const nlohmann::json signIn{{"token", customToken.toStdString()}, {"returnSecureToken", true}};
        const PeerAnswer tokens = callPeer(
            "POST", base + QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken?key=test-key"),
            "application/json", QByteArray::fromStdString(signIn.dump()));
        if (tokens.json.is_object() && tokens.json.contains("refreshToken"))
            secrets << QByteArray::fromStdString(tokens.json["refreshToken"].get<std::string>());
        collectIdTokens();
        secrets += m_idTokens;
        return secrets;
    }

    // Whether the side bar (the window's left edge, below the menu) has `colour`.
    bool sideBarIs(const QColor &colour)
    {
        const QImage picture = m_console->grab();
        return !picture.isNull() && picture.pixelColor(kSideBarProbe) == colour;
    }

    // Fails when a secret is in a file of the console's home or the key store's folder, or on the
    // console's output.
    void verifyNoSecretInTheClear(const QList<QByteArray> &secrets)
    {
        QVERIFY2(secrets.size() >= 3, "the custom token, the refresh token and an ID token are known");
        const QStringList files = filesHolding(m_home.path(), secrets) + filesHolding(QDir::homePath(), secrets);
        QVERIFY2(files.isEmpty(), qPrintable(QStringLiteral("a token in the clear in ") + files.join(QStringLiteral(", "))));
        const QByteArray output = m_outputs + (m_console ? m_console->output() : QByteArray());
        for (const QByteArray &secret : secrets)
            QVERIFY2(!output.contains(secret), "a token on the console's output");
    }

private slots:
    void initTestCase()
    {
        m_clock.start();
        QVERIFY(m_home.isValid());
        QStringList arguments{QStringLiteral("--port"), QString::number(kConsolePort)};
        if (m_withEmulator) {
            if (const QString missing = AuthEmulator::missingRuntime(); !missing.isEmpty())
                QSKIP(qPrintable(missing));
            m_emulator = std::make_unique<AuthEmulator>();
            QString why;
            QVERIFY2(m_emulator->start(&why), qPrintable(why));
            qInfo("authentication emulator ready after %lld ms", m_emulator->startUpMilliseconds());
            arguments << QStringLiteral("--auth-emulator") << m_emulator->host();
        }
        m_server = DevServerControl::startProcess(arguments);
        QVERIFY2(m_server, "qrv-devserver does not listen on 127.0.0.1:8686 (is another one running?)");
        QCOMPARE(m_server->url().port(), int(kConsolePort));
    }

    void cleanupTestCase()
    {
        finish();
        m_server.reset();
        if (m_emulator)
            m_emulator->stop();
        qInfo("the whole run took %lld ms", m_clock.elapsed());
    }

    // First start: the splash hands over to the login screen; the staff member chooses Italy by
    // searching for it, types the number, pastes the code in lower case and lands on the home
    // screen.
    void firstStartSignsIn()
    {
        CHECK(launch());
        CHECK(m_console->waitForRoute(kLogin));
        QCOMPARE(m_console->routes(), (QStringList{kSplash, kLogin}));
        m_server->clearRequests();

        // A double click on the confirm button signs in once.
        CHECK(signIn(kComplete, true));
        CHECK(m_console->waitForRoute(kHome));
        QCOMPARE(m_console->routes(), (QStringList{kSplash, kLogin, kHome}));
        // The side bar names the member and shows the staff's crown.
        CHECK(m_console->waitFor(byText(QStringLiteral("Giulia Rossi")).within(QStringLiteral("profileName"))));
        CHECK(m_console->waitFor(byName(QStringLiteral("crown-solid")).within(QStringLiteral("profileAvatar"))));

        const auto logins = m_server->requestsTo(QStringLiteral("/v1/auth/login-using-code"));
        QCOMPARE(logins.size(), size_t(1));
        QCOMPARE(parse(logins[0].body), (nlohmann::json{{"prefix", "+39"}, {"phone_number", "3331234567"}, {"auth_code", "QRV7K2"}}));
        // The profile was loaded with the ID token the authentication service issued.
        const auto profiles = m_server->requestsTo(QStringLiteral("/v1/profile/me"));
        QCOMPARE(profiles.size(), size_t(1));
        QVERIFY(!bearerOf(profiles.back()).isEmpty());
        collectIdTokens();
    }

    // The events grid shows the member's events. Event 201 goes online with the absent switch
    // off: the radio advertises the event's service UUID made with the back end's rolling key,
    // the back end holds the event online on this console and takes its participation on the
    // 10-second tick. A member found by three letters is suspended; the event goes offline.
    void eventOnlineAndOffline()
    {
        CHECK(m_console && m_console->waitForRoute(kHome));
        // The grid shows the first events of the list the console asked for.
        std::vector<DevRequest> pages;
        QTRY_VERIFY_WITH_TIMEOUT(!(pages = m_server->requestsTo(QStringLiteral("/v1/events/admin"))).empty(), 10000);
        QUrl first(QStringLiteral("/v1/events/admin"));
        QUrlQuery query;
        for (const auto &[name, value] : pages.back().query)
            query.addQueryItem(name, name == QLatin1String("page") ? QStringLiteral("1") : value);
        first.setQuery(query);
        const nlohmann::json listed = askAsTheConsole(first.toString(QUrl::FullyEncoded));
        QVERIFY(listed.is_object() && listed["data"].size() >= 3);
        QString eventName;
        for (size_t i = 0; i < listed["data"].size(); ++i) {
            const nlohmann::json &event = listed["data"][i];
            const QString name = QString::fromStdString(event.value("name", ""));
            if (i < 3)
                CHECK(m_console->waitFor(byText(name), milliseconds(10000), false));
            if (event.value("id", 0) == kEventId)
                eventName = name;
        }
        QVERIFY2(!eventName.isEmpty(), "event 201 is on the first page");

        CHECK(m_console->click(byText(eventName)));
        CHECK(m_console->waitForRoute(QStringLiteral("/event_screen")));
        CHECK(m_console->waitFor(byText(eventName).within(QStringLiteral("eventName"))));

        // Online, present: the switch turned off in the dialog.
        m_server->clearRequests();
        CHECK(m_console->click(byText(text(QStringLiteral("panel-admin.button-start-event"))).within(QStringLiteral("/event_screen"))));
        CHECK(m_console->click(byName(QStringLiteral("panel-admin.switch-absent")).within(QStringLiteral("putOnlineEventDialog"))));
        CHECK(m_console->click(byName(QStringLiteral("panel-admin.button-start-event")).within(QStringLiteral("putOnlineEventDialog"))));
        CHECK(m_console->waitFor(byText(text(QStringLiteral("panel-admin.button-paused-event"))), milliseconds(15000)));
        const auto plays = m_server->requestsTo(QStringLiteral("/v1/events/admin/play"));
        QCOMPARE(plays.size(), size_t(1));
        const nlohmann::json play = parse(plays[0].body);
        QCOMPARE(play.value("event_id", 0), kEventId);
        nlohmann::json held = heldEvent(kEventId);
        QCOMPARE(held["status"], 4);
        QCOMPARE(held["playing_device"], play["device_uuid"]);
        const nlohmann::json radio = m_console->radio();
        QVERIFY2(radio.is_object() && radio.value("advertising", false), qPrintable(m_console->failure()));
        const QString advertised = firstServiceUuid(radio["current"]);
        QStringList expected;
        for (const auto &key : held["rolling_keys"])
            expected << serviceUuidFor(kEventId, QString::fromStdString(key.get<std::string>()));
        QVERIFY2(expected.contains(advertised, Qt::CaseInsensitive),
                 qPrintable(advertised + QStringLiteral(" is not one of ") + expected.join(QStringLiteral(", "))));

        // The next tick takes part with the key of the moment: the staff member is present.
        std::vector<DevRequest> participations;
        QTRY_VERIFY_WITH_TIMEOUT(!(participations = m_server->requestsTo(QStringLiteral("/v1/events/participate"))).empty(),
                                 kTickBound.count());
        const nlohmann::json took = parse(participations[0].body);
        QCOMPARE(took.value("event_id", 0), kEventId);
        held = heldEvent(kEventId);
        QVERIFY(held["participations"].contains("staff-giulia"));
        QVERIFY(std::find(held["rolling_keys"].begin(), held["rolling_keys"].end(), took["key"]) != held["rolling_keys"].end());

        // A member found by three letters, suspended after the question.
        CHECK(m_console->click(byText(text(QStringLiteral("onboarding-phone.area-search"))).within(QStringLiteral("membersSection"))));
        CHECK(m_console->type(kMember.left(3)));
        const auto searched = [this] {
            const auto asked = m_server->requestsTo(QStringLiteral("/v1/events/admin/getUsersEvent"));
            return std::any_of(asked.begin(), asked.end(), [](const DevRequest &r) {
                return r.queryValue(QStringLiteral("search")) == kMember.left(3);
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(searched(), 10000);
        const QString tile = QStringLiteral("membersTile-%1").arg(kMemberId);
        QVERIFY(m_console->find(byName(QStringLiteral("do-not-enter-regular")).within(tile)).empty());
        m_server->clearRequests();
        CHECK(m_console->click(byText(kMember).within(QStringLiteral("membersList"))));
        CHECK(m_console->click(byName(QStringLiteral("confirm")).within(QStringLiteral("modalStandard"))));
        CHECK(m_console->waitFor(byName(QStringLiteral("do-not-enter-regular")).within(tile)));
        const auto bans = m_server->requestsTo(QStringLiteral("/v1/events/admin/ban"));
        QCOMPARE(bans.size(), size_t(1));
        QCOMPARE(bans[0].queryValue(QStringLiteral("user_id")), QString::number(kMemberId));
        QVERIFY2(!m_server->requestsTo(QStringLiteral("/v1/events/admin/getUsersEvent")).empty(), "the list was fetched again");
        held = heldEvent(kEventId);
        const auto member = std::find_if(held["members"].begin(), held["members"].end(),
                                         [](const nlohmann::json &m) { return m.value("id", 0) == kMemberId; });
        QVERIFY(member != held["members"].end() && member->value("is_suspended", false));

        // Offline again, by a double click: its second click does not open the put-online dialog
        // of the button the first one made.
        CHECK(m_console->doubleClick(byText(text(QStringLiteral("panel-admin.button-paused-event")))));
        CHECK(m_console->waitFor(byText(text(QStringLiteral("panel-admin.button-start-event"))).within(QStringLiteral("/event_screen"))));
        QTest::qWait(500);
        QVERIFY2(m_console->find(byName(QStringLiteral("putOnlineEventDialog"))).empty(), "the second click opened the dialog");
        QCOMPARE(m_server->requestsTo(QStringLiteral("/v1/events/admin/pause")).size(), size_t(1));
        held = heldEvent(kEventId);
        QCOMPARE(held["status"], 0);
        QVERIFY(held["playing_device"].is_null());
        QTRY_VERIFY2_WITH_TIMEOUT(!m_console->radio().value("advertising", true), "the radio still advertises the event", 5000);

        CHECK(m_console->click(byName(QStringLiteral("backControl"))));
        CHECK(m_console->waitForRoute(kHome));
    }

    // The report page sends a support request whose reason is the text shown in the current
    // language; the settings switch the console to Italian and to the dark theme.
    void reportAndSettings()
    {
        CHECK(m_console && m_console->waitForRoute(kHome));
        CHECK(m_console->click(byName(QStringLiteral("menu-bars.report"))));
        CHECK(m_console->waitFor(byName(QStringLiteral("reportStaffScreen"))));
        CHECK(m_console->click(byName(QStringLiteral("login.area-mail"))));
        CHECK(m_console->type(QStringLiteral("giulia.r@quorvin.example")));
        CHECK(m_console->click(byName(QStringLiteral("members-event.select"))));
        const QString reason = text(QStringLiteral("report-staff.checkbox-1"));
        CHECK(m_console->click(byText(reason).within(QStringLiteral("reasons"))));
        CHECK(m_console->waitGone(byName(QStringLiteral("reasonPicker"))));
        const QString comment = QStringLiteral("The sign-up page refuses my members' phone numbers.");
        CHECK(m_console->click(byName(QStringLiteral("report-staff.area-comment"))));
        CHECK(m_console->type(comment));
        m_server->clearRequests();
        CHECK(m_console->click(byText(text(QStringLiteral("report-staff.button-send")))));
        CHECK(m_console->waitFor(byText(text(QStringLiteral("info.wait-completed.text"))), milliseconds(10000), false));
        const auto sent = m_server->requestsTo(QStringLiteral("/v1/supportRequests/create"));
        QCOMPARE(sent.size(), size_t(1));
        QVERIFY(sent[0].header("content-type").startsWith("multipart/form-data"));
        const auto fields = multipartFields(sent[0].body);
        QCOMPARE(fieldOf(fields, QStringLiteral("email")), QStringLiteral("giulia.r@quorvin.example"));
        QCOMPARE(fieldOf(fields, QStringLiteral("object")), reason);
        QCOMPARE(fieldOf(fields, QStringLiteral("text")), comment);

        CHECK(m_console->click(byName(QStringLiteral("settings.title"))));
        CHECK(m_console->click(byName(QStringLiteral("selectLanguage"))));
        CHECK(m_console->click(byName(QStringLiteral("settings.select-language-item-10")).within(QStringLiteral("languagePicker"))));
        CHECK(m_console->waitGone(byName(QStringLiteral("languagePicker"))));
        CHECK(m_console->waitFor(byText(translated(QStringLiteral("settings.title"), QStringLiteral("it"))).within(QStringLiteral("settings.title"))));
        CHECK(m_console->click(byName(QStringLiteral("app-desktop.checkbox-dark"))));
        QTRY_VERIFY2_WITH_TIMEOUT(sideBarIs(kDarkSideBar), "the side bar did not turn dark", 5000);
        m_italianAndDark = true;
        m_language = QStringLiteral("it");
    }

    // A new start: the splash restores the language and the theme, the persisted user goes
    // straight to the home screen without signing in, and no token of the session is in a file
    // or on the console's output.
    void restartKeepsTheSignedInUser()
    {
        CHECK(m_console);
        CHECK(quit());
        m_server->clearRequests();
        CHECK(launch());
        CHECK(m_console->waitForRoute(kHome));
        QCOMPARE(m_console->routes(), (QStringList{kSplash, kHome}));
        QVERIFY(m_server->requestsTo(QStringLiteral("/v1/auth/login-using-code")).empty());
        QVERIFY(!m_server->requestsTo(QStringLiteral("/v1/profile/me")).empty());
        if (m_italianAndDark) {
            CHECK(m_console->waitFor(byText(translated(QStringLiteral("menu-bars.logout"), QStringLiteral("it")))));
            QTRY_VERIFY2_WITH_TIMEOUT(sideBarIs(kDarkSideBar), "the dark theme was not restored", 5000);
        }
        collectIdTokens();
        verifyNoSecretInTheClear(secretsOf(kComplete));
    }

    // A sign-out whose pause of event 201 the back end refuses: the sign-out goes ahead and says
    // so, and the back end still holds the event online. The program is quit and started again,
    // the member signs in anew, and the event's screen offers PUT OFFLINE, which takes it offline.
    void eventLeftOnlineIsTakenOfflineLater()
    {
        CHECK(m_console && m_console->waitForRoute(kHome));
        CHECK(m_console->click(byName(QStringLiteral("event-card-%1").arg(kEventId))));
        CHECK(m_console->waitForRoute(QStringLiteral("/event_screen")));
        CHECK(m_console->click(
            byText(text(QStringLiteral("panel-admin.button-start-event"))).within(QStringLiteral("/event_screen"))));
        CHECK(m_console->click(
            byName(QStringLiteral("panel-admin.button-start-event")).within(QStringLiteral("putOnlineEventDialog"))));
        CHECK(m_console->waitFor(byText(text(QStringLiteral("panel-admin.button-paused-event"))), milliseconds(15000)));
        CHECK(m_console->click(byName(QStringLiteral("backControl"))));
        CHECK(m_console->waitForRoute(kHome));

        m_server->answer("POST", QStringLiteral("/v1/events/admin/pause"), 500,
                         {{"error", {{"code", "INTERNAL_ERROR"}, {"message", "down for a moment"}}}});
        CHECK(m_console->click(byName(QStringLiteral("menu-bars.logout"))));
        CHECK(m_console->click(byName(QStringLiteral("confirm")).within(QStringLiteral("modalStandard"))));
        CHECK(m_console->waitForRoute(kLogin));
        CHECK(m_console->waitFor(byText(text(QStringLiteral("info.error-try-again.text"))), milliseconds(5000), false));
        QCOMPARE(heldEvent(kEventId)["status"], 4);
        QTRY_VERIFY2_WITH_TIMEOUT(!m_console->radio().value("advertising", true),
                                  "the radio still advertises the event", 5000);

        CHECK(restartsSignedOut());
        CHECK(signIn(kComplete));
        CHECK(m_console->waitForRoute(kHome));
        CHECK(m_console->click(byName(QStringLiteral("event-card-%1").arg(kEventId))));
        CHECK(m_console->waitForRoute(QStringLiteral("/event_screen")));
        m_server->clearRequests();
        CHECK(m_console->click(
            byText(text(QStringLiteral("panel-admin.button-paused-event"))).within(QStringLiteral("/event_screen"))));
        CHECK(m_console->waitFor(
            byText(text(QStringLiteral("panel-admin.button-start-event"))).within(QStringLiteral("/event_screen")),
            milliseconds(10000)));
        QCOMPARE(m_server->requestsTo(QStringLiteral("/v1/events/admin/pause")).size(), size_t(1));
        QCOMPARE(heldEvent(kEventId)["status"], 0);
        CHECK(m_console->click(byName(QStringLiteral("backControl"))));
        CHECK(m_console->waitForRoute(kHome));
    }

    // Signing out (confirmed) while event 201 is online on this console, its screen left: the
    // event is taken offline on the back end first, with the member's token, and the radio stops
    // advertising it. The login screen follows, and the next start finds nobody signed in; no
    // token of the session is left in a file or on the console's output.
    void signOutForgetsTheUser()
    {
        CHECK(m_console && m_console->waitForRoute(kHome));
        CHECK(m_console->click(byName(QStringLiteral("event-card-%1").arg(kEventId))));
        CHECK(m_console->waitForRoute(QStringLiteral("/event_screen")));
        CHECK(m_console->click(byText(text(QStringLiteral("panel-admin.button-start-event"))).within(QStringLiteral("/event_screen"))));
        CHECK(m_console->click(byName(QStringLiteral("panel-admin.button-start-event")).within(QStringLiteral("putOnlineEventDialog"))));
        CHECK(m_console->waitFor(byText(text(QStringLiteral("panel-admin.button-paused-event"))), milliseconds(15000)));
        QCOMPARE(heldEvent(kEventId)["status"], 4);
        CHECK(m_console->click(byName(QStringLiteral("backControl"))));
        CHECK(m_console->waitForRoute(kHome));

        m_server->clearRequests();
        CHECK(m_console->click(byName(QStringLiteral("menu-bars.logout"))));
        CHECK(m_console->click(byName(QStringLiteral("confirm")).within(QStringLiteral("modalStandard"))));
        CHECK(m_console->waitForRoute(kLogin));
        const nlohmann::json held = heldEvent(kEventId);
        QCOMPARE(held["status"], 0);
        QVERIFY(held["playing_device"].is_null());
        const auto pauses = m_server->requestsTo(QStringLiteral("/v1/events/admin/pause"));
        QCOMPARE(pauses.size(), size_t(1));
        QVERIFY2(!bearerOf(pauses[0]).isEmpty(), "the pause went out without the member's token");
        QTRY_VERIFY2_WITH_TIMEOUT(!m_console->radio().value("advertising", true), "the radio still advertises the event", 5000);
        CHECK(restartsSignedOut());
        CHECK(quit());
        verifyNoSecretInTheClear(secretsOf(kComplete));
    }

    // The authentication answers of this flow, from the development back end's fake and from the
    // real emulator behind it, side by side: the sign-in with the custom token the back end hands
    // out for the code, again, the account lookup, the renewal, and the back end's answer to each
    // peer's ID tokens. They must be the same but for tokens and times.
    void fakeAnswersTheFlowAsTheEmulatorDoes()
    {
        if (!m_withEmulator)
            QSKIP("compares the fake with the emulator (--auth-emulator)");
        const std::unique_ptr<DevServerControl> withFake = DevServerControl::startProcess();
        QVERIFY2(withFake, "a second qrv-devserver, with the fake, does not start");
        const QString key = QStringLiteral("?key=test-key");
        const QByteArray json = "application/json";

        struct Peer {
            QString base;
            QList<nlohmann::json> answers;
        };
        std::array<Peer, 2> peers{Peer{m_server->baseUrl(), {}}, Peer{withFake->baseUrl(), {}}};
        for (Peer &peer : peers) {
            auto keep = [&](const PeerAnswer &answer) {
                peer.answers << comparable(answer);
                return answer;
            };
            const nlohmann::json login{{"prefix", kComplete.prefix.toStdString()},
                                       {"phone_number", kComplete.number.toStdString()},
                                       {"auth_code", kComplete.code.toStdString()}};
            const PeerAnswer code = callPeer("POST", peer.base + QStringLiteral("/v1/auth/login-using-code"), json,
                                             QByteArray::fromStdString(login.dump()));
            const QString customToken = QString::fromStdString(code.json["data"].value("firebase_auth_token", ""));
            QVERIFY(!customToken.isEmpty());
            // The emulator keeps its users: this one starts anew on both peers.
            if (&peer == &peers[0])
                m_emulator->deleteUser(textOf(jwtPart(customToken, 1), "uid"));
            const QByteArray signIn =
                QByteArray::fromStdString(nlohmann::json{{"token", customToken.toStdString()}, {"returnSecureToken", true}}.dump());
            const QString signInPath = QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken") + key;
            keep(callPeer("POST", peer.base + signInPath, json, signIn));
            const PeerAnswer again = keep(callPeer("POST", peer.base + signInPath, json, signIn));
            const QString idToken = textOf(again.json, "idToken");
            keep(callPeer("POST", peer.base + QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:lookup") + key, json,
                          QByteArray::fromStdString(nlohmann::json{{"idToken", idToken.toStdString()}}.dump())));
            const PeerAnswer renewed = keep(callPeer(
                "POST", peer.base + QStringLiteral("/securetoken.googleapis.com/v1/token") + key,
                "application/x-www-form-urlencoded",
                "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(textOf(again.json, "refreshToken"))));
            // The back end takes each peer's ID tokens as the member's (its answer names its own
            // address, so only who it answers for is compared).
            for (const QString &token : {idToken, textOf(renewed.json, "id_token")}) {
                const PeerAnswer profile =
                    callPeer("GET", peer.base + QStringLiteral("/v1/profile/me"), {}, {}, "Bearer " + token.toLatin1());
                const nlohmann::json user = profile.json.is_object() ? profile.json.value("data", nlohmann::json()) : nullptr;
                peer.answers << nlohmann::json{{"status", profile.status},
                                               {"user", user.is_object() ? user.value("user", nlohmann::json()).value("id", 0) : 0}};
            }
        }
        const QStringList steps{QStringLiteral("sign-in"), QStringLiteral("sign-in again"), QStringLiteral("lookup"),
                                QStringLiteral("renewal"), QStringLiteral("profile, signed-in token"),
                                QStringLiteral("profile, renewed token")};
        QStringList differences;
        for (int i = 0; i < steps.size(); ++i) {
            const nlohmann::json real = peers[0].answers.value(i);
            const nlohmann::json ours = peers[1].answers.value(i);
            if (real != ours)
                differences << steps[i] + QStringLiteral("\n  emulator: ") + QString::fromStdString(real.dump()) +
                                   QStringLiteral("\n  fake:     ") + QString::fromStdString(ours.dump());
        }
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join(u'\n')));
    }

    // A suspended account. A profile answer of 403 "ACCOUNT_SUSPENDED" at start-up leads to the
    // readmission screen, whose exit link signs out; so does a 403 "ACCOUNT_SUSPENDED" to a request
    // during a session, and a profile that says the member is suspended: from both, a readmission
    // request goes out for the member. A suspended staff member who signs in is told so and stays
    // on the login screen.
    void suspendedStaff()
    {
        // Signed in as the stage before left it, or anew.
        CHECK(launch());
        QTRY_VERIFY_WITH_TIMEOUT(m_console->routes().endsWith(kHome) || m_console->routes().endsWith(kLogin), 10000);
        if (m_console->routes().endsWith(kLogin)) {
            CHECK(signIn(kComplete));
            CHECK(m_console->waitForRoute(kHome));
        }
        const nlohmann::json profile = askAsTheConsole(QStringLiteral("/v1/profile/me"));
        QVERIFY(profile.is_object());
        CHECK(quit());

        m_server->answer("GET", QStringLiteral("/v1/profile/me"), 403,
                         {{"error", {{"code", "ACCOUNT_SUSPENDED"}, {"message", "Your account is suspended"}}}});
        CHECK(launch());
        CHECK(m_console->waitForRoute(kReadmission));
        CHECK(m_console->waitFor(byText(text(QStringLiteral("report-access-restore.title")))));
        leaveTheReadmissionScreen();
        if (QTest::currentTestFailed())
            return;
        CHECK(restartsSignedOut());

        const qint64 userId = profile["data"]["user"].value("id", qint64(0));

        // Suspended during a session: the back end refuses the event the member opens, and the
        // readmission screen comes over the home shell; the request goes out for the member.
        CHECK(signIn(kComplete));
        CHECK(m_console->waitForRoute(kHome));
        m_server->answer("GET", QStringLiteral("/v1/events/%1").arg(kEventId), 403,
                         {{"error", {{"code", "ACCOUNT_SUSPENDED"}, {"message", "Your account is suspended"}}}});
        CHECK(m_console->click(byName(QStringLiteral("event-card-%1").arg(kEventId))));
        CHECK(m_console->waitForRoute(kReadmission));
        sendReadmissionRequestAndLeave(QStringLiteral("I was suspended while I was working: please look into it."), userId);
        if (QTest::currentTestFailed())
            return;

        // Suspended since the last start: the splash shows the readmission screen with the
        // member's profile, and the request goes out for that member.
        CHECK(signIn(kComplete));
        CHECK(m_console->waitForRoute(kHome));
        CHECK(quit());
        nlohmann::json suspended = profile;
        suspended["data"]["user"]["suspended_at"] = "2024-05-02 10:00:00";
        m_server->answer("GET", QStringLiteral("/v1/profile/me"), 200, suspended);
        CHECK(launch());
        CHECK(m_console->waitForRoute(kReadmission));
        sendReadmissionRequestAndLeave(QStringLiteral("Please let me back in: the suspension came by mistake."), userId);
        if (QTest::currentTestFailed())
            return;

        // A suspended member who signs in.
        CHECK(signIn(kSuspended));
        CHECK(m_console->waitFor(byText(text(QStringLiteral("info.suspended-user.text"))), milliseconds(10000), false));
        QCOMPARE(m_console->routes().last(), kLogin);
        collectIdTokens();
        CHECK(quit());
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    const bool emulator = arguments.removeAll(QStringLiteral("--auth-emulator")) > 0;
    // Against the real authentication peer: the stages that sign in, start again and sign out.
    const bool functionsNamed = std::any_of(arguments.begin() + 1, arguments.end(),
                                            [](const QString &a) { return !a.startsWith(QLatin1Char('-')); });
    if (emulator && !functionsNamed)
        arguments << QStringLiteral("fakeAnswersTheFlowAsTheEmulatorDoes") << QStringLiteral("firstStartSignsIn")
                  << QStringLiteral("restartKeepsTheSignedInUser") << QStringLiteral("signOutForgetsTheUser");
    TstEndToEnd test(emulator);
    const int status = QTest::qExec(&test, arguments);
    releasePeerNetwork();
    return status;
}

#include "tst_e2e.moc"
