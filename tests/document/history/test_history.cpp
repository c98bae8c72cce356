/*
 * Exercises the undo history from single entries up to its background worker: what an entry is
 * charged, when steps are spilled to disk or evicted, and how damaged files are refused. Most
 * tests push steps of known byte size into a history with a small budget, then read back the
 * labels, the byte totals and the files in a temporary folder. Compression is switched off
 * wherever exact sizes matter, because the worker would otherwise shrink the records and change
 * the sums. Entries are reached by raw pointer after a push; the history owns them, so such a
 * pointer holds only while the entry stays in a list.
 */
#include "document/history/history.h"

#include "document/history/history_scratch_file.h"
#include "document/private_temp_folder.h"
#include "document/tiles/tile_pack.h"
#include "document/tiles/tiled_canvas.h"
#include "document/history/history_test_helpers.h"
#include "document/layers/layer.h"
#include "support/test_settings.h"

#include "settings/app_settings.h"

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace vesk;
using namespace vesk::test;

namespace {

// Matches the names the history gives its spill files, so other files in the folder do not disturb
// the counts.
QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList({QStringLiteral("vesk_history_*.tmp")}, QDir::Files | QDir::System);
}

// Entries in the undo list, oldest first, as their labels.
QStringList labels(const History& h) {
    return h.undoLabels();
}

// Adds the charges noted on the entries of both lists. The history's running total must equal this
// sum; steps that were dropped but not yet freed are in neither.
uint64_t sumOfCharges(const History& h) {
    uint64_t total = 0;
    for (const auto& e : h.undoList())
        total += e->residentBytes;
    for (const auto& e : h.redoList())
        total += e->residentBytes;
    return total;
}

} // namespace

// QtTest runs the private slots one by one, calling a slot whose name ends in _data first to fill
// the rows of its partner. Each test makes its own History, so no state passes between them except
// the process-wide serial of the spill files.
class TestHistory : public QObject {
    Q_OBJECT

private slots:
    void chargeByKind_data();
    void chargeByKind();
    void recordKeptCompressedOnlyWhenItSavesMoreThan16Bytes_data();
    void recordKeptCompressedOnlyWhenItSavesMoreThan16Bytes();
    void compressTilesRoundTripsOverThreads_data();
    void compressTilesRoundTripsOverThreads();
    void selectionChunksAndJoin();

    void pushRules();
    void tinyBudgetKeepsOnlyNewest();
    void singleEntryOverBudgetStays();
    void groupEvictedTogether();
    void queuedOldestIsNotEvicted();
    void trimAndDrop();
    void droppedStepsAreFreedLater();
    void changeNoticeOfEachChange_data();
    void changeNoticeOfEachChange();

    void spillOldestFirstThenEvict();
    void spilledEntryReloadsByteEqual();
    void scratchMaxEvictsSpilledSteps();
    void turningSpillingOffLoadsEverythingBack();
    void spillFilesArePrivateAndExclusive();
    void spillIntoMissingFolderKeepsEntry();
    void twoHistoriesNeverShareAFile();
    void privateTempFolderChecks_data();
    void privateTempFolderChecks();
    void damagedSpillFileIsRefused_data();
    void damagedSpillFileIsRefused();
    void scratchReaderRefusesCraftedFiles_data();
    void scratchReaderRefusesCraftedFiles();

    void layerMovesMerge();
    void pushOperationsFillTheirFields();

    void workerCompressesInBackground();
    void clearWhileCompressionInFlight();
    void destroyWithQueuedJobs();
    void settingsAppliedInOrder();
};

// --- Entries

void TestHistory::chargeByKind_data() {
    // Kinds travel as plain numbers and are cast back in the test, so renumbering the enum would
    // change what a row checks.
    QTest::addColumn<int>("kind");
    QTest::addColumn<quint64>("expected");
    // Each entry below holds one raw 100-byte record plus its kind's fixed part.
    QTest::newRow("tile step") << 0 << quint64(100);
    QTest::newRow("filter stack") << 1 << quint64(100);
    QTest::newRow("adjustment") << 2 << quint64(100 + 1024);
    QTest::newRow("fill") << 4 << quint64(100 + 1024);
    // The charge is 100 + 1024 + 5000 = 6124. The 700 mask bytes and 9000 saved bytes, set on the
    // same entry, must not be added for this kind.
    QTest::newRow("structure with 5000 layer bytes") << 5 << quint64(100 + 1024 + 5000);
    QTest::newRow("properties") << 6 << quint64(100 + 256);
    QTest::newRow("mask change with 700 mask bytes") << 7 << quint64(100 + 700 + 256);
    QTest::newRow("mask applied") << 8 << quint64(100 + 700 + 256);
    QTest::newRow("mask moved") << 9 << quint64(100 + 700 + 256);
    QTest::newRow("layer moved") << 10 << quint64(100 + 64);
    QTest::newRow("selection") << 11 << quint64(100);
    QTest::newRow("resize with 9000 saved bytes") << 12 << quint64(100 + 9000 + 256);
    QTest::newRow("flip") << 13 << quint64(100 + 64);
}

void TestHistory::chargeByKind() {
    QFETCH(int, kind);
    QFETCH(quint64, expected);
    HistoryEntryPtr e = tileStep("x", {100});
    e->kind = HistoryEntryKind(kind);
    // All three extra sizes are set whatever the kind, so a kind that wrongly counts another
    // kind's field gives a wrong sum.
    e->layerBytes = 5000;
    e->maskBytes = 700;
    e->savedBytes = 9000;
    QCOMPARE(e->measureResidentBytes(), uint64_t(expected));
    // A spilled entry's records are on disk: only the fixed part counts.
    e->tiles.clear();
    e->spilled = true;
    // Only the 100 record bytes leave the charge: a flip goes from 164 to 64, and a tile step to
    // 0.
    QCOMPARE(e->measureResidentBytes(), uint64_t(expected - 100));
}

void TestHistory::recordKeptCompressedOnlyWhenItSavesMoreThan16Bytes_data() {
    QTest::addColumn<QByteArray>("raw");
    QTest::newRow("zeros") << QByteArray(4096, '\0');
    // QByteArray copies the bytes within this statement, so the temporary vector may go at its
    // end.
    QTest::newRow("noise") << QByteArray(reinterpret_cast<const char*>(noiseBytes(4096, 3).data()), 4096);
    // Short inputs sit near the margin: the packed form is a few bytes shorter or longer.
    for (int n : {8, 20, 24, 28, 32, 40, 64}) {
        QByteArray a(n, 'a');
        QTest::newRow(qPrintable(QStringLiteral("run of %1").arg(n))) << a;
    }
    std::vector<uint8_t> mixed = noiseBytes(48, 9);
    mixed.resize(96, 0);
    QTest::newRow("half noise") << QByteArray(reinterpret_cast<const char*>(mixed.data()), 96);
}

void TestHistory::recordKeptCompressedOnlyWhenItSavesMoreThan16Bytes() {
    QFETCH(QByteArray, raw);
    TileRecord r;
    r.present = true;
    r.data.assign(raw.begin(), raw.end());
    // The expected size comes from packing the same bytes separately. For 64 raw bytes, a packed
    // size of 47 is kept, since 47 + 16 is below 64, while 48 reaches 64 and the record stays raw.
    const QByteArray packed = tilepack::pack(r.data.data(), r.data.size());
    const bool shouldCompress = size_t(packed.size()) + 16 < size_t(raw.size());
    historytiles::compressRecord(r);
    QCOMPARE(r.compressed, shouldCompress);
    if (shouldCompress) {
        QCOMPARE(r.rawSize, int64_t(raw.size()));
        QCOMPARE(r.data.size(), size_t(packed.size()));
        // The qCompress layout: Qt's own reader takes it.
        const QByteArray viaQt =
            qUncompress(reinterpret_cast<const uchar*>(r.data.data()), qsizetype(r.data.size()));
        QCOMPARE(viaQt, raw);
    } else {
        // A raw size of 0 marks a record held as it is; the size is only noted when the data is
        // packed.
        QCOMPARE(r.rawSize, int64_t(0));
    }
    // Also called on records that were never packed: it must succeed and leave their bytes alone.
    QVERIFY(historytiles::decompressRecord(r));
    QVERIFY(!r.compressed);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(r.data.data()), qsizetype(r.data.size())), raw);
}

void TestHistory::compressTilesRoundTripsOverThreads_data() {
    QTest::addColumn<int>("records");
    QTest::newRow("3 records, inline") << 3;
    QTest::newRow("9 records") << 9;
    QTest::newRow("64 records") << 64;
}

void TestHistory::compressTilesRoundTripsOverThreads() {
    QFETCH(int, records);
    HistoryEntry e;
    std::vector<PixelBytes> originals;
    for (int i = 0; i < records; ++i) {
        TileRecord r;
        r.key = TileKey{i, -i};
        // Every fifth record, from index 4 on, is an absent tile with no data. It has to pass
        // through packing and unpacking as empty.
        r.present = i % 5 != 4;
        if (r.present)
            r.data = px(i % 3 == 0 ? noiseBytes(16384, uint32_t(i)) : softBytes(16384, uint32_t(i)));
        // Copied before the move below empties the record.
        originals.push_back(r.data);
        e.tiles.push_back(std::move(r));
    }
    e.compressTiles();
    for (int i = 0; i < records; ++i) {
        const TileRecord& r = e.tiles[size_t(i)];
        // Record 0 is noise and stays raw, 1 is soft and gets packed, 4 is absent. This also shows
        // that records keep their places when several threads work on them.
        QCOMPARE(r.compressed, r.present && i % 3 != 0); // noise stays raw, absent stays empty
    }
    e.compressTiles(); // already compressed records are left alone
    for (int i = 0; i < records; ++i) {
        TileRecord& r = e.tiles[size_t(i)];
        QVERIFY(historytiles::decompressRecord(r));
        QVERIFY(r.data == originals[size_t(i)]);
    }
}

void TestHistory::selectionChunksAndJoin() {
    // 3000 * 2000 = 6000000 mask bytes: one full chunk of 4194304 and a rest of 1805696.
    const std::vector<uint8_t> mask = softBytes(3000 * 2000, 5);
    HistoryEntry e;
    e.kind = HistoryEntryKind::Selection;
    e.selectionWidth = 3000;
    e.selectionHeight = 2000;
    e.tiles = historytiles::chunkSelectionBytes(mask.data(), mask.size());
    QCOMPARE(e.tiles.size(), size_t(2));
    QCOMPARE(e.tiles[0].data.size(), size_t(4194304));
    QCOMPARE(e.tiles[1].data.size(), size_t(1805696));
    // The x part of the key is the chunk's number, which gives the order for joining.
    QVERIFY(e.tiles[0].key == (TileKey{0, 0}));
    QVERIFY(e.tiles[1].key == (TileKey{1, 0}));
    QVERIFY(e.tiles[0].present && e.tiles[1].present);
    e.compressTiles();
    QVERIFY(e.tiles[0].compressed);
    std::vector<uint8_t> joined;
    // Joining unpacks the records inside the entry on the way, so the entry itself has changed
    // afterwards.
    QVERIFY(e.joinedTileBytes(joined));
    QVERIFY(joined == mask);
    QVERIFY(!e.tiles[0].compressed); // decompressed in place
    QVERIFY(historytiles::chunkSelectionBytes(mask.data(), 0).empty());
}

// --- Store

void TestHistory::pushRules() {
    History h(1 << 20);
    h.setCompressionEnabled(false);
    // A null entry is ignored: the push count below is 2, not 3.
    h.push(nullptr);
    h.push(tileStep("a", {10}));
    h.push(tileStep("b", {10}));
    QCOMPARE(h.pushCount(), uint64_t(2));
    QCOMPARE(h.bytesInMemory(), uint64_t(20));
    // Move "b" to the redo list by hand, as an undo would.
    TiledCanvas canvas(64, 64, 64, kRgba8Format);
    QCOMPARE(h.undoTileStep(canvas, nullptr, nullptr), HistoryStepResult::Applied);
    QCOMPARE(h.redoCount(), 1);
    // An empty tile step is dropped and keeps the redo list.
    h.push(std::make_unique<HistoryEntry>());
    // A dropped push must not touch the redo list, or an edit that changed nothing would cost the
    // user the steps they could still redo.
    QCOMPARE(h.redoCount(), 1);
    QCOMPARE(h.pushCount(), uint64_t(2));
    // Anything else empties it.
    auto flip = std::make_unique<HistoryEntry>();
    flip->kind = HistoryEntryKind::CanvasFlip;
    flip->label = "Flip Canvas Horizontal";
    // A flip has no tiles either, yet it is kept: the rule about empty steps holds for the tile
    // step kind only.
    h.push(std::move(flip));
    QCOMPARE(h.redoCount(), 0);
    QCOMPARE(labels(h), (QStringList{"a", "Flip Canvas Horizontal"}));
    // "a" is charged 10 and the flip 64, so the total is 74; the charge of "b" left with the redo
    // list.
    QCOMPARE(h.bytesInMemory(), sumOfCharges(h));
    QCOMPARE(h.undoTopKind(), 13u);
    QCOMPARE(h.undoTopTarget(), 0);
    // An empty list reports kind 0, which is also the number of a tile step, so the kind alone
    // does not show that there is nothing to redo.
    QCOMPARE(h.redoTopKind(), 0u);
    QCOMPARE(h.redoTopTarget(), -1);
}

void TestHistory::tinyBudgetKeepsOnlyNewest() {
    History h(100);
    h.setCompressionEnabled(false);
    h.push(tileStep("one", {60}));
    QCOMPARE(h.undoCount(), 1);
    QVERIFY(!h.earlierDiscarded());
    // 60 + 60 = 120 is over the budget of 100, so the older step goes and the history notes that
    // earlier steps were lost.
    h.push(tileStep("two", {60}));
    QCOMPARE(labels(h), QStringList{"two"});
    QVERIFY(h.earlierDiscarded());
    h.push(tileStep("three", {60}));
    QCOMPARE(labels(h), QStringList{"three"});
    QCOMPARE(h.bytesInMemory(), uint64_t(60));
}

void TestHistory::singleEntryOverBudgetStays() {
    History h(100);
    h.setCompressionEnabled(false);
    h.push(tileStep("big", {5000}));
    // The newest step is never evicted for memory, even at 5000 bytes against a budget of 100;
    // otherwise a large edit could not be undone at all. Nothing was lost, so the discarded flag
    // stays off.
    QCOMPARE(h.undoCount(), 1);
    QCOMPARE(h.bytesInMemory(), uint64_t(5000));
    QVERIFY(!h.earlierDiscarded());
}

void TestHistory::groupEvictedTogether() {
    History h(250);
    h.setCompressionEnabled(false);
    h.push(tileStep("g1", {100}, 7));
    h.push(tileStep("g2", {100}, 7));
    h.push(tileStep("solo", {40}));
    // 100 + 100 + 40 = 240 still fits in 250.
    QCOMPARE(h.undoCount(), 3);
    // 300 > 250: evicting the first of group 7 would do, but the group goes as one.
    h.push(tileStep("next", {60}));
    QCOMPARE(labels(h), (QStringList{"solo", "next"}));
    // Removing "g1" alone would leave 200, which fits, but half a group could not be undone as one
    // action. With "g2" gone too, 40 + 60 remain.
    QCOMPARE(h.bytesInMemory(), uint64_t(100));
}

void TestHistory::queuedOldestIsNotEvicted() {
    History h(100);
    h.setCompressionEnabled(false);
    h.push(tileStep("old", {60}));
    // Pretend the worker still has it: the budget waits for a later check.
    HistoryEntry* old = h.undoList().front().get();
    // A queued entry may be in use by the worker, so eviction must stop there. The history stays
    // at 120 bytes, over its budget of 100, until the flag is cleared and the budget is checked
    // again.
    old->queued = true;
    h.push(tileStep("new", {60}));
    QCOMPARE(h.undoCount(), 2);
    old->queued = false;
    h.enforceBudget();
    QCOMPARE(labels(h), QStringList{"new"});
}

// The redo steps a new step replaces leave the lists and the budget at once, but are freed only
// when asked (the window asks after its next frame), at the next drop, or at clear.
void TestHistory::droppedStepsAreFreedLater() {
    History h(1 << 20);
    h.setCompressionEnabled(false);
    // A step holding a layer of its own, undone (moved to the redo list as it is), then
    // replaced by a new step.
    const auto replaced = [&](const std::string& label) {
        auto step = std::make_unique<HistoryEntry>();
        step->kind = HistoryEntryKind::CanvasFlip;
        step->label = label;
        auto layer = std::make_shared<Layer>(label, 64, 64, 64, kRgba8Format);
        // The weak pointer watches the layer without keeping it alive. The shared pointer is moved
        // into the step, so the layer dies exactly when the step is freed.
        std::weak_ptr<Layer> watch = layer;
        step->layers.push_back(std::move(layer));
        h.push(std::move(step));
        // Moves the step to the redo list without applying it to a canvas, so the push below finds
        // something to replace.
        if (!h.moveNewest(true))
            return std::weak_ptr<Layer>();
        h.push(tileStep(label + " after", {10}));
        return watch;
    };
    const std::weak_ptr<Layer> first = replaced("a");
    QCOMPARE(h.redoCount(), 0);
    QCOMPARE(labels(h), QStringList{"a after"});
    // The replaced step still exists at this point, but its charge has already left the total.
    QCOMPARE(h.bytesInMemory(), sumOfCharges(h));
    QVERIFY(h.hasDroppedSteps());
    QVERIFY(!first.expired());
    h.releaseDroppedSteps();
    QVERIFY(first.expired());
    QVERIFY(!h.hasDroppedSteps());

    // Nobody asked: the next drop frees the earlier one's steps first.
    const std::weak_ptr<Layer> second = replaced("b");
    QVERIFY(!second.expired());
    const std::weak_ptr<Layer> third = replaced("c");
    // Pushing "c after" dropped step "c" and first freed what the earlier drop had left, so at
    // most one drop is waiting at a time.
    QVERIFY(second.expired());
    QVERIFY(!third.expired());
    h.clear();
    QVERIFY(third.expired());
    QVERIFY(!h.hasDroppedSteps());
}

void TestHistory::trimAndDrop() {
    History h(1 << 20);
    h.setCompressionEnabled(false);
    for (int i = 0; i < 5; ++i)
        h.push(tileStep("s" + std::to_string(i), {10}));
    TiledCanvas canvas(64, 64, 64, kRgba8Format);
    QCOMPARE(h.undoTileStep(canvas, nullptr, nullptr), HistoryStepResult::Applied);
    // Four steps are on the undo list and one on the redo list. Trimming to 2 keeps the two oldest
    // and empties the redo list as well.
    h.trimRedoStates(2);
    QCOMPARE(labels(h), (QStringList{"s0", "s1"}));
    QCOMPARE(h.redoCount(), 0);
    // Trimming takes steps from the newest end, so nothing earlier was lost and the flag stays
    // off. Eviction works from the other end and does set it.
    QVERIFY(!h.earlierDiscarded());
    QVERIFY(h.dropNewestUndo());
    QCOMPARE(labels(h), QStringList{"s0"});
    // A negative count is treated as 0 and empties the list.
    h.trimRedoStates(-3);
    QCOMPARE(h.undoCount(), 0);
    QVERIFY(!h.dropNewestUndo());
    QCOMPARE(h.bytesInMemory(), uint64_t(0));
}

// Every change of the lists posts one notice naming what changed; a push that is dropped (a
// tile step without tiles) or a drop of nothing posts none.
void TestHistory::changeNoticeOfEachChange_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("expected"); // the flags, or -1 for no notice
    using C = DocumentChange;
    QTest::newRow("pixels") << "tiles" << int((C::Pixels | C::History).toInt());
    // A stroke on the quick mask is a tile step too; its target alone makes the notice say
    // QuickMask and not Pixels.
    QTest::newRow("quick mask pixels") << "quickMask" << int((C::QuickMask | C::History).toInt());
    QTest::newRow("selection") << "selection" << int((C::Selection | C::History).toInt());
    QTest::newRow("layer properties")
        << "props" << int((C::LayerProperties | C::Pixels | C::History).toInt());
    QTest::newRow("layer structure") << "structure"
                                     << int((C::LayerStructure | C::Pixels | C::History).toInt());
    QTest::newRow("empty tile step") << "empty" << -1;
    QTest::newRow("clear") << "clear" << int(DocumentChanges(C::History).toInt());
    QTest::newRow("drop the newest") << "dropNewest" << int(DocumentChanges(C::History).toInt());
    QTest::newRow("drop nothing") << "dropNothing" << -1;
    QTest::newRow("trim") << "trim" << int(DocumentChanges(C::History).toInt());
}

void TestHistory::changeNoticeOfEachChange() {
    QFETCH(QString, change);
    QFETCH(int, expected);
    History h(1 << 20);
    h.setCompressionEnabled(false);
    h.push(tileStep("before", {10}));
    std::vector<DocumentChanges> notices;
    // Set after the first push, so that push is not among the notices.
    h.setChangeNotice([&notices](DocumentChanges c) { notices.push_back(c); });
    auto entry = [](HistoryEntryKind kind, int32_t target) {
        // Each entry keeps one 10-byte tile whatever its kind, so none of them is dropped as an
        // empty step.
        auto e = tileStep("step", {10});
        e->kind = kind;
        e->target = target;
        return e;
    };
    if (change == QLatin1String("tiles"))
        h.push(entry(HistoryEntryKind::TileStep, 0));
    else if (change == QLatin1String("quickMask"))
        h.push(entry(HistoryEntryKind::TileStep, kEditTargetQuickMask));
    else if (change == QLatin1String("selection"))
        h.pushSelectionChange("Select All", std::vector<uint8_t>(16, 0), 4, 4);
    else if (change == QLatin1String("props"))
        h.push(entry(HistoryEntryKind::LayerProperties, 0));
    else if (change == QLatin1String("structure"))
        h.push(entry(HistoryEntryKind::Structure, 0));
    else if (change == QLatin1String("empty"))
        h.push(tileStep("nothing", {}));
    else if (change == QLatin1String("clear"))
        h.clear();
    else if (change == QLatin1String("dropNewest"))
        QVERIFY(h.dropNewestUndo());
    else if (change == QLatin1String("dropNothing"))
        QCOMPARE(h.dropAllRedo(), 0);
    else if (change == QLatin1String("trim"))
        h.trimRedoStates(0);
    if (expected < 0) {
        QVERIFY(notices.empty());
        return;
    }
    // All flags have to arrive in one call: a change that touches pixels and history must not be
    // reported twice.
    QCOMPARE(int(notices.size()), 1);
    QCOMPARE(int(notices.front().toInt()), expected);
}

// --- Scratch files

void TestHistory::spillOldestFirstThenEvict() {
    QTemporaryDir dir;
    History h(250);
    h.setCompressionEnabled(false);
    h.setScratchFolder(dir.path());
    h.setScratchEnabled(true);
    h.push(tileStep("a", {100}));
    h.push(tileStep("b", {100}));
    h.push(tileStep("c", {100}));
    // 300 > 250: the oldest is spilled, which is enough.
    QCOMPARE(h.undoCount(), 3);
    QVERIFY(h.undoList()[0]->spilled);
    QVERIFY(!h.undoList()[1]->spilled);
    QCOMPARE(h.bytesInMemory(), uint64_t(200));
    QCOMPARE(filesIn(dir.path()).size(), 1);
    // A file holds a 4-byte record count, then 18 header bytes per record and the data: 4 + 18 +
    // 100 = 122.
    QCOMPARE(h.scratchBytes(), uint64_t(4 + 18 + 100));
    // Layer moves cannot be spilled: three of 64 bytes over a budget of 100 evict.
    h.setBudget(100);
    QCOMPARE(h.bytesInMemory(), uint64_t(100)); // spilling "b" was enough
    QVERIFY(h.undoList()[1]->spilled);
    QCOMPARE(h.undoCount(), 3);
    for (int i = 0; i < 3; ++i) {
        auto move = std::make_unique<HistoryEntry>();
        move->kind = HistoryEntryKind::LayerMoved;
        move->label = "Move Layer";
        move->dx = 1;
        // Each move is charged 64. Two make 128, over 100 with nothing left to spill, so eviction
        // runs from the oldest end. Removing the spilled strokes frees no memory, so it goes on
        // through them to the older move.
        h.push(std::move(move));
    }
    QCOMPARE(labels(h), (QStringList{"Move Layer"}));
    // The bytes on disk are given back along with the evicted entries, not only those in memory.
    QCOMPARE(h.scratchBytes(), uint64_t(0));
    QVERIFY(filesIn(dir.path()).isEmpty()); // evicted entries take their files with them
}

void TestHistory::spilledEntryReloadsByteEqual() {
    QTemporaryDir dir;
    History h(1 << 20);
    h.setScratchFolder(dir.path());
    h.setCompressionEnabled(false);
    // Four different records: one packed, one soft but raw, one absent without bytes, and one of
    // an odd 333 bytes. Each has to come back in the form in which it was stored.
    HistoryEntryPtr e = tileStep("s", {16384, 16384, 0, 333});
    e->tiles[2].present = false;
    for (int i = 0; i < 2; ++i)
        e->tiles[size_t(i)].data = px(softBytes(16384, uint32_t(i)));
    // A key with a negative part shows that the sign survives the file.
    e->tiles[0].key = TileKey{-3, 7};
    historytiles::compressRecord(e->tiles[0]); // one compressed, the rest raw
    QVERIFY(e->tiles[0].compressed);
    // A deep copy to compare with, as spilling empties the entry's own records.
    const std::vector<TileRecord> before = e->tiles;
    HistoryEntry* raw = e.get();
    h.push(std::move(e));
    const uint64_t freed = h.spillToScratch(raw);
    // The return value is the memory freed, so it must match the size of the records as held,
    // packed or raw.
    QCOMPARE(freed, historytiles::recordBytes(before));
    QVERIFY(raw->spilled);
    QVERIFY(raw->tiles.empty());
    QVERIFY(QFileInfo::exists(QString::fromStdString(raw->scratchPath)));
    // Returning 0 for a spilled entry keeps a second call from writing another file or counting
    // the bytes twice.
    QCOMPARE(h.spillToScratch(raw), uint64_t(0)); // already spilled
    QVERIFY(h.loadFromScratch(raw));
    QVERIFY(!raw->spilled);
    QVERIFY(!raw->damaged);
    QCOMPARE(raw->tiles.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        QVERIFY(raw->tiles[i].key == before[i].key);
        QCOMPARE(raw->tiles[i].present, before[i].present);
        QCOMPARE(raw->tiles[i].compressed, before[i].compressed);
        QCOMPARE(raw->tiles[i].rawSize, before[i].rawSize);
        QVERIFY(raw->tiles[i].data == before[i].data);
    }
    // Loading back deletes the file and takes its size off the total.
    QVERIFY(filesIn(dir.path()).isEmpty());
    QCOMPARE(h.scratchBytes(), uint64_t(0));
}

void TestHistory::scratchMaxEvictsSpilledSteps() {
    QTemporaryDir dir;
    // With a budget of 1 byte every step is over it, so even the newest is spilled.
    History h(1);
    h.setCompressionEnabled(false);
    h.setScratchFolder(dir.path());
    h.setScratchEnabled(true);
    h.setScratchMax(400);
    for (int i = 0; i < 5; ++i)
        h.push(tileStep("s" + std::to_string(i), {100}));
    // Every step is spilled (122-byte files); at most three files fit under 400.
    QCOMPARE(h.undoCount(), 3);
    QCOMPARE(labels(h), (QStringList{"s2", "s3", "s4"}));
    // Four files would take 488 bytes; three take 366 and fit.
    QVERIFY(h.scratchBytes() <= 400);
    QCOMPARE(filesIn(dir.path()).size(), 3);
    // A step in memory at the front stops the cap.
    h.setScratchMax(0);
    // A cap of 0 removes every spilled step, the newest included. The rule that the newest stays
    // belongs to the memory budget, not to this cap.
    QCOMPARE(h.undoCount(), 0);
    QVERIFY(filesIn(dir.path()).isEmpty());
}

void TestHistory::turningSpillingOffLoadsEverythingBack() {
    QTemporaryDir dir;
    History h(250);
    h.setCompressionEnabled(false);
    h.setScratchFolder(dir.path());
    h.setScratchEnabled(true);
    for (int i = 0; i < 4; ++i)
        h.push(tileStep("s" + std::to_string(i), {100}));
    QCOMPARE(h.undoCount(), 4);
    // 400 bytes against 250: spilling "s0" and "s1" leaves 200 in memory.
    QCOMPARE(filesIn(dir.path()).size(), 2);
    h.setScratchEnabled(false);
    QVERIFY(filesIn(dir.path()).isEmpty());
    QCOMPARE(h.scratchBytes(), uint64_t(0));
    // Loading back brings the total to 400 again, and with spilling off the budget can only evict,
    // so the two oldest go. Turning the option off can therefore cost undo steps.
    QCOMPARE(labels(h), (QStringList{"s2", "s3"}));
    QCOMPARE(h.bytesInMemory(), uint64_t(200));
    for (const auto& e : h.undoList())
        QCOMPARE(e->tiles.size(), size_t(1));
}

void TestHistory::spillFilesArePrivateAndExclusive() {
#ifndef Q_OS_UNIX
    QSKIP("file modes and links are checked on Unix");
#else
    QTemporaryDir dir;
    History h(1 << 20);
    h.setScratchFolder(dir.path());
    h.setCompressionEnabled(false);
    h.push(tileStep("s", {100}));
    // The serial is process-wide and sequential: plant a link where the next file goes.
    const QString probe = h.scratchPath();
    const QString serial = probe.section(QLatin1Char('_'), -1).section(QLatin1Char('.'), 0, 0);
    const QString next = probe.left(probe.lastIndexOf(QLatin1Char('_')) + 1) +
                         QString::number(serial.toULongLong() + 1) + ".tmp";
    const QString victim = dir.filePath("victim.txt");
    {
        QFile f(victim);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    // The link occupies the name the spill is about to use. Writing through it would overwrite the
    // text in the other file.
    QVERIFY(QFile::link(victim, next));
    HistoryEntry* e = h.undoList().back().get();
    QVERIFY(h.spillToScratch(e) > 0);
    QCOMPARE(QString::fromStdString(e->scratchPath), next);
    QFile v(victim);
    QVERIFY(v.open(QIODevice::ReadOnly));
    QCOMPARE(v.readAll(), QByteArray("keep me"));
    struct stat st {};
    // lstat looks at the entry itself where stat would follow a link, so this shows that a regular
    // file has taken the link's place.
    QCOMPARE(::lstat(QFile::encodeName(next).constData(), &st), 0);
    QVERIFY(S_ISREG(st.st_mode));
    QCOMPARE(int(st.st_mode & 0777), 0600);
    QVERIFY(h.loadFromScratch(e));
    QVERIFY(!QFileInfo::exists(next));
    // With no folder configured the files go to the program's private temporary folder.
    History privateOne(1 << 20);
    const QString path = privateOne.scratchPath();
    const QString folder = QFileInfo(path).absolutePath();
    QVERIFY(QFileInfo(path).fileName().startsWith(
        QStringLiteral("vesk_history_%1_").arg(QCoreApplication::applicationPid())));
    QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    QVERIFY(S_ISDIR(st.st_mode));
    // Masks the bits for group and others: none may be set, whatever the owner's bits are.
    QCOMPARE(int(st.st_mode & 077), 0);
#endif
}

void TestHistory::spillIntoMissingFolderKeepsEntry() {
    QTemporaryDir dir;
    History h(50);
    h.setCompressionEnabled(false);
    h.setScratchFolder(dir.filePath("does/not/exist"));
    h.setScratchEnabled(true);
    // Has to stand before the push that causes the warning. QtTest also fails the test if the
    // message never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("history: could not write the scratch file .*"));
    h.push(tileStep("a", {100}));
    QCOMPARE(h.undoCount(), 1);
    // A failed spill leaves the records in memory. The entry is over the budget of 50, but it is
    // the newest, so it is not evicted either.
    QVERIFY(!h.undoList().front()->spilled);
    QCOMPARE(h.undoList().front()->tiles.size(), size_t(1));
    QCOMPARE(h.scratchBytes(), uint64_t(0));
}

void TestHistory::twoHistoriesNeverShareAFile() {
    QTemporaryDir dir;
    History a(1);
    History b(1);
    for (History* h : {&a, &b}) {
        h->setCompressionEnabled(false);
        h->setScratchFolder(dir.path());
        h->setScratchEnabled(true);
    }
    // The pushes alternate so that both histories ask for names in turn; a counter kept per
    // history would give the same names twice.
    for (int i = 0; i < 3; ++i) {
        a.push(tileStep("a", {100}));
        b.push(tileStep("b", {100}));
    }
    QSet<QString> paths;
    for (History* h : {&a, &b}) {
        for (const auto& e : h->undoList()) {
            QVERIFY(e->spilled);
            paths.insert(QString::fromStdString(e->scratchPath));
        }
    }
    QCOMPARE(paths.size(), 6);
    QCOMPARE(filesIn(dir.path()).size(), 6);
    a.clear();
    // Clearing one history removes its three files and must leave the other's alone.
    QCOMPARE(filesIn(dir.path()).size(), 3);
    for (const auto& e : b.undoList())
        QVERIFY(QFileInfo::exists(QString::fromStdString(e->scratchPath)));
}

void TestHistory::privateTempFolderChecks_data() {
    QTest::addColumn<QString>("planted");
    QTest::addColumn<bool>("usable");
    QTest::newRow("made on first use") << "nothing" << true;
    QTest::newRow("open to others: closed") << "open folder" << true;
    QTest::newRow("a link to a folder") << "link" << false;
    QTest::newRow("a file") << "file" << false;
}

void TestHistory::privateTempFolderChecks() {
#ifndef Q_OS_UNIX
    QSKIP("file modes and links are checked on Unix");
#else
    QFETCH(QString, planted);
    QFETCH(bool, usable);
    QTemporaryDir root;
    const QByteArray savedTmp = qgetenv("TMPDIR");
    // Kept apart from the value, because qgetenv returns an empty array both for an unset variable
    // and for an empty one.
    const bool hadTmp = qEnvironmentVariableIsSet("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(root.path()));
    const QString expected = root.path() + QStringLiteral("/vesk-paint-%1").arg(uint(::getuid()));
    const QByteArray native = QFile::encodeName(expected);
    const QString elsewhere = root.filePath("elsewhere");
    QVERIFY(QDir().mkdir(elsewhere));
    // Mode 0705 is set on purpose: it differs from the 0700 that the helper gives its own folder,
    // so a change made through the link would show at the end.
    QVERIFY(QFile::setPermissions(elsewhere, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                 QFileDevice::ExeOther));
    if (planted == "open folder") {
        QVERIFY(QDir().mkdir(expected));
        // Set explicitly, since the mode that mkdir gives depends on the umask of the process.
        QCOMPARE(::chmod(native.constData(), 0755), 0);
    } else if (planted == "link") {
        QVERIFY(QFile::link(elsewhere, expected));
    } else if (planted == "file") {
        QFile f(expected);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString got = privateTempFolder();
    // The scratch files and the page file ask the same helper.
    const QString scratch = historyscratch::folderFor(QString());
    // The environment is put back before the comparisons, because a failing QCOMPARE returns from
    // the function at once and later tests would run with the changed variable.
    if (hadTmp)
        qputenv("TMPDIR", savedTmp);
    else
        qunsetenv("TMPDIR");
    QCOMPARE(scratch, got);
    struct stat st {};
    if (usable) {
        QCOMPARE(got, expected);
        QCOMPARE(::lstat(native.constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        // Holds for both usable rows: a new folder is made with 0700, and one found at 0755 is
        // narrowed to it.
        QCOMPARE(int(st.st_mode & 0777), 0700);
        QCOMPARE(st.st_uid, ::getuid());
    } else {
        // The helper gives an empty path when the name is taken by something other than a real
        // folder.
        QVERIFY(got.isEmpty());
    }
    // A link's target is never changed.
    QCOMPARE(::stat(QFile::encodeName(elsewhere).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0705);
#endif
}

void TestHistory::damagedSpillFileIsRefused_data() {
    QTest::addColumn<QString>("damage");
    QTest::newRow("missing") << "missing";
    QTest::newRow("truncated") << "truncate";
    QTest::newRow("empty") << "empty";
    QTest::newRow("trailing bytes") << "append";
    QTest::newRow("count raised") << "count";
    QTest::newRow("length huge") << "length";
    QTest::newRow("stream damaged") << "stream";
}

void TestHistory::damagedSpillFileIsRefused() {
    QFETCH(QString, damage);
    QTemporaryDir dir;
    History h(1 << 20);
    h.setCompressionEnabled(false);
    h.setScratchFolder(dir.path());

    TiledCanvas canvas(128, 64, 64, kRgba8Format);
    // Only the first tile is painted before the capture, so the step records (0, 0) with content
    // and (1, 0) at a point where it has not been painted.
    paintTile(canvas, 0, 0, 1);
    auto e = captureStep("Brush Stroke", 0, canvas, {TileKey{0, 0}, TileKey{1, 0}});
    // Packed so that the "stream" row has a zlib stream to damage; in a raw record, changed bytes
    // would simply be other pixels.
    historytiles::compressRecord(e->tiles[0]);
    QVERIFY(e->tiles[0].compressed);
    paintTile(canvas, 0, 0, 2);
    paintTile(canvas, 1, 0, 3);
    // Taken after the second painting: a refused undo must leave exactly this state, with no tile
    // half restored.
    const QByteArray after = canvasFingerprint(canvas);
    HistoryEntry* raw = e.get();
    h.push(std::move(e));
    QVERIFY(h.spillToScratch(raw) > 0);
    const QString path = QString::fromStdString(raw->scratchPath);

    QFile f(path);
    if (damage == "missing") {
        QVERIFY(QFile::remove(path));
    } else {
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The count takes bytes 0 to 3, low byte first. The first record has its key at 4, two
        // flags at 12, the raw size at 14 and the length at 18, so byte 21 is the length's high
        // byte and the data starts at 22. Setting the three low count bytes claims 16777215
        // records.
        QByteArray bytes = f.readAll();
        if (damage == "truncate")
            bytes.chop(40);
        else if (damage == "empty")
            bytes.clear();
        else if (damage == "append")
            bytes.append("xyz");
        else if (damage == "count")
            bytes[0] = char(0xFF), bytes[1] = char(0xFF), bytes[2] = char(0xFF);
        else if (damage == "length")
            bytes[4 + 14 + 3] = char(0x7F); // the first record's length, high byte
        else if (damage == "stream")
            for (int i = 4 + 18 + 6; i < 4 + 18 + 40; ++i)
                bytes[i] = char(bytes[i] ^ 0x5A); // inside the first record's zlib stream
        QVERIFY(f.resize(0));
        // Reading left the position at the old end, and resizing does not move it back; writing
        // from there would leave a gap of zeros at the front.
        QVERIFY(f.seek(0));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
        f.close();
    }

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(".*"));
    const HistoryStepResult result = h.undoTileStep(canvas, nullptr, nullptr);
    QCOMPARE(result, HistoryStepResult::Unreadable);
    QCOMPARE(canvasFingerprint(canvas), after); // nothing was written
    // The undo call does not remove the step itself. The caller decides, here with
    // dropNewestUndoWithOlder below.
    QCOMPARE(h.undoCount(), 1);                 // still there, for the caller to drop
    QVERIFY(h.undoList().front()->damaged);
    QVERIFY(!QFileInfo::exists(path)); // its file was deleted and given back
    QCOMPARE(h.scratchBytes(), uint64_t(0));
    QCOMPARE(h.redoCount(), 0);
    // The file is already gone, so the answer now comes from the entry's damaged mark, and
    // repeating the undo stays harmless.
    QCOMPARE(h.undoTileStep(canvas, nullptr, nullptr), HistoryStepResult::Unreadable);
    // Older steps were recorded against states that can no longer be reached once this one fails,
    // so they go with it. Here it was the only step, hence 1.
    QCOMPARE(h.dropNewestUndoWithOlder(), 1);
    QVERIFY(h.earlierDiscarded());
    QCOMPARE(h.bytesInMemory(), uint64_t(0));
}

void TestHistory::scratchReaderRefusesCraftedFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<uint>("expectedCount");
    QTest::addColumn<bool>("accepted");
    // Writes the low byte first, so 0x7FFFFFFF becomes FF FF FF 7F, the byte order of the spill
    // file.
    auto u32 = [](uint32_t v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = char(v >> (8 * i));
        return b;
    };
    auto record = [&](int32_t x, int32_t y, bool present, bool compressed, uint32_t raw,
                      const QByteArray& data, uint32_t length) {
        // The length field is given separately from the data, so that a row can claim more bytes
        // than it holds.
        return u32(uint32_t(x)) + u32(uint32_t(y)) + QByteArray(1, char(present)) +
               QByteArray(1, char(compressed)) + u32(raw) + u32(length) + data;
    };
    const QByteArray ten(10, 'q');
    // The file is 4 + 18 + 10 + 18 = 50 bytes: the absent second tile has a header and no data.
    QTest::newRow("good") << u32(2) + record(1, 2, true, false, 0, ten, 10) +
                                 record(3, 4, false, false, 0, {}, 0)
                          << 2u << true;
    QTest::newRow("nonzero flag bytes count as true")
        << u32(1) + u32(0) + u32(0) + QByteArray(1, char(7)) + QByteArray(1, '\0') + u32(0) + u32(10) + ten
        << 1u << true;
    // The expected count agrees with the file here, so only a check against the file size can
    // refuse it: 268435456 headers of 18 bytes cannot fit in 32 bytes. Reserving memory for that
    // count first would be ruinous.
    QTest::newRow("count larger than the file holds")
        << u32(0x10000000) + record(1, 2, true, false, 0, ten, 10) << 0x10000000u << false;
    // The file is sound in itself; it is refused because the history remembers writing two
    // records.
    QTest::newRow("count differs from what was written")
        << u32(1) + record(1, 2, true, false, 0, ten, 10) << 2u << false;
    QTest::newRow("length past the end") << u32(1) + record(1, 2, true, false, 0, ten, 11) << 1u << false;
    QTest::newRow("length over the tile limit")
        << u32(1) + record(1, 2, true, false, 0, ten, 0x7FFFFFFF) << 1u << false;
    QTest::newRow("absent tile with bytes") << u32(1) + record(1, 2, false, false, 0, ten, 10) << 1u << false;
    QTest::newRow("compressed raw size over the limit")
        << u32(1) + record(1, 2, true, true, 0x7FFFFFFF, ten, 10) << 1u << false;
    QTest::newRow("compressed without raw size")
        << u32(1) + record(1, 2, true, true, 0, ten, 10) << 1u << false;
    // Only the record is cut, not the count: 4 + 12 bytes, which ends inside the 18-byte header.
    QTest::newRow("header cut short")
        << u32(1) + record(1, 2, true, false, 0, ten, 10).left(12) << 1u << false;
    QTest::newRow("no count") << QByteArray("ab") << 0u << false;
}

void TestHistory::scratchReaderRefusesCraftedFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(uint, expectedCount);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    const QString path = dir.filePath("crafted.tmp");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    std::vector<TileRecord> out;
    QString error;
    // The true size is passed here, so a refusal comes from the content and not from the size
    // check.
    const bool ok = historyscratch::read(path, expectedCount, uint64_t(bytes.size()), out, &error);
    QCOMPARE(ok, accepted);
    if (accepted) {
        QCOMPARE(out.size(), size_t(expectedCount));
        QVERIFY(out[0].present);
        QCOMPARE(out[0].data.size(), size_t(10));
    } else {
        // A refused file must leave no records behind, not even those read before the fault was
        // found.
        QVERIFY(out.empty());
        QVERIFY(!error.isEmpty());
    }
    // A size that differs from what the history noted is refused before anything is read.
    QVERIFY(!historyscratch::read(path, expectedCount, uint64_t(bytes.size()) + 1, out, &error));
}

// --- Push operations

void TestHistory::layerMovesMerge() {
    History h(1 << 20);
    h.push(tileStep("stroke", {10}));
    TiledCanvas canvas(64, 64, 64, kRgba8Format);
    // A shift of 0, 0 returns without a push, so it would not empty a redo list either.
    h.pushLayerMove(3, 0, 0, "Nudge Layer", true); // no move, no entry
    QCOMPARE(h.undoCount(), 1);
    QCOMPARE(h.undoTileStep(canvas, nullptr, nullptr), HistoryStepResult::Applied);
    h.pushLayerMove(3, 5, 0, "Nudge Layer", true); // a normal push: empties the redo list
    QCOMPARE(h.redoCount(), 0);
    const uint64_t pushes = h.pushCount();
    h.pushLayerMove(3, 0, 2, "Nudge Layer", true);
    QCOMPARE(h.undoCount(), 1);
    // 5, 0 and 0, 2 for the same layer add up to one entry of 5, 2, so a run of nudges is undone
    // in one step.
    QCOMPARE(h.undoTop()->dx, 5);
    QCOMPARE(h.undoTop()->dy, 2);
    QCOMPARE(h.pushCount(), pushes);               // a merge is not a push
    h.pushLayerMove(4, 1, 1, "Nudge Layer", true); // another target: its own entry
    QCOMPARE(h.undoCount(), 2);
    h.pushLayerMove(4, -1, -1, "Nudge Layer", true); // sums to nothing: the entry goes
    QCOMPARE(h.undoCount(), 1);
    // With the entry for target 4 gone, the one for target 3 is on top again and takes part in
    // merging: 5 - 5 and 2 - 2 leave nothing.
    h.pushLayerMove(3, -5, -2, "Nudge Layer", true);
    QCOMPARE(h.undoCount(), 0); // as it was before the first move
    QCOMPARE(h.bytesInMemory(), uint64_t(0));
    h.pushLayerMove(3, 1, 0, "Move Layer", false);
    // Both entries have to allow merging: the last argument is true here, but the entry on top was
    // pushed with false.
    h.pushLayerMove(3, 1, 0, "Move Layer", true); // the move tool's entry is not mergeable
    QCOMPARE(h.undoCount(), 2);
}

void TestHistory::pushOperationsFillTheirFields() {
    History h(1 << 20);
    h.setCompressionEnabled(false);
    // No mask bytes means there is nothing to restore, so no step is made despite the given size
    // of 10 by 10.
    h.pushSelectionChange("Select All", {}, 10, 10);
    QCOMPARE(h.undoCount(), 0);
    std::vector<uint8_t> sel(100, 7);
    h.pushSelectionChange("Select All", sel, 10, 10);
    QCOMPARE(h.undoTopKind(), 11u);
    QCOMPARE(h.undoTopTarget(), -1);
    QCOMPARE(h.undoTop()->selectionWidth, 10);
    QCOMPARE(h.undoTop()->tiles.size(), size_t(1));
    QCOMPARE(h.undoTop()->residentBytes, uint64_t(100));

    auto mask = std::make_shared<TiledCanvas>(128, 128, 64, kRgba8Format);
    paintTile(*mask, 0, 0, 1);
    paintTile(*mask, 1, 1, 2);
    // The mask has room for four tiles, but only the two painted ones exist and count: each is 64
    // * 64 * 4 = 16384 bytes.
    QCOMPARE(History::canvasTileBytes(mask.get()), uint64_t(2 * 16384));
    h.pushMaskChange("Add Mask", nullptr, 0x8002, nullptr, false, mask, true);
    QCOMPARE(h.undoTopKind(), 7u);
    QCOMPARE(h.undoTop()->maskBytes, uint64_t(2 * 16384));
    // 32768 mask bytes plus the fixed 256 make 33024.
    QCOMPARE(h.undoTop()->residentBytes, uint64_t(2 * 16384 + 256));
    h.pushMoveLayerMask(nullptr, nullptr, 4, mask, true, mask, false);
    QCOMPARE(h.undoTop()->label, std::string("Move Layer Mask"));
    // The same canvas is given as both masks and counted twice, 4 * 16384 = 65536: the charge goes
    // by argument and does not look for shared canvases.
    QCOMPARE(h.undoTop()->maskBytes, uint64_t(4 * 16384));

    LayerProperties before, after;
    after.blendMode = BlendMode::Multiply;
    h.pushLayerProperties("Blend Mode", nullptr, 1, before, after);
    QCOMPARE(h.undoTopKind(), 6u);
    QVERIFY(h.undoTop()->propsAfter == after);

    auto resize = std::make_unique<HistoryEntry>();
    resize->oldWidth = 10;
    resize->savedBytes = 1000;
    // The entry is made without a kind; the push fills in the kind and the target, and the charge
    // becomes 1000 + 256.
    h.pushResizeStep(std::move(resize));
    QCOMPARE(h.undoTopKind(), 12u);
    QCOMPARE(h.undoTopTarget(), -1);
    QCOMPARE(h.undoTop()->residentBytes, uint64_t(1256));
}

// --- Worker

void TestHistory::workerCompressesInBackground() {
    History h(1ull << 30);
    // The thread is started by the first push that has something to compress, so a history that is
    // never used costs no thread.
    QVERIFY(!h.workerStarted());
    auto e = std::make_unique<HistoryEntry>();
    for (int i = 0; i < 16; ++i) {
        TileRecord r;
        r.key = TileKey{i, 0};
        r.present = true;
        r.data = px(softBytes(65536, uint32_t(i)));
        e->tiles.push_back(std::move(r));
    }
    // Stays valid after the push, since moving the owning pointer does not move the entry.
    HistoryEntry* raw = e.get();
    h.push(std::move(e));
    QVERIFY(h.workerStarted());
    QCOMPARE(h.bytesInMemory(), uint64_t(16 * 65536)); // charged raw until the next check
    // On return the entry is out of the queue and every record is packed, whichever thread did the
    // work, so the records can be read without a race.
    h.takeFromCompressionQueue(raw);
    QVERIFY(!raw->queued);
    for (const TileRecord& r : raw->tiles)
        QVERIFY(r.compressed);
    // Finished compression does not change the total by itself; this check measures the entry
    // again and brings the total down.
    h.enforceBudget();
    QVERIFY(h.bytesInMemory() < uint64_t(16 * 65536) / 4);
    QCOMPARE(h.bytesInMemory(), sumOfCharges(h));
    // Compression off: nothing is queued.
    h.setCompressionEnabled(false);
    h.push(tileStep("raw", {1000}));
    QVERIFY(!h.undoList().back()->queued);
    QVERIFY(!h.undoList().back()->tiles[0].compressed);
}

void TestHistory::clearWhileCompressionInFlight() {
    for (int round = 0; round < 20; ++round) {
        History h(1ull << 30);
        for (int i = 0; i < 6; ++i) {
            auto e = std::make_unique<HistoryEntry>();
            for (int t = 0; t < 8; ++t) {
                TileRecord r;
                r.key = TileKey{t, i};
                r.present = true;
                r.data = px(softBytes(65536, uint32_t(t + i)));
                e->tiles.push_back(std::move(r));
            }
            h.push(std::move(e));
        }
        // Odd rounds give the worker a chance to start, even rounds clear at once, so over 20
        // rounds the clear meets it at different points.
        if (round % 2)
            std::this_thread::yield();
        h.clear();
        QCOMPARE(h.undoCount(), 0);
        // Entries still in the worker's hands at the clear must not come back into the total when
        // their compression ends.
        QCOMPARE(h.bytesInMemory(), uint64_t(0));
        QVERIFY(h.earlierDiscarded());
        // Still usable afterwards.
        h.push(tileStep("after", {4096}));
        QCOMPARE(h.undoCount(), 1);
    }
}

void TestHistory::destroyWithQueuedJobs() {
    for (int round = 0; round < 20; ++round) {
        // Held by pointer so that the destructor runs at a chosen point, while most of the 8
        // entries are probably still waiting.
        auto h = std::make_unique<History>(1ull << 30);
        for (int i = 0; i < 8; ++i) {
            auto e = std::make_unique<HistoryEntry>();
            for (int t = 0; t < 4; ++t) {
                TileRecord r;
                r.key = TileKey{t, i};
                r.present = true;
                r.data = px(softBytes(65536, uint32_t(t * i)));
                e->tiles.push_back(std::move(r));
            }
            h->push(std::move(e));
        }
        h.reset(); // must neither hang nor touch freed entries
    }
}

void TestHistory::settingsAppliedInOrder() {
    ScopedSettingsStore store;
    QTemporaryDir dir;
    AppSettings& s = AppSettings::instance();
    s.setUndoCompression(false);
    s.setHistoryScratchDirectory(dir.path());
    s.setHistoryScratchMaxGB(3);
    s.setHistoryScratchEnabled(true);
    s.setUndoMemoryBudgetMB(64);
    const HistorySettings hs = HistorySettings::fromAppSettings();
    QCOMPARE(hs.compressionEnabled, false);
    QCOMPARE(hs.scratchFolder, dir.path());
    // The settings count in GB and MB, the history in bytes: shifting 3 by 30 gives 3221225472,
    // and 64 by 20 gives 67108864.
    QCOMPARE(hs.scratchMax, uint64_t(3) << 30);
    QCOMPARE(hs.scratchEnabled, true);
    QCOMPARE(hs.budget, uint64_t(64) << 20);

    History h; // a new document's history starts at 512 MiB
    QCOMPARE(h.budget(), uint64_t(536870912));
    QVERIFY(h.compressionEnabled());
    QVERIFY(!h.scratchEnabled());
    QCOMPARE(h.scratchMax(), uint64_t(8589934592ull));
    // Set by hand before the pushes, so that the sizes stay exact and no entry is queued when the
    // settings arrive.
    h.setCompressionEnabled(false);
    // Three steps of 30 MiB fit in the starting budget of 512 MiB, so nothing is spilled until the
    // settings are applied.
    for (int i = 0; i < 3; ++i)
        h.push(tileStep("s", std::vector<size_t>(30, size_t(1) << 20)));
    h.applySettings(hs);
    // 90 MiB over a 64 MiB budget: spilled (the folder was set before spilling went on).
    QCOMPARE(h.undoCount(), 3);
    QVERIFY(h.undoList()[0]->spilled);
    // Spilling the oldest step leaves 60 MiB, under 64, so one file is enough. If the budget had
    // been lowered before spilling was on, that step would have been evicted instead.
    QCOMPARE(filesIn(dir.path()).size(), 1);
}

QTEST_GUILESS_MAIN(TestHistory)
#include "test_history.moc"
