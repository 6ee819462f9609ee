#pragma once

#include <tk/clock.h>

#include <QDateTime>
#include <QImage>
#include <QWidget>

#include <vector>

// A placeholder that shimmers: the shape of `child` (taken over, with the widgets inside it)
// filled, at 20 % opacity, with a grey gradient whose white highlight sweeps from left to right
// once a second.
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
    void watchShape(QWidget *widget);
    QImage mask();
    void prepareLayers();

    QWidget *m_child;
    QImage m_mask;
    // Made from the mask once: its alpha at the placeholder's opacity, the shape in the base
    // colour at that opacity, and the frame drawn from them.
    QImage m_alpha;
    QImage m_base;
    QImage m_frame;
    qint64 m_layersKey = 0;
    // Per row of the frame: where the shape has pixels, and the pixels the highlight last covered.
    struct Row {
        int shapeFrom = 0;
        int shapeTo = 0;
        int bandFrom = 0;
        int bandTo = 0;
    };
    std::vector<Row> m_rows;
    bool m_rendering = false;
    tk::Timer m_timer;
    QDateTime m_start;
};
