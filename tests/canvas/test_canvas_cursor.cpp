// The canvas widget's cursors under Xvfb: the system cursor per tool and state, the drawn
// cursor in the framebuffer, the cursor pass into an image painter (stamp preview, eyedropper
// swatch settings), the GPU ring, the cursor-mode masks and the alt-drag adjustment.

#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>

#include "settings/app_settings.h"
#include "brush/round_brush_tip.h"
#include "brush/stamp_brush_tip.h"
#include "brush/stamp_texture.h"
#include "canvas/canvas_widget.h"
#include "canvas/cursor_draw.h"
#include "document/document.h"
#include "key_test_support.h"
#include "pen_test_support.h"
#include "support/image_compare.h"
#include "support/test_settings.h"

using namespace vesk;

namespace {

// Clears the frame to a mid grey and records every brush ring the cursor pass asks for.
class RingRecorder : public test::NullPaneRenderer, protected QOpenGLFunctions_4_5_Core {
public:
    // The widget gets its renderer from a factory and the tests hold no pointer to it, so the
    // records sit in a static list.
    static QStringList& rings() {
        static QStringList lines;
        return lines;
    }
    void initialise() override {
        // The GL calls in render go through this function table, so it is resolved before the base
        // marks the renderer as initialised.
        initializeOpenGLFunctions();
        test::NullPaneRenderer::initialise();
    }
    void render(const CanvasDocument&, const QMatrix4x4&, int, int, const Rect&, CanvasShape, const Colour&,
                unsigned) override {
        // Mid grey leaves room for a channel to rise as well as fall when a cursor is blended over
        // it.
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void drawBrushCircle(float x, float y, float inner, float outer, int, int, float opacity) override {
        // Radii and opacity get two fixed decimals so that a test can compare whole strings; x and
        // y use the default format, which prints 100.0 as 100.
        rings() << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(double(x))
                       .arg(double(y))
                       .arg(double(inner), 0, 'f', 2)
                       .arg(double(outer), 0, 'f', 2)
                       .arg(double(opacity), 0, 'f', 2);
    }
};

// Runs the cursor pass over a transparent image in place of the frame, so the alpha of a pixel
// tells whether the cursor drew there. The image has the widget's logical size, so its pixels are
// widget coordinates.
QImage overlayOf(CanvasWidget& w) {
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    w.paintCursorOverlay(painter);
    painter.end();
    return image;
}

// The pointer enters the widget and rests at a point, as the window system reports it.
void hover(CanvasWidget& w, QPoint p) {
    // sendEvent delivers at once, so the widget has handled both events when hover returns.
    QEnterEvent enter(p, w.mapTo(w.window(), p), w.mapToGlobal(p));
    QApplication::sendEvent(&w, &enter);
    QMouseEvent move(QEvent::MouseMove, p, w.mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &move);
}

// Undoes the alpha scaling of a premultiplied pixel: a stored 153 at alpha 153 comes back as 255.
// Alpha zero leaves early, as it would divide by zero.
QColor unpremultiplied(QRgb p) {
    const int a = qAlpha(p);
    if (a == 0)
        return QColor(0, 0, 0, 0);
    return QColor(qRed(p) * 255 / a, qGreen(p) * 255 / a, qBlue(p) * 255 / a, a);
}

int alphaAt(const QImage& img, int x, int y) { return qAlpha(img.pixel(x, y)); }

// Fills the pixels whose centre lies within 0.4 of the side from the middle. For side 64 that is a
// disc of radius 25.6 around (32, 32), which leaves the corners of the square empty.
std::shared_ptr<StampTexture> discStamp(int side) {
    auto stamp = std::make_shared<StampTexture>();
    stamp->size = side;
    stamp->levels.assign(1, std::vector<uint8_t>(size_t(side) * side, 0));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (std::hypot(x + 0.5 - side / 2.0, y + 0.5 - side / 2.0) < side * 0.4)
                stamp->levels[0][size_t(y) * side + x] = 255;
    return stamp;
}

} // namespace

// A test gets a canvas from makeCanvas, usually rests the pointer on it with hover, and then reads
// a cursor shape, a grabbed frame, the ring records or an overlay image. Expected numbers start
// from the brush set in makeCanvas (size 40, so radius 20, in opaque blue at zoom 1) unless the
// test changes it.
class TestCanvasCursor : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::DefaultKeyBindings> keys_;
    // Held here so that the document lasts as long as the test's canvas. The canvas is a local of
    // the test function and is gone before cleanup drops this.
    std::shared_ptr<Document> doc_;

    // Returns null when the window is not exposed in time, so callers check the result first.
    // QVERIFY cannot do that in here, because it returns without a value.
    std::unique_ptr<CanvasWidget> makeCanvas() {
        auto w = std::make_unique<CanvasWidget>();
        w->resize(240, 180);
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            return nullptr;
        doc_ = std::make_shared<Document>(200, 150, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
        w->setDocument(canvasDocumentFor(doc_));
        w->setZoom(1.0f);
        w->engine().settings.size = 40.0f;
        w->engine().colour = Colour{0.0f, 0.0f, 1.0f, 1.0f};
        // Forces a first frame now, so that its ring records are wiped by the next line and do not
        // count for the test.
        w->grabFramebuffer();
        RingRecorder::rings().clear();
        return w;
    }

private slots:
    void initTestCase() {
        store_ = std::make_unique<test::ScopedSettingsStore>();
        keys_ = std::make_unique<test::DefaultKeyBindings>();
        CanvasWidget::setRendererFactory([] { return std::make_unique<RingRecorder>(); });
    }
    void init() {
        // QtTest runs init before each data row as well, so a cursor mode or swatch option set by
        // one row does not carry over into the next.
        AppSettings::instance().settings.clear();
        AppSettings::instance().setFpsCap(0);
    }
    void cleanup() { doc_.reset(); }

    // The state column is a set of words searched with contains, so "freeTransform rotate"
    // switches on both states at once.
    void systemCursor_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("shape");
        QTest::newRow("brush over the canvas") << 0 << "" << int(Qt::BlankCursor);
        QTest::newRow("marquee") << 1 << "" << int(Qt::CrossCursor);
        QTest::newRow("magic wand") << 6 << "" << int(Qt::CrossCursor);
        QTest::newRow("move") << 5 << "" << int(Qt::SizeAllCursor);
        QTest::newRow("zoom") << 8 << "" << int(Qt::CrossCursor);
        QTest::newRow("crop without a frame") << 9 << "" << int(Qt::CrossCursor);
        QTest::newRow("lasso paint") << 10 << "" << int(Qt::BlankCursor);
        QTest::newRow("gradient") << 11 << "" << int(Qt::CrossCursor);
        QTest::newRow("gradient path session") << 11 << "gradientPath" << int(Qt::BlankCursor);
        QTest::newRow("space held") << 1 << "space" << int(Qt::OpenHandCursor);
        QTest::newRow("rotate key held") << 5 << "rotate" << int(Qt::CrossCursor);
        QTest::newRow("free transform") << 0 << "freeTransform" << int(Qt::ArrowCursor);
        // Both states ask for a different cursor; the rotate key's cross wins over the arrow of
        // the transform.
        QTest::newRow("free transform with rotate key") << 0 << "freeTransform rotate" << int(Qt::CrossCursor);
        QTest::newRow("liquify") << 5 << "liquify" << int(Qt::BlankCursor);
        QTest::newRow("eyedropper mode") << 1 << "eyedropper" << int(Qt::BlankCursor);
    }
    void systemCursor() {
        QFETCH(int, tool);
        QFETCH(QString, state);
        QFETCH(int, shape);
        auto w = makeCanvas();
        QVERIFY(w);
        hover(*w, QPoint(100, 80));
        w->setTool(ToolType(tool));
        CanvasWidget::ModalEdits modal;
        modal.freeTransform = state.contains(QLatin1String("freeTransform"));
        modal.liquify = state.contains(QLatin1String("liquify"));
        modal.gradientPath = state.contains(QLatin1String("gradientPath"));
        w->setModalEditsForTests(modal);
        if (state.contains(QLatin1String("space")))
            w->setSpaceHeld(true);
        if (state.contains(QLatin1String("rotate")))
            w->setRotateKeyHeld(true);
        // Sent without a release, so the key still counts as down when the cursor is read.
        if (state.contains(QLatin1String("eyedropper")))
            test::sendKey(w.get(), Qt::Key_I);
        // Asked for once all states are set, so the result does not depend on which of the setters
        // refresh the cursor themselves.
        w->updateCursor();
        QCOMPARE(int(w->cursor().shape()), shape);
    }

    void brushCursorUnsetAwayFromCanvas() {
        auto w = makeCanvas();
        QVERIFY(w);
        hover(*w, QPoint(100, 80));
        w->updateCursor();
        // Shows that the blank cursor was really set, so the arrow after the Leave event is a
        // change and not the starting state.
        QCOMPARE(w->cursor().shape(), Qt::BlankCursor);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(w.get(), &leave);
        w->updateCursor();
        QCOMPARE(w->cursor().shape(), Qt::ArrowCursor); // unset: the default arrow
    }

    void drawnCursorInFramebuffer() {
        auto w = makeCanvas();
        QVERIFY(w);
        // The X pointer may already rest over the window; the Leave event makes the first frame a
        // reference without a brush cursor.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(w.get(), &leave);
        const QImage away = w->grabFramebuffer();
        hover(*w, QPoint(100, 80));
        QCOMPARE(w->cursor().shape(), Qt::BlankCursor);
        const QImage over = w->grabFramebuffer();
        // The grabbed frame is in device pixels while the pointer position is logical, so each
        // probe point is scaled by the ratio.
        const double dpr = w->devicePixelRatioF();
        const QPoint centre(int(100 * dpr), int(80 * dpr));
        // Mode 0: the footprint in the brush colour (blue) at 0.4 over the grey frame.
        const QColor before = away.pixelColor(centre);
        // Blue at 0.4 over grey 128 gives about 179 in blue and 77 in red, a shift of some 51 each
        // way, well past the margin of 20.
        const QColor after = over.pixelColor(centre);
        QVERIFY2(after.blue() > before.blue() + 20 && after.red() < before.red() - 20,
                 qPrintable(QStringLiteral("%1 -> %2").arg(before.name(), after.name())));
        // Outside the brush radius nothing changed.
        const QPoint outside(int(160 * dpr), int(80 * dpr));
        // This point is 60 px from the pointer, against a brush radius of 20.
        QCOMPARE(over.pixelColor(outside), away.pixelColor(outside));
    }

    void eyedropperSwatchSettings_data() {
        QTest::addColumn<bool>("showSwatches");
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("hideBrush");
        QTest::addColumn<bool>("brushDrawn");
        QTest::addColumn<bool>("swatchDrawn");
        QTest::newRow("swatch left keeps the brush cursor") << true << 0 << false << true << true;
        QTest::newRow("swatch centred hides it") << true << 2 << false << false << true;
        // Side 2 appears with swatches off as well: centring hides the brush cursor only when a
        // swatch is shown.
        QTest::newRow("no swatches keeps it") << false << 2 << false << true << false;
        QTest::newRow("hide-brush setting hides it") << true << 1 << true << false << true;
    }
    void eyedropperSwatchSettings() {
        QFETCH(bool, showSwatches);
        QFETCH(int, side);
        QFETCH(bool, hideBrush);
        QFETCH(bool, brushDrawn);
        QFETCH(bool, swatchDrawn);
        AppSettings& s = AppSettings::instance();
        s.setEyedropperShowSwatches(showSwatches);
        s.setEyedropperSwatchSide(side);
        s.setEyedropperHideBrushCursor(hideBrush);
        s.setCursorMode(4); // a filled footprint, easy to find
        s.setEyedropperSwatchSize(6);
        auto w = makeCanvas();
        QVERIFY(w);
        // Size 20 means radius 10, so the probe 6 px right and 6 px down, about 8.5 px from the
        // centre, lies inside the footprint.
        w->engine().settings.size = 20.0f;
        hover(*w, QPoint(120, 90));
        test::sendKey(w.get(), Qt::Key_I);
        QVERIFY(w->isEyedropperMode());
        const QImage img = overlayOf(*w);
        // The footprint's inside, off the centre marks.
        QCOMPARE(alphaAt(img, 120 + 6, 90 + 6) > 0, brushDrawn);
        // The swatch pair: 6 px squares 60 px beside the pointer (centred for side 2).
        const int left = int(cursordraw::eyedropperSwatchLeft(side, 120, 6, 60, w->width()));
        // The swatch is opaque. With side 2 the probe is close to the pointer, where a translucent
        // footprint may show instead, so the alpha is compared with 255 and not just with zero.
        QCOMPARE(alphaAt(img, left + 3, 90 - 3) == 255, swatchDrawn);
    }

    void stampPreviewInModeFour() {
        AppSettings::instance().setCursorMode(4);
        auto w = makeCanvas();
        QVERIFY(w);
        auto tip = makeStampBrushTip();
        tip->stamp = discStamp(64);
        w->engine().settings.tip = tip;
        hover(*w, QPoint(100, 80));
        const QImage actual = overlayOf(*w);
        // The tinted stamp at 0.6 in a square of the full radius, and no cross.
        QImage expected(w->size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        {
            QImage grey(64, 64, QImage::Format_Grayscale8);
            for (int y = 0; y < 64; ++y)
                std::copy_n(tip->stamp->levels[0].data() + y * 64, 64, grey.scanLine(y));
            QImage tinted(64, 64, QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) {
                    // The target format is premultiplied, so blue at coverage a is stored as blue
                    // a with alpha a.
                    const int a = qGray(grey.pixel(x, y));
                    tinted.setPixel(x, y, qRgba(0, 0, a, a));
                }
            QPainter p(&expected);
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.setOpacity(0.6);
            // Radius 20 around (100, 80) gives the square from (80, 60) to (120, 100), into which
            // the 64 px stamp is scaled.
            p.drawImage(QRectF(100 - 20, 80 - 20, 40, 40), tinted);
        }
        VESK_COMPARE_IMAGES(actual, expected, 3, 0, QStringLiteral("mode4_stamp"));
    }

    void clonePreviewShowsSource() {
        // Mode 2 with a stamp tip and a clone source: the preview shows the source's colour
        // (green) inside the stamp, not the brush colour (blue), and follows a new snapshot.
        AppSettings::instance().setCursorMode(2);
        auto w = makeCanvas();
        QVERIFY(w);
        auto tip = makeStampBrushTip();
        tip->stamp = discStamp(64);
        BrushEngine& e = w->engine();
        e.settings.tip = tip;
        e.settings.cloneStamp = true;
        e.cloneSourceSet = true;
        e.cloneSource = Point2D{50.0f, 50.0f};
        e.cloneSourceAlpha = false;
        // Filled by hand in place of a snapshot: 128 x 128 pixels of four values, with green at
        // offset 1 and alpha at offset 3. The source point (50, 50) with radius 20 needs 30 to 70
        // on both axes, which lies inside.
        PickupCache& cache = e.cloneCache;
        cache.x = 0;
        cache.y = 0;
        cache.width = cache.height = 128;
        cache.pixels.assign(size_t(128) * 128 * 4, 0);
        for (size_t i = 0; i < cache.pixels.size(); i += 4) {
            cache.pixels[i + 1] = 255;
            cache.pixels[i + 3] = 255;
        }
        cache.valid = true;
        ++cache.generation;
        hover(*w, QPoint(100, 80));
        // At 0.6 opacity full green is stored as 153, so the colour has to be unpremultiplied
        // before it can pass the limit of 200.
        const QColor green = unpremultiplied(overlayOf(*w).pixel(100, 80));
        QVERIFY2(green.green() > 200 && green.blue() < 40, qPrintable(green.name()));
        QVERIFY(std::abs(green.alpha() - 153) <= 3); // at 0.6
        // Outside the stamp's disc nothing is drawn.
        QCOMPARE(qAlpha(overlayOf(*w).pixel(100 + 19, 80 + 19)), 0);
        // A new snapshot (red) is shown: the cached source image follows the generation.
        for (size_t i = 0; i < cache.pixels.size(); i += 4) {
            // Only red and green trade places; alpha stays at 255 from the first fill.
            cache.pixels[i] = 255;
            cache.pixels[i + 1] = 0;
        }
        ++cache.generation;
        const QColor red = unpremultiplied(overlayOf(*w).pixel(100, 80));
        QVERIFY2(red.red() > 200 && red.green() < 40, qPrintable(red.name()));
    }

    void footprintModeFourWithoutStampShowsCrossOnlyWhenTooSmall() {
        AppSettings::instance().setCursorMode(4);
        auto w = makeCanvas();
        QVERIFY(w);
        w->engine().settings.size = 2.0f; // radius 1.5 at zoom 1: no footprint, so the cross shows
        hover(*w, QPoint(100, 80));
        const QImage small = overlayOf(*w);
        QVERIFY(alphaAt(small, 100 + 7, 80) > 100); // an arm of the 9-px cross
        // The same canvas is used again: the overlay pass reads the size afresh, so no new hover
        // is needed.
        w->engine().settings.size = 40.0f;
        const QImage big = overlayOf(*w);
        QCOMPARE(alphaAt(big, 100, 80 + 30), 0); // nothing past the footprint: no cross arms
        // At 10 px this is past the arms of the 9 px cross and within the radius of 20, so the
        // alpha can only come from the footprint.
        QVERIFY(alphaAt(big, 100 + 10, 80) > 0);
    }

    void gpuRingInModeTwo() {
        AppSettings::instance().setCursorMode(2);
        auto w = makeCanvas();
        QVERIFY(w);
        hover(*w, QPoint(100, 80));
        // Drops what hovering may have recorded, so the list holds just the frame grabbed next.
        RingRecorder::rings().clear();
        w->grabFramebuffer();
        const double dpr = w->devicePixelRatioF();
        QVERIFY(!RingRecorder::rings().isEmpty());
        // Position and radii are expected in device pixels. At a ratio of 1 the line reads "100 80
        // 20.00 20.00 0.70", with inner and outer radius equal.
        QCOMPARE(RingRecorder::rings().last(), QStringLiteral("%1 %2 %3 %4 0.70")
                                                   .arg(100 * dpr)
                                                   .arg(80 * dpr)
                                                   .arg(20 * dpr, 0, 'f', 2)
                                                   .arg(20 * dpr, 0, 'f', 2));
        // Mode 1 draws no ring.
        w->setCursorMode(1);
        RingRecorder::rings().clear();
        w->grabFramebuffer();
        QVERIFY(RingRecorder::rings().isEmpty());
    }

    void cursorModeMasks() {
        AppSettings& s = AppSettings::instance();
        auto w = makeCanvas();
        QVERIFY(w);
        // Bit n of the mask allows mode n. With bit 5 alone, a request for mode 2 ends at 5 and
        // cycling finds nothing else to move to. A mask of 0 restricts nothing, so mode 3 below is
        // taken as asked.
        s.setCursorModeMask(1 << 5);
        w->setCursorMode(2);
        QCOMPARE(w->currentCursorMode(), 5);
        w->cycleCursorMode();
        QCOMPARE(w->currentCursorMode(), 5);
        s.setCursorModeMask(0);
        w->setCursorMode(3);
        QCOMPARE(w->currentCursorMode(), 3);
    }

    void altRightDragAdjustsBrush() {
        auto w = makeCanvas();
        QVERIFY(w);
        // Set before the press, since the HUD text checked below shows this value. The moves are
        // purely horizontal, so it stays at 50%.
        w->engine().settings.opacity = 0.5f;
        w->engine().settings.altDragAttribute = 1;
        QSignalSpy changed(w.get(), &CanvasWidget::brushSettingsChanged);
        const QPoint start(100, 80);
        hover(*w, start);
        QTest::mousePress(w.get(), Qt::RightButton, Qt::AltModifier, start);
        QVERIFY(w->brushAdjustDragActive());
        QCOMPARE(w->cursor().shape(), Qt::BlankCursor);
        // The mouse is put back at the start after each move: each move is 10 px right.
        for (int i = 0; i < 4; ++i) {
            const QPoint p = start + QPoint(10, 0);
            // Built by hand because QTest::mouseMove takes no modifiers. A move has no button of
            // its own; the held right button goes into the buttons argument.
            QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::RightButton, Qt::AltModifier);
            QApplication::sendEvent(w.get(), &move);
        }
        // Four moves of 10 px add up to 40 px, and at 2.6 per pixel that is 104 on top of the
        // starting size of 40, so 144.
        QVERIFY(std::fabs(w->engine().settings.size - (40.0f + 40.0f * 2.6f)) < 0.01f);
        QCOMPARE(w->altDragState().sizeText, QStringLiteral("Size: 144 px"));
        QCOMPARE(w->altDragState().valueText, QStringLiteral("Opacity: 50%"));
        // At least one signal for each of the four moves, so listeners can follow the drag while
        // it runs.
        QVERIFY(changed.count() >= 4);
        // The HUD is drawn at the pointer while the drag runs.
        const QImage hud = overlayOf(*w);
        QVERIFY(alphaAt(hud, start.x(), start.y()) > 0);
        // The release has to end the drag and also empty the HUD texts, which the two checks after
        // it confirm.
        QTest::mouseRelease(w.get(), Qt::RightButton, Qt::AltModifier, start);
        QVERIFY(!w->brushAdjustDragActive());
        QVERIFY(w->altDragState().sizeText.isEmpty());
    }
};

// Supplies main() with a QApplication, which widgets need. The .moc include after it is required
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestCanvasCursor)
#include "test_canvas_cursor.moc"
