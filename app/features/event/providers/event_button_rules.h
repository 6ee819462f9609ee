#pragma once

#include "core/mesh/services/quorvin_network_service.h"
#include "core/models/event.h"
#include "features/event/providers/event_state_provider.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The event screen's start and pause button as plain decisions: what the rules make of the event,
// the time and the console's network state; what the button then shows and what a press does; and
// the checks of a start before anything is asked or sent. The screen applies and draws them.

namespace eventbutton {

inline const QString kStartKey = QStringLiteral("panel-admin.button-start-event");
inline const QString kPauseKey = QStringLiteral("panel-admin.button-paused-event");
inline const QString kTryAgainKey = QStringLiteral("info.error-try-again.text");
inline const QString kAlreadyStartedKey = QStringLiteral("info.start-event-already-event-started-text");
inline const QString kAlreadyOnlineFailure = QStringLiteral("Exception: EVENT_ALREADY_ONLINE");
// An event longer than this needs the business features.
inline constexpr qint64 kLongEventSeconds = 48 * 60 * 60;

// What the rules hand to the button's holders for the event on show.
struct Rules {
    SingleEventTypeState type = SingleEventTypeState::put_online;
    ButtonAdminStatusState admin = ButtonAdminStatusState::disabled;
    bool operator==(const Rules &) const = default;
};

// The rules, in order, a later step overriding an earlier one: status 3 disables; an event online
// that is this console's to take offline shows PUT OFFLINE, an event online or a console running
// an event (not both) shows PUT ONLINE disabled, otherwise PUT ONLINE; a start later than `now`
// disables; an event online that is not this console's shows PUT OFFLINE disabled.
//
// An online event is this console's when the console runs it (a console whose running event is
// not known is taken to run the one on show), or when the back end names this installation
// (`installationId`) as the one that put it online: a pause the back end refused, a start whose
// advertising failed, a sign-out whose pause did not go through, a console that quit with the
// event online all leave it so, and a pause from here then takes it offline.
Rules rulesFor(const Event &event, const QDateTime &now, const QrvNetworkState &network,
               const std::optional<QString> &installationId = std::nullopt);

// Whether the back end names this installation as the one that put the (online) event online.
bool putOnlineHere(const Event &event, const std::optional<QString> &installationId);

// What a press on the button starts.
enum class Press { none, start, pause };

// The button as drawn.
struct Face {
    bool shown = false;
    QString labelKey;
    bool loading = false; // the spinner: it cannot be pressed
    bool enabled = false; // drawn disabled otherwise
    Press press = Press::none;
    bool operator==(const Face &) const = default;
};

// PUT ONLINE or PUT OFFLINE by the type (nothing for subscribe and unknown), with its spinner while
// a press is in progress and drawn disabled while the admin status is; a press starts or pauses.
Face faceFor(SingleEventTypeState type, ButtonAdminStatusState admin, SingleEventButtonState progress);

// What a press on PUT ONLINE does before the dialog.
enum class StartCheck {
    upgrade, // too long for the member's plan: the premium message only, nothing else changes
    busy, // this console runs, or takes part in, an event: the message, and nothing is sent
    ask, // the put-online dialog
};

// Whether the event lasts longer than 48 hours (exactly 48 is not).
bool isLongEvent(const Event &event);
StartCheck startCheckFor(const Event &event, bool businessFeatures, QrvNetworkMode mode);

// The message of a start that failed, by the failure's text form.
QString startFailureKey(const QString &failure);

} // namespace eventbutton
