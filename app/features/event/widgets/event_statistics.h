#pragma once

#include "core/providers/single_event_statistics_model.h"

#include <tk/shell/rebuildable.h>

#include <QColor>
#include <QWidget>

#include <optional>

class CustomText;

// What a counter shows: its decimal digits up to 9999, "9999+" from 10000 on, and "–" when there
// is no value (no statistics yet, a failed fetch, or no likes count in the answer).
QString counterText(std::optional<qint64> value);

// One square cell of the statistics dialog: the icon, the label and the counter, one above the
// other, aligned to the start.
class EventStatisticBox : public QWidget, public tk::Rebuildable {
    Q_OBJECT
public:
    void rebuild() override;
    QString labelKey() const { return m_labelKey; }
    // The counter as shown.
    QString valueText() const;

protected:
    // `icon` is taken over. A label that may not be cut wraps onto further lines instead.
    EventStatisticBox(QWidget *icon, const QString &labelKey, bool cutLabel, std::optional<qint64> value,
                      QWidget *parent);
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_labelKey;
    CustomText *m_label;
    CustomText *m_value;
};

// The event's subscribers.
class MembersTotalStats : public EventStatisticBox {
    Q_OBJECT
public:
    static inline const QString kLabelKey = QStringLiteral("statistics-event.counter-members-total");
    MembersTotalStats(const QColor &iconColor, std::optional<qint64> value, QWidget *parent = nullptr);
};

// The members at the event now.
class PresentMembersStats : public EventStatisticBox {
    Q_OBJECT
public:
    static inline const QString kLabelKey = QStringLiteral("statistics-event.counter-members-present");
    PresentMembersStats(const QColor &iconColor, std::optional<qint64> value, QWidget *parent = nullptr);
};

// The event's likes.
class LikeStats : public EventStatisticBox {
    Q_OBJECT
public:
    static inline const QString kLabelKey = QStringLiteral("statistics-event-scheduled.counter-like");
    LikeStats(const QColor &iconColor, std::optional<qint64> value, QWidget *parent = nullptr);
};

// The Checks put at the event.
class ChecksStats : public EventStatisticBox {
    Q_OBJECT
public:
    static inline const QString kLabelKey = QStringLiteral("statistics-event.counter-checks");
    ChecksStats(const QColor &iconColor, std::optional<qint64> value, QWidget *parent = nullptr);
};

// The statistics dialog's content: the close control at the top right over a grid of the four
// counters, two by two. It shows the values it was opened with.
class EventStatisticsDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kContentSize{300, 380};
    static constexpr int kCellGap = 10;

    EventStatisticsDialog(const std::optional<SingleEventStatisticsModel> &statistics, const QColor &iconColor,
                          QWidget *parent = nullptr);

    // Opens the dialog over the window of `context`; it closes by its close control, a click
    // outside it or Escape, and answers nothing.
    static void open(QWidget *context, const std::optional<SingleEventStatisticsModel> &statistics,
                     const QColor &iconColor);
};
