/*
 * Drives the one process-wide tile pager through small canvases and checks that idle tiles leave
 * memory and come back byte for byte. A tile moves from resident to packed in memory and then to a
 * slot in the page file, and reading its pixels brings it back. Most tests make a canvas pageable
 * so that its tiles register, give them content, tick the use clock and call enforceBudget().
 * Because the pager outlives each test, init() sets its whole configuration and cleanup() expects
 * an empty registry.
 */
#include "document/tiles/tile_pager.h"

#include "document/tiles/tile.h"
#include "document/tiles/tile_pack.h"
#include "document/tiles/tile_save_snapshots.h"
#include "document/tiles/tiled_canvas.h"

#include <QtTest>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace vesk;

namespace {

// Tile bytes from a plain vector.
PixelBytes px(const std::vector<uint8_t>& v) {
    // The caller's vector stays as it was, so a test can compare it with the tile after
    // adoptData() has taken this copy.
    return PixelBytes(v.begin(), v.end());
}

constexpr uint8_t kRgba8 = uint8_t(TileFormat::Rgba8);

// A fixed seed gives the same bytes on each run. Random bytes do not shrink, so 64 x 64 x 4 =
// 16384 of them pack to slightly more than 16 KiB.
std::vector<uint8_t> noise(int64_t bytes, uint32_t seed) {
    std::vector<uint8_t> v(static_cast<size_t>(bytes));
    std::mt19937 rng(seed);
    for (auto& b : v)
        b = uint8_t(rng());
    return v;
}

// Soft content that packs well but not to nothing.
std::vector<uint8_t> gradient(int64_t bytes, uint32_t seed) {
    std::vector<uint8_t> v(static_cast<size_t>(bytes));
    // A value lasts for 64 bytes, that is 16 RGBA8 pixels, then steps by one and wraps after 255.
    // With seed 3, bytes 0 to 63 are 3 and bytes 64 to 127 are 4.
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = uint8_t((i / 64 + seed) & 0xFF);
    return v;
}

// A tile is stamped with the clock when it is used, and a pass leaves alone a tile whose stamp
// equals the clock. Without a tick between filling tiles and enforceBudget(), the tiles just
// filled would stay resident.
void advanceClock() {
    tileUseClock.fetch_add(1);
}

} // namespace

class TestTilePager : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void settingValuesConvert();
    void packAndPageRoundTrip();
    void packedStreamIsQCompressLayout();
    void leastRecentlyUsedFirst();
    void recentTilesAreNeverCandidates();
    void budgetBoundary();
    void allZeroTilesTakeNoSlot();
    void slotSizes_data();
    void slotSizes();
    void slotReusedAfterDelete();
    void pageFileCapKeepsTilesPacked();
    void windowAndCursor();
    void smallRegistryWholeWindow();
    void pausedWhileSnapshotLives();
    void setPageableCounts();
    void failedReadMarksDamage();
    void pageFileCreatedSafely();
    void privateTemporaryFolder();
    void readersOnThreadsWhileTrimming();

private:
    // A reference to the singleton: budget, folder, cursor and damage counters carry over from one
    // test to the next unless init() sets them.
    TilePager& pager = TilePager::instance();
    // Held by pointer so that init() can make a new folder for each test and cleanup() can delete
    // it at a chosen moment.
    std::unique_ptr<QTemporaryDir> dir;
    uint64_t baseResident = 0;
};

// Runs before each test function, and before each data row of slotSizes().
void TestTilePager::init() {
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    TilePagerConfig c;
    // One byte puts the pager over budget as soon as a single tile is resident, so a pass has work
    // to do unless a test raises the budget.
    c.budgetBytes = 1;
    c.pageFileEnabled = true;
    c.pageFileMaxBytes = 1ull << 30;
    c.folder = dir->path();
    c.enabled = true;
    pager.configure(c);
    // Reading the new damage also resets it, so failedReadMarksDamage() counts just its own loss.
    pager.takeNewDamage();
    advanceClock();
    // The tests compare absolute totals, which hold only if the counters start from zero.
    QCOMPARE(pager.registeredCount(), size_t(0));
    QCOMPARE(pager.packedBytes(), uint64_t(0));
    QCOMPARE(pager.pageFileBytes(), uint64_t(0));
}

void TestTilePager::cleanup() {
    QCOMPARE(pager.registeredCount(), size_t(0)); // every test lets its tiles go
    // The order matters: with no tile left the page file holds no slot, so moving the pager to
    // another folder closes and deletes the file before dir.reset() removes the folder around it.
    pager.setEnabled(false);
    pager.setFolder(QString(QStringLiteral("/nonexistent-after-%1")).arg(QTest::currentTestFunction()));
    dir.reset();
}

// The memory budget comes in MiB (shift by 20) and the page file limit in GiB (shift by 30). 2048
// becomes 2147483648 bytes, a value that no longer fits a signed 32-bit int, hence the cast before
// the shift.
void TestTilePager::settingValuesConvert() {
    const auto c = TilePagerConfig::fromSettingValues(2048, false, 8, QStringLiteral("/x"), true);
    QCOMPARE(c.budgetBytes, uint64_t(2048) << 20);
    QVERIFY(!c.pageFileEnabled);
    QCOMPARE(c.pageFileMaxBytes, uint64_t(8) << 30);
    QCOMPARE(c.folder, QStringLiteral("/x"));
    QVERIFY(c.enabled);
    // Small and negative budgets are raised to a floor of 64 MiB: 64 x 1048576 = 67108864.
    QCOMPARE(TilePagerConfig::fromSettingValues(10, true, 1, {}, true).budgetBytes, uint64_t(67108864));
    QCOMPARE(TilePagerConfig::fromSettingValues(-5, true, 1, {}, true).budgetBytes, uint64_t(67108864));
}

// Takes four tiles through the whole cycle in one pass, then reads them back and expects the
// counters to return to where they began.
void TestTilePager::packAndPageRoundTrip() {
    TiledCanvas c(256, 64, 64, kRgba8);
    c.setPageable(true);
    std::vector<std::vector<uint8_t>> contents;
    for (int i = 0; i < 4; ++i) {
        // Odd tiles get noise and even tiles a gradient, so the trip covers content that packs
        // well and content that does not.
        contents.push_back(i % 2 ? noise(64 * 64 * 4, uint32_t(i)) : gradient(64 * 64 * 4, uint32_t(i)));
        c.tileAt(i, 0)->adoptData(px(contents.back()));
    }
    QCOMPARE(pager.registeredCount(), size_t(4));
    QCOMPARE(pager.residentBytes(), uint64_t(4 * 64 * 64 * 4));
    advanceClock();
    // The limit of 8 is above the four tiles, and the one-byte budget cannot be met while one is
    // resident, so the same pass packs and writes them all.
    pager.enforceBudget(8);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(c.findTile(i, 0)->residency(), TileResidency::Paged);
    // A tile in the page file counts neither as resident nor as packed; just its slot is counted.
    QCOMPARE(pager.residentBytes(), uint64_t(0));
    QCOMPARE(pager.packedBytes(), uint64_t(0));
    QVERIFY(pager.pageFileBytes() > 0);
    QVERIFY(QFileInfo::exists(pager.pageFilePath()));
    for (int i = 0; i < 4; ++i) {
        auto t = c.findTile(i, 0);
        // pixelsForRead() does the paging in, so the checks for residency and damage have to come
        // after it.
        QVERIFY(std::memcmp(t->pixelsForRead(), contents[size_t(i)].data(), contents[size_t(i)].size()) == 0);
        QVERIFY(t->isResident());
        QVERIFY(!t->isDamaged());
    }
    // Reading a tile back gives up its slot, so the file holds no used bytes once all four are
    // resident.
    QCOMPARE(pager.pageFileBytes(), uint64_t(0));
    QCOMPARE(pager.residentBytes(), uint64_t(4 * 64 * 64 * 4));
    QCOMPARE(pager.damagedReads(), uint64_t(0));
}

// Qt's layout is a four-byte big-endian length followed by a zlib stream. Both directions are
// tried: qUncompress() reads what pack() wrote, and unpack() reads what qCompress() wrote.
void TestTilePager::packedStreamIsQCompressLayout() {
    const auto raw = gradient(128 * 128 * 4, 3);
    const QByteArray ours = tilepack::pack(raw.data(), raw.size());
    const QByteArray theirs = qUncompress(ours);
    QCOMPARE(theirs.size(), qsizetype(raw.size()));
    QVERIFY(std::memcmp(theirs.constData(), raw.data(), raw.size()) == 0);
    std::vector<uint8_t> back;
    QVERIFY(tilepack::unpack(qCompress(raw.data(), qsizetype(raw.size()), 1), back, raw.size()));
    QVERIFY(back == raw);
    // Wrong lengths come back cut or filled, and say so.
    QVERIFY(!tilepack::unpack(ours, back, raw.size() + 10));
    // The result has the length the caller asked for even on failure, so code that goes on to use
    // it as a tile stays within bounds.
    QCOMPARE(back.size(), raw.size() + 10);
    // The expected warning must be announced before the call that prints it, and the test fails if
    // it never comes.
    QTest::ignoreMessage(QtWarningMsg, "qUncompress: Input data is corrupted");
    // The length 11 is given because the text starts with zero bytes, at which a plain C string
    // would end. The prefix says 16, equal to the length asked for, so it is the body that makes
    // unpack() fail.
    QVERIFY(!tilepack::unpack(QByteArray("\x00\x00\x00\x10garbage", 11), back, 16));
    QCOMPARE(back, std::vector<uint8_t>(16, 0));
}

void TestTilePager::leastRecentlyUsedFirst() {
    // With the page file off, tiles stop at Packed, and what a pass chose can be read from their
    // state.
    pager.setPageFileEnabled(false);
    TiledCanvas c(1024, 16, 16, kRgba8);
    c.setPageable(true);
    std::vector<std::shared_ptr<Tile>> tiles;
    for (int i = 0; i < 12; ++i)
        tiles.push_back(c.tileAt(i, 0));
    // Access order: 7, 3, 11, 0, then the rest; each stamp one clock tick later.
    const int order[] = {7, 3, 11, 0, 1, 2, 4, 5, 6, 8, 9, 10};
    // The clock moves before each read, so the twelve stamps all differ and the order of age has
    // no ties.
    for (int i : order) {
        advanceClock();
        tiles[size_t(i)]->pixelsForRead();
    }
    // Without this tick tile 10, read last, would still carry the current clock and be left out.
    advanceClock();
    // Budget that packing three tiles satisfies (all-zero tiles pack to nothing).
    pager.setBudgetBytes(pager.residentBytes() - 3 * 16 * 16 * 4);
    // Each tile is 16 x 16 x 4 = 1024 bytes, so the budget is 12288 - 3072 = 9216. Packing 7, 3
    // and 11 reaches it exactly, and tile 0, next in age, stays.
    pager.enforceBudget(8);
    std::vector<int> packed;
    for (int i = 0; i < 12; ++i) {
        if (tiles[size_t(i)]->residency() == TileResidency::Packed)
            packed.push_back(i);
    }
    // The list is in index order because the loop above walks the indices; it does not show the
    // order of packing.
    QCOMPARE(packed, std::vector<int>({3, 7, 11}));
    // maxTiles caps a pass.
    pager.setBudgetBytes(1);
    // The budget of one byte is out of reach, so the limit of two ends this pass. It takes the
    // next oldest, tiles 0 and 1, which makes 3 + 2 = 5 packed.
    pager.enforceBudget(2);
    int count = 0;
    for (auto& t : tiles)
        count += t->residency() == TileResidency::Packed;
    QCOMPARE(count, 5);
    QVERIFY(tiles[0]->residency() == TileResidency::Packed && tiles[1]->residency() == TileResidency::Packed);
}

void TestTilePager::recentTilesAreNeverCandidates() {
    TiledCanvas c(64, 16, 16, kRgba8);
    c.setPageable(true);
    auto a = c.tileAt(0, 0);
    auto b = c.tileAt(1, 0);
    advanceClock();
    // Read after the tick, so b carries the current clock while a is one tick behind. Even the
    // one-byte budget must not push b out.
    b->pixelsForRead(); // lastUse == clock
    pager.enforceBudget(8);
    // Since b keeps the pager over budget, the pass goes on from packing a to writing it out.
    QCOMPARE(a->residency(), TileResidency::Paged);
    QCOMPARE(b->residency(), TileResidency::Resident);
}

void TestTilePager::budgetBoundary() {
    pager.setPageFileEnabled(false);
    TiledCanvas c(64, 16, 16, kRgba8);
    c.setPageable(true);
    auto a = c.tileAt(0, 0);
    auto b = c.tileAt(1, 0);
    advanceClock();
    // A total equal to the budget counts as within it: two tiles of 1024 bytes fit 2048, but not
    // 2047.
    pager.setBudgetBytes(pager.residentBytes());
    pager.enforceBudget(8);
    QVERIFY(a->isResident() && b->isResident());
    pager.setBudgetBytes(pager.residentBytes() - 1);
    pager.enforceBudget(8);
    // The sum reads the enum as numbers, with Resident as 0 and Packed as 1, so it depends on the
    // order of TileResidency. Which of the two tiles goes is left open.
    QCOMPARE(int(a->residency()) + int(b->residency()), 1); // one tile packed, then under budget
}

void TestTilePager::allZeroTilesTakeNoSlot() {
    TiledCanvas c(64, 64, 64, kRgba8);
    c.setPageable(true);
    auto t = c.tileAt(0, 0);
    // A buffer of its own that is all zero again.
    t->setPixel(3, 3, 0xFFFFFFFFu);
    t->setPixel(3, 3, 0);
    QVERIFY(t->holdsPixels());
    advanceClock();
    pager.enforceBudget(8);
    // Packed to nothing, which already brings the pager under budget.
    QCOMPARE(t->residency(), TileResidency::Packed);
    QVERIFY(t->allZero());
    QCOMPARE(pager.packedBytes(), uint64_t(0));
    // Called by hand, since the pass had no reason to go further. Writing succeeds without taking
    // a slot or even opening the file, because there are no bytes to store.
    QVERIFY(pager.writeToPageFile(*t));
    QCOMPARE(t->residency(), TileResidency::Paged);
    QCOMPARE(pager.pageFileBytes(), uint64_t(0));
    QVERIFY(!pager.pageFileIsOpen());
    QVERIFY(tileBytesAllZero(t->pixelsForRead(), size_t(t->byteSize())));
    QVERIFY(!t->isDamaged());
    // Read back, it is the shared empty tile again until written.
    QVERIFY(!t->holdsPixels());
}

// The raw sizes are 16384, 20736, 65536 and 262144 bytes. The first row matters most: noise packs
// to a little over one 16 KiB unit and so needs two.
void TestTilePager::slotSizes_data() {
    QTest::addColumn<int>("tileSize");
    QTest::addColumn<bool>("random");
    QTest::newRow("64 noise (just over 16 KiB)") << 64 << true;
    QTest::newRow("72 noise (about 20,000 bytes)") << 72 << true;
    QTest::newRow("128 gradient") << 128 << false;
    QTest::newRow("256 noise") << 256 << true;
}

void TestTilePager::slotSizes() {
    QFETCH(int, tileSize);
    QFETCH(bool, random);
    TiledCanvas c(tileSize, tileSize, tileSize, kRgba8);
    c.setPageable(true);
    auto t = c.tileAt(0, 0);
    const int64_t n = t->byteSize();
    const auto content = random ? noise(n, 7) : gradient(n, 7);
    t->adoptData(px(content));
    advanceClock();
    // The two stages are called one by one because the packed length can be read only between
    // them; once written, it no longer counts as packed.
    QVERIFY(pager.compressTile(*t));
    const uint64_t packedLength = pager.packedBytes();
    QVERIFY(pager.writeToPageFile(*t));
    // Rounds up to whole units of 16384: 16384 gives 1 unit, 16385 gives (16385 + 16383) / 16384 =
    // 2 units, or 32768 bytes.
    const uint64_t expectedSlot = (packedLength + 16383) / 16384 * 16384;
    QCOMPARE(pager.pageFileBytes(), expectedSlot);
    if (tileSize == 72)
        QCOMPARE(expectedSlot, uint64_t(32768));
    QVERIFY(std::memcmp(t->pixelsForRead(), content.data(), content.size()) == 0);
}

void TestTilePager::slotReusedAfterDelete() {
    TiledCanvas c(192, 64, 64, kRgba8);
    c.setPageable(true);
    for (int i = 0; i < 3; ++i)
        c.tileAt(i, 0)->adoptData(px(noise(64 * 64 * 4, uint32_t(i))));
    advanceClock();
    pager.enforceBudget(8);
    const uint64_t full = pager.pageFileBytes();
    // Noise tiles of 16384 raw bytes pack to just over one unit, so each takes two: 3 x 32768 =
    // 98304.
    QCOMPARE(full, uint64_t(3 * 32768));
    const QString path = pager.pageFilePath();
    const qint64 fileSize = QFileInfo(path).size();
    // Deleting the middle tile frees its slot; a new tile of the same slot size reuses it.
    c.clear();
    // The canvas was the last owner of these tiles. Their destruction frees the slots, though the
    // file keeps its size.
    QCOMPARE(pager.pageFileBytes(), uint64_t(0));
    // A key not used before, and outside the 192 x 64 canvas: tileAt() makes tiles there too.
    auto t = c.tileAt(5, 5);
    const auto content = noise(64 * 64 * 4, 99);
    t->adoptData(px(content));
    advanceClock();
    pager.enforceBudget(8);
    QCOMPARE(t->residency(), TileResidency::Paged);
    QCOMPARE(pager.pageFileBytes(), uint64_t(32768));
    QCOMPARE(QFileInfo(path).size(), fileSize); // the file did not grow
    QVERIFY(std::memcmp(t->pixelsForRead(), content.data(), content.size()) == 0);
}

void TestTilePager::pageFileCapKeepsTilesPacked() {
    // Room for exactly one noise tile, whose slot is two units of 16384 bytes.
    pager.setPageFileMaxBytes(32768);
    TiledCanvas c(192, 64, 64, kRgba8);
    c.setPageable(true);
    for (int i = 0; i < 3; ++i)
        c.tileAt(i, 0)->adoptData(px(noise(64 * 64 * 4, uint32_t(i))));
    advanceClock();
    // All three tiles are packed, but just the first one written finds room. The others stay
    // packed in memory and keep their content.
    pager.enforceBudget(8);
    int paged = 0, packed = 0;
    for (int i = 0; i < 3; ++i) {
        paged += c.findTile(i, 0)->residency() == TileResidency::Paged;
        packed += c.findTile(i, 0)->residency() == TileResidency::Packed;
    }
    QCOMPARE(paged, 1);
    QCOMPARE(packed, 2);
    advanceClock();
    pager.enforceBudget(8); // the cap holds on later passes too
    QCOMPARE(pager.pageFileBytes(), uint64_t(32768));
}

void TestTilePager::windowAndCursor() {
    pager.setPageFileEnabled(true);
    TiledCanvas c(5000 * 8, 8, 8, kRgba8);
    c.setPageable(true);
    std::vector<std::shared_ptr<Tile>> tiles;
    for (int i = 0; i < 5000; ++i) {
        tiles.push_back(c.tileAt(i, 0));
        // Adding one and setting the alpha bits keeps each tile from being all zero, so it packs
        // to some bytes and differs from its neighbours.
        tiles.back()->setPixel(0, 0, uint32_t(i + 1) | 0xFF000000u);
    }
    advanceClock();
    // The window checked below is counted from here, so the start is confirmed first.
    QCOMPARE(pager.cursor(), uint64_t(0));
    pager.enforceBudget(8);
    // One stage looks at 2048 entries at most, and the cursor moves on by that window, not by the
    // eight tiles packed, so the next pass starts on other tiles.
    QCOMPARE(pager.cursor(), uint64_t(2048));
    // Stage 1 packed eight tiles of entries 0..2047; stage 2 looked at 2048..4095 and found
    // nothing packed there, so nothing reached the page file.
    int packed = 0;
    for (auto& t : tiles)
        packed += t->residency() == TileResidency::Packed;
    QCOMPARE(packed, 8);
    QCOMPARE(pager.pageFileBytes(), uint64_t(0));
    QVERIFY(!pager.pageFileIsOpen());
    // The vector shares ownership with the canvas, so the tiles go, and leave the registry, only
    // when both have let go.
    c.clear();
    tiles.clear();
}

// With 100 tiles the window covers the whole registry, so both stages see the same entries, unlike
// in windowAndCursor().
void TestTilePager::smallRegistryWholeWindow() {
    TiledCanvas c(100 * 8, 8, 8, kRgba8);
    c.setPageable(true);
    for (int i = 0; i < 100; ++i)
        c.tileAt(i, 0)->setPixel(1, 1, 0xFF00FF00u);
    advanceClock();
    const uint64_t before = pager.cursor();
    pager.enforceBudget(8);
    // A full round brings the cursor back to its place within the registry.
    QCOMPARE(pager.cursor(), before % 100); // (cursor + 100) mod 100
    int paged = 0;
    for (int i = 0; i < 100; ++i)
        paged += c.findTile(i, 0)->residency() == TileResidency::Paged;
    QCOMPARE(paged, 8); // stage 2 saw the tiles stage 1 packed
    QVERIFY(pager.pageFileBytes() > 0);
}

// Snapshot mode is counted, not switched: two enters need two leaves before the pager works again,
// and the copy-on-write flag follows the same count.
void TestTilePager::pausedWhileSnapshotLives() {
    TiledCanvas c(64, 64, 64, kRgba8);
    c.setPageable(true);
    auto t = c.tileAt(0, 0);
    t->adoptData(px(noise(t->byteSize(), 1)));
    advanceClock();
    enterSaveSnapshotMode();
    enterSaveSnapshotMode();
    QVERIFY(pager.paused());
    QVERIFY(tileCopyOnWriteActive.load());
    pager.enforceBudget(8);
    QVERIFY(t->isResident());
    leaveSaveSnapshotMode();
    QVERIFY(pager.paused()); // one snapshot still lives
    pager.enforceBudget(8);
    QVERIFY(t->isResident());
    leaveSaveSnapshotMode();
    QVERIFY(!pager.paused());
    QVERIFY(!tileCopyOnWriteActive.load());
    // The count must stay at 0 here. If it went to -1, the next snapshot would bring it just to 0
    // and would not pause the pager.
    leaveSaveSnapshotMode(); // unmatched: ignored
    QCOMPARE(liveSaveSnapshots(), 0);
    // The same call that did nothing twice now takes the tile, which shows that the pause alone
    // held it back.
    pager.enforceBudget(8);
    QVERIFY(!t->isResident());
}

void TestTilePager::setPageableCounts() {
    TiledCanvas c(64, 64, 32, kRgba8);
    // Filled before the canvas is pageable: such tiles are unknown to the pager until
    // setPageable(true) registers those already there.
    c.tileAt(0, 0)->adoptData(px(noise(32 * 32 * 4, 4)));
    c.tileAt(1, 0);
    QCOMPARE(pager.registeredCount(), size_t(0));
    c.setPageable(true);
    QCOMPARE(pager.registeredCount(), size_t(2));
    // The untouched tile counts with its full 4096 bytes although it has no pixels of its own.
    QCOMPARE(pager.residentBytes(), uint64_t(2 * 32 * 32 * 4));
    c.tileAt(0, 1); // new tiles of a pageable canvas register themselves
    QCOMPARE(pager.registeredCount(), size_t(3));
    advanceClock();
    // Keeps the tiles packed in memory, so that packedBytes() has something to show and to lose
    // below.
    pager.setPageFileEnabled(false);
    pager.enforceBudget(8);
    QVERIFY(pager.packedBytes() > 0);
    // Unregistering pages every tile back in first.
    c.setPageable(false);
    QCOMPARE(pager.registeredCount(), size_t(0));
    QCOMPARE(pager.packedBytes(), uint64_t(0));
    // The counters cover registered tiles only: the pixels are in memory again but no longer the
    // pager's to count.
    QCOMPARE(pager.residentBytes(), uint64_t(0));
    QVERIFY(c.findTile(0, 0)->isResident());
    QVERIFY(!tileBytesAllZero(c.findTile(0, 0)->pixelsForRead(), 32 * 32 * 4));
}

void TestTilePager::failedReadMarksDamage() {
    TiledCanvas c(128, 64, 64, kRgba8);
    c.setPageable(true);
    auto a = c.tileAt(0, 0);
    auto b = c.tileAt(1, 0);
    a->adoptData(px(noise(a->byteSize(), 1)));
    // Noise gives each tile a packed copy of real length, so the cut below hits stored bytes.
    const auto bContent = noise(b->byteSize(), 2);
    b->adoptData(px(bContent));
    advanceClock();
    pager.enforceBudget(8);
    QCOMPARE(a->residency(), TileResidency::Paged);
    QCOMPARE(b->residency(), TileResidency::Paged);
    // Cut the end of the file: the copy written last is lost, the other is intact.
    const uint64_t damageBefore = pager.damagedReads();
    QFile file(pager.pageFilePath());
    QVERIFY(file.resize(file.size() - 100));
    auto lost = a;
    auto kept = b;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[TilePager\\] tile \\(.*lost")));
    // Both results are stored before they are compared, so both tiles are read whatever the first
    // read gives.
    const bool firstOk = pager.pageIn(*lost);
    const bool secondOk = pager.pageIn(*kept);
    // The order of writing is the pager's own: exactly one of the two is lost.
    QVERIFY(firstOk != secondOk);
    // If the first read worked, the second tile is the lost one, and the other way round.
    std::shared_ptr<Tile> damaged = firstOk ? kept : lost;
    QVERIFY(damaged->isDamaged());
    // A lost tile still becomes resident, filled with zeros, so readers get a full buffer and
    // learn of the loss from the flag.
    QVERIFY(damaged->isResident());
    QVERIFY(tileBytesAllZero(damaged->pixelsForRead(), size_t(damaged->byteSize())));
    QCOMPARE(pager.damagedReads(), damageBefore + 1);
    // takeNewDamage() reports what was lost since the last call and starts again from zero, while
    // damagedReads() keeps a running total.
    QCOMPARE(pager.takeNewDamage(), uint64_t(1));
    QCOMPARE(pager.takeNewDamage(), uint64_t(0));
    QCOMPARE(pager.pageFileBytes(), uint64_t(0)); // both slots freed
    // A pin reports the damage to a reader too, until the pixels are replaced.
    {
        TileReadPin pin(*damaged);
        QVERIFY(!pin.intact());
    }
    // New content replaces all the lost pixels, so the mark goes.
    damaged->adoptData(px(noise(damaged->byteSize(), 5)));
    QVERIFY(!damaged->isDamaged());
}

void TestTilePager::pageFileCreatedSafely() {
    // The process id in the name keeps two processes that share a folder from using the same file.
    const QString expected =
        QStringLiteral("%1/vesk_tiles_%2.scratch").arg(dir->path()).arg(QCoreApplication::applicationPid());
    QCOMPARE(pager.pageFilePath(), expected);
    // A link planted at the name is removed, never followed; its target keeps its bytes.
    const QString target = dir->path() + QStringLiteral("/victim.txt");
    {
        QFile v(target);
        QVERIFY(v.open(QIODevice::WriteOnly));
        v.write("precious");
    }
    // The link can still be planted because the pager creates its file on first need, not when the
    // folder is set.
    QVERIFY(QFile::link(target, expected));
    TiledCanvas c(64, 64, 64, kRgba8);
    c.setPageable(true);
    auto t = c.tileAt(0, 0);
    t->adoptData(px(noise(t->byteSize(), 1)));
    advanceClock();
    pager.enforceBudget(8);
    QCOMPARE(t->residency(), TileResidency::Paged);
    // Looks at the name after a tile was written through it: a plain file must stand where the
    // link was.
    QFileInfo info(expected);
    QVERIFY(!info.isSymLink());
    QVERIFY(info.isFile());
    // The mask picks out the rights of group and others, none of which may be set; the owner's
    // rights are not tested.
    QCOMPARE(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                   QFileDevice::WriteOther),
             QFileDevice::Permissions());
    {
        QFile v(target);
        QVERIFY(v.open(QIODevice::ReadOnly));
        QCOMPARE(v.readAll(), QByteArray("precious"));
    }
    // With the page file empty again, a change of folder closes and deletes it.
    t->pixelsForRead();
    // The read above freed the last slot, and the pager gives up the file only when it holds
    // nothing.
    pager.setFolder(dir->path() + QStringLiteral("/elsewhere"));
    QVERIFY(!QFileInfo::exists(expected));
    QVERIFY(!pager.pageFileIsOpen());
}

void TestTilePager::privateTemporaryFolder() {
    pager.setFolder(QString());
    const QString path = pager.pageFilePath();
    QVERIFY(path.startsWith(QDir::tempPath() + QStringLiteral("/vesk-paint")));
    QVERIFY(path.endsWith(QStringLiteral("/vesk_tiles_%1.scratch").arg(QCoreApplication::applicationPid())));
#ifdef Q_OS_UNIX
    struct stat st {};
    // lstat() describes the entry itself, so a symbolic link to a folder would fail the next
    // check. The mask 0777 drops the file type bits and leaves the rights, which must be the
    // owner's alone.
    QCOMPARE(::lstat(QFile::encodeName(QFileInfo(path).path()).constData(), &st), 0);
    QVERIFY(S_ISDIR(st.st_mode));
    QCOMPARE(int(st.st_mode & 0777), 0700);
#endif
}

// Four threads pin and read random tiles while the main thread keeps pushing tiles out, so reads
// meet tiles in all states.
void TestTilePager::readersOnThreadsWhileTrimming() {
    const int tileCount = 48;
    TiledCanvas c(tileCount * 64, 64, 64, kRgba8);
    c.setPageable(true);
    std::vector<std::shared_ptr<Tile>> tiles;
    for (int i = 0; i < tileCount; ++i) {
        auto t = c.tileAt(i, 0);
        std::vector<uint8_t> bytes(static_cast<size_t>(t->byteSize()));
        // The largest value is 47 x 5 + 2 = 237, so nothing wraps. Steps of 5 with an addition of
        // at most 2 give each tile values that no other tile has.
        for (size_t k = 0; k < bytes.size(); ++k)
            bytes[k] = uint8_t(i * 5 + (k % 3)); // content that names its tile
        t->adoptData(px(bytes));
        tiles.push_back(t);
    }
    advanceClock();
    pager.enforceBudget(tileCount); // start with everything paged out
    const uint64_t damageBefore = pager.damagedReads();
    std::atomic<bool> stop{false};
    // Readers just count failures, and the main thread compares the total after joining them.
    std::atomic<int> mismatches{0};
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&, r] {
            std::mt19937 rng{uint32_t(r)};
            while (!stop.load()) {
                const int i = int(rng() % uint32_t(tileCount));
                // The pin has to live through the whole loop below, since the pager may try to
                // trim this tile at the same moment.
                TileReadPin pin(*tiles[size_t(i)]);
                const uint8_t* p = pin.data();
                // A stride of 61 leaves remainder 1 when divided by 3, so the 269 samples run
                // through all three byte values of the pattern.
                for (size_t k = 0; k < size_t(64 * 64 * 4); k += 61) {
                    if (p[k] != uint8_t(i * 5 + (k % 3))) {
                        mismatches.fetch_add(1);
                        break;
                    }
                }
                if (!pin.intact())
                    mismatches.fetch_add(1);
                reads.fetch_add(1);
            }
        });
    }
    QElapsedTimer timer;
    timer.start();
    // Goes on until both hold: 400 ms have passed and 200 reads are done. A slow machine thus
    // still gets enough reads.
    while (timer.elapsed() < 400 || reads.load() < 200) {
        // Readers stamp the tiles they touch, so without a tick for each pass the busy tiles would
        // stop being candidates.
        advanceClock();
        pager.enforceBudget(8);
    }
    // The threads use locals of this function by reference, so they must be joined before it
    // checks the results and returns.
    stop = true;
    for (auto& th : readers)
        th.join();
    QCOMPARE(mismatches.load(), 0);
    QCOMPARE(pager.damagedReads(), damageBefore);
    // Byte 7 has 7 % 3 = 1, so tile i must show i * 5 + 1, whether it is resident or has to be
    // paged in first.
    for (int i = 0; i < tileCount; ++i)
        QCOMPARE(tiles[size_t(i)]->pixelsForRead()[7], uint8_t(i * 5 + 1));
}

// Starts a core application without a GUI. The .moc include after it is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTilePager)
#include "test_tile_pager.moc"
