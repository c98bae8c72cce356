// The image of everything under the active layer that the direct road keeps between frames:
// a frame that takes it, or draws it anew, must come out byte for byte as a frame drawn
// without it, whatever changed since the image was drawn.
#include "render/canvas_renderer.h"

#include "document/tiles/tiled_canvas.h"
#include "render_test_support.h"

#include <QTest>

#include <memory>
#include <random>

using namespace vesk;
using vesk::test::GlTestContext;
using vesk::test::RenderTarget;

namespace {

// The target is larger than the view, so the view can be shifted by (30, 20) and still fit: it
// then ends at 350 and 276. Pixels drawn outside the viewport also show up in the comparison.
constexpr int kTargetW = 400;
constexpr int kTargetH = 320;
constexpr int kViewW = 320;
constexpr int kViewH = 256;
// At zoom 0.6 the canvas measures 120 by 90 pixels and at 1.3 it measures 260 by 195, so in both
// cases it lies wholly inside the 320 by 256 view.
constexpr int kCanvasW = 200;
constexpr int kCanvasH = 150;
constexpr int kTile = 64;

struct TestLayer {
    // The address of this int serves as the layer's identity, and the shared pointer is handed
    // over as its owner. One test swaps the owner and leaves the identity as it was.
    std::shared_ptr<int> owner = std::make_shared<int>(0);
    std::unique_ptr<TiledCanvas> pixels;
    std::unique_ptr<TiledCanvas> mask;
};

// The generator is passed by reference and moves on with each call, so layers filled one after
// another get different pixels. A minAlpha of 255 gives an opaque canvas.
std::unique_ptr<TiledCanvas> randomCanvas(std::mt19937& rng, int minAlpha) {
    auto canvas = std::make_unique<TiledCanvas>(kCanvasW, kCanvasH, kTile, uint8_t(0));
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> alpha(minAlpha, 255);
    for (int y = 0; y < kCanvasH; ++y) {
        for (int x = 0; x < kCanvasW; ++x) {
            const uint32_t rgba = uint32_t(byte(rng)) | uint32_t(byte(rng)) << 8 | uint32_t(byte(rng)) << 16 |
                                  uint32_t(alpha(rng)) << 24;
            canvas->setPixel(x, y, Colour::fromRgba8(rgba));
        }
    }
    return canvas;
}

// Four Normal layers, every one with an owner so that it is drawn from its proxy: an opaque
// base, a 50 % layer, a masked layer and the active top layer.
struct Scene {
    // Each of the four elements is constructed on its own and so gets its own owner. The render
    // stack below points into these canvases, so they must stay alive as long as it is drawn.
    std::vector<TestLayer> layers = std::vector<TestLayer>(4);
    RenderStack stack;
    FrameView view;
    // Kept in the scene because a live stroke refers to its canvas by address and is drawn after
    // the function that set it has returned.
    TiledCanvas stroke{kCanvasW, kCanvasH, kTile, uint8_t(0)};

    Scene() {
        // With a fixed seed each Scene in a run holds the same picture, whatever ran before it.
        std::mt19937 rng(4321);
        layers[0].pixels = randomCanvas(rng, 255);
        layers[1].pixels = randomCanvas(rng, 0);
        layers[2].pixels = randomCanvas(rng, 0);
        layers[2].mask = std::make_unique<TiledCanvas>(kCanvasW, kCanvasH, kTile, uint8_t(0));
        for (int y = 0; y < kCanvasH; ++y) {
            for (int x = 0; x < kCanvasW; ++x) {
                // The ramp wraps at 256: x = 60, y = 10 gives 330, which the mask cuts to 74.
                // Neighbouring pixels differ, so a mask that is shifted or stale changes the
                // frame.
                const uint32_t g = uint32_t((x * 5 + y * 3) & 0xff);
                layers[2].mask->setPixel(x, y, Colour::fromRgba8(0xff000000u | g | g << 8 | g << 16));
            }
        }
        layers[3].pixels = randomCanvas(rng, 0);
        stack.width = kCanvasW;
        stack.height = kCanvasH;
        stack.tileSize = kTile;
        // Runs after all canvases and the mask exist, since it takes their raw addresses. A canvas
        // replaced later would leave its entry pointing at freed memory.
        for (TestLayer& l : layers) {
            RenderLayer info;
            info.identity = l.owner.get();
            info.owner = l.owner;
            info.pixels = l.pixels.get();
            info.mask = l.mask.get();
            // Just layer 2 has a mask, so it is the one entry where switching the mask off changes
            // anything.
            info.maskEnabled = l.mask != nullptr;
            stack.layers.push_back(info);
        }
        stack.layers[1].opacity = 0.5f;
        stack.layers[2].opacity = 0.8f;
        // The stroke covers 60 by 40 canvas pixels and is translucent, so the layers beneath it
        // still show through and an error in them stays visible.
        for (int y = 20; y < 60; ++y)
            for (int x = 30; x < 90; ++x)
                stroke.setPixel(x, y, Colour{0.2f, 0.1f, 0.6f, 0.7f});
        // The fractional origin puts the canvas edges between target pixels, where a difference in
        // blending or rounding would show. Layer 3 is active, so layers 0 to 2 make up the
        // underlay.
        view = viewAt(0.6f, 40.5f, 30.25f);
        view.activeLayer = 3;
    }

    // The scale is applied to a canvas point first and the origin added after it: x = 100 at zoom
    // 0.6 lands at 60 + 40.5 = 100.5. The active layer is not set here, so callers set it on the
    // result.
    static FrameView viewAt(float zoom, float originX, float originY) {
        FrameView v;
        v.viewProjection.ortho(0, kViewW, kViewH, 0, -1, 1);
        v.viewProjection.translate(originX, originY);
        v.viewProjection.scale(zoom, zoom);
        v.viewportWidth = kViewW;
        v.viewportHeight = kViewH;
        v.visibleRect = {0, 0, kCanvasW, kCanvasH};
        v.paperColour = {1.0f, 1.0f, 1.0f, 1.0f};
        return v;
    }
};

void setUpRenderer(CanvasRenderer& renderer) {
    renderer.initialise();
    // A clock that never moves: every proxy is built in the frame that wants it, however
    // slowly a loaded machine builds it, so each frame compared draws the same proxies.
    renderer.setProxyClock([] { return int64_t(1000); });
    renderer.setFilterMode(1); // smooth: a zoomed-out frame draws the proxies
    WorkspaceSettings& ws = renderer.workspace();
    ws.background = 0; // the chequered leather: every pixel of it tells
    // Shadow and outline start switched on so that turning off the one and recolouring the other
    // are real changes.
    ws.shadow = true;
    ws.outline = true;
}

// One change of what the frame shows, made between two frames.
void applyChange(const QString& change, Scene& s, CanvasRenderer& renderer) {
    // Each branch alters the scene or the renderer and draws nothing. The names must match those
    // in the test's data rows letter for letter.
    RenderStack& stack = s.stack;
    FrameView& view = s.view;
    if (change == "pixel in the active layer") {
        s.layers[3].pixels->setPixel(100, 70, Colour{1, 0, 0, 1});
    } else if (change == "pixel in a lower layer") {
        s.layers[1].pixels->setPixel(100, 70, Colour{1, 0, 0, 1});
    } else if (change == "pixel in a lower layer's mask") {
        // The mask held (500 + 210) & 255 = 198 at this pixel, so writing white does change it.
        s.layers[2].mask->setPixel(100, 70, Colour{1, 1, 1, 1});
    } else if (change == "lower layer cleared") {
        s.layers[1].pixels->clear();
    } else if (change == "lower layer's opacity") {
        stack.layers[1].opacity = 0.3f;
    } else if (change == "lower layer hidden") {
        // This is the opaque base. Without it the paper shows through the layers above, so an
        // image kept by mistake would look clearly different.
        stack.layers[0].effectivelyVisible = false;
    } else if (change == "lower layer's mask off") {
        stack.layers[2].maskEnabled = false;
    } else if (change == "lower layers swapped") {
        // The same entries in another order: each keeps its identity, pixels and opacity. Whatever
        // recognises the underlay therefore has to compare the order too.
        std::swap(stack.layers[0], stack.layers[1]);
    } else if (change == "lower layer removed") {
        stack.layers.erase(stack.layers.begin() + 1);
        // The entries above the removed one move down by one, so the layer that was active at 3 is
        // now at 2 and stays the active one.
        view.activeLayer = 2;
    } else if (change == "another layer at the same address") {
        // Identity, pixels and all other values stay equal. The owner alone tells the new layer
        // from the old one, as when a freed address is used again.
        stack.layers[1].owner = std::make_shared<int>(1);
    } else if (change == "active layer one down") {
        // Layer 2 now belongs to the part drawn on top, so the image of layers 0 to 2 holds one
        // layer too many.
        view.activeLayer = 2;
    } else if (change == "view panned") {
        // A pan of exactly 7 pixels keeps the fraction of the origin. The fresh view has lost the
        // active layer, so it is set again.
        view = Scene::viewAt(0.6f, 47.5f, 30.25f);
        view.activeLayer = 3;
    } else if (change == "view zoomed") {
        view = Scene::viewAt(0.55f, 40.5f, 30.25f);
        view.activeLayer = 3;
    } else if (change == "visible rectangle") {
        // Half the canvas width, so the rectangle ends at x = 100 and the right half of the canvas
        // falls outside it.
        view.visibleRect = {0, 0, kCanvasW / 2, kCanvasH};
    } else if (change == "viewport size") {
        // The projection is still the one for 320 pixels, so the same picture is squeezed into 300
        // and none of the kept pixels fits any more.
        view.viewportWidth = kViewW - 20;
    } else if (change == "paper colour") {
        view.paperColour = {0.9f, 0.8f, 0.7f, 1.0f};
    } else if (change == "workspace kind") {
        renderer.workspace().background = 3;
    } else if (change == "workspace colour") {
        // The kind goes from 0 to 1 together with one colour channel, so this row changes two
        // settings at once.
        renderer.workspace().background = 1;
        renderer.workspace().plain[1] = 0.4f;
    } else if (change == "shadow off") {
        renderer.workspace().shadow = false;
    } else if (change == "outline colour") {
        renderer.workspace().outlineColour = Colour{1, 0, 0, 1};
    } else if (change == "nearest filter") {
        renderer.setFilterMode(0);
    } else if (change == "pane origin") {
        // The view moves inside the target while the matrix stays the same, so the origin has to
        // be compared separately from the view.
        renderer.setPaneViewport(30, 20);
    } else if (change == "partial frame") {
        // The rectangle of 60 by 50 pixels is smaller than what the first frame drew, so the image
        // kept from that frame covers it.
        renderer.setPaneScissor(true, 100, 80, 60, 50);
    } else if (change == "stroke on the active layer") {
        LiveStroke stroke;
        stroke.canvas = &s.stroke;
        stroke.targetLayer = 3;
        renderer.setLiveStroke(stroke);
    } else if (change == "stroke on a lower layer") {
        LiveStroke stroke;
        stroke.canvas = &s.stroke;
        // Layer 0 is part of the underlay, so the stroke would have to appear inside the image and
        // beneath the layers above it.
        stroke.targetLayer = 0;
        renderer.setLiveStroke(stroke);
    } else if (change == "lower layer moved") {
        renderer.setLiveLayerMove(0, 6.0f, -4.0f, false);
    } else if (change == "active layer moved") {
        renderer.setLiveLayerMove(3, 6.0f, -4.0f, false);
    } else {
        // A name that matches no branch fails here. Otherwise a misspelt row would run as if
        // nothing had changed and could pass.
        QVERIFY2(change == "nothing", qPrintable(change));
    }
}

// Compares the whole target, alpha included and without tolerance. Both images must have the same
// size, which holds because each pair is read from one target.
int differingPixels(const QImage& a, const QImage& b) {
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y);
    return differing;
}

} // namespace

class TestRenderUnderlay : public QObject {
    Q_OBJECT

private slots:
    void frameMatchesOneDrawnWithoutTheUnderlay_data() {
        QTest::addColumn<float>("zoom");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("use"); // UnderlayUse of the frame after the change
        const int built = int(UnderlayUse::Built), reused = int(UnderlayUse::Reused),
                  none = int(UnderlayUse::None);
        // Zoomed out the layers are drawn from their proxies.
        const float out = 0.6f;
        // These changes touch just what is drawn over the image, such as the active layer and the
        // outline, or narrow the frame to a part of it. The kept image must therefore be taken as
        // it is.
        QTest::newRow("nothing") << out << "nothing" << reused;
        QTest::newRow("pixel in the active layer") << out << "pixel in the active layer" << reused;
        QTest::newRow("stroke on the active layer") << out << "stroke on the active layer" << reused;
        QTest::newRow("active layer moved") << out << "active layer moved" << reused;
        QTest::newRow("outline colour") << out << "outline colour" << reused;
        QTest::newRow("partial frame") << out << "partial frame" << reused;
        // From here on the change alters the pixels under the active layer or the way they are
        // placed, so the old image is wrong and a new one has to be built in the same frame.
        QTest::newRow("pixel in a lower layer") << out << "pixel in a lower layer" << built;
        QTest::newRow("pixel in a lower layer's mask") << out << "pixel in a lower layer's mask" << built;
        QTest::newRow("lower layer cleared") << out << "lower layer cleared" << built;
        QTest::newRow("lower layer's opacity") << out << "lower layer's opacity" << built;
        QTest::newRow("lower layer hidden") << out << "lower layer hidden" << built;
        QTest::newRow("lower layer's mask off") << out << "lower layer's mask off" << built;
        QTest::newRow("lower layers swapped") << out << "lower layers swapped" << built;
        QTest::newRow("lower layer removed") << out << "lower layer removed" << built;
        QTest::newRow("another layer at the same address")
            << out << "another layer at the same address" << built;
        QTest::newRow("active layer one down") << out << "active layer one down" << built;
        QTest::newRow("view panned") << out << "view panned" << built;
        QTest::newRow("view zoomed") << out << "view zoomed" << built;
        QTest::newRow("viewport size") << out << "viewport size" << built;
        QTest::newRow("visible rectangle") << out << "visible rectangle" << built;
        QTest::newRow("paper colour") << out << "paper colour" << built;
        QTest::newRow("workspace kind") << out << "workspace kind" << built;
        QTest::newRow("workspace colour") << out << "workspace colour" << built;
        QTest::newRow("shadow off") << out << "shadow off" << built;
        QTest::newRow("pane origin") << out << "pane origin" << built;
        QTest::newRow("nearest filter: tiles") << out << "nearest filter" << built;
        // While a lower layer carries a live stroke or a live move, the frame must do without an
        // image altogether, neither taking the old one nor building another.
        QTest::newRow("stroke on a lower layer") << out << "stroke on a lower layer" << none;
        QTest::newRow("lower layer moved") << out << "lower layer moved" << none;
        // At zoom 1 and above they are drawn from their tiles.
        const float in = 1.3f;
        QTest::newRow("tiles: nothing") << in << "nothing" << reused;
        QTest::newRow("tiles: pixel in the active layer") << in << "pixel in the active layer" << reused;
        QTest::newRow("tiles: stroke on the active layer") << in << "stroke on the active layer" << reused;
        QTest::newRow("tiles: partial frame") << in << "partial frame" << reused;
        QTest::newRow("tiles: pixel in a lower layer") << in << "pixel in a lower layer" << built;
        QTest::newRow("tiles: pixel in a lower layer's mask")
            << in << "pixel in a lower layer's mask" << built;
        QTest::newRow("tiles: lower layer cleared") << in << "lower layer cleared" << built;
        QTest::newRow("tiles: lower layer's opacity") << in << "lower layer's opacity" << built;
        QTest::newRow("tiles: lower layer's mask off") << in << "lower layer's mask off" << built;
        QTest::newRow("tiles: lower layers swapped") << in << "lower layers swapped" << built;
        QTest::newRow("tiles: visible rectangle") << in << "visible rectangle" << built;
        QTest::newRow("tiles: nearest filter") << in << "nearest filter" << built;
        QTest::newRow("tiles: stroke on a lower layer") << in << "stroke on a lower layer" << none;
    }
    void frameMatchesOneDrawnWithoutTheUnderlay() {
        QFETCH(float, zoom);
        QFETCH(QString, change);
        QFETCH(int, use);
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        setUpRenderer(renderer);
        Scene scene;
        // Replaces the scene's own view by one at the row's zoom. viewAt leaves the active layer
        // unset, and without it there would be no underlay to test.
        scene.view = Scene::viewAt(zoom, 40.5f, 30.25f);
        scene.view.activeLayer = 3;
        RenderTarget target(kTargetW, kTargetH);
        // Magenta marks what the renderer leaves alone. Each frame starts from the same clear, so
        // nothing left over from the previous frame can hide a missing draw.
        target.clear(1, 0, 1, 1);
        renderer.render(scene.stack, scene.view);
        QCOMPARE(renderer.lastFrameRoad(), FrameRoad::Direct);
        // The first frame must build the image. Otherwise there would be nothing to reuse or to
        // outdate, and the second frame would prove nothing.
        QCOMPARE(renderer.lastFrameUnderlay(), UnderlayUse::Built);

        applyChange(change, scene, renderer);
        target.clear(1, 0, 1, 1);
        renderer.render(scene.stack, scene.view);
        QCOMPARE(renderer.lastFrameRoad(), FrameRoad::Direct);
        QCOMPARE(int(renderer.lastFrameUnderlay()), use);
        const QImage kept = target.read();

        // The same renderer draws the reference, because part of the changes, such as the stroke,
        // the scissor and the pane origin, live in the renderer and not in the scene.
        renderer.setUnderlayCache(false);
        target.clear(1, 0, 1, 1);
        renderer.render(scene.stack, scene.view);
        QCOMPARE(renderer.lastFrameUnderlay(), UnderlayUse::None);
        const QImage drawn = target.read();
        QCOMPARE(differingPixels(kept, drawn), 0);
        // The frame drew something: not the clear colour in the middle of the canvas.
        QVERIFY(drawn.pixel(kTargetW / 2 - 40, kTargetH - 1 - 100) != qRgba(255, 0, 255, 255) ||
                change == "partial frame");
        renderer.releaseGlResources();
    }

    void targetFormats_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("kept");
        QTest::newRow("RGBA8") << int(GL_RGBA8) << true;
        QTest::newRow("RGB8: no alpha") << int(GL_RGB8) << true;
        QTest::newRow("RGBA16F: other bytes") << int(GL_RGBA16F) << false;
        QTest::newRow("sRGB") << int(GL_SRGB8_ALPHA8) << false;
    }
    void targetFormats() {
        // The image is RGBA8: it is kept only for targets that store the same colour bytes.
        QFETCH(int, format);
        QFETCH(bool, kept);
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        setUpRenderer(renderer);
        Scene scene;
        RenderTarget target(kTargetW, kTargetH, GLenum(format));
        QImage frames[3];
        // Pass 0 builds the image, pass 1 takes it and pass 2 draws without it as the reference.
        for (int pass = 0; pass < 3; ++pass) {
            renderer.setUnderlayCache(pass < 2);
            target.clear(1, 0, 1, 1);
            renderer.render(scene.stack, scene.view);
            // The reference pass and a format that is not kept both give None, whatever else
            // holds. For RGBA8 the three passes give Built, Reused, None; for RGBA16F they give
            // None three times.
            const UnderlayUse expected = pass == 2 || !kept ? UnderlayUse::None
                                         : pass == 0        ? UnderlayUse::Built
                                                            : UnderlayUse::Reused;
            QCOMPARE(renderer.lastFrameUnderlay(), expected);
            frames[pass] = target.read();
        }
        QCOMPARE(differingPixels(frames[0], frames[2]), 0);
        QCOMPARE(differingPixels(frames[1], frames[2]), 0);
        renderer.releaseGlResources();
    }

    void partialFramesBuildNoUnderlayOfTheirOwn() {
        // A stroke's frames draw in changing rectangles: an image kept from one would hold
        // only that rectangle, so they take the whole frame's image or draw as before.
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        setUpRenderer(renderer);
        Scene scene;
        RenderTarget target(kTargetW, kTargetH);
        target.clear(1, 0, 1, 1);
        // The first scissored frame has no earlier rectangle to agree with and the next one uses
        // another rectangle, so neither may build an image.
        renderer.setPaneScissor(true, 100, 80, 60, 50);
        renderer.render(scene.stack, scene.view);
        QCOMPARE(renderer.lastFrameUnderlay(), UnderlayUse::None);
        renderer.setPaneScissor(true, 120, 90, 60, 50);
        renderer.render(scene.stack, scene.view);
        QCOMPARE(renderer.lastFrameUnderlay(), UnderlayUse::None);
        // The same rectangle twice is a pane's scissor: kept, and taken while it holds.
        renderer.render(scene.stack, scene.view);
        QCOMPARE(renderer.lastFrameUnderlay(), UnderlayUse::Built);
        renderer.render(scene.stack, scene.view);
        QCOMPARE(renderer.lastFrameUnderlay(), UnderlayUse::Reused);
        // The kept image starts at x = 120 and this rectangle at 110, so its ten left columns are
        // not in the image and it cannot be used.
        renderer.setPaneScissor(true, 110, 90, 60, 50); // reaches out of what is kept
        renderer.render(scene.stack, scene.view);
        QCOMPARE(renderer.lastFrameUnderlay(), UnderlayUse::None);
        renderer.releaseGlResources();
    }

    void twoSplitsKeepAnImageEach() {
        // An adjustment's dialog makes its own layer the active one and the OK takes it away
        // again: the image of each split is kept, and a third split replaces the one used
        // longest ago.
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        // A second renderer draws the references, so the images kept in the first one and their
        // order of use are not disturbed between the steps.
        CanvasRenderer renderer, reference;
        setUpRenderer(renderer);
        setUpRenderer(reference);
        reference.setUnderlayCache(false);
        Scene scene;
        RenderTarget target(kTargetW, kTargetH);
        const UnderlayUse B = UnderlayUse::Built, R = UnderlayUse::Reused;
        // Two images fit. After 3, 2, 3, 2 both are held and 3 is the older, so split 1 replaces
        // it. Split 3 then replaces 2, split 1 is still there, and the last 2 has to be built
        // again in place of 3.
        const std::pair<int, UnderlayUse> steps[] = {{3, B}, {2, B}, {3, R}, {2, R},
                                                     {1, B}, {3, B}, {1, R}, {2, B}};
        // The split is the index of the active layer: the layers below it go into the image and
        // the rest is drawn over it.
        for (const auto& [split, use] : steps) {
            scene.view.activeLayer = split;
            target.clear(1, 0, 1, 1);
            renderer.render(scene.stack, scene.view);
            QCOMPARE(renderer.lastFrameUnderlay(), use);
            const QImage kept = target.read();
            target.clear(1, 0, 1, 1);
            reference.render(scene.stack, scene.view);
            QCOMPARE(differingPixels(kept, target.read()), 0);
        }
        renderer.releaseGlResources();
        reference.releaseGlResources();
    }

    void noUnderlayWithoutALayerUnderTheActiveOne_data() {
        QTest::addColumn<int>("active");
        QTest::addColumn<bool>("hideBelow");
        // Three ways to have nothing for the image: no index below 0, no split at all with -1, and
        // a split at 3 whose lower layers are all hidden.
        QTest::newRow("bottom layer active") << 0 << false;
        QTest::newRow("no active layer") << -1 << false;
        QTest::newRow("every layer below hidden") << 3 << true;
    }
    void noUnderlayWithoutALayerUnderTheActiveOne() {
        QFETCH(int, active);
        QFETCH(bool, hideBelow);
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        setUpRenderer(renderer);
        Scene scene;
        scene.view.activeLayer = active;
        if (hideBelow) {
            // Hides layers 0 to 2 and leaves the active layer showing, so the frame still has a
            // layer to draw.
            for (int i = 0; i < 3; ++i)
                scene.stack.layers[size_t(i)].effectivelyVisible = false;
        }
        RenderTarget target(kTargetW, kTargetH);
        target.clear(1, 0, 1, 1);
        renderer.render(scene.stack, scene.view);
        QCOMPARE(renderer.lastFrameUnderlay(), UnderlayUse::None);
        renderer.releaseGlResources();
    }
};

QTEST_MAIN(TestRenderUnderlay)
#include "test_render_underlay.moc"
