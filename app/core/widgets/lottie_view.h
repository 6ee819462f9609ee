#pragma once

#include <tk/clock.h>

#include <QDateTime>
#include <QImage>
#include <QWidget>

#include <memory>

namespace rlottie {
class Animation;
}

// Plays a Lottie animation of the bundle (for example
// ":/assets/images/lottie/robot_binocular_gray_new.json") in a loop, fitted into the widget.
// Frames come from rlottie at the animation's own rate, on the tk::Clock.
class LottieView : public QWidget {
    Q_OBJECT
public:
    explicit LottieView(const QString &resourcePath, QSize size, QWidget *parent = nullptr);
    ~LottieView() override;

    bool isValid() const { return bool(m_animation); }
    size_t frameCount() const;
    // The frame shown at this moment.
    size_t currentFrame() const;
    QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    std::unique_ptr<rlottie::Animation> m_animation;
    QSize m_size;
    QImage m_frame;
    size_t m_rendered = size_t(-1);
    tk::Timer m_timer;
    QDateTime m_start;
};
