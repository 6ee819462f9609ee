#include "tk/shell/drag_scrolling.h"

#include "tk/clock.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPointingDevice>
#include <QScrollBar>
#include <QTextEdit>

#include <cmath>
#include <optional>
#include <vector>

namespace tk {

namespace {

constexpr const char *kDevicesProperty = "tkDragScrollDevices";
// Fling after a drag: starts at the drag's speed and slows down by this factor every frame.
constexpr double kFlingFriction = 0.95;
constexpr double kMinFlingSpeed = 0.05; // pixels per millisecond
constexpr milliseconds kFlingFrame{16};
// A pointer that rested this long before the release had stopped: no fling, no flick.
constexpr qint64 kStaleVelocityMs = 100;

bool isEditableText(const QAbstractScrollArea *area)
{
    if (const auto *edit = qobject_cast<const QTextEdit *>(area))
        return !edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(area))
        return !edit->isReadOnly();
    return false;
}

DragDevice kindOf(const QPointingDevice *device)
{
    if (!device)
        return DragDevice::Unknown;
    switch (device->type()) {
    case QInputDevice::DeviceType::Mouse:
        return DragDevice::Mouse;
    case QInputDevice::DeviceType::TouchScreen:
        return DragDevice::Touch;
    case QInputDevice::DeviceType::TouchPad:
        return DragDevice::Trackpad;
    case QInputDevice::DeviceType::Stylus:
    case QInputDevice::DeviceType::Airbrush:
        return DragDevice::Stylus;
    default:
        return DragDevice::Unknown;
    }
}

bool canScrollAlong(const QAbstractScrollArea *area, Qt::Orientation axis)
{
    const QScrollBar *bar = axis == Qt::Horizontal ? area->horizontalScrollBar() : area->verticalScrollBar();
    return bar->maximum() > bar->minimum();
}

bool canScroll(const QAbstractScrollArea *area)
{
    return canScrollAlong(area, Qt::Horizontal) || canScrollAlong(area, Qt::Vertical);
}

// The drag-scrollable views (for that kind of device) whose viewports hold `widget`, innermost first.
std::vector<QPointer<QAbstractScrollArea>> areasFor(QWidget *widget, DragDevice kind)
{
    std::vector<QPointer<QAbstractScrollArea>> areas;
    for (QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        // A press on a scroll bar (or any slider) moves it: no view around it scrolls.
        if (qobject_cast<QAbstractSlider *>(w))
            return {};
        auto *area = qobject_cast<QAbstractScrollArea *>(w->parentWidget());
        // A drag that starts in editable text selects it: no view around it scrolls.
        if (area && area->viewport() == w && isEditableText(area))
            break;
        if (area && area->viewport() == w && (area->property(kDevicesProperty).toInt() & int(kind)))
            areas.emplace_back(area);
    }
    return areas;
}

// The view a drag that set out along `axis` scrolls: the innermost one that can scroll that way,
// else the innermost one that can scroll at all.
QAbstractScrollArea *areaForDrag(const std::vector<QPointer<QAbstractScrollArea>> &areas, Qt::Orientation axis)
{
    for (const auto &area : areas)
        if (area && canScrollAlong(area, axis))
            return area;
    for (const auto &area : areas)
        if (area && canScroll(area))
            return area;
    return nullptr;
}

// Watches mouse input application-wide (touch and stylus input that no view takes arrive as mouse
// events too): a press inside a drag-scrollable view followed by a move past the drag distance
// scrolls the view with the pointer instead of reaching the widget under it; the release then
// flings the view on, slowing down, on the tk::Clock.
class DragScrollFilter final : public QObject {
public:
    static DragScrollFilter &instance()
    {
        static QPointer<DragScrollFilter> filter;
        if (!filter) {
            filter = new DragScrollFilter(qApp);
            qApp->installEventFilter(filter);
        }
        return *filter;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            return press(watched, static_cast<QMouseEvent *>(event));
        case QEvent::MouseMove:
            return move(static_cast<QMouseEvent *>(event));
        case QEvent::MouseButtonRelease:
            return release(static_cast<QMouseEvent *>(event));
        default:
            return false;
        }
    }

private:
    using QObject::QObject;

    struct Drag {
        std::vector<QPointer<QAbstractScrollArea>> candidates; // innermost first
        QPointer<QAbstractScrollArea> area; // chosen once the drag sets out
        QPointer<QWidget> pressed;
        QPointF start;
        QPoint startValue;
        QPointF last;
        quint64 lastTime = 0;
        QPointF velocity; // pixels per millisecond, in the pointer's direction
        bool dragging = false;
    };

    bool press(QObject *watched, QMouseEvent *event)
    {
        if (m_replaying || !watched->isWidgetType() || event->button() != Qt::LeftButton)
            return false;
        // The same press travels up to the parents when a widget ignores it: look at it once.
        if (m_drag && m_drag->start == event->globalPosition() && m_drag->lastTime == event->timestamp())
            return false;
        m_fling.stop();
        m_drag.reset();
        auto candidates = areasFor(static_cast<QWidget *>(watched), kindOf(event->pointingDevice()));
        if (candidates.empty())
            return false;
        m_drag = Drag{std::move(candidates), {}, static_cast<QWidget *>(watched), event->globalPosition(), {},
                      event->globalPosition(), event->timestamp(), {}, false};
        return false;
    }

    bool move(QMouseEvent *event)
    {
        if (m_replaying || !m_drag)
            return false;
        if (!(event->buttons() & Qt::LeftButton)) {
            // The release went elsewhere (another window took the pointer): end the drag here.
            if (m_drag->dragging)
                return finish(event->timestamp());
            return false;
        }
        const QPointF delta = event->globalPosition() - m_drag->start;
        if (!m_drag->dragging) {
            if (delta.manhattanLength() < QApplication::startDragDistance())
                return false;
            const Qt::Orientation axis = std::abs(delta.x()) > std::abs(delta.y()) ? Qt::Horizontal : Qt::Vertical;
            QAbstractScrollArea *area = areaForDrag(m_drag->candidates, axis);
            if (!area) {
                m_drag.reset();
                return false;
            }
            m_drag->area = area;
            m_drag->startValue = QPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
            m_drag->dragging = true;
            cancelPress();
            DragScrollEvent started(DragScrollEvent::Started, {});
            QApplication::sendEvent(area, &started);
        }
        if (!m_drag || !m_drag->area) {
            m_drag.reset();
            return true;
        }
        const qint64 dt = qint64(event->timestamp()) - qint64(m_drag->lastTime);
        if (dt > 0) {
            const QPointF step = (event->globalPosition() - m_drag->last) / double(dt);
            m_drag->velocity = m_drag->velocity * 0.2 + step * 0.8;
        }
        m_drag->last = event->globalPosition();
        m_drag->lastTime = event->timestamp();
        QAbstractScrollArea *area = m_drag->area;
        area->horizontalScrollBar()->setValue(m_drag->startValue.x() - int(std::lround(delta.x())));
        area->verticalScrollBar()->setValue(m_drag->startValue.y() - int(std::lround(delta.y())));
        return true;
    }

    bool release(QMouseEvent *event)
    {
        if (m_replaying || !m_drag || event->button() != Qt::LeftButton)
            return false;
        if (!m_drag->dragging) {
            m_drag.reset();
            return false;
        }
        return finish(event->timestamp());
    }

    // The end of a drag: the view may settle by itself, else it flings on.
    bool finish(quint64 timestamp)
    {
        const Drag drag = *m_drag;
        m_drag.reset();
        QPointF velocity = drag.velocity;
        if (qint64(timestamp) - qint64(drag.lastTime) > kStaleVelocityMs)
            velocity = {};
        if (!drag.area)
            return true;
        DragScrollEvent finished(DragScrollEvent::Finished, velocity);
        finished.ignore();
        QApplication::sendEvent(drag.area, &finished);
        if (!finished.isAccepted() && drag.area && std::hypot(velocity.x(), velocity.y()) >= kMinFlingSpeed)
            fling(drag.area, velocity);
        return true;
    }

    // The widget under the press saw the press but must not act on it: it gets a release far
    // outside itself, which buttons and item views take as "cancelled".
    void cancelPress()
    {
        QWidget *pressed = m_drag->pressed;
        if (!pressed)
            return;
        const QPointF outside(-1e6, -1e6);
        QMouseEvent cancel(QEvent::MouseButtonRelease, outside, pressed->mapToGlobal(outside), Qt::LeftButton,
                           Qt::NoButton, Qt::NoModifier);
        m_replaying = true;
        QApplication::sendEvent(pressed, &cancel);
        m_replaying = false;
    }

    void fling(QAbstractScrollArea *area, QPointF velocity)
    {
        m_flingArea = area;
        m_flingVelocity = velocity;
        m_flingPosition = QPointF(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
        m_fling.start(kFlingFrame, [this] { flingFrame(); });
    }

    void flingFrame()
    {
        QAbstractScrollArea *area = m_flingArea;
        if (!area)
            return;
        m_flingPosition -= m_flingVelocity * double(kFlingFrame.count());
        QScrollBar *h = area->horizontalScrollBar();
        QScrollBar *v = area->verticalScrollBar();
        h->setValue(int(std::lround(m_flingPosition.x())));
        v->setValue(int(std::lround(m_flingPosition.y())));
        // Clamp at the ends: a view that hits its end stops there.
        m_flingPosition = QPointF(std::clamp(m_flingPosition.x(), double(h->minimum()), double(h->maximum())),
                                  std::clamp(m_flingPosition.y(), double(v->minimum()), double(v->maximum())));
        m_flingVelocity *= kFlingFriction;
        const bool atEnd = (m_flingPosition.x() == h->minimum() || m_flingPosition.x() == h->maximum())
            && (m_flingPosition.y() == v->minimum() || m_flingPosition.y() == v->maximum());
        if (std::hypot(m_flingVelocity.x(), m_flingVelocity.y()) >= kMinFlingSpeed / 5 && !atEnd)
            m_fling.start(kFlingFrame, [this] { flingFrame(); });
    }

    std::optional<Drag> m_drag;
    bool m_replaying = false;
    Timer m_fling;
    QPointer<QAbstractScrollArea> m_flingArea;
    QPointF m_flingVelocity;
    QPointF m_flingPosition;
};

} // namespace

bool enableDragScrolling(QAbstractScrollArea *area, int devices)
{
    devices &= kAllDragDevices;
    if (!area || devices == 0 || isEditableText(area))
        return false;
    area->setProperty(kDevicesProperty, area->property(kDevicesProperty).toInt() | devices);
    DragScrollFilter::instance();
    return true;
}

bool isDragScrollingEnabled(const QAbstractScrollArea *area)
{
    return area && area->property(kDevicesProperty).toInt() != 0;
}

DragScrollEvent::DragScrollEvent(Phase phase, QPointF velocity)
    : QEvent(eventType()), m_phase(phase), m_velocity(velocity)
{
}

QEvent::Type DragScrollEvent::eventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

} // namespace tk
