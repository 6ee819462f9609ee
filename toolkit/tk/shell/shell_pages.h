#pragma once

#include "tk/export.h"

// The shell's own widgets: the page that hosts a route (a screen or a dialog over a barrier), the
// overlay layer and the application-wide event filter. Used by shell.cpp only.

#include "tk/shell/animation.h"
#include "tk/shell/route.h"
#include "tk/shell/shell.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace tk::detail {

// One route on the stack. Fills the shell; during a transition it is shifted sideways by a share
// of the shell's width.
class TK_EXPORT RoutePage : public QWidget {
    Q_OBJECT
public:
    RoutePage(Shell *shell, RouteSettings settings);

    const RouteSettings &settings() const { return m_settings; }
    virtual QWidget *content() const = 0;
    virtual bool isDialog() const = 0;

    double offset() const { return m_offset; }
    void setOffset(double offset);
    Animation &transition() { return m_transition; }
    // Still sliding in: the page under it shows through.
    bool sliding = false;
    QPointer<QWidget> previousFocus;

protected:
    bool focusNextPrevChild(bool next) override;

    Shell *m_shell;

private:
    RouteSettings m_settings;
    double m_offset = 0;
    Animation m_transition;
};

class TK_EXPORT ScreenPage final : public RoutePage {
    Q_OBJECT
public:
    ScreenPage(Shell *shell, RouteSettings settings, QWidget *screen);
    QWidget *content() const override { return m_screen; }
    bool isDialog() const override { return false; }

private:
    QPointer<QWidget> m_screen;
};

// The rounded panel that holds a dialog's content.
class TK_EXPORT DialogFrame final : public QWidget {
    Q_OBJECT
public:
    DialogFrame(QWidget *content, const DialogOptions &options, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DialogOptions m_options;
};

class TK_EXPORT DialogPage final : public RoutePage {
    Q_OBJECT
public:
    DialogPage(Shell *shell, QWidget *content, DialogOptions options);
    QWidget *content() const override { return m_content; }
    bool isDialog() const override { return true; }
    QWidget *frame() const { return m_frame; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void dismiss();
    void placeFrame();

    DialogOptions m_options;
    QPointer<QWidget> m_content;
    DialogFrame *m_frame;
    bool m_pressedOutside = false;
};

// Black at 90 % over the whole window, with the caller's content in its centre.
class TK_EXPORT OverlayLayer final : public QWidget {
    Q_OBJECT
public:
    OverlayLayer(Shell *shell, QWidget *content);
    QWidget *content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QWidget> m_content;
};

// Installed on the application while the shell lives: turns on drag scrolling for scrollable
// views placed in the shell, swallows input to the window while an overlay is up, and the second
// click of a double click when the route stack changed since its first.
class TK_EXPORT ShellEventFilter final : public QObject {
    Q_OBJECT
public:
    explicit ShellEventFilter(Shell *shell);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Shell *m_shell;
    // The route stack's changes at the last press that began a click.
    quint64 m_stackAtPress = 0;
};

} // namespace tk::detail
