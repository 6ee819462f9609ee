#pragma once

#include <tk/clock.h>

#include <QColor>
#include <QDateTime>
#include <QPixmap>
#include <QWidget>

#include <memory>

// The repeating 1.0 → 1.3 → 1.0 value (1 s each way) that drives the badge's ring.
class BluetoothPulseController {
public:
    static constexpr double lowerBound = 1.0;
    static constexpr double upperBound = 1.3;
    static constexpr qint64 durationMs = 1000;

    BluetoothPulseController();
    ~BluetoothPulseController();
    // Starts the endless up-and-down run; `tick` is called on every frame.
    void repeat(std::function<void()> tick);
    void stop();
    bool isAnimating() const { return m_timer.isActive(); }
    double value() const;
    static double valueAt(qint64 elapsedMs);

private:
    tk::Timer m_timer;
    QDateTime m_start;
};

// A Bluetooth badge of 25 × 25 in `color` over a translucent ring that, while `animate` is on,
// grows to 1.3 times its size and shrinks back, once per second each way. The widget keeps room
// around the badge for the grown ring.
class AnimatedBluetoothIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr double kBadge = 25;

    AnimatedBluetoothIcon(const QColor &color, bool animate, QWidget *parent = nullptr);
    ~AnimatedBluetoothIcon() override;

    void setAnimate(bool animate);
    bool animate() const { return m_animate; }
    // Where the 25 × 25 badge lies in the widget.
    QRectF badgeRect() const;
    // The ring's current scale: the controller's value while animating, 1.0 otherwise.
    double ringScale() const;
    const BluetoothPulseController *animationController() const { return m_animationController.get(); }
    // How often the lower layer was drawn (it is drawn once).
    int lowerLayerBuilds() const { return m_lowerBuilds; }

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void initState();
    void buildLayers();

    QColor m_color;
    bool m_animate;
    std::unique_ptr<BluetoothPulseController> m_animationController;
    QPixmap m_lower;
    QPixmap m_upper;
    qreal m_layerRatio = 0;
    int m_lowerBuilds = 0;
};
