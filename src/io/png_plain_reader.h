#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <functional>

namespace vesk {

// The PNGs a painting is usually opened from (8-bit RGB or RGBA, not interlaced, no palette,
// no colour key, no orientation), read in one pass: the whole zlib stream inflated at once
// by libdeflate into a buffer of its exact size, then the rows unfiltered straight into an
// RGBA8888 image. Qt's reader inflates with zlib a row at a time and gives ARGB32, which is
// then converted; on an 8000 x 8000 painting this road takes under half its time. The pixels
// are the ones Qt's reader gives (converted to RGBA8888); the colour space Qt reads from the
// file's chunks is not attached, as nothing here reads it.
//
// Any other PNG, anything this road does not check the way Qt's reader would (a chunk's
// checksum that does not match, a stream that does not inflate to its exact size), and a
// build without libdeflate are left to Qt: `handled` is false and the image null.
struct PlainPngRead {
    bool handled = false;
    QImage image; // Format_RGBA8888 when handled
};

// The size the first 33 bytes of a file (its signature and header) declare when this road
// reads the file, else an invalid size. Lets a caller refuse a size, or a file far larger
// than its pixels need, before reading the file.
QSize plainPngSize(const QByteArray& start);

// The most bytes a file of a plain PNG of `size` is read into memory with: the stream can
// hardly outgrow the pixels, and a larger file is left to Qt's reader, which reads in pieces.
qint64 plainPngFileLimit(const QSize& size);

// `file` is the whole file; its buffer is reused for the gathered stream. `sizeAccepted` is
// asked about the header's size before anything is allocated; a size it refuses is handled
// with a null image (the file is refused, as readImageFile refuses it). Any thread.
PlainPngRead readPlainPng(QByteArray file, const std::function<bool(const QSize&)>& sizeAccepted);

} // namespace vesk
