// The layer commands over small stacks: each command's step, undone and redone through the
// undo controller, then the frame, the structure commands' rules and the mended faults.
#include "layer_commands_fixture.h"

#include "core/compositing.h"
#include "document/document_stats.h"
#include "filters/filter.h"

#include <QFloat16>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <map>

using namespace vesk;
using namespace vesk::test;

// targets_data() puts std::vector<int> values into test columns and targets() fetches them back;
// both go through Qt's meta-type system, which has to know the type.
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

using Command = std::function<void(LayerCommands&, Document&)>;

// Data rows carry a command's name as text, and the tests look the call up here. The table is
// built on the first call and shared after that. at() throws on a name that is not a key, so a new
// row needs its entry here first. The fixed indices belong to the two fixture stacks: 2 is the
// active layer in either, and 4 is the folder in groupedLayers().
const std::map<QString, Command>& commandTable() {
    static const std::map<QString, Command> table = {
        {"new", [](LayerCommands& c, Document&) { c.onAddLayer(); }},
        {"delete", [](LayerCommands& c, Document&) { c.onRemoveLayer(); }},
        {"duplicate", [](LayerCommands& c, Document&) { c.onDuplicateLayer(); }},
        {"group", [](LayerCommands& c, Document&) { c.onGroupLayers(); }},
        {"ungroup", [](LayerCommands& c, Document&) { c.onUngroupLayers(); }},
        {"mergeDown", [](LayerCommands& c, Document&) { c.onMergeDown(); }},
        {"mergeToBottom", [](LayerCommands& c, Document&) { c.onMergeSelectedOrToBottom(); }},
        {"stamp", [](LayerCommands& c, Document&) { c.onMergeAllToNewLayer(); }},
        {"reorder", [](LayerCommands& c, Document&) { c.onLayerMultiReorder({0}, 3); }},
        {"reverse", [](LayerCommands& c, Document&) { c.onLayerReverseOrder({}, -1); }},
        {"flipH", [](LayerCommands& c, Document&) { c.onFlipLayer(2, true); }},
        {"flipV", [](LayerCommands& c, Document&) { c.onFlipLayer(2, false); }},
        {"erase", [](LayerCommands& c, Document&) { c.onEraseLayer(2); }},
        {"clear", [](LayerCommands& c, Document&) { c.onClearLayer(); }},
        {"alphaLock", [](LayerCommands& c, Document&) { c.onToggleActiveLayerAlphaLock(); }},
        {"clip", [](LayerCommands& c, Document&) { c.onToggleClippingMask(); }},
        {"rename", [](LayerCommands& c, Document&) { c.onRenameLayer(2, QStringLiteral("Sky")); }},
        {"hide", [](LayerCommands& c, Document&) { c.onLayerVisibilityChanged(2, false); }},
        {"lock", [](LayerCommands& c, Document&) { c.onLayerLockChanged(2, true); }},
        {"multiply", [](LayerCommands& c, Document&) { c.onSetBlendMode(BlendMode::Multiply); }},
        {"groupBlending", [](LayerCommands& c, Document&) { c.onToggleGroupBlending(4); }},
        {"deleteGroup", [](LayerCommands& c, Document&) { c.onRemoveLayer(); }},
        {"duplicateGroup", [](LayerCommands& c, Document&) { c.onDuplicateLayer(); }},
        {"deleteMask", [](LayerCommands& c, Document&) { c.deleteLayerMask(); }},
    };
    return table;
}

} // namespace

// QtTest runs the private slots as tests, and a slot ending in _data fills the rows for the slot
// of the same name. Each test builds its own CommandBench, so no document, message or undo step
// passes from one test to the next.
class TestLayerCommands : public QObject {
    Q_OBJECT

private slots:
    void commandSteps_data();
    void commandSteps();

    void targets_data();
    void targets();
    void refusals_data();
    void refusals();
    void challengeStops_data();
    void challengeStops();

    void newLayerGoesInsideActiveGroup();
    void newLayerHueBlendingSetting();
    void deletingOnlyLayerClearsIt();
    void deletingAllContainingGroupKeepsLayers();
    void activeAfterDeletion_data();
    void activeAfterDeletion();
    void duplicateUnlocksCopy();
    void layerViaCopyScalesAlpha();
    void layerViaCopyHalfFloat();

    void groupSeparatedLayersGathers();
    void ungroupNestedDissolvesInnermost();
    void mergeDownMultiplyHalf();
    void mergeDownHiddenAndClipped();
    void groupBoundaryMessage_data();
    void groupBoundaryMessage();

    void reorderBlocksOntoLayer();
    void reverseSomeLayers();
    void renameToSameTextRecordsNothing();
    void normalOnPassThroughGroup();
    void previewsThenChoiceOneStep();

    void clearSelectionBytes_data();
    void clearSelectionBytes();
    void clearMaskPaintsBlack();
    void alphaLockMessages();
    void flipTwiceRestores_data();
    void flipTwiceRestores();
    void eraseEmptyLayerNoStep();
    void deleteMaskUndoRestoresEditing();

    void opacityDragAcrossDocumentSwitch_data();
    void opacityDragAcrossDocumentSwitch();
    void opacityDragCoalesces();
    void hueBlendPendingBeforeInsert();
    void ungroupUndoGivesFiltersBack();
    void menuState();
};

// --- One step per command, undone and redone

void TestLayerCommands::commandSteps_data() {
    // Picks the fixture: groupedLayers() when true, fiveLayers() when false.
    QTest::addColumn<bool>("grouped");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("label");
    // The expected dumpStack() text, bottom layer first. A group runs from its </group> marker up
    // to its folder in square brackets, "@n" is the active index, and parentheses hold properties
    // that differ from the plain state, such as (hidden) or (iso).
    QTest::addColumn<QString>("after");
    // Whether hashPixels() must differ afterwards. Rows that move, rename or hide layers expect
    // the same hash, so the hash must not depend on stack order or properties. A new empty layer
    // leaves it equal too.
    QTest::addColumn<bool>("pixelsChange");

    // The new layer goes directly above the active one: active index 2 gives a layer at 3, which
    // becomes active.
    QTest::newRow("new layer") << false << "new" << "New Layer" << "L0 | L1 | L2 | Layer 1 | L3 | L4 @3" << false;
    QTest::newRow("delete") << false << "delete" << "Delete Layer" << "L0 | L1 | L3 | L4 @2" << true;
    QTest::newRow("duplicate") << false << "duplicate" << "Duplicate Layer" << "L0 | L1 | L2 | L2 copy | L3 | L4 @3"
                               << true;
    QTest::newRow("group") << false << "group" << "Group Layers" << "L0 | L1 | </group> | L2 | [Group 1] | L3 | L4 @4"
                           << false;
    // Merging down keeps the lower layer's name and place, so L2 goes into L1 at index 1. Merging
    // to the bottom, in the next row, keeps the active layer's name instead: L0, L1 and L2 become
    // one layer called L2 at index 0.
    QTest::newRow("merge down") << false << "mergeDown" << "Merge Down" << "L0 | L1 | L3 | L4 @1" << true;
    QTest::newRow("merge to bottom") << false << "mergeToBottom" << "Merge Down to Bottom" << "L2 | L3 | L4 @0"
                                     << true;
    // Stamping leaves the five sources in place and puts the merged result on top, at index 5.
    QTest::newRow("stamp visible") << false << "stamp" << "Stamp Visible" << "L0 | L1 | L2 | L3 | L4 | Merged @5"
                                   << true;
    // Row 0 dropped onto row 3 lands directly above L3. The active layer is still L2, whose index
    // falls from 2 to 1 because L0 left from below it.
    QTest::newRow("reorder") << false << "reorder" << "Reorder Layers" << "L1 | L2 | L3 | L0 | L4 @1" << false;
    QTest::newRow("reverse") << false << "reverse" << "Reverse Layer Order" << "L4 | L3 | L2 | L1 | L0 @2" << false;
    QTest::newRow("flip horizontal") << false << "flipH" << "Flip Layer Horizontal" << "L0 | L1 | L2 | L3 | L4 @2"
                                     << true;
    QTest::newRow("flip vertical") << false << "flipV" << "Flip Layer Vertical" << "L0 | L1 | L2 | L3 | L4 @2"
                                   << true;
    QTest::newRow("erase") << false << "erase" << "Erase Layer" << "L0 | L1 | L2 | L3 | L4 @2" << true;
    QTest::newRow("clear") << false << "clear" << "Clear Layer" << "L0 | L1 | L2 | L3 | L4 @2" << true;
    QTest::newRow("alpha lock") << false << "alphaLock" << "Lock Transparency"
                                << "L0 | L1 | L2(alpha) | L3 | L4 @2" << false;
    QTest::newRow("clipping") << false << "clip" << "Clipping Mask" << "L0 | L1 | L2(clip) | L3 | L4 @2" << false;
    QTest::newRow("rename") << false << "rename" << "Rename Layer" << "L0 | L1 | Sky | L3 | L4 @2" << false;
    QTest::newRow("hide") << false << "hide" << "Hide Layer" << "L0 | L1 | L2(hidden) | L3 | L4 @2" << false;
    QTest::newRow("lock") << false << "lock" << "Lock Layer" << "L0 | L1 | L2(locked) | L3 | L4 @2" << false;
    QTest::newRow("blend mode") << false << "multiply" << "Blend Mode"
                                << QStringLiteral("L0 | L1 | L2(mode=%1) | L3 | L4 @2").arg(int(BlendMode::Multiply))
                                << false;
    QTest::newRow("delete mask") << false << "deleteMask" << "Delete Mask" << "L0 | L1 | L2 | L3 | L4 @2" << true;
    QTest::newRow("ungroup") << true << "ungroup" << "Ungroup Layers" << "L0 | L1 | L2 | L3 @2" << false;
    // The folder takes its contents with it: entries 1 to 4 go, and L3 drops from index 5 to 1.
    QTest::newRow("delete group") << true << "deleteGroup" << "Delete Group" << "L0 | L3 @1" << true;
    // The four entries of the group are copied above the original, at 5 to 8. The folder's name
    // alone gets "copy"; the layers inside keep theirs. The new folder at 8 becomes active.
    QTest::newRow("duplicate group") << true << "duplicateGroup" << "Duplicate Group"
                                     << "L0 | </group> | L1 | L2 | [G] | </group> | L1 | L2 | [G copy] | L3 @8"
                                     << true;
    // The folder starts as pass-through, so the toggle makes it isolated, shown as (iso).
    QTest::newRow("group blending") << true << "groupBlending" << "Group Blending"
                                    << "L0 | </group> | L1 | L2 | [G](iso) | L3 @2" << false;
}

// Runs one command and checks its label, stack, pixels and notices, then undoes and redoes it.
// Undo must return to the exact state before, and redo to the exact state the command left.
void TestLayerCommands::commandSteps() {
    QFETCH(bool, grouped);
    QFETCH(QString, command);
    QFETCH(QString, label);
    QFETCH(QString, after);
    QFETCH(bool, pixelsChange);

    CommandBench b;
    b.host.doc = grouped ? groupedLayers() : fiveLayers();
    Document& doc = *b.host.doc;
    // These two names map to the same calls as "delete" and "duplicate"; what makes them act on
    // the group is the folder being active.
    if (command == QLatin1String("deleteGroup") || command == QLatin1String("duplicateGroup"))
        doc.layers->setActiveIndex(4); // the folder
    const Command& run = commandTable().at(command);
    // The mask is set up directly on the layer, without a history step. This must come before the
    // baseline is taken, so that undoing the deletion is compared with a stack that has the mask.
    if (command == QLatin1String("deleteMask")) {
        doc.layers->activeLayer()->addWhiteMask();
        doc.layers->activeLayer()->mask->setPixel(30, 30, Colour{0, 0, 0, 1});
    }
    // Taken after all setup and before the command; both undo checks below compare against these
    // two values.
    const QString beforeDump = dumpStack(*doc.layers);
    const uint64_t beforeHash = hashPixels(*doc.layers);
    run(b.commands, doc);
    QCOMPARE(lastLabel(doc), label);
    const QString afterDump = dumpStack(*doc.layers);
    const uint64_t afterHash = hashPixels(*doc.layers);
    QCOMPARE(afterDump, after);
    // Compares two booleans, so a row fails both when pixels change unexpectedly and when an
    // expected change is missing.
    QCOMPARE(afterHash != beforeHash, pixelsChange);
    QVERIFY(doc.modified);
    // The change, its undo and its redo each reach the views through the document's notice.
    QVERIFY(b.host.notices > 0);
    // The counter runs on, so the current value is kept and undo must push it higher. It is read
    // again before the redo, or the undo's notices would satisfy the redo's check as well.
    int notices = b.host.notices;

    b.undo.onUndo();
    QCOMPARE(dumpStack(*doc.layers), beforeDump);
    QCOMPARE(hashPixels(*doc.layers), beforeHash);
    QVERIFY(b.host.notices > notices);
    notices = b.host.notices;
    b.undo.onRedo();
    QCOMPARE(dumpStack(*doc.layers), afterDump);
    QCOMPARE(hashPixels(*doc.layers), afterHash);
    QVERIFY(b.host.notices > notices);
}

// --- Frame

void TestLayerCommands::targets_data() {
    // The rows selected in the panel, as the host reports them; they may be unsorted, repeated or
    // out of range.
    QTest::addColumn<std::vector<int>>("rows");
    QTest::addColumn<int>("active");
    // The expected targets run from the top of the stack down.
    QTest::addColumn<std::vector<int>>("expected");
    // L0, </group>, L1, L2, [G], L3
    QTest::newRow("one row") << std::vector<int>{3} << 2 << std::vector<int>{2};
    // When the active layer is not among the selected rows, the selection is ignored and the
    // command acts on the active layer alone. An opacity drag follows another rule: there the
    // active layer joins the rows, see opacityDragCoalesces().
    QTest::newRow("two rows without the active one") << std::vector<int>{0, 5} << 2 << std::vector<int>{2};
    // Layer 2 lies inside the folder at 4, so it is dropped: acting on the folder already covers
    // it, and listing both would treat it twice.
    QTest::newRow("folder, a layer inside, one outside")
        << std::vector<int>{2, 4, 5} << 4 << std::vector<int>{5, 4};
    // {0, 3, 0, 5} loses its second 0 and is sorted downwards to 5, 3, 0.
    QTest::newRow("unsorted with duplicates") << std::vector<int>{0, 3, 0, 5} << 3 << std::vector<int>{5, 3, 0};
    // The stack has indices 0 to 5, so 9 is discarded before anything can use it as an index.
    QTest::newRow("outside the stack dropped") << std::vector<int>{9, 0, 3} << 0 << std::vector<int>{3, 0};
}

void TestLayerCommands::targets() {
    QFETCH(std::vector<int>, rows);
    QFETCH(int, active);
    QFETCH(std::vector<int>, expected);
    CommandBench b;
    b.host.doc = groupedLayers();
    b.host.doc->layers->setActiveIndex(active);
    b.host.rows = rows;
    QCOMPARE(b.commands.layerCommandTargets(), expected);
}

// One row per command that must refuse during a stroke, with the title the host is given.
void TestLayerCommands::refusals_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("title");
    QTest::newRow("new") << "new" << "Can't add a layer";
    QTest::newRow("delete") << "delete" << "Can't delete the layer";
    QTest::newRow("duplicate") << "duplicate" << "Can't duplicate the layer";
    QTest::newRow("group") << "group" << "Can't group layers";
    QTest::newRow("ungroup") << "ungroup" << "Can't ungroup";
    QTest::newRow("merge down") << "mergeDown" << "Can't merge";
    QTest::newRow("merge selected") << "mergeToBottom" << "Can't merge";
    QTest::newRow("stamp") << "stamp" << "Can't stamp visible";
    QTest::newRow("alpha lock") << "alphaLock" << "Can't change the transparency lock";
    QTest::newRow("clipping") << "clip" << "Can't change the clipping mask";
    QTest::newRow("clear") << "clear" << "Can't clear the layer";
}

// With a stroke in progress a command must refuse exactly once and leave the stack, pixels,
// history and modified flag as they were. Comparing the whole refusal list also catches a command
// that reports twice.
void TestLayerCommands::refusals() {
    QFETCH(QString, command);
    QFETCH(QString, title);
    CommandBench b;
    b.host.doc = groupedLayers();
    b.host.stroking = true;
    const QString before = dumpStack(*b.host.doc->layers);
    const uint64_t hash = hashPixels(*b.host.doc->layers);
    commandTable().at(command)(b.commands, *b.host.doc);
    QCOMPARE(b.host.refusals, QStringList{title});
    QCOMPARE(dumpStack(*b.host.doc->layers), before);
    QCOMPARE(hashPixels(*b.host.doc->layers), hash);
    QCOMPARE(b.host.doc->history->undoCount(), 0);
    QVERIFY(!b.host.doc->modified);
}

// Two limits of the document's limited mode. Blocking new layers stops commands that would add an
// entry to the stack: new, duplicate, group and stamp. Running out of time also stops delete,
// ungroup and the merges.
void TestLayerCommands::challengeStops_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("timeUp"); // else new layers blocked
    QTest::newRow("new, layers blocked") << "new" << false;
    QTest::newRow("duplicate, layers blocked") << "duplicate" << false;
    QTest::newRow("group, layers blocked") << "group" << false;
    QTest::newRow("stamp, layers blocked") << "stamp" << false;
    QTest::newRow("new, time up") << "new" << true;
    QTest::newRow("delete, time up") << "delete" << true;
    QTest::newRow("ungroup, time up") << "ungroup" << true;
    QTest::newRow("merge down, time up") << "mergeDown" << true;
    QTest::newRow("merge selected, time up") << "mergeToBottom" << true;
}

// A limit stops the command without a text in the host's messages, and neither the stack nor the
// history may change.
void TestLayerCommands::challengeStops() {
    QFETCH(QString, command);
    QFETCH(bool, timeUp);
    CommandBench b;
    b.host.doc = groupedLayers();
    LimitedMode& limits = b.host.doc->limits;
    if (timeUp) {
        limits.limitTime = true;
        limits.timeLimitSeconds = 60;
        // The start is set 120000 ms, or 120 seconds, in the past against a limit of 60 seconds,
        // so the time is over by a minute without the test having to wait.
        limits.timerStartMs = challengeClockMs() - 120000;
    } else {
        limits.blockNewLayers = true;
    }
    const QString before = dumpStack(*b.host.doc->layers);
    commandTable().at(command)(b.commands, *b.host.doc);
    QCOMPARE(dumpStack(*b.host.doc->layers), before);
    QCOMPARE(b.host.doc->history->undoCount(), 0);
    QVERIFY(b.host.messages.isEmpty());
}

// --- Add, delete, duplicate

void TestLayerCommands::newLayerGoesInsideActiveGroup() {
    CommandBench b;
    b.host.doc = groupedLayers();
    // With the folder itself active, the new layer goes in at the folder's index 4, as the topmost
    // layer inside the group, and the folder moves up to 5.
    b.host.doc->layers->setActiveIndex(4);
    b.commands.onAddLayer();
    QCOMPARE(dumpStack(*b.host.doc->layers), QStringLiteral("L0 | </group> | L1 | L2 | Layer 1 | [G] | L3 @4"));
    // The dump shows the order alone; this confirms that the stack counts the new layer as a
    // member of the group.
    QCOMPARE(b.host.doc->layers->groupFolderOf(4), 5);
}

// The host's setting decides the hue blending of new layers, while a duplicate takes the value of
// its source whatever the setting says.
void TestLayerCommands::newLayerHueBlendingSetting() {
    CommandBench b;
    b.host.doc = fiveLayers();
    b.host.hueSetting = true;
    b.commands.onAddLayer();
    QCOMPARE(b.host.doc->layers->activeLayer()->hueBlend, 1.0f);
    b.commands.onDuplicateLayer();
    QCOMPARE(b.host.doc->layers->activeLayer()->hueBlend, 1.0f);
    // L0 came from the fixture with hue blending 0 and the setting is still on, so a duplicate
    // with 0 shows that the value comes from the source.
    b.host.doc->layers->setActiveIndex(0);
    b.commands.onDuplicateLayer();
    QCOMPARE(b.host.doc->layers->activeLayer()->hueBlend, 0.0f); // duplicates keep their source's
    b.host.hueSetting = false;
    b.commands.onAddLayer();
    QCOMPARE(b.host.doc->layers->activeLayer()->hueBlend, 0.0f);
}

void TestLayerCommands::deletingOnlyLayerClearsIt() {
    CommandBench b;
    b.host.doc = smallDocument();
    // Holding the pointer lets the test check that this same layer was emptied, and not swapped
    // for a new one.
    LayerPtr only = b.host.doc->layers->addLayer("Only");
    paintRect(*only, 0, 0, 30, 30, Colour{1, 0, 0, 1});
    b.commands.onRemoveLayer();
    QCOMPARE(b.host.doc->layers->count(), 1);
    QCOMPARE(only->pixels->tileCount(), size_t(0));
    // Delete turns into a clear here, and the undo label names what was really done.
    QCOMPARE(lastLabel(*b.host.doc), QStringLiteral("Clear Layer"));
    b.commands.removeLayerAt(0); // never the last ordinary layer
    QCOMPARE(b.host.doc->layers->count(), 1);
}

// Deleting a group that holds all the ordinary layers would leave none, so the command dissolves
// the group, keeps A and B, and tells the user.
void TestLayerCommands::deletingAllContainingGroupKeepsLayers() {
    CommandBench b;
    b.host.doc = smallDocument();
    LayerStack& s = *b.host.doc->layers;
    s.addLayer("A");
    s.addLayer("B");
    // The arguments are the first index and the number of entries: 0 and 2 wrap A and B. The
    // folder ends up active at index 3, which is what the delete below acts on.
    s.groupLayers(0, 2, "G");
    b.commands.onRemoveLayer();
    QCOMPARE(dumpStack(s), QStringLiteral("A | B @1"));
    QCOMPARE(lastLabel(*b.host.doc), QStringLiteral("Ungroup Layers"));
    QCOMPARE(b.host.messages, QStringList{"Kept the last layer - removed the group only."});
    b.undo.onUndo();
    QCOMPARE(dumpStack(s), QStringLiteral("</group> | A | B | [G] @3"));
}

void TestLayerCommands::activeAfterDeletion_data() {
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QString>("after");
    // Deleting below the active layer shifts it down: L3 moves from index 3 to 2 and stays active.
    QTest::newRow("below the active one") << 3 << 1 << "L0 | L2 | L3 | L4 @2";
    // When the active layer itself goes, the index stays at 2 and the layer that was above, L3,
    // takes its place.
    QTest::newRow("the active one") << 2 << 2 << "L0 | L1 | L3 | L4 @2";
    // Nothing lies above the top layer, so index 4 falls back to 3, the new top.
    QTest::newRow("the active top one") << 4 << 4 << "L0 | L1 | L2 | L3 @3";
    QTest::newRow("above the active one") << 1 << 3 << "L0 | L1 | L2 | L4 @1";
}

void TestLayerCommands::activeAfterDeletion() {
    QFETCH(int, active);
    QFETCH(int, deleted);
    QFETCH(QString, after);
    CommandBench b;
    b.host.doc = fiveLayers();
    b.host.doc->layers->setActiveIndex(active);
    // removeLayerAt() takes an explicit index, which may differ from the active one; three of the
    // rows depend on how the active index is then adjusted.
    b.commands.removeLayerAt(deleted);
    QCOMPARE(dumpStack(*b.host.doc->layers), after);
    QCOMPARE(b.host.doc->stats.layersDeleted, uint64_t(1));
}

// A copy should be ready to paint on: both locks are off and its mask is enabled, even though the
// source is locked and has its mask disabled. Opacity, pixels and the mask itself do carry over.
void TestLayerCommands::duplicateUnlocksCopy() {
    CommandBench b;
    b.host.doc = fiveLayers();
    Layer& source = *b.host.doc->layers->activeLayer();
    source.locked = true;
    source.alphaLock = true;
    source.opacity = 0.5f;
    source.addWhiteMask();
    source.maskEnabled = false;
    b.commands.onDuplicateLayer();
    const LayerPtr copy = b.host.doc->layers->activeLayer();
    QCOMPARE(b.host.doc->layers->activeIndex, 3);
    QCOMPARE(copy->name, std::string("L2 copy"));
    QVERIFY(!copy->locked && !copy->alphaLock && copy->maskEnabled && copy->mask);
    QCOMPARE(copy->opacity, 0.5f);
    QCOMPARE(hashCanvas(0, copy->pixels.get()), hashCanvas(0, source.pixels.get()));
    // Separate tiles: painting the copy leaves the source alone.
    copy->pixels->setPixel(20, 20, Colour{0, 0, 1, 1});
    QVERIFY(hashCanvas(0, copy->pixels.get()) != hashCanvas(0, source.pixels.get()));
}

// With a selection, duplicating copies the selected pixels alone into a new layer named like any
// new one, not "Paint copy". The selection byte scales alpha and leaves the colour as it is.
void TestLayerCommands::layerViaCopyScalesAlpha() {
    CommandBench b;
    b.host.doc = smallDocument();
    LayerPtr l = b.host.doc->layers->addLayer("Paint");
    paintRect(*l, 0, 0, 64, 64, Colour{0.0f, 1.0f, 0.0f, 1.0f});
    b.host.doc->selection->fillRect(8, 8, 20, 10, 128);
    b.host.doc->selection->fillRect(40, 40, 5, 5, 255);
    b.commands.onDuplicateLayer();
    const LayerStack& s = *b.host.doc->layers;
    QCOMPARE(dumpStack(s), QStringLiteral("Paint | Layer 1 @1"));
    const TiledCanvas& copy = *s.layerAt(1)->pixels;
    // toRgba8() keeps alpha in the top byte. Full alpha under a selection byte of 128 gives 255 x
    // 128 / 255 = 128.
    QCOMPARE(copy.pixelAt(10, 10).toRgba8() >> 24, 128u);
    QCOMPARE(copy.pixelAt(42, 42).toRgba8() >> 24, 255u);
    // (30, 30) lies in neither rectangle: the first covers x 8 to 27 and y 8 to 17, the second 40
    // to 44 both ways.
    QCOMPARE(copy.pixelAt(30, 30).a, 0.0f);
    // Green stays at 1 where alpha is about half, so the colour is not multiplied by the coverage.
    QCOMPARE(copy.pixelAt(10, 10).g, 1.0f);
    // Labels run from oldest to newest. The command records two steps, so getting both the old
    // selection and the old stack back takes two undos.
    QCOMPARE(b.host.doc->history->undoLabels(), (QStringList{"Layer via Copy", "Deselect"}));
    QVERIFY(!b.host.doc->hasSelection());
}

// The same copy on half-float tiles, where values above 1 must survive; going through 8 bits would
// cut them to 1.
void TestLayerCommands::layerViaCopyHalfFloat() {
    CommandBench b;
    b.host.doc = smallDocument(1);
    LayerPtr l = b.host.doc->layers->addLayer("Paint");
    const std::shared_ptr<Tile> tile = l->pixels->tileAt(0, 0);
    // The tile is 16 by 16 pixels with four half-floats each, alpha last, so pixel i starts at
    // element i * 4.
    qfloat16* p = reinterpret_cast<qfloat16*>(tile->pixelsForWrite());
    for (int i = 0; i < 16 * 16; ++i) {
        p[i * 4] = qfloat16(2.0f); // beyond 1: half-float keeps it
        p[i * 4 + 1] = p[i * 4 + 2] = qfloat16(0.25f);
        p[i * 4 + 3] = qfloat16(1.0f);
    }
    tile->recordWrite();
    // A byte of 51 is 51 / 255 = 0.2 of full coverage, over columns 0 to 7 of the tile.
    b.host.doc->selection->fillRect(0, 0, 8, 16, 51); // a fifth
    b.commands.onDuplicateLayer();
    const std::shared_ptr<Tile> copy = b.host.doc->layers->layerAt(1)->pixels->findTile(0, 0);
    QVERIFY(copy);
    const qfloat16* q = reinterpret_cast<const qfloat16*>(copy->pixelsForRead());
    QCOMPARE(float(q[0]), 2.0f);
    // A half-float cannot hold 0.2 exactly, hence the small tolerance.
    QVERIFY(std::abs(float(q[3]) - 0.2f) < 0.001f);
    // Pixel 8 of the first row is the first one right of the selection; its alpha is element 8 * 4
    // + 3 = 35.
    QCOMPARE(float(q[(8) * 4 + 3]), 0.0f); // outside the selection
}

// --- Group and merge

void TestLayerCommands::groupSeparatedLayersGathers() {
    // A group has to be one unbroken run of entries. L1 and L4 have L2 and L3 between them, so the
    // command first moves L1 up next to L4 and then wraps the pair, as two separate steps.
    CommandBench b;
    b.host.doc = fiveLayers();
    b.host.rows = {1, 4};
    // The active layer must be one of the selected rows, or the command would take the active
    // layer alone, as targets() shows.
    b.host.doc->layers->setActiveIndex(4);
    const QString before = dumpStack(*b.host.doc->layers);
    b.commands.onGroupLayers();
    QCOMPARE(b.host.doc->history->undoLabels(), (QStringList{"Group Layers (gather)", "Group Layers"}));
    QCOMPARE(dumpStack(*b.host.doc->layers), QStringLiteral("L0 | L2 | L3 | </group> | L1 | L4 | [Group 1] @6"));
    // The first undo removes just the group and leaves the gathered order; the second puts L1
    // back.
    b.undo.onUndo();
    QCOMPARE(dumpStack(*b.host.doc->layers), QStringLiteral("L0 | L2 | L3 | L1 | L4 @4"));
    b.undo.onUndo();
    QCOMPARE(dumpStack(*b.host.doc->layers), before);
}

void TestLayerCommands::ungroupNestedDissolvesInnermost() {
    CommandBench b;
    b.host.doc = groupedLayers();
    LayerStack& s = *b.host.doc->layers;
    s.groupLayers(1, 4, "Outer"); // L0 </group> </group> L1 L2 [G] [Outer] L3
    // Index 3 is L1, which lies in both groups. Only G is dissolved; Outer keeps its marker and
    // folder.
    s.setActiveIndex(3);
    b.commands.onUngroupLayers();
    QCOMPARE(dumpStack(s), QStringLiteral("L0 | </group> | L1 | L2 | [Outer] | L3 @3"));
    // L0 lies in no group, so the command has nothing to dissolve and says so.
    b.host.doc->layers->setActiveIndex(0);
    b.commands.onUngroupLayers();
    QCOMPARE(b.host.messages, QStringList{"No group to ungroup."});
}

// The upper layer's opacity and blend mode are worked into the merged pixels, while the lower
// layer's opacity of 0.7 stays a property of the result. Baking that in as well would apply it
// twice on display.
void TestLayerCommands::mergeDownMultiplyHalf() {
    CommandBench b;
    b.host.doc = smallDocument();
    LayerStack& s = *b.host.doc->layers;
    LayerPtr lower = s.addLayer("Lower");
    LayerPtr upper = s.addLayer("Upper");
    const Colour dst{0.8f, 0.6f, 0.4f, 1.0f};
    const Colour src{0.5f, 0.25f, 1.0f, 1.0f};
    paintRect(*lower, 0, 0, 20, 20, dst);
    paintRect(*upper, 10, 10, 20, 20, src);
    lower->opacity = 0.7f;
    upper->opacity = 0.5f;
    upper->blendMode = BlendMode::Multiply;
    b.commands.onMergeDown();
    QCOMPARE(dumpStack(s), QStringLiteral("Lower(o=0.70) @0"));
    // The layers store 8-bit colours, so the expected value starts from the same rounded inputs:
    // 0.25 x 255 = 63.75, for example, cannot be stored exactly.
    const Colour d = Colour::fromRgba8(dst.toRgba8());
    const Colour sc = Colour::fromRgba8(src.toRgba8());
    const Colour expect = compositePixel(BlendMode::Multiply, sc, d, 0.5f, 0.0f, 0.04f);
    // (15, 15) is covered by both rectangles: the lower spans 0 to 19 and the upper 10 to 29. At
    // (25, 25) there is the upper one alone.
    const Colour got = s.layerAt(0)->pixels->pixelAt(15, 15);
    // One 8-bit step of tolerance covers rounding in the stored result.
    QVERIFY(std::abs(got.r - expect.r) <= 1.0f / 255.0f);
    QVERIFY(std::abs(got.g - expect.g) <= 1.0f / 255.0f);
    QVERIFY(std::abs(got.b - expect.b) <= 1.0f / 255.0f);
    QVERIFY(std::abs(s.layerAt(0)->pixels->pixelAt(25, 25).a - 0.5f) <= 1.0f / 255.0f); // the upper at half
    // The count takes in both layers of the merge, not just the one that disappears.
    QCOMPARE(b.host.doc->stats.layersMerged, uint64_t(2));
}

// Merging uses a hidden upper layer as if it were visible, and still honours its clipping. As
// Lower is clipped too, the clip shape comes from Base, which covers x 0 to 9; the empty Lower
// would have hidden everything.
void TestLayerCommands::mergeDownHiddenAndClipped() {
    CommandBench b;
    b.host.doc = smallDocument();
    LayerStack& s = *b.host.doc->layers;
    LayerPtr base = s.addLayer("Base");
    LayerPtr lower = s.addLayer("Lower");
    LayerPtr upper = s.addLayer("Upper");
    paintRect(*base, 0, 0, 10, 64, Colour{0, 0, 0, 1});
    paintRect(*upper, 0, 0, 64, 64, Colour{1, 0, 0, 1});
    upper->visible = false;
    upper->clipped = true;
    lower->clipped = true; // the nearest unclipped layer below is Base
    b.commands.onMergeDown();
    QCOMPARE(s.layerAt(1)->pixels->pixelAt(5, 5).r, 1.0f); // hidden still merges
    QCOMPARE(s.layerAt(1)->pixels->pixelAt(30, 5).a, 0.0f); // clipped by Base's alpha
}

void TestLayerCommands::groupBoundaryMessage_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("message");
    QTest::newRow("no key") << QString() << "Can't merge across a group boundary - ungroup first.";
    // When the host knows a shortcut for ungrouping, the message adds it in parentheses; without
    // one, the parentheses go too.
    QTest::newRow("key bound") << "Ctrl+Shift+G" << "Can't merge across a group boundary - ungroup (Ctrl+Shift+G) first.";
}

void TestLayerCommands::groupBoundaryMessage() {
    QFETCH(QString, key);
    QFETCH(QString, message);
    CommandBench b;
    b.host.doc = groupedLayers();
    b.host.ungroupKey = key;
    // The active layer is L3, directly above the folder at 4, so merging down would cross into the
    // group.
    b.host.doc->layers->setActiveIndex(5); // onto the folder
    const QString before = dumpStack(*b.host.doc->layers);
    b.commands.onMergeDown();
    QCOMPARE(b.host.messages, QStringList{message});
    QCOMPARE(dumpStack(*b.host.doc->layers), before);
    QCOMPARE(b.host.doc->history->undoCount(), 0);
}

// --- Reorder and properties

void TestLayerCommands::reorderBlocksOntoLayer() {
    CommandBench b;
    b.host.doc = fiveLayers();
    b.host.doc->layers->setActiveIndex(0);
    // The three rows are gathered directly above the target L3 and keep their order L0, L2, L4.
    // The active L0 is followed from index 0 to 2.
    b.commands.onLayerMultiReorder({0, 2, 4}, 3);
    QCOMPARE(dumpStack(*b.host.doc->layers), QStringLiteral("L1 | L3 | L0 | L2 | L4 @2"));
    QCOMPARE(b.host.doc->history->undoLabels(), QStringList{"Reorder Layers"});
    b.undo.onUndo();
    QCOMPARE(dumpStack(*b.host.doc->layers), QStringLiteral("L0 | L1 | L2 | L3 | L4 @0"));
    b.commands.onLayerMultiReorder({2}, 2); // onto itself: nothing
    QCOMPARE(b.host.doc->history->undoCount(), 0);
}

void TestLayerCommands::reverseSomeLayers() {
    CommandBench b;
    b.host.doc = fiveLayers();
    // The chosen rows swap among their own places: L1 and L3 trade 1 and 3, and L2 between them
    // does not move.
    b.commands.onLayerReverseOrder({1, 3}, -1);
    QCOMPARE(dumpStack(*b.host.doc->layers), QStringLiteral("L0 | L3 | L2 | L1 | L4 @2"));
    b.undo.onUndo();
    b.host.doc = groupedLayers();
    // An empty list means the whole stack. The entries inside the group keep their order, because
    // turning them round would put the folder below its marker.
    b.commands.onLayerReverseOrder({}, -1); // the group moves as one block
    QCOMPARE(dumpStack(*b.host.doc->layers), QStringLiteral("L3 | </group> | L1 | L2 | [G] | L0 @2"));
}

void TestLayerCommands::renameToSameTextRecordsNothing() {
    CommandBench b;
    b.host.doc = fiveLayers();
    // The name is compared before anything is recorded, so confirming an unchanged name adds no
    // empty undo step.
    b.commands.onRenameLayer(2, QStringLiteral("L2"));
    QCOMPARE(b.host.doc->history->undoCount(), 0);
    b.commands.onRenameLayer(2, QString());
    QCOMPARE(lastLabel(*b.host.doc), QStringLiteral("Rename Layer"));
}

// Choosing Normal on a pass-through folder is a real change, because it ends pass-through. A check
// that compared blend modes alone could miss it.
void TestLayerCommands::normalOnPassThroughGroup() {
    CommandBench b;
    b.host.doc = groupedLayers();
    b.host.doc->layers->setActiveIndex(4);
    b.commands.onSetBlendMode(BlendMode::Normal);
    QCOMPARE(lastLabel(*b.host.doc), QStringLiteral("Blend Mode"));
    QVERIFY(!b.host.doc->layers->layerAt(4)->passThrough);
    b.commands.onSetBlendMode(BlendMode::Normal); // no longer pass-through: nothing to record
    QCOMPARE(b.host.doc->history->undoCount(), 1);
}

// Previews write the mode straight into the layer without a step. The original mode has to be
// remembered from the first preview on, so that the later choice, or the end of the preview, can
// go back to it.
void TestLayerCommands::previewsThenChoiceOneStep() {
    CommandBench b;
    b.host.doc = fiveLayers();
    Layer& l = *b.host.doc->layers->activeLayer();
    l.blendMode = BlendMode::Screen;
    b.commands.onLayerBlendModePreview(BlendMode::Multiply);
    b.commands.onLayerBlendModePreview(BlendMode::Overlay);
    QCOMPARE(l.blendMode, BlendMode::Overlay);
    b.commands.onSetBlendMode(BlendMode::Darken);
    QCOMPARE(b.host.doc->history->undoLabels(), QStringList{"Blend Mode"});
    // The step must start from Screen, the mode before any preview, and not from Overlay, the last
    // one shown. Otherwise undo would bring back a mode the user never chose.
    QCOMPARE(b.host.doc->history->undoTop()->propsBefore.blendMode, BlendMode::Screen);
    b.undo.onUndo();
    QCOMPARE(l.blendMode, BlendMode::Screen);
    // A preview that ends unchosen puts the mode back.
    b.commands.onLayerBlendModePreview(BlendMode::Multiply);
    b.commands.onLayerBlendModePreviewEnd();
    QCOMPARE(l.blendMode, BlendMode::Screen);
}

// --- Pixels

void TestLayerCommands::clearSelectionBytes_data() {
    QTest::addColumn<int>("selectionByte");
    QTest::addColumn<int>("alphaAfter");
    // What stays is 255 minus the selection byte: 255 - 128 = 127.
    QTest::newRow("128 halves") << 128 << 127;
    // 255 - 252 = 3 is the faintest remainder these rows expect to be kept.
    QTest::newRow("252 leaves a trace") << 252 << 3;
    // Subtraction alone would leave 255 - 253 = 2, but the pixel is expected to be cleared fully,
    // so an almost invisible trace does not stay behind.
    QTest::newRow("253 clears") << 253 << 0;
    QTest::newRow("255 clears") << 255 << 0;
}

void TestLayerCommands::clearSelectionBytes() {
    QFETCH(int, selectionByte);
    QFETCH(int, alphaAfter);
    CommandBench b;
    b.host.doc = smallDocument();
    LayerPtr l = b.host.doc->layers->addLayer("Paint");
    paintRect(*l, 0, 0, 64, 64, Colour{1, 1, 1, 1});
    b.host.doc->selection->fillRect(20, 20, 10, 10, uint8_t(selectionByte));
    const uint64_t before = hashPixels(*b.host.doc->layers);
    b.commands.onClearLayer();
    QCOMPARE(lastLabel(*b.host.doc), QStringLiteral("Clear Selection"));
    QCOMPARE(int(l->pixels->pixelAt(25, 25).toRgba8() >> 24), alphaAfter);
    // Alpha outside the selected square must be untouched.
    QCOMPARE(l->pixels->pixelAt(10, 10).a, 1.0f);
    b.undo.onUndo();
    QCOMPARE(hashPixels(*b.host.doc->layers), before);
}

// On a mask, clearing a selection paints opaque black, which hides the layer there: coverage is 0
// at (3, 3) and still 1 at (20, 20). Removing pixels instead would reveal, since an empty mask
// shows everything.
void TestLayerCommands::clearMaskPaintsBlack() {
    CommandBench b;
    b.host.doc = smallDocument();
    LayerPtr l = b.host.doc->layers->addLayer("Masked");
    l->ensureMask(); // empty: reveals everywhere, no tiles
    b.host.doc->selection->fillRect(0, 0, 8, 8, 255);
    b.commands.onClearLayer();
    QCOMPARE(l->mask->pixelAt(3, 3).toRgba8(), Colour(0, 0, 0, 1).toRgba8());
    QCOMPARE(l->maskCoverageAt(3, 3), 0.0f);
    QCOMPARE(l->maskCoverageAt(20, 20), 1.0f);
    b.host.doc->selection->clear();
    b.commands.onClearLayer(); // without a selection every mask tile goes
    QCOMPARE(l->mask->tileCount(), size_t(0));
}

// A transparency lock blocks both kinds of clear. The first call has no selection and the text
// says "clear"; the second has one and it says "erase". Neither changes pixels or records a step.
void TestLayerCommands::alphaLockMessages() {
    CommandBench b;
    b.host.doc = fiveLayers();
    b.host.doc->layers->activeLayer()->alphaLock = true;
    const uint64_t before = hashPixels(*b.host.doc->layers);
    b.commands.onClearLayer();
    b.host.doc->selection->fillRect(0, 0, 30, 30, 255);
    b.commands.onClearLayer();
    QCOMPARE(b.host.messages, (QStringList{"Transparency is locked on this layer - unlock it to clear!",
                                           "Transparency is locked on this layer - unlock it to erase!"}));
    QCOMPARE(hashPixels(*b.host.doc->layers), before);
    QCOMPARE(b.host.doc->history->undoCount(), 0);
}

void TestLayerCommands::flipTwiceRestores_data() {
    QTest::addColumn<int>("format");
    QTest::newRow("8-bit") << 0;
    QTest::newRow("half float") << 1;
}

void TestLayerCommands::flipTwiceRestores() {
    QFETCH(int, format);
    CommandBench b;
    b.host.doc = smallDocument(uint8_t(format));
    LayerPtr l = b.host.doc->layers->addLayer("Paint");
    // Bytes straight into tiles: one inside the canvas, one beyond its right edge.
    for (const TileKey key : {TileKey{0, 1}, TileKey{5, 2}}) {
        const std::shared_ptr<Tile> tile = l->pixels->tileAt(key.tx, key.ty);
        // The pattern makes neighbouring bytes differ, so a wrong mirror shows up in the hash. In
        // the half-float run some bytes form NaNs: i = 91 gives 637 mod 256 = 125, or 0x7D, as a
        // high byte on little-endian machines. The flip therefore has to move the bits unchanged.
        uint8_t* p = tile->pixelsForWrite();
        for (int64_t i = 0; i < tile->byteSize(); ++i)
            p[i] = uint8_t(i * 7 + key.tx);
        tile->recordWrite();
    }
    const uint64_t before = hashPixels(*b.host.doc->layers);
    b.commands.onFlipLayer(0, true);
    const uint64_t once = hashPixels(*b.host.doc->layers);
    QVERIFY(once != before);
    // Tile column x goes to 4 - 1 - x: 0 becomes 3, and the tile at 5 becomes -2, left of the
    // canvas. Tiles outside must be kept, or the second flip could not bring them back.
    QVERIFY(l->pixels->findTile(3, 1)); // (0, 1) mirrored in a 4-tile-wide canvas
    b.commands.onFlipLayer(0, true);
    QCOMPARE(hashPixels(*b.host.doc->layers), before);
    // This undoes the second flip alone, so the layer is back in its once-flipped state.
    b.undo.onUndo();
    QCOMPARE(hashPixels(*b.host.doc->layers), once);
    b.undo.onUndo();
    QCOMPARE(hashPixels(*b.host.doc->layers), before);
    // Both original tiles remain and the flips leave no extra empty ones behind.
    QCOMPARE(l->pixels->tileCount(), size_t(2));
}

void TestLayerCommands::eraseEmptyLayerNoStep() {
    CommandBench b;
    b.host.doc = smallDocument();
    b.host.doc->layers->addLayer("Empty");
    // There are no pixels to remove, so recording a step would give the user an undo that does
    // nothing.
    b.commands.onEraseLayer(0);
    QCOMPARE(b.host.doc->history->undoCount(), 0);
}

// Deleting the mask also ends mask editing, which would otherwise point at a mask that is gone.
// Undo must restore both the mask's pixels and the editing state, on the same layer object.
void TestLayerCommands::deleteMaskUndoRestoresEditing() {
    CommandBench b;
    b.host.doc = fiveLayers();
    Layer& l = *b.host.doc->layers->activeLayer();
    l.addWhiteMask();
    l.mask->setPixel(3, 3, Colour{0, 0, 0, 1});
    l.setEditMask(true);
    const uint64_t maskHash = hashCanvas(0, l.mask.get());
    b.commands.deleteLayerMask();
    QVERIFY(!l.mask && !l.editMask);
    QCOMPARE(lastLabel(*b.host.doc), QStringLiteral("Delete Mask"));
    b.undo.onUndo();
    QVERIFY(l.mask && l.editMask);
    QCOMPARE(hashCanvas(0, l.mask.get()), maskHash);
    b.commands.deleteLayerMask();
    b.commands.deleteLayerMask(); // no mask: nothing
    QCOMPARE(b.host.doc->history->undoLabels(), QStringList{"Delete Mask"});
}

// --- The mended faults

void TestLayerCommands::opacityDragAcrossDocumentSwitch_data() {
    QTest::addColumn<bool>("flushOnSwitch"); // else the timer fires after the switch
    QTest::newRow("flushed by the switch") << true;
    QTest::newRow("timer after the switch") << false;
}

// An opacity drag is held back as one pending edit and recorded later. If the user switches
// documents in between, the step must still go to the document and layer where the drag began.
void TestLayerCommands::opacityDragAcrossDocumentSwitch() {
    QFETCH(bool, flushOnSwitch);
    CommandBench b;
    const std::shared_ptr<Document> first = fiveLayers();
    const std::shared_ptr<Document> other = fiveLayers();
    b.host.doc = first;
    first->layers->setActiveIndex(3);
    // The timer path shortens the interval to 1 ms so that it fires soon once the event loop runs;
    // the flush path does not wait for the timer.
    if (!flushOnSwitch)
        b.commands.opacityCoalesceTimer().setInterval(1);
    b.commands.onLayerOpacityChanged(0.6f);
    b.commands.onLayerOpacityChanged(0.4f);
    QVERIFY(b.commands.opacityEditPending());
    // The host now reports another document while the edit is still pending. Asking the host for
    // the current document at this point would record the step in the wrong history.
    b.host.doc = other;
    if (flushOnSwitch)
        b.commands.flushPendingEdits();
    else
        QTRY_VERIFY(!b.commands.opacityEditPending());
    QCOMPARE(first->history->undoLabels(), QStringList{"Opacity"});
    QCOMPARE(first->history->undoTop()->target, 3);
    QCOMPARE(first->history->undoTop()->propsBefore.opacity, 1.0f);
    // The step ends at 0.4, the last value of the drag; the 0.6 on the way there is not recorded.
    QCOMPARE(first->history->undoTop()->propsAfter.opacity, 0.4f);
    QCOMPARE(other->history->undoCount(), 0);
    QCOMPARE(other->layers->layerAt(3)->opacity, 1.0f);
}

void TestLayerCommands::opacityDragCoalesces() {
    CommandBench b;
    b.host.doc = fiveLayers();
    // The active layer is 2 and not among these rows, yet the drag changes 1, 2 and 3.
    b.host.rows = {1, 3};
    // Values out of range are clamped: 1.3 becomes 1 and -0.2 becomes 0. Both calls belong to one
    // drag, so the step runs from 1 to 0.
    b.commands.onLayerOpacityChanged(1.3f);
    b.commands.onLayerOpacityChanged(-0.2f);
    QCOMPARE(b.host.doc->layers->layerAt(2)->opacity, 0.0f); // the active one joins the rows
    b.commands.onLayerOpacityChangeEnd();
    // One step for the drag, carrying the three layers.
    QCOMPARE(b.host.doc->history->undoLabels(), QStringList{"Opacity"});
    const HistoryEntry& step = *b.host.doc->history->undoTop();
    // A step keeps its first layer in its own target field and the others in morePropsChanges, so
    // both are gathered to get all three.
    QList<int> targets{step.target};
    for (const HistoryEntry::LayerPropsChange& more : step.morePropsChanges) {
        targets << more.target;
        QCOMPARE(more.before.opacity, 1.0f);
        QCOMPARE(more.after.opacity, 0.0f);
    }
    // The order of layers inside the step is not part of the rule, so the indices are sorted
    // before comparing.
    std::sort(targets.begin(), targets.end());
    QCOMPARE(targets, (QList<int>{1, 2, 3}));
    b.host.rows.clear();
    // The layer is already at 0 from the first drag, so the edit has no net change and is dropped
    // when the drag ends.
    b.commands.onLayerOpacityChanged(0.0f); // ends where it started
    b.commands.onLayerOpacityChangeEnd();
    QCOMPARE(b.host.doc->history->undoCount(), 1);
    // While liquify is on, the opacity is still set on the layer but no edit is left pending, so
    // none can be recorded later.
    b.host.liquify = true;
    b.commands.onLayerOpacityChanged(0.5f);
    QVERIFY(!b.commands.opacityEditPending());
    QCOMPARE(b.host.doc->layers->layerAt(2)->opacity, 0.5f);
}

void TestLayerCommands::hueBlendPendingBeforeInsert() {
    CommandBench b;
    b.host.doc = groupedLayers();
    LayerStack& s = *b.host.doc->layers;
    s.setActiveIndex(4); // the folder: a new layer goes in below it and moves it up
    const LayerPtr folder = s.layerAt(4);
    // This edit is pending on the folder at index 4 when the new layer arrives. It has to be
    // recorded before the insert, or index 4 would name the new layer and the folder, now at 5,
    // would lose its step.
    b.commands.onLayerHueBlendChanged(0.7f);
    b.commands.onAddLayer();
    // Nothing is pending any more, so ending the drag must not record the change a second time.
    b.commands.onLayerOpacityChangeEnd();
    QCOMPARE(b.host.doc->history->undoLabels(), (QStringList{"Hue Blending", "New Layer"}));
    // The front of the list is the oldest step, here the hue change.
    const HistoryEntry& hue = *b.host.doc->history->undoList().front();
    QCOMPARE(hue.layer.lock(), folder);
    // The step keeps the index the folder had when the edit was recorded, which is right again
    // once the later insert has been undone.
    QCOMPARE(hue.target, 4);
    QCOMPARE(hue.propsAfter.hueBlend, 0.7f);
    QCOMPARE(s.layerAt(4)->hueBlend, 0.0f); // the new layer took nothing of it
}

// Filter stacks are kept outside the layer stack and looked up by layer pointer. Ungrouping
// removes the folder, so its filters must go too, come back with it on undo, and go again on redo.
void TestLayerCommands::ungroupUndoGivesFiltersBack() {
    CommandBench b;
    b.host.doc = groupedLayers();
    LayerStack& s = *b.host.doc->layers;
    // The test counts filters and does not look at their effect, so the first registered one will
    // do.
    b.host.stacks.add(s.layerAt(4).get(), kernelFilterRegistry().front().create());
    b.commands.onUngroupLayers();
    QCOMPARE(b.host.stacks.totalFilterCount(), 0);
    QVERIFY(b.host.glWork > 0);
    b.undo.onUndo();
    QVERIFY(s.layerAt(4)->isGroupFolder());
    // Looked up by the pointer of the layer now at index 4, so the filter has to belong to the
    // folder that undo put back.
    QCOMPARE(b.host.stacks.count(s.layerAt(4).get()), 1);
    b.undo.onRedo();
    QCOMPARE(b.host.stacks.totalFilterCount(), 0);
}

void TestLayerCommands::menuState() {
    CommandBench b;
    // No document is set yet, so the refresh has to cope without one and gives the default text.
    QCOMPARE(b.commands.refreshLayerMenuState().deleteText, QStringLiteral("Delete Layer"));
    b.host.doc = smallDocument();
    b.host.doc->layers->addLayer("One");
    b.host.doc->layers->activeLayer()->alphaLock = true;
    LayerMenuState state = b.commands.refreshLayerMenuState();
    QVERIFY(state.alphaLockChecked);
    // The text follows what the command will do: with one layer left, delete clears it, as in
    // deletingOnlyLayerClearsIt().
    QCOMPARE(state.deleteText, QStringLiteral("Clear Layer"));
    b.host.doc->selection->fillRect(0, 0, 4, 4, 255);
    // A selection takes priority over the single-layer case, which alone would give "Clear Layer".
    QCOMPARE(b.commands.refreshLayerMenuState().deleteText, QStringLiteral("Cut Selection"));
    b.host.doc = fiveLayers();
    state = b.commands.refreshLayerMenuState();
    // The state is worked out afresh from the current document, so the previous one's lock does
    // not linger in the menu.
    QVERIFY(!state.alphaLockChecked);
    QCOMPARE(state.deleteText, QStringLiteral("Delete Layer"));
}

// Runs on a QCoreApplication without a GUI; its event support is what lets the coalescing timer
// fire in opacityDragAcrossDocumentSwitch(). The .moc include below is needed because the Q_OBJECT
// class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestLayerCommands)
#include "test_layer_commands.moc"
