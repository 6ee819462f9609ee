/*
 * Supplies the scrolling column for the report forms and keeps a typing caret visible inside it.
 * scrollingForm wraps a layout in a transparent scroll area that follows the viewport's width.
 * followCaret attaches a CaretFollower, owned by the editor, that calls showCaret both when the
 * caret moves and when the content widget resizes. The resize matters because a growing field
 * changes the content's height only on a later layout pass.
 */
#include "features/report/widgets/scrolling_form.h"

#include "utils/color_constant.h"
#include "utils/size_utils.h"

#include <QEvent>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Scrolls `form` so that the caret of `editor` shows, with a little room around it.
void showCaret(QScrollArea *form, QPlainTextEdit *editor)
{
    // Nothing scrolls unless the editor has the focus and sits inside the form's content.
    if (!editor->hasFocus() || !form->widget() || !form->widget()->isAncestorOf(editor))
        return;
    const QRect caret = editor->cursorRect();
    const QPoint at = editor->viewport()->mapTo(form->widget(), caret.center());
    constexpr int kRoom = 8;
    // The vertical margin is half the caret's height plus 8. For a caret 20 high that gives 18
    // around its centre, which leaves 8 beyond each end of the caret.
    form->ensureVisible(at.x(), at.y(), 0, caret.height() / 2 + kRoom);
}

// The content grows after the text has changed (its height follows on the next layout pass):
// look at the caret again once it has its new size.
class CaretFollower : public QObject {
public:
    CaretFollower(QScrollArea *form, QPlainTextEdit *editor) : QObject(editor), m_form(form), m_editor(editor)
    {
        form->widget()->installEventFilter(this);
        connect(editor, &QPlainTextEdit::cursorPositionChanged, this, [this] { follow(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && m_form && watched == m_form->widget())
            follow();
        // Returning false lets the resize reach the content widget as usual.
        return false;
    }

private:
    void follow()
    {
        if (m_form && m_editor)
            showCaret(m_form, m_editor);
    }

    QPointer<QScrollArea> m_form;
    QPointer<QPlainTextEdit> m_editor;
};

} // namespace

int formFieldWidth()
{
    // For a 1280-wide window: 1280 − 400 − 300 − 16 = 564.
    return int(::size().width()) - 400 - 300 - 16;
}

QScrollArea *scrollingForm(QLayout *column)
{
    auto *content = new QWidget;
    content->setLayout(column);
    auto *form = new QScrollArea;
    form->setFrameShape(QFrame::NoFrame);
    form->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    form->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The content takes the viewport's width, so with the horizontal bar off only vertical
    // scrolling happens.
    form->setWidgetResizable(true);
    form->setWidget(content);
    // The page's background shows through.
    form->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    useThinScrollBar(form);
    return form;
}

void followCaret(QScrollArea *form, QPlainTextEdit *editor)
{
    if (form && editor && form->widget())
        new CaretFollower(form, editor);
}

void useThinScrollBar(QAbstractScrollArea *area)
{
    constexpr int kWidth = 6;
    area->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: %1px; background: transparent; border: none; }"
                       "QScrollBar::handle:vertical { background: %2; border-radius: %3px; min-height: 24px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; border: none; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
            .arg(kWidth)
            .arg(ColorConstant::lightGreyQuorvin().name())
            .arg(kWidth / 2));
}
