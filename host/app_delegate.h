#pragma once

#include <QObject>

// Answers the application-level questions of the windowing system.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Closing the main window quits the application.
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
    // Window-state restoration is declared secure. Only macOS asks; the host restores nothing.
    bool applicationSupportsSecureRestorableState() const { return true; }

    // Applies the answers to the running application.
    void install();
};
