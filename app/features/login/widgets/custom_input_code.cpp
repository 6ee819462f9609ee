/*
 * A row of kLength code cells that shows and edits the text of a QLineEdit it never displays. Each
 * edit goes through the controller's setText(); the controller's textChanged signal then calls
 * _textChanged(), which updates the shown copy, fades in the changed characters and restarts the
 * caret. Keys, input-method commits and pastes append to the code or replace it, always cut to
 * kLength characters; Backspace drops the last character and Enter emits submitted(). Without a
 * controller the cells show nothing and ignore input.
 */
#include "features/login/widgets/custom_input_code.h"

#include "widget/field_border.h"
#include "widget/kit_context.h"
#include "widget/text_caret.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kCaretWidth = TextCaret::kWidth;
constexpr double kCaretHeight = 24;

// Text that a key or an input method hands in: nothing of it a control character.
bool isTypedText(const QString &text)
{
    return !text.isEmpty() && std::none_of(text.begin(), text.end(), [](QChar c) {
        // A single control character, such as the text that Tab or Escape carries, rejects the
        // whole string.
        return c.category() == QChar::Other_Control;
    });
}

} // namespace

CustomInputCode::CustomInputCode(QLineEdit *controller, QWidget *parent) : QWidget(parent), _controller(controller)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (_controller) {
        // The starting text is shown at once, with no fade.
        _shown = _controller->text().left(kLength);
        connect(_controller, &QLineEdit::textChanged, this, &CustomInputCode::_textChanged);
    }
    kit::onThemeChanged(this, [this] { update(); });
    // In the middle of the first empty cell; none once every cell holds a character.
    _caret = new TextCaret(this, [this] {
        if (_shown.size() >= kLength)
            return QRect();
        const QPointF centre = cellRect(int(_shown.size())).center();
        return QRectF(centre.x() - kCaretWidth / 2, centre.y() - kCaretHeight / 2, kCaretWidth, kCaretHeight)
            .toRect();
    });
}

QSize CustomInputCode::sizeHint() const
{
    // The natural width leaves 12 px between cells, and cellRect() then gives exactly 12.
    return {kLength * kCellSide + (kLength - 1) * 12, kCellSide};
}

QSize CustomInputCode::minimumSizeHint() const
{
    return {kLength * kCellSide, kCellSide};
}

QRectF CustomInputCode::cellRect(int index) const
{
    // The first cell at the leading edge, the last at the trailing one, equal room between; on
    // whole pixels, so that the outlines stay sharp.
    const double between = double(width() - kLength * kCellSide) / (kLength - 1);
    // Example: at the natural width, between = (kLength − 1) × 12 / (kLength − 1) = 12. A widget
    // narrower than its minimum size clamps between to 0, so the cells touch and the last ones run
    // past the edge.
    const double x = std::round(index * (kCellSide + std::max(0.0, between)));
    return {x, 0, double(kCellSide), double(kCellSide)};
}

void CustomInputCode::_textChanged(const QString &text)
{
    const QString next = text.left(kLength);
    // Cells whose character is new fade in; the ones before keep what they show.
    int firstNew = 0;
    // The length of the part both texts share. Example: "AB3" becoming "AB4X" gives firstNew = 2,
    // so cells 2 and 3 fade in.
    while (firstNew < next.size() && firstNew < _shown.size() && next[firstNew] == _shown[firstNew])
        ++firstNew;
    _shown = next;
    if (firstNew < next.size()) {
        _fadingFrom = firstNew;
        _fadeAnimation.start(
            kFadeIn,
            [this](double progress) {
                _fade = progress;
                update();
            },
            [this] { _fadingFrom = kLength; }, QEasingCurve(QEasingCurve::Linear));
    } else {
        // A deletion or an unchanged text stops any fade that is running and shows every character
        // fully.
        _fadeAnimation.stop();
        _fadingFrom = kLength;
        _fade = 1;
    }
    update();
    _caret->restart();
}

void CustomInputCode::_append(const QString &typed)
{
    if (!_controller || !isTypedText(typed))
        return;
    // Typing into a full code changes nothing, since the extra characters are cut off.
    _controller->setText((_controller->text() + typed).left(kLength));
}

void CustomInputCode::_paste()
{
    if (!_controller)
        return;
    // A code copied from a message often comes with blanks or a line break around it.
    const QString pasted = QGuiApplication::clipboard()->text().trimmed();
    // A paste replaces the whole code rather than appending to it; an empty or all-blank clipboard
    // changes nothing.
    if (!pasted.isEmpty())
        _controller->setText(pasted.left(kLength));
}

void CustomInputCode::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste)) {
        _paste();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Backspace:
        if (_controller) {
            // Trimming to kLength before chopping also drops any longer hidden tail of the
            // controller's text.
            QString kept = _controller->text().left(kLength);
            kept.chop(1);
            _controller->setText(kept);
        }
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Once for a key held down: its auto-repeat would sign in again.
        if (!event->isAutoRepeat())
            emit submitted();
        return;
    default:
        break;
    }
    // Ctrl and Meta combinations go to the base class rather than being typed into the code.
    if (!(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) && isTypedText(event->text())) {
        _append(event->text());
        return;
    }
    QWidget::keyPressEvent(event);
}

void CustomInputCode::inputMethodEvent(QInputMethodEvent *event)
{
    // Only the committed text counts; pre-edit text is never shown in the cells.
    _append(event->commitString());
    event->accept();
}

QVariant CustomInputCode::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        // Once the code is full, the input method's cursor stays on the last cell.
        return cellRect(std::min<int>(int(_shown.size()), kLength - 1)).toRect();
    case Qt::ImSurroundingText:
        return _shown;
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
        return int(_shown.size());
    default:
        return QWidget::inputMethodQuery(query);
    }
}

void CustomInputCode::mousePressEvent(QMouseEvent *event)
{
    // A click only takes the focus; it never moves the insertion point, which is always at the
    // end.
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void CustomInputCode::paintEvent(QPaintEvent *)
{
    const tk::ThemeData &theme = kit::theme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    tk::TextStyle style = theme.textTheme.titleMedium;
    painter.setFont(style.font());
    for (int i = 0; i < kLength; ++i) {
        const QRectF cell = cellRect(i);
        QPainterPath shape;
        // Insetting by half a pixel puts the 1 px outline on whole pixels, so it stays sharp.
        shape.addRoundedRect(cell.adjusted(0.5, 0.5, -0.5, -0.5), kCellRadius, kCellRadius);
        painter.fillPath(shape, theme.inputFillColor);
        painter.setPen(QPen(kit::fieldOutlineColor(), 1));
        painter.drawPath(shape);
        if (i < _shown.size()) {
            QColor ink = style.color;
            // Characters from _fadingFrom on are drawn with their alpha scaled by the fade
            // progress.
            if (i >= _fadingFrom)
                ink.setAlphaF(float(ink.alphaF() * _fade));
            painter.setPen(ink);
            painter.drawText(cell, Qt::AlignCenter, QString(_shown[i]));
        }
    }
}
