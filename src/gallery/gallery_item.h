#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

#include <cstdint>

namespace vesk {

// What a listed file is; stored as its number.
enum class GalleryFileKind : int32_t {
    Wip = 0,   // native document
    Psd = 1,   // PSD or PSB document
    Image = 2, // any other image
};

// One listed file of the gallery.
struct GalleryItem {
    QString path; // canonical
    QString name; // file name with its extension
    GalleryFileKind kind = GalleryFileKind::Image;
    QDateTime modified; // when listed
    int64_t size = 0;   // bytes, when listed
    // The picture's size as the thumbnail load found it; 0 until then, and always for .wip.
    int32_t fullWidth = 0;
    int32_t fullHeight = 0;
    QImage thumbnail;          // null until loaded
    bool hasThumbnail = false; // a load finished, also when it found nothing
    bool obscured = false;     // shown as a coarse mosaic
};

} // namespace vesk
