/*
 * Renders vector images into pixmaps and keeps them in one process-wide cache keyed by call, name
 * or path, size, colour and pixel ratio. Both public calls build a key and go through `cached`,
 * which returns a hit, returns null for a path already known to fail, or calls `render` and stores
 * a non-null result. `render` counts each real rendering; `clear` empties the pixmaps and that
 * count but keeps the set of failed paths.
 */
#include "widget/icon_cache.h"

#include <QCache>
#include <QFile>
#include <QLoggingCategory>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>

Q_LOGGING_CATEGORY(lcIcons, "qrv.icons")

namespace {
struct State {
    QCache<QString, QPixmap> pixmaps{512};
    QSet<QString> missing;
    int renders = 0;
};

State &state()
{
    static State s;
    return s;
}

// Draws the image at `size`; with `fit` at the largest size of its own aspect ratio within `size`.
QPixmap render(const QString &path, QSizeF size, qreal dpr, const QColor *tint, bool fit)
{
    State &s = state();
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) {
        if (!s.missing.contains(path)) {
            s.missing.insert(path);
            qCWarning(lcIcons) << "no image for" << path;
        }
        return {};
    }
    ++s.renders;
    if (fit)
        size = QSizeF(renderer.defaultSize()).scaled(size, Qt::KeepAspectRatio);
    // Rounded to whole device pixels and at least 1 × 1, so a tiny size still gives a valid image.
    const QSize pixels = (size * dpr).toSize().expandedTo(QSize(1, 1));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    if (tint) {
        // SourceIn keeps the drawn alpha and replaces every colour inside the shape with the tint.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), *tint);
    }
    painter.end();
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

QPixmap cached(const QString &key, const QString &path, QSizeF size, qreal dpr, const QColor *tint, bool fit)
{
    State &s = state();
    if (QPixmap *hit = s.pixmaps.object(key))
        return *hit;
    if (s.missing.contains(path))
        return {};
    QPixmap pixmap = render(path, size, dpr, tint, fit);
    if (!pixmap.isNull())
        s.pixmaps.insert(key, new QPixmap(pixmap), qMax(1, int(size.width() * size.height() * dpr * dpr / 4096)));
    return pixmap;
}
} // namespace

QPixmap IconCache::pixmap(const QString &name, double size, const QColor &color, qreal devicePixelRatio)
{
    if (size <= 0)
        return {};
    const QString key = QStringLiteral("i|%1|%2|%3|%4").arg(name).arg(size).arg(color.rgba(), 0, 16).arg(devicePixelRatio);
    return cached(key, assetPath(name), QSizeF(size, size), devicePixelRatio, &color, false);
}

QPixmap IconCache::image(const QString &resourcePath, QSizeF size, qreal devicePixelRatio)
{
    if (size.isEmpty())
        return {};
    const QString key = QStringLiteral("m|%1|%2x%3|%4").arg(resourcePath).arg(size.width()).arg(size.height()).arg(devicePixelRatio);
    return cached(key, resourcePath, size, devicePixelRatio, nullptr, true);
}

int IconCache::renders()
{
    return state().renders;
}

void IconCache::clear()
{
    state().pixmaps.clear();
    state().renders = 0;
}
