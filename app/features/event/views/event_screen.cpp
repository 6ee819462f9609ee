#include "features/event/views/event_screen.h"

#include "app_routes.h"
#include "core/mesh/services/ble_clients_provider.h"
#include "core/mesh/services/quorvin_network_service.h"
#include "core/providers/auth/current_user_provider.h"
#include "core/providers/auth/session_provider.h"
#include "core/providers/device_installation_uuid_provider.h"
#include "core/providers/screen_watch.h"
#include "core/services/statistics_service.h"
#include "core/widgets/custom_snackbar.h"
#include "default_values/paddings.h"
#include "features/event/member_provider/event_member_event_id_state_provider.h"
#include "features/event/member_provider/event_member_user_paginated_provider.h"
#include "features/event/providers/event_state_provider.h"
#include "features/event/widgets/event_banner.h"
#include "features/event/widgets/event_category_badge.h"
#include "features/event/widgets/event_description.h"
#include "features/event/widgets/event_dialogs.h"
#include "features/event/widgets/event_info_boxes.h"
#include "features/event/widgets/event_statistics.h"
#include "features/event/widgets/members_section.h"
#include "features/events/providers/admin_event_paginated_provider.h"
#include "features/report/widgets/scrolling_form.h"
#include "utils/color_constant.h"
#include "utils/size_utils.h"
#include "widget/custom_button.h"
#include "widget/custom_loading_overlay.h"
#include "widget/custom_text.h"
#include "widget/kit_context.h"
#include "widget/role_fill.h"
#include "widget/tap_icon.h"

#include <tk/shell/shell.h>
#include <tk/views/layout.h>

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>

#include <cmath>

namespace {
// The window splits into two columns placed evenly: the 16 left over by the two columns is shared
// by the three gaps around them.
constexpr int kOuterGap = 5;
constexpr int kColumnGap = 6;
constexpr int kLeftWidth = 813;  // 813⅓: 1280 less 466⅔
constexpr int kRightWidth = 451; // 450⅔
constexpr double kMembersWidth = 1280.0 / 2.742857142857143; // 466⅔, handed to the members panel

constexpr double kControlSize = 25;
constexpr char32_t kBackGlyph = 0xF053;
constexpr double kBadgeOverlap = 31.5; // the badge's top lies this far above the banner's lower edge
constexpr double kNameWidthFactor = 0.8;
constexpr int kNameMaxLines = 4;
constexpr double kNameFontSize = 22;
constexpr int kGapBelowBadge = 12;
constexpr int kGapBelowName = 10;
constexpr int kGapAboveBoxes = 24;
constexpr double kButtonWidth = 400;
// Room below the info boxes, so that the button at the bottom never covers them.
constexpr int kButtonRoom = 100;

QString translate(const QWidget *widget, const QString &key)
{
    return kit::translate(widget, key);
}

// The right column: its own background under the members panel.
QWidget *newMembersColumn()
{
    auto *column = new RoleFill(&ThemeRoles::sidePanel);
    column->setObjectName(QStringLiteral("membersColumn"));
    column->setFixedWidth(kRightWidth);
    column->setLayout(tk::column({tk::expanded(new MembersSection(kMembersWidth))}));
    return column;
}

} // namespace

// ---- construction

qint64 EventScreen::eventIdOf(const QVariant &argument)
{
    if (argument.metaType() == QMetaType::fromType<EventIdentifier>())
        return static_cast<const EventIdentifier *>(argument.constData())->eventId;
    bool ok = false;
    const qint64 id = argument.toLongLong(&ok);
    return ok ? id : -1;
}

QString EventScreen::messageKeyFor(GetEventErrorCode code)
{
    switch (code) {
    case GetEventErrorCode::ERROR_EVENT_CLOSED:
        return QStringLiteral("info.close-event.text-2");
    case GetEventErrorCode::ERROR_USER_BANNED_FROM_EVENT:
        return QStringLiteral("user-restore.text-1");
    case GetEventErrorCode::ERROR_EVENT_SUSPENDED_BY_STAFF:
    case GetEventErrorCode::ERROR_EVENT_SUSPENDED_BY_STAFF_ADMIN:
        return QStringLiteral("info.suspended-event.text");
    case GetEventErrorCode::ERROR_GENERIC:
        break;
    }
    return kTryAgainKey;
}

EventScreen::EventScreen(QWidget *parent)
    : QWidget(parent),
      m_eventIdentifier(std::make_shared<const EventIdentifier>(eventIdOf(tk::Shell::routeArgument(this))))
{
    setObjectName(AppRoutesOfficial::eventScreen);
    const QMarginsF &insets = Paddings::screenStdDimensions();
    const int bannerSide = int(::size().height() / 2); // bannerHeight and bannerWidth
    const int top = qRound(insets.top());
    const int side = qRound(insets.left());

    // Left column: the controls in its top corners, the banner with the badge over its lower edge,
    // the details below, the button at the bottom.
    m_back = new TapIcon(kBackGlyph, kControlSize, iconColor(), [this] { _close(); });
    m_back->setObjectName(QStringLiteral("backControl"));
    m_statisticsControl = new TapIcon(QStringLiteral("chart-line-regular"), kControlSize, iconColor(),
                                           [this] { statsEvent(iconColor()); });
    m_statisticsControl->setObjectName(QStringLiteral("statisticsControl"));
    m_banner = new EventBanner(bannerSide);
    m_badge = new EventCategoryBadge;
    const int badgeTop = int(std::round(bannerSide - kBadgeOverlap));
    auto *header = tk::box({kLeftWidth, badgeTop + EventCategoryBadge::kDiameter});
    header->setLayout(tk::stack({
        tk::layer(m_banner, {.top = 0}),
        tk::layer(m_badge, {.top = badgeTop}),
    }));

    // The name in the medium title style at 22; its colour stays the theme's text colour.
    tk::TextStyle nameStyle = kit::theme(this).textTheme.titleMedium;
    nameStyle.color = QColor();
    nameStyle.fontSize = kNameFontSize;
    m_name = new CustomText({}, Qt::AlignHCenter, nameStyle, TextOverflow::Ellipsis, kNameMaxLines);
    m_name->setObjectName(QStringLiteral("eventName"));
    m_name->setMaximumWidth(int(kLeftWidth * kNameWidthFactor));
    m_description = new EventDescription({});
    m_descriptionGap = tk::box({1, kGapAboveBoxes});
    m_infoBoxes = new EventInfoBoxes({iconColor()});
    auto *detailsLayout = tk::column({
        tk::gap(kGapBelowBadge),
        tk::centered(m_name),
        tk::gap(kGapBelowName),
        tk::centered(m_description),
        m_descriptionGap,
        m_infoBoxes,
        tk::gap(kButtonRoom),
        tk::stretch(),
    });
    detailsLayout->setContentsMargins(side, 0, side, 0);
    // The details scroll under the badge, over the page's background.
    m_block = scrollingForm(detailsLayout);
    m_block->setObjectName(QStringLiteral("eventDetails"));
    m_block->setFocusPolicy(Qt::NoFocus);

    m_button = new CustomButton(nullptr, kButtonWidth, {}, false, ColorConstant::goldQuorvin());
    m_button->hide();

    auto *left = tk::box({kLeftWidth, int(::size().height())});
    auto *content = new QWidget;
    content->setLayout(tk::column({tk::gap(top), header, tk::expanded(m_block)}));
    left->setLayout(tk::stack({
        content,
        tk::layer(m_back, {.left = side, .top = top}),
        tk::layer(m_statisticsControl, {.top = top, .right = side}),
        tk::layer(m_button, {.bottom = qRound(insets.bottom())}),
    }));

    // Right column: the members of the event that the button rules name.
    m_membersColumn = newMembersColumn();

    setLayout(tk::row({
        tk::gap(kOuterGap),
        left,
        tk::gap(kColumnGap),
        m_membersColumn.data(),
        tk::gap(kOuterGap),
    }));
    setTabOrder(m_back, m_statisticsControl);
    setTabOrder(m_statisticsControl, m_button);

    // The button first: every build of the screen builds it again. Outside a root scope (the
    // screen on its own) there is nothing to show.
    watchScreen(this, m_buttonScope, [this] { _buildButton(); });
    watchScreen(this, m_scope, [this] { _build(); });
    if (m_scope) {
        // Nothing the screen shows depends on the adapter; a change only redraws it.
        if (const std::shared_ptr<tk::BleCentral> central = container().read(bleCentralProvider)) {
            m_adapterSubscription = central->listenAdapterState([self = QPointer<EventScreen>(this)](tk::BleAdapterState) {
                if (self)
                    self->update();
            });
        }
        // What the screen does belongs to the session it opens in (last: a session whose end has
        // begun already retires the screen at once).
        m_session = container().read(sessionProvider)->sessions()->current();
        if (m_session)
            m_session->whenEnding(this, [this] { _retire(); });
    }
}

EventScreen::~EventScreen()
{
    m_refreshTimer.stop();
    m_adapterSubscription.cancel();
}

bool EventScreen::_gone(const QPointer<EventScreen> &screen)
{
    return !screen || screen->m_closed;
}

tk::ProviderContainer &EventScreen::container() const
{
    return m_scope->container();
}

QColor EventScreen::iconColor() const
{
    return m_roles->icon;
}

int EventScreen::currentBannerIndex() const
{
    return m_banner->currentBannerIndex();
}

void EventScreen::rebuild()
{
    // The button's label is the only key the screen looks up itself.
    if (m_buttonScope)
        m_buttonScope->rebuild();
}

// ---- drawing

void EventScreen::_build()
{
    if (!m_scope)
        return;
    m_roles = &watchThemeRoles(m_scope.get(), this);
    // Watched so that the button rules run again when the console's network mode changes.
    m_scope->watch(qrvNetworkStateProvider);
    const tk::AsyncValue<std::optional<Event>> &value = m_scope->watch(singleEventProvider(m_eventIdentifier));

    const QColor icons = iconColor();
    m_back->setColor(icons);
    m_statisticsControl->setColor(icons);

    // A refresh keeps the event on show until its answer; a failure or an answer other than 200
    // empties the sections.
    std::optional<Event> event;
    bool firstLoad = false;
    value.when([&](const std::optional<Event> &data) { event = data; }, [](std::exception_ptr) {},
               [&] { firstLoad = true; });
    if (event) {
        _showEvent(*event);
    } else if (firstLoad) {
        m_banner->showLoading();
        m_badge->showLoading();
        m_block->widget()->hide();
    } else {
        m_banner->showNothing();
        m_badge->showNothing();
        m_block->widget()->hide();
    }
    m_shownEvent = std::move(event);
    m_buttonScope->rebuild();
    _scheduleButtonRules();
}

void EventScreen::_showEvent(const Event &event)
{
    QStringList banners;
    for (const CustomMedia &banner : event.banners())
        banners << banner.originalUrl();
    m_banner->showBanners(banners);
    m_badge->showEvent(event.customIcon() ? std::optional<QString>(event.customIcon()->originalUrl()) : std::nullopt,
                       event.iconId(), *m_roles);
    m_name->setText(event.name());
    m_name->updateGeometry();
    m_description->setVisible(event.description().has_value());
    m_description->setDescription(event.description().value_or(QString()));
    m_infoBoxes->setValues({iconColor(), event.isReserved(), event.address(), event.startDate(), event.endDate(),
                            event.startTime(), event.endTime()});
    m_block->widget()->show();
}

// The button for the event on show, as eventbutton::faceFor draws it from the three holders.
void EventScreen::_buildButton()
{
    if (!m_buttonScope) {
        m_button->hide();
        return;
    }
    const SingleEventButtonState progress = m_buttonScope->watch(singleEventButtonStateProvider);
    const SingleEventTypeState type = m_buttonScope->watch(singleEventTypeStateProvider);
    const ButtonAdminStatusState admin = m_buttonScope->watch(buttonAdminStatusProvider);
    const eventbutton::Face face = eventbutton::faceFor(type, admin, progress);
    if (!m_shownEvent || !face.shown) {
        m_button->hide();
        return;
    }
    // From PUT OFFLINE to PUT ONLINE or back: the second click of a double click that paused (or
    // a second Enter) must not start what it did not see.
    if (m_buttonPress && *m_buttonPress != face.press)
        m_button->markChanged();
    m_buttonPress = face.press;
    m_button->setObjectName(face.labelKey);
    m_button->setText(translate(this, face.labelKey));
    m_button->setLoading(face.loading);
    m_button->setEnabled(face.enabled);
    m_button->setOnPressed([this, event = *m_shownEvent, press = face.press] { _onButtonPressed(event, press); });
    m_button->show();
    m_button->raise();
    // Enter presses it: it takes the focus once, when it can first be pressed, unless the staff
    // member is elsewhere already.
    if (!m_buttonFocused && !m_button->isDisabled() && !face.loading) {
        const tk::Shell *shell = tk::Shell::of(this);
        const QWidget *focus = QApplication::focusWidget();
        if (shell && shell->currentWidget() == this && (!focus || !isAncestorOf(focus))) {
            m_buttonFocused = true;
            m_button->setFocus(Qt::OtherFocusReason);
        }
    }
}

// After a redraw that follows a change of the event, the network state or the theme, once the
// frame is out: the button rules for the event on show.
void EventScreen::_scheduleButtonRules()
{
    if (m_rulesQueued)
        return;
    m_rulesQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_rulesQueued = false;
            if (!m_closed && m_shownEvent)
                setupButtonAndStatus(*m_shownEvent);
        },
        Qt::QueuedConnection);
}

void EventScreen::setupButtonAndStatus(const Event &event)
{
    try {
        tk::ProviderContainer &c = container();
        const eventbutton::Rules rules = eventbutton::rulesFor(
            event, tk::Clock::current().now(), c.read(qrvNetworkStateProvider),
            c.read(deviceInstallationUuidProvider)->storedDeviceInstallationUuid());
        // Only the final values reach the holders: a run that ends where they are changes nothing.
        const auto admin = c.read(buttonAdminStatusProvider.notifier());
        rules.admin == ButtonAdminStatusState::enabled ? admin->enable() : admin->disable();
        const auto kind = c.read(singleEventTypeStateProvider.notifier());
        rules.type == SingleEventTypeState::put_offline ? kind->setPutOffline() : kind->setPutOnline();
        c.read(eventMemberIdStateProvider.notifier())->setState(event.id());
    } catch (...) {
        // A failure ends the rules silently.
    }
}

// ---- load and refresh

void EventScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_loadScheduled || !m_scope)
        return;
    m_loadScheduled = true;
    // Once, after the first frame.
    QMetaObject::invokeMethod(this, [this] { _load(); }, Qt::QueuedConnection);
}

QCoro::Task<> EventScreen::_load()
{
    if (_gone(this))
        co_return;
    QPointer<EventScreen> self(this);
    const std::shared_ptr<EventService> events = container().read(eventUserServiceProvider);
    const qint64 eventId = m_eventIdentifier->eventId;
    // A fetch of its own, beside the one singleEventProvider makes for the display.
    std::optional<Event> event;
    std::optional<GetEventErrorCode> refusal;
    try {
        event = co_await events->getSingleEvent(eventId);
    } catch (const EventException &e) {
        refusal = e.errorCode;
    } catch (...) {
        // Any other failure ends the load without a word: no refresh, no statistics.
        co_return;
    }
    if (_gone(self))
        co_return;
    if (refusal) {
        CustomSnackBar::showError(this, translate(this, messageKeyFor(*refusal)));
        _close();
        co_return;
    }
    if (event)
        setupButtonAndStatus(*event);
    m_refreshTimer.startPeriodic(kRefreshPeriod, [this] { _refresh(); });
    co_await _fetchStatistics();
}

void EventScreen::_refresh()
{
    tk::ProviderContainer &c = container();
    c.invalidate(paginatedEventMemberProvider);
    // The event is fetched again; the button rules follow the redraw.
    c.invalidate(singleEventProvider);
    // Each tick fetches without waiting for the one before: the answer that arrives last stays.
    _fetchStatistics();
}

QCoro::Task<> EventScreen::_fetchStatistics()
{
    QPointer<EventScreen> self(this);
    const std::shared_ptr<StatisticsService> service = container().read(statisticsServiceProvider);
    std::optional<SingleEventStatisticsModel> statistics =
        co_await service->getSingleEventStatistics(m_eventIdentifier->eventId);
    if (_gone(self))
        co_return;
    // Nothing on the screen shows them but the dialog, which keeps what it was opened with.
    m_statistics = std::move(statistics);
}

void EventScreen::statsEvent(const QColor &color)
{
    EventStatisticsDialog::open(this, m_statistics, color);
}

void EventScreen::_retire()
{
    if (m_retired)
        return;
    m_retired = true;
    m_closed = true;
    m_refreshTimer.stop();
    m_adapterSubscription.cancel();
    // The watches go: the button's holders and the event's providers are released as for a closed
    // screen, and nothing the session left behind redraws or refetches anything.
    m_buttonScope.reset();
    m_scope.reset();
    m_button->hide();
    // The members panel goes too, with its watches: nothing of it fetches a page again.
    m_membersColumn->hide();
    m_membersColumn->deleteLater();
}

void EventScreen::_close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_refreshTimer.stop();
    m_adapterSubscription.cancel();
    tk::Shell *shell = tk::Shell::of(this);
    if (!shell)
        return;
    // Dialogs open over the screen go with it.
    while (shell->currentWidget() != this && shell->currentRouteName().isEmpty()
           && shell->currentScreenRouteName() == AppRoutesOfficial::eventScreen && shell->pop()) {
    }
    if (shell->currentWidget() == this)
        shell->pop();
}

// ---- start and pause

void EventScreen::_onButtonPressed(const Event &event, eventbutton::Press press)
{
    if (press == eventbutton::Press::start)
        _start(event);
    else if (press == eventbutton::Press::pause)
        _pause(event);
    // What the press set (the spinner, or the other button when the flow ended at once) shows
    // now, not a turn of the loop later: a second press in between finds the button as it is.
    if (m_buttonScope)
        m_buttonScope->rebuild();
}

void EventScreen::_showError(const QString &key)
{
    CustomSnackBar::showError(this, translate(this, key));
}

QCoro::Task<> EventScreen::_start(Event event)
{
    QPointer<EventScreen> self(this);
    tk::ProviderContainer &c = container();
    const std::optional<CurrentUser> &user = c.read(currentUserProvider);
    const bool business = user && user->hasBusinessFeaturesAccess();
    const eventbutton::StartCheck check = eventbutton::startCheckFor(event, business,
                                                                     c.read(qrvNetworkStateProvider).mode);
    if (check == eventbutton::StartCheck::upgrade) {
        CustomSnackBar::showPremium(this, translate(this, kUpgradeKey) + QLatin1Char('\n')
                                              + translate(this, kUpgradeTextKey));
        co_return;
    }
    c.invalidate(singleEventProvider);
    const auto progress = c.read(singleEventButtonStateProvider.notifier());
    progress->setLoading();
    if (check == eventbutton::StartCheck::busy) {
        // This console runs, or takes part in, an event already: nothing is sent.
        _showError(kAlreadyStartedKey);
        progress->setSuccess();
        co_return;
    }
    // The spinner stays while the dialog is open.
    const std::optional<bool> absent = co_await EventDialogs::putOnlineEventDialog(this);
    if (_gone(self))
        co_return;
    if (!absent) {
        progress->setSuccess();
        co_return;
    }
    tk::Shell *shell = tk::Shell::of(this);
    if (!shell) {
        progress->setSuccess();
        co_return;
    }
    // Under the overlay, which blocks the window until the task ends; the press does not wait.
    shell->runWithOverlay(new CustomLoadingOverlay, _startTask(event.id(), !*absent));
}

QCoro::Task<> EventScreen::_startTask(qint64 eventId, bool adminPresent)
{
    QPointer<EventScreen> self(this);
    tk::ProviderContainer &c = container();
    const auto progress = c.read(singleEventButtonStateProvider.notifier());
    const auto type = c.read(singleEventTypeStateProvider.notifier());
    std::optional<QString> failure;
    try {
        // The first read after launch brings the network service into being. The frame holds no
        // reference to it while it waits: a service that goes meanwhile ends its waits.
        QCoro::Task<> starting = c.read(qrvNetworkServiceProvider)->startEvent(eventId, adminPresent);
        co_await std::move(starting);
    } catch (const QrvNetworkException &e) {
        failure = e.toString();
    } catch (const std::exception &e) {
        failure = QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("Exception");
    }
    if (_gone(self))
        co_return;
    if (failure) {
        _showError(eventbutton::startFailureKey(*failure));
        progress->setSuccess(); // the type stays as it was
        co_return;
    }
    c.invalidate(singleEventProvider);
    progress->setSuccess();
    type->setPutOffline();
    // The overlay stays a little longer, then the events list reloads.
    co_await tk::delay(kOverlayAfterStart);
    if (_gone(self))
        co_return;
    c.invalidate(paginatedAdminEventsProvider);
}

QCoro::Task<> EventScreen::_pause(Event event)
{
    QPointer<EventScreen> self(this);
    tk::ProviderContainer &c = container();
    // The outcome is the member's to see, also once the screen has closed (the back control, a
    // moment after the press): the message then shows over the screen on top, and the events list
    // reloads. A pause refused as the member's session ends (its token refused, say) is still told
    // of, over the login screen, as long as nobody else has signed in since.
    const std::weak_ptr<const void> alive = c.lifetime();
    const std::shared_ptr<MemberSession> session = m_session;
    const std::shared_ptr<MemberSessions> sessions = c.read(sessionProvider)->sessions();
    const QPointer<tk::Shell> shell = tk::Shell::of(this);
    const auto progress = c.read(singleEventButtonStateProvider.notifier());
    const auto type = c.read(singleEventTypeStateProvider.notifier());
    progress->setLoading();
    bool failed = false;
    try {
        // The event on show: the one this console runs, or one this installation put online.
        // The advertising stops whatever the back end answers; a refused pause keeps the event
        // online there, and the button stays PUT OFFLINE to try again. (No reference to the
        // service is held while it waits.)
        QCoro::Task<bool> stopping = c.read(qrvNetworkServiceProvider)->stopEvent(event.id());
        failed = !co_await std::move(stopping);
    } catch (...) {
        failed = true;
    }
    if (alive.expired())
        co_return;
    if (session && !session->isActive()) {
        const std::shared_ptr<MemberSession> inForce = sessions->current();
        if (failed && shell && (!inForce || inForce == session))
            CustomSnackBar::showError(shell, kit::translate(shell, kTryAgainKey));
        co_return;
    }
    const bool onScreen = !_gone(self);
    if (failed) {
        if (onScreen)
            _showError(kTryAgainKey);
        else if (shell)
            CustomSnackBar::showError(shell, kit::translate(shell, kTryAgainKey));
        if (onScreen)
            progress->setError(); // still PUT OFFLINE
        co_return;
    }
    if (onScreen)
        type->setPutOnline();
    c.invalidate(singleEventProvider);
    if (onScreen)
        progress->setSuccess();
    c.invalidate(paginatedAdminEventsProvider);
}
