// Free Transform through the real canvas widget and its GPU pane renderer (Xvfb, llvmpipe):
// the floating previews against the committed result, hidden layers and groups, several
// layers at their own places in the stack, the warp mesh, the frame's handles at any zoom and
// view turn, and the keys and drags that reach the transform.

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

#include "settings/app_settings.h"
#include "canvas/canvas_widget.h"
#include "canvas/gpu_pane_renderer.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "key_test_support.h"
#include "support/gl_test_context.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "support/widget_events.h"

using namespace vesk;
using test::sendKey;

namespace {

constexpr int kW = 160;
constexpr int kH = 120;
const QColor kWorkspace(40, 60, 80);

using vesk::test::sendMouse;

// Plays one left-button drag in widget coordinates, so callers map canvas points with canvasToView
// first. The two moves name no changed button but report the left one as held, and the release
// reports nothing held, as Qt does for a real drag. The move to the midpoint makes the drag arrive
// in more than one step.
void dragView(CanvasWidget* w, QPointF a, QPointF b) {
    sendMouse(w, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    sendMouse(w, QEvent::MouseMove, (a + b) / 2, Qt::NoButton, Qt::LeftButton);
    sendMouse(w, QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
}

// Fills r with a pattern whose red changes along x and green along y, while blue is fixed by the
// seed, so that a shift of one pixel shows in a comparison. With seed 30, x = 20 gives red (180 +
// 30) % 200 + 55 = 65 and x = 21 gives 74.
void block(TiledCanvas& canvas, const QRect& r, int seed) {
    // QRect's right() and bottom() are the last pixels inside, hence <=: QRect(20, 16, 60, 44)
    // ends at x = 79 and y = 59.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            canvas.setPixel(x, y, Colour{float((x * 9 + seed) % 200 + 55) / 255.0f, float((y * 13 + seed) % 200 + 55) / 255.0f,
                                         float(seed % 256) / 255.0f, 1.0f});
}

// Pixels further than `margin` widget pixels from every edge of the frame (and from the
// pivot marker) are what the preview alone decides.
QImage maskFrame(const QImage& image, const CanvasWidget& w, const TransformBox& box, double margin) {
    // In ARGB32 setPixel takes the qRgba value as it is. QImage detaches on the first write, so
    // the caller's image keeps its pixels.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    QPointF p[4];
    for (int i = 0; i < 4; ++i)
        p[i] = w.canvasToView(box.corners[size_t(i)]);
    const QPointF pivot = w.canvasToView(box.pivotPoint());
    // Distance from q to the segment a-b: t is the projection of q on the edge, clamped so that
    // points past an end measure to that corner. An edge of zero length gives t = 0, the distance
    // to a, instead of a division by zero.
    const auto distToSegment = [](QPointF q, QPointF a, QPointF b) {
        const QPointF ab = b - a;
        const double len2 = ab.x() * ab.x() + ab.y() * ab.y();
        double t = len2 > 0 ? ((q - a).x() * ab.x() + (q - a).y() * ab.y()) / len2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        const QPointF d = q - (a + ab * t);
        return std::hypot(d.x(), d.y());
    };
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            // Measures from the pixel's centre, not its top-left corner.
            const QPointF q(x + 0.5, y + 0.5);
            // The pivot's radius of 12 is fixed and does not follow the margin.
            bool near = std::hypot(q.x() - pivot.x(), q.y() - pivot.y()) < 12;
            for (int i = 0; i < 4 && !near; ++i)
                near = distToSegment(q, p[i], p[(i + 1) % 4]) < margin;
            // Masked pixels get the same magenta in both images, so they compare equal. That needs
            // the same box, margin and view for both calls: a box read again after a change would
            // mask other pixels.
            if (near)
                out.setPixel(x, y, qRgba(255, 0, 255, 255));
        }
    return out;
}

// The three channels must all exceed 200. The blocks reach 254 in red and green, but their blue is
// the seed, 30 or 140, and the base and the workspace are dark, so painted pixels don't count as
// handle.
bool isHandleFill(QRgb c) {
    return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200;
}

} // namespace

// Each test calls makeCanvas() first, which builds a new document and widget; cleanup() drops them
// again. The settings store, the key bindings and the context probe are made once in
// initTestCase() and shared by all tests.
class TestCanvasTransform : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void previewMatchesTheCommittedResult_data();
    void previewMatchesTheCommittedResult();
    void hiddenLayerOrGroupHidesThePreview_data();
    void hiddenLayerOrGroupHidesThePreview();
    void severalLayersPreviewAtTheirOwnPlaces();
    void warpMeshFollowsTheStrength();
    void handlesKeepTheirScreenSize_data();
    void handlesKeepTheirScreenSize();
    void keysReachTheTransform();
    void mouseDragMovesTheBoxAndSpaceStillPans();
    void showingAnotherPaintingPutsTheTransformDown();

private:
    // Returns false when the window, OpenGL or the GPU renderer is not there; the tests wrap it in
    // QVERIFY and stop.
    bool makeCanvas();
    // Null when the widget draws with another kind of renderer. makeCanvas() has already refused
    // that case, so the tests use the result without a check.
    GpuPaneRenderer* gpu() { return dynamic_cast<GpuPaneRenderer*>(w_->renderer()); }
    // grabFramebuffer() paints a new frame before reading it. Some tests call this for the paint
    // alone, because the floating slots they look at are filled while painting.
    QImage frame() { return w_->grabFramebuffer().convertToFormat(QImage::Format_ARGB32); }
    // Looks the layer up at every call, so the index counts in the current stack, folders and end
    // markers included.
    Layer& layer(int i) { return *doc_->layers->layerAt(i); }

    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::DefaultKeyBindings> keys_;
    test::GlTestContext probe_;
    std::shared_ptr<Document> doc_;
    // Declared after doc_ and so destroyed before it, the same order as in cleanup().
    std::unique_ptr<CanvasWidget> w_;
};

void TestCanvasTransform::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
    keys_ = std::make_unique<test::DefaultKeyBindings>();
    CanvasWidget::setHeldKeyReleaseGraceForTests(0);
    QString why;
    // A missing context fails the run where a display is set, and skips it where there is none.
    // QFAIL and QSKIP both return from here, and in initTestCase() either one keeps the test
    // functions from running.
    if (!probe_.create(&why)) {
        const QString message = QStringLiteral("no OpenGL 4.5 core context: ") + why;
        if (!qEnvironmentVariableIsEmpty("DISPLAY"))
            QFAIL(qPrintable(message));
        QSKIP(qPrintable(message));
    }
    // The probe has answered its question; its context is not left current while the widgets paint
    // with their own.
    probe_.doneCurrent();
}

void TestCanvasTransform::init() {
    AppSettings& s = AppSettings::instance();
    // Comes first, because the setters below write into the same settings; clearing later would
    // undo them.
    s.settings.clear();
    s.setWorkspaceBackground(1);
    s.setWorkspaceBackgroundColour(kWorkspace);
    // Without shadow and border, the area around the canvas stays the plain workspace colour.
    s.setCanvasShadowEnabled(false);
    s.setCanvasBorderEnabled(false);
    // With a frame cap, a frame grabbed too soon after the last one is skipped. These tests grab
    // several in a row and need each one drawn.
    s.setFpsCap(0);
}

void TestCanvasTransform::cleanup() {
    // The widget goes before the document it shows. This also runs after a failed QVERIFY, when
    // the test has not reached its own cancelTransforms().
    w_.reset();
    doc_.reset();
}

// A dark opaque base and two coloured blocks on layers 1 and 2, shown at 100 %.
bool TestCanvasTransform::makeCanvas() {
    doc_ = std::make_shared<Document>(kW, kH, 32, uint8_t(0), CanvasShape::Rectangle);
    doc_->layers->addLayer("one");
    doc_->layers->addLayer("two");
    TiledCanvas& base = *layer(0).pixels;
    // Green rises from 0.05 to 0.05 + 159 / 800, about 0.25, so the base differs from column to
    // column yet stays far below the handle threshold.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            base.setPixel(x, y, Colour{0.05f, 0.05f + float(x) / 800.0f, 0.12f, 1.0f});
    // Block one covers x 20 to 79 and y 16 to 59, block two x 56 to 105 and y 40 to 79. They
    // overlap in 24 x 20 pixels, where the order of the layers shows.
    block(*layer(1).pixels, QRect(20, 16, 60, 44), 30);
    block(*layer(2).pixels, QRect(56, 40, 50, 40), 140);
    // Layer 1 is what beginFreeTransform() works on in the tests that name no other layers.
    doc_->layers->activeIndex = 1;
    w_ = std::make_unique<CanvasWidget>();
    w_->resize(320, 240);
    w_->show();
    // The widget gets its document only once it is exposed and its OpenGL set-up is done, with up
    // to five seconds for the latter.
    if (!QTest::qWaitForWindowExposed(w_.get()) || !QTest::qWaitFor([&] { return w_->isGlInitialised(); }, 5000))
        return false;
    w_->setDocument(canvasDocumentFor(doc_));
    w_->zoomToActualSize();
    w_->setFocus();
    return gpu() != nullptr;
}

void TestCanvasTransform::previewMatchesTheCommittedResult_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<int>("maxDiff");
    // The last two numbers are the limits handed to the image comparison: 2 and 0 for the plain
    // move and the rotation, much wider ones for the warp.
    QTest::newRow("moved") << 0 << 2 << 0;
    QTest::newRow("rotated") << 1 << 2 << 0;
    // The renderer's mesh samples the warped picture per triangle, the commit resamples it
    // exactly: the two differ only along steep parts of the bend.
    QTest::newRow("warped") << 2 << 24 << 260;
}

// Grabs the floating preview, commits with Return, grabs again and compares the two with the
// frame's own lines masked. The kind adds a rotation or a warp on top of the same move.
void TestCanvasTransform::previewMatchesTheCommittedResult() {
    QFETCH(int, kind);
    QFETCH(int, tolerance);
    QFETCH(int, maxDiff);
    QVERIFY(makeCanvas());
    w_->beginFreeTransform();
    QVERIFY(w_->transformState().isOpen());
    // Three steps of 1 to the right and one Shift step of 10 down move the box from (20, 16) to
    // (23, 26).
    for (int i = 0; i < 3; ++i)
        sendKey(w_.get(), Qt::Key_Right);
    sendKey(w_.get(), Qt::Key_Down, Qt::ShiftModifier);
    if (kind == 1)
        w_->rotateTransform(1);
    if (kind == 2) {
        w_->setWarpMode(true);
        // An interior handle (the second one: control point 6) dragged up and left.
        const std::vector<WarpHandle> handles = w_->warpHandlesInCanvas();
        // Checked before handles[5] is read. The place in this list is not the control point's
        // number: entry 5 is control point 6.
        QCOMPARE(int(handles.size()), 16);
        const QPointF from = w_->canvasToView(handles[5].canvas);
        dragView(w_.get(), from, from + QPointF(-5, -4));
        w_->setWarpMode(false); // the warp stays, the overlay is the plain frame again
        // If the warp were lost on leaving the mode, the rest would only repeat the plain move.
        QVERIFY(w_->transformState().primary.hasWarp());
    }
    // A copy taken while the transform is open: the commit closes it, and the second mask needs
    // the same box although no frame is drawn then.
    const TransformBox box = w_->transformState().primary.box;
    const QImage preview = maskFrame(frame(), *w_, box, 6.0);
    sendKey(w_.get(), Qt::Key_Return);
    QVERIFY(!w_->transformState().isOpen());
    const QImage committed = maskFrame(frame(), *w_, box, 6.0);
    VESK_COMPARE_IMAGES(preview, committed, tolerance, maxDiff, QStringLiteral("preview_%1").arg(kind));
}

void TestCanvasTransform::hiddenLayerOrGroupHidesThePreview_data() {
    QTest::addColumn<bool>("group");
    QTest::newRow("layer") << false;
    QTest::newRow("group") << true;
}

// Compares an open transform whose layer or group is hidden with a frame taken earlier, when the
// same thing was hidden and no transform was open.
void TestCanvasTransform::hiddenLayerOrGroupHidesThePreview() {
    QFETCH(bool, group);
    QVERIFY(makeCanvas());
    int hide = 1;
    if (group) {
        // 0 base, 1 end marker, 2 "one", 3 folder, 4 "two".
        QVERIFY(doc_->layers->groupLayers(1, 1, "g") >= 0);
        // Grouping puts an end marker below "one" and the folder above it, so "one" moves from
        // index 1 to 2 and the folder sits at 3. The active index must follow, or it would point
        // at the marker.
        hide = 3;
        doc_->layers->activeIndex = 2;
        w_->setDocument(canvasDocumentFor(doc_));
        w_->zoomToActualSize();
    }
    // The flag is set on the layer directly, past the widget, hence the explicit update().
    layer(hide).visible = false;
    w_->update();
    // The reference, kept unmasked because the box exists only once the transform is open.
    const QImage without = frame();
    layer(hide).visible = true;
    w_->beginFreeTransform();
    QVERIFY(w_->transformState().isOpen());
    const TransformBox box = w_->transformState().primary.box;
    const QImage shown = maskFrame(frame(), *w_, box, 6.0);
    // Proves that the preview changes pixels outside the mask. Without this, a preview that never
    // drew would pass the comparison below.
    QVERIFY(shown != maskFrame(without, *w_, box, 6.0));
    layer(hide).visible = false;
    const QImage hidden = maskFrame(frame(), *w_, box, 6.0);
    VESK_COMPARE_IMAGES(hidden, maskFrame(without, *w_, box, 6.0), 1, 0, QStringLiteral("hidden"));
    QVERIFY(w_->transformState().isOpen()); // hiding never ends the transform
    w_->cancelTransforms();
}

void TestCanvasTransform::severalLayersPreviewAtTheirOwnPlaces() {
    QVERIFY(makeCanvas());
    w_->setMultiTargetLayers({1, 2});
    w_->beginFreeTransform();
    // One of the two layers is the primary, the other the single extra state.
    QCOMPARE(int(w_->transformState().extraStates.size()), 1);
    sendKey(w_.get(), Qt::Key_Left, Qt::ShiftModifier);
    sendKey(w_.get(), Qt::Key_Up);
    const TransformBox box = w_->transformState().primary.box;
    const QImage preview = maskFrame(frame(), *w_, box, 6.0);
    // Read after frame(), since painting fills the slots. The list may be longer than the two in
    // use, so the size check is >= and the closing loop looks at every slot.
    const auto& floating = gpu()->gpu().floatingSlots();
    QVERIFY(floating.size() >= 2);
    QCOMPARE(floating[0].layerIndex, 1);
    QCOMPARE(floating[1].layerIndex, 2);
    // The keypad's Enter; the other tests commit with Return.
    sendKey(w_.get(), Qt::Key_Enter);
    const QImage committed = maskFrame(frame(), *w_, box, 6.0);
    // Layer two stays over layer one where they overlap, in the preview as after.
    VESK_COMPARE_IMAGES(preview, committed, 2, 0, QStringLiteral("multi"));
    // Closed: every slot is off on the next frame.
    for (const FloatingSlot& s : gpu()->gpu().floatingSlots())
        QCOMPARE(s.layerIndex, -1);
}

void TestCanvasTransform::warpMeshFollowsTheStrength() {
    QVERIFY(makeCanvas());
    // Entering warp mode opens the transform by itself: there is no beginFreeTransform() here.
    w_->setWarpMode(true);
    QVERIFY(w_->transformState().warpMode());
    const std::vector<WarpHandle> handles = w_->warpHandlesInCanvas();
    const QPointF from = w_->canvasToView(handles[4].canvas);
    // Without a bent handle there is no warp, and the slot would have no mesh to count.
    dragView(w_.get(), from, from + QPointF(6, 3));
    frame();
    const auto& slot = gpu()->gpu().floatingSlots().at(0);
    // The box is 60 px on screen: the least of 16 cells a side, six vertices per cell.
    QCOMPARE(int(slot.mesh.size()), 6 * 16 * 16 * 4);
    // The slot is fetched again after each new frame instead of going on with the reference above.
    w_->setZoom(4.0f); // 240 px: 30 cells
    frame();
    QCOMPARE(int(gpu()->gpu().floatingSlots().at(0).mesh.size()), 6 * 30 * 30 * 4);
    w_->setZoom(16.0f); // 960 px: at most 64 cells
    // 960 / 8 would be 120 cells, so here the upper limit of 64 decides.
    frame();
    QCOMPARE(int(gpu()->gpu().floatingSlots().at(0).mesh.size()), 6 * 64 * 64 * 4);
    // Strength 0 drops the mesh but keeps the handles' positions: at 100 below, the mesh is back
    // without a new drag.
    w_->setWarpStrength(0);
    frame();
    QVERIFY(gpu()->gpu().floatingSlots().at(0).mesh.empty());
    w_->setWarpStrength(100);
    frame();
    QVERIFY(!gpu()->gpu().floatingSlots().at(0).mesh.empty());
    // Unlike strength 0 this clears the warp itself, at full strength.
    w_->resetWarp();
    frame();
    QVERIFY(gpu()->gpu().floatingSlots().at(0).mesh.empty());
    w_->cancelTransforms();
}

void TestCanvasTransform::handlesKeepTheirScreenSize_data() {
    QTest::addColumn<float>("zoom");
    QTest::addColumn<float>("angle");
    QTest::addColumn<bool>("mirrored");
    QTest::addColumn<QRect>("box"); // canvas pixels, about the canvas centre so it stays on screen
    // On screen this box is 30 x 25 px, so neighbouring handles are 15 and 12.5 px apart. An 8 px
    // handle then begins 8.5 px away at the nearest, outside the 6 px window counted around its
    // neighbour.
    QTest::newRow("25 %") << 0.25f << 0.0f << false << QRect(20, 10, 120, 100);
    QTest::newRow("800 %") << 8.0f << 0.0f << false << QRect(76, 56, 8, 6);
    QTest::newRow("turned and mirrored") << 2.0f << 30.0f << true << QRect(60, 44, 40, 32);
}

void TestCanvasTransform::handlesKeepTheirScreenSize() {
    QFETCH(float, zoom);
    QFETCH(float, angle);
    QFETCH(bool, mirrored);
    QFETCH(QRect, box);
    QVERIFY(makeCanvas());
    // The selection is filled before the transform begins, so the box comes from the row's
    // rectangle. The whole block would be 480 px wide at 800 %, more than the 320 px view.
    doc_->selection->fillRect(box.x(), box.y(), box.width(), box.height(), 255);
    w_->beginFreeTransform();
    QVERIFY(w_->transformState().isOpen());
    // The view changes while the transform is open, so the handles have to follow it.
    w_->setZoom(zoom);
    w_->setRotation(angle);
    w_->setMirrored(mirrored);
    const TransformBox frameBox = w_->transformState().primary.box;
    const QImage image = frame();
    const auto edges = frameBox.edgeMidpoints();
    std::vector<QPointF> handles(frameBox.corners.begin(), frameBox.corners.end());
    handles.insert(handles.end(), edges.begin(), edges.end());
    for (const QPointF& c : handles) {
        const QPointF p = w_->canvasToView(c);
        const int x = int(std::floor(p.x())), y = int(std::floor(p.y()));
        // Keeps the 13 x 13 window inside the image, since pixel() may not be called outside it,
        // and fails when a handle is off screen.
        QVERIFY(x >= 6 && y >= 6 && x < image.width() - 6 && y < image.height() - 6);
        // The 8 x 8 square of handle fill sits upright on the mapped point at every zoom:
        // about 50 light pixels in the 13 x 13 around it (the frame's own colours are not
        // that light).
        int light = 0;
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -6; dx <= 6; ++dx)
                light += isHandleFill(image.pixel(x + dx, y + dy)) ? 1 : 0;
        // Handles that scaled with the zoom would fall outside 30 to 80: about 4 light pixels at
        // 25 %, the whole window of 169 at 800 %. The centre pixel must be light too, so a handle
        // drawn beside its point doesn't pass.
        QVERIFY2(light >= 30 && light <= 80 && isHandleFill(image.pixel(x, y)),
                 qPrintable(QStringLiteral("handle at %1, %2: %3 light pixels").arg(x).arg(y).arg(light)));
    }
    w_->cancelTransforms();
}

void TestCanvasTransform::keysReachTheTransform() {
    QVERIFY(makeCanvas());
    // Taken before the transform opens; both the cancel and the commit are measured against it.
    const QImage before = layer(1).pixels->toImage();
    QSignalSpy modes(w_.get(), &CanvasWidget::transformModeChanged);
    w_->beginFreeTransform();
    const QPointF start = w_->transformState().primary.box.corners[0];
    sendKey(w_.get(), Qt::Key_Right);
    sendKey(w_.get(), Qt::Key_Down, Qt::ShiftModifier);
    // An arrow key moves by 1 canvas pixel, with Shift by 10.
    QCOMPARE(w_->transformState().primary.box.corners[0], start + QPointF(1, 10));
    sendKey(w_.get(), Qt::Key_Escape);
    QVERIFY(!w_->transformState().isOpen());
    QCOMPARE(layer(1).pixels->toImage(), before);
    QCOMPARE(doc_->history->undoCount(), 0);
    // One signal for opening and one for Escape; the key moves in between emit none.
    QCOMPARE(modes.count(), 2);
    w_->beginFreeTransform();
    sendKey(w_.get(), Qt::Key_Left);
    sendKey(w_.get(), Qt::Key_Return);
    QVERIFY(!w_->transformState().isOpen());
    QCOMPARE(doc_->history->undoLabels(), QStringList{QStringLiteral("Free Transform")});
    // The block moved one pixel left, so the 60 x 44 pixels now at x = 19 must equal those that
    // were at x = 20.
    QCOMPARE(layer(1).pixels->toImage().copy(19, 16, 60, 44), before.copy(20, 16, 60, 44));
    QCOMPARE(layer(1).pixels->opaqueBounds(), (Rect{19, 16, 60, 44}));
}

void TestCanvasTransform::mouseDragMovesTheBoxAndSpaceStillPans() {
    QVERIFY(makeCanvas());
    w_->beginFreeTransform();
    const QPointF start = w_->transformState().primary.box.corners[0];
    const QPointF inside = w_->canvasToView(QPointF(30, 50)); // off the pivot and the handles
    dragView(w_.get(), inside, inside + QPointF(5, 3));
    // At 100 % a widget pixel is a canvas pixel, so the drag of (5, 3) moves the box by as much.
    QCOMPARE(w_->transformState().primary.box.corners[0], start + QPointF(5, 3));
    QVERIFY(w_->transformState().isOpen()); // a release never commits
    const double panX = w_->panX();
    sendKey(w_.get(), Qt::Key_Space);
    QVERIFY(w_->isSpaceHeld());
    // The start point is still inside the moved box, so without Space this drag would move the box
    // again. With it the view pans by 12 and the box stays.
    dragView(w_.get(), inside, inside + QPointF(12, 0));
    sendKey(w_.get(), Qt::Key_Space, Qt::NoModifier, false, QEvent::KeyRelease);
    QCOMPARE(w_->panX(), panX + 12.0);
    QCOMPARE(w_->transformState().primary.box.corners[0], start + QPointF(5, 3));
    w_->cancelTransforms();
}

void TestCanvasTransform::showingAnotherPaintingPutsTheTransformDown() {
    QVERIFY(makeCanvas());
    w_->beginFreeTransform();
    sendKey(w_.get(), Qt::Key_Right);
    auto other = std::make_shared<Document>(kW, kH, 32, uint8_t(0), CanvasShape::Rectangle);
    block(*other->layers->layerAt(0)->pixels, QRect(2, 2, 30, 30), 77);
    const QImage otherBefore = other->layers->layerAt(0)->pixels->toImage();
    // Changing the document commits the open transform to the painting it was begun on, before the
    // new one takes its place.
    w_->setDocument(canvasDocumentFor(other));
    QVERIFY(!w_->transformState().isOpen());
    QCOMPARE(doc_->history->undoLabels(), QStringList{QStringLiteral("Free Transform")});
    // doc_ is still the first painting: its block went from x = 20 to 21.
    QCOMPARE(layer(1).pixels->opaqueBounds(), (Rect{21, 16, 60, 44}));
    QCOMPARE(other->layers->layerAt(0)->pixels->toImage(), otherBefore);
    QCOMPARE(other->history->undoCount(), 0);
}

QTEST_MAIN(TestCanvasTransform)
#include "test_canvas_transform.moc"
