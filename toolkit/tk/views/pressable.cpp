/*
 * Carries out the press rules of Pressable: mouse presses, press keys and click() all pass
 * acceptsPress() and end in emitClicked(), which holds m_clicking for the length of clicked() and
 * survives a handler that deletes the element. A mouse press is tracked in m_down and m_downInside
 * from press through move to release, and release() is the one place that clears them and calls
 * pressEnded(). When the element is disabled while focused, focusOutEvent() records where Qt moved
 * the focus, changeEvent() then parks it on an ancestor, and enabling takes it back.
 */
#include "tk/views/pressable.h"

#include "tk/clock.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>

#include <utility>

namespace tk {

Pressable::Pressable(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

Pressable::~Pressable() = default;

void Pressable::setLoading(bool loading)
{
    // Repeated calls with the same state return here, so loadingChanged() runs only on a real
    // change.
    if (loading == m_loading)
        return;
    m_loading = loading;
    // A press held when loading begins ends without a click, so pressEnded() still pairs with
    // pressStarted().
    if (loading && m_down)
        release(false);
    update();
    loadingChanged();
}

void Pressable::markChanged()
{
    // Stamped on the tk::Clock, so a manual clock in tests decides when the blocking interval is
    // over.
    m_changedAt = Clock::current().now();
}

bool Pressable::acceptsPress() const
{
    // m_clicking also refuses a press made from inside a clicked() handler, such as a nested
    // click().
    if (!isEnabled() || m_loading || m_clicking)
        return false;
    if (m_changedAt.isValid()) {
        const qint64 since = m_changedAt.msecsTo(Clock::current().now());
        // A negative gap (clock set back) does not block; with a 400 ms interval, a stamp at 1000
        // ms refuses a press at 1300 ms and accepts one at 1400 ms.
        if (since >= 0 && since < QGuiApplication::styleHints()->mouseDoubleClickInterval())
            return false;
    }
    return true;
}

void Pressable::click()
{
    if (!acceptsPress())
        return;
    // Both hooks run around a synthetic press at the centre, as for a key, so elements that show
    // the press see it too.
    pressStarted(QRectF(rect()).center());
    pressEnded();
    emitClicked();
}

bool Pressable::hitButton(const QPointF &position) const
{
    return QRectF(rect()).contains(position);
}

void Pressable::pressStarted(const QPointF &) {}

void Pressable::pressEnded() {}

void Pressable::loadingChanged() {}

bool Pressable::isPressKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_Select;
}

void Pressable::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !hitButton(event->position())) {
        // Ignored, the press goes on to the parent widget.
        event->ignore();
        return;
    }
    // Taken even when it does nothing: the element is there, only not ready.
    event->accept();
    // A second press while one is held starts nothing new.
    if (m_down || !acceptsPress())
        return;
    m_down = m_downInside = true;
    pressStarted(event->position());
    update();
}

void Pressable::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The first release cleared m_down, so the second press of a double click starts a press of
    // its own.
    mousePressEvent(event);
}

void Pressable::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_down) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const bool inside = hitButton(event->position());
    // Repaints only when the pointer crosses the hit area's edge.
    if (inside != m_downInside) {
        m_downInside = inside;
        update();
    }
}

void Pressable::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_down) {
        event->ignore();
        return;
    }
    event->accept();
    // Checked again at release, so a markChanged() made while the button was held keeps this
    // release from clicking.
    release(hitButton(event->position()) && acceptsPress());
}

void Pressable::release(bool clicks)
{
    // State is cleared before clicked() runs, so a handler sees the element at rest and nothing is
    // written after a handler deletes it.
    m_down = m_downInside = false;
    pressEnded();
    update();
    if (clicks)
        emitClicked();
}

void Pressable::emitClicked()
{
    const QPointer<Pressable> self(this);
    m_clicking = true;
    emit clicked();
    // The QPointer is null when a handler deleted the element; writing m_clicking then would touch
    // freed memory.
    if (self)
        m_clicking = false;
}

void Pressable::keyPressEvent(QKeyEvent *event)
{
    if (!isPressKey(event->key())) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // Auto-repeat is taken but never clicks.
    if (event->isAutoRepeat() || !acceptsPress())
        return;
    pressStarted(QRectF(rect()).center());
    pressEnded();
    emitClicked();
}

void Pressable::keyReleaseEvent(QKeyEvent *event)
{
    // The release of a press key is taken too, matching its press.
    if (isPressKey(event->key()))
        event->accept();
    else
        QWidget::keyReleaseEvent(event);
}

void Pressable::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void Pressable::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void Pressable::focusInEvent(QFocusEvent *event)
{
    // Only Tab and Backtab count as keyboard focus; a click or any other reason leaves it false.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
    QWidget::focusInEvent(event);
}

void Pressable::focusOutEvent(QFocusEvent *event)
{
    // Disabled with the focus: Qt has moved it on to the next control already.
    if (!isEnabled()) {
        m_focusMovedTo = QApplication::focusWidget();
        // Remembers whether the focus was the keyboard's, so takeFocusBack() restores the same
        // kind.
        m_parkedFromKeyboard = m_keyboardFocus;
    }
    m_keyboardFocus = false;
    update();
    QWidget::focusOutEvent(event);
}

void Pressable::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled()) {
            m_hovered = false;
            if (m_down)
                release(false);
            parkFocus();
        } else {
            takeFocusBack();
        }
        update();
    }
    QWidget::changeEvent(event);
}

void Pressable::parkFocus()
{
    // Cleared as it is read, so a record from one disable is never used by a later one.
    const QPointer<QWidget> movedTo = std::exchange(m_focusMovedTo, nullptr);
    // Does nothing when the focus has moved on again since focusOutEvent().
    if (!movedTo || QApplication::focusWidget() != movedTo.data())
        return;
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (ancestor->focusPolicy() != Qt::NoFocus && ancestor->isEnabled() && ancestor->isVisible()) {
            ancestor->setFocus(Qt::OtherFocusReason);
            m_focusParkedAt = ancestor;
            return;
        }
        // The search checks the window itself but stops there, never leaving it.
        if (ancestor->isWindow())
            return;
    }
}

void Pressable::takeFocusBack()
{
    const QPointer<QWidget> parkedAt = std::exchange(m_focusParkedAt, nullptr);
    // The focus comes back only while it still sits where it was parked; the Tab reason makes
    // hasKeyboardFocus() draw it again.
    if (parkedAt && QApplication::focusWidget() == parkedAt.data() && isVisible())
        setFocus(m_parkedFromKeyboard ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

} // namespace tk
