#pragma once

#include "tk/export.h"

#include "tk/clock.h"

#include <QDateTime>
#include <QEasingCurve>

#include <functional>

namespace tk {

namespace curves {
// The standard ease-in: the cubic Bézier curve with the control points (0.42, 0) and (1, 1), as
// CSS's "ease-in". It starts slowly and speeds up to the end (a third of the way at half the time;
// not QEasingCurve::InCubic, which is t³ and reaches an eighth there).
TK_EXPORT QEasingCurve easeIn();
} // namespace curves

// A value that runs from 0 to 1 over a duration, on the current tk::Clock: a frame every 16 ms
// while it runs and no timer at all when it does not. Under a ManualClock it moves only when the
// clock is advanced, and advancing by the whole duration always ends it. The step callback gets
// the eased progress; the last call is always with 1, then `done` runs.
class TK_EXPORT Animation {
public:
    static constexpr milliseconds kFrameInterval{16};

    using Step = std::function<void(double progress)>;
    using Done = std::function<void()>;

    Animation() = default;
    Animation(const Animation &) = delete;
    Animation &operator=(const Animation &) = delete;

    // Starts again from 0 (a running animation is stopped first without its `done`). A duration
    // of 0 steps to 1 and ends at once.
    void start(milliseconds duration, Step step, Done done = {},
               QEasingCurve curve = QEasingCurve(QEasingCurve::InOutCubic));
    // Stops without a further step or `done`.
    void stop();
    // Jumps to the end: a last step with 1, then `done`.
    void finish();

    bool isRunning() const { return m_timer.isActive(); }

private:
    void tick();

    Timer m_timer;
    QDateTime m_start;
    milliseconds m_duration{0};
    QEasingCurve m_curve;
    Step m_step;
    Done m_done;
};

} // namespace tk
