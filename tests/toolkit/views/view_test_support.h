#pragma once

// Helpers shared by the scrolling views' tests: pointer and wheel input, deferred deletions and a
// paint counter.

#include <tk/clock.h>
#include <tk/views/lazy_scroll_view.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

#include <chrono>

namespace views_test {

// A widget that takes presses, as a page or a cell with controls on it does.
class PressableWidget : public QWidget {
protected:
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
};

// Widgets that leave a view are deleted on the next turn of the event loop: run those deletions.
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The indexes of the items a view holds once the ones that left it are gone.
inline std::vector<int> builtIndexes(const tk::LazyScrollView *view)
{
    flushDeletes();
    return view->builtIndexes();
}

// The page indexes a currentPageChanged spy saw.
inline QList<int> pagesSeen(const QSignalSpy &spy)
{
    QList<int> pages;
    for (const auto &arguments : spy)
        pages << arguments.at(0).toInt();
    return pages;
}

// Presses `widget` at `from`, moves by `by` in `steps` moves `stepMs` apart and releases `holdMs`
// after the last move (a pointer held still for more than 100 ms has stopped). The moves go to the
// window, which stays where it is while the content under the pointer scrolls.
inline void drag(QWidget *widget, QPoint from, QPoint by, int steps = 4, int stepMs = 10, int holdMs = 10)
{
    QWidget *window = widget->window();
    const QPoint start = window->mapFromGlobal(widget->mapToGlobal(from));
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(window, start + by * i / steps, stepMs);
    QTest::mouseRelease(window, Qt::LeftButton, {}, start + by, holdMs);
}

// Sends one wheel event to the middle of `target`; returns whether a widget took it.
inline bool wheel(QWidget *target, QPoint pixels, QPoint angle, Qt::ScrollPhase phase = Qt::NoScrollPhase,
                  quint64 timestamp = 0, Qt::KeyboardModifiers modifiers = {})
{
    const QPointF position = QRectF(target->rect()).center();
    QWheelEvent event(position, target->mapToGlobal(position), pixels, angle, Qt::NoButton, modifiers, phase, false);
    event.setTimestamp(timestamp);
    event.setAccepted(false);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

// Counts the paint events of `root` and every widget inside it (or only of those inside it).
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *root, bool withRoot = true) : m_root(root), m_withRoot(withRoot)
    {
        qApp->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && m_root) {
            auto *widget = static_cast<QWidget *>(watched);
            if ((m_withRoot && widget == m_root) || m_root->isAncestorOf(widget))
                ++count;
        }
        return false;
    }

private:
    QPointer<QWidget> m_root;
    bool m_withRoot;
};

// `view` is at rest: its paints done, ten seconds on it has scheduled no timer and painted nothing.
inline void verifyIdle(tk::ManualClock &clock, QWidget *view)
{
    QCOMPARE(clock.pendingTimers(), 0);
    QCoreApplication::processEvents();
    PaintCounter paints(view);
    clock.advance(std::chrono::seconds(10));
    QCoreApplication::processEvents();
    QCOMPARE(paints.count, 0);
    QCOMPARE(clock.pendingTimers(), 0);
}

} // namespace views_test
