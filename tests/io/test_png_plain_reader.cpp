// The one-pass PNG road against Qt's own reader: every filter rule, both colour types, the
// stream in pieces, and each file the road must leave to Qt (then the file still opens as Qt
// reads it, or fails as Qt fails).
#include "io/image_import.h"
#include "io/png_plain_reader.h"

#include <QBuffer>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

using namespace vesk;

namespace {

// One value describes one PNG: makePng builds the file from it, and the test tables carry it as
// their row data. The defaults give a 37 x 23 RGBA file, so a row sets just the fields in which it
// differs.
struct PngRecipe {
    int width = 37;
    int height = 23;
    bool alpha = true;
    int filter = -1;      // 0..4 for every row; -1 cycles through them row by row
    int dataPieces = 1;   // the stream split over this many IDAT chunks
    QByteArray extraType; // a chunk put before the image data, when given
    // bitDepth, colourType and interlace change the header alone; the rows stay 8-bit,
    // non-interlaced, with 3 or 4 bytes a pixel as alpha says.
    int bitDepth = 8;
    int colourType = -1; // -1: 6 with alpha, 2 without
    int interlace = 0;
    bool badDataChecksum = false;
    bool noEnd = false;
    int dropStreamBytes = 0; // bytes taken off the inflated rows before compressing
    // When 0 or more, it replaces the filter byte written before the rows, while the prediction
    // still follows filter.
    int filterByteOverride = -1;
};

// PNG integers are big-endian: 100000 becomes 00 01 86 A0.
void put32(QByteArray& out, uint32_t v) {
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

// The length counts the data alone, while the checksum covers type and data but not the length.
// type must hold at least four characters, since exactly four are copied. A bad checksum differs
// in its lowest bit, so nothing else in the chunk is disturbed.
void putChunk(QByteArray& out, const char* type, const QByteArray& data, bool badChecksum = false) {
    put32(out, uint32_t(data.size()));
    QByteArray typeAndData = QByteArray(type, 4) + data;
    out.append(typeAndData);
    uint32_t crc =
        uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typeAndData.constData()), uInt(typeAndData.size())));
    put32(out, badChecksum ? crc ^ 1u : crc);
}

// Works in int because a + b - c can leave 0..255. Ties go to a, then b, then c, and a decoder
// must break them the same way. With a = 12, b = 6, c = 10, p is 8 and the distances are 4, 2 and
// 2, so b wins.
uint8_t paethOf(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Pixels with every byte value in play (alpha included), each row filtered by the rule given.
QByteArray makePng(const PngRecipe& recipe) {
    const int bpp = recipe.alpha ? 4 : 3;
    const int rowBytes = recipe.width * bpp;
    // Seeded from the size, so a recipe gives the same pixels in any run and a failing row can be
    // repeated.
    std::mt19937 random(uint32_t(recipe.width * 131 + recipe.height));
    std::vector<uint8_t> pixels(size_t(rowBytes) * recipe.height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i % 7 == 0 ? random() : (i * 37 / 5) & 0xff);
    QByteArray rows;
    for (int y = 0; y < recipe.height; ++y) {
        const int filter = recipe.filter >= 0 ? recipe.filter : y % 5;
        rows.append(char(recipe.filterByteOverride >= 0 ? recipe.filterByteOverride : filter));
        const uint8_t* line = pixels.data() + size_t(y) * rowBytes;
        // The first row has nothing above it; b and c then count as 0, as a and c do for the first
        // pixel of a row.
        const uint8_t* up = y > 0 ? line - rowBytes : nullptr;
        for (int i = 0; i < rowBytes; ++i) {
            // Neighbours come from the unfiltered pixels, which are what a decoder has rebuilt by
            // the time it reaches this byte. The step back is a whole pixel, so red is predicted
            // from red.
            const int a = i >= bpp ? line[i - bpp] : 0;
            const int b = up ? up[i] : 0;
            const int c = up && i >= bpp ? up[i - bpp] : 0;
            int predicted = 0;
            switch (filter) {
            case 1:
                predicted = a;
                break;
            case 2:
                predicted = b;
                break;
            case 3:
                // The sum must not wrap at 8 bits: 200 and 100 average to 150, where a wrapped sum
                // of 44 would give 22.
                predicted = (a + b) / 2;
                break;
            case 4:
                predicted = paethOf(a, b, c);
                break;
            default:
                break;
            }
            // The difference wraps modulo 256: 5 predicted as 10 is stored as 251, and adding 10
            // back gives 261, which is 5 again.
            rows.append(char(uint8_t(line[i] - predicted)));
        }
    }
    // Cut before compressing, so the zlib stream stays well formed and merely inflates to too few
    // bytes.
    rows.chop(recipe.dropStreamBytes);
    // compress2 needs room for the worst case; streamSize goes in as the capacity and comes back
    // as the length used, to which the buffer is then cut.
    QByteArray stream(int(compressBound(uLong(rows.size()))), '\0');
    uLongf streamSize = uLongf(stream.size());
    compress2(reinterpret_cast<Bytef*>(stream.data()), &streamSize,
              reinterpret_cast<const Bytef*>(rows.constData()), uLong(rows.size()), 6);
    stream.truncate(int(streamSize));

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    put32(header, uint32_t(recipe.width));
    put32(header, uint32_t(recipe.height));
    header.append(char(recipe.bitDepth))
        .append(char(recipe.colourType >= 0 ? recipe.colourType : (recipe.alpha ? 6 : 2)))
        .append('\0')
        .append('\0')
        .append(char(recipe.interlace));
    putChunk(png, "IHDR", header);
    // An ancillary chunk that the reader has to pass over in the files it does handle. The
    // explicit 13 keeps the text after the zero byte that ends the keyword.
    putChunk(png, "tEXt", QByteArray("Comment\0plain", 13));
    // Six bytes suit both a palette of two RGB entries and a colour key of three 16-bit samples.
    if (!recipe.extraType.isEmpty())
        putChunk(png, recipe.extraType.constData(),
                 recipe.extraType == "PLTE" ? QByteArray(6, '\x10') : QByteArray(6, '\0'));
    // Rounded up, so no bytes are left over: 1003 bytes in five pieces gives four of 201 and one
    // of 199. A very short stream can yield fewer chunks than asked.
    const int piece = (stream.size() + recipe.dataPieces - 1) / recipe.dataPieces;
    for (int at = 0; at < stream.size(); at += piece)
        putChunk(png, "IDAT", stream.mid(at, piece), recipe.badDataChecksum && at == 0);
    if (!recipe.noEnd)
        putChunk(png, "IEND", QByteArray());
    return png;
}

// The reference decoder. A null image is passed on as the sign that Qt failed; otherwise both
// sides are compared in RGBA8888.
QImage qtRead(const QByteArray& png) {
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QImage image = reader.read();
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGBA8888);
}

bool anySize(const QSize&) {
    return true;
}

} // namespace

// QTest columns and QFETCH need the type registered, and the macro has to stand at global scope,
// after the full definition.
Q_DECLARE_METATYPE(PngRecipe)

class TestPngPlainReader : public QObject {
    Q_OBJECT

private slots:
    void readsWhatQtReads_data();
    void readsWhatQtReads();
    void leavesOtherFilesToQt_data();
    void leavesOtherFilesToQt();
    void refusedSizeAllocatesNothing();
    void openedFileIsQtsImage();
};

void TestPngPlainReader::readsWhatQtReads_data() {
    QTest::addColumn<PngRecipe>("recipe");
    for (int filter = 0; filter <= 4; ++filter)
        for (bool alpha : {true, false}) {
            PngRecipe recipe;
            recipe.filter = filter;
            recipe.alpha = alpha;
            QTest::addRow("filter %d %s", filter, alpha ? "rgba" : "rgb") << recipe;
        }
    PngRecipe mixed;
    mixed.dataPieces = 5;
    QTest::newRow("every filter, stream in five pieces") << mixed;
    PngRecipe one;
    one.width = one.height = 1;
    QTest::newRow("one pixel") << one;
    // 903 bytes a row, not a multiple of four; three rows reach filters 0, 1 and 2.
    PngRecipe wide;
    wide.width = 301;
    wide.height = 3;
    wide.alpha = false;
    QTest::newRow("wide rgb") << wide;
}

void TestPngPlainReader::readsWhatQtReads() {
    QFETCH(PngRecipe, recipe);
    const QByteArray png = makePng(recipe);
    const QImage expected = qtRead(png);
    QVERIFY(!expected.isNull());
    // Asserting handled matters: without it, a reader that declined the file would not be told
    // apart from one that failed.
    const PlainPngRead read = readPlainPng(png, anySize);
    QVERIFY(read.handled);
    QCOMPARE(read.image.format(), QImage::Format_RGBA8888);
    QCOMPARE(read.image.size(), expected.size());
    for (int y = 0; y < expected.height(); ++y)
        QVERIFY2(std::memcmp(read.image.constScanLine(y), expected.constScanLine(y),
                             size_t(expected.width()) * 4) == 0,
                 qPrintable(QStringLiteral("row %1").arg(y)));
}

void TestPngPlainReader::leavesOtherFilesToQt_data() {
    QTest::addColumn<PngRecipe>("recipe");
    // Starts from a fresh default recipe, so changes do not carry over from one row to the next.
    const auto row = [](const char* name, const std::function<void(PngRecipe&)>& change) {
        PngRecipe recipe;
        change(recipe);
        QTest::newRow(name) << recipe;
    };
    // PNG allows tRNS in truecolour files only without an alpha channel, hence alpha is off.
    row("colour key", [](PngRecipe& s) {
        s.alpha = false;
        s.extraType = "tRNS";
    });
    row("orientation", [](PngRecipe& s) { s.extraType = "eXIf"; });
    row("suggested palette", [](PngRecipe& s) { s.extraType = "PLTE"; });
    // The capital first letter is what marks a chunk type as critical.
    row("unknown critical chunk", [](PngRecipe& s) { s.extraType = "VEsK"; });
    row("16-bit", [](PngRecipe& s) { s.bitDepth = 16; });
    row("grey", [](PngRecipe& s) { s.colourType = 0; });
    row("interlaced", [](PngRecipe& s) { s.interlace = 1; });
    row("data checksum wrong", [](PngRecipe& s) { s.badDataChecksum = true; });
    row("no end chunk", [](PngRecipe& s) { s.noEnd = true; });
    // The last row keeps 140 of its 149 bytes, filter byte included.
    row("stream short of the rows", [](PngRecipe& s) { s.dropStreamBytes = 9; });
    row("unknown filter rule", [](PngRecipe& s) { s.filterByteOverride = 5; });
}

void TestPngPlainReader::leavesOtherFilesToQt() {
    QFETCH(PngRecipe, recipe);
    const QByteArray png = makePng(recipe);
    const PlainPngRead read = readPlainPng(png, anySize);
    QVERIFY(!read.handled);
    QVERIFY(read.image.isNull());
    // The file then opens as Qt's reader has it (or not at all, as with Qt).
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("left.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(png);
    // Closed first, so the bytes are on disk before readImageFile opens the path.
    file.close();
    const QImage expected = qtRead(png);
    const QImage opened = readImageFile(path);
    QCOMPARE(opened.isNull(), expected.isNull());
    if (!expected.isNull())
        QCOMPARE(opened.convertToFormat(QImage::Format_RGBA8888), expected);
}

void TestPngPlainReader::refusedSizeAllocatesNothing() {
    // A small file that claims a huge image is refused on its header.
    PngRecipe recipe;
    QByteArray png = makePng(recipe);
    QByteArray header;
    put32(header, 100000);
    put32(header, 100000);
    header.append('\x08').append('\x06').append('\0').append('\0').append('\0');
    QByteArray fixed = png.left(8);
    putChunk(fixed, "IHDR", header);
    // Skips the old signature (8) and IHDR chunk (4 length + 4 type + 13 data + 4 checksum = 25);
    // the remaining chunks still belong to the small image.
    fixed.append(png.mid(8 + 25));
    QCOMPARE(plainPngSize(fixed.left(33)), QSize(100000, 100000));
    int asked = 0;
    const PlainPngRead read = readPlainPng(fixed, [&](const QSize& size) {
        ++asked;
        return size.width() <= 8000;
    });
    QCOMPARE(asked, 1);
    // Handled with a null image means refused, which differs from handled being false, where the
    // file is left to Qt.
    QVERIFY(read.handled);
    QVERIFY(read.image.isNull());
}

void TestPngPlainReader::openedFileIsQtsImage() {
    // A painting saved by Qt itself (its own filter choices and chunking), opened from disk.
    QImage painting(613, 411, QImage::Format_ARGB32);
    for (int y = 0; y < painting.height(); ++y)
        for (int x = 0; x < painting.width(); ++x)
            painting.setPixel(
                x, y, qRgba((x * 3) & 255, (y * 5) & 255, (x ^ y) & 255, x < 300 ? 255 : (x + y) & 255));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("painting.png"));
    QVERIFY(painting.save(path, "PNG"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Checked by itself because the comparison below would also hold for a file left to Qt.
    QVERIFY(readPlainPng(bytes, anySize).handled);
    const QImage opened = readImageFile(path);
    QCOMPARE(opened.format(), QImage::Format_RGBA8888);
    QCOMPARE(opened, qtRead(bytes));
}

QTEST_GUILESS_MAIN(TestPngPlainReader)
#include "test_png_plain_reader.moc"
