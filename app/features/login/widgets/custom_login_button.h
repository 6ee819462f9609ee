#pragma once

#include "widget/custom_button.h"

#include <tk/shell/rebuildable.h>
#include <tk/state.h>

#include <functional>
#include <memory>

// The gold button of one login step: a CustomButton with its own label whose progress mark
// follows one of the login state holders, disabled while the screen says so.
class LoginStepButton : public CustomButton, public tk::Rebuildable {
    Q_OBJECT
public:
    ~LoginStepButton() override;

    // The screen decides; a disabled button takes no press (and has the disabled face).
    void setDisabledState(bool disabled);
    void rebuild() override;

protected:
    using LoadingWatch = std::function<bool(tk::WatchScope &)>;
    LoginStepButton(QString labelKey, LoadingWatch isLoading, bool disabled, std::function<void()> onPressed,
                    QWidget *parent);

private:
    void _build();

    QString _labelKey;
    LoadingWatch _isLoading;
    std::unique_ptr<tk::WatchScope> _scope;
};

// The phone step's button, "login.button-login": its mark shows while a sign-in runs.
class CustomLoginButton : public LoginStepButton {
    Q_OBJECT
public:
    static inline const QString kLabelKey = QStringLiteral("login.button-login");

    CustomLoginButton(bool disabled, std::function<void()> onPressed, QWidget *parent = nullptr);
};
