// Lasso paint on the real canvas widget, driven with mouse and key events as a painter would
// (Xvfb): a freehand shape and a click-mode shape landing through the poll timer as one
// history entry each, undo, and the live preview against what the commit paints, with its
// throttle, its rebuild on a view change and its sample cache.

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <map>
#include <memory>

#include "settings/app_settings.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/history/document_undo.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"
#include "document/history/undo_controller.h"
#include "image_pane_renderer.h"
#include "key_test_support.h"
#include "support/test_settings.h"
#include "support/widget_events.h"

using namespace vesk;

namespace {

// Also passed to the Document in makeCanvas, so the tile arithmetic in pixelOf matches the tiles
// the document really has. The two must keep using the same value.
constexpr int kTile = 64;

// The least an UndoController needs to work on a document: a window that names the current one.
// undo() sets doc before it builds the controller.
struct Window final : UndoWindow {
    UndoDocument* doc = nullptr;
    UndoDocument* currentDocument() override { return doc; }
};

using Bytes = std::map<std::pair<int, int>, std::vector<uint8_t>>;

// Copies each tile's bytes into a map keyed by tile coordinates, so the snapshot stays as it was
// when the canvas is painted later. Comparing two snapshots compares the set of tiles as well as
// their bytes: a tile left behind with all zeros differs from no tile at all.
Bytes tilesOf(const TiledCanvas& c) {
    Bytes out;
    c.forEachTile([&](const std::shared_ptr<Tile>& t) {
        const uint8_t* p = t->pixelsForRead();
        out[{t->tx(), t->ty()}] = std::vector<uint8_t>(p, p + t->byteSize());
    });
    return out;
}

// Reads one pixel in canvas coordinates, giving 0 both off the canvas and where no tile exists.
// With 64 pixel tiles, (80, 60) is pixel (16, 60) of tile (1, 0). The range check has to come
// first: -1 / 64 is 0 in C++, so a negative x would otherwise pick tile 0 with a pixel index of
// -1.
uint32_t pixelOf(const TiledCanvas& c, int x, int y) {
    if (x < 0 || y < 0 || x >= c.width() || y >= c.height())
        return 0;
    const std::shared_ptr<Tile> t = c.findTile(x / kTile, y / kTile);
    return t ? t->pixel(x % kTile, y % kTile) : 0u;
}

using vesk::test::sendMouse;

// These helpers take canvas coordinates and map them through the view as it is at the time of the
// call, so a test can zoom or rotate first and still hit the same canvas points.
void press(CanvasWidget* w, QPointF canvas, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    sendMouse(w, QEvent::MouseButtonPress, w->canvasToView(canvas), Qt::LeftButton, Qt::LeftButton, mods);
}
// A move carries no button of its own, only the held left one in the button state. This is what
// makes it a drag and not a hover.
void moveHeld(CanvasWidget* w, QPointF canvas) {
    sendMouse(w, QEvent::MouseMove, w->canvasToView(canvas), Qt::NoButton, Qt::LeftButton);
}
void release(CanvasWidget* w, QPointF canvas) {
    sendMouse(w, QEvent::MouseButtonRelease, w->canvasToView(canvas), Qt::LeftButton, Qt::NoButton);
}
// The modifiers go on the release as well as the press, as they would with the key held down for
// the whole click.
void click(CanvasWidget* w, QPointF canvas, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    press(w, canvas, mods);
    sendMouse(w, QEvent::MouseButtonRelease, w->canvasToView(canvas), Qt::LeftButton, Qt::NoButton, mods);
}

// An ellipse outline, open (the shape closes itself).
std::vector<QPointF> ellipse(double cx, double cy, double rx, double ry, int n = 48) {
    std::vector<QPointF> out;
    // Stops one step short of the full turn, so the first point isn't repeated at the end. With 48
    // points the gap is 7.5 degrees. The first point is the rightmost one: (120, 60) for
    // ellipse(80, 60, 40, 30).
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        out.emplace_back(cx + rx * std::cos(a), cy + ry * std::sin(a));
    }
    return out;
}

} // namespace

// Each test makes its own widget through makeCanvas, which also fills document_. The widget is
// local to the test and goes when it returns; cleanup() then drops the fixture's hold on the
// document.
class TestCanvasLassoPaint : public QObject {
    Q_OBJECT

private slots:
    // Runs once for the whole class. The renderer factory has to be in place before the first
    // makeCanvas constructs a widget.
    void initTestCase() {
        store_ = std::make_unique<test::ScopedSettingsStore>();
        keys_ = std::make_unique<test::DefaultKeyBindings>();
        CanvasWidget::setRendererFactory([] { return std::make_unique<test::ImagePaneRenderer>(); });
        CanvasWidget::setHeldKeyReleaseGraceForTests(0);
    }
    // Runs before each test and each data row, so settings changed by one can't reach the next.
    void init() { AppSettings::instance().settings.clear(); }
    void cleanup() { document_.reset(); }

    void freehandShapeLandsAsOneStepAndUndoes() {
        auto w = makeCanvas(160, 120);
        QVERIFY(w);
        // Taken before the press, to hold the undone canvas against.
        const Bytes before = tilesOf(pixels());
        QSignalSpy completed(w.get(), &CanvasWidget::strokeCompleted);
        const std::vector<QPointF> outline = ellipse(80, 60, 40, 30);
        press(w.get(), outline.front());
        for (const QPointF& p : outline)
            moveHeld(w.get(), p);
        QVERIFY(w->modalEdits().lassoPaint);
        release(w.get(), outline.back());
        QVERIFY(!w->modalEdits().lassoPaint);
        // The commit lands when the poll timer sees its task finished, in the event loop.
        QTRY_VERIFY(!w->isLassoPaintCommitPending());
        // Comparing the whole list, not just the last label, is what proves that the drag of 48
        // moves made a single entry.
        QCOMPARE(document_->history->undoLabels(), QStringList{"Lasso Paint"});
        QCOMPARE(completed.count(), 1);
        QCOMPARE(pixelOf(pixels(), 80, 60), 0xff000000u); // opaque black, the default foreground
        QCOMPARE(pixelOf(pixels(), 5, 5), 0u);
        QCOMPARE(document_->stats.lassoShapes, uint64_t(1));
        undo();
        QCOMPARE(tilesOf(pixels()), before);
    }

    void clickModeShapeClosesWithReturn() {
        auto w = makeCanvas(160, 120);
        QVERIFY(w);
        QSignalSpy status(w.get(), &CanvasWidget::statusMessage);
        // Shift on the first click starts click mode. The later clicks need no modifier, since the
        // shape stays pending between them.
        click(w.get(), QPointF(20.5, 20.5), Qt::ShiftModifier);
        QVERIFY(w->modalEdits().lassoPaintPending);
        QCOMPARE(status.count(), 1);
        QVERIFY(status.at(0).at(0).toString().startsWith("Lasso Paint: click to add points"));
        click(w.get(), QPointF(120.5, 20.5));
        click(w.get(), QPointF(120.5, 100.5));
        // A hover with no button held, unlike moveHeld. The three clicked corners plus this
        // floating point make the four counted next.
        sendMouse(w.get(), QEvent::MouseMove, w->canvasToView(QPointF(30.5, 100.5)), Qt::NoButton, Qt::NoButton);
        QCOMPARE(w->lassoPaintInput().input().points.size(), size_t(4)); // the rubber band follows
        test::sendKey(w.get(), Qt::Key_Return);
        QVERIFY(!w->modalEdits().lassoPaintPending);
        // Lands the commit here without waiting for the timer in the event loop.
        w->finishLassoPaintCommit();
        QCOMPARE(document_->history->undoLabels(), QStringList{"Lasso Paint"});
        // The slanted side runs from (20.5, 20.5) to (120.5, 100.5), so at x = 100 it lies at y =
        // 84.1 and the point at y = 40 is within the triangle. At x = 40 it lies at y = 36.1,
        // which leaves (40, 90) outside; a shape that kept the rubber band's point (30.5, 100.5)
        // as a corner would cover it.
        QCOMPARE(pixelOf(pixels(), 100, 40), 0xff000000u); // inside the triangle
        QCOMPARE(pixelOf(pixels(), 40, 90), 0u);            // where only the rubber band was
    }

    void clickModeShapeClosesOnADoubleClick() {
        auto w = makeCanvas(160, 120);
        QVERIFY(w);
        click(w.get(), QPointF(20.5, 20.5), Qt::ShiftModifier);
        click(w.get(), QPointF(120.5, 20.5));
        const QPointF last(120.5, 100.5);
        click(w.get(), last);
        // Qt reports a double click as press, release, double click, release. The click above
        // supplies the first two and has already added the corner, so this event must close the
        // shape without adding it again.
        sendMouse(w.get(), QEvent::MouseButtonDblClick, w->canvasToView(last), Qt::LeftButton, Qt::LeftButton);
        sendMouse(w.get(), QEvent::MouseButtonRelease, w->canvasToView(last), Qt::LeftButton, Qt::NoButton);
        QVERIFY(!w->modalEdits().lassoPaintPending);
        QCOMPARE(w->lassoPaintInput().input().points.size(), size_t(3)); // no doubled corner
        w->finishLassoPaintCommit();
        QCOMPARE(document_->history->undoLabels(), QStringList{"Lasso Paint"});
    }

    void escapeCancelsAndPaintsNothing() {
        auto w = makeCanvas(160, 120);
        QVERIFY(w);
        click(w.get(), QPointF(20.5, 20.5), Qt::ShiftModifier);
        click(w.get(), QPointF(120.5, 20.5));
        click(w.get(), QPointF(120.5, 100.5));
        test::sendKey(w.get(), Qt::Key_Escape);
        QVERIFY(!w->modalEdits().lassoPaint);
        // Called although nothing should be running: had Escape started a commit after all, it
        // would land here and show up in the checks below.
        w->finishLassoPaintCommit();
        QCOMPARE(document_->history->undoCount(), 0);
        QVERIFY(tilesOf(pixels()).empty());
    }

    void newShapeAppliesTheRunningCommitFirst() {
        auto w = makeCanvas(160, 120);
        QVERIFY(w);
        for (int i = 0; i < 2; ++i) {
            // The ellipses span x = 25 to 75 and x = 85 to 135, so they don't overlap.
            const std::vector<QPointF> outline = ellipse(50 + 60 * i, 60, 25, 25);
            press(w.get(), outline.front());
            for (const QPointF& p : outline)
                moveHeld(w.get(), p);
            release(w.get(), outline.back());
            // After the first release the count is still 0, as its commit is only pending. After
            // the second it is 1: the first shape has landed and the second is pending in its
            // turn.
            QCOMPARE(document_->history->undoCount(), i); // the first lands at the second press
            if (i == 0)
                QVERIFY(w->isLassoPaintCommitPending());
        }
        w->finishLassoPaintCommit();
        QCOMPARE(document_->history->undoLabels(), (QStringList{"Lasso Paint", "Lasso Paint"}));
    }

    // The preview is what the commit will paint: exact inside the shape, close at its
    // antialiased edge, and nothing off the canvas.
    // With the GPU renderer the preview is in the frame while the drag is still open, and the
    // committed paint takes its place after the release.
    void previewIsInTheFramebufferDuringTheDrag() {
        // Without a test factory the widget uses its own renderer. This has to precede makeCanvas,
        // and the image renderer is put back at the end because later tests share the factory.
        CanvasWidget::setRendererFactory(nullptr);
        auto w = makeCanvas(160, 120);
        QVERIFY(w);
        // White has full green and the red paint has none, so the green channel tells layer from
        // paint in each check below.
        document_->layers->layerAt(0)->pixels->fill(Colour{1.0f, 1.0f, 1.0f, 1.0f}, false);
        w->engine().foregroundColour = Colour{1.0f, 0.0f, 0.0f, 1.0f};
        const std::vector<QPointF> outline = ellipse(80, 60, 40, 30);
        press(w.get(), outline.front());
        for (const QPointF& p : outline)
            moveHeld(w.get(), p);
        const QPoint centre = w->canvasToView(QPointF(80, 60)).toPoint();
        const QPoint outside = w->canvasToView(QPointF(10, 10)).toPoint();
        // Grabs the frame anew on each call, which lets QTRY_VERIFY poll until the preview has
        // arrived.
        auto frameAt = [&](QPoint p) { return w->grabFramebuffer().pixel(p); };
        QTRY_VERIFY(qRed(frameAt(centre)) > 200 && qGreen(frameAt(centre)) < 50);
        QVERIFY(qGreen(frameAt(outside)) > 200); // the white layer around it
        // With no history entry yet, the red at the centre can only come from the preview.
        QVERIFY(document_->history->undoCount() == 0);
        release(w.get(), outline.back());
        QTRY_VERIFY(!w->isLassoPaintCommitPending());
        QCOMPARE(document_->history->undoLabels(), QStringList{"Lasso Paint"});
        QVERIFY(qRed(frameAt(centre)) > 200 && qGreen(frameAt(centre)) < 50);
        // A carve's preview takes the paint away on screen before it lands.
        const std::vector<QPointF> hole = ellipse(80, 60, 15, 12);
        // Control turns the shape into a carve. The hole lies well within the painted ellipse, so
        // the centre pixel goes from paint to no paint.
        press(w.get(), hole.front(), Qt::ControlModifier);
        for (const QPointF& p : hole)
            moveHeld(w.get(), p);
        QTRY_VERIFY(qGreen(frameAt(centre)) > 200);
        release(w.get(), hole.back());
        QTRY_VERIFY(!w->isLassoPaintCommitPending());
        QCOMPARE(document_->history->undoLabels(), (QStringList{"Lasso Paint", "Lasso Carve"}));
        w.reset();
        CanvasWidget::setRendererFactory([] { return std::make_unique<test::ImagePaneRenderer>(); });
    }

    void previewMatchesTheCommit_data() {
        QTest::addColumn<float>("angle");
        QTest::newRow("zoom 1, unrotated") << 0.0f;
        QTest::newRow("zoom 1, rotated by 30 degrees") << 30.0f;
    }
    void previewMatchesTheCommit() {
        QFETCH(float, angle);
        auto w = makeCanvas(160, 120);
        QVERIFY(w);
        w->setZoom(1.0f);
        w->setRotation(angle);
        // Reaches x = 180 on a canvas 160 wide, so the preview has a part that must be cut off.
        const std::vector<QPointF> outline = ellipse(130, 60, 50, 35); // past the right edge
        press(w.get(), outline.front());
        for (const QPointF& p : outline)
            moveHeld(w.get(), p);
        // The moves may have left a build running on a shorter outline. Settling first clears it,
        // the build call then either has a valid preview or starts one for the full outline, and
        // the second settle waits for that.
        w->settleLassoPaintPreview();
        QVERIFY(w->buildLassoPaintPreview() || w->isLassoPaintPreviewPending());
        w->settleLassoPaintPreview();
        QVERIFY(w->isLassoPaintPreviewValid());
        // Kept from before the release, because the commit takes the preview's place.
        const QImage preview = w->lassoPaintPreviewImage();
        QVERIFY(!preview.isNull());
        // The image lies along the axes of the view, not of the canvas. Its pixel (i, j) is
        // centred at corner + (i + 0.5, j + 0.5) in view coordinates, and the inverse view
        // transform takes that back to the canvas, rotated or not.
        const QPointF corner = w->viewTransform().map(w->lassoPaintPreviewCorners()[0]);
        const QTransform toCanvas = w->viewTransform().inverted();
        release(w.get(), outline.back());
        w->finishLassoPaintCommit();
        const TiledCanvas& c = pixels();
        auto alphaAt = [&](int x, int y) { return int(pixelOf(c, x, y) >> 24); };
        int inside = 0, edgeWorst = 0;
        for (int j = 0; j < preview.height(); ++j) {
            for (int i = 0; i < preview.width(); ++i) {
                const QPointF p = toCanvas.map(corner + QPointF(i + 0.5, j + 0.5));
                // Floor, not a plain cast: int(-0.4) is 0 and would count a point just off the
                // canvas as being on it.
                const int x = int(std::floor(p.x())), y = int(std::floor(p.y()));
                const int a = qAlpha(preview.pixel(i, j));
                if (x < 0 || y < 0 || x >= 160 || y >= 120) {
                    QCOMPARE(a, 0); // nothing outside the canvas
                    continue;
                }
                // The lowest and highest committed alpha among the pixel and its eight neighbours.
                // Off-canvas neighbours read as 0, so painted pixels along the canvas border get
                // lo = 0 and are judged as outline, not as interior.
                int lo = 255, hi = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        lo = std::min(lo, alphaAt(x + dx, y + dy));
                        hi = std::max(hi, alphaAt(x + dx, y + dy));
                    }
                if (lo == 255 && x + 1 < 160 && y + 1 < 120 && x > 0 && y > 0) {
                    ++inside;
                    QVERIFY(std::abs(a - 255) <= 1);
                    QVERIFY(qBlue(preview.pixel(i, j)) <= 1 && qRed(preview.pixel(i, j)) <= 1);
                } else if (hi == 0) {
                    QCOMPARE(a, 0);
                } else {
                    // At the outline the preview lies between the committed neighbours.
                    edgeWorst = std::max({edgeWorst, lo - a, a - hi});
                }
            }
        }
        // Guards against a pass with hardly anything compared. About 4700 of the ellipse's 5500
        // pixels lie on the canvas.
        QVERIFY(inside > 1000);
        QVERIFY2(edgeWorst <= 8, qPrintable(QString::number(edgeWorst)));
    }

    // In quick mask the preview goes to the quick-mask overlay, and the shape paints the mask.
    void quickMaskTargetShowsThroughTheOverlay() {
        auto w = makeCanvas(160, 120);
        QVERIFY(w);
        w->toggleQuickMask();
        QVERIFY(w->isQuickMaskActive());
        const std::vector<QPointF> outline = ellipse(80, 60, 30, 30);
        press(w.get(), outline.front());
        for (const QPointF& p : outline)
            moveHeld(w.get(), p);
        w->settleLassoPaintPreview();
        w->buildLassoPaintPreview();
        w->settleLassoPaintPreview();
        MaskFloatImage image;
        QVERIFY(w->lassoPaintQuickMaskFloat(&image));
        QVERIFY(image.valid && image.width > 0 && image.height > 0);
        release(w.get(), outline.back());
        w->finishLassoPaintCommit();
        // Only the last label is checked, so this doesn't depend on whether switching quick mask
        // on makes an entry of its own.
        QCOMPARE(document_->history->undoLabels().last(), QString("Lasso Paint"));
        QVERIFY(!w->lassoPaintQuickMaskFloat(&image)); // the result replaced it
        QVERIFY(document_->quickMaskCanvas);
        QVERIFY((pixelOf(*document_->quickMaskCanvas, 80, 60) >> 24) == 255);
    }

    void noPreviewForACarveOnAnAlphaLockedLayer() {
        auto w = makeCanvas(160, 120);
        QVERIFY(w);
        document_->layers->layerAt(0)->alphaLock = true;
        const std::vector<QPointF> outline = ellipse(80, 60, 30, 30);
        press(w.get(), outline.front(), Qt::ControlModifier);
        for (const QPointF& p : outline)
            moveHeld(w.get(), p);
        // A false result alone could mean a preview still being built. Together with nothing
        // pending it means that none was started.
        QVERIFY(!w->buildLassoPaintPreview());
        QVERIFY(!w->isLassoPaintPreviewPending());
        release(w.get(), outline.back());
        w->finishLassoPaintCommit();
        QCOMPARE(document_->history->undoCount(), 0); // nor a commit
    }

    // Rebuilds wait 30 ms while only points are added, and none at all for an unchanged
    // outline; a view change rebuilds at once.
    void throttleAndViewChange() {
        auto w = makeCanvas(160, 120);
        QVERIFY(w);
        // A clock that moves only when the test moves it, so the 30 ms limit can be checked to the
        // millisecond.
        int64_t now = 1000;
        w->setLassoPaintClockForTests([&now] { return now; });
        const std::vector<QPointF> outline = ellipse(80, 60, 30, 30);
        press(w.get(), outline.front());
        // Ten points only. The eleventh, outline[10], is kept back as the change that makes a
        // rebuild due.
        for (int i = 0; i < 10; ++i)
            moveHeld(w.get(), outline[size_t(i)]);
        w->settleLassoPaintPreview();
        w->buildLassoPaintPreview();
        w->settleLassoPaintPreview();
        QVERIFY(w->isLassoPaintPreviewValid());
        QVERIFY(w->buildLassoPaintPreview());
        QVERIFY(!w->isLassoPaintPreviewPending()); // same outline: nothing to rebuild
        moveHeld(w.get(), outline[10]);
        // 1029, which is 29 ms after the build at 1000 and one short of the limit. The next step
        // to 1030 meets it exactly.
        now += 29;
        w->buildLassoPaintPreview();
        QVERIFY(!w->isLassoPaintPreviewPending()); // held back
        now += 1;
        w->buildLassoPaintPreview();
        QVERIFY(w->isLassoPaintPreviewPending());
        w->settleLassoPaintPreview();
        // The last rebuild was at 1030 and the clock still says so. No time has passed and no
        // point was added, so the pan alone must cause the rebuild.
        w->panToCanvasPoint(70.0f, 50.0f); // the clock stands still
        w->buildLassoPaintPreview();
        QVERIFY(w->isLassoPaintPreviewPending());
        w->settleLassoPaintPreview();
        release(w.get(), outline[10]);
        w->finishLassoPaintCommit();
    }

    // The target's pixels under a shape are read once, however often the preview rebuilds.
    void sampleCacheReadsEachPixelOnce() {
        auto w = makeCanvas(160, 120);
        QVERIFY(w);
        LassoPaintSettings s;
        s.behind = true; // needs the target's alphas
        w->setLassoPaintSettings(s);
        const std::vector<QPointF> outline = ellipse(80, 60, 30, 20);
        press(w.get(), outline.front());
        for (const QPointF& p : outline)
            moveHeld(w.get(), p);
        w->settleLassoPaintPreview();
        w->buildLassoPaintPreview();
        w->settleLassoPaintPreview();
        const uint64_t first = w->lassoPaintSampleCache().fills();
        QVERIFY(first > 0);
        // The ellipse measures 60 by 40 pixels, and one more on each side gives 62 by 42, or 2604.
        // The same limit holds after all the zoom changes below, which it could not if each
        // rebuild read the pixels again.
        QVERIFY(first <= uint64_t(62 * 42)); // at most the shape's own pixels
        // Each zoom is a view change and so forces a rebuild. Settling within the loop lets every
        // one of them finish and do its reads.
        for (float zoom : {2.0f, 0.5f, 1.5f}) {
            w->setZoom(zoom);
            w->buildLassoPaintPreview();
            w->settleLassoPaintPreview();
        }
        w->setZoom(1.0f);
        w->buildLassoPaintPreview();
        w->settleLassoPaintPreview();
        // Finer views meet pixels a coarse one skipped, never any twice.
        QVERIFY(w->lassoPaintSampleCache().fills() <= uint64_t(62 * 42));
        release(w.get(), outline.back());
        w->finishLassoPaintCommit();
    }

private:
    // The bottom layer's canvas, looked up on each call. It needs document_, so it can be used
    // only after makeCanvas.
    TiledCanvas& pixels() { return *document_->layers->layerAt(0)->pixels; }
    void undo() {
        Window window;
        window.doc = &document_->undoTarget();
        UndoController controller{window};
        controller.onUndo();
    }
    // Builds a shown widget with a fresh document and the lasso tool chosen. Returns null if the
    // window isn't exposed in time; QVERIFY can't be used here because it returns without a value,
    // so each caller checks the result.
    std::unique_ptr<CanvasWidget> makeCanvas(int width, int height) {
        auto w = std::make_unique<CanvasWidget>();
        w->resize(320, 240);
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            return nullptr;
        document_ = std::make_shared<Document>(width, height, kTile, uint8_t(TileFormat::Rgba8),
                                               CanvasShape::Rectangle);
        auto view = canvasDocumentFor(document_);
        QImage white(width, height, QImage::Format_RGBA8888);
        white.fill(Qt::white);
        // Registered under the address of the same view object that the widget is given next,
        // since the image renderer's pictures are keyed by it.
        test::ImagePaneRenderer::images()[view.get()] = white;
        w->setDocument(view);
        w->setTool(ToolType::LassoPaint);
        return w;
    }

    // Held as members so that the settings store and the key bindings stay in force across all
    // tests, not just in initTestCase.
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::DefaultKeyBindings> keys_;
    std::shared_ptr<Document> document_;
};

// The class is declared with Q_OBJECT in a .cpp, so its moc output has to be included here, after
// the full definition.
QTEST_MAIN(TestCanvasLassoPaint)
#include "test_canvas_lasso_paint.moc"
