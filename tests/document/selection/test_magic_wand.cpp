/*
 * Checks the magic wand's selection code mostly by comparing it, byte for byte, with a slow and
 * simple flood written here. Helpers paint small canvases, a reference function turns sources and
 * a request into a coverage mask, and the tests require the same mask from the tiled, span-based
 * and threaded code. Further tests cover how a mask is merged into a Selection by mode, how a
 * click position is accepted or refused, and how a layer stack becomes a list of weighted sources.
 * Random scenes and clicks use fixed generator seeds, so a failing click fails again on the next
 * run.
 */
#include "document/selection/magic_wand.h"
#include "document/selection/magic_wand_layers.h"
#include "document/selection/selection_shape_clip.h"

#include <QtTest>

#include <deque>
#include <random>

using namespace vesk;

// QFETCH and addColumn pass values through Qt's meta-type system, so the enum must be declared to
// it. The macro specialises a global template and therefore has to stay outside the namespace
// below.
Q_DECLARE_METATYPE(vesk::SelectionMode)

namespace {

constexpr uint8_t kRgba8 = uint8_t(TileFormat::Rgba8);

// Fills the half-open rectangle from x0, y0 up to but not including x1, y1. Channels are packed
// with red in the lowest byte, so each argument must stay within 0 to 255 or it spills into the
// next channel.
void paint(TiledCanvas& c, int x0, int y0, int x1, int y1, uint32_t r, uint32_t g, uint32_t b,
           uint32_t a = 255) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            c.setPixel(x, y, Colour::fromRgba8(r | (g << 8) | (b << 16) | (a << 24)));
}

// The reference: every pixel's colour read straight from the canvases, then a plain 4-connected
// breadth-first flood (or none), with the coverage rule applied per pixel.
std::vector<uint8_t> referenceWand(int w, int h, const std::vector<WandSource>& sources,
                                   const WandRequest& q) {
    // Three ints per pixel, row by row. Ints let the squared differences below go negative before
    // squaring and reach 3 * 255 * 255 = 195075 without wrapping.
    std::vector<int> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int* p = &rgb[(size_t(y) * w + x) * 3];
            // Unmerged sampling reads the first source alone and drops both its alpha and its
            // weight. An unpainted pixel, stored as zero, therefore counts as black. The source
            // list must not be empty here.
            if (!q.merged) {
                const uint32_t v = sources[0].canvas->pixelAt(x, y).toRgba8();
                p[0] = int(v & 0xff), p[1] = int((v >> 8) & 0xff), p[2] = int((v >> 16) & 0xff);
                continue;
            }
            // Merged sampling starts from opaque white and lays the sources over it in list order,
            // so the first entry is the bottom one. With no sources the pixel stays white.
            float c[3] = {1, 1, 1};
            for (const WandSource& s : sources) {
                const uint32_t v = s.canvas->pixelAt(x, y).toRgba8();
                // The layer's weight scales the pixel's own alpha: alpha 255 at weight 0.5 gives
                // 0.5, so black over white comes out as 0.5 in each channel.
                const float a = (float(v >> 24) / 255.0f) * s.weight;
                if (a > 0)
                    for (int i = 0; i < 3; ++i)
                        c[i] = (float((v >> (8 * i)) & 0xff) / 255.0f) * a + (1.0f - a) * c[i];
            }
            // Truncates instead of rounding, so 0.5 becomes 127 and not 128. Masks are compared
            // exactly, and with a range of 1 a single step in one channel turns coverage from 255
            // to 0.
            for (int i = 0; i < 3; ++i)
                p[i] = int(c[i] * 255.0f);
        }
    // The clicked pixel's colour is what the others are measured against. The request must lie
    // inside the canvas, as nothing here checks it.
    const int* seed = &rgb[(size_t(q.y) * w + q.x) * 3];
    // Squared distance in RGB, which spares a square root and keeps the comparisons in whole
    // numbers.
    const auto d2At = [&](size_t i) {
        const int* p = &rgb[i * 3];
        return (p[0] - seed[0]) * (p[0] - seed[0]) + (p[1] - seed[1]) * (p[1] - seed[1]) +
               (p[2] - seed[2]) * (p[2] - seed[2]);
    };
    std::vector<uint8_t> out(size_t(w) * h, 0);
    // Without contiguity the tolerance plays no part: each pixel is rated by its colour distance
    // and the range alone.
    if (!q.contiguous) {
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = magicwand::coverageFor(d2At(i), q.range);
        return out;
    }
    std::vector<uint8_t> seen(out.size(), 0);
    std::deque<std::pair<int, int>> todo{{q.x, q.y}};
    // Pixels are marked when queued, not when taken out, so one that borders several others enters
    // the queue once.
    seen[size_t(q.y) * w + q.x] = 1;
    while (!todo.empty()) {
        const auto [x, y] = todo.front();
        todo.pop_front();
        const size_t i = size_t(y) * w + x;
        // Coverage is set apart from reachability. A pixel within the tolerance but beyond the
        // range gets 0 here and still passes the flood on to its neighbours.
        out[i] = magicwand::coverageFor(d2At(i), q.range);
        const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
        for (int k = 0; k < 4; ++k) {
            // The bounds test must come before the index is formed: x = -1 would otherwise land on
            // the last pixel of the row above.
            if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h)
                continue;
            const size_t j = size_t(ny[k]) * w + nx[k];
            // The limit is inclusive and measured from the seed colour, not from the neighbour
            // just left, so a slow gradient cannot carry the flood further and further away.
            if (!seen[j] && d2At(j) <= q.tolerance * q.tolerance) {
                seen[j] = 1;
                todo.push_back({nx[k], ny[k]});
            }
        }
    }
    return out;
}

// Blobs of a few colours with noise, a hole of never-painted tiles and an all-zero tile.
void paintScene(TiledCanvas& c, uint32_t seed, int w, int h) {
    std::mt19937 rng(seed);
    const uint32_t palette[4][3] = {{200, 40, 40}, {205, 45, 38}, {30, 30, 220}, {250, 250, 250}};
    for (int by = 0; by < h; by += 16)
        for (int bx = 0; bx < w; bx += 16) {
            // Skips blocks along diagonals, so scenes hold gaps that read as black unmerged and as
            // whatever lies beneath when merged.
            if ((bx / 16 + by / 16) % 7 == 3)
                continue; // left unpainted
            const uint32_t* p = palette[rng() % 4];
            // A shift of 0 to 2 in red gives near-equal colours. The largest palette red is 250,
            // so the sum stays at or below 252.
            const uint32_t j = rng() % 3;
            paint(c, bx, by, std::min(w, bx + 16), std::min(h, by + 16), p[0] + j, p[1], p[2],
                  150 + rng() % 106);
        }
    // Has to follow the painting: the first block is one of those painted, so the tile exists by
    // now, and a later paint would fill it again.
    c.tileAt(0, 0)->clear(); // present, but every byte zero
}

std::vector<uint8_t> run(const TiledCanvas& c, WandRequest q, const WandThreading& t = {}) {
    return magicwand::coverage(c.width(), c.height(), c.tileSize(), {{&c, 1.0f}}, q, t);
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table that its
// namesake reads row by row with QFETCH.
class TestMagicWand : public QObject {
    Q_OBJECT

private slots:
    // The reference calls coverageFor itself, so comparing masks cannot expose an error in that
    // curve; these fixed values pin it down.
    void coverageTable_data() {
        QTest::addColumn<int>("d2");
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("want");
        QTest::newRow("same colour") << 0 << 32 << 255;
        // Distance 16 of 32 leaves t = 0.5, and t * t * (3 - 2t) = 0.5, which times 255 is 127.5
        // and truncates to 127.
        QTest::newRow("half the range") << 256 << 32 << 127;
        QTest::newRow("at the range") << 1024 << 32 << 0;
        QTest::newRow("beyond") << 5000 << 32 << 0;
        QTest::newRow("range 0 as 1, same") << 0 << 0 << 255;
        QTest::newRow("range 0 as 1, distance 1") << 1 << 0 << 0;
        // Distance 25 of 100 leaves t = 0.75, giving 0.84375 * 255 = 215.2, so 215 is expected.
        QTest::newRow("quarter of 100") << 625 << 100 << int((3.0f - 2 * 0.75f) * 0.75f * 0.75f * 255.0f);
        QTest::newRow("farthest") << 3 * 255 * 255 << 255 << 0;
    }
    void coverageTable() {
        QFETCH(int, d2);
        QFETCH(int, range);
        QFETCH(int, want);
        QCOMPARE(int(magicwand::coverageFor(d2, range)), want);
    }

    void contiguousAndGlobal() {
        // Two red squares parted by a blue band, and a red pixel touching the left square only
        // at a corner.
        TiledCanvas c(40, 20, 16, kRgba8);
        paint(c, 0, 0, 40, 20, 0, 0, 255);
        paint(c, 2, 2, 10, 10, 255, 0, 0);
        paint(c, 20, 2, 30, 10, 255, 0, 0);
        paint(c, 10, 10, 11, 11, 255, 0, 0);
        WandRequest q{4, 4, 32, 32, true, false};
        std::vector<uint8_t> m = run(c, q);
        // The left square alone, 8 by 8 pixels.
        QCOMPARE(std::count(m.begin(), m.end(), uint8_t(255)), 64);
        QCOMPARE(m[size_t(10) * 40 + 10], uint8_t(0)); // diagonal neighbours are not connected
        q.contiguous = false;
        m = run(c, q);
        // A global pick adds the right square, 10 by 8, and the single corner pixel.
        QCOMPARE(std::count(m.begin(), m.end(), uint8_t(255)), 64 + 80 + 1);
        // Column 40 is the first one past the right edge. A seed outside the canvas yields an
        // empty vector, not a mask of zeros.
        QVERIFY(run(c, WandRequest{40, 0}).empty());
        QVERIFY(run(c, WandRequest{-1, 0}).empty());
    }

    void toleranceGatesTheFloodAndRangeTheCoverage() {
        // Seed colour | a band at distance 100 | the seed colour again | distance 20.
        TiledCanvas c(40, 4, 16, kRgba8);
        paint(c, 0, 0, 10, 4, 100, 100, 100);
        paint(c, 10, 0, 20, 4, 200, 100, 100);
        paint(c, 20, 0, 30, 4, 100, 100, 100);
        paint(c, 30, 0, 40, 4, 120, 100, 100);
        // A range of 255 would give the band at distance 100 some coverage, so the zero at column
        // 15 can only come from the flood not reaching it.
        std::vector<uint8_t> m = run(c, WandRequest{0, 0, 0, 255, true, false});
        QCOMPARE(m[5], uint8_t(255));
        QCOMPARE(m[15], uint8_t(0));
        QCOMPARE(m[25], uint8_t(0)); // tolerance 0 stops at the first other colour
        m = run(c, WandRequest{0, 0, 255, 32, true, false});
        QCOMPARE(m[15], uint8_t(0)); // reached, but beyond the range
        QCOMPARE(m[25], uint8_t(255));
        // Distance 20 of 32 leaves t = 0.375, which comes to 80: a partly selected pixel.
        QCOMPARE(m[35], magicwand::coverageFor(400, 32));
        QVERIFY(m[35] > 0);
        // Tolerance 50 is less than the band's distance of 100, so the flood cannot cross to the
        // matching colour behind it.
        m = run(c, WandRequest{0, 0, 50, 32, true, false});
        QCOMPARE(m[25], uint8_t(0));
    }

    void emptySpaceAndMergedSampling() {
        TiledCanvas layer(64, 64, 16, kRgba8);
        paint(layer, 20, 0, 24, 64, 0, 255, 0); // a wall from top to bottom
        // Unmerged: never-painted space is black and all of it left of the wall is taken.
        std::vector<uint8_t> m = run(layer, WandRequest{2, 2, 10, 10, true, false});
        // The wall starts at column 20 and spans the full height, leaving 20 columns of 64 pixels
        // that the flood can reach.
        QCOMPARE(std::count(m.begin(), m.end(), uint8_t(255)), 20 * 64);
        // Merged: empty space is white; a white pixel is then the same colour.
        TiledCanvas top(64, 64, 16, kRgba8);
        paint(top, 50, 50, 51, 51, 255, 255, 255);
        const std::vector<WandSource> both{{&layer, 1.0f}, {&top, 0.5f}};
        m = magicwand::coverage(64, 64, 16, both, WandRequest{50, 50, 0, 1, false, true});
        QCOMPARE(m[size_t(50) * 64 + 50], uint8_t(255));
        QCOMPARE(m[size_t(2) * 64 + 60], uint8_t(255));
        QCOMPARE(m[size_t(2) * 64 + 21], uint8_t(0));
        // Half-opaque green over white, as the reference composites it.
        const WandRequest onWall{21, 5, 0, 1, false, true};
        QVERIFY(magicwand::coverage(64, 64, 16, both, onWall) == referenceWand(64, 64, both, onWall));
        // No source at all: everything is white.
        m = magicwand::coverage(64, 64, 16, {}, WandRequest{3, 3, 0, 1, true, true});
        QVERIFY(std::all_of(m.begin(), m.end(), [](uint8_t b) { return b == 255; }));
    }

    void againstTheReference_data() {
        QTest::addColumn<bool>("contiguous");
        QTest::addColumn<bool>("merged");
        QTest::addColumn<int>("tolerance");
        QTest::addColumn<int>("range");
        QTest::newRow("flood") << true << false << 32 << 32;
        QTest::newRow("flood wide") << true << false << 120 << 60;
        QTest::newRow("flood merged") << true << true << 40 << 80;
        QTest::newRow("global") << false << false << 0 << 50;
        QTest::newRow("global merged") << false << true << 0 << 90;
    }
    void againstTheReference() {
        QFETCH(bool, contiguous);
        QFETCH(bool, merged);
        QFETCH(int, tolerance);
        QFETCH(int, range);
        // Neither side is a multiple of the tile size 32, so the last tile column holds 22 pixels
        // and the last row 14; the edge handling is tested as well.
        const int w = 150, h = 110;
        TiledCanvas a(w, h, 32, kRgba8), b(w, h, 32, kRgba8);
        paintScene(a, 1, w, h);
        paintScene(b, 2, w, h);
        // The sources hold bare pointers to the canvases, which must outlive the list.
        const std::vector<WandSource> sources =
            merged ? std::vector<WandSource>{{&a, 1.0f}, {&b, 0.6f}} : std::vector<WandSource>{{&a, 1.0f}};
        std::mt19937 rng(5);
        for (int click = 0; click < 12; ++click) {
            // Braces evaluate their entries from left to right, so x is drawn before y and the
            // sequence of clicks is the same with any compiler.
            const WandRequest q{int(rng() % w), int(rng() % h), tolerance, range, contiguous, merged};
            const std::vector<uint8_t> got = magicwand::coverage(w, h, 32, sources, q);
            QVERIFY2(got == referenceWand(w, h, sources, q),
                     qPrintable(QString("click %1,%2").arg(q.x).arg(q.y)));
        }
    }

    void convolutedRegions() {
        // Pixel noise of two colours just above the percolation threshold: the regions wind
        // back on themselves in every direction, which the span flood must follow.
        const int w = 96, h = 80;
        TiledCanvas c(w, h, 32, kRgba8);
        std::mt19937 rng(21);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (rng() % 100 < 62)
                    paint(c, x, y, x + 1, y + 1, 90, 160, 90);
        for (int click = 0; click < 30; ++click) {
            // The painted colour is about 204 away from the black gaps, far above the tolerance of
            // 10, so the regions do not leak into each other. Clicks may land on either kind.
            const WandRequest q{int(rng() % w), int(rng() % h), 10, 40, true, false};
            QVERIFY2(run(c, q) == referenceWand(w, h, {{&c, 1.0f}}, q),
                     qPrintable(QString("click %1,%2").arg(q.x).arg(q.y)));
        }
    }

    void threadedEqualsInline() {
        // Runs with VESK_WAND_RUNS clicks (default 6) on a canvas just past the pixel count
        // where threads start.
        const int runs =
            qEnvironmentVariableIsSet("VESK_WAND_RUNS") ? qEnvironmentVariableIntValue("VESK_WAND_RUNS") : 6;
        const int w = 1030, h = 1020;
        TiledCanvas a(w, h, 64, kRgba8), b(w, h, 64, kRgba8);
        paintScene(a, 3, w, h);
        paintScene(b, 4, w, h);
        const std::vector<WandSource> sources{{&a, 1.0f}, {&b, 0.7f}};
        std::mt19937 rng(11);
        for (int i = 0; i < runs; ++i) {
            // The two remainders pair up all four combinations of contiguous and merged within the
            // first four clicks, so fewer runs would leave some of them out.
            const WandRequest q{int(rng() % w),   int(rng() % h), int(rng() % 80),
                                int(rng() % 120), i % 2 == 0,     i % 3 != 0};
            const auto inlineRun = magicwand::coverage(w, h, 64, sources, q, WandThreading{1, 0});
            const auto threaded = magicwand::coverage(w, h, 64, sources, q, WandThreading{4, 0});
            const auto byDefault = magicwand::coverage(w, h, 64, sources, q);
            QVERIFY(inlineRun == threaded);
            QVERIFY(inlineRun == byDefault);
        }
        // The row combine too.
        std::vector<uint8_t> src(size_t(w) * h), d0(src.size()), d1;
        for (size_t i = 0; i < src.size(); ++i) {
            src[i] = uint8_t(rng());
            d0[i] = uint8_t(rng());
        }
        // Combining writes into the destination, so each run gets its own copy of the same random
        // bytes. The cast expects the modes to be numbered 0 to 3.
        for (int m = 0; m < 4; ++m) {
            std::vector<uint8_t> x = d0, y = d0;
            magicwand::parallelCombineMaskRows(x.data(), src.data(), w, h, SelectionMode(m), 1);
            magicwand::parallelCombineMaskRows(y.data(), src.data(), w, h, SelectionMode(m), 8);
            QVERIFY(x == y);
        }
    }

    void combineByMode_data() {
        QTest::addColumn<SelectionMode>("mode");
        QTest::addColumn<int>("d");
        QTest::addColumn<int>("s");
        QTest::addColumn<int>("want");
        // The rows tell the rules from similar ones: add takes the larger byte (200, not 250),
        // subtract is a difference held at 0 (200 - 50 = 150), and intersect takes the smaller
        // byte, not a product, which would give 39.
        QTest::newRow("replace") << SelectionMode::Replace << 200 << 50 << 50;
        QTest::newRow("add") << SelectionMode::Add << 200 << 50 << 200;
        QTest::newRow("add raises") << SelectionMode::Add << 20 << 50 << 50;
        QTest::newRow("subtract all") << SelectionMode::Subtract << 200 << 255 << 0;
        QTest::newRow("subtract some") << SelectionMode::Subtract << 200 << 50 << 150;
        QTest::newRow("intersect") << SelectionMode::Intersect << 200 << 50 << 50;
    }
    void combineByMode() {
        QFETCH(SelectionMode, mode);
        QFETCH(int, d);
        QFETCH(int, s);
        QFETCH(int, want);
        Selection sel(8, 6);
        std::fill(sel.mutableMask().begin(), sel.mutableMask().end(), uint8_t(d));
        // Bytes were written directly through mutableMask, so the change is announced by hand.
        // Reading the revision only afterwards ensures that the rise checked below comes from
        // combineInto.
        sel.markChanged();
        const uint64_t rev = sel.revision();
        QVERIFY(magicwand::combineInto(sel, std::vector<uint8_t>(48, uint8_t(s)), 8, 6, mode, {}));
        QVERIFY(sel.revision() > rev);
        QVERIFY(!sel.emptinessKnown());
        QVERIFY(std::all_of(sel.mask().begin(), sel.mask().end(), [&](uint8_t b) { return b == want; }));
    }

    void combineWithoutBytes() {
        for (SelectionMode mode : {SelectionMode::Subtract, SelectionMode::Intersect}) {
            Selection none(0, 0);
            // A selection with no bytes has nothing to subtract from or intersect with: the call
            // reports false and leaves the revision alone. The 5 by 3 selection below is refused
            // because its size differs from the 4 by 3 coverage.
            QVERIFY(!magicwand::combineInto(none, std::vector<uint8_t>(12, 255), 4, 3, mode, {}));
            QCOMPARE(none.revision(), uint64_t(0));
            Selection other(5, 3);
            QVERIFY(!magicwand::combineInto(other, std::vector<uint8_t>(12, 255), 4, 3, mode, {}));
        }
        Selection none(0, 0);
        // Add does have a result on an empty selection, which takes on the size of the coverage.
        QVERIFY(magicwand::combineInto(none, std::vector<uint8_t>(12, 9), 4, 3, SelectionMode::Add, {}));
        QCOMPARE(none.width(), 4);
        QCOMPARE(none.at(3, 2), uint8_t(9));
        // Eleven bytes cannot fill 4 by 3, so the call is refused.
        QVERIFY(!magicwand::combineInto(none, std::vector<uint8_t>(11, 9), 4, 3, SelectionMode::Add, {}));
    }

    void wholeClick() {
        TiledCanvas c(20, 10, 16, kRgba8);
        paint(c, 0, 0, 5, 10, 255, 0, 0);
        const std::vector<WandSource> src{{&c, 1.0f}};
        Selection sel(20, 10);
        // Positions past either edge, not a number, or too large for an int. They must be refused
        // before conversion, since casting such a float to int is undefined in C++.
        for (const auto& [x, y] : std::vector<std::pair<float, float>>{
                 {20.0f, 0.0f}, {0.0f, 10.5f}, {-1.0f, 0.0f}, {NAN, 1.0f}, {1e20f, 1.0f}, {1.0f, -INFINITY}})
            QVERIFY(
                !magicwand::select(sel, 20, 10, 16, src, x, y, WandRequest{}, SelectionMode::Replace, {}));
        QCOMPARE(sel.revision(), uint64_t(0));
        // -0.5 truncates toward zero, onto column 0.
        QVERIFY(
            magicwand::select(sel, 20, 10, 16, src, -0.5f, 9.9f, WandRequest{}, SelectionMode::Replace, {}));
        QCOMPARE(sel.bounds(), (Rect{0, 0, 5, 10}));
        Selection none(0, 0);
        // Here true means that the click hit the canvas, not that anything changed; the revision
        // stays at 0.
        QVERIFY(magicwand::select(none, 20, 10, 16, src, 3, 3, WandRequest{}, SelectionMode::Subtract, {}));
        QCOMPARE(none.revision(), uint64_t(0));
    }

    void onTheLayerStack() {
        LayerStack stack(48, 32, 16, kRgba8);
        Selection untouched(48, 32);
        QVERIFY(!magicwand::selectOnStack(stack, untouched, {}, 1, 1, 32, 32, true, false,
                                          SelectionMode::Replace));
        QCOMPARE(untouched.revision(), uint64_t(0)); // no active layer
        LayerPtr bottom = stack.addLayer("bottom");
        LayerPtr hidden = stack.addLayer("hidden");
        LayerPtr faint = stack.addLayer("faint");
        LayerPtr top = stack.addLayer("top");
        paint(*bottom->pixels, 0, 0, 48, 32, 0, 0, 200);
        paint(*hidden->pixels, 0, 0, 48, 32, 255, 0, 0);
        hidden->visible = false;
        paint(*faint->pixels, 0, 0, 48, 32, 0, 255, 0);
        faint->opacity = 0.0005f;
        paint(*top->pixels, 10, 10, 20, 20, 255, 255, 0);
        top->opacity = 0.5f;
        // Layers were added from the bottom up, so index 3 is the one named top.
        stack.setActiveIndex(3);

        const std::vector<WandSource> merged = magicwand::sourcesFor(stack, true);
        QCOMPARE(merged.size(), size_t(2)); // hidden and nearly transparent layers do not count
        QCOMPARE(merged[0].canvas, bottom->pixels.get());
        QCOMPARE(merged[1].weight, 0.5f);
        // Unmerged sampling takes the active layer alone.
        const std::vector<WandSource> active = magicwand::sourcesFor(stack, false);
        QCOMPARE(active.size(), size_t(1));
        QCOMPARE(active[0].canvas, top->pixels.get());

        // The active layer alone: its empty space is black and connected around the square.
        Selection sel(48, 32);
        // The click at 2.7, 2.2 falls on pixel 2, 2. Yellow is far beyond the tolerance from
        // black, so the 10 by 10 square is the only part left out.
        QVERIFY(magicwand::selectOnStack(stack, sel, {}, 2.7f, 2.2f, 10, 10, true, false,
                                         SelectionMode::Replace));
        QCOMPARE(std::count(sel.mask().begin(), sel.mask().end(), uint8_t(255)), 48 * 32 - 100);
        // Merged: the half-opaque square over blue is a colour of its own.
        QVERIFY(magicwand::selectOnStack(stack, sel, {}, 15, 15, 0, 1, true, true, SelectionMode::Replace));
        QCOMPARE(sel.bounds(), (Rect{10, 10, 10, 10}));
        const WandRequest q{15, 15, 0, 1, true, true};
        QVERIFY(sel.mask() == referenceWand(48, 32, merged, q));
        QVERIFY(!magicwand::selectOnStack(stack, sel, {}, 48, 0, 0, 1, true, true, SelectionMode::Replace));

        // Add on a round canvas keeps the corners out.
        const std::vector<uint8_t> clip = selectionclip::forCanvas(48, 32, CanvasShape::Round);
        Selection round(48, 32);
        round.setShapeClip(clip);
        QVERIFY(magicwand::selectOnStack(stack, round, clip, 2, 16, 10, 10, true, false, SelectionMode::Add));
        QCOMPARE(round.at(0, 0), uint8_t(0));
        QCOMPARE(round.at(47, 31), uint8_t(0));
        // Coverage at the clicked pixel is 255, so what ends up in the mask is the clip's own
        // value there.
        QCOMPARE(round.at(2, 16), clip[size_t(16) * 48 + 2]);
    }

    void roundCanvasClipInEveryMode_data() {
        QTest::addColumn<SelectionMode>("mode");
        QTest::newRow("replace") << SelectionMode::Replace;
        QTest::newRow("add") << SelectionMode::Add;
        QTest::newRow("subtract") << SelectionMode::Subtract;
        QTest::newRow("intersect") << SelectionMode::Intersect;
    }
    void roundCanvasClipInEveryMode() {
        QFETCH(SelectionMode, mode);
        const int w = 40, h = 30;
        const std::vector<uint8_t> clip = selectionclip::forCanvas(w, h, CanvasShape::Round);
        Selection sel(w, h);
        // The clip must be set before the fill, or the corners would already be selected and the
        // snapshot taken below would exceed the clip.
        sel.setShapeClip(clip);
        sel.fillRect(0, 0, 20, 30, 255); // the left half, clipped
        const std::vector<uint8_t> before = sel.mask();
        // A flat canvas: the click takes everything, corners included.
        TiledCanvas c(w, h, 16, kRgba8);
        std::vector<uint8_t> all = magicwand::coverage(w, h, 16, {{&c, 1.0f}}, WandRequest{20, 15});
        QVERIFY(std::all_of(all.begin(), all.end(), [](uint8_t b) { return b == 255; }));
        QVERIFY(magicwand::combineInto(sel, all, w, h, mode, clip));
        for (size_t i = 0; i < clip.size(); ++i) {
            QVERIFY2(sel.mask()[i] <= clip[i], qPrintable(QString("byte %1 outside the canvas").arg(i)));
            uint8_t want = 0;
            switch (mode) {
            case SelectionMode::Replace:
            case SelectionMode::Add:
                // An edge byte of 128 has to stay 128; applying the clip a second time as a factor
                // would bring it down to about 64.
                want = clip[i]; // the soft edge is the clip once, never twice
                break;
            case SelectionMode::Subtract:
                // The earlier mask never exceeds the clip, so taking away full coverage leaves 0
                // even at the soft edge.
                want = 0;
                break;
            case SelectionMode::Intersect:
                // Full coverage limited by the clip is still at least as large as the earlier
                // mask, so the smaller of the two is the earlier mask.
                want = before[i];
                break;
            }
            QCOMPARE(sel.mask()[i], want);
        }
        QCOMPARE(sel.at(0, 0), uint8_t(0));
        QCOMPARE(sel.at(w - 1, h - 1), uint8_t(0));
    }
};

// Runs the tests with a core application only, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestMagicWand)
#include "test_magic_wand.moc"
