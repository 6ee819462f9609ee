#pragma once

#include "core/utils/badge_list.h"

#include <tk/shell/locale.h>
#include <tk/shell/rebuildable.h>
#include <tk/state.h>

#include <QLineEdit>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <optional>

class CustomInputCode;
class CustomLoginButton;
class CustomText;
class PhoneField;
class VerifyAuthButton;

// The sign-in screen, in two steps on the same screen: the phone number (country and national
// number), then the six-character code of the member's mobile app. The sign-in itself is the login
// controller's; this screen collects the input, enables the buttons and shows their progress.
// Beside the form: the QR code of the app's download page and the two store badges of the current
// locale.
//
// Opened with {"interceptorLogout": true} (a request was refused), it signs out once, after its
// first frame, without a message.
class LoginScreen : public QWidget, public tk::Rebuildable {
    Q_OBJECT
public:
    static inline const QString kTitleKey = QStringLiteral("onboarding-phone.title");
    static inline const QString kSecurityCodeKey = QStringLiteral("app-desktop.text-security-code-desktop");
    static inline const QString kQrCode = QStringLiteral("assets/svg/qr-code.svg");
    static inline const QString kQrLogo = QStringLiteral("assets/svg/logo_share_QV_red.svg");
    static inline const QString kAndroidBadges = QStringLiteral("assets/svg/badges/android/");
    static inline const QString kIosBadges = QStringLiteral("assets/svg/badges/ios/");

    explicit LoginScreen(QWidget *parent = nullptr);
    ~LoginScreen() override;

    // The badge pair of `locale`: the record whose language and country both equal it, else the
    // en, US record.
    static CustomBadge badgeFor(const tk::Locale &locale);

    bool isCodeStep() const { return _codeStep; }
    bool isCodeComplete() const { return _codeComplete; }
    QString nationalNumber() const;
    QString regionCode() const;
    QLineEdit *codeController() const { return _code; }

    void rebuild() override;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _build();
    void _refreshButtons();
    void _showStep(bool codeStep);
    void _focusStep();
    void _login();
    void _back();
    void _confirm();
    void _afterFirstFrame();

    std::optional<QVariantMap> _arguments;
    QLineEdit *_code;
    bool _codeStep = false;
    bool _codeComplete = false;
    std::optional<CustomBadge> _badge;
    bool _firstFrame = true;

    QWidget *_phoneStep;
    QWidget *_codeStepPage;
    CustomText *_title;
    PhoneField *_phoneField;
    CustomLoginButton *_loginButton;
    QWidget *_backMark;
    CustomText *_securityText;
    CustomInputCode *_codeInput;
    VerifyAuthButton *_verifyButton;
    QWidget *_androidBadge;
    QWidget *_iosBadge;

    bool _signInRunning = false;
    bool _verifying = false;
    std::unique_ptr<tk::WatchScope> _scope;
};
