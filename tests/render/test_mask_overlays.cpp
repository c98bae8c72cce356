// The overlays the canvas view draws after a frame, read back from a small framebuffer on
// llvmpipe: the quick-mask tint and the greyscale preview (with the round canvas, the
// adjustment table, a live stroke and mask floats), the selection's marching ants, the
// floating image and the brush ring.
#include "render/canvas_renderer.h"
#include "render/selection_renderer.h"

#include "document/selection/selection.h"
#include "document/tiles/tiled_canvas.h"
#include "render_test_support.h"

#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

using namespace vesk;
using vesk::test::GlTestContext;
using vesk::test::RenderTarget;

namespace {

// With 16-pixel tiles the 32 x 24 canvas is a 2 x 2 grid, and the bottom row of tiles has just 8
// of its 16 pixel rows on the canvas. The target has the canvas's size, so a pixel read from it
// has the same coordinates as the canvas pixel below it.
constexpr int W = 32;
constexpr int H = 24;
constexpr int kTile = 16;
const QColor kBackground(0, 0, 0, 255);

// The ruby tint at 50 % over opaque black.
const QColor kTintOverBlack(qRound(0.85 * 0.5 * 255), qRound(0.10 * 0.5 * 255), qRound(0.12 * 0.5 * 255));

// Alpha is not compared. The default tolerance of 2 steps per channel absorbs the rounding between
// float blending and the 8-bit readback; a tolerance of 0 demands the exact red, green and blue.
bool near(QColor a, QColor b, int tolerance = 2) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(QColor c) {
    return QStringLiteral("(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// x1 and y1 are exclusive ends, unlike the width and height that Selection::fillRect takes. Only
// the pixels in the range are written, so tiles outside it stay unmade. Grey 0 with the default
// alpha still writes an opaque black pixel, which is not the same case as a missing tile.
void fillGrey(TiledCanvas& canvas, int x0, int y0, int x1, int y1, int grey, float alpha = 1.0f) {
    const float g = float(grey) / 255.0f;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            canvas.setPixel(x, y, Colour{g, g, g, alpha});
}

} // namespace

// One context, renderer and target serve all the tests here, so what a test leaves set on the
// renderer lasts until init() runs. The usual order in a test is beginFrame(), overlay(), then
// target_->read(). The ring and floating image tests bind the target themselves instead.
class TestMaskOverlays : public QObject {
    Q_OBJECT

    GlTestContext ctx_;
    // Declared after ctx_ and therefore destroyed before it, so the context outlives the objects
    // made in it.
    std::unique_ptr<CanvasRenderer> renderer_;
    std::unique_ptr<RenderTarget> target_;

    // Dereferences target_, so it can't be called before initTestCase() has made the target.
    FrameView view() const { return test::viewOf(W, H, target_->framebuffer(), Colour{0, 0, 0, 0}); }

    // A frame of an empty stack stores the visible rectangle the overlay walks, then the
    // target goes back to opaque black.
    void beginFrame() {
        RenderStack empty;
        empty.width = W;
        empty.height = H;
        renderer_->render(empty, view());
        target_->clear(0, 0, 0, 1);
    }

    // 0x4000 is the id the overlay is drawn under. A live stroke shows in it when its targetLayer
    // has the same value, which the two stroke tests below rely on.
    void overlay(TiledCanvas* mask, MaskOverlay mode, CanvasShape shape = CanvasShape::Rectangle,
                 const Selection* preview = nullptr, const MaskFloat* maskFloat = nullptr,
                 const Selection* clip = nullptr) {
        renderer_->renderQuickMaskOverlay(mask, 0x4000, view().viewProjection, W, H, shape,
                                          target_->framebuffer(), clip, mode, preview, W, H, maskFloat);
    }

private slots:
    // The context has to be there before anything else, because the renderer and the target both
    // create GL objects. Checking the quick-mask program here makes a failed shader show up as a
    // setup failure and not as wrong pixels in every test.
    void initTestCase() {
        VESK_RENDER_REQUIRE_GL(ctx_);
        renderer_ = std::make_unique<CanvasRenderer>();
        renderer_->initialise();
        QVERIFY(renderer_->initialised());
        QVERIFY(renderer_->program(RendererProgram::QuickMask) != 0);
        target_ = std::make_unique<RenderTarget>(W, H);
    }
    void cleanupTestCase() {
        // GL objects go while ctx_ still exists. renderer_ is null if initTestCase() returned
        // before making it, hence the check.
        target_.reset();
        if (renderer_)
            renderer_->releaseGlResources();
        renderer_.reset();
    }
    // Qt Test calls this before every test function and every data row. Without it the all-255
    // table that adjustmentTableFollowsTheClip leaves on would turn later previews white, and a
    // live stroke would outlast the local canvas it points to.
    void init() {
        renderer_->resetStrokeOverlay();
        renderer_->switchOffQuickMaskAdjustment();
    }

    // Coverage 0 (a black tile) and no tile at all are masked: tinted. Coverage 1 shows no tint.
    void tintOverMaskedAreasOnly() {
        TiledCanvas mask(W, H, kTile, 0);
        fillGrey(mask, 0, 0, 16, 16, 0);    // masked
        fillGrey(mask, 16, 0, 32, 16, 255); // unmasked
        // The bottom row of tiles does not exist.
        beginFrame();
        overlay(&mask, MaskOverlay::QuickMaskTint);
        const QImage out = target_->read();
        // The three samples lie in three tiles: (4, 4) in the black one, (20, 4) in the white one
        // and (20, 20) in one that was never made. Full tint over black is about (108, 13, 15), as
        // 0.85 * 0.5 * 255 = 108.4 for red.
        QVERIFY2(near(out.pixelColor(4, 4), kTintOverBlack), qPrintable(describe(out.pixelColor(4, 4))));
        QVERIFY2(near(out.pixelColor(20, 4), kBackground), qPrintable(describe(out.pixelColor(20, 4))));
        QVERIFY2(near(out.pixelColor(20, 20), kTintOverBlack), qPrintable(describe(out.pixelColor(20, 20))));
    }

    // The preview is the mask's luma times its alpha, as opaque grey.
    void previewShowsTheMaskLuma_data() {
        QTest::addColumn<QColor>("maskPixel");
        QTest::addColumn<int>("expected");
        // 59.8 + 58.7 + 5.7 = 124.2, so 124 is expected. The blue row gives 2.99 + 11.74 + 27.36 =
        // 42.09, so 42. Unequal channels tell a weighted luma from a plain average, which would be
        // 117 and 90.
        QTest::newRow("orange") << QColor(200, 100, 50) << qRound(0.299 * 200 + 0.587 * 100 + 0.114 * 50);
        QTest::newRow("blue") << QColor(10, 20, 240) << qRound(0.299 * 10 + 0.587 * 20 + 0.114 * 240);
        QTest::newRow("white") << QColor(255, 255, 255) << 255;
        // Equal channels leave the luma at 200, so this row tests the alpha factor alone: 200 *
        // 128 / 255 = 100.4, so 100.
        QTest::newRow("half alpha grey") << QColor(200, 200, 200, 128) << qRound(200 * 128 / 255.0);
    }
    void previewShowsTheMaskLuma() {
        QFETCH(QColor, maskPixel);
        QFETCH(int, expected);
        TiledCanvas mask(W, H, kTile, 0);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                mask.setPixel(x, y,
                              Colour{float(maskPixel.redF()), float(maskPixel.greenF()),
                                     float(maskPixel.blueF()), float(maskPixel.alphaF())});
        beginFrame();
        overlay(&mask, MaskOverlay::Preview);
        // The mask is uniform, so any pixel would do.
        const QColor got = target_->read().pixelColor(9, 7);
        QVERIFY2(near(got, QColor(expected, expected, expected)), qPrintable(describe(got)));
    }

    // Without a mask canvas the selection is shown as the mask.
    void previewOfTheSelection() {
        Selection selection(W, H);
        selection.fillRect(0, 0, 16, H, 200);
        beginFrame();
        overlay(nullptr, MaskOverlay::Preview, CanvasShape::Rectangle, &selection);
        const QImage out = target_->read();
        QVERIFY2(near(out.pixelColor(3, 10), QColor(200, 200, 200)),
                 qPrintable(describe(out.pixelColor(3, 10))));
        // Columns 16 and up were never selected, and coverage 0 previews as black.
        QVERIFY2(near(out.pixelColor(25, 10), QColor(0, 0, 0)), qPrintable(describe(out.pixelColor(25, 10))));
    }

    // The round canvas ends tint and preview at its ellipse: the corners stay untouched.
    void roundCanvasStopsAtTheEllipse_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QColor>("inside");
        QTest::newRow("tint") << int(MaskOverlay::QuickMaskTint) << kTintOverBlack;
        QTest::newRow("preview") << int(MaskOverlay::Preview) << QColor(90, 90, 90);
    }
    void roundCanvasStopsAtTheEllipse() {
        QFETCH(int, mode);
        QFETCH(QColor, inside);
        TiledCanvas mask(W, H, kTile, 0);
        fillGrey(mask, 0, 0, W, H, 90);
        target_->clear(0, 0, 0, 1);
        // A tint over grey 90 is weaker than over black; measure it on a rectangle first.
        QColor expectedInside = inside;
        // For the tint row the value from the table is replaced by one measured without the
        // ellipse. The check that it differs from the background keeps the later comparison from
        // passing when no tint is drawn at all.
        if (mode == int(MaskOverlay::QuickMaskTint)) {
            beginFrame();
            overlay(&mask, MaskOverlay::QuickMaskTint);
            expectedInside = target_->read().pixelColor(W / 2, H / 2);
            QVERIFY(!near(expectedInside, kBackground));
        }
        beginFrame();
        overlay(&mask, MaskOverlay(mode), CanvasShape::Round);
        const QImage out = target_->read();
        QVERIFY2(near(out.pixelColor(W / 2, H / 2), expectedInside),
                 qPrintable(describe(out.pixelColor(W / 2, H / 2))));
        // Tolerance 0, because outside the ellipse nothing may be blended in, however faint. The
        // centre of pixel (0, 0) is well outside: (15.5 / 16)² + (11.5 / 12)² = 0.94 + 0.92 =
        // 1.86, where the ellipse is at 1.
        for (const QPoint corner : {QPoint(0, 0), QPoint(W - 1, 0), QPoint(0, H - 1), QPoint(W - 1, H - 1)})
            QVERIFY2(near(out.pixelColor(corner), kBackground, 0),
                     qPrintable(describe(out.pixelColor(corner))));
        // The edge is antialiased: a pixel just on the ellipse lies between the two.
        const QColor rim = out.pixelColor(W / 2, 0);
        // An upper bound only: a rim pixel that is fully covered passes too. Red is enough, as it
        // is the strongest channel of the tint and equal to the others in the preview.
        QVERIFY2(rim.red() <= expectedInside.red(), qPrintable(describe(rim)));
    }

    // A table that maps everything to 255 unmasks the whole canvas, tile-less areas too.
    void adjustmentTableReachesEmptyAreas() {
        TiledCanvas mask(W, H, kTile, 0);
        fillGrey(mask, 0, 0, 16, 16, 0);
        std::array<uint8_t, 256> table;
        // With every entry at 255 the input coverage no longer matters, so any tint left over
        // means the table was not applied there.
        table.fill(255);
        renderer_->setQuickMaskAdjustment(table.data(), true);
        beginFrame();
        overlay(&mask, MaskOverlay::QuickMaskTint);
        const QImage out = target_->read();
        // (4, 4) is in a written black tile, the other two in tiles that do not exist. Both kinds
        // have coverage 0 and have to come out as 255.
        for (const QPoint p : {QPoint(4, 4), QPoint(20, 4), QPoint(20, 20)})
            QVERIFY2(near(out.pixelColor(p), kBackground), qPrintable(describe(out.pixelColor(p))));
        // Off again: the tint is back.
        renderer_->switchOffQuickMaskAdjustment();
        // The second overlay needs a target cleared to black again, since the overlay blends over
        // what is there.
        beginFrame();
        overlay(&mask, MaskOverlay::QuickMaskTint);
        QVERIFY(near(target_->read().pixelColor(20, 20), kTintOverBlack));
    }

    // With a clip, the table only acts inside the clip's selection.
    void adjustmentTableFollowsTheClip() {
        // No tile is written, so the mask is coverage 0 everywhere and any white in the preview
        // comes from the table.
        TiledCanvas mask(W, H, kTile, 0);
        std::array<uint8_t, 256> table;
        table.fill(255);
        renderer_->setQuickMaskAdjustment(table.data(), true);
        Selection clip(W, H);
        clip.fillRect(0, 0, 16, H, 255);
        beginFrame();
        // The clip selects columns 0 to 15: at x = 4 the table lifts 0 to 255, at x = 24 the
        // mask's own 0 is kept. The two null arguments are the preview selection and the float,
        // which this test does without.
        overlay(&mask, MaskOverlay::Preview, CanvasShape::Rectangle, nullptr, nullptr, &clip);
        const QImage out = target_->read();
        QVERIFY2(near(out.pixelColor(4, 10), QColor(255, 255, 255)),
                 qPrintable(describe(out.pixelColor(4, 10))));
        QVERIFY2(near(out.pixelColor(24, 10), QColor(0, 0, 0)), qPrintable(describe(out.pixelColor(24, 10))));
    }

    // A Multiply float halves coverage under its opaque half and leaves it alone elsewhere.
    void multiplyFloatDarkensOnlyUnderItsAlpha() {
        TiledCanvas mask(W, H, kTile, 0);
        fillGrey(mask, 0, 0, W, H, 255);
        // A 16 x 16 picture of four bytes per pixel, zeroed, so columns 8 to 15 keep alpha 0. Only
        // columns 0 to 7 become opaque grey 128.
        std::vector<uint8_t> pixels(16 * 16 * 4, 0);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x) {
                uint8_t* p = &pixels[size_t(y * 16 + x) * 4];
                p[0] = p[1] = p[2] = 128;
                p[3] = 255;
            }
        MaskFloat f;
        // The float holds a plain pointer into the local vector, which therefore has to stay alive
        // and unresized until the overlay is drawn.
        f.pixels = pixels.data();
        f.width = 16;
        f.height = 16;
        // The renderer is shared between tests, so each float carries a key that no other test
        // uses: 11 here, 21 and 22 below.
        f.cacheKey = 11;
        // Corners run clockwise from the top left. The square is 16 x 16 like the picture, so
        // picture pixel (x, y) lands on canvas pixel (8 + x, 4 + y) without scaling.
        f.corners[0] = QPointF(8, 4);
        f.corners[1] = QPointF(24, 4);
        f.corners[2] = QPointF(24, 20);
        f.corners[3] = QPointF(8, 20);
        f.blendMode = uint8_t(BlendMode::Multiply);
        beginFrame();
        overlay(&mask, MaskOverlay::Preview, CanvasShape::Rectangle, nullptr, &f);
        const QImage out = target_->read();
        // (11, 12) is picture pixel (3, 8), opaque: 255 * 128 / 255 = 128. (20, 12) is picture
        // pixel (12, 8), inside the float but transparent, and (2, 2) is outside the float
        // altogether.
        QVERIFY2(near(out.pixelColor(11, 12), QColor(128, 128, 128)),
                 qPrintable(describe(out.pixelColor(11, 12))));
        QVERIFY2(near(out.pixelColor(20, 12), QColor(255, 255, 255)),
                 qPrintable(describe(out.pixelColor(20, 12))));
        QVERIFY2(near(out.pixelColor(2, 2), QColor(255, 255, 255)),
                 qPrintable(describe(out.pixelColor(2, 2))));
    }

    // Normal adds the picture's luma by its alpha; cut takes coverage away under its alpha.
    void normalAndCutFloats_data() {
        QTest::addColumn<bool>("cut");
        QTest::addColumn<int>("maskGrey");
        QTest::addColumn<int>("expected");
        // Each row starts from the coverage that its float has to reverse: opaque white added to 0
        // gives 255, and cutting with alpha 1 takes 255 down to 0. A float that did nothing would
        // fail both.
        QTest::newRow("normal") << false << 0 << 255;
        QTest::newRow("cut") << true << 255 << 0;
    }
    void normalAndCutFloats() {
        QFETCH(bool, cut);
        QFETCH(int, maskGrey);
        QFETCH(int, expected);
        TiledCanvas mask(W, H, kTile, 0);
        fillGrey(mask, 0, 0, W, H, maskGrey);
        // Every byte is 255, so the picture is opaque white and covers canvas pixels 4 to 11 in
        // both directions. The sample at (20, 18) lies outside and must keep the mask's grey.
        std::vector<uint8_t> pixels(8 * 8 * 4, 255);
        MaskFloat f;
        f.pixels = pixels.data();
        f.width = 8;
        f.height = 8;
        f.cacheKey = cut ? 21 : 22;
        f.corners[0] = QPointF(4, 4);
        f.corners[1] = QPointF(12, 4);
        f.corners[2] = QPointF(12, 12);
        f.corners[3] = QPointF(4, 12);
        f.cut = cut;
        beginFrame();
        overlay(&mask, MaskOverlay::Preview, CanvasShape::Rectangle, nullptr, &f);
        const QImage out = target_->read();
        QVERIFY2(near(out.pixelColor(8, 8), QColor(expected, expected, expected)),
                 qPrintable(describe(out.pixelColor(8, 8))));
        QVERIFY2(near(out.pixelColor(20, 18), QColor(maskGrey, maskGrey, maskGrey)),
                 qPrintable(describe(out.pixelColor(20, 18))));
    }

    // The stroke buffer of a quick-mask stroke shows in the overlay before its commit.
    void liveQuickMaskStrokeShowsBeforeCommit() {
        TiledCanvas mask(W, H, kTile, 0);
        fillGrey(mask, 0, 0, W, H, 0);
        TiledCanvas stroke(W, H, kTile, 0);
        fillGrey(stroke, 0, 0, 10, 10, 255);
        LiveStroke live;
        live.canvas = &stroke;
        // The same id that overlay() passes, which is what ties the stroke to the quick mask.
        live.targetLayer = 0x4000;
        live.opacity = 0.5f;
        renderer_->setLiveStroke(live);
        beginFrame();
        overlay(&mask, MaskOverlay::Preview);
        const QImage out = target_->read();
        // Stroke 255 at opacity 0.5 over coverage 0 gives 127.5, which is 128 within the
        // tolerance. The mask canvas itself stays black, so the grey can come from the stroke
        // buffer alone.
        QVERIFY2(near(out.pixelColor(5, 5), QColor(128, 128, 128)),
                 qPrintable(describe(out.pixelColor(5, 5))));
        QVERIFY2(near(out.pixelColor(20, 15), QColor(0, 0, 0)), qPrintable(describe(out.pixelColor(20, 15))));
    }

    // A stroke into a layer has no place in the quick-mask overlay.
    void layerStrokeStaysOutOfTheOverlay() {
        TiledCanvas mask(W, H, kTile, 0);
        fillGrey(mask, 0, 0, W, H, 0);
        TiledCanvas stroke(W, H, kTile, 0);
        fillGrey(stroke, 0, 0, 10, 10, 255);
        LiveStroke live;
        live.canvas = &stroke;
        // Any id other than the overlay's 0x4000 would do. The stroke covers (5, 5) as in the test
        // above, so ignoring the id would show there.
        live.targetLayer = 0;
        renderer_->setLiveStroke(live);
        beginFrame();
        overlay(&mask, MaskOverlay::Preview);
        QVERIFY(near(target_->read().pixelColor(5, 5), QColor(0, 0, 0)));
    }

    // Opacity 0 and below must leave the target alone. The full row proves that the same call does
    // draw when it should, without which the other two would mean little.
    void ringOfOpacityZeroDrawsNothing_data() {
        QTest::addColumn<float>("opacity");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("zero") << 0.0f << false;
        QTest::newRow("negative") << -0.5f << false;
        QTest::newRow("full") << 1.0f << true;
    }
    void ringOfOpacityZeroDrawsNothing() {
        QFETCH(float, opacity);
        QFETCH(bool, drawn);
        target_->clear(0, 0, 0, 1);
        // drawBrushCircle is given no framebuffer, so the target and its viewport have to be set
        // before the call.
        target_->bind();
        renderer_->glViewport(0, 0, W, H);
        renderer_->drawBrushCircle(16, 12, 8, 8, W, H, opacity);
        const QImage out = target_->read();
        int changed = 0;
        // Counting every pixel that differs from the exact background keeps the test free of where
        // the ring's line runs and how thick it is.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                changed += out.pixelColor(x, y) != kBackground ? 1 : 0;
        QCOMPARE(changed > 0, drawn);
    }

    void floatingImageAtItsOffset() {
        std::vector<uint8_t> pixels(4 * 4 * 4, 0);
        // Four bytes per pixel: setting bytes 0 and 3 makes all 16 pixels opaque red.
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = 255;
            pixels[i + 3] = 255;
        }
        target_->clear(0, 0, 0, 1);
        target_->bind();
        renderer_->glViewport(0, 0, W, H);
        renderer_->drawFloatingImage(pixels.data(), 4, 4, 5, 10, 6, view().viewProjection, 1.0f);
        const QImage out = target_->read();
        // At offset (10, 6) the 4 x 4 picture covers x 10 to 13 and y 6 to 9. The next two samples
        // are one pixel to its left and one above it, so a shift of one pixel in either direction
        // towards them shows.
        QVERIFY2(near(out.pixelColor(11, 7), QColor(255, 0, 0)), qPrintable(describe(out.pixelColor(11, 7))));
        QVERIFY(near(out.pixelColor(9, 7), kBackground));
        QVERIFY(near(out.pixelColor(11, 5), kBackground));
        // A null picture draws nothing.
        target_->clear(0, 0, 0, 1);
        target_->bind();
        renderer_->drawFloatingImage(nullptr, 4, 4, 6, 10, 6, view().viewProjection, 1.0f);
        // The clear above matters: the red of the first draw would otherwise still be at (11, 7).
        QVERIFY(near(target_->read().pixelColor(11, 7), kBackground));
    }

    // The selection-mask texture is made once per revision and shared.
    void selectionMaskUploadsOncePerRevision() {
        Selection selection(W, H);
        selection.fillRect(2, 2, 4, 4, 255);
        // Taken as a starting value because earlier tests share this renderer and may have
        // uploaded masks of their own.
        const uint64_t before = renderer_->selectionMaskUploads();
        QVERIFY(renderer_->uploadSelectionMask(&selection, GL_TEXTURE2));
        QVERIFY(renderer_->uploadSelectionMask(&selection, GL_TEXTURE2));
        QCOMPARE(renderer_->selectionMaskUploads(), before + 1);
        // Changing the selection gives it a new revision, so the next call has to upload again; a
        // count still at before + 1 would mean a stale mask.
        selection.fillRect(8, 8, 2, 2, 255);
        QVERIFY(renderer_->uploadSelectionMask(&selection, GL_TEXTURE2));
        QCOMPARE(renderer_->selectionMaskUploads(), before + 2);
        // The uploads went to unit 2, yet unit 0 must be active afterwards, or a later texture
        // bind that counts on unit 0 would land on the wrong one.
        GLint active = 0;
        renderer_->glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        QCOMPARE(active, GLint(GL_TEXTURE0));
        // A selection without area has nothing to upload and is reported as false.
        Selection none(0, 0);
        QVERIFY(!renderer_->uploadSelectionMask(&none, GL_TEXTURE2));
    }
};

// The marching ants, on their own renderer.
class TestSelectionAnts : public QObject {
    Q_OBJECT

    GlTestContext ctx_;
    // drawAt() draws through this pointer, which is why the broken-program test swaps its own
    // renderer in here.
    std::unique_ptr<SelectionRenderer> ants_;

    // Larger than the 40 x 30 selections, so the right and bottom edges stay on the target at
    // every pan used below; the furthest right is 13 + 39 = 52.
    static constexpr int kVw = 64;
    static constexpr int kVh = 48;

    // Draws into a fresh black target and does not upload, so the caller has to call uploadMask()
    // for the selection first. The pan moves the whole canvas through the matrix, while dx and dy
    // move the selection within the canvas.
    QImage drawAt(const Selection& selection, float panX, float panY, float dx = 0, float dy = 0) {
        RenderTarget target(kVw, kVh);
        target.clear(0, 0, 0, 1);
        target.bind();
        QOpenGLFunctions_4_5_Core gl;
        gl.initializeOpenGLFunctions();
        gl.glViewport(0, 0, kVw, kVh);
        QMatrix4x4 m;
        // Bottom is kVh and top is 0, which makes y run downwards as in the canvas: canvas pixel
        // (x, y) appears at (x + panX, y + panY).
        m.ortho(0, float(kVw), float(kVh), 0, -1, 1);
        m.translate(panX, panY);
        ants_->draw(selection, m, selection.width(), selection.height(), 1.0f, dx, dy);
        return target.read();
    }

    // Any departure from pure opaque black counts, however faint.
    static bool marked(const QImage& image, int x, int y) {
        return image.pixelColor(x, y) != QColor(0, 0, 0);
    }

private slots:
    void initTestCase() {
        VESK_RENDER_REQUIRE_GL(ctx_);
        ants_ = std::make_unique<SelectionRenderer>();
        ants_->initialise();
        QVERIFY(!ants_->programTried()); // compiled by the first draw of a selection
    }
    void cleanupTestCase() {
        if (ants_)
            ants_->releaseGlResources();
        ants_.reset();
    }

    void selectAllShowsAntsOnEveryEdge_data() {
        QTest::addColumn<int>("panX");
        QTest::addColumn<int>("panY");
        QTest::newRow("origin") << 0 << 0;
        QTest::newRow("inside") << 9 << 7;
        QTest::newRow("odd") << 13 << 3;
        // The left edge falls at x = -11, off the target, so its check is skipped below, while the
        // right edge is still visible at -11 + 39 = 28.
        QTest::newRow("partly off the left") << -11 << 5;
    }
    void selectAllShowsAntsOnEveryEdge() {
        QFETCH(int, panX);
        QFETCH(int, panY);
        Selection selection(40, 30);
        // With everything selected there is no unselected pixel beside the outline, so the ants
        // have to come from the border of the canvas itself.
        selection.selectAll();
        ants_->uploadMask(selection);
        const QImage out = drawAt(selection, float(panX), float(panY));
        const int left = panX, top = panY, right = panX + 39, bottom = panY + 29;
        if (left >= 0)
            QVERIFY2(marked(out, left, top + 15), "left edge");
        QVERIFY2(marked(out, right, top + 15), "right edge");
        // Clamping left to 0 keeps the sample on the target when the canvas is panned off it.
        QVERIFY2(marked(out, std::max(left, 0) + 10, top), "top edge");
        QVERIFY2(marked(out, std::max(left, 0) + 10, bottom), "bottom edge");
        QVERIFY2(!marked(out, std::max(left, 0) + 15, top + 15), "inside");
    }

    // A broken ants program is compiled, and its failure logged, once; nothing is drawn.
    void brokenAntsProgramIsTriedOnce() {
        vesk::test::MessageLog log;
        auto broken = std::make_unique<SelectionRenderer>();
        // Set before initialise() and before any draw, so that the first compile already meets the
        // bad source.
        broken->shaderSources().setOverride(QStringLiteral("selection_ants.frag"),
                                            "#version 450 core\nnot glsl\n");
        broken->initialise();
        // Setting up compiles nothing yet, so the failure can't have been logged before the first
        // draw.
        QVERIFY(log.warnings.isEmpty());
        Selection selection(40, 30);
        selection.selectAll();
        std::swap(ants_, broken);
        ants_->uploadMask(selection);
        QImage out;
        for (int i = 0; i < 3; ++i)
            out = drawAt(selection, 0, 0);
        // Swapped back before the checks: a failing QCOMPARE returns from the function at once and
        // would leave the broken renderer in ants_ for the tests that follow.
        std::swap(ants_, broken);
        // Exactly one warning for three draws, so the failure is remembered and the compile is not
        // repeated every frame.
        QCOMPARE(std::count_if(log.warnings.begin(), log.warnings.end(),
                               [](const QString& w) {
                                   return w.contains(
                                       QStringLiteral("Selection overlay shader compilation failed:"));
                               }),
                 1);
        QCOMPARE(broken->drawCount(), 0u);
        QVERIFY(!marked(out, 0, 15));
        QVERIFY(!broken->hasProgram());
        broken->releaseGlResources();
    }

    void antsFollowTheSelectionEdge() {
        Selection selection(40, 30);
        // Arguments are x, y, width and height, so columns and rows 10 to 19 are selected. The
        // ants sit on the outermost selected pixels, 10 and 19, and not on the pixels next to
        // them.
        selection.fillRect(10, 10, 10, 10, 255);
        ants_->uploadMask(selection);
        const QImage out = drawAt(selection, 0, 0);
        QVERIFY(marked(out, 10, 15));
        QVERIFY(marked(out, 19, 15));
        QVERIFY(!marked(out, 15, 15));
        QVERIFY(!marked(out, 5, 15));
    }

    // Moving the selection by (10, -5) on 1000 x 500 is an offset of (0.01, -0.01), no upload.
    void dragOffsetMovesTheAntsWithoutAnUpload() {
        Selection big(1000, 500);
        big.fillRect(100, 100, 200, 100, 255);
        ants_->uploadMask(big);
        const uint64_t uploads = ants_->uploadCount();
        // The picture is ignored here, as the canvas is far larger than the target; the counter
        // and the offset are what count.
        drawAt(big, 0, 0, 10.0f, -5.0f);
        QCOMPARE(ants_->uploadCount(), uploads);
        // The offset is a fraction of the canvas size: 10 / 1000 = 0.01 and -5 / 500 = -0.01,
        // hence the plus sign in the y check.
        QVERIFY(std::abs(ants_->lastMaskOffset().x() - 0.01) < 1e-6);
        QVERIFY(std::abs(ants_->lastMaskOffset().y() + 0.01) < 1e-6);

        // On a small canvas the outline lands where the dragged selection is.
        Selection selection(40, 30);
        selection.fillRect(10, 10, 10, 10, 255);
        ants_->uploadMask(selection);
        // The left edge moves from x = 10 to 15 and the rows from 10..19 to 13..22, so (15, 18) is
        // on the new edge and (10, 15), on the old one, must be dark.
        const QImage out = drawAt(selection, 0, 0, 5.0f, 3.0f);
        QVERIFY(marked(out, 15, 18));
        QVERIFY(!marked(out, 10, 15));
    }

    // With the size unchanged only the dirty rectangle goes up.
    void sameSizeUploadsTheDirtyRectangle() {
        Selection selection(40, 30);
        ants_->uploadMask(selection);
        // Forgets the changes covered by the first upload, so that the rectangle filled next is
        // all that is dirty at the second.
        selection.clearDirty();
        selection.fillRect(30, 2, 4, 4, 255);
        ants_->uploadMask(selection);
        const QImage out = drawAt(selection, 0, 0);
        // (30, 3) is on the left edge of the new rectangle. It stays dark if the second upload is
        // skipped or lands elsewhere in the texture.
        QVERIFY(marked(out, 30, 3));
    }

    void emptySelectionDrawsNothing() {
        Selection selection(40, 30);
        ants_->uploadMask(selection);
        const QImage out = drawAt(selection, 0, 0);
        for (int y = 0; y < kVh; ++y)
            for (int x = 0; x < kVw; ++x)
                QVERIFY(!marked(out, x, y));
    }
};

// Both test classes need the application object for their GL contexts. Each runs in its own block,
// so the first one's context is gone before the second is made. The results are combined with |,
// so a failure in either gives a non-zero exit status.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    int status = 0;
    {
        TestMaskOverlays overlays;
        status |= QTest::qExec(&overlays, argc, argv);
    }
    {
        TestSelectionAnts ants;
        status |= QTest::qExec(&ants, argc, argv);
    }
    return status;
}

#include "test_mask_overlays.moc"
