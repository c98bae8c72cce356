/*
 * Checks gradient fills from the bottom up: colour stops, the baked table, wrapping of positions,
 * the field that turns a path into positions and distances, and finally pixels on a tiled canvas.
 * Expected values are either worked out by hand or computed here by slow reference code that
 * follows the definition one pixel, node or bin at a time. The references repeat the arithmetic in
 * single precision where results are compared bit for bit, so regrouping a formula on either side
 * can fail a test. Random cases use generators with fixed seeds local to their test, and the test
 * class has no data members, so no test depends on another having run.
 */
#include <QtTest>

#include "core/parallel_for.h"
#include "document/layers/fill_data.h"
#include "document/tiles/gradient_path_field.h"
#include "document/tiles/gradient_ramp.h"
#include "document/tiles/gradient_stops.h"
#include "document/tiles/tile_save_snapshots.h"
#include "document/tiles/tiled_canvas.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace vesk;

namespace {

constexpr uint8_t kRgba8 = uint8_t(TileFormat::Rgba8);
const Colour kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1}, kBlack{0, 0, 0, 1}, kWhite{1, 1, 1, 1};

// The tolerance applies to each channel separately, alpha included. A NaN channel makes its
// comparison false, so a NaN colour is never near anything.
bool near(const Colour& a, const Colour& b, float eps = 1e-5f) {
    return std::fabs(a.r - b.r) <= eps && std::fabs(a.g - b.g) <= eps && std::fabs(a.b - b.b) <= eps &&
           std::fabs(a.a - b.a) <= eps;
}

// Dither is switched off here because it changes packed values by small amounts; tests that want
// it set it afterwards. Fields not set here, such as scale, reverse and the path, keep the
// defaults of FillData.
FillData gradientFill(std::vector<GradientStop> stops, float angle,
                      GradientStyle style = GradientStyle::Linear) {
    FillData f;
    f.kind = FillKind::Gradient;
    f.stops = std::move(stops);
    f.angle = angle;
    f.style = style;
    f.dither = false;
    return f;
}

uint32_t pixel(TiledCanvas& c, int x, int y) {
    return c.pixelAt(x, y).toRgba8();
}

// Channels count from the lowest byte, with red at 0 and alpha at 3. For 0x11223344, channel 0 is
// 0x44 and channel 3 is 0x11.
int channel(uint32_t packed, int i) {
    return int((packed >> (8 * i)) & 0xFF);
}

// The fill's pixel at (x, y) straight from the formulas, one pixel at a time.
uint32_t referencePixel(const FillData& fill, const BakedRamp& table, int w, int h, int x, int y) {
    // The angle is in degrees and turns counter-clockwise on screen. Since y grows downwards, the
    // sine terms below are subtracted to move the end point up: at 90 degrees the gradient runs
    // from the bottom edge to the top.
    const float a = fill.angle * 3.14159265358979323846f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    const float cx = float(w) / 2.0f, cy = float(h) / 2.0f;
    float sx, sy, ex, ey;
    if (fill.style == GradientStyle::Radial) {
        // At scale 1 the radius is half the diagonal, so the circle passes through the canvas
        // corners whatever the angle. The angle still picks the end point, but the position
        // depends on the vector's length alone.
        const float r = std::sqrt(float(w) * float(w) + float(h) * float(h)) / 2.0f * fill.scale;
        sx = cx, sy = cy, ex = cx + r * c, ey = cy - r * s;
    } else {
        // This length makes the gradient just span the canvas at scale 1. For 100 x 50 at 45
        // degrees it is 150 * 0.7071 = 106.07, which puts the start at (12.5, 62.5) and the end at
        // (87.5, -12.5). Scaling then grows or shrinks the vector about the canvas centre.
        const float l = (std::fabs(float(h) * s) + std::fabs(float(w) * c)) * fill.scale;
        sx = cx - l * c / 2.0f, sy = cy + l * s / 2.0f, ex = cx + l * c / 2.0f, ey = cy - l * s / 2.0f;
    }
    // The vector must not have zero length, because both branches below divide by it. Very short
    // vectors are drawn as one flat colour by the fill and have no counterpart here, so callers
    // have to keep the scale large enough.
    const float dx = ex - sx, dy = ey - sy;
    // Positions are taken at pixel centres. Column 0 of a 100 pixel wide fill at 0 degrees
    // therefore gets t = 0.005 rather than 0.
    const float px = float(x) + 0.5f, py = float(y) + 0.5f;
    float t =
        fill.style == GradientStyle::Radial
            ? std::sqrt((px - sx) * (px - sx) + (py - sy) * (py - sy)) * (1.0f / std::sqrt(dx * dx + dy * dy))
            : ((px - sx) * dx + (py - sy) * dy) * (1.0f / (dx * dx + dy * dy));
    t = std::clamp(t, 0.0f, 1.0f);
    // Rounds to the nearest of 1024 entries: t = 0.005 gives 5.115 + 0.5, truncated to 5. The
    // clamp of t has to come first, as it bounds the value converted to int.
    int index = int(t * 1023.0f + 0.5f);
    index = std::clamp(index, 0, 1023);
    Colour col = table.entries[size_t(index)];
    // Noise goes onto the looked-up colour before it is packed to bytes, and depends on the
    // pixel's canvas coordinates. Adding it after packing would be too late to affect the
    // rounding.
    if (table.dither)
        col.addDitherNoise(uint32_t(x), uint32_t(y));
    return col.toRgba8();
}

// Distance from a point to the segment a-b, and the fraction along it of the nearest point.
double segmentDistance(double x, double y, double ax, double ay, double bx, double by, double& along) {
    const double dx = bx - ax, dy = by - ay;
    // Projects the point onto the line and clamps the fraction, so points beyond an end measure to
    // that end. The two ends must differ, or this divides zero by zero. Doubles keep the
    // reference's own error well below the tolerances it is used with.
    along = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - (ax + along * dx), y - (ay + along * dy));
}

// A node's third value of 1 marks a corner, so two of them make one straight segment. Blur is off,
// which leaves the field without a smoothing grid and lets tests compare with plain geometry. The
// default wrap of 0 clamps.
GradientPath cornerPath(float x0, float y0, float x1, float y1, uint8_t wrap = 0) {
    GradientPath p;
    p.nodes = {GradientPathNode{x0, y0, 1}, GradientPathNode{x1, y1, 1}};
    p.wrap = wrap;
    p.blur = false;
    return p;
}

// Comparing bytes is stricter than == in one way and looser in another: 0.0 and -0.0 differ, while
// two NaNs with the same bits match.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A random path of a few nodes, some of them off the canvas.
GradientPath randomPath(std::mt19937& rng, int w, int h, int nodes) {
    // Coordinates reach 30 percent of the canvas size past each side, so parts of a path can lie
    // outside the area covered by bins.
    std::uniform_real_distribution<float> ux(-0.3f * float(w), 1.3f * float(w)),
        uy(-0.3f * float(h), 1.3f * float(h));
    GradientPath p;
    for (int i = 0; i < nodes; ++i)
        p.nodes.push_back(GradientPathNode{ux(rng), uy(rng), uint8_t(rng() % 3 == 0)});
    return p;
}

// One line of the smoothing, straight from its definition: a window of 2r + 1 samples with
// indices clamped to the ends, summed in double as a running sum.
void referenceBoxBlur(std::vector<float>& v, size_t first, size_t count, size_t stride, int r) {
    // The window still needs original samples after their places in v have been overwritten, so it
    // reads from a copy.
    std::vector<float> in(count);
    for (size_t i = 0; i < count; ++i)
        in[i] = v[first + i * stride];
    // The index is signed because it runs from -r to count + r; an unsigned one would wrap round
    // below 0 and clamp to the wrong end.
    const auto at = [&](int64_t i) { return in[size_t(std::clamp<int64_t>(i, 0, int64_t(count) - 1))]; };
    double sum = 0.0;
    for (int64_t i = -r; i <= r; ++i)
        sum += at(i);
    for (size_t i = 0; i < count; ++i) {
        // The output is written before the window moves on. Multiplying by the reciprocal can
        // round differently from dividing by the width, and the grid test compares the bits, so
        // this form has to stay in step with the code under test.
        v[first + i * stride] = float(sum * (1.0 / double(2 * r + 1)));
        sum += at(int64_t(i) + r + 1) - at(int64_t(i) - r);
    }
}

} // namespace

// Qt runs the private slots as tests in declaration order. A slot whose name ends in _data is not
// a test itself: it fills the table of rows for the slot of the same name, which then runs once
// per row.
class TestGradient : public QObject {
    Q_OBJECT

private slots:
    void sampleStops_data() {
        QTest::addColumn<float>("t");
        QTest::addColumn<float>("midpoint");
        QTest::addColumn<Colour>("expected");
        // Stops at 0.2 (red) and 0.8 (blue).
        const Colour mid{0.5f, 0, 0.5f, 1};
        QTest::newRow("before the first stop") << 0.0f << 0.5f << kRed;
        QTest::newRow("inside the flat start") << 0.1f << 0.5f << kRed;
        QTest::newRow("after the last stop") << 0.9f << 0.5f << kBlue;
        QTest::newRow("at 1") << 1.0f << 0.5f << kBlue;
        QTest::newRow("below 0 clamps") << -3.0f << 0.5f << kRed;
        QTest::newRow("above 1 clamps") << 4.0f << 0.5f << kBlue;
        QTest::newRow("midpoint 0.5 is linear") << 0.5f << 0.5f << mid;
        // The gap between the stops is 0.6 wide, so the half-and-half colour falls at 0.2 +
        // midpoint * 0.6: 0.35 for a midpoint of 0.25 and 0.65 for 0.75. A stored 0 is raised to
        // 0.05, which puts it at 0.23.
        QTest::newRow("midpoint 0.25 halfway at a quarter") << 0.35f << 0.25f << mid;
        QTest::newRow("midpoint 0.75 halfway at three quarters") << 0.65f << 0.75f << mid;
        QTest::newRow("stored midpoint 0 acts as 0.05") << 0.23f << 0.0f << mid;
    }
    void sampleStops() {
        QFETCH(float, t);
        QFETCH(float, midpoint);
        QFETCH(Colour, expected);
        const std::vector<GradientStop> stops{GradientStop{0.2f, kRed, midpoint},
                                              GradientStop{0.8f, kBlue, 0.5f}};
        // The tolerance is wider than the default because a small midpoint squeezes half of the
        // blend into a short stretch, 0.03 for the last row, and there a tiny rounding error in t
        // becomes a larger one in colour.
        QVERIFY2(near(sampleGradientStops(stops, t), expected, 2e-4f), qPrintable(QString::number(t)));
    }

    void sampleStopsEdges() {
        // An empty list is valid input and yields opaque black.
        QCOMPARE(sampleGradientStops({}, 0.5f), kBlack);
        // Alpha blends like a colour channel, without premultiplying.
        const std::vector<GradientStop> fade{GradientStop{0, kRed, 0.5f},
                                             GradientStop{1, Colour{1, 0, 0, 0}, 0.5f}};
        QVERIFY(near(sampleGradientStops(fade, 0.5f), Colour{1, 0, 0, 0.5f}));
        const std::vector<GradientStop> cross{GradientStop{0, kRed, 0.5f},
                                              GradientStop{1, Colour{0, 0, 1, 0}, 0.5f}};
        // Premultiplied blending would keep the colour red here, since the blue end has alpha 0.
        // Blending the channels independently gives equal red and blue at half alpha.
        QVERIFY(near(sampleGradientStops(cross, 0.5f), Colour{0.5f, 0, 0.5f, 0.5f}));
        // Two stops at one position: arrive at the first, leave from the second.
        const Colour green{0, 1, 0, 1};
        // Normalising has to keep stops at the same position in their given order. Swapping blue
        // and green would reverse the hard edge: the blend from red would end in green and blue
        // would start the second half.
        const std::vector<GradientStop> hard =
            normaliseGradientStops({GradientStop{0, kRed, 0.5f}, GradientStop{0.5f, kBlue, 0.5f},
                                    GradientStop{0.5f, green, 0.5f}, GradientStop{1, kWhite, 0.5f}});
        QCOMPARE(hard[1].colour, kBlue);
        QVERIFY(near(sampleGradientStops(hard, 0.4999f), kBlue, 1e-3f));
        // Exactly on the shared position the later stop wins, so the edge belongs to the
        // right-hand side.
        QCOMPARE(sampleGradientStops(hard, 0.5f), green);
        QVERIFY(near(sampleGradientStops(hard, 0.75f), Colour{0.5f, 1, 0.5f, 1}));
        // A single stop with a tiny midpoint gives a flat ramp.
        const std::vector<GradientStop> one = normaliseGradientStops({GradientStop{0.3f, kRed, 0.02f}});
        QCOMPARE(sampleGradientStops(one, 0.6f), kRed);
        // An unsorted, unclamped list still gives some colour, and a NaN t the start.
        const std::vector<GradientStop> wild{GradientStop{0.9f, kRed, 0.5f},
                                             GradientStop{-2.0f, kBlue, 7.0f}};
        QVERIFY(std::isfinite(sampleGradientStops(wild, 0.5f).r));
        QCOMPARE(sampleGradientStops(fade, std::numeric_limits<float>::quiet_NaN()), kRed);
    }

    void bakedRamp() {
        GradientRamp ramp;
        ramp.stops = twoStopGradient(kBlack, kWhite);
        BakedRamp table = ramp.bake();
        // The index is rounded, not truncated up or down at random points: 0.4995 * 1023 is
        // 510.99, which becomes 511. Values outside 0..1, infinity included, go to the nearer end
        // and NaN goes to entry 0, so the result can always index the table.
        QCOMPARE(BakedRamp::indexOf(0.4995f), 511);
        QCOMPARE(BakedRamp::indexOf(-0.25f), 0);
        QCOMPARE(BakedRamp::indexOf(1.5f), 1023);
        QCOMPARE(BakedRamp::indexOf(std::numeric_limits<float>::quiet_NaN()), 0);
        QCOMPARE(BakedRamp::indexOf(std::numeric_limits<float>::infinity()), 1023);
        QCOMPARE(table.entries[0], kBlack);
        QCOMPARE(table.entries[1023], kWhite);
        // Entry i holds the colour at i / 1023, so the first and last entries are exactly the end
        // colours and no entry sits exactly at 0.5.
        QVERIFY(near(table.entries[511], Colour{511 / 1023.0f, 511 / 1023.0f, 511 / 1023.0f, 1}));

        ramp.reverse = true;
        table = ramp.bake();
        QCOMPARE(table.entries[0], kWhite);
        QCOMPARE(table.entries[1023], kBlack);

        // Foreground to transparent with transparency off: the foreground everywhere.
        GradientRamp clear;
        clear.stops = twoStopGradient(kRed, Colour{1, 0, 0, 0});
        // With transparency off, the alpha of the stops is ignored and the table becomes opaque.
        // The flag takes effect when baking, so setting it again below needs a new bake but no
        // change to the stops.
        clear.transparency = false;
        clear.dither = true;
        table = clear.bake();
        QVERIFY(table.dither);
        for (const Colour& c : table.entries)
            QCOMPARE(c, kRed);
        clear.transparency = true;
        QVERIFY(near(clear.bake().entries[1023], Colour{1, 0, 0, 0}));

        // A hard edge at 0.5: entries below blend into the earlier stop, the rest the later.
        GradientRamp hard;
        hard.stops = {GradientStop{0, kBlack, 0.5f}, GradientStop{0.5f, kRed, 0.5f},
                      GradientStop{0.5f, kBlue, 0.5f}, GradientStop{1, kBlue, 0.5f}};
        table = hard.bake();
        // Entry 511 stands for 0.4995 and has almost reached red, hence the tolerance. Entry 512
        // stands for 0.5005, past the edge, and must be pure blue.
        QVERIFY(near(table.entries[511], kRed, 0.01f));
        QCOMPARE(table.entries[512], kBlue);
    }

    void wrap_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<float>("t");
        QTest::addColumn<float>("expected");
        // Mirror has a period of 2 and runs backwards in the second half: 1.25 folds to 2 - 1.25 =
        // 0.75, and 2.25 is back at 0.25. Repeat keeps the fraction above the floor, so -0.25
        // becomes 0.75.
        QTest::newRow("mirror -0.25") << 2 << -0.25f << 0.25f;
        QTest::newRow("mirror 1.25") << 2 << 1.25f << 0.75f;
        QTest::newRow("mirror 2.25") << 2 << 2.25f << 0.25f;
        QTest::newRow("repeat -0.25") << 1 << -0.25f << 0.75f;
        QTest::newRow("repeat 3.5") << 1 << 3.5f << 0.5f;
        QTest::newRow("clamp below") << 0 << -0.5f << 0.0f;
        QTest::newRow("clamp above") << 0 << 1.5f << 1.0f;
        QTest::newRow("unknown mode clamps") << 7 << 1.5f << 1.0f;
        // Values that are not finite have no place in a period and map to 0 instead of passing NaN
        // on to the table lookup.
        QTest::newRow("NaN") << 1 << std::numeric_limits<float>::quiet_NaN() << 0.0f;
        QTest::newRow("infinity") << 2 << std::numeric_limits<float>::infinity() << 0.0f;
    }
    void wrap() {
        QFETCH(int, mode);
        QFETCH(float, t);
        QFETCH(float, expected);
        // QCOMPARE allows floats a small relative error, which shrinks to nothing at 0, so the
        // rows that expect 0 have to match exactly.
        QCOMPARE(wrapGradientPosition(t, GradientWrap(mode)), expected);
    }

    void pathFieldStraight() {
        // Two corner nodes: one segment, positions and distances as for the analytic segment.
        const GradientPathField field = GradientPathField::build(cornerPath(20, 30, 180, 90), 200, 120, 1.0f);
        QCOMPARE(field.segments.size(), size_t(1));
        std::mt19937 rng(7);
        // The points reach 50 pixels past the 200 x 120 canvas on each side, so the search is also
        // tried where no bin covers the point.
        std::uniform_real_distribution<float> ux(-50, 250), uy(-50, 170);
        for (int i = 0; i < 200; ++i) {
            const float x = ux(rng), y = uy(rng);
            double along;
            const double d = segmentDistance(x, y, 20, 30, 180, 90, along);
            const GradientPathField::Sample s = field.nearest(x, y);
            QVERIFY(std::fabs(s.distance - d) < 1e-3);
            QVERIFY(std::fabs(s.t - along) < 1e-4);
        }
        // One node, a 0-pixel canvas, a path under 1.5 pixels, a non-finite node: no segments.
        GradientPath one = cornerPath(5, 5, 50, 50);
        one.nodes.pop_back();
        QVERIFY(GradientPathField::build(one, 100, 100, 1).segments.empty());
        QVERIFY(GradientPathField::build(cornerPath(5, 5, 50, 50), 0, 100, 1).segments.empty());
        // The nodes are 1 and 0.5 apart, a length of about 1.12 pixels. Such a path gives no
        // usable direction and is treated like a missing one.
        QVERIFY(GradientPathField::build(cornerPath(5, 5, 6, 5.5f), 100, 100, 1).segments.empty());
        QVERIFY(GradientPathField::build(cornerPath(5, std::numeric_limits<float>::quiet_NaN(), 50, 50), 100,
                                         100, 1)
                    .segments.empty());
        GradientPath badBlend = cornerPath(5, 5, 50, 50);
        badBlend.blend = std::numeric_limits<float>::infinity();
        QVERIFY(GradientPathField::build(badBlend, 100, 100, 1).segments.empty());
        // A field without segments can still be sampled, and answers 0 for both position and
        // distance.
        const GradientPathField empty;
        QCOMPARE(empty.sample(3, 4).t, 0.0f);
        QCOMPARE(empty.sample(3, 4).distance, 0.0f);
    }

    void pathFieldExtensions() {
        // Clamp holds 1 past the end; repeat and mirror keep counting along the extensions.
        const GradientPathField clamp = GradientPathField::build(cornerPath(20, 50, 120, 50), 200, 100, 1);
        QVERIFY(std::fabs(clamp.nearest(170, 50).t - 1.0f) < 1e-6f);
        const GradientPathField repeat =
            GradientPathField::build(cornerPath(20, 50, 120, 50, 1), 200, 100, 1);
        // Besides the path's own segment there is an extension at either end. These let the
        // position run on: the path is 100 long from x = 20, so x = 170 gives 1.5 and x = 0 gives
        // -0.2. The field returns these raw values, and folding them into 0..1 is a separate step.
        QCOMPARE(repeat.segments.size(), size_t(3));
        QVERIFY(std::fabs(repeat.nearest(170, 50).t - 1.5f) < 1e-4f);
        QVERIFY(std::fabs(repeat.nearest(0, 50).t + 0.2f) < 1e-4f);
        QVERIFY(std::fabs(wrapGradientPosition(repeat.nearest(170, 50).t, GradientWrap::Repeat) - 0.5f) <
                1e-4f);
    }

    void pathFieldSmoothing() {
        GradientPath p = cornerPath(20, 50, 180, 50);
        p.blur = true;
        p.blend = 0.5f;
        // Asking for blur is not enough to get a grid; a blend of half a pixel is too small for
        // one.
        QVERIFY(!GradientPathField::build(p, 200, 100, 1).grid.valid());
        p.blend = 12.0f;
        const GradientPathField smooth = GradientPathField::build(p, 200, 100, 1);
        QVERIFY(smooth.grid.valid());
        // Along a straight path the smoothed position stays close to the hard one.
        QVERIFY(std::fabs(smooth.grid.sampleAt(100, 50) - 0.5f) < 0.01f);
        // A NaN or a huge coordinate cannot be converted to a node index, so the lookup has to
        // deal with both before it touches the grid and still return a finite number.
        QVERIFY(std::isfinite(smooth.grid.sampleAt(std::numeric_limits<float>::quiet_NaN(), 1e30f)));

        // Soft blend: a point equally near parts at 0.2 and 0.8 of a U-shaped path gets 0.5.
        GradientPath u;
        u.nodes = {GradientPathNode{0, 0, 1}, GradientPathNode{0, 100, 1}, GradientPathNode{30, 100, 1},
                   GradientPathNode{30, 0, 1}};
        // Without blur, the blend width works on distances instead: parts of the path about as
        // near as the nearest one are averaged in.
        u.blur = false;
        u.blend = 8.0f;
        const GradientPathField soft = GradientPathField::build(u, 200, 200, 1);
        // Total 230: 0.2 is at y = 46 on the left leg, 0.8 at y = 46 on the right leg.
        const GradientPathField::Sample s = soft.sample(15, 46);
        QVERIFY2(std::fabs(s.t - 0.5f) < 1e-4f, qPrintable(QString::number(s.t)));
        // Blending changes the position but not the distance, which remains that of the nearest
        // part.
        QVERIFY(std::fabs(s.distance - 15.0f) < 1e-4f);
        // A part more than three blends farther away does not contribute.
        const GradientPathField::Sample side = soft.sample(-5, 46);
        QVERIFY(std::fabs(side.t - 0.2f) < 1e-4f);
    }

    void pathFieldBinsMatchScan() {
        std::mt19937 rng(11);
        for (int round = 0; round < 6; ++round) {
            std::uniform_real_distribution<float> ux(-40, 340), uy(-40, 240);
            GradientPath p;
            const int nodes = 3 + round;
            for (int i = 0; i < nodes; ++i)
                p.nodes.push_back(GradientPathNode{ux(rng), uy(rng), uint8_t(i % 3 == 0)});
            p.wrap = uint8_t(round % 3);
            p.blur = round % 2 == 0;
            GradientPathField field = GradientPathField::build(p, 300, 200, 1);
            QVERIFY(!field.segments.empty());
            QVERIFY(!field.binSegments.empty());
            // The copy keeps the same segments but loses its bins, which makes nearest() try all
            // segments. The bins are a shortcut and must not change an answer.
            GradientPathField scan = field;
            scan.binSegments.clear();
            scan.binOffsets.clear();
            for (int i = 0; i < 2000; ++i) {
                // Points come from the same range as the nodes, up to 40 pixels outside the
                // canvas, so both binned and unbinned places are tried.
                const float x = ux(rng), y = uy(rng);
                const GradientPathField::Sample a = field.nearest(x, y);
                const GradientPathField::Sample b = scan.nearest(x, y);
                QCOMPARE(a.distance, b.distance);
                QCOMPARE(a.t, b.t);
            }
        }
    }

    // The grid's hard positions are solved in blocks, nodes outside the bins with lists of bins
    // of their own: every node must hold what nearest() gives there, bit for bit, on both sides
    // of the bin table's edges and on the scanning road of coarse grids.
    void nearestAtNodesMatchesNearest() {
        std::mt19937 rng(23);
        for (int round = 0; round < 12; ++round) {
            const int w = 60 + int(rng() % 260), h = 50 + int(rng() % 200);
            GradientPath p = randomPath(rng, w, h, 2 + round % 6);
            p.wrap = uint8_t(round % 3);
            p.blur = round % 4 != 3;
            p.blend = 2.0f + float(rng() % 40);
            const GradientPathField field = GradientPathField::build(p, w, h, 1.0f);
            if (field.segments.empty())
                continue;
            // The sizes lie on both sides of the 24 pixel bin: with the small cells many nodes
            // share a bin, while 30 skips over bins.
            const float cells[] = {1.0f, 2.5f, 4.0f, 7.3f, 12.0f, 13.0f, 30.0f};
            const float cell = cells[round % 7];
            // Starting 9.5 cells before the canvas with 21 extra nodes carries the grid at least
            // 10 cells past the far side too. The half cell keeps the nodes from starting on a
            // whole multiple of the cell size.
            const int64_t columns = int64_t(std::ceil(float(w) / cell)) + 21;
            const int64_t rows = int64_t(std::ceil(float(h) / cell)) + 21;
            const float origin = -9.5f * cell;
            // The fill value of -7 is meant to stand out, so that a node the block solver never
            // wrote shows up as a mismatch.
            std::vector<float> t(size_t(columns * rows), -7.0f);
            field.nearestAtNodes(columns, rows, origin, origin, cell, t.data());
            for (int64_t i = 0; i < rows; ++i) {
                for (int64_t j = 0; j < columns; ++j) {
                    const float expected =
                        field.nearest(origin + float(j) * cell, origin + float(i) * cell).t;
                    if (!sameBits(t[size_t(i * columns + j)], expected))
                        QFAIL(qPrintable(QString("round %1 cell %2 node %3, %4: %5 against %6")
                                             .arg(round)
                                             .arg(cell)
                                             .arg(j)
                                             .arg(i)
                                             .arg(double(t[size_t(i * columns + j)]))
                                             .arg(double(expected))));
                }
            }
        }
    }

    // The whole smoothing grid against one made here from its definition: nearest() at every
    // node, a point on the circle for repeat and mirror, three box blurs along each row and
    // then along each column.
    void pathGridMatchesDefinition() {
        std::mt19937 rng(29);
        for (int round = 0; round < 9; ++round) {
            const int w = 40 + int(rng() % 300), h = 40 + int(rng() % 220);
            GradientPath p = randomPath(rng, w, h, 3 + round % 5);
            p.wrap = uint8_t(round % 3);
            p.blend = 1.5f + float(rng() % 60);
            const GradientPathField field = GradientPathField::build(p, w, h, 1.0f);
            const GradientPathGrid& g = field.grid;
            if (!g.valid())
                continue;
            const size_t columns = size_t(g.columns), rows = size_t(g.rows);
            std::vector<float> primary(columns * rows), secondary;
            for (size_t i = 0; i < rows; ++i)
                for (size_t j = 0; j < columns; ++j)
                    primary[i * columns + j] =
                        field.nearest(g.originX + float(j) * g.cell, g.originY + float(i) * g.cell).t;
            const bool circular = g.wrap != GradientWrap::Clamp;
            // Averaging positions directly fails where they wrap: with repeat, 0.98 and 0.02 are
            // neighbours but average to 0.5. As points on a circle they average to the direction
            // of 0. Repeat goes round once per unit, mirror once per two units to match its period
            // of 2.
            if (circular) {
                const float turn =
                    g.wrap == GradientWrap::Repeat ? 2.0f * 3.14159265358979323846f : 3.14159265358979323846f;
                secondary.resize(primary.size());
                for (size_t k = 0; k < primary.size(); ++k) {
                    const float t = primary[k];
                    // The position is copied to t first because primary is overwritten with the
                    // cosine before the sine is computed.
                    primary[k] = std::cos(turn * t);
                    secondary[k] = std::sin(turn * t);
                }
            }
            float sigma = field.blend;
            if (circular)
                sigma = std::min(sigma, field.totalLength / 4.0f);
            const float ratio = sigma / g.cell;
            // A box of 2r + 1 samples has variance ((2r + 1)^2 - 1) / 12, and three passes add up
            // to three times that. Setting this equal to ratio squared and solving for r gives the
            // formula. A ratio of 3 cells gives (sqrt(37) - 1) / 2 = 2.54, rounded to 3.
            const int r = int(std::lround((std::sqrt(4.0f * ratio * ratio + 1.0f) - 1.0f) / 2.0f));
            QVERIFY(r >= 1);
            for (std::vector<float>* v : {&primary, &secondary}) {
                if (v->empty())
                    continue;
                // All three row passes come before the first column pass. In exact arithmetic the
                // order would not matter, but each pass rounds to float, so another order would
                // change the low bits.
                for (int pass = 0; pass < 3; ++pass)
                    for (size_t i = 0; i < rows; ++i)
                        referenceBoxBlur(*v, i * columns, columns, 1, r);
                for (int pass = 0; pass < 3; ++pass)
                    for (size_t j = 0; j < columns; ++j)
                        referenceBoxBlur(*v, j, rows, columns, r);
            }
            QCOMPARE(g.secondary.size(), secondary.size());
            for (size_t k = 0; k < primary.size(); ++k) {
                QVERIFY2(sameBits(g.primary[k], primary[k]),
                         qPrintable(QString("round %1 node %2").arg(round).arg(k)));
                QVERIFY(secondary.empty() || sameBits(g.secondary[k], secondary[k]));
            }
        }
    }

    // Each bin's list from its definition: every extension, and every segment whose box lies
    // within 1.5 bins plus the margin plus the bin centre's nearest distance of the centre, in
    // segment order; distances in the same single-precision steps as the field's.
    void binListsMatchDefinition() {
        std::mt19937 rng(31);
        for (int round = 0; round < 10; ++round) {
            const int w = 30 + int(rng() % 400), h = 30 + int(rng() % 300);
            GradientPath p = randomPath(rng, w, h, 2 + round % 7);
            p.wrap = uint8_t(round % 3);
            p.blur = round % 2 == 0;
            p.blend = 1.0f + float(rng() % 30);
            const GradientPathField field = GradientPathField::build(p, w, h, 1.0f);
            if (field.segments.empty())
                continue;
            QVERIFY(!field.binSegments.empty());
            // A bin is 24 pixels wide, so a point in it is at most 16.97 from the centre. Its
            // nearest segment can then be at most twice that, 33.94, farther from the centre than
            // the centre's own nearest, and 36 covers this. Without blur, parts up to three blends
            // farther away also count and widen the reach.
            const float reach = 36.0f + (field.blur ? 0.0f : 3.0f * field.blend);
            // Bin b owns the entries from offsets[b] up to offsets[b + 1]. The leading 0 makes
            // this hold for the first bin too, and there is one more offset than there are bins.
            std::vector<uint32_t> offsets{0}, lists;
            for (int r = 0; r < field.binRows; ++r) {
                for (int c = 0; c < field.binColumns; ++c) {
                    const float x = (float(c) + 0.5f) * 24.0f, y = (float(r) + 0.5f) * 24.0f;
                    float best = std::numeric_limits<float>::infinity();
                    for (const GradientPathSegment& s : field.segments) {
                        // Extensions do not take part in the centre's nearest distance, but are
                        // put in each list below regardless of where they lie.
                        if (s.extension)
                            continue;
                        float along = ((x - s.x0) * s.dx + (y - s.y0) * s.dy) * s.invLengthSquared;
                        along = std::clamp(along, 0.0f, 1.0f);
                        const float ex = x - (s.x0 + along * s.dx), ey = y - (s.y0 + along * s.dy);
                        best = std::min(best, ex * ex + ey * ey);
                    }
                    const float limit = (reach + std::sqrt(best)) * (reach + std::sqrt(best));
                    for (size_t k = 0; k < field.segments.size(); ++k) {
                        const GradientPathSegment& s = field.segments[k];
                        // dx and dy may be negative, so the box corners have to be sorted before
                        // use.
                        const float x0 = std::min(s.x0, s.x0 + s.dx), x1 = std::max(s.x0, s.x0 + s.dx);
                        const float y0 = std::min(s.y0, s.y0 + s.dy), y1 = std::max(s.y0, s.y0 + s.dy);
                        // Distance from the bin centre to the box, 0 on an axis where the centre
                        // lies within it. The box encloses the segment, so this never exceeds the
                        // true distance: the test may list a segment too many, but does not lose a
                        // near one.
                        const float ox = std::max({x0 - x, x - x1, 0.0f}),
                                    oy = std::max({y0 - y, y - y1, 0.0f});
                        if (s.extension || ox * ox + oy * oy <= limit)
                            lists.push_back(uint32_t(k));
                    }
                    offsets.push_back(uint32_t(lists.size()));
                }
            }
            QVERIFY(field.binOffsets == offsets);
            QVERIFY(field.binSegments == lists);
        }
    }

    void linearFills_data() {
        QTest::addColumn<float>("angle");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("entry");
        // 100 x 50, black to white: pixel centres 0.5 away from the start.
        QTest::newRow("0 degrees, first column") << 0.0f << 0 << 20 << 5;
        QTest::newRow("0 degrees, last column") << 0.0f << 99 << 20 << 1018;
        QTest::newRow("90 degrees, bottom row") << 90.0f << 40 << 49 << 10;
        QTest::newRow("90 degrees, top row") << 90.0f << 40 << 0 << 1013;
        QTest::newRow("-90 degrees, top row") << -90.0f << 40 << 0 << 10;
        // The vector is 106.07 long and passes the corner itself at t = 0. The pixel centre lies
        // 0.707 further along, giving t = 0.00667 and entry 7.
        QTest::newRow("45 degrees, bottom left corner") << 45.0f << 0 << 49 << 7;
        QTest::newRow("45 degrees, top right corner") << 45.0f << 99 << 0 << 1016;
    }
    void linearFills() {
        QFETCH(float, angle);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, entry);
        TiledCanvas canvas(100, 50, 32, kRgba8);
        const FillData fill = gradientFill(twoStopGradient(kBlack, kWhite), angle);
        canvas.fillGradient(fill);
        const BakedRamp table = fillGradientRamp(fill).bake();
        QCOMPARE(pixel(canvas, x, y), table.entries[size_t(entry)].toRgba8());
    }

    void radialAndFlatFills() {
        TiledCanvas canvas(120, 80, 32, kRgba8);
        FillData fill = gradientFill(twoStopGradient(kBlack, kWhite), 30.0f, GradientStyle::Radial);
        canvas.fillGradient(fill);
        // The radius is half the diagonal, 72.1, and the centre pixel is 0.707 from the middle, so
        // its grey is about 2.5 of 255. The corner pixels are 71.4 away, which gives about 252.5.
        QVERIFY(channel(pixel(canvas, 60, 40), 0) <= 3); // the centre pixel is half a pixel off
        for (auto [x, y] : {std::pair{0, 0}, std::pair{119, 0}, std::pair{0, 79}, std::pair{119, 79}})
            QVERIFY(channel(pixel(canvas, x, y), 0) >= 252);
        // A vector under 1.5 pixels: one flat start colour (the end colour when reversed).
        fill.style = GradientStyle::Linear;
        // At 30 degrees the full length is 40 + 103.9 = 143.9 pixels, and a hundredth of it is
        // 1.44. Dither is on to show that the flat colour comes out exact all the same.
        fill.scale = 0.01f;
        fill.dither = true;
        canvas.fillGradient(fill);
        for (int y = 0; y < 80; y += 7)
            for (int x = 0; x < 120; x += 9)
                QCOMPARE(pixel(canvas, x, y), kBlack.toRgba8());
        fill.reverse = true;
        canvas.fillGradient(fill);
        QCOMPARE(pixel(canvas, 3, 3), kWhite.toRgba8());
    }

    void pathFills() {
        // A horizontal path across a 200 x 240 canvas with a band of 100 pixels.
        TiledCanvas canvas(200, 240, 64, kRgba8);
        FillData fill = gradientFill(twoStopGradient(kRed, kBlue), 90.0f);
        fill.usePath = true;
        fill.path = cornerPath(0, 20, 200, 20);
        fill.path.band = 100.0f;
        canvas.fillGradient(fill);
        QCOMPARE(channel(pixel(canvas, 100, 20), 3), 255);
        // Rows 89, 100 and 120 have centres 69.5, 80.5 and 100.5 below the path: fully covered,
        // partly faded, and outside the band of 100.
        QCOMPARE(channel(pixel(canvas, 100, 89), 3), 255); // centre at 69.5 px
        QVERIFY(channel(pixel(canvas, 100, 100), 3) < 255);
        QVERIFY(channel(pixel(canvas, 100, 100), 3) > 0);
        QCOMPARE(channel(pixel(canvas, 100, 120), 3), 0); // centre at 100.5 px
        QCOMPARE(channel(pixel(canvas, 100, 200), 3), 0);
        // The pixel centre is at x = 100.5 of 200, so t is 0.5025 and red is about 127.
        QVERIFY(std::abs(channel(pixel(canvas, 100, 20), 0) - 128) <= 1);

        // A path too short to use falls back to the linear fill of the stored angle.
        fill.path = cornerPath(10, 10, 10.5f, 10.5f);
        canvas.fillGradient(fill);
        // At 90 degrees over 240 rows the bottom row has t = 0.5 / 240, which rounds to entry 2.
        // Matching that opaque entry also shows that the band, still 100 from the path above, does
        // not fade a fallback fill.
        QCOMPARE(pixel(canvas, 50, 239), fillGradientRamp(fill).bake().entries[2].toRgba8());
        // A stored NaN node does too.
        fill.path = cornerPath(10, std::numeric_limits<float>::quiet_NaN(), 150, 10);
        canvas.fillGradient(fill);
        QCOMPARE(pixel(canvas, 50, 239), fillGradientRamp(fill).bake().entries[2].toRgba8());
    }

    void ditherIsStable() {
        FillData fill = gradientFill(twoStopGradient(kBlack, kWhite), 20.0f);
        TiledCanvas plain(150, 90, 32, kRgba8);
        plain.fillGradient(fill);
        fill.dither = true;
        // The tile sizes differ on purpose. Equal images mean the noise follows canvas
        // coordinates, not positions within a tile or the order in which tiles are filled.
        TiledCanvas first(150, 90, 32, kRgba8), second(150, 90, 64, kRgba8);
        first.fillGradient(fill);
        second.fillGradient(fill);
        QCOMPARE(first.toImage(), second.toImage());
        bool differs = false;
        for (int y = 0; y < 90; ++y) {
            for (int x = 0; x < 150; ++x) {
                const uint32_t a = pixel(plain, x, y), b = pixel(first, x, y);
                differs |= a != b;
                for (int i = 0; i < 4; ++i)
                    QVERIFY(std::abs(channel(a, i) - channel(b, i)) <= 1);
            }
        }
        // The loop bounds the change to one step per channel; this line guards the opposite case,
        // where dither does nothing and the bound holds trivially.
        QVERIFY(differs);
    }

    void differentialAgainstReference() {
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> unit(0, 1);
        for (int round = 0; round < 8; ++round) {
            const int w = 40 + int(unit(rng) * 150), h = 30 + int(unit(rng) * 120);
            std::vector<GradientStop> stops;
            // Stops are generated in random order, so sorting them is part of what the ramp has to
            // do before baking.
            for (int i = 0; i < 2 + round % 4; ++i)
                stops.push_back(GradientStop{unit(rng), Colour{unit(rng), unit(rng), unit(rng), unit(rng)},
                                             0.05f + 0.9f * unit(rng)});
            FillData fill = gradientFill(stops, unit(rng) * 360.0f - 180.0f,
                                         round % 2 ? GradientStyle::Radial : GradientStyle::Linear);
            // The scale stays at 0.3 or more on canvases of at least 40 x 30, so the vector is
            // never shorter than 7.5 pixels. This keeps clear of the flat fill, which the
            // reference does not model.
            fill.scale = 0.3f + unit(rng) * 2.0f;
            fill.dither = round % 3 != 0;
            fill.reverse = round % 4 == 1;
            TiledCanvas canvas(w, h, 32, kRgba8);
            canvas.fillGradient(fill);
            // Reverse and dither reach the reference through the table, so its formulas need not
            // handle reverse.
            const BakedRamp table = fillGradientRamp(fill).bake();
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    QCOMPARE(pixel(canvas, x, y), referencePixel(fill, table, w, h, x, y));
        }
    }

    // Smoothed paths without a band take the chunked grid road: each pixel must be the grid's own
    // sample, folded and looked up one at a time.
    void pathGridAgainstReference() {
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> unit(0, 1);
        for (int round = 0; round < 6; ++round) {
            const int w = 50 + int(unit(rng) * 180), h = 40 + int(unit(rng) * 140);
            std::vector<GradientStop> stops = twoStopGradient(kRed, kBlue);
            // The middle stop is appended after the one at 1, so the list is out of order, and its
            // partial alpha lets the test notice a wrong alpha as well.
            stops.push_back(GradientStop{0.5f, Colour{0.2f, 0.9f, 0.1f, 0.6f}, 0.5f});
            FillData fill = gradientFill(stops, 0.0f);
            fill.dither = round % 2 == 0;
            fill.usePath = true;
            fill.path.wrap = round % 3;
            fill.path.blend = 3.0f + unit(rng) * 20.0f;
            for (int i = 0; i < 3 + round; ++i)
                fill.path.nodes.push_back(GradientPathNode{unit(rng) * float(w), unit(rng) * float(h), 0});
            TiledCanvas canvas(w, h, 32, kRgba8);
            canvas.fillGradient(fill);
            // The field must be built with the same path and canvas size as the fill used, or the
            // two grids would differ. Blur is left at its default, and the check that follows
            // makes sure a grid really exists.
            const GradientPathField field = GradientPathField::build(fill.path, w, h, 1.0f);
            QVERIFY(field.grid.valid());
            const BakedRamp table = fillGradientRamp(fill).bake();
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    // The sample is folded before the lookup. With repeat or mirror it may lie
                    // outside 0..1, where the table would just clamp it.
                    const float t = wrapGradientPosition(
                        field.grid.sampleAt(float(x) + 0.5f, float(y) + 0.5f), field.wrap);
                    Colour c = table.at(t);
                    if (table.dither)
                        c.addDitherNoise(uint32_t(x), uint32_t(y));
                    QCOMPARE(pixel(canvas, x, y), c.toRgba8());
                }
            }
        }
    }

    void threadedEqualsInline() {
        FillData fill = gradientFill(twoStopGradient(kRed, kBlue), 10.0f);
        fill.dither = true;
        fill.usePath = true;
        fill.path.nodes = {GradientPathNode{20, 20, 0}, GradientPathNode{150, 60, 0},
                           GradientPathNode{60, 200, 0}, GradientPathNode{240, 220, 0}};
        fill.path.wrap = 2;
        TiledCanvas threaded(300, 260, 32, kRgba8), inline_(300, 260, 32, kRgba8);
        threaded.fillGradient(fill);
        // Inside a parallel body every loop runs inline.
        parallel::forEachIndex(2, 2, 1, [&](int64_t i) {
            if (i == 0)
                inline_.fillGradient(fill);
        });
        QCOMPARE(threaded.toImage(), inline_.toImage());
        // Turning blur off removes the grid, and the band adds fading by distance, so the
        // comparison is repeated on the other way of filling. Both canvases hold equal pixels from
        // the first round.
        fill.path.blur = false;
        fill.path.band = 40;
        threaded.fillGradient(fill);
        parallel::forEachIndex(2, 2, 1, [&](int64_t i) {
            if (i == 0)
                inline_.fillGradient(fill);
        });
        QCOMPARE(threaded.toImage(), inline_.toImage());
    }

    void tilesAndFormats() {
        // Every tile position is written, edge pixels beyond the canvas keep their bytes.
        TiledCanvas canvas(70, 40, 32, kRgba8);
        // The canvas takes 3 x 2 tiles. Tile (2, 1) starts at (64, 32), so just its first 6
        // columns and 8 rows belong to the canvas: (5, 7) is the last canvas pixel and (31, 31)
        // lies far outside.
        std::shared_ptr<Tile> edge = canvas.tileAt(2, 1);
        edge->setPixel(31, 31, 0x11223344u);
        canvas.fillGradient(gradientFill(twoStopGradient(kRed, kRed), 0));
        QCOMPARE(canvas.tileCount(), size_t(6));
        QCOMPARE(edge->pixel(31, 31), 0x11223344u);
        QCOMPARE(edge->pixel(5, 7), kRed.toRgba8());

        TiledCanvas half(70, 40, 32, uint8_t(TileFormat::RgbaHalf));
        half.fillGradient(gradientFill(twoStopGradient(kRed, kBlue), 0));
        QCOMPARE(half.tileCount(), size_t(6));
        // On a half-float canvas the tiles are created, but their bytes stay zero.
        half.forEachTile([](const std::shared_ptr<Tile>& t) {
            const uint8_t* bytes = t->pixelsForRead();
            // QVERIFY returns from the lambda when it fails, not from the test, so the remaining
            // tiles are still visited.
            QVERIFY(std::all_of(bytes, bytes + t->byteSize(), [](uint8_t b) { return b == 0; }));
        });
        TiledCanvas none(0, 40, 32, kRgba8);
        none.fillGradient(gradientFill(twoStopGradient(kRed, kBlue), 0));
        QCOMPARE(none.tileCount(), size_t(0));
    }

    void fillDuringSaveSnapshot() {
        TiledCanvas canvas(64, 64, 64, kRgba8);
        canvas.fill(kBlue, false);
        // The tile is fetched before the fill and read again at the end, so the fill has to write
        // into this same tile object.
        std::shared_ptr<Tile> tile = canvas.findTile(0, 0);
        // The global mode is entered before the tile's own snapshot and left after it. While both
        // are active, a write must leave the old bytes readable for the save.
        enterSaveSnapshotMode();
        tile->enterSaveSnapshot();
        canvas.fillGradient(gradientFill(twoStopGradient(kRed, kRed), 0));
        uint32_t saved = 0;
        // Pixel 100 of a 64 pixel wide tile is in row 1, column 36, at four bytes a pixel. The
        // last check reads the same pixel, (36, 1), so one place is seen blue by the save and red
        // by the canvas.
        tile->readForSave([&](const uint8_t* bytes, size_t) { std::memcpy(&saved, bytes + 4 * 100, 4); });
        tile->leaveSaveSnapshot();
        leaveSaveSnapshotMode();
        QCOMPARE(saved, kBlue.toRgba8());
        QCOMPARE(tile->pixel(36, 1), kRed.toRgba8());
    }
};

QTEST_MAIN(TestGradient)
#include "test_gradient.moc"
