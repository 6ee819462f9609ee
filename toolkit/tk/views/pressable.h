#pragma once

#include "tk/export.h"

#include <QDateTime>
#include <QPointF>
#include <QPointer>
#include <QWidget>

namespace tk {

// The input rules that every pressable element shares, so that an element only paints:
//
// - Mouse: the left button pressed inside (hitButton()) and released inside clicks; a release
//   elsewhere cancels, and so does a drag that scrolls the view instead (the drag sends a release
//   far outside). A press outside the hit area goes on to what lies under the element. The second
//   press of a double click counts as a press of its own.
// - Keyboard: Enter, Return or Space, pressed while the element has the focus, clicks once; a
//   key's auto-repeat never clicks (and is taken, so that it reaches no dialog or page behind).
// - A press does nothing while the element is disabled (QWidget's enabled state: it then takes no
//   focus and lets the mouse through to what lies under it), while it is loading, while its
//   clicked() is being handled, and within the double-click interval after markChanged().
// - The focus: Tab and a click by default (Qt::StrongFocus); an element sets its own policy (one
//   that a click does not focus, Qt::TabFocus, keeps the focus where the keys were). An
//   element disabled while it has the focus hands it to its nearest ancestor that takes the focus
//   (the page), not to the next control, where a second Enter would act; enabled again, it takes
//   the focus back unless it has moved meanwhile.
//
// clicked() is emitted on the user-interface thread from the event that completes the press; a
// handler may delete the element.
class TK_EXPORT Pressable : public QWidget {
    Q_OBJECT
public:
    explicit Pressable(QWidget *parent = nullptr);
    ~Pressable() override;

    // Loading: the element's action is at work; it looks enabled but takes no press.
    bool isLoading() const { return m_loading; }
    void setLoading(bool loading);

    // The element does something else from now on (another label, another action): presses in the
    // double-click interval that follows do nothing, so that the second click of a double click
    // (or a second Enter) never reaches what the first one made of it.
    void markChanged();
    // Whether a press now would click.
    bool acceptsPress() const;
    // Clicks as a press and a release would, when the element accepts a press now.
    void click();

    // What the element may draw: the left button held on it (and still over it), the pointer over
    // it, and the focus when it is the keyboard's: it came by Tab or Backtab, or the element takes
    // no focus from a click (its policy lacks Qt::ClickFocus), so that the focus it holds was put
    // there for the keys (a dialog that opens with its keys on it, the focus given back after a
    // dialog closes). A focus that a click gave is not drawn.
    bool isDown() const { return m_down && m_downInside; }
    bool isHovered() const { return m_hovered; }
    bool hasKeyboardFocus() const { return hasFocus() && (m_keyboardFocus || !(focusPolicy() & Qt::ClickFocus)); }

signals:
    void clicked();

protected:
    // Where a press counts; the whole widget unless an element says otherwise.
    virtual bool hitButton(const QPointF &position) const;
    // A press went down at `position` (the centre for a key), and the press ended, clicked or not:
    // for elements that show the press itself (a ripple). Both do nothing here.
    virtual void pressStarted(const QPointF &position);
    virtual void pressEnded();
    // After setLoading() changed the state.
    virtual void loadingChanged();

    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    static bool isPressKey(int key);
    void release(bool clicks);
    void emitClicked();
    void parkFocus();
    void takeFocusBack();

    bool m_loading = false;
    bool m_clicking = false;
    bool m_down = false;
    bool m_downInside = false;
    bool m_hovered = false;
    bool m_keyboardFocus = false;
    // Where the focus went, and was put aside, when the element was disabled while it had it.
    QPointer<QWidget> m_focusMovedTo;
    QPointer<QWidget> m_focusParkedAt;
    bool m_parkedFromKeyboard = false;
    QDateTime m_changedAt;
};

} // namespace tk
