#include "tk/views/heart_beat.h"

#include "tk/shell/animation.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <cmath>
#include <numbers>

namespace tk {

namespace {

// A smooth swell of `height` that starts at `start` and lasts `length` (fractions of a beat).
double swell(double t, double start, double length, double height)
{
    if (t < start || t > start + length)
        return 0.0;
    return height * std::sin((t - start) / length * std::numbers::pi);
}

constexpr double kLubHeight = HeartBeat::kPeakScale - 1.0;
constexpr double kDubHeight = kLubHeight * 2.0 / 3.0;
constexpr double kLubStart = 0.0, kLubLength = 0.18;
constexpr double kDubStart = 0.22, kDubLength = 0.2;
// From here to the end of the second the picture rests.
constexpr double kRestFrom = kDubStart + kDubLength;

} // namespace

HeartBeat::HeartBeat(QWidget *target) : QGraphicsEffect(target), m_target(target)
{
    if (!target)
        return;
    target->setGraphicsEffect(this);
    target->installEventFilter(this);
    if (target->isVisible())
        start();
}

HeartBeat::~HeartBeat() = default;

double HeartBeat::scaleAt(milliseconds elapsed)
{
    const qint64 period = kPeriod.count();
    const double t = double(((elapsed.count() % period) + period) % period) / double(period);
    // "Lub", the stronger swell, then "dub" just after it; the rest of the second is still.
    return 1.0 + swell(t, kLubStart, kLubLength, kLubHeight) + swell(t, kDubStart, kDubLength, kDubHeight);
}

double HeartBeat::scale() const
{
    if (!m_beating || !m_begun)
        return 1.0;
    return scaleAt(milliseconds(m_start.msecsTo(Clock::current().now())));
}

QRectF HeartBeat::boundingRectFor(const QRectF &sourceRect) const
{
    // Room for the largest swell, so that it is drawn whole beyond the widget's edges.
    const double dx = sourceRect.width() * (kPeakScale - 1.0) / 2.0;
    const double dy = sourceRect.height() * (kPeakScale - 1.0) / 2.0;
    return sourceRect.adjusted(-dx, -dy, dx, dy);
}

void HeartBeat::draw(QPainter *painter)
{
    if (m_beating && !m_begun) {
        m_begun = true;
        m_start = Clock::current().now();
        scheduleNextFrame();
    }
    const double s = scale();
    m_drawnScale = s;
    if (qFuzzyCompare(s, 1.0)) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (picture.isNull())
        return;
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    const QPointF centre = bounds.center();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(centre);
    painter->scale(s, s);
    painter->translate(-centre);
    painter->drawPixmap(offset, picture);
    painter->restore();
}

bool HeartBeat::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target) {
        if (event->type() == QEvent::Show)
            start();
        else if (event->type() == QEvent::Hide)
            stop();
    }
    return QGraphicsEffect::eventFilter(watched, event);
}

void HeartBeat::start()
{
    if (m_beating)
        return;
    m_beating = true;
    m_begun = false;
    update(); // the beat begins with the frame that draws it
}

void HeartBeat::stop()
{
    m_beating = false;
    m_begun = false;
    m_frames.stop();
    if (!qFuzzyCompare(m_drawnScale, 1.0))
        update();
}

void HeartBeat::frame()
{
    if (!qFuzzyCompare(scale(), m_drawnScale))
        update();
    scheduleNextFrame();
}

void HeartBeat::scheduleNextFrame()
{
    const qint64 period = kPeriod.count();
    const qint64 phase = m_start.msecsTo(Clock::current().now()) % period;
    const auto restFrom = qint64(std::ceil(kRestFrom * double(period)));
    // During the swells, frame by frame; while resting, straight to the next beat.
    const milliseconds next = phase < restFrom ? Animation::kFrameInterval : milliseconds(period - phase);
    m_frames.start(next, [this] { frame(); });
}

QWidget *beating(QWidget *widget)
{
    if (widget)
        new HeartBeat(widget);
    return widget;
}

} // namespace tk
