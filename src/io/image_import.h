#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>

namespace vesk {

class Document;

// Bytes of a decoded image that readImageFile accepts when Qt's own image allocation limit
// is switched off (QImageReader::allocationLimit() == 0).
inline constexpr int64_t kFallbackImageBytes = 2ll << 30;

// True when an image of this size may be decoded and turned into a document: both sides from
// 1 to the largest canvas side a document file can hold, and its RGBA8888 bytes (the form the
// document is built from) within QImageReader::allocationLimit (kFallbackImageBytes when that
// is 0).
bool isImportableImageSize(const QSize& size);

// Main thread (reads AppSettings). A document of the image's size with the tile size of the
// settings, 8-bit tiles and a rectangular canvas, its paper the default background colour
// (opaque), marked modified, and the image written into the pixels of its bottom layer.
// Fully transparent image pixels create no tiles. Null for a null image (or when converting
// it to RGBA8888 cannot allocate).
std::shared_ptr<Document> documentFromImage(const QImage& image);

// Any thread. Decodes an image file through Qt's image readers with the file's own orientation
// applied (an EXIF orientation tag turns the image as it is meant to be shown). The size the
// reader reports is checked with isImportableImageSize before anything is decoded, so a small
// file that claims a huge image fails without allocating it. A null image on any failure.
QImage readImageFile(const QString& path);

} // namespace vesk
