#pragma once

#include <QImage>
#include <QStringView>

#include <cstddef>
#include <span>

// The bundle's PNG pictures, decoded when the library was built (tools/images/embed_pictures.cpp):
// premultiplied ARGB32 pixels, compressed with qCompress.
struct EmbeddedPicture {
    const char *path; // under ":/assets/", e.g. "svg/badges/android/google-play-badge_EN.png"
    int width;
    int height;
    const unsigned char *data;
    std::size_t size;
};

std::span<const EmbeddedPicture> embeddedPictures();

// The picture of the bundle at `path` under ":/assets/", or a null image when there is none.
QImage embeddedPicture(QStringView path);
