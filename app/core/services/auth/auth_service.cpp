/*
 * Signs members in with a phone code and signs them out. Login posts the prefix, number and
 * upper-cased code, then maps the outcome onto an AuthResponseCode plus, on success, the custom
 * token found at data.firebase_auth_token. Logout runs a fixed sequence: sign out of the
 * authentication service, drop the authorization header, clear the stored session token, then
 * publish no current user. When a SignOutService is present, it runs that sequence on the
 * service's behalf.
 */
#include "core/services/auth/auth_service.h"

#include "core/utils/logger.h"

#include <tk/platform/firebase_auth.h>

#include <stdexcept>

namespace {

AuthResponseCode codeOfFailure(const HttpFailure &failure)
{
    // Without a response, only the generic code fits.
    if (!failure.response())
        return AuthResponseCode::errorGeneric;
    const int status = failure.response()->statusCode;
    const std::optional<QString> message = failure.errorMessage();
    // 429 wins whatever the message; 400 and 401 count as a wrong code only with their exact
    // messages, so a 401 with any other message is generic.
    if (status == 429)
        return AuthResponseCode::errorTooManyAttempts;
    if (status == 400 && message == QLatin1String("Invalid auth code"))
        return AuthResponseCode::errorInvalidCode;
    if (status == 401 && message == QLatin1String("Invalid or expired auth code"))
        return AuthResponseCode::errorInvalidCode;
    return AuthResponseCode::errorGeneric;
}

std::optional<QString> customTokenOf(const nlohmann::json &body)
{
    // Any missing or wrongly kinded step of data.firebase_auth_token gives none, even in a 200
    // answer that login reports as success.
    if (!body.is_object())
        return std::nullopt;
    const auto data = body.find("data");
    if (data == body.end() || !data->is_object())
        return std::nullopt;
    const auto token = data->find("firebase_auth_token");
    if (token == data->end() || !token->is_string())
        return std::nullopt;
    return QString::fromStdString(token->get<std::string>());
}

QCoro::Task<> signOutSteps(std::shared_ptr<tk::FirebaseAuth> auth, std::shared_ptr<SessionService> sessionService,
                           std::shared_ptr<CurrentUserNotifier> notifier, std::shared_ptr<HttpService> client)
{
    // Still signed in to the authentication service: nothing else is undone, so that the console
    // does not look signed out while the service would sign the member in again at the next start.
    if (auth) {
        const tk::FirebaseResult<void> signedOut = co_await auth->signOut();
        if (!signedOut.ok())
            throw std::runtime_error("the authentication service did not sign out: "
                                     + signedOut.error().code.toStdString());
    }
    client->clearAuthorizationHeader();
    // A key store that cannot be reached does not keep the user signed in: the failure is
    // logged and sign-out goes on.
    try {
        co_await sessionService->clearSessionToken();
    } catch (const std::exception &failure) {
        CustomLog::warning(QStringLiteral("AuthService.logout: the session token could not be deleted: ")
                           + QString::fromUtf8(failure.what()));
    }
    // destroy() tries to clear the token again and publishes no user, whatever became of the first
    // attempt.
    co_await notifier->destroy();
}

} // namespace

AuthService::AuthService(std::shared_ptr<HttpService> http, std::shared_ptr<SessionService> session,
                         std::shared_ptr<CurrentUserNotifier> currentUserNotifier,
                         std::shared_ptr<tk::FirebaseAuth> firebaseAuth, std::shared_ptr<SignOutService> signOuts)
    : http(std::move(http)), session(std::move(session)), currentUserNotifier(std::move(currentUserNotifier)),
      firebaseAuth(std::move(firebaseAuth)), signOuts(std::move(signOuts))
{
}

QCoro::Task<LoginUsingCodeResponse> AuthService::loginUsingCode(QString prefix, QString phoneNumber, QString code)
{
    const std::shared_ptr<HttpService> client = http;
    nlohmann::json body = nlohmann::json::object();
    body["prefix"] = prefix.toStdString();
    body["phone_number"] = phoneNumber.toStdString();
    // Upper-cased, so a code typed as "ab12cd" is sent as "AB12CD".
    body["auth_code"] = code.toUpper().toStdString();
    try {
        const HttpResponse response = co_await client->post(QStringLiteral("/v1/auth/login-using-code"), HttpBody(std::move(body)));
        // A non-200 answer that did not throw gives the generic code with no token.
        if (response.statusCode != 200)
            co_return LoginUsingCodeResponse{std::nullopt, AuthResponseCode::errorGeneric};
        co_return LoginUsingCodeResponse{customTokenOf(response.data), AuthResponseCode::success};
    } catch (const HttpFailure &failure) {
        co_return LoginUsingCodeResponse{std::nullopt, codeOfFailure(failure)};
    } catch (...) {
        co_return LoginUsingCodeResponse{std::nullopt, AuthResponseCode::errorGeneric};
    }
}

QCoro::Task<SignOutReport> AuthService::logout()
{
    // Everything used is held here: the service may be released by its provider meanwhile.
    const std::shared_ptr<tk::FirebaseAuth> auth = firebaseAuth;
    const std::shared_ptr<SessionService> sessionService = session;
    const std::shared_ptr<CurrentUserNotifier> notifier = currentUserNotifier;
    const std::shared_ptr<HttpService> client = http;
    const std::shared_ptr<SignOutService> owner = signOuts;
    // The steps capture copies of the pointers, so they stay valid wherever and whenever the
    // sign-out service runs them.
    auto steps = [auth, sessionService, notifier, client] { return signOutSteps(auth, sessionService, notifier, client); };
    if (owner)
        co_return co_await owner->signOut(std::move(steps));
    // Without a sign-out service, the steps run here and any failure propagates; success reports
    // an empty SignOutReport.
    co_await steps();
    co_return SignOutReport{};
}
