// The move tool on a real painting (floating pixels cut or duplicated, whole-layer drags,
// type layers, the layer pick), the put-down on a tool switch, right clicks and the arrow
// key nudge with its merging, each step undone and redone (Xvfb).

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>

#include "settings/app_settings.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/history/document_undo.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "document/history/undo_controller.h"
#include "key_test_support.h"
#include "pen_test_support.h"
#include "support/test_settings.h"
#include "support/widget_events.h"

using namespace vesk;
using test::sendKey;

namespace {

using vesk::test::sendMouse;

// A left-button drag in canvas pixels (zoom 1, no rotation).
void drag(CanvasWidget* w, QPointF from, QPointF by, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Both ends are mapped before the press, so a change during the drag can't shift the target.
    // The pointer passes the midpoint first, which gives the tool two moves to handle.
    const QPointF a = w->canvasToView(from);
    const QPointF b = w->canvasToView(from + by);
    sendMouse(w, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton, mods);
    sendMouse(w, QEvent::MouseMove, (a + b) / 2, Qt::NoButton, Qt::LeftButton, mods);
    sendMouse(w, QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton, mods);
    sendMouse(w, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton, mods);
}

// Stands in for the main window, so that UndoController can undo and redo on one document. It
// keeps a reference; the tests hold that document in document_.
class OneDocumentWindow : public UndoWindow {
public:
    explicit OneDocumentWindow(Document& doc) : doc_(doc) {}
    UndoDocument* currentDocument() override { return &doc_.undoTarget(); }
    // Puts a type layer's stored text settings back, its position included. typeLayerMovesItsText
    // relies on this when it undoes back to x = 20 and y = 30.
    void restoreTypeLayerStep(const std::shared_ptr<Layer>& layer, const TextSettings& text) override {
        layer->text = text;
    }

private:
    Document& doc_;
};

// Its channels are 0 or 1, which 8-bit storage holds exactly, so the tests compare pixels with ==
// and no tolerance.
Colour blue() {
    return Colour{0.0f, 0.0f, 1.0f, 1.0f};
}

} // namespace

// Each test builds its own widget and document through makeCanvas(). The widget is local to the
// test and is gone by the time cleanup() drops the document.
class TestCanvasMove : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cutMovesAndUndoes();
    void cutClearsFrom253_data();
    void cutClearsFrom253();
    void altDuplicates();
    void wholeLayerDrag_data();
    void wholeLayerDrag();
    void ctrlPicksTheLayerUnderThePointer();
    void typeLayerMovesItsText();
    void toolSwitchPutsFloatingPixelsDown();
    void rightClick();
    void nudgeSteps_data();
    void nudgeSteps();
    void nudgesMerge();
    void nudgeTargets();

private:
    std::unique_ptr<CanvasWidget> makeCanvas();
    // Copies the layer into an image, so a before or after state stays fixed while the layer goes
    // on changing.
    QImage layerImage(int index = 0) const { return document_->layers->layerAt(index)->pixels->toImage(); }
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::DefaultKeyBindings> keys_;
    std::shared_ptr<Document> document_;
};

void TestCanvasMove::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
    keys_ = std::make_unique<test::DefaultKeyBindings>();
    // Installed before the first CanvasWidget is made, so these tests run on a renderer that draws
    // nothing and need no GL context.
    CanvasWidget::setRendererFactory([] { return std::make_unique<test::NullPaneRenderer>(); });
    CanvasWidget::setHeldKeyReleaseGraceForTests(0); // releases land at once unless a test waits
}

void TestCanvasMove::init() {
    // Keeps settings from one test out of the next; rightClick, for instance, stores a different
    // right-click mode.
    AppSettings::instance().settings.clear();
}

void TestCanvasMove::cleanup() {
    document_.reset();
}

// Builds a 120 x 90 painting with an opaque blue square at x and y 10 to 29 on its first layer,
// the rest transparent, and selects the move tool. Returns null if the window isn't exposed, so
// callers check the pointer first.
std::unique_ptr<CanvasWidget> TestCanvasMove::makeCanvas() {
    auto w = std::make_unique<CanvasWidget>();
    w->resize(240, 200);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        return nullptr;
    // With tiles of 64, the second column and row reach past the canvas edge;
    // toolSwitchPutsFloatingPixelsDown makes use of that.
    document_ = std::make_shared<Document>(120, 90, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
    TiledCanvas& pixels = *document_->layers->layerAt(0)->pixels;
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x)
            pixels.setPixel(x, y, blue());
    w->setDocument(canvasDocumentFor(document_));
    w->setTool(ToolType::Move);
    return w;
}

void TestCanvasMove::cutMovesAndUndoes() {
    auto w = makeCanvas();
    QVERIFY(w);
    Selection& sel = *document_->selection;
    sel.fillRect(10, 10, 20, 20, 255);
    // Overwrites the weight of one corner pixel, so the same drag shows a full cut and a partial
    // one.
    sel.fillRect(10, 10, 1, 1, 128); // partly selected: keeps half its alpha
    const QImage before = layerImage();
    QSignalSpy completed(w.get(), &CanvasWidget::strokeCompleted);
    QSignalSpy selectionMoved(w.get(), &CanvasWidget::selectionChanged);
    // The drag starts inside the selection. Its offset takes (20, 20) to (60, 50) and the
    // half-selected corner (10, 10) to (50, 40), the points checked below.
    drag(w.get(), QPointF(20.2, 20.2), QPointF(40, 30));
    QVERIFY(!w->floatingSelection().active);
    QCOMPARE(document_->history->undoLabels(), QStringList{QStringLiteral("Move Selection")});
    const TiledCanvas& pixels = *document_->layers->layerAt(0)->pixels;
    // 128 of 255 was taken, which leaves about 0.498. The tolerance of 0.003 is below one 8-bit
    // step, 1 / 255 = 0.0039, so a value one step off fails.
    QVERIFY(std::fabs(pixels.pixelAt(10, 10).a - (1.0f - 128.0f / 255.0f)) < 0.003f);
    QCOMPARE(pixels.pixelAt(20, 20).a, 0.0f);
    QCOMPARE(pixels.pixelAt(60, 50), blue());
    QVERIFY(std::fabs(pixels.pixelAt(50, 40).a - 128.0f / 255.0f) < 0.003f);
    QCOMPARE(sel.at(60, 50), uint8_t(255)); // the selection went with the pixels
    QCOMPARE(sel.at(20, 20), uint8_t(0));
    // The drag made two moves, yet the selection change is announced once.
    QCOMPARE(selectionMoved.count(), 1);
    QCOMPARE(completed.count(), 1);
    QVERIFY(document_->modified);
    const QImage after = layerImage();

    OneDocumentWindow window(*document_);
    UndoController undo(window);
    // The single entry covers pixels and selection, so one undo has to bring back both, and the
    // redo has to move both again.
    undo.onUndo();
    QCOMPARE(layerImage(), before);
    QCOMPARE(sel.at(20, 20), uint8_t(255));
    undo.onRedo();
    QCOMPARE(layerImage(), after);
    QCOMPARE(sel.at(60, 50), uint8_t(255));
}

void TestCanvasMove::cutClearsFrom253_data() {
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("leftAlpha"); // the source pixel's alpha byte after the cut
    // The unselected share of 252 is 3 of 255, and that is the alpha left behind. For 253 it would
    // be 2, but the pixel is cleared instead.
    QTest::newRow("252 keeps a trace") << 252 << 3;
    QTest::newRow("253 clears") << 253 << 0;
}

// A drag of the move tool cuts a pixel selected from 253 on outright; below, the unselected
// share of its alpha stays behind.
void TestCanvasMove::cutClearsFrom253() {
    QFETCH(int, selected);
    QFETCH(int, leftAlpha);
    auto w = makeCanvas();
    QVERIFY(w);
    Selection& sel = *document_->selection;
    sel.fillRect(10, 10, 20, 20, 255);
    // Changes just the corner pixel's weight; the rest of the square is fully selected, so the
    // drag can start at its middle.
    sel.fillRect(10, 10, 1, 1, uint8_t(selected));
    drag(w.get(), QPointF(20.2, 20.2), QPointF(40, 30));
    QCOMPARE(document_->history->undoLabels(), QStringList{QStringLiteral("Move Selection")});
    const uint32_t left = document_->layers->layerAt(0)->pixels->pixelAt(10, 10).toRgba8();
    // Alpha sits in the top byte of the packed value.
    QCOMPARE(int(left >> 24), leftAlpha);
    if (leftAlpha == 0)
        QCOMPARE(left, 0u); // cleared, colour and all
}

void TestCanvasMove::altDuplicates() {
    auto w = makeCanvas();
    QVERIFY(w);
    document_->selection->fillRect(10, 10, 20, 20, 255);
    const QImage before = layerImage();
    QSignalSpy duplicateLayer(w.get(), &CanvasWidget::duplicateLayerForMoveRequested);
    // Takes (15, 15) to (65, 15). The copy covers x 60 to 79 and doesn't touch the source at 10 to
    // 29, so both can be checked.
    drag(w.get(), QPointF(15, 15), QPointF(50, 0), Qt::AltModifier);
    QCOMPARE(duplicateLayer.count(), 0); // with a selection the pixels are duplicated, not the layer
    QCOMPARE(document_->history->undoLabels(), QStringList{QStringLiteral("Duplicate Selection")});
    const TiledCanvas& pixels = *document_->layers->layerAt(0)->pixels;
    QCOMPARE(pixels.pixelAt(15, 15), blue()); // the source stays
    QCOMPARE(pixels.pixelAt(65, 15), blue());
    OneDocumentWindow window(*document_);
    UndoController undo(window);
    undo.onUndo();
    QCOMPARE(layerImage(), before);

    // Without a selection, Alt asks the window for a copy of the layer.
    document_->selection->clear();
    // The widget only sends a request here; no window answers it in this test, so the signal is
    // what gets checked.
    drag(w.get(), QPointF(15, 15), QPointF(5, 0), Qt::AltModifier);
    QCOMPARE(duplicateLayer.count(), 1);
}

void TestCanvasMove::wholeLayerDrag_data() {
    QTest::addColumn<QPointF>("by");
    QTest::addColumn<int>("steps");
    // An offset of 0.4 px rounds to no whole pixel, so the drag must leave the layer, the history
    // and strokeCompleted untouched.
    QTest::newRow("0.4 px records nothing") << QPointF(0.4, 0.4) << 0;
    QTest::newRow("whole pixels") << QPointF(7, -3) << 1;
}

void TestCanvasMove::wholeLayerDrag() {
    QFETCH(QPointF, by);
    QFETCH(int, steps);
    auto w = makeCanvas();
    QVERIFY(w);
    const QImage before = layerImage();
    QSignalSpy completed(w.get(), &CanvasWidget::strokeCompleted);
    // Starts on a transparent spot: without a selection the drag takes the whole layer, wherever
    // it is grabbed.
    drag(w.get(), QPointF(50, 50), by);
    QCOMPARE(document_->history->undoCount(), steps);
    QCOMPARE(completed.count(), steps);
    // Nothing was recorded, so the undo and redo checks below don't apply to this row.
    if (steps == 0) {
        QCOMPARE(layerImage(), before);
        return;
    }
    QCOMPARE(document_->history->undoLabels(), QStringList{QStringLiteral("Move Layer")});
    const TiledCanvas& pixels = *document_->layers->layerAt(0)->pixels;
    // The square moves from x and y 10 to 29 to x 17 to 36 and y 7 to 26, so its corner is now at
    // (17, 7).
    QCOMPARE(pixels.pixelAt(10 + 7, 10 - 3), blue());
    // This point belonged to the old square but lies left of and below the new one, so it has to
    // be empty.
    QCOMPARE(pixels.pixelAt(10, 27).a, 0.0f);
    const QImage after = layerImage();
    OneDocumentWindow window(*document_);
    UndoController undo(window);
    undo.onUndo();
    QCOMPARE(layerImage(), before);
    undo.onRedo();
    QCOMPARE(layerImage(), after);
    // A nudge after a drag is a step of its own.
    sendKey(w.get(), Qt::Key_Right);
    // Nudges merge with one another but not with a drag, so the key press adds a second entry to
    // the redone one.
    QCOMPARE(document_->history->undoCount(), 2);
}

void TestCanvasMove::ctrlPicksTheLayerUnderThePointer() {
    auto w = makeCanvas();
    QVERIFY(w);
    // The added layer is empty and active, so a pick that stopped at the active or topmost layer
    // would miss the paint below it.
    document_->layers->addLayer("Top");
    document_->layers->activeIndex = 1;
    QSignalSpy status(w.get(), &CanvasWidget::statusMessage);
    QSignalSpy pick(w.get(), &CanvasWidget::selectLayerForMoveRequested);
    // No layer has paint at (80, 70), so the press reports that, picks nothing and starts no drag.
    const QPointF empty = w->canvasToView(QPointF(80, 70));
    sendMouse(w.get(), QEvent::MouseButtonPress, empty, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    QCOMPARE(status.count(), 1);
    QCOMPARE(status.at(0).at(0).toString(), QStringLiteral("Nothing to pick under the pointer."));
    QVERIFY(!w->isMoveDragging());
    sendMouse(w.get(), QEvent::MouseButtonRelease, empty, Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
    const QPointF painted = w->canvasToView(QPointF(15, 15));
    sendMouse(w.get(), QEvent::MouseButtonPress, painted, Qt::LeftButton, Qt::LeftButton,
              Qt::ControlModifier);
    QCOMPARE(pick.count(), 1);
    // The pick passes through the empty top layer and names layer 0, where the blue square is.
    QCOMPARE(pick.at(0).at(0).toInt(), 0);
    // The press that picks also starts the drag, so there is no need to click again.
    QVERIFY(w->isMoveDragging());
    sendMouse(w.get(), QEvent::MouseButtonRelease, painted, Qt::LeftButton, Qt::NoButton,
              Qt::ControlModifier);
}

void TestCanvasMove::typeLayerMovesItsText() {
    auto w = makeCanvas();
    QVERIFY(w);
    LayerPtr type = document_->layers->addLayer("Hello");
    // From here on the layer counts as type: a move changes text.x and text.y and is recorded as a
    // type edit, not as moved pixels.
    type->isText = true;
    type->text.text = "Hello";
    type->text.x = 20.0f;
    type->text.y = 30.0f;
    document_->layers->activeIndex = 1;
    drag(w.get(), QPointF(40, 40), QPointF(5, 6));
    QCOMPARE(document_->history->undoLabels(), QStringList{QStringLiteral("Edit Type")});
    QCOMPARE(type->text.x, 25.0f);
    QCOMPARE(type->text.y, 36.0f);
    // Each nudge of a type layer is its own step.
    sendKey(w.get(), Qt::Key_Left);
    sendKey(w.get(), Qt::Key_Left);
    // One drag and two nudges give three entries, where nudges of a pixel layer would have merged.
    // The position went from 20 to 25 and back to 23.
    QCOMPARE(document_->history->undoCount(), 3);
    QCOMPARE(type->text.x, 23.0f);
    OneDocumentWindow window(*document_);
    UndoController undo(window);
    undo.onUndo();
    undo.onUndo();
    undo.onUndo();
    QCOMPARE(type->text.x, 20.0f);
    QCOMPARE(type->text.y, 30.0f);
}

void TestCanvasMove::toolSwitchPutsFloatingPixelsDown() {
    auto w = makeCanvas();
    QVERIFY(w);
    Selection& sel = *document_->selection;
    sel.fillRect(10, 10, 20, 20, 255);
    TiledCanvas& pixels = *document_->layers->layerAt(0)->pixels;
    const QImage before = layerImage();

    // Pixels floating from elsewhere (a paste), not moved: stamped where they are, the
    // selection left in place.
    FloatingSelection& f = w->floatingSelection();
    f.liftFrom(pixels, sel, false);
    QSignalSpy changed(w.get(), &CanvasWidget::selectionChanged);
    // Changing the tool is what puts the pixels down; the test makes no other call for it.
    w->setTool(ToolType::Brush);
    QVERIFY(!f.active);
    // The offset was zero, so the selection stays where it is and no change is announced, although
    // the put-down is still recorded as a step.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(sel.at(15, 15), uint8_t(255));
    QCOMPARE(document_->history->undoLabels(), QStringList{QStringLiteral("Move Selection")});

    // Moved pixels partly off the canvas: the selection follows, nothing lands outside.
    w->setTool(ToolType::Move);
    f.liftFrom(pixels, sel, true);
    // Moves (15, 15) to (115, 20). The square would span x 110 to 129 on a canvas 120 wide, so its
    // last ten columns fall outside.
    f.offsetX = 100;
    f.offsetY = 5;
    w->setTool(ToolType::Lasso);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(sel.at(115, 20), uint8_t(255));
    QCOMPARE(pixels.pixelAt(115, 20), blue());
    for (const auto& [key, tile] : pixels.tiles()) {
        Q_UNUSED(tile);
        // A tile may reach past the edge but must start inside the canvas. Column 2 would start at
        // 128, which the square's last two columns would have touched had they been written.
        QVERIFY(key.tx * 64 < 120 && key.ty * 64 < 90);
    }
    OneDocumentWindow window(*document_);
    UndoController undo(window);
    // Each of the two put-downs made an entry of its own, so it takes two undos to return to the
    // first state.
    undo.onUndo();
    undo.onUndo();
    QCOMPARE(layerImage(), before);
    QCOMPARE(sel.at(15, 15), uint8_t(255));
    QCOMPARE(sel.at(115, 20), uint8_t(0));
}

void TestCanvasMove::rightClick() {
    auto w = makeCanvas();
    QVERIFY(w);
    QSignalSpy pick(w.get(), &CanvasWidget::layerPickMenuRequested);
    QSignalSpy status(w.get(), &CanvasWidget::statusMessage);
    // The centre of pixel (12, 20); the signal carries whole canvas pixels, 12 and 20.
    const QPointF p = w->canvasToView(QPointF(12.5, 20.5));
    sendMouse(w.get(), QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton);
    QCOMPARE(pick.count(), 1);
    QCOMPARE(pick.at(0).at(1).toInt(), 12);
    QCOMPARE(pick.at(0).at(2).toInt(), 20);
    CanvasWidget::ModalEdits m;
    // Pretends that a liquify session is open, through the test hook. The pick has to be refused
    // with a message and the count must stay at 1.
    m.liquify = true;
    w->setModalEditsForTests(m);
    sendMouse(w.get(), QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton);
    QCOMPARE(pick.count(), 1);
    QCOMPARE(status.last().at(0).toString(),
             QStringLiteral("Finish or cancel the current edit before picking a different layer."));
    // Clears the pretended session, so it can't hold back the clicks that follow.
    w->setModalEditsForTests({});

    // Other tools: the heads-up picker (mode 0) or the brush popup (mode 1).
    w->setTool(ToolType::Brush);
    int opened = 0;
    bool grey = false;
    // Takes the picker's place and notes how often it opens and whether it was asked for greys
    // alone.
    w->setHudColourPickerHook([&](float, float, Colour, bool greyOnly, bool) {
        ++opened;
        grey = greyOnly;
    });
    sendMouse(w.get(), QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton);
    QCOMPARE(opened, 1);
    QVERIFY(!grey);
    // A mask holds no colour, so with the quick mask on the picker has to open in grey.
    w->toggleQuickMask();
    sendMouse(w.get(), QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton);
    QCOMPARE(opened, 2);
    QVERIFY(grey);
    LimitedMode limits;
    // Under this limit the right click opens no picker, so the count stays at 2.
    limits.blockColourSampler = true;
    document_->setLimitedMode(limits);
    sendMouse(w.get(), QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton);
    QCOMPARE(opened, 2);
    // In mode 1 the click asks for the brush popup, and it does so although the colour limit is
    // still on.
    AppSettings::instance().setRightClickMode(1);
    QSignalSpy popup(w.get(), &CanvasWidget::brushPopupRequested);
    sendMouse(w.get(), QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton);
    QCOMPARE(popup.count(), 1);

    // A selection tool over its selection asks for the selection's menu instead.
    w->setTool(ToolType::RectMarquee);
    // Covers x and y 0 to 29, so the point p lies inside the selection and (60, 60) outside.
    // Outside it the click falls back to the brush popup.
    document_->selection->fillRect(0, 0, 30, 30, 255);
    QSignalSpy selectionMenu(w.get(), &CanvasWidget::selectionContextMenuRequested);
    sendMouse(w.get(), QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton);
    QCOMPARE(selectionMenu.count(), 1);
    QCOMPARE(popup.count(), 1);
    sendMouse(w.get(), QEvent::MouseButtonPress, w->canvasToView(QPointF(60, 60)), Qt::RightButton,
              Qt::RightButton);
    QCOMPARE(selectionMenu.count(), 1);
    QCOMPARE(popup.count(), 2);
}

void TestCanvasMove::nudgeSteps_data() {
    QTest::addColumn<float>("zoom");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<int>("step");
    QTest::newRow("zoom 1") << 1.0f << false << 1;
    QTest::newRow("zoom 0.25") << 0.25f << false << 4;
    QTest::newRow("zoom 0.3") << 0.3f << false << 3;
    QTest::newRow("zoom 4") << 4.0f << false << 1;
    QTest::newRow("zoom 1 with Shift") << 1.0f << true << 10;
    QTest::newRow("zoom 0.25 with Shift") << 0.25f << true << 40;
}

void TestCanvasMove::nudgeSteps() {
    QFETCH(float, zoom);
    QFETCH(bool, shift);
    QFETCH(int, step);
    auto w = makeCanvas();
    QVERIFY(w);
    ViewState v = w->viewState();
    v.zoom = zoom;
    w->restoreViewState(v);
    QCOMPARE(w->zoom(), zoom);
    sendKey(w.get(), Qt::Key_Down, shift ? Qt::ShiftModifier : Qt::NoModifier);
    const TiledCanvas& pixels = *document_->layers->layerAt(0)->pixels;
    // The square's top row was at y = 10. Finding it at 10 + step with the row above empty shows
    // that the layer moved by exactly that step; the largest, 40, still fits on the canvas.
    QCOMPARE(pixels.pixelAt(10, 10 + step), blue());
    QCOMPARE(pixels.pixelAt(10, 10 + step - 1).a, 0.0f);
    QCOMPARE(document_->history->undoLabels(), QStringList{QStringLiteral("Nudge Layer")});
}

void TestCanvasMove::nudgesMerge() {
    auto w = makeCanvas();
    QVERIFY(w);
    const QImage before = layerImage();
    sendKey(w.get(), Qt::Key_Right);
    sendKey(w.get(), Qt::Key_Right);
    sendKey(w.get(), Qt::Key_Left);
    // The three nudges merge into one entry with a net move of one pixel to the right, and a
    // single undo takes it back.
    QCOMPARE(document_->history->undoCount(), 1);
    QCOMPARE(document_->history->undoLabels(), QStringList{QStringLiteral("Nudge Layer")});
    OneDocumentWindow window(*document_);
    UndoController undo(window);
    undo.onUndo();
    QCOMPARE(layerImage(), before);
    undo.onRedo();
    // The redone entry still accepts merges. This nudge brings its net move to zero, and the entry
    // is removed.
    sendKey(w.get(), Qt::Key_Left);
    QCOMPARE(document_->history->undoCount(), 0); // Right then Left: no step at all
    QCOMPARE(layerImage(), before);
    // Ctrl and Alt arrows are not nudges.
    sendKey(w.get(), Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(layerImage(), before);
}

void TestCanvasMove::nudgeTargets() {
    auto w = makeCanvas();
    QVERIFY(w);
    QSignalSpy mask(w.get(), &CanvasWidget::maskChanged);
    LayerPtr layer = document_->layers->layerAt(0);
    const QImage before = layerImage();
    // The layer is made unmovable in four ways in turn: locked, an adjustment, a fill and a group
    // folder. Each state is undone before the next, so that every refusal has one cause.
    layer->locked = true;
    sendKey(w.get(), Qt::Key_Right);
    layer->locked = false;
    layer->adjustment.type = AdjustmentType::Levels;
    sendKey(w.get(), Qt::Key_Right);
    layer->adjustment.type = AdjustmentType::None;
    layer->fill.kind = FillKind::Solid;
    sendKey(w.get(), Qt::Key_Right);
    layer->fill.kind = FillKind::None;
    layer->kind = LayerKind::GroupFolder;
    sendKey(w.get(), Qt::Key_Right);
    layer->kind = LayerKind::Ordinary;
    // One check serves the four attempts: had any of them moved the layer, an entry would be here.
    QCOMPARE(document_->history->undoCount(), 0);
    QCOMPARE(layerImage(), before);
    QCOMPARE(mask.count(), 0);

    // In quick mask the quick-mask canvas moves.
    document_->enterQuickMask();
    QCOMPARE(document_->editTargetId(), kEditTargetQuickMask);
    // A single pixel is enough to follow the move: one nudge takes it from (5, 5) to (6, 5), while
    // the layer's own pixels stay put.
    document_->quickMaskCanvas->setPixel(5, 5, Colour{1, 1, 1, 1});
    sendKey(w.get(), Qt::Key_Right);
    QCOMPARE(document_->quickMaskCanvas->pixelAt(6, 5).a, 1.0f);
    QCOMPARE(layerImage(), before);
    // The refused nudges above sent nothing, so this one signal belongs to the quick-mask move.
    QCOMPARE(mask.count(), 1);
}

QTEST_MAIN(TestCanvasMove)
#include "test_canvas_move.moc"
