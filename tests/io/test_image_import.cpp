/*
 * Tests the way from an image file to a document: the size and chunk checks, the decoding, the
 * copying of pixels into tiles, and the choice of which paths can be opened. Hand-built PNG, BMP
 * and Exif bytes stand in for files whose headers claim far more than they hold. The fast tile
 * copy is compared byte for byte with a slow one made of single setPixel calls. Two things are
 * shared by the whole process: the settings, kept in a temporary store for the life of the test
 * object, and Qt's image allocation limit, which a guard restores.
 */
#include "document/document.h"
#include "io/document_paths.h"
#include "io/image_import.h"
#include "settings/app_settings.h"
#include "support/image_compare.h"
#include "support/test_settings.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <set>

using namespace vesk;

namespace {

// True only if every byte was accepted. The file closes on return, so a reader opened afterwards
// finds the full content.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A negative quality leaves the writer at its own default. Failure gives an empty array, which
// callers notice because a real file begins with known bytes.
QByteArray encode(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    return writer.write(image) ? bytes : QByteArray();
}

// PNG stores its numbers with the highest byte first, so 16 becomes 00 00 00 10 in hex.
void appendBe32(QByteArray& out, uint32_t v) {
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

// BMP stores its numbers with the lowest byte first, so 16 becomes 10 00 00 00 in hex.
void appendLe32(QByteArray& out, uint32_t v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void appendLe16(QByteArray& out, uint16_t v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

// The checksum PNG asks for, worked out bit by bit without a table: it starts with all bits set
// and is inverted at the end. A reader may reject a chunk whose checksum does not match.
uint32_t crc32(const QByteArray& bytes) {
    uint32_t crc = 0xffffffffu;
    for (char ch : bytes) {
        // The cast matters where char is signed: 0x89 would otherwise widen to 0xffffff89 and
        // disturb the upper 24 bits.
        crc ^= uint8_t(ch);
        // 0u - (crc & 1u) is all ones when the lowest bit is set and zero when it is not, so the
        // polynomial is applied only in the first case, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The length counts the data alone, while the checksum covers type and data but not the length. An
// empty IEND chunk is therefore 12 bytes long.
void appendPngChunk(QByteArray& out, const char* type, const QByteArray& data) {
    appendBe32(out, uint32_t(data.size()));
    QByteArray body(type, 4);
    body += data;
    out += body;
    appendBe32(out, crc32(body));
}

// A well-formed PNG header that claims width x height RGBA pixels, followed by one short
// row of real image data: small on disk, enormous once decoded.
QByteArray pngClaiming(uint32_t width, uint32_t height) {
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr;
    appendBe32(ihdr, width);
    appendBe32(ihdr, height);
    ihdr.append(char(8)); // bit depth
    ihdr.append(char(6)); // RGBA
    // Compression, filter and interlace methods, all 0. They bring the header data to 13 bytes,
    // and the whole IHDR chunk to 4 + 4 + 13 + 4 = 25.
    ihdr.append(3, char(0));
    appendPngChunk(out, "IHDR", ihdr);
    // One filter byte and 64 bytes of pixels, which is a row of 16 RGBA pixels. A claim of 16 x 1
    // is thus a complete image, and larger claims run out of data.
    QByteArray row(1 + 64, char(0));
    appendPngChunk(out, "IDAT", qCompress(row).mid(4)); // qCompress puts a length before the stream
    appendPngChunk(out, "IEND", {});
    return out;
}

// A small PNG with a chunk of `type` between its header and its image data whose length field
// claims `claimed` bytes of data; `present` bytes follow its type (a chunk that fits has
// claimed + 4, its data and checksum).
QByteArray pngWithChunkClaiming(const char* type, uint32_t claimed, int present) {
    QByteArray png = pngClaiming(16, 1);
    QByteArray chunk;
    appendBe32(chunk, claimed);
    chunk += QByteArray(type, 4);
    // The filler also takes the place of the checksum, which is not computed for this chunk.
    chunk += QByteArray(present, char(0x41));
    // The 8-byte signature and the 25-byte IHDR chunk come first, so the new chunk goes in at
    // offset 33, where the image data would otherwise begin.
    return png.left(8 + 25) + chunk + png.mid(8 + 25);
}

// A BMP file header and info header claiming width x height at 24 bits, with a few bytes.
QByteArray bmpClaiming(int32_t width, int32_t height) {
    QByteArray out("BM", 2);
    // The two headers take 14 + 40 = 54 bytes, which is also the offset of the pixels; 16 bytes of
    // pixel data follow.
    appendLe32(out, 54 + 16);
    appendLe32(out, 0);
    appendLe32(out, 54);
    appendLe32(out, 40);
    appendLe32(out, uint32_t(width));
    appendLe32(out, uint32_t(height));
    appendLe16(out, 1);
    appendLe16(out, 24);
    // Six zero fields of four bytes complete the info header: 16 bytes are written before them and
    // 24 here, the 40 it states as its size. The zero compression field means plain pixels.
    for (int i = 0; i < 6; ++i)
        appendLe32(out, 0);
    out.append(16, char(0x7f));
    return out;
}

// An APP1 segment holding a big-endian Exif block with a single Orientation entry.
QByteArray exifOrientationSegment(uint16_t orientation) {
    // The lengths are passed explicitly because these literals contain zero bytes, where a plain C
    // string would end.
    QByteArray payload("Exif\0\0", 6);
    payload += QByteArray("MM\0\x2a\0\0\0\x08", 8);       // TIFF header, first IFD at offset 8
    payload += QByteArray("\0\x01", 2);                   // one entry
    payload += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8); // Orientation, SHORT, count 1
    // The entry's value field has four bytes. A 16-bit value sits in the first two, highest byte
    // first as "MM" announces, and the padding below fills the others.
    payload.append(char(orientation >> 8));
    payload.append(char(orientation & 0xff));
    payload += QByteArray("\0\0", 2);     // value padding
    payload += QByteArray("\0\0\0\0", 4); // no next IFD
    QByteArray segment("\xff\xe1", 2);
    // The length includes its own two bytes but not the marker: the payload is 6 + 8 + 2 + 8 + 2 +
    // 2 + 4 = 32 bytes, so 34 is written.
    const uint16_t length = uint16_t(payload.size() + 2);
    segment.append(char(length >> 8));
    segment.append(char(length & 0xff));
    return segment + payload;
}

// An RGBA8888 image of random bytes. About a third of the pixels are fully transparent, and
// so is every pixel in the columns [clearX0, clearX1), so that whole tiles can stay empty.
QImage randomImage(int width, int height, quint32 seed, int clearX0 = 0, int clearX1 = 0) {
    QImage image(width, height, QImage::Format_RGBA8888);
    // A fixed seed gives the same pixels on each run, so a failure can be repeated.
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            uint8_t* p = row + x * 4;
            const uint32_t v = random.generate();
            std::memcpy(p, &v, 4);
            // The random draw stands first in the condition, so it happens for every pixel and the
            // clear columns do not shift the sequence for the others. Only alpha is zeroed: the
            // colour bytes stay random, and a copy that wrongly took over transparent pixels would
            // show.
            if (random.bounded(3) == 0 || (x >= clearX0 && x < clearX1))
                p[3] = 0;
        }
    }
    return image;
}

// The canvas blitImage must match: setPixel for every visible pixel inside the clip.
void referenceBlit(TiledCanvas& canvas, const QImage& image, int x, int y, int clipW, int clipH) {
    const QImage src = toRgba8888(image);
    for (int r = 0; r < src.height(); ++r) {
        for (int c = 0; c < src.width(); ++c) {
            // The sums are made in 64 bits, so a large offset cannot overflow before it is
            // compared with the clip.
            const int64_t tx = int64_t(x) + c, ty = int64_t(y) + r;
            if (tx < 0 || ty < 0 || tx >= clipW || ty >= clipH)
                continue;
            const uint8_t* p = src.constScanLine(r) + c * 4;
            // Transparent pixels are skipped rather than written, so a tile that would receive
            // nothing else is not created. The fast copy has to create the same set of tiles.
            if (p[3] == 0)
                continue;
            canvas.setPixel(int32_t(tx), int32_t(ty),
                            Colour{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f});
        }
    }
}

// Same tile keys, and every tile byte for byte.
bool sameTiles(const TiledCanvas& actual, const TiledCanvas& expected, QString* why) {
    // Collecting the keys in ordered sets makes the comparison independent of the order in which
    // each canvas lists its tiles.
    std::set<std::pair<int, int>> a, e;
    for (const auto& [key, tile] : actual.tiles())
        a.insert({key.tx, key.ty});
    for (const auto& [key, tile] : expected.tiles())
        e.insert({key.tx, key.ty});
    if (a != e) {
        *why = QStringLiteral("tile keys differ: %1 tiles against %2").arg(a.size()).arg(e.size());
        return false;
    }
    for (const auto& [key, tile] : expected.tiles()) {
        // The key sets were found equal above, so this tile exists in the other canvas and the
        // pointer needs no check.
        const std::shared_ptr<Tile> other = actual.findTile(key.tx, key.ty);
        // Sizes are compared first, so memcmp does not read past the end of a shorter tile.
        if (other->byteSize() != tile->byteSize() ||
            std::memcmp(other->pixelsForRead(), tile->pixelsForRead(), size_t(tile->byteSize())) != 0) {
            *why = QStringLiteral("tile (%1, %2) differs").arg(key.tx).arg(key.ty);
            return false;
        }
    }
    return true;
}

// The wide bounds leave room for what JPEG compression does to a pure colour.
bool isRed(QRgb p) {
    return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
}

bool isBlue(QRgb p) {
    return qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60;
}

// Qt's image allocation limit is process-wide; each test that changes it puts it back.
struct AllocationLimitGuard {
    // Read when the guard is created, so a guard has to stand before the call that changes the
    // limit. The destructor also runs when a failed check returns early.
    int saved = QImageReader::allocationLimit();
    ~AllocationLimitGuard() { QImageReader::setAllocationLimit(saved); }
};

} // namespace

// There is no init() that resets the settings between tests, so a test that depends on the tile
// size or the background colour sets it before making its document.
class TestImageImport : public QObject {
    Q_OBJECT

    // Made before the first AppSettings::instance() call, so the settings object this
    // process keeps reads and writes a temporary store.
    test::ScopedSettingsStore store_;

private slots:
    // Every row uses a canvas of 300 x 200 pixels. The rows vary how the image, the clip and the
    // tile grid overlap, since the edges of tiles and clip are where a copy by rows can go wrong.
    void blitMatchesSetPixel_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("tileSize");
        QTest::addColumn<QSize>("imageSize");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<QSize>("clip");
        QTest::addColumn<int>("sourceFormat");

        const int rgba = int(QImage::Format_RGBA8888);
        QTest::newRow("inside") << 0 << 64 << QSize(100, 80) << QPoint(10, 20) << QSize(300, 200) << rgba;
        QTest::newRow("tile aligned")
            << 0 << 64 << QSize(128, 64) << QPoint(64, 64) << QSize(300, 200) << rgba;
        // The image would reach to 350 x 230, so only its top-left 50 x 50 pixels land on the
        // canvas.
        QTest::newRow("partly outside")
            << 0 << 64 << QSize(100, 80) << QPoint(250, 150) << QSize(300, 200) << rgba;
        // The first 30 columns and 50 rows fall away, and 70 x 30 pixels remain, starting inside
        // the image and not at its origin.
        QTest::newRow("negative offset")
            << 0 << 64 << QSize(100, 80) << QPoint(-30, -50) << QSize(300, 200) << rgba;
        QTest::newRow("larger than canvas")
            << 0 << 128 << QSize(400, 300) << QPoint(-7, -3) << QSize(300, 200) << rgba;
        // The clip of 37 x 45 ends inside the first tile, so the rest of that tile must stay
        // untouched.
        QTest::newRow("clip smaller than canvas")
            << 0 << 64 << QSize(100, 80) << QPoint(0, 0) << QSize(37, 45) << rgba;
        // x = 300 is the first column past the canvas. Nothing is written, and no empty tile may
        // be left either.
        QTest::newRow("wholly outside")
            << 0 << 64 << QSize(50, 50) << QPoint(300, 0) << QSize(300, 200) << rgba;
        // A width of 0 and a negative height both mean that there is nothing to copy.
        QTest::newRow("empty clip") << 0 << 64 << QSize(50, 50) << QPoint(0, 0) << QSize(0, -4) << rgba;
        // blitImage gets this image in its own format and has to arrive at the same bytes as the
        // reference, which converts to RGBA first.
        QTest::newRow("argb32 source")
            << 0 << 64 << QSize(90, 70) << QPoint(5, 5) << QSize(300, 200) << int(QImage::Format_ARGB32);
        QTest::newRow("rgb888 source")
            << 0 << 64 << QSize(90, 70) << QPoint(-5, 9) << QSize(300, 200) << int(QImage::Format_RGB888);
        QTest::newRow("half-float canvas")
            << 1 << 32 << QSize(70, 40) << QPoint(-3, 4) << QSize(300, 200) << rgba;
    }

    void blitMatchesSetPixel() {
        QFETCH(int, format);
        QFETCH(int, tileSize);
        QFETCH(QSize, imageSize);
        QFETCH(QPoint, offset);
        QFETCH(QSize, clip);
        QFETCH(int, sourceFormat);

        // Columns 20..83 of the image are clear: with tiles of 64 and an offset below 64,
        // some tiles then receive only transparent pixels.
        const QImage image =
            randomImage(imageSize.width(), imageSize.height(), 1234u + quint32(tileSize), 20, 84)
                .convertToFormat(QImage::Format(sourceFormat));
        TiledCanvas fast(300, 200, tileSize, uint8_t(format));
        TiledCanvas reference(300, 200, tileSize, uint8_t(format));
        fast.blitImage(image, offset.x(), offset.y(), clip.width(), clip.height());
        referenceBlit(reference, image, offset.x(), offset.y(), clip.width(), clip.height());
        QString why;
        QVERIFY2(sameTiles(fast, reference, &why), qPrintable(why));
    }

    // Every byte value in every channel, alpha 0 included, on tiles of the settings' sizes.
    void blitEveryByteValue() {
        QImage image(256, 256, QImage::Format_RGBA8888);
        for (int y = 0; y < 256; ++y) {
            uint8_t* row = image.scanLine(y);
            for (int x = 0; x < 256; ++x) {
                // Red takes each value along x and green along y. Alpha is x + y cut to a byte, so
                // it is 0 at x = 200, y = 56, where the sum is 256; each row has one such pixel.
                const uint8_t px[4] = {uint8_t(x), uint8_t(y), uint8_t(x ^ y), uint8_t(x + y)};
                std::memcpy(row + x * 4, px, 4);
            }
        }
        // On this canvas the sizes give four tiles, one tile that fits exactly, and one tile
        // larger than the canvas.
        for (int tileSize : {128, 256, 512}) {
            TiledCanvas fast(256, 256, tileSize, 0);
            TiledCanvas reference(256, 256, tileSize, 0);
            fast.blitImage(image, 0, 0, 256, 256);
            referenceBlit(reference, image, 0, 0, 256, 256);
            QString why;
            QVERIFY2(sameTiles(fast, reference, &why), qPrintable(why));
        }
    }

    // Writing over existing content replaces visible pixels and leaves the rest alone.
    void blitOverExistingContent() {
        TiledCanvas fast(128, 128, 64, 0);
        TiledCanvas reference(128, 128, 64, 0);
        const QImage under = randomImage(128, 128, 7);
        fast.blitImage(under, 0, 0, 128, 128);
        referenceBlit(reference, under, 0, 0, 128, 128);
        const QImage over = randomImage(100, 100, 8);
        // The second image covers 14 to 113 in both directions, so it touches all four tiles and
        // leaves a rim of the first image. Its transparent pixels must let the first image stand
        // as well.
        fast.blitImage(over, 14, 14, 128, 128);
        referenceBlit(reference, over, 14, 14, 128, 128);
        QString why;
        QVERIFY2(sameTiles(fast, reference, &why), qPrintable(why));
    }

    void pngWithTransparency() {
        AppSettings& settings = AppSettings::instance();
        // Both settings are made before documentFromImage runs, as the new document takes its tile
        // size and background from them.
        settings.setTileSize(128);
        settings.setDefaultBackgroundColour(QColor(10, 200, 30));

        // The left 128 columns (the first tile column) are fully transparent; the rest is
        // opaque red with a half-transparent green band.
        QImage image(300, 200, QImage::Format_RGBA8888);
        // A new QImage has undefined content, so the clear part has to be filled explicitly.
        image.fill(Qt::transparent);
        for (int y = 0; y < 200; ++y) {
            for (int x = 128; x < 300; ++x)
                image.setPixelColor(x, y, y >= 50 && y < 70 ? QColor(0, 255, 0, 128) : QColor(255, 0, 0));
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("layer.png"));
        QVERIFY(image.save(path, "PNG"));

        const QImage read = readImageFile(path);
        QVERIFY(!read.isNull());
        const std::shared_ptr<Document> doc = documentFromImage(read);
        QVERIFY(doc);
        QCOMPARE(doc->width(), 300);
        QCOMPARE(doc->height(), 200);
        QCOMPARE(doc->tileSize, 128);
        QCOMPARE(doc->canvasShape, CanvasShape::Rectangle);
        QVERIFY(doc->modified);
        QCOMPARE(doc->backgroundColour.r, 10 / 255.0f);
        QCOMPARE(doc->backgroundColour.g, 200 / 255.0f);
        QCOMPARE(doc->backgroundColour.b, 30 / 255.0f);
        QCOMPARE(doc->backgroundColour.a, 1.0f);
        QCOMPARE(doc->layers->count(), 1);

        const TiledCanvas& pixels = *doc->layers->layerAt(0)->pixels;
        QCOMPARE(pixels.tileSize(), 128);
        QCOMPARE(pixels.format(), uint8_t(0));
        for (const auto& [key, tile] : pixels.tiles())
            QVERIFY2(key.tx != 0, "a tile was made where the image is fully transparent");
        QCOMPARE(pixels.tileCount(), size_t(2 * 2)); // columns 1 and 2, rows 0 and 1
        VESK_COMPARE_IMAGES(pixels.toImage(), image, 0, 0, QStringLiteral("png_transparency"));
    }

    void documentFromImageBasics() {
        AppSettings::instance().setTileSize(256);
        // A null image gives no document, so a failed read can be passed on and is noticed here.
        QVERIFY(!documentFromImage(QImage()));

        // An image without alpha becomes an opaque layer.
        QImage image(10, 6, QImage::Format_RGB32);
        image.fill(QColor(1, 2, 3));
        const std::shared_ptr<Document> doc = documentFromImage(image);
        QVERIFY(doc);
        QCOMPARE(doc->tileSize, 256);
        QCOMPARE(doc->layers->count(), 1);
        const TiledCanvas& pixels = *doc->layers->layerAt(0)->pixels;
        QCOMPARE(pixels.tileCount(), size_t(1));
        // The last pixel of the 10 x 6 image, which proves that the copy reaches the far corner.
        const Colour c = pixels.pixelAt(9, 5);
        // The packed value holds red in its lowest byte: 1, 2 and 3 fill the three lower bytes in
        // that order, and the opaque alpha 0xff is on top.
        QCOMPARE(c.toRgba8(), 0xff030201u);
    }

    void jpegExifOrientation() {
        // 40 x 20, red in its top-left 10 x 10 corner, blue elsewhere.
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(QColor(0, 0, 255));
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                image.setPixelColor(x, y, QColor(255, 0, 0));
        QByteArray jpeg = encode(image, "jpeg", 100);
        // Shows that the encoding worked and that the file begins with its two-byte start marker,
        // which the insertion below relies on.
        QVERIFY(jpeg.startsWith("\xff\xd8"));
        // The segment goes right behind the start marker, ahead of the encoder's own segments.
        jpeg.insert(2, exifOrientationSegment(6)); // 6: turn 90 degrees clockwise to show

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("photo.jpg"));
        QVERIFY(writeFile(path, jpeg));

        const QImage shown = readImageFile(path);
        QVERIFY(!shown.isNull());
        // Turning clockwise moves a stored pixel (x, y) to (19 - y, x), so the sides swap. The red
        // pixel checked at (15, 4) was stored at (4, 4), and the blue one at (15, 35) at (35, 4).
        QCOMPARE(shown.size(), QSize(20, 40));
        // The red corner turned from the top left to the top right.
        QVERIFY(isRed(shown.pixel(15, 4)));
        QVERIFY(isBlue(shown.pixel(4, 4)));
        QVERIFY(isBlue(shown.pixel(15, 35)));

        const std::shared_ptr<Document> doc = documentFromImage(shown);
        QVERIFY(doc);
        QCOMPARE(doc->width(), 20);
        QCOMPARE(doc->height(), 40);
        const uint32_t corner = doc->layers->layerAt(0)->pixels->pixelAt(15, 4).toRgba8();
        // The document holds the pixels as turned, and the channels are unpacked from the lowest
        // byte up: red, green, blue.
        QVERIFY(isRed(qRgb(int(corner & 0xff), int((corner >> 8) & 0xff), int((corner >> 16) & 0xff))));

        // Without the tag the same pixels stay as they were stored.
        QTemporaryDir plainDir;
        const QString plain = plainDir.filePath(QStringLiteral("plain.jpg"));
        QVERIFY(writeFile(plain, encode(image, "jpeg", 100)));
        QCOMPARE(readImageFile(plain).size(), QSize(40, 20));
    }

    // Covers two kinds of failure: data that cannot be decoded, and headers whose claim is too
    // large to start decoding. For each row readImageFile must return a null image.
    void unreadableImagesAreNull_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("allocationLimitMiB"); // -1: leave Qt's limit as it is

        QImage small(32, 32, QImage::Format_RGB32);
        small.fill(Qt::green);
        const QByteArray png = encode(small, "png");
        QTest::newRow("truncated png") << "cut.png" << png.left(png.size() / 2) << -1;
        QTest::newRow("garbage named png") << "noise.png" << QByteArray(500, char(0x5a)) << -1;
        QTest::newRow("empty jpeg") << "empty.jpg" << QByteArray() << -1;
        QTest::newRow("png wider than any canvas") << "wide.png" << pngClaiming(70000, 16) << -1;
        QTest::newRow("png of 60000 square") << "huge.png" << pngClaiming(60000, 60000) << -1;
        // A limit of 0 turns Qt's own check off. At 4 bytes a pixel the claim is 3.6 billion
        // bytes, so the importer's fallback limit has to refuse it.
        QTest::newRow("png over the fallback, qt limit off") << "huge2.png" << pngClaiming(30000, 30000) << 0;
        // 20000 x 20000 at 4 bytes is about 1526 MiB, more than the raised limit of 1024.
        QTest::newRow("png over a raised qt limit") << "huge3.png" << pngClaiming(20000, 20000) << 1024;
        QTest::newRow("bmp wider than any canvas") << "wide.bmp" << bmpClaiming(100000, 10) << -1;
        QTest::newRow("bmp of 50000 square") << "huge.bmp" << bmpClaiming(50000, 50000) << -1;
        // An empty name tells the test to write no file and to read a path that does not exist.
        QTest::newRow("missing file") << "" << QByteArray() << -1;
        QTest::newRow("png chunk claiming 1.5 GiB")
            << "exif.png" << pngWithChunkClaiming("eXIf", 0x60000000, 40) << -1;
        QFile found(QStringLiteral(VESK_FUZZ_CASES "/fuzz_image_import/exif_past_end.png"));
        // Checked because a case file that failed to open would give empty bytes, which are
        // refused as well, and the row would pass without testing anything.
        QVERIFY(found.open(QIODevice::ReadOnly));
        QTest::newRow("fuzz case: eXIf past the end") << "found.png" << found.readAll() << -1;
    }

    // Only a chunk the PNG library reserves whole is held to the file's length: image data cut
    // short is the decoder's to judge, and so is anything that is not a PNG.
    void pngChunksFitFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("fits");
        QTest::newRow("whole png") << pngClaiming(16, 1) << true;
        // 36 bytes of data and 4 of checksum make up exactly the 40 bytes that are present.
        QTest::newRow("text chunk that fits") << pngWithChunkClaiming("tEXt", 36, 40) << true;
        QTest::newRow("exif past the end") << pngWithChunkClaiming("eXIf", 0x60000000, 40) << false;
        // The file ends in the chunk: 40 bytes after its type hold 36 of data and the checksum.
        const QByteArray lastChunk = pngWithChunkClaiming("iCCP", 36, 40).left(8 + 25 + 8 + 40);
        QTest::newRow("last chunk ending the file") << lastChunk << true;
        QByteArray oneOver = lastChunk;
        // Offset 33 is where the chunk's length field begins, and 36 is its lowest byte. Raising
        // the claim from 36 to 37 while 40 bytes remain puts the checksum's end one byte past the
        // file.
        oneOver[8 + 25 + 3] = char(37);
        QTest::newRow("last chunk one byte past the end") << oneOver << false;
        // The cut falls 4 bytes into the image data, so that chunk claims more than the file has
        // and must still pass.
        QTest::newRow("image data cut short") << pngClaiming(16, 1).left(8 + 25 + 8 + 4) << true;
        QTest::newRow("not a png") << QByteArray(64, char(0x7f)) << true;
        QTest::newRow("empty") << QByteArray() << true;
    }

    void pngChunksFitFile() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, fits);
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        // Starts away from the beginning, or at the end for empty input, to show that the check
        // finds the file's start itself and then puts the position back.
        const qint64 start = std::min<qint64>(3, bytes.size());
        QVERIFY(buffer.seek(start));
        QCOMPARE(vesk::pngChunksFitFile(buffer), fits);
        QCOMPARE(buffer.pos(), start);
    }

    void unreadableImagesAreNull() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, allocationLimitMiB);

        // Created before the limit is changed, and it restores it after each row, so rows with a
        // limit of 0 or 1024 do not affect the next.
        AllocationLimitGuard guard;
        if (allocationLimitMiB >= 0)
            QImageReader::setAllocationLimit(allocationLimitMiB);
        QTemporaryDir dir;
        const QString path = dir.filePath(name.isEmpty() ? QStringLiteral("not-there.png") : name);
        if (!name.isEmpty())
            QVERIFY(writeFile(path, bytes));
        QVERIFY(readImageFile(path).isNull());
    }

    // The fixture's huge PNG is a real header: its claim is what the check refuses, not
    // damage a reader would have refused anyway.
    void hugeClaimIsReadAsClaimed() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("huge.png"));
        QVERIFY(writeFile(path, pngClaiming(60000, 60000)));
        QImageReader reader(path);
        QVERIFY(reader.canRead());
        // The reader takes the size from the header without decoding, so the large claim can be
        // read at no cost in memory.
        QCOMPARE(reader.size(), QSize(60000, 60000));
        // And the same construction at a size its one row fills decodes.
        QVERIFY(writeFile(path, pngClaiming(16, 1)));
        QVERIFY(!readImageFile(path).isNull());
    }

    // Two rules meet here: no side above 65536, and the pixels at 4 bytes each within Qt's limit
    // in MiB, or within a fallback limit when Qt's is 0.
    void importableImageSize_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("allocationLimitMiB");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("one pixel") << QSize(1, 1) << 256 << true;
        QTest::newRow("photo") << QSize(4000, 3000) << 256 << true;
        QTest::newRow("empty") << QSize(0, 10) << 256 << false;
        QTest::newRow("negative") << QSize(-5, 10) << 256 << false;
        QTest::newRow("widest side") << QSize(65536, 1) << 256 << true;
        QTest::newRow("past the widest side") << QSize(65537, 1) << 256 << false;
        QTest::newRow("past the widest side, no qt limit") << QSize(1, 65537) << 0 << false;
        // 8192 x 8192 x 4 is 268,435,456 bytes, exactly 256 MiB, so the limit itself is still
        // accepted. The next row adds one column, 32,768 bytes, and is refused.
        QTest::newRow("exactly the qt limit") << QSize(8192, 8192) << 256 << true;
        QTest::newRow("just over the qt limit") << QSize(8193, 8192) << 256 << false;
        QTest::newRow("raised qt limit") << QSize(12000, 12000) << 1024 << true;
        // 1.6 billion bytes pass the fallback, and the 3.6 billion of the next row do not.
        QTest::newRow("no qt limit, within fallback") << QSize(20000, 20000) << 0 << true;
        QTest::newRow("no qt limit, over fallback") << QSize(30000, 30000) << 0 << false;
        // Each side is allowed on its own, but the product is 2^34 bytes. Worked out in 32 bits it
        // would wrap to 0 and be accepted, so the check needs a wider type.
        QTest::newRow("largest canvas") << QSize(65536, 65536) << 0 << false;
    }

    void importableImageSize() {
        QFETCH(QSize, size);
        QFETCH(int, allocationLimitMiB);
        QFETCH(bool, accepted);
        AllocationLimitGuard guard;
        QImageReader::setAllocationLimit(allocationLimitMiB);
        QCOMPARE(isImportableImageSize(size), accepted);
    }

    // Paths ending in wip, psd or psb are openable by name alone, in any letter case, even if the
    // file is missing. Other paths are judged by content and need a readable image.
    void documentPaths_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("content"); // "", "png", "text" or "dir"
        QTest::addColumn<bool>("openable");
        QTest::addColumn<bool>("psd");

        QTest::newRow("missing upper-case wip") << "Painting.WIP"
                                                << "" << true << false;
        QTest::newRow("missing upper-case psb") << "Big.PSB"
                                                << "" << true << true;
        QTest::newRow("mixed-case psd") << "layers.PsD"
                                        << "text" << true << true;
        QTest::newRow("psd") << "plain.psd"
                             << "" << true << true;
        // The ending says nothing of an image, so this row passes only if the content is examined.
        QTest::newRow("png named dat") << "picture.dat"
                                       << "png" << true << false;
        QTest::newRow("png named png") << "picture.png"
                                       << "png" << true << false;
        QTest::newRow("text file") << "notes.txt"
                                   << "text" << false << false;
        QTest::newRow("text named png") << "fake.png"
                                        << "text" << false << false;
        QTest::newRow("missing png") << "missing.png"
                                     << "" << false << false;
        QTest::newRow("folder") << "folder"
                                << "dir" << false << false;
        // Openable although it is a folder: for this ending the name decides and the disk is not
        // consulted.
        QTest::newRow("folder named wip") << "folder.wip"
                                          << "dir" << true << false;
        QTest::newRow("wip not at the end") << "copy.wip.bak"
                                            << "" << false << false;
        QTest::newRow("psd not at the end") << "a.psd.txt"
                                            << "text" << false << false;
    }

    void documentPaths() {
        QFETCH(QString, name);
        QFETCH(QString, content);
        QFETCH(bool, openable);
        QFETCH(bool, psd);

        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // Empty content matches no branch, so nothing is created and the path stays missing.
        if (content == QLatin1String("png")) {
            QImage img(4, 4, QImage::Format_RGB32);
            img.fill(Qt::red);
            // The format is given by name because QImage could not derive one from an ending such
            // as ".dat".
            QVERIFY(img.save(path, "PNG"));
        } else if (content == QLatin1String("text")) {
            QVERIFY(writeFile(path, "just some words\n"));
        } else if (content == QLatin1String("dir")) {
            QVERIFY(QDir(dir.path()).mkdir(name));
        }
        QCOMPARE(isOpenableDocumentPath(path), openable);
        QCOMPARE(isPsdPath(path), psd);
    }
};

QTEST_MAIN(TestImageImport)
#include "test_image_import.moc"
