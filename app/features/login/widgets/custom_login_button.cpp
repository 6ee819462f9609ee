/*
 * Builds the gold step buttons: the base constructor hands the press handler and gold colour to
 * CustomButton, names the button after its label key, applies the disabled flag and sets the
 * translated label. It then registers _build with the screen watch, so the progress mark follows
 * the LoadingWatch the subclass passes in. CustomLoginButton's watch is true only while the login
 * state is loading.
 */
#include "features/login/widgets/custom_login_button.h"

#include "core/providers/auth/login_state_provider.h"
#include "core/providers/screen_watch.h"
#include "utils/color_constant.h"
#include "widget/kit_context.h"

LoginStepButton::LoginStepButton(QString labelKey, LoadingWatch isLoading, bool disabled,
                                 std::function<void()> onPressed, QWidget *parent)
    : CustomButton(std::move(onPressed), std::nullopt, {}, false, ColorConstant::goldQuorvin(), parent),
      _labelKey(std::move(labelKey)), _isLoading(std::move(isLoading))
{
    setObjectName(_labelKey);
    setDisabledState(disabled);
    rebuild();
    watchScreen(this, _scope, [this] { _build(); });
}

LoginStepButton::~LoginStepButton() = default;

void LoginStepButton::setDisabledState(bool disabled)
{
    setEnabled(!disabled);
}

void LoginStepButton::rebuild()
{
    setText(kit::translate(this, _labelKey));
}

void LoginStepButton::_build()
{
    setLoading(_scope && _isLoading(*_scope));
}

CustomLoginButton::CustomLoginButton(bool disabled, std::function<void()> onPressed, QWidget *parent)
    : LoginStepButton(
          kLabelKey, [](tk::WatchScope &scope) { return scope.watch(loginStateProvider) == LoginState::loading; },
          disabled, std::move(onPressed), parent)
{
}
