// The splash screen's start-up decision, against the whole console in this process: the
// development back end, the host's plugins and the application's own start-up.

#include "app_harness.h"
#include "await_task.h"

#include "core/providers/device_installation_uuid_provider.h"
#include "core/services/http/http_service_provider.h"
#include "localization/app_localization.h"
#include "main_window.h"
#include "utils/color_constant.h"
#include "widget/text_caret.h"

#include <back_end.h>

#include <tk/shell/shell.h>
#include <tk/state.h>
#include <tk/views/heart_beat.h>

#include <QRegularExpression>
#include <QtTest>

using harness::AppHarness;
using harness::Staff;
using std::chrono::milliseconds;

namespace {

const QString kProfile = QStringLiteral("/v1/profile/me");
const QString kSplash = QStringLiteral("/custom_splash_screen");
const QString kLogin = QStringLiteral("/login_screen");
const QString kHome = QStringLiteral("/home_screen");
const QString kReadmission = QStringLiteral("/readmission_user_screen");
const QString kInstallationKey = QString::fromLatin1(DeviceInstallationUuidProvider::kStorageKey);

QString english(const char *key) { return AppLocalization::translate(QString::fromLatin1(key), QStringLiteral("en")); }

// The profile the back end keeps for `uid`, as "/v1/profile/me" answers it.
nlohmann::json profileOf(AppHarness &app, const QString &uid)
{
    const devserver::BackEnd::User *user = app.server().server()->backEnd().userByUid(uid);
    return user ? user->profile : nlohmann::json();
}

enum class Failure { serverError, timeOut };

// A POST whose outcome does not matter, only what went out.
QCoro::Task<> postAndForget(std::shared_ptr<HttpService> http, QString path)
{
    try {
        co_await http->post(path);
    } catch (...) {
    }
}

} // namespace

Q_DECLARE_METATYPE(Staff)
Q_DECLARE_METATYPE(Failure)
Q_DECLARE_METATYPE(tk::ThemeMode)

class TestCustomSplashScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> app;

    int profileRequests() const { return int(app->server().requestsTo(kProfile).size()); }

private slots:
    void init() { app = std::make_unique<AppHarness>(); }
    void cleanup() { app.reset(); }

    // Nobody signed in: the login screen at once, without a single request.
    void nobodySignedInGoesToLogin()
    {
        QVERIFY2(app->startAt(kLogin), qPrintable(app->failure()));
        QCOMPARE(app->shell()->routeNames(), (QStringList{kSplash, kLogin}));
        QCOMPARE(app->server().requests().size(), 0u);
        QCOMPARE(app->messages(), QStringList());

        // The heart stops beating once the splash is covered, and the idle console waits on nothing
        // (the caret of the focused phone field blinks for a while, then stays).
        app->settle();
        app->advance(TextCaret::kBlinkFor);
        QCOMPARE(app->clock()->pendingTimers(), 0);
    }

    void signedInMembersGoWhereTheirProfileSays_data()
    {
        QTest::addColumn<Staff>("staff");
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("complete profile") << Staff::complete << kHome << true << QStringList();
        QTest::newRow("suspended") << Staff::suspended << kReadmission << false << QStringList();
        QTest::newRow("incomplete profile")
            << Staff::incomplete << kLogin << false << QStringList{"error: " + english("info.error-generic.text")};
    }
    void signedInMembersGoWhereTheirProfileSays()
    {
        QFETCH(Staff, staff);
        QFETCH(QString, route);
        QFETCH(bool, signedIn);
        QFETCH(QStringList, messages);
        QVERIFY2(app->startAt(route, {.staff = staff}), qPrintable(app->failure()));
        QCOMPARE(app->shell()->routeNames(), (QStringList{kSplash, route}));
        QCOMPARE(profileRequests(), 1);
        QCOMPARE(app->isSignedIn(), signedIn);
        QCOMPARE(app->messages(), messages);
        // The member's bearer header stays for what follows (the readmission request).
        QVERIFY(!app->server().requestsTo(kProfile).front().header("authorization").isEmpty());
    }

    // The suspension is looked at first: an incomplete profile that is suspended goes to readmission.
    void suspendedWinsOverIncomplete()
    {
        nlohmann::json profile = profileOf(*app, QStringLiteral("suspended-marco"));
        QVERIFY(profile.is_object());
        profile["gender"] = nullptr;
        profile["name"] = nullptr;
        profile["media"] = nlohmann::json::array();
        app->server().answer("GET", kProfile, 200, {{"data", {{"user", profile}}}});
        QVERIFY(app->startAt(kReadmission, {.staff = Staff::suspended}));
        QVERIFY(!app->isSignedIn());
        QCOMPARE(app->messages(), QStringList());
    }

    // A complete profile needs the installation identifier: made once, kept when there is one.
    void installationIdentifierBeforeHome_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("none stored") << QString();
        QTest::newRow("one stored") << QStringLiteral("0f4c2d6e-8a51-4b7e-9c3d-2e1f0a9b8c7d");
    }
    void installationIdentifierBeforeHome()
    {
        QFETCH(QString, stored);
        if (!stored.isEmpty())
            app->storeValue(kInstallationKey, stored.toStdString());
        QVERIFY(app->startAt(kHome, {.staff = Staff::complete}));
        const std::optional<QString> kept = app->storage()->getText(kInstallationKey);
        QVERIFY(kept);
        if (stored.isEmpty())
            QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                        .match(*kept)
                        .hasMatch());
        else
            QCOMPARE(*kept, stored);
    }

    // The language of an earlier run comes back as a locale of that language alone.
    void storedLanguageIsRestored()
    {
        QVERIFY(app->startAt(kLogin, {.language = QStringLiteral("it")}));
        QCOMPARE(app->shell()->locale(), tk::Locale(QStringLiteral("it")));
        const QString key = QStringLiteral("update-version.text");
        const QString italian = AppLocalization::translate(key, QStringLiteral("it"));
        QVERIFY(italian != english("update-version.text"));
        QCOMPARE(app->shell()->translate(key), italian);
    }

    // A profile load that fails for another reason than a refused member keeps the member signed
    // in on the splash, says so, and tries again 10 seconds later.
    void failedProfileLoadIsTriedAgain_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::newRow("server error") << Failure::serverError;
        QTest::newRow("no answer within the time-out") << Failure::timeOut;
    }
    void failedProfileLoadIsTriedAgain()
    {
        QFETCH(Failure, failure);
        switch (failure) {
        case Failure::serverError:
            app->server().answer("GET", kProfile, 500, {{"error", {{"code", "SERVER_ERROR"}, {"message", "boom"}}}});
            break;
        case Failure::timeOut:
            app->server().noAnswer("GET", kProfile);
            break;
        }
        QVERIFY(app->start({.staff = Staff::complete}));
        QVERIFY(app->waitUntil([&] { return profileRequests() == 1; }));
        if (failure == Failure::timeOut)
            app->advance(milliseconds(20000));
        const QStringList tryAgain{"error: " + english("info.error-try-again.text")};
        app->waitUntil([&] { return !app->messages().isEmpty(); });
        QCOMPARE(app->messages(), tryAgain);
        QCOMPARE(app->currentRoute(), kSplash);
        QVERIFY(app->isSignedIn());

        app->advance(milliseconds(9900));
        QCOMPARE(profileRequests(), 1);
        app->advance(milliseconds(100));
        QVERIFY(app->waitForRoute(kHome));
        QCOMPARE(profileRequests(), 2);
        QCOMPARE(app->messages(), tryAgain);
        QCOMPARE(app->shell()->routeNames(), (QStringList{kSplash, kHome}));
    }

    // An answer that can never be read as a profile is not tried again: the member is signed out
    // to the login screen with the error message, as for an incomplete profile, and the next
    // sign-in carries nothing of that member.
    void unreadableProfileSignsOut_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("a member of another kind") << QStringLiteral("wrong kind");
        QTest::newRow("no profile in the answer") << QStringLiteral("no user");
        QTest::newRow("a page, not JSON") << QStringLiteral("html");
    }
    void unreadableProfileSignsOut()
    {
        QFETCH(QString, answer);
        if (answer == u"wrong kind")
            app->server().answer("GET", kProfile, 200, {{"data", {{"user", {{"id", "not a number"}}}}}});
        else if (answer == u"no user")
            app->server().answer("GET", kProfile, 200, {{"data", nlohmann::json::object()}});
        else
            app->server().answerRaw("GET", kProfile, 200, "<html><body>Welcome</body></html>", "text/html");
        QVERIFY(app->startAt(kLogin, {.staff = Staff::complete}));
        QVERIFY(app->waitUntil([&] { return !app->isSignedIn() && !app->messages().isEmpty(); }));
        QCOMPARE(app->messages(), QStringList{"error: " + english("info.error-generic.text")});
        QCOMPARE(app->shell()->routeNames(), (QStringList{kSplash, kLogin}));
        app->advance(milliseconds(15000));
        QCOMPARE(profileRequests(), 1);

        // The member's token went with the profile load, and goes with nothing after it.
        app->server().clearRequests();
        app->server().answer("POST", QStringLiteral("/v1/auth/login-using-code"), 500);
        awaitTask(
            postAndForget(app->container().read(httpServiceProvider), QStringLiteral("/v1/auth/login-using-code")));
        const auto signIns = app->server().requestsTo(QStringLiteral("/v1/auth/login-using-code"));
        QCOMPARE(signIns.size(), size_t(1));
        QCOMPARE(signIns.front().header("authorization"), QByteArray());
    }

    // Refusals that the HTTP layer routes itself are not tried again.
    void refusedMemberIsNotTriedAgain_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("route");
        QTest::newRow("401") << 401 << QStringLiteral("UNAUTHENTICATED") << kLogin;
        QTest::newRow("403 suspended") << 403 << QStringLiteral("ACCOUNT_SUSPENDED") << kReadmission;
    }
    void refusedMemberIsNotTriedAgain()
    {
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, route);
        app->server().answer("GET", kProfile, status, {{"error", {{"code", code.toStdString()}, {"message", "refused"}}}});
        QVERIFY(app->startAt(route, {.staff = Staff::complete}));
        app->advance(milliseconds(15000));
        QCOMPARE(profileRequests(), 1);
        QCOMPARE(app->currentRoute(), route);
        QCOMPARE(app->messages(), QStringList());
        if (status == 401)
            QCOMPARE(tk::Shell::routeArgument(app->shell()->currentWidget()),
                     QVariant(QVariantMap{{QStringLiteral("interceptorLogout"), true}}));
    }

    // Once another route is on top, the waiting retry gives up.
    void retryStopsUnderAnotherRoute()
    {
        app->server().answer("GET", kProfile, 503);
        QVERIFY(app->start({.staff = Staff::complete}));
        QVERIFY(app->waitUntil([&] { return app->messages().size() == 1; }));
        QVERIFY(app->open(QStringLiteral("/upgrader_screen")));
        app->advance(milliseconds(15000));
        QCOMPARE(profileRequests(), 1);
        QCOMPARE(app->currentRoute(), QStringLiteral("/upgrader_screen"));
    }

    // The picture: the heart in the middle of the page, 136.8 high, on the theme's page colour.
    void pictureOfTheSplash_data()
    {
        QTest::addColumn<tk::ThemeMode>("mode");
        QTest::addColumn<QColor>("page");
        QTest::newRow("light") << tk::ThemeMode::Light << QColor(ColorConstant::whiteA700());
        QTest::newRow("dark") << tk::ThemeMode::Dark << QColor(0x21, 0x21, 0x21);
    }
    void pictureOfTheSplash()
    {
        QFETCH(tk::ThemeMode, mode);
        QFETCH(QColor, page);
        app->server().noAnswer("GET", kProfile, 0);
        QVERIFY(app->start({.theme = mode, .staff = Staff::complete}));
        QVERIFY(app->waitUntil([&] { return profileRequests() == 1; }));
        QWidget *logo = app->find(QStringLiteral("assets/svg/love-on.svg"));
        QVERIFY(logo);
        auto *beat = qobject_cast<tk::HeartBeat *>(logo->graphicsEffect());
        QVERIFY(beat && beat->isBeating());
        app->settle(); // a whole beat: at rest again

        // The picture (200 × 180) fitted into 1280 × 136.8 is 152 × 136.8, centred.
        QCOMPARE(logo->size(), QSize(152, 137));
        const QPoint origin = logo->mapTo(&app->window(), QPoint(0, 0));
        QCOMPARE(origin.x(), (1280 - 152) / 2);
        QVERIFY(qAbs(origin.y() - (720 - 137) / 2.0) <= 0.5);
        const QImage picture = app->render();
        QCOMPARE(picture.size(), QSize(1280, 720));
        const double k = 136.8 / 180;
        auto at = [&](double x, double y) { return picture.pixelColor(origin + QPoint(qRound(x * k), qRound(y * k))); };
        QCOMPARE(picture.pixelColor(5, 5), page);
        QCOMPARE(at(60, 40), ColorConstant::redQuorvin()); // the left lobe
        QCOMPARE(at(60, 8), page);                         // above it
        QCOMPARE(at(100, 176), page);                      // below the tip
    }
};

QTEST_MAIN(TestCustomSplashScreen)
#include "tst_custom_splashscreen.moc"
