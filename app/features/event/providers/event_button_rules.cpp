/*
 * Turns the event, the current time and the console's network state into the start/pause button's
 * type and whether it is enabled. It also derives what the button draws and what a press starts,
 * checks a start against plan length and console activity, and picks the message for a failed
 * start.
 */
#include "features/event/providers/event_button_rules.h"

namespace eventbutton {

bool putOnlineHere(const Event &event, const std::optional<QString> &installationId)
{
    // An absent or empty installation id never counts as this installation.
    return event.isOnline() && installationId && !installationId->isEmpty()
           && event.lastAdminDeviceUuid() == installationId;
}

Rules rulesFor(const Event &event, const QDateTime &now, const QrvNetworkState &network,
               const std::optional<QString> &installationId)
{
    const bool online = event.isOnline();
    const bool consoleRuns = network.mode == QrvNetworkMode::eventAdmin;
    // Whether a pause here takes this event offline: the console runs it (one whose running event
    // is not known is taken to run this one), or this installation put it online.
    bool ours = consoleRuns && (!network.eventId || *network.eventId == event.id());
    if (putOnlineHere(event, installationId))
        ours = true;
    // Only this line can set enabled to true; every later step can only disable the button.
    bool enabled = event.status() != 3;
    SingleEventTypeState type = SingleEventTypeState::put_online;
    if (online && ours) {
        type = SingleEventTypeState::put_offline;
    } else if (online || consoleRuns) {
        enabled = false; // this console runs another event, or another console runs this one
    }
    // A start still in the future disables the button even for a pause of this console's own
    // online event.
    if (event.startDate() > now)
        enabled = false;
    // Overrides the PUT ONLINE left by the branch above for an online event that is not this
    // console's.
    if (online && !ours) {
        type = SingleEventTypeState::put_offline;
        enabled = false;
    }
    return {type, enabled ? ButtonAdminStatusState::enabled : ButtonAdminStatusState::disabled};
}

Face faceFor(SingleEventTypeState type, ButtonAdminStatusState admin, SingleEventButtonState progress)
{
    // subscribe and unknown yield the default Face, which is hidden.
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
    // Example: an event lasting 172800 s (exactly 48 hours) is not long; one lasting 172801 s is.
    return event.endDate() > event.startDate().addSecs(kLongEventSeconds);
}

StartCheck startCheckFor(const Event &event, bool businessFeatures, QrvNetworkMode mode)
{
    // The plan check comes first, so a long event without business features gets upgrade even
    // while the console is busy.
    if (isLongEvent(event) && !businessFeatures)
        return StartCheck::upgrade;
    if (mode == QrvNetworkMode::eventAdmin || mode == QrvNetworkMode::eventUserParticipating)
        return StartCheck::busy;
    return StartCheck::ask;
}

QString startFailureKey(const QString &failure)
{
    // Only that exact failure text counts as already started; any other text maps to try again.
    return failure == kAlreadyOnlineFailure ? kAlreadyStartedKey : kTryAgainKey;
}

} // namespace eventbutton
