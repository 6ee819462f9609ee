#pragma once

class QAbstractScrollArea;
class QLayout;
class QPlainTextEdit;
class QScrollArea;

// The forms of the report screens: their fields grow with their lines, so the column that holds
// them scrolls once it is taller than its room, and the caret of the field being typed in stays
// in view. Both screens use these.

// The width of the forms' fields: the window's width less the side bar's room and the page's margins
// (564 in the 1280-wide window).
int formFieldWidth();

// `column` (the caller's layout, centred by its own stretches) in a frameless, transparent view
// that scrolls vertically when its content does not fit.
QScrollArea *scrollingForm(QLayout *column);
// Keeps the caret of `editor`, a field inside `form`, in view while it has the focus.
void followCaret(QScrollArea *form, QPlainTextEdit *editor);
// Gives `area` a thin vertical bar without arrows, in the light grey of outlines.
void useThinScrollBar(QAbstractScrollArea *area);
