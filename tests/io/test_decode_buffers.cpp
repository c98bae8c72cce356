// The readers decode into buffers that are not zeroed first (tile buffers from the pool,
// planes grown without a fill): every byte they promise must still be written. Each test
// hands them memory full of a marker byte, so a byte left unwritten shows the marker.
#include "document/document.h"
#include "document/tiles/tile_buffer_pool.h"
#include "io/be_reader.h"
#include "io/document_io.h"
#include "io/psd_reader.h"
#include "io/wip_tile_codec.h"
#include "psd_test_builder.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <random>

using namespace vesk;
using namespace psdtest;

namespace {

// It must not be zero: zero is a correct result in several of these tests, and leftover memory
// could not be told from it.
constexpr uint8_t kMarker = 0xA7;

// Empties the pool first, so that what it hands out next is a marked buffer and not an older one.
// `n` should be the byte size of the tiles about to be read, as both callers arrange.
void dirtyPool(size_t n, int count = 16) {
    tilebuffers::clear();
    for (int i = 0; i < count; ++i)
        tilebuffers::give(PixelBytes(n, kMarker));
}

// The cast keeps the low eight bits, so negative PackBits counts can be written as they are: -3
// becomes the byte 0xFD.
QByteArray bytesOf(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Random 8-bit tiles over part of a layer, some pixels fully clear.
void paint(TiledCanvas& canvas, uint32_t seed) {
    std::mt19937 rng(seed);
    const int s = canvas.tileSize();
    for (int ty = 0; ty < 3; ++ty)
        for (int tx = 0; tx < 3; ++tx) {
            // Leaves out one diagonal pattern of tiles, 3 of the 9, chosen by the seed. Layers
            // painted with seeds 1 and 2 therefore have gaps in different places, with 6 tiles
            // each.
            if ((tx + ty + int(seed)) % 3 == 0)
                continue;
            Tile& tile = *canvas.tileAt(tx, ty);
            uint8_t* p = tile.pixelsForWrite();
            // i / 4 numbers the groups of four bytes, and every seventh group is zero. Where a
            // pixel takes four bytes, that is a fully clear pixel.
            for (int i = 0; i < s * s * tile.bytesPerPixel(); ++i)
                p[i] = (i / 4) % 7 == 0 ? 0 : uint8_t(rng());
            tile.recordWrite();
        }
}

} // namespace

class TestDecodeBuffers : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, so marked buffers do not carry
    // over into the next one.
    void cleanup() { tilebuffers::clear(); }

    void channelPlanes_data();
    void channelPlanes();
    void deltaUndoMatchesByteLoop_data();
    void deltaUndoMatchesByteLoop();
    void wipOpenGivesSavedBytes_data();
    void wipOpenGivesSavedBytes();
    void psdClearPixelsStayZero();
};

void TestDecodeBuffers::channelPlanes_data() {
    QTest::addColumn<QByteArray>("channel");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QByteArray>("expected");
    // The value at (x, y) is y * 4 + x + 1, so a wrong row or column in a window shows up as a
    // wrong number.
    const QByteArray plane = bytesOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    QTest::newRow("raw, whole") << rawChannel(plane) << 0 << 0 << 4 << 4 << plane;
    // The window starts at (1, 2), where the value is 2 * 4 + 1 + 1 = 10, and takes two columns of
    // two rows.
    QTest::newRow("raw, window") << rawChannel(plane) << 1 << 2 << 2 << 2 << bytesOf({10, 11, 14, 15});
    QTest::newRow("PackBits, whole") << rleChannel(4, 4, plane) << 0 << 0 << 4 << 4 << plane;
    QTest::newRow("PackBits, window")
        << rleChannel(4, 4, plane) << 2 << 1 << 2 << 3 << bytesOf({7, 8, 11, 12, 15, 16});
    // Two runs, then a literal row whose bytes end with the data: the rows from the failing
    // one on come back zero.
    QByteArray cut;
    // The leading 1 marks the channel as PackBits; the packed byte count of each row follows.
    be16(cut, 1);
    for (int count : {2, 2, 5, 2})
        be16(cut, uint32_t(count));
    // -3 repeats the next byte four times, which fills rows one and two. The 3 announces four
    // literal bytes, but only three follow: the counts promise 2 + 2 + 5 + 2 = 11 bytes and 8 are
    // there.
    cut += bytesOf({-3, 0x41, -3, 0x42, 3, 1, 2, 3});
    // The three literals that did arrive are not kept: the failing row is zero from its first
    // pixel, not only from the cut.
    QTest::newRow("PackBits, cut in the third row")
        << cut << 0 << 0 << 4 << 4
        << bytesOf({0x41, 0x41, 0x41, 0x41, 0x42, 0x42, 0x42, 0x42, 0, 0, 0, 0, 0, 0, 0, 0});
    // The window takes the last three columns of rows two to four: one good row, then two rows
    // that must be zeroed, not left as marker.
    QTest::newRow("PackBits, cut, window from the second row")
        << cut << 1 << 1 << 3 << 3 << bytesOf({0x42, 0x42, 0x42, 0, 0, 0, 0, 0, 0});
}

void TestDecodeBuffers::channelPlanes() {
    QFETCH(QByteArray, channel);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QByteArray, expected);
    BeReader in(reinterpret_cast<const uint8_t*>(channel.constData()), uint64_t(channel.size()));
    // Capacity already there and full of the marker: the plane is grown into it unzeroed.
    PixelBytes out(64, kMarker);
    in.readChannel(4, 4, uint64_t(channel.size()), ChannelWindow{x, y, w, h}, out, false);
    // The comparison covers the length too, so the plane must shrink from 64 bytes to exactly w *
    // h with no marker tail.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size())), expected);
}

void TestDecodeBuffers::deltaUndoMatchesByteLoop_data() {
    QTest::addColumn<int>("stride");
    QTest::addColumn<int>("length");
    // The lengths cover nothing at all, less than one stride (5 bytes at stride 8), both sides of
    // 16, and 262151 bytes, which is a 256 px tile of four-byte pixels plus 7.
    for (int stride : {1, 2, 4, 8, 3})
        for (int length : {0, 5, 15, 16, 17, 47, 256 * 256 * 4 + 7})
            QTest::addRow("stride %d, %d bytes", stride, length) << stride << length;
}

// The open's delta decoding against the byte-at-a-time loop it replaces, on random bytes
// (every lane wraps many times) and on the deltas of a real encode.
void TestDecodeBuffers::deltaUndoMatchesByteLoop() {
    QFETCH(int, stride);
    QFETCH(int, length);
    std::mt19937 rng(uint32_t(stride * 1000 + length));
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    for (auto& b : bytes)
        b = uint8_t(rng());
    std::vector<uint8_t> expected = bytes;
    // The first `stride` bytes have no predecessor and stay as they are. After that each byte adds
    // the already restored one before it, modulo 256: at stride 1, 200, 100, 10 becomes 200, 44,
    // 54. The order cannot be changed.
    for (size_t i = size_t(stride); i < expected.size(); ++i)
        expected[i] = uint8_t(expected[i] + expected[i - size_t(stride)]);
    DocumentIO::undoByteDelta(bytes.data(), bytes.size(), stride);
    QVERIFY(bytes == expected);
}

void TestDecodeBuffers::wipOpenGivesSavedBytes_data() {
    QTest::addColumn<int>("tileSize");
    QTest::addColumn<int>("format");
    QTest::newRow("8-bit, 256 px tiles") << 256 << 0;
    QTest::newRow("8-bit, 512 px tiles") << 512 << 0;
    QTest::newRow("half float") << 256 << int(TileFormat::RgbaHalf);
}

void TestDecodeBuffers::wipOpenGivesSavedBytes() {
    QFETCH(int, tileSize);
    QFETCH(int, format);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Three tiles each way, the same 3 x 3 grid that paint() walks.
    Document doc(tileSize * 3, tileSize * 3, tileSize, uint8_t(format), CanvasShape::Rectangle);
    paint(*doc.layers->layerAt(0)->pixels, 1);
    paint(*doc.layers->addLayer("Second")->pixels, 2);
    const std::string path = dir.filePath("bytes.wip").toStdString();
    QVERIFY(DocumentIO::saveWip(doc, path, nullptr));

    // Must come after the save and right before the read, so that the buffers waiting in the pool
    // are marked ones. The default of 16 is more than the 12 tiles painted.
    dirtyPool(size_t(Tile::byteSizeFor(tileSize, uint8_t(format))));
    const WipReadResult read = DocumentIO::readWip(path);
    QVERIFY(read.document);
    QCOMPARE(read.document->layers->count(), doc.layers->count());
    for (int i = 0; i < doc.layers->count(); ++i) {
        const TiledCanvas& saved = *doc.layers->layerAt(i)->pixels;
        const TiledCanvas& opened = *read.document->layers->layerAt(i)->pixels;
        // The loop below visits saved tiles only, so this count is what would reveal an extra tile
        // in the opened document.
        QCOMPARE(opened.tileCount(), saved.tileCount());
        for (const auto& [key, tile] : saved.tiles()) {
            const std::shared_ptr<Tile> back = opened.findTile(key.tx, key.ty);
            QVERIFY(back);
            // Compares whole tiles byte for byte, including the colour bytes of clear pixels,
            // where a skipped write would leave the marker.
            QVERIFY(std::memcmp(back->pixelsForRead(), tile->pixelsForRead(), size_t(tile->byteSize())) == 0);
        }
    }
}

void TestDecodeBuffers::psdClearPixelsStayZero() {
    // A layer over two 512 px tiles, PackBits, its alpha clear in every third column: those
    // pixels are never written by the reader and must read as zero in all four bytes.
    const int w = 600, h = 40;
    QByteArray red(w * h, 0), green(w * h, 0), blue(w * h, 0), alpha(w * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int i = y * w + x;
            // Past column 255 the value wraps, so x = 300 is stored as 44. The check further down
            // reads the same array back, so the wrap does no harm.
            red[i] = char(x);
            green[i] = char(y);
            blue[i] = char(x ^ y);
            alpha[i] = x % 3 == 0 ? char(0) : char(200);
        }
    LayerSpec layer;
    layer.top = 10;
    layer.left = 0;
    // The layer covers rows 10 to 49, which leaves untouched rows above and below it inside the
    // same tiles.
    layer.bottom = 10 + h;
    layer.right = w;
    // Channel -1 is the alpha; 0, 1 and 2 are red, green and blue.
    layer.channels = {{0, rleChannel(w, h, red)},
                      {1, rleChannel(w, h, green)},
                      {2, rleChannel(w, h, blue)},
                      {-1, rleChannel(w, h, alpha)}};
    FileSpec f;
    f.width = 1024;
    f.height = 512;
    f.layers = {layer};
    const QByteArray file = build(f);
    dirtyPool(size_t(Tile::byteSizeFor(512, 0)));
    const std::shared_ptr<Document> doc = PsdReader::readBytes(
        reinterpret_cast<const uint8_t*>(file.constData()), uint64_t(file.size()), "clear.psd", 512);
    QVERIFY(doc);
    const TiledCanvas& canvas = *doc->layers->layerAt(0)->pixels;
    // 600 columns reach past 512 into a second tile, and rows 10 to 49 stay within the first row
    // of tiles.
    QCOMPARE(canvas.tileCount(), size_t(2));
    std::vector<uint8_t> got(size_t(1024) * 512 * 4);
    // Reads the full canvas, not just the layer, so marker bytes left anywhere in the two tiles
    // would be found.
    canvas.readRect(0, 0, 1024, 512, got.data(), 1024 * 4);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 1024; ++x) {
            const uint8_t* p = got.data() + (size_t(y) * 1024 + size_t(x)) * 4;
            const bool inside = x < w && y >= 10 && y < 10 + h && x % 3 != 0;
            // Only meaningful when `inside` is true: at (0, 0) it is -6000. That is why each use
            // below sits behind the `inside` test.
            const int i = (y - 10) * w + x;
            const uint8_t want[4] = {
                inside ? uint8_t(red[i]) : uint8_t(0), inside ? uint8_t(green[i]) : uint8_t(0),
                inside ? uint8_t(blue[i]) : uint8_t(0), inside ? uint8_t(200) : uint8_t(0)};
            if (std::memcmp(p, want, 4) != 0)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3 %4 %5 %6")
                                     .arg(x)
                                     .arg(y)
                                     .arg(p[0])
                                     .arg(p[1])
                                     .arg(p[2])
                                     .arg(p[3])));
        }
}

QTEST_GUILESS_MAIN(TestDecodeBuffers)
#include "test_decode_buffers.moc"
