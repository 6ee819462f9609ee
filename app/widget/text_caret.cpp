#include "widget/text_caret.h"

#include "widget/kit_context.h"

#include <QApplication>
#include <QEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyleHints>

namespace {

// A line edit reports the box of its cursor 5 pixels wider on the left than the cursor itself
// (room that it repaints around it).
constexpr int kLineEditCaretInset = 5;

// An input method's way of saying that the cursor is not to be shown: a cursor attribute of length
// 0. Qt's fields keep to it until the next input method event says otherwise.
QInputMethodEvent::Attribute hiddenCursorAt(int position)
{
    return {QInputMethodEvent::Cursor, position, 0};
}

QRect barAt(int x, int top, int height)
{
    return {x - TextCaret::kWidth / 2, top, TextCaret::kWidth, height};
}

} // namespace

// The layer over the field's text on which the bar is drawn: as large as the surface, transparent
// and without input, above everything else the surface holds.
class TextCaret::Layer : public QWidget {
public:
    Layer(TextCaret *caret, QWidget *surface) : QWidget(surface), m_caret(caret)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(surface->rect());
        raise();
        show();
    }

    TextCaret *m_caret;

protected:
    void moveEvent(QMoveEvent *) override
    {
        // A scrolling viewport moves its children along with its contents.
        if (pos() != QPoint())
            move(0, 0);
    }

    void paintEvent(QPaintEvent *) override
    {
        const QRect box = m_caret->m_on && m_caret->isActive() ? m_caret->m_where() : QRect();
        m_caret->m_drawn = box;
        if (box.isEmpty())
            return;
        QPainter(this).fillRect(box, m_caret->colour());
    }
};

TextCaret *TextCaret::attach(QLineEdit *field, QColor colour)
{
    auto *caret = new TextCaret(
        field, field,
        [field] {
            const QRect box = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            return barAt(box.left() + kLineEditCaretInset, box.top(), box.height());
        },
        [field] { return !field->isReadOnly(); }, std::move(colour));
    caret->hideQtCursor();
    connect(field, &QLineEdit::cursorPositionChanged, caret, &TextCaret::restart);
    connect(field, &QLineEdit::textChanged, caret, &TextCaret::restart);
    connect(field, &QLineEdit::selectionChanged, caret, &TextCaret::restart);
    return caret;
}

TextCaret *TextCaret::attach(QPlainTextEdit *field, QColor colour)
{
    auto *caret = new TextCaret(
        field, field->viewport(),
        [field] {
            const QRect box = field->cursorRect();
            return barAt(box.left(), box.top(), box.height());
        },
        [field] { return !field->isReadOnly(); }, std::move(colour));
    caret->hideQtCursor();
    connect(field, &QPlainTextEdit::cursorPositionChanged, caret, &TextCaret::restart);
    connect(field, &QPlainTextEdit::textChanged, caret, &TextCaret::restart);
    connect(field, &QPlainTextEdit::selectionChanged, caret, &TextCaret::restart);
    return caret;
}

TextCaret::TextCaret(QWidget *field, std::function<QRect()> where, QColor colour)
    : TextCaret(field, field, std::move(where), [] { return true; }, std::move(colour))
{
}

TextCaret::TextCaret(QWidget *field, QWidget *surface, std::function<QRect()> where, std::function<bool()> editable,
                     QColor colour)
    : QObject(field), m_field(field), m_surface(surface), m_where(std::move(where)), m_editable(std::move(editable)),
      m_colour(std::move(colour))
{
    m_layer = new Layer(this, surface);
    field->installEventFilter(this);
    if (surface != field)
        surface->installEventFilter(this);
    kit::onThemeChanged(m_layer, [layer = m_layer] {
        if (layer)
            layer->update();
    });
    restart();
}

TextCaret::~TextCaret()
{
    delete m_layer.data();
}

QColor TextCaret::colour() const
{
    return m_colour.isValid() ? m_colour : kit::theme(m_field).cursorColor;
}

void TextCaret::hideQtCursor()
{
    m_hidesQtCursor = true;
    QInputMethodEvent hide(QString(), {hiddenCursorAt(0)});
    m_forwarding = true;
    QCoreApplication::sendEvent(m_field, &hide);
    m_forwarding = false;
}

bool TextCaret::isActive() const
{
    return m_field && m_field->isEnabled() && m_field->isVisible() && m_field->hasFocus() && m_editable();
}

void TextCaret::restart()
{
    m_blink.stop();
    m_on = isActive();
    m_blinks = 0;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (m_on && flash > 0) {
        const tk::milliseconds half(flash / 2);
        m_blink.startPeriodic(half, [this, half] { toggle(half); });
    }
    repaint();
}

void TextCaret::toggle(tk::milliseconds half)
{
    m_on = !m_on;
    // Shown for good once it has blinked for a while: a field left alone keeps no timer.
    if (m_on && ++m_blinks * 2 * half >= kBlinkFor)
        m_blink.stop();
    repaint();
}

void TextCaret::repaint()
{
    if (!m_layer)
        return;
    m_layer->update(m_drawn);
    if (m_on && isActive())
        m_layer->update(m_where());
}

bool TextCaret::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_surface && event->type() == QEvent::Resize && m_layer)
        m_layer->setGeometry(m_surface->rect());
    if (watched == m_field && event->type() == QEvent::InputMethod && m_hidesQtCursor && !m_forwarding) {
        // The field gets what the input method sent, with its cursor hidden (where the input
        // method puts it, the bar shows).
        auto *input = static_cast<QInputMethodEvent *>(event);
        QList<QInputMethodEvent::Attribute> attributes = input->attributes();
        bool placed = false;
        for (auto &attribute : attributes)
            if (attribute.type == QInputMethodEvent::Cursor) {
                attribute.length = 0;
                placed = true;
            }
        if (!placed)
            attributes << hiddenCursorAt(int(input->preeditString().size()));
        QInputMethodEvent hidden(input->preeditString(), attributes);
        hidden.setCommitString(input->commitString(), input->replacementStart(), input->replacementLength());
        hidden.setAccepted(input->isAccepted());
        m_forwarding = true;
        QCoreApplication::sendEvent(m_field, &hidden);
        m_forwarding = false;
        input->setAccepted(hidden.isAccepted());
        restart();
        return true;
    }
    if (watched == m_field) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::EnabledChange:
            restart();
            break;
        case QEvent::ReadOnlyChange:
            // A read-only line edit takes no input method event: it is told again once editable.
            if (m_hidesQtCursor)
                hideQtCursor();
            restart();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

namespace kit {

void setSelectionColors(QPalette &palette, const tk::ThemeData &theme, const QColor &text)
{
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Highlight, theme.selectionColor);
        if (text.isValid())
            palette.setColor(group, QPalette::HighlightedText, text);
    }
}

} // namespace kit
