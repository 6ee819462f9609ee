#pragma once

#include "core/models/event.h"
#include "core/providers/single_event_provider.h"
#include "core/providers/single_event_statistics_model.h"
#include "features/event/providers/event_button_rules.h"
#include "theme/app_theme.h"

#include <tk/clock.h>
#include <tk/event_channel.h>
#include <tk/shell/rebuildable.h>
#include <tk/state.h>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class CustomButton;
class MemberSession;
class CustomText;
class EventBanner;
class EventCategoryBadge;
class EventDescription;
class EventInfoBoxes;
class TapIcon;
class QScrollArea;

// The screen of one event that the staff member administers, opened with an EventIdentifier
// (or the event's id) as the route's argument. Two columns side by side: on the left the event
// (back and statistics controls, banners, category badge, name, description, info boxes and the
// button that puts the event online or takes it offline); on the right the members panel.
//
// It loads the event once after its first frame (an EventException shows its message and closes
// the screen), then refreshes the event, its members and its statistics every 10 seconds while it
// is open. Only the back control closes it; a running event keeps running.
//
// The screen belongs to the member's session it was opened in: when that session ends it stops
// for good (its refresh, its watches and the button's holders go, whatever waited on its dialogs
// ends), also where it stays under the login screen.
class EventScreen : public QWidget, public tk::Rebuildable {
    Q_OBJECT
public:
    static inline const QString kStartKey = eventbutton::kStartKey;
    static inline const QString kPauseKey = eventbutton::kPauseKey;
    static inline const QString kTryAgainKey = eventbutton::kTryAgainKey;
    static inline const QString kAlreadyStartedKey = eventbutton::kAlreadyStartedKey;
    static inline const QString kUpgradeKey = QStringLiteral("info.pay.text-upgrade-business");
    static inline const QString kUpgradeTextKey = QStringLiteral("info.pay.text-2");
    static constexpr tk::milliseconds kRefreshPeriod{10000};
    static constexpr tk::milliseconds kOverlayAfterStart{2000};
    static constexpr qint64 kLongEventSeconds = eventbutton::kLongEventSeconds;

    explicit EventScreen(QWidget *parent = nullptr);
    ~EventScreen() override;

    // The message shown when the event cannot be shown, by its error code.
    static QString messageKeyFor(GetEventErrorCode code);
    // The event id that the route's argument carries (-1 without one).
    static qint64 eventIdOf(const QVariant &argument);

    // The key of singleEventProvider for the screen's whole life.
    const std::shared_ptr<const EventIdentifier> &eventIdentifier() const { return m_eventIdentifier; }
    // The statistics of the last answer that arrived; none before the first or after a failed one.
    const std::optional<SingleEventStatisticsModel> &statistics() const { return m_statistics; }
    // The event the sections show (none while loading, after a failure or an answer other than 200).
    const std::optional<Event> &shownEvent() const { return m_shownEvent; }
    bool hasRefreshTimer() const { return m_refreshTimer.isActive(); }
    // Whether the member's session it was opened in has ended (or is ending).
    bool isRetired() const { return m_retired; }
    bool isListeningToAdapter() const { return m_adapterSubscription.isActive(); }
    int currentBannerIndex() const;
    // whiteA700 when dark, greyQuorvin when light: the info boxes' and the statistics' icons.
    QColor iconColor() const;

    // Opens the statistics dialog over the current statistics.
    void statsEvent(const QColor &iconColor);
    // Applies the button rules (eventbutton::rulesFor) to the button's holders, and lists the
    // event's members.
    void setupButtonAndStatus(const Event &event);

    void rebuild() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The screen was destroyed or closed: a coroutine that resumes then does nothing more.
    static bool _gone(const QPointer<EventScreen> &screen);
    tk::ProviderContainer &container() const;
    void _build();
    void _buildButton();
    void _showEvent(const Event &event);
    void _scheduleButtonRules();
    void _close();
    void _retire();

    QCoro::Task<> _load();
    void _refresh();
    QCoro::Task<> _fetchStatistics();

    void _onButtonPressed(const Event &event, eventbutton::Press press);
    QCoro::Task<> _start(Event event);
    QCoro::Task<> _startTask(qint64 eventId, bool adminPresent);
    QCoro::Task<> _pause(Event event);
    void _showError(const QString &key);

    std::shared_ptr<const EventIdentifier> m_eventIdentifier;
    std::optional<SingleEventStatisticsModel> m_statistics;
    std::optional<Event> m_shownEvent;
    tk::Timer m_refreshTimer;
    tk::StreamSubscription m_adapterSubscription;
    const ThemeRoles *m_roles = &CustomTheme::roles(tk::ThemeMode::Light);
    bool m_loadScheduled = false;
    bool m_rulesQueued = false;
    bool m_buttonFocused = false;
    // What a press on the button shown last started; none before the first.
    std::optional<eventbutton::Press> m_buttonPress;
    bool m_closed = false;
    bool m_retired = false;
    std::shared_ptr<MemberSession> m_session;

    TapIcon *m_back;
    TapIcon *m_statisticsControl;
    EventBanner *m_banner;
    EventCategoryBadge *m_badge;
    QScrollArea *m_block;
    CustomText *m_name;
    EventDescription *m_description;
    QWidget *m_descriptionGap;
    EventInfoBoxes *m_infoBoxes;
    CustomButton *m_button;
    QPointer<QWidget> m_membersColumn;

    std::unique_ptr<tk::WatchScope> m_scope;
    std::unique_ptr<tk::WatchScope> m_buttonScope;
};
