#pragma once

#include <tk/shell/rebuildable.h>

#include <QWidget>

class CustomText;

// What the events page shows in place of the grid when there is nothing to list: a centred column
// of a looping robot animation, a gap of 10 and one text (a translation key, looked up when shown).
class EventsNotice : public QWidget, public tk::Rebuildable {
    Q_OBJECT
public:
    static constexpr int kAnimationSide = 200;
    static constexpr int kGap = 10;

    EventsNotice(const QString &animation, const QString &textKey, QWidget *parent = nullptr);
    QString textKey() const { return m_textKey; }
    void rebuild() override;

private:
    QString m_textKey;
    CustomText *m_text;
};
