#pragma once

#include <QApplication>

#include <functional>

// The application of a start-up benchmark program. It measures from markProcessStart() (call it
// first thing in main) to the end of the first frame that paints a widget `counts` accepts (any
// widget when empty): the frame ends when the event in which that paint happened has been handled
// (the whole window is drawn and flushed by then). It then prints
// "first_paint_ms=<ms> peak_rss_kb=<kb>" and ends the process at once, so that nothing after the
// frame (the work the console leaves for after its first frame, the teardown) is counted by
// someone who times the whole process from outside.
class ProbedApplication : public QApplication {
public:
    ProbedApplication(int &argc, char **argv, std::function<bool(const QWidget *)> counts = {});

    bool notify(QObject *receiver, QEvent *event) override;

private:
    std::function<bool(const QWidget *)> m_counts;
    int m_depth = 0;
    bool m_painted = false;
};

void markProcessStart();
