#pragma once

#include <QIODevice>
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

// False when the device holds a PNG one of whose chunks, other than image data, claims more bytes
// than the file has left: the PNG library reserves such a chunk whole before reading it, so a
// file of a few hundred bytes could make it reserve 2 GiB. Image data is read in pieces and a
// short last one is the decoder's to judge. True for any other bytes (not a PNG, or a PNG whose
// chunks fit). Reads the chunk headers only, from the start; the position is left where it was.
bool pngChunksFitFile(QIODevice& device);

// Any thread. Decodes an image file through Qt's image readers with the file's own orientation
// applied (an EXIF orientation tag turns the image as it is meant to be shown). The size the
// reader reports is checked with isImportableImageSize before anything is decoded, so a small
// file that claims a huge image fails without allocating it, and a PNG whose chunks claim more
// than the file holds (pngChunksFitFile) is refused before its reader runs. A null image on any
// failure.
QImage readImageFile(const QString& path);

} // namespace vesk
