// Whole frames rendered on llvmpipe and read back: the direct road against the CPU
// compositing, edge tiles and the round canvas clipped, workspace, shadow and outline pixels.
#include "render/canvas_renderer.h"

#include "core/compositing.h"
#include "document/tiles/tiled_canvas.h"
#include "render_test_support.h"
#include "support/image_compare.h"

#include <QTest>

#include <cmath>
#include <random>

using namespace vesk;
using vesk::test::GlTestContext;
using vesk::test::RenderTarget;

namespace {

// Renders small layer stacks into an offscreen RenderTarget and compares the pixels with values
// worked out on the CPU. TestLayer owns the canvases, stackOf and viewAt turn them into the
// RenderStack and FrameView that render takes, and cpuPixel supplies the reference colour. Other
// tests call one drawing step directly, or render one scene twice with a single switch changed and
// demand equal frames. A test binds or clears its target before drawing, and frees the renderer's
// GL objects before the context leaves scope.
constexpr int kViewW = 320;
constexpr int kViewH = 256;
constexpr int kOriginX = 40; // where canvas pixel (0, 0) lands in the viewport
constexpr int kOriginY = 40;
// 200 x 150 in 64-px tiles makes 4 columns and 3 rows, 12 tiles. The last column holds only 200 -
// 192 = 8 canvas pixels and the last row 150 - 128 = 22, so both edges cut through tiles.
constexpr int kCanvasW = 200;
constexpr int kCanvasH = 150;
constexpr int kTile = 64;

// Owns the canvases, while info carries plain pointers to them. The layers must therefore outlive
// every render call that uses a stack made from them.
struct TestLayer {
    std::unique_ptr<TiledCanvas> pixels;
    std::unique_ptr<TiledCanvas> mask;
    RenderLayer info;
};

// Fills every tile position the canvas touches, and the parts of edge tiles beyond the
// canvas, with random colours; pixels beyond the canvas edge are opaque red.
std::unique_ptr<TiledCanvas> randomCanvas(std::mt19937& rng, int minAlpha) {
    auto canvas = std::make_unique<TiledCanvas>(kCanvasW, kCanvasH, kTile, uint8_t(0));
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> alpha(minAlpha, 255);
    // Runs over the full 256 x 192 pixels of the 12 tiles and not just the 200 x 150 of the
    // canvas, which is why pixels are written through the tile and not through the canvas.
    for (int y = 0; y < 3 * kTile; ++y) {
        for (int x = 0; x < 4 * kTile; ++x) {
            uint32_t rgba = uint32_t(byte(rng)) | uint32_t(byte(rng)) << 8 | uint32_t(byte(rng)) << 16 |
                            uint32_t(alpha(rng)) << 24;
            // Red sits in the low byte of this packing, so 0xff0000ff is opaque red. A draw that
            // goes past the canvas edge then shows a colour the workspace does not have.
            if (x >= kCanvasW || y >= kCanvasH)
                rgba = 0xff0000ffu;
            canvas->tileAt(x / kTile, y / kTile)->setPixel(x % kTile, y % kTile, rgba);
        }
    }
    return canvas;
}

// Copies each layer's RenderLayer by value: a test may change the blend mode in the stack without
// touching the layers, but the canvas pointers still lead into them.
RenderStack stackOf(const std::vector<TestLayer>& layers) {
    RenderStack stack;
    stack.width = kCanvasW;
    stack.height = kCanvasH;
    stack.tileSize = kTile;
    for (const TestLayer& l : layers)
        stack.layers.push_back(l.info);
    return stack;
}

// Top 0 and bottom kViewH make y grow downwards as on the canvas, and one canvas pixel covers one
// viewport pixel, so the zoom is 1. With the standard origin, canvas pixel (10, 10) is read at
// (50, 50). The target framebuffer is left for the test to fill in.
FrameView viewAt(int originX, int originY, CanvasShape shape = CanvasShape::Rectangle) {
    FrameView view;
    view.viewProjection.ortho(0, kViewW, kViewH, 0, -1, 1);
    view.viewProjection.translate(float(originX), float(originY));
    view.viewportWidth = kViewW;
    view.viewportHeight = kViewH;
    view.visibleRect = {0, 0, kCanvasW, kCanvasH};
    view.shape = shape;
    view.paperColour = {1.0f, 1.0f, 1.0f, 1.0f};
    return view;
}

// The CPU composite of the stack at a canvas pixel: the rule the direct road draws.
uint32_t cpuPixel(const std::vector<TestLayer>& layers, Colour paper, int x, int y) {
    // Layers are laid over the paper in list order, so index 0 is the bottom one. The colour stays
    // in floating point between layers and is rounded once, on return.
    Colour dst = paper;
    for (const TestLayer& l : layers) {
        if (!l.info.effectivelyVisible || l.info.kind != RenderLayer::Pixels)
            continue;
        float coverage = l.info.opacity;
        if (l.mask && l.info.maskEnabled) {
            // A missing mask tile leaves the coverage at the layer's opacity: in the masked layer
            // of normalStack it stays 0.8 at pixel (100, 75), which lies in tile (1, 1).
            if (auto tile = l.mask->findTile(x / kTile, y / kTile))
                coverage *= maskCoverageOfPixel(tile->pixel(x % kTile, y % kTile));
        }
        const Colour src = l.pixels->pixelAt(x, y);
        dst = compositePixel(BlendMode::Normal, src, dst, coverage, 0.0f, shaderconst::kOneCoatDefaultBand);
    }
    return dst.toRgba8();
}

// The two arguments pack their channels differently: rgba8 has red in its low byte, QRgb has blue
// there. Each channel is taken out by its own rule before the largest difference is returned.
int channelDifference(QRgb a, uint32_t rgba8) {
    const int d[4] = {std::abs(qRed(a) - int(rgba8 & 0xff)), std::abs(qGreen(a) - int((rgba8 >> 8) & 0xff)),
                      std::abs(qBlue(a) - int((rgba8 >> 16) & 0xff)), std::abs(qAlpha(a) - int(rgba8 >> 24))};
    return std::max(std::max(d[0], d[1]), std::max(d[2], d[3]));
}

// Rounds to the nearest byte: the plain workspace colour 0.25, 0.5, 0.75 becomes 64, 128, 191.
QRgb rgbOf(float r, float g, float b) {
    return qRgba(int(r * 255 + 0.5f), int(g * 255 + 0.5f), int(b * 255 + 0.5f), 255);
}

// Alpha is left out of the comparison; a test that cares about it compares the whole QRgb.
bool near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

QByteArray describe(QRgb c) {
    return QByteArray::number(qRed(c)) + "," + QByteArray::number(qGreen(c)) + "," +
           QByteArray::number(qBlue(c)) + "," + QByteArray::number(qAlpha(c));
}

// Three visible Normal layers (opaque base, 50 % layer, masked layer with one mask tile
// missing) and one hidden layer.
std::vector<TestLayer> normalStack() {
    // The fixed seed makes the pixels repeatable. The canvases share one generator, so adding or
    // reordering a randomCanvas call changes the content of those after it.
    std::mt19937 rng(1234);
    // Sized up front because info.identity below holds the address of the element itself; a vector
    // that grew later would move its elements and leave those addresses behind.
    std::vector<TestLayer> layers(4);
    layers[0].pixels = randomCanvas(rng, 255);
    layers[1].pixels = randomCanvas(rng, 0);
    layers[1].info.opacity = 0.5f;
    layers[2].pixels = randomCanvas(rng, 0);
    layers[2].info.opacity = 0.8f;
    layers[2].mask = std::make_unique<TiledCanvas>(kCanvasW, kCanvasH, kTile, uint8_t(0));
    for (int y = 0; y < kCanvasH; ++y) {
        for (int x = 0; x < kCanvasW; ++x) {
            // Tile (1, 1) spans pixels 64 to 127 both ways. Since setPixel is not called there,
            // that tile is never made, and the mask ends up with 11 tiles instead of 12.
            if (x / kTile == 1 && y / kTile == 1)
                continue; // no mask tile here: the layer shows in full
            // A slanted ramp that wraps at 256, so coverage differs between neighbours: at (20,
            // 75) it is (140 + 225) & 255 = 109. A mask sampled one pixel off would change the
            // result.
            const uint32_t g = uint32_t((x * 7 + y * 3) & 0xff);
            layers[2].mask->setPixel(x, y, Colour::fromRgba8(0xff000000u | g | g << 8 | g << 16));
        }
    }
    layers[2].info.maskEnabled = true;
    // Opaque and on top, so if the hidden layer were drawn by mistake it would cover everything
    // below it.
    layers[3].pixels = randomCanvas(rng, 255);
    layers[3].info.effectivelyVisible = false;
    // Done last, when the canvases and the one mask exist; for the other layers the mask pointer
    // becomes null.
    for (size_t i = 0; i < layers.size(); ++i) {
        layers[i].info.pixels = layers[i].pixels.get();
        layers[i].info.mask = layers[i].mask.get();
        layers[i].info.identity = &layers[i];
    }
    return layers;
}

// One flat colour and no outline, so a pixel off the canvas has a single expected value. Only the
// shadow is left to the caller.
void setPlainWorkspace(CanvasRenderer& renderer, bool shadow) {
    WorkspaceSettings& ws = renderer.workspace();
    ws.background = 1;
    ws.plain[0] = 0.25f;
    ws.plain[1] = 0.5f;
    ws.plain[2] = 0.75f;
    ws.shadow = shadow;
    ws.outline = false;
}

} // namespace

class TestRenderFrame : public QObject {
    Q_OBJECT

private slots:
    // The longer side decides. The factor is the smallest power of two that brings it down to
    // 4096: 40000 / 8 = 5000 is too large, 40000 / 16 = 2500 fits. It stops at 256, although
    // 2000000 / 256 is still about 7812.
    void proxyFactor_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("factor");
        QTest::newRow("4096 square") << 4096 << 4096 << 1;
        QTest::newRow("4097 wide") << 4097 << 100 << 2;
        QTest::newRow("40000 wide") << 40000 << 10 << 16;
        QTest::newRow("two million wide") << 2000000 << 10 << 256;
        QTest::newRow("tall") << 10 << 8193 << 4;
    }
    void proxyFactor() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, factor);
        QCOMPARE(CanvasRenderer::proxyFactorFor(width, height), factor);
    }

    // With a first argument of 2 the zoom limit is 0.5, included, and the third argument does not
    // matter. With 1 the zoom must be below 1 and the third argument true.
    void proxiesWanted() {
        QVERIFY(CanvasRenderer::proxiesWanted(2, 0.5f, true, 0));
        QVERIFY(!CanvasRenderer::proxiesWanted(2, 0.51f, true, 0));
        QVERIFY(CanvasRenderer::proxiesWanted(2, 0.5f, false, 0));
        QVERIFY(CanvasRenderer::proxiesWanted(1, 0.99f, true, 0));
        QVERIFY(!CanvasRenderer::proxiesWanted(1, 1.0f, true, 0));
        QVERIFY(!CanvasRenderer::proxiesWanted(1, 0.5f, false, 0));
        QVERIFY(!CanvasRenderer::proxiesWanted(2, 0.25f, true, 1)); // half-float: never
    }

    // A canvas of 1000 x 700 in 256-px tiles: the last column is 232 px wide, the last row
    // 188 px high, cut through uUVClip rather than by clearing texels.
    void edgeTileQuadIsClipped() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        const GLuint program = renderer.program(RendererProgram::Tile);
        // Uniform values are set on the program in use, and setTileQuad is given only uniform
        // locations, so the tile program has to be current before the calls below.
        renderer.glUseProgram(program);
        const GLint mvp = renderer.uniformLocation(RendererProgram::Tile, "uMVP");
        const GLint clip = renderer.uniformLocation(RendererProgram::Tile, "uUVClip");
        Tile corner(3, 2, 256, 0);
        // Tile (3, 2) starts at (768, 512), which leaves 1000 - 768 = 232 and 700 - 512 = 188
        // pixels inside the canvas. The identity matrix lets the quad's scale and offset be read
        // straight from uMVP.
        QVERIFY(renderer.setTileQuad(corner, 0, 0, 1000, 700, QMatrix4x4(), mvp, clip));
        float uv[4] = {};
        renderer.glGetUniformfv(program, clip, uv);
        QCOMPARE(uv[0], 0.0f);
        QCOMPARE(uv[1], 0.0f);
        // The clip stores the share cut off at the far side: 24 of 256 columns, or 0.09375, and 68
        // of 256 rows, or 0.265625.
        QCOMPARE(uv[2], 1.0f - 232.0f / 256.0f);
        QCOMPARE(uv[3], 1.0f - 188.0f / 256.0f);
        float m[16] = {};
        renderer.glGetUniformfv(program, mvp, m);
        // The matrix comes back column by column, so the scales are elements 0 and 5 and the
        // offsets elements 12 and 13.
        QCOMPARE(m[0], 232.0f);  // x scale
        QCOMPARE(m[5], 188.0f);  // y scale
        QCOMPARE(m[12], 768.0f); // x offset
        QCOMPARE(m[13], 512.0f);
        Tile outside(4, 0, 256, 0);
        // Column 4 begins at x = 1024, past the canvas width of 1000. The false return tells the
        // caller that there is nothing to draw.
        QVERIFY(!renderer.setTileQuad(outside, 0, 0, 1000, 700, QMatrix4x4(), mvp, clip));
        // A layer moved 10.4 px right is clipped at x = -10.4 in its own coordinates.
        Tile first(0, 0, 256, 0);
        // The clip box now runs from -10.4 to 989.6 and the tile from 0 to 256 lies wholly inside
        // it, so offset and size stay those of an uncut tile.
        QVERIFY(renderer.setTileQuad(first, -10.4f, 0, 1000 - 10.4f, 700, QMatrix4x4(), mvp, clip));
        renderer.glGetUniformfv(program, mvp, m);
        QCOMPARE(m[12], 0.0f);
        QCOMPARE(m[0], 256.0f);
        renderer.glUseProgram(0);
        renderer.releaseGlResources();
    }

    // At zoom 1 with a whole-pixel origin each viewport pixel falls on a texel centre, so smooth
    // and nearest sampling must both give the values of the CPU composite.
    void normalStackMatchesTheCpuComposite_data() {
        QTest::addColumn<int>("filterMode");
        QTest::addColumn<int>("format");
        QTest::newRow("smooth, 8-bit target") << 1 << int(GL_RGBA8);
        QTest::newRow("nearest, 8-bit target") << 0 << int(GL_RGBA8);
        QTest::newRow("smooth, half-float target") << 1 << int(GL_RGBA16F);
    }
    void normalStackMatchesTheCpuComposite() {
        QFETCH(int, filterMode);
        QFETCH(int, format);
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        setPlainWorkspace(renderer, false);
        renderer.setFilterMode(filterMode);
        const auto layers = normalStack();
        RenderTarget target(kViewW, kViewH, GLenum(format));
        target.bind();
        FrameView view = viewAt(kOriginX, kOriginY);
        view.targetFramebuffer = target.framebuffer();
        renderer.render(stackOf(layers), view);
        // Checked before the pixels: if the frame went down the composite road, the comparison
        // below could pass without testing the direct one.
        QCOMPARE(renderer.lastFrameRoad(), FrameRoad::Direct);
        QVERIFY(!renderer.lastFrameNeededComposite());
        QCOMPARE(renderer.lastFrameZoom(), 1.0f);
        const QImage image = target.read();

        int worst = 0;
        int overOne = 0;
        for (int y = 0; y < kCanvasH; ++y) {
            for (int x = 0; x < kCanvasW; ++x) {
                const int d = channelDifference(image.pixel(kOriginX + x, kOriginY + y),
                                                cpuPixel(layers, view.paperColour, x, y));
                // The worst difference catches a single bad pixel; the count catches a small error
                // spread over many.
                worst = std::max(worst, d);
                overOne += d > 1 ? 1 : 0;
            }
        }
        qInfo("largest difference %d/255, %d of %d pixels above 1/255", worst, overOne, kCanvasW * kCanvasH);
        if (format == GL_RGBA16F) {
            QVERIFY2(worst <= 1, qPrintable(QStringLiteral("largest difference %1/255").arg(worst)));
        } else {
            // An 8-bit framebuffer rounds after every layer where the CPU rounds once: three
            // layers may drift by one more step (about 2 % of the pixels here).
            QVERIFY2(worst <= 2, qPrintable(QStringLiteral("largest difference %1/255").arg(worst)));
            // Written without division: at most 3 % of the 30000 canvas pixels, or 900, may differ
            // by more than one step.
            QVERIFY(overOne * 100 <= 3 * kCanvasW * kCanvasH);
        }
        // Beyond the right and bottom edges the edge tiles hold red: never drawn.
        const QRgb plain = rgbOf(0.25f, 0.5f, 0.75f);
        // The edge tiles reach to x = 256, which is 56 columns past the canvas; offset 55 is the
        // last column where the red texels could show.
        for (int y : {0, kCanvasH / 2, kCanvasH - 1})
            for (int dx : {0, 1, 20, 55})
                QVERIFY2(near(image.pixel(kOriginX + kCanvasW + dx, kOriginY + y), plain, 1),
                         describe(image.pixel(kOriginX + kCanvasW + dx, kOriginY + y)));
        QVERIFY(near(image.pixel(kOriginX + 10, kOriginY + kCanvasH + 5), plain, 1));
        renderer.releaseGlResources();
    }

    void drawingTwiceUploadsOnce() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        auto layers = normalStack();
        RenderTarget target(kViewW, kViewH);
        target.bind();
        FrameView view = viewAt(kOriginX, kOriginY);
        // The count covers only tiles that were needed: the hidden layer also has 12 tiles, and
        // none of them is uploaded.
        renderer.render(stackOf(layers), view);
        // Three visible layers of 12 tiles each, and 11 mask tiles.
        QCOMPARE(renderer.tileCache().uploadCount(), 3ull * 12 + 11);
        renderer.render(stackOf(layers), view);
        QCOMPARE(renderer.tileCache().uploadCount(), 3ull * 12 + 11);
        // One changed pixel gives tile (0, 0) of that layer a new revision, so exactly one more
        // upload is expected, 48 instead of 47.
        layers[1].pixels->setPixel(5, 5, Colour{0, 0, 0, 1});
        renderer.render(stackOf(layers), view);
        QCOMPARE(renderer.tileCache().uploadCount(), 3ull * 12 + 12);
        // Only visible tiles are uploaded.
        CanvasRenderer partial;
        partial.initialise();
        // 60 x 60 pixels fit in tile (0, 0), so each of the three visible layers uploads one tile
        // and the mask one. The new renderer has a cache of its own that starts counting at zero.
        view.visibleRect = {0, 0, 60, 60};
        partial.render(stackOf(layers), view);
        QCOMPARE(partial.tileCache().uploadCount(), 3ull + 1);
        partial.releaseGlResources();
        renderer.releaseGlResources();
    }

    void roundCanvasIsClippedOnTheDirectRoad() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        setPlainWorkspace(renderer, false);
        const auto layers = normalStack();
        RenderTarget target(kViewW, kViewH);
        target.bind();
        // The ellipse has its centre at (100, 75) and half axes of 100 and 75. Corner pixel (1, 1)
        // gives about 0.98 + 0.97, well over 1 and so outside; (150, 100) gives 0.25 + 0.11 and is
        // inside.
        FrameView view = viewAt(kOriginX, kOriginY, CanvasShape::Round);
        renderer.render(stackOf(layers), view);
        const QImage image = target.read();
        const QRgb plain = rgbOf(0.25f, 0.5f, 0.75f);
        // Corners of the canvas lie outside the ellipse: the workspace shows.
        for (auto [x, y] :
             {std::pair{1, 1}, {kCanvasW - 2, 1}, {1, kCanvasH - 2}, {kCanvasW - 2, kCanvasH - 2}})
            QVERIFY2(near(image.pixel(kOriginX + x, kOriginY + y), plain, 1),
                     describe(image.pixel(kOriginX + x, kOriginY + y)));
        // Inside, the layers as on the CPU.
        for (auto [x, y] : {std::pair{100, 75}, {20, 75}, {100, 10}, {150, 100}}) {
            const int d = channelDifference(image.pixel(kOriginX + x, kOriginY + y),
                                            cpuPixel(layers, view.paperColour, x, y));
            // Two steps are allowed because this target has 8 bits per channel and rounds after
            // each of the three blended layers.
            QVERIFY2(d <= 2, qPrintable(QStringLiteral("(%1, %2): %3").arg(x).arg(y).arg(d)));
        }
        renderer.releaseGlResources();
    }

    void liveLayerMoveShiftsAndClipsTheLayer() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        setPlainWorkspace(renderer, false);
        std::vector<TestLayer> layers(1);
        layers[0].pixels = std::make_unique<TiledCanvas>(kCanvasW, kCanvasH, kTile, uint8_t(0));
        layers[0].pixels->fill(Colour{0, 0, 0, 1}, false);
        layers[0].info.pixels = layers[0].pixels.get();
        // Moves layer 0 by ten pixels to the right for display. The stored canvas does not change,
        // so canvas column 10 shows the layer's column 0 and the first ten columns show paper.
        renderer.setLiveLayerMove(0, 10.0f, 0.0f, false);
        RenderTarget target(kViewW, kViewH);
        target.bind();
        renderer.render(stackOf(layers), viewAt(kOriginX, kOriginY));
        const QImage image = target.read();
        QCOMPARE(image.pixel(kOriginX + 5, kOriginY + 20), qRgba(255, 255, 255, 255)); // paper uncovered
        QCOMPARE(image.pixel(kOriginX + 10, kOriginY + 20), qRgba(0, 0, 0, 255));
        // Column 199 now shows the layer's column 189. The layer's last ten columns would land at
        // 200 to 209, where the check below expects the workspace.
        QCOMPARE(image.pixel(kOriginX + kCanvasW - 1, kOriginY + 20), qRgba(0, 0, 0, 255));
        // The moved layer stops at the canvas border.
        QVERIFY(near(image.pixel(kOriginX + kCanvasW + 3, kOriginY + 20), rgbOf(0.25f, 0.5f, 0.75f), 1));
        renderer.releaseGlResources();
    }

    void roads() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        auto layers = normalStack();
        RenderTarget target(kViewW, kViewH);
        target.bind();
        const FrameView view = viewAt(kOriginX, kOriginY);
        renderer.render(stackOf(layers), view);
        QCOMPARE(renderer.lastFrameRoad(), FrameRoad::Direct);
        // Each cause of the composite road is tried alone: the proof is switched off again before
        // the blend mode is set, so neither can hide a failure of the other.
        renderer.workspace().greyscaleProof = true;
        renderer.render(stackOf(layers), view);
        QVERIFY(renderer.lastFrameNeededComposite());
        QCOMPARE(renderer.lastFrameRoad(), FrameRoad::Composite);
        renderer.workspace().greyscaleProof = false;
        // A blend mode takes the composite road.
        RenderStack stack = stackOf(layers);
        // Changes only this copy of the stack; the next stackOf call starts again from Normal
        // blending.
        stack.layers[1].blendMode = BlendMode::Multiply;
        renderer.render(stack, view);
        QVERIFY(renderer.lastFrameNeededComposite());
        QCOMPARE(renderer.lastFrameRoad(), FrameRoad::Composite);
        // A hidden layer with a blend mode does not count.
        stack = stackOf(layers);
        stack.layers[3].blendMode = BlendMode::Multiply;
        renderer.render(stack, view);
        QVERIFY(!renderer.lastFrameNeededComposite());
        renderer.releaseGlResources();
    }

    void greyscaleProofPresentsLuma() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        setPlainWorkspace(renderer, false);
        renderer.workspace().greyscaleProof = true;
        renderer.workspace().greyscaleProofMode = 2;
        const auto layers = normalStack();
        RenderTarget target(kViewW, kViewH);
        target.bind();
        FrameView view = viewAt(kOriginX, kOriginY);
        view.targetFramebuffer = target.framebuffer();
        renderer.render(stackOf(layers), view);
        QCOMPARE(renderer.lastFrameRoad(), FrameRoad::Composite);
        const QImage image = target.read();
        int worst = 0;
        // Every third row and column is enough here: the proof treats all pixels alike, and the
        // reference composite is slow to compute.
        for (int y = 0; y < kCanvasH; y += 3) {
            for (int x = 0; x < kCanvasW; x += 3) {
                // The luma is taken from the composite after it was rounded to 8 bits, so a
                // difference of one step from the rendered frame is accepted.
                const Colour c = Colour::fromRgba8(cpuPixel(layers, view.paperColour, x, y));
                const float luma = c.r * shaderconst::kLuminanceR + c.g * shaderconst::kLuminanceG +
                                   c.b * shaderconst::kLuminanceB;
                const int expected = int(luma * 255 + 0.5f);
                const QRgb got = image.pixel(kOriginX + x, kOriginY + y);
                worst = std::max({worst, std::abs(qRed(got) - expected), std::abs(qBlue(got) - expected)});
            }
        }
        QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
        // The workspace around the canvas is not proofed.
        QVERIFY(near(image.pixel(5, 5), rgbOf(0.25f, 0.5f, 0.75f), 1));
        renderer.releaseGlResources();
    }

    // The three colours of each row belong to a grid of 6-px cells whose first row and column are
    // border, with light and dark cells alternating.
    void workspaceBackground_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QColor>("light");
        QTest::addColumn<QColor>("dark");
        QTest::addColumn<QColor>("border");
        const auto c = [](double r, double g, double b) {
            return QColor::fromRgbF(float(r), float(g), float(b));
        };
        QTest::newRow("leather") << 0 << c(0.271, 0.196, 0.129) << c(0.141, 0.141, 0.141)
                                 << c(0.196, 0.169, 0.133);
        QTest::newRow("dark leather")
            << 3 << c(0.043, 0.043, 0.047) << c(0.086, 0.086, 0.090) << c(0.050, 0.050, 0.050);
        // No picture beside the test program: the tiled image mode shows the leather.
        QTest::newRow("image without files")
            << 2 << c(0.271, 0.196, 0.129) << c(0.141, 0.141, 0.141) << c(0.196, 0.169, 0.133);
    }
    void workspaceBackground() {
        QFETCH(int, mode);
        QFETCH(QColor, light);
        QFETCH(QColor, dark);
        QFETCH(QColor, border);
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        renderer.workspace().background = uint8_t(mode);
        renderer.workspace().shadow = false;
        RenderTarget target(kViewW, kViewH);
        // Magenta occurs in none of the expected colours, so a pixel that the pass leaves undrawn
        // cannot be taken for background.
        target.clear(1, 0, 1, 1);
        // A texture an earlier draw left on the sampler's unit, as a frame's overlays do: the
        // pass neither shows it nor leaves it there, since llvmpipe compiles the pass anew for
        // each kind of texture it finds bound.
        GLuint stray = 0;
        renderer.glGenTextures(1, &stray);
        renderer.glActiveTexture(GL_TEXTURE0);
        renderer.glBindTexture(GL_TEXTURE_2D, stray);
        renderer.glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 1, 1);
        const uint8_t white[4] = {255, 255, 255, 255};
        renderer.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, white);
        renderer.drawWorkspaceBackground(kViewW, kViewH);
        GLint bound = -1;
        // The query below answers for the active unit only, so unit 0 is selected again in case
        // the draw switched to another.
        renderer.glActiveTexture(GL_TEXTURE0);
        renderer.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        QCOMPARE(bound, 0);
        renderer.glDeleteTextures(1, &stray);
        const QImage image = target.read();
        // QVERIFY2 returns from the lambda and not from the test, so the positions after a failed
        // one are still checked.
        const auto expect = [&](int x, int y, const QColor& colour) {
            QVERIFY2(near(image.pixel(x, y), colour.rgba(), 1),
                     qPrintable(QStringLiteral("(%1, %2): ").arg(x).arg(y) + describe(image.pixel(x, y))));
        };
        expect(0, 0, border);
        expect(0, 4, border); // first column of a cell
        expect(4, 0, border); // first row of a cell
        expect(1, 4, light);
        expect(2, 2, light);   // cell (0, 0)
        // 8 / 6 = 1 and 2 / 6 = 0: the sum of column and row is odd, which makes the cell dark. In
        // (14, 14) both are 2, the sum is even and the cell light.
        expect(8, 2, dark);    // cell (1, 0)
        expect(14, 14, light); // cell (2, 2)
        expect(6, 3, border);
        expect(3, 6, border);
        expect(3, 7, dark); // cell (0, 1)
        // The last pixel (319, 255) lies in cell (53, 42), whose sum 95 is odd, so dark. Its
        // remainders 1 and 3 keep it off the border lines.
        expect(kViewW - 1, kViewH - 1, (((kViewW - 1) / 6 + (kViewH - 1) / 6) % 2) ? dark : light);
        renderer.releaseGlResources();
    }

    void innerShadowDarkensTheViewportEdges() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        setPlainWorkspace(renderer, true);
        RenderTarget target(kViewW, kViewH);
        target.bind();
        renderer.drawWorkspaceBackground(kViewW, kViewH);
        const QImage image = target.read();
        // The darkening expected at e pixels from the nearest edge: a smoothstep that falls to
        // nothing over 20 px, squared, at most 15 %. At e = 0.5 the factor is about 0.851, at 10.5
        // about 0.968.
        const auto expected = [](float e) {
            const float t = std::clamp(e / 20.0f, 0.0f, 1.0f);
            const float s = 1.0f - t * t * (3.0f - 2.0f * t);
            return 1.0f - s * s * 0.15f;
        };
        QVERIFY(near(image.pixel(kViewW / 2, kViewH / 2), rgbOf(0.25f, 0.5f, 0.75f), 1));
        // Distances are measured from pixel centres, so the outermost column is half a pixel from
        // the edge.
        const float f = expected(0.5f);
        QVERIFY2(near(image.pixel(0, kViewH / 2), rgbOf(0.25f * f, 0.5f * f, 0.75f * f), 1),
                 describe(image.pixel(0, kViewH / 2)));
        // Row 256 - 11 = 245 has its centre at 245.5, which is 10.5 px from the bottom edge and
        // about halfway down the slope.
        const float g = expected(10.5f);
        QVERIFY(near(image.pixel(kViewW / 2, kViewH - 11), rgbOf(0.25f * g, 0.5f * g, 0.75f * g), 1));
        renderer.releaseGlResources();
    }

    void shadowAndOutlinePixels() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        // With no layers the frame consists of workspace, shadow, outline and paper alone, so each
        // can be checked without layer colours.
        std::vector<TestLayer> none;
        const QRgb plain = rgbOf(0.25f, 0.5f, 0.75f);
        RenderTarget target(kViewW, kViewH);

        setPlainWorkspace(renderer, false);
        target.bind();
        renderer.render(stackOf(none), viewAt(kOriginX, kOriginY));
        QImage image = target.read();
        QCOMPARE(image.pixel(kOriginX + 100, kOriginY + kCanvasH + 3), plain);

        setPlainWorkspace(renderer, true);
        target.bind();
        renderer.render(stackOf(none), viewAt(kOriginX, kOriginY));
        image = target.read();
        // 3.5 px below the bottom edge, below the centre: the light falls from above.
        const auto shadowed = [&](float d, float dirY) {
            const float t = std::clamp(d / 14.0f, 0.0f, 1.0f);
            float a = 1.0f - t * t * (3.0f - 2.0f * t);
            a = a * a;
            a *= 0.5f + 0.5f * (0.5f + 0.5f * dirY * 0.911922f);
            a *= 0.22f;
            return rgbOf(0.25f * (1 - a), 0.5f * (1 - a), 0.75f * (1 - a));
        };
        // Row 3 past the edge has its centre 3.5 px from it. Above the canvas the matching row is
        // -4, whose centre lies at -3.5.
        const QRgb below = image.pixel(kOriginX + 100, kOriginY + kCanvasH + 3);
        QVERIFY2(near(below, shadowed(3.5f, 1.0f), 1), describe(below));
        QVERIFY(qBlue(below) < qBlue(plain));
        // The shadow leans away from the light: weaker above the canvas than below it.
        const QRgb above = image.pixel(kOriginX + 100, kOriginY - 4);
        QVERIFY2(near(above, shadowed(3.5f, -1.0f), 1), describe(above));
        QVERIFY(qBlue(above) > qBlue(below));
        // Far from the canvas nothing.
        QVERIFY(near(image.pixel(kOriginX + 100, kOriginY + kCanvasH + 30), plain, 0));

        setPlainWorkspace(renderer, false);
        // The outline is one pixel wide and lies wholly outside: column 200 is red, column 199 is
        // still paper and column 201 already workspace.
        renderer.workspace().outline = true;
        renderer.workspace().outlineColour = Colour{1, 0, 0, 1};
        target.bind();
        renderer.render(stackOf(none), viewAt(kOriginX, kOriginY));
        image = target.read();
        QCOMPARE(image.pixel(kOriginX + kCanvasW, kOriginY + 50), qRgba(255, 0, 0, 255)); // just outside
        QCOMPARE(image.pixel(kOriginX - 1, kOriginY + 50), qRgba(255, 0, 0, 255));
        QCOMPARE(image.pixel(kOriginX + 50, kOriginY - 1), qRgba(255, 0, 0, 255));
        QCOMPARE(image.pixel(kOriginX + kCanvasW - 1, kOriginY + 50), qRgba(255, 255, 255, 255)); // paper
        QCOMPARE(image.pixel(kOriginX + kCanvasW + 1, kOriginY + 50), plain);
        renderer.releaseGlResources();
    }

    void floatingPreviewsDrawWithTheirLayer_data() {
        QTest::addColumn<bool>("erase");
        QTest::newRow("paint") << false;
        QTest::newRow("erase") << true;
    }
    void floatingPreviewsDrawWithTheirLayer() {
        QFETCH(bool, erase);
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        setPlainWorkspace(renderer, false);
        std::vector<TestLayer> layers(1);
        layers[0].pixels = std::make_unique<TiledCanvas>(kCanvasW, kCanvasH, kTile, uint8_t(0));
        // Erasing needs something to remove: on a black layer the hole shows white paper. For
        // painting the layer stays empty, so red stands on white.
        if (erase)
            layers[0].pixels->fill(Colour{0, 0, 0, 1}, false);
        layers[0].info.pixels = layers[0].pixels.get();
        // A 2 x 2 opaque red picture stretched over canvas pixels 20..59 (straight alpha).
        const uchar red[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
        // Clockwise from the top left, in canvas pixels. The far edges at 60 are borders between
        // pixels, so column and row 59 are the last ones covered.
        const QPointF corners[4] = {{20, 20}, {60, 20}, {60, 60}, {20, 60}};
        renderer.setFloatingLayer(red, 2, 2, 1, corners, 0, 1.0f, 0, false, erase);
        QCOMPARE(renderer.floatingSlots().size(), size_t(1));
        RenderTarget target(kViewW, kViewH);
        target.bind();
        FrameView view = viewAt(kOriginX, kOriginY);
        view.targetFramebuffer = target.framebuffer();
        renderer.render(stackOf(layers), view);
        // The layers blend as Normal, so it is the preview alone that sends this frame down the
        // composite road.
        QCOMPARE(renderer.lastFrameRoad(), FrameRoad::Composite);
        QImage image = target.read();
        const QRgb inside = image.pixel(kOriginX + 40, kOriginY + 40);
        const QRgb outside = image.pixel(kOriginX + 80, kOriginY + 40);
        if (erase) {
            QVERIFY2(near(inside, qRgb(255, 255, 255), 1), describe(inside)); // the paper shows through
            QVERIFY(near(outside, qRgb(0, 0, 0), 1));
        } else {
            QVERIFY2(near(inside, qRgb(255, 0, 0), 1), describe(inside));
            QVERIFY(near(outside, qRgb(255, 255, 255), 1));
        }
        // A slot whose layer index matches no drawn layer is never drawn; invalid input
        // disables the slot.
        renderer.setFloatingLayer(red, 2, 2, 1, corners, 5, 1.0f, 0, false, erase);
        target.bind();
        renderer.render(stackOf(layers), view);
        image = target.read();
        // The slot now names layer 5, which this stack does not have, so the layer must look as if
        // no preview were set: black for erasing, bare paper for painting.
        QVERIFY(
            near(image.pixel(kOriginX + 40, kOriginY + 40), erase ? qRgb(0, 0, 0) : qRgb(255, 255, 255), 1));
        renderer.setFloatingLayer(nullptr, 2, 2, 1, corners, 0, 1.0f, 0, false, erase);
        // Null pixels do not shorten the list: the slot remains and is marked by the index -1. The
        // next frame takes the direct road again, so a disabled slot costs no composite.
        QCOMPARE(renderer.floatingSlots()[0].layerIndex, -1);
        renderer.render(stackOf(layers), view);
        QCOMPARE(renderer.lastFrameRoad(), FrameRoad::Direct);
        renderer.releaseGlResources();
        QVERIFY(renderer.floatingSlots().empty());
    }

    void dimCanvasAreaDarkensOnlyTheCanvas() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        RenderTarget target(kViewW, kViewH);
        target.clear(1, 1, 1, 1);
        const FrameView view = viewAt(kOriginX, kOriginY);
        // The last argument is the amount and the one before it chooses the ellipse. An amount of
        // 0 must leave the white target as it was.
        renderer.dimCanvasArea(view.viewProjection, kViewW, kViewH, kCanvasW, kCanvasH, false, 0.0f);
        QCOMPARE(target.read().pixel(kOriginX + 5, kOriginY + 5), qRgba(255, 255, 255, 255));
        renderer.dimCanvasArea(view.viewProjection, kViewW, kViewH, kCanvasW, kCanvasH, false, 0.5f);
        QImage image = target.read();
        QVERIFY(near(image.pixel(kOriginX + 5, kOriginY + 5), qRgb(128, 128, 128), 1));
        QCOMPARE(image.pixel(kOriginX - 2, kOriginY + 5), qRgba(255, 255, 255, 255));
        // Dimming darkens what is already in the target, so the half-grey canvas has to be wiped
        // before the next case.
        target.clear(1, 1, 1, 1);
        renderer.dimCanvasArea(view.viewProjection, kViewW, kViewH, kCanvasW, kCanvasH, true, 3.0f);
        image = target.read();
        QCOMPARE(image.pixel(kOriginX + 100, kOriginY + 75), qRgba(0, 0, 0, 255));    // amount capped at 1
        QCOMPARE(image.pixel(kOriginX + 1, kOriginY + 1), qRgba(255, 255, 255, 255)); // outside the ellipse
        renderer.releaseGlResources();
    }

    void proxyIsDrawnOverTheCanvasSpan() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        // A 2 x 1 premultiplied proxy: left half opaque red, right half 50 % green.
        const uchar texels[8] = {255, 0, 0, 255, 0, 128, 0, 128};
        LayerProxy proxy;
        proxy.canvasWidth = kCanvasW;
        proxy.canvasHeight = kCanvasH;
        renderer.drawProxy(proxy, 1.0f, false, QMatrix4x4()); // no texture: nothing
        renderer.glGenTextures(1, &proxy.colourTexture);
        renderer.glBindTexture(GL_TEXTURE_2D, proxy.colourTexture);
        renderer.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        // The default minification filter needs mipmaps. Only level 0 is uploaded here, so without
        // this line the texture would be incomplete and would not show its texels.
        renderer.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        renderer.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        RenderTarget target(kViewW, kViewH);
        target.clear(1, 1, 1, 1);
        renderer.glEnable(GL_BLEND);
        // The blend for premultiplied colour: the source is added in full and the white beneath
        // keeps 1 - 128/255. Red becomes 0 + 127 and green 128 + 127 = 255, the (127, 255, 127)
        // checked below.
        renderer.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        renderer.drawProxy(proxy, 1.0f, true, viewAt(kOriginX, kOriginY).viewProjection);
        renderer.glDisable(GL_BLEND);
        const QImage image = target.read();
        QCOMPARE(image.pixel(kOriginX + 10, kOriginY + 10), qRgba(255, 0, 0, 255));
        QVERIFY(near(image.pixel(kOriginX + 150, kOriginY + 10), qRgb(127, 255, 127), 1));
        QCOMPARE(image.pixel(kOriginX - 1, kOriginY + 10), qRgba(255, 255, 255, 255));
        // The test made this texture and only lent it to the proxy, so the test deletes it.
        renderer.glDeleteTextures(1, &proxy.colourTexture);
        renderer.releaseGlResources();
    }

    // The column "skips" tells whether the renderer may leave out the workspace beneath the
    // canvas. A turned or round canvas must fall back to the whole viewport. The fractional
    // origins put canvas edges between pixels, where strips that are cut wrongly would leave a
    // seam.
    void workspaceAroundTheCanvasMatchesTheWholeViewport_data() {
        QTest::addColumn<float>("zoom");
        QTest::addColumn<float>("originX");
        QTest::addColumn<float>("originY");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("skips");
        QTest::newRow("inside, edges between pixels") << 0.73f << 40.3f << 37.6f << "plain" << true;
        QTest::newRow("larger than the viewport") << 2.5f << -30.5f << -20.25f << "plain" << true;
        QTest::newRow("mirrored") << 0.9f << 20.5f << 30.0f << "mirrored" << true;
        QTest::newRow("pane origin and scissor") << 1.1f << 10.7f << 25.2f << "pane" << true;
        QTest::newRow("turned: whole viewport") << 0.8f << 200.0f << 30.0f << "turned" << false;
        QTest::newRow("round: whole viewport") << 0.8f << 40.0f << 30.0f << "round" << false;
    }
    void workspaceAroundTheCanvasMatchesTheWholeViewport() {
        // On the direct road the paper of an axis-aligned rectangle overwrites the workspace
        // and the shadow under it, so they are drawn only around the canvas: the frame must
        // come out the same as with both drawn over the whole viewport.
        QFETCH(float, zoom);
        QFETCH(float, originX);
        QFETCH(float, originY);
        QFETCH(QString, kind);
        QFETCH(bool, skips);
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        renderer.workspace().background = 0; // the chequered leather: every pixel tells
        renderer.workspace().shadow = true;
        std::vector<TestLayer> layers = normalStack();
        const RenderStack stack = stackOf(layers);
        FrameView view = viewAt(0, 0, kind == "round" ? CanvasShape::Round : CanvasShape::Rectangle);
        view.viewProjection = QMatrix4x4();
        view.viewProjection.ortho(0, kViewW, kViewH, 0, -1, 1);
        view.viewProjection.translate(originX, originY);
        // The turn swings the canvas to the left of its origin: at zoom 0.8 it covers x from 200 -
        // 120 = 80 to 200 and y from 30 to 190, so it stays inside the viewport.
        if (kind == "turned")
            view.viewProjection.rotate(90, 0, 0, 1);
        if (kind == "mirrored") {
            // Moves the origin to the far side first, so the mirrored canvas keeps its place: at
            // zoom 0.9, column 0 lands at 20.5 + 180 = 200.5 and the right edge at 20.5.
            view.viewProjection.translate(kCanvasW * zoom, 0);
            view.viewProjection.scale(-zoom, zoom);
        } else {
            view.viewProjection.scale(zoom, zoom);
        }
        // Larger than the viewport so that the pane's offset of (30, 20) still fits. The
        // comparison runs over the margin too, where a draw that strays out of the viewport in one
        // pass only would show.
        const int targetW = kViewW + 60, targetH = kViewH + 40;
        if (kind == "pane") {
            renderer.setPaneViewport(30, 20);
            renderer.setPaneScissor(true, 45, 25, kViewW - 50, kViewH - 30);
        }
        RenderTarget target(targetW, targetH);
        QImage frames[2];
        for (int pass = 0; pass < 2; ++pass) {
            renderer.setWorkspaceSkipsCanvas(pass == 0);
            // Both passes start from the same magenta, so a gap between the strips shows up as a
            // difference from the full draw.
            target.clear(1, 0, 1, 1);
            renderer.render(stack, view);
            QCOMPARE(renderer.lastFrameRoad(), FrameRoad::Direct);
            if (pass == 0)
                QCOMPARE(renderer.lastFrameWorkspaceStrips() > 0, skips);
            else
                QCOMPARE(renderer.lastFrameWorkspaceStrips(), 0);
            frames[pass] = target.read();
        }
        int differing = 0;
        for (int y = 0; y < targetH; ++y)
            for (int x = 0; x < targetW; ++x)
                differing += frames[0].pixel(x, y) != frames[1].pixel(x, y);
        QCOMPARE(differing, 0);
        // The canvas edge in both: paper or layer inside, the workspace or its shadow outside.
        if (kind == "plain" && zoom < 1.0f) {
            // Two equal frames could both be empty. Three pixels to either side of the left edge,
            // x = 37 and x = 43 in the first row, must therefore differ.
            const QRgb outside = frames[0].pixel(int(originX) - 3, int(originY) + 20);
            QVERIFY(outside != frames[0].pixel(int(originX) + 3, int(originY) + 20));
        }
        renderer.releaseGlResources();
    }

    void fixedTileProgramsDrawAsTheGeneralOne_data() {
        QTest::addColumn<int>("filterMode");
        QTest::addColumn<float>("zoom");
        QTest::addColumn<QString>("extra");
        // Every copy: plain (nearest) and bilinear (smooth) tiles, proxies (smooth below zoom
        // 1), each with the masked layer whose middle mask tile is missing, so one layer's
        // draw switches between a copy and its masked twin.
        QTest::newRow("smooth tiles") << 1 << 1.0f << "";
        QTest::newRow("nearest tiles") << 0 << 1.0f << "";
        QTest::newRow("smooth tiles zoomed in between pixels") << 1 << 1.7f << "";
        QTest::newRow("nearest tiles zoomed in between pixels") << 0 << 1.7f << "";
        QTest::newRow("smooth proxies") << 1 << 0.6f << "";
        QTest::newRow("nearest tiles zoomed out") << 0 << 0.6f << "";
        QTest::newRow("composite road, smooth tiles") << 1 << 1.3f << "multiply";
        QTest::newRow("composite road, smooth proxies") << 1 << 0.6f << "multiply";
        QTest::newRow("composite road, nearest tiles") << 0 << 1.3f << "multiply";
        QTest::newRow("live stroke into the masked layer") << 1 << 1.3f << "stroke";
        QTest::newRow("floating texture, smooth") << 1 << 1.3f << "floating";
        QTest::newRow("floating texture, nearest") << 0 << 1.3f << "floating";
    }
    void fixedTileProgramsDrawAsTheGeneralOne() {
        // The copies of the tile program with their sample mode and mask built in must draw
        // every pixel exactly as the general program with its uniforms set does.
        QFETCH(int, filterMode);
        QFETCH(float, zoom);
        QFETCH(QString, extra);
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        // Asks for all six copies, three sample modes with and without mask. A copy that failed to
        // build could otherwise go unnoticed if the renderer drew with the general program in its
        // place.
        for (int mode = 0; mode < 3; ++mode)
            for (bool mask : {false, true})
                QVERIFY(renderer.program(CanvasRenderer::tileVariant(mode, mask)) != 0);
        setPlainWorkspace(renderer, false);
        renderer.setFilterMode(filterMode);
        std::vector<TestLayer> layers = normalStack();
        // The vector keeps the owner objects alive through both passes; the layers' canvases are
        // owned separately, by the TestLayers.
        std::vector<std::shared_ptr<int>> owners; // proxies are kept only for owned layers
        for (TestLayer& l : layers) {
            owners.push_back(std::make_shared<int>(0));
            l.info.owner = owners.back();
        }
        if (extra == "multiply")
            layers[1].info.blendMode = BlendMode::Multiply;
        // A generator with its own seed, so the stroke's pixels differ from those of the layers
        // and cannot blend in unseen.
        std::mt19937 rng(99);
        std::unique_ptr<TiledCanvas> stroke = randomCanvas(rng, 0);
        if (extra == "stroke") {
            // Aimed at layer 2, the masked one. The stroke canvas is passed as a plain pointer and
            // must stay alive until both frames are rendered.
            LiveStroke st;
            st.canvas = stroke.get();
            st.targetLayer = 2;
            st.opacity = 0.7f;
            renderer.setLiveStroke(st);
        }
        GLuint floating = 0;
        if (extra == "floating") {
            std::vector<uint8_t> texels(size_t(13) * 9 * 4);
            for (size_t i = 0; i < texels.size(); ++i)
                texels[i] = uint8_t(rng());
            renderer.glGenTextures(1, &floating);
            renderer.glBindTexture(GL_TEXTURE_2D, floating);
            renderer.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 13, 9, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                                  texels.data());
            // The texture belongs to the test, so its filter is set here to suit the row. Neither
            // choice uses mipmaps, as only level 0 is uploaded.
            const GLint filter = filterMode == 1 ? GL_LINEAR : GL_NEAREST;
            renderer.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            renderer.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
            renderer.setFloatingTexture(floating, 13, 9, 30, 20, 1, 0.8f, 0);
        }
        const RenderStack stack = stackOf(layers);
        FrameView view = viewAt(0, 0);
        view.viewProjection = QMatrix4x4();
        view.viewProjection.ortho(0, kViewW, kViewH, 0, -1, 1);
        // The odd fractions keep pixel centres off texel centres, where a small difference in how
        // two programs work out their sample position would change the colour.
        view.viewProjection.translate(10.37f, 7.61f);
        view.viewProjection.scale(zoom, zoom);
        RenderTarget target(kViewW, kViewH);
        view.targetFramebuffer = target.framebuffer();
        QImage frames[2];
        for (int pass = 0; pass < 2; ++pass) {
            // The first pass draws with the built-in copies, the second with the general program.
            // Nothing else changes between them, so a differing pixel comes from the programs.
            renderer.setFixedTilePrograms(pass == 0);
            target.clear(1, 0, 1, 1);
            renderer.render(stack, view);
            QCOMPARE(renderer.lastFrameRoad(), extra.isEmpty() ? FrameRoad::Direct : FrameRoad::Composite);
            // Proxies stand in for tiles only with smooth filtering and below zoom 1, so of the
            // rows above just the two at zoom 0.6 with smooth filtering expect them.
            QCOMPARE(renderer.lastFrameWantedProxies(), filterMode == 1 && zoom < 1.0f);
            frames[pass] = target.read();
        }
        if (renderer.lastFrameWantedProxies())
            QCOMPARE(renderer.proxies().size(), size_t(3)); // the hidden layer has none
        VESK_COMPARE_IMAGES(frames[0], frames[1], 0, 0, QStringLiteral("fixed-tile-programs"));
        // The layers really show: the canvas differs from the bare paper.
        QVERIFY(frames[0].pixel(int(10.37f + 20 * zoom), int(7.61f + 20 * zoom)) !=
                qRgba(255, 255, 255, 255));
        if (floating)
            renderer.glDeleteTextures(1, &floating);
        renderer.releaseGlResources();
    }

    // A repeat pass must leave the cache's frame number and the pixels around the canvas alone,
    // but still draw the canvas itself. The magenta from the clear shows that no background was
    // painted over it.
    void repeatPassSkipsFrameStartAndBackground() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        setPlainWorkspace(renderer, false);
        std::vector<TestLayer> none;
        RenderTarget target(kViewW, kViewH);
        target.clear(1, 0, 1, 1);
        const uint64_t frame = renderer.tileCache().frame();
        renderer.setRepeatPass(true);
        renderer.render(stackOf(none), viewAt(kOriginX, kOriginY));
        QCOMPARE(renderer.tileCache().frame(), frame);
        QImage image = target.read();
        QCOMPARE(image.pixel(5, 5), qRgba(255, 0, 255, 255));
        QCOMPARE(image.pixel(kOriginX + 5, kOriginY + 5), qRgba(255, 255, 255, 255));
        renderer.setRepeatPass(false);
        target.bind();
        renderer.render(stackOf(none), viewAt(kOriginX, kOriginY));
        // Exactly one more than at the start: the ordinary pass counts as a frame and the repeat
        // pass before it did not.
        QCOMPARE(renderer.tileCache().frame(), frame + 1);
        image = target.read();
        QCOMPARE(image.pixel(5, 5), rgbOf(0.25f, 0.5f, 0.75f));
        renderer.releaseGlResources();
    }
};

// The GUI application object it creates must exist before a test opens its GL context, and it
// stays alive until the last test has run.
QTEST_MAIN(TestRenderFrame)
#include "test_render_frame.moc"
