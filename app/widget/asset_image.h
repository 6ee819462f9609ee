#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QWidget>

// A vector picture of the bundle ("assets/svg/logo-icon.svg", or its resource path
// ":/assets/svg/logo-icon.svg"), fitted into a box of `box` with its proportions kept, in its own
// colours. The widget has the fitted picture's size (not the box's): place it where the box lies
// with the layout helpers, e.g. tk::centered(new AssetImage(path, {1280, 136.8})). Its object
// name is the asset's path. A path without a picture shows nothing.
class AssetImage : public QWidget {
    Q_OBJECT
public:
    AssetImage(const QString &asset, QSizeF box, QWidget *parent = nullptr);

    // Shows another picture in the same box.
    void setAsset(const QString &asset);
    QString asset() const { return m_asset; }
    QSizeF box() const { return m_box; }

    // The resource path of an asset path ("assets/…" → ":/assets/…"; others unchanged).
    static QString resourcePath(const QString &asset);
    // A PNG picture (asset or resource path); null when there is none. The bundle's own come
    // decoded with the library: Qt's image reader looks through the metadata of every
    // image-format plugin of the system before it reads even a PNG, some 3 ms on the way to the
    // login screen. Any other path is read by Qt's own PNG reader, which at least loads no plugin.
    static QImage readPng(const QString &asset);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void fit();

    QString m_asset;
    QSizeF m_box;
};
