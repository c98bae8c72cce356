// The selection tools, the eyedropper, the clone source, the crop frame and the fill on the
// real canvas widget, driven with mouse and key events as a painter would (Xvfb).

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>

#include "settings/app_settings.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "image_pane_renderer.h"
#include "key_test_support.h"
#include "pen_test_support.h"
#include "support/test_settings.h"
#include "support/widget_events.h"

using namespace vesk;
using test::sendKey;

namespace {

using vesk::test::sendMouse;

// A left-button drag between two canvas points, through the widget's own view mapping.
void drag(CanvasWidget* w, QPointF from, QPointF to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Both ends are mapped before the first event, so the whole drag uses one view mapping even if
    // the press changes the widget's state.
    const QPointF a = w->canvasToView(from);
    const QPointF b = w->canvasToView(to);
    sendMouse(w, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton, mods);
    // The moves carry no button of their own but report the left one as held, as Qt does for a
    // drag. The stop at the midpoint gives the tool one intermediate position before the end.
    sendMouse(w, QEvent::MouseMove, (a + b) / 2, Qt::NoButton, Qt::LeftButton, mods);
    sendMouse(w, QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton, mods);
    sendMouse(w, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton, mods);
}

// Press and release share one view point with no move between them, so a tool that tells clicks
// from drags sees zero distance.
void click(CanvasWidget* w, QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const QPointF a = w->canvasToView(at);
    sendMouse(w, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton, mods);
    sendMouse(w, QEvent::MouseButtonRelease, a, Qt::LeftButton, Qt::NoButton, mods);
}

// Takes a view position and reads the image at the same coordinates, which holds only while one
// view unit is one image pixel. Flooring keeps a point such as 12.7 in pixel 12. The point must
// lie inside the image.
int grey(const QImage& img, QPointF p) {
    return qGray(img.pixel(int(std::floor(p.x())), int(std::floor(p.y()))));
}

} // namespace

// Each test builds its own widget and document through makeCanvas, drives the widget with
// synthetic events, then reads the results from document_, the engine and signal spies. The
// settings store, key bindings and renderer factory are set up once for the run, while the
// settings are cleared before each test.
class TestCanvasSeltools : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void marqueeShiftMarqueeAndMove();
    void polygonalLassoClosesOnDoubleClick();
    void polygonalLassoKeys();
    void altClickPicksTheColour();
    void blockedSamplerPicksNothing();
    void cloneModeAltClickFreezesTheSource();
    void cropFrameFollowsARotatedMirroredView();
    void cropKeysAndRequest();
    void fillTellsTheMaskPanel();

private:
    // Returns null when the window is never exposed, so callers must check the result with
    // QVERIFY. That macro can't do the job in here, because it returns without a value. Each call
    // replaces document_.
    std::unique_ptr<CanvasWidget> makeCanvas(int w, int h, ToolType tool);
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::DefaultKeyBindings> keys_;
    // Held by the fixture so that tests can inspect history, statistics, layers and selection
    // directly, beside what the widget reports.
    std::shared_ptr<Document> document_;
};

void TestCanvasSeltools::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
    keys_ = std::make_unique<test::DefaultKeyBindings>();
    // The factory is static and has to be in place before the first CanvasWidget is made. The
    // image renderer gives the tests a picture with known pixels to grab.
    CanvasWidget::setRendererFactory([] { return std::make_unique<test::ImagePaneRenderer>(); });
    // With no grace period, a key release is not held back by a timer that the tests would have to
    // wait out.
    CanvasWidget::setHeldKeyReleaseGraceForTests(0);
}

// Runs before each test, so a setting changed by one, such as the clone background, does not carry
// over into the next.
void TestCanvasSeltools::init() {
    AppSettings::instance().settings.clear();
}

void TestCanvasSeltools::cleanup() {
    document_.reset();
}

std::unique_ptr<CanvasWidget> TestCanvasSeltools::makeCanvas(int width, int height, ToolType tool) {
    auto w = std::make_unique<CanvasWidget>();
    w->resize(320, 240);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        return nullptr;
    document_ =
        std::make_shared<Document>(width, height, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
    auto view = canvasDocumentFor(document_);
    QImage white(width, height, QImage::Format_RGBA8888);
    white.fill(Qt::white);
    // The picture is filed under the address of the view object, so it must be the same object
    // that setDocument receives below.
    test::ImagePaneRenderer::images()[view.get()] = white;
    w->setDocument(view);
    w->setTool(tool);
    return w;
}

// Drag a marquee, Shift-drag a second, drag the selection by its inside: three steps, the
// mask where the painter put it.
void TestCanvasSeltools::marqueeShiftMarqueeAndMove() {
    auto w = makeCanvas(120, 90, ToolType::RectMarquee);
    QVERIFY(w);
    QSignalSpy changed(w.get(), &CanvasWidget::selectionChanged);
    // The half-pixel ends keep the points away from pixel borders, where a rounding error in the
    // view mapping could shift an edge by one. This drag is expected to select x 10 to 39 and y 10
    // to 29.
    drag(w.get(), QPointF(10.5, 10.5), QPointF(40.5, 30.5));
    drag(w.get(), QPointF(60.5, 50.5), QPointF(80.5, 70.5), Qt::ShiftModifier);
    // Starts inside the first rectangle without Shift, so it moves the selection instead of
    // replacing it. The offset is 5 across and 2 down, and both rectangles must follow.
    drag(w.get(), QPointF(15.5, 15.5), QPointF(20.5, 17.5));
    QCOMPARE(document_->history->undoLabels(),
             (QStringList{"Rectangular Marquee", "Rectangular Marquee", "Move Selection"}));
    QCOMPARE(document_->stats.selectionsMade, uint64_t(3));
    // Only a lower bound, since a drag may announce more than one change.
    QVERIFY(changed.count() >= 3);
    const Selection& sel = *document_->selection;
    for (int y = 0; y < 90; ++y) {
        for (int x = 0; x < 120; ++x) {
            // The first marquee spans 10 to 40 by 10 to 30, and the move of (5, 2) makes that 15
            // to 45 by 12 to 32. The second goes from 60 to 80 by 50 to 70 to 65 to 85 by 52 to
            // 72. Right and bottom edges are exclusive.
            const bool first = x >= 15 && x < 45 && y >= 12 && y < 32;
            const bool second = x >= 65 && x < 85 && y >= 52 && y < 72;
            QCOMPARE(int(sel.at(x, y)), first || second ? 255 : 0);
        }
    }
}

void TestCanvasSeltools::polygonalLassoClosesOnDoubleClick() {
    auto w = makeCanvas(120, 90, ToolType::PolygonalLasso);
    QVERIFY(w);
    const QPointF a(10.5, 10.5), b(90.5, 20.5), c(50.5, 80.5);
    click(w.get(), a);
    click(w.get(), b);
    const QPointF cv = w->canvasToView(c);
    // Qt delivers a double click as press, release, double-click, release. The first pair places
    // the third corner, and the double-click event has to close the polygon.
    sendMouse(w.get(), QEvent::MouseButtonPress, cv, Qt::LeftButton, Qt::LeftButton);
    sendMouse(w.get(), QEvent::MouseButtonRelease, cv, Qt::LeftButton, Qt::NoButton);
    sendMouse(w.get(), QEvent::MouseButtonDblClick, cv, Qt::LeftButton, Qt::LeftButton);
    sendMouse(w.get(), QEvent::MouseButtonRelease, cv, Qt::LeftButton, Qt::NoButton);
    QVERIFY(!w->selectionTools().polygonOpen);
    QCOMPARE(document_->history->undoLabels(), QStringList{"Polygonal Lasso"});
    Selection want(120, 90);
    // Sends each point to the view and back, so the expected polygon carries the same rounding as
    // the positions the widget derives from its mouse events. Using the raw points could change
    // mask values along the slanted edges.
    const auto canvasPoint = [&](QPointF p) {
        const QPointF q = w->unprojectToCanvas(w->canvasToView(p));
        return Point2D{float(q.x()), float(q.y())};
    };
    want.combine({canvasPoint(a), canvasPoint(b), canvasPoint(c)}, SelectionMode::Replace);
    QVERIFY(want.mask() == document_->selection->mask());
}

void TestCanvasSeltools::polygonalLassoKeys() {
    auto w = makeCanvas(120, 90, ToolType::PolygonalLasso);
    QVERIFY(w);
    click(w.get(), QPointF(10, 10));
    click(w.get(), QPointF(60, 10));
    click(w.get(), QPointF(60, 60));
    QVERIFY(w->selectionTools().polygonOpen);
    // Between clicks the open edge follows the hovering pointer.
    sendMouse(w.get(), QEvent::MouseMove, w->canvasToView(QPointF(30.5, 70.5)), Qt::NoButton, Qt::NoButton);
    const Point2D band = w->selectionTools().polygonRubberBand;
    QVERIFY(std::abs(band.x - 30.5f) < 0.01f && std::abs(band.y - 70.5f) < 0.01f);
    // Escape must drop the open polygon without committing it, hence the empty history. The same
    // three clicks are then repeated to show that Return commits them.
    sendKey(w.get(), Qt::Key_Escape);
    QVERIFY(!w->selectionTools().polygonOpen);
    QVERIFY(document_->history->undoLabels().isEmpty());
    click(w.get(), QPointF(10, 10));
    click(w.get(), QPointF(60, 10));
    click(w.get(), QPointF(60, 60));
    sendKey(w.get(), Qt::Key_Return);
    QCOMPARE(document_->history->undoLabels(), QStringList{"Polygonal Lasso"});
    // The triangle (10,10), (60,10), (60,60) has its long side on the line x = y. Point (50,20)
    // lies on the selected side with x greater than y, and (20,50) lies across the line.
    QCOMPARE(document_->selection->at(50, 20), uint8_t(255));
    QCOMPARE(document_->selection->at(20, 50), uint8_t(0));
}

// Alt with the brush picks from the layer: the press picks and counts, the drag previews,
// the release reports the final colour.
void TestCanvasSeltools::altClickPicksTheColour() {
    auto w = makeCanvas(120, 90, ToolType::Brush);
    QVERIFY(w);
    // Only the right half of the layer is painted. The left half stays transparent, so a pick
    // there shows the white paper, and any stray brush dab would show up as alpha.
    TiledCanvas& px = *document_->layers->layerAt(0)->pixels;
    for (int y = 0; y < 90; ++y)
        for (int x = 60; x < 120; ++x)
            px.setPixel(x, y, Colour{1.0f, 0.0f, 0.0f, 1.0f});
    // The lifetime total is shared by the whole process and may already hold picks from other
    // tests, so it is compared by difference.
    const uint64_t lifetime = StatsStore::instance().aggregate.colourPicks;
    QSignalSpy sampled(w.get(), &CanvasWidget::colourSampled);
    QSignalSpy preview(w.get(), &CanvasWidget::colourPreview);
    QSignalSpy final(w.get(), &CanvasWidget::colourSampledFinal);
    QSignalSpy fgbg(w.get(), &CanvasWidget::fgBgChanged);
    // The press lands on red at x 80. The midpoint move at x 50 and the end at x 20 are both over
    // paper.
    drag(w.get(), QPointF(80.5, 40.5), QPointF(20.5, 40.5), Qt::AltModifier);
    QCOMPARE(sampled.count(), 1);
    QCOMPARE(sampled.first().first().value<Colour>(), (Colour{1, 0, 0, 1}));
    QVERIFY(preview.count() >= 1);
    // The drag ended over the paper: the last preview is white, and the final colour with it.
    QCOMPARE(preview.last().first().value<Colour>(), (Colour{1, 1, 1, 1}));
    QCOMPARE(final.count(), 1);
    QCOMPARE(w->engine().foregroundColour, (Colour{1, 1, 1, 1}));
    QVERIFY(fgbg.count() >= 2);
    // The whole drag is one pick, although the colour changed on the way.
    QCOMPARE(document_->stats.colourPicks, uint64_t(1));
    QCOMPARE(StatsStore::instance().aggregate.colourPicks, lifetime + 1);
    QCOMPARE(px.pixelAt(20, 40).a, 0.0f); // the Alt drag painted nothing
}

void TestCanvasSeltools::blockedSamplerPicksNothing() {
    auto w = makeCanvas(60, 40, ToolType::Brush);
    QVERIFY(w);
    // A blue pixel lies right under the click, so the press has a colour to find and an unchanged
    // foreground comes from the block.
    document_->layers->layerAt(0)->pixels->setPixel(30, 20, Colour{0, 0, 1, 1});
    LimitedMode limits;
    limits.blockColourSampler = true;
    document_->setLimitedMode(limits);
    QSignalSpy sampled(w.get(), &CanvasWidget::colourSampled);
    const Colour before = w->engine().foregroundColour;
    click(w.get(), QPointF(30.5, 20.5), Qt::AltModifier);
    QCOMPARE(sampled.count(), 0);
    QCOMPARE(w->engine().foregroundColour, before);
    QCOMPARE(document_->stats.colourPicks, uint64_t(0));
}

// In clone mode Alt-click sets the source and freezes the block around it, clipped to the
// canvas, and counts one pick; changing the background setting freezes it again.
void TestCanvasSeltools::cloneModeAltClickFreezesTheSource() {
    auto w = makeCanvas(600, 400, ToolType::Brush);
    QVERIFY(w);
    w->engine().settings.cloneStamp = true;
    w->engine().settings.size = 20.0f;
    // Near the left edge and in the upper part, so the block of 256 pixels on each side is cut off
    // at the left and the top, and its origin becomes (0, 0).
    click(w.get(), QPointF(10.5, 80.5), Qt::AltModifier);
    const BrushEngine& e = w->engine();
    QVERIFY(e.cloneSourceSet);
    // The source is read back instead of assumed, as the view mapping decides which whole pixel is
    // hit. With a source of (10, 80) the block would be 266 by 336.
    const int sx = int(e.cloneSource.x), sy = int(e.cloneSource.y);
    QCOMPARE(e.cloneSource.x, float(sx)); // a whole pixel
    const PickupCache& cache = e.cloneCache;
    QVERIFY(cache.valid);
    QCOMPARE(cache.x, 0);
    QCOMPARE(cache.y, 0);
    QCOMPARE(cache.width, sx + 256);
    QCOMPARE(cache.height, sy + 256);
    QCOMPARE(document_->stats.colourPicks, uint64_t(1));

    // Across, 300 - 256 = 44 and 300 + 256 = 556 both fit in 600, giving the full 512. Down, 200 -
    // 256 and 200 + 256 pass both edges, so the height is the canvas's 400.
    click(w.get(), QPointF(300.5, 200.5), Qt::AltModifier);
    QCOMPARE(w->engine().cloneCache.width, 512);
    QCOMPARE(w->engine().cloneCache.height, 400);
    const uint64_t generation = w->engine().cloneCache.generation;
    // The setting is changed through AppSettings, not the widget. The next check runs without
    // returning to the event loop, so the block must be frozen again within this call, and exactly
    // once.
    AppSettings::instance().setCloneSampleBackground(true);
    QCOMPARE(w->engine().cloneCache.generation, generation + 1);
    QVERIFY(w->engine().cloneCache.fillBackground);
}

// The frame drawn by the widget on a turned and mirrored view: the outside darkened, the
// inside clear, and the corner handles where the view puts the frame's corners.
void TestCanvasSeltools::cropFrameFollowsARotatedMirroredView() {
    auto w = makeCanvas(100, 60, ToolType::Crop);
    QVERIFY(w);
    w->setRotation(30.0f);
    w->setMirrored(true);
    w->setCropFrame(20, 10, 60, 40);
    const QImage frame = w->grabFramebuffer();
    // Equal sizes mean one image pixel per view unit, which grey() relies on.
    QCOMPARE(frame.size(), w->size());
    const QPointF centre = w->canvasToView(QPointF(50, 30));
    QVERIFY(grey(frame, centre) > 245);
    // Canvas point (6, 50) is on the paper but left of the frame, which starts at x 20. The band
    // checked here shows white paper darkened, neither left clear nor painted black.
    const int shaded = grey(frame, w->canvasToView(QPointF(6, 50)));
    QVERIFY2(shaded > 90 && shaded < 120, qPrintable(QString::number(shaded)));
    for (const QPointF corner : {QPointF(20, 10), QPointF(80, 10), QPointF(80, 50), QPointF(20, 50)}) {
        const QPointF v = w->canvasToView(corner);
        // The outward direction is worked out in view space from the frame's centre, (20 + 30, 10
        // + 20), so it stays right under rotation and mirroring.
        QPointF out = v - centre;
        out /= std::hypot(out.x(), out.y());
        // Three pixels outward lies in the shade unless the handle is drawn there.
        const int g = grey(frame, v + out * 3.0);
        QVERIFY2(g > 200,
                 qPrintable(QStringLiteral("corner %1,%2: %3").arg(corner.x()).arg(corner.y()).arg(g)));
    }
    // Leaving the crop tool must remove the shade, so the same point is read again and has to be
    // paper white.
    w->setTool(ToolType::Brush);
    const QImage plain = w->grabFramebuffer();
    QVERIFY(grey(plain, w->canvasToView(QPointF(6, 50))) > 245);
}

void TestCanvasSeltools::cropKeysAndRequest() {
    auto w = makeCanvas(100, 60, ToolType::Crop);
    QVERIFY(w);
    QSignalSpy status(w.get(), &CanvasWidget::statusMessage);
    QSignalSpy requested(w.get(), &CanvasWidget::cropRequested);
    QSignalSpy geometry(w.get(), &CanvasWidget::cropGeometryChanged);
    // The frame still covers the whole canvas, so Return only explains itself and sends no
    // request.
    sendKey(w.get(), Qt::Key_Return);
    QCOMPARE(status.count(), 1);
    QCOMPARE(status.first().first().toString(),
             QStringLiteral("The crop frame already covers the whole canvas - nothing to crop."));
    QCOMPARE(requested.count(), 0);
    QVERIFY(!w->cropUndo()); // nothing to step: the painting's history gets the undo

    // A new frame, partly off the canvas: the press lies beyond the nine-pixel reach of the
    // whole-canvas frame's left edge.
    drag(w.get(), QPointF(-15.2, 10.2), QPointF(50.2, 40.2));
    QVERIFY(geometry.count() >= 2);
    sendKey(w.get(), Qt::Key_Right, Qt::ShiftModifier);
    // Shift and an arrow key nudge by ten canvas pixels: -15.2 + 10 = -5.2. The tolerance absorbs
    // the trip through view coordinates.
    QVERIFY(std::abs(w->cropFrameState().rect.x() - (-5.2)) < 1e-3);
    sendKey(w.get(), Qt::Key_Return);
    QCOMPARE(requested.count(), 1);
    const QList<QVariant> r = requested.first();
    // The request carries whole pixels: -5.2 becomes -5, 10.2 becomes 10, the width 50.2 + 15.2 =
    // 65.4 becomes 65, and the height is 30.
    QCOMPARE(r.at(0).toInt(), -5); // carried as it is, off the canvas
    QCOMPARE(r.at(1).toInt(), 10);
    QCOMPARE(r.at(2).toInt(), 65);
    QCOMPARE(r.at(3).toInt(), 30);
    QCOMPARE(document_->stats.crops, uint64_t(1));

    QVERIFY(w->cropUndo()); // the nudge
    QVERIFY(std::abs(w->cropFrameState().rect.x() - (-15.2)) < 1e-3);
    QVERIFY(w->cropUndo()); // the new frame
    QCOMPARE(w->cropFrameState().rect, QRectF(0, 0, 100, 60));
    // Both frame steps are taken back, so there is nothing left to undo. The single redo that
    // follows restores the drawn frame but not the nudge.
    QVERIFY(!w->cropUndo());
    QVERIFY(w->cropRedo());
    QVERIFY(std::abs(w->cropFrameState().rect.x() - (-15.2)) < 1e-3);
    // Frame edits keep their own undo steps and leave the painting's history empty.
    QVERIFY(document_->history->undoLabels().isEmpty());

    // Esc in a drag gives back the frame it started from.
    const QRectF before = w->cropFrameState().rect;
    const QPointF a = w->canvasToView(QPointF(70, 50));
    // The frame now ends at x 50.2 and y 40.2, so a press at (70, 50) is clear of its edges and
    // begins a new frame.
    sendMouse(w.get(), QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    sendMouse(w.get(), QEvent::MouseMove, w->canvasToView(QPointF(90, 55)), Qt::NoButton, Qt::LeftButton);
    QVERIFY(w->cropFrameState().creating);
    sendKey(w.get(), Qt::Key_Escape);
    QCOMPARE(w->cropFrameState().rect, before);
    QVERIFY(!w->cropFrameState().dragging());
    // The button is still down after Escape. Its late release must not finish the cancelled drag
    // or alter the restored frame.
    sendMouse(w.get(), QEvent::MouseButtonRelease, w->canvasToView(QPointF(90, 55)), Qt::LeftButton,
              Qt::NoButton);
    QCOMPARE(w->cropFrameState().rect, before);

    // A double click inside the frame crops to it.
    const QPointF inside = w->canvasToView(QPointF(20, 20));
    sendMouse(w.get(), QEvent::MouseButtonPress, inside, Qt::LeftButton, Qt::LeftButton);
    sendMouse(w.get(), QEvent::MouseButtonRelease, inside, Qt::LeftButton, Qt::NoButton);
    sendMouse(w.get(), QEvent::MouseButtonDblClick, inside, Qt::LeftButton, Qt::LeftButton);
    sendMouse(w.get(), QEvent::MouseButtonRelease, inside, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(requested.count(), 2);
    // The nudge was undone and not redone, so the left edge is back at -15.2 and is sent as -15.
    QCOMPARE(requested.last().at(0).toInt(), -15);

    w->setTool(ToolType::Brush);
    // Switching tools discards the frame together with its undo steps.
    QVERIFY(!w->cropFrameState().present);
    QVERIFY(!w->cropUndo());
}

void TestCanvasSeltools::fillTellsTheMaskPanel() {
    auto w = makeCanvas(60, 40, ToolType::Brush);
    QVERIFY(w);
    QSignalSpy masks(w.get(), &CanvasWidget::maskChanged);
    w->fillWithColour(Colour{1, 0, 0, 1}, false);
    // With no mask being edited, the fill goes to the layer's pixels and the mask signal must stay
    // silent.
    QCOMPARE(masks.count(), 0);
    // The far corner of the 60 by 40 canvas shows that the fill reaches the last row and column.
    QCOMPARE(document_->layers->layerAt(0)->pixels->pixelAt(59, 39), (Colour{1, 0, 0, 1}));
    const LayerPtr layer = document_->layers->layerAt(0);
    layer->ensureMask();
    // From here the same call must paint the mask. Creating the mask comes first, so that there is
    // something to edit.
    layer->editMask = true;
    w->fillWithColour(Colour{1, 0, 0, 1}, false);
    QCOMPARE(masks.count(), 1);
    // A mask takes the colour as a grey. Pure red gives 54, in line with a red weight of 0.2126
    // times 255, about 54.2.
    QCOMPARE(layer->mask->pixelAt(3, 3).toRgba8() & 0xffu, 54u);
    QCOMPARE(document_->history->undoLabels(), (QStringList{"Fill Layer", "Fill Mask"}));
    QVERIFY(document_->modified);
}

// Supplies main(), which creates the application and runs the private slots in declaration order.
// The moc include is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestCanvasSeltools)
#include "test_canvas_seltools.moc"
