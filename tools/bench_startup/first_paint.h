#pragma once

class QApplication;

// Records the time from construction (call it first thing in main) to the first paint of any
// widget, prints "first_paint_ms=<ms> peak_rss_kb=<kb>" and quits the application.
void installFirstPaintProbe(QApplication &application);
void markProcessStart();
