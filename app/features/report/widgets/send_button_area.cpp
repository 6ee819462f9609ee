/*
 * Decides, on each watch build, whether the send button may be pressed. It may not while there is
 * no state scope or watchSending reports a send in progress; otherwise setDisabled's last value
 * decides. A press disables the button before send runs, so a second press cannot start another
 * send before the state changes.
 */
#include "features/report/widgets/send_button_area.h"

#include "core/providers/screen_watch.h"
#include "features/report/widgets/custom_report_button.h"

#include <tk/state.h>

SendButtonArea::SendButtonArea(CustomReportButton *button, std::function<bool(tk::WatchScope &)> watchSending,
                               std::function<void(tk::ProviderContainer &)> send)
    : m_button(button), m_watchSending(std::move(watchSending)), m_send(std::move(send))
{
    watchScreen(button, m_scope, [this] { build(); });
}

SendButtonArea::~SendButtonArea() = default;

void SendButtonArea::setDisabled(bool disabled)
{
    m_disabled = disabled;
    if (m_scope)
        m_scope->rebuild();
    else
        build(); // without a state scope nothing can be sent
}

void SendButtonArea::build()
{
    if (!m_scope || m_watchSending(*m_scope))
        m_button->configure(true, nullptr);
    else
        m_button->configure(m_disabled, [this] { press(); });
}

void SendButtonArea::press()
{
    m_button->configure(true, nullptr);
    // m_scope is set here, because build gives a press handler only when a scope exists.
    m_send(m_scope->container());
}
