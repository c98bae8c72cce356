/*
 * Runs edits that change the layers, their masks or their filters through undo, redo and undo
 * again, and checks that the document returns to the same state each time. A test makes the change
 * itself and then pushes the entry describing it, so the history is told of an edit already done.
 * UndoController finds the document through the window and, through it, the history, the layer
 * stack and the filter store. The structure rows share one test body, which compares hashes of the
 * stack taken before and after the command.
 */
#include "document/history/history.h"

#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/history/undo_controller.h"
#include "document/history/history_test_helpers.h"

#include <QtTest>

#include <functional>
#include <map>

using namespace vesk;
using namespace vesk::test;

namespace {

// Names, kinds, pixels and masks of every layer, and the active index.
QByteArray stackFingerprint(const LayerStack& stack) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::number(stack.activeIndex));
    for (const LayerPtr& layer : stack.layers) {
        hash.addData(QByteArray::fromStdString(layer->name));
        hash.addData(QByteArray::number(int(layer->kind)));
        hash.addData(canvasFingerprint(*layer->pixels));
        // A layer without a mask adds a fixed text, so losing or gaining a mask changes the hash
        // even when the pixels stay the same. Layer addresses are not hashed, so a restored copy
        // of a layer counts as equal.
        hash.addData(layer->mask ? canvasFingerprint(*layer->mask) : QByteArray("no mask"));
    }
    return hash.result();
}

// A stack filter as the filters subsystem would keep it: here just a count of filters.
struct CountedFilters : HistoryFilterStack::Content {
    int32_t n = 0;
    explicit CountedFilters(int32_t count) : n(count) {}
    std::unique_ptr<Content> clone() const override { return std::make_unique<CountedFilters>(n); }
    int32_t filterCount() const override { return n; }
};

HistoryFilterStack filters(int32_t n) {
    return HistoryFilterStack(std::make_unique<CountedFilters>(n));
}

struct FilterStore : HistoryFilterStacks {
    // Keyed by layer address, so a layer restored as a new object has no filters until a stack is
    // set for it again. An empty stack erases the key instead of storing zero.
    std::map<const Layer*, int32_t> counts;
    void setStack(const Layer* layer, HistoryFilterStack stack) override {
        if (stack.empty())
            counts.erase(layer);
        else
            counts[layer] = stack.size();
    }
};

class StackDocument : public UndoDocument {
public:
    History hist{1ull << 30};
    LayerStack stack{256, 256, 64, kRgba8Format};
    FilterStore store;
    History& history() override { return hist; }
    TiledCanvas* editTarget(int32_t code) override {
        // The code is a layer index with one bit marking the mask, so that bit is cleared before
        // the index is checked. The result is null for an index outside the stack and for the mask
        // of a layer that has none.
        const int32_t index = code & ~kEditTargetMaskBit;
        if (!stack.contains(index))
            return nullptr;
        Layer& layer = *stack.layerAt(index);
        return (code & kEditTargetMaskBit) ? layer.mask.get() : layer.pixels.get();
    }
    LayerStack* layerStack() override { return &stack; }
    HistoryFilterStacks* filterStacks() override { return &store; }
};

class Window : public UndoWindow {
public:
    UndoDocument* doc = nullptr;
    UndoDocument* currentDocument() override { return doc; }
};

using Command = std::function<void(StackDocument&)>;

} // namespace

// QTest carries column values as metatypes, so the function type has to be registered before
// addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(Command)

class TestHistoryStructure : public QObject {
    Q_OBJECT

private slots:
    void undoRedoUndoOfEveryStructureOp_data();
    void undoRedoUndoOfEveryStructureOp();
    void removedLayerGetsItsFiltersBack();
    void applyMaskStepRoundTrip();
    void filterStepSwapsStacks();
};

void TestHistoryStructure::undoRedoUndoOfEveryStructureOp_data() {
    QTest::addColumn<Command>("command");
    QTest::newRow("insert") << Command([](StackDocument& d) {
        // Read before the insertion, which may move the active index.
        const int32_t before = d.stack.activeIndex;
        LayerPtr layer = d.stack.insertLayer(2, "New");
        paintTile(*layer->pixels, 1, 1, 77);
        // The copy is taken after painting, so redo has to bring back the painted tile as well as
        // the layer.
        d.hist.pushLayerInsert("New Layer", 2, layer->duplicate(), before, 2);
    });
    QTest::newRow("remove") << Command([](StackDocument& d) {
        // This reference keeps the layer alive once the stack lets go of it, so it can still be
        // handed to the history.
        LayerPtr layer = d.stack.layerAt(1);
        d.stack.removeAt(1);
        d.hist.pushRemoveLayer("Delete Layer", 1, layer, 3, d.stack.activeIndex, {});
    });
    QTest::newRow("move block") << Command([](StackDocument& d) {
        d.stack.reorderBlock(0, 2, 2);
        // This entry is filled in field by field: a block of two layers starting at index 0 goes
        // to index 2.
        auto e = std::make_unique<HistoryEntry>();
        e->kind = HistoryEntryKind::Structure;
        e->structureOp = StructureOp::MoveBlock;
        e->label = "Reorder Layer";
        e->index = 0;
        e->blockCount = 2;
        e->index2 = 2;
        e->activeBefore = 3;
        e->activeAfter = d.stack.activeIndex;
        d.hist.push(std::move(e));
    });
    QTest::newRow("merge down") << Command([](StackDocument& d) {
        // Both layers are copied before the merge, so the entry holds them as they were and undo
        // can split them again.
        LayerPtr upper = d.stack.layerAt(2)->duplicate();
        LayerPtr lower = d.stack.layerAt(1)->duplicate();
        // A failed QVERIFY returns from this lambda only; the test that called it carries on with
        // its comparisons.
        QVERIFY(d.stack.mergeDown(2));
        d.hist.pushMergeDown("Merge Down", 2, upper, lower, 3, d.stack.activeIndex, {}, {});
    });
    QTest::newRow("group") << Command([](StackDocument& d) {
        const int32_t folder = d.stack.groupLayers(1, 2, "");
        QVERIFY(folder >= 0);
        d.hist.pushGroupLayers("Group Layers", 1, folder, d.stack.layerAt(1)->duplicate(),
                               d.stack.layerAt(folder)->duplicate(), 3, d.stack.activeIndex);
    });
    QTest::newRow("remove block") << Command([](StackDocument& d) {
        // The range is half-open, so it takes layers 1 and 2. They are collected before eraseRange
        // drops them from the stack.
        std::vector<LayerPtr> removed(d.stack.layers.begin() + 1, d.stack.layers.begin() + 3);
        d.stack.eraseRange(1, 2);
        // The filter list runs parallel to the removed layers: two filters for the first, none for
        // the second.
        d.hist.pushRemoveLayers("Delete Group", 1, removed, {filters(2), {}}, 3, d.stack.activeIndex);
    });
    QTest::newRow("duplicate block") << Command([](StackDocument& d) {
        std::vector<LayerPtr> copies = d.stack.duplicateBlock(0, 2);
        d.stack.insertLayers(2, copies);
        d.hist.pushDuplicateLayers("Duplicate Layers", 2, copies, 3, 3);
    });
    QTest::newRow("several moves") << Command([](StackDocument& d) {
        // The second move's indices refer to the order the first one leaves, so undoing them means
        // going from the last to the first.
        std::vector<LayerBlockMove> moves{{0, 1, 3}, {1, 2, 0}};
        for (const auto& m : moves)
            d.stack.reorderBlock(m.from, m.count, m.to);
        d.hist.pushReorder("Reverse Layer Order", moves, 3, d.stack.activeIndex);
    });
    QTest::newRow("merge selected") << Command([](StackDocument& d) {
        // The two layers are not neighbours, so undo has to put each back at its own index. Copies
        // and filter stacks follow the order of this list.
        std::vector<int32_t> indices{0, 2};
        std::vector<LayerPtr> merged{d.stack.layerAt(0)->duplicate(), d.stack.layerAt(2)->duplicate()};
        const int32_t at = d.stack.mergeSelected(indices);
        QVERIFY(at >= 0);
        d.hist.pushMergeSelected("Merge Layers", at, indices, merged, {{}, filters(1)},
                                 d.stack.layerAt(at)->duplicate(), 3, at);
    });
}

void TestHistoryStructure::undoRedoUndoOfEveryStructureOp() {
    QFETCH(Command, command);
    StackDocument doc;
    Window window;
    window.doc = &doc;
    UndoController undo(window);
    // Each layer gets its own tile and seed: layer 0 paints tile (0, 0) with 10, layer 3 paints
    // tile (1, 1) with 13. Any swap of layers therefore shows in the hash.
    for (int i = 0; i < 4; ++i) {
        LayerPtr layer = doc.stack.addLayer("");
        paintTile(*layer->pixels, i % 2, i / 2, uint32_t(10 + i));
    }
    // The rows pass 3 as the active index before their edit, so this value and theirs must agree.
    doc.stack.setActiveIndex(3);
    const QByteArray before = stackFingerprint(doc.stack);
    command(doc);
    const QByteArray after = stackFingerprint(doc.stack);
    // Without this check a command that did nothing would pass the whole round trip.
    QVERIFY(before != after);
    QCOMPARE(doc.hist.undoTopKind(), 5u);
    undo.onUndo();
    QCOMPARE(stackFingerprint(doc.stack), before);
    undo.onRedo();
    QCOMPARE(stackFingerprint(doc.stack), after);
    // The second undo starts from what redo built, so it fails if redo leaves the entry or the
    // stack in a state that cannot be undone.
    undo.onUndo();
    QCOMPARE(stackFingerprint(doc.stack), before);
    QCOMPARE(doc.hist.redoCount(), 1);
}

void TestHistoryStructure::removedLayerGetsItsFiltersBack() {
    StackDocument doc;
    Window window;
    window.doc = &doc;
    UndoController undo(window);
    doc.stack.addLayer("");
    LayerPtr layer = doc.stack.addLayer("");
    doc.store.counts[layer.get()] = 3;
    doc.stack.removeAt(1);
    doc.hist.pushRemoveLayer("Delete Layer", 1, layer, 1, 0, filters(3));
    // Empty canvases: 1024 for each of the three stored filters and 1024 for the step.
    QCOMPARE(doc.hist.undoTop()->residentBytes, uint64_t(1024 * 4));
    undo.onUndo();
    const Layer* restored = doc.stack.layerAt(1).get();
    QVERIFY(restored != layer.get()); // a fresh copy
    // The filters are found under the new layer's address, so undo has set them again for the
    // copy.
    QCOMPARE(doc.store.counts[restored], 3);
    undo.onRedo();
    // Uses count because operator[] would add the key it is looking for.
    QVERIFY(!doc.store.counts.count(restored)); // the removed layer's stack goes with it
}

void TestHistoryStructure::applyMaskStepRoundTrip() {
    StackDocument doc;
    Window window;
    window.doc = &doc;
    UndoController undo(window);
    doc.stack.addLayer("");
    LayerPtr layer = doc.stack.layerAt(0);
    paintTile(*layer->pixels, 0, 0, 3);
    layer->ensureMask();
    paintTile(*layer->mask, 0, 0, 4);
    const QByteArray before = stackFingerprint(doc.stack);
    // Apply the mask: record the pixels, change them, drop the mask.
    auto e = captureStep("Apply Layer Mask", 0, *layer->pixels, {TileKey{0, 0}});
    // The captured tile step becomes a mask step here: it keeps the old pixels and also carries
    // the layer and its old mask.
    e->kind = HistoryEntryKind::MaskApplied;
    e->layer = layer;
    // Must come before dropMask, after which there is no mask left to record.
    e->maskBefore = layer->snapshotMask();
    e->editMaskBefore = layer->editMask;
    e->maskBytes = History::canvasTileBytes(e->maskBefore.get());
    paintTile(*layer->pixels, 0, 0, 9);
    layer->dropMask();
    doc.hist.push(std::move(e));
    const QByteArray after = stackFingerprint(doc.stack);
    undo.onUndo();
    QCOMPARE(stackFingerprint(doc.stack), before);
    QVERIFY(layer->mask);
    undo.onRedo();
    QCOMPARE(stackFingerprint(doc.stack), after);
    QVERIFY(!layer->mask);
    undo.onUndo();
    QCOMPARE(stackFingerprint(doc.stack), before);
}

void TestHistoryStructure::filterStepSwapsStacks() {
    StackDocument doc;
    Window window;
    window.doc = &doc;
    UndoController undo(window);
    LayerPtr layer = doc.stack.addLayer("");
    doc.store.counts[layer.get()] = 2;
    doc.hist.pushFilterChange("Add Filter", layer, 0, filters(1), filters(2));
    // 1024 for each filter on both sides of the change: one before and two after.
    QCOMPARE(doc.hist.undoTop()->residentBytes, uint64_t(3 * 1024));
    undo.onUndo();
    QCOMPARE(doc.store.counts[layer.get()], 1);
    undo.onRedo();
    QCOMPARE(doc.store.counts[layer.get()], 2);
    undo.onUndo();
    QCOMPARE(doc.store.counts[layer.get()], 1);
    QCOMPARE(doc.hist.redoLabels(), QStringList{"Add Filter"});
}

QTEST_GUILESS_MAIN(TestHistoryStructure)
#include "test_history_structure.moc"
