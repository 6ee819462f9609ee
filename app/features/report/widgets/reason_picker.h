#pragma once

#include <tk/shell/rebuildable.h>

#include <QStringList>
#include <QWidget>

class QListWidget;

// The content of the reason picker dialog: a box of 300 × 570 holding, top to bottom, a gap of
// 32, the gold close glyph at the end of a row, a gap of 16 and a list 480 high of the reasons'
// texts in the current language. The list has the keyboard focus from the start. A click on a row,
// or Enter on the current row (arrows move it; never a key's auto-repeat), closes the dialog
// answering that row's text; the close glyph closes it with no answer.
class ReasonPicker : public QWidget, public tk::Rebuildable {
    Q_OBJECT
public:
    static inline const QString kListName = QStringLiteral("reasons");
    static inline const QString kCloseName = QStringLiteral("close");
    static constexpr QSize kBox{300, 570};
    static constexpr int kSideInset = 32;
    static constexpr int kGapAbove = 32;
    static constexpr int kGapBelowClose = 16;
    static constexpr int kListHeight = 480;
    static constexpr int kRowHeight = 40; // a dense row, vertical density −2
    static constexpr int kRowPadding = 16;
    static constexpr double kCloseSize = 24;

    explicit ReasonPicker(QStringList reasons, QWidget *parent = nullptr);

    QListWidget *list() const { return _list; }
    void rebuild() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _answer(int row);
    void _close();

    QStringList _reasons;
    QListWidget *_list;
};
