// The main window's undo appliers on real documents, its action locks over the real menus
// (no document, liquify, quick mask, alone and overlapping), the liquify and quick-mask chrome,
// greyscale proof, selection edges, tool switching and the brush size remembered per mode.
// Offscreen: nothing is drawn, the canvas's mode reports are emitted by the test.
#include "settings/app_settings.h"
#include "brush/brush_engine.h"
#include "canvas/canvas_widget.h"
#include "canvas/pane_renderer.h"
#include "document/layers/adjustment_data.h"
#include "document/document.h"
#include "document/layers/fill_data.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_properties.h"
#include "document/layers/layer_stack.h"
#include "document/selection/selection.h"
#include "document/tiles/tiled_canvas.h"
#include "filters/filter.h"
#include "filters/layer_filter_history.h"
#include "filters/layer_filter_stacks.h"
#include "support/test_settings.h"
#include "ui/mainwindow/doc_tab_bar.h"
#include "ui/mainwindow/main_window.h"
#include "ui/panels/tool_options_panel.h"

#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QStatusBar>
#include <QtTest>

#include <set>

using namespace vesk;

namespace {

// Gives a test its own window with one open document, which it then reaches through
// currentDocument(). Nothing is shared between tests through the window: it dies with the
// unique_ptr at the end of the test function.
std::unique_ptr<MainWindow> windowWithDocument(int width = 256, int height = 256) {
    auto window = std::make_unique<MainWindow>();
    window->addDocument(MainWindow::makeBlankDocument(width, height), QString(), true);
    return window;
}

// The menus whose entries the lock tests watch. The window hands them out from two places, Edit
// through its own getter and the other four through commandMenuActions(), so a new lockable menu
// has to be added here to be covered.
std::vector<QMenu*> lockableMenus(const MainWindow& w) {
    const auto& c = w.commandMenuActions();
    return {w.editMenu(), c.selectMenu, c.layerMenu, c.imageMenu, c.filterMenu};
}

// Walks depth first and appends to `out`. An action that opens a submenu is replaced by what the
// submenu holds, so its own enabled state is not seen by the helpers built on this; separators are
// dropped because they are no commands.
void collectLeaves(QMenu* menu, std::vector<QAction*>& out) {
    for (QAction* a : menu->actions()) {
        if (a->menu())
            collectLeaves(a->menu(), out);
        else if (!a->isSeparator())
            out.push_back(a);
    }
}

// Reads the menus anew on each call, so entries added or removed since the last call are taken
// into account. An action found in two menus is listed twice; disabledLeaves() folds such repeats
// into one by using a set.
std::vector<QAction*> menuLeaves(const MainWindow& w) {
    std::vector<QAction*> out;
    for (QMenu* m : lockableMenus(w))
        collectLeaves(m, out);
    return out;
}

// Matches by pointer, not by text, so a command with the same title elsewhere in the menus is not
// taken for an adjustment entry.
bool isAdjustmentEntry(const MainWindow& w, const QAction* a) {
    for (const auto& [action, type] : w.adjustmentEntries())
        if (action == a)
            return true;
    return false;
}

// As if every command of the five menus were built: everything enabled but `keepDisabled`
// and the entries whose state another refresh owns: Unlock Restrictions (the challenge mode)
// and Transform Again (the canvas's repeatable transform). The adjustment entries keep the
// state the quick-mask refresh gave them.
void enableAllCommands(MainWindow& w, QAction* keepDisabled) {
    const auto& m = w.menuActions();
    // A null `keepDisabled` may go into the set as it is: no leaf is null, so it matches nothing.
    const std::set<QAction*> owned = {m.unlockRestrictions, m.transformAgain, m.transformAgainCopy, keepDisabled};
    // The owned entries are switched off here, not skipped, so a test starts from the same known
    // state whatever the window's refreshes did before.
    for (QAction* a : menuLeaves(w))
        if (!isAdjustmentEntry(w, a))
            a->setEnabled(owned.count(a) == 0);
}

// A snapshot of what is off now. Tests take one before a lock and one after it ends; the two must
// hold the same actions, or the lock gave back too much or too little. The pointers belong to one
// window, so snapshots of different windows cannot be compared.
std::set<QAction*> disabledLeaves(const MainWindow& w) {
    std::set<QAction*> out;
    for (QAction* a : menuLeaves(w))
        if (!a->isEnabled())
            out.insert(a);
    return out;
}

// Turns a snapshot into text so that a failing QCOMPARE prints which entries differ. The set is
// ordered by pointer, so two equal snapshots of one window are joined in the same order and give
// the same string.
QString names(const std::set<QAction*>& actions) {
    QStringList list;
    for (const QAction* a : actions)
        list << a->text();
    return list.join(QStringLiteral(", "));
}

// Imitates the canvas entering or leaving liquify. The flag is set before the signal goes out, so
// whatever the window runs in answer finds the canvas already in the new state. The modal edits
// are copied and only `liquify` is changed, which keeps a quick mask that is active at the same
// time.
void enterLiquify(MainWindow& w, bool on) {
    CanvasWidget::ModalEdits edits = w.canvasWidget()->modalEdits();
    edits.liquify = on;
    w.canvasWidget()->setModalEditsForTests(edits);
    emit w.canvasWidget()->liquifyModeChanged(on);
}

// Through the canvas's own toggle, which reports quickMaskChanged to the window.
void enterQuickMask(MainWindow& w, bool on) {
    // The canvas offers a toggle and no setter, so it is called only when the state differs; a
    // second call with the same `on` would otherwise flip the mode back.
    CanvasWidget* canvas = w.canvasWidget();
    if (canvas->isQuickMaskActive() != on)
        canvas->toggleQuickMask();
    // A failing QCOMPARE returns from this helper alone. The test is marked as failed, but the
    // calling function runs on.
    QCOMPARE(canvas->isQuickMaskActive(), on);
}

// Returns null when the type has no entry in the window's list. Callers that loop over types have
// to check for it, as quickMaskAdjustmentsByType() does.
QAction* adjustmentEntry(const MainWindow& w, AdjustmentType type) {
    for (const auto& [action, t] : w.adjustmentEntries())
        if (t == type)
            return action;
    return nullptr;
}

// Mask greys that 8-bit tiles hold exactly.
constexpr float kDarkGrey = 64.0f / 255.0f;
// Far enough from kDarkGrey that a test with two masks can tell whose mask it is reading back.
constexpr float kLightGrey = 192.0f / 255.0f;

// Adds a layer whose mask is marked by one grey pixel at (5, 5), the point the mask tests read
// back with maskGreyAt(). The layer comes out with mask editing on, which the tests either check
// or switch off themselves.
LayerPtr maskedLayer(Document& doc, const std::string& name, float grey) {
    LayerPtr layer = doc.layers->addLayer(name);
    layer->ensureMask();
    layer->mask->setPixel(5, 5, Colour{grey, grey, grey, 1.0f});
    return layer;
}

// Gives -1 for a layer without a mask. No grey from 0 to 1 equals it, so a lost mask shows as a
// failed comparison and not as a null dereference.
float maskGreyAt(const Layer& layer, int x, int y) {
    return layer.mask ? layer.mask->pixelAt(x, y).r : -1.0f;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, and a slot ending in _data
// feeds its rows to the slot of the same name. Each test builds its own window, brings it into a
// state through the window's own methods or the canvas's signals, and checks the document, the
// actions or the style sheets. The settings store and two hooks reach beyond one window, so they
// are set and reset around the tests.
class TestMainWindowModes : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test and before any init().
    void initTestCase();
    // Runs before each test and again before each data row, so a brush size stored by one row is
    // not there for the next. The store has to exist before the test builds its window.
    void init() { store_ = std::make_unique<test::ScopedSettingsStore>(); }
    // Runs after the test function has returned and its local window is gone, so the store
    // outlives the window that uses it.
    void cleanup() { store_.reset(); }

    void layerPropertiesUndoWritesEveryField();
    void adjustmentUndoRestoresBlendMode();
    void fillUndoRendersTheFillAgain();
    void typeUndoRendersTheTextAgain_data();
    void typeUndoRendersTheTextAgain();
    void deleteMaskUndoRestoresMaskAndEditing();
    void moveMaskUndoRestoresBothMasks_data();
    void moveMaskUndoRestoresBothMasks();
    void appliersLeaveRemovedLayerAlone_data();
    void appliersLeaveRemovedLayerAlone();
    void layerDeletionUndoCarriesFilters();
    void canvasResizeUndoFollowsInLabels();
    void cropRequestCropsInOneStep_data();
    void cropRequestCropsInOneStep();

    void noDocumentLocksMenusAndGivesThemBack();
    void liquifyLeavesUndoRedoAndVisibility();
    void quickMaskLeavesItsList();
    void quickMaskAdjustmentsByType_data();
    void quickMaskAdjustmentsByType();
    void canvasSelectionKeysRunTheCommands();
    void overlappingLocksKeepTheUnion_data();
    void overlappingLocksKeepTheUnion();

    void chromeStyles_data();
    void chromeStyles();
    void greyscaleProofTogglesBack();
    void selectionTransformShowsEdges();

    void toolChangeLabel_data();
    void toolChangeLabel();
    void toolOptionsPage_data();
    void toolOptionsPage();
    void rememberedBrushSize_data();
    void rememberedBrushSize();
    void brushModeRestoresRememberedSize();
    void colourReachesLiveBrush();
    void challengeRestrictionsFollowTheDocument();
    void liquifyLayerMemory_data();
    void liquifyLayerMemory();

private:
    // Null between tests; held by pointer so that init() and cleanup() can decide when its scope
    // begins and ends.
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

void TestMainWindowModes::initTestCase() {
    // The hook takes the place of the canvas's message box and returns at once, so that no test
    // stops at a modal box nobody can close.
    CanvasWidget::setMessageBoxHook([](const QString&, const QString&) {});
}

// --- Appliers

void TestMainWindowModes::layerPropertiesUndoWritesEveryField() {
    auto w = windowWithDocument();
    Document& doc = *w->currentDocument();
    LayerPtr layer = doc.layers->activeLayer();
    const LayerProperties before = layerPropertiesOf(*layer);
    // Starts from defaults, not from a copy of `before`. The flags are then set to the opposite of
    // the layer's own, so each of them has to be written by undo and by redo to pass.
    LayerProperties after;
    after.name = "Renamed";
    after.opacity = 0.25f;
    after.blendMode = BlendMode::Multiply;
    after.hueBlend = 0.5f;
    after.blendIf.thisLayer[0].blackHigh = 40;
    after.visible = !before.visible;
    after.locked = !before.locked;
    after.alphaLock = !before.alphaLock;
    after.clipped = !before.clipped;
    after.passThrough = !before.passThrough;
    after.maskEnabled = !before.maskEnabled;
    after.colourTag = QColor(Qt::red);
    // Guards the test itself: with equal states the undo check below would pass without anything
    // being written.
    QVERIFY(!(after == before));
    // The edit is made first and recorded afterwards; the entry carries both states, and undo or
    // redo writes one of them to the layer.
    writeLayerProperties(*layer, after);
    doc.history->pushLayerProperties("Layer Properties", layer, doc.layers->activeIndex, before, after);
    // Cleared so that the check after undo shows that the applier marks the document as changed,
    // and not that the set-up did.
    doc.modified = false;

    w->onUndo();
    QVERIFY(layerPropertiesOf(*layer) == before);
    QVERIFY(doc.modified);
    w->onRedo();
    QVERIFY(layerPropertiesOf(*layer) == after);
}

// An adjustment step carries the blend mode beside the adjustment data, since one edit may change
// both. The layer goes to Screen with a new black point; undo has to bring back Normal together
// with the old data, and redo both new values.
void TestMainWindowModes::adjustmentUndoRestoresBlendMode() {
    auto w = windowWithDocument();
    Document& doc = *w->currentDocument();
    LayerPtr layer = doc.layers->addAdjustmentLayer(AdjustmentType::Levels, "Levels 1");
    const AdjustmentData before = layer->adjustment;
    AdjustmentData after = before;
    after.levels.inBlack = 0.3f;
    layer->adjustment = after;
    layer->blendMode = BlendMode::Screen;
    doc.history->pushAdjustment(layer, doc.layers->indexOf(layer.get()), before, after, BlendMode::Normal,
                                BlendMode::Screen);

    w->onUndo();
    QVERIFY(layer->adjustment == before);
    QCOMPARE(layer->blendMode, BlendMode::Normal);
    w->onRedo();
    QVERIFY(layer->adjustment == after);
    QCOMPARE(layer->blendMode, BlendMode::Screen);
}

// The history entry holds the two FillData and no pixels, so the right colour can come back only
// if the applier renders the fill again after setting it.
void TestMainWindowModes::fillUndoRendersTheFillAgain() {
    auto w = windowWithDocument(64, 64);
    Document& doc = *w->currentDocument();
    FillData red;
    red.kind = FillKind::Solid;
    red.colour = Colour{1.0f, 0.0f, 0.0f, 1.0f};
    LayerPtr layer = doc.layers->addFillLayer(red, "Fill");
    // Setting the fill data does not draw it in this test; the render is asked for by hand after
    // each change, here for red and below for blue.
    layer->refreshFillContent();
    FillData blue = red;
    blue.colour = Colour{0.0f, 0.0f, 1.0f, 1.0f};
    layer->fill = blue;
    layer->refreshFillContent();
    doc.history->pushFillEdit(layer, doc.layers->indexOf(layer.get()), "Edit Fill", red, blue);
    // Shows that blue was really drawn before undo. Without this, red found afterwards could be
    // the first render never replaced.
    QCOMPARE(layer->pixels->pixelAt(30, 30).b, 1.0f);

    w->onUndo();
    QCOMPARE(layer->fill.colour.r, 1.0f);
    QCOMPARE(layer->pixels->pixelAt(30, 30).r, 1.0f);
    QCOMPARE(layer->pixels->pixelAt(30, 30).b, 0.0f);
    w->onRedo();
    QCOMPARE(layer->pixels->pixelAt(30, 30).b, 1.0f);
}

// The rows differ in whether a text renderer is installed, which decides if the applier may clear
// the layer. Pixels that nobody can draw again have to stay.
void TestMainWindowModes::typeUndoRendersTheTextAgain_data() {
    QTest::addColumn<bool>("rendererInstalled");
    QTest::newRow("with the text renderer: cleared and drawn again") << true;
    QTest::newRow("without one: the pixels it has are kept") << false;
}

void TestMainWindowModes::typeUndoRendersTheTextAgain() {
    QFETCH(bool, rendererInstalled);
    // A stand-in renderer: one green pixel at the text's position.
    if (rendererInstalled)
        Layer::setTextRenderer([](Layer& layer) {
            // Draws at the position stored in the layer's text settings, so the pixel's place
            // tells which settings were in force when it ran: (3, 4) for "Before", (20, 21) for
            // "After".
            layer.pixels->setPixel(int(layer.text.x), int(layer.text.y), Colour{0.0f, 1.0f, 0.0f, 1.0f});
        });
    auto w = windowWithDocument(64, 64);
    Document& doc = *w->currentDocument();
    LayerPtr layer = doc.layers->addLayer("Type");
    TextSettings before;
    before.text = "Before";
    before.x = 3;
    before.y = 4;
    TextSettings after = before;
    after.text = "After";
    after.x = 20;
    after.y = 21;
    layer->isText = true;
    layer->text = after;
    // Red marks the pixels the layer had before undo. The renderer paints green, so the two cannot
    // be confused.
    layer->pixels->setPixel(20, 21, Colour{1.0f, 0.0f, 0.0f, 1.0f});
    doc.history->pushTextEdit(layer, doc.layers->indexOf(layer.get()), before, after);

    w->onUndo();
    // The renderer is shared by all layers, so it is taken out before the first check: a failing
    // QCOMPARE returns from the function and would leave it installed for the tests that follow.
    Layer::setTextRenderer({});
    QCOMPARE(layer->text.text, std::string("Before"));
    QVERIFY(layer->isTypeLayer());
    // With the renderer, undo gives green 1 at (3, 4) and alpha 0 at (20, 21), so the old drawing
    // was cleared. Without it, (3, 4) stays empty and the red pixel keeps alpha 1.
    QCOMPARE(layer->pixels->pixelAt(3, 4).g, rendererInstalled ? 1.0f : 0.0f);
    QCOMPARE(layer->pixels->pixelAt(20, 21).a, rendererInstalled ? 0.0f : 1.0f);
}

void TestMainWindowModes::deleteMaskUndoRestoresMaskAndEditing() {
    auto w = windowWithDocument();
    Document& doc = *w->currentDocument();
    LayerPtr layer = maskedLayer(doc, "Masked", kDarkGrey);
    QVERIFY(layer->editMask);
    // Taken before dropMask(), since afterwards the layer has no mask to copy. The push below
    // records this mask with editing on as the old state, and no mask with editing off as the new
    // one.
    std::shared_ptr<TiledCanvas> before = layer->snapshotMask();
    layer->dropMask();
    doc.history->pushMaskChange("Delete Mask", layer, doc.layers->indexOf(layer.get()), before, true, nullptr,
                                false);

    w->onUndo();
    QVERIFY(layer->mask);
    QVERIFY(layer->editMask);
    QCOMPARE(maskGreyAt(*layer, 5, 5), kDarkGrey);
    w->onRedo();
    // Redo has to end mask editing too; an editMask left on would point at a mask that is gone.
    QVERIFY(!layer->mask);
    QVERIFY(!layer->editMask);
}

void TestMainWindowModes::moveMaskUndoRestoresBothMasks_data() {
    QTest::addColumn<bool>("targetHadMask");
    QTest::newRow("onto a layer with a mask") << true;
    QTest::newRow("onto a layer without one") << false;
}

void TestMainWindowModes::moveMaskUndoRestoresBothMasks() {
    QFETCH(bool, targetHadMask);
    auto w = windowWithDocument();
    Document& doc = *w->currentDocument();
    LayerPtr source = maskedLayer(doc, "Source", kDarkGrey);
    LayerPtr target = targetHadMask ? maskedLayer(doc, "Target", kLightGrey) : doc.layers->addLayer("Target");
    // maskedLayer() leaves editing on, so it is switched off here to start both rows alike. The
    // same false is recorded below as the target's old state and expected after undo.
    target->editMask = false;
    // Both masks are snapshotted before the move, because restoreMask() below overwrites the
    // target's mask and then removes the source's.
    std::shared_ptr<TiledCanvas> sourceMask = source->snapshotMask();
    std::shared_ptr<TiledCanvas> targetMask = target->snapshotMask();
    // The move as the canvas makes it.
    target->restoreMask(sourceMask, true);
    source->restoreMask(nullptr, false);
    doc.history->pushMoveLayerMask(source, target, doc.layers->indexOf(target.get()), sourceMask, true, targetMask,
                                   false);

    // One undo has to repair two layers: the source gets its mask and its editing state back, and
    // the target returns to its own mask or to none.
    w->onUndo();
    QCOMPARE(maskGreyAt(*source, 5, 5), kDarkGrey);
    QVERIFY(source->editMask);
    if (targetHadMask)
        QCOMPARE(maskGreyAt(*target, 5, 5), kLightGrey);
    else
        QVERIFY(!target->mask);
    QVERIFY(!target->editMask);

    w->onRedo();
    QVERIFY(!source->mask);
    QCOMPARE(maskGreyAt(*target, 5, 5), kDarkGrey);
}

// Each row pushes one entry kind for a layer that then leaves the stack without a step.
void TestMainWindowModes::appliersLeaveRemovedLayerAlone_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("layer properties") << int(HistoryEntryKind::LayerProperties);
    QTest::newRow("adjustment") << int(HistoryEntryKind::Adjustment);
    QTest::newRow("type") << int(HistoryEntryKind::TypeLayer);
    QTest::newRow("fill") << int(HistoryEntryKind::FillLayer);
    QTest::newRow("mask") << int(HistoryEntryKind::MaskChange);
}

void TestMainWindowModes::appliersLeaveRemovedLayerAlone() {
    QFETCH(int, kind);
    auto w = windowWithDocument();
    Document& doc = *w->currentDocument();
    LayerPtr layer = doc.layers->addLayer("Gone");
    // Read while the layer is still in the stack; it is needed both for the entry and for the
    // removal below.
    const int index = doc.layers->indexOf(layer.get());
    History& h = *doc.history;
    // In each case the recorded old state differs from what the layer has now, for example opacity
    // 0.1 or a Threshold adjustment. An applier that wrote to the removed layer all the same would
    // therefore be caught by the checks at the end.
    switch (HistoryEntryKind(kind)) {
    case HistoryEntryKind::LayerProperties: {
        LayerProperties before = layerPropertiesOf(*layer);
        before.opacity = 0.1f;
        h.pushLayerProperties("Opacity", layer, index, before, layerPropertiesOf(*layer));
        break;
    }
    case HistoryEntryKind::Adjustment: {
        AdjustmentData before;
        before.type = AdjustmentType::Threshold;
        h.pushAdjustment(layer, index, before, layer->adjustment, BlendMode::Screen, layer->blendMode);
        break;
    }
    case HistoryEntryKind::TypeLayer: {
        TextSettings before;
        before.text = "Hello";
        h.pushTextEdit(layer, index, before, layer->text);
        break;
    }
    case HistoryEntryKind::FillLayer: {
        FillData before;
        before.kind = FillKind::Solid;
        h.pushFillEdit(layer, index, "Edit Fill", before, layer->fill);
        break;
    }
    // Reached by the mask row. The old state is "no mask", so an applier that touched the layer
    // would take its mask away.
    default: {
        layer->ensureMask();
        h.pushMaskChange("Add Mask", layer, index, nullptr, false, layer->snapshotMask(), true);
        break;
    }
    }
    // The state to compare with, taken after the entry is pushed and, for the mask row, after the
    // mask was added.
    const LayerProperties props = layerPropertiesOf(*layer);
    const bool hadMask = layer->mask != nullptr;
    // Removed directly, without a history step, so the entry pushed above is still the next one to
    // undo while its layer is no longer in the stack.
    doc.layers->removeAt(index);
    doc.modified = false;

    w->onUndo();
    // Nothing was written, so the document must not be marked as changed. The entry is still used
    // up: it moves from the undo side to the redo side, giving counts of 0 and 1.
    QVERIFY(!doc.modified);
    QCOMPARE(h.undoCount(), 0);
    QCOMPARE(h.redoCount(), 1);
    QVERIFY(layerPropertiesOf(*layer) == props);
    QVERIFY(!layer->adjustment.isAdjustment());
    QVERIFY(!layer->isText);
    QCOMPARE(layer->fill.kind, FillKind::None);
    QCOMPARE(layer->mask != nullptr, hadMask);
}

void TestMainWindowModes::layerDeletionUndoCarriesFilters() {
    auto w = windowWithDocument();
    Document& doc = *w->currentDocument();
    LayerFilterStacks& stacks = *w->layerFilterStacks();
    LayerPtr layer = doc.layers->addLayer("Filtered");
    const int index = doc.layers->indexOf(layer.get());
    // Which filter it is does not matter, so the first of the registry is taken; only the number
    // of filters on the layer is checked.
    stacks.add(layer.get(), kernelFilterRegistry().front().create());
    QCOMPARE(stacks.count(layer.get()), 1);
    // The delete as the layer command makes it.
    doc.history->pushRemoveLayer("Delete Layer", index, layer, index, index - 1,
                                 historyFilterStackOf(stacks, layer.get()));
    doc.layers->removeAt(index);
    // Comes after the push, which reads the layer's filters into the entry. Erased earlier, the
    // entry would carry an empty stack and undo would bring back a layer without its filter.
    stacks.erase(layer.get());

    w->onUndo();
    // The layer was added on top, so its index equals the number of layers below it, and the count
    // is index + 1 with it and index without it.
    QCOMPARE(doc.layers->count(), index + 1);
    // Fetched from the stack again, because filters are looked up by layer pointer and the one
    // that counts is the pointer of the layer now in the document.
    const LayerPtr restored = doc.layers->layerAt(index);
    QCOMPARE(restored->name, std::string("Filtered"));
    QCOMPARE(stacks.count(restored.get()), 1);

    w->onRedo();
    QCOMPARE(doc.layers->count(), index);
    QCOMPARE(stacks.count(restored.get()), 0);
}

void TestMainWindowModes::canvasResizeUndoFollowsInLabels() {
    auto w = windowWithDocument(256, 256);
    Document& doc = *w->currentDocument();
    const QString before = w->canvasSizeLabel()->text();
    QVERIFY2(before.startsWith(QStringLiteral("256 x 256")), qPrintable(before));
    doc.applyCanvasResize(300, 200, 0, 0, doc.canvasShape, "Canvas Size");
    // The window is told of the old and the new size, as it would be after a command, so that its
    // size label can be checked before undo is tried.
    w->refreshAfterCanvasChange(256, 256, 300, 200, false);
    QVERIFY2(w->canvasSizeLabel()->text().startsWith(QStringLiteral("300 x 200")),
             qPrintable(w->canvasSizeLabel()->text()));

    // Set up after the resize, so it counts the signals of the undo alone. The check asks for at
    // least one and leaves open how often the canvas reports.
    QSignalSpy selection(w->canvasWidget(), &CanvasWidget::selectionChanged);
    w->onUndo();
    QCOMPARE(doc.width(), 256);
    QCOMPARE(w->canvasSizeLabel()->text(), before);
    QVERIFY(selection.count() >= 1);
    QCOMPARE(w->canvasWidget()->document()->width, 256);
}

// The crop tool's request, as the canvas sends it: the canvas cut or grown to the rectangle in
// one "Crop" step that undo takes back; the whole canvas records nothing.
void TestMainWindowModes::cropRequestCropsInOneStep_data() {
    QTest::addColumn<QRect>("kept");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("step");
    QTest::newRow("inside") << QRect(10, 20, 100, 50) << QSize(100, 50) << true;
    // The rectangle starts 10 pixels left of and above the canvas. Of its width of 276, 10 lie to
    // the left, 256 on the canvas and 10 to the right; of its height of 266, 10 lie above and none
    // below.
    QTest::newRow("past the edges") << QRect(-10, -10, 276, 266) << QSize(276, 266) << true;
    QTest::newRow("whole canvas") << QRect(0, 0, 256, 256) << QSize(256, 256) << false;
    // A rectangle without width keeps nothing, so the request is ignored: the size stays 256 x 256
    // and no step is recorded.
    QTest::newRow("empty") << QRect(5, 5, 0, 10) << QSize(256, 256) << false;
}

void TestMainWindowModes::cropRequestCropsInOneStep() {
    QFETCH(QRect, kept);
    QFETCH(QSize, size);
    QFETCH(bool, step);
    auto w = windowWithDocument(256, 256);
    Document& doc = *w->currentDocument();
    // A small block inside the kept area of both cropping rows, written straight into the
    // selection so that it adds no step of its own.
    doc.selection->fillRect(20, 30, 4, 4, 255);
    const int undoBefore = doc.history->undoCount();
    emit w->canvasWidget()->cropRequested(kept.x(), kept.y(), kept.width(), kept.height());
    QCOMPARE(QSize(doc.width(), doc.height()), size);
    QCOMPARE(w->canvasWidget()->document()->width, size.width());
    QCOMPARE(doc.history->undoCount(), undoBefore + (step ? 1 : 0));
    // The rows that record nothing end here: there is no "Crop" label to read, and an undo would
    // not belong to this test.
    if (!step)
        return;
    QCOMPARE(doc.history->undoLabels().last(), QStringLiteral("Crop"));
    // The selection moves with the canvas origin.
    QCOMPARE(int(doc.selection->at(20 - kept.x(), 30 - kept.y())), 255);
    w->onUndo();
    QCOMPARE(QSize(doc.width(), doc.height()), QSize(256, 256));
    QCOMPARE(int(doc.selection->at(20, 30)), 255);
}

// --- Locks

void TestMainWindowModes::noDocumentLocksMenusAndGivesThemBack() {
    auto w = windowWithDocument();
    // One command is off before the lock begins. A lock that simply enabled everything on its way
    // out would switch it on, which the last check would show.
    QAction* keptOff = w->commandMenuActions().deleteLayer;
    enableAllCommands(*w, keptOff);
    const std::set<QAction*> before = disabledLeaves(*w);
    w->closeDocumentAt(0, false);

    // Edit is checked entry by entry, at its top level only; submenus are passed over. The other
    // four menus are checked below through the action that opens them.
    for (QAction* a : w->editMenu()->actions()) {
        if (a->isSeparator() || a->menu())
            continue;
        // Left out because Preferences does not depend on a document.
        if (a == w->menuActions().preferences)
            continue;
        QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
    }
    const auto& c = w->commandMenuActions();
    for (QMenu* m : {c.selectMenu, c.layerMenu, c.imageMenu, c.filterMenu})
        QVERIFY2(!m->menuAction()->isEnabled(), qPrintable(m->title()));
    for (QAction* a : w->documentActions())
        QVERIFY2(!a->isEnabled(), qPrintable(a->text()));

    // Opening another document ends the lock. The leaves must then be as they were before the
    // close, although the document is a different one.
    w->addDocument(MainWindow::makeBlankDocument(64, 64), QString(), true);
    QCOMPARE(names(disabledLeaves(*w)), names(before));
    for (QMenu* m : {c.selectMenu, c.layerMenu, c.imageMenu, c.filterMenu})
        QVERIFY2(m->menuAction()->isEnabled(), qPrintable(m->title()));
    QVERIFY(!keptOff->isEnabled());
}

void TestMainWindowModes::liquifyLeavesUndoRedoAndVisibility() {
    auto w = windowWithDocument();
    enableAllCommands(*w, nullptr);
    // enableAllCommands() passes over the adjustment entries, so they are enabled by hand;
    // otherwise one that was off anyway would seem to have been locked by liquify.
    for (const auto& [action, type] : w->adjustmentEntries())
        action->setEnabled(true);
    const std::set<QAction*> before = disabledLeaves(*w);
    enterLiquify(*w, true);
    const std::set<QAction*> kept = {w->menuActions().undo, w->menuActions().redo,
                                     w->commandMenuActions().toggleLayerVisibility};
    // Checks both directions at once: a leaf is enabled exactly when it is in `kept`. The entries
    // that enableAllCommands() switched off are not in that set, so they fit the rule as well.
    for (QAction* a : menuLeaves(*w))
        QVERIFY2(a->isEnabled() == (kept.count(a) == 1), qPrintable(a->text()));
    enterLiquify(*w, false);
    QCOMPARE(names(disabledLeaves(*w)), names(before));
}

void TestMainWindowModes::quickMaskLeavesItsList() {
    auto w = windowWithDocument();
    enableAllCommands(*w, nullptr);
    const std::set<QAction*> before = disabledLeaves(*w);
    enterQuickMask(*w, true);
    const auto& m = w->menuActions();
    const auto& c = w->commandMenuActions();
    // Commands that can work on the mask or the whole canvas stay on, and the second list names
    // some that go off. Both are samples, not the full list; the adjustment entries have a test of
    // their own, since they depend on the type.
    for (QAction* a : {m.cut, m.copy, m.paste, m.freeTransform, m.undo, m.redo, c.canvasSize, c.imageSize,
                       c.flipCanvasHorizontal, c.deselect, c.inverse, c.hideSelectionEdges, c.lastFilter})
        QVERIFY2(a->isEnabled(), qPrintable(a->text()));
    for (QAction* a : {c.liquify, c.newLayer, c.deleteLayer, m.fadeStroke, c.toggleLayerVisibility})
        QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
    enterQuickMask(*w, false);
    QCOMPARE(names(disabledLeaves(*w)), names(before));
}

void TestMainWindowModes::quickMaskAdjustmentsByType_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("applies");
    // Types 1 to 5 apply to a quick mask, and Threshold does wherever it stands in the enum. The
    // expectation is written out here, apart from the window's own rule, so that a change to
    // either one shows.
    for (int t = 1; t <= 13; ++t)
        QTest::addRow("%s", adjustmentTypeName(AdjustmentType(t)))
            << t << (t <= 5 || t == int(AdjustmentType::Threshold));
}

void TestMainWindowModes::quickMaskAdjustmentsByType() {
    QFETCH(int, type);
    QFETCH(bool, applies);
    // The static rule is checked first, for all types; the menu entry that should follow it comes
    // after, for those types that have one.
    QCOMPARE(MainWindow::quickMaskAdjustmentApplies(AdjustmentType(type)), applies);
    auto w = windowWithDocument();
    QAction* entry = adjustmentEntry(*w, AdjustmentType(type));
    if (!entry)
        return; // Invert is the canvas's own entry, not an adjustment entry
    // Switched on beforehand, so that an entry found disabled in quick mask was disabled by the
    // mode.
    entry->setEnabled(true);
    enterQuickMask(*w, true);
    QCOMPARE(entry->isEnabled(), applies);
    QMenu* menu = w->commandMenuActions().adjustmentsMenu;
    // While the mask is edited the submenu carries another title and a red tint, and both have to
    // go when the mode ends. Only the start of the style sheet is compared, which leaves the rest
    // free to change.
    QCOMPARE(menu->title(), QStringLiteral("Quickmask Ad&justments"));
    QVERIFY(menu->styleSheet().startsWith(QStringLiteral("QMenu { background: rgb(74, 34, 34);")));
    enterQuickMask(*w, false);
    QCOMPARE(menu->title(), QStringLiteral("Ad&justments"));
    QVERIFY(menu->styleSheet().isEmpty());
}

// The canvas's own Select All, Select Inverse and Deselect keys (which it handles while the
// menu's entries are locked) run the window's commands: refused mid-stroke with nothing
// recorded, one step each otherwise.
void TestMainWindowModes::canvasSelectionKeysRunTheCommands() {
    auto w = windowWithDocument();
    const std::shared_ptr<Document> doc = w->currentDocument();
    CanvasWidget* canvas = w->canvasWidget();
    // The events go straight to the canvas with sendEvent(), past Qt's shortcut handling, so it is
    // the canvas that acts on the keys and not a menu shortcut.
    auto press = [canvas](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(canvas, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(canvas, &up);
    };
    const int steps = doc->history->undoCount();
    // The probe answers for "is a stroke in progress", so the refusals can be tested without
    // painting one.
    w->setInteractionProbe([] { return true; });
    press(Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(w->statusBar()->currentMessage(), QStringLiteral("Can't select all - finish the stroke first."));
    QVERIFY(!doc->hasSelection());
    // Gives the next two commands something they could change: (5, 5) is selected and (50, 50) is
    // not. Both points must read the same after the two refusals.
    doc->selection->fillRect(0, 0, 10, 10, 255);
    press(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w->statusBar()->currentMessage(),
             QStringLiteral("Can't invert the selection - finish the stroke first."));
    press(Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(w->statusBar()->currentMessage(), QStringLiteral("Can't deselect - finish the stroke first."));
    QCOMPARE(doc->selection->at(5, 5), uint8_t(255));
    QCOMPARE(doc->selection->at(50, 50), uint8_t(0));
    QCOMPARE(doc->history->undoCount(), steps);

    // With the stroke over, the same keys have to work. Inverting swaps the two points, Deselect
    // clears the selection, and Select All makes a new one.
    w->setInteractionProbe([] { return false; });
    press(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(doc->selection->at(5, 5), uint8_t(0));
    QCOMPARE(doc->selection->at(50, 50), uint8_t(255));
    press(Qt::Key_D, Qt::ControlModifier);
    QVERIFY(!doc->hasSelection());
    press(Qt::Key_A, Qt::ControlModifier);
    QVERIFY(doc->hasSelection());
    // mid(steps) leaves out the labels from before the test, so what remains is one label for each
    // accepted key, in the order pressed, and none for the three refusals.
    QCOMPARE(doc->history->undoLabels().mid(steps),
             (QStringList{QStringLiteral("Select Inverse"), QStringLiteral("Deselect"),
                          QStringLiteral("Select All")}));
}

// The two flags give the four ways in which two modes can overlap: which one starts first, and
// whether that one also ends first.
void TestMainWindowModes::overlappingLocksKeepTheUnion_data() {
    QTest::addColumn<bool>("liquifyFirst");
    QTest::addColumn<bool>("firstEndsFirst");
    QTest::newRow("quick mask inside liquify, nested") << true << false;
    QTest::newRow("quick mask inside liquify, liquify ends first") << true << true;
    QTest::newRow("liquify inside quick mask, nested") << false << false;
    QTest::newRow("liquify inside quick mask, quick mask ends first") << false << true;
}

void TestMainWindowModes::overlappingLocksKeepTheUnion() {
    QFETCH(bool, liquifyFirst);
    QFETCH(bool, firstEndsFirst);
    auto w = windowWithDocument();
    // Off before either lock begins, so neither may switch it on when it ends, whatever the order.
    QAction* keptOff = w->commandMenuActions().duplicateLayer;
    enableAllCommands(*w, keptOff);
    const std::set<QAction*> none = disabledLeaves(*w);
    // Each lock alone, for the lists to compare with.
    enterLiquify(*w, true);
    const std::set<QAction*> liquify = disabledLeaves(*w);
    enterLiquify(*w, false);
    QCOMPARE(names(disabledLeaves(*w)), names(none));
    enterQuickMask(*w, true);
    const std::set<QAction*> quick = disabledLeaves(*w);
    enterQuickMask(*w, false);
    QCOMPARE(names(disabledLeaves(*w)), names(none));
    // What must be off while both modes run: each entry that at least one of them locks.
    std::set<QAction*> both = liquify;
    both.insert(quick.begin(), quick.end());
    // If both modes locked exactly the same entries, the union would equal either list and the
    // test could not tell whether one lock had survived the other's end.
    QVERIFY(both.size() > liquify.size() || both.size() > quick.size());

    auto enter = [&](bool isLiquify, bool on) {
        if (isLiquify)
            enterLiquify(*w, on);
        else
            enterQuickMask(*w, on);
    };
    enter(liquifyFirst, true);
    enter(!liquifyFirst, true);
    QCOMPARE(names(disabledLeaves(*w)), names(both));
    // Picks the mode to leave first, true for liquify. With liquifyFirst true and firstEndsFirst
    // false the result is false: quick mask ends first, and liquify's list has to remain.
    const bool endsFirst = firstEndsFirst ? liquifyFirst : !liquifyFirst;
    enter(endsFirst, false);
    // The entries of the mode still running stay off, including those that the ended mode had
    // locked too.
    QCOMPARE(names(disabledLeaves(*w)), names(endsFirst ? quick : liquify));
    enter(!endsFirst, false);
    QCOMPARE(names(disabledLeaves(*w)), names(none));
    QVERIFY(!keptOff->isEnabled());
}

// --- Chrome

void TestMainWindowModes::chromeStyles_data() {
    QTest::addColumn<bool>("liquify");
    QTest::addColumn<bool>("quick");
    QTest::addColumn<QString>("bar");
    QTest::addColumn<QString>("tabExtra");
    // Written out in full, so a changed colour fails here. The tab string is the part appended to
    // the standard tab style, which is why "neither" expects empty strings.
    const QString liquifyBar =
        QStringLiteral("QStatusBar { background: rgb(26, 40, 58); }QStatusBar QLabel { color: rgb(210, 225, 245); }");
    const QString liquifyTab =
        QStringLiteral("QTabBar::tab:selected { background: rgb(40, 64, 96); color: rgb(220, 235, 255); }");
    QTest::newRow("neither") << false << false << QString() << QString();
    QTest::newRow("liquify") << true << false << liquifyBar << liquifyTab;
    QTest::newRow("quick mask")
        << false << true
        << QStringLiteral("QStatusBar { background: rgb(122, 44, 44); }QStatusBar QLabel { color: rgb(255, 232, 232); }")
        << QStringLiteral("QTabBar::tab:selected { background: rgb(150, 56, 56); color: rgb(255, 236, 236); }");
    // chromeStyles() enters quick mask after liquify, so this row shows that liquify wins by rank
    // and not by being the latest.
    QTest::newRow("both: liquify wins") << true << true << liquifyBar << liquifyTab;
}

void TestMainWindowModes::chromeStyles() {
    QFETCH(bool, liquify);
    QFETCH(bool, quick);
    QFETCH(QString, bar);
    QFETCH(QString, tabExtra);
    auto w = windowWithDocument();
    if (liquify)
        enterLiquify(*w, true);
    if (quick)
        enterQuickMask(*w, true);
    QCOMPARE(w->statusBar()->styleSheet(), bar);
    QCOMPARE(w->tabBar()->styleSheet(), MainWindow::standardTabStyle() + tabExtra);
    // The line above compares against standardTabStyle() itself and would not notice if that
    // changed, so its beginning is pinned here.
    QVERIFY(MainWindow::standardTabStyle().startsWith(QStringLiteral("QTabBar::tab { background: #2a2a2a;")));
}

void TestMainWindowModes::greyscaleProofTogglesBack() {
    auto w = windowWithDocument();
    QAction* proof = w->commandMenuActions().greyscaleProof;
    QVERIFY(proof->isEnabled());
    PaneRenderer* renderer = w->canvasWidget()->pane(0).renderer.get();
    QVERIFY(renderer);
    // Read and not assumed, so the test holds whichever way the proof starts. Two triggers have to
    // end where it began, with the renderer and the check mark agreeing after each.
    const bool first = renderer->greyscaleProof();
    proof->trigger();
    QCOMPARE(renderer->greyscaleProof(), !first);
    QCOMPARE(proof->isChecked(), !first);
    proof->trigger();
    QCOMPARE(renderer->greyscaleProof(), first);
    QCOMPARE(proof->isChecked(), first);
}

void TestMainWindowModes::selectionTransformShowsEdges() {
    auto w = windowWithDocument();
    QAction* hide = w->commandMenuActions().hideSelectionEdges;
    hide->trigger();
    QVERIFY(hide->isChecked());
    QVERIFY(!w->canvasWidget()->selectionOutlineShown());
    // Leaving the transform mode must not bring the edges back; only entering it does, since the
    // user has to see what is being transformed.
    emit w->canvasWidget()->selectionTransformModeChanged(false);
    QVERIFY(hide->isChecked());
    emit w->canvasWidget()->selectionTransformModeChanged(true);
    // The check mark has to go as well as the hiding, or the menu would claim that the edges are
    // still hidden.
    QVERIFY(!hide->isChecked());
    QVERIFY(w->canvasWidget()->selectionOutlineShown());
}

// --- Tools

void TestMainWindowModes::toolChangeLabel_data() {
    QTest::addColumn<int>("tool");
    QTest::addColumn<QString>("label");
    QTest::newRow("brush") << 0 << QStringLiteral("Tool: Brush");
    QTest::newRow("polygonal lasso") << 4 << QStringLiteral("Tool: Polygonal Lasso");
    QTest::newRow("lasso paint") << 10 << QStringLiteral("Tool: Lasso Paint");
    QTest::newRow("gradient") << 11 << QStringLiteral("Tool: Gradient");
    // Outside the table the label keeps the text of the tool before.
    QTest::newRow("past the table") << 12 << QStringLiteral("Tool: Move");
    QTest::newRow("negative") << -1 << QStringLiteral("Tool: Move");
}

void TestMainWindowModes::toolChangeLabel() {
    QFETCH(int, tool);
    QFETCH(QString, label);
    auto w = windowWithDocument();
    // Puts a known text into the label first. The rows outside the table expect exactly this text
    // to be left standing.
    w->onToolChanged(ToolType::Move);
    w->onToolChanged(ToolType(tool));
    // The canvas takes the number as it is, even 12 or -1; only the label ignores values it has no
    // name for.
    QCOMPARE(int(w->canvasWidget()->activeTool()), tool);
    QCOMPARE(w->toolLabel()->text(), label);
}

void TestMainWindowModes::toolOptionsPage_data() {
    QTest::addColumn<int>("tool");
    QTest::addColumn<bool>("eyedropper");
    QTest::addColumn<bool>("freeTransform");
    QTest::addColumn<bool>("selectionTransform");
    QTest::addColumn<int>("page");
    // Indexed by tool, with the expected page as value: tool 5 shows page 6, and tools 0 and 3
    // share page 3.
    const int pages[] = {3, 0, 0, 3, 0, 6, 1, 2, 4, 8, 9, 10};
    for (int t = 0; t < 12; ++t)
        QTest::addRow("tool %d", t) << t << false << false << false << pages[t];
    QTest::newRow("outside the table") << 12 << false << false << false << 0;
    // The modes outrank the tool's own page, in the order eyedropper (11), free transform (5),
    // selection transform (7). This row and the next two drop them one at a time from the top.
    QTest::newRow("eyedropper over everything") << 7 << true << true << true << 11;
    QTest::newRow("free transform over selection transform") << 7 << false << true << true << 5;
    QTest::newRow("selection transform") << 0 << false << false << true << 7;
}

void TestMainWindowModes::toolOptionsPage() {
    QFETCH(int, tool);
    QFETCH(bool, eyedropper);
    QFETCH(bool, freeTransform);
    QFETCH(bool, selectionTransform);
    QFETCH(int, page);
    auto w = windowWithDocument();
    ToolOptionsPanel* bar = w->toolOptionsPanel();
    QVERIFY(bar);
    w->onToolChanged(ToolType(tool));
    // The setters run from the highest rank to the lowest, so a bar that simply showed the mode
    // set last would fail the rows with several modes on.
    bar->setEyedropperMode(eyedropper);
    bar->setTransformMode(freeTransform);
    bar->setSelectionTransformMode(selectionTransform);
    QCOMPARE(bar->currentPage(), page);
}

void TestMainWindowModes::rememberedBrushSize_data() {
    QTest::addColumn<float>("size");
    QTest::addColumn<float>("minimum");
    QTest::addColumn<float>("remembered");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<float>("newSize");
    QTest::addColumn<float>("newMinimum");
    // 40 to 80 is a factor of 2, and the minimum follows it from 10 to 20, keeping its share of
    // the size.
    QTest::newRow("doubled, minimum in ratio") << 40.0f << 10.0f << 80.0f << true << 80.0f << 20.0f;
    // The tolerance is relative: 0.0005 on a size of 100 is 5e-6, below 1e-5, so the size counts
    // as unchanged. In the next row 0.002 on 100 is 2e-5 and is applied.
    QTest::newRow("within 1e-5") << 100.0f << 5.0f << 100.0005f << false << 100.0f << 5.0f;
    QTest::newRow("just past 1e-5") << 100.0f << 5.0f << 100.002f << true << 100.002f << 5.0001f;
    // The remembered size is raised to 1 before the ratio is taken, so the minimum becomes 10 * 1
    // / 20 = 0.5.
    QTest::newRow("half a pixel becomes one") << 20.0f << 10.0f << 0.5f << true << 1.0f << 0.5f;
    QTest::newRow("nothing remembered") << 20.0f << 10.0f << 0.0f << false << 20.0f << 10.0f;
    // Held to 3000 first; the factor is then 30, not 50, and the minimum becomes 1500.
    QTest::newRow("past the maximum") << 100.0f << 50.0f << 5000.0f << true << 3000.0f << 1500.0f;
    // A live size of 0 gives no ratio to scale the minimum by, so nothing is applied.
    QTest::newRow("no live size") << 0.0f << 0.0f << 30.0f << false << 0.0f << 0.0f;
}

void TestMainWindowModes::rememberedBrushSize() {
    QFETCH(float, size);
    QFETCH(float, minimum);
    QFETCH(float, remembered);
    QFETCH(bool, applied);
    QFETCH(float, newSize);
    QFETCH(float, newMinimum);
    BrushSettings settings;
    settings.size = size;
    settings.minSizePx = minimum;
    // The returned flag is checked on its own because the comparisons below allow 1e-3, more than
    // the 0.0005 at stake in the "within 1e-5" row.
    QCOMPARE(MainWindow::applyRememberedBrushSize(settings, remembered), applied);
    QVERIFY2(qAbs(settings.size - newSize) < 1e-3f, qPrintable(QString::number(settings.size)));
    QVERIFY2(qAbs(settings.minSizePx - newMinimum) < 1e-3f, qPrintable(QString::number(settings.minSizePx)));
}

void TestMainWindowModes::brushModeRestoresRememberedSize() {
    auto w = windowWithDocument();
    // The settings inside the scope that init() opened, so the values written here do not outlast
    // the test.
    QSettings& store = AppSettings::instance().settings;
    BrushEngine& engine = w->canvasWidget()->engine();
    engine.settings.size = 20.0f;
    // Stored after the window was built, so the size has to be read when the mode is switched and
    // not once at the start.
    store.setValue(QStringLiteral("brush/sizeEraser"), 55.0);
    w->setBrushMode(1);
    QCOMPARE(w->brushMode(), 1);
    QCOMPARE(engine.settings.size, 55.0f);
    engine.settings.size = 30.0f;
    // Writes the live size under the key of the current mode, here the eraser, replacing the 55
    // stored above.
    w->rememberBrushSize();
    QCOMPARE(store.value(QStringLiteral("brush/sizeEraser")).toDouble(), 30.0);
    // Equal within the tolerance: nothing is applied and nothing written.
    store.setValue(QStringLiteral("brush/sizeBrush"), 30.0001);
    // A mode number outside the range falls back to 0, the brush. The stored 30.0001 differs from
    // the live 30 by about 3e-6 of it, so the engine keeps 30 and the store keeps its own value.
    w->setBrushMode(7);
    QCOMPARE(w->brushMode(), 0);
    QCOMPARE(engine.settings.size, 30.0f);
    QCOMPARE(store.value(QStringLiteral("brush/sizeBrush")).toDouble(), 30.0001);
}

void TestMainWindowModes::colourReachesLiveBrush() {
    auto w = windowWithDocument();
    const Colour c{0.2f, 0.4f, 0.6f, 1.0f};
    w->onColourChanged(c);
    const BrushEngine& engine = w->canvasWidget()->engine();
    // The engine holds the colour in two places, the one it paints with and the foreground, and
    // both have to follow a change.
    QCOMPARE(engine.colour.g, c.g);
    QCOMPARE(engine.foregroundColour.b, c.b);
}

// Undo and Redo follow the challenge of the painting made current; without a document nothing
// changes.
void TestMainWindowModes::challengeRestrictionsFollowTheDocument() {
    auto w = windowWithDocument();
    auto blocked = MainWindow::makeBlankDocument(64, 64);
    // Set before the document is added, so that the limit is already there when the window
    // refreshes for it.
    blocked->limits.blockUndoRedo = true;
    w->addDocument(blocked, QString(), true);
    QVERIFY(!w->menuActions().undo->isEnabled());
    QVERIFY(!w->menuActions().redo->isEnabled());
    // The argument is the document's position: 0 is the unrestricted painting opened first, 1 the
    // blocked one. Going back and forth shows that the lock is lifted as well as set.
    w->refreshForCurrentDocument(0);
    QVERIFY(w->menuActions().undo->isEnabled());
    w->refreshForCurrentDocument(1);
    QVERIFY(!w->menuActions().undo->isEnabled());
    // Liquify exempts Undo; its end must not hand back what the challenge took.
    enterLiquify(*w, true);
    enterLiquify(*w, false);
    QVERIFY(!w->menuActions().undo->isEnabled());
}

void TestMainWindowModes::liquifyLayerMemory_data() {
    QTest::addColumn<bool>("addLayerMeanwhile");
    QTest::newRow("same layers: restored") << false;
    QTest::newRow("a layer added: left as they are") << true;
}

void TestMainWindowModes::liquifyLayerMemory() {
    QFETCH(bool, addLayerMeanwhile);
    auto w = windowWithDocument();
    Document& doc = *w->currentDocument();
    LayerPtr top = doc.layers->addLayer("Top");
    top->opacity = 0.8f;
    enterLiquify(*w, true);
    // Entering liquify remembers one record for each layer; leaving it puts the values back and
    // empties the memory.
    QCOMPARE(w->liquifyLayerMemory().size(), size_t(doc.layers->count()));
    // Changes made while the mode is on, which the remembered 0.8 and visible should replace at
    // the end.
    top->opacity = 0.3f;
    top->visible = false;
    if (addLayerMeanwhile)
        doc.layers->addLayer("Added");
    // If the number of layers no longer matches the records, they cannot be matched to the layers,
    // so the layers keep what they have. The memory is emptied in both cases.
    enterLiquify(*w, false);
    QVERIFY(w->liquifyLayerMemory().empty());
    // With the same layers the values return to 0.8 and visible; with one added the layer stays at
    // 0.3 and hidden.
    QCOMPARE(top->opacity, addLayerMeanwhile ? 0.3f : 0.8f);
    QCOMPARE(top->visible, !addLayerMeanwhile);
    QVERIFY(w->statusBar()->styleSheet().isEmpty());
}

// Supplies main() with an application object and runs the slots of the class. The moc file is
// included after it because a Q_OBJECT class declared in a .cpp needs its generated code in the
// same translation unit.
QTEST_MAIN(TestMainWindowModes)
#include "test_main_window_modes.moc"
