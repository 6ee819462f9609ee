/*
 * Plays an rlottie animation by deriving the frame from the time elapsed since construction, not
 * by counting timer ticks. currentFrame maps elapsed tk::Clock time to a looping frame index.
 * paintEvent renders that frame into a cached image only when the frame or the pixel size has
 * changed. A periodic timer runs only while the widget is shown and asks for a repaint once the
 * frame moves on.
 */
#include "core/widgets/lottie_view.h"

#include <rlottie.h>

#include <QFile>
#include <QLoggingCategory>
#include <QPainter>

#include <cmath>

Q_LOGGING_CATEGORY(lcLottie, "qrv.lottie")

LottieView::LottieView(const QString &resourcePath, QSize size, QWidget *parent) : QWidget(parent), m_size(size)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(size);
    QFile file(resourcePath);
    if (file.open(QIODevice::ReadOnly))
        // The cache key is the path: one parsed model per file.
        m_animation = rlottie::Animation::loadFromData(file.readAll().toStdString(), resourcePath.toStdString(), "", false);
    if (!m_animation)
        qCWarning(lcLottie) << "cannot play" << resourcePath;
    m_start = tk::Clock::current().now();
}

LottieView::~LottieView() = default;

size_t LottieView::frameCount() const
{
    return m_animation ? m_animation->totalFrame() : 0;
}

size_t LottieView::currentFrame() const
{
    if (!m_animation || m_animation->totalFrame() == 0 || m_animation->frameRate() <= 0)
        return 0;
    // The frame comes from wall-clock time, so a late tick skips frames instead of slowing the
    // animation: at 30 frames per second with 60 frames, 2.5 s gives floor(75) % 60 = 15.
    const double seconds = double(m_start.msecsTo(tk::Clock::current().now())) / 1000.0;
    return size_t(std::floor(seconds * m_animation->frameRate())) % m_animation->totalFrame();
}

void LottieView::paintEvent(QPaintEvent *)
{
    if (!m_animation)
        return;
    const qreal dpr = devicePixelRatioF();
    // The image is sized in device pixels so it stays sharp: a 100×100 widget at ratio 2 renders
    // 200×200.
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    const size_t frame = currentFrame();
    if (m_frame.size() != pixels || frame != m_rendered) {
        if (m_frame.size() != pixels)
            m_frame = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        // The same buffer is reused from frame to frame, so it is cleared before each render.
        m_frame.fill(Qt::transparent);
        rlottie::Surface surface(reinterpret_cast<uint32_t *>(m_frame.bits()), size_t(pixels.width()),
                                 size_t(pixels.height()), size_t(m_frame.bytesPerLine()));
        m_animation->renderSync(frame, surface);
        // With the ratio set, drawing at (0, 0) covers the widget's logical size, not its pixel
        // size.
        m_frame.setDevicePixelRatio(dpr);
        m_rendered = frame;
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_frame);
}

void LottieView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_animation && m_animation->frameRate() > 0)
        m_timer.startPeriodic(tk::milliseconds(qMax(16, int(1000 / m_animation->frameRate()))), [this] {
            if (currentFrame() != m_rendered)
                update();
        });
}

void LottieView::hideEvent(QHideEvent *event)
{
    // A hidden widget stops asking for repaints; showEvent starts the timer again.
    m_timer.stop();
    QWidget::hideEvent(event);
}
