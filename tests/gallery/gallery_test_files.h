#pragma once

// Files for the gallery tests: native documents from the real writer, and PSD and PNG bytes
// made by hand so that one field at a time can lie.
#include "document/document.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "io/document_io.h"

#include <QBuffer>
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QString>
#include <QtEndian>

#include <cstdint>

namespace vesk::test {

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool setModified(const QString& path, const QDateTime& when) {
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(when, QFileDevice::FileModificationTime);
}

// A painting saved by the program's own writer, trailer thumbnail included.
inline bool writeWip(const QString& path, int width = 64, int height = 48, int tileSize = 64, int layers = 1,
                     uint8_t format = 0, uint32_t colour = 0xff3366cc) {
    Document doc(width, height, tileSize, format, CanvasShape::Rectangle);
    for (int i = 1; i < layers; ++i)
        doc.layers->addLayer(std::string());
    TiledCanvas& canvas = *doc.layers->layerAt(0)->pixels;
    canvas.fill(Colour{float(colour & 255) / 255.0f, float((colour >> 8) & 255) / 255.0f,
                       float((colour >> 16) & 255) / 255.0f, 1.0f},
                false);
    return DocumentIO::saveWip(doc, path.toStdString(), nullptr);
}

inline QByteArray be32(uint32_t v) {
    QByteArray b(4, '\0');
    qToBigEndian<uint32_t>(v, b.data());
    return b;
}

inline QByteArray be16(uint16_t v) {
    QByteArray b(2, '\0');
    qToBigEndian<uint16_t>(v, b.data());
    return b;
}

inline QByteArray jpegOf(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

// One image resource block: "8BIM", the id, an empty name padded to two bytes, the size as
// given (it may lie) and the data, padded to an even length.
inline QByteArray psdBlock(uint16_t id, const QByteArray& data, uint32_t declaredSize) {
    QByteArray b = "8BIM" + be16(id) + QByteArray(2, '\0') + be32(declaredSize) + data;
    if (data.size() % 2)
        b += '\0';
    return b;
}

inline QByteArray psdBlock(uint16_t id, const QByteArray& data) {
    return psdBlock(id, data, uint32_t(data.size()));
}

// The 1036 resource: its 28-byte header (format 1, JPEG) and the JPEG.
inline QByteArray psdThumbnailData(const QByteArray& jpeg, int width, int height) {
    return be32(1) + be32(uint32_t(width)) + be32(uint32_t(height)) + be32(uint32_t(width * 3)) +
           be32(uint32_t(width * height * 3)) + be32(uint32_t(jpeg.size())) + be16(24) + be16(1) + jpeg;
}

// A PSD up to its image resources: header, empty colour-mode data, the resource section
// (its length as given, or the real one), then empty layer and image sections.
inline QByteArray psdFile(int width, int height, const QByteArray& resources,
                          int64_t declaredResourceBytes = -1) {
    QByteArray f = "8BPS" + be16(1) + QByteArray(6, '\0') + be16(3) + be32(uint32_t(height)) +
                   be32(uint32_t(width)) + be16(8) + be16(3);
    f += be32(0);
    f += be32(uint32_t(declaredResourceBytes < 0 ? resources.size() : declaredResourceBytes)) + resources;
    f += be32(0) + be16(0);
    return f;
}

inline uint32_t crc32Of(const QByteArray& bytes) {
    uint32_t crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= uint8_t(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray pngChunk(const char* type, const QByteArray& data) {
    const QByteArray typed = QByteArray(type, 4) + data;
    return be32(uint32_t(data.size())) + typed + be32(crc32Of(typed));
}

// A sound, small PNG of a 1-bit grey picture of width x height: a few kilobytes that decode
// to as large an image as they declare.
inline QByteArray bilevelPng(int width, int height) {
    const QByteArray header =
        be32(uint32_t(width)) + be32(uint32_t(height)) + QByteArray("\x01\x00\x00\x00\x00", 5);
    const int rowBytes = 1 + (width + 7) / 8;
    const QByteArray raw(qsizetype(rowBytes) * height, '\0');
    const QByteArray zlib = qCompress(raw, 9).mid(4); // Qt puts the length in front
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", zlib) +
           pngChunk("IEND", QByteArray());
}

// A .wip-shaped file whose trailer promises trailerWidth x trailerHeight for the given PNG.
inline QByteArray wipWithTrailer(const QByteArray& png, int trailerWidth, int trailerHeight) {
    QByteArray f = QByteArray("RURO") + QByteArray(60, '\0') + png;
    QByteArray t(12, '\0');
    qToLittleEndian<uint32_t>(uint32_t(trailerWidth), t.data());
    qToLittleEndian<uint32_t>(uint32_t(trailerHeight), t.data() + 4);
    qToLittleEndian<uint32_t>(uint32_t(png.size()), t.data() + 8);
    return f + t + "ZIZEDOZA";
}

} // namespace vesk::test
