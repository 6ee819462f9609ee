/*
 * Shows a bundled picture fitted into a box through IconCache, and reads PNGs, preferring the
 * embedded decoded copies. setAsset stores the path, sizes the widget to the fitted picture, then
 * repaints. paintEvent asks IconCache again at the device pixel ratio and centres the picture it
 * gets.
 */
#include "widget/asset_image.h"

#include "widget/embedded_pictures.h"
#include "widget/icon_cache.h"

#include <QImageReader>
#include <QPainter>

AssetImage::AssetImage(const QString &asset, QSizeF box, QWidget *parent) : QWidget(parent), m_box(box)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAsset(asset);
}

void AssetImage::setAsset(const QString &asset)
{
    m_asset = asset;
    setObjectName(asset);
    fit();
    update();
}

QString AssetImage::resourcePath(const QString &asset)
{
    // "assets/x.svg" becomes ":/assets/x.svg"; resource paths and other paths come back as given.
    return asset.startsWith(QLatin1String("assets/")) ? QStringLiteral(":/") + asset : asset;
}

QImage AssetImage::readPng(const QString &asset)
{
    const QString path = resourcePath(asset);
    static const QLatin1StringView bundle(":/assets/");
    if (path.startsWith(bundle)) {
        // Looked up by the name after ":/assets/". A null result falls through to the PNG reader.
        QImage picture = embeddedPicture(QStringView(path).sliced(bundle.size()));
        if (!picture.isNull())
            return picture;
    }
    QImageReader reader(path, QByteArrayLiteral("png"));
    // Format detection is off, so only the PNG handler is consulted.
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

void AssetImage::fit()
{
    const QPixmap picture = IconCache::image(resourcePath(m_asset), m_box);
    // The size is in device-independent pixels; a path without a picture leaves a 0 × 0 widget.
    setFixedSize(picture.isNull() ? QSize(0, 0) : picture.deviceIndependentSize().toSize());
}

void AssetImage::paintEvent(QPaintEvent *)
{
    const QPixmap picture = IconCache::image(resourcePath(m_asset), m_box, devicePixelRatioF());
    if (picture.isNull())
        return;
    QPainter painter(this);
    const QSizeF own = picture.deviceIndependentSize();
    // Centred, so any difference between this lookup's size and the one fit() used is split
    // evenly.
    painter.drawPixmap(QPointF((width() - own.width()) / 2.0, (height() - own.height()) / 2.0), picture);
}
