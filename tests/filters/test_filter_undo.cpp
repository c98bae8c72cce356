// Undo and redo of filter steps through the undo commands, with the window's filter stacks
// handed to them: each step gives back the whole stack with its values and flags, and the
// steps hold deep copies that later edits of the live filters never reach.
#include "document/document.h"
#include "document/history/document_undo.h"
#include "document/history/history.h"
#include "document/layers/layer_stack.h"
#include "document/history/undo_controller.h"
#include "filters/filter.h"
#include "filters/layer_filter_history.h"
#include "filters/layer_filter_stacks.h"
#include "support/test_settings.h"

#include <QtTest>

#include <memory>

using namespace vesk;
using namespace vesk::test;

namespace {

// Finds the registry entry whose id matches exactly and lets it create a new filter with its
// default values. An unknown id gives null, so a misspelt id in a test reaches stacks.add as a
// null filter.
std::unique_ptr<Filter> makeFilter(const QString& id) {
    for (const FilterEntry& entry : kernelFilterRegistry())
        if (entry.id == id)
            return entry.create();
    return nullptr;
}

// Stands in for the real window so UndoController can run without any UI. It holds the document by
// reference, so the document must outlive it.
class OneDocumentWindow final : public UndoWindow {
public:
    explicit OneDocumentWindow(Document& doc) : doc_(doc) {}
    UndoDocument* currentDocument() override { return &doc_.undoTarget(); }
    void rebuildFilterPanel() override { ++panelRebuilds; }
    // Counts rebuild requests, so the test can check that each undo and redo asks for one.
    int panelRebuilds = 0;

private:
    Document& doc_;
};

// "id v1,v2 on|off" per entry, in stack order.
QString describe(const LayerFilterStacks& stacks, const Layer* layer) {
    QStringList entries;
    for (int32_t i = 0; i < stacks.count(layer); ++i) {
        const Filter* f = stacks.filterAt(layer, i);
        QStringList values;
        // QString::number prints the short form, so 7.5f reads "7.5" and 1.0f reads "1", which the
        // literal strings below depend on.
        for (const FilterParam& p : f->parameters())
            values << QString::number(double(p.value));
        entries
            << QString("%1 %2 %3").arg(f->id(), values.join(','), stacks.isEnabled(layer, i) ? "on" : "off");
    }
    // A layer without filters gives an empty string.
    return entries.join(" | ");
}

} // namespace

class TestFilterUndo : public QObject {
    Q_OBJECT

private slots:
    void stepsComeBackWithValuesAndFlags() {
        ScopedSettingsStore settings;
        Document doc(64, 48, 64, 0, CanvasShape::Rectangle);
        doc.layers->addLayer("Top");
        const LayerPtr layer = doc.layers->layerAt(1);
        const LayerPtr other = doc.layers->layerAt(0);
        LayerFilterStacks stacks;
        stacks.add(other.get(), makeFilter("mosaic"));
        OneDocumentWindow window(doc);
        UndoController undo(window);
        // The adapter works on the same stacks object the test edits, so the effect of undo and
        // redo can be read straight from stacks.
        undo.setFilterStacks(std::make_unique<LayerFilterHistoryStacks>(stacks));

        // Index 0 is the empty stack and index n the text after step n, so five steps leave six
        // states.
        QStringList states{describe(stacks, layer.get())};
        auto step = [&](const char* label, const std::function<void()>& change) {
            // Must be taken before change() runs, since the change edits the live stack in place.
            HistoryFilterStack before = historyFilterStackOf(stacks, layer.get());
            change();
            doc.history->pushFilterChange(label, layer, 1, std::move(before),
                                          historyFilterStackOf(stacks, layer.get()));
            states << describe(stacks, layer.get());
        };
        step("Add Filter", [&] { stacks.add(layer.get(), makeFilter("blur")); });
        step("Add Filter", [&] { stacks.add(layer.get(), makeFilter("sharpen")); });
        step("Filter Settings", [&] { stacks.filterAt(layer.get(), 0)->setParameter(0, 7.5f); });
        step("Disable Filter", [&] { stacks.setEnabled(layer.get(), 1, false); });
        step("Remove Filter", [&] { stacks.remove(layer.get(), 0); });
        // Removing blur at index 0 moves sharpen from 1 to 0, and its off flag has to move with
        // it.
        QCOMPARE(states.last(), QString("sharpen 1,1 off"));
        QCOMPARE(states[3], QString("blur 7.5 on | sharpen 1,1 on"));

        // A live edit after the last step reaches no stored step.
        stacks.filterAt(layer.get(), 0)->setParameter(0, 3.0f);
        stacks.setEnabled(layer.get(), 0, true);

        // The last state is the current one, so undo starts at size - 2: with six states, i runs
        // from 4 down to 0.
        for (int i = int(states.size()) - 2; i >= 0; --i) {
            undo.onUndo();
            QCOMPARE(describe(stacks, layer.get()), states[i]);
        }
        QCOMPARE(stacks.count(layer.get()), 0);
        for (int i = 1; i < int(states.size()); ++i) {
            undo.onRedo();
            QCOMPARE(describe(stacks, layer.get()), states[i]);
            // Editing what a step put back changes none of the steps either.
            if (stacks.count(layer.get()) > 0)
                stacks.filterAt(layer.get(), 0)->setParameter(0, 0.25f);
        }
        // The loop left 0.25 in the live sharpen filter; this undo must still give the stored
        // "blur 7.5 on | sharpen 1,1 off".
        undo.onUndo();
        QCOMPARE(describe(stacks, layer.get()), states[states.size() - 2]);
        // Five undos, five redos and the last undo make 2 * 5 + 1 = 11 rebuilds.
        QCOMPARE(window.panelRebuilds, 2 * (int(states.size()) - 1) + 1);
        // The other layer's stack must come through all the steps unchanged.
        QCOMPARE(describe(stacks, other.get()), QString("mosaic 16,0,0 on"));
    }

    // Copies of a stored stack are deep: each copy clones its filters again.
    void storedStacksAreDeepCopies() {
        Layer layer("L", 32, 32, 32, 0);
        LayerFilterStacks stacks;
        stacks.add(&layer, makeFilter("median"));
        stacks.add(&layer, makeFilter("blur"));
        stacks.setEnabled(&layer, 1, false);
        const HistoryFilterStack stored = historyFilterStackOf(stacks, &layer);
        QCOMPARE(stored.size(), 2);
        const HistoryFilterStack copy = stored;
        // content() returns a base pointer, so the cast relies on historyFilterStackOf having
        // stored a LayerFilterHistoryContent. Both pointers are borrowed from stored and copy.
        const auto* a = static_cast<const LayerFilterHistoryContent*>(stored.content());
        const auto* b = static_cast<const LayerFilterHistoryContent*>(copy.content());
        QVERIFY(a->entries()[0].filter.get() != b->entries()[0].filter.get());
        QVERIFY(a->entries()[0].filter.get() != stacks.filterAt(&layer, 0));
        QVERIFY(!b->entries()[1].enabled);
        stacks.filterAt(&layer, 0)->setParameter(0, 9.0f);
        // The live median filter now holds 9, while the stored one keeps its default 2.
        QCOMPARE(a->entries()[0].filter->parameters()[0].value, 2.0f);

        // Putting a stack back installs clones; an empty one removes the layer's stack.
        LayerFilterHistoryStacks history(stacks);
        history.setStack(&layer, stored);
        // The 9 set on the live filter is gone, because setStack replaces the whole stack instead
        // of merging into it.
        QCOMPARE(describe(stacks, &layer), QString("median 2,1,0 on | blur 2.5 off"));
        QVERIFY(stacks.filterAt(&layer, 0) != a->entries()[0].filter.get());
        history.setStack(&layer, HistoryFilterStack());
        QVERIFY(!stacks.stackOf(&layer));
        QVERIFY(historyFilterStackOf(stacks, &layer).empty());
        // A layer without a stack is stored with null content, so content() needs a check before
        // it is cast and read.
        QVERIFY(!historyFilterStackOf(stacks, &layer).content());
    }
};

QTEST_MAIN(TestFilterUndo)
#include "test_filter_undo.moc"
