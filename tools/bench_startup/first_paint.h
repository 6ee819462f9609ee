#pragma once

#include <functional>

class QApplication;
class QWidget;

// Records the time from markProcessStart() (call it first thing in main) to the first paint of a
// widget that `counts` accepts (any widget when empty), prints
// "first_paint_ms=<ms> peak_rss_kb=<kb>" once that paint has finished and quits the application.
void installFirstPaintProbe(QApplication &application, std::function<bool(const QWidget *)> counts = {});
void markProcessStart();
