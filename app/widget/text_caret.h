#pragma once

#include <tk/clock.h>

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>

class QLineEdit;
class QPalette;
class QPlainTextEdit;
class QWidget;

namespace tk {
struct ThemeData;
}

// The text cursor of every field of the console: a bar in the theme's cursor colour (or a colour
// of the field's own), shown while the field has the focus and can be edited. It blinks at the
// platform's rate on the toolkit's clock, shown at once after every edit or move, and stays shown
// once it has blinked for kBlinkFor without either: a field left alone schedules nothing.
//
// Qt draws its own cursor by inverting the pixels below it, whatever the palette says (black on a
// white field, light grey on a dark one). Qt's fields therefore are told, as an input method tells
// them, that their cursor is hidden (also in every input method event that reaches them), and this
// draws the bar on a layer of its own over the text, which takes no input.
class TextCaret : public QObject {
    Q_OBJECT
public:
    static constexpr int kWidth = 2;
    static constexpr tk::milliseconds kBlinkFor{10000};

    // A one-line and a multi-line field: Qt's cursor hidden, the bar where Qt would draw it.
    static TextCaret *attach(QLineEdit *field, QColor colour = {});
    static TextCaret *attach(QPlainTextEdit *field, QColor colour = {});
    // A field that lays out its own text: `where` tells the bar's box in `field`'s coordinates (an
    // empty box while none is due); the field calls restart() when its text or caret moves.
    TextCaret(QWidget *field, std::function<QRect()> where, QColor colour = {});
    ~TextCaret() override;

    // The colour the bar is drawn in now.
    QColor colour() const;
    // Shows the bar at once and starts its blink over (after an edit or a move of the caret).
    void restart();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Layer;

    TextCaret(QWidget *field, QWidget *surface, std::function<QRect()> where, std::function<bool()> editable,
              QColor colour);
    void hideQtCursor();
    bool isActive() const;
    void toggle(tk::milliseconds half);
    void repaint();

    QPointer<QWidget> m_field;
    QPointer<QWidget> m_surface; // where the bar is drawn: the field, or the viewport of a scrolling one
    QPointer<QWidget> m_layer; // a child of the surface, which may go first
    std::function<QRect()> m_where;    // in the surface's coordinates
    std::function<bool()> m_editable;
    QColor m_colour;
    bool m_on = false;
    int m_blinks = 0; // since the last restart
    bool m_hidesQtCursor = false;
    bool m_forwarding = false; // an input method event on its way to the field
    QRect m_drawn; // the box last drawn, in the surface's coordinates
    tk::Timer m_blink;
};

namespace kit {

// The selection of a field: the theme's selection colour under the text, which keeps `text` as its
// colour, in every state of the window.
void setSelectionColors(QPalette &palette, const tk::ThemeData &theme, const QColor &text);

} // namespace kit
