#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

#include "core/compositing.h"
#include "document/layers/flatten_row_kernels.h"
#include "document/layers/group_flatten.h"
#include "document/layers/stack_scenarios.h"
#include "support/image_compare.h"

using namespace vesk;

// Every allocation of this executable goes through here, so that a test can see how much
// memory one call holds at its peak, on every thread together. Each block carries its size
// in a header ahead of it.
namespace {
std::atomic<bool> countAllocations{false};
std::atomic<int64_t> liveBytes{0};
std::atomic<int64_t> peakLiveBytes{0};
constexpr size_t kHeader = alignof(std::max_align_t);

void* countedAllocation(size_t bytes) {
    auto* block = static_cast<unsigned char*>(std::malloc(bytes + kHeader));
    if (!block)
        throw std::bad_alloc();
    std::memcpy(block, &bytes, sizeof bytes);
    if (countAllocations.load(std::memory_order_relaxed)) {
        const int64_t now = liveBytes.fetch_add(int64_t(bytes)) + int64_t(bytes);
        int64_t seen = peakLiveBytes.load();
        while (now > seen && !peakLiveBytes.compare_exchange_weak(seen, now))
            ;
        block[sizeof bytes] = 1; // counted: its release is subtracted
    } else {
        block[sizeof bytes] = 0;
    }
    return block + kHeader;
}

void countedRelease(void* p) noexcept {
    if (!p)
        return;
    auto* block = static_cast<unsigned char*>(p) - kHeader;
    size_t bytes = 0;
    std::memcpy(&bytes, block, sizeof bytes);
    if (block[sizeof bytes])
        liveBytes.fetch_sub(int64_t(bytes));
    std::free(block);
}
} // namespace

void* operator new(size_t bytes) {
    return countedAllocation(bytes);
}
void* operator new[](size_t bytes) {
    return countedAllocation(bytes);
}
void operator delete(void* p) noexcept {
    countedRelease(p);
}
void operator delete[](void* p) noexcept {
    countedRelease(p);
}
void operator delete(void* p, size_t) noexcept {
    countedRelease(p);
}
void operator delete[](void* p, size_t) noexcept {
    countedRelease(p);
}
// The nothrow forms too (std::stable_sort's buffer uses them): a sanitizer's runtime serves
// any form left unreplaced itself, and its block would then reach the counted delete.
void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
    try {
        return countedAllocation(bytes);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept {
    try {
        return countedAllocation(bytes);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    countedRelease(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    countedRelease(p);
}

namespace {

// Stacks beyond the shared scenarios whose results depend on where a pixel lies on the
// canvas: a dithered gradient map (its noise is hashed from the canvas position), a
// gradient fill layer, and masks on an isolated group and an adjustment inside a clipping
// group, so that an area flatten that placed anything at the wrong canvas position differs.
const std::vector<test::StackScenario>& positionScenarios() {
    static const std::vector<test::StackScenario> scenarios = {
        {"dithered gradient map and gradient fill", true,
         [](LayerStack& s) {
             test::noiseLayer(s, 60);
             FillData fill;
             fill.kind = FillKind::Gradient;
             fill.angle = 30.0f;
             LayerPtr f = s.addFillLayer(fill, "");
             f->refreshFillContent();
             f->opacity = 0.6f;
             f->blendMode = BlendMode::Overlay;
             s.setActiveIndex(s.count() - 1);
             LayerPtr map = s.addAdjustmentLayer(AdjustmentType::GradientMap, "");
             map->adjustment.gradientMap.dither = true;
             map->adjustment.gradientMap.stops = {GradientStop{0.0f, Colour{0.1f, 0.0f, 0.4f, 1.0f}, 0.5f},
                                                  GradientStop{1.0f, Colour{1.0f, 0.8f, 0.2f, 0.7f}, 0.5f}};
             map->ensureMask();
             test::paintMaskRamp(*map->mask, s.width / 4, s.width);
         }},
        {"masked isolated group over a clipping run", false,
         [](LayerStack& s) {
             test::noiseLayer(s, 61);
             LayerPtr base = test::noiseLayer(s, 62, BlendMode::Screen, 0.8f);
             test::noiseLayer(s, 63)->clipped = true;
             s.setActiveIndex(s.count() - 1);
             LayerPtr inv = s.addAdjustmentLayer(AdjustmentType::Invert, "");
             inv->clipped = true;
             const int32_t g = s.groupLayers(1, 3, "");
             s.layers[size_t(g)]->passThrough = false;
             s.layers[size_t(g)]->opacity = 0.7f;
             s.layers[size_t(g)]->ensureMask();
             test::paintMaskRamp(*s.layers[size_t(g)]->mask, 10, s.width - 10);
             (void)base;
         }},
    };
    return scenarios;
}

const test::StackScenario& anyScenario(int index) {
    const auto& shared = test::stackScenarios();
    return index < int(shared.size()) ? shared[size_t(index)] : positionScenarios()[index - shared.size()];
}

// Largest per-channel difference between two images of one size.
int maxChannelDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int i = 0; i < a.width() * 4; ++i)
            worst = std::max(worst, std::abs(int(p[i]) - int(q[i])));
    }
    return worst;
}

} // namespace

class TestGroupFlatten : public QObject {
    Q_OBJECT

private slots:
    void scenarios_data();
    void flattenMatchesPointSampler_data() { scenarios_data(); }
    void flattenMatchesPointSampler();
    void threadsGiveIdenticalBytes_data() { scenarios_data(); }
    void threadsGiveIdenticalBytes();
    void freshResultIsWrittenWhole_data() { scenarios_data(); }
    void freshResultIsWrittenWhole();
    void normalFastPathMatchesCompositePixel_data();
    void normalFastPathMatchesCompositePixel();
    void rowKernelsMatchCompositePixel_data();
    void rowKernelsMatchCompositePixel();
    void rowKernelsMatchReferenceOnRows_data();
    void rowKernelsMatchReferenceOnRows();
    void fullOpacityBackdropsEveryByte_data();
    void fullOpacityBackdropsEveryByte();
    void partialOpacityOverOpaqueBackdropEveryByte_data();
    void partialOpacityOverOpaqueBackdropEveryByte();
    void everyAlphaPairMatchesTheReference_data();
    void everyAlphaPairMatchesTheReference();
    void fullOpacityCloseCallsOverTranslucentBackdrops();
    void rowBlocksMatchTheReferenceRowByRow_data();
    void rowBlocksMatchTheReferenceRowByRow();
    void fullOpacityRunsChangingKindMatchTheReference_data();
    void fullOpacityRunsChangingKindMatchTheReference();
    void passThroughGroupEqualsUngrouped();
    void hiddenGroupContributesNothing();
    void isolatedGroupHalvesAsOneUnit();
    void clippedLayerWithoutBaseIsUnclipped();
    void clippedGroupClipsToTheBaseBelow_data();
    void clippedGroupClipsToTheBaseBelow();
    void clippedAdjustmentAdjustsWholeImage();
    void reducedSizeSamplesEveryStepPixel();
    void reducedSizeOfWideCanvas();
    void layerCountLimitsTheLayers();
    void gatherLeavesUntouchedWithoutTiles();
    void gatherCopiesAndBlends();
    void areaEqualsCropOfWholeFlatten_data();
    void areaEqualsCropOfWholeFlatten();
    void areaOfLargePaintingStaysSmall();
};

void TestGroupFlatten::scenarios_data() {
    QTest::addColumn<int>("scenario");
    const auto& all = test::stackScenarios();
    for (int i = 0; i < int(all.size()); ++i)
        QTest::newRow(all[size_t(i)].name) << i;
}

void TestGroupFlatten::flattenMatchesPointSampler() {
    QFETCH(int, scenario);
    const test::StackScenario& sc = test::stackScenarios()[size_t(scenario)];
    // 40 x 24 in 16-pixel tiles: partial tiles on the right and at the bottom.
    auto stack = test::buildScenario(sc, 40, 24, 16);
    const Colour background = test::scenarioBackground(sc);
    const PixelBytes flat = groupflat::flattenRegion(*stack, 40, 24, -1, background, 1);
    const BakedAdjustmentList baked = stack->bakeAdjustments();
    const QImage expected = test::sampleStackImage(*stack, background, &baked);
    const QImage actual = test::bufferToImage(flat, 40, 24);
    // The flattener rounds to bytes after every layer, the sampler only at the end; modes
    // such as Difference and Luminosity can carry a rounding step a little further.
    VESK_COMPARE_IMAGES(actual, expected, 3, 40 * 24 / 100, QStringLiteral("flatten_%1").arg(scenario));
    VESK_COMPARE_IMAGES(actual, expected, 8, 0, QStringLiteral("flatten_%1_worst").arg(scenario));
    // Fails loudly if a scenario silently stopped compositing anything.
    QVERIFY(maxChannelDifference(actual, test::bufferToImage(std::vector<uint8_t>(flat.size(), 0), 40, 24)) >
            0);
}

void TestGroupFlatten::threadsGiveIdenticalBytes() {
    QFETCH(int, scenario);
    const test::StackScenario& sc = test::stackScenarios()[size_t(scenario)];
    auto stack = test::buildScenario(sc, 203, 157, 64);
    const Colour background = test::scenarioBackground(sc);
    const PixelBytes one = groupflat::flattenRegion(*stack, 203, 157, -1, background, 1);
    const PixelBytes many = groupflat::flattenRegion(*stack, 203, 157, -1, background, 8);
    QCOMPARE(one.size(), size_t(203 * 157 * 4));
    QVERIFY(one == many);
    // Uneven bands by hand: the result must not depend on where the bands split.
    PixelBytes banded = groupflat::flattenRegion(*stack, 203, 157, 0, background, 1);
    groupflat::runBands(*stack, stack->count(), 203, 157, banded.data(), 1, 13, 13, 8);
    QVERIFY(one == banded);
    // Into a reused buffer: every byte is written, whatever it held.
    std::vector<uint8_t> reused(one.size(), 0xAB);
    groupflat::flattenRegionInto(*stack, 203, 157, -1, background, reused.data(), 5);
    QVERIFY(std::equal(one.begin(), one.end(), reused.begin(), reused.end()));

    int32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    const std::vector<uint8_t> smallOne =
        groupflat::flattenDocument(*stack, 203, 157, -1, 64, &w1, &h1, background, 1);
    const std::vector<uint8_t> smallMany =
        groupflat::flattenDocument(*stack, 203, 157, -1, 64, &w2, &h2, background, 8);
    QCOMPARE(w1, 51); // step 4
    QCOMPARE(h1, 40);
    QCOMPARE(w2, w1);
    QCOMPARE(h2, h1);
    QVERIFY(smallOne == smallMany);
}

void TestGroupFlatten::freshResultIsWrittenWhole() {
    QFETCH(int, scenario);
    const test::StackScenario& sc = test::stackScenarios()[size_t(scenario)];
    // 60 x 40 in 16-pixel tiles: partial tiles, tiles with no pixels, and a result small
    // enough for the allocator's heap (its large blocks are fresh pages, which read as zero).
    constexpr int32_t W = 60, H = 40;
    auto stack = test::buildScenario(sc, W, H, 16);
    const Colour background = test::scenarioBackground(sc);
    const size_t bytes = size_t(W) * H * 4;
    // Whatever the buffer held, every byte is written: two opposite fills end alike.
    std::vector<uint8_t> overZeros(bytes, 0x00), overOnes(bytes, 0xFF);
    groupflat::flattenRegionInto(*stack, W, H, -1, background, overZeros.data(), 3);
    groupflat::flattenRegionInto(*stack, W, H, -1, background, overOnes.data(), 3);
    QVERIFY(overZeros == overOnes);
    // The fresh result is left unzeroed for the workers: with the allocator filling every new
    // block with a pattern, a byte they missed would keep it.
    for (int threads : {1, 3}) {
        mallopt(M_PERTURB, 0x5A);
        const PixelBytes probe(bytes);
        const bool poisoned =
            std::all_of(probe.begin(), probe.end(), [](uint8_t b) { return b == uint8_t(~0x5A); });
        const PixelBytes fresh = groupflat::flattenRegion(*stack, W, H, -1, background, threads);
        mallopt(M_PERTURB, 0);
        if (!poisoned)
            QSKIP("the allocator does not fill new blocks here (a sanitizer's runtime serves them)");
        QCOMPARE(fresh.size(), bytes);
        QVERIFY2(std::equal(fresh.begin(), fresh.end(), overZeros.begin()),
                 qPrintable(QString::number(threads)));
    }
}

void TestGroupFlatten::normalFastPathMatchesCompositePixel_data() {
    QTest::addColumn<float>("opacity");
    QTest::addColumn<bool>("withMask");
    QTest::addColumn<int>("mode");
    QTest::newRow("full opacity") << 1.0f << false << int(BlendMode::Normal);
    QTest::newRow("60 %") << 0.6f << false << int(BlendMode::Normal);
    QTest::newRow("13 % with mask") << 0.13f << true << int(BlendMode::Normal);
    QTest::newRow("Multiply full opacity") << 1.0f << false << int(BlendMode::Multiply);
    QTest::newRow("Multiply 60 %") << 0.6f << false << int(BlendMode::Multiply);
    QTest::newRow("Screen 13 % with mask") << 0.13f << true << int(BlendMode::Screen);
    QTest::newRow("Difference 80 %") << 0.8f << false << int(BlendMode::Difference);
}

// The flattener inlines the plain source-over branch of compositePixel; every pair of
// source and destination alpha must give the same bytes as the reference.
void TestGroupFlatten::normalFastPathMatchesCompositePixel() {
    QFETCH(float, opacity);
    QFETCH(bool, withMask);
    QFETCH(int, mode);
    // 250 wide: the last tile column holds 58 pixels, so rows end off the four-pixel grid.
    constexpr int W = 250;
    Layer layer("L", W, 256, 64, uint8_t(TileFormat::Rgba8));
    layer.opacity = opacity;
    layer.blendMode = BlendMode(mode);
    std::vector<uint8_t> dst(W * 256 * 4);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < W; ++x) {
            const uint32_t h = test::hashPixel(x, y, 99);
            const uint32_t s = (h & 0xFFFFFFu) | (uint32_t(std::min(255, x + (x > 200 ? 10 : 0))) << 24);
            layer.pixels->setPixel(x, y, Colour::fromRgba8(s));
            const uint32_t d = (test::hashPixel(x, y, 100) & 0xFFFFFFu) | (uint32_t(y) << 24);
            std::memcpy(dst.data() + (size_t(y) * W + x) * 4, &d, 4);
        }
    }
    if (withMask) {
        layer.ensureMask();
        test::paintMaskRamp(*layer.mask, 0, 200);
    }
    std::vector<uint8_t> expected = dst;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < W; ++x) {
            uint32_t d;
            std::memcpy(&d, expected.data() + (size_t(y) * W + x) * 4, 4);
            const Colour s = layer.pixels->pixelAt(x, y);
            if (s.a <= 0.0f)
                continue;
            const float op = layer.maskCoverageAt(x, y) * opacity;
            if (op <= 0.0f)
                continue;
            const uint32_t out =
                compositePixel(BlendMode(mode), s, Colour::fromRgba8(d), op, 0.0f, 0.04f).toRgba8();
            std::memcpy(expected.data() + (size_t(y) * W + x) * 4, &out, 4);
        }
    }
    groupflat::compositeLayerOnto(layer, W, 256, dst.data(), 1, false, nullptr, nullptr, 0, 256);
    QVERIFY(dst == expected);
}

void TestGroupFlatten::rowKernelsMatchCompositePixel_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<float>("opacity");
    const BlendMode modes[] = {BlendMode::Normal,      BlendMode::Multiply,   BlendMode::Screen,
                               BlendMode::Darken,      BlendMode::Lighten,    BlendMode::LinearBurn,
                               BlendMode::LinearDodge, BlendMode::Difference, BlendMode::Exclusion,
                               BlendMode::Subtract,    BlendMode::Allanon,    BlendMode::GrainExtract,
                               BlendMode::GrainMerge,  BlendMode::LinearLight};
    // Full, partial and above 1 (clamped); so small that some source alphas round to 0 (the
    // kernels hand that to the scalar rule) for two modes.
    for (BlendMode m : modes) {
        QVERIFY(groupflat::hasRowKernel(m));
        for (float op : {1.0f, 0.6f, 1.5f})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(blendModeName(m)).arg(double(op))))
                << int(m) << op;
    }
    QTest::newRow("Normal tiny") << int(BlendMode::Normal) << 1e-40f;
    QTest::newRow("Multiply tiny") << int(BlendMode::Multiply) << 1e-40f;
}

// The row kernels against compositePixel pixel by pixel: every pair of source and
// destination alpha with hashed colours, then every pair of channel values at mixed alphas,
// in rows that end off the four-pixel grid and start unaligned.
void TestGroupFlatten::rowKernelsMatchCompositePixel() {
    QFETCH(int, mode);
    QFETCH(float, opacity);
    std::vector<uint32_t> src;
    std::vector<uint32_t> dst;
    for (uint32_t sa = 0; sa < 256; ++sa) {
        for (uint32_t da = 0; da < 256; ++da) {
            src.push_back((test::hashPixel(int(sa), int(da), 7) & 0xFFFFFFu) | (sa << 24));
            dst.push_back((test::hashPixel(int(sa), int(da), 8) & 0xFFFFFFu) | (da << 24));
        }
    }
    // Every pair of channel values, the alphas opaque, half, faint or hashed.
    const uint32_t alphas[] = {255, 128, 1, 0};
    for (uint32_t sc = 0; sc < 256; ++sc) {
        for (uint32_t dc = 0; dc < 256; ++dc) {
            const uint32_t h = test::hashPixel(int(sc), int(dc), 9);
            const uint32_t sa = alphas[h & 3] != 0 ? alphas[h & 3] : 1 + ((h >> 8) & 0xFE);
            const uint32_t da = alphas[(h >> 2) & 3] != 0 ? alphas[(h >> 2) & 3] : (h >> 16) & 0xFF;
            src.push_back(sc | ((255 - sc) << 8) | (((sc * 7) & 0xFF) << 16) | (sa << 24));
            dst.push_back(dc | (((dc * 13) & 0xFF) << 8) | ((255 - dc) << 16) | (da << 24));
        }
    }
    src.push_back(0x80402010u); // 3 past the grid
    dst.push_back(0x11223344u);
    src.push_back(0xFF123456u);
    dst.push_back(0xFF654321u);
    src.push_back(0x01FFFFFFu);
    dst.push_back(0x00000000u);
    std::vector<uint32_t> fast = dst;
    std::vector<uint32_t> reference = dst;
    const auto n = int64_t(src.size()) - 1; // from the second pixel on: unaligned rows
    groupflat::blendRow(BlendMode(mode), reinterpret_cast<uint8_t*>(fast.data() + 1),
                        reinterpret_cast<const uint8_t*>(src.data() + 1), n, opacity);
    groupflat::blendRowReference(BlendMode(mode), reinterpret_cast<uint8_t*>(reference.data() + 1),
                                 reinterpret_cast<const uint8_t*>(src.data() + 1), n, opacity);
    QCOMPARE(fast[0], dst[0]);
    for (size_t i = 0; i < fast.size(); ++i) {
        if (fast[i] != reference[i])
            QFAIL(qPrintable(QStringLiteral("pixel %1: src %2 dst %3 gives %4, compositePixel %5")
                                 .arg(i)
                                 .arg(src[i], 8, 16, QChar('0'))
                                 .arg(dst[i], 8, 16, QChar('0'))
                                 .arg(fast[i], 8, 16, QChar('0'))
                                 .arg(reference[i], 8, 16, QChar('0'))));
    }
    // Rounding to bytes hides most one-ulp slips (an operation reordered, a product fused),
    // so the unrounded results must equal compositePixel's bit for bit too.
    std::vector<float> floats(src.size() * 4);
    if (groupflat::blendRowFloats(
            BlendMode(mode), floats.data(), reinterpret_cast<const uint8_t*>(dst.data()),
            reinterpret_cast<const uint8_t*>(src.data()), int64_t(src.size()), opacity)) {
        for (size_t i = 0; i < src.size() / 4 * 4; ++i) {
            const Colour s = Colour::fromRgba8(src[i]);
            if (!(s.a * std::min(opacity, 1.0f) > 0.0f))
                continue; // compositePixel returns dst untouched; the kernel keeps dst's bytes
            const Colour c =
                compositePixel(BlendMode(mode), s, Colour::fromRgba8(dst[i]), opacity, 0.0f, 0.04f);
            const float want[4] = {c.r, c.g, c.b, c.a};
            if (std::memcmp(want, floats.data() + i * 4, sizeof want) != 0)
                QFAIL(qPrintable(
                    QStringLiteral("pixel %1: src %2 dst %3 unrounded (%4 %5 %6 %7), compositePixel "
                                   "(%8 %9 %10 %11)")
                        .arg(i)
                        .arg(src[i], 8, 16, QChar('0'))
                        .arg(dst[i], 8, 16, QChar('0'))
                        .arg(double(floats[i * 4]), 0, 'g', 9)
                        .arg(double(floats[i * 4 + 1]), 0, 'g', 9)
                        .arg(double(floats[i * 4 + 2]), 0, 'g', 9)
                        .arg(double(floats[i * 4 + 3]), 0, 'g', 9)
                        .arg(double(c.r), 0, 'g', 9)
                        .arg(double(c.g), 0, 'g', 9)
                        .arg(double(c.b), 0, 'g', 9)
                        .arg(double(c.a), 0, 'g', 9)));
        }
    }
    // Normal's other vector roads, bytes and unrounded results alike.
    if (BlendMode(mode) == BlendMode::Normal) {
        for (int road = 0; road < groupflat::bestRowKernelRoad(); ++road) {
            std::vector<uint32_t> onRoad = dst;
            groupflat::normalRowOn(road, reinterpret_cast<uint8_t*>(onRoad.data() + 1),
                                   reinterpret_cast<const uint8_t*>(src.data() + 1), n, opacity);
            QVERIFY2(onRoad == reference, qPrintable(QStringLiteral("road %1").arg(road)));
            std::vector<float> roadFloats(src.size() * 4);
            QVERIFY(groupflat::normalFloatsOn(
                road, roadFloats.data(), reinterpret_cast<const uint8_t*>(dst.data()),
                reinterpret_cast<const uint8_t*>(src.data()), int64_t(src.size()), opacity));
            for (size_t i = 0; i < src.size() / 4 * 4; ++i) {
                const Colour sc = Colour::fromRgba8(src[i]);
                if (!(sc.a * std::min(opacity, 1.0f) > 0.0f))
                    continue;
                const Colour c =
                    compositePixel(BlendMode::Normal, sc, Colour::fromRgba8(dst[i]), opacity, 0.0f, 0.04f);
                const float want[4] = {c.r, c.g, c.b, c.a};
                QVERIFY2(std::memcmp(want, roadFloats.data() + i * 4, sizeof want) == 0,
                         qPrintable(QStringLiteral("road %1 pixel %2").arg(road).arg(i)));
            }
        }
    }
    // The reference itself is compositePixel: spot-check it so both cannot drift together.
    for (size_t i = 1; i < src.size(); i += 997) {
        const Colour s = Colour::fromRgba8(src[i]);
        uint32_t expected = dst[i];
        if (s.a > 0.0f)
            expected =
                compositePixel(BlendMode(mode), s, Colour::fromRgba8(dst[i]), opacity, 0.0f, 0.04f).toRgba8();
        QCOMPARE(reference[i], expected);
    }
}

// Whole rows as a flatten meets them, where the kernels take their shortcuts (runs of empty
// and opaque source pixels, an opaque destination whose result alpha is exactly 1): the same
// bytes as the reference, at widths on and off the vector grids.
void TestGroupFlatten::rowKernelsMatchReferenceOnRows_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<float>("opacity");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    const BlendMode modes[] = {BlendMode::Normal, BlendMode::Multiply, BlendMode::Screen,
                               BlendMode::Difference, BlendMode::LinearLight};
    const char* sources[] = {"mixed", "transparent", "opaque", "translucent", "runs"};
    const char* destinations[] = {"opaque", "mixed", "transparent"};
    for (BlendMode m : modes)
        for (float op : {1.0f, 0.6f})
            for (const char* src : sources)
                for (const char* dst : destinations)
                    QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3 over %4")
                                                 .arg(blendModeName(m))
                                                 .arg(double(op))
                                                 .arg(QLatin1String(src), QLatin1String(dst))))
                        << int(m) << op << QString::fromLatin1(src) << QString::fromLatin1(dst);
}

void TestGroupFlatten::rowKernelsMatchReferenceOnRows() {
    QFETCH(int, mode);
    QFETCH(float, opacity);
    QFETCH(QString, source);
    QFETCH(QString, destination);
    auto alphaOf = [](const QString& kind, int x, int row, uint32_t h) -> uint32_t {
        if (kind == QLatin1String("transparent"))
            return 0;
        if (kind == QLatin1String("opaque"))
            return 255;
        if (kind == QLatin1String("translucent"))
            return 1 + (h >> 24) % 254;
        if (kind == QLatin1String("runs")) // runs of 1 to 40 pixels of one kind
            return ((x + row * 7) / (1 + row % 40)) % 3 == 0 ? 0 : ((x / 11) % 2 ? 255 : 90 + row);
        const uint32_t k = (h >> 24) % 10; // mixed: 30 % empty, 40 % opaque, the rest translucent
        return k < 3 ? 0 : k < 7 ? 255 : 1 + (h >> 16) % 254;
    };
    for (int width : {1, 3, 7, 8, 9, 15, 16, 17, 63, 64, 65, 250, 256, 257, 700}) {
        std::vector<uint32_t> src(size_t(width) + 1), dst(size_t(width) + 1);
        for (int x = 0; x <= width; ++x) {
            const uint32_t hs = test::hashPixel(x, width, 31);
            const uint32_t hd = test::hashPixel(x, width, 32);
            src[size_t(x)] = (hs & 0xFFFFFFu) | (alphaOf(source, x, width, hs) << 24);
            dst[size_t(x)] = (hd & 0xFFFFFFu) | (alphaOf(destination, x, width, hd) << 24);
        }
        std::vector<uint32_t> reference = dst;
        groupflat::blendRowReference(BlendMode(mode), reinterpret_cast<uint8_t*>(reference.data() + 1),
                                     reinterpret_cast<const uint8_t*>(src.data() + 1), width, opacity);
        // Normal through each vector road this processor runs (-1: blendRow's own choice).
        const int roads = BlendMode(mode) == BlendMode::Normal ? groupflat::bestRowKernelRoad() : -1;
        for (int road = -1; road <= roads; ++road) {
            std::vector<uint32_t> fast = dst;
            // From the second pixel: rows that start off any alignment.
            auto* d = reinterpret_cast<uint8_t*>(fast.data() + 1);
            const auto* sp = reinterpret_cast<const uint8_t*>(src.data() + 1);
            if (road < 0)
                groupflat::blendRow(BlendMode(mode), d, sp, width, opacity);
            else
                groupflat::normalRowOn(road, d, sp, width, opacity);
            for (int x = 0; x <= width; ++x) {
                if (fast[size_t(x)] != reference[size_t(x)])
                    QFAIL(qPrintable(
                        QStringLiteral("road %1 width %2 pixel %3: src %4 dst %5 gives %6, reference %7")
                            .arg(road)
                            .arg(width)
                            .arg(x)
                            .arg(src[size_t(x)], 8, 16, QChar('0'))
                            .arg(dst[size_t(x)], 8, 16, QChar('0'))
                            .arg(fast[size_t(x)], 8, 16, QChar('0'))
                            .arg(reference[size_t(x)], 8, 16, QChar('0'))));
            }
        }
    }
}

// Normal at full opacity over an opaque backdrop gives (S A + D (255 - A) + 127) / 255 with
// alpha 255, and over an empty one the source's own bytes, for every source byte S,
// destination byte D and source alpha A: compositePixel and every vector road, all 256^3
// cases (each channel of a row walks all S and D pairs, arranged apart so a channel mix-up
// shows).
void TestGroupFlatten::fullOpacityBackdropsEveryByte_data() {
    QTest::addColumn<int>("backdropAlpha");
    QTest::newRow("opaque backdrop") << 255;
    QTest::newRow("empty backdrop") << 0;
}

void TestGroupFlatten::fullOpacityBackdropsEveryByte() {
    QFETCH(int, backdropAlpha);
    auto exact = [&](uint32_t sv, uint32_t dv) -> uint32_t {
        if (backdropAlpha == 0)
            return sv;
        const uint32_t a = sv >> 24;
        uint32_t out = 0xFF000000u;
        for (int c = 0; c < 3; ++c) {
            const uint32_t sc = (sv >> (8 * c)) & 0xFF, dc = (dv >> (8 * c)) & 0xFF;
            out |= ((sc * a + dc * (255 - a) + 127) / 255) << (8 * c);
        }
        return out;
    };
    std::vector<uint32_t> src(65536 + 1), dst(65536 + 1);
    for (uint32_t a = 1; a < 256; ++a) {
        for (uint32_t i = 0; i < 65536; ++i) {
            const uint32_t sc = i & 0xFF, dc = i >> 8;
            // From the second pixel on: unaligned rows, as elsewhere.
            src[i + 1] = sc | ((255 - sc) << 8) | ((sc ^ 0x5A) << 16) | (a << 24);
            dst[i + 1] = dc | ((dc ^ 0xA5) << 8) | ((255 - dc) << 16) | (uint32_t(backdropAlpha) << 24);
        }
        std::vector<uint32_t> reference = dst;
        groupflat::blendRowReference(BlendMode::Normal, reinterpret_cast<uint8_t*>(reference.data() + 1),
                                     reinterpret_cast<const uint8_t*>(src.data() + 1), 65536, 1.0f);
        for (uint32_t i = 1; i <= 65536; ++i) {
            if (reference[i] != exact(src[i], dst[i]))
                QFAIL(qPrintable(QStringLiteral("src %1 dst %2: compositePixel %3, integer form %4")
                                     .arg(src[i], 8, 16, QChar('0'))
                                     .arg(dst[i], 8, 16, QChar('0'))
                                     .arg(reference[i], 8, 16, QChar('0'))
                                     .arg(exact(src[i], dst[i]), 8, 16, QChar('0'))));
        }
        for (int road = -1; road <= groupflat::bestRowKernelRoad(); ++road) {
            std::vector<uint32_t> fast = dst;
            auto* d = reinterpret_cast<uint8_t*>(fast.data() + 1);
            const auto* sp = reinterpret_cast<const uint8_t*>(src.data() + 1);
            if (road < 0)
                groupflat::blendRow(BlendMode::Normal, d, sp, 65536, 1.0f);
            else
                groupflat::normalRowOn(road, d, sp, 65536, 1.0f);
            if (fast != reference) {
                const auto at =
                    size_t(std::mismatch(fast.begin(), fast.end(), reference.begin()).first - fast.begin());
                QFAIL(qPrintable(QStringLiteral("road %1 alpha %2: src %3 dst %4 gives %5, reference %6")
                                     .arg(road)
                                     .arg(a)
                                     .arg(src[at], 8, 16, QChar('0'))
                                     .arg(dst[at], 8, 16, QChar('0'))
                                     .arg(fast[at], 8, 16, QChar('0'))
                                     .arg(reference[at], 8, 16, QChar('0'))));
            }
        }
    }
}

// Below full opacity over an opaque backdrop the kernels work in integers where that gives the
// float rule's byte and hand the close calls back to it: every source byte S, destination byte
// D and source alpha A against compositePixel, at opacities whose products keep clear of
// halves (0.6, 1/3), come near one now and then (0.37, 0.999, 0.0123) or land on one often
// (0.5, 0.3, 0.25, 0.75), through blendRow and every vector road.
void TestGroupFlatten::partialOpacityOverOpaqueBackdropEveryByte_data() {
    QTest::addColumn<float>("opacity");
    for (float op : {0.6f, 0.5f, 0.3f, 0.25f, 1.0f / 3.0f, 0.75f, 0.37f, 0.999f, 0.0123f})
        QTest::newRow(qPrintable(QString::number(double(op), 'g', 9))) << op;
}

void TestGroupFlatten::partialOpacityOverOpaqueBackdropEveryByte() {
    QFETCH(float, opacity);
    std::vector<uint32_t> src(65536 + 1), dst(65536 + 1);
    for (uint32_t a = 0; a < 256; ++a) {
        for (uint32_t i = 0; i < 65536; ++i) {
            const uint32_t sc = i & 0xFF, dc = i >> 8;
            src[i + 1] = sc | ((255 - sc) << 8) | ((sc ^ 0x5A) << 16) | (a << 24);
            dst[i + 1] = dc | ((dc ^ 0xA5) << 8) | ((255 - dc) << 16) | 0xFF000000u;
        }
        std::vector<uint32_t> reference = dst;
        groupflat::blendRowReference(BlendMode::Normal, reinterpret_cast<uint8_t*>(reference.data() + 1),
                                     reinterpret_cast<const uint8_t*>(src.data() + 1), 65536, opacity);
        for (int road = -1; road <= groupflat::bestRowKernelRoad(); ++road) {
            std::vector<uint32_t> fast = dst;
            auto* d = reinterpret_cast<uint8_t*>(fast.data() + 1);
            const auto* sp = reinterpret_cast<const uint8_t*>(src.data() + 1);
            if (road < 0)
                groupflat::blendRow(BlendMode::Normal, d, sp, 65536, opacity);
            else
                groupflat::normalRowOn(road, d, sp, 65536, opacity);
            if (fast != reference) {
                const auto at =
                    size_t(std::mismatch(fast.begin(), fast.end(), reference.begin()).first - fast.begin());
                QFAIL(qPrintable(QStringLiteral("road %1 alpha %2: src %3 dst %4 gives %5, reference %6")
                                     .arg(road)
                                     .arg(a)
                                     .arg(src[at], 8, 16, QChar('0'))
                                     .arg(dst[at], 8, 16, QChar('0'))
                                     .arg(fast[at], 8, 16, QChar('0'))
                                     .arg(reference[at], 8, 16, QChar('0'))));
            }
        }
    }
}

// Every pair of source and backdrop alpha, mixed within each vector group (neighbouring pixels
// take pairs far apart, so one group holds empty, opaque and translucent pixels over backdrops
// of every kind), each pair with several colours: compositePixel's bytes through blendRow and
// every vector road, at full opacity (Merge Down's Normal) and below it. The extreme colours
// (every channel 0 or 255) make colour bytes look like empty and opaque alphas, which a
// classification reading more than the alpha byte would take for them.
void TestGroupFlatten::everyAlphaPairMatchesTheReference_data() {
    QTest::addColumn<float>("opacity");
    QTest::addColumn<bool>("extremeColours");
    for (bool extreme : {false, true})
        for (float op : {1.0f, 0.6f, 0.5f})
            QTest::newRow(qPrintable(QStringLiteral("%1%2")
                                         .arg(QString::number(double(op), 'g', 9))
                                         .arg(extreme ? QStringLiteral(" extreme colours") : QString())))
                << op << extreme;
}

void TestGroupFlatten::everyAlphaPairMatchesTheReference() {
    QFETCH(float, opacity);
    QFETCH(bool, extremeColours);
    // Each colour byte 0 or 255 by one bit of the hash.
    auto extremes = [](uint32_t h) {
        return (h & 1 ? 0xFFu : 0u) | (h & 2 ? 0xFF00u : 0u) | (h & 4 ? 0xFF0000u : 0u);
    };
    constexpr size_t kColoursPerPair = 8;
    constexpr size_t n = 65536 * kColoursPerPair;
    std::vector<uint32_t> src(n + 1), dst(n + 1);
    for (size_t i = 0; i < n; ++i) {
        // An odd step walks all 65536 pairs once in every 65536 pixels.
        const auto pair = uint32_t(i * 40503u) & 0xFFFFu;
        const uint32_t hs = test::hashPixel(int(i), 7, 51);
        const uint32_t hd = test::hashPixel(int(i), 8, 52);
        // From the second pixel on: unaligned rows, as elsewhere.
        src[i + 1] = (extremeColours ? extremes(hs) : hs & 0xFFFFFFu) | ((pair & 0xFFu) << 24);
        dst[i + 1] = (extremeColours ? extremes(hd) : hd & 0xFFFFFFu) | ((pair >> 8) << 24);
    }
    std::vector<uint32_t> reference = dst;
    groupflat::blendRowReference(BlendMode::Normal, reinterpret_cast<uint8_t*>(reference.data() + 1),
                                 reinterpret_cast<const uint8_t*>(src.data() + 1), int64_t(n), opacity);
    for (int road = -1; road <= groupflat::bestRowKernelRoad(); ++road) {
        std::vector<uint32_t> fast = dst;
        auto* d = reinterpret_cast<uint8_t*>(fast.data() + 1);
        const auto* sp = reinterpret_cast<const uint8_t*>(src.data() + 1);
        if (road < 0)
            groupflat::blendRow(BlendMode::Normal, d, sp, int64_t(n), opacity);
        else
            groupflat::normalRowOn(road, d, sp, int64_t(n), opacity);
        if (fast != reference) {
            const auto at =
                size_t(std::mismatch(fast.begin(), fast.end(), reference.begin()).first - fast.begin());
            QFAIL(qPrintable(QStringLiteral("road %1: src %2 dst %3 gives %4, reference %5")
                                 .arg(road)
                                 .arg(src[at], 8, 16, QChar('0'))
                                 .arg(dst[at], 8, 16, QChar('0'))
                                 .arg(fast[at], 8, 16, QChar('0'))
                                 .arg(reference[at], 8, 16, QChar('0'))));
        }
    }
}

// At full opacity a translucent source over a translucent backdrop has the exact channel value
// x = (255 S A + D B (255 - A)) / (255 A + B (255 - A)), and the float rule's byte is x rounded
// except where x lies within its rounding error of a half. The inputs whose x lies nearest a half
// (within 4e-4 of a byte, both sides of the kernels' margin; every A and B, every S, a spread of
// D) against compositePixel through blendRow and every vector road; among them are inputs whose
// float byte is not x rounded, so a road that decided the close calls itself would fail. First
// come the inputs where the float byte departs from x rounded farthest from a tie (3.6e-5 to
// 3.9e-5 of a byte; found by walking all 256^4 inputs), which a margin too narrow would miss.
void TestGroupFlatten::fullOpacityCloseCallsOverTranslucentBackdrops() {
    std::vector<uint32_t> src(1), dst(1);
    const int hardest[][4] = {{81, 104, 248, 142}, {11, 152, 174, 238}, {61, 126, 218, 209},
                              {28, 208, 114, 232}, {103, 96, 254, 247}, {7, 159, 116, 243},
                              {27, 151, 242, 239}, {4, 163, 61, 246},   {33, 151, 100, 252}};
    for (const auto& [a, b, sc, dc] : hardest) {
        src.push_back(uint32_t(sc * 0x010101) | uint32_t(a) << 24);
        dst.push_back(uint32_t(dc * 0x010101) | uint32_t(b) << 24);
    }
    int64_t floatDiffers = 0;
    for (int64_t a = 1; a < 255; ++a) {
        for (int64_t b = 1; b < 255; ++b) {
            const int64_t w1 = 255 * a, w2 = b * (255 - a), den = w1 + w2;
            for (int64_t sc = 0; sc < 256; ++sc) {
                for (int64_t dc : {0, 13, 37, 90, 128, 170, 201, 255}) {
                    // (2 num + den) / (2 den) is x + 1/2: its remainder says how near x is to a half.
                    const int64_t twice = 2 * (sc * w1 + dc * w2) + den;
                    const int64_t r = twice % (2 * den);
                    if (double(std::min(r, 2 * den - r)) / double(2 * den) >= 4e-4)
                        continue;
                    // The three channels alike, from the second pixel on (unaligned rows).
                    src.push_back(uint32_t(sc * 0x010101) | uint32_t(a) << 24);
                    dst.push_back(uint32_t(dc * 0x010101) | uint32_t(b) << 24);
                    const Colour c = compositePixel(BlendMode::Normal, Colour::fromRgba8(src.back()),
                                                    Colour::fromRgba8(dst.back()), 1.0f, 0.0f, 0.04f);
                    floatDiffers += (c.toRgba8() & 0xFF) != uint32_t(twice / (2 * den));
                }
            }
        }
    }
    QVERIFY(floatDiffers > 0);
    const auto n = int64_t(src.size() - 1);
    std::vector<uint32_t> reference = dst;
    groupflat::blendRowReference(BlendMode::Normal, reinterpret_cast<uint8_t*>(reference.data() + 1),
                                 reinterpret_cast<const uint8_t*>(src.data() + 1), n, 1.0f);
    for (int road = -1; road <= groupflat::bestRowKernelRoad(); ++road) {
        std::vector<uint32_t> fast = dst;
        auto* d = reinterpret_cast<uint8_t*>(fast.data() + 1);
        const auto* sp = reinterpret_cast<const uint8_t*>(src.data() + 1);
        if (road < 0)
            groupflat::blendRow(BlendMode::Normal, d, sp, n, 1.0f);
        else
            groupflat::normalRowOn(road, d, sp, n, 1.0f);
        if (fast != reference) {
            const auto at =
                size_t(std::mismatch(fast.begin(), fast.end(), reference.begin()).first - fast.begin());
            QFAIL(qPrintable(QStringLiteral("road %1: src %2 dst %3 gives %4, reference %5")
                                 .arg(road)
                                 .arg(src[at], 8, 16, QChar('0'))
                                 .arg(dst[at], 8, 16, QChar('0'))
                                 .arg(fast[at], 8, 16, QChar('0'))
                                 .arg(reference[at], 8, 16, QChar('0'))));
        }
    }
}

// A block of rows at strides of their own (a tile's rows onto a wider output, as the flattener
// and Merge Down hand them over): each row gets the reference's bytes, the bytes between the
// rows stay as they were.
void TestGroupFlatten::rowBlocksMatchTheReferenceRowByRow_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<float>("opacity");
    QTest::addColumn<bool>("gapless");
    for (BlendMode m : {BlendMode::Normal, BlendMode::Multiply})
        for (float op : {1.0f, 0.6f, 0.5f, 0.37f})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(blendModeName(m)).arg(double(op))))
                << int(m) << op << false;
    // Rows with no gap between them in either buffer, as a merge's whole-width tile rows are:
    // taken as one run, whose groups of eight and chunks cross from one row into the next.
    for (float op : {1.0f, 0.6f})
        QTest::newRow(qPrintable(QStringLiteral("Normal %1 gapless").arg(double(op))))
            << int(BlendMode::Normal) << op << true;
}

void TestGroupFlatten::rowBlocksMatchTheReferenceRowByRow() {
    QFETCH(int, mode);
    QFETCH(float, opacity);
    QFETCH(bool, gapless);
    // Gapless: 29 rows of 77, over two thousand pixels, more than one chunk of the kernels.
    const int kRows = gapless ? 29 : 13;
    constexpr int kWidth = 77;
    const int kSourceStride = gapless ? kWidth : 80;
    const int kOutputStride = gapless ? kWidth : 101;
    const int sourceStart = gapless ? 0 : 1;
    const int outputStart = gapless ? 0 : 2;
    std::vector<uint32_t> src(size_t(kSourceStride) * (kRows + 2)); // two rows past the block
    std::vector<uint32_t> dst(size_t(kOutputStride) * kRows);
    for (size_t i = 0; i < src.size(); ++i) {
        const uint32_t h = test::hashPixel(int(i), 3, 41);
        const uint32_t k = (h >> 24) % 10;
        src[i] = (h & 0xFFFFFFu) | ((k < 3 ? 0u : k < 7 ? 255u : 1 + (h >> 16) % 254) << 24);
    }
    for (size_t i = 0; i < dst.size(); ++i) {
        const uint32_t h = test::hashPixel(int(i), 4, 42);
        dst[i] = (h & 0xFFFFFFu) | ((i / kOutputStride) % 2 ? 0xFF000000u : (h >> 24) << 24);
    }
    std::vector<uint32_t> reference = dst;
    for (int y = 0; y < kRows; ++y)
        groupflat::blendRowReference(
            BlendMode(mode), reinterpret_cast<uint8_t*>(reference.data() + y * kOutputStride + outputStart),
            reinterpret_cast<const uint8_t*>(src.data() + y * kSourceStride + sourceStart), kWidth, opacity);
    std::vector<uint32_t> block = dst;
    groupflat::blendRows(BlendMode(mode), reinterpret_cast<uint8_t*>(block.data() + outputStart),
                         kOutputStride * 4, reinterpret_cast<const uint8_t*>(src.data() + sourceStart),
                         kSourceStride * 4, kRows, kWidth, opacity,
                         reinterpret_cast<const uint8_t*>(src.data() + kRows * kSourceStride + sourceStart));
    for (size_t i = 0; i < block.size(); ++i)
        if (block[i] != reference[i])
            QFAIL(qPrintable(QStringLiteral("row %1 pixel %2: %3, reference %4")
                                 .arg(i / kOutputStride)
                                 .arg(i % kOutputStride)
                                 .arg(block[i], 8, 16, QChar('0'))
                                 .arg(reference[i], 8, 16, QChar('0'))));
}

// A long run at full opacity whose pixels change kind along it: the kernel leaves its whole-eight
// roads (an empty source eight, an eight over an opaque backdrop) out of the chunks that follow
// one where they never paid, and tries them again further on, so stretches of such eights meet
// it both with those roads and without. Every stretch is longer than two chunks and ends off the
// chunk grid. Each pixel gets compositePixel's bytes through blendRow and every vector road.
void TestGroupFlatten::fullOpacityRunsChangingKindMatchTheReference_data() {
    QTest::addColumn<QString>("stretches"); // m: mixed, o: over an opaque backdrop, e: empty source
    QTest::newRow("mixed, opaque backdrop, mixed") << QStringLiteral("mom");
    QTest::newRow("mixed, empty source, opaque backdrop") << QStringLiteral("meo");
    QTest::newRow("opaque backdrop, mixed, empty source") << QStringLiteral("ome");
}

void TestGroupFlatten::fullOpacityRunsChangingKindMatchTheReference() {
    QFETCH(QString, stretches);
    constexpr size_t kStretch = 2600;
    const size_t n = kStretch * size_t(stretches.size());
    std::vector<uint32_t> src(n + 1), dst(n + 1);
    // 30 % empty, 40 % opaque, 30 % translucent, as painted layers give.
    auto painted = [](uint32_t h) {
        const uint32_t k = (h >> 24) % 10;
        return (h & 0xFFFFFFu) | ((k < 3 ? 0u : k < 7 ? 255u : 1 + (h >> 13) % 254) << 24);
    };
    for (size_t i = 0; i < n; ++i) {
        const QChar kind = stretches[qsizetype(i / kStretch)];
        const uint32_t hs = test::hashPixel(int(i), 5, 61);
        const uint32_t hd = test::hashPixel(int(i), 6, 62);
        // From the second pixel on: unaligned rows, as elsewhere.
        src[i + 1] = kind == QLatin1Char('e') ? hs & 0xFFFFFFu : painted(hs);
        dst[i + 1] = kind == QLatin1Char('o') ? hd | 0xFF000000u : painted(hd);
    }
    std::vector<uint32_t> reference = dst;
    groupflat::blendRowReference(BlendMode::Normal, reinterpret_cast<uint8_t*>(reference.data() + 1),
                                 reinterpret_cast<const uint8_t*>(src.data() + 1), int64_t(n), 1.0f);
    for (int road = -1; road <= groupflat::bestRowKernelRoad(); ++road) {
        std::vector<uint32_t> fast = dst;
        auto* d = reinterpret_cast<uint8_t*>(fast.data() + 1);
        const auto* sp = reinterpret_cast<const uint8_t*>(src.data() + 1);
        if (road < 0)
            groupflat::blendRow(BlendMode::Normal, d, sp, int64_t(n), 1.0f);
        else
            groupflat::normalRowOn(road, d, sp, int64_t(n), 1.0f);
        if (fast != reference) {
            const auto at =
                size_t(std::mismatch(fast.begin(), fast.end(), reference.begin()).first - fast.begin());
            QFAIL(qPrintable(QStringLiteral("road %1 pixel %2: src %3 dst %4 gives %5, reference %6")
                                 .arg(road)
                                 .arg(at - 1)
                                 .arg(src[at], 8, 16, QChar('0'))
                                 .arg(dst[at], 8, 16, QChar('0'))
                                 .arg(fast[at], 8, 16, QChar('0'))
                                 .arg(reference[at], 8, 16, QChar('0'))));
        }
    }
}

void TestGroupFlatten::passThroughGroupEqualsUngrouped() {
    const test::StackScenario& sc = test::stackScenarios()[6]; // "pass-through group"
    QCOMPARE(QByteArray(sc.name), QByteArray("pass-through group"));
    auto grouped = test::buildScenario(sc, 40, 24, 16);
    LayerStack plain(40, 24, 16, uint8_t(TileFormat::Rgba8));
    for (const LayerPtr& layer : grouped->layers) {
        if (layer->isOrdinary())
            plain.layers.push_back(layer);
    }
    const Colour bg{0.2f, 0.3f, 0.4f, 1.0f};
    QVERIFY(groupflat::flattenRegion(*grouped, 40, 24, -1, bg, 1) ==
            groupflat::flattenRegion(plain, 40, 24, -1, bg, 1));
}

void TestGroupFlatten::hiddenGroupContributesNothing() {
    LayerStack stack(32, 32, 16, uint8_t(TileFormat::Rgba8));
    test::noiseLayer(stack, 1);
    const PixelBytes before = groupflat::flattenRegion(stack, 32, 32, -1, Colour{}, 1);
    test::noiseLayer(stack, 2, BlendMode::Multiply);
    test::noiseLayer(stack, 3);
    const int32_t f = stack.groupLayers(1, 2, "");
    stack.layers[size_t(f)]->visible = false;
    stack.layers[size_t(f)]->passThrough = false;
    QVERIFY(groupflat::flattenRegion(stack, 32, 32, -1, Colour{}, 1) == before);
    Colour c;
    stack.compositeColourAt(c, 0, stack.count(), 5, 5, Colour{}, nullptr);
    QCOMPARE(c.toRgba8(), stack.layers[0]->pixels->pixelAt(5, 5).toRgba8());
}

void TestGroupFlatten::isolatedGroupHalvesAsOneUnit() {
    LayerStack stack(16, 16, 16, uint8_t(TileFormat::Rgba8));
    test::opaqueLayer(stack, Colour{1, 0, 0, 1});
    test::opaqueLayer(stack, Colour{0, 0, 1, 1});
    const int32_t f = stack.groupLayers(0, 2, "");
    stack.layers[size_t(f)]->opacity = 0.5f;
    QVERIFY(stack.isIsolatedGroup(f));
    const PixelBytes out = groupflat::flattenRegion(stack, 16, 16, -1, Colour{1, 1, 1, 1}, 1);
    // The group is opaque blue as a unit: half blue over white, no red showing through.
    QCOMPARE(int(out[0]), 128);
    QCOMPARE(int(out[1]), 128);
    QCOMPARE(int(out[2]), 255);
    QCOMPARE(int(out[3]), 255);
}

void TestGroupFlatten::clippedLayerWithoutBaseIsUnclipped() {
    LayerStack stack(16, 16, 16, uint8_t(TileFormat::Rgba8));
    LayerPtr base = stack.addLayer("");
    base->pixels->setPixel(0, 0, Colour{1, 1, 1, 1}); // the base covers one pixel only
    LayerPtr hidden = test::opaqueLayer(stack, Colour{0, 1, 0, 1});
    hidden->visible = false;
    LayerPtr clipped = test::opaqueLayer(stack, Colour{0, 0, 1, 1});
    clipped->clipped = true;
    PixelBytes out = groupflat::flattenRegion(stack, 16, 16, -1, Colour{}, 1);
    QCOMPARE(int(out[(5 * 16 + 5) * 4 + 2]), 255); // after a hidden unclipped layer: drawn everywhere
    hidden->visible = true;
    hidden->opacity = 1.0f;
    hidden->pixels->clear();
    hidden->pixels->setPixel(0, 0, Colour{0, 1, 0, 1});
    out = groupflat::flattenRegion(stack, 16, 16, -1, Colour{}, 1);
    QCOMPARE(int(out[(5 * 16 + 5) * 4 + 3]), 0); // the base has no pixel there: clip alpha 0
    QCOMPARE(int(out[2]), 255);                  // but it shows over the base's pixel
}

void TestGroupFlatten::clippedGroupClipsToTheBaseBelow_data() {
    QTest::addColumn<bool>("clipped");
    QTest::addColumn<bool>("baseVisible");
    QTest::addColumn<bool>("outsideShows");
    QTest::newRow("clipped group") << true << true << false;
    QTest::newRow("group not clipped") << false << true << true;
    QTest::newRow("clipped group over a hidden base") << true << false << true;
}

// A group clipped to a base that covers the left half shows only there, in the flattener and
// in the point sampler alike; a clipping run inside the group clips to the group's own base.
void TestGroupFlatten::clippedGroupClipsToTheBaseBelow() {
    QFETCH(bool, clipped);
    QFETCH(bool, baseVisible);
    QFETCH(bool, outsideShows);
    constexpr int W = 32;
    LayerStack stack(W, 8, 16, uint8_t(TileFormat::Rgba8));
    LayerPtr base = stack.addLayer("base");
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < W / 2; ++x)
            base->pixels->setPixel(x, y, Colour{1, 1, 1, 1});
    base->visible = baseVisible;
    LayerPtr red = stack.addLayer("red"); // the group's own base: the top half
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < W; ++x)
            red->pixels->setPixel(x, y, Colour{1, 0, 0, 1});
    LayerPtr blue = test::opaqueLayer(stack, Colour{0, 0, 1, 1});
    blue->clipped = true;
    const int32_t folder = stack.groupLayers(1, 2, "");
    stack.layers[size_t(folder)]->clipped = clipped;
    QVERIFY(stack.isIsolatedGroup(folder) == clipped);

    const PixelBytes out = groupflat::flattenRegion(stack, W, 8, -1, Colour{}, 1);
    const uint32_t blueOpaque = Colour{0, 0, 1, 1}.toRgba8();
    const uint32_t baseWhite = baseVisible ? Colour{1, 1, 1, 1}.toRgba8() : 0u;
    for (const bool sampler : {false, true}) {
        auto pixel = [&](int x, int y) {
            if (sampler)
                return stack.sampleMergedAt(x, y, false, Colour{}, nullptr).toRgba8();
            uint32_t p;
            std::memcpy(&p, &out[(size_t(y) * W + x) * 4], 4);
            return p;
        };
        QCOMPARE(pixel(3, 1), blueOpaque); // over the base, inside the group's own base
        QCOMPARE(pixel(3, 6), baseWhite);  // outside the group's base
        QCOMPARE(pixel(W - 3, 1), outsideShows ? blueOpaque : 0u);
        QCOMPARE(pixel(W - 3, 6), 0u);
    }
}

// The flattener applies a clipped adjustment to everything below; the point sampler limits
// it to the clip base. Both behaviours are kept: stored documents look as they always did.
void TestGroupFlatten::clippedAdjustmentAdjustsWholeImage() {
    LayerStack stack(16, 16, 16, uint8_t(TileFormat::Rgba8));
    LayerPtr base = stack.addLayer("");
    base->pixels->setPixel(0, 0, Colour{1, 1, 1, 1});
    stack.addAdjustmentLayer(AdjustmentType::Invert, "")->clipped = true;
    const PixelBytes out = groupflat::flattenRegion(stack, 16, 16, -1, Colour{1, 1, 1, 1}, 1);
    QCOMPARE(int(out[(3 * 16 + 3) * 4]), 0); // inverted white background, outside the base
    const BakedAdjustmentList baked = stack.bakeAdjustments();
    QCOMPARE(stack.sampleMergedAt(3, 3, true, Colour{1, 1, 1, 1}, &baked).toRgba8(), 0xFFFFFFFFu);
}

void TestGroupFlatten::reducedSizeSamplesEveryStepPixel() {
    LayerStack stack(5, 3, 4, uint8_t(TileFormat::Rgba8));
    LayerPtr layer = stack.addLayer("");
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            layer->pixels->setPixel(
                x, y, Colour::fromRgba8(0xFF000000u | uint32_t(x * 40) | uint32_t(y * 60) << 8));
    int32_t w = 0, h = 0;
    const std::vector<uint8_t> out = groupflat::flattenDocument(stack, 5, 3, -1, 3, &w, &h, Colour{});
    QCOMPARE(w, 3);
    QCOMPARE(h, 2);
    for (int by = 0; by < 2; ++by) {
        for (int bx = 0; bx < 3; ++bx) {
            uint32_t p;
            std::memcpy(&p, out.data() + (size_t(by) * 3 + bx) * 4, 4);
            QCOMPARE(p, layer->pixels->pixelAt(bx * 2, by * 2).toRgba8());
        }
    }
}

void TestGroupFlatten::reducedSizeOfWideCanvas() {
    LayerStack stack(4000, 1000, 256, uint8_t(TileFormat::Rgba8));
    int32_t w = 0, h = 0;
    const std::vector<uint8_t> out =
        groupflat::flattenDocument(stack, 4000, 1000, -1, 256, &w, &h, Colour{0, 0, 0, 1});
    QCOMPARE(w, 250);
    QCOMPARE(h, 63);
    QCOMPARE(out.size(), size_t(250 * 63 * 4));
    QCOMPARE(int(out[3]), 255);
}

void TestGroupFlatten::layerCountLimitsTheLayers() {
    LayerStack stack(16, 16, 16, uint8_t(TileFormat::Rgba8));
    test::opaqueLayer(stack, Colour{1, 0, 0, 1});
    test::opaqueLayer(stack, Colour{0, 1, 0, 1});
    const PixelBytes first = groupflat::flattenRegion(stack, 16, 16, 1, Colour{}, 1);
    QCOMPARE(int(first[0]), 255);
    QCOMPARE(int(first[1]), 0);
    const PixelBytes none = groupflat::flattenRegion(stack, 16, 16, 0, Colour{0, 0, 1, 1}, 1);
    QCOMPARE(int(none[2]), 255);
}

void TestGroupFlatten::gatherLeavesUntouchedWithoutTiles() {
    LayerStack stack(64, 64, 16, uint8_t(TileFormat::Rgba8));
    LayerPtr layer = stack.addLayer("");
    layer->pixels->setPixel(60, 60, Colour{1, 0, 0, 1});
    std::vector<uint32_t> dst(16 * 16, 0xDEADBEEFu);
    stack.gatherVisibleForSampling(0, 0, 16, 16, dst, 16);
    for (uint32_t v : dst)
        QCOMPARE(v, 0xDEADBEEFu);
}

void TestGroupFlatten::gatherCopiesAndBlends() {
    LayerStack stack(64, 64, 16, uint8_t(TileFormat::Rgba8));
    LayerPtr bottom = test::opaqueLayer(stack, Colour{1, 0, 0, 1});
    std::vector<uint32_t> dst(20 * 10, 0);
    stack.gatherVisibleForSampling(10, 10, 20, 10, dst, 20); // spans two tile columns
    for (uint32_t v : dst)
        QCOMPARE(v, 0xFF0000FFu);
    LayerPtr top = test::opaqueLayer(stack, Colour{0, 0, 1, 1});
    top->opacity = 0.5f;
    top->blendMode = BlendMode::Multiply; // modes are ignored by the gather
    LayerPtr hidden = test::opaqueLayer(stack, Colour{0, 1, 0, 1});
    hidden->visible = false;
    stack.gatherVisibleForSampling(10, 10, 20, 10, dst, 20);
    const Colour expect =
        compositePixel(BlendMode::Normal, Colour{0, 0, 1, 1}, Colour{1, 0, 0, 1}, 0.5f, 0, 0.04f);
    QCOMPARE(dst[0], expect.toRgba8());
    QCOMPARE(dst[199], expect.toRgba8());
    // A rectangle reaching off the canvas writes only its inside.
    std::vector<uint32_t> edge(8 * 8, 7u);
    stack.gatherVisibleForSampling(60, -4, 8, 8, edge, 8);
    QCOMPARE(edge[0], 7u);                       // (60, -4): above the canvas
    QCOMPARE(edge[4 * 8 + 0], expect.toRgba8()); // (60, 0)
    QCOMPARE(edge[4 * 8 + 5], 7u);               // (65, 0): right of the canvas
}

void TestGroupFlatten::areaEqualsCropOfWholeFlatten_data() {
    QTest::addColumn<int>("scenario");
    QTest::addColumn<QRect>("area");
    // 203 x 157 in 64-pixel tiles: the areas start and end inside tiles, on tile edges, at
    // the canvas's edges and past them.
    const QList<QPair<const char*, QRect>> areas = {
        {"inside", QRect(37, 29, 50, 41)},          {"one tile", QRect(64, 64, 64, 64)},
        {"one pixel", QRect(130, 100, 1, 1)},       {"one row across", QRect(0, 77, 203, 1)},
        {"top-left corner", QRect(0, 0, 70, 20)},   {"bottom-right edge", QRect(150, 120, 53, 37)},
        {"past top-left", QRect(-20, -10, 60, 40)}, {"past bottom-right", QRect(180, 140, 50, 40)},
        {"whole canvas", QRect(0, 0, 203, 157)},    {"around the canvas", QRect(-5, -3, 213, 167)},
        {"off the canvas", QRect(210, 0, 9, 9)},
    };
    const int count = int(test::stackScenarios().size() + positionScenarios().size());
    for (int i = 0; i < count; ++i)
        for (const auto& [name, rect] : areas)
            QTest::addRow("%s, %s", anyScenario(i).name, name) << i << rect;
}

// The area flatten against the whole canvas flattened and cropped, byte for byte; outside
// the canvas the area holds zero bytes.
void TestGroupFlatten::areaEqualsCropOfWholeFlatten() {
    QFETCH(int, scenario);
    QFETCH(QRect, area);
    const test::StackScenario& sc = anyScenario(scenario);
    const int32_t W = 203, H = 157;
    auto stack = test::buildScenario(sc, W, H, 64);
    const Colour background = test::scenarioBackground(sc);
    const PixelBytes whole = groupflat::flattenRegion(*stack, W, H, -1, background, 1);
    const Rect r{area.x(), area.y(), area.width(), area.height()};
    for (int threads : {1, 4}) {
        const std::vector<uint8_t> part = groupflat::flattenArea(*stack, r, -1, background, threads);
        QCOMPARE(part.size(), size_t(area.width()) * size_t(area.height()) * 4);
        int mismatches = 0;
        QString first;
        for (int y = 0; y < area.height(); ++y) {
            for (int x = 0; x < area.width(); ++x) {
                const int cx = area.x() + x;
                const int cy = area.y() + y;
                const uint8_t* got = part.data() + (size_t(y) * area.width() + x) * 4;
                const bool onCanvas = cx >= 0 && cy >= 0 && cx < W && cy < H;
                static const uint8_t zero[4] = {0, 0, 0, 0};
                const uint8_t* want = onCanvas ? whole.data() + (size_t(cy) * W + cx) * 4 : zero;
                if (std::memcmp(got, want, 4) != 0 && mismatches++ == 0)
                    first = QStringLiteral("canvas (%1, %2): %3 %4 %5 %6, expected %7 %8 %9 %10")
                                .arg(cx)
                                .arg(cy)
                                .arg(got[0])
                                .arg(got[1])
                                .arg(got[2])
                                .arg(got[3])
                                .arg(want[0])
                                .arg(want[1])
                                .arg(want[2])
                                .arg(want[3]);
            }
        }
        if (mismatches)
            QFAIL(qPrintable(QStringLiteral("%1 threads: %2 pixels differ, first at %3")
                                 .arg(threads)
                                 .arg(mismatches)
                                 .arg(first)));
    }
    // Into a buffer that held something else: every byte is written.
    std::vector<uint8_t> reused(size_t(area.width()) * size_t(area.height()) * 4, 0xAB);
    groupflat::flattenAreaInto(*stack, r, -1, background, reused.data(), 2);
    QVERIFY(reused == groupflat::flattenArea(*stack, r, -1, background, 1));
}

// A 256 x 256 area of an 8192 x 8192 painting: the flatten asks for memory in proportion to
// the area (the whole canvas would be 256 MiB of output alone) and reads only the tiles the
// area meets.
void TestGroupFlatten::areaOfLargePaintingStaysSmall() {
    const int32_t side = 8192;
    const int32_t tile = 256;
    LayerStack stack(side, side, tile, uint8_t(TileFormat::Rgba8));
    // Tiles in a coarse grid over the whole canvas on three layers, in an isolated group and
    // a clipping group so that group buffers and clip vectors are needed.
    for (int i = 0; i < 3; ++i) {
        LayerPtr layer = stack.addLayer("");
        const uint32_t rgba = 0xC0308000u | uint32_t(60 * (i + 1)); // bytes R, G, B, A in memory
        for (int32_t ty = i; ty < side / tile; ty += 4) {
            for (int32_t tx = i; tx < side / tile; tx += 4) {
                uint32_t* p = reinterpret_cast<uint32_t*>(layer->pixels->tileAt(tx, ty)->pixelsForWrite());
                std::fill(p, p + size_t(tile) * tile, rgba);
            }
        }
    }
    stack.layers[1]->opacity = 0.6f;
    stack.layers[1]->blendMode = BlendMode::Multiply;
    stack.layers[2]->clipped = true;
    const int32_t g = stack.groupLayers(0, 3, "");
    stack.layers[size_t(g)]->passThrough = false;
    stack.layers[size_t(g)]->opacity = 0.9f;
    const Rect area{4000, 4000, 256, 256}; // meets four tiles of the grid: (15..16, 15..16)
    // A layer of two tiles, fewer than the area meets, so that the flattener walks its tiles
    // instead of looking up the area's: one below the area, one beside it.
    LayerPtr sparse = stack.addLayer("");
    for (const auto& [tx, ty] : {std::pair{15, 31}, std::pair{30, 16}}) {
        uint32_t* p = reinterpret_cast<uint32_t*>(sparse->pixels->tileAt(tx, ty)->pixelsForWrite());
        std::fill(p, p + size_t(tile) * tile, 0xFF00FF00u);
    }

    const size_t areaBytes = size_t(area.width) * size_t(area.height) * 4;
    const uint32_t clockBefore = tileUseClock.load();
    const uint32_t clockDuring = clockBefore + 1000;
    tileUseClock.store(clockDuring);
    std::vector<uint8_t> out;
    for (int threads : {1, 4}) {
        liveBytes = 0;
        peakLiveBytes = 0;
        countAllocations = true;
        out = groupflat::flattenArea(stack, area, -1, Colour{1, 1, 1, 1}, threads);
        countAllocations = false;
        QCOMPARE(out.size(), areaBytes);
        // The output, a group buffer, a clipping group and clip vectors per band in flight:
        // a few area-sized blocks per thread, where the whole canvas is 1024 of them.
        const int64_t peak = peakLiveBytes.load();
        QVERIFY2(peak >= int64_t(areaBytes), "the counter did not see the output");
        QVERIFY2(peak <= int64_t(areaBytes) * (1 + 6 * threads),
                 qPrintable(QStringLiteral("%1 threads held %2 bytes").arg(threads).arg(peak)));
    }

    // Only tiles that meet the area carry the clock value of the flatten.
    auto checkReads = [&](uint32_t clock) {
        int touched = 0;
        for (const LayerPtr& layer : stack.layers) {
            if (!layer->pixels)
                continue;
            for (const auto& [key, t] : layer->pixels->tiles()) {
                if (t->lastUse() != clock)
                    continue;
                ++touched;
                const bool meets =
                    int64_t(key.tx + 1) * tile > area.x && int64_t(key.tx) * tile < area.right() &&
                    int64_t(key.ty + 1) * tile > area.y && int64_t(key.ty) * tile < area.bottom();
                QVERIFY2(meets, qPrintable(QStringLiteral("tile (%1, %2) read").arg(key.tx).arg(key.ty)));
            }
        }
        QVERIFY(touched > 0); // the area holds painted tiles, which were read
    };
    checkReads(clockDuring);
    // The same through flattenRange with an open row band, as single-band callers run it.
    tileUseClock.store(clockDuring + 1);
    std::vector<uint8_t> direct(areaBytes, 0);
    groupflat::flattenRange(stack, 0, stack.count(), area.width, area.height, direct.data(), 1, 0, INT32_MAX,
                            nullptr, groupflat::Origin{area.x, area.y});
    checkReads(clockDuring + 1);
    tileUseClock.store(clockBefore);
}

QTEST_GUILESS_MAIN(TestGroupFlatten)
#include "test_group_flatten.moc"
