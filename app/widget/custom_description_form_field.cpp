#include "widget/custom_description_form_field.h"

#include "theme/app_fonts.h"
#include "widget/field_border.h"
#include "widget/kit_context.h"
#include "widget/text_caret.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>

#include <cmath>

namespace {

// The editor draws its hint in the hint's own direction (an Arabic hint starts at the right, in
// from the margin as a left-to-right one is at the left); Qt's own hint always starts at the left,
// so the palette keeps it invisible and this one takes its place.
class HintedEditor : public QPlainTextEdit {
public:
    QColor hintColor;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPlainTextEdit::paintEvent(event);
        const QString hint = placeholderText();
        if (hint.isEmpty() || !document()->isEmpty())
            return;
        QPainter painter(viewport());
        painter.setClipRect(event->rect());
        painter.setPen(hintColor);
        const Qt::LayoutDirection direction = kit::directionOf(hint);
        painter.setLayoutDirection(direction);
        const int margin = int(document()->documentMargin());
        const QRect box = viewport()->rect().adjusted(margin, margin, direction == Qt::RightToLeft ? -margin : 0, 0);
        painter.drawText(box, Qt::AlignTop | Qt::AlignLeading | Qt::TextWordWrap, hint);
    }
};

} // namespace

CustomDescriptionFormField::CustomDescriptionFormField(QTextDocument *controller, const QString &hintText, double width,
                                                       bool autofocus, std::optional<int> inputFormatters,
                                                       bool readOnly, QWidget *suffix,
                                                       std::optional<QSize> suffixConstraints, QWidget *parent)
    : QWidget(parent), m_editor(new HintedEditor), m_limit(qMax(0, inputFormatters.value_or(kDefaultLimit))),
      m_autofocus(autofocus)
{
    AppFonts::ensureLoaded(); // its text is set in Lato
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(int(width));
    if (controller) {
        if (!qobject_cast<QPlainTextDocumentLayout *>(controller->documentLayout()))
            controller->setDocumentLayout(new QPlainTextDocumentLayout(controller));
        m_editor->setDocument(controller);
    }
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setPlaceholderText(hintText);
    m_editor->setReadOnly(readOnly);
    m_editor->setTabChangesFocus(true); // Tab is the "next" action
    m_editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // the field grows instead
    m_editor->viewport()->setAutoFillBackground(false);
    setFocusProxy(m_editor);
    TextCaret::attach(m_editor);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);
    row->addWidget(m_editor, 1);
    if (suffix) {
        const QSize limits = suffixConstraints.value_or(QSize(48, 48));
        suffix->setMaximumSize(limits);
        row->addWidget(suffix, 0, Qt::AlignVCenter);
        m_suffix = suffix;
    }
    m_accepted = m_editor->toPlainText();
    enforceLimit();
    connect(m_editor, &QPlainTextEdit::textChanged, this, &CustomDescriptionFormField::enforceLimit);
    // The line count changes with the text and, through wrapping, with the editor's width.
    connect(m_editor->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &CustomDescriptionFormField::fitHeight);
    m_editor->installEventFilter(this);
    _buildDecoration();
    kit::onThemeChanged(this, [this] { _buildDecoration(); });
}

QTextDocument *CustomDescriptionFormField::controller() const
{
    return m_editor->document();
}

QColor CustomDescriptionFormField::borderColor()
{
    return kit::fieldOutlineColor();
}

void CustomDescriptionFormField::enforceLimit()
{
    if (m_enforcing)
        return;
    const QString text = m_editor->toPlainText();
    if (text.size() <= m_limit) {
        m_accepted = text;
        return;
    }
    // Over the limit: a full field keeps what it had; otherwise the new text is cut at the limit.
    QString kept = m_accepted.size() >= m_limit ? m_accepted : text.left(m_limit);
    if (kept.size() > m_limit)
        kept = kept.left(m_limit);
    if (!kept.isEmpty() && kept.back().isHighSurrogate())
        kept.chop(1); // never split a character
    QTextCursor cursor = m_editor->textCursor();
    const int position = std::min<int>(cursor.position(), int(kept.size()));
    m_enforcing = true;
    m_editor->setPlainText(kept);
    m_enforcing = false;
    m_accepted = kept;
    cursor = m_editor->textCursor();
    cursor.setPosition(kept.size() >= m_limit ? int(kept.size()) : position);
    m_editor->setTextCursor(cursor);
}

void CustomDescriptionFormField::fitHeight()
{
    // Every block's height (its wrapped lines) and the document's margin above and below.
    const QTextDocument *document = m_editor->document();
    const QAbstractTextDocumentLayout *lines = document->documentLayout();
    qreal text = 2 * document->documentMargin();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        text += lines->blockBoundingRect(block).height();
    // An empty field shows its hint, wrapped within the same width.
    if (document->isEmpty() && !m_editor->placeholderText().isEmpty()) {
        const int width = qMax(1, m_editor->viewport()->width() - int(2 * document->documentMargin()));
        const QRect hint = QFontMetrics(m_editor->font())
                               .boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, m_editor->placeholderText());
        text = qMax(text, hint.height() + 2 * document->documentMargin());
    }
    const QMargins frame = m_editor->contentsMargins();
    int editor = int(std::ceil(text)) + frame.top() + frame.bottom();
    if (m_suffix)
        editor = qMax(editor, qMin(m_suffix->sizeHint().height(), m_suffix->maximumHeight()));
    const QMargins outer = layout() ? layout()->contentsMargins() : QMargins();
    const int height = editor + outer.top() + outer.bottom();
    if (height != this->height() || minimumHeight() != height)
        setFixedHeight(height);
}

bool CustomDescriptionFormField::eventFilter(QObject *watched, QEvent *event)
{
    // A new font changes the line height; the editor's own resize rewraps and reports the new size.
    if (watched == m_editor && (event->type() == QEvent::FontChange || event->type() == QEvent::Show))
        fitHeight();
    return QWidget::eventFilter(watched, event);
}

void CustomDescriptionFormField::_buildDecoration()
{
    const tk::ThemeData &theme = kit::theme(this);
    m_editor->setFont(theme.textTheme.bodyMedium.font());
    QPalette p = m_editor->palette();
    if (theme.textTheme.bodyMedium.color.isValid())
        p.setColor(QPalette::Text, theme.textTheme.bodyMedium.color);
    static_cast<HintedEditor *>(m_editor)->hintColor = theme.textTheme.labelMedium.color.isValid()
        ? theme.textTheme.labelMedium.color
        : p.color(QPalette::PlaceholderText);
    p.setColor(QPalette::PlaceholderText, Qt::transparent); // the editor's own hint, drawn in its place
    kit::setSelectionColors(p, theme, p.color(QPalette::Text));
    p.setColor(QPalette::Base, Qt::transparent); // the field box paints the fill
    m_editor->setPalette(p);
    fitHeight();
    update();
}

void CustomDescriptionFormField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    kit::paintFieldBox(painter, rect(), kit::theme(this).inputFillColor, borderColor());
}

void CustomDescriptionFormField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_autofocus && !m_focusedOnce) {
        m_focusedOnce = true;
        m_editor->setFocus(Qt::OtherFocusReason);
    }
}
