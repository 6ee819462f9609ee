#pragma once

class QAbstractScrollArea;
class QLayout;
class QPlainTextEdit;
class QScrollArea;

// Scrolling columns and their bar. The report and readmission screens put their forms in a
// scrolling column (their fields grow with their lines, so the column scrolls once it is taller
// than its room, and the caret of the field being typed in stays in view); the event screen puts
// its left column in one. The thin bar is used by every scrolling list of the console: the events
// grid, the members list, the reason picker and the country selector.

// The width of the report forms' fields: the window's width less the side bar's room and the page's margins
// (564 in the 1280-wide window).
int formFieldWidth();

// `column` (the caller's layout, centred by its own stretches) in a frameless, transparent view
// that scrolls vertically when its content does not fit.
QScrollArea *scrollingForm(QLayout *column);
// Keeps the caret of `editor`, a field inside `form`, in view while it has the focus.
void followCaret(QScrollArea *form, QPlainTextEdit *editor);
// Gives `area` a thin vertical bar without arrows, in the light grey of outlines.
void useThinScrollBar(QAbstractScrollArea *area);
