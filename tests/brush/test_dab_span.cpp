#include <QTest>

#include "brush/brush_tip.h"
#include "brush/dab_pixel.h"
#include "brush/dab_span.h"
#include "brush/exp_lanes.h"
#include "document/tiles/tiled_canvas.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace vesk;

namespace {

int runCount() {
    const int n = qEnvironmentVariableIntValue("VESK_DIFF_RUNS");
    return n > 0 ? n : 300;
}

enum class Ground { Transparent, Opaque, Patches };

// Transparent: no tiles at all. Patches: runs of 1..12 pixels, each opaque, transparent or
// of a random alpha, so that groups of four fall wholly opaque beside groups that are not.
void prepare(TiledCanvas& c, Ground ground, uint32_t seed) {
    if (ground == Ground::Transparent)
        return;
    std::mt19937 gen(seed);
    const int ts = c.tileSize();
    for (int ty = 0; ty * ts < c.height(); ++ty) {
        for (int tx = 0; tx * ts < c.width(); ++tx) {
            const std::shared_ptr<Tile> tile = c.tileAt(tx, ty);
            uint8_t* bytes = tile->pixelsForWrite();
            for (int y = 0; y < ts; ++y) {
                int left = 0;
                uint32_t kind = 0;
                for (int x = 0; x < ts; ++x) {
                    if (left == 0) {
                        left = 1 + int(gen() % 12);
                        kind = ground == Ground::Opaque ? 0 : gen() % 3;
                    }
                    --left;
                    uint32_t v = gen();
                    v = kind == 0 ? (v | 0xff000000u) : (kind == 1 ? (v & 0x00ffffffu) : v);
                    std::memcpy(bytes + (size_t(y) * size_t(ts) + size_t(x)) * 4, &v, 4);
                }
            }
            tile->recordWrite();
        }
    }
}

// Leaves `byte` in the stack below the caller, where the next call's locals will lie.
__attribute__((noinline)) void scribbleStack(uint8_t byte) {
    volatile uint8_t junk[4096];
    for (size_t i = 0; i < sizeof junk; ++i)
        junk[i] = byte;
}

// A stroke of seeded dabs of one kind: a random size (up to 90 px, so that dabs overlap
// several tiles and each other), op, hardness and colour, stepped a fraction of its size in
// one direction from anywhere on the canvas.
std::vector<dabspan::RoundDab> seededStroke(std::mt19937& gen, int W, int H) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    dabspan::RoundDab dab;
    const float diameter = 1.0f + unit(gen) * 89.0f;
    const float r = diameter * 0.5f;
    dab.r = r;
    const int hardnessKind = int(gen() % 3);
    dab.hardness = hardnessKind == 0 ? 1.0f : (hardnessKind == 1 ? 0.0f : unit(gen));
    dab.falloff = gen() % 6 == 0 ? unit(gen) : 0.0f;
    const int op = int(gen() % 5);
    dab.op = op < 2 ? dabspan::RoundDab::Op::Over
                    : (op == 2 ? dabspan::RoundDab::Op::Erase
                               : (op == 3 ? dabspan::RoundDab::Op::Tint : dabspan::RoundDab::Op::Raise));
    const float opacity = unit(gen), flow = unit(gen);
    dab.strength = opacity * flow;
    dab.dabOpacity = opacity;
    dab.flow = flow;
    dab.colour = Colour{unit(gen), unit(gen), unit(gen), unit(gen)};
    dab.dither = gen() % 5 == 0;
    float x = unit(gen) * float(W), y = unit(gen) * float(H);
    const float angle = unit(gen) * 6.2831853f;
    const float step = std::max(0.3f, diameter * (0.02f + unit(gen) * 0.2f));
    std::vector<dabspan::RoundDab> out;
    const int count = 1 + int(gen() % 40);
    for (int i = 0; i < count; ++i, x += std::cos(angle) * step, y += std::sin(angle) * step) {
        dab.x = x;
        dab.y = y;
        dab.dabIndex = i;
        dab.x0 = int32_t(std::clamp(std::floor(x - r), 0.0f, float(W - 1)));
        dab.y0 = int32_t(std::clamp(std::floor(y - r), 0.0f, float(H - 1)));
        dab.x1 = int32_t(std::clamp(std::ceil(x + r), 0.0f, float(W - 1)));
        dab.y1 = int32_t(std::clamp(std::ceil(y + r), 0.0f, float(H - 1)));
        out.push_back(dab);
    }
    return out;
}

std::vector<uint32_t> pixels(const TiledCanvas& c) {
    std::vector<uint32_t> out(size_t(c.width()) * size_t(c.height()), 0);
    c.readRect(0, 0, c.width(), c.height(), reinterpret_cast<uint8_t*>(out.data()), int64_t(c.width()) * 4);
    return out;
}

} // namespace

class TestDabSpan : public QObject {
    Q_OBJECT

private slots:
    void eightWideMatchesFourWide_data();
    void eightWideMatchesFourWide();
    void tileEndIgnoresStackBytes();
    void batchMatchesOneByOne_data();
    void batchMatchesOneByOne();
    void coverageIsTheTipsProfile_data();
    void coverageIsTheTipsProfile();
    void softDabIsThePixelRule_data();
    void softDabIsThePixelRule();
    void expLanesAreStdExp_data();
    void expLanesAreStdExp();
};

void TestDabSpan::eightWideMatchesFourWide_data() {
    QTest::addColumn<int>("ground");
    QTest::addColumn<int>("tileSize");
    QTest::newRow("transparent, 32 px tiles") << int(Ground::Transparent) << 32;
    QTest::newRow("opaque, 32 px tiles") << int(Ground::Opaque) << 32;
    QTest::newRow("patches, 32 px tiles") << int(Ground::Patches) << 32;
    QTest::newRow("patches, 64 px tiles") << int(Ground::Patches) << 64;
    QTest::newRow("transparent, 512 px tiles") << int(Ground::Transparent) << 512;
}

// Short strokes of seeded dabs painted once with the widest kernels and once with the
// four-pixel ones: every byte and every tile the same. Sizes up to 40 px take both the
// narrow road (whole box, no early outs) and the row-cut road; centres near tile corners
// reach the last group of a tile, whose row ends at the tile's memory.
void TestDabSpan::eightWideMatchesFourWide() {
    if (!dabspan::wideKernelsAvailable())
        QSKIP("this processor runs no kernels wider than four pixels");
    QFETCH(int, ground);
    QFETCH(int, tileSize);
    const int W = 160, H = 136;
    std::mt19937 gen(uint32_t(7 + ground * 31 + tileSize));
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const int runs = runCount();
    for (int run = 0; run < runs; ++run) {
        TiledCanvas wide(W, H, tileSize, uint8_t(TileFormat::Rgba8));
        TiledCanvas four(W, H, tileSize, uint8_t(TileFormat::Rgba8));
        prepare(wide, Ground(ground), uint32_t(run));
        prepare(four, Ground(ground), uint32_t(run));

        // Diameter 8 in a third of the runs, 1..40 otherwise.
        const float diameter = run % 3 == 0 ? 8.0f : 1.0f + unit(gen) * 39.0f;
        const float r = diameter * 0.5f;
        dabspan::RoundDab dab;
        dab.r = r;
        const int hardnessKind = int(gen() % 4);
        dab.hardness = hardnessKind == 0 ? 1.0f : (hardnessKind == 1 ? 0.0f : unit(gen));
        // A bent ramp now and then: it leaves the fused road.
        dab.falloff = gen() % 8 == 0 ? unit(gen) : 0.0f;
        const int op = int(gen() % 6);
        dab.op = op < 3 ? dabspan::RoundDab::Op::Over
                        : (op == 3 ? dabspan::RoundDab::Op::Erase
                                   : (op == 4 ? dabspan::RoundDab::Op::Tint : dabspan::RoundDab::Op::Raise));
        // Full strength and an opaque colour in some runs: whole groups at s = 1.
        const bool full = gen() % 3 == 0;
        const float opacity = full ? 1.0f : unit(gen);
        const float flow = full ? 1.0f : unit(gen);
        dab.strength = opacity * flow;
        dab.dabOpacity = opacity;
        dab.flow = flow;
        dab.colour = Colour{unit(gen), unit(gen), unit(gen), full ? 1.0f : unit(gen)};
        dab.dither = gen() % 6 == 0;

        // The stroke starts on a tile corner in half the runs, anywhere otherwise, and
        // runs in a random direction at a sub-pixel step.
        float x, y;
        if (gen() % 2 == 0) {
            const int corner = tileSize * int(1 + gen() % 3);
            x = float(std::min(corner, W - 1)) + (unit(gen) - 0.5f) * 4.0f;
            y = float(std::min(corner, H - 1)) + (unit(gen) - 0.5f) * 4.0f;
        } else {
            x = unit(gen) * float(W);
            y = unit(gen) * float(H);
        }
        const float angle = unit(gen) * 6.2831853f;
        const float step = std::max(0.2f, diameter * (0.05f + unit(gen) * 0.3f));
        const int dabs = 1 + int(gen() % 12);
        for (int i = 0; i < dabs; ++i, x += std::cos(angle) * step, y += std::sin(angle) * step) {
            dab.x = x;
            dab.y = y;
            dab.dabIndex = i;
            dab.x0 = int32_t(std::clamp(std::floor(x - r), 0.0f, float(W - 1)));
            dab.y0 = int32_t(std::clamp(std::floor(y - r), 0.0f, float(H - 1)));
            dab.x1 = int32_t(std::clamp(std::ceil(x + r), 0.0f, float(W - 1)));
            dab.y1 = int32_t(std::clamp(std::ceil(y + r), 0.0f, float(H - 1)));
            dabspan::paint(dab, wide, dabspan::Kernels::Widest);
            dabspan::paint(dab, four, dabspan::Kernels::FourWide);
        }

        const auto pw = pixels(wide), pf = pixels(four);
        for (size_t i = 0; i < pw.size(); ++i) {
            if (pw[i] != pf[i]) {
                QFAIL(qPrintable(QString("run %1 (diameter %2, hardness %3, op %4): pixel %5,%6 eight-wide "
                                         "%7 four-wide %8")
                                     .arg(run)
                                     .arg(double(diameter))
                                     .arg(double(dab.hardness))
                                     .arg(op)
                                     .arg(int(i % size_t(W)))
                                     .arg(int(i / size_t(W)))
                                     .arg(pw[i], 8, 16, QChar('0'))
                                     .arg(pf[i], 8, 16, QChar('0'))));
            }
        }
        QCOMPARE(wide.tileCount(), four.tileCount());
    }
}

void TestDabSpan::batchMatchesOneByOne_data() {
    QTest::addColumn<int>("ground");
    QTest::addColumn<int>("tileSize");
    QTest::addColumn<int>("threads");
    QTest::newRow("transparent, 32 px tiles, 4 threads") << int(Ground::Transparent) << 32 << 4;
    QTest::newRow("patches, 32 px tiles, 4 threads") << int(Ground::Patches) << 32 << 4;
    QTest::newRow("patches, 64 px tiles, 3 threads") << int(Ground::Patches) << 64 << 3;
    QTest::newRow("opaque, 256 px tiles, all threads") << int(Ground::Opaque) << 256 << 0;
    QTest::newRow("patches, 32 px tiles, one thread") << int(Ground::Patches) << 32 << 1;
}

// Strokes of seeded dabs painted one by one and as one batch over several threads: every
// byte, the same tiles (none more where a dab's box reaches a tile its disc misses) and every
// tile's count of write records the same.
void TestDabSpan::batchMatchesOneByOne() {
    QFETCH(int, ground);
    QFETCH(int, tileSize);
    QFETCH(int, threads);
    const int W = 300, H = 220;
    std::mt19937 gen(uint32_t(11 + ground * 17 + tileSize + threads));
    const int runs = std::max(1, runCount() / 3);
    for (int run = 0; run < runs; ++run) {
        TiledCanvas single(W, H, tileSize, uint8_t(TileFormat::Rgba8));
        TiledCanvas batch(W, H, tileSize, uint8_t(TileFormat::Rgba8));
        prepare(single, Ground(ground), uint32_t(run));
        prepare(batch, Ground(ground), uint32_t(run));
        // Two strokes of different kinds into the same batch, as a move of the pen lays them.
        std::vector<dabspan::RoundDab> dabs = seededStroke(gen, W, H);
        const std::vector<dabspan::RoundDab> more = seededStroke(gen, W, H);
        dabs.insert(dabs.end(), more.begin(), more.end());
        for (const dabspan::RoundDab& dab : dabs)
            dabspan::paint(dab, single);
        dabspan::paintBatch(dabs, batch, threads);

        const auto ps = pixels(single), pb = pixels(batch);
        for (size_t i = 0; i < ps.size(); ++i) {
            if (ps[i] != pb[i])
                QFAIL(qPrintable(QString("run %1: pixel %2,%3 one by one %4 batch %5")
                                     .arg(run)
                                     .arg(int(i % size_t(W)))
                                     .arg(int(i / size_t(W)))
                                     .arg(ps[i], 8, 16, QChar('0'))
                                     .arg(pb[i], 8, 16, QChar('0'))));
        }
        QCOMPARE(batch.tileCount(), single.tileCount());
        for (const auto& [key, tile] : single.tiles()) {
            const std::shared_ptr<Tile> other = batch.findTile(key.tx, key.ty);
            QVERIFY2(other,
                     qPrintable(QString("run %1: tile %2,%3 missing").arg(run).arg(key.tx).arg(key.ty)));
            QCOMPARE(other->revision(), tile->revision());
        }
    }
}

// A row that ends on a tile's last pixel, with a group of four that hangs over the end of
// the tile's memory, is painted from a copy: what the copy's spare lanes hold must not
// change a byte of the row (the source-over kernel picks its form by whether a whole group
// is opaque).
void TestDabSpan::tileEndIgnoresStackBytes() {
    const int ts = 32;
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int run = 0; run < runCount(); ++run) {
        dabspan::RoundDab dab;
        // Centred near the tile's last pixel, so that its rows end there.
        dab.r = 1.5f + unit(gen) * 6.0f;
        dab.x = float(ts - 1) + unit(gen) * 0.9f - dab.r;
        dab.y = float(ts - 1) - unit(gen) * 2.0f;
        dab.hardness = unit(gen);
        dab.strength = 0.2f + 0.7f * unit(gen);
        dab.colour = Colour{unit(gen), unit(gen), unit(gen), 0.3f + 0.7f * unit(gen)};
        dab.x0 = int32_t(std::floor(dab.x - dab.r));
        dab.y0 = int32_t(std::floor(dab.y - dab.r));
        dab.x1 = ts - 1;
        dab.y1 = ts - 1;
        for (const auto kernels : {dabspan::Kernels::FourWide, dabspan::Kernels::Widest}) {
            TiledCanvas a(ts, ts, ts, uint8_t(TileFormat::Rgba8));
            TiledCanvas b(ts, ts, ts, uint8_t(TileFormat::Rgba8));
            prepare(a, Ground::Opaque, uint32_t(run));
            prepare(b, Ground::Opaque, uint32_t(run));
            scribbleStack(0x00);
            dabspan::paint(dab, a, kernels);
            scribbleStack(0xff);
            dabspan::paint(dab, b, kernels);
            const auto pa = pixels(a), pb = pixels(b);
            for (size_t i = 0; i < pa.size(); ++i) {
                if (pa[i] != pb[i])
                    QFAIL(qPrintable(QString("run %1: pixel %2,%3 is %4 over zero stack bytes, %5 over 0xff")
                                         .arg(run)
                                         .arg(int(i % size_t(ts)))
                                         .arg(int(i / size_t(ts)))
                                         .arg(pa[i], 8, 16, QChar('0'))
                                         .arg(pb[i], 8, 16, QChar('0'))));
            }
        }
    }
}

QTEST_MAIN(TestDabSpan)
void TestDabSpan::coverageIsTheTipsProfile_data() {
    QTest::addColumn<float>("hardness");
    QTest::addColumn<float>("falloff");
    QTest::newRow("soft, bent") << 0.0f << 0.15f;
    QTest::newRow("soft, fully bent") << 0.0f << 1.0f;
    QTest::newRow("half core, bent") << 0.5f << 0.6f;
    QTest::newRow("falloff past one") << 0.25f << 1.7f;
    QTest::newRow("barely bent") << 0.3f << 0.0011f;
    QTest::newRow("straight cone") << 0.2f << 0.0f;
    QTest::newRow("hard") << 1.0f << 0.5f;
}

// The span road's coverage against the tip's own profile, bit for bit, across a dab from
// rim to rim and beyond it (every d2 of a fine grid, the rows at many heights).
void TestDabSpan::coverageIsTheTipsProfile() {
    QFETCH(float, hardness);
    QFETCH(float, falloff);
    const dabspan::RoundProfile profile = dabspan::roundProfile(hardness, falloff);
    constexpr int n = 2203;
    std::vector<float> dx(size_t(dabspan::paddedLength(n))), cov(dx.size());
    for (int i = 0; i < n; ++i)
        dx[size_t(i)] = -1.1f + 2.2f * float(i) / float(n - 1);
    int mismatches = 0;
    for (int row = 0; row <= 220; ++row) {
        const float dy = -1.1f + 0.01f * float(row);
        dabspan::roundCoverage(dx.data(), n, dy, profile, cov.data());
        for (int i = 0; i < n; ++i) {
            const float d2 = dx[size_t(i)] * dx[size_t(i)] + dy * dy;
            const float want = std::max(tipFalloff(std::sqrt(d2), hardness, falloff), 0.0f);
            if (std::memcmp(&want, &cov[size_t(i)], sizeof want) != 0 && ++mismatches <= 3)
                qWarning("dx %.9g dy %.9g: %.9g, the tip says %.9g", double(dx[size_t(i)]), double(dy),
                         double(cov[size_t(i)]), double(want));
        }
    }
    QCOMPARE(mismatches, 0);
}

void TestDabSpan::softDabIsThePixelRule_data() {
    QTest::addColumn<int>("op");
    QTest::addColumn<float>("diameter");
    QTest::addColumn<float>("hardness");
    QTest::addColumn<float>("falloff");
    QTest::addColumn<float>("offset"); // of the centre from a pixel corner
    QTest::addColumn<float>("opacity");
    QTest::addColumn<float>("flow");
    QTest::addColumn<int>("tileSize");
    QTest::addColumn<int>("coats"); // the dab painted this many times over itself
    const int over = int(dabspan::RoundDab::Op::Over), raise = int(dabspan::RoundDab::Op::Raise);
    QTest::newRow("ceiling, 250 px soft, on the grid")
        << raise << 250.0f << 0.0f << 0.15f << 0.0f << 1.0f << 1.0f << 256 << 1;
    QTest::newRow("ceiling, 250 px soft, a third in, 60 %")
        << raise << 250.0f << 0.0f << 0.15f << 0.33f << 0.6f << 0.8f << 256 << 1;
    QTest::newRow("ceiling, 25 px soft, half in, faint")
        << raise << 25.0f << 0.0f << 0.15f << 0.5f << 0.05f << 0.3f << 32 << 1;
    QTest::newRow("ceiling, 25 px half core, bent hard")
        << raise << 25.0f << 0.5f << 1.0f << 0.71f << 1.0f << 0.5f << 32 << 1;
    QTest::newRow("ceiling, 3 px") << raise << 3.0f << 0.0f << 0.15f << 0.25f << 0.7f << 1.0f << 32 << 1;
    QTest::newRow("ceiling, straight cone")
        << raise << 40.0f << 0.2f << 0.0f << 0.9f << 0.9f << 0.7f << 64 << 1;
    // Coats over coats: most pixels already at the target take the ceiling mode's early out.
    QTest::newRow("ceiling, 250 px soft, three coats")
        << raise << 250.0f << 0.0f << 0.15f << 0.4f << 1.0f << 1.0f << 256 << 3;
    QTest::newRow("ceiling, 25 px soft, three coats at 60 %")
        << raise << 25.0f << 0.0f << 0.15f << 0.2f << 0.6f << 1.0f << 32 << 3;
    QTest::newRow("over, 250 px soft, on the grid")
        << over << 250.0f << 0.0f << 0.15f << 0.0f << 1.0f << 1.0f << 256 << 1;
    QTest::newRow("over, 25 px soft, a third in, 60 %")
        << over << 25.0f << 0.0f << 0.15f << 0.33f << 0.6f << 1.0f << 32 << 1;
    QTest::newRow("over, 9 px bent hard, faint")
        << over << 9.0f << 0.4f << 0.9f << 0.5f << 0.05f << 1.0f << 32 << 1;
}

// One soft dab through the span road (the widest kernels and the four-pixel ones) against the
// rule pixel by pixel, over a ground of random bytes: the tip's profile for the coverage, then
// for the ceiling mode raiseAlphaToward and for source-over the four-pixel kernel on that one
// pixel. Every byte the same, also where coats over coats have raised pixels to the target.
void TestDabSpan::softDabIsThePixelRule() {
    QFETCH(int, op);
    QFETCH(float, diameter);
    QFETCH(float, hardness);
    QFETCH(float, falloff);
    QFETCH(float, offset);
    QFETCH(float, opacity);
    QFETCH(float, flow);
    QFETCH(int, tileSize);
    QFETCH(int, coats);
    const int W = int(diameter) + 2 * tileSize, H = W;
    dabspan::RoundDab dab;
    dab.op = dabspan::RoundDab::Op(op);
    dab.r = diameter * 0.5f;
    // Near a tile corner, so that the dab spans tiles and rows end on a tile's edge.
    dab.x = float(tileSize) + offset;
    dab.y = float(tileSize) + 0.5f * offset;
    dab.hardness = hardness;
    dab.falloff = falloff;
    dab.colour = Colour{0.1f, 0.45f, 0.8f, 1.0f};
    dab.strength = opacity * flow;
    dab.dabOpacity = opacity;
    dab.flow = flow;
    dab.dabIndex = 7;
    dab.x0 = int32_t(std::floor(dab.x - dab.r));
    dab.y0 = int32_t(std::floor(dab.y - dab.r));
    dab.x1 = int32_t(std::ceil(dab.x + dab.r));
    dab.y1 = int32_t(std::ceil(dab.y + dab.r));
    TiledCanvas ground(W, H, tileSize, uint8_t(TileFormat::Rgba8));
    prepare(ground, Ground::Patches, 11);
    std::vector<uint32_t> want = pixels(ground);
    for (int coat = 0; coat < coats; ++coat) {
        for (int32_t py = dab.y0; py <= dab.y1; ++py) {
            for (int32_t px = dab.x0; px <= dab.x1; ++px) {
                const float dx = (float(px) + 0.5f - dab.x) / dab.r;
                const float dy = (float(py) + 0.5f - dab.y) / dab.r;
                float cov = std::max(tipFalloff(std::sqrt(dx * dx + dy * dy), hardness, falloff), 0.0f);
                if (!(cov > 0.0f))
                    continue;
                uint8_t* p = reinterpret_cast<uint8_t*>(&want[size_t(py) * size_t(W) + size_t(px)]);
                if (dab.op == dabspan::RoundDab::Op::Raise) {
                    dabpixel::raiseAlphaToward(p, dab.colour, opacity, cov * flow,
                                               dabpixel::ditherOffset(px, py, dab.dabIndex));
                } else {
                    float amount = cov * dab.strength;
                    dabspan::over(p, 1, 1, &cov, &amount, dab.colour, 1.0f);
                }
            }
        }
    }
    for (const auto kernels : {dabspan::Kernels::Widest, dabspan::Kernels::FourWide}) {
        TiledCanvas c(W, H, tileSize, uint8_t(TileFormat::Rgba8));
        prepare(c, Ground::Patches, 11);
        for (int coat = 0; coat < coats; ++coat)
            dabspan::paint(dab, c, kernels);
        const std::vector<uint32_t> got = pixels(c);
        int wrong = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            if (got[i] != want[i] && ++wrong <= 3)
                qWarning("%s kernels, pixel %d,%d: %08x, the rule gives %08x",
                         kernels == dabspan::Kernels::Widest ? "widest" : "four-pixel", int(i % size_t(W)),
                         int(i / size_t(W)), got[i], want[i]);
        }
        QCOMPARE(wrong, 0);
    }
}

void TestDabSpan::expLanesAreStdExp_data() {
    QTest::addColumn<float>("from");
    QTest::addColumn<float>("to");
    QTest::newRow("the bent ramp's arguments") << -8.0f << 0.0f;
    QTest::newRow("further down, to the lanes' floor") << -80.0f << -8.0f;
    QTest::newRow("positive, to the lanes' ceiling") << 0.0f << 80.0f;
    QTest::newRow("past the floor: the library's own") << -110.0f << -80.0f;
    QTest::newRow("past the ceiling") << 80.0f << 100.0f;
}

// Every float of a range (VESK_EXP_EVERY_FLOAT=1), else a dense, evenly spread sample of it
// with both ends, through the lanes in runs of every length up to 19 (each tail road), bit
// for bit against std::exp.
void TestDabSpan::expLanesAreStdExp() {
    QFETCH(float, from);
    QFETCH(float, to);
    const bool every = qEnvironmentVariableIntValue("VESK_EXP_EVERY_FLOAT") == 1;
    // Floats of one sign are ordered as their bits; walk the magnitudes from |a| to |b|.
    const float lo = std::min(std::fabs(from), std::fabs(to)), hi = std::max(std::fabs(from), std::fabs(to));
    const float sign = from < 0.0f ? -1.0f : 1.0f;
    const uint32_t first = std::bit_cast<uint32_t>(lo), last = std::bit_cast<uint32_t>(hi);
    const uint32_t stride = every ? 1u : std::max(1u, (last - first) / (1u << 21));
    // In chunks, so that every float of a range needs no more memory than a sample of it.
    std::vector<float> x, y(1u << 16);
    x.reserve(y.size());
    int64_t mismatches = 0;
    int run = 1;
    auto check = [&] {
        for (size_t at = 0; at < x.size(); run = run % 19 + 1) {
            const int n = int(std::min(size_t(run), x.size() - at));
            explanes::exp(x.data() + at, n, y.data() + at);
            at += size_t(n);
        }
        for (size_t i = 0; i < x.size(); ++i) {
            const float want = std::exp(x[i]);
            if (std::memcmp(&want, &y[i], sizeof want) != 0 && ++mismatches <= 3)
                qWarning("e^%.9g: %.9g, std::exp gives %.9g", double(x[i]), double(y[i]), double(want));
        }
        x.clear();
    };
    for (uint64_t b = first; b <= last; b += stride) {
        x.push_back(sign * std::bit_cast<float>(uint32_t(b)));
        if (x.size() == y.size())
            check();
    }
    x.push_back(sign * hi);
    check();
    QCOMPARE(mismatches, int64_t(0));
}

#include "test_dab_span.moc"
