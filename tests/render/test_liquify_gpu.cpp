// The liquify engine on llvmpipe against a CPU twin of its field update and warp written here
// from the rules (a backward displacement field in source pixels, dabs over their box only,
// bilinear taps as the GL samplers take them), on small windows.

#include <QImage>
#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "render/liquify_gpu.h"
#include "render_test_support.h"

using namespace vesk;
using namespace vesk::test;

namespace {

// One displacement: where a pixel fetches its content from, relative to itself. Doubles keep the
// twin's own rounding far below the tolerances used here.
struct Vec2 {
    double x = 0, y = 0;
};

// The field as the GPU holds it, with the same box, margin and read-copy rules.
class CpuField {
public:
    // Scale and size are taken from the engine, so the twin cannot notice a mistake in them;
    // largeWindowsCapTheField checks those against fixed numbers.
    CpuField(int windowW, int windowH) {
        scale = LiquifyGpu::fieldScaleFor(windowW, windowH);
        const QSize size = LiquifyGpu::fieldSizeFor(windowW, windowH);
        w = size.width();
        h = size.height();
        live.assign(size_t(w * h), Vec2{});
        read = live;
    }

    // Bilinear, clamp to edge, at texel coordinates u (texel centres at +0.5).
    static Vec2 sample(const std::vector<Vec2>& f, int w, int h, double ux, double uy) {
        // Moves from texel coordinates to index space: u = 10.5 becomes 10 with weight 0, which is
        // exactly texel 10.
        const double x = ux - 0.5, y = uy - 0.5;
        // floor and not a plain cast, which would round -0.3 to 0 and make the weight negative.
        const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        const double fx = x - x0, fy = y - y0;
        // Indices beyond the border repeat the edge texel, so a lookup outside the field still
        // finds a displacement.
        const auto at = [&](int xi, int yi) {
            return f[size_t(std::clamp(yi, 0, h - 1) * w + std::clamp(xi, 0, w - 1))];
        };
        const Vec2 a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
        return {(a.x * (1 - fx) + b.x * fx) * (1 - fy) + (c.x * (1 - fx) + d.x * fx) * fy,
                (a.y * (1 - fx) + b.y * fx) * (1 - fy) + (c.y * (1 - fx) + d.y * fx) * fy};
    }
    // Takes window pixels; the scale turns them into texels when the field is smaller than the
    // window.
    Vec2 liveAt(double px, double py) const { return sample(live, w, h, px * scale, py * scale); }

    // One dab in window pixels. It refreshes the read copy around the box, then recomputes each
    // texel inside the circle from that copy. Modes 0 to 7 are push, twirl clockwise, twirl
    // anticlockwise, pinch, expand, crystals, edge and reconstruct.
    void dab(int mode, double cx, double cy, double r, double strength, double dx, double dy, double seed) {
        if (r <= 0)
            return;
        const double s = scale;
        // The box in texels, one texel wider on each side, with the end exclusive. For cx = 20, r
        // = 12 and scale 1 it runs from 7 up to, but not including, 33.
        const int x0 = int(std::floor((cx - r) * s)) - 1, y0 = int(std::floor((cy - r) * s)) - 1;
        const int x1 = int(std::ceil((cx + r) * s)) + 1, y1 = int(std::ceil((cy + r) * s)) + 1;
        // A texel near the rim looks up the old field some way outside the box, so the copy
        // reaches further: for r = 12 at scale 1, ceil(3.6) + 2 = 6 texels. Beyond that, the read
        // copy may still hold the state of an earlier dab.
        const int m = int(std::ceil(0.3 * r * s)) + 2;
        // Must finish before the first write to live. Reading the copy makes the result
        // independent of the order in which texels are visited.
        for (int y = std::max(0, y0 - m); y < std::min(h, y1 + m); ++y)
            for (int x = std::max(0, x0 - m); x < std::min(w, x1 + m); ++x)
                read[size_t(y * w + x)] = live[size_t(y * w + x)];
        for (int ty = std::max(0, y0); ty < std::min(h, y1); ++ty) {
            for (int tx = std::max(0, x0); tx < std::min(w, x1); ++tx) {
                // The texel's centre, back in window pixels, where the radius and the step are
                // measured.
                const double px = (tx + 0.5) / s, py = (ty + 0.5) / s;
                const double rx = px - cx, ry = py - cy;
                const double R = std::hypot(rx, ry);
                if (R >= r)
                    continue;
                // Falloff from 1 at the centre to 0 at the rim, flat at both ends so that no edge
                // shows. Halfway out it is 0.75 squared, 0.5625.
                const double u = R / r, k = (1 - u * u) * (1 - u * u);
                const auto old = [&](double qx, double qy) { return sample(read, w, h, qx * s, qy * s); };
                Vec2& out = live[size_t(ty * w + tx)];
                if (mode == 7) {
                    // Reconstruct shrinks the old displacement towards zero, by at most 22 % a dab
                    // at strength 1. The clamp keeps a large strength from turning the
                    // displacement round.
                    const double rate = std::clamp(strength * 0.22 * k, 0.0, 1.0);
                    const Vec2 o = old(px, py);
                    out = {o.x * (1 - rate), o.y * (1 - rate)};
                    continue;
                }
                Vec2 wv;
                if (mode == 0) {
                    // Minus the step, because the field points back to the source: fetching from
                    // behind moves the content forwards.
                    wv = {-dx * strength * k, -dy * strength * k};
                } else if (mode == 1 || mode == 2) {
                    // An angle in radians, at most 0.05 at strength 1. Modes 1 and 2 differ only
                    // in its sign.
                    double a = strength * 0.05 * k;
                    if (mode == 1)
                        a = -a;
                    // The offset from the centre, rotated, minus the offset itself: the step from
                    // the pixel to its rotated place.
                    wv = {rx * std::cos(a) - ry * std::sin(a) - rx, rx * std::sin(a) + ry * std::cos(a) - ry};
                } else if (mode == 3) {
                    // The lookup moves away from the centre, so the content draws in towards it;
                    // the next mode reverses the sign.
                    wv = {rx * strength * 0.02 * k, ry * strength * 0.02 * k};
                } else if (mode == 4) {
                    wv = {-rx * strength * 0.02 * k, -ry * strength * 0.02 * k};
                } else if (mode == 5) {
                    // Cuts the circle into 24 sectors of 15 degrees. Straight to the right the
                    // angle is 0, giving 0.5 * 24 = sector 12.
                    const double sector = std::floor((std::atan2(ry, rx) / (2 * M_PI) + 0.5) * 24.0);
                    // In float, as the shader has it: the product's last bits are the hash.
                    const float v = std::sin(float(sector) + float(seed) * 113.0f) * 43758.5453123f;
                    // The fractional part, from 0 up to 1: one pseudo-random factor shared by the
                    // whole sector.
                    const double mm = double(v - std::floor(v));
                    // Works like expand, but each sector moves by its own amount, which gives the
                    // jagged spikes.
                    wv = {-rx * strength * 0.05 * k * mm, -ry * strength * 0.05 * k * mm};
                } else if (mode == 6) {
                    // The unit normal to the stroke direction. A dab without movement has no
                    // direction, so it falls back to (0, 1) instead of dividing by zero.
                    double nx = -dy, ny = dx;
                    const double len = std::hypot(nx, ny);
                    if (len <= 1e-5) {
                        nx = 0;
                        ny = 1;
                    } else {
                        nx /= len;
                        ny /= len;
                    }
                    // Signed distance from the stroke line, scaled. The lookup moves away from the
                    // line on both sides, so content gathers along it.
                    const double d = (rx * nx + ry * ny) * strength * 0.03 * k;
                    wv = {nx * d, ny * d};
                }
                // Composes the new step with the old field: the old displacement is read where the
                // step lands, then the step is added. With an old value of -1 throughout and a
                // step of -2, the result is -3. Reading at the pixel itself would be wrong
                // wherever the old field varies.
                const Vec2 o = old(px + wv.x, py + wv.y);
                out = {o.x + wv.x, o.y + wv.y};
            }
        }
    }

    int w = 0, h = 0;
    double scale = 1;
    // Both are row by row, w * h entries. live is the current field; read is what dab() last
    // copied and is only brought up to date around each dab.
    std::vector<Vec2> live, read;
};

// The warp of a straight RGBA8888 source through the CPU field, without the mesh.
QImage cpuWarp(const QImage& source, const CpuField& field) {
    const int W = source.width(), H = source.height();
    // Colours are multiplied by alpha before filtering, so the colour stored in transparent pixels
    // does not bleed into their neighbours.
    std::vector<std::array<double, 4>> premul(size_t(W * H));
    for (int y = 0; y < H; ++y) {
        const uchar* row = source.constScanLine(y);
        for (int x = 0; x < W; ++x) {
            const double a = row[x * 4 + 3] / 255.0;
            premul[size_t(y * W + x)] = {row[x * 4] / 255.0 * a, row[x * 4 + 1] / 255.0 * a,
                                         row[x * 4 + 2] / 255.0 * a, a};
        }
    }
    // Outside the source is transparent, unlike the field lookup, which repeats its edge.
    const auto texel = [&](int x, int y) -> std::array<double, 4> {
        if (x < 0 || y < 0 || x >= W || y >= H)
            return {0, 0, 0, 0};
        return premul[size_t(y * W + x)];
    };
    QImage out(W, H, QImage::Format_RGBA8888);
    for (int y = 0; y < H; ++y) {
        uchar* row = out.scanLine(y);
        for (int x = 0; x < W; ++x) {
            const Vec2 d = field.liveAt(x + 0.5, y + 0.5);
            // The pixel's centre plus its displacement, then half a pixel back to index space.
            // With a zero field qx is exactly x and the source comes out unchanged.
            const double qx = x + 0.5 + d.x - 0.5, qy = y + 0.5 + d.y - 0.5;
            const int x0 = int(std::floor(qx)), y0 = int(std::floor(qy));
            const double fx = qx - x0, fy = qy - y0;
            std::array<double, 4> c{};
            const auto a = texel(x0, y0), b = texel(x0 + 1, y0), cc = texel(x0, y0 + 1),
                       dd = texel(x0 + 1, y0 + 1);
            for (int i = 0; i < 4; ++i)
                c[size_t(i)] = (a[size_t(i)] * (1 - fx) + b[size_t(i)] * fx) * (1 - fy) +
                               (cc[size_t(i)] * (1 - fx) + dd[size_t(i)] * fx) * fy;
            for (int i = 0; i < 3; ++i) {
                // Back to straight alpha. Where alpha is practically zero the colour becomes
                // black, which avoids dividing by it.
                const double v = c[3] > 1e-5 ? std::clamp(c[size_t(i)] / c[3], 0.0, 1.0) : 0.0;
                row[x * 4 + i] = uchar(std::lround(v * 255.0));
            }
            row[x * 4 + 3] = uchar(std::lround(std::clamp(c[3], 0.0, 1.0) * 255.0));
        }
    }
    return out;
}

// Colour bands with a soft transparent hole and a marked column, so warps of colour and of
// alpha both show.
QImage testSource(int w, int h) {
    // The pattern changes within a few pixels in both directions, so even a small shift alters
    // many bytes.
    QImage image(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const double d = std::hypot(x - w * 0.65, y - h * 0.4);
            row[x * 4] = uchar((x * 37 + y * 11) % 256);
            row[x * 4 + 1] = uchar((y * 23) % 256);
            row[x * 4 + 2] = uchar(x % 8 < 4 ? 230 : 20);
            // Alpha is 0 up to 2 pixels from the hole's centre and reaches 255 at 10.5 pixels
            // (10.5 * 30 - 60 = 255). The slope between them exercises premultiplying.
            row[x * 4 + 3] = uchar(std::clamp(d * 30.0 - 60.0, 0.0, 255.0));
        }
    }
    return image;
}

// The engine's field is x and y interleaved, two floats a texel. It must hold twice as many values
// as the twin has texels; the caller checks that first.
double maxFieldDifference(const std::vector<float>& gpu, const CpuField& cpu) {
    double worst = 0;
    for (size_t i = 0; i < cpu.live.size(); ++i) {
        worst = std::max(worst, std::abs(double(gpu[2 * i]) - cpu.live[i].x));
        worst = std::max(worst, std::abs(double(gpu[2 * i + 1]) - cpu.live[i].y));
    }
    return worst;
}

// The largest single component, not the length of a vector.
double maxMagnitude(const std::vector<float>& field) {
    double worst = 0;
    for (float v : field)
        worst = std::max(worst, double(std::abs(v)));
    return worst;
}

// Compares raw bytes, alpha included. Both images need the same size and four bytes a pixel.
int maxChannelDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* ra = a.constScanLine(y);
        const uchar* rb = b.constScanLine(y);
        for (int x = 0; x < a.width() * 4; ++x)
            worst = std::max(worst, std::abs(int(ra[x]) - int(rb[x])));
    }
    return worst;
}

// Below the size at which the field is capped, so the scale is 1 and texel (x, y) belongs to pixel
// (x, y). The index arithmetic in the push test relies on this.
constexpr int kW = 64;
constexpr int kH = 48;

} // namespace

// Tests that use the engine set up their own, so no displacement carries over from one test or
// data row to the next.
class TestLiquifyGpu : public QObject {
    Q_OBJECT

private slots:

    void strokeMatchesTheCpuTwin_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("tolerance");
        QTest::newRow("push") << 0 << 1e-3;
        QTest::newRow("twirl clockwise") << 1 << 1e-3;
        QTest::newRow("twirl anticlockwise") << 2 << 1e-3;
        QTest::newRow("pinch") << 3 << 1e-3;
        QTest::newRow("expand") << 4 << 1e-3;
        // The crystal hash multiplies sin by 43758: one ulp of the driver's sin moves a
        // sector's factor by about 0.003, a few thousandths of a pixel over a stroke.
        QTest::newRow("crystals") << 5 << 5e-3;
        QTest::newRow("edge") << 6 << 1e-3;
        QTest::newRow("reconstruct") << 7 << 1e-3;
    }

    // A short stroke in each mode: a push first puts a displacement down that the mode then
    // works on, so composition (and reconstruct's decay) is part of what is compared.
    void strokeMatchesTheCpuTwin() {
        QFETCH(int, mode);
        QFETCH(double, tolerance);
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        LiquifyGpu gpu;
        QVERIFY(gpu.setUp(kW, kH, 1));
        const QImage source = testSource(kW, kH);
        gpu.uploadTarget(0, source);
        gpu.clearField();
        CpuField cpu(kW, kH);
        // The twin gets its values through float as well. A number such as 28.137 is rounded by
        // that, and the two sides would otherwise work from slightly different centres.
        const auto both = [&](int m, double cx, double cy, double r, double st, double dx, double dy) {
            gpu.applyDab(m, float(cx), float(cy), float(r), float(st), float(dx), float(dy), 0.25f);
            cpu.dab(m, float(cx), float(cy), float(r), float(st), float(dx), float(dy), 0.25);
        };
        for (int i = 0; i < 4; ++i)
            both(0, 20.0 + 3 * i, 22.0 + i, 12.0, 0.8, 3.0, 1.0);
        // Off the half-pixel grid: a texel exactly on a crystal's sector edge would go either way.
        for (int i = 0; i < 5; ++i)
            both(mode, 28.137 + 1.5 * i, 24.291 - 0.5 * i, 14.0, 0.7, 1.5, -0.5);
        // Taken before the warp, so that a difference in the field is told apart from one in the
        // warp.
        const std::vector<float> field = gpu.readField();
        QCOMPARE(field.size(), cpu.live.size() * 2);
        // Two fields that stayed empty would also agree; this rules that out.
        QVERIFY(maxMagnitude(field) > 0.05); // the stroke did something to compare
        QVERIFY2(maxFieldDifference(field, cpu) < tolerance,
                 qPrintable(QString::number(maxFieldDifference(field, cpu))));
        // Without the mesh, since the CPU warp draws none.
        gpu.renderWarp(false, 16.0f, 1.0f);
        const QImage out = gpu.readOutput(0);
        QVERIFY(!out.isNull());
        const QImage expected = cpuWarp(source, cpu);
        // One step of 255 is allowed, for values that round differently in float and double.
        QVERIFY2(maxChannelDifference(out, expected) <= 1,
                 qPrintable(QString::number(maxChannelDifference(out, expected))));
        QVERIFY(maxChannelDifference(out, source) > 8); // and the output is warped
    }

    void dabsThatChangeNothing_data() {
        QTest::addColumn<float>("cx");
        QTest::addColumn<float>("cy");
        QTest::addColumn<float>("radius");
        QTest::newRow("radius 0") << 30.0f << 20.0f << 0.0f;
        QTest::newRow("negative radius") << 30.0f << 20.0f << -5.0f;
        // The box ends near x = -49, so clipping to the field leaves nothing.
        QTest::newRow("box left of the field") << -60.0f << 20.0f << 10.0f;
        // The box starts at y = 189, below the 48 rows of the window.
        QTest::newRow("box below the field") << 30.0f << 200.0f << 10.0f;
    }

    void dabsThatChangeNothing() {
        QFETCH(float, cx);
        QFETCH(float, cy);
        QFETCH(float, radius);
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        LiquifyGpu gpu;
        QVERIFY(gpu.setUp(kW, kH, 1));
        gpu.clearField();
        // The field must not be empty here: on zeros, a reconstruct dab that did run would go
        // unnoticed.
        gpu.applyDab(0, 20.0f, 20.0f, 10.0f, 1.0f, 3.0f, 0.0f, 0.0f); // something to keep
        const std::vector<float> before = gpu.readField();
        QVERIFY(maxMagnitude(before) > 1.0);
        for (int mode = 0; mode < 8; ++mode)
            gpu.applyDab(mode, cx, cy, radius, 1.0f, 2.0f, 1.0f, 0.5f);
        // An exact comparison: rewriting a texel with a slightly rounded value already counts as a
        // change.
        QCOMPARE(gpu.readField(), before);
    }

    void engineThatIsNotReadyDoesNothing() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        LiquifyGpu gpu;
        // Called before setUp(): each call has to return without touching GL objects that do not
        // exist yet.
        gpu.applyDab(0, 10.0f, 10.0f, 5.0f, 1.0f, 1.0f, 0.0f, 0.0f);
        gpu.clearField();
        gpu.renderWarp(true, 16.0f, 1.0f);
        gpu.uploadTarget(0, testSource(kW, kH));
        QVERIFY(!gpu.isReady());
        QVERIFY(gpu.readField().empty());
        QVERIFY(gpu.readOutput(0).isNull());
        // Texture name 0 is GL's name for no texture.
        QCOMPARE(gpu.outputTexture(0), GLuint(0));
        // Released after a set-up: the same.
        QVERIFY(gpu.setUp(kW, kH, 2));
        // Sizes and target count must go back to zero too, so that a released engine looks like a
        // new one.
        gpu.release();
        QVERIFY(!gpu.isReady());
        QCOMPARE(gpu.windowWidth(), 0);
        QCOMPARE(gpu.targetCount(), 0);
        gpu.applyDab(0, 10.0f, 10.0f, 5.0f, 1.0f, 1.0f, 0.0f, 0.0f);
        QVERIFY(gpu.readField().empty());
    }

    void reconstructKeepsZeroAndDecays() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        LiquifyGpu gpu;
        QVERIFY(gpu.setUp(kW, kH, 1));
        gpu.clearField();
        for (int i = 0; i < 5; ++i)
            gpu.applyDab(7, 32.0f, 24.0f, 20.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        // Exactly zero, as zero times any factor stays zero; reconstruct must not bring in noise.
        QCOMPARE(maxMagnitude(gpu.readField()), 0.0);
        gpu.applyDab(0, 32.0f, 24.0f, 16.0f, 1.0f, 4.0f, 0.0f, 0.0f);
        double last = maxMagnitude(gpu.readField());
        // The centre lies on a texel corner, so the nearest texel is 0.7 pixels away and gets
        // slightly less than the full 4.
        QVERIFY(last > 3.0);
        for (int i = 0; i < 30; ++i) {
            // Radius 30 covers the whole push of radius 16, so each displaced texel shrinks and
            // the maximum has to fall with each dab.
            gpu.applyDab(7, 32.0f, 24.0f, 30.0f, 1.0f, 0.0f, 0.0f, 0.0f);
            const double now = maxMagnitude(gpu.readField());
            QVERIFY2(now < last, qPrintable(QStringLiteral("dab %1: %2 after %3").arg(i).arg(now).arg(last)));
            last = now;
        }
        // At the centre about 0.78 to the power of 30 is left, under a thousandth of the push.
        QVERIFY(last < 0.05);
    }

    // Strength 1 at the centre: the field there is minus the step, so the pixel under the
    // centre shows what lay one step behind it.
    void pushAtFullStrengthMovesByTheStep() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        LiquifyGpu gpu;
        QVERIFY(gpu.setUp(kW, kH, 1));
        QImage source(kW, kH, QImage::Format_RGBA8888);
        source.fill(QColor(0, 0, 255, 255));
        // A single red column on blue: one pixel of error in the warp gives the wrong colour.
        for (int y = 0; y < kH; ++y)
            source.setPixelColor(20, y, QColor(255, 0, 0, 255));
        gpu.uploadTarget(0, source);
        gpu.clearField();
        // (24.5, 24.5) is the centre of texel (24, 24), so the distance is 0, the falloff is 1 and
        // the field there is -4.
        gpu.applyDab(0, 24.5f, 24.5f, 10.0f, 1.0f, 4.0f, 0.0f, 0.0f);
        const std::vector<float> field = gpu.readField();
        const size_t centre = size_t(24 * kW + 24) * 2;
        QVERIFY(std::abs(field[centre] + 4.0f) < 1e-4f);
        QVERIFY(std::abs(field[centre + 1]) < 1e-4f);
        gpu.renderWarp(false, 16.0f, 1.0f);
        const QImage out = gpu.readOutput(0);
        // Pixel 24 fetches from 24 - 4 = 20, the red column.
        QCOMPARE(out.pixelColor(24, 24), QColor(255, 0, 0, 255));
        QCOMPARE(out.pixelColor(20, 40), QColor(255, 0, 0, 255)); // outside the dab: unmoved
    }

    void largeWindowsCapTheField_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("fw");
        QTest::addColumn<int>("fh");
        QTest::newRow("small") << 640 << 480 << 640 << 480;
        QTest::newRow("4096 side") << 4096 << 100 << 4096 << 100;
        // The longer side is capped at 4096 and the other follows: 3000 * 4096 / 6000 = 2048.
        QTest::newRow("6000 x 3000") << 6000 << 3000 << 4096 << 2048;
        // 7 * 4096 / 9000 is 3.19 and gives 4: the short side is rounded up.
        QTest::newRow("tall") << 7 << 9000 << 4 << 4096;
        // Rounding up also keeps the short side at 1 instead of 0.
        QTest::newRow("thin") << 20000 << 1 << 4096 << 1;
    }

    void largeWindowsCapTheField() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, fw);
        QFETCH(int, fh);
        QCOMPARE(LiquifyGpu::fieldSizeFor(w, h), QSize(fw, fh));
        // Only this row sets up an engine, to see that its textures really take the capped size;
        // the others check the arithmetic alone.
        if (w == 6000) {
            QVERIFY(std::abs(LiquifyGpu::fieldScaleFor(w, h) - 4096.0f / 6000.0f) < 1e-7f);
            GlTestContext ctx;
            VESK_RENDER_REQUIRE_GL(ctx);
            LiquifyGpu gpu;
            QVERIFY(gpu.setUp(w, h, 1));
            QCOMPARE(gpu.fieldWidth(), 4096);
            QCOMPARE(gpu.fieldHeight(), 2048);
        }
    }

    void meshOnlyInTheLastTarget() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        LiquifyGpu gpu;
        QVERIFY(gpu.setUp(kW, kH, 2));
        QImage clear(kW, kH, QImage::Format_RGBA8888);
        clear.fill(Qt::transparent);
        // Both sources are fully transparent, so alpha in an output can only come from the mesh.
        gpu.uploadTarget(0, clear);
        gpu.uploadTarget(1, clear);
        gpu.clearField();
        gpu.renderWarp(true, 16.0f, 1.0f);
        const auto alphaSum = [](const QImage& image) {
            // 64-bit, so the sum cannot overflow even for a large image.
            int64_t sum = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    sum += qAlpha(image.pixel(x, y));
            return sum;
        };
        QCOMPARE(alphaSum(gpu.readOutput(0)), int64_t(0));
        const QImage last = gpu.readOutput(1);
        QVERIFY(alphaSum(last) > 0);
        // The field is zero, so the mesh lines are straight; column 16 has its centre at 16.5.
        QVERIFY(last.pixelColor(16, 5).alpha() > 0); // half a pixel from a line
        QCOMPARE(last.pixelColor(8, 8).alpha(), 0);  // between lines
        // The second render has to replace the output completely, leaving no lines from the first.
        gpu.renderWarp(false, 16.0f, 1.0f);
        QCOMPARE(alphaSum(gpu.readOutput(1)), int64_t(0));
    }

    void compileFailureLeavesTheEngineNotReady_data() {
        QTest::addColumn<QString>("file");
        // Each row breaks one of the shaders, so a failure in any of the three must stop the
        // set-up.
        QTest::newRow("field update") << QStringLiteral("liquify_field.comp");
        QTest::newRow("warp") << QStringLiteral("liquify_warp.comp");
        QTest::newRow("premultiply") << QStringLiteral("liquify_premultiply.comp");
    }

    void compileFailureLeavesTheEngineNotReady() {
        QFETCH(QString, file);
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        // Has to exist before setUp(), as the warning is raised during that call.
        MessageLog log;
        LiquifyGpu gpu;
        // The identifier in main() is undeclared, so compiling fails while the version and layout
        // lines are valid.
        gpu.shaderSources().setOverride(
            file, "#version 450 core\nlayout(local_size_x = 16) in;\nvoid main() { nonsense; }\n");
        QVERIFY(!gpu.setUp(kW, kH, 1));
        QVERIFY(!gpu.isReady());
        QVERIFY(log.anyWarningContains(QStringLiteral("liquify compute shader compile failed:")));
        gpu.shaderSources().clearOverrides();
        // The same object is used again: a failed set-up must leave nothing behind that blocks a
        // later one.
        QVERIFY(gpu.setUp(kW, kH, 1));
    }
};

QTEST_MAIN(TestLiquifyGpu)
#include "test_liquify_gpu.moc"
