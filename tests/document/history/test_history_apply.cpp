#include "document/history/history.h"

#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/selection/selection.h"
#include "document/tiles/tile_pager.h"
#include "document/tiles/tiled_canvas.h"
#include "document/history/history_test_helpers.h"

#include <QtTest>

using namespace vesk;
using namespace vesk::test;

namespace {

// Reads the change log from a cursor and returns the keys, acknowledging present tiles.
struct LogReader {
    std::vector<TileKey> keys;
    void present(TileKey key, const std::shared_ptr<Tile>& tile) {
        keys.push_back(key);
        tile->clearInChangeLog();
    }
    void missing(TileKey key) { keys.push_back(key); }
};

bool containsKey(const std::vector<TileKey>& keys, TileKey key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// A selection of this size whose bytes vary and pack well (long runs).
std::unique_ptr<Selection> patternedSelection(int32_t w, int32_t h, uint32_t seed) {
    auto s = std::make_unique<Selection>(w, h);
    std::vector<uint8_t>& m = s->mutableMask();
    for (size_t i = 0; i < m.size(); ++i)
        m[i] = uint8_t((i / 211 + seed * 37) % 256);
    s->markChanged();
    return s;
}

// Overwrites the scratch file with its first half, as a crash or a full disk would leave it.
void truncateFile(const std::string& path) {
    QFile f(QString::fromStdString(path));
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.resize(f.size() / 2));
}

} // namespace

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
    void selectionStepUndoRedoUndo_data();
    void selectionStepUndoRedoUndo();
    void selectionStepOfAnotherSizeOnlyMoves();
    void selectionStepWithoutSelection();
    void wholeValueSelectionSteps();
    void unreadableSelectionStepWritesNothing_data();
    void unreadableSelectionStepWritesNothing();
    void takeResizeStepLoadsSpilledEntry();
    void restoreCanvasesPutsSavedLayersBack();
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

void TestHistoryApply::strokeUndoRedoUndo() {
    QFETCH(bool, compression);
    QFETCH(bool, waitForWorker);
    QFETCH(bool, spill);
    QTemporaryDir dir;
    History h(1ull << 30);
    h.setCompressionEnabled(compression);
    h.setScratchFolder(dir.path());

    TiledCanvas canvas(256, 256, 64, kRgba8Format);
    for (int i = 0; i < 6; ++i)
        paintTile(canvas, i % 4, i / 4, uint32_t(10 + i));
    const QByteArray before = canvasFingerprint(canvas);
    // The stroke touches 12 tiles: 6 exist, 6 are created by it.
    std::vector<TileKey> keys;
    for (int ty = 0; ty < 3; ++ty)
        for (int tx = 0; tx < 4; ++tx)
            keys.push_back(TileKey{tx, ty});
    HistoryEntryPtr e = captureStep("Brush Stroke", 0, canvas, keys);
    for (const TileKey& k : keys)
        paintTile(canvas, k.tx, k.ty, uint32_t(100 + k.tx + 7 * k.ty));
    const QByteArray after = canvasFingerprint(canvas);
    QCOMPARE(canvas.tileCount(), size_t(12));
    HistoryEntry* raw = e.get();
    h.push(std::move(e));
    if (waitForWorker)
        h.takeFromCompressionQueue(raw);
    if (spill)
        QVERIFY(h.spillToScratch(raw) > 0);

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
    if (spill) // the counterpart may be spilled again between the steps
        QVERIFY(h.spillToScratch(h.undoTop()) > 0);

    QCOMPARE(h.undoTileStep(canvas, &target, &touched), HistoryStepResult::Applied);
    QCOMPARE(canvasFingerprint(canvas), before);
    QCOMPARE(h.scratchBytes(), uint64_t(0));
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).isEmpty());
}

void TestHistoryApply::undoLogsEveryTouchedKey() {
    History h(1ull << 30);
    h.setCompressionEnabled(false);
    TiledCanvas canvas(128, 128, 64, kRgba8Format);
    paintTile(canvas, 0, 0, 1);
    HistoryEntryPtr e = captureStep("Brush Stroke", 0, canvas, {TileKey{0, 0}, TileKey{1, 1}});
    paintTile(canvas, 0, 0, 2);
    paintTile(canvas, 1, 1, 3);
    h.push(std::move(e));
    int64_t cursor = canvas.changeLogEnd();
    canvas.findTile(0, 0)->clearInChangeLog();
    QCOMPARE(h.undoTileStep(canvas, nullptr, nullptr), HistoryStepResult::Applied);
    LogReader reader;
    QVERIFY(canvas.changesSince(cursor, reader));
    QVERIFY(containsKey(reader.keys, TileKey{0, 0})); // written back
    QVERIFY(containsKey(reader.keys, TileKey{1, 1})); // removed
    QVERIFY(canvas.findTile(0, 0)->isDirty());
}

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
    auto e = tileStep("Brush Stroke", {100}); // a record that is not a 64 x 64 tile
    h.push(std::move(e));
    QCOMPARE(h.undoTileStep(canvas, nullptr, nullptr), HistoryStepResult::Applied);
    QCOMPARE(canvasFingerprint(canvas), painted);
    // The counterpart holds the tile as it was, so redo changes nothing either.
    QCOMPARE(h.redoTileStep(canvas, nullptr, nullptr), HistoryStepResult::Applied);
    QCOMPARE(canvasFingerprint(canvas), painted);
}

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
    QVERIFY(pager.compressTile(*canvas.findTile(0, 0)));
    QCOMPARE(h.redoTileStep(canvas, nullptr, nullptr), HistoryStepResult::Applied);
    QVERIFY(canvas.findTile(1, 0)->isPageable()); // a tile made by the swap is registered
    QCOMPARE(canvasFingerprint(canvas), after);
}

void TestHistoryApply::counterpartCarriesStepFields() {
    History h(1ull << 30);
    TiledCanvas canvas(64, 64, 64, kRgba8Format);
    auto e = captureStep("Move Selection", 0x8003, canvas, {TileKey{0, 0}}, 9);
    e->selectionDx = 4;
    e->selectionDy = -2;
    h.push(std::move(e));
    QCOMPARE(h.undoTileStep(canvas, nullptr, nullptr), HistoryStepResult::Applied);
    const HistoryEntry& k = *h.redoTop();
    QCOMPARE(k.label, std::string("Move Selection"));
    QCOMPARE(k.target, 0x8003);
    QCOMPARE(k.groupId, 9u);
    QCOMPARE(k.selectionDx, 4);
    QCOMPARE(k.selectionDy, -2);
    QCOMPARE(h.redoLabels(), QStringList{"Move Selection"});
}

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
    QCOMPARE(h.redoTileStep(canvas, nullptr, nullptr), HistoryStepResult::Applied);
    QCOMPARE(h.bytesInMemory(), uint64_t(16384));
}

void TestHistoryApply::selectionStepUndoRedoUndo_data() {
    QTest::addColumn<bool>("compression");
    QTest::addColumn<bool>("waitForWorker");
    QTest::addColumn<bool>("spill");
    QTest::newRow("raw") << false << false << false;
    QTest::newRow("compressed by the worker") << true << true << false;
    QTest::newRow("taken from the queue") << true << false << false;
    QTest::newRow("spilled") << false << false << true;
    QTest::newRow("compressed and spilled") << true << true << true;
}

void TestHistoryApply::selectionStepUndoRedoUndo() {
    QFETCH(bool, compression);
    QFETCH(bool, waitForWorker);
    QFETCH(bool, spill);
    QTemporaryDir dir;
    History h(1ull << 30);
    h.setCompressionEnabled(compression);
    h.setScratchFolder(dir.path());

    // 3000 x 2000 bytes: two chunks, of 4 MiB and the rest.
    auto sel = patternedSelection(3000, 2000, 1);
    const std::vector<uint8_t> before = sel->mask();
    sel->fillEllipse(100, 200, 2500, 1500, 255);
    const std::vector<uint8_t> after = sel->mask();
    QVERIFY(before != after);
    h.pushSelectionChange("Elliptical Marquee", before, 3000, 2000);
    HistoryEntry* raw = h.undoTop();
    QCOMPARE(raw->tiles.size(), size_t(2));
    QCOMPARE(raw->tiles[1].key, (TileKey{1, 0}));
    if (waitForWorker) {
        h.takeFromCompressionQueue(raw);
        QVERIFY(raw->tiles[0].compressed);
    }
    if (spill)
        QVERIFY(h.spillToScratch(raw) > 0);

    const uint64_t revision = sel->revision();
    QCOMPARE(h.swapSelectionStep(sel.get(), true), HistoryStepResult::Applied);
    QVERIFY(sel->mask() == before);
    QVERIFY(sel->revision() > revision);
    QVERIFY(sel->isDirty());
    QCOMPARE(h.undoCount(), 0);
    QCOMPARE(h.redoCount(), 1);
    const HistoryEntry& k = *h.redoTop();
    QCOMPARE(k.kind, HistoryEntryKind::Selection);
    QCOMPARE(k.label, std::string("Elliptical Marquee"));
    QCOMPARE(k.target, -1);
    QCOMPARE(k.selectionWidth, 3000);
    QCOMPARE(k.selectionHeight, 2000);
    QCOMPARE(k.tiles.size(), size_t(2));

    QCOMPARE(h.swapSelectionStep(sel.get(), false), HistoryStepResult::Applied);
    QVERIFY(sel->mask() == after);
    if (spill)
        QVERIFY(h.spillToScratch(h.undoTop()) > 0);
    QCOMPARE(h.swapSelectionStep(sel.get(), true), HistoryStepResult::Applied);
    QVERIFY(sel->mask() == before);
    // Only the counterpart's records are charged: nothing is left of the taken entries. The
    // counterpart may still be on the worker's queue: it is taken off first (its records are
    // the worker's until then) and charged at what it now holds.
    h.takeFromCompressionQueue(h.redoTop());
    h.enforceBudget();
    QCOMPARE(h.bytesInMemory(), h.redoTop()->measureResidentBytes());
    QCOMPARE(h.scratchBytes(), uint64_t(0));
    QVERIFY(QDir(dir.path()).isEmpty());
    // A tile step or an empty list is not a selection step.
    QCOMPARE(h.swapSelectionStep(sel.get(), true), HistoryStepResult::WrongKind);
    h.push(tileStep("Brush Stroke", {64}));
    QCOMPARE(h.swapSelectionStep(sel.get(), true), HistoryStepResult::WrongKind);
    QCOMPARE(h.undoCount(), 1);
}

void TestHistoryApply::selectionStepOfAnotherSizeOnlyMoves() {
    History h(1ull << 30);
    h.setCompressionEnabled(false);
    auto sel = patternedSelection(40, 30, 2);
    h.pushSelectionChange("Lasso", std::vector<uint8_t>(40 * 30, 9), 40, 30);
    // The canvas was resized since: the saved bytes no longer fit.
    sel->resizeCanvas(50, 30, 0, 0);
    const std::vector<uint8_t> now = sel->mask();
    const uint64_t revision = sel->revision();
    QCOMPARE(h.swapSelectionStep(sel.get(), true), HistoryStepResult::Applied);
    QVERIFY(sel->mask() == now);
    QCOMPARE(sel->revision(), revision);
    QCOMPARE(h.redoCount(), 1);
    // The counterpart holds the selection as it is, so redo puts these bytes back.
    QCOMPARE(h.redoTop()->selectionWidth, 50);
    sel->clear();
    QCOMPARE(h.swapSelectionStep(sel.get(), false), HistoryStepResult::Applied);
    QVERIFY(sel->mask() == now);
}

void TestHistoryApply::selectionStepWithoutSelection() {
    History h(1ull << 30);
    h.setCompressionEnabled(false);
    h.pushSelectionChange("Select All", std::vector<uint8_t>(16, 0), 4, 4);
    QCOMPARE(h.swapSelectionStep(nullptr, true), HistoryStepResult::Applied);
    QCOMPARE(h.redoCount(), 1);
    QVERIFY(h.redoTop()->tiles.empty());
    QCOMPARE(h.redoTop()->selectionWidth, 0);
    Selection none(0, 0);
    QCOMPARE(h.swapSelectionStep(&none, false), HistoryStepResult::Applied);
    QCOMPARE(h.undoCount(), 1);
}

// Select All and Deselect on a selection without bytes record its one value, not a copy of
// 900 MB; undo and redo put the value back without making bytes, and a step between a whole
// value and bytes goes both ways.
void TestHistoryApply::wholeValueSelectionSteps() {
    History h(1ull << 30);
    h.setCompressionEnabled(false);
    Selection sel(30000, 30000);
    const SelectionCopy nothing = sel.compactCopy();
    sel.selectAll();
    QVERIFY(sel.differsFromCopy(nothing));
    h.pushSelectionCopy("Select All", nothing, 30000, 30000);
    QVERIFY(h.undoTop()->tiles.empty());
    QCOMPARE(h.undoTop()->selectionWholeValue, int16_t(0));
    QCOMPARE(h.swapSelectionStep(&sel, true), HistoryStepResult::Applied);
    QVERIFY(!sel.bytesMade());
    QVERIFY(sel.isEmpty());
    QVERIFY(h.redoTop()->tiles.empty());
    QCOMPARE(h.redoTop()->selectionWholeValue, int16_t(255));
    QCOMPARE(h.swapSelectionStep(&sel, false), HistoryStepResult::Applied);
    QVERIFY(!sel.bytesMade());
    QCOMPARE(sel.at(12345, 23456), uint8_t(255));
    h.clear();

    // Bytes before, a whole value after, and back.
    auto small = patternedSelection(300, 200, 4);
    const std::vector<uint8_t> bytes = small->mask();
    const SelectionCopy before = small->compactCopy();
    QVERIFY(before.wholeValue < 0);
    small->clear();
    h.pushSelectionCopy("Deselect", before, 300, 200);
    QCOMPARE(h.undoTop()->tiles.size(), size_t(1));
    QCOMPARE(h.swapSelectionStep(small.get(), true), HistoryStepResult::Applied);
    QVERIFY(small->mask() == bytes);
    QCOMPARE(h.redoTop()->selectionWholeValue, int16_t(0));
    QCOMPARE(h.swapSelectionStep(small.get(), false), HistoryStepResult::Applied);
    QVERIFY(!small->bytesMade());
    QVERIFY(small->isEmpty());
    QCOMPARE(h.swapSelectionStep(small.get(), true), HistoryStepResult::Applied);
    QVERIFY(small->mask() == bytes);

    // A whole value kept for a selection of another size only moves, as bytes do.
    h.clear();
    Selection other(40, 30);
    h.pushSelectionCopy("Select All", nothing, 30000, 30000);
    other.fillRect(1, 1, 5, 5, 77);
    const std::vector<uint8_t> now = other.mask();
    QCOMPARE(h.swapSelectionStep(&other, true), HistoryStepResult::Applied);
    QVERIFY(other.mask() == now);
}

void TestHistoryApply::unreadableSelectionStepWritesNothing_data() {
    QTest::addColumn<QString>("damage");
    QTest::newRow("scratch file cut short") << "truncate";
    QTest::newRow("chunk stream damaged") << "stream";
    QTest::newRow("chunks short of the mask") << "short";
}

void TestHistoryApply::unreadableSelectionStepWritesNothing() {
    QFETCH(QString, damage);
    QTemporaryDir dir;
    History h(1ull << 30);
    h.setCompressionEnabled(damage == "stream");
    h.setScratchFolder(dir.path());
    auto sel = patternedSelection(300, 200, 3);
    const std::vector<uint8_t> now = sel->mask();
    h.pushSelectionChange("Deselect", std::vector<uint8_t>(300 * 200, 200), 300, 200);
    HistoryEntry* e = h.undoTop();
    if (damage == "truncate") {
        QVERIFY(h.spillToScratch(e) > 0);
        truncateFile(e->scratchPath);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be read back"));
    } else if (damage == "stream") {
        h.takeFromCompressionQueue(e);
        QVERIFY(e->tiles[0].compressed);
        std::fill(e->tiles[0].data.begin() + 4, e->tiles[0].data.end(), uint8_t(0x5a));
        QTest::ignoreMessage(QtWarningMsg, "qUncompress: Input data is corrupted");
    } else {
        e->tiles[0].data.resize(e->tiles[0].data.size() - 1);
    }
    QCOMPARE(h.swapSelectionStep(sel.get(), true), HistoryStepResult::Unreadable);
    QVERIFY(sel->mask() == now);
    // Kept for the caller to drop with what depends on it; nothing went to the redo list.
    QCOMPARE(h.undoCount(), 1);
    QCOMPARE(h.redoCount(), 0);
    QVERIFY(h.undoTop()->damaged);
    QCOMPARE(h.bytesInMemory(), h.undoTop()->measureResidentBytes());
    QCOMPARE(h.scratchBytes(), uint64_t(0));
}

void TestHistoryApply::takeResizeStepLoadsSpilledEntry() {
    QTemporaryDir dir;
    History h(1ull << 30);
    h.setScratchFolder(dir.path());
    QVERIFY(h.takeResizeStep(true) == nullptr);
    auto step = std::make_unique<HistoryEntry>();
    step->label = "Canvas Size";
    step->selectionWidth = 100;
    step->selectionHeight = 50;
    const std::vector<uint8_t> bytes = softBytes(100 * 50, 4);
    step->tiles = Selection::snapshotChunks(bytes);
    step->savedBytes = 1000;
    h.pushResizeStep(std::move(step));
    HistoryEntry* e = h.undoTop();
    QCOMPARE(e->kind, HistoryEntryKind::Resize);
    QCOMPARE(e->target, -1);
    h.takeFromCompressionQueue(e);
    QVERIFY(h.spillToScratch(e) > 0);
    h.enforceBudget(); // the charge now leaves the records out
    QCOMPARE(h.bytesInMemory(), uint64_t(1000 + 256));

    QCOMPARE(h.takeResizeStep(true), e);
    QVERIFY(!e->spilled);
    QCOMPARE(h.undoCount(), 1); // it stays in its list
    QCOMPARE(h.bytesInMemory(), e->measureResidentBytes());
    QVERIFY(h.bytesInMemory() > uint64_t(1000 + 256));
    std::vector<uint8_t> joined;
    QVERIFY(e->joinedTileBytes(joined));
    QVERIFY(joined == bytes);
    QVERIFY(h.takeResizeStep(false) == nullptr);
    h.pushSelectionChange("Lasso", bytes, 100, 50);
    QVERIFY(h.takeResizeStep(true) == nullptr);
}

void TestHistoryApply::restoreCanvasesPutsSavedLayersBack() {
    LayerStack stack(130, 70, 64, kRgba8Format);
    stack.setTilePaging(true);
    LayerPtr a = stack.addLayer("A");
    LayerPtr b = stack.addLayer("B");
    LayerPtr c = stack.addLayer("C");
    paintTile(*a->pixels, 0, 0, 1);
    paintTile(*a->pixels, 3, 1, 2); // beyond the right edge: kept by the copy
    paintTile(*b->pixels, 1, 0, 3);
    b->ensureMask();
    b->maskEnabled = false;
    paintTile(*b->mask, 0, 0, 4);
    std::vector<LayerPtr> saved;
    for (const LayerPtr& l : stack.layers)
        saved.push_back(l->duplicate());
    saved[2] = nullptr; // no copy kept: that layer is left as it is
    const QByteArray aBefore = canvasFingerprint(*a->pixels);
    const QByteArray bBefore = canvasFingerprint(*b->pixels);
    const QByteArray bMaskBefore = canvasFingerprint(*b->mask);

    // As after an image resize and more edits: other pixels, B's mask gone, A with a mask.
    a->pixels->resetEmpty(65, 35);
    paintTile(*a->pixels, 0, 0, 9);
    a->ensureMask();
    b->dropMask();
    b->pixels->resetEmpty(65, 35);
    paintTile(*c->pixels, 0, 0, 5);
    const QByteArray cNow = canvasFingerprint(*c->pixels);
    stack.width = 65;
    stack.height = 35;

    // The counts differ: nothing changes.
    std::vector<LayerPtr> fewer(saved.begin(), saved.begin() + 2);
    QVERIFY(!stack.restoreCanvases(fewer, 130, 70));
    QCOMPARE(stack.width, 65);
    QCOMPARE(a->pixels->width(), 65);

    QVERIFY(stack.restoreCanvases(saved, 130, 70));
    QCOMPARE(stack.width, 130);
    QCOMPARE(stack.height, 70);
    QCOMPARE(stack.layers[0], a); // the same layers, their canvases refilled
    QCOMPARE(canvasFingerprint(*a->pixels), aBefore);
    QVERIFY(!a->mask);
    QVERIFY(!a->editMask);
    QCOMPARE(canvasFingerprint(*b->pixels), bBefore);
    QVERIFY(b->mask);
    QCOMPARE(canvasFingerprint(*b->mask), bMaskBefore);
    QVERIFY(!b->maskEnabled);
    QVERIFY(b->mask->isPageable());
    QVERIFY(b->mask->findTile(0, 0)->isPageable());
    QVERIFY(a->pixels->findTile(3, 1)->isPageable());
    QCOMPARE(canvasFingerprint(*c->pixels), cNow);
}

QTEST_GUILESS_MAIN(TestHistoryApply)
#include "test_history_apply.moc"
