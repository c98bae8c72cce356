// The composite road against the CPU compositing: every blend mode per pixel against
// compositePixel, and stacks with groups, clipping, masks and blend-if against the CPU
// point sampler and flattener.
//
// Tolerances. The GPU keeps the layer and accumulation textures in half floats (11
// significant bits; llvmpipe rounds toward zero), and a layer's straight colour is its
// premultiplied texel, already scaled by the layer's opacity, divided by its alpha: up to two
// half-float steps (2^-10 of the value) from the 8-bit input. Where a mode divides by a
// small difference (Color Dodge at s = 254/255, Hard Overlay, Vivid Light) that step moves
// the result by far more than 1/255. The blend-mode table therefore accepts the GPU result
// when it lies within 1/255 of compositePixel at the test's inputs or at inputs moved by up
// to two half-float steps, which also settles the side of a hard threshold at a tie.
// Whole stacks are read back as 8-bit and must lie within 1/255 of the CPU point sampler,
// which rounds once per pixel as the GPU does; the flattener rounds to 8 bits after every
// layer and group buffer, so the GPU may be as far from it as the point sampler is, plus one.
#include "render/canvas_renderer.h"
#include "render/render_stack_of.h"

#include "core/compositing.h"
#include "document/layers/group_flatten.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "render_test_support.h"

#include <QTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

using namespace vesk;
using vesk::test::GlTestContext;
using vesk::test::MessageLog;
using vesk::test::readComposite;
using vesk::test::RenderTarget;
using vesk::test::viewOf;

namespace {

constexpr int kTile = 16;

// The colour channels moved by one half-float step (relative), the rounding the GPU's
// half-float textures may apply to them (llvmpipe truncates toward zero).
Colour shifted(Colour c, float steps) {
    const float f = 1.0f + steps / 2048.0f;
    return Colour{c.r * f, c.g * f, c.b * f, c.a};
}

uint32_t rgba(int r, int g, int b, int a) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

// Sources and backdrops with channels on both sides of the thresholds the modes test
// (0, 0.25, 0.5, 1) and alphas from opaque to nearly transparent.
const uint32_t kSources[] = {
    rgba(0, 64, 255, 255),   rgba(1, 63, 254, 255),    rgba(127, 128, 191, 255), rgba(129, 126, 192, 200),
    rgba(255, 0, 130, 255),  rgba(254, 2, 125, 128),   rgba(64, 190, 32, 255),   rgba(200, 100, 50, 64),
    rgba(12, 250, 140, 255), rgba(255, 255, 255, 255), rgba(0, 0, 0, 255),       rgba(120, 140, 160, 6),
};
const uint32_t kBackdrops[] = {
    rgba(255, 128, 0, 255),   rgba(254, 127, 1, 255), rgba(63, 64, 65, 255),   rgba(0, 255, 128, 255),
    rgba(128, 129, 250, 255), rgba(190, 30, 90, 128), rgba(40, 200, 220, 255), rgba(90, 60, 30, 0),
    rgba(255, 255, 255, 255), rgba(0, 0, 0, 255),     rgba(10, 240, 30, 40),
};
constexpr int kSourceCount = int(std::size(kSources));
constexpr int kBackdropCount = int(std::size(kBackdrops));

void paintRandom(TiledCanvas& canvas, std::mt19937& rng, int width, int height, int minAlpha) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> alpha(minAlpha, 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            canvas.setPixel(x, y, Colour::fromRgba8(rgba(byte(rng), byte(rng), byte(rng), alpha(rng))));
}

void paintMask(Layer& layer, const std::function<float(int, int)>& grey, int width, int height) {
    layer.ensureMask();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float g = grey(x, y);
            layer.mask->setPixel(x, y, Colour{g, g, g, 1.0f});
        }
}

} // namespace

class TestGpuCompositing : public QObject {
    Q_OBJECT

private slots:
    // One table: every mode at three opacities over a grid of (source, backdrop) pairs.
    void everyBlendModeMatchesCompositePixel_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<float>("hueBlend");
        for (int m = 0; m < kBlendModeCount; ++m)
            QTest::newRow(blendModeName(m)) << m << 0.0f;
        QTest::newRow("Normal with hue blending 0.6") << 0 << 0.6f;
        QTest::newRow("Normal with hue blending 1") << 0 << 1.0f;
    }
    void everyBlendModeMatchesCompositePixel() {
        QFETCH(int, mode);
        QFETCH(float, hueBlend);
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        const int W = kSourceCount;
        const int H = kBackdropCount;
        LayerStack stack(W, H, kTile, 0);
        LayerPtr under = stack.addLayer("backdrop");
        LayerPtr over = stack.addLayer("source");
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                under->pixels->setPixel(x, y, Colour::fromRgba8(kBackdrops[y]));
                over->pixels->setPixel(x, y, Colour::fromRgba8(kSources[x]));
            }
        over->blendMode = BlendMode(mode);
        over->hueBlend = hueBlend;

        CanvasRenderer renderer;
        renderer.initialise();
        renderer.workspace().shadow = false;
        RenderTarget target(W, H, GL_RGBA16F);
        const float step = 1.0f;
        renderer.workspace().greyscaleProof = true; // the composite road even for plain Normal
        float worst = 0.0f;
        for (float opacity : {1.0f, 0.55f, 0.2f}) {
            over->opacity = opacity;
            target.bind();
            renderer.render(stack, viewOf(W, H, target.framebuffer(), Colour{0, 0, 0, 0}));
            QCOMPARE(renderer.lastFrameRoad(), FrameRoad::Composite);
            const std::vector<Colour> gpu = readComposite(renderer, W, H);
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x) {
                    const Colour s = Colour::fromRgba8(kSources[x]);
                    const Colour d = Colour::fromRgba8(kBackdrops[y]);
                    const Colour got = gpu[size_t(y) * W + x];
                    // Per channel, the range compositePixel spans over the moved inputs.
                    float lo[7], hi[7];
                    std::fill(std::begin(lo), std::end(lo), 1e9f);
                    std::fill(std::begin(hi), std::end(hi), -1e9f);
                    for (float ds : {0.0f, -step, step, -2 * step, 2 * step})
                        for (float dd : {0.0f, -step, step, -2 * step, 2 * step}) {
                            const Colour w = compositePixel(BlendMode(mode), shifted(s, ds), shifted(d, dd),
                                                            opacity, hueBlend, 0.04f);
                            const float v[7] = {w.r * w.a, w.g * w.a, w.b * w.a, w.a, w.r, w.g, w.b};
                            for (int c = 0; c < 7; ++c) {
                                lo[c] = std::min(lo[c], v[c]);
                                hi[c] = std::max(hi[c], v[c]);
                            }
                        }
                    const bool straight = lo[3] >= 0.05f && got.a > 0.0f;
                    const float g[7] = {got.r,
                                        got.g,
                                        got.b,
                                        got.a,
                                        straight ? got.r / got.a : 0.0f,
                                        straight ? got.g / got.a : 0.0f,
                                        straight ? got.b / got.a : 0.0f};
                    float best = 0.0f;
                    for (int c = 0; c < (straight ? 7 : 4); ++c)
                        best = std::max({best, lo[c] - g[c], g[c] - hi[c]});
                    if (best > 1.0f / 255.0f) {
                        const Colour want = compositePixel(BlendMode(mode), s, d, opacity, hueBlend, 0.04f);
                        QFAIL(
                            qPrintable(QStringLiteral("opacity %1, source %2, backdrop %3: GPU (%4 %5 %6 %7) "
                                                      "premultiplied, CPU (%8 %9 %10 %11)")
                                           .arg(opacity)
                                           .arg(kSources[x], 8, 16, QChar('0'))
                                           .arg(kBackdrops[y], 8, 16, QChar('0'))
                                           .arg(got.r)
                                           .arg(got.g)
                                           .arg(got.b)
                                           .arg(got.a)
                                           .arg(want.r)
                                           .arg(want.g)
                                           .arg(want.b)
                                           .arg(want.a)));
                    }
                }
            }
        }
        qInfo("largest difference %.3f/255", double(worst * 255.0f));
        renderer.releaseGlResources();
    }

    // Stacks with groups, clipping, masks and blend-if, read back as 8-bit, against the CPU.
    void stacksMatchTheCpu_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("pass-through group") << 0;
        QTest::newRow("isolated group") << 1;
        QTest::newRow("clipping groups") << 2;
        QTest::newRow("nine nested isolated groups") << 3;
        QTest::newRow("masks black, white and 128") << 4;
        QTest::newRow("blend-if ranges and custom channels") << 5;
        QTest::newRow("clipped groups") << 6;
    }
    void stacksMatchTheCpu() {
        QFETCH(int, kind);
        constexpr int W = 40;
        constexpr int H = 36;
        std::mt19937 rng(1234 + kind);
        LayerStack stack(W, H, kTile, 0);
        LayerPtr base = stack.addLayer("base");
        paintRandom(*base->pixels, rng, W, H, 255);
        auto add = [&](const char* name, BlendMode mode, float opacity, int minAlpha) {
            LayerPtr l = stack.addLayer(name);
            paintRandom(*l->pixels, rng, W, H, minAlpha);
            l->blendMode = mode;
            l->opacity = opacity;
            return l;
        };
        bool expectDeepWarning = false;
        switch (kind) {
        case 0:
        case 1: {
            add("a", BlendMode::Multiply, 0.8f, 0);
            add("b", BlendMode::Screen, 1.0f, 100);
            add("c", BlendMode::Overlay, 0.6f, 0);
            const int folder = stack.groupLayers(2, 2, "group");
            if (kind == 1) {
                stack.layerAt(folder)->passThrough = false;
                stack.layerAt(folder)->opacity = 0.7f;
                stack.layerAt(folder)->blendMode = BlendMode::HardLight;
            }
            add("top", BlendMode::Normal, 0.5f, 0);
            break;
        }
        case 2: {
            // A base at 50 % with two clipped Multiply layers, an opaque Normal base with a
            // clipped Screen layer, and a clipped layer above a hidden base.
            add("half base", BlendMode::Normal, 0.5f, 0);
            add("clip 1", BlendMode::Multiply, 1.0f, 0)->clipped = true;
            add("clip 2", BlendMode::Multiply, 0.7f, 0)->clipped = true;
            LayerPtr plain = add("plain base", BlendMode::Normal, 1.0f, 0);
            add("clip 3", BlendMode::Screen, 0.9f, 0)->clipped = true;
            LayerPtr hiddenClip = add("hidden clip", BlendMode::Normal, 1.0f, 0);
            hiddenClip->clipped = true;
            hiddenClip->visible = false;
            add("darken base", BlendMode::Darken, 0.8f, 0);
            add("clip 4", BlendMode::Normal, 1.0f, 0)->clipped = true;
            LayerPtr hidden = add("hidden base", BlendMode::Normal, 1.0f, 0);
            hidden->visible = false;
            add("clip over hidden", BlendMode::Normal, 0.6f, 0)->clipped = true;
            break;
        }
        case 3: {
            // Nine nested isolated groups; the innermost runs pass-through with a warning,
            // which a Normal folder at full opacity shows the same.
            for (int n = 0; n < 9; ++n)
                add("inner", n % 2 ? BlendMode::Multiply : BlendMode::Normal, 0.9f, 0);
            for (int n = 8; n >= 0; --n) {
                // Group layers n + 1 .. the last one (everything above the base so far).
                const int first = 1 + n;
                const int folder = stack.groupLayers(first, stack.count() - first, "level");
                Layer& f = *stack.layerAt(folder);
                f.passThrough = false;
                if (n < 8) {
                    f.opacity = 0.95f;
                    f.blendMode = n % 3 == 0 ? BlendMode::Screen : BlendMode::Normal;
                }
            }
            expectDeepWarning = true;
            break;
        }
        case 4: {
            LayerPtr black = add("black mask", BlendMode::Normal, 1.0f, 0);
            paintMask(
                *black, [](int, int) { return 0.0f; }, W, H);
            LayerPtr white = add("white mask", BlendMode::Multiply, 1.0f, 0);
            paintMask(
                *white, [](int, int) { return 1.0f; }, W, H);
            LayerPtr grey = add("grey mask", BlendMode::Normal, 0.9f, 0);
            paintMask(
                *grey, [](int, int) { return 128.0f / 255.0f; }, W, H);
            LayerPtr inGroup = add("in group", BlendMode::Screen, 1.0f, 0);
            const int folder = stack.groupLayers(stack.count() - 1, 1, "masked group");
            Layer& f = *stack.layerAt(folder);
            // A folder mask: black, 128 and white bands, and no tile in the last one.
            f.ensureMask();
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < 32; ++x) {
                    const float g = x < 10 ? 0.0f : (x < 20 ? 128.0f / 255.0f : 1.0f);
                    f.mask->setPixel(x, y, Colour{g, g, g, 1.0f});
                }
            QVERIFY(stack.isIsolatedGroup(folder));
            break;
        }
        case 5: {
            LayerPtr a = add("grey range", BlendMode::Normal, 1.0f, 0);
            a->blendIf.thisLayer[BlendIfData::Grey] = {0, 50, 200, 255};
            LayerPtr b = add("under red", BlendMode::Multiply, 0.8f, 0);
            b->blendIf.underlying[BlendIfData::Red] = {30, 90, 160, 230};
            LayerPtr c = add("custom", BlendMode::Screen, 1.0f, 0);
            CustomBlendIfChannel red;
            red.name = QStringLiteral("red");
            red.target = Colour{1, 0, 0, 1};
            red.thisLayer = {0, 120, 255, 255};
            c->blendIf.custom.push_back(red);
            CustomBlendIfChannel teal;
            teal.target = Colour{0, 0.5f, 0.5f, 1};
            teal.underlying = {0, 0, 100, 200};
            c->blendIf.custom.push_back(teal);
            // Black limits at 0 keep pure black: a black-and-white layer under the
            // this-layer range {0, 0, 128, 255}.
            LayerPtr bw = stack.addLayer("black and white");
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    bw->pixels->setPixel(x, y, (x + y) % 2 ? Colour{0, 0, 0, 1} : Colour{1, 1, 1, 1});
            bw->blendIf.thisLayer[BlendIfData::Grey] = {0, 0, 128, 255};
            add("group member", BlendMode::Normal, 1.0f, 0);
            const int folder = stack.groupLayers(stack.count() - 1, 1, "blend-if group");
            stack.layerAt(folder)->blendIf.underlying[BlendIfData::Blue] = {20, 60, 255, 255};
            break;
        }
        case 6: {
            // A group clipped to a base of uneven alpha, with a clipping run of its own inside;
            // a Multiply group clipped to a base with an enabled mask; a group clipped to a
            // base at 60 %, which shows at that strength; a clipped group above a hidden base,
            // which nothing clips.
            add("alpha base", BlendMode::Normal, 1.0f, 0);
            add("inner base", BlendMode::Screen, 0.8f, 0);
            add("inner clip", BlendMode::Normal, 1.0f, 0)->clipped = true;
            int folder = stack.groupLayers(stack.count() - 2, 2, "clipped group");
            stack.layerAt(folder)->clipped = true;
            LayerPtr masked = add("masked base", BlendMode::Normal, 1.0f, 60);
            paintMask(
                *masked, [](int x, int) { return x < 20 ? 1.0f : 0.3f; }, W, H);
            add("in multiply group", BlendMode::Normal, 1.0f, 0);
            folder = stack.groupLayers(stack.count() - 1, 1, "multiply group");
            stack.layerAt(folder)->clipped = true;
            stack.layerAt(folder)->blendMode = BlendMode::Multiply;
            stack.layerAt(folder)->passThrough = false;
            add("translucent base", BlendMode::Normal, 0.6f, 0);
            add("in translucent", BlendMode::Normal, 1.0f, 0);
            folder = stack.groupLayers(stack.count() - 1, 1, "group over translucent");
            stack.layerAt(folder)->clipped = true;
            add("hidden base", BlendMode::Normal, 1.0f, 0)->visible = false;
            add("unclipped member", BlendMode::Normal, 0.7f, 0);
            folder = stack.groupLayers(stack.count() - 1, 1, "group over hidden");
            stack.layerAt(folder)->clipped = true;
            break;
        }
        }

        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        MessageLog log;
        CanvasRenderer renderer;
        renderer.initialise();
        renderer.workspace().shadow = false;
        RenderTarget target(W, H, GL_RGBA16F);
        target.bind();
        const Colour white{1, 1, 1, 1};
        renderer.render(stack, viewOf(W, H, target.framebuffer(), white));
        QCOMPARE(renderer.lastFrameRoad(), FrameRoad::Composite);
        const QImage image = target.read();
        const PixelBytes flat = groupflat::flattenRegion(stack, W, H, -1, white, 1);
        // The flattener rounds after every layer and group, the sampler once: the GPU may be
        // as far from the flattener as the sampler is, plus one step.
        int worstSampler = 0;
        int worstFlat = 0;
        int worstCpu = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const QRgb got = image.pixel(x, y);
                const uint32_t p = stack.sampleMergedAt(x, y, true, white, nullptr).toRgba8();
                uint8_t want[4];
                std::memcpy(want, &p, 4);
                const uint8_t* f = &flat[(size_t(y) * W + x) * 4];
                const uint8_t g[4] = {uint8_t(qRed(got)), uint8_t(qGreen(got)), uint8_t(qBlue(got)),
                                      uint8_t(qAlpha(got))};
                auto diff = [](const uint8_t* a, const uint8_t* b) {
                    int d = 0;
                    for (int c = 0; c < 4; ++c)
                        d = std::max(d, std::abs(int(a[c]) - int(b[c])));
                    return d;
                };
                const int toSampler = diff(g, want);
                const int toFlat = diff(g, f);
                const int cpu = diff(want, f);
                worstSampler = std::max(worstSampler, toSampler);
                worstFlat = std::max(worstFlat, toFlat);
                worstCpu = std::max(worstCpu, cpu);
                if (toSampler > 1 || toFlat > std::max(1, cpu + 1))
                    QFAIL(qPrintable(
                        QStringLiteral("pixel %1,%2: GPU %3 from the sampler, %4 from the flattener "
                                       "(the two CPU paths %5 apart)")
                            .arg(x)
                            .arg(y)
                            .arg(toSampler)
                            .arg(toFlat)
                            .arg(cpu)));
            }
        }
        qInfo("GPU to point sampler %d/255, to flattener %d/255; sampler to flattener %d/255", worstSampler,
              worstFlat, worstCpu);
        QCOMPARE(log.anyWarningContains(QStringLiteral("isolated group nesting deeper than 8")),
                 expectDeepWarning);
        if (expectDeepWarning) {
            int count = 0;
            for (const QString& w : log.warnings)
                count += w.contains(QStringLiteral("nesting deeper")) ? 1 : 0;
            QCOMPARE(count, 1); // once per frame
            QCOMPARE(renderer.groupLevelCount(), 8);
        }
        renderer.releaseGlResources();
    }

    // The GPU's own rules where the CPU point compositing takes folders differently: an
    // isolated group is the clip base of the clipped layer directly above it.
    void fixedCompositeCopiesDrawAsTheGeneralProgram_data() {
        QTest::addColumn<int>("mode");
        for (int m = 0; m < kBlendModeCount; ++m)
            QTest::newRow(blendModeName(m)) << m;
    }
    void fixedCompositeCopiesDrawAsTheGeneralProgram() {
        // The composite program's copies with the blend mode, hue blend, blend-if, mask and
        // clip built in must leave exactly the accumulation the general program leaves. The
        // mode under test runs plain, clipped onto a base, under blend-if, with hue blending
        // (Normal) and as the folder of an isolated group with a mask.
        QFETCH(int, mode);
        constexpr int W = 40;
        constexpr int H = 36;
        std::mt19937 rng(77 + mode);
        LayerStack stack(W, H, kTile, 0);
        LayerPtr base = stack.addLayer("base");
        paintRandom(*base->pixels, rng, W, H, 255);
        auto add = [&](const char* name, BlendMode m, float opacity, int minAlpha) {
            LayerPtr l = stack.addLayer(name);
            paintRandom(*l->pixels, rng, W, H, minAlpha);
            l->blendMode = m;
            l->opacity = opacity;
            return l;
        };
        const BlendMode m = BlendMode(mode);
        add("plain", m, 0.8f, 0);
        add("clipped", m, 0.9f, 0)->clipped = true;
        LayerPtr ranged = add("blend-if", m, 1.0f, 0);
        ranged->blendIf.thisLayer[BlendIfData::Grey] = {0, 50, 200, 255};
        ranged->blendIf.underlying[BlendIfData::Green] = {10, 80, 180, 240};
        CustomBlendIfChannel teal;
        teal.target = Colour{0, 0.5f, 0.5f, 1};
        teal.underlying = {0, 0, 100, 200};
        ranged->blendIf.custom.push_back(teal);
        add("hue blend", BlendMode::Normal, 0.7f, 0)->hueBlend = 0.8f;
        add("in group", BlendMode::Screen, 1.0f, 0);
        const int folder = stack.groupLayers(stack.count() - 1, 1, "masked group");
        Layer& f = *stack.layerAt(folder);
        f.passThrough = false;
        f.blendMode = m;
        f.opacity = 0.85f;
        paintMask(
            f, [](int x, int y) { return float((x * 13 + y * 7) % 256) / 255.0f; }, W, H);
        QVERIFY(stack.isIsolatedGroup(folder));

        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        renderer.workspace().shadow = false;
        RenderTarget target(W, H, GL_RGBA16F);
        std::vector<Colour> results[2];
        for (int pass = 0; pass < 2; ++pass) {
            renderer.setFixedCompositePrograms(pass == 0);
            target.bind();
            renderer.render(stack, viewOf(W, H, target.framebuffer(), Colour{1, 1, 1, 1}));
            QCOMPARE(renderer.lastFrameRoad(), FrameRoad::Composite);
            results[pass] = readComposite(renderer, W, H);
        }
        // Plain, clipped, blend-if and folder passes of the mode, the hue blend, the group
        // member: each a copy of its own (Normal ones share theirs).
        QVERIFY(renderer.compositeVariantCount() >= 4);
        for (size_t i = 0; i < results[0].size(); ++i) {
            const Colour& a = results[0][i];
            const Colour& b = results[1][i];
            if (a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2): %3 %4 %5 %6, general %7 %8 %9 %10")
                                     .arg(int(i) % W)
                                     .arg(int(i) / W)
                                     .arg(a.r)
                                     .arg(a.g)
                                     .arg(a.b)
                                     .arg(a.a)
                                     .arg(b.r)
                                     .arg(b.g)
                                     .arg(b.b)
                                     .arg(b.a)));
        }
        renderer.releaseGlResources();
    }

    void clippedFolderClipsToTheBaseBelowIt() {
        // A base whose next layer is not an ordinary unclipped one keeps its clip-base copy:
        // here a group follows whose folder is clipped, and the group shows only where the
        // base has alpha (the left half).
        constexpr int W = 32;
        constexpr int H = 8;
        LayerStack stack(W, H, kTile, 0);
        LayerPtr base = stack.addLayer("base");
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W / 2; ++x)
                base->pixels->setPixel(x, y, Colour{1, 0, 0, 1});
        LayerPtr blue = stack.addLayer("blue");
        blue->pixels->fill(Colour{0, 0, 1, 1}, false);
        const int folder = stack.groupLayers(stack.count() - 1, 1, "clipped group");
        stack.layerAt(folder)->clipped = true;
        QVERIFY(stack.isIsolatedGroup(folder));
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        renderer.workspace().shadow = false;
        RenderTarget target(W, H, GL_RGBA16F);
        target.bind();
        renderer.render(stack, viewOf(W, H, target.framebuffer(), Colour{1, 1, 1, 1}));
        QCOMPARE(renderer.lastFrameRoad(), FrameRoad::Composite);
        const QImage image = target.read();
        for (int y : {0, H - 1}) {
            QCOMPARE(image.pixel(3, y), qRgba(0, 0, 255, 255));
            QCOMPARE(image.pixel(W - 3, y), qRgba(255, 255, 255, 255));
        }
        renderer.releaseGlResources();
    }

    void closedGroupIsTheClipBaseAbove() {
        constexpr int W = 8;
        constexpr int H = 4;
        LayerStack stack(W, H, kTile, 0);
        LayerPtr inner = stack.addLayer("inner");
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < H; ++y)
                inner->pixels->setPixel(x, y, Colour{1, 0, 0, 1});
        const int folder = stack.groupLayers(0, 1, "group");
        stack.layerAt(folder)->passThrough = false;
        LayerPtr clipped = stack.addLayer("clipped");
        clipped->pixels->fill(Colour{0, 0, 1, 1}, false);
        clipped->clipped = true;
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        RenderTarget target(W, H, GL_RGBA16F);
        target.bind();
        renderer.render(stack, viewOf(W, H, target.framebuffer(), Colour{0, 0, 0, 0}));
        const std::vector<Colour> gpu = readComposite(renderer, W, H);
        QVERIFY(std::fabs(gpu[0].b - 1.0f) < 1e-3f && gpu[0].r < 1e-3f); // blue where the group is
        QVERIFY(gpu[6].a < 1e-3f);                                       // nothing where it is not
        renderer.releaseGlResources();
    }

    // A layer texel with alpha 0.001 or less never changes the accumulation, and One Coat
    // over an opaque backdrop leaves it as it was.
    void faintTexelsAndOneCoatLeaveTheBackdrop() {
        constexpr int W = 4;
        constexpr int H = 2;
        LayerStack stack(W, H, kTile, 0);
        LayerPtr under = stack.addLayer("under");
        under->pixels->fill(Colour::fromRgba8(rgba(40, 120, 200, 255)), false);
        LayerPtr over = stack.addLayer("over");
        over->pixels->fill(Colour::fromRgba8(rgba(250, 10, 10, 200)), false);
        over->blendMode = BlendMode::OneCoat;
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        CanvasRenderer renderer;
        renderer.initialise();
        RenderTarget target(W, H, GL_RGBA16F);
        target.bind();
        renderer.render(stack, viewOf(W, H, target.framebuffer(), Colour{0, 0, 0, 0}));
        std::vector<Colour> gpu = readComposite(renderer, W, H);
        QVERIFY(std::fabs(gpu[0].r - 40.0f / 255.0f) < 2e-3f &&
                std::fabs(gpu[0].b - 200.0f / 255.0f) < 2e-3f);
        over->blendMode = BlendMode::Difference;
        over->opacity = 0.0009f / (200.0f / 255.0f);
        renderer.render(stack, viewOf(W, H, target.framebuffer(), Colour{0, 0, 0, 0}));
        gpu = readComposite(renderer, W, H);
        QVERIFY(std::fabs(gpu[0].r - 40.0f / 255.0f) < 2e-3f &&
                std::fabs(gpu[0].g - 120.0f / 255.0f) < 2e-3f);
        renderer.releaseGlResources();
    }
};

QTEST_MAIN(TestGpuCompositing)
#include "test_gpu_compositing.moc"
