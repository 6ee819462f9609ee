#include "widget/custom_loading_overlay.h"

#include "widget/custom_text.h"
#include "widget/icon_cache.h"
#include "widget/kit_context.h"

#include <tk/shell/animation.h>

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {
const QString kLogo = QStringLiteral(":/assets/svg/love-on.svg");
const QSizeF kLogoBounds(1280, 180);
} // namespace

class CustomLoadingOverlay::Logo : public QWidget {
public:
    explicit Logo(CustomLoadingOverlay *owner) : QWidget(owner), m_owner(owner)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        const QPixmap pixmap = IconCache::image(kLogo, kLogoBounds);
        setFixedSize(pixmap.isNull() ? QSize(0, 0) : (pixmap.deviceIndependentSize()).toSize());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QPixmap pixmap = IconCache::image(kLogo, kLogoBounds, devicePixelRatioF());
        if (pixmap.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const double scale = m_owner->currentScale();
        painter.translate(width() / 2.0, height() / 2.0);
        painter.scale(scale, scale);
        painter.translate(-width() / 2.0, -height() / 2.0);
        painter.drawPixmap(QPointF(0, 0), pixmap);
    }

private:
    CustomLoadingOverlay *m_owner;
};

CustomLoadingOverlay::CustomLoadingOverlay(QWidget *parent) : QWidget(parent), m_logo(new Logo(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    tk::TextStyle style = kit::theme(this).textTheme.bodyMedium;
    style.color = Qt::white;
    style.fontSize = 15;
    m_text = new CustomText(kit::translate(this, kTextKey), Qt::AlignCenter, style);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);
    column->addStretch(1);
    column->addWidget(m_logo, 0, Qt::AlignHCenter);
    column->addWidget(m_text);
    column->addStretch(1);
    m_start = tk::Clock::current().now();
}

double CustomLoadingOverlay::heartBeatScale(qint64 elapsedMs)
{
    // Two quick swells, "lub" then "dub", then rest until the next second.
    const double t = double(((elapsedMs % 1000) + 1000) % 1000) / 1000.0;
    auto pulse = [](double x, double start, double length, double height) {
        if (x < start || x > start + length)
            return 0.0;
        return height * std::sin((x - start) / length * M_PI);
    };
    return 1.0 + pulse(t, 0.0, 0.18, 0.12) + pulse(t, 0.22, 0.2, 0.08);
}

double CustomLoadingOverlay::currentScale() const
{
    return heartBeatScale(m_start.msecsTo(tk::Clock::current().now()));
}

QString CustomLoadingOverlay::text() const
{
    return m_text->text();
}

void CustomLoadingOverlay::rebuild()
{
    m_text->setText(kit::translate(this, kTextKey));
}

void CustomLoadingOverlay::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.startPeriodic(tk::Animation::kFrameInterval, [this] { m_logo->update(); });
}

void CustomLoadingOverlay::hideEvent(QHideEvent *event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}
