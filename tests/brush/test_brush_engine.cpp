/*
 * Drives the brush engine on small in-memory canvases and checks what it lays. Two views of a
 * stroke are used: the pixels read back from the canvas, and the dabs reported through the
 * engine's callback or its GPU queue. The tests fill in settings, flags and callback before
 * beginStroke, because that call already lays the first dab. Seeds are explicit, so random
 * features repeat from run to run, and several tests compare two engines given the same seed or
 * the same input.
 */
#include <QTest>

#include "brush/brush_engine.h"
#include "brush/dab_pixel.h"
#include "brush/round_brush_tip.h"
#include "brush/square_brush_tip.h"
#include "brush/stroke_dual.h"
#include "document/tiles/tiled_canvas.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace vesk;

namespace {

// A small fixed-size canvas of 8-bit tiles; 32 px tiles so that dabs cross tile edges.
std::unique_ptr<TiledCanvas> smallCanvas(int w = 96, int h = 80, int tile = 32) {
    // The default height is deliberately uneven against the tile size: 80 px is two and a half
    // tiles of 32, while 96 px is exactly three.
    return std::make_unique<TiledCanvas>(w, h, tile, uint8_t(TileFormat::Rgba8));
}

// Pressure defaults to full, so a test that leaves it out gets the undiminished size and opacity.
// Other fields of the input keep their own defaults.
TabletInput at(float x, float y, float pressure = 1.0f) {
    TabletInput t;
    t.x = x;
    t.y = y;
    t.pressure = pressure;
    return t;
}

// Flattens the canvas row by row without padding: pixel (x, y) lands at index y * width + x. The
// stride is given in bytes, hence the factor of 4 per packed pixel.
std::vector<uint32_t> pixels(const TiledCanvas& c) {
    std::vector<uint32_t> out(size_t(c.width()) * size_t(c.height()), 0);
    c.readRect(0, 0, c.width(), c.height(), reinterpret_cast<uint8_t*>(out.data()), int64_t(c.width()) * 4);
    return out;
}

// Rounds instead of truncating, so that a stored byte survives the trip through float: 128 / 255 *
// 255 may come out a hair under 128 and must still read as 128.
uint8_t alphaAt(const TiledCanvas& c, int x, int y) {
    return uint8_t(std::lround(c.pixelAt(x, y).a * 255.0f));
}

struct Recorded {
    float x, y, radius, strength;
    bool erase;
};

// The callback keeps a reference to the vector, so the vector has to live as long as strokes are
// run on this engine. Tests clear it between strokes and need not register again.
void record(BrushEngine& e, std::vector<Recorded>& out) {
    e.setDabCallback([&out](float x, float y, float r, float s, bool erase) {
        out.push_back({x, y, r, s, erase});
    });
}

// Runs a stroke over the samples, split into calls as given.
void paint(BrushEngine& e, TiledCanvas& c, const std::vector<TabletInput>& samples) {
    // The first sample opens the stroke and the rest continue it. The list must hold at least one
    // sample, since front() on an empty vector is undefined.
    e.beginStroke(samples.front(), c);
    for (size_t i = 1; i < samples.size(); ++i)
        e.continueStroke(samples[i], c);
}

// Two RGBA8 pixels whose channels differ by at most 1.
bool withinOneStep(uint32_t a, uint32_t b) {
    // Channels are compared one by one because a plain integer difference would mislead: 0x00ff
    // and 0x0100 are one apart as numbers, yet their low bytes differ by 255.
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = int((a >> shift) & 0xffu) - int((b >> shift) & 0xffu);
        if (d < -1 || d > 1)
            return false;
    }
    return true;
}

// The environment variable can lengthen or shorten the randomised comparison. When it is unset or
// not a number Qt returns 0, and zero or negative values fall back to 200 runs.
int runCount() {
    const int n = qEnvironmentVariableIntValue("VESK_DIFF_RUNS");
    return n > 0 ? n : 200;
}

} // namespace

// Qt Test runs the private slots as test functions. A slot whose name ends in _data is not a test
// itself: it fills the table of rows for the slot of the same name.
class TestBrushEngine : public QObject {
    Q_OBJECT

private slots:
    void firstSampleLaysOneDab();
    void spacingCarriesDistance_data();
    void spacingCarriesDistance();
    void tinyMovementIgnored();
    void sameSeedSameTilesHoweverSplit();
    void sizeAndOpacityDynamics();
    void countJitterRange();
    void scatterAcrossZeroSegment();
    void edgeDropBeforeDynamics();
    void wrapAroundPaintsBothEdges();
    void alphaLockKeepsAlpha();
    void eraserIsMultiplicative();
    void eraserOnAlphaLockChangesNothing();
    void selectionAndRoundClip();
    void ceilingModeCapsAlpha();
    void routingToGpuQueue();
    void initialDirectionFreezes();
    void angleLerpCrossesPi();
    void dualTrailIndependentOfSplits();
    void ditherStaysWithinOneStep();
    void pixelOpsMatchTileOps();
    void fastPathMatchesReference();
    void cloneStampCopiesSnapshot();
    void dabColourDynamics();
    void smudgeOverEmptyLaysNothing();
};

void TestBrushEngine::firstSampleLaysOneDab() {
    BrushEngine e(1);
    auto c = smallCanvas();
    std::vector<Recorded> dabs;
    record(e, dabs);
    // Direction mode needs movement to derive an angle, and a lone sample has none, so the dab is
    // expected at angle 0 instead of an undefined one.
    e.settings.rotationMode = RotationMode::Direction;
    e.beginStroke(at(40, 40), *c);
    QCOMPARE(dabs.size(), size_t(1));
    QCOMPARE(dabs[0].x, 40.0f);
    QCOMPARE(dabs[0].y, 40.0f);
    QCOMPARE(e.lastDabAngle(), 0.0f);
    QVERIFY(alphaAt(*c, 40, 40) > 0);
    QVERIFY(!e.dirtyRect().isEmpty());
}

void TestBrushEngine::spacingCarriesDistance_data() {
    QTest::addColumn<float>("size");
    QTest::addColumn<float>("spacing");
    QTest::addColumn<float>("move");
    QTest::addColumn<int>("dabs");
    // The carry is the distance travelled since the last dab. In the first row 10 x 0.01 = 0.1 is
    // raised to a 0.5 px step, so a 2.3 px move gives 4 dabs and leaves 0.3.
    QTest::addColumn<float>("carry");
    // The step never drops below half a pixel.
    QTest::newRow("half-pixel floor") << 10.0f << 0.01f << 2.3f << 4 << 0.3f;
    // Step 20 x 0.1 = 2 px: dabs at 2, 4 and 6, with 1 px left of the 7.
    QTest::newRow("ten percent") << 20.0f << 0.1f << 7.0f << 3 << 1.0f;
    // Step 10 px: a 4 px move reaches no dab, and the whole distance has to be kept for the next
    // sample.
    QTest::newRow("short move") << 20.0f << 0.5f << 4.0f << 0 << 4.0f;
}

void TestBrushEngine::spacingCarriesDistance() {
    QFETCH(float, size);
    QFETCH(float, spacing);
    QFETCH(float, move);
    QFETCH(int, dabs);
    QFETCH(float, carry);
    BrushEngine e(2);
    e.settings.size = size;
    e.settings.spacing = spacing;
    e.settings.pressureSize = false;
    auto c = smallCanvas();
    std::vector<Recorded> rec;
    record(e, rec);
    e.beginStroke(at(10, 10), *c);
    // Drops the dab laid by beginStroke, so the expected counts cover the move alone.
    rec.clear();
    e.continueStroke(at(10 + move, 10), *c);
    QCOMPARE(int(rec.size()), dabs);
    QVERIFY(std::fabs(e.spacingCarry() - carry) < 1e-4f);
    // Positions step evenly from the start point.
    const float step = std::max(0.5f, size * spacing);
    // The index is offset by one because the dab at the start point itself was cleared above; the
    // first recorded one lies a full step further on.
    for (size_t i = 0; i < rec.size(); ++i)
        QVERIFY(std::fabs(rec[i].x - (10.0f + step * float(i + 1))) < 1e-4f);
}

void TestBrushEngine::tinyMovementIgnored() {
    BrushEngine e(3);
    auto c = smallCanvas();
    std::vector<Recorded> rec;
    record(e, rec);
    // Spacing this small brings the step down to its 0.5 px floor, which makes the dab count below
    // predictable.
    e.settings.spacing = 0.01f;
    e.beginStroke(at(10, 10), *c);
    // A move of 0.0005 px must neither add to the carry nor shift the reference point. If the
    // point moved and the distance were dropped, the 0.9995 px left to x = 11 would hold one step,
    // not two.
    e.continueStroke(at(10.0005f, 10), *c);
    QCOMPARE(e.spacingCarry(), 0.0f);
    // The ignored sample did not become the last sample: a full move is measured from 10.
    e.continueStroke(at(11, 10), *c);
    QCOMPARE(rec.size(), size_t(3)); // first dab + 2 steps of 0.5 px
}

void TestBrushEngine::sameSeedSameTilesHoweverSplit() {
    // Switches on the features that draw random numbers (size, opacity, angle, hue, scatter,
    // count). The result then depends on the number and order of the draws, so a single extra draw
    // would show up in the pixels.
    auto configure = [](BrushEngine& e) {
        e.settings.size = 14.0f;
        e.settings.spacing = 0.15f;
        e.settings.sizeJitter = 0.5f;
        e.settings.opacityJitter = 0.4f;
        e.settings.angleJitter = 0.3f;
        e.settings.scatter = 0.8f;
        e.settings.count = 3;
        e.settings.countJitter = 0.5f;
        e.settings.hueJitter = 40.0f;
        e.settings.roundness = 0.6f;
        e.settings.tip = makeSquareBrushTip();
        e.colour = Colour{0.8f, 0.2f, 0.1f, 1.0f};
    };
    // 41 samples along a sine curve at constant pressure. Keeping every fourth leaves 11 points,
    // which form 10 straight segments.
    std::vector<TabletInput> path;
    for (int i = 0; i <= 40; ++i)
        path.push_back(at(8.0f + float(i) * 2.0f, 20.0f + 30.0f * std::sin(float(i) * 0.2f), 0.6f));
    std::vector<TabletInput> coarse;
    for (size_t i = 0; i < path.size(); i += 4)
        coarse.push_back(path[i]);
    // Every fourth point of the fine path lies on the coarse one; the fine path goes through
    // more points, so only the coarse split is compared with a re-split of the same points.
    std::vector<TabletInput> split;
    // Puts the midpoint into each of the 10 coarse segments, giving 21 samples over the same
    // polyline. The loop stops one short of the end, so the last point is added after it.
    for (size_t i = 0; i + 1 < coarse.size(); ++i) {
        split.push_back(coarse[i]);
        // Starts from a copy so that fields other than position and pressure match the
        // neighbouring sample.
        TabletInput mid = coarse[i];
        const TabletInput& next = coarse[i + 1];
        mid.x = (coarse[i].x + next.x) * 0.5f;
        mid.y = (coarse[i].y + next.y) * 0.5f;
        mid.pressure = (coarse[i].pressure + next.pressure) * 0.5f;
        split.push_back(mid);
    }
    split.push_back(coarse.back());

    // The three engines share a seed but paint on separate canvases; one canvas would mix their
    // strokes.
    BrushEngine a(77), b(77), d(77);
    configure(a);
    configure(b);
    configure(d);
    auto ca = smallCanvas(), cb = smallCanvas(), cd = smallCanvas();
    paint(a, *ca, coarse);
    paint(b, *cb, coarse);
    QVERIFY(pixels(*ca) == pixels(*cb));
    QCOMPARE(ca->tileCount(), cb->tileCount());
    // Splitting a straight segment at its midpoint lays the same dabs.
    paint(d, *cd, split);
    // Equal dab counts come first: if one dab were gained or lost at a split, the later random
    // draws would shift and the pixel comparison would mean little.
    QCOMPARE(d.dabIndex(), a.dabIndex());
    const auto pa = pixels(*ca), pd = pixels(*cd);
    // The canvas has 96 x 80 = 7680 pixels, so the limit of one in 200 lets at most 38 of them
    // differ.
    int differing = 0;
    for (size_t i = 0; i < pa.size(); ++i)
        differing += pa[i] != pd[i];
    // Interpolated midpoints round the same positions within float error only.
    QVERIFY2(differing <= int(pa.size() / 200), qPrintable(QString::number(differing)));
}

void TestBrushEngine::sizeAndOpacityDynamics() {
    {
        BrushEngine e(4);
        e.settings.size = 20.0f;
        // The minimum is a diameter while the callback reports a radius: 5 px at zero pressure
        // shows up as 2.5.
        e.settings.minSizePx = 5.0f;
        e.settings.pressureSize = true;
        auto c = smallCanvas();
        std::vector<Recorded> rec;
        record(e, rec);
        e.beginStroke(at(40, 40, 0.0f), *c);
        QCOMPARE(rec.size(), size_t(1));
        QCOMPARE(rec[0].radius, 2.5f);
        // Full size jitter keeps it at the minimum.
        e.settings.sizeJitter = 1.0f;
        // The same engine starts a second stroke with jitter at its maximum. Jitter may shrink a
        // dab, but not below the minimum size.
        rec.clear();
        e.beginStroke(at(40, 40, 0.0f), *c);
        QCOMPARE(rec[0].radius, 2.5f);
    }
    {
        BrushEngine e(5);
        e.settings.opacity = 0.5f;
        // Half pressure lands midway between minimum and full opacity: 0.1 + 0.5 x (0.5 - 0.1) =
        // 0.3 is the expected ceiling. Relative to the full opacity that is 0.3 / 0.5 = 0.6, which
        // multiplied by flow 1 gives the dab's opacity.
        e.settings.opacityMin = 0.1f;
        e.settings.pressureOpacity = true;
        e.settings.pressureFlow = false;
        e.settings.flow = 1.0f;
        auto c = smallCanvas();
        std::vector<Recorded> rec;
        record(e, rec);
        // Sends the dab to the queue, where ceiling and opacity can be read separately; painted
        // pixels would show only their combined effect.
        e.setGpuDabPassAvailable(true);
        e.gpuAll = true;
        e.beginStroke(at(40, 40, 0.5f), *c);
        QCOMPARE(e.gpuQueue().size(), size_t(1));
        const GpuDab& g = e.gpuQueue()[0];
        QVERIFY(std::fabs(g.opacityCeiling - 0.3f) < 1e-6f);
        QVERIFY(std::fabs(g.opacity - 0.6f) < 1e-6f); // opacity ratio x flow
        QVERIFY(std::fabs(rec[0].strength - 0.6f) < 1e-6f);
    }
}

void TestBrushEngine::countJitterRange() {
    BrushEngine e(6);
    e.settings.count = 3;
    e.settings.countJitter = 1.0f;
    e.settings.pressureSize = false;
    auto c = smallCanvas();
    std::vector<Recorded> rec;
    record(e, rec);
    // Indexed directly by the number of dabs, so slot 0 stays unused. The range check in the loop
    // runs before the increment and keeps the index inside the array.
    int seen[4] = {0, 0, 0, 0};
    for (int i = 0; i < 600; ++i) {
        rec.clear();
        // The engine is reused on purpose: its random sequence has to run on across strokes. If
        // beginStroke restarted it, all 600 strokes would give the same count.
        e.beginStroke(at(40, 40), *c);
        QVERIFY(rec.size() >= 1 && rec.size() <= 3);
        ++seen[rec.size()];
    }
    // An even spread would put about 200 strokes on each of the three counts. The bound of 150
    // leaves room for chance but catches a count that is favoured or nearly missing.
    for (int n = 1; n <= 3; ++n)
        QVERIFY2(seen[n] > 150, qPrintable(QString("%1 copies: %2").arg(n).arg(seen[n])));
}

void TestBrushEngine::scatterAcrossZeroSegment() {
    BrushEngine e(7);
    // Scatter spreads dabs across the stroke direction. The first sample has no segment to take
    // that from, so the test fixes the fallback: the stroke counts as horizontal and the spread is
    // vertical.
    e.settings.scatter = 1.0f;
    e.settings.count = 4;
    e.settings.pressureSize = false;
    auto c = smallCanvas();
    std::vector<Recorded> rec;
    record(e, rec);
    e.beginStroke(at(40, 40), *c);
    QCOMPARE(rec.size(), size_t(4));
    bool moved = false;
    for (const Recorded& r : rec) {
        QCOMPARE(r.x, 40.0f); // spread only vertically
        QVERIFY(std::fabs(r.y - 40.0f) <= 10.0f);
        moved |= r.y != 40.0f;
    }
    QVERIFY(moved);
    // With both axes on, the spread must also appear along the stroke, even though there is still
    // no movement.
    e.settings.scatterBothAxes = true;
    rec.clear();
    e.beginStroke(at(40, 40), *c);
    bool horizontal = false;
    for (const Recorded& r : rec)
        horizontal |= r.x != 40.0f;
    QVERIFY(horizontal);
}

void TestBrushEngine::edgeDropBeforeDynamics() {
    BrushEngine e(8);
    e.settings.size = 20.0f;
    auto c = smallCanvas();
    std::vector<Recorded> rec;
    record(e, rec);
    // With radius 10, a centre at -10.01 leaves the dab entirely off the canvas. It is dropped
    // without being reported and without advancing the dab index.
    e.beginStroke(at(-10.01f, 40), *c);
    QCOMPARE(rec.size(), size_t(0));
    QCOMPARE(e.dabIndex(), 0);
    // Here the dab's edge just touches x = 0. That boundary case still counts as a dab.
    e.beginStroke(at(-10.0f, 40), *c);
    QCOMPARE(e.dabIndex(), 1);
}

void TestBrushEngine::wrapAroundPaintsBothEdges() {
    BrushEngine e(9);
    e.wrapAround = true;
    e.settings.size = 20.0f;
    e.settings.pressureSize = false;
    e.settings.angleJitter = 0.7f;
    e.settings.hueJitter = 90.0f;
    e.settings.roundness = 0.5f;
    e.colour = Colour{0.2f, 0.6f, 0.9f, 1.0f};
    auto c = smallCanvas(80, 64, 32);
    std::vector<Recorded> rec;
    record(e, rec);
    // The dab centre is off the left edge, so with a width of 80 its wrapped position is 77. Both
    // copies belong to one dab and are reported once.
    e.beginStroke(at(-3.0f, 30.0f), *c);
    QCOMPARE(rec.size(), size_t(1));
    // A radius of 10 around x = -3 reaches up to x = 7, so the first eight columns are the ones
    // this copy can touch.
    int painted = 0;
    for (int y = 15; y < 46; ++y)
        for (int x = 0; x < 8; ++x)
            painted += c->pixelAt(x, y).a > 0.0f;
    QVERIFY(painted > 0); // the copy at the left edge
    // Pixels 77 + k (wrapped dab) and -3 + k (copy, shifted by the width) are identical.
    BrushEngine f(9);
    // Same seed and same settings make this engine draw the same angle and hue. If the wrapping
    // engine drew again for its second copy, one of the halves would not match.
    f.wrapAround = false;
    f.settings = e.settings;
    f.colour = e.colour;
    // At 160 px wide, the dab around x = 77 is not cut at 80 and its full shape is available as
    // the reference.
    auto wide = smallCanvas(160, 64, 32);
    // The same dab painted once unwrapped in a wider canvas at x = 77 gives the reference shape.
    f.beginStroke(at(77.0f, 30.0f), *wide);
    for (int y = 15; y < 46; ++y) {
        for (int x = 66; x < 88; ++x) {
            const uint32_t ref = wide->pixelAt(x, y).toRgba8();
            // Columns past the right edge of the narrow canvas come back in on the left: reference
            // column 83 is compared with column 3.
            const int wx = x < 80 ? x : x - 80;
            QCOMPARE(c->pixelAt(wx, y).toRgba8(), ref);
        }
    }
}

void TestBrushEngine::alphaLockKeepsAlpha() {
    BrushEngine e(10);
    auto c = smallCanvas();
    // Two neighbours with different alpha: one half transparent, stored as 128, and one empty. The
    // dab covers both, so any change of alpha would be visible on either.
    c->setPixel(40, 40, Colour{1, 1, 1, 0.5f});
    c->setPixel(41, 40, Colour{0, 0, 0, 0});
    e.alphaLockTint = true;
    e.colour = Colour{1, 0, 0, 1};
    e.settings.size = 10;
    e.beginStroke(at(40.5f, 40.5f), *c);
    const Colour p = c->pixelAt(40, 40);
    QCOMPARE(alphaAt(*c, 40, 40), uint8_t(128));
    QVERIFY(p.g < 0.1f && p.r > 0.9f);
    QCOMPARE(c->pixelAt(41, 40).toRgba8(), 0u); // a transparent pixel stays transparent
}

void TestBrushEngine::eraserIsMultiplicative() {
    BrushEngine e(11);
    auto c = smallCanvas();
    c->fill(Colour{0.2f, 0.4f, 0.6f, 1.0f}, false);
    e.eraseMode = true;
    e.settings.size = 12;
    e.settings.tip = makeRoundBrushTip();
    // Full hardness gives the centre pixel full coverage, which leaves the flow of 0.5 as the only
    // factor acting on its alpha.
    e.settings.setTipHardness(1.0f);
    e.settings.opacity = 1.0f;
    e.settings.flow = 0.5f;
    e.settings.pressureFlow = false;
    e.beginStroke(at(40, 40), *c);
    // alpha x (1 - 0.5), not alpha - 0.5 (same here) ... the second pass tells them apart.
    QCOMPARE(alphaAt(*c, 40, 40), uint8_t(128));
    // The first pass takes 255 to 127.5, stored as 128; the second halves that to 64.
    e.beginStroke(at(40, 40), *c);
    QCOMPARE(alphaAt(*c, 40, 40), uint8_t(64)); // subtractive would give 0
    const Colour p = c->pixelAt(40, 40);
    QVERIFY(std::fabs(p.r - 0.2f) < 0.01f); // colour kept
}

void TestBrushEngine::eraserOnAlphaLockChangesNothing() {
    BrushEngine e(12);
    auto c = smallCanvas();
    c->fill(Colour{0.2f, 0.4f, 0.6f, 1.0f}, false);
    // The ground is opaque, so an eraser that acted at all would change this copy. The comparison
    // covers the whole canvas, not just the stroke.
    const auto before = pixels(*c);
    e.eraseMode = true;
    e.alphaLockTint = true;
    e.beginStroke(at(40, 40), *c);
    e.continueStroke(at(60, 50), *c);
    QVERIFY(pixels(*c) == before);
}

void TestBrushEngine::selectionAndRoundClip() {
    BrushEngine e(13);
    auto c = smallCanvas(64, 64, 32);
    // The mask is row-major and as large as the canvas. CoverageMask is handed a raw pointer and
    // the engine a pointer to the mask, so both locals must outlive the stroke.
    std::vector<uint8_t> mask(64 * 64, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 32; x < 64; ++x)
            mask[size_t(y) * 64 + size_t(x)] = 255;
    mask[size_t(32) * 64 + 40] = 128; // a half-selected pixel
    CoverageMask cm{mask.data(), 64, 64};
    e.selection = &cm;
    // Radius 20 around (32, 32) covers the whole block checked below: its farthest pixel centre is
    // about 16 px away. The zeros there therefore come from the mask and not from the dab's
    // outline.
    e.settings.size = 40;
    e.settings.setTipHardness(1.0f);
    e.beginStroke(at(32, 32), *c);
    for (int y = 20; y < 44; ++y)
        for (int x = 20; x < 32; ++x)
            QCOMPARE(c->pixelAt(x, y).toRgba8(), 0u);
    QCOMPARE(alphaAt(*c, 41, 32), uint8_t(255));
    QCOMPARE(alphaAt(*c, 40, 32), uint8_t(128));

    // The round canvas clip leaves everything outside the inscribed ellipse.
    BrushEngine r(14);
    auto d = smallCanvas(64, 48, 32);
    // An ellipse centred at (32, 24) with half-axes 32 and 24, which touches all four canvas
    // edges.
    r.roundClip = RoundCanvasClip{true, 32.0f, 24.0f, 32.0f, 24.0f};
    // Radius 100 reaches well past the corners, which are 40 px from the centre, so the clip is
    // the only thing shaping the result.
    r.settings.size = 200;
    r.settings.setTipHardness(1.0f);
    r.beginStroke(at(32, 24), *d);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Tests pixel centres, with no partial coverage at the rim. For (0, 0) the sum is
            // about 0.97 + 0.96, outside; for (32, 0) it is about 0 + 0.96, inside.
            const float ex = (x + 0.5f - 32.0f) / 32.0f, ey = (y + 0.5f - 24.0f) / 24.0f;
            if (ex * ex + ey * ey > 1.0f)
                QCOMPARE(d->pixelAt(x, y).toRgba8(), 0u);
            else
                QCOMPARE(alphaAt(*d, x, y), uint8_t(255));
        }
    }
}

void TestBrushEngine::ceilingModeCapsAlpha() {
    BrushEngine e(15);
    auto c = smallCanvas();
    e.ceilingMode = true;
    e.settings.opacity = 0.4f;
    e.settings.flow = 1.0f;
    e.settings.pressureFlow = false;
    e.settings.setTipHardness(1.0f);
    e.settings.spacing = 0.05f;
    // Three overlapping passes with closely spaced dabs put many layers on pixel (40, 40).
    // Ordinary blending at full flow would keep building up; here the alpha stays near 0.4 x 255 =
    // 102.
    paint(e, *c, {at(20, 40), at(60, 40), at(20, 41), at(60, 41)});
    // Overlapping dabs never build past the opacity (dither offset of half a step aside).
    QVERIFY(std::abs(int(alphaAt(*c, 40, 40)) - 102) <= 1);
}

void TestBrushEngine::routingToGpuQueue() {
    BrushEngine e(16);
    auto c = smallCanvas();
    e.setGpuDabPassAvailable(true);
    // Without this, pressure could alter the dab size and blur the routing limit being tested:
    // 15.99 px is rasterised, 16 px is queued.
    e.settings.pressureSize = false;
    e.settings.size = 15.99f;
    e.beginStroke(at(40, 40), *c);
    QCOMPARE(e.gpuQueue().size(), size_t(0));
    QVERIFY(alphaAt(*c, 40, 40) > 0);
    // A fresh canvas is needed because the first one already has paint at (40, 40), which would
    // hide whether the queued dab was painted too.
    auto d = smallCanvas();
    e.settings.size = 16.0f;
    e.beginStroke(at(40, 40), *d);
    QCOMPARE(e.gpuQueue().size(), size_t(1));
    QCOMPARE(alphaAt(*d, 40, 40), uint8_t(0)); // queued, not painted
    QVERIFY(d->findTile(1, 1));                // but its tiles exist for the GPU pass
    // cpuOnly wins; without the dab pass every dab is rasterised.
    e.cpuOnly = true;
    // The queue still held the dab of the previous stroke, so finding it empty also shows that
    // beginning a stroke clears it.
    e.beginStroke(at(40, 40), *d);
    QCOMPARE(e.gpuQueue().size(), size_t(0));
    e.cpuOnly = false;
    e.setGpuDabPassAvailable(false);
    // Asks for the GPU for all dabs while the pass is unavailable: availability takes precedence,
    // and the dab is painted on the CPU.
    e.gpuAll = true;
    e.beginStroke(at(40, 40), *d);
    QCOMPARE(e.gpuQueue().size(), size_t(0));
    QVERIFY(alphaAt(*d, 40, 40) > 0);
}

void TestBrushEngine::initialDirectionFreezes() {
    BrushEngine e(17);
    auto c = smallCanvas();
    e.settings.rotationMode = RotationMode::InitialDirection;
    e.settings.rotationOffset = 10.0f;
    e.settings.spacing = 0.05f;
    e.settings.pressureSize = false;
    e.beginStroke(at(10, 10), *c);
    // Before any movement there is no direction to capture, so only the offset applies. It is set
    // in degrees but the angle is reported in radians: 10 degrees is about 0.1745.
    QVERIFY(std::fabs(e.lastDabAngle() - 10.0f * 3.14159265f / 180.0f) < 1e-6f);
    e.continueStroke(at(30, 10), *c); // along +x: captured as 0
    const float captured = e.lastDabAngle();
    // Following the stroke here would add a quarter turn, so an equal angle shows that the
    // direction captured on the first segment is held.
    e.continueStroke(at(30, 40), *c); // then down: stays
    QCOMPARE(e.lastDabAngle(), captured);
}

void TestBrushEngine::angleLerpCrossesPi() {
    // From 3 to -3 the short way leads over pi and is only about 0.28 long; its middle is pi. A
    // plain average would give 0, pointing the opposite way. Pi and -pi are the same angle, hence
    // the inner fabs.
    const float r = angleLerp(3.0f, -3.0f, 0.5f);
    QVERIFY(std::fabs(std::fabs(r) - 3.14159265f) < 1e-4f);
    QVERIFY(std::fabs(angleLerp(0.5f, 1.5f, 0.5f) - 1.0f) < 1e-6f);
}

void TestBrushEngine::dualTrailIndependentOfSplits() {
    auto configure = [](BrushEngine& e) {
        e.settings.dual.enabled = true;
        e.settings.dual.size = 6.0f;
        e.settings.dual.spacing = 0.5f;
        e.settings.dual.scatter = 0.5f;
        e.settings.dual.count = 2;
        e.settings.dual.randomAngle = true;
    };
    // The seeds differ on purpose. The second tip's scatter and angle must still agree, so its
    // trail cannot depend on the engine's seed.
    BrushEngine a(1), b(2);
    configure(a);
    configure(b);
    auto c = smallCanvas();
    paint(a, *c, {at(10, 10), at(50, 10)});
    // The same 40 px line cut at uneven places. Distance left over at a cut has to carry into the
    // next piece, or the stamps would shift.
    paint(b, *c, {at(10, 10), at(13.3f, 10), at(27.1f, 10), at(50, 10)});
    QCOMPARE(a.dualStamps().size(), b.dualStamps().size());
    // Positions may differ by float rounding from the extra segments, but angles are compared
    // exactly because they do not come from accumulated distance.
    for (size_t i = 0; i < a.dualStamps().size(); ++i) {
        QVERIFY(std::fabs(a.dualStamps()[i].x - b.dualStamps()[i].x) < 1e-3f);
        QVERIFY(std::fabs(a.dualStamps()[i].y - b.dualStamps()[i].y) < 1e-3f);
        QCOMPARE(a.dualStamps()[i].angle, b.dualStamps()[i].angle);
    }
    // The per-dab mask bites into the dab: a Multiply second tip leaves gaps.
    BrushEngine m(3);
    configure(m);
    m.settings.size = 30.0f;
    // Without scatter a stamp of the second tip sits right at the dab centre, and the wide spacing
    // keeps others from filling the gap. The point 10 px below is inside the 30 px dab but beyond
    // the second tip's 3 px radius.
    m.settings.dual.scatter = 0.0f;
    m.settings.dual.spacing = 2.0f;
    auto d = smallCanvas();
    m.beginStroke(at(40, 40), *d);
    QVERIFY(alphaAt(*d, 40, 40) > 0);
    QCOMPARE(alphaAt(*d, 40, 50), uint8_t(0)); // outside the 6 px second tip
    QCOMPARE(strokedual::combine(0.5f, 0.25f, TextureMode::Height), 0.75f);
    QCOMPARE(strokedual::dualTipCoverage(0.0f), 0.0f);
    QCOMPARE(strokedual::dualTipCoverage(1.0f), 1.0f);
}

void TestBrushEngine::ditherStaysWithinOneStep() {
    BrushEngine e(18);
    e.settings.dither = true;
    // The ends of the range must stay exact, otherwise dithering would leave faint specks where
    // nothing is painted and holes in full coverage.
    QCOMPARE(e.ditherAmount(0.0f, 3, 4, 0), 0.0f);
    QCOMPARE(e.ditherAmount(1.0f, 3, 4, 0), 1.0f);
    bool changed = false;
    for (int i = 0; i < 500; ++i) {
        const float v = e.ditherAmount(0.5f, i, i * 7, i % 5);
        QVERIFY(std::fabs(v - 0.5f) <= 0.5f / 255.0f + 1e-7f);
        changed |= v != 0.5f;
        const float w = e.dithered(0.5f, i, i * 3, 2);
        QVERIFY(std::fabs(w - 0.5f) <= 0.5f / 255.0f + 1e-7f);
    }
    // Guards against a dither that does nothing, which would pass the bounds above without effort.
    QVERIFY(changed);
    // Equal arguments give an equal amount: the pattern depends on them alone and not on a running
    // random state.
    QCOMPARE(e.ditherAmount(0.25f, 7, 9, 3), e.ditherAmount(0.25f, 7, 9, 3));
    e.settings.dither = false;
    QCOMPARE(e.ditherAmount(0.5f, 1, 2, 3), 0.5f);
}

// Feeds the same random pixel to the tile's own operations and to the raw-pointer versions and
// demands bit-identical results, with no tolerance. A change to one formula has to be made in the
// other as well.
void TestBrushEngine::pixelOpsMatchTileOps() {
    std::mt19937 gen(1234);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    Tile tile(0, 0, 4, 0);
    for (int i = 0; i < 20000; ++i) {
        uint8_t p[4] = {uint8_t(byte(gen)), uint8_t(byte(gen)), uint8_t(byte(gen)), uint8_t(byte(gen))};
        // Random bytes give zero alpha only once in 256, so the case is forced on every seventh
        // pixel. As 7 and 4 share no factor, all four operations meet it.
        if (i % 7 == 0)
            p[3] = 0;
        // memcpy moves the bytes in and out of the packed form in memory order, so the comparison
        // holds on any byte order and breaks no aliasing rule.
        uint32_t packed;
        std::memcpy(&packed, p, 4);
        const Colour c{unit(gen), unit(gen), unit(gen), unit(gen)};
        // The offset stays within half a step of 1/255 either way, the same bound that dithering
        // keeps to.
        const float amount = unit(gen), other = unit(gen), offset = (unit(gen) - 0.5f) / 255.0f;
        uint8_t q[4];
        uint32_t got;
        const int op = i % 4;
        tile.setPixel(0, 0, packed);
        std::memcpy(q, p, 4);
        switch (op) {
        case 0:
            tile.blendOver(0, 0, c, amount, other);
            dabpixel::blendOver(q, c, amount, other);
            break;
        case 1:
            tile.tintPixel(0, 0, c, amount);
            dabpixel::tint(q, c, amount);
            break;
        case 2:
            tile.erasePixel(0, 0, amount);
            dabpixel::erase(q, amount);
            break;
        default:
            tile.raiseAlphaToward(0, 0, c, other, amount, offset);
            dabpixel::raiseAlphaToward(q, c, other, amount, offset);
            break;
        }
        std::memcpy(&got, q, 4);
        QCOMPARE(got, tile.pixel(0, 0));
    }
}

// The fast road against the reference road on random dabs, every mode: the same pixels
// touched and tiles made, each channel within one step of 1/255 (the span road's blend
// multiplies by reciprocals where the tile's formulas divide).
void TestBrushEngine::fastPathMatchesReference() {
    // The fixed seed makes a failing run repeatable. A larger run count extends the same sequence,
    // so the earlier runs stay the same.
    std::mt19937 gen(99);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<uint8_t> mask(96 * 80);
    // Because 37 is odd, any 256 consecutive entries take each value from 0 to 255 once, so the
    // mask holds every degree of selection.
    for (size_t i = 0; i < mask.size(); ++i)
        mask[i] = uint8_t((i * 37) % 256);
    CoverageMask cm{mask.data(), 96, 80};
    const int runs = runCount();
    for (int run = 0; run < runs; ++run) {
        // Both engines get the run number as seed, so their size jitter draws agree and only the
        // raster path differs.
        BrushEngine fast{uint32_t(run)}, ref{uint32_t(run)};
        ref.setRasterPath(BrushEngine::RasterPath::Reference);
        const uint32_t kind = gen() % 3;
        // Each engine receives a tip object of its own; settings applied to one tip cannot leak
        // into the other engine.
        for (BrushEngine* e : {&fast, &ref}) {
            e->settings.tip = kind == 1 ? std::shared_ptr<BrushTip>(makeSquareBrushTip())
                                        : std::shared_ptr<BrushTip>(makeRoundBrushTip());
        }
        // The features are drawn, not derived from the run number, so that each meets every
        // mode and every other feature (and their absence).
        const float hardness = unit(gen), falloff = gen() % 3 == 0 ? unit(gen) : 0.0f;
        // Sizes run from 1 to 61 px, from dabs of about a pixel to dabs spanning several tiles.
        const float size = 1.0f + unit(gen) * 60.0f;
        // Can exceed 1, up to 1.2; the value is cut back to 1 where it is applied, so a few of
        // these dabs come out fully round.
        const float roundness = gen() % 4 == 0 ? 0.2f + unit(gen) : 1.0f;
        const float angle = unit(gen) * 360.0f;
        // The mode follows the run number so that all six get an equal share: 0 plain, 1 alpha
        // lock, 2 ceiling, 3 erase, 4 erase with bufferErase, 5 selection ceiling.
        const int mode = run % 6;
        const bool useMask = gen() % 5 == 0;
        const bool flip = gen() % 7 == 0;
        const bool dither = gen() % 2 == 0;
        const bool noise = gen() % 9 == 0;
        const bool clip = gen() % 8 == 0;
        // Some runs paint an opaque colour at full pressure (dab cores that cover completely),
        // some over an opaque ground.
        const bool full = gen() % 4 == 0;
        const bool opaqueGround = gen() % 3 == 0;
        const Colour colour{unit(gen), unit(gen), unit(gen), full ? 1.0f : 0.3f + 0.7f * unit(gen)};
        std::vector<TabletInput> path;
        // Points range over -7 to 103 and -7 to 87 on a 96 x 80 canvas, so some dabs are cut by
        // the edges or miss altogether. The path is built once and shared by both engines.
        for (int i = 0; i < 4; ++i) {
            const float pressure = unit(gen);
            path.push_back(at(unit(gen) * 110.0f - 7.0f, unit(gen) * 94.0f - 7.0f, full ? 1.0f : pressure));
        }
        auto cf = smallCanvas(), cr = smallCanvas();
        for (auto* c : {cf.get(), cr.get()}) {
            if (opaqueGround) {
                for (int y = 0; y < 80; ++y)
                    for (int x = 0; x < 96; ++x)
                        c->setPixel(x, y, Colour{float(x) / 96.0f, 0.3f, float(y) / 80.0f, 1.0f});
            }
            // Lays a patch whose alpha runs from about 0.14 to 0.98 over either ground, so
            // blending meets partly transparent pixels. Without the opaque ground, the area below
            // y = 40 is left empty, and the bottom row of tiles is up to the strokes.
            for (int y = 10; y < 40; ++y)
                for (int x = 5; x < 70; ++x)
                    c->setPixel(x, y,
                                Colour{0.5f, float(x) / 70.0f, float(y) / 40.0f, float(x + y) / 110.0f});
        }
        for (BrushEngine* e : {&fast, &ref}) {
            e->settings.setTipHardness(hardness);
            // Falloff is set on the concrete tip types. The cast that does not fit the chosen tip
            // returns null and is skipped.
            if (auto* r = dynamic_cast<RoundBrushTip*>(e->settings.tip.get()))
                r->setFalloff(falloff);
            if (auto* s = dynamic_cast<SquareBrushTip*>(e->settings.tip.get()))
                s->setFalloff(falloff);
            e->settings.size = size;
            e->settings.roundness = std::min(roundness, 1.0f);
            e->settings.rotationOffset = angle;
            e->settings.flipX = flip;
            e->settings.dither = dither;
            e->settings.noise = noise;
            e->settings.spacing = 0.3f;
            e->settings.sizeJitter = 0.3f;
            e->colour = colour;
            e->alphaLockTint = mode == 1;
            e->ceilingMode = mode == 2;
            e->eraseMode = mode == 3 || mode == 4;
            e->bufferErase = mode == 4;
            e->selectionCeiling = mode == 5;
            // Mode 5 takes the mask whatever was drawn, since a ceiling derived from the selection
            // needs a selection to work on.
            e->selection = useMask || mode == 5 ? &cm : nullptr;
            e->roundClip = clip ? RoundCanvasClip{true, 48, 40, 48, 40} : RoundCanvasClip{};
        }
        paint(fast, *cf, path);
        paint(ref, *cr, path);
        const auto pf = pixels(*cf), pr = pixels(*cr);
        // The index is turned back into coordinates for the message, x = i % 96 and y = i / 96.
        // Together with the run and mode this is enough to find the failing dab again.
        for (size_t i = 0; i < pf.size(); ++i) {
            if (!withinOneStep(pf[i], pr[i])) {
                QFAIL(qPrintable(QString("run %1 mode %2: pixel %3,%4 fast %5 reference %6")
                                     .arg(run)
                                     .arg(mode)
                                     .arg(int(i % 96))
                                     .arg(int(i / 96))
                                     .arg(pf[i], 8, 16)
                                     .arg(pr[i], 8, 16)));
            }
        }
        // Tiles made and area marked dirty are compared exactly: a fast path that touched too much
        // or too little would show here even where the pixels agree.
        QCOMPARE(cf->tileCount(), cr->tileCount());
        QCOMPARE(fast.dirtyRect(), ref.dirtyRect());
    }
}

void TestBrushEngine::cloneStampCopiesSnapshot() {
    BrushEngine e(19);
    auto c = smallCanvas(96, 80, 32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            c->setPixel(x, y, Colour{1, 0, 0, 1});
    e.settings.cloneStamp = true;
    // An 8 px dab around the source point (10, 10) stays well inside the red 20 px square, so the
    // copied colour is pure red.
    e.settings.size = 8;
    e.settings.setTipHardness(1.0f);
    e.cloneSource = Point2D{10, 10};
    e.cloneSourceSet = true;
    e.beginStroke(at(60, 50), *c);
    // The snapshot of the source is taken when the stroke begins, and its generation must match
    // the engine's current one to count as up to date.
    QVERIFY(e.cloneCache.valid);
    QCOMPARE(e.cacheGeneration, e.cloneCache.generation);
    const Colour p = c->pixelAt(60, 50);
    QVERIFY(p.r > 0.99f && p.g < 0.01f && p.a > 0.99f);
    // Painting over the source afterwards does not feed back: the snapshot is kept.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            c->setPixel(x, y, Colour{0, 0, 1, 1});
    // The source square is blue on the canvas by now. Red here means that the dab read the
    // snapshot; reading the live canvas would give blue.
    e.continueStroke(at(70, 50), *c);
    const Colour q = c->pixelAt(70, 50);
    QVERIFY(q.r > 0.99f && q.b < 0.01f);
    // A transparent source pixel paints nothing.
    auto d = smallCanvas(96, 80, 32);
    BrushEngine f(20);
    // Copying the settings brings along the clone mode, size and hardness. The source point
    // belongs to the engine itself and has to be set separately.
    f.settings = e.settings;
    f.cloneSource = Point2D{50, 50};
    f.cloneSourceSet = true;
    f.beginStroke(at(20, 20), *d);
    QCOMPARE(d->pixelAt(20, 20).toRgba8(), 0u);
}

void TestBrushEngine::dabColourDynamics() {
    BrushEngine e(21);
    auto c = smallCanvas();
    e.colour = Colour{1.0f, 0.0f, 0.0f, 1.0f};
    e.backgroundColour = Colour{0.0f, 0.0f, 1.0f, 1.0f};
    e.settings.fgBgPressure = 1.0f;
    // Full pressure keeps the brush colour, zero pressure gives the background.
    QCOMPARE(e.dabColour(at(0, 0, 1.0f), 5, *c, false, 1.0f), e.colour);
    QCOMPARE(e.dabColour(at(0, 0, 0.0f), 5, *c, false, 0.0f), e.backgroundColour);
    e.settings.fgBgPressure = 0.0f;
    e.colour = Colour{0.8f, 0.4f, 0.2f, 1.0f};
    // Removes all saturation while the brightest channel stays: (0.8, 0.4, 0.2) becomes 0.8 in all
    // three.
    e.settings.purity = -1.0f;
    Colour g = e.dabColour(at(0, 0), 5, *c, false, 1.0f);
    QVERIFY(std::fabs(g.r - 0.8f) < 1e-6f && std::fabs(g.g - 0.8f) < 1e-6f && std::fabs(g.b - 0.8f) < 1e-6f);
    // Full saturation works the other way: the smallest channel drops to 0 and the largest remains
    // 0.8.
    e.settings.purity = 1.0f;
    g = e.dabColour(at(0, 0), 5, *c, false, 1.0f);
    QVERIFY(std::fabs(g.b) < 1e-6f && std::fabs(g.r - 0.8f) < 1e-6f);
    e.settings.purity = 0.0f;
    // The base colour has a hue of 20 degrees, so shifts to the left go below zero and must wrap:
    // 20 - 50 has to come back as 330.
    e.settings.hueJitter = 180.0f;
    float lo = 360.0f, hi = 0.0f;
    for (int i = 0; i < 400; ++i) {
        const float h = e.dabColour(at(0, 0), 5, *c, false, 1.0f).toHsv().h;
        QVERIFY(h >= 0.0f && h < 360.0f);
        lo = std::min(lo, h);
        hi = std::max(hi, h);
    }
    // Requires hues near both ends of the circle, which shows that the jitter goes both ways and
    // spans the full range.
    QVERIFY(lo < 30.0f && hi > 330.0f);
}

void TestBrushEngine::smudgeOverEmptyLaysNothing() {
    auto c = smallCanvas();
    // Smudge has to come first. The canvas is shared by the three methods, and the other two lay
    // the brush colour at the spot where Smudge must find nothing.
    for (BlendMethod m : {BlendMethod::Smudge, BlendMethod::Reservoir, BlendMethod::Mixer}) {
        BrushEngine e(22);
        e.settings.blendMethod = m;
        e.settings.blending = 0.5f;
        e.settings.pickupSize = 0.5f;
        e.colour = Colour{0.0f, 1.0f, 0.0f, 1.0f};
        e.beginStroke(at(40, 40), *c); // the reservoir starts as the brush colour
        // Smudge has no paint of its own and returns alpha 0. The other two are loaded with the
        // brush colour and hand it back unchanged.
        const Colour out = e.dabColour(at(40, 40), 5, *c, true, 1.0f);
        if (m == BlendMethod::Smudge)
            QCOMPARE(out.a, 0.0f);
        else
            QCOMPARE(out, e.colour);
    }
    // Smudge picks up what lies under the dab.
    c->fill(Colour{1.0f, 0.0f, 0.0f, 1.0f}, false);
    // A new engine, so nothing carried over from the loop above can influence what is picked up
    // from the red ground.
    BrushEngine s(23);
    s.settings.blendMethod = BlendMethod::Smudge;
    s.settings.blending = 0.5f;
    s.settings.pickupSize = 0.5f;
    const Colour out = s.dabColour(at(40, 40), 5, *c, true, 1.0f);
    QVERIFY(out.r > 0.99f && out.a > 0.99f);
}

// Supplies main() for the test program. The class is declared in a .cpp file, so its generated moc
// code has to be included here, after the class definition.
QTEST_MAIN(TestBrushEngine)
#include "test_brush_engine.moc"
