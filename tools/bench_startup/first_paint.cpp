#include "first_paint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <cstdio>

namespace {
QElapsedTimer g_sinceStart;

class Probe : public QObject {
public:
    Probe(std::function<bool(const QWidget *)> counts, QObject *parent) : QObject(parent), m_counts(std::move(counts)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_done && event->type() == QEvent::Paint) {
            const auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && (!m_counts || m_counts(widget))) {
                m_done = true;
                const double ms = double(g_sinceStart.nsecsElapsed()) / 1e6;
                // Report once the paint itself has finished.
                QTimer::singleShot(0, [ms] {
                    rusage usage{};
                    getrusage(RUSAGE_SELF, &usage);
                    std::printf("first_paint_ms=%.2f peak_rss_kb=%ld\n", ms, usage.ru_maxrss);
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(const QWidget *)> m_counts;
    bool m_done = false;
};
} // namespace

void markProcessStart() { g_sinceStart.start(); }

void installFirstPaintProbe(QApplication &application, std::function<bool(const QWidget *)> counts)
{
    application.installEventFilter(new Probe(std::move(counts), &application));
}
