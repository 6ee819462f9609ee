#pragma once

#include "features/login/widgets/custom_login_button.h"

// The code step's button, "add-phone.button-confirm": its mark follows the verification state,
// which nothing sets, so it never shows one.
class VerifyAuthButton : public LoginStepButton {
    Q_OBJECT
public:
    static inline const QString kLabelKey = QStringLiteral("add-phone.button-confirm");

    VerifyAuthButton(bool disabled, std::function<void()> onPressed, QWidget *parent = nullptr);
};
