#pragma once

#include <QString>

class QWidget;

// Floating messages of the flows, shown by the shell that holds `context` (or the current one).
// Callers pass texts already translated.
void showSuccessMessage(QWidget *context, const QString &text);
void showErrorMessage(QWidget *context, const QString &text);
