#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

// The vector icons of "assets/svg/", drawn once per name, size, colour and pixel ratio and kept.
// An icon is painted wholly in one colour: the colour replaces the image's own colours inside its
// shape. A name without an image file draws nothing and is reported once.
class IconCache {
public:
    // The asset path of an icon name.
    static QString assetPath(const QString &name) { return QStringLiteral(":/assets/svg/") + name + QStringLiteral(".svg"); }
    // Null when the name has no image file.
    static QPixmap pixmap(const QString &name, double size, const QColor &color, qreal devicePixelRatio = 1.0);
    // Any vector image of the bundle (a path under ":/assets/"), fitted into `size` keeping its
    // aspect ratio, in its own colours. Null when there is none.
    static QPixmap image(const QString &resourcePath, QSizeF size, qreal devicePixelRatio = 1.0);

    // Counters for benchmarks and tests.
    static int renders();
    static void clear();
};
