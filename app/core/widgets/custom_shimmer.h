#pragma once

#include <tk/clock.h>

#include <QImage>
#include <QWidget>

#include <memory>

// A placeholder that shimmers: the shape of `child` (taken over, with the widgets inside it)
// filled, at 20 % opacity, with a grey gradient whose white highlight sweeps from left to right
// once a second. Every placeholder sweeps in step with the clock, so that those of one shape (the
// cells of a loading grid) share one picture a frame.
class CustomShimmer : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kPeriodMs = 1000;
    static QColor baseColor() { return QColor(0x9E, 0x9E, 0x9E); }

    explicit CustomShimmer(QWidget *child, QWidget *parent = nullptr);
    ~CustomShimmer() override;
    QWidget *child() const { return m_child; }
    // Where the highlight is, from 0 (left) to 1 (right), at `timeMs` on the clock (milliseconds
    // since the epoch).
    static double sweepAt(qint64 timeMs);

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Layers;

    void watchShape(QWidget *widget);
    QImage mask();
    void prepareLayers();

    QWidget *m_child;
    QImage m_mask;
    // What is made from the mask once, shared with the placeholders of the same shape.
    std::shared_ptr<Layers> m_layers;
    qint64 m_layersMask = 0;
    bool m_rendering = false;
    tk::Timer m_timer;
};
