#pragma once

class QScrollBar;

// Makes a list's vertical scroll bar a thin rounded handle in the chips' outline colour, without
// arrows or a visible track.
void styleThinScrollBar(QScrollBar *bar);
