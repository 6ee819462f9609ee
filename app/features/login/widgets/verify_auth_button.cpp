/*
 * Builds the code step's button, with a watch that shows the mark only while the verification
 * state is loading.
 */
#include "features/login/widgets/verify_auth_button.h"

#include "core/providers/auth/login_state_provider.h"

VerifyAuthButton::VerifyAuthButton(bool disabled, std::function<void()> onPressed, QWidget *parent)
    : LoginStepButton(
          kLabelKey,
          [](tk::WatchScope &scope) { return scope.watch(verifyLoginStateProvider) == VerifyLoginState::loading; },
          disabled, std::move(onPressed), parent)
{
}
