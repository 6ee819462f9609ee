#pragma once

// The sign-in flow as the login screen runs it, for tests: the real authentication bridges on a
// messenger of their own, pointed at an authentication peer (the fake or the emulator); the HTTP
// client against a back end; a shell with the login and home routes; and every login state and
// message of one visit of the login screen.

#include "core/providers/auth/current_user_provider.h"
#include "core/providers/auth/login_state_provider.h"
#include "core/services/auth/auth_service.h"
#include "features/login/controllers/login_controller.h"
#include "localization/app_localization.h"

#include "plugins/firebase_auth_plugin.h"
#include "plugins/firebase_core_plugin.h"

#include <tk/platform/firebase_auth.h>
#include <tk/shell/message_host.h>
#include <tk/shell/shell.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include "await_task.h"
#include "session_fakes.h"
#include "shown_message.h"

#include <memory>

// The English text of `key` (the key itself when it has none).
inline QString english(const char *key)
{
    return AppLocalization::translate(QString::fromLatin1(key), QStringLiteral("en"));
}

struct LoginFlow {
    // Once per test run: the local store and the bridges, on the app of `project`, with the peer
    // at `authHost` and nobody signed in. False when a step failed.
    bool start(const QString &authHost, const QString &project)
    {
        if (!home.isValid())
            return false;
        storage = std::make_shared<KeyValueStorageService>(home.path());
        awaitTask(storage->init());
        core = std::make_unique<FirebaseCorePlugin>(messenger);
        FirebaseAuthPlugin::Options options;
        options.keyStoreService = QStringLiteral("Quorvin Net (tests)");
        plugin = std::make_unique<FirebaseAuthPlugin>(messenger, options);
        auth = std::make_shared<tk::FirebaseAuth>(messenger);
        const tk::FirebaseOptions app{QStringLiteral("test-api-key"), QStringLiteral("1:1234:ios:abcd"), QStringLiteral("1234"),
                                      project, project + QStringLiteral(".example"), QStringLiteral("example.quorvin.net")};
        return awaitTask(tk::FirebaseApp::initializeApp(messenger, app)).ok() && awaitTask(auth->useEmulator(authHost)).ok()
            && awaitTask(auth->signOut()).ok();
    }

    // Before each case: nobody signed in, and a new visit of the login screen against the back end
    // at `baseUrl`.
    void open(const QString &baseUrl)
    {
        if (signedIn())
            QVERIFY(awaitTask(auth->signOut()).ok());
        QTRY_VERIFY(!signedIn());

        keyStore = std::make_shared<FakeKeyStore>();
        auto session = std::make_shared<SessionService>(std::make_shared<FirebaseIdTokenSource>(auth), keyStore);
        RestHttpOptions options;
        options.baseUrl = baseUrl;
        http = std::make_shared<RestHttpService>(storage, session, options);

        shell = std::make_unique<tk::Shell>();
        shell->resize(1280, 720);
        shell->setRoutes({{"/login_screen", [this] { return codeField = new QLineEdit; }},
                          {"/home_screen", [] { return new QLabel(QStringLiteral("home")); }}});
        shell->setInitialRoute(QStringLiteral("/login_screen"));
        shell->setTranslationsRegistry([] { return AppLocalization().keys(); });
        shell->setTranslator([](const QString &key, const tk::TranslationContext &context) {
            return AppLocalization::translate(key, context.current.languageCode, context.current.countryCode);
        });
        shell->setLocale(tk::Locale(QStringLiteral("en")));
        shell->start();
        messages.clear();
        QObject::connect(&shell->messages(), &tk::MessageHost::messageShown, &shell->messages(),
                         [this](QWidget *content) { messages << shownMessage(content); });
        useContainer({firebaseAuthProvider.overrideWithValue(auth), sessionProvider.overrideWithValue(session),
                      httpServiceProvider.overrideWithValue(http)});
    }

    // The providers of the visit; the login screen watches the state for the whole visit.
    void useContainer(std::vector<tk::Override> overrides)
    {
        stateWatch.close();
        container = std::make_unique<tk::ProviderContainer>(std::move(overrides));
        states.clear();
        stateWatch = container->listen(loginStateProvider, [this](LoginState next) { states << next; });
    }

    void close()
    {
        stateWatch.close();
        shell.reset();
        container.reset();
        http.reset();
    }

    // After the last case: the box writes what was asked for (the answers the cache records
    // without waiting) and their tasks end, so that nothing is left suspended at exit.
    void finish()
    {
        close();
        if (storage)
            storage->close();
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
    }

    // What the login screen does when the member confirms.
    void login(const QString &prefix, const QString &number, const QString &code)
    {
        codeField->setText(code);
        awaitTask(LoginController().loginUsingCode(shell->currentWidget(), *container, prefix, number, code, codeField));
    }

    bool signedIn() const { return auth && auth->cachedCurrentUser().has_value(); }

    QTemporaryDir home;
    std::shared_ptr<KeyValueStorageService> storage;
    tk::BinaryMessenger messenger;
    std::unique_ptr<FirebaseCorePlugin> core;
    std::unique_ptr<FirebaseAuthPlugin> plugin;
    std::shared_ptr<tk::FirebaseAuth> auth;
    std::shared_ptr<FakeKeyStore> keyStore; // the session's key store, new for each visit
    std::shared_ptr<RestHttpService> http;
    std::unique_ptr<tk::ProviderContainer> container;
    std::unique_ptr<tk::Shell> shell;
    tk::ProviderSubscription stateWatch;
    QList<LoginState> states;
    QStringList messages;
    QLineEdit *codeField = nullptr;
};
