#pragma once

#include <tk/clock.h>

#include <QDateTime>
#include <QImage>
#include <QWidget>

// A placeholder that shimmers: the shape of `child` (taken over) filled, at 20 % opacity, with a
// grey gradient whose white highlight sweeps from left to right once a second.
class CustomShimmer : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kPeriodMs = 1000;
    static QColor baseColor() { return QColor(0x9E, 0x9E, 0x9E); }

    explicit CustomShimmer(QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }
    // Where the highlight is, from 0 (left) to 1 (right), at `elapsedMs`.
    static double sweepAt(qint64 elapsedMs);

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QImage mask();

    QWidget *m_child;
    QImage m_mask;
    bool m_rendering = false;
    tk::Timer m_timer;
    QDateTime m_start;
};
