#pragma once

#include "widget/custom_button.h"

#include <tk/shell/rebuildable.h>

#include <functional>
#include <memory>

namespace tk {
class WatchScope;
}

// The send button of the report page and the readmission screen: a gold button 400 wide labelled
// "report-staff.button-send". Disabled, it takes no press. Its spinner follows the support
// request's progress (reportStateProvider), whichever screen it is on.
class CustomReportButton : public CustomButton, public tk::Rebuildable {
    Q_OBJECT
public:
    static inline const QString kLabelKey = QStringLiteral("report-staff.button-send");
    static constexpr double kWidth = 400;

    CustomReportButton(bool disabled, std::function<void()> onPressed, QWidget *parent = nullptr);
    ~CustomReportButton() override;

    // What its screen decides on each of its builds.
    void configure(bool disabled, std::function<void()> onPressed);
    void rebuild() override;

private:
    void _build();

    std::unique_ptr<tk::WatchScope> _scope;
};
