#include "core/widgets/custom_shimmer.h"

#include <tk/shell/animation.h>

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

CustomShimmer::CustomShimmer(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_child) {
        layout->addWidget(m_child);
        // The child only lends its shape: it is drawn here, through the gradient.
        m_child->installEventFilter(this);
    }
    m_start = tk::Clock::current().now();
}

QSize CustomShimmer::sizeHint() const
{
    return m_child ? m_child->sizeHint() : QSize();
}

double CustomShimmer::sweepAt(qint64 elapsedMs)
{
    return double(((elapsedMs % kPeriodMs) + kPeriodMs) % kPeriodMs) / kPeriodMs;
}

bool CustomShimmer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_child) {
        if (event->type() == QEvent::Paint && !m_rendering)
            return true;
        if (event->type() == QEvent::Resize)
            m_mask = {};
    }
    return QWidget::eventFilter(watched, event);
}

QImage CustomShimmer::mask()
{
    if (!m_child || m_child->size().isEmpty())
        return {};
    const qreal dpr = devicePixelRatioF();
    if (m_mask.isNull() || m_mask.devicePixelRatio() != dpr) {
        m_mask = QImage(m_child->size() * dpr, QImage::Format_ARGB32_Premultiplied);
        m_mask.setDevicePixelRatio(dpr);
        m_mask.fill(Qt::transparent);
        m_rendering = true;
        m_child->render(&m_mask, QPoint(), QRegion(), QWidget::DrawChildren);
        m_rendering = false;
    }
    return m_mask;
}

void CustomShimmer::paintEvent(QPaintEvent *)
{
    QImage shape = mask();
    if (shape.isNull())
        return;
    const double width = m_child->width();
    const double height = m_child->height();
    const double t = sweepAt(m_start.msecsTo(tk::Clock::current().now()));
    // The gradient spans the child diagonally from its top-left corner and slides across it.
    const double offset = (2 * t - 1) * width;
    QLinearGradient gradient(QPointF(offset, 0), QPointF(offset + width, height));
    const QColor base = baseColor();
    gradient.setColorAt(0, base);
    gradient.setColorAt(0.35, base);
    gradient.setColorAt(0.5, Qt::white);
    gradient.setColorAt(0.65, base);
    gradient.setColorAt(1, base);
    {
        QPainter fill(&shape);
        fill.setCompositionMode(QPainter::CompositionMode_SourceIn);
        fill.fillRect(QRectF(0, 0, width, height), gradient);
    }
    QPainter painter(this);
    painter.setOpacity(0.2);
    painter.drawImage(m_child->pos(), shape);
}

void CustomShimmer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.startPeriodic(tk::Animation::kFrameInterval, [this] { update(); });
}

void CustomShimmer::hideEvent(QHideEvent *event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}
