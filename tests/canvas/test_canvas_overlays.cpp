// What the canvas draws over a frame: which mask overlay goes to the renderer and when the
// ants follow, the shapes of the selection tools and lasso paint (into an image painter),
// the filter dialog's preview and its comparison rectangles.
#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>

#include "settings/app_settings.h"
#include "canvas/canvas_overlay.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/selection/selection.h"
#include "document/tiles/tiled_canvas.h"
#include "key_test_support.h"
#include "pen_test_support.h"
#include "support/test_settings.h"

using namespace vesk;

namespace {

// The document is 120 by 90 inside a widget of 240 by 180. Width and height differ, so a result
// divided by the wrong one shows up in the move drag test.
constexpr int kW = 120;
constexpr int kH = 90;

// Writes each mask overlay the widget asks for into a shared trace.
class OverlayTraceRenderer : public test::NullPaneRenderer {
public:
    // A function-local static, because the widget owns the renderers its factory makes and the
    // tests read the lines without reaching for one. It outlives every widget, so makeCanvas
    // clears it before handing one out.
    static QStringList& trace() {
        static QStringList lines;
        return lines;
    }
    // Pointers are logged only as present or absent, and the slot in hexadecimal, so 0x8000 reads
    // as 8000. In the expected lines mode=1 belongs to the mask previews and mode=0 to the
    // ordinary quick mask overlay.
    void renderQuickMaskOverlay(TiledCanvas* maskCanvas, int slot, const QMatrix4x4&, int, int, CanvasShape,
                                unsigned, const Selection* clip, MaskOverlay mode, const Selection* preview,
                                int, int, const MaskFloat* maskFloat) override {
        trace() << QStringLiteral("mode=%1 slot=%2 canvas=%3 preview=%4 clip=%5 float=%6")
                       .arg(int(mode))
                       .arg(slot, 0, 16)
                       .arg(maskCanvas != nullptr)
                       .arg(preview != nullptr)
                       .arg(clip != nullptr)
                       .arg(maskFloat != nullptr);
    }
};

// QImage::pixel returns the stored, premultiplied value for the premultiplied format, so colours
// have to be divided back before they are compared. Red 64 at alpha 128 gives 64 * 255 / 128 =
// 127. The integer division loses a little, which is why callers compare with a tolerance.
QColor unpremultiplied(QRgb p) {
    const int a = qAlpha(p);
    // Alpha 0 carries no colour and would divide by zero.
    if (a == 0)
        return QColor(0, 0, 0, 0);
    return QColor(qRed(p) * 255 / a, qGreen(p) * 255 / a, qBlue(p) * 255 / a, a);
}

} // namespace

// The settings store and the key bindings live for the whole run, while the document belongs to
// one data row: makeCanvas creates it and cleanup drops it. Tests set the widget's state fields
// directly instead of playing pointer input, then look at the trace, the counters or the painted
// pixels.
class TestCanvasOverlays : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::DefaultKeyBindings> keys_;
    // Kept here beside the widget so that a test can change the selection and layers after the
    // document was handed over, and see what the next frame makes of it.
    std::shared_ptr<Document> doc_;

    // Returns null when the window is not exposed in time, since QVERIFY can't be used in a
    // function that returns a value. Each caller therefore checks the pointer with QVERIFY first.
    std::unique_ptr<CanvasWidget> makeCanvas() {
        auto w = std::make_unique<CanvasWidget>();
        w->resize(240, 180);
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            return nullptr;
        doc_ = std::make_shared<Document>(kW, kH, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
        w->setDocument(canvasDocumentFor(doc_));
        // One frame is drawn with the new document before the trace is emptied, so a test sees
        // only the overlays of the frames it asks for itself.
        w->grabFramebuffer();
        OverlayTraceRenderer::trace().clear();
        return w;
    }

    // The widget's shapes painted into a transparent image of its size.
    static QImage shapes(CanvasWidget& w) {
        // The image has the widget's size, so a point from canvasToView can be used directly as a
        // pixel position. It starts transparent, so any alpha above 0 means that something was
        // painted there. Marquee, freehand and polygon shapes come out of the same paint call as
        // lasso paint.
        QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        w.paintLassoPaintPreview(&painter);
        painter.end();
        return image;
    }

private slots:
    void initTestCase() {
        store_ = std::make_unique<test::ScopedSettingsStore>();
        keys_ = std::make_unique<test::DefaultKeyBindings>();
        // The factory is static and serves the widgets created after this call, so it has to be
        // set before the first test makes one.
        CanvasWidget::setRendererFactory([] { return std::make_unique<OverlayTraceRenderer>(); });
    }
    // Qt Test runs this before every data row, so settings changed in one row do not reach the
    // next.
    void init() {
        AppSettings::instance().settings.clear();
        AppSettings::instance().setFpsCap(0);
    }
    // The widget is a local of the test function and already gone here, so the document is
    // released after it.
    void cleanup() { doc_.reset(); }

    // --- mask overlays and ants

    void previewOfALayerMask() {
        auto w = makeCanvas();
        QVERIFY(w);
        // A selection is needed for the final check to mean anything: without one there would be
        // no ants to suppress.
        doc_->selection->fillRect(5, 5, 20, 20, 255);
        doc_->layers->layerAt(0)->ensureMask();
        w->previewLayerMask(0);
        // The counter is compared with its value before the frame, because makeCanvas has already
        // drawn one.
        const uint64_t draws = w->selectionOverlayRenderer()->drawCount();
        w->grabFramebuffer();
        QCOMPARE(OverlayTraceRenderer::trace(),
                 QStringList{QStringLiteral("mode=1 slot=8000 canvas=1 preview=0 clip=0 float=0")});
        QCOMPARE(w->selectionOverlayRenderer()->drawCount(), draws); // no ants over the preview
    }

    // The previewed layer lost its mask: the quick mask and the ants are drawn as without the
    // preview, the ants after the overlay.
    void previewOfALayerWithoutMaskFallsThrough() {
        auto w = makeCanvas();
        QVERIFY(w);
        doc_->layers->layerAt(0)->ensureMask();
        w->previewLayerMask(0);
        // The mask goes away after the preview was switched on, behind the widget's back. The
        // widget has to find out while drawing that layer 0 has nothing left to preview.
        doc_->layers->layerAt(0)->dropMask();
        w->toggleQuickMask();
        doc_->selection->fillRect(5, 5, 20, 20, 255);
        const uint64_t draws = w->selectionOverlayRenderer()->drawCount();
        w->grabFramebuffer();
        QCOMPARE(OverlayTraceRenderer::trace(),
                 QStringList{QStringLiteral("mode=0 slot=4000 canvas=1 preview=0 clip=1 float=0")});
        // Exactly one more draw: the ants return as soon as the preview has no mask to show.
        QCOMPARE(w->selectionOverlayRenderer()->drawCount(), draws + 1);
    }

    // The selection arrives through the preview argument with no mask canvas, while the quick mask
    // arrives as a canvas in slot 4000 and without a clip.
    void previewOfTheSelectionOrTheQuickMask_data() {
        QTest::addColumn<bool>("quickMask");
        QTest::addColumn<QString>("call");
        QTest::newRow("selection") << false
                                   << QStringLiteral("mode=1 slot=0 canvas=0 preview=1 clip=1 float=0");
        QTest::newRow("quick mask") << true
                                    << QStringLiteral("mode=1 slot=4000 canvas=1 preview=0 clip=0 float=0");
    }
    // The same toggle previews either mask. Both rows have a filled selection, so the second one
    // also shows that the quick mask wins over the selection when it is on.
    void previewOfTheSelectionOrTheQuickMask() {
        QFETCH(bool, quickMask);
        QFETCH(QString, call);
        auto w = makeCanvas();
        QVERIFY(w);
        doc_->selection->fillRect(5, 5, 20, 20, 255);
        if (quickMask)
            w->toggleQuickMask();
        w->toggleMaskPreview();
        QVERIFY(w->isMaskPreviewOn());
        w->grabFramebuffer();
        QCOMPARE(OverlayTraceRenderer::trace(), QStringList{call});
    }

    // A lasso-paint preview floats over the quick mask; carve cuts.
    void lassoPaintPreviewFloatsOverTheQuickMask() {
        auto w = makeCanvas();
        QVERIFY(w);
        MaskFloatImage image;
        // Refused while the quick mask is off. The calls below add one condition at a time until a
        // float is returned.
        QVERIFY(!w->lassoPaintQuickMaskFloat(&image));
        w->toggleQuickMask();
        // This is a reference to the widget's live state: what is written here drives the next
        // frame, and the swap further down can be read back through it.
        LassoPaintState& lasso = w->lassoPaintState();
        lasso.commitPending = true;
        QVERIFY(!w->lassoPaintQuickMaskFloat(&image)); // no preview image yet
        lasso.previewImage = QImage(8, 6, QImage::Format_RGBA8888);
        lasso.previewImage.fill(Qt::white);
        lasso.previewPlacement = QRectF(3, 4, 8, 6);
        lasso.carve = true;
        QVERIFY(w->lassoPaintQuickMaskFloat(&image));
        QVERIFY(image.valid);
        QVERIFY(image.carve);
        QCOMPARE(image.width, 8);
        // Eight pixels of four bytes each give 32 bytes a line, with no padding.
        QCOMPARE(image.bytesPerLine, qsizetype(32));
        QCOMPARE(image.placement, QRectF(3, 4, 8, 6));
        w->grabFramebuffer();
        QCOMPARE(OverlayTraceRenderer::trace(),
                 QStringList{QStringLiteral("mode=0 slot=4000 canvas=1 preview=0 clip=0 float=1")});
        // Swapping in drops the preview image, so the same query that succeeded above must now
        // fail even though the quick mask is still on.
        w->swapInLassoPaintPreview();
        QVERIFY(lasso.previewImage.isNull());
        QVERIFY(!w->lassoPaintQuickMaskFloat(&image));
    }

    // During a move drag the ants slide by the drag, without a new upload.
    void antsFollowAMoveDrag() {
        auto w = makeCanvas();
        QVERIFY(w);
        doc_->selection->fillRect(10, 10, 30, 30, 255);
        w->grabFramebuffer();
        const SelectionRenderer* ants = w->selectionOverlayRenderer();
        QVERIFY(ants);
        // Read after the first frame, which has already uploaded the selection. From here on a
        // frame that merely moves the ants must leave the count alone.
        const uint64_t uploads = ants->uploadCount();
        QCOMPARE(ants->lastMaskOffset(), QPointF(0, 0));
        FloatingSelection& floating = w->floatingSelection();
        floating.active = true;
        floating.offsetX = 12;
        floating.offsetY = -3;
        w->grabFramebuffer();
        // The offset is a fraction of the document, not pixels: 12 / 120 = 0.1 across and -3 / 90,
        // about -0.033, down. It keeps the sign of the drag.
        QVERIFY(std::abs(ants->lastMaskOffset().x() - 12.0 / kW) < 1e-6);
        QVERIFY(std::abs(ants->lastMaskOffset().y() + 3.0 / kH) < 1e-6);
        QCOMPARE(ants->uploadCount(), uploads);
        // The drag is ended before the selection changes, so the upload counted next comes from
        // the new pixels alone.
        floating.active = false;
        // A changed selection goes up once more; hidden edges draw nothing.
        doc_->selection->fillRect(50, 50, 4, 4, 255);
        w->grabFramebuffer();
        QCOMPARE(ants->uploadCount(), uploads + 1);
        const uint64_t draws = ants->drawCount();
        w->setSelectionOutlineShown(false);
        w->grabFramebuffer();
        QCOMPARE(ants->drawCount(), draws);
    }

    // --- selection tool and lasso paint shapes

    void lassoPaintOutlineColour_data() {
        // The outline depends on the foreground colour only while painting. The two carve rows use
        // opposite foregrounds and expect the same light colour.
        QTest::addColumn<QColor>("foreground");
        QTest::addColumn<bool>("carve");
        QTest::addColumn<QColor>("outline");
        QTest::newRow("black") << QColor(0, 0, 0) << false << QColor(128, 128, 128);
        QTest::newRow("white") << QColor(255, 255, 255) << false << QColor(116, 116, 116);
        QTest::newRow("carve") << QColor(0, 0, 0) << true << QColor(240, 240, 245);
        QTest::newRow("carve in white") << QColor(255, 255, 255) << true << QColor(240, 240, 245);
    }
    void lassoPaintOutlineColour() {
        QFETCH(QColor, foreground);
        QFETCH(bool, carve);
        QFETCH(QColor, outline);
        auto w = makeCanvas();
        QVERIFY(w);
        w->engine().foregroundColour =
            Colour{float(foreground.redF()), float(foreground.greenF()), float(foreground.blueF()), 1.0f};
        LassoPaintState& lasso = w->lassoPaintState();
        lasso.active = true;
        lasso.carve = carve;
        // Two points make a level line from x = 10 to 80, so its middle is (45, 20), far from the
        // line ends.
        lasso.points = {Point2D{10, 20}, Point2D{80, 20}};
        const QImage image = shapes(*w);
        const QPointF mid = w->canvasToView(QPointF(45, 20));
        QColor best(0, 0, 0, 0);
        // Rounding and antialiasing can move the line by a pixel, so five rows around it are
        // scanned and the most opaque pixel is taken.
        for (int dy = -2; dy <= 2; ++dy) {
            const QColor c = unpremultiplied(image.pixel(int(mid.x()), int(mid.y()) + dy));
            if (c.alpha() > best.alpha())
                best = c;
        }
        // A faint pixel can't be judged by colour: at alpha 10 a single premultiplied step is
        // worth about 25 levels after the division. The colour is compared only once the pixel is
        // known to be solid enough.
        QVERIFY2(best.alpha() > 100, qPrintable(QString::number(best.alpha())));
        QVERIFY2(std::abs(best.red() - outline.red()) <= 3 && std::abs(best.green() - outline.green()) <= 3 &&
                     std::abs(best.blue() - outline.blue()) <= 3,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(best.red()).arg(best.green()).arg(best.blue())));
        // Fewer than two points draw nothing.
        lasso.points.resize(1);
        const QImage none = shapes(*w);
        QCOMPARE(none.pixel(int(mid.x()), int(mid.y())), 0u);
    }

    void marqueeAndLassoShapes_data() {
        QTest::addColumn<int>("shape"); // 0 rectangle, 1 ellipse, 2 freehand, 3 polygon
        QTest::newRow("rectangle") << 0;
        QTest::newRow("ellipse") << 1;
        QTest::newRow("freehand") << 2;
        QTest::newRow("polygon") << 3;
    }
    // Each shape gets one point that must be painted and one that must stay empty, so both a
    // missing outline and a filled interior fail.
    void marqueeAndLassoShapes() {
        QFETCH(int, shape);
        auto w = makeCanvas();
        QVERIFY(w);
        SelectionToolState& s = w->selectionToolState();
        QPointF onOutline;
        QPointF offOutline = w->canvasToView(QPointF(40, 40));
        if (shape <= 1) {
            w->setTool(shape == 0 ? ToolType::RectMarquee : ToolType::EllipseMarquee);
            s.marquee.active = true;
            s.marquee.startX = 60; // dragged up and left: normalised
            s.marquee.startY = 60;
            s.marquee.currentX = 20;
            s.marquee.currentY = 20;
            // The rectangle's corner, which the ellipse does not reach; both pass the top middle.
            onOutline = w->canvasToView(QPointF(40, 20));
            // The ellipse has its centre at (40, 40) and a radius of 20. The point (21, 21) lies
            // about 26.9 from the centre, so it is inside the bounding box but clear of the curve.
            // For the rectangle the centre is used, which fails if the shape is filled.
            offOutline = shape == 0 ? w->canvasToView(QPointF(40, 40)) : w->canvasToView(QPointF(21, 21));
            if (shape == 0) {
                const QImage image = shapes(*w);
                const QPointF corner = w->canvasToView(QPointF(20, 20));
                QVERIFY(qAlpha(image.pixel(corner.toPoint())) > 0);
            }
        } else if (shape == 2) {
            s.lassoDrawing = true;
            s.lassoPoints = {Point2D{20, 20}, Point2D{60, 20}};
            onOutline = w->canvasToView(QPointF(40, 20));
        } else {
            s.polygonOpen = true;
            s.polygonPoints = {Point2D{20, 20}, Point2D{60, 20}};
            // The point (40, 40) lies on the straight line from this rubber-band end back to the
            // first vertex. Expecting it empty below therefore also checks that an open polygon is
            // not drawn closed.
            s.polygonRubberBand = Point2D{60, 60};
            onOutline = w->canvasToView(QPointF(60, 40)); // the rubber-band segment
            const QImage image = shapes(*w);
            const QColor vertex = unpremultiplied(image.pixel(w->canvasToView(QPointF(20, 20)).toPoint()));
            // The dot lies over the two outline pens at the vertex.
            QVERIFY2(
                std::abs(vertex.red() - 230) <= 20 && std::abs(vertex.green() - 180) <= 20,
                qPrintable(
                    QStringLiteral("%1 %2 %3").arg(vertex.red()).arg(vertex.green()).arg(vertex.blue())));
        }
        const QImage image = shapes(*w);
        // Three rows are accepted for the outline, as the rounded point may miss a thin pen by one
        // pixel. The empty point gets no such leeway.
        int near = 0;
        for (int dy = -1; dy <= 1; ++dy)
            near = std::max(near, qAlpha(image.pixel(onOutline.toPoint() + QPoint(0, dy))));
        QVERIFY(near > 0);
        QCOMPARE(qAlpha(image.pixel(offOutline.toPoint())), 0);
    }

    // Eight pixels around the centre 10 reach from 6 to 14. Pixel 6 must be painted, while 4 and
    // 15 leave a pixel on either side for the pen and must be empty.
    void handleIsEightPixelsSquare() {
        QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        canvasoverlay::drawHandle(&painter, QPointF(10, 10));
        painter.end();
        const QColor fill = unpremultiplied(image.pixel(10, 10));
        QVERIFY(std::abs(fill.red() - 245) <= 2);
        QVERIFY(qAlpha(image.pixel(6, 6)) > 0);
        QCOMPARE(qAlpha(image.pixel(4, 10)), 0);
        QCOMPARE(qAlpha(image.pixel(15, 10)), 0);
    }

    // --- filter preview

    void comparePreviewRect_data() {
        // The inset square keeps 10 pixels from the left and bottom edges: in a height of 100 a
        // side of 30 starts at 100 - 30 - 10 = 60. In a height of 10 the side shrinks to 10 and
        // the square starts at -10, above the widget. An odd width is halved downwards, 101 to 50.
        QTest::addColumn<QSize>("widget");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("inset, clamped up to 16") << QSize(100, 40) << 1 << QRect(10, 14, 16, 16);
        QTest::newRow("inset, limited by the height") << QSize(30, 10) << 1 << QRect(10, -10, 10, 10);
        QTest::newRow("inset") << QSize(200, 100) << 1 << QRect(10, 60, 30, 30);
        QTest::newRow("left half") << QSize(101, 50) << 2 << QRect(0, 0, 50, 50);
        QTest::newRow("whole") << QSize(80, 60) << 3 << QRect(0, 0, 80, 60);
        QTest::newRow("off") << QSize(80, 60) << 0 << QRect();
        QTest::newRow("unknown") << QSize(80, 60) << 4 << QRect();
    }
    void comparePreviewRect() {
        QFETCH(QSize, widget);
        QFETCH(int, mode);
        QFETCH(QRect, expected);
        // The rectangle follows from the widget's size and the mode, so neither a document nor a
        // shown window is needed.
        CanvasWidget w;
        w.resize(widget);
        QCOMPARE(w.comparePreviewRect(mode), expected);
    }

    // An image of the rectangle's size is drawn pixel for pixel; a smaller one is scaled.
    void filterPreviewUnscaledAtItsSize_data() {
        QTest::addColumn<int>("divisor");
        QTest::newRow("exact size") << 1;
        QTest::newRow("half size") << 2;
    }
    void filterPreviewUnscaledAtItsSize() {
        QFETCH(int, divisor);
        auto w = makeCanvas();
        QVERIFY(w);
        // Mode 2 is the left half, here 120 by 180 at the origin, so widget positions are also
        // positions in the preview. The half-size row passes an image of 60 by 90.
        const QRect r = w->comparePreviewRect(2);
        QImage checker(r.width() / divisor, r.height() / divisor, QImage::Format_RGB32);
        for (int y = 0; y < checker.height(); ++y)
            for (int x = 0; x < checker.width(); ++x)
                checker.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        w->filterPreviewImage = checker;
        w->filterPreviewMode = 2;
        const QImage frame = w->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        const qreal dpr = w->devicePixelRatioF();
        // Exact equality is asked of neighbouring black and white pixels, so any blending or
        // half-pixel shift fails. From x = 20 to 23 the full-size row reads black, white, black,
        // white; at half size each checker pixel covers two, giving black, black, white, white.
        for (int x = 20; x < 24; ++x) {
            const QRgb got = frame.pixel(int(x * dpr), int(20 * dpr));
            const int cx = x / divisor, cy = 20 / divisor;
            QCOMPARE(got, checker.pixel(cx, cy));
        }
        // The dark frame at 180 over the top row: at most 30 % of white shows through.
        QVERIFY(qRed(frame.pixel(int(30 * dpr), 0)) < 90);
        QSignalSpy frames(w.get(), &CanvasWidget::frameRendered);
        w->clearFilterOverlay();
        QCOMPARE(w->filterPreviewMode, 0);
        QVERIFY(w->filterPreviewImage.isNull());
    }
};

// The Q_OBJECT class is defined in this source file, so its moc output has to be included here,
// after the class.
QTEST_MAIN(TestCanvasOverlays)
#include "test_canvas_overlays.moc"
