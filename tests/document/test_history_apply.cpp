/*
 * Exercises undo and redo of tile steps by swapping a step's stored tiles with those of a canvas
 * and comparing fingerprints of the whole canvas. The stroke tests paint a starting state, capture
 * the touched keys, paint again, push the entry and then step back and forth. Capture has to come
 * before the second painting, because the captured tiles are what undo puts back. Each applied
 * step leaves a counterpart on the opposite list, and that counterpart is what the next step in
 * the other direction uses.
 */
#include "document/history.h"

#include "document/tile_pager.h"
#include "document/tiled_canvas.h"
#include "history_test_helpers.h"

#include <QtTest>

using namespace vesk;
using namespace vesk::test;

namespace {

// Reads the change log from a cursor and returns the keys, acknowledging present tiles.
struct LogReader {
    // Both callbacks append here, so a key seen as present and a key seen as missing look the same
    // to the caller.
    std::vector<TileKey> keys;
    void present(TileKey key, const std::shared_ptr<Tile>& tile) {
        keys.push_back(key);
        tile->clearInChangeLog();
    }
    void missing(TileKey key) { keys.push_back(key); }
};

// A key logged more than once still counts as found, so the tests don't depend on how often or in
// what order keys are logged.
bool containsKey(const std::vector<TileKey>& keys, TileKey key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

} // namespace

// Qt Test runs each private slot as a test; a slot whose name ends in _data supplies the rows for
// the slot of the same name.
class TestHistoryApply : public QObject {
    Q_OBJECT

private slots:
    void strokeUndoRedoUndo_data();
    void strokeUndoRedoUndo();
    void undoLogsEveryTouchedKey();
    void wrongKindOrEmptyList();
    void recordOfAnotherSizeLeavesTile();
    void swapWorksOnPageableCanvas();
    void counterpartCarriesStepFields();
    void chargesFollowTheSwap();
};

void TestHistoryApply::strokeUndoRedoUndo_data() {
    QTest::addColumn<bool>("compression");
    QTest::addColumn<bool>("waitForWorker");
    QTest::addColumn<bool>("spill");
    QTest::newRow("raw") << false << false << false;
    QTest::newRow("compressed by the worker") << true << true << false;
    QTest::newRow("taken from the queue") << true << false << false;
    QTest::newRow("spilled") << false << false << true;
    QTest::newRow("compressed and spilled") << true << true << true;
}

// Runs undo, redo and undo once per row. The pixels have to come back the same whether the entry
// is raw, compressed or spilled when the step reaches it.
void TestHistoryApply::strokeUndoRedoUndo() {
    QFETCH(bool, compression);
    QFETCH(bool, waitForWorker);
    QFETCH(bool, spill);
    QTemporaryDir dir;
    History h(1ull << 30);
    h.setCompressionEnabled(compression);
    h.setScratchFolder(dir.path());

    TiledCanvas canvas(256, 256, 64, kRgba8Format);
    // The canvas is a grid of 4 x 4 tiles. Index 5 gives tile (1, 1), so row 0 is full and row 1
    // has its first two tiles.
    for (int i = 0; i < 6; ++i)
        paintTile(canvas, i % 4, i / 4, uint32_t(10 + i));
    const QByteArray before = canvasFingerprint(canvas);
    // The stroke touches 12 tiles: 6 exist, 6 are created by it.
    std::vector<TileKey> keys;
    for (int ty = 0; ty < 3; ++ty)
        for (int tx = 0; tx < 4; ++tx)
            keys.push_back(TileKey{tx, ty});
    // Six of the twelve keys have no tile yet. The step has to remember them as absent, or undo
    // could not remove what the stroke creates.
    HistoryEntryPtr e = captureStep("Brush Stroke", 0, canvas, keys);
    for (const TileKey& k : keys)
        paintTile(canvas, k.tx, k.ty, uint32_t(100 + k.tx + 7 * k.ty));
    const QByteArray after = canvasFingerprint(canvas);
    QCOMPARE(canvas.tileCount(), size_t(12));
    // The pointer is taken before the move because e is empty afterwards. It is used below to name
    // the entry that the history now owns.
    HistoryEntry* raw = e.get();
    h.push(std::move(e));
    if (waitForWorker)
        h.takeFromCompressionQueue(raw);
    if (spill)
        QVERIFY(h.spillToScratch(raw) > 0);

    // Starts at a value no step here carries, so the comparison with 0 proves that undo wrote the
    // target.
    int32_t target = -7;
    std::vector<TileKey> touched;
    QCOMPARE(h.undoTileStep(canvas, &target, &touched), HistoryStepResult::Applied);
    QCOMPARE(target, 0);
    QCOMPARE(touched.size(), keys.size());
    QCOMPARE(canvasFingerprint(canvas), before);
    QCOMPARE(canvas.tileCount(), size_t(6)); // the tiles the stroke created are gone
    QCOMPARE(h.undoCount(), 0);
    QCOMPARE(h.redoCount(), 1);

    QCOMPARE(h.redoTileStep(canvas, &target, &touched), HistoryStepResult::Applied);
    QCOMPARE(canvasFingerprint(canvas), after);
    QCOMPARE(canvas.tileCount(), size_t(12));
    // By now the redo has put a new entry on the undo list, so it is looked up through undoTop();
    // raw named the entry that the first undo used up.
    if (spill) // the counterpart may be spilled again between the steps
        QVERIFY(h.spillToScratch(h.undoTop()) > 0);

    QCOMPARE(h.undoTileStep(canvas, &target, &touched), HistoryStepResult::Applied);
    QCOMPARE(canvasFingerprint(canvas), before);
    // Applied steps must give back their scratch space, both in the byte count and on disk. The
    // folder's validity is checked first, since emptiness would mean nothing for a folder that was
    // never created.
    QCOMPARE(h.scratchBytes(), uint64_t(0));
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).isEmpty());
}

void TestHistoryApply::undoLogsEveryTouchedKey() {
    History h(1ull << 30);
    h.setCompressionEnabled(false);
    TiledCanvas canvas(128, 128, 64, kRgba8Format);
    paintTile(canvas, 0, 0, 1);
    // Tile (1, 1) does not exist yet, so one key covers a tile that undo rewrites and the other a
    // tile that undo removes.
    HistoryEntryPtr e = captureStep("Brush Stroke", 0, canvas, {TileKey{0, 0}, TileKey{1, 1}});
    paintTile(canvas, 0, 0, 2);
    paintTile(canvas, 1, 1, 3);
    h.push(std::move(e));
    // Taken after the painting, so that the reader sees what undo logs and not the strokes before
    // it.
    int64_t cursor = canvas.changeLogEnd();
    // Stands in for a consumer that has already read the tile, as LogReader does in present(). The
    // undo then has to log the tile anew.
    canvas.findTile(0, 0)->clearInChangeLog();
    QCOMPARE(h.undoTileStep(canvas, nullptr, nullptr), HistoryStepResult::Applied);
    LogReader reader;
    QVERIFY(canvas.changesSince(cursor, reader));
    QVERIFY(containsKey(reader.keys, TileKey{0, 0})); // written back
    QVERIFY(containsKey(reader.keys, TileKey{1, 1})); // removed
    QVERIFY(canvas.findTile(0, 0)->isDirty());
}

// With empty lists, and with a flip on top, the tile functions answer WrongKind. The flip has to
// stay on the undo list for whoever handles that kind. Null is passed for both outputs, which are
// optional.
void TestHistoryApply::wrongKindOrEmptyList() {
    History h(1ull << 30);
    TiledCanvas canvas(64, 64, 64, kRgba8Format);
    QCOMPARE(h.undoTileStep(canvas, nullptr, nullptr), HistoryStepResult::WrongKind);
    QCOMPARE(h.redoTileStep(canvas, nullptr, nullptr), HistoryStepResult::WrongKind);
    auto flip = std::make_unique<HistoryEntry>();
    flip->kind = HistoryEntryKind::CanvasFlip;
    h.push(std::move(flip));
    QCOMPARE(h.undoTileStep(canvas, nullptr, nullptr), HistoryStepResult::WrongKind);
    QCOMPARE(h.undoCount(), 1);
}

void TestHistoryApply::recordOfAnotherSizeLeavesTile() {
    History h(1ull << 30);
    h.setCompressionEnabled(false);
    TiledCanvas canvas(64, 64, 64, kRgba8Format);
    paintTile(canvas, 0, 0, 5);
    const QByteArray painted = canvasFingerprint(canvas);
    // A full tile takes 64 * 64 * 4 = 16384 bytes.
    auto e = tileStep("Brush Stroke", {100}); // a record that is not a 64 x 64 tile
    h.push(std::move(e));
    // The step still counts as applied and moves to the redo list, although its record cannot be
    // written into the tile.
    QCOMPARE(h.undoTileStep(canvas, nullptr, nullptr), HistoryStepResult::Applied);
    QCOMPARE(canvasFingerprint(canvas), painted);
    // The counterpart holds the tile as it was, so redo changes nothing either.
    QCOMPARE(h.redoTileStep(canvas, nullptr, nullptr), HistoryStepResult::Applied);
    QCOMPARE(canvasFingerprint(canvas), painted);
}

// The tile is packed before each step, so both undo and redo meet a tile whose pixels are not in
// plain memory.
void TestHistoryApply::swapWorksOnPageableCanvas() {
    TilePager& pager = TilePager::instance();
    History h(1ull << 30);
    h.setCompressionEnabled(false);
    TiledCanvas canvas(128, 64, 64, kRgba8Format);
    canvas.setPageable(true);
    paintTile(canvas, 0, 0, 1);
    const QByteArray before = canvasFingerprint(canvas);
    HistoryEntryPtr e = captureStep("Brush Stroke", 0, canvas, {TileKey{0, 0}, TileKey{1, 0}});
    paintTile(canvas, 0, 0, 2);
    paintTile(canvas, 1, 0, 3);
    const QByteArray after = canvasFingerprint(canvas);
    h.push(std::move(e));
    // Packed tiles are paged in for the capture and their stored copy dropped for the write.
    QVERIFY(pager.compressTile(*canvas.findTile(0, 0)));
    QCOMPARE(h.undoTileStep(canvas, nullptr, nullptr), HistoryStepResult::Applied);
    QCOMPARE(canvasFingerprint(canvas), before);
    QVERIFY(canvas.findTile(0, 0)->isPageable());
    // Packs the tile again, now with the pixels that undo wrote; redo must capture those and not
    // an earlier packed copy.
    QVERIFY(pager.compressTile(*canvas.findTile(0, 0)));
    QCOMPARE(h.redoTileStep(canvas, nullptr, nullptr), HistoryStepResult::Applied);
    QVERIFY(canvas.findTile(1, 0)->isPageable()); // a tile made by the swap is registered
    QCOMPARE(canvasFingerprint(canvas), after);
}

void TestHistoryApply::counterpartCarriesStepFields() {
    History h(1ull << 30);
    TiledCanvas canvas(64, 64, 64, kRgba8Format);
    // The target and the group id passed here are compared below on the redo entry, next to the
    // selection offsets set by hand.
    auto e = captureStep("Move Selection", 0x8003, canvas, {TileKey{0, 0}}, 9);
    e->selectionDx = 4;
    e->selectionDy = -2;
    h.push(std::move(e));
    QCOMPARE(h.undoTileStep(canvas, nullptr, nullptr), HistoryStepResult::Applied);
    // The reference points into the entry on the redo list, so no step may be applied while k is
    // in use.
    const HistoryEntry& k = *h.redoTop();
    QCOMPARE(k.label, std::string("Move Selection"));
    QCOMPARE(k.target, 0x8003);
    QCOMPARE(k.groupId, 9u);
    QCOMPARE(k.selectionDx, 4);
    QCOMPARE(k.selectionDy, -2);
    QCOMPARE(h.redoLabels(), QStringList{"Move Selection"});
}

// The charge follows what the entry holds at that moment, so it changes with the direction: an
// absent tile costs nothing, a present one 16384 bytes.
void TestHistoryApply::chargesFollowTheSwap() {
    History h(1ull << 30);
    h.setCompressionEnabled(false);
    TiledCanvas canvas(128, 64, 64, kRgba8Format);
    paintTile(canvas, 0, 0, 1);
    // Before: one tile present, one absent (16384 bytes charged).
    h.push(captureStep("Brush Stroke", 0, canvas, {TileKey{0, 0}, TileKey{1, 0}}));
    paintTile(canvas, 1, 0, 2);
    QCOMPARE(h.bytesInMemory(), uint64_t(16384));
    QCOMPARE(h.undoTileStep(canvas, nullptr, nullptr), HistoryStepResult::Applied);
    // The counterpart holds both tiles.
    QCOMPARE(h.bytesInMemory(), uint64_t(2 * 16384));
    // Redo captures the state before the stroke again, with tile (1, 0) absent, so the charge
    // falls back from 32768 to 16384.
    QCOMPARE(h.redoTileStep(canvas, nullptr, nullptr), HistoryStepResult::Applied);
    QCOMPARE(h.bytesInMemory(), uint64_t(16384));
}

// Runs the tests on a QCoreApplication, without a GUI. The moc output is included below the class
// because it needs the full class definition.
QTEST_GUILESS_MAIN(TestHistoryApply)
#include "test_history_apply.moc"
