#include "features/events/events_screen.h"

#include "app_routes.h"
#include "core/models/event_model.h"
#include "core/providers/screen_watch.h"
#include "core/providers/single_event_provider.h"
#include "core/widgets/custom_shimmer.h"
#include "core/widgets/custom_snackbar.h"
#include "features/events/events_error.h"
#include "features/events/events_grid_view.h"
#include "features/events/events_loading.h"
#include "features/events/events_zero_length.h"
#include "features/events/providers/admin_event_paginated_provider.h"
#include "utils/color_constant.h"
#include "utils/size_utils.h"
#include "widget/custom_text.h"
#include "widget/event_card_full_photo.h"
#include "widget/icon_glyph.h"
#include "widget/kit_context.h"

#include <tk/shell/shell.h>
#include <tk/views/layout.h>
#include <tk/views/pressable.h>

#include <QApplication>
#include <QPainter>
#include <QRadialGradient>
#include <QScrollBar>

#include <algorithm>

namespace {

// Page insets and the content area: as wide as the window less the home side bar (250) and 32,
// as high as the window less 32 and 36, and never wider than the page leaves.
constexpr int kInsetLeft = 32;
constexpr int kInsetTop = 15;
constexpr int kInsetRight = 32;
constexpr int kTitleGap = 15;
constexpr int kSideBar = 250;
constexpr int kAreaWidthLess = kSideBar + 32;
constexpr int kAreaHeightLess = 32 + 36;
// The floating reload button: a round button of 56, 16 from the page's lower right corner.
constexpr int kButtonSide = 56;
constexpr int kButtonMargin = 16;
constexpr int kButtonShadow = 6;
constexpr double kRefreshGlyphSize = 24;
constexpr char32_t kRefreshGlyph = 0xF01E; // a clockwise circular arrow

// The page's floating action: a gold disc with the white refresh arrow, over a soft shadow.
class ReloadButton : public tk::Pressable {
public:
    explicit ReloadButton(QWidget *parent) : tk::Pressable(parent)
    {
        setFixedSize(kButtonSide + 2 * kButtonShadow, kButtonSide + 2 * kButtonShadow);
        setCursor(Qt::PointingHandCursor);
    }
    QRectF disc() const { return QRectF(kButtonShadow, kButtonShadow, kButtonSide, kButtonSide); }

protected:
    bool hitButton(const QPointF &pos) const override
    {
        const QPointF d = pos - disc().center();
        return d.x() * d.x() + d.y() * d.y() <= kButtonSide * kButtonSide / 4.0;
    }
    void paintEvent(QPaintEvent *) override
    {
        // Drawn once (and again for the focus ring): the button sits over the grid and is
        // repainted with it at every scroll step.
        const qreal dpr = devicePixelRatioF();
        QPixmap &look = hasFocus() ? m_focused : m_plain;
        if (look.isNull() || look.devicePixelRatio() != dpr)
            look = draw(dpr, hasFocus());
        QPainter(this).drawPixmap(0, 0, look);
    }

private:
    QPixmap draw(qreal dpr, bool focused) const
    {
        QPixmap look(size() * dpr);
        look.setDevicePixelRatio(dpr);
        look.fill(Qt::transparent);
        QPainter painter(&look);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF face = disc();
        QRadialGradient shadow(face.center() + QPointF(0, 2), kButtonSide / 2.0 + kButtonShadow);
        QColor shade(Qt::black);
        shade.setAlphaF(0.28f);
        shadow.setColorAt(double(kButtonSide) / (kButtonSide + 2 * kButtonShadow), shade);
        shade.setAlphaF(0);
        shadow.setColorAt(1, shade);
        painter.setBrush(shadow);
        painter.drawEllipse(face.adjusted(-kButtonShadow, -kButtonShadow + 2, kButtonShadow, kButtonShadow + 2));
        painter.setBrush(ColorConstant::goldQuorvin());
        painter.drawEllipse(face);
        if (focused) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(ColorConstant::whiteA700(), 2));
            painter.drawEllipse(face.adjusted(4, 4, -4, -4));
        }
        IconGlyph::paint(painter, face, kRefreshGlyph, kRefreshGlyphSize, ColorConstant::whiteA700());
        return look;
    }

    QPixmap m_plain;
    QPixmap m_focused;
};

// One cell of the events grid: watches the event at its index and shows the event's card (an
// EventCardElement), a shimmering placeholder while the event's page loads, or nothing when that
// page failed.
class EventsGridCell : public QWidget {
public:
    EventsGridCell(tk::ProviderContainer &container, int index, std::function<void(const EventModel &)> onTap)
        : m_scope(container, [this] { _build(); }), m_index(index), m_onTap(std::move(onTap))
    {
        setAttribute(Qt::WA_TranslucentBackground);
        m_scope.rebuild();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (m_child)
            m_child->setGeometry(rect());
    }

private:
    enum class Shown { Nothing, Placeholder, Card };

    void _build()
    {
        const tk::AsyncValue<EventModel> &item = m_scope.watch(adminEventAtIndexProvider(m_index));
        item.when([this](const EventModel &event) { _showCard(event); },
                  [this](const std::exception_ptr &) { _replace(Shown::Nothing, nullptr); },
                  [this] {
                      if (m_shown != Shown::Placeholder)
                          _replace(Shown::Placeholder, new CustomShimmer(new EventCardElementShimmer));
                  });
    }

    void _showCard(const EventModel &event)
    {
        const bool online = EventCardTap::isOnline(event);
        if (auto *element = m_shown == Shown::Card ? static_cast<EventCardElement *>(m_child.data()) : nullptr) {
            element->setEvent(event, online);
            return;
        }
        // The tap reads the event the cell shows when it comes.
        auto *element = new EventCardElement(event, {}, online);
        element->card()->setOnTap([this, element] { m_onTap(element->event()); });
        _replace(Shown::Card, element);
    }

    void _replace(Shown shown, QWidget *child)
    {
        delete m_child.data();
        m_shown = shown;
        m_child = child;
        if (child) {
            child->setParent(this);
            child->setGeometry(rect());
            child->show();
        }
    }

    tk::WatchScope m_scope;
    int m_index;
    std::function<void(const EventModel &)> m_onTap;
    QPointer<QWidget> m_child;
    Shown m_shown = Shown::Nothing;
};

} // namespace

EventCardElement::EventCardElement(EventModel event, std::function<void()> onTap, bool isOnline, QWidget *parent)
    : QWidget(parent), m_card(new EventCardFullPhoto(std::move(event), std::move(onTap), isOnline, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void EventCardElement::setEvent(EventModel event, bool isOnline)
{
    m_card->setEvent(std::move(event), isOnline);
}

const EventModel &EventCardElement::event() const
{
    return m_card->event();
}

bool EventCardElement::isOnline() const
{
    return m_card->isOnline();
}

void EventCardElement::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_card->setGeometry(rect());
}

EventsScreen::EventsScreen(QWidget *parent)
    : QWidget(parent), m_title(new CustomText({}, Qt::AlignCenter)), m_area(new QWidget), m_reload(new ReloadButton(this))
{
    setObjectName(QStringLiteral("events_screen"));
    m_reload->setObjectName(kReloadName);
    connect(m_reload, &tk::Pressable::clicked, this, &EventsScreen::_reload);

    m_area->setObjectName(QStringLiteral("events-area"));
    m_area->setMaximumSize(::size().toSize() - QSize(kAreaWidthLess, kAreaHeightLess));
    m_area->setMinimumHeight(m_area->maximumHeight());
    m_area->setLayout(tk::column({}));
    setLayout(tk::row({
        tk::gap(kInsetLeft),
        tk::expanded(tk::column({
            tk::gap(kInsetTop),
            m_title,
            tk::gap(kTitleGap),
            m_area,
            tk::stretch(),
        })),
        tk::gap(kInsetRight),
    }));
    m_reload->raise();
    rebuild();
    kit::onThemeChanged(this, [this] { m_title->setStyle(kit::theme(this).textTheme.titleMedium); });

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { _scrollIntoView(now); });
    watchScreen(this, m_scope, [this] { _build(); });
}

EventsScreen::~EventsScreen()
{
    // The children go before this object stops listening: focus leaving them must not reach it.
    disconnect(qApp, nullptr, this, nullptr);
}

tk::LazyGridView *EventsScreen::grid() const
{
    return m_content == Content::Events ? qobject_cast<tk::LazyGridView *>(m_shown.data()) : nullptr;
}

tk::Pressable *EventsScreen::reloadButton() const
{
    return m_reload;
}

void EventsScreen::rebuild()
{
    m_title->setStyle(kit::theme(this).textTheme.titleMedium);
    m_title->setText(kit::translate(this, kTitleKey));
}

void EventsScreen::_build()
{
    if (!m_scope)
        return; // the page lists nothing outside a root state scope
    // A refreshing value presents its earlier number or failure; only a first load is loading.
    const tk::AsyncValue<int> &total = m_scope->watch(totalAdminEventsProvider);
    total.when([this](int count) { _show(count > 0 ? Content::Events : Content::Empty, count); },
               [this](const std::exception_ptr &) { _show(Content::Error, 0); },
               [this] { _show(Content::Loading, 0); });
}

void EventsScreen::_show(Content content, int total)
{
    if (m_shown && content == m_content) {
        if (auto *events = grid())
            events->setItemCount(total);
        return;
    }
    delete m_shown.data();
    m_content = content;
    QWidget *shown = nullptr;
    switch (content) {
    case Content::Loading:
        shown = new LoadingWidget;
        break;
    case Content::Error:
        shown = new ErrorEventsWidget;
        break;
    case Content::Empty:
        shown = new EventsZeroLength;
        break;
    case Content::Events: {
        auto *events = new EventsGridView;
        events->setObjectName(QStringLiteral("events-grid"));
        tk::ProviderContainer &container = m_scope->container();
        QPointer<EventsScreen> self(this);
        events->setBuilder([&container, self](int index) -> QWidget * {
            return new EventsGridCell(container, index, [self](const EventModel &event) {
                if (self)
                    self->_onCardTap(event);
            });
        });
        events->setItemCount(total);
        shown = events;
        break;
    }
    }
    m_shown = shown;
    m_area->layout()->addWidget(shown);
    // A layout shows a new child of a visible parent only on a later turn of the event loop; the
    // state and what is on screen change together.
    shown->show();
    m_reload->raise();
}

void EventsScreen::_reload()
{
    if (m_scope)
        m_scope->invalidate(paginatedAdminEventsProvider);
}

void EventsScreen::_onCardTap(const EventModel &event)
{
    const EventCardTap tap = EventCardTap::of(event);
    switch (tap.kind) {
    case EventCardTap::Kind::tellSuspended:
        CustomSnackBar::showError(this, kit::translate(this, tap.messageKey));
        break;
    case EventCardTap::Kind::open:
        if (tk::Shell *shell = tk::Shell::of(this))
            shell->pushNamed(AppRoutesOfficial::eventScreen, QVariant::fromValue(EventIdentifier(tap.eventId)));
        break;
    }
}

// Keyboard focus on a card that lies partly outside the grid's view scrolls the grid to it.
void EventsScreen::_scrollIntoView(QWidget *focused)
{
    tk::LazyGridView *events = grid();
    if (!events || !focused || !events->viewport()->isAncestorOf(focused))
        return;
    QWidget *cell = focused;
    while (cell->parentWidget() != events->viewport())
        cell = cell->parentWidget();
    const QRect shown = events->viewport()->rect();
    const QRect at = cell->geometry();
    QScrollBar *bar = events->verticalScrollBar();
    if (at.top() < shown.top())
        bar->setValue(bar->value() + at.top() - shown.top());
    else if (at.bottom() > shown.bottom())
        bar->setValue(bar->value() + at.bottom() - shown.bottom());
}

void EventsScreen::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // The list is fetched again once the page has shown its first frame.
    if (!std::exchange(m_framed, true))
        QMetaObject::invokeMethod(this, &EventsScreen::_reload, Qt::QueuedConnection);
}

void EventsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int reach = kButtonMargin - kButtonShadow;
    m_reload->move(width() - reach - m_reload->width(), height() - reach - m_reload->height());
}
