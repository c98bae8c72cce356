#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>

class QMimeData;

namespace vesk {

namespace platform {
class RawClipboard;
}

// What Paste and New from Clipboard get: the image (null when none could be read), a line
// saying why not, and whether the picture is a program's placeholder for a selection too big
// to put on the clipboard.
struct ClipboardImage {
    QImage image;
    QString note;
    bool placeholder = false;
};

// The first 40 bytes of a device-independent bitmap block, zero-filled when it is shorter.
struct DibHeader {
    uint32_t size = 0;
    int32_t width = 0;
    int32_t height = 0; // positive: rows stored bottom-up
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0; // 0 plain, 3 bit fields

    static DibHeader read(const uint8_t* block, qsizetype size);
};

// Qt's clipboard image, then every image-like MIME format decoded by content, then the raw
// clipboard. Needs a QGuiApplication for the first two; main thread only.
ClipboardImage readClipboardImage();
// The same walk over given inputs: `haveClipboard` false stands for no application
// clipboard, `mime` may be null.
ClipboardImage readClipboardImage(bool haveClipboard, const QImage& qtImage, const QMimeData* mime,
                                  platform::RawClipboard& raw);

// The raw stage: a PNG block, the two bitmap blocks, then a metafile. `wait` sleeps between
// the tries at opening (30 ms each); tests pass their own.
ClipboardImage readWin32ClipboardImage(platform::RawClipboard& raw,
                                       const std::function<void(int ms)>& wait = {});

// Pixels of a 24- or 32-bit bitmap starting at `bits`, `available` bytes long; null when the
// header is not one this reads or the bytes are too few for its rows. Sizes are worked out
// in 64 bits and checked against the block before anything is allocated.
QImage dibToImage(const uint8_t* bits, qsizetype available, const DibHeader& header);

// True when a metafile of 1 byte to 1 MiB holds the text "too big to be exported", in ASCII
// or in UTF-16 little-endian.
bool emfIsTooBigPlaceholder(const QByteArray& metafile);

// A metafile rasterised over white and over black, alpha recovered from the two. Playing a
// metafile needs a graphics device interface this system does not have: after reading the
// header and the extent, this fails with the note "EMF failed to play".
QImage rasteriseEmf(const QByteArray& metafile, QString* note);

// The two passes of a rasterised metafile (blue, green, red, unused bytes, top-down, tightly
// packed, width x height each) joined into straight RGBA: the difference between them is
// the transparency. `black` null means the second pass failed: the white pass, opaque.
QImage mergeEmfPasses(const uint8_t* white, const uint8_t* black, int width, int height);

} // namespace vesk
