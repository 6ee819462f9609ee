#include "features/login/controllers/login_controller.h"

#include "core/providers/auth/current_user_provider.h"
#include "core/providers/auth/login_state_provider.h"
#include "core/services/auth/auth_service.h"
#include "core/widgets/custom_snackbar.h"

#include <tk/platform/firebase_auth.h>
#include <tk/shell/shell.h>
#include <tk/shell/translations.h>

namespace {

const QString kHomeRoute = QStringLiteral("/home_screen");

void clear(const QPointer<QLineEdit> &field)
{
    if (field)
        field->clear();
}

void showError(const QPointer<QWidget> &context, const char *key)
{
    CustomSnackBar::showError(context, tk::translate(QString::fromLatin1(key)));
}

// A sign-in that does not go through: out of the authentication service, and the session it
// began ends with it, so that the next sign-in carries nothing of it (not its token either).
QCoro::Task<> signOut(std::shared_ptr<AuthService> service)
{
    if (service->signOuts) {
        co_await service->signOuts->signOutOfTheServiceOnly(false);
    } else if (const std::shared_ptr<tk::FirebaseAuth> auth = service->firebaseAuth) {
        co_await auth->signOut();
    }
}

} // namespace

QCoro::Task<> LoginController::loginUsingCode(QPointer<QWidget> context, tk::ProviderContainer &ref, QString prefix,
                                              QString phoneNumber, QString code, QPointer<QLineEdit> codeController)
{
    const std::shared_ptr<LoginStateNotifier> loginState = ref.read(loginStateProvider.notifier());
    loginState->setLoading();

    // Everything the flow needs from the scope is taken before the first wait: the scope may be
    // gone by the time an answer comes (the window closed meanwhile), and `ref` with it.
    const std::shared_ptr<AuthService> service = ref.read(authenticationServiceProvider);
    const std::shared_ptr<CurrentUserNotifier> currentUser = ref.read(currentUserProvider.notifier());
    // A sign-out still in progress (the one after a refused request, waiting for its pause) ends
    // first: it must not end the session this sign-in begins.
    if (service->signOuts) {
        const bool settled = co_await service->signOuts->sessions()->settled();
        if (!settled)
            co_return;
    }
    const LoginUsingCodeResponse response = co_await service->loginUsingCode(prefix, phoneNumber, code);
    if (response.code != AuthResponseCode::success) {
        clear(codeController);
        loginState->setError();
        switch (response.code) {
        case AuthResponseCode::errorTooManyAttempts:
            showError(context, "info.exceeded-attempts.text");
            break;
        case AuthResponseCode::errorInvalidCode:
            showError(context, "info-code-correctly.text");
            break;
        default:
            showError(context, "info.error-try-again.text");
            break;
        }
        co_return;
    }

    const std::shared_ptr<tk::FirebaseAuth> auth = service->firebaseAuth;
    if (!response.authToken || !auth) {
        // The back end said yes without a token (or there is no authentication service): nobody
        // can be signed in.
        clear(codeController);
        loginState->setError();
        showError(context, "info.error-try-again.text");
        co_return;
    }
    const tk::FirebaseResult<tk::FirebaseUser> signIn = co_await auth->signInWithCustomToken(*response.authToken);
    if (!signIn.ok()) {
        const tk::FirebaseException &error = signIn.error();
        loginState->setError();
        if (!error.isAuthError()) {
            CustomSnackBar::showError(context, tk::translate(QStringLiteral("too many attemps")));
            co_return;
        }
        clear(codeController);
        if (error.code == QLatin1String("custom-token-mismatch") || error.code == QLatin1String("invalid-custom-token")) {
            CustomSnackBar::showError(context, tk::translate(error.code));
            co_return;
        }
        co_await signOut(service);
        showError(context, "info.error-try-again.text");
        co_return;
    }
    // Signed in: the member's session begins, and the profile is its first request.
    if (service->signOuts)
        service->signOuts->beginSession();

    bool loaded = true;
    try {
        co_await currentUser->loadCurrentUser();
    } catch (...) {
        loaded = false;
    }
    // The published profile, not only the kept one: a profile kept from an earlier session must
    // never let this member in.
    const std::optional<CurrentUser> user = loaded && currentUser->state() ? currentUser->user : std::nullopt;
    if (!user) {
        loginState->setError();
        co_await signOut(service);
        showError(context, "info.error-try-again.text");
        co_return;
    }
    if (user->suspendedAt()) {
        co_await signOut(service);
        loginState->setError();
        showError(context, "info.suspended-user.text");
        co_return;
    }
    loginState->setSuccess();
    if (tk::Shell *shell = tk::Shell::of(context))
        shell->pushNamed(kHomeRoute);
}
