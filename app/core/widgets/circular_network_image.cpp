/*
 * Shows a round network picture. A shimmering grey disc sits in the layout while the cache store
 * fetches the address. Then loaded() swaps it for a warning glyph, or removes it and lets
 * paintEvent draw the decoded image clipped to a circle. stateChanged is emitted once the outcome
 * is known.
 */
#include "core/widgets/circular_network_image.h"

#include "core/widgets/custom_shimmer.h"
#include "core/widgets/image_cache_store.h"
#include "core/widgets/picture_download.h"
#include "utils/color_constant.h"
#include "widget/icon_glyph.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {
// A solid circle filling its box.
class Disc : public QWidget {
public:
    Disc(double radius, QColor color) : m_color(std::move(color))
    {
        // The side rounds up, so radius 12.3 gives 25 × 25.
        const int side = int(std::ceil(2 * radius));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_color;
};
} // namespace

CircularCachedNetworkImage::CircularCachedNetworkImage(const QString &imageUrl, double radius, QWidget *parent)
    : CircularCachedNetworkImage(imageUrl, radius, &ImageCacheStore::quorvinCache(), parent)
{
}

// A negative radius becomes 0, giving a 0 × 0 widget.
CircularCachedNetworkImage::CircularCachedNetworkImage(const QString &imageUrl, double radius, ImageCacheStore *store,
                                                       QWidget *parent)
    : QWidget(parent), m_url(imageUrl), m_radius(std::max(0.0, radius))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setPlaceholder(new CustomShimmer(new Disc(m_radius, ColorConstant::greyQuorvin())));
    store->get(QUrl(imageUrl), this, [this](const QByteArray *bytes) { loaded(bytes); });
}

QSize CircularCachedNetworkImage::sizeHint() const
{
    const int side = int(std::ceil(2 * m_radius));
    return {side, side};
}

void CircularCachedNetworkImage::setPlaceholder(QWidget *widget)
{
    // The old widget is removed by deferred deletion; passing null leaves no placeholder.
    if (m_placeholder)
        m_placeholder->deleteLater();
    m_placeholder = widget;
    if (widget)
        layout()->addWidget(widget);
}

void CircularCachedNetworkImage::loaded(const QByteArray *bytes)
{
    QImage image;
    // Null bytes mean nothing was obtained. That is a failure, but the address is not remembered,
    // unlike bytes that fail to decode.
    if (bytes) {
        image.loadFromData(*bytes);
        if (image.isNull())
            failed_pictures::remember(QUrl(m_url)); // not a picture: not asked for again
    }
    if (image.isNull()) {
        m_state = State::Failed;
        auto *box = new QWidget;
        auto *centre = new QVBoxLayout(box);
        centre->setContentsMargins(0, 0, 0, 0);
        // The warning glyph is radius ÷ 2 in size, centred in the whole widget.
        centre->addWidget(new IconGlyph(IconGlyph::kWarning, m_radius / 2, IconGlyph::errorRed()), 0, Qt::AlignCenter);
        setPlaceholder(box);
    } else {
        m_state = State::Loaded;
        m_image = std::move(image);
        setPlaceholder(nullptr);
    }
    update();
    emit stateChanged(m_state);
}

void CircularCachedNetworkImage::paintEvent(QPaintEvent *)
{
    // While loading or failed, the placeholder child draws instead.
    if (m_state != State::Loaded)
        return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF circle(0, 0, 2 * m_radius, 2 * m_radius);
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.setClipPath(clip);
    // Cover: scale so that the shorter side fills the circle, centred.
    const QSizeF source = m_image.size();
    // A 200 × 100 image in a 40 × 40 circle scales to 80 × 40 and is placed at x = −20, so its
    // sides are clipped away.
    const QSizeF covered = source.scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(circle.center().x() - covered.width() / 2, circle.center().y() - covered.height() / 2,
                        covered.width(), covered.height());
    painter.drawImage(target, m_image);
}
