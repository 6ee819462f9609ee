#include "first_paint.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <QWidget>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace {
QElapsedTimer g_sinceStart;
}

void markProcessStart() { g_sinceStart.start(); }

ProbedApplication::ProbedApplication(int &argc, char **argv, std::function<bool(const QWidget *)> counts)
    : QApplication(argc, argv), m_counts(std::move(counts))
{
}

bool ProbedApplication::notify(QObject *receiver, QEvent *event)
{
    // Events of objects that live on other threads (the network's, the box writer's) are delivered
    // there, at the same time: only this thread's own nesting counts, and only it paints.
    if (QThread::currentThread() != thread())
        return QApplication::notify(receiver, event);
    if (!m_painted && event->type() == QEvent::Paint) {
        const auto *widget = qobject_cast<QWidget *>(receiver);
        m_painted = widget && (!m_counts || m_counts(widget));
    }
    ++m_depth;
    const bool handled = QApplication::notify(receiver, event);
    --m_depth;
    if (m_painted && m_depth == 0) {
        const double ms = double(g_sinceStart.nsecsElapsed()) / 1e6;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("first_paint_ms=%.2f peak_rss_kb=%ld\n", ms, usage.ru_maxrss);
        std::fflush(stdout);
        _exit(0);
    }
    return handled;
}
