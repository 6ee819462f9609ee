#include "widget/custom_description_form_field.h"

#include "theme/app_fonts.h"
#include "widget/field_border.h"
#include "widget/kit_context.h"
#include "widget/text_caret.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

// The editor of the field: it draws its hint and keeps its text within the limit.
//
// The hint is drawn in its own direction (an Arabic hint starts at the right, in from the margin as
// a left-to-right one is at the left); Qt's own hint always starts at the left, so the palette keeps
// it invisible and this one takes its place.
//
// Text comes in by keys, by an input method's commit, and by paste or drop: each is cut before it
// goes in, so that the field holds what it would hold without a limit, with the new text cut where
// the limit is reached and nothing else lost. Every state the document passes through is within
// the limit, and undo and redo only go back and forth between them.
class HintedEditor : public QPlainTextEdit {
public:
    QColor hintColor;
    int limit = CustomDescriptionFormField::kDefaultLimit;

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

    void keyPressEvent(QKeyEvent *event) override
    {
        const QString typed = insertedBy(event);
        if (!typed.isEmpty() && !isReadOnly()) {
            const QTextCursor cursor = textCursor();
            const QString kept = fitting(typed, cursor.selectionStart(), cursor.selectionEnd());
            if (kept.size() < typed.size()) {
                if (!kept.isEmpty())
                    textCursor().insertText(kept);
                event->accept();
                return;
            }
        }
        QPlainTextEdit::keyPressEvent(event);
    }

    void inputMethodEvent(QInputMethodEvent *event) override
    {
        const QString commit = event->commitString();
        if (!commit.isEmpty() && !isReadOnly()) {
            const QTextCursor cursor = textCursor();
            int from = cursor.selectionStart();
            int to = cursor.selectionEnd();
            if (!cursor.hasSelection() && event->replacementLength() > 0) {
                const int end = int(document()->characterCount()) - 1;
                from = std::clamp(cursor.position() + event->replacementStart(), 0, end);
                to = std::clamp(from + event->replacementLength(), from, end);
            }
            const QString kept = fitting(commit, from, to);
            if (kept.size() < commit.size()) {
                QInputMethodEvent cut(event->preeditString(), event->attributes());
                cut.setCommitString(kept, event->replacementStart(), event->replacementLength());
                QPlainTextEdit::inputMethodEvent(&cut);
                event->setAccepted(cut.isAccepted());
                return;
            }
        }
        QPlainTextEdit::inputMethodEvent(event);
    }

    void insertFromMimeData(const QMimeData *source) override
    {
        // A plain text editor takes the text of what is pasted or dropped.
        if (!source || !source->hasText() || isReadOnly()) {
            QPlainTextEdit::insertFromMimeData(source);
            return;
        }
        const QString text = source->text();
        const QTextCursor cursor = textCursor();
        const QString kept = fitting(text, cursor.selectionStart(), cursor.selectionEnd());
        if (kept.size() == text.size()) {
            QPlainTextEdit::insertFromMimeData(source);
        } else if (!kept.isEmpty()) {
            QMimeData cut;
            cut.setText(kept);
            QPlainTextEdit::insertFromMimeData(&cut);
        } // no room at all: the selection stays as it is
    }

private:
    // What the editor puts in for the key: a line break, the key's text, or nothing (a command or a
    // key without text). The rule is the one QPlainTextEdit itself applies to a key's text, so that
    // every key it would insert is fitted here first: besides printable text, a format character
    // (a zero-width space, a soft hyphen, a joiner, even with Ctrl held), a character of private
    // use, a surrogate pair (an emoji as one key) and a tab; Ctrl and Ctrl+Shift alone make a
    // command of any other key, whatever text it carries.
    QString insertedBy(const QKeyEvent *event) const
    {
        if (event->matches(QKeySequence::InsertParagraphSeparator) || event->matches(QKeySequence::InsertLineSeparator))
            return QStringLiteral("\n");
        const QString text = event->text();
        if (text.isEmpty())
            return {};
        const QChar first = text.front();
        if (first.category() == QChar::Other_Format)
            return text;
        const Qt::KeyboardModifiers modifiers = event->modifiers();
        if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
            return {};
        const bool pair = first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate();
        if (first.isPrint() || first.category() == QChar::Other_PrivateUse || pair || first == u'\t')
            return text;
        return {};
    }

    // The longest start of `inserted` (whole characters) with which the text, `from`…`to` replaced
    // by it, stays within the limit.
    QString fitting(const QString &inserted, int from, int to) const
    {
        const QString text = document()->toPlainText(); // one character for each position
        const QString before = text.left(from);
        const QString after = text.mid(to);
        const qsizetype units = before.size() + inserted.size() + after.size();
        const auto fits = [&](qsizetype length) {
            return units - (inserted.size() - length) <= limit
                || CustomDescriptionFormField::characterCount(before + inserted.left(length) + after) <= limit;
        };
        if (fits(inserted.size()))
            return inserted;
        // As many characters as the room around it leaves; a character that joins the one before
        // it (an accent) may let one more in, and the count is checked on the whole.
        const int room = std::max(0, limit - CustomDescriptionFormField::characterCount(before + after));
        qsizetype length = CustomDescriptionFormField::positionAfter(inserted, room);
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, inserted);
        for (;;) {
            characters.setPosition(length);
            const qsizetype next = characters.toNextBoundary();
            if (next == -1 || !fits(next))
                break;
            length = next;
        }
        while (length > 0 && !fits(length)) {
            characters.setPosition(length);
            length = std::max<qsizetype>(0, characters.toPreviousBoundary());
        }
        return inserted.left(length);
    }
};

} // namespace

int CustomDescriptionFormField::characterCount(const QString &text)
{
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (characters.toNextBoundary() != -1)
        ++count;
    return count;
}

int CustomDescriptionFormField::positionAfter(const QString &text, int count)
{
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    int position = 0;
    for (int i = 0; i < count && position != -1; ++i)
        position = int(characters.toNextBoundary());
    return position == -1 ? int(text.size()) : position;
}

CustomDescriptionFormField::CustomDescriptionFormField(QTextDocument *controller, const QString &hintText, double width,
                                                       bool autofocus, std::optional<int> inputFormatters,
                                                       bool readOnly, QWidget *suffix,
                                                       std::optional<QSize> suffixConstraints, QWidget *parent)
    : QWidget(parent), m_editor(new HintedEditor), m_limit(qMax(0, inputFormatters.value_or(kDefaultLimit))),
      m_autofocus(autofocus)
{
    static_cast<HintedEditor *>(m_editor)->limit = m_limit;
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
    enforceLimit();
    connect(m_editor->document(), &QTextDocument::contentsChanged, this, &CustomDescriptionFormField::enforceLimit);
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
    // The editor cuts what the user brings in before it goes in; a text set on the controller is
    // cut at the limit here. That text has no history worth undoing (setting a text clears it), and
    // none is left that could bring back a text beyond the limit.
    if (m_enforcing)
        return;
    QTextDocument *document = m_editor->document();
    const QString text = document->toPlainText(); // one character for each position of the document
    // Never more characters than code units: a text this short fits without counting.
    if (text.size() <= m_limit || characterCount(text) <= m_limit)
        return;
    m_enforcing = true;
    QTextCursor cut(document);
    cut.setPosition(positionAfter(text, m_limit));
    cut.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cut.removeSelectedText();
    document->clearUndoRedoStacks();
    m_enforcing = false;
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
