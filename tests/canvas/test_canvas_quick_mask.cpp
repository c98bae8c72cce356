// Quick mask, the mask preview and the mask commands of the canvas widget on real paintings:
// the history each leaves, what undo and redo give back, the refusals and their messages.
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "settings/app_settings.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/history/document_undo.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/selection/selection.h"
#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"
#include "document/history/undo_controller.h"
#include "key_test_support.h"
#include "pen_test_support.h"
#include "support/test_settings.h"

using namespace vesk;

namespace {

// An 80 by 60 canvas with 32-pixel tiles takes three columns and two rows, the last column 16
// pixels wide and the last row 28 high. The tests rely on this when they look up a tile: canvas
// pixel (70, 50) is pixel (6, 18) of tile (2, 1).
constexpr int kW = 80;
constexpr int kH = 60;
constexpr int kTile = 32;

// Undo and redo as the main window runs them, with the mask steps given back to their layers.
class UndoHost : public UndoWindow {
public:
    // Borrowed, not owned: makeCanvas() points it at the document held by doc_, and cleanup() sets
    // it back to null before that document is released.
    Document* document = nullptr;
    // These two values are not linked to the widget. Unless a test copies the widget's state in,
    // the controller is told that quick mask is off and that there is no base, even in the middle
    // of a session.
    bool quickMask = false;
    int base = -1;
    // Hands out the address of the document's own undo target, or null while no document is set.
    UndoDocument* currentDocument() override { return document ? &document->undoTarget() : nullptr; }
    bool quickMaskActive() const override { return quickMask; }
    int quickMaskUndoBase() const override { return base; }
    void restoreLayerMaskStep(const std::shared_ptr<Layer>& layer, const std::shared_ptr<TiledCanvas>& mask,
                              bool editMask) override {
        // A null layer is skipped. Otherwise the mask and its edit flag go back in one call, so
        // neither is restored without the other.
        if (layer)
            layer->restoreMask(mask, editMask);
    }
};

// Flattens the whole canvas into bytes, so that one comparison covers each pixel rather than a few
// samples. The byte array makes its own copy, which outlives the local image.
QByteArray canvasBytes(const TiledCanvas& canvas) {
    const QImage image = canvas.copyRectToImage(Rect{0, 0, canvas.width(), canvas.height()});
    return QByteArray(reinterpret_cast<const char*>(image.constBits()), int(image.sizeInBytes()));
}

// One quick-mask "stroke": coverage written into a rectangle, with the step a stroke records.
void paintQuickMask(Document& doc, int x, int y, int w, int h, uint8_t value) {
    // Needs a quick mask canvas to write to, so the tests call this after toggleQuickMask() has
    // turned the mode on.
    TiledCanvas& qm = *doc.quickMaskCanvas;
    auto entry = std::make_unique<HistoryEntry>();
    entry->kind = HistoryEntryKind::TileStep;
    entry->label = "Quickmask Stroke";
    entry->target = kEditTargetQuickMask;
    // The snapshot has to come before the loop below, because the step must hold the old pixels.
    // Taken afterwards, it would make undo give back the stroke itself.
    entry->tiles = qm.snapshotRect(Rect{x, y, w, h});
    // Coverage is stored as an opaque grey: 128 becomes about 0.502, which reads back as 128 when
    // the session ends.
    const float g = float(value) / 255.0f;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            qm.setPixel(i, j, Colour{g, g, g, 1.0f});
    doc.history->push(std::move(entry));
}

// A tile step on layer 0, as a brush stroke leaves it.
void paintLayer(Document& doc, int x, int y) {
    // The canvas written here and the target recorded below must name the same layer, or undo
    // would put these pixels back somewhere else.
    TiledCanvas& pixels = *doc.layers->layerAt(0)->pixels;
    auto entry = std::make_unique<HistoryEntry>();
    entry->kind = HistoryEntryKind::TileStep;
    entry->label = "Brush Stroke";
    entry->target = 0;
    entry->tiles = pixels.snapshotRect(Rect{x, y, 4, 4});
    for (int j = y; j < y + 4; ++j)
        for (int i = x; i < x + 4; ++i)
            pixels.setPixel(i, j, Colour{1, 0, 0, 1});
    doc.history->push(std::move(entry));
}

} // namespace

// Each test builds a shown widget and a fresh document through makeCanvas(), drives the widget,
// then checks the document, its history and the emitted signals. Undo and redo go through undo_,
// which reaches the document by way of host_ and not through the widget. The settings store and
// the key bindings live for the whole run, so a test that changes them has to put them back; the
// document, host and controller are renewed for each test.
class TestCanvasQuickMask : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ScopedSettingsStore> store_;
    // Shared by all the tests. nothingToPreview() takes a binding out of it and puts it back.
    std::unique_ptr<test::DefaultKeyBindings> keys_;
    std::shared_ptr<Document> doc_;
    UndoHost host_;
    std::unique_ptr<UndoController> undo_;

    // Returns null if the window is not exposed in time, and then neither the document nor the
    // controller has been made. Callers therefore check the result before they touch doc_ or
    // undo_.
    std::unique_ptr<CanvasWidget> makeCanvas() {
        auto w = std::make_unique<CanvasWidget>();
        w->resize(200, 160);
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            return nullptr;
        doc_ = std::make_shared<Document>(kW, kH, kTile, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
        w->setDocument(canvasDocumentFor(doc_));
        // The host must know the document before the controller is used, since the controller
        // finds the history through it.
        host_.document = doc_.get();
        undo_ = std::make_unique<UndoController>(host_);
        return w;
    }
    // Valid only after makeCanvas() has succeeded. A new document already has a layer at index 0,
    // so the tests use it without adding one.
    Layer& layer0() { return *doc_->layers->layerAt(0); }

private slots:
    void initTestCase() {
        store_ = std::make_unique<test::ScopedSettingsStore>();
        keys_ = std::make_unique<test::DefaultKeyBindings>();
        // Set before the first widget is built, so that the panes in these tests get the null
        // renderer.
        CanvasWidget::setRendererFactory([] { return std::make_unique<test::NullPaneRenderer>(); });
    }
    // Qt Test runs this after each test function and each data row, including failed ones, when
    // the test's local widget is already gone. The order matters: first the controller goes, then
    // the host drops its raw pointer, and the document is released last.
    void cleanup() {
        undo_.reset();
        host_ = UndoHost{};
        doc_.reset();
    }

    // --- quick mask

    void enteringSwitchesThePaintingColours() {
        auto w = makeCanvas();
        QVERIFY(w);
        // The three channels differ from each other and from black and white, so a restored colour
        // cannot be mistaken for a quick mask one.
        w->engine().foregroundColour = Colour{0.2f, 0.4f, 0.6f, 1.0f};
        w->engine().settings.cloneStamp = true;
        QSignalSpy colours(w.get(), &CanvasWidget::quickMaskColoursChanged);
        QSignalSpy changed(w.get(), &CanvasWidget::quickMaskChanged);
        w->toggleQuickMask();
        QVERIFY(w->isQuickMaskActive());
        QVERIFY(doc_->quickMaskActive);
        // Entering sets white over black and turns the clone stamp off. Leaving must bring back
        // both the old colour and the old tool setting.
        QCOMPARE(w->engine().foregroundColour.r, 1.0f);
        QCOMPARE(w->engine().backgroundColour.r, 0.0f);
        QVERIFY(!w->engine().settings.cloneStamp);
        w->toggleQuickMask();
        QVERIFY(!doc_->quickMaskActive);
        QCOMPARE(w->engine().foregroundColour.g, 0.4f);
        QVERIFY(w->engine().settings.cloneStamp);
        // One signal for each toggle: the first carries true for entering, the second false for
        // leaving.
        QCOMPARE(colours.count(), 2);
        QCOMPARE(colours.at(0).at(0).toBool(), true);
        QCOMPARE(colours.at(1).at(0).toBool(), false);
        QCOMPARE(changed.count(), 2);
    }

    void unchangedSessionRecordsNothing() {
        auto w = makeCanvas();
        QVERIFY(w);
        doc_->selection->fillRect(10, 10, 20, 20, 255);
        paintLayer(*doc_, 50, 40);
        w->toggleQuickMask();
        // The base is the number of undo steps at entry, here the one brush stroke. Outside quick
        // mask it reads -1.
        QCOMPARE(w->quickMaskUndoBase(), 1);
        w->toggleQuickMask();
        QCOMPARE(doc_->history->undoLabels(), QStringList{QStringLiteral("Brush Stroke")});
        QCOMPARE(doc_->selection->at(15, 15), uint8_t(255));
        QCOMPARE(w->quickMaskUndoBase(), -1);
    }

    // Three strokes fold into one "Quick Mask" step whose undo gives the old selection back.
    void sessionFoldsIntoOneStep() {
        auto w = makeCanvas();
        QVERIFY(w);
        doc_->selection->fillRect(10, 10, 20, 20, 255);
        // A full copy of the mask, taken before the session, so that the undo below can be checked
        // over the whole canvas.
        const std::vector<uint8_t> before = doc_->selectionMaskCopy();
        paintLayer(*doc_, 50, 40);
        w->toggleQuickMask();
        // The strokes cover three cases: full coverage outside the old selection, half coverage
        // outside it, and erasing a corner inside it.
        paintQuickMask(*doc_, 40, 5, 10, 10, 255);
        paintQuickMask(*doc_, 0, 40, 10, 10, 128);
        paintQuickMask(*doc_, 10, 10, 5, 5, 0);
        // One brush stroke plus three quick mask strokes; on leaving, the last three become one.
        QCOMPARE(doc_->history->undoCount(), 4);
        w->toggleQuickMask();
        QCOMPARE(doc_->history->undoLabels(),
                 (QStringList{QStringLiteral("Brush Stroke"), QStringLiteral("Quick Mask")}));
        // (45, 10) lies in the first stroke, (5, 45) in the second and (12, 12) in the erased
        // corner. (20, 20) belongs to the old selection, which spans 10 to 29, and no stroke
        // touched it.
        QCOMPARE(doc_->selection->at(45, 10), uint8_t(255));
        QCOMPARE(doc_->selection->at(5, 45), uint8_t(128));
        QCOMPARE(doc_->selection->at(12, 12), uint8_t(0));
        QCOMPARE(doc_->selection->at(20, 20), uint8_t(255));
        undo_->onUndo();
        QVERIFY(doc_->selection->mask() == before);
        QCOMPARE(doc_->history->undoLabels(), QStringList{QStringLiteral("Brush Stroke")});
    }

    void undoBelowTheEntryTrimsNothing() {
        auto w = makeCanvas();
        QVERIFY(w);
        doc_->selection->fillRect(10, 10, 20, 20, 255);
        paintLayer(*doc_, 50, 40);
        paintLayer(*doc_, 60, 40);
        w->toggleQuickMask();
        // The base at entry was 2, and this undo takes the history down to 1, below it. It goes
        // through because host_ still reports quick mask as off.
        undo_->onUndo(); // the host does not stop at the base here
        QCOMPARE(doc_->history->undoCount(), 1);
        w->toggleQuickMask();
        QCOMPARE(doc_->history->undoLabels(), QStringList{QStringLiteral("Brush Stroke")});
        // The undone stroke can still be redone, so leaving has neither trimmed the history nor
        // pushed a step over it.
        QCOMPARE(doc_->history->redoCount(), 1);
    }

    // Undo stops at the entry point while quick mask is on.
    void undoStopsAtTheQuickMaskBase() {
        auto w = makeCanvas();
        QVERIFY(w);
        paintLayer(*doc_, 50, 40);
        w->toggleQuickMask();
        paintQuickMask(*doc_, 0, 0, 8, 8, 255);
        // Copied by hand after entering, since the host does not follow the widget. Without these
        // two lines the second undo would take the brush stroke too.
        host_.quickMask = w->isQuickMaskActive();
        host_.base = w->quickMaskUndoBase();
        // The first undo goes from 2 steps to 1. The second finds the history at its base of 1 and
        // changes nothing.
        undo_->onUndo();
        undo_->onUndo();
        QCOMPARE(doc_->history->undoCount(), 1);
    }

    // A canvas resize in the session keeps its step and stays undoable; nothing is folded.
    void canvasResizeSurvivesLeaving() {
        auto w = makeCanvas();
        QVERIFY(w);
        doc_->selection->fillRect(10, 10, 20, 20, 255);
        w->toggleQuickMask();
        paintQuickMask(*doc_, 40, 5, 10, 10, 255);
        // Grows the canvas from 80 by 60 to 100 by 70 with no offset, while a quick mask stroke is
        // already on the history.
        doc_->applyCanvasResize(100, 70, 0, 0, CanvasShape::Rectangle, "Canvas Size");
        w->toggleQuickMask();
        const QStringList labels = doc_->history->undoLabels();
        QVERIFY2(labels.contains(QStringLiteral("Canvas Size")), qPrintable(labels.join(',')));
        QVERIFY(!labels.contains(QStringLiteral("Quick Mask")));
        QCOMPARE(doc_->width(), 100);
        // The resize must still be the top step. Anything pushed on leaving would sit above it,
        // and the single undo below would not bring the old width back.
        QCOMPARE(doc_->history->undoTopKind(), uint32_t(HistoryEntryKind::Resize));
        undo_->onUndo();
        QCOMPARE(doc_->width(), kW);
    }

    // Inverting inside a soft selection made in the session blends at its edge.
    void invertBlendsAtTheSelectionEdge() {
        auto w = makeCanvas();
        QVERIFY(w);
        w->toggleQuickMask();
        // Selected after entering, so the quick mask itself is still empty and the selection only
        // limits the command. Columns 0 to 9 are fully selected, columns 10 to 19 at 128.
        doc_->selection->fillRect(0, 0, 10, 10, 255);
        doc_->selection->fillRect(10, 0, 10, 10, 128);
        const QByteArray before = canvasBytes(*doc_->quickMaskCanvas);
        w->invertMaskOrLayer();
        const std::vector<uint8_t> coverage = doc_->snapshotQuickMaskCoverage();
        // The coverage is one byte per pixel, row by row, with the canvas width as the stride.
        auto at = [&](int x, int y) { return coverage[size_t(y * kW + x)]; };
        // Zero inverts to 255. Under full selection that is the result; at 128 the blend gives 0 +
        // 255 * 128 / 255 = 128; with no selection the old 0 stays.
        QCOMPARE(at(5, 5), uint8_t(255));
        QCOMPARE(at(15, 5), uint8_t(128));
        QCOMPARE(at(30, 30), uint8_t(0));
        QCOMPARE(doc_->history->undoLabels().last(), QStringLiteral("Invert Quick Mask"));
        undo_->onUndo();
        QCOMPARE(canvasBytes(*doc_->quickMaskCanvas), before);
    }

    void loadSelectionIntoQuickMask_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("expected"); // quick mask 100 under stored 200
        QTest::addColumn<int>("outside");  // quick mask 100 where nothing is stored
        QTest::newRow("replace") << int(SelectionMode::Replace) << 200 << 0;
        // Add keeps the larger of the two values: 100 and 200 give 200, not a sum capped at 255.
        QTest::newRow("add") << int(SelectionMode::Add) << 200 << 100;
        // Subtract scales by what the stored selection leaves over: 100 * (255 - 200) / 255 is
        // about 22. Where nothing is stored the full 100 remains.
        QTest::newRow("subtract") << int(SelectionMode::Subtract) << qRound(100 * 55 / 255.0) << 100;
        // Intersect multiplies: 100 * 200 / 255 is about 78, and 0 where nothing is stored.
        QTest::newRow("intersect") << int(SelectionMode::Intersect) << qRound(100 * 200 / 255.0) << 0;
    }
    void loadSelectionIntoQuickMask() {
        QFETCH(int, mode);
        QFETCH(int, expected);
        QFETCH(int, outside);
        auto w = makeCanvas();
        QVERIFY(w);
        Selection stored(kW, kH);
        stored.fillRect(0, 0, 20, 20, 200);
        QCOMPARE(doc_->namedSelections.add("stored", stored), 0);
        QVERIFY(!w->loadSelectionIntoQuickMask(0, SelectionMode(mode))); // not in quick mask
        // A selection of 100 over the whole canvas becomes the starting coverage of the quick
        // mask. Clearing it after entry leaves that 100 in the quick mask alone.
        doc_->selection->fillRect(0, 0, kW, kH, 100);
        w->toggleQuickMask();
        doc_->selection->clear();
        const QByteArray before = canvasBytes(*doc_->quickMaskCanvas);
        // Only index 0 exists, so index 1 is refused. The test still expects the undo below to
        // reach the bytes saved before this call.
        QVERIFY(!w->loadSelectionIntoQuickMask(1, SelectionMode(mode)));
        QVERIFY(w->loadSelectionIntoQuickMask(0, SelectionMode(mode)));
        const std::vector<uint8_t> coverage = doc_->snapshotQuickMaskCoverage();
        // (5, 5) is inside the stored 20 by 20 square and (50, 40) is outside it. A difference of
        // one level is allowed for rounding.
        QVERIFY(std::abs(int(coverage[size_t(5 * kW + 5)]) - expected) <= 1);
        QVERIFY(std::abs(int(coverage[size_t(40 * kW + 50)]) - outside) <= 1);
        QCOMPARE(doc_->history->undoLabels().last(), QStringLiteral("Load Selection into Quick Mask"));
        const QByteArray after = canvasBytes(*doc_->quickMaskCanvas);
        undo_->onUndo();
        QCOMPARE(canvasBytes(*doc_->quickMaskCanvas), before);
        undo_->onRedo();
        QCOMPARE(canvasBytes(*doc_->quickMaskCanvas), after);
    }

    // --- mask preview

    void nothingToPreview_data() {
        QTest::addColumn<bool>("bound");
        QTest::addColumn<QString>("text");
        QTest::newRow("bound") << true
                               << QStringLiteral(
                                      "Nothing to preview - make a selection, or press Q for Quick Mask.");
        QTest::newRow("unbound") << false
                                 << QStringLiteral(
                                        "Nothing to preview - make a selection, or turn on Quick Mask.");
    }
    void nothingToPreview() {
        QFETCH(bool, bound);
        QFETCH(QString, text);
        auto w = makeCanvas();
        QVERIFY(w);
        // The hint names the key only while the command has one, so this row takes the binding
        // away.
        if (!bound)
            keys_->keys.remove(QStringLiteral("select.quickMask"));
        QSignalSpy status(w.get(), &CanvasWidget::statusMessage);
        w->toggleMaskPreview();
        // Put back before the first check, because a failing QCOMPARE returns at once and would
        // leave the later tests without the binding.
        keys_->keys.insert(QStringLiteral("select.quickMask"), QKeySequence(QStringLiteral("Q")));
        QCOMPARE(status.count(), 1);
        QCOMPARE(status.at(0).at(0).toString(), text);
        QVERIFY(!w->isMaskPreviewOn());
        // With a selection it turns on, and off again when the selection goes.
        doc_->selection->fillRect(1, 1, 5, 5, 255);
        w->toggleMaskPreview();
        QVERIFY(w->isMaskPreviewOn());
        doc_->selection->clear();
        // Created after the preview was turned on, so the one signal it counts is the one for
        // turning off.
        QSignalSpy preview(w.get(), &CanvasWidget::maskPreviewChanged);
        // The selection was cleared on the document directly; this call makes the widget look
        // again and drop a preview that has nothing left to show.
        w->syncQuickMaskState();
        QVERIFY(!w->isMaskPreviewOn());
        QCOMPARE(preview.count(), 1);
    }

    void previewLayerMask() {
        auto w = makeCanvas();
        QVERIFY(w);
        doc_->layers->addLayer("second");
        QSignalSpy status(w.get(), &CanvasWidget::statusMessage);
        w->previewLayerMask(0);
        QCOMPARE(status.count(), 1);
        QCOMPARE(status.at(0).at(0).toString(), QStringLiteral("That layer has no mask to preview."));
        layer0().ensureMask();
        // The edit flag and the active layer are set to the opposite of what the preview needs,
        // which shows that previewLayerMask() changes both itself.
        layer0().editMask = false;
        doc_->layers->activeIndex = 1;
        w->previewLayerMask(0);
        QVERIFY(w->isMaskPreviewOn());
        QCOMPARE(w->maskPreviewLayerIndex(), 0);
        QCOMPARE(doc_->layers->activeIndex, 0);
        QVERIFY(layer0().editMask);
        // A second call for the layer already shown turns the preview off, and the index goes back
        // to -1.
        w->previewLayerMask(0);
        QVERIFY(!w->isMaskPreviewOn());
        QCOMPARE(w->maskPreviewLayerIndex(), -1);
    }

    // --- mask commands

    void addMask_data() {
        QTest::addColumn<bool>("withSelection");
        QTest::addColumn<QString>("label");
        QTest::newRow("from selection") << true << QStringLiteral("Add Mask from Selection");
        QTest::newRow("plain") << false << QStringLiteral("Add Mask");
    }
    void addMask() {
        QFETCH(bool, withSelection);
        QFETCH(QString, label);
        auto w = makeCanvas();
        QVERIFY(w);
        if (withSelection)
            doc_->selection->fillRect(10, 10, 20, 20, 200);
        QSignalSpy mask(w.get(), &CanvasWidget::maskChanged);
        w->addMaskFromSelection();
        QVERIFY(layer0().mask);
        QCOMPARE(mask.count(), 1);
        QCOMPARE(doc_->history->undoLabels(), QStringList{label});
        // (15, 15) is inside the selection, which spans 10 to 29. Pixel (10, 10) of tile (1, 1) is
        // canvas pixel (42, 42), well outside it.
        const uint32_t inside = layer0().mask->findTile(0, 0)->pixel(15, 15);
        const uint32_t outside = layer0().mask->findTile(1, 1)->pixel(10, 10);
        // The low byte holds the grey and the top byte the alpha. The selection's 200 is carried
        // over as it is; without a selection the mask is white throughout.
        QCOMPARE(inside & 0xff, withSelection ? 200u : 255u);
        QCOMPARE(outside & 0xff, withSelection ? 0u : 255u);
        // Hidden parts are opaque black, not transparent.
        QCOMPARE(outside >> 24, 255u);
        // Adding a mask does not use up the selection.
        QCOMPARE(doc_->selection->at(15, 15), uint8_t(withSelection ? 200 : 0));
        const QByteArray added = canvasBytes(*layer0().mask);
        undo_->onUndo();
        QVERIFY(!layer0().mask);
        undo_->onRedo();
        QVERIFY(layer0().mask);
        QCOMPARE(canvasBytes(*layer0().mask), added);
        // A layer that has a mask gets no second one.
        w->addMaskFromSelection();
        QCOMPARE(doc_->history->undoCount(), 1);
    }

    // Mid grey halves the alpha; a result below 0.001 clears the pixel altogether.
    void applyLayerMask() {
        auto w = makeCanvas();
        QVERIFY(w);
        // This reference is used again after apply, undo and redo, so the test counts on them
        // changing the layer's canvas in place.
        TiledCanvas& pixels = *layer0().pixels;
        pixels.setPixel(5, 5, Colour{1.0f, 0.5f, 0.25f, 1.0f});
        pixels.setPixel(6, 5, Colour{0.2f, 0.2f, 0.2f, 1.0f});
        pixels.setPixel(70, 50, Colour{0.3f, 0.3f, 0.3f, 1.0f}); // under no mask tile
        layer0().ensureMask();
        // Applied to an alpha of 255 this gives 255 * 128 / 255 = 128.
        const float grey = 128.0f / 255.0f;
        layer0().mask->setPixel(5, 5, Colour{grey, grey, grey, 1.0f});
        layer0().mask->setPixel(6, 5, Colour{0.0f, 0.0f, 0.0f, 1.0f});
        const QByteArray before = canvasBytes(pixels);
        w->applyLayerMask();
        QVERIFY(!layer0().mask);
        QVERIFY(!layer0().editMask);
        QVERIFY(layer0().maskEnabled);
        const uint32_t halved = pixels.findTile(0, 0)->pixel(5, 5);
        QCOMPARE(int(halved >> 24), 128);
        QCOMPARE(int(halved & 0xff), 255); // the colour stays
        // The whole pixel is compared, not just its alpha: with a mask value of 0 the colour goes
        // too.
        QCOMPARE(pixels.findTile(0, 0)->pixel(6, 5), 0u);
        // Where the mask has no tile the layer counts as fully shown, so the alpha stays 255.
        QCOMPARE(int(pixels.findTile(2, 1)->pixel(70 - 64, 50 - 32) >> 24), 255);
        QCOMPARE(doc_->history->undoLabels(), QStringList{QStringLiteral("Apply Layer Mask")});
        const QByteArray after = canvasBytes(pixels);
        undo_->onUndo();
        QCOMPARE(canvasBytes(pixels), before);
        QVERIFY(layer0().mask);
        undo_->onRedo();
        QCOMPARE(canvasBytes(pixels), after);
    }

    void fillAndInvertMask_data() {
        QTest::addColumn<int>("command"); // 0 fill white, 1 fill black, 2 invert mask, 3 invert edited mask
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("expected"); // the mask grey at (20, 20), which starts at 60
        QTest::newRow("fill white") << 0 << QStringLiteral("Fill Mask White") << 255;
        QTest::newRow("fill black") << 1 << QStringLiteral("Fill Mask Black") << 0;
        QTest::newRow("invert mask") << 2 << QStringLiteral("Invert Mask") << 195;
        QTest::newRow("invert while editing") << 3 << QStringLiteral("Invert Mask") << 195;
    }
    void fillAndInvertMask() {
        QFETCH(int, command);
        QFETCH(QString, label);
        QFETCH(int, expected);
        auto w = makeCanvas();
        QVERIFY(w);
        layer0().addWhiteMask();
        const float g = 60.0f / 255.0f;
        layer0().mask->setPixel(20, 20, Colour{g, g, g, 1.0f});
        // invertMaskOrLayer() picks its target by this flag. The other commands work on the mask
        // even with the flag off.
        layer0().editMask = command == 3;
        const QByteArray before = canvasBytes(*layer0().mask);
        // Taken to prove that the layer's own pixels stay untouched, which matters most for
        // command 3, as the same call can invert them instead.
        const QByteArray pixelsBefore = canvasBytes(*layer0().pixels);
        if (command == 0)
            w->fillMask(true);
        else if (command == 1)
            w->fillMask(false);
        else if (command == 2)
            w->invertMask();
        else
            w->invertMaskOrLayer();
        // Inverting gives 255 - 60 = 195, while the two fills ignore the starting grey.
        QCOMPARE(int(layer0().mask->findTile(0, 0)->pixel(20, 20) & 0xff), expected);
        QCOMPARE(canvasBytes(*layer0().pixels), pixelsBefore);
        QCOMPARE(doc_->history->undoLabels(), QStringList{label});
        const QByteArray after = canvasBytes(*layer0().mask);
        undo_->onUndo();
        QCOMPARE(canvasBytes(*layer0().mask), before);
        undo_->onRedo();
        QCOMPARE(canvasBytes(*layer0().mask), after);
    }

    void invertLayerPixels_data() {
        QTest::addColumn<int>("kind"); // 0 ordinary, 1 locked, 2 fill layer
        QTest::addColumn<QString>("message");
        QTest::newRow("ordinary") << 0 << QString();
        QTest::newRow("locked") << 1 << QStringLiteral("Layer is locked.");
        QTest::newRow("fill layer") << 2
                                    << QStringLiteral(
                                           "Nothing to invert - this layer has no pixels of its own. "
                                           "Rasterise it first.");
    }
    void invertLayerPixels() {
        QFETCH(int, kind);
        QFETCH(QString, message);
        auto w = makeCanvas();
        QVERIFY(w);
        layer0().pixels->setPixel(3, 3, Colour{1.0f, 0.0f, 0.2f, 1.0f});
        // A locked layer and a fill layer are refused for different reasons, each with its own
        // message. The layer has no mask here, so the command falls to its pixels.
        layer0().locked = kind == 1;
        if (kind == 2)
            layer0().fill.kind = FillKind::Solid;
        QSignalSpy status(w.get(), &CanvasWidget::statusMessage);
        const QByteArray before = canvasBytes(*layer0().pixels);
        w->invertMaskOrLayer();
        if (message.isEmpty()) {
            QCOMPARE(status.count(), 0);
            const uint32_t p = layer0().pixels->findTile(0, 0)->pixel(3, 3);
            // Red goes from 255 to 0 and green from 0 to 255, while the alpha is left alone.
            QCOMPARE(int(p & 0xff), 0);
            QCOMPARE(int((p >> 8) & 0xff), 255);
            QCOMPARE(int(p >> 24), 255);
            QCOMPARE(doc_->history->undoLabels(), QStringList{QStringLiteral("Invert")});
            undo_->onUndo();
        } else {
            QCOMPARE(status.count(), 1);
            QCOMPARE(status.at(0).at(0).toString(), message);
            QCOMPARE(doc_->history->undoCount(), 0);
        }
        // Serves both branches: the pixels are back after the undo, or were never changed because
        // the command was refused.
        QCOMPARE(canvasBytes(*layer0().pixels), before);
    }

    void moveLayerMask() {
        auto w = makeCanvas();
        QVERIFY(w);
        doc_->layers->addLayer("second");
        layer0().addWhiteMask();
        // One black pixel marks this mask, so that it can be told from a newly made white one
        // after the move.
        layer0().mask->setPixel(4, 4, Colour{0, 0, 0, 1});
        const QByteArray mask = canvasBytes(*layer0().mask);
        Layer& second = *doc_->layers->layerAt(1);
        second.locked = true;
        w->moveMaskToLayer(0, 1);
        QCOMPARE(doc_->history->undoCount(), 0); // a locked target refuses
        second.locked = false;
        // Moving a mask to the layer it is already on must not leave an empty step on the history.
        w->moveMaskToLayer(0, 0);
        QCOMPARE(doc_->history->undoCount(), 0);
        w->moveMaskToLayer(0, 1);
        QVERIFY(!layer0().mask);
        QVERIFY(second.mask);
        QCOMPARE(canvasBytes(*second.mask), mask);
        QCOMPARE(doc_->layers->activeIndex, 1);
        QCOMPARE(doc_->history->undoLabels(), QStringList{QStringLiteral("Move Layer Mask")});
        // The move is a single step over two layers, so one undo must give the mask back to the
        // first and take it from the second.
        undo_->onUndo();
        QVERIFY(layer0().mask);
        QVERIFY(!second.mask);
        QCOMPARE(canvasBytes(*layer0().mask), mask);
        undo_->onRedo();
        QVERIFY(second.mask);
        QCOMPARE(canvasBytes(*second.mask), mask);
    }
};

// Supplies the main function, which creates the application and runs the private slots. The moc
// output is included below because a Q_OBJECT class defined in a source file needs it there.
QTEST_MAIN(TestCanvasQuickMask)
#include "test_canvas_quick_mask.moc"
