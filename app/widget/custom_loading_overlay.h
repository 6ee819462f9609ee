#pragma once

#include <tk/clock.h>
#include <tk/shell/rebuildable.h>

#include <QDateTime>
#include <QWidget>

class CustomText;

// What the window shows while an event is put online: the heart logo beating once a second over
// the translated "starting" text, white, on a transparent background (the shell's overlay puts a
// black backdrop behind it).
class CustomLoadingOverlay : public QWidget, public tk::Rebuildable {
    Q_OBJECT
public:
    static inline const QString kTextKey = QStringLiteral("contacts.text-start-quorvin-network");

    explicit CustomLoadingOverlay(QWidget *parent = nullptr);

    // The logo's scale at `elapsedMs` into the animation: a double beat in each second.
    static double heartBeatScale(qint64 elapsedMs);
    double currentScale() const;
    QString text() const;
    void rebuild() override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    class Logo;
    Logo *m_logo;
    CustomText *m_text;
    tk::Timer m_timer;
    QDateTime m_start;
};
