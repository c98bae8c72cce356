#include "io/clipboard_image.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <cstring>

#include "platform/raw_clipboard.h"

namespace vesk {

namespace {

using platform::RawClipboard;

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Clipboard bytes decoded by their content, the orientation applied.
QImage decodeBytes(const QByteArray& bytes, const QByteArray& format, QString* error, QSize* reported) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(format.isEmpty());
    reader.setAutoTransform(true);
    if (reported)
        *reported = reader.size();
    const QImage image = reader.read();
    if (image.isNull() && error)
        *error = reader.errorString();
    return image;
}

QString sizeText(const QImage& image) {
    return QStringLiteral("%1x%2").arg(image.width()).arg(image.height());
}

bool triedMimeFormat(const QString& name) {
    return name.startsWith(QLatin1String("image/"), Qt::CaseInsensitive) ||
           name.compare(QLatin1String("PNG"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("JFIF"), Qt::CaseInsensitive) == 0;
}

} // namespace

DibHeader DibHeader::read(const uint8_t* block, qsizetype size) {
    uint8_t bytes[40] = {};
    if (block && size > 0)
        std::memcpy(bytes, block, size_t(std::min<qsizetype>(size, 40)));
    DibHeader h;
    h.size = le32(bytes);
    h.width = int32_t(le32(bytes + 4));
    h.height = int32_t(le32(bytes + 8));
    h.planes = le16(bytes + 12);
    h.bitCount = le16(bytes + 14);
    h.compression = le32(bytes + 16);
    return h;
}

QImage dibToImage(const uint8_t* bits, qsizetype available, const DibHeader& header) {
    if (!bits || available <= 0 || header.width <= 0 || header.height == 0 || header.height == INT32_MIN)
        return {};
    if (header.compression != 0 && header.compression != 3)
        return {};
    if (header.bitCount != 24 && header.bitCount != 32)
        return {};
    const int64_t width = header.width;
    const int64_t rows = header.height < 0 ? -int64_t(header.height) : int64_t(header.height);
    const int64_t bytesPerPixel = header.bitCount / 8;
    const int64_t stride = (width * bytesPerPixel + 3) & ~int64_t(3);
    // Rows and stride are each below 2^33, so their product fits; the block must hold it all
    // before an image that large is asked for.
    if (rows > int64_t(available) / stride || rows * stride > int64_t(available))
        return {};
    if (width > INT32_MAX || rows > INT32_MAX)
        return {};
    QImage image(int(width), int(rows), QImage::Format_RGBA8888);
    if (image.isNull())
        return {};
    bool useAlpha = false;
    if (bytesPerPixel == 4) {
        for (int64_t y = 0; y < rows && !useAlpha; ++y) {
            const uint8_t* row = bits + y * stride;
            for (int64_t x = 0; x < width; ++x)
                if (row[x * 4 + 3] != 0) {
                    useAlpha = true;
                    break;
                }
        }
    }
    for (int64_t y = 0; y < rows; ++y) {
        const int64_t sourceRow = header.height > 0 ? rows - 1 - y : y;
        const uint8_t* src = bits + sourceRow * stride;
        uint8_t* dst = image.scanLine(int(y));
        for (int64_t x = 0; x < width; ++x, src += bytesPerPixel, dst += 4) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst[3] = useAlpha ? src[3] : 255;
        }
    }
    return image;
}

bool emfIsTooBigPlaceholder(const QByteArray& metafile) {
    if (metafile.size() < 1 || metafile.size() > 1048576)
        return false;
    static const QByteArray ascii("too big to be exported");
    if (metafile.contains(ascii))
        return true;
    QByteArray wide;
    wide.reserve(ascii.size() * 2);
    for (char c : ascii) {
        wide.append(c);
        wide.append('\0');
    }
    return metafile.contains(wide);
}

QImage mergeEmfPasses(const uint8_t* white, const uint8_t* black, int width, int height) {
    if (!white || width <= 0 || height <= 0)
        return {};
    QImage image(width, height, QImage::Format_RGBA8888);
    if (image.isNull())
        return {};
    for (int y = 0; y < height; ++y) {
        const uint8_t* w = white + size_t(y) * size_t(width) * 4;
        const uint8_t* k = black ? black + size_t(y) * size_t(width) * 4 : nullptr;
        uint8_t* out = image.scanLine(y);
        for (int x = 0; x < width; ++x, w += 4, out += 4) {
            if (!k) {
                out[0] = w[2];
                out[1] = w[1];
                out[2] = w[0];
                out[3] = 255;
                continue;
            }
            const int d = std::max({0, int(w[0]) - int(k[0]), int(w[1]) - int(k[1]), int(w[2]) - int(k[2])});
            const int alpha = 255 - d;
            if (alpha > 0) {
                out[0] = uint8_t(std::min(255, int(k[2]) * 255 / alpha));
                out[1] = uint8_t(std::min(255, int(k[1]) * 255 / alpha));
                out[2] = uint8_t(std::min(255, int(k[0]) * 255 / alpha));
                out[3] = uint8_t(alpha);
            } else {
                std::memset(out, 0, 4);
            }
            k += 4;
        }
    }
    return image;
}

QImage rasteriseEmf(const QByteArray& metafile, QString* note) {
    auto fail = [note](const char* text) {
        if (note)
            *note = QString::fromLatin1(text);
        return QImage();
    };
    // The header record: type 1, its size, the bounds and the frame, and the signature.
    constexpr qsizetype kHeaderBytes = 88;
    const auto* p = reinterpret_cast<const uint8_t*>(metafile.constData());
    if (metafile.size() < kHeaderBytes || le32(p) != 1 || le32(p + 40) != 0x464D4520u)
        return fail("EMF header unreadable");
    auto i32 = [p](int offset) { return int64_t(int32_t(le32(p + offset))); };
    int64_t width = i32(16) - i32(8) + 1;
    int64_t height = i32(20) - i32(12) + 1;
    if (width <= 1 || height <= 1) {
        width = (i32(32) - i32(24)) * 96 / 2540;
        height = (i32(36) - i32(28)) * 96 / 2540;
    }
    if (width < 1 || height < 1)
        return fail("EMF has no usable extent");
    constexpr int64_t kLongest = 30000;
    if (width > kLongest || height > kLongest) {
        const int64_t longest = std::max(width, height);
        width = std::max<int64_t>(1, width * kLongest / longest);
        height = std::max<int64_t>(1, height * kLongest / longest);
    }
    // Playing the records is the system's graphics device interface, which is not here.
    return fail("EMF failed to play");
}

ClipboardImage readWin32ClipboardImage(RawClipboard& raw, const std::function<void(int)>& wait) {
    ClipboardImage result;
    bool opened = false;
    for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
        opened = raw.open();
        if (!opened) {
            if (wait)
                wait(30);
            else
                QThread::msleep(30);
        }
    }
    if (!opened) {
        result.note = QStringLiteral("system clipboard is locked by another app");
        return result;
    }
    const QStringList formats = raw.formats();
    const QString owner = raw.ownerProcessName();
    qWarning().noquote() << "system clipboard formats:" << formats.join(QLatin1String(", "))
                         << "owner:" << (owner.isEmpty() ? QStringLiteral("<unknown>") : owner);
    auto finish = [&raw, &result]() {
        raw.close();
        return result;
    };

    if (const std::optional<QByteArray> png = raw.block(RawClipboard::Block::Png)) {
        QString error;
        const QImage image = decodeBytes(*png, "png", &error, nullptr);
        if (!image.isNull()) {
            qWarning().noquote() << "clipboard: recovered via system PNG" << sizeText(image);
            result.image = image;
            result.note.clear();
            return finish();
        }
        result.note = QStringLiteral("system PNG would not decode: ") + error;
    }

    for (const RawClipboard::Block kind : {RawClipboard::Block::DibV5, RawClipboard::Block::Dib}) {
        const std::optional<QByteArray> block = raw.block(kind);
        if (!block)
            continue;
        const char* name = kind == RawClipboard::Block::DibV5 ? "CF_DIBV5" : "CF_DIB";
        const auto* bytes = reinterpret_cast<const uint8_t*>(block->constData());
        const DibHeader header = DibHeader::read(bytes, block->size());
        uint64_t offset = header.size;
        // A plain header with bit fields is followed by its three colour masks.
        if (kind == RawClipboard::Block::Dib && header.compression == 3 && header.size == 40)
            offset = 52;
        QImage image;
        if (offset < uint64_t(block->size()))
            image = dibToImage(bytes + offset, block->size() - qsizetype(offset), header);
        if (!image.isNull()) {
            qWarning().noquote() << "clipboard: recovered via system" << name << sizeText(image);
            result.image = image;
            result.note.clear();
            return finish();
        }
        result.note = QStringLiteral("system %1 %2x%3 @%4bpp not usable")
                          .arg(QLatin1String(name))
                          .arg(header.width)
                          .arg(header.height)
                          .arg(header.bitCount);
    }

    if (const std::optional<QByteArray> metafile = raw.block(RawClipboard::Block::EnhancedMetafile)) {
        const bool placeholder =
            owner.contains(QLatin1String("photoshop")) || emfIsTooBigPlaceholder(*metafile);
        QString emfNote;
        const QImage image = rasteriseEmf(*metafile, &emfNote);
        if (!image.isNull()) {
            result.image = image;
            result.placeholder = placeholder;
            result.note = placeholder
                              ? QStringLiteral("PS only put a \"clip image is too big to be exported\" placeholder "
                                               "on the clipboard, not the pixels - save out the image from PS and "
                                               "open it instead")
                              : QString();
            return finish();
        }
        if (!emfNote.isEmpty())
            result.note = emfNote;
    }

    if (result.note.isEmpty())
        result.note = formats.isEmpty()
                          ? QStringLiteral("system clipboard really is empty!")
                          : QStringLiteral("system clipboard has no image format (has: %1)")
                                .arg(formats.join(QLatin1String(", ")));
    return finish();
}

ClipboardImage readClipboardImage(bool haveClipboard, const QImage& qtImage, const QMimeData* mime,
                                  RawClipboard& raw) {
    ClipboardImage result;
    if (!haveClipboard) {
        result.note = QStringLiteral("no clipboard");
        return result;
    }
    if (!qtImage.isNull()) {
        result.image = qtImage;
        return result;
    }
    const QStringList formats = mime ? mime->formats() : QStringList{};
    if (formats.isEmpty()) {
        ClipboardImage fromRaw = readWin32ClipboardImage(raw);
        if (!fromRaw.image.isNull())
            return fromRaw;
        result.note = mime ? QStringLiteral("found no clipboard formats") : QStringLiteral("couldn't read the clipboard");
        if (!fromRaw.note.isEmpty())
            result.note += QStringLiteral("; ") + fromRaw.note;
        return result;
    }
    QString lastError;
    for (const QString& format : formats) {
        if (!triedMimeFormat(format))
            continue;
        const QByteArray bytes = mime->data(format);
        if (bytes.isEmpty())
            continue;
        QString error;
        QSize reported;
        const QImage image = decodeBytes(bytes, QByteArray(), &error, &reported);
        if (!image.isNull()) {
            qWarning().noquote() << "clipboard: QClipboard::image() was null, recovered via" << format
                                 << sizeText(image);
            result.image = image;
            return result;
        }
        const QString size = reported.width() >= 0 && reported.height() >= 0
                                 ? QStringLiteral(" (%1x%2)").arg(reported.width()).arg(reported.height())
                                 : QString();
        lastError = QStringLiteral("%1%2: %3").arg(format, size, error);
    }
    ClipboardImage fromRaw = readWin32ClipboardImage(raw);
    if (!fromRaw.image.isNull())
        return fromRaw;
    if (!lastError.isEmpty())
        result.note = QStringLiteral("clipboard image would not decode - ") + lastError;
    else
        result.note = QStringLiteral("clipboard has no image (formats: %1)").arg(formats.join(QLatin1String(", ")));
    return result;
}

ClipboardImage readClipboardImage() {
    QClipboard* clipboard = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::clipboard()
                                : nullptr;
    platform::SystemRawClipboard raw;
    if (!clipboard)
        return readClipboardImage(false, QImage(), nullptr, raw);
    return readClipboardImage(true, clipboard->image(), clipboard->mimeData(), raw);
}

} // namespace vesk
