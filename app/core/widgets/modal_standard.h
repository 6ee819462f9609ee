#pragma once

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <QString>

#include <optional>

class QWidget;

// The standard confirmation dialogs: a text and two buttons, cancel first (false) and confirm
// second (true, in red). A tap outside, or Escape, closes with no answer. The cancel button has the
// keyboard focus when the dialog opens: Enter (or Space) presses the button with the focus, Tab
// moves between the two. Texts are translation keys looked up when the dialog is built.
class ModalStandard {
public:
    QCoro::Task<std::optional<bool>> modalConfirmLogout(QWidget *context);
    QCoro::Task<std::optional<bool>> modalSuspendUsers(QWidget *context);
    QCoro::Task<std::optional<bool>> modalRevokeBanUsers(QWidget *context);

    // The label shown for a translation marked capitalised: its first character as translated,
    // every further one in lower case ("CANCEL" → "Cancel").
    static QString capitalized(const QString &text);

    struct Texts {
        QString content;
        QString cancel;
        bool cancelCapitalized;
        QString confirm;
        bool confirmCapitalized;
    };
    static const Texts &logoutTexts();
    static const Texts &suspendTexts();
    static const Texts &readmitTexts();

    // Opens the dialog of `texts` and completes with its answer (none without a shell).
    static QCoro::Task<std::optional<bool>> open(QWidget *context, Texts texts);
};
