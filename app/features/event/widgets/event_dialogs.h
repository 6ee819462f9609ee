#pragma once

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <tk/shell/rebuildable.h>
#include <tk/state.h>
#include <tk/views/pressable.h>

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class CustomButton;
class CustomText;

// The switch of the put-online dialog, drawn at 70 % of its natural size: a rounded track, gold
// when on, with a round thumb, and room around it for the gold ring that shows the keyboard's
// focus. A click or Space toggles it (Enter starts, see the dialog).
class AbsentSwitch : public tk::Pressable {
    Q_OBJECT
public:
    static constexpr double kScale = 0.7;

    explicit AbsentSwitch(bool on, std::function<void(bool)> onChanged, QWidget *parent = nullptr);

    bool isOn() const { return m_on; }
    void setOn(bool on);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void toggle();

    bool m_on;
    std::function<void(bool)> m_onChanged;
};

// The content of the put-online dialog: the close control, the absent switch with its label, the
// text that explains absence and the start button. It holds whether the staff member will be
// absent, on when it opens.
class PutOnlineEventDialog : public QWidget, public tk::Rebuildable {
    Q_OBJECT
public:
    static inline const QString kSwitchKey = QStringLiteral("panel-admin.switch-absent");
    static inline const QString kTextKey = QStringLiteral("panel-admin.switch-absent-text");
    static inline const QString kStartKey = QStringLiteral("panel-admin.button-start-event");
    static constexpr QSize kContentSize{400, 350};

    explicit PutOnlineEventDialog(QWidget *parent = nullptr);

    bool absent() const { return m_absent; }
    AbsentSwitch *absentSwitch() const { return m_switch; }
    CustomButton *startButton() const { return m_start; }
    void rebuild() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void answer();

    bool m_absent = true;
    CustomText *m_label;
    AbsentSwitch *m_switch;
    CustomText *m_text;
    CustomButton *m_start;
    std::unique_ptr<tk::WatchScope> m_themeScope;
};

// The dialogs of the event screen's start.
class EventDialogs {
public:
    // Asks whether the staff member will be absent from the event put online: true (absent), false
    // (present), or none when the dialog is closed without starting (its close control, a click
    // outside it, Escape). None without a shell.
    static QCoro::Task<std::optional<bool>> putOnlineEventDialog(QWidget *context);
};
