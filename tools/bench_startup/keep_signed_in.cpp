// Signs the data set's staff member with a complete profile in through the host's authentication
// bridge against the development back end of this build, so that the bridge keeps the user in the
// key store as a run of the console would. The start-up benchmark runs it once inside its private
// keyring before it measures the start to the home screen.
#include "main.h"
#include "plugins/firebase_auth_plugin.h"
#include "plugins/firebase_core_plugin.h"

#include <build_settings.h>

#include <tk/messenger.h>
#include <tk/platform/firebase_auth.h>
#include <tk/platform/firebase_core.h>

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <cstdio>

namespace {

int fail(const char *what, const QString &why)
{
    std::fprintf(stderr, "keep_signed_in: %s: %s\n", what, qPrintable(why));
    return 1;
}

QCoro::Task<int> signIn(tk::BinaryMessenger &messenger)
{
    if (const auto app = co_await tk::FirebaseApp::initializeApp(messenger, app::firebaseOptions()); !app.ok())
        co_return fail("initialising the app", app.error().message);
    tk::FirebaseAuth auth(messenger);
    if (const auto pointed = co_await auth.useEmulator(QString::fromLatin1(build_settings::kAuthEmulatorHost));
        !pointed.ok())
        co_return fail("choosing the emulator", pointed.error().message);

    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QString::fromLatin1(build_settings::kApiBaseUrl) + QStringLiteral("/v1/auth/login-using-code")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const nlohmann::json body = {{"prefix", "+39"}, {"phone_number", "3331234567"}, {"auth_code", "QRV7K2"}};
    QNetworkReply *reply = co_await network.post(request, QByteArray::fromStdString(body.dump()));
    reply->deleteLater();
    const QByteArray answer = reply->readAll();
    const nlohmann::json parsed = nlohmann::json::parse(answer.begin(), answer.end(), nullptr, false);
    const nlohmann::json *token = parsed.is_object() && parsed.contains("data") ? &parsed["data"]["firebase_auth_token"] : nullptr;
    if (!token || !token->is_string())
        co_return fail("signing in with the code", QString::fromUtf8(answer));

    const auto user = co_await auth.signInWithCustomToken(QString::fromStdString(token->get<std::string>()));
    if (!user.ok())
        co_return fail("signing in to the authentication service", user.error().message);
    co_return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    tk::BinaryMessenger messenger;
    FirebaseCorePlugin core(messenger);
    FirebaseAuthPlugin auth(messenger);
    int status = 1;
    QTimer::singleShot(0, [&] {
        [](tk::BinaryMessenger &m, int &out) -> QCoro::Task<> {
            out = co_await signIn(m);
            QCoreApplication::exit(out);
        }(messenger, status);
    });
    QCoreApplication::exec();
    return status;
}
