/*
 * Tests the geometry behind lasso painting: a polygon becomes an 8-bit mask, and the mask yields
 * distance and pressure fields, which are plain float arrays of width times height. Where the
 * tests chain passes, the mask comes first, then the distance field with its maximum, then a
 * smoothing pass that lowers both in place. Results are held against slow reference versions,
 * values worked out by hand, or the same pass run with another job cap. Radii, job counts, fan
 * profiles, centroids, texture frames and the preview stroke are checked without a mask.
 */
#include "tools/lasso_paint_geometry.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <random>

using namespace vesk;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Rows are addressed through bytesPerLine, which may be larger than width. at() expects x below
// width, as the bytes after that are padding.
struct Mask {
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    std::vector<uint8_t> bytes;
    uint8_t at(int x, int y) const { return bytes[static_cast<size_t>(y) * bytesPerLine + x]; }
};

// A random mask with padded rows (the padding holds inside bytes, which must never be read).
Mask randomMask(int width, int height, double insideShare, uint32_t seed) {
    // Three extra bytes per row make stride and width differ: a width of 47 gives a stride of 50.
    // Code that steps by the width drifts into the padding and finds inside pixels that do not
    // exist.
    Mask m{width, height, width + 3, {}};
    m.bytes.assign(static_cast<size_t>(m.bytesPerLine) * height, 255);
    // The seed fixes the sequence, so a failing mask can be made again from its size, share and
    // seed.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    // Inside pixels get 128 to 255 and outside pixels 0 to 127, so the threshold itself is tested
    // and not just pure black and white.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            m.bytes[static_cast<size_t>(y) * m.bytesPerLine + x] =
                u(rng) < insideShare ? static_cast<uint8_t>(128 + (rng() % 128))
                                     : static_cast<uint8_t>(rng() % 128);
    return m;
}

// Distance from each inside pixel's centre to the nearest outside pixel's centre, by search.
std::vector<double> bruteDistance(const Mask& m) {
    std::vector<std::pair<int, int>> outside;
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            if (m.at(x, y) < 128)
                outside.push_back({x, y});
    // Outside pixels are skipped below and keep this 0.
    std::vector<double> d(static_cast<size_t>(m.width) * m.height, 0.0);
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) {
            if (m.at(x, y) < 128)
                continue;
            // Without an outside pixel this value would survive and give a distance of 1e150, so
            // callers make sure that there is one.
            double best = 1e300;
            for (auto [ox, oy] : outside)
                best = std::min(best, double(ox - x) * (ox - x) + double(oy - y) * (oy - y));
            d[static_cast<size_t>(y) * m.width + x] = std::sqrt(best);
        }
    }
    return d;
}

// Two rounds of rows-then-columns box filtering, each output a direct window sum.
std::vector<float> referenceBlur(const std::vector<float>& src, int w, int h, int radius) {
    // The radius is held to half the short side, but to no less than 1: 25 x 12 with radius 100
    // uses 6, and 40 x 1 with radius 5 uses 1.
    const int r = std::min(std::max(std::min(w, h) / 2, 1), radius);
    // Double sums keep the reference's own rounding far below the tolerance it is used with.
    std::vector<double> a(src.begin(), src.end());
    auto pass = [&](bool rows) {
        // Results go to a second buffer, because later windows still need the unfiltered
        // neighbours.
        std::vector<double> b(a.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double sum = 0.0;
                for (int k = -r; k <= r; ++k) {
                    // Past an edge the edge sample is repeated, so the divisor stays 2r + 1 and a
                    // constant field keeps its value right up to the border.
                    const int sx = rows ? std::clamp(x + k, 0, w - 1) : x;
                    const int sy = rows ? y : std::clamp(y + k, 0, h - 1);
                    sum += a[static_cast<size_t>(sy) * w + sx];
                }
                b[static_cast<size_t>(y) * w + x] = sum / (2 * r + 1);
            }
        a = b;
    };
    for (int round = 0; round < 2; ++round) {
        pass(true);
        pass(false);
    }
    return std::vector<float>(a.begin(), a.end());
}

// The corners follow the outline in order, so the path does not cross itself. Despite the name,
// the sides may differ.
std::vector<Point2D> square(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Stricter than comparing floats: 0.0 and -0.0 count as different, and a NaN matches only the same
// bit pattern.
bool sameBytes(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

} // namespace

class TestLassoGeometry : public QObject {
    Q_OBJECT
private slots:
    void maskFillsWithNonZeroWinding() {
        const Rect rect{10, 20, 40, 40};
        // Two points enclose no area and give a null image; so does a rectangle without width in
        // the next check.
        QVERIFY(lassoPaint::rasteriseMask({{0, 0}, {5, 5}}, rect).isNull());
        QVERIFY(lassoPaint::rasteriseMask(square(10, 20, 30, 40), Rect{10, 20, 0, 5}).isNull());

        const QImage sq = lassoPaint::rasteriseMask(square(15, 25, 35, 45), rect);
        QCOMPARE(sq.format(), QImage::Format_Grayscale8);
        QCOMPARE(sq.size(), QSize(40, 40));
        QCOMPARE(int(sq.constScanLine(15)[15]), 255); // (25, 35) in target pixels
        // Mask pixels count from the rectangle's corner: (2, 2) is target (12, 22), before the
        // square begins, and (30, 30) is (40, 50), past its end.
        QCOMPARE(int(sq.constScanLine(2)[2]), 0);
        QCOMPARE(int(sq.constScanLine(30)[30]), 0);

        // A pentagram's centre is wound twice: filled under non-zero, empty under odd-even.
        std::vector<Point2D> star;
        for (int k = 0; k < 5; ++k) {
            // Each step is 144 degrees, which skips a corner, so five steps go round the centre
            // twice.
            const double a = -kPi / 2 + k * 4 * kPi / 5;
            star.push_back({float(30 + 18 * std::cos(a)), float(40 + 18 * std::sin(a))});
        }
        const QImage st = lassoPaint::rasteriseMask(star, rect);
        QCOMPARE(int(st.constScanLine(20)[20]), 255);
    }

    void jobCountTable_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("cap");
        QTest::addColumn<int>("jobs");
        QTest::newRow("small") << 100 << 100 << 8 << 1;
        // 65536 pixels are enough for two jobs, while the 10000 of the row above stay with one.
        QTest::newRow("two per pixels") << 256 << 256 << 8 << 2;
        QTest::newRow("cap") << 4096 << 4096 << 8 << 8;
        QTest::newRow("cap one") << 4096 << 4096 << 1 << 1;
        // A cap of zero still yields one job, so the work gets done.
        QTest::newRow("cap zero") << 4096 << 4096 << 0 << 1;
        // Rows are the smallest unit of work, so three rows never give more than three jobs
        // however wide they are.
        QTest::newRow("few rows") << 1000000 << 3 << 8 << 3;
        QTest::newRow("empty") << 0 << 0 << 8 << 1;
        // The product is 4.9e9, more than 32 bits can hold. The row count is then the limit, well
        // below the cap.
        QTest::newRow("64-bit product") << 70000 << 70000 << 1000000 << 70000;
    }
    void jobCountTable() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, cap);
        QFETCH(int, jobs);
        QCOMPARE(lassoPaint::jobCount(width, height, cap), jobs);
    }

    void distanceMatchesBruteForce_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("inside");
        QTest::newRow("sparse outside") << 47 << 31 << 0.97;
        QTest::newRow("even") << 40 << 40 << 0.5;
        // With a single column, or a single row as in the next case, one direction of the search
        // has only one sample to work on.
        QTest::newRow("one column") << 1 << 60 << 0.9;
        QTest::newRow("one row") << 60 << 1 << 0.9;
        QTest::newRow("few outside") << 64 << 48 << 0.995;
    }
    void distanceMatchesBruteForce() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, inside);
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            Mask m = randomMask(width, height, inside, seed);
            m.bytes[0] = 0; // at least one outside pixel
            const std::vector<double> ref = bruteDistance(m);
            std::vector<float> field;
            // A negative start shows up if the call fails to set the maximum.
            float maxDistance = -1.0f;
            lassoPaint::distanceField(m.bytes.data(), width, height, m.bytesPerLine, field, maxDistance, 1);
            QCOMPARE(field.size(), ref.size());
            double refMax = 0.0;
            for (size_t i = 0; i < ref.size(); ++i) {
                // The tolerance is absolute up to a distance of 1 and relative beyond it, because
                // float precision is relative too.
                QVERIFY2(std::fabs(field[i] - ref[i]) <= 1e-5 * std::max(1.0, ref[i]),
                         qPrintable(QString("pixel %1: %2 vs %3").arg(i).arg(field[i]).arg(ref[i])));
                refMax = std::max(refMax, ref[i]);
            }
            QVERIFY(std::fabs(maxDistance - refMax) <= 1e-5 * std::max(1.0, refMax));
        }
    }

    void distanceEdgeCases() {
        // A 2 x 2 inside block: each pixel is one step from an outside centre.
        Mask block{6, 6, 6, std::vector<uint8_t>(36, 0)};
        for (int y = 2; y < 4; ++y)
            for (int x = 2; x < 4; ++x)
                block.bytes[y * 6 + x] = 255;
        std::vector<float> field;
        float maxDistance = 0.0f;
        lassoPaint::distanceField(block.bytes.data(), 6, 6, 6, field, maxDistance, 1);
        QCOMPARE(maxDistance, 1.0f);
        QCOMPARE(field[2 * 6 + 2], 1.0f);
        QCOMPARE(field[3 * 6 + 3], 1.0f);
        QCOMPARE(field[0], 0.0f);

        // 127 is the highest byte that counts as outside; the 128 used further down is the lowest
        // that counts as inside.
        const std::vector<uint8_t> none(30, 127);
        // The vector still holds 36 values from the block, so the call has to resize it to 30 and
        // overwrite the old distances.
        lassoPaint::distanceField(none.data(), 6, 5, 6, field, maxDistance, 1);
        QCOMPARE(field.size(), size_t(30));
        QVERIFY(std::all_of(field.begin(), field.end(), [](float v) { return v == 0.0f; }));
        QCOMPARE(maxDistance, 0.0f);

        // No outside pixel at all: the infinity marker's root, about 1e10, everywhere.
        const std::vector<uint8_t> full(30, 128);
        lassoPaint::distanceField(full.data(), 6, 5, 6, field, maxDistance, 1);
        // Neighbouring floats near 1e10 are 1024 apart, so the tolerance of 1e4 allows only a few
        // steps.
        QVERIFY(std::all_of(field.begin(), field.end(), [](float v) { return std::fabs(v - 1e10f) < 1e4f; }));
        QVERIFY(std::fabs(maxDistance - 1e10f) < 1e4f);

        // An empty size must clear the field and the maximum, both of which still hold the values
        // of the full mask.
        lassoPaint::distanceField(full.data(), 0, 5, 6, field, maxDistance, 1);
        QVERIFY(field.empty());
        QCOMPARE(maxDistance, 0.0f);
    }

    // A shape that covers its whole rectangle reports a max distance near 1e10; the radii stay
    // within the rectangle instead of overflowing an integer.
    void radiiOfShapeWithoutOutsidePixels() {
        LassoPaintSettings s;
        s.fade = 1.0f;
        s.bevel = 1.0f;
        s.fadeSmooth = 1.0f;
        // 1e10 * 0.35 is 3.5e9, too large for an int, so the limit has to apply before the
        // conversion. It is the longer side, 300.
        QCOMPARE(lassoPaint::fadeSmoothRadius(s, 1e10f, 300, 200), 300);
        QCOMPARE(lassoPaint::bevelRadius(s, 1e10f, 8.0f, 300, 200), 300);
        QCOMPARE(lassoPaint::fadeSmoothRadius(s, 1e10f, 0, 0), 0);
        // The minimum bevel radius of 2 wins over the one-pixel rectangle.
        QCOMPARE(lassoPaint::bevelRadius(s, 1e10f, 8.0f, 1, 1), 2);
        s.fadeSmooth = std::numeric_limits<float>::quiet_NaN();
        // A NaN has no integer value, so the fade radius becomes 0 and the bevel falls back to its
        // minimum of 2.
        QCOMPARE(lassoPaint::fadeSmoothRadius(s, 100.0f, 300, 200), 0);
        QCOMPARE(lassoPaint::bevelRadius(s, 100.0f, 8.0f, 300, 200), 2);
    }

    void radiusRules_data() {
        QTest::addColumn<int>("which"); // 0 fade softening, 1 bevel
        QTest::addColumn<float>("fade");
        QTest::addColumn<float>("bevel");
        QTest::addColumn<float>("fadeSmooth");
        QTest::addColumn<bool>("stroke");
        QTest::addColumn<bool>("fill");
        QTest::addColumn<int>("pressure");
        QTest::addColumn<int>("radius");
        // 0.5 * 40 * 0.35 = 7
        QTest::newRow("fade") << 0 << 0.5f << 0.0f << 1.0f << false << true << 2 << 7;
        QTest::newRow("no fade") << 0 << 0.0f << 0.0f << 1.0f << false << true << 2 << 0;
        // The first row with strokeShape on: a stroke rules out fade softening whatever the fade
        // is.
        QTest::newRow("stroke off") << 0 << 0.5f << 0.0f << 1.0f << true << true << 2 << 0;
        QTest::newRow("no soften") << 0 << 0.5f << 0.0f << 0.0f << false << true << 2 << 0;
        // bevelSize 1 lifts e to 1: 40 * 0.35 = 14
        QTest::newRow("bevel lifts") << 0 << 0.5f << 0.5f << 1.0f << false << true << 2 << 14;
        // pressure fade: f = 0.2 + 0.8 * 1 * 0.75 = 0.8, 0.8 * 40 * 0.35 = 11.2
        QTest::newRow("pressure fade") << 0 << 0.2f << 0.0f << 1.0f << false << true << 5 << 11;
        QTest::newRow("bevel") << 1 << 0.0f << 1.0f << 1.0f << false << true << 2 << 14;
        QTest::newRow("bevel off") << 1 << 0.0f << 0.0f << 1.0f << false << true << 2 << 0;
        // An active bevel keeps a radius of 2 even without smoothing, whereas a bevel of 0 in the
        // row above gives 0.
        QTest::newRow("bevel floor") << 1 << 0.0f << 1.0f << 0.0f << false << true << 2 << 2;
        // stroke-only: a = stroke width 20, 20 * 0.35 = 7
        QTest::newRow("bevel stroke only") << 1 << 0.0f << 1.0f << 1.0f << true << false << 2 << 7;
    }
    void radiusRules() {
        QFETCH(int, which);
        QFETCH(float, fade);
        QFETCH(float, bevel);
        QFETCH(float, fadeSmooth);
        QFETCH(bool, stroke);
        QFETCH(bool, fill);
        QFETCH(int, pressure);
        QFETCH(int, radius);
        LassoPaintSettings s;
        s.fade = fade;
        s.bevel = bevel;
        s.fadeSmooth = fadeSmooth;
        s.strokeShape = stroke;
        s.fillShape = fill;
        s.pressure = uint8_t(pressure);
        // 40 is the maximum distance and 20 the stroke width. A side of 200 is too large to limit
        // any radius in the table.
        const int got = which == 0 ? lassoPaint::fadeSmoothRadius(s, 40.0f, 200, 200)
                                   : lassoPaint::bevelRadius(s, 40.0f, 20.0f, 200, 200);
        QCOMPARE(got, radius);
    }

    void blurMatchesWindowedReference_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("radius");
        QTest::newRow("r3") << 31 << 17 << 3;
        QTest::newRow("r1") << 20 << 33 << 1;
        // Half of 12 is 6, so the requested 100 is cut down to that.
        QTest::newRow("clamped to half the short side") << 25 << 12 << 100;
        // Half of one row rounds down to 0 and is lifted to 1. The column pass then averages a
        // value with copies of itself and changes nothing.
        QTest::newRow("one row") << 40 << 1 << 5;
        QTest::newRow("wide block") << 53 << 9 << 2; // more columns than one block of 16
    }
    void blurMatchesWindowedReference() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, radius);
        std::mt19937 rng(7);
        std::vector<float> src(static_cast<size_t>(width) * height);
        // Values run from 0.0 to 99.9, so the tolerance of 1e-3 is about one part in 100000 of the
        // range.
        for (float& v : src)
            v = float(rng() % 1000) / 10.0f;
        const std::vector<float> ref = referenceBlur(src, width, height, radius);
        std::vector<float> out;
        lassoPaint::blurField(src, width, height, radius, out, 1);
        QCOMPARE(out.size(), src.size());
        for (size_t i = 0; i < ref.size(); ++i)
            QVERIFY2(std::fabs(out[i] - ref[i]) < 1e-3f, qPrintable(QString::number(i)));

        // Radius 0 and an empty source must return without touching the output, not even to resize
        // it.
        std::vector<float> untouched{1.0f, 2.0f};
        lassoPaint::blurField(src, width, height, 0, untouched, 1);
        lassoPaint::blurField({}, width, height, 3, untouched, 1);
        QCOMPARE(untouched, (std::vector<float>{1.0f, 2.0f}));
    }

    void smoothFieldDownLowersOnly() {
        const QImage mask = lassoPaint::rasteriseMask(square(2, 2, 60, 40), Rect{0, 0, 64, 44});
        std::vector<float> field;
        float maxDistance = 0.0f;
        lassoPaint::distanceField(mask.constBits(), 64, 44, int(mask.bytesPerLine()), field, maxDistance, 1);
        // Smoothing overwrites the field, so the original is kept for the comparison.
        const std::vector<float> before = field;
        std::vector<float> scratch;
        // The scratch buffer ends up holding the blurred field, and each distance becomes the
        // smaller of itself and its blurred value. A distance can therefore fall but never rise,
        // and the maximum has to be worked out again.
        lassoPaint::smoothFieldDown(field, 64, 44, 6, scratch, maxDistance, 1);
        QCOMPARE(scratch.size(), field.size());
        float largest = 0.0f;
        for (size_t i = 0; i < field.size(); ++i) {
            QCOMPARE(field[i], std::min(before[i], scratch[i]));
            largest = std::max(largest, field[i]);
        }
        QCOMPARE(maxDistance, largest);
        // The strict comparison proves that the blur took the ridge down; a pass that did nothing
        // would meet the checks above.
        QVERIFY(largest < *std::max_element(before.begin(), before.end()));
    }

    // Every field pass gives the same bytes whatever the number of jobs.
    void passesIndependentOfCap() {
        const int w = 700;
        const int h = 520; // 364000 pixels: 8 jobs at cap 8
        // Makes sure that the capped runs really split the work; otherwise one job would be
        // compared with one job.
        QCOMPARE(lassoPaint::jobCount(w, h, 8), 8);
        std::vector<Point2D> points;
        std::vector<float> pressures;
        // The radius swings between 150 and 250 in five lobes and is stretched 1.6 times in x. The
        // outline runs past both sides of the rectangle, at k = 2 to x = 730, so clipped rows are
        // covered as well.
        for (int k = 0; k < 40; ++k) {
            const double a = 2 * kPi * k / 40;
            const double r = 200 + 50 * std::sin(5 * a);
            points.push_back({float(350 + 1.6 * r * std::cos(a)), float(260 + r * std::sin(a))});
            pressures.push_back(float(0.5 + 0.5 * std::sin(3 * a)));
        }
        const QImage mask = lassoPaint::rasteriseMask(points, Rect{0, 0, w, h});
        // QImage aligns its scan lines to four bytes, so the stride is asked for and not taken
        // from the width.
        const int bpl = int(mask.bytesPerLine());
        std::vector<float> d1, d8, b1, b8, s1, s8, p1, p8;
        float m1 = 0, m8 = 0;
        lassoPaint::distanceField(mask.constBits(), w, h, bpl, d1, m1, 1);
        lassoPaint::distanceField(mask.constBits(), w, h, bpl, d8, m8, 8);
        QVERIFY(sameBytes(d1, d8));
        QCOMPARE(m1, m8);
        lassoPaint::blurField(d1, w, h, 37, b1, 1);
        lassoPaint::blurField(d1, w, h, 37, b8, 8);
        QVERIFY(sameBytes(b1, b8));
        // This pass changes d1 and m1 in place, so it has to follow both blurs, which read d1. The
        // two fields enter it equal, as checked above, so a difference can only come from here.
        lassoPaint::smoothFieldDown(d1, w, h, 21, s1, m1, 1);
        lassoPaint::smoothFieldDown(d8, w, h, 21, s8, m8, 8);
        QVERIFY(sameBytes(d1, d8));
        QVERIFY(sameBytes(s1, s8));
        QCOMPARE(m1, m8);
        QVERIFY(lassoPaint::pressureField(mask.constBits(), w, h, bpl, points, pressures, p1, 1));
        QVERIFY(lassoPaint::pressureField(mask.constBits(), w, h, bpl, points, pressures, p8, 8));
        QVERIFY(sameBytes(p1, p8));
    }

    void pressureGridSizes_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("cell");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        // 100 / 3 is rounded up to 34, so the last column and row reach past the edge.
        QTest::newRow("100") << 100 << 100 << 3 << 34 << 34;
        QTest::newRow("10") << 10 << 10 << 2 << 5 << 5;
        // The grid has at least two columns and two rows, even for one pixel.
        QTest::newRow("thin") << 1 << 1 << 2 << 2 << 2;
        // 4800 / 100 gives 48 columns. 100 / 100 would give a single row, which is lifted to 2.
        QTest::newRow("wide") << 4800 << 100 << 100 << 48 << 2;
    }
    void pressureGridSizes() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, cell);
        QFETCH(int, columns);
        QFETCH(int, rows);
        const auto g = lassoPaint::pressureGrid(width, height);
        QCOMPARE(g.cell, cell);
        QCOMPARE(g.columns, columns);
        QCOMPARE(g.rows, rows);
    }

    void constantPressureEverywhere_data() {
        QTest::addColumn<float>("p");
        QTest::newRow("0") << 0.0f;
        QTest::newRow("0.37") << 0.37f;
        QTest::newRow("1") << 1.0f;
    }
    void constantPressureEverywhere() {
        QFETCH(float, p);
        const int w = 120;
        const int h = 90;
        const std::vector<Point2D> points{{10, 10}, {110, 20}, {100, 80}, {30, 70}, {15, 40}};
        const QImage mask = lassoPaint::rasteriseMask(points, Rect{0, 0, w, h});
        std::vector<float> field;
        QVERIFY(lassoPaint::pressureField(mask.constBits(), w, h, int(mask.bytesPerLine()), points,
                                          std::vector<float>(points.size(), p), field, 1));
        QCOMPARE(field.size(), size_t(w * h));
        // The whole rectangle is checked, with the pixels outside the polygon too. Equal pressures
        // must come out unchanged everywhere, so the weights used for spreading and interpolating
        // have to cancel out.
        for (float v : field)
            QVERIFY(std::fabs(v - p) < 1e-5f);
    }

    void pressureRefusals() {
        const std::vector<uint8_t> mask(100, 255);
        const std::vector<Point2D> points{{1, 1}, {8, 1}, {8, 8}, {1, 8}};
        // A marker value: the refusals below must return false and leave the output as it is.
        std::vector<float> field{42.0f};
        // Three pressures for four points: the two lists have to be of equal length.
        QVERIFY(!lassoPaint::pressureField(mask.data(), 10, 10, 10, points, {0.5f, 0.5f, 0.5f}, field, 1));
        // Two points are too few for a shape, even with matching pressures.
        QVERIFY(
            !lassoPaint::pressureField(mask.data(), 10, 10, 10, {{1, 1}, {2, 2}}, {0.5f, 0.5f}, field, 1));
        QVERIFY(!lassoPaint::pressureField(mask.data(), 0, 10, 10, points, {1, 1, 1, 1}, field, 1));
        // All three points lie far left of the rectangle, so no grid cell receives a pressure.
        const std::vector<Point2D> away{{-50, 3}, {-40, 3}, {-45, 9}};
        QVERIFY(!lassoPaint::pressureField(mask.data(), 10, 10, 10, away, {1, 1, 1}, field, 1));
        QCOMPARE(field, std::vector<float>{42.0f});

        // Points between -c and 0 truncate into column 0 (cell size 2 here).
        const std::vector<Point2D> left{{-1.9f, 1}, {-1.2f, 5}, {-0.5f, 8}};
        // No pixel is inside this mask, yet the field is still filled from the points.
        const std::vector<uint8_t> empty(100, 0);
        // -1.9 / 2 is -0.95 and truncates to 0, where rounding down would give column -1 and lose
        // the point. At -50 the column stays negative, hence the refusal above.
        QVERIFY(lassoPaint::pressureField(empty.data(), 10, 10, 10, left, {0.4f, 0.4f, 0.4f}, field, 1));
        QCOMPARE(field.size(), size_t(100));
        QVERIFY(std::fabs(field[55] - 0.4f) < 1e-5f);
    }

    // Pressure falls from one side of the shape to the other along the outline's pressures.
    void pressureFollowsPoints() {
        const int w = 200;
        const int h = 60;
        // The pressures below follow the same order, so both left corners have 1 and both right
        // corners 0.
        const std::vector<Point2D> points{{2, 2}, {198, 2}, {198, 58}, {2, 58}};
        const QImage mask = lassoPaint::rasteriseMask(points, Rect{0, 0, w, h});
        std::vector<float> field;
        QVERIFY(lassoPaint::pressureField(mask.constBits(), w, h, int(mask.bytesPerLine()), points,
                                          {1.0f, 0.0f, 0.0f, 1.0f}, field, 1));
        // Only loose bounds and an order are checked, because the exact fall-off depends on how
        // the grid fills the space between four points.
        QVERIFY(field[30 * w + 10] > 0.8f);
        QVERIFY(field[30 * w + 190] < 0.2f);
        QVERIFY(field[30 * w + 100] > field[30 * w + 150]);
    }

    void fanProfileOfSquare() {
        const std::vector<Point2D> sq = square(-10, -10, 10, 10);
        const LassoFanProfile centre = lassoPaint::fanProfile(sq, {0, 0});
        QCOMPARE(centre.bins.size(), size_t(4096));
        const double D = 2 * kPi / 4096;
        for (int b = 0; b < 4096; ++b) {
            // Bins start at the angle -pi and are sampled in their middle, so bin 0 looks just
            // past straight left.
            const double a = (b + 0.5) * D - kPi;
            // A ray from the centre leaves through the side that its larger component reaches
            // first: 10 along an axis, 14.14 towards a corner.
            const double expected = 10.0 / std::max(std::fabs(std::cos(a)), std::fabs(std::sin(a)));
            QVERIFY2(std::fabs(centre.bins[b] - expected) < 1e-3, qPrintable(QString::number(b)));
        }
        // The corner's angle falls on the border between two bins. A ray through either bin's
        // middle reaches about 14.131, which explains the tolerance of 0.02.
        QVERIFY(std::fabs(centre.maxRadius - 10.0 * std::sqrt(2.0)) < 0.02);

        // From a pivot outside, directions that miss the square carry the value of the last
        // filled bin before them, going round; every bin ends up with a radius.
        const LassoFanProfile outside = lassoPaint::fanProfile(sq, {30, 0});
        QCOMPARE(outside.bins.size(), size_t(4096));
        int missed = 0;
        for (int b = 0; b < 4096; ++b) {
            QVERIFY(outside.bins[b] > 0.0f);
            const double a = (b + 0.5) * D - kPi;
            // Moves the angles to the range 0 to 2 pi, because the square would otherwise be split
            // by the jump from pi to -pi.
            const double fromPivot = a < 0 ? a + 2 * kPi : a; // the square lies around angle pi
            // Within about 14 degrees of the axis a ray leaves through the far side. The small
            // margin keeps bins on the limit out of this case.
            const bool hits = std::fabs(fromPivot - kPi) < std::atan2(10.0, 40.0) - 1e-3;
            // Beyond about 26.6 degrees, the angle of the near corners, a ray misses the square.
            // Rays between the two limits leave through the top or bottom and are only checked for
            // being positive.
            const bool clear = std::fabs(fromPivot - kPi) > std::atan2(10.0, 20.0) + 1e-3;
            if (clear) {
                ++missed;
                // Adding 4095 steps back one bin and wraps round at bin 0. Compared bin by bin,
                // the whole gap must carry the value found at its start.
                QCOMPARE(outside.bins[b], outside.bins[(b + 4095) % 4096]);
            } else if (hits) {
                // The farthest crossing is the square's far side, x = -10.
                QVERIFY(std::fabs(outside.bins[b] - 40.0 / std::fabs(std::cos(a))) < 1e-2);
            }
        }
        // About 3490 of the 4096 bins should miss, so this guards against a condition that hardly
        // ever holds.
        QVERIFY(missed > 3000);
        // The farthest points are the two corners at x = -10, 40 across and 10 up or down from the
        // pivot, about 41.23 away.
        QVERIFY(std::fabs(outside.maxRadius - std::hypot(40.0, 10.0)) < 0.05);
    }

    void centroid() {
        const Point2D tri = lassoPaint::polygonCentroid({{0, 0}, {6, 0}, {0, 3}});
        QVERIFY(std::fabs(tri.x - 2.0f) < 1e-6f && std::fabs(tri.y - 1.0f) < 1e-6f);
        const Point2D sq = lassoPaint::polygonCentroid(square(2, 4, 12, 8));
        QVERIFY(std::fabs(sq.x - 7.0f) < 1e-6f && std::fabs(sq.y - 6.0f) < 1e-6f);
        // Points on a line enclose no area to divide by, so the result is the mean of the points:
        // (0 + 1 + 5) / 3 = 2.
        const Point2D line = lassoPaint::polygonCentroid({{0, 0}, {1, 1}, {5, 5}});
        QVERIFY(std::fabs(line.x - 2.0f) < 1e-6f && std::fabs(line.y - 2.0f) < 1e-6f);
        QCOMPARE(lassoPaint::polygonCentroid({}), Point2D{});
    }

    void textureFramePlacement_data() {
        QTest::addColumn<int>("placement");
        QTest::addColumn<float>("originX");
        QTest::addColumn<float>("originY");
        // tile 64 * 0.5 = 32 by 16 * 0.5 = 8 (floored at 1 only when smaller); offsets 3, -2
        QTest::newRow("canvas") << 0 << 3.0f << -2.0f;
        // Random placement shifts the offset by a fraction of the scaled tile, 32 * 0.25 = 8 and 8
        // * 0.5 = 4, so the origin is (11, 2).
        QTest::newRow("random") << 1 << 3.0f + 32.0f * 0.25f << -2.0f + 8.0f * 0.5f;
        // Aligned placement adds the point (11, 13) that is passed to textureFrame.
        QTest::newRow("aligned") << 2 << 3.0f + 11.0f << -2.0f + 13.0f;
        QTest::newRow("unknown") << 9 << 3.0f << -2.0f;
    }
    void textureFramePlacement() {
        QFETCH(int, placement);
        QFETCH(float, originX);
        QFETCH(float, originY);
        LassoPaintSettings s;
        s.placement = uint8_t(placement);
        s.textureScale = 0.5f;
        s.offsetX = 3.0f;
        s.offsetY = -2.0f;
        const LassoTextureFrame f =
            lassoPaint::textureFrame(s, {11, 13}, 64, 16, 0.25f, 0.5f, 0.75f, 99, square(11, 13, 40, 40));
        QCOMPARE(f.tileWidth, 32.0f);
        QCOMPARE(f.tileHeight, 8.0f);
        QCOMPARE(f.originX, originX);
        QCOMPARE(f.originY, originY);
        // 0.75 is passed for the rotation, but without textureRandomRotate the frame stays
        // unturned.
        QCOMPARE(f.rotationCos, 1.0f);
        QCOMPARE(f.rotationSin, 0.0f);
        QCOMPARE(f.seed, 99u);
        // These settings build no fan profile, and the pivot is the point that was passed in.
        QVERIFY(f.fan.bins.empty());
        QCOMPARE(f.pivotX, 11.0f);
    }

    void textureFrameFanAndRotation() {
        LassoPaintSettings s;
        s.fill = 2;
        // This puts the pivot at the centroid of the outline, (10, 5), instead of the (0, 0)
        // passed in.
        s.fanPivot = 1;
        s.textureRandomRotate = true;
        s.textureScale = 0.0f; // floored at 0.01, tile at least 1 pixel
        const LassoTextureFrame f =
            lassoPaint::textureFrame(s, {0, 0}, 20, 20, 0.0f, 0.0f, 0.25f, 5, square(0, 0, 20, 10));
        QVERIFY(std::fabs(f.pivotX - 10.0f) < 1e-5f && std::fabs(f.pivotY - 5.0f) < 1e-5f);
        QCOMPARE(f.fan.bins.size(), size_t(4096));
        QCOMPARE(f.fan.pivotX, f.pivotX);
        // The rotation value is a fraction of a full turn: 0.25 is 90 degrees, with cosine 0 and
        // sine 1.
        QVERIFY(std::fabs(f.rotationCos) < 1e-6f && std::fabs(f.rotationSin - 1.0f) < 1e-6f);
        // 20 * 0.01 would be 0.2 pixels, so the minimum of one pixel applies.
        QCOMPARE(f.tileWidth, 1.0f);
    }

    void previewStrokeLayout() {
        // The old entry must be replaced, not added to, or the size would come out as 86.
        std::vector<float> pressures{9.0f};
        const std::vector<Point2D> pts = lassoPaint::previewStroke(208, 124, &pressures);
        // Twelve segments of seven points and the closing control point make 85.
        QCOMPARE(pts.size(), size_t(85));
        QCOMPARE(pressures.size(), size_t(85));
        // Every seventh point starts a segment on a control point; the last is the last control.
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (int k = 0; k <= 12; ++k) {
            const Point2D p = pts[size_t(k * 7)];
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        // The control points' bounding box is stretched to fill 200 x 108 pixels and starts at (5,
        // 5), whatever its own proportions.
        QVERIFY(std::fabs(minX - 5.0f) < 1e-4f && std::fabs(maxX - 205.0f) < 1e-4f);
        QVERIFY(std::fabs(minY - 5.0f) < 1e-4f && std::fabs(maxY - 113.0f) < 1e-4f);
        // The first control point (0.07, 0.96): x = 0.05 / 0.94 * 200 + 5, y = 0.93 / 0.93 * 108 + 5.
        QVERIFY(std::fabs(pts[0].x - float(0.05 / 0.94 * 200 + 5)) < 1e-4f);
        QVERIFY(std::fabs(pts[0].y - 113.0f) < 1e-4f);
        const double c = 0.07;
        // Pressure falls along a smoothstep curve in x, taken before scaling. At 0.07, the first
        // control point's x, it is about 0.988.
        QVERIFY(std::fabs(pressures[0] - float(1 - 0.85 * c * c * (3 - 2 * c))) < 1e-6f);
        const double e = 0.93;
        // At 0.93 the same curve has dropped to about 0.162, close to its lowest value of 0.15.
        QVERIFY(std::fabs(pressures[84] - float(1 - 0.85 * e * e * (3 - 2 * e))) < 1e-6f);
        // The pressure output may be left out, and the points stay the same in number.
        QCOMPARE(lassoPaint::previewStroke(208, 124).size(), size_t(85));
    }
};

QTEST_MAIN(TestLassoGeometry)
#include "test_lasso_geometry.moc"
