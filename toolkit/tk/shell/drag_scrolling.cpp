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

namespace tk {

namespace {

constexpr const char *kDevicesProperty = "tkDragScrollDevices";
// Fling after a drag: starts at the drag's speed and slows down by this factor every frame.
constexpr double kFlingFriction = 0.95;
constexpr double kMinFlingSpeed = 0.05; // pixels per millisecond
constexpr milliseconds kFlingFrame{16};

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

bool canScroll(const QAbstractScrollArea *area)
{
    return area->horizontalScrollBar()->maximum() > area->horizontalScrollBar()->minimum()
        || area->verticalScrollBar()->maximum() > area->verticalScrollBar()->minimum();
}

// The innermost drag-scrollable view whose viewport holds `widget`, for that kind of device.
QAbstractScrollArea *areaFor(QWidget *widget, DragDevice kind)
{
    for (QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(w->parentWidget());
        if (!area || area->viewport() != w)
            continue;
        if ((area->property(kDevicesProperty).toInt() & int(kind)) && canScroll(area))
            return area;
    }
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
        QPointer<QAbstractScrollArea> area;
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
        QAbstractScrollArea *area = areaFor(static_cast<QWidget *>(watched), kindOf(event->pointingDevice()));
        if (!area)
            return false;
        m_drag = Drag{area, static_cast<QWidget *>(watched), event->globalPosition(),
                      QPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()),
                      event->globalPosition(), event->timestamp(), {}, false};
        return false;
    }

    bool move(QMouseEvent *event)
    {
        if (m_replaying || !m_drag || !(event->buttons() & Qt::LeftButton))
            return false;
        if (!m_drag->area) {
            m_drag.reset();
            return false;
        }
        const QPointF delta = event->globalPosition() - m_drag->start;
        if (!m_drag->dragging) {
            if (delta.manhattanLength() < QApplication::startDragDistance())
                return false;
            m_drag->dragging = true;
            cancelPress();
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
        const Drag drag = *m_drag;
        m_drag.reset();
        if (!drag.dragging)
            return false;
        if (drag.area && std::hypot(drag.velocity.x(), drag.velocity.y()) >= kMinFlingSpeed)
            fling(drag.area, drag.velocity);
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

} // namespace tk
