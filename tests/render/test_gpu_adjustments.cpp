// The adjustment layer pass against the CPU engine: every kind over a grid of colours, masks,
// transparency, clipping and isolated groups against the flattener, Selective Colour+ with
// more than eight entries, and the 3-D table's uploads.
//
// Tolerance. The pass reads the accumulation as half floats, so its input differs from the
// 8-bit colour by up to 2^-11 of the value; where a kind is steep (a threshold, a posterise
// step) that moves the result by more than 1/255. Such inputs are left out: a colour counts
// only where the CPU result moves by at most 0.004 when a channel moves by 0.001 (a slope
// of 4 at most). Over the
// rest the GPU must lie within 1/255 of applyBakedAdjustment.
#include "render/canvas_renderer.h"
#include "render/render_stack_of.h"

#include "core/compositing.h"
#include "document/layers/baked_adjustment.h"
#include "document/layers/group_flatten.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "render_test_support.h"

#include <QTest>

#include <cmath>
#include <random>

using namespace vesk;
using vesk::test::GlTestContext;
using vesk::test::readComposite;
using vesk::test::RenderTarget;
using vesk::test::viewOf;

namespace {

// With tiles of 16, a 48 by 40 canvas is three tiles wide and two and a half high, so the bottom
// row of tiles is only partly covered.
constexpr int kTile = 16;
constexpr int W = 48;
constexpr int H = 40;
constexpr float kTolerance = 1.0f / 255.0f;

// A repeatable opaque noise colour. The generator is seeded from the position alone, so the same
// arguments give the same colour on each call; the tests fill layers with it and later call it
// again for the expected value instead of keeping a copy. Pixel (3, 2) has seed 2003, and seeds do
// not collide while x stays below 1000.
Colour inputAt(int x, int y) {
    std::mt19937 rng(uint32_t(y * 1000 + x));
    std::uniform_int_distribution<int> byte(0, 255);
    const int r = byte(rng), g = byte(rng), b = byte(rng);
    return Colour::fromRgba8(uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | 0xFF000000u);
}

// Builds an n * n * n table with red running fastest and blue slowest, three values per node; n =
// 9 gives 729 nodes. The output red comes from the input blue and the other way round, so a mix-up
// of the axes changes the colours. n must be at least 2, because the coordinates divide by n - 1.
std::shared_ptr<Lut3D> gradeLut(int n) {
    auto lut = std::make_shared<Lut3D>();
    lut->size = n;
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                // Spreads the nodes evenly from 0 to 1 with both ends included: for n = 9, index 4
                // lies at 0.5.
                const float fr = float(r) / float(n - 1), fg = float(g) / float(n - 1),
                            fb = float(b) / float(n - 1);
                lut->data.insert(lut->data.end(), {fb * 0.9f + 0.05f, std::sqrt(fg), fr * fr});
            }
    return lut;
}

// An entry with fixed tolerances and strength, so that callers vary only the key colour, the
// shifts and the lab switch. The enabled flag keeps its default.
SelColourPlusEntry shiftEntry(Colour key, float hue, float sat, float light, bool lab) {
    SelColourPlusEntry e;
    e.key = key;
    e.tolHue = 70.0f;
    e.tolSat = 0.6f;
    e.tolVal = 0.6f;
    e.hueShift = hue;
    e.satShift = sat;
    e.lightShift = light;
    e.strength = 0.8f;
    e.lab = lab;
    return e;
}

// Settings for one kind of adjustment, chosen away from neutral so that a pass which does nothing
// would not match. A kind without a case comes back with its type set and its settings at their
// defaults.
AdjustmentData record(int kind) {
    AdjustmentData d;
    d.type = AdjustmentType(kind);
    switch (d.type) {
    case AdjustmentType::Levels:
        d.levels = {0.1f, 0.85f, 1.4f, 0.05f, 0.95f};
        break;
    case AdjustmentType::Curves:
        // Per-channel curves are switched on but only green gets points of its own, so the
        // untouched red and blue curves are exercised beside it.
        d.curves.master = {{0.0f, 0.05f}, {0.35f, 0.5f}, {1.0f, 0.9f}};
        d.curves.perChannel = true;
        d.curves.green = {{0.0f, 0.1f}, {0.6f, 0.4f}, {1.0f, 1.0f}};
        break;
    case AdjustmentType::BrightnessContrast:
        d.brightnessContrast = {0.15f, 0.3f, false};
        break;
    case AdjustmentType::Invert:
        d.invert.labB = true;
        d.invert.swapAB = true;
        break;
    case AdjustmentType::Posterise:
        d.posteriseLevels = 5;
        break;
    case AdjustmentType::HueSaturation:
        // The hue shift lies more than a full turn out: -420 is -360 - 60, so both sides must
        // agree on hues beyond one circle.
        d.hueSaturation = {-420.0f, 35.0f, -15.0f, 0};
        break;
    case AdjustmentType::Vibrance:
        d.vibrance = {70.0f, -20.0f, false};
        break;
    case AdjustmentType::Threshold:
        d.threshold = {0.45f, 0.0f, 0.0f};
        break;
    case AdjustmentType::ColourBalance:
        d.colourBalance = {25.0f, -30.0f, 15.0f, 40.0f, -20.0f, true};
        break;
    case AdjustmentType::OldSelectiveColour:
        // Three of the ranges are set and the others stay at their defaults, with positive and
        // negative amounts mixed.
        d.selectiveColour.ranges[0] = {30.0f, -10.0f, 20.0f, 10.0f};
        d.selectiveColour.ranges[4] = {-20.0f, 25.0f, 0.0f, 0.0f};
        d.selectiveColour.ranges[7] = {5.0f, 10.0f, -15.0f, -5.0f};
        d.selectiveColour.absolute = true;
        break;
    case AdjustmentType::SelectiveColourPlus:
        // One entry has lab off and the other has it on, so both branches run within a single
        // adjustment.
        d.selColourPlus = {shiftEntry(Colour{0.9f, 0.3f, 0.2f, 1.0f}, 30.0f, 20.0f, -10.0f, false),
                           shiftEntry(Colour{0.2f, 0.4f, 0.9f, 1.0f}, -40.0f, -30.0f, 15.0f, true)};
        break;
    case AdjustmentType::ColourLookup:
        d.colourLookup = {gradeLut(9), 0.8f};
        break;
    case AdjustmentType::GradientMap:
        // The stops are unevenly spaced, and the middle one has an alpha of 0.8 to bring stop
        // transparency into the comparison.
        d.gradientMap.stops = {GradientStop{0.0f, Colour{0.1f, 0.05f, 0.3f, 1.0f}, 0.35f},
                               GradientStop{0.6f, Colour{0.9f, 0.4f, 0.2f, 0.8f}, 0.5f},
                               GradientStop{1.0f, Colour{1.0f, 0.95f, 0.7f, 1.0f}, 0.5f}};
        d.gradientMap.dither = true;
        break;
    default:
        break;
    }
    return d;
}

// Whether the CPU result at c is steady under a small move of the input.
bool steady(const BakedAdjustment& b, Colour c, int x, int y) {
    // The unmoved result is the reference for six probes: each of the three colour channels moved
    // down and up, one at a time. The pixel position stays the same throughout, so only the colour
    // can cause a difference.
    const Colour at = applyBakedAdjustment(b, c, true, x, y);
    for (float d : {-0.001f, 0.001f}) {
        for (int ch = 0; ch < 3; ++ch) {
            Colour m = c;
            (&m.r)[ch] = std::clamp((&m.r)[ch] + d, 0.0f, 1.0f);
            // The clamp keeps probes within 0 to 1; for a channel already at 1.0 the upward probe
            // is the colour itself and only the downward one tells anything. At a posterise step
            // the output jumps by far more than 0.004, and the input is rejected.
            const Colour o = applyBakedAdjustment(b, m, true, x, y);
            if (std::fabs(o.r - at.r) > 0.004f || std::fabs(o.g - at.g) > 0.004f ||
                std::fabs(o.b - at.b) > 0.004f)
                return false;
        }
    }
    return true;
}

// The smallest stack that exercises an adjustment: a fully opaque noise layer with the adjustment
// directly above it. The two layer pointers stay available so that a test can change the mask,
// pixels or settings after construction and before a render.
struct Scene {
    LayerStack stack{W, H, kTile, 0};
    LayerPtr base;
    LayerPtr adjustment;
    explicit Scene(const AdjustmentData& data) {
        base = stack.addLayer("base");
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                base->pixels->setPixel(x, y, inputAt(x, y));
        // The layer is created by type first, then its whole record is replaced, so the test's
        // settings take the place of those it was created with.
        adjustment = stack.addAdjustmentLayer(data.type, "adjust");
        adjustment->adjustment = data;
    }
};

// Renders one frame over a transparent background and returns the composite, one colour per pixel
// in rows of W. The colours are premultiplied, which compare() relies on. The context must be
// current and the renderer initialised; the target lives only for this call, while the renderer is
// the caller's and keeps its state between frames.
std::vector<Colour> renderStack(CanvasRenderer& renderer, const LayerStack& stack) {
    RenderTarget target(W, H, GL_RGBA16F);
    target.bind();
    renderer.render(stack, viewOf(W, H, target.framebuffer(), Colour{0, 0, 0, 0}));
    return readComposite(renderer, W, H);
}

// The outcome of one compare() call. With no pixels compared, worst is 0 just as for a perfect
// match, so compared is what tells the two apart.
struct Comparison {
    float worst = 0.0f; // the largest difference of the premultiplied channels
    int compared = 0;
    QString where;
    QString report() const { return QStringLiteral("%1/255 %2").arg(worst * 255.0f).arg(where); }
};

// The GPU result against cpu over the pixels keep accepts.
Comparison compare(const std::vector<Colour>& gpu, const std::function<Colour(int, int)>& cpu,
                   const std::function<bool(int, int)>& keep) {
    Comparison out;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Rejected pixels are skipped before cpu is called and do not count towards compared.
            if (!keep(x, y))
                continue;
            ++out.compared;
            // The CPU colour has straight alpha and the GPU colour is premultiplied, so the CPU
            // channels are multiplied by alpha before the difference is taken: a red of 0.9 at
            // alpha 0.8 is compared as 0.72. Alpha itself is compared directly.
            const Colour want = cpu(x, y);
            const Colour got = gpu[size_t(y) * W + x];
            const float d = std::max({std::fabs(got.r - want.r * want.a), std::fabs(got.g - want.g * want.a),
                                      std::fabs(got.b - want.b * want.a), std::fabs(got.a - want.a)});
            // Of several equally large differences the first in row order is reported. The message
            // prints the GPU colour premultiplied and the CPU colour straight, so at partial alpha
            // the printed numbers differ even where the two agree.
            if (d > out.worst) {
                out.worst = d;
                out.where = QStringLiteral("at (%1, %2): GPU (%3 %4 %5 %6), CPU (%7 %8 %9 %10)")
                                .arg(x)
                                .arg(y)
                                .arg(got.r)
                                .arg(got.g)
                                .arg(got.b)
                                .arg(got.a)
                                .arg(want.r)
                                .arg(want.g)
                                .arg(want.b)
                                .arg(want.a);
            }
        }
    return out;
}

// Against applyBakedAdjustment on the input grid; with steadyOnly, off the steps only.
Comparison againstEngine(const std::vector<Colour>& gpu, const BakedAdjustment& baked, bool steadyOnly) {
    // The expected value is computed from inputAt() alone, so this fits only a scene whose
    // adjustment covers the untouched, opaque noise layer without a mask. Other scenes pass their
    // own expectation to compare().
    return compare(
        gpu, [&](int x, int y) { return applyBakedAdjustment(baked, inputAt(x, y), true, x, y); },
        [&](int x, int y) { return !steadyOnly || steady(baked, inputAt(x, y), x, y); });
}

} // namespace

// Each test creates its own context and then its own renderer, turns the shadow off before the
// first frame, and releases the renderer's GL resources at the end, while the context still
// exists.
class TestGpuAdjustments : public QObject {
    Q_OBJECT

private slots:
    // Rows 1 to 13 are AdjustmentType values and go straight to record(). The numbers from 100 up
    // are not types but mark variants, which the test turns into a record with some fields
    // changed. A further type needs both a higher bound here and a case in record().
    void everyKindMatchesTheEngine_data() {
        QTest::addColumn<int>("kind");
        for (int k = 1; k <= 13; ++k)
            QTest::newRow(adjustmentTypeName(AdjustmentType(k))) << k;
        QTest::newRow("Colour Lookup without a table") << 100;
        QTest::newRow("Gradient Map, Rec. 601, reversed") << 101;
        QTest::newRow("Hue/Saturation in Lab") << 102;
    }
    void everyKindMatchesTheEngine() {
        QFETCH(int, kind);
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        AdjustmentData data;
        // Only the table is removed and the amount stays at 0.8, so the pass and the engine must
        // agree on what a lookup without a table gives.
        if (kind == 100) {
            data = record(int(AdjustmentType::ColourLookup));
            data.colourLookup.lut.reset();
        } else if (kind == 101) {
            data = record(int(AdjustmentType::GradientMap));
            // Takes the settings record() leaves alone: the other luma choice and the reversed
            // direction, this time with dither off.
            data.gradientMap.luma = 1;
            data.gradientMap.reverse = true;
            data.gradientMap.dither = false;
        } else if (kind == 102) {
            data = record(int(AdjustmentType::HueSaturation));
            // The last field is 1 here and 0 in record(), so the two rows cover both modes.
            data.hueSaturation = {75.0f, -40.0f, 20.0f, 1};
        } else {
            data = record(kind);
        }
        Scene scene(data);
        CanvasRenderer renderer;
        renderer.initialise();
        renderer.workspace().shadow = false;
        const std::vector<Colour> gpu = renderStack(renderer, scene.stack);
        // Pins the road the frame took, so that a match below is known to come from the composite
        // pass.
        QCOMPARE(renderer.lastFrameRoad(), FrameRoad::Composite);
        const Comparison c = againstEngine(gpu, compileAdjustment(data), true);
        // More than 960 of the 1920 pixels must be steady. Without this floor, a kind that is
        // steep nearly everywhere could pass on a handful of pixels, or on none.
        QVERIFY2(c.compared > W * H / 2, qPrintable(QStringLiteral("only %1 steady inputs").arg(c.compared)));
        QVERIFY2(c.worst <= kTolerance, qPrintable(c.report()));
        renderer.releaseGlResources();
    }

    // The mask limits the adjustment (black: unchanged), and transparency stays transparent.
    void maskAndTransparency() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        Scene scene(record(int(AdjustmentType::Invert)));
        scene.adjustment->ensureMask();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Columns 0 to 23 are black and 24 to 47 white. The edge at 24 falls in the middle
                // of a tile, so a single tile holds both masked and unmasked pixels.
                const float g = x < W / 2 ? 0.0f : 1.0f;
                scene.adjustment->mask->setPixel(x, y, Colour{g, g, g, 1.0f});
            }
        scene.adjustment->maskEnabled = true;
        // The last eight rows, 32 to 39, are cleared after Scene has filled them. They run under
        // both halves of the mask, so transparency is tested with and without the adjustment
        // acting.
        for (int y = H - 8; y < H; ++y)
            for (int x = 0; x < W; ++x)
                scene.base->pixels->setPixel(x, y, Colour{});
        CanvasRenderer renderer;
        renderer.initialise();
        renderer.workspace().shadow = false;
        const std::vector<Colour> gpu = renderStack(renderer, scene.stack);
        const BakedAdjustment baked = compileAdjustment(scene.adjustment->adjustment);
        // No input is left out here: every pixel has to match, including those at the mask's edge.
        const Comparison c = compare(
            gpu,
            [&](int x, int y) {
                if (y >= H - 8)
                    return Colour{};
                return x < W / 2 ? inputAt(x, y) : applyBakedAdjustment(baked, inputAt(x, y), true, x, y);
            },
            [](int, int) { return true; });
        QVERIFY2(c.worst <= kTolerance, qPrintable(c.report()));
        // QCOMPARE compares floats relative to their size, so against 0 it accepts only 0. The
        // tolerance above would let a faint alpha of 1/255 through.
        QCOMPARE(gpu[size_t(H - 1) * W + 3].a, 0.0f);
        renderer.releaseGlResources();
    }

    // Clipped adjustments and adjustments inside isolated groups, against the flattener.
    void clippedAndGroupedMatchTheFlattener_data() {
        QTest::addColumn<int>("layout");
        QTest::newRow("clipped over a plain base") << 0;
        QTest::newRow("clipped over a multiply base at 70 %") << 1;
        QTest::newRow("inside an isolated group") << 2;
    }
    void clippedAndGroupedMatchTheFlattener() {
        QFETCH(int, layout);
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        LayerStack stack(W, H, kTile, 0);
        LayerPtr under = stack.addLayer("under");
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                under->pixels->setPixel(x, y, inputAt(x, y));
        LayerPtr base = stack.addLayer("base");
        // The base covers only columns 6 to 29 and rows 4 to 35, so the adjustment above it also
        // meets places where the base is transparent and under shows through. Swapping the
        // arguments gives colours different from those of under, except where x equals y.
        for (int y = 4; y < H - 4; ++y)
            for (int x = 6; x < W / 2 + 6; ++x)
                base->pixels->setPixel(x, y, inputAt(y, x));
        if (layout == 1) {
            base->blendMode = BlendMode::Multiply;
            base->opacity = 0.7f;
        }
        LayerPtr adjust = stack.addAdjustmentLayer(AdjustmentType::ColourBalance, "balance");
        adjust->adjustment = record(int(AdjustmentType::ColourBalance));
        // A partial opacity makes both sides mix the adjusted colour with the original one instead
        // of replacing it.
        adjust->opacity = 0.8f;
        if (layout == 2) {
            // This layer lies above the adjustment inside the group, so the adjustment must leave
            // it unchanged. It overlaps the base in columns 24 to 29.
            LayerPtr top = stack.addLayer("top");
            for (int y = 0; y < H; ++y)
                for (int x = W / 2; x < W; ++x)
                    top->pixels->setPixel(x, y, inputAt(x + 7, y));
            // Puts base, balance and top into the group and leaves under outside. The returned
            // index is used from here on, since grouping changes the positions in the stack.
            const int folder = stack.groupLayers(1, 3, "group");
            // With pass-through off, the group is composed on its own first, so the adjustment
            // sees base but not under. The opacity and blend mode then apply once to the finished
            // group.
            stack.layerAt(folder)->passThrough = false;
            stack.layerAt(folder)->opacity = 0.6f;
            stack.layerAt(folder)->blendMode = BlendMode::Screen;
        } else {
            // Clipping ties the adjustment to base, so under must keep its colours wherever base
            // is transparent.
            adjust->clipped = true;
        }
        CanvasRenderer renderer;
        renderer.initialise();
        renderer.workspace().shadow = false;
        const std::vector<Colour> gpu = renderStack(renderer, stack);
        const PixelBytes flat = groupflat::flattenRegion(stack, W, H, -1, Colour{}, 1);
        // The flattener rounds to 8 bits after every layer and group: one step more.
        const Comparison c = compare(
            gpu,
            [&](int x, int y) {
                // Four bytes per pixel in rows of W: pixel (2, 1) starts at (48 + 2) * 4 = 200.
                // The values go in as straight alpha, as compare() expects from the CPU side.
                const uint8_t* p = &flat[(size_t(y) * W + x) * 4];
                return Colour{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
            },
            [](int, int) { return true; });
        QVERIFY2(c.worst <= 2.0f * kTolerance, qPrintable(c.report()));
        renderer.releaseGlResources();
    }

    // Every active entry takes part, however many a file holds: nine here, the last one
    // alone touching greens.
    void nineSelectiveColourPlusEntries() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        AdjustmentData data;
        data.type = AdjustmentType::SelectiveColourPlus;
        // Eight entries share one red key and alternate between lab off and on, so the order in
        // which they are applied runs through both branches.
        for (int i = 0; i < 8; ++i)
            data.selColourPlus.push_back(
                shiftEntry(Colour{0.9f, 0.2f, 0.2f, 1.0f}, 3.0f, 2.0f, -1.0f, i % 2));
        data.selColourPlus.push_back(shiftEntry(Colour{0.2f, 0.9f, 0.3f, 1.0f}, 40.0f, -30.0f, 10.0f, false));
        // Two kinds of idle entry sit in the middle of the list, one disabled and one with no
        // strength. Passing over them must not drop or displace the entries behind them.
        data.selColourPlus[2].enabled = false;
        data.selColourPlus[4].strength = 0.0f;
        Scene scene(data);
        CanvasRenderer renderer;
        renderer.initialise();
        renderer.workspace().shadow = false;
        const std::vector<Colour> gpu = renderStack(renderer, scene.stack);
        // Unsteady inputs are left out, since nine entries with limited tolerances can make the
        // result steep at their borders.
        const Comparison c = againstEngine(gpu, compileAdjustment(data), true);
        QVERIFY2(c.worst <= kTolerance, qPrintable(c.report()));
        renderer.releaseGlResources();
    }

    // The 3-D table goes up once per table object and size, not once per frame.
    void lookupTableUploads() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        Scene scene(record(int(AdjustmentType::ColourLookup)));
        CanvasRenderer renderer;
        renderer.initialise();
        renderer.workspace().shadow = false;
        // The first frame uploads the table and the second must reuse it, so the count stays at 1.
        // The counter runs over the renderer's lifetime, which is why the later checks expect
        // running totals.
        renderStack(renderer, scene.stack);
        renderStack(renderer, scene.stack);
        QCOMPARE(renderer.lookup3dUploadCount(), 1);
        scene.adjustment->adjustment.colourLookup.amount = 0.3f; // same table: no upload
        renderStack(renderer, scene.stack);
        QCOMPARE(renderer.lookup3dUploadCount(), 1);
        // The new table has the same size and the same values as the old one, so the extra upload
        // shows that the object counts and not its content. It is built before the old one is let
        // go, so the two cannot share an address.
        scene.adjustment->adjustment.colourLookup.lut = gradeLut(9); // a new table of the same size
        renderStack(renderer, scene.stack);
        QCOMPARE(renderer.lookup3dUploadCount(), 2);
        scene.adjustment->adjustment.colourLookup.lut = gradeLut(4);
        // Going from 9 to 4 nodes per axis changes the size of the texture as well, so this
        // frame's pixels are kept to show that the smaller table is sampled correctly.
        const std::vector<Colour> gpu = renderStack(renderer, scene.stack);
        QCOMPARE(renderer.lookup3dUploadCount(), 3);
        // The record is compiled from the layer, not from the original settings, because the table
        // and the amount, now 0.3, have changed since. All 1920 pixels count, since steadyOnly is
        // false.
        const Comparison c = againstEngine(gpu, compileAdjustment(scene.adjustment->adjustment), false);
        QVERIFY2(c.worst <= kTolerance, qPrintable(c.report()));
        renderer.releaseGlResources();
    }
};

QTEST_MAIN(TestGpuAdjustments)
#include "test_gpu_adjustments.moc"
