/*
 * Gives the shared gold send button its label and keeps its spinner in step with
 * reportStateProvider. configure sets the press handler and the enabled state, rebuild sets the
 * translated label, and _build, run by the screen watch, turns the loading state into setLoading.
 */
#include "features/report/widgets/custom_report_button.h"

#include "core/providers/screen_watch.h"
#include "features/report/providers/report_state_provider.h"
#include "utils/color_constant.h"
#include "widget/kit_context.h"

#include <tk/state.h>

CustomReportButton::CustomReportButton(bool disabled, std::function<void()> onPressed, QWidget *parent)
    : CustomButton(nullptr, kWidth, {}, false, ColorConstant::goldQuorvin(), parent)
{
    setObjectName(kLabelKey);
    configure(disabled, std::move(onPressed));
    rebuild();
    watchScreen(this, _scope, [this] { _build(); });
}

CustomReportButton::~CustomReportButton() = default;

void CustomReportButton::configure(bool disabled, std::function<void()> onPressed)
{
    setOnPressed(std::move(onPressed));
    setEnabled(!disabled);
}

void CustomReportButton::rebuild()
{
    setText(kit::translate(this, kLabelKey));
}

void CustomReportButton::_build()
{
    // Without a watch scope the spinner stays off.
    setLoading(_scope && _scope->watch(reportStateProvider) == ReportState::loading);
}
