/*
 * Checks a single Tile: how it takes in or refuses bytes, how its pixel operations round and count
 * revisions, when it reports to a change log, and when it owns a buffer. A second group puts the
 * tile into a save snapshot and writes to it before, during or alongside readForSave, which must
 * still hand out the bytes the tile had when the snapshot began. Those tests fill the tile first,
 * then open a SnapshotScope, then write, and that order decides which bytes count as the saved
 * ones.
 */
#include "document/tiles/tile.h"
#include "document/tiles/tile_change_log.h"
#include "document/tiles/tile_save_snapshots.h"

#include <QtTest>

#include <atomic>
#include <cstring>
#include <memory>
#include <random>
#include <thread>

using namespace vesk;

namespace {

// Tile bytes from a plain vector.
PixelBytes px(const std::vector<uint8_t>& v) {
    return PixelBytes(v.begin(), v.end());
}

constexpr uint8_t kRgba8 = uint8_t(TileFormat::Rgba8);
constexpr uint8_t kHalf = uint8_t(TileFormat::RgbaHalf);

// Red goes into the low byte and alpha into the top one: rgba(1, 2, 3, 4) is 0x04030201. The casts
// come before the shifts, so an alpha of 255 does not shift into the sign bit of an int.
uint32_t rgba(int r, int g, int b, int a) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

// The same seed gives the same bytes on each run, so a failing case can be repeated from its seed
// alone.
std::vector<uint8_t> pattern(int64_t bytes, uint32_t seed) {
    std::vector<uint8_t> v(static_cast<size_t>(bytes));
    std::mt19937 rng(seed);
    for (auto& b : v)
        b = uint8_t(rng());
    return v;
}

// Puts one tile into a save snapshot for the length of a test.
struct SnapshotScope {
    // The global mode is entered before the tile's own snapshot, and the destructor undoes the two
    // in reverse. The tile is held by reference, so it must be declared before the scope and
    // outlive it.
    explicit SnapshotScope(Tile& t) : tile(t) {
        enterSaveSnapshotMode();
        tile.enterSaveSnapshot();
    }
    ~SnapshotScope() {
        tile.leaveSaveSnapshot();
        leaveSaveSnapshotMode();
    }
    Tile& tile;
};

} // namespace

class TestTile : public QObject {
    Q_OBJECT

private slots:
    void newTileState();
    void byteSizes_data();
    void byteSizes();
    void storedBytesAdoptedOnlyAtExactLength();
    void halfFloatTilesUntouched();
    void changeLogAppendsOncePerVisit();
    void changeLogOutlivedByTile();
    void blendOver_data();
    void blendOver();
    void tintPixel();
    void eraseBelowThresholdClears();
    void raiseAlphaNeverLowers();
    void opaqueBounds();
    void adoptDataWrongLengthIgnored();
    void writerMeetingPendingCopiesAside();
    void writerMeetingSavingWaits();
    void saveRaceSeesBytesBeforeWrite();
    void transparentTileHoldsNoBuffer_data();
    void transparentTileHoldsNoBuffer();
    void saveOfBufferlessTileStoresZeros();
};

void TestTile::newTileState() {
    // The call reports the serial that the next tile will get without using it up: a receives this
    // very number and b the one after.
    const int64_t serial = nextTileSerial();
    Tile a(3, -2, 16, kRgba8);
    Tile b(0, 0, 16, kRgba8);
    QCOMPARE(a.serial(), serial);
    QCOMPARE(b.serial(), serial + 1);
    // A new tile starts at revision 2, dirty and already flagged as in the change log; the change
    // log tests below count on these starting values.
    QCOMPARE(a.revision(), int64_t(2));
    QVERIFY(a.isDirty());
    QVERIFY(a.inChangeLog());
    QCOMPARE(a.tx(), 3);
    QCOMPARE(a.ty(), -2);
    QVERIFY(a.isResident());
    QCOMPARE(a.saveState(), TileSaveState::None);
    const uint8_t* p = a.pixelsForRead();
    QVERIFY(tileBytesAllZero(p, size_t(a.byteSize())));
}

// The size is edge * edge * bytes per pixel, with 4 bytes for rgba8 and 8 for half float: 512 *
// 512 * 8 = 2097152.
void TestTile::byteSizes_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("format");
    QTest::addColumn<qint64>("bytes");
    QTest::newRow("512 rgba8") << 512 << 0 << qint64(1048576);
    QTest::newRow("512 half") << 512 << 1 << qint64(2097152);
    QTest::newRow("128 rgba8") << 128 << 0 << qint64(65536);
    QTest::newRow("unknown format counts as rgba8") << 256 << 7 << qint64(262144);
}

void TestTile::byteSizes() {
    QFETCH(int, size);
    QFETCH(int, format);
    QFETCH(qint64, bytes);
    Tile t(0, 0, size, uint8_t(format));
    QCOMPARE(t.byteSize(), bytes);
}

void TestTile::storedBytesAdoptedOnlyAtExactLength() {
    PixelBytes bytes = px(pattern(16 * 16 * 4, 1));
    const std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    // Moving a vector keeps its storage, so an unchanged address shows that the tile took over the
    // buffer itself. The copy is needed because bytes is given away.
    const uint8_t* where = bytes.data();
    Tile t(0, 0, 16, kRgba8, std::move(bytes));
    QCOMPARE(t.residentPixels(), where); // adopted, not copied
    QVERIFY(std::memcmp(t.pixelsForRead(), copy.data(), copy.size()) == 0);

    // One byte short, 1023 instead of 1024: the stored bytes are dropped and the tile reads as
    // transparent.
    Tile shortTile(0, 0, 16, kRgba8, px(pattern(16 * 16 * 4 - 1, 2)));
    QVERIFY(tileBytesAllZero(shortTile.pixelsForRead(), size_t(shortTile.byteSize())));
}

// The per-pixel operations work on 8-bit tiles only. On a half-float tile they must change neither
// bytes nor revision, and the pixel getters answer with zero and a default Colour.
void TestTile::halfFloatTilesUntouched() {
    Tile t(0, 0, 8, kHalf);
    auto bytes = pattern(t.byteSize(), 3);
    t.adoptData(px(bytes));
    const int64_t rev = t.revision();
    const Colour red{1, 0, 0, 1};
    t.setPixel(1, 1, 0xFFFFFFFFu);
    t.blendOver(1, 1, red, 1, 1);
    t.tintPixel(1, 1, red, 1);
    t.erasePixel(1, 1, 1);
    t.raiseAlphaToward(1, 1, red, 1, 1, 0);
    QCOMPARE(t.revision(), rev);
    QVERIFY(std::memcmp(t.pixelsForRead(), bytes.data(), bytes.size()) == 0);
    QCOMPARE(t.pixel(1, 1), 0u);
    QCOMPARE(t.colourAt(1, 1), Colour{});
    int x0, y0, x1, y1;
    // With no per-pixel test for this format, the answer is the whole tile, with inclusive corners
    // 0 to 7.
    QVERIFY(t.opaqueBounds(x0, y0, x1, y1));
    QCOMPARE(QList<int>({x0, y0, x1, y1}), QList<int>({0, 0, 7, 7}));
}

void TestTile::changeLogAppendsOncePerVisit() {
    auto log = std::make_shared<TileChangeLog>();
    Tile t(4, 5, 8, kRgba8);
    t.setChangeLog(log);
    t.setPixel(0, 0, 1);
    t.setPixel(1, 0, 2);
    QCOMPARE(log->size(), size_t(0)); // creation left inChangeLog set
    // The first write after the flag is cleared appends the tile's key and sets the flag again, so
    // the second one adds nothing.
    t.clearInChangeLog();
    t.setPixel(2, 0, 3);
    t.setPixel(3, 0, 4);
    QCOMPARE(log->size(), size_t(1));
    QCOMPARE(log->at(0), (TileKey{4, 5}));
    // Four writes on top of the starting revision 2 give 6; writes are counted whether or not they
    // reach the log.
    QCOMPARE(t.revision(), int64_t(6));
}

void TestTile::changeLogOutlivedByTile() {
    auto t = std::make_shared<Tile>(0, 0, 8, kRgba8);
    {
        auto log = std::make_shared<TileChangeLog>();
        t->setChangeLog(log);
    }
    // Without this the flag left from creation would keep the write away from the log, and the
    // test would not reach the case it is about.
    t->clearInChangeLog();
    t->setPixel(0, 0, 5); // the canvas's log is gone: nothing to append to, no crash
    QCOMPARE(t->pixel(0, 0), 5u);
}

void TestTile::blendOver_data() {
    QTest::addColumn<uint>("before");
    QTest::addColumn<float>("opacity");
    QTest::addColumn<float>("ceiling");
    QTest::addColumn<uint>("after");
    // With red at 255, the last row works out as 100 * 0.5 + 127.5 = 177.5, stored as 178, then 75
    // and 100. The ceiling row stores 0.5 * 255 = 127.5 as 128. Over a transparent pixel the
    // colour stays full red and only alpha is halved, since channels are not premultiplied.
    const uint grey = rgba(100, 150, 200, 255);
    QTest::newRow("opacity 0 rewrites unchanged") << grey << 0.0f << 1.0f << grey;
    QTest::newRow("ceiling lowers alpha") << grey << 0.0f << 0.5f << uint(rgba(100, 150, 200, 128));
    QTest::newRow("full red over grey") << grey << 1.0f << 1.0f << uint(rgba(255, 0, 0, 255));
    QTest::newRow("half red over transparent") << 0u << 0.5f << 1.0f << uint(rgba(255, 0, 0, 128));
    // s = 0.5, t = 0.5, a = 1: each channel (ch0 * 0.5 + 0.5 * red) / 1.
    QTest::newRow("half red over grey") << grey << 0.5f << 1.0f << uint(rgba(178, 75, 100, 255));
}

void TestTile::blendOver() {
    QFETCH(uint, before);
    QFETCH(float, opacity);
    QFETCH(float, ceiling);
    QFETCH(uint, after);
    Tile t(0, 0, 4, kRgba8);
    t.setPixel(2, 3, before);
    const int64_t rev = t.revision();
    t.blendOver(2, 3, Colour{1, 0, 0, 1}, opacity, ceiling);
    QCOMPARE(t.pixel(2, 3), after);
    // A blend inside the tile counts as one write even when the pixel comes out unchanged, as in
    // the opacity 0 row.
    QCOMPARE(t.revision(), rev + 1);
    t.blendOver(4, 0, Colour{1, 0, 0, 1}, 1, 1); // outside: ignored
    t.blendOver(-1, 0, Colour{1, 0, 0, 1}, 1, 1);
    QCOMPARE(t.revision(), rev + 1);
}

void TestTile::tintPixel() {
    Tile t(0, 0, 4, kRgba8);
    t.tintPixel(0, 0, Colour{1, 1, 1, 1}, 1); // transparent pixels are not tinted
    QCOMPARE(t.pixel(0, 0), 0u);
    t.setPixel(0, 0, rgba(0, 0, 0, 51));
    // The mix is the colour's alpha times the strength, 0.5 * 1: black moves halfway to white,
    // 127.5 stored as 128, while the pixel's own alpha of 51 stays.
    t.tintPixel(0, 0, Colour{1, 1, 1, 0.5f}, 1); // m = 0.5
    QCOMPARE(t.pixel(0, 0), uint32_t(rgba(128, 128, 128, 51)));
}

void TestTile::eraseBelowThresholdClears() {
    Tile t(0, 0, 4, kRgba8);
    t.setPixel(1, 1, rgba(10, 20, 30, 255));
    // What would remain is 0.0005 of the alpha. The pixel is then cleared whole, colour bytes
    // included, whereas the half erase below keeps the colour and only takes alpha from 255 to
    // 128.
    t.erasePixel(1, 1, 0.9995f);
    QCOMPARE(t.pixel(1, 1), 0u);
    t.setPixel(1, 1, rgba(10, 20, 30, 255));
    t.erasePixel(1, 1, 0.5f);
    QCOMPARE(t.pixel(1, 1), uint32_t(rgba(10, 20, 30, 128)));
}

void TestTile::raiseAlphaNeverLowers() {
    Tile t(0, 0, 4, kRgba8);
    t.setPixel(0, 0, rgba(0, 0, 0, 128));
    // The target of 0.2 lies below the present 128 / 255, about 0.5, so alpha stays at 128 while
    // the colour still turns fully red.
    t.raiseAlphaToward(0, 0, Colour{1, 0, 0, 1}, 0.2f, 1, 0);
    QCOMPARE(t.pixel(0, 0), uint32_t(rgba(255, 0, 0, 128)));
    t.setPixel(1, 0, 0);
    // a = min(0.8, max((0.8 - 0) * 0.5 + 0 + 0.1, 0)) = 0.5
    t.raiseAlphaToward(1, 0, Colour{0, 1, 0, 1}, 0.8f, 0.5f, 0.1f);
    QCOMPARE(t.pixel(1, 0), uint32_t(rgba(0, 255, 0, 128)));
}

void TestTile::opaqueBounds() {
    Tile t(0, 0, 16, kRgba8);
    // The -9 values show that a transparent tile returns false and leaves the output untouched.
    int x0 = -9, y0 = -9, x1 = -9, y1 = -9;
    QVERIFY(!t.opaqueBounds(x0, y0, x1, y1));
    QCOMPARE(x0, -9);
    t.setPixel(7, 3, rgba(0, 0, 0, 1));
    t.setPixel(9, 9, rgba(255, 255, 255, 0)); // colour without alpha is invisible
    QVERIFY(t.opaqueBounds(x0, y0, x1, y1));
    QCOMPARE(QList<int>({x0, y0, x1, y1}), QList<int>({7, 3, 7, 3}));
    t.setPixel(0, 15, rgba(0, 0, 0, 255));
    t.setPixel(15, 5, rgba(0, 0, 0, 255));
    QVERIFY(t.opaqueBounds(x0, y0, x1, y1));
    // The corners are inclusive and join the visible pixels (7, 3), (0, 15) and (15, 5): x runs
    // from 0 to 15 and y from 3 to 15. The pixel at (9, 9) has no alpha and does not count.
    QCOMPARE(QList<int>({x0, y0, x1, y1}), QList<int>({0, 3, 15, 15}));
}

void TestTile::adoptDataWrongLengthIgnored() {
    Tile t(0, 0, 8, kRgba8);
    t.setPixel(0, 0, 42);
    // The dirty flag is lowered first so that a refused adoption that still marked the tile would
    // show.
    t.markDirty(false);
    const int64_t rev = t.revision();
    t.adoptData(PixelBytes(size_t(t.byteSize() - 1), 0xAB));
    QCOMPARE(t.revision(), rev);
    QVERIFY(!t.isDirty());
    QCOMPARE(t.pixel(0, 0), 42u);
    t.adoptData(PixelBytes(size_t(t.byteSize()), 0xAB));
    QCOMPARE(t.revision(), rev + 1);
    QCOMPARE(t.pixel(0, 0), 0xABABABABu);
}

// Nobody has read the tile yet when the write comes, so the writer need not wait: it puts the old
// bytes aside for the saver and goes on with the live ones. The saver then gets 111 while the tile
// holds 222.
void TestTile::writerMeetingPendingCopiesAside() {
    Tile t(0, 0, 8, kRgba8);
    t.setPixel(0, 0, 111);
    SnapshotScope snapshot(t);
    QCOMPARE(t.saveState(), TileSaveState::Pending);
    t.setPixel(0, 0, 222);
    QCOMPARE(t.saveState(), TileSaveState::CopiedAside);
    uint32_t saved = 0;
    t.readForSave([&](const uint8_t* bytes, size_t length) {
        QCOMPARE(int64_t(length), t.byteSize());
        std::memcpy(&saved, bytes, 4);
    });
    QCOMPARE(saved, 111u);
    QCOMPARE(t.pixel(0, 0), 222u);
}

void TestTile::writerMeetingSavingWaits() {
    Tile t(0, 0, 8, kRgba8);
    t.setPixel(0, 0, 111);
    SnapshotScope snapshot(t);
    std::atomic<bool> reading{false};
    std::atomic<bool> release{false};
    uint32_t saved = 0;
    // The saver stays inside the callback until release is set and copies only afterwards. If the
    // writer did not wait, the copy would pick up 222.
    std::thread saver([&] {
        t.readForSave([&](const uint8_t* bytes, size_t) {
            reading = true;
            while (!release)
                std::this_thread::yield();
            std::memcpy(&saved, bytes, 4);
        });
    });
    // Once reading is set the saver is inside readForSave, which makes the Saving state certain
    // before the write starts.
    while (!reading)
        std::this_thread::yield();
    QCOMPARE(t.saveState(), TileSaveState::Saving);
    // A third thread has to release the saver, because this one is about to be held up in
    // setPixel. The pause gives setPixel time to run into the wait.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        release = true;
    });
    t.setPixel(0, 0, 222); // spins until the saver has stored "saved"
    saver.join();
    releaser.join();
    QCOMPARE(saved, 111u);
    QCOMPARE(t.saveState(), TileSaveState::Saved);
    QCOMPARE(t.pixel(0, 0), 222u);
}

void TestTile::saveRaceSeesBytesBeforeWrite() {
    // An unset, unreadable or non-positive value reads as 0 or less and falls back to 300 rounds.
    const int rounds = qEnvironmentVariableIntValue("VESK_RACE_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("VESK_RACE_ROUNDS")
                           : 300;
    for (int round = 0; round < rounds; ++round) {
        Tile t(0, 0, 16, kRgba8);
        const auto before = pattern(t.byteSize(), uint32_t(round));
        t.adoptData(px(before));
        // The snapshot opens after the random bytes are in, so those are the ones to be saved.
        // Whether the saver starts before, during or after the writes varies by round, and the
        // result must be the same.
        SnapshotScope snapshot(t);
        std::vector<uint8_t> saved;
        std::thread saver([&] {
            t.readForSave([&](const uint8_t* bytes, size_t length) { saved.assign(bytes, bytes + length); });
        });
        // The writer changes every pixel while the saver may be reading.
        for (int i = 0; i < 16 * 16; ++i)
            t.setPixel(i % 16, i / 16, 0xDEADBEEFu);
        // The join comes before the checks: saved belongs to the other thread until then, and a
        // failed check returns from the function.
        saver.join();
        QVERIFY2(saved == before, qPrintable(QStringLiteral("round %1").arg(round)));
        QCOMPARE(t.pixel(5, 5), 0xDEADBEEFu);
    }
}

void TestTile::transparentTileHoldsNoBuffer_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("format");
    QTest::newRow("new") << "new" << int(kRgba8);
    QTest::newRow("new half-float") << "new" << int(kHalf);
    QTest::newRow("stored bytes of the wrong length") << "short" << int(kRgba8);
    QTest::newRow("cleared after a write") << "cleared" << int(kRgba8);
}

// A transparent tile reads zeros without a buffer of its own, and its first write gives it
// one that holds the write and zeros elsewhere.
void TestTile::transparentTileHoldsNoBuffer() {
    QFETCH(QString, how);
    QFETCH(int, format);
    std::unique_ptr<Tile> t;
    if (how == QLatin1String("short")) {
        // Four bytes short of the 16384 that a 64 px tile needs.
        t = std::make_unique<Tile>(0, 0, 64, uint8_t(format), px(pattern(64 * 64 * 4 - 4, 9)));
    } else {
        t = std::make_unique<Tile>(0, 0, 64, uint8_t(format));
        if (how == QLatin1String("cleared")) {
            t->setPixel(7, 7, rgba(1, 2, 3, 4));
            // Shows that the write did create a buffer, so the later check proves that clear gave
            // it up.
            QVERIFY(t->holdsPixels());
            t->clear();
        }
    }
    QVERIFY(!t->holdsPixels());
    QVERIFY(tileBytesAllZero(t->pixelsForRead(), size_t(t->byteSize())));
    QCOMPARE(t->pixel(63, 63), 0u);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Only 8-bit tiles are asked, as a half-float tile answers with its full area.
    if (t->isRgba8())
        QVERIFY(!t->opaqueBounds(x0, y0, x1, y1));
    QVERIFY(!t->holdsPixels()); // reading made no buffer

    const int64_t revision = t->revision();
    // Asking for the write pointer creates the zeroed buffer, and recordWrite afterwards counts
    // the change; the pair raises the revision by one.
    uint8_t* p = t->pixelsForWrite();
    QVERIFY(t->holdsPixels());
    QVERIFY(tileBytesAllZero(p, size_t(t->byteSize())));
    p[t->byteSize() - 1] = 0x80;
    t->recordWrite();
    QCOMPARE(t->revision(), revision + 1);
    QCOMPARE(t->pixelsForRead()[t->byteSize() - 1], uint8_t(0x80));
    QVERIFY(tileBytesAllZero(t->pixelsForRead(), size_t(t->byteSize() - 1)));
}

// A snapshot taken while the tile had no buffer stores zeros, even when a writer gives it
// one before the save thread reads it.
void TestTile::saveOfBufferlessTileStoresZeros() {
    // Unwritten, the saver reads a tile that has no buffer. Written first, the tile moves to
    // CopiedAside although it had no bytes of its own to copy, and the saver must get zeros and
    // not the new white pixel.
    for (const bool writeFirst : {false, true}) {
        Tile t(0, 0, 16, kRgba8);
        SnapshotScope snapshot(t);
        if (writeFirst) {
            t.setPixel(2, 3, 0xFFFFFFFFu);
            QCOMPARE(t.saveState(), TileSaveState::CopiedAside);
        }
        std::vector<uint8_t> saved;
        t.readForSave([&](const uint8_t* bytes, size_t length) { saved.assign(bytes, bytes + length); });
        QCOMPARE(int64_t(saved.size()), t.byteSize());
        QVERIFY2(tileBytesAllZero(saved.data(), saved.size()), writeFirst ? "written first" : "unwritten");
        QCOMPARE(t.pixel(2, 3), writeFirst ? 0xFFFFFFFFu : 0u);
    }
}

QTEST_GUILESS_MAIN(TestTile)
#include "test_tile.moc"
