/*
 * Drives Animation on the tk Clock. start records the start time and arms a Timer for at most one
 * frame. Each tick arms the next frame before stepping with the eased progress. finish clears both
 * callbacks before running a last step with 1 and then done.
 */
#include "tk/shell/animation.h"

#include <QPointF>

#include <algorithm>

namespace tk {

QEasingCurve curves::easeIn()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(1.0, 1.0), QPointF(1.0, 1.0));
    return curve;
}

void Animation::start(milliseconds duration, Step step, Done done, QEasingCurve curve)
{
    stop();
    // A negative duration is clamped to 0 and so ends at once through finish.
    m_duration = std::max(duration, milliseconds(0));
    m_step = std::move(step);
    m_done = std::move(done);
    m_curve = std::move(curve);
    m_start = Clock::current().now();
    if (m_duration.count() == 0) {
        finish();
        return;
    }
    // A duration shorter than a frame, say 10 ms, arms the timer for 10 ms, so the first tick
    // finds remaining ≤ 0 and finishes.
    m_timer.start(std::min(kFrameInterval, m_duration), [this] { tick(); });
}

void Animation::stop()
{
    m_timer.stop();
}

void Animation::finish()
{
    m_timer.stop();
    // The callbacks may destroy or restart this animation: run copies.
    const Step step = std::exchange(m_step, {});
    const Done done = std::exchange(m_done, {});
    if (step)
        step(1.0);
    if (done)
        done();
}

void Animation::tick()
{
    const qint64 elapsed = m_start.msecsTo(Clock::current().now());
    const qint64 remaining = m_duration.count() - elapsed;
    if (remaining <= 0) {
        finish();
        return;
    }
    // The next frame first, so that a step may stop the animation.
    m_timer.start(std::min(kFrameInterval, milliseconds(remaining)), [this] { tick(); });
    const Step step = m_step;
    if (step)
        step(m_curve.valueForProgress(double(elapsed) / double(m_duration.count())));
}

} // namespace tk
