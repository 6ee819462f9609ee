#include "core/widgets/custom_splashscreen.h"

#include "app_routes.h"
#include "core/providers/auth/current_user_provider.h"
#include "core/providers/auth/session_provider.h"
#include "core/providers/device_installation_uuid_provider.h"
#include "core/providers/should_update_provider.h"
#include "core/services/auth/sign_out_service.h"
#include "core/services/storage/storage_service_provider.h"
#include "core/widgets/custom_snackbar.h"
#include "utils/size_utils.h"
#include "widget/asset_image.h"
#include "widget/kit_context.h"

#include <tk/clock.h>
#include <tk/platform/firebase_auth.h>
#include <tk/shell/shell.h>
#include <tk/state.h>
#include <tk/views/heart_beat.h>
#include <tk/views/layout.h>

#include <QPointer>

namespace {

const QString kErrorTryAgain = QStringLiteral("info.error-try-again.text");
const QString kErrorGeneric = QStringLiteral("info.error-generic.text");

bool isComplete(const CurrentUser &user)
{
    return user.name() && user.surname() && user.gender() && user.birthDay();
}

// Whether the splash screen is still the route on top (nothing has been opened over it).
bool isOnTop(const CustomSplashScreen *splash, const tk::Shell *shell)
{
    return shell->currentWidget() == splash;
}

// The start-up decision. Takes everything by value and returns as soon as the screen is gone.
QCoro::Task<> runStartUpDecision(QPointer<CustomSplashScreen> self, tk::CancellationToken cancel)
{
    tk::Shell *shell = tk::Shell::of(self);
    tk::ProviderContainer *container = tk::ProviderScope::containerFor(self);
    if (!shell || !container)
        co_return;

    // 1. The language of an earlier run, as a locale of that language alone.
    const std::shared_ptr<StorageService> store = container->read(storageServiceProvider);
    if (const std::optional<QString> language = store->getText(CustomSplashScreen::kLanguageKey))
        shell->setLocale(tk::Locale(*language));

    // 2. An update is due.
    if (container->read(shouldUpdateProvider)) {
        shell->pushNamed(AppRoutesOfficial::upgraderScreen);
        co_return;
    }

    // 3. Somebody signed in? A bridge that cannot tell counts as nobody.
    const std::shared_ptr<tk::FirebaseAuth> auth = container->read(firebaseAuthProvider);
    std::optional<tk::FirebaseUser> signedIn;
    if (auth) {
        const auto current = co_await auth->currentUser();
        if (!self)
            co_return;
        if (current.ok())
            signedIn = current.value();
    }
    if (!signedIn) {
        shell->pushNamed(AppRoutesOfficial::loginScreen);
        co_return;
    }
    // The member's session, which the profile load opens.
    const std::shared_ptr<SignOutService> signOuts = container->read(signOutServiceProvider);
    signOuts->beginSession();

    // 4. The profile. A 401 or a suspended account has been routed by the HTTP layer already;
    // any other failure keeps the member signed in and tries again later, but for an answer that
    // can never be read as a profile, which goes the way of a profile that is not there.
    const std::shared_ptr<CurrentUserNotifier> currentUser = container->read(currentUserProvider.notifier());
    bool unreadable = false;
    for (;;) {
        bool loaded = true;
        try {
            co_await currentUser->loadCurrentUser();
        } catch (const JsonParseError &) {
            unreadable = true;
        } catch (const HttpFailure &failure) {
            loaded = false;
            unreadable = failure.isUnreadableAnswer();
        } catch (const std::exception &) {
            loaded = false;
        }
        if (!self)
            co_return;
        if (loaded || unreadable)
            break;
        if (!isOnTop(self, shell))
            co_return;
        CustomSnackBar::showError(self, kit::translate(self, kErrorTryAgain));
        const bool waited = co_await tk::delay(CustomSplashScreen::kRetryDelay, cancel);
        if (!self || !waited || !isOnTop(self, shell))
            co_return;
    }

    const std::optional<CurrentUser> profile = unreadable ? std::nullopt : currentUser->user;
    if (profile) {
        // 6. Suspended, whatever the rest of the profile: out of the authentication service only;
        // the session goes on for the readmission request, with the token the profile load sent.
        if (profile->suspendedAt()) {
            co_await signOuts->signOutOfTheServiceOnly(true);
            if (!self)
                co_return;
            shell->pushNamed(AppRoutesOfficial::readmissionUserScreen);
            co_return;
        }
        // 7. Complete: home, with the installation identifier made first if there is none.
        if (isComplete(*profile)) {
            const auto installation = container->read(deviceInstallationUuidProvider);
            const std::optional<QString> stored = co_await installation->getDeviceInstallationUuid();
            if (!self)
                co_return;
            if (!stored) {
                co_await installation->generateDeviceInstallationUuid();
                if (!self)
                    co_return;
            }
            shell->pushNamed(AppRoutesOfficial::homeScreen);
            co_return;
        }
    }

    // 8. No profile, an incomplete one or one that cannot be read: out of the authentication
    // service, and the session ends, so that the next sign-in carries nothing of this member.
    co_await signOuts->signOutOfTheServiceOnly(false);
    if (!self)
        co_return;
    shell->pushNamed(AppRoutesOfficial::loginScreen);
    CustomSnackBar::showError(self, kit::translate(self, kErrorGeneric));
}

} // namespace

CustomSplashScreen::CustomSplashScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(AppRoutesOfficial::customSplashScreen);
    // A box of the window's size, with the logo in the middle of it.
    setFixedSize(::size().toSize());
    setLayout(tk::column({
        tk::stretch(),
        tk::centered(tk::beating(new AssetImage(kLogo, kLogoBox))),
        tk::stretch(),
    }));
}

CustomSplashScreen::~CustomSplashScreen()
{
    _cancel.cancel();
}

void CustomSplashScreen::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (_decisionStarted)
        return;
    _decisionStarted = true;
    // After this frame, on the next turn of the event loop.
    QMetaObject::invokeMethod(this, [this] { runStartUpDecision(QPointer(this), _cancel); }, Qt::QueuedConnection);
}
