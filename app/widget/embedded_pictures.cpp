/*
 * Finds a bundled picture by its path and rebuilds its image from the compressed pixel bytes.
 */
#include "widget/embedded_pictures.h"

#include <QByteArray>
#include <QLatin1StringView>

#include <cstring>

QImage embeddedPicture(QStringView path)
{
    for (const EmbeddedPicture &picture : embeddedPictures()) {
        if (path != QLatin1StringView(picture.path))
            continue;
        const QByteArray pixels = qUncompress(picture.data, qsizetype(picture.size));
        QImage image(picture.width, picture.height, QImage::Format_ARGB32_Premultiplied);
        // If the image cannot be allocated, or the decompressed byte count differs from the
        // image's size, the result is a null image rather than a partial copy.
        if (image.isNull() || pixels.size() != image.sizeInBytes())
            return {};
        std::memcpy(image.bits(), pixels.constData(), size_t(pixels.size()));
        return image;
    }
    return {};
}
