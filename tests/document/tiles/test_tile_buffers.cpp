// Buffers that are written whole are made without zeroing, and tile buffers are reused through
// a pool: every road that takes such a buffer must still give the bytes it gave before. Each
// test first fills the pool with buffers of a marker byte, so a road that leaves a byte
// unwritten shows the marker instead of the zero it promised.
#include "document/tiles/tile.h"
#include "document/tiles/tile_buffer_pool.h"
#include "document/tiles/tile_pack.h"
#include "document/tiles/tile_pager.h"
#include "document/tiles/tiled_canvas.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <random>

using namespace vesk;

namespace {

constexpr uint8_t kRgba8 = uint8_t(TileFormat::Rgba8);
constexpr uint8_t kHalf = uint8_t(TileFormat::RgbaHalf);
// Any value but 0 and 255 serves, so that a leftover byte can be mistaken neither for a cleared
// one nor for an opaque one.
constexpr uint8_t kMarker = 0xA7;

// Leaves the pool holding only buffers of n marker bytes, as many as it keeps.
void dirtyPool(size_t n, int count = 8) {
    // Emptying the pool first means a later take cannot return a buffer with other contents. For a
    // size the pool refuses, it simply stays empty.
    tilebuffers::clear();
    for (int i = 0; i < count; ++i)
        tilebuffers::give(PixelBytes(n, kMarker));
}

// An empty range passes, so callers that receive a buffer compare its size as well.
bool allBytes(const uint8_t* p, size_t n, uint8_t value) {
    return std::all_of(p, p + n, [value](uint8_t b) { return b == value; });
}

// A kind without a branch, such as "zero", leaves the bytes at zero.
std::vector<uint8_t> content(size_t n, const QString& kind, uint32_t seed) {
    std::vector<uint8_t> v(n, 0);
    std::mt19937 rng(seed);
    if (kind == QLatin1String("random")) {
        for (auto& b : v)
            b = uint8_t(rng());
    } else if (kind == QLatin1String("opaque")) {
        std::fill(v.begin(), v.end(), uint8_t(255));
    } else if (kind == QLatin1String("sparse")) {
        // The step of 997 is not a multiple of 4, so the non-zero bytes move through all four
        // channels: offsets 0, 997, 1994 and 2991 fall on channels 0, 1, 2 and 3. Setting the
        // lowest bit keeps each of them from being zero.
        for (size_t i = 0; i < n; i += 997)
            v[i] = uint8_t(rng() | 1);
    }
    return v;
}

} // namespace

class TestTileBuffers : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void poolKeepsWithinItsLimit();
    void zeroedBuffersAreZero_data();
    void zeroedBuffersAreZero();
    void newTilesAreTransparent_data();
    void newTilesAreTransparent();
    void unpackExactGivesTheBytes_data();
    void unpackExactGivesTheBytes();
    void damagedStreamsGiveNothingOrZeros();
    void pagedTilesComeBackExact();
    void blitImageMatchesPixelRoad_data();
    void blitImageMatchesPixelRoad();
    void blitImageKeepsExistingPixels();
    void wholeWritesZeroWhatTheyDoNotCopy_data();
    void wholeWritesZeroWhatTheyDoNotCopy();
};

// QtTest calls this after each test and each data row. The pool is shared by the whole process, so
// marker buffers would otherwise carry over into the next case.
void TestTileBuffers::cleanup() {
    tilebuffers::clear();
}

void TestTileBuffers::poolKeepsWithinItsLimit() {
    tilebuffers::clear();
    // A thousand of these 256 KiB buffers come to 250 MiB, well past the 64 MiB bound checked
    // below, which has room for 256 of them.
    const size_t tile = 256 * 256 * 4;
    for (int i = 0; i < 1000; ++i)
        tilebuffers::give(PixelBytes(tile, kMarker));
    const size_t held = tilebuffers::heldBytes();
    QVERIFY(held >= tile);
    QVERIFY(held <= size_t(64) << 20);
    // Small buffers are not kept, nor are ones with spare capacity (they are not a tile's).
    tilebuffers::clear();
    tilebuffers::give(PixelBytes(100, kMarker));
    PixelBytes spare(tile, kMarker);
    // The size is still a tile's, but the capacity is at least double, and the move carries that
    // capacity into the pool's check.
    spare.reserve(tile * 2);
    tilebuffers::give(std::move(spare));
    QCOMPARE(tilebuffers::heldBytes(), size_t(0));
    // What is taken leaves the pool, at its exact size.
    tilebuffers::give(PixelBytes(tile, kMarker));
    const PixelBytes taken = tilebuffers::take(tile);
    QCOMPARE(taken.size(), tile);
    QCOMPARE(tilebuffers::heldBytes(), size_t(0));
}

// The pooled rows start from marker bytes, so takeZeroed has to overwrite them. The fresh row has
// nothing to reuse, and 4096 bytes is a size the pool does not keep.
void TestTileBuffers::zeroedBuffersAreZero_data() {
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("pooled");
    QTest::newRow("256 px tile, from the pool") << 256 * 256 * 4 << true;
    QTest::newRow("512 px tile, from the pool") << 512 * 512 * 4 << true;
    QTest::newRow("256 px tile, fresh") << 256 * 256 * 4 << false;
    QTest::newRow("below the pool's size") << 4096 << true;
}

void TestTileBuffers::zeroedBuffersAreZero() {
    QFETCH(int, bytes);
    QFETCH(bool, pooled);
    if (pooled)
        dirtyPool(size_t(bytes));
    else
        tilebuffers::clear();
    const PixelBytes b = tilebuffers::takeZeroed(size_t(bytes));
    QCOMPARE(b.size(), size_t(bytes));
    QVERIFY(allBytes(b.data(), b.size(), 0));
    // The temporary lives until the end of the full expression, so its data pointer is still valid
    // while allBytes reads it.
    QVERIFY(allBytes(zeroedPixelBytes(size_t(bytes)).data(), size_t(bytes), 0));
}

void TestTileBuffers::newTilesAreTransparent_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("format");
    QTest::newRow("8-bit 256") << 256 << int(kRgba8);
    QTest::newRow("8-bit 512") << 512 << int(kRgba8);
    QTest::newRow("half float 256") << 256 << int(kHalf);
}

void TestTileBuffers::newTilesAreTransparent() {
    QFETCH(int, size);
    QFETCH(int, format);
    const size_t n = size_t(Tile::byteSizeFor(size, uint8_t(format)));
    // The pool is filled again before each of the three constructions, so that each meets marker
    // buffers whatever the one before took or gave back.
    dirtyPool(n);
    Tile made(0, 0, size, uint8_t(format));
    QVERIFY(allBytes(made.residentPixels(), n, 0));
    // Stored bytes of the wrong length fall back to a transparent tile as well.
    dirtyPool(n);
    Tile refused(1, 0, size, uint8_t(format), PixelBytes(16, kMarker));
    QVERIFY(allBytes(refused.residentPixels(), n, 0));
    // A canvas's new tile too.
    dirtyPool(n);
    TiledCanvas canvas(size * 2, size * 2, size, uint8_t(format));
    // The canvas was made without tiles being asked for; tileAt creates this one in the corner of
    // the 2 by 2 grid.
    QVERIFY(allBytes(canvas.tileAt(1, 1)->residentPixels(), n, 0));
}

void TestTileBuffers::unpackExactGivesTheBytes_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("bytes");
    QTest::newRow("random tile") << QStringLiteral("random") << 256 * 256 * 4;
    QTest::newRow("all zero") << QStringLiteral("zero") << 256 * 256 * 4;
    QTest::newRow("all opaque") << QStringLiteral("opaque") << 256 * 256 * 4;
    QTest::newRow("sparse 512 px") << QStringLiteral("sparse") << 512 * 512 * 4;
    // One byte more than 64 KiB, so the length is not a whole number of pixels or 32-bit words.
    QTest::newRow("odd length") << QStringLiteral("random") << 65537;
}

void TestTileBuffers::unpackExactGivesTheBytes() {
    QFETCH(QString, kind);
    QFETCH(int, bytes);
    const std::vector<uint8_t> raw = content(size_t(bytes), kind, uint32_t(bytes));
    std::vector<uint8_t> packed;
    QVERIFY(tilepack::packInto(raw.data(), raw.size(), packed));
    // Into a pooled buffer holding other bytes, at its exact size: nothing of them survives.
    dirtyPool(raw.size());
    PixelBytes out = tilebuffers::take(raw.size());
    // Finding the marker proves that the buffer came from the pool; otherwise a fresh zeroed one
    // could hide bytes that unpackExact leaves unwritten.
    QVERIFY(allBytes(out.data(), out.size(), kMarker));
    QVERIFY(tilepack::unpackExact(packed.data(), packed.size(), raw.size(), out));
    QCOMPARE(out.size(), raw.size());
    QVERIFY(std::equal(out.begin(), out.end(), raw.begin()));
    // The page-in road, from a QByteArray.
    PixelBytes paged = tilebuffers::take(raw.size());
    // Here the buffer comes before the expected length, the reverse of unpackExact.
    QVERIFY(tilepack::unpack(tilepack::pack(raw.data(), raw.size()), paged, raw.size()));
    QVERIFY(std::equal(paged.begin(), paged.end(), raw.begin()));
}

// The two roads fail differently: unpackExact returns false and empties the buffer, while unpack
// returns false but leaves the full length, all zero. Callers of the second can therefore use the
// buffer as a tile even after a failure.
void TestTileBuffers::damagedStreamsGiveNothingOrZeros() {
    const size_t n = 256 * 256 * 4;
    const std::vector<uint8_t> raw = content(n, QStringLiteral("random"), 5);
    std::vector<uint8_t> packed;
    QVERIFY(tilepack::packInto(raw.data(), raw.size(), packed));
    // Half of a valid stream: it begins correctly and ends too early, so the failure can come
    // after bytes were already written.
    std::vector<uint8_t> cut(packed.begin(), packed.begin() + std::ptrdiff_t(packed.size() / 2));
    dirtyPool(n);
    PixelBytes out = tilebuffers::take(n);
    QVERIFY(!tilepack::unpackExact(cut.data(), cut.size(), n, out));
    QVERIFY(out.empty());
    // The pager's road promises a tile of zeros after whatever part unpacked.
    PixelBytes paged = tilebuffers::take(n);
    // This must be registered before the call that warns, and QtTest fails the test if the message
    // never arrives.
    QTest::ignoreMessage(QtWarningMsg, "qUncompress: Input data is corrupted");
    // The explicit length of 4 is needed because the literal contains zero bytes, at which a plain
    // C string would end. Read big-endian, as qUncompress reads its length prefix, they give
    // 0x00040000 = 262144, the same as n, so the announced size is right and the data behind it is
    // not.
    const QByteArray garbage = QByteArray("\x00\x04\x00\x00", 4) + QByteArray(64, 'x');
    QVERIFY(!tilepack::unpack(garbage, paged, n));
    QCOMPARE(paged.size(), n);
    QVERIFY(allBytes(paged.data(), n, 0));
}

void TestTileBuffers::pagedTilesComeBackExact() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TilePager& pager = TilePager::instance();
    TilePagerConfig config;
    // With a budget of one byte a single resident tile is already too much, so enforceBudget has
    // reason to pack all three.
    config.budgetBytes = 1;
    config.pageFileEnabled = false; // packed in memory only
    config.folder = dir.path();
    config.enabled = true;
    pager.configure(config);
    const int32_t s = 256;
    const size_t n = size_t(Tile::byteSizeFor(s, kRgba8));
    std::vector<std::vector<uint8_t>> contents;
    {
        TiledCanvas c(s * 3, s, s, kRgba8);
        c.setPageable(true);
        const QString kinds[] = {QStringLiteral("random"), QStringLiteral("zero"), QStringLiteral("sparse")};
        for (int i = 0; i < 3; ++i) {
            contents.push_back(content(n, kinds[i], uint32_t(i)));
            // The contents are kept outside the canvas for the comparison, so the tile gets its
            // own copy. Its length is exactly n, as adoptData ignores anything else.
            c.tileAt(i, 0)->adoptData(PixelBytes(contents.back().begin(), contents.back().end()));
        }
        tileUseClock.fetch_add(1);
        pager.enforceBudget(8);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(c.findTile(i, 0)->residency(), TileResidency::Packed);
        // The packed tiles' buffers went to the pool; fill it with marker bytes instead.
        dirtyPool(n);
        for (int i = 0; i < 3; ++i) {
            // The read unpacks the tile, possibly into a marker buffer. For the zero and sparse
            // tiles nearly all bytes must be written as 0, so a skipped stretch would show up at
            // once.
            const uint8_t* p = c.findTile(i, 0)->pixelsForRead();
            QVERIFY2(std::equal(p, p + n, contents[size_t(i)].begin()), qPrintable(kinds[i]));
        }
    }
    // The pager is a single shared instance, so it is switched off for the tests that follow,
    // after the canvas above has gone.
    pager.setEnabled(false);
}

void TestTileBuffers::blitImageMatchesPixelRoad_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("holes"); // 0 none, 1 scattered, 2 a transparent band, 3 all clear
    QTest::newRow("opaque, whole tiles") << 512 << 256 << 0;
    // Two by two tiles, of which the right column holds 44 columns of the picture and the bottom
    // row 14 lines.
    QTest::newRow("opaque, edge tiles cut") << 300 << 270 << 0;
    QTest::newRow("scattered holes") << 600 << 300 << 1;
    QTest::newRow("a tile left transparent") << 768 << 256 << 2;
    QTest::newRow("all transparent") << 300 << 300 << 3;
}

void TestTileBuffers::blitImageMatchesPixelRoad() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, holes);
    QImage image(width, height, QImage::Format_RGBA8888);
    std::mt19937 rng(uint32_t(width * 7 + holes));
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            uint32_t v = rng() | 0xFF000000u;
            // A hole is zero in all four channels and other pixels are fully opaque. In case 2 the
            // band from 256 to 511 is exactly the middle tile of a 768 px picture, which should
            // then not be created.
            if ((holes == 1 && rng() % 5 == 0) || (holes == 2 && x >= 256 && x < 512) || holes == 3)
                v = 0;
            row[x] = v;
        }
    }
    const int32_t s = 256;
    // Sixteen buffers are more than the six tiles of the largest picture, 600 by 300.
    dirtyPool(size_t(Tile::byteSizeFor(s, kRgba8)), 16);
    TiledCanvas fast(width, height, s, kRgba8);
    fast.blitImage(image, 0, 0, width, height);
    // The reference: one pixel at a time into a canvas of fresh tiles.
    TiledCanvas reference(width, height, s, kRgba8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t v = reinterpret_cast<const uint32_t*>(image.constScanLine(y))[x];
            // Transparent pixels are skipped because tileAt would create a tile for them, and the
            // reference would then hold tiles that the fast road rightly leaves out.
            if (v >> 24)
                reference.tileAt(x / s, y / s)->setPixel(x % s, y % s, v);
        }
    // Equal counts, together with finding each reference tile below, mean that both canvases hold
    // the same set of tiles.
    QCOMPARE(fast.tileCount(), reference.tileCount());
    for (const auto& [key, tile] : reference.tiles()) {
        const std::shared_ptr<Tile> got = fast.findTile(key.tx, key.ty);
        QVERIFY(got);
        // The whole tile is compared, including the part past the edge of the picture, which must
        // be zero and not marker bytes.
        QVERIFY(std::memcmp(got->residentPixels(), tile->residentPixels(), size_t(tile->byteSize())) == 0);
        QVERIFY(got->isDirty());
    }
}

void TestTileBuffers::blitImageKeepsExistingPixels() {
    // A paste over painted tiles writes only its visible runs; the rest stays as painted.
    const int32_t s = 256;
    TiledCanvas canvas(512, 256, s, kRgba8);
    canvas.tileAt(0, 0)->setPixel(5, 5, 0xFF0000FFu);
    canvas.tileAt(0, 0)->setPixel(200, 100, 0xFF00FF00u);
    QImage image(100, 100, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    // Pasted at (150, 50), this pixel lands on (200, 100) and replaces the green there. Its bytes
    // 1, 2, 3, 255 read back as 0xFF030201.
    image.setPixelColor(50, 50, QColor(1, 2, 3, 255));
    dirtyPool(size_t(Tile::byteSizeFor(s, kRgba8)));
    canvas.blitImage(image, 150, 50, 512, 256);
    const std::shared_ptr<Tile> tile = canvas.findTile(0, 0);
    // Column 5 lies left of the pasted area, which starts at 150. The pixel at (201, 100) lies
    // under a transparent part of the image and was never painted, so it must still be zero.
    QCOMPARE(tile->pixel(5, 5), 0xFF0000FFu);
    QCOMPARE(tile->pixel(200, 100), 0xFF030201u);
    QCOMPARE(tile->pixel(201, 100), 0u);
    // The paste ends at column 249, inside the first tile, so the second one is not created.
    QCOMPARE(canvas.tileCount(), size_t(1));
}

void TestTileBuffers::wholeWritesZeroWhatTheyDoNotCopy_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("clearArea");
    QTest::addColumn<QRect>("written"); // empty: loadFromImage of the whole picture
    // Tiles of 128 px (64 KiB, pooled): sizes that are not tile multiples leave edge tiles
    // only partly covered.
    QTest::newRow("load, exact tiles") << QSize(256, 128) << QRect() << QRect();
    // 301 is 2 * 128 + 45 and 259 is 2 * 128 + 3: three by three tiles, the last column covered
    // for 45 columns and the last row for 3 lines.
    QTest::newRow("load, edge tiles both ways") << QSize(301, 259) << QRect() << QRect();
    QTest::newRow("load, one pixel past a tile") << QSize(129, 129) << QRect() << QRect();
    QTest::newRow("load, a transparent tile among painted ones")
        << QSize(300, 200) << QRect(128, 0, 128, 128) << QRect();
    QTest::newRow("write, part of new tiles") << QSize(400, 300) << QRect() << QRect(70, 90, 150, 101);
    // The area ends at 301 and 259, the far corner of the canvas, so its tiles are cut by the area
    // on one side and by the canvas edge on the other.
    QTest::newRow("write, canvas edge tiles") << QSize(301, 259) << QRect() << QRect(200, 150, 101, 109);
}

// Loading a picture and writing an image without a selection give new tiles bytes unzeroed,
// to be filled whole: every byte they do not copy must still read zero, with the pool's
// buffers full of another byte.
void TestTileBuffers::wholeWritesZeroWhatTheyDoNotCopy() {
    QFETCH(QSize, size);
    QFETCH(QRect, clearArea);
    QFETCH(QRect, written);
    constexpr int kTile = 128;
    const size_t tileBytes = size_t(kTile) * kTile * 4;
    QImage picture(written.isEmpty() ? size : written.size(), QImage::Format_RGBA8888);
    std::mt19937 rng(7);
    for (int y = 0; y < picture.height(); ++y) {
        uchar* row = picture.scanLine(y);
        for (int x = 0; x < picture.width(); ++x) {
            // The default clearArea is an empty rectangle that contains no point, so those rows
            // have no transparent pixels.
            const bool clear = clearArea.contains(x, y);
            // The lowest bit of alpha is set so that it is at least 1: each pixel outside
            // clearArea is visible, and which tiles must exist can be worked out from rectangles
            // alone.
            for (int k = 0; k < 4; ++k)
                row[x * 4 + k] = clear ? 0 : uchar(rng() | (k == 3 ? 1 : 0));
        }
    }
    dirtyPool(tileBytes, 64);
    TiledCanvas canvas(size.width(), size.height(), kTile, kRgba8);
    if (written.isEmpty())
        canvas.loadFromImage(picture);
    else
        canvas.writeImage(Rect{written.x(), written.y(), written.width(), written.height()}, picture);
    const QPoint origin = written.isEmpty() ? QPoint(0, 0) : written.topLeft();
    const QRect covered(origin, picture.size());
    // A tile is expected when it overlaps the written area and that overlap is not wholly
    // transparent. For 300 by 200 there are 3 * 2 tiles, less the one that clearArea covers, which
    // leaves 5.
    size_t expectedTiles = 0;
    for (int ty = 0; ty * kTile < size.height(); ++ty)
        for (int tx = 0; tx * kTile < size.width(); ++tx) {
            const QRect area = QRect(tx * kTile, ty * kTile, kTile, kTile) & covered;
            expectedTiles += !area.isEmpty() && !clearArea.translated(origin).contains(area);
        }
    QCOMPARE(canvas.tileCount(), expectedTiles);
    for (const auto& [key, tile] : canvas.tiles()) {
        const uint8_t* bytes = tile->pixelsForRead();
        for (int y = 0; y < kTile; ++y)
            for (int x = 0; x < kTile; ++x) {
                // The position is in canvas coordinates. Outside the copied area, and past the
                // canvas edge, want stays zero, which is where a marker byte would be caught;
                // inside, it is the picture's pixel after taking off the origin.
                const QPoint at(key.tx * kTile + x, key.ty * kTile + y);
                uint32_t want = 0;
                if (covered.contains(at) && at.x() < size.width() && at.y() < size.height())
                    std::memcpy(&want, picture.constScanLine(at.y() - origin.y()) + (at.x() - origin.x()) * 4,
                                4);
                uint32_t got;
                std::memcpy(&got, bytes + (size_t(y) * kTile + x) * 4, 4);
                // The values are printed as hexadecimal, so a pixel that was left unwritten is
                // easy to tell by its repeated a7.
                if (got != want)
                    QFAIL(qPrintable(QStringLiteral("tile %1,%2 pixel %3,%4: %5, want %6")
                                         .arg(key.tx)
                                         .arg(key.ty)
                                         .arg(x)
                                         .arg(y)
                                         .arg(got, 8, 16)
                                         .arg(want, 8, 16)));
            }
    }
}

QTEST_GUILESS_MAIN(TestTileBuffers)
#include "test_tile_buffers.moc"
