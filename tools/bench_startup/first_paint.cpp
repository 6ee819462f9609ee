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
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_done && event->type() == QEvent::Paint && qobject_cast<QWidget *>(watched)) {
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
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};
} // namespace

void markProcessStart() { g_sinceStart.start(); }

void installFirstPaintProbe(QApplication &application)
{
    application.installEventFilter(new Probe(&application));
}
