#pragma once

#include <functional>
#include <memory>

class CustomReportButton;

namespace tk {
class ProviderContainer;
class WatchScope;
} // namespace tk

// The send button's area of the report screens, rebuilt whenever the screen's progress holder
// changes: while a send is under way the button is disabled and has no action; otherwise it is
// disabled as the screen's fields say, and a press sends. A press takes the action away at once,
// so that a second press before the area has followed the start of the send is not a second send.
class SendButtonArea {
public:
    // `watchSending` watches the progress holder in the scope it is given and answers whether it
    // is loading; `send` starts one send.
    SendButtonArea(CustomReportButton *button, std::function<bool(tk::WatchScope &)> watchSending,
                   std::function<void(tk::ProviderContainer &)> send);
    ~SendButtonArea();

    // The fields' verdict (true: nothing to send); rebuilds the area.
    void setDisabled(bool disabled);

private:
    void build();
    void press();

    CustomReportButton *m_button;
    std::function<bool(tk::WatchScope &)> m_watchSending;
    std::function<void(tk::ProviderContainer &)> m_send;
    bool m_disabled = true;
    std::unique_ptr<tk::WatchScope> m_scope;
};
