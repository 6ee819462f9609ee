#pragma once

#include <QString>

class QWidget;

// Floating messages at the bottom centre of the window of `context`, 40 % of its width, for 3 s,
// one at a time (a message asked for while another shows comes after it).
class CustomSnackBar {
public:
    static void showError(QWidget *context, const QString &message);
    static void showSuccess(QWidget *context, const QString &message);
    static void showPremium(QWidget *context, const QString &message);
};
