#pragma once

#include "tk/export.h"

#include "tk/clock.h"

#include <QColor>
#include <QLabel>
#include <QMargins>
#include <QObject>
#include <QPointer>

#include <deque>

namespace tk {

class Shell;

struct TK_EXPORT MessageOptions {
    milliseconds duration{3000};
    // Width as a share of the window's width; 0 or less: the content's own width.
    double widthFactor = 0.4;
    double cornerRadius = 16;
    // Distance to the window's bottom edge.
    int bottomMargin = 10;
    // Space between the frame and the content.
    QMargins padding{16, 14, 16, 14};
    // Invalid: the theme's floating-message colour (ThemeData::snackBarBackgroundColor).
    QColor background;
};

// The default content of a floating message: one text, wrapped onto more lines when needed, in
// the theme's bodyMedium style.
class TK_EXPORT TextMessage : public QLabel {
    Q_OBJECT
public:
    explicit TextMessage(const QString &text, QWidget *parent = nullptr);
};

// The window's floating messages. They belong to the window, not to the screen that asked: a
// message outlives the screen that closed meanwhile. One is shown at a time, floating above the
// pages at the bottom centre; a message asked for while another is visible waits until that one
// has gone. Each is removed (and deleted) when its duration has passed on the tk::Clock.
class TK_EXPORT MessageHost : public QObject {
    Q_OBJECT
public:
    explicit MessageHost(Shell *shell);
    ~MessageHost() override;

    // Takes ownership of `content`.
    void show(QWidget *content, MessageOptions options = {});
    // The content of the message on show, or null.
    QWidget *current() const;
    // The frame around it (the widget that floats), or null.
    QWidget *currentFrame() const;
    int pendingCount() const { return int(m_queue.size()); }
    // Removes the message on show and every waiting one.
    void clear();

    // Places the frame again (the shell calls this when its size changes).
    void relayout();
    // Every widget the host holds (frames and waiting contents), for the shell's rebuild pass.
    QList<QWidget *> widgets() const;

signals:
    void messageShown(QWidget *content);
    void messageHidden();

private:
    struct Pending {
        QPointer<QWidget> content;
        MessageOptions options;
    };
    void showNext();
    void hideCurrent();
    void removeFrame();

    Shell *m_shell;
    std::deque<Pending> m_queue;
    QPointer<QWidget> m_frame;
    QPointer<QWidget> m_content;
    MessageOptions m_options;
    Timer m_timer;
};

} // namespace tk
