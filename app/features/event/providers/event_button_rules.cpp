#include "features/event/providers/event_button_rules.h"

namespace eventbutton {

Rules rulesFor(const Event &event, const QDateTime &now, const QrvNetworkState &network)
{
    const bool online = event.isOnline();
    const bool refusedPause = network.pauseRefusedEventId == event.id();
    const bool consoleRuns = network.mode == QrvNetworkMode::eventAdmin;
    // Whether a pause on this console acts on this event: the pause stops the event the console
    // runs, or, while it runs none, tries again the one whose pause the back end refused. A
    // console whose running event is not known is taken to run this one.
    bool runsThis = consoleRuns;
    if (network.eventId)
        runsThis = consoleRuns && *network.eventId == event.id();
    else if (network.pauseRefusedEventId)
        runsThis = online && refusedPause;
    bool enabled = event.status() != 3;
    SingleEventTypeState type = SingleEventTypeState::put_online;
    if (online && runsThis) {
        type = SingleEventTypeState::put_offline;
    } else if (online || consoleRuns) {
        enabled = false; // this console runs another event, or another console runs this one
    }
    if (event.startDate() > now)
        enabled = false;
    if (online && !runsThis) {
        type = SingleEventTypeState::put_offline;
        enabled = false;
    }
    return {type, enabled ? ButtonAdminStatusState::enabled : ButtonAdminStatusState::disabled,
            refusedPause && !online};
}

Face faceFor(SingleEventTypeState type, ButtonAdminStatusState admin, SingleEventButtonState progress)
{
    if (type != SingleEventTypeState::put_online && type != SingleEventTypeState::put_offline)
        return {};
    const bool start = type == SingleEventTypeState::put_online;
    return {.shown = true,
            .labelKey = start ? kStartKey : kPauseKey,
            .loading = progress == SingleEventButtonState::loading,
            .enabled = admin == ButtonAdminStatusState::enabled,
            .press = start ? Press::start : Press::pause};
}

bool isLongEvent(const Event &event)
{
    return event.endDate() > event.startDate().addSecs(kLongEventSeconds);
}

StartCheck startCheckFor(const Event &event, bool businessFeatures, QrvNetworkMode mode)
{
    if (isLongEvent(event) && !businessFeatures)
        return StartCheck::upgrade;
    if (mode == QrvNetworkMode::eventAdmin || mode == QrvNetworkMode::eventUserParticipating)
        return StartCheck::busy;
    return StartCheck::ask;
}

QString startFailureKey(const QString &failure)
{
    return failure == kAlreadyOnlineFailure ? kAlreadyStartedKey : kTryAgainKey;
}

} // namespace eventbutton
