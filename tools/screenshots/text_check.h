#pragma once

// The text check of the screenshot program: finds, in what a window shows, texts that do not fit
// where they are drawn and texts that are translation keys rather than translations.
//
// Each visible widget is painted alone (without its children) into a recorder that keeps every run
// of text it draws; each run is drawn once more on its own, without any clip, to find its ink (the
// pixels its glyphs cover: an accent above a capital, a descender, a letter that overhangs its
// advance), and that ink is what must fit, not the run's line box. A run is at fault when its ink
// reaches beyond its widget, beyond the painter's own clip or beyond an ancestor that clips it (the
// viewports of scrolling views excepted: what they cut is scrolled away, not lost), when it is a
// key of the translation tables, or when it has the shape of one. Runs cut with an ellipsis are
// reported too, as a note.

#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>

#include <optional>

class QWidget;

namespace screenshots {

struct TextFinding {
    enum class Kind {
        Overflow, // the run reaches beyond the box that shows it
        Key,      // the run is a key of the translation tables
        KeyShape, // the run looks like a key (segments of lower-case words joined by dots)
        Elided,   // the run ends in an ellipsis: cut on purpose, worth a look, no fault by itself
    };
    Kind kind;
    QString text;
    // The widget that drew it: its class and object name, and its ancestors' up to the window.
    QString widget;
    // Where the run was drawn (for an overflow: the ink of every run of the widget that does not
    // fit, their texts joined by blanks) and the box it had to stay in, in the widget's
    // coordinates.
    QRectF drawn;
    QRectF box;
};

// One run of text that a widget draws, in the widget's coordinates.
struct DrawnText {
    QString text;
    // Its advance by its font's ascent and descent, and the height of its baseline.
    QRectF box;
    double baseline = 0;
    // The pixels its glyphs cover as drawn, nothing cutting them (empty when nothing of it shows).
    QRectF ink;
    // The painter's own clip, when it has one.
    std::optional<QRectF> clip;
};

// Every run of text that `widget` draws itself (not its children).
QList<DrawnText> drawnTexts(QWidget *widget);

// Every text run that `root` and its visible descendants draw, checked as above against `keys`.
// A run's ink must stay within `tolerance` pixels of its box.
QList<TextFinding> checkTexts(QWidget *root, const QSet<QString> &keys, double tolerance = 0);

// One line per finding: "<kind>: "<text>" in <widget> (drawn …, box …)".
QString describe(const TextFinding &finding);

// Every key of the console's translation tables.
QSet<QString> translationKeys();

} // namespace screenshots
