// The static thumbnail loaders of GalleryIndex. They run on the index's pool threads (and on any
// other thread a caller likes) and touch nothing but the file they are given.
#include "gallery/gallery_index.h"

#include "io/wip_thumbnail.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace vesk {

namespace {

QSize fitInsideThumbnail(const QSize& size) {
    if (size.width() <= GalleryIndex::kThumbnailSide && size.height() <= GalleryIndex::kThumbnailSide)
        return size;
    return size.scaled(GalleryIndex::kThumbnailSide, GalleryIndex::kThumbnailSide, Qt::KeepAspectRatio)
        .expandedTo(QSize(1, 1));
}

// Decodes at the thumbnail's size where the format can (JPEG decodes straight at a fraction
// of its size); declared is the reader's size, invalid when it could not be read.
QImage readFitting(QImageReader& reader, QSize* declared) {
    const QSize size = reader.size();
    if (declared)
        *declared = size;
    if (size.width() > GalleryIndex::kThumbnailSide || size.height() > GalleryIndex::kThumbnailSide)
        reader.setScaledSize(fitInsideThumbnail(size));
    QImage image;
    if (!reader.read(&image))
        return QImage();
    return image;
}

// The PSD reader's cursor: every step checks the bytes it needs against the end it may not
// pass, so no length from the file decides an allocation or a seek unchecked.
class PsdCursor {
public:
    explicit PsdCursor(QFile& file) : file_(file), size_(file.size()) {}
    int64_t pos() const { return pos_; }
    int64_t fileSize() const { return size_; }
    bool read(void* out, int64_t n) {
        if (n < 0 || n > size_ - pos_ || file_.read(static_cast<char*>(out), n) != n)
            return false;
        pos_ += n;
        return true;
    }
    bool readU32(uint32_t* v) {
        uchar b[4];
        if (!read(b, 4))
            return false;
        *v = qFromBigEndian<uint32_t>(b);
        return true;
    }
    bool seek(int64_t to) {
        if (to < 0 || to > size_ || !file_.seek(to))
            return false;
        pos_ = to;
        return true;
    }

private:
    QFile& file_;
    int64_t size_;
    int64_t pos_ = 0;
};

constexpr uint16_t kThumbnailResource = 1036;
constexpr uint32_t kThumbnailHeaderBytes = 28;

} // namespace

QImage GalleryIndex::loadThumbnail(const QString& path, GalleryFileKind kind, int* outWidth, int* outHeight) {
    int w = 0, h = 0;
    QImage image;
    switch (kind) {
    case GalleryFileKind::Wip:
        image = loadWipThumbnail(path, &w, &h);
        break;
    case GalleryFileKind::Psd:
        image = loadPsdThumbnail(path, &w, &h);
        break;
    case GalleryFileKind::Image: {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        QSize declared;
        image = readFitting(reader, &declared);
        if (declared.width() >= 0 && declared.height() >= 0) {
            w = declared.width();
            h = declared.height();
        }
        break;
    }
    }
    if (outWidth)
        *outWidth = w;
    if (outHeight)
        *outHeight = h;
    return image;
}

QImage GalleryIndex::loadWipThumbnail(const QString& path, int* outWidth, int* outHeight) {
    if (outWidth)
        *outWidth = 0;
    if (outHeight)
        *outHeight = 0;
    const WipThumbnail stored = DocumentIO::readThumbnail(path.toStdString());
    if (stored.isEmpty())
        return QImage();
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(stored.png.data()),
                                               qsizetype(stored.png.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "PNG");
    // The PNG's own header may declare far more than the trailer (up to what Qt allows per
    // image): decode only what the trailer promised.
    const QSize expected(stored.width, stored.height);
    if (reader.size() != expected)
        return QImage();
    QImage image;
    if (!reader.read(&image))
        return QImage();
    return image;
}

QImage GalleryIndex::loadPsdThumbnail(const QString& path, int* outWidth, int* outHeight) {
    if (outWidth)
        *outWidth = 0;
    if (outHeight)
        *outHeight = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    PsdCursor in(file);
    uchar head[26];
    if (!in.read(head, 26) || std::memcmp(head, "8BPS", 4) != 0)
        return QImage();
    if (outHeight)
        *outHeight = int32_t(qFromBigEndian<uint32_t>(head + 14));
    if (outWidth)
        *outWidth = int32_t(qFromBigEndian<uint32_t>(head + 18));

    uint32_t colourModeBytes = 0, resourceBytes = 0;
    if (!in.readU32(&colourModeBytes) || !in.seek(in.pos() + int64_t(colourModeBytes)) ||
        !in.readU32(&resourceBytes))
        return QImage();
    // A section that claims to run past the file is read only as far as the file goes.
    const int64_t sectionEnd = std::min(in.pos() + int64_t(resourceBytes), in.fileSize());

    while (sectionEnd - in.pos() >= 12) {
        uchar block[7];
        if (!in.read(block, 7) || std::memcmp(block, "8BIM", 4) != 0)
            return QImage();
        const uint16_t id = qFromBigEndian<uint16_t>(block + 4);
        const int nameLength = block[6];
        // The name field, its length byte included, is padded to an even size.
        uint32_t dataBytes = 0;
        if (!in.seek(in.pos() + (nameLength % 2 == 0 ? nameLength + 1 : nameLength)) ||
            !in.readU32(&dataBytes))
            return QImage();
        const int64_t dataStart = in.pos();
        if (int64_t(dataBytes) > sectionEnd - dataStart)
            return QImage(); // a block that passes the section or the file's end
        const int64_t next = dataStart + int64_t(dataBytes) + (dataBytes & 1);

        if (id == kThumbnailResource && dataBytes > kThumbnailHeaderBytes) {
            uchar info[kThumbnailHeaderBytes];
            const int64_t jpegBytes = int64_t(dataBytes) - kThumbnailHeaderBytes;
            if (in.read(info, kThumbnailHeaderBytes) && qFromBigEndian<uint32_t>(info) == 1 &&
                jpegBytes <= kMaxEmbeddedThumbnailBytes) {
                QByteArray jpeg(qsizetype(jpegBytes), Qt::Uninitialized);
                if (!in.read(jpeg.data(), jpegBytes))
                    return QImage();
                QBuffer buffer(&jpeg);
                buffer.open(QIODevice::ReadOnly);
                QImageReader reader(&buffer, "JPG");
                const QImage image = readFitting(reader, nullptr);
                if (!image.isNull()) {
                    const QSize fit = fitInsideThumbnail(image.size());
                    return fit == image.size()
                               ? image
                               : image.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                }
            }
        }
        if (next >= sectionEnd || !in.seek(next))
            break;
    }
    return QImage();
}

QImage GalleryIndex::mosaic(const QImage& image, int cells) {
    if (image.isNull() || cells <= 0)
        return image;
    const QSize small = image.size().scaled(cells, cells, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return image.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(image.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace vesk
