// Frames of a real layer stack against the CPU flattener.
#include "render/canvas_renderer.h"
#include "render/render_stack_of.h"

#include "document/layers/group_flatten.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "render_test_support.h"

#include <QTest>

#include <cstring>
#include <random>

using namespace vesk;
using vesk::test::GlTestContext;
using vesk::test::RenderTarget;

namespace {

// The canvas covers pixels 16 to 215 across and 16 to 185 down, so the 256 by 224 view holds all
// of it with a margin on every side.
constexpr int kViewW = 256;
constexpr int kViewH = 224;
constexpr int kOrigin = 16;
constexpr int kW = 200;
constexpr int kH = 170;
// Tiles of 64 do not divide the canvas evenly: the fourth column is 8 pixels wide and the third
// row 42 high, so cut-off edge tiles are drawn too.
constexpr int kTile = 64;

// Red goes in the low byte and alpha in the high one. A step above 1 leaves the pixels in between
// unpainted, and a minAlpha of 255 makes each painted pixel opaque.
void paintRandom(TiledCanvas& canvas, std::mt19937& rng, int minAlpha, int step) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> alpha(minAlpha, 255);
    for (int y = 0; y < kH; y += step)
        for (int x = 0; x < kW; x += step)
            canvas.setPixel(x, y,
                            Colour::fromRgba8(uint32_t(byte(rng)) | uint32_t(byte(rng)) << 8 |
                                              uint32_t(byte(rng)) << 16 | uint32_t(alpha(rng)) << 24));
}

// Normal layers with opacity and masks (one with a mask tile missing, one with its mask
// turned off), a visible pass-through group and a hidden group.
std::unique_ptr<LayerStack> makeStack() {
    // The fixed seed gives the same pixels on each call within one build, so all rows of a test
    // compare the same picture.
    std::mt19937 rng(99);
    auto stack = std::make_unique<LayerStack>(kW, kH, kTile, uint8_t(0));
    LayerPtr base = stack->addLayer("base");
    paintRandom(*base->pixels, rng, 255, 1);
    LayerPtr half = stack->addLayer("half");
    paintRandom(*half->pixels, rng, 0, 1);
    half->opacity = 0.5f;
    LayerPtr masked = stack->addLayer("masked");
    paintRandom(*masked->pixels, rng, 0, 1);
    masked->opacity = 0.75f;
    masked->ensureMask();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (!(x >= 64 && x < 128 && y < 64)) {
                // The grey ramp wraps at 256: x = 10, y = 20 gives 110, a mask value of about
                // 0.43. The skipped rectangle is exactly the second tile of the first row.
                const float g = float((x * 5 + y * 3) % 256) / 255.0f;
                masked->mask->setPixel(x, y, Colour{g, g, g, 1.0f});
            }
    LayerPtr maskOff = stack->addLayer("mask off");
    paintRandom(*maskOff->pixels, rng, 0, 3);
    maskOff->ensureMask();
    // A black mask would hide the whole layer, so a renderer that ignored maskEnabled would differ
    // clearly from the CPU result.
    maskOff->mask->fill(Colour{0, 0, 0, 1}, false);
    maskOff->maskEnabled = false;
    // A pass-through group of two layers.
    LayerPtr inner1 = stack->addLayer("inner 1");
    paintRandom(*inner1->pixels, rng, 0, 2);
    LayerPtr inner2 = stack->addLayer("inner 2");
    paintRandom(*inner2->pixels, rng, 0, 1);
    inner2->opacity = 0.3f;
    // Layers 0 to 3 are already in the stack, so index 4 is "inner 1" and the count of 2 takes in
    // "inner 2" as well.
    stack->groupLayers(4, 2, "group");
    // A hidden group: nothing of it shows.
    LayerPtr hiddenInner = stack->addLayer("hidden inner");
    paintRandom(*hiddenInner->pixels, rng, 255, 1);
    // The layer just added is the topmost, hence count() - 1. The folder's index is taken from the
    // return value, because grouping changes the positions.
    const int folder = stack->groupLayers(stack->count() - 1, 1, "hidden group");
    stack->layerAt(folder)->visible = false;
    return stack;
}

FrameView view(const RenderTarget& target) {
    FrameView v;
    // Top is 0 and bottom is kViewH, so y runs downwards as in the canvas. With no scaling, one
    // canvas pixel covers exactly one target pixel and can be compared without resampling.
    v.viewProjection.ortho(0, kViewW, kViewH, 0, -1, 1);
    v.viewProjection.translate(kOrigin, kOrigin);
    v.viewportWidth = kViewW;
    v.viewportHeight = kViewH;
    v.visibleRect = {0, 0, kW, kH};
    // The paper must be the same white that the CPU references blend on to, or each translucent
    // spot would differ.
    v.paperColour = {1, 1, 1, 1};
    v.targetFramebuffer = target.framebuffer();
    return v;
}

} // namespace

class TestRenderLayerStack : public QObject {
    Q_OBJECT

private slots:
    void stackIsDescribedForTheRenderer() {
        auto stack = makeStack();
        const RenderStack r = renderStackOf(*stack);
        QCOMPARE(int(r.layers.size()), stack->count());
        QCOMPARE(r.width, kW);
        QCOMPARE(r.tileSize, kTile);
        // Entries keep the stack's order and hold the layers' own canvases by address, so the
        // stack has to outlive the description.
        for (int i = 0; i < stack->count(); ++i) {
            const Layer& layer = *stack->layerAt(i);
            QCOMPARE(r.layers[size_t(i)].identity, static_cast<const void*>(&layer));
            QCOMPARE(r.layers[size_t(i)].pixels, layer.pixels.get());
            QCOMPARE(r.layers[size_t(i)].effectivelyVisible, stack->isShown(i));
            QCOMPARE(r.layers[size_t(i)].kind, uint8_t(layer.kind));
        }
        const int hidden = stack->count() - 2; // the layer inside the hidden group
        // The layer's own flag stays on while its folder is off. The two checks together show that
        // effectivelyVisible takes the folder into account.
        QVERIFY(stack->layerAt(hidden)->visible);
        QVERIFY(!r.layers[size_t(hidden)].effectivelyVisible);
    }

    // Two CPU references: the point sampler rounds once per pixel, like a float target; the
    // flattener writes 8-bit pixels after every layer, like an 8-bit framebuffer, though
    // with straight instead of premultiplied bytes, so the two roundings drift apart by a
    // step more than either does from the exact result. Six layers into an 8-bit target
    // drift up to 3/255 from the exact composite, in a few pixels; the composite road's
    // half-float accumulation does not.
    void normalStackMatchesTheCpu_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("flattener");
        QTest::addColumn<int>("tolerance");
        QTest::addColumn<int>("percentAtTolerance");
        // A limit of 100 percent lets any number of pixels reach the tolerance. A limit of 1
        // percent allows 340 of the 34000 canvas pixels.
        QTest::newRow("half-float target, point sampler") << int(GL_RGBA16F) << false << 1 << 100;
        QTest::newRow("half-float target, flattener") << int(GL_RGBA16F) << true << 2 << 1;
        QTest::newRow("8-bit target, point sampler") << int(GL_RGBA8) << false << 3 << 1;
        QTest::newRow("8-bit target, flattener") << int(GL_RGBA8) << true << 3 << 1;
    }
    void normalStackMatchesTheCpu() {
        QFETCH(int, format);
        QFETCH(bool, flattener);
        QFETCH(int, tolerance);
        QFETCH(int, percentAtTolerance);
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        auto stack = makeStack();
        const Colour white{1, 1, 1, 1};
        std::vector<uint8_t> cpu(size_t(kW) * kH * 4);
        if (flattener) {
            const PixelBytes flat = groupflat::flattenRegion(*stack, kW, kH, -1, white, 1);
            QCOMPARE(flat.size(), size_t(kW) * kH * 4);
            cpu.assign(flat.begin(), flat.end());
        } else {
            for (int y = 0; y < kH; ++y) {
                for (int x = 0; x < kW; ++x) {
                    // On a little-endian machine the copied bytes lie in the order red, green,
                    // blue, alpha, which is how the comparison below indexes them.
                    const uint32_t p = stack->sampleMergedAt(x, y, true, white, nullptr).toRgba8();
                    std::memcpy(&cpu[(size_t(y) * kW + size_t(x)) * 4], &p, 4);
                }
            }
        }

        CanvasRenderer renderer;
        renderer.initialise();
        renderer.workspace().shadow = false;
        RenderTarget target(kViewW, kViewH, GLenum(format));
        target.bind();
        renderer.render(*stack, view(target));
        // The tolerances are those of the direct road. Without this check a frame that took the
        // composite road could pass and prove nothing about it.
        QCOMPARE(renderer.lastFrameRoad(), FrameRoad::Direct);
        QVERIFY(!renderer.lastFrameNeededComposite());
        const QImage image = target.read();
        int worst = 0;
        int atTolerance = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const QRgb got = image.pixel(kOrigin + x, kOrigin + y);
                const uint8_t* want = &cpu[(size_t(y) * kW + size_t(x)) * 4];
                // The worst of the four channels counts for the pixel, so an error in one channel
                // is not averaged away.
                const int d = std::max({std::abs(qRed(got) - want[0]), std::abs(qGreen(got) - want[1]),
                                        std::abs(qBlue(got) - want[2]), std::abs(qAlpha(got) - want[3])});
                worst = std::max(worst, d);
                atTolerance += d >= tolerance ? 1 : 0;
            }
        }
        qInfo("largest difference %d/255, %d of %d pixels at %d/255", worst, atTolerance, kW * kH, tolerance);
        QVERIFY2(worst <= tolerance, qPrintable(QString::number(worst)));
        // Multiplying both sides avoids a rounded percentage: with a limit of 1, at most 34000 /
        // 100 = 340 pixels may reach the tolerance.
        QVERIFY(atTolerance * 100 <= percentAtTolerance * kW * kH);
        renderer.releaseGlResources();
    }

    void isolatedGroupWantsTheCompositeRoad() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        auto stack = makeStack();
        // Index 4 holds the end marker of the first group, below its layers, so the folder must
        // come out at a higher index.
        const int group = stack->groupFolderOfEndMarker(4);
        QVERIFY(group > 4);
        stack->layerAt(group)->passThrough = false;
        CanvasRenderer renderer;
        renderer.initialise();
        RenderTarget target(kViewW, kViewH);
        target.bind();
        renderer.render(*stack, view(target));
        QVERIFY(renderer.lastFrameNeededComposite());
        QCOMPARE(renderer.lastFrameRoad(), FrameRoad::Composite);
        // The hidden group does not count even when isolated.
        stack->layerAt(group)->passThrough = true;
        // The first group is pass-through again by now, so the topmost folder, which is hidden, is
        // the one isolated group left in the second frame.
        stack->layerAt(stack->count() - 1)->passThrough = false;
        renderer.render(*stack, view(target));
        QVERIFY(!renderer.lastFrameNeededComposite());
        renderer.releaseGlResources();
    }
};

QTEST_MAIN(TestRenderLayerStack)
#include "test_render_layer_stack.moc"
