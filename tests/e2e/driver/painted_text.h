#pragma once

// The texts each widget drew in its latest paint, as a reader of the screen sees them: custom-
// painted widgets hold their texts in no property, so the driver records what they hand to
// QPainter, and follows texts drawn into an image or pixmap to the widget the picture is copied
// onto (a face composed once and copied at each paint). The library defines QPainter's text-drawing functions itself; preloaded into the
// program, its definitions come first in the symbol lookup, so every call from the program's
// libraries (and from Qt's own widgets) passes through them before reaching Qt's.

#include <QList>
#include <QRectF>
#include <QString>

class QWidget;

namespace e2e {

struct PaintedText {
    QString text;
    QRectF rect; // in the widget's coordinates
};

// Starts following paints: from now on every paint event of a widget forgets what it drew before.
void followPaints();
// What `widget` drew in its latest paint.
QList<PaintedText> paintedTexts(const QWidget *widget);
// Drops what widgets that are gone drew.
void forgetDeletedWidgets();

} // namespace e2e
