#include "io/image_import.h"

#include "io/png_plain_reader.h"

#include "document/document.h"
#include "io/wip_format.h"
#include "settings/app_settings.h"

#include <QFile>
#include <QImageReader>

#include <new>

namespace vesk {

bool isImportableImageSize(const QSize& size) {
    const int64_t w = size.width(), h = size.height();
    if (w < 1 || h < 1 || w > wip::kMaxSide || h > wip::kMaxSide)
        return false;
    const int qtLimitMiB = QImageReader::allocationLimit();
    const int64_t limit = qtLimitMiB > 0 ? int64_t(qtLimitMiB) << 20 : kFallbackImageBytes;
    return w * h * 4 <= limit;
}

std::shared_ptr<Document> documentFromImage(const QImage& image) {
    if (image.isNull())
        return {};
    const QImage rgba = toRgba8888(image);
    if (rgba.isNull())
        return {}; // the conversion could not allocate
    AppSettings& settings = AppSettings::instance();
    auto document = std::make_shared<Document>(rgba.width(), rgba.height(), settings.tileSize(), 0,
                                               CanvasShape::Rectangle);
    const QColor paper = settings.defaultBackgroundColour();
    document->backgroundColour =
        Colour{float(paper.redF()), float(paper.greenF()), float(paper.blueF()), 1.0f};
    document->modified = true;
    if (document->layers->count() > 0)
        document->layers->layerAt(0)->pixels->blitImage(rgba, 0, 0, rgba.width(), rgba.height());
    document->layers->continueDefaultNumbers();
    return document;
}

bool pngChunksFitFile(QIODevice& device) {
    static const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);
    const qint64 start = device.pos();
    const qint64 size = device.size();
    bool fits = true;
    if (device.seek(0) && device.read(8) == kSignature) {
        qint64 at = 8;
        while (at + 8 <= size && device.seek(at)) {
            const QByteArray header = device.read(8);
            if (header.size() < 8)
                break;
            const auto* b = reinterpret_cast<const uint8_t*>(header.constData());
            const qint64 length =
                (qint64(b[0]) << 24) | (qint64(b[1]) << 16) | (qint64(b[2]) << 8) | qint64(b[3]);
            const QByteArray type = header.mid(4, 4);
            if (type == "IEND")
                break;
            // The length, the type, the data and the checksum.
            if (type != "IDAT" && length > size - at - 12) {
                fits = false;
                break;
            }
            at += 12 + length;
        }
    }
    device.seek(start);
    return fits;
}

QImage readImageFile(const QString& path) {
    // The plain 8-bit PNG a painting is usually opened from takes the one-pass road; every
    // other file, and any PNG that road leaves, goes to Qt's readers.
    {
        QFile file(path);
        const QSize plain = file.open(QIODevice::ReadOnly) ? plainPngSize(file.peek(33)) : QSize();
        if (plain.isValid()) {
            if (!isImportableImageSize(plain))
                return {};
            if (file.size() <= plainPngFileLimit(plain)) {
                QByteArray bytes;
                try {
                    bytes = file.readAll();
                } catch (const std::bad_alloc&) {
                    bytes.clear(); // no memory for the whole file: Qt's reader reads it in pieces
                }
                PlainPngRead read = readPlainPng(std::move(bytes), isImportableImageSize);
                if (read.handled)
                    return std::move(read.image);
            }
        }
    }
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && !pngChunksFitFile(file))
            return {};
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return {};
    // Readers that cannot tell the size before decoding are still held to Qt's allocation
    // limit while they decode; the result is checked below either way.
    const QSize claimed = reader.size();
    if (claimed.isValid() && !isImportableImageSize(claimed))
        return {};
    QImage image = reader.read();
    if (image.isNull() || !isImportableImageSize(image.size()))
        return {};
    return image;
}

} // namespace vesk
