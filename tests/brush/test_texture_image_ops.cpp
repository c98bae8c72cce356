// The texture editor's image operations on small hand-made images: expected pixels are placed
// by hand or computed here from the operations' formulas, never by running an operation twice.
#include "brush/texture_image_ops.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "support/image_compare.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

using namespace vesk;

namespace {

using Px = std::array<int, 4>;

// A new QImage has undefined contents, so it is cleared to transparent black before a test sets
// its pixels.
QImage rgba(int w, int h) {
    QImage image(w, h, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    return image;
}

// Reads the bytes in memory order, which is red, green, blue, alpha only for Format_RGBA8888.
// Convert an image of another format first, and keep x and y inside it: nothing is checked here.
Px at(const QImage& image, int x, int y) {
    const uint8_t* p = image.constScanLine(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Expects an RGBA8888 image and values from 0 to 255; larger ones wrap when cut to a byte.
// scanLine detaches shared pixel data first, so an earlier copy of the image does not change.
void put(QImage& image, int x, int y, Px v) {
    uint8_t* p = image.scanLine(y) + x * 4;
    for (int c = 0; c < 4; ++c)
        p[c] = uint8_t(v[size_t(c)]);
}

// Every pixel different, in every channel, so a misplaced pixel always shows.
QImage numbered(int w, int h) {
    // In a 5 x 3 image, pixel (4, 2) is (85, 67, 42, 247). Red wraps from column 13 on and green
    // from row 9 on, so keep the images small.
    QImage image = rgba(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            put(image, x, y, {x * 20 + 5, y * 30 + 7, (x + y * w) * 3 % 256, 255 - x - y * 2});
    return image;
}

// The same arguments give the same image. An opaque image draws three random numbers per pixel
// instead of four, so with one seed its colours differ from the other kind after the first pixel.
QImage noise(int w, int h, unsigned seed, bool opaque) {
    std::mt19937 rng(seed);
    QImage image = rgba(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            put(image, x, y,
                {int(rng() % 256), int(rng() % 256), int(rng() % 256), opaque ? 255 : int(rng() % 256)});
    return image;
}

// Smooth but not repeating: random values on a coarse grid, interpolated.
QImage smoothNoise(int w, int h, unsigned seed) {
    // The 5 x 5 grid is stretched over the whole image, whatever its size. Opposite edges get
    // unrelated values, which gives a clear seam, while neighbouring pixels stay close.
    std::mt19937 rng(seed);
    float grid[5][5][3];
    for (auto& row : grid)
        for (auto& cell : row)
            for (float& c : cell)
                c = float(rng() % 256);
    QImage image = rgba(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Maps 0 to w - 1 onto 0 to 4, so both sides must be larger than 1 to avoid dividing
            // by zero.
            const float gx = float(x) / float(w - 1) * 4.0f, gy = float(y) / float(h - 1) * 4.0f;
            // At the last column gx is 4; the cap keeps cell 3 with fx = 1 instead of reading past
            // the grid. Rows work the same way.
            const int x0 = std::min(int(gx), 3), y0 = std::min(int(gy), 3);
            const float fx = gx - float(x0), fy = gy - float(y0);
            Px v{0, 0, 0, 255};
            for (int c = 0; c < 3; ++c) {
                const float top = grid[y0][x0][c] + (grid[y0][x0 + 1][c] - grid[y0][x0][c]) * fx;
                const float bottom =
                    grid[y0 + 1][x0][c] + (grid[y0 + 1][x0 + 1][c] - grid[y0 + 1][x0][c]) * fx;
                v[size_t(c)] = int(top + (bottom - top) * fy);
            }
            put(image, x, y, v);
        }
    return image;
}

// Compares through at, so both images must be RGBA8888. Colour under zero alpha counts as a
// difference too.
bool samePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (at(a, x, y) != at(b, x, y))
                return false;
    return true;
}

QString describe(Px p) {
    return QStringLiteral("(%1, %2, %3, %4)").arg(p[0]).arg(p[1]).arg(p[2]).arg(p[3]);
}

// Compares the pixels as text, so a failure prints all four channels. A braced Px argument needs
// its own parentheses, since the preprocessor would split it at its commas.
#define COMPARE_PX(actual, expected) QCOMPARE(describe(actual), describe(expected))

// Differences between the last and the first column and row: what shows as a seam.
int64_t seamCost(const QImage& image) {
    // One loop serves both seams: i is a row while it is below h and a column while it is below w.
    // Alpha is left out of the sum.
    int64_t sum = 0;
    const int w = image.width(), h = image.height();
    for (int i = 0; i < std::max(w, h); ++i)
        for (int c = 0; c < 3; ++c) {
            if (i < h)
                sum += std::abs(at(image, w - 1, i)[size_t(c)] - at(image, 0, i)[size_t(c)]);
            if (i < w)
                sum += std::abs(at(image, i, h - 1)[size_t(c)] - at(image, i, 0)[size_t(c)]);
        }
    return sum;
}

// The seam blend's smoothstep weight of index i on an axis of n pixels.
float edgeWeight(int i, int n, float band) {
    // d runs from the pixel's centre to the nearer edge, and t sets it against the band's share of
    // half the axis. For i = 0, n = 8 and band 0.7: d = 0.5, t = 0.125 / 0.7 = 0.179, weight about
    // 0.084. A weight of 1 means the pixel keeps its own value on this axis.
    const float d = std::min(float(i) + 0.5f, (float(n) - 0.5f) - float(i));
    const float t = std::clamp(d * 2.0f / float(n) / band, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Cuts the fraction off; callers that want rounding add 0.5 first.
int byteOf(float v) {
    return int(std::clamp(v, 0.0f, 255.0f));
}

} // namespace

// The data rows store their values by meta type, so the function type has to be registered before
// it can be a column.
Q_DECLARE_METATYPE(std::function<QImage(const QImage&)>)

class TestTextureImageOps : public QObject {
    Q_OBJECT

private slots:
    void inputUntouchedResultRgba_data();
    void inputUntouchedResultRgba();
    void offsetWrap_data();
    void offsetWrap();
    void scaleWrapUnchanged_data();
    void scaleWrapUnchanged();
    void scaleWrapSamples_data();
    void scaleWrapSamples();
    void rotateWrap_data();
    void rotateWrap();
    void seamBlendSmallImagesUnchanged();
    void seamBlendBandClamped_data();
    void seamBlendBandClamped();
    void seamBlendNormalPixels();
    void seamBlendHalfBand();
    void seamBlendShrinksTheSeam();
    void seamBlendTransparencyOnly_data();
    void seamBlendTransparencyOnly();
    void flattenOntoMatte_data();
    void flattenOntoMatte();
    void basicAdjustments_data();
    void basicAdjustments();
    void basicAdjustmentsEarlyCopy();
    void rotateExpandCapped();
    void rotateExpandTurnsClockwise();
    void wholeImageTransforms_data();
    void wholeImageTransforms();
    void resizeImageScales();
    void opaqueBounds_data();
    void opaqueBounds();
    void flattenForTextureKeepsAlpha();
    void flattenForTextureWithoutCanvas();
};

using Op = std::function<QImage(const QImage&)>;

// Arguments are chosen for the 8 x 6 image used by the test; the crop rectangle, for one, lies
// inside it.
void TestTextureImageOps::inputUntouchedResultRgba_data() {
    QTest::addColumn<Op>("op");
    // The vesk:: prefix is needed because some test slots have the same names as the operations.
    // Inside a member function a bare offsetWrap would find the slot, not the operation.
    QTest::newRow("offsetWrap") << Op([](const QImage& i) { return vesk::offsetWrap(i, 2, 1); });
    QTest::newRow("scaleWrap") << Op([](const QImage& i) { return vesk::scaleWrap(i, 1.7); });
    QTest::newRow("seam blend") << Op(
        [](const QImage& i) { return vesk::makeSeamlessBlend(i, 0.5f, false); });
    QTest::newRow("seam blend transparency")
        << Op([](const QImage& i) { return vesk::makeSeamlessBlend(i, 0.5f, true); });
    QTest::newRow("flattenOntoMatte")
        << Op([](const QImage& i) { return vesk::flattenOntoMatte(i, Qt::white); });
    QTest::newRow("applyBasicAdjustments") << Op([](const QImage& i) {
        return vesk::applyBasicAdjustments(i, 0.1f, 0.2f, true, true, false, Qt::white);
    });
    QTest::newRow("rotateWrap") << Op([](const QImage& i) { return vesk::rotateWrap(i, 30.0); });
    QTest::newRow("rotateExpand") << Op([](const QImage& i) { return vesk::rotateExpand(i, 30.0); });
    QTest::newRow("quarterTurn") << Op([](const QImage& i) { return vesk::quarterTurn(i, true); });
    QTest::newRow("flipImage") << Op([](const QImage& i) { return vesk::flipImage(i, true); });
    QTest::newRow("resizeImage") << Op([](const QImage& i) { return vesk::resizeImage(i, 9, 4); });
    QTest::newRow("cropImage") << Op([](const QImage& i) { return vesk::cropImage(i, QRect(1, 1, 3, 3)); });
}

// Every operation returns a new RGBA8888 image, whatever it was given, and leaves its input be.
void TestTextureImageOps::inputUntouchedResultRgba() {
    // ARGB32 keeps its channels in another order than RGBA8888, so an operation that skipped the
    // conversion would return the wrong format.
    QFETCH(Op, op);
    for (const QImage::Format format : {QImage::Format_RGBA8888, QImage::Format_ARGB32}) {
        const QImage input = noise(8, 6, 7, false).convertToFormat(format);
        // A deep copy: plain assignment would share the pixel data with input, and a write through
        // it could go unnoticed.
        const QImage before = input.copy();
        const QImage result = op(input);
        QCOMPARE(result.format(), QImage::Format_RGBA8888);
        QVERIFY(input == before);
        QVERIFY(!result.isNull());
    }
    // A null image gives a null image back, without a crash or an invented size.
    QVERIFY(op(QImage()).isNull());
}

void TestTextureImageOps::offsetWrap_data() {
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    // 5 x 3, so a swapped width and height cannot pass.
    QTest::newRow("whole size") << 5 << 3;
    QTest::newRow("none") << 0 << 0;
    // Each shift is a multiple of its own side, so the result equals the input, as with no shift.
    QTest::newRow("-w, 2h") << -5 << 6;
    QTest::newRow("one right") << 1 << 0;
    QTest::newRow("two right, one up") << 2 << -1;
    // Wraps more than once: -13 is the same as 2 to the right on a width of 5, and 4 the same as 1
    // down on a height of 3.
    QTest::newRow("far left, down") << -13 << 4;
}

void TestTextureImageOps::offsetWrap() {
    QFETCH(int, dx);
    QFETCH(int, dy);
    const QImage input = numbered(5, 3);
    const QImage out = vesk::offsetWrap(input, dx, dy);
    QCOMPARE(out.size(), input.size());
    // Output (x, y) comes from input (x - dx, y - dy), wrapped. The second modulo is needed
    // because % keeps the sign in C++: x = 0, dx = 1 gives -1, then 4.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            COMPARE_PX(at(out, x, y), at(input, (((x - dx) % 5) + 5) % 5, (((y - dy) % 3) + 3) % 3));
    if (dx == 1 && dy == 0)
        for (int y = 0; y < 3; ++y)
            COMPARE_PX(at(out, 0, y), at(input, 4, y)); // the last column comes first
}

// Cases in which scaleWrap hands the image back as it is: a factor that is practically 1, a factor
// of zero or less, and an image with a side of one pixel.
void TestTextureImageOps::scaleWrapUnchanged_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("factor");
    QTest::newRow("factor 1.0000005") << QSize(6, 5) << 1.0000005;
    QTest::newRow("factor 0") << QSize(6, 5) << 0.0;
    QTest::newRow("factor -2") << QSize(6, 5) << -2.0;
    QTest::newRow("one pixel wide") << QSize(1, 6) << 2.0;
    QTest::newRow("one pixel high") << QSize(6, 1) << 0.5;
}

void TestTextureImageOps::scaleWrapUnchanged() {
    QFETCH(QSize, size);
    QFETCH(double, factor);
    const QImage input = numbered(size.width(), size.height());
    QVERIFY(samePixels(scaleWrap(input, factor), input));
}

void TestTextureImageOps::scaleWrapSamples_data() {
    QTest::addColumn<double>("factor");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QColor>("expected"); // red, green, blue, alpha of the sample
    // 4 x 4 with red 10 x, green 10 y, blue 200, alpha 255 - 10 x: a sample at (sx, sy) is
    // (10 sx, 10 sy, 200, 255 - 10 sx) where no wrap falls between, each + 0.5 and truncated.
    // Factor 2, pixel (1, 1): sx = sy = (1.5 - 2) / 2 + 1.5 = 1.25.
    QTest::newRow("magnified (1, 1)") << 2.0 << QPoint(1, 1) << QColor(13, 13, 200, 243);
    // Factor 2, pixel (2, 3): sx = 1.75, sy = 2.25.
    QTest::newRow("magnified (2, 3)") << 2.0 << QPoint(2, 3) << QColor(18, 23, 200, 238);
    // Factor 0.5, pixel (0, 0): sx = sy = -1.5, halfway between columns 2 and 3 (wrapped).
    QTest::newRow("minified wraps left") << 0.5 << QPoint(0, 0) << QColor(25, 25, 200, 230);
    // Factor 0.5, pixel (3, 1): sx = 4.5 (between columns 0 and 1), sy = 0.5.
    QTest::newRow("minified wraps right") << 0.5 << QPoint(3, 1) << QColor(5, 5, 200, 250);
}

// The output keeps the input's size; only the content is scaled about the centre. A pixel samples
// at (x + 0.5 - 2) / factor + 1.5 on this 4-pixel axis.
void TestTextureImageOps::scaleWrapSamples() {
    QFETCH(double, factor);
    QFETCH(QPoint, pixel);
    QFETCH(QColor, expected);
    QImage input = rgba(4, 4);
    // Red and green are ramps, so a sample's colour tells where it was taken: 13 stands for 12.5
    // plus the rounding, which is position 1.25.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            put(input, x, y, {10 * x, 10 * y, 200, 255 - 10 * x});
    const QImage out = scaleWrap(input, factor);
    COMPARE_PX(at(out, pixel.x(), pixel.y()),
               (Px{expected.red(), expected.green(), expected.blue(), expected.alpha()}));
}

// The result keeps the input's size, so the quarter turns use square images, where each pixel
// lands on another. A half turn also fits a 5 x 3 image.
void TestTextureImageOps::rotateWrap_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("degrees");
    QTest::addColumn<int>("turn"); // 0 none, 1 clockwise quarter, 2 half, 3 anticlockwise quarter
    QTest::newRow("0 degrees") << QSize(5, 3) << 0.0 << 0;
    QTest::newRow("90 degrees") << QSize(4, 4) << 90.0 << 1;
    QTest::newRow("-90 degrees") << QSize(5, 5) << -90.0 << 3;
    QTest::newRow("180 degrees, not square") << QSize(5, 3) << 180.0 << 2;
    QTest::newRow("360 degrees") << QSize(4, 6) << 360.0 << 0;
}

void TestTextureImageOps::rotateWrap() {
    QFETCH(QSize, size);
    QFETCH(double, degrees);
    QFETCH(int, turn);
    const QImage input = numbered(size.width(), size.height());
    const QImage out = vesk::rotateWrap(input, degrees);
    QCOMPARE(out.size(), size);
    const int w = size.width(), h = size.height();
    // The quarter turn is also checked against quarterTurn, which is itself tested pixel by pixel
    // further down.
    if (turn == 1)
        QVERIFY(test::compareImages(out, quarterTurn(input, true), 1, 0, QStringLiteral("rotate_wrap_90")));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Clockwise on screen: the bottom-left pixel becomes the top-left one.
            const QPoint from = turn == 0   ? QPoint(x, y)
                                : turn == 1 ? QPoint(y, h - 1 - x)
                                : turn == 2 ? QPoint(w - 1 - x, h - 1 - y)
                                            : QPoint(w - 1 - y, x);
            // The four cases above give the source of each output pixel. For the anticlockwise
            // turn, output (0, 0) comes from (w - 1, 0), the top-right corner.
            const Px a = at(out, x, y), e = at(input, from.x(), from.y());
            // Interpolation may miss by one step in a real turn, but zero degrees must reproduce
            // the input exactly.
            for (int c = 0; c < 4; ++c)
                QVERIFY2(
                    std::abs(a[size_t(c)] - e[size_t(c)]) <= (turn == 0 ? 0 : 1),
                    qPrintable(
                        QStringLiteral("%1,%2: %3 against %4").arg(x).arg(y).arg(describe(a), describe(e))));
        }
}

// A side of 3 pixels is too small to blend, however long the other one is, and the image comes
// back unchanged in both modes.
void TestTextureImageOps::seamBlendSmallImagesUnchanged() {
    for (const QSize size : {QSize(3, 100), QSize(100, 3)}) {
        const QImage input = noise(size.width(), size.height(), 3, false);
        QVERIFY(samePixels(makeSeamlessBlend(input, 0.5f, false), input));
        QVERIFY(samePixels(makeSeamlessBlend(input, 0.5f, true), input));
    }
}

// The band is limited to the range 0.02 to 1; values outside act as the nearer limit.
void TestTextureImageOps::seamBlendBandClamped_data() {
    QTest::addColumn<float>("band");
    QTest::addColumn<float>("limit");
    QTest::newRow("5 as 1") << 5.0f << 1.0f;
    QTest::newRow("0 as 0.02") << 0.0f << 0.02f;
    QTest::newRow("-1 as 0.02") << -1.0f << 0.02f;
}

void TestTextureImageOps::seamBlendBandClamped() {
    QFETCH(float, band);
    QFETCH(float, limit);
    // 120 pixels, so that 0.02 reaches more than one pixel in and differs from 0.04.
    const QImage input = noise(120, 120, 11, false);
    for (const bool transparency : {false, true}) {
        const QImage out = makeSeamlessBlend(input, band, transparency);
        QVERIFY(samePixels(out, makeSeamlessBlend(input, limit, transparency)));
        // If the blend did nothing at all, the comparison above would still pass; this rules that
        // out.
        QVERIFY(!samePixels(out, input));
    }
    // The limit itself is a band of its own: a neighbouring band gives another image.
    const float neighbour = limit == 1.0f ? 0.9f : 0.04f;
    QVERIFY(!samePixels(makeSeamlessBlend(input, limit, false), makeSeamlessBlend(input, neighbour, false)));
}

// Single pixels of the normal blend against the formula: the four samples O, H, V and D with
// their smoothstep weights, every channel alpha included, + 0.5 and truncated.
void TestTextureImageOps::seamBlendNormalPixels() {
    // The sides give shifts of 4 and 3, half the width and half the height, written as plain
    // numbers below.
    const int w = 8, h = 6;
    const float band = 0.7f;
    const QImage input = noise(w, h, 5, false);
    const QImage out = makeSeamlessBlend(input, band, false);
    // A corner, points on the right and bottom edges, and two further in, so that the weights
    // differ from point to point.
    for (const QPoint p : {QPoint(0, 0), QPoint(1, 2), QPoint(7, 3), QPoint(5, 5), QPoint(3, 1)}) {
        const float wx = edgeWeight(p.x(), w, band), wy = edgeWeight(p.y(), h, band);
        const Px o = at(input, p.x(), p.y()), hs = at(input, (p.x() + 4) % w, p.y());
        const Px v = at(input, p.x(), (p.y() + 3) % h), d = at(input, (p.x() + 4) % w, (p.y() + 3) % h);
        // The four weights add up to 1, so nothing is divided. At (0, 0) wx is about 0.084 and wy
        // about 0.143: the pixel itself counts for 0.012 and the diagonal sample D for 0.785.
        Px e{};
        for (size_t c = 0; c < 4; ++c)
            e[c] = byteOf(float(o[c]) * (wx * wy) + float(hs[c]) * ((1 - wx) * wy) +
                          float(v[c]) * (wx * (1 - wy)) + float(d[c]) * ((1 - wx) * (1 - wy)) + 0.5f);
        COMPARE_PX(at(out, p.x(), p.y()), e);
    }
}

// Band 0.5 on 100 x 100: the middle pixel is past both bands (weights exactly 1), and the left
// edge column comes almost wholly from the column half the width away.
void TestTextureImageOps::seamBlendHalfBand() {
    const QImage input = noise(100, 100, 9, false);
    const QImage out = makeSeamlessBlend(input, 0.5f, false);
    // Here d = 49.5, which gives t = 0.99 / 0.5, clamped to 1, on both axes.
    COMPARE_PX(at(out, 50, 50), at(input, 50, 50));
    QImage columns = rgba(100, 100); // each column one colour
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            put(columns, x, y, {(x * 37) % 256, 255 - (x * 11) % 256, (x * 5) % 256, 255});
    const QImage blended = makeSeamlessBlend(columns, 0.5f, false);
    for (int y = 0; y < 100; ++y) {
        // Column 0 has t = 0.02 and so a weight of about 0.0012, which moves a channel by 0.3 at
        // most; one step of tolerance covers it. The rows are all alike, so the vertical part of
        // the blend has no effect.
        const Px a = at(blended, 0, y), e = at(columns, 50, y);
        for (size_t c = 0; c < 4; ++c)
            QVERIFY2(std::abs(a[c] - e[c]) <= 1,
                     qPrintable(QStringLiteral("row %1: %2").arg(y).arg(describe(a))));
    }
}

// After the blend the outer columns come mostly from the middle of the image: column 0 from column
// 32 and column 63 from column 31. Those are neighbours, so on a smooth image they nearly match.
// Pure noise would not show this, as its neighbours differ as much as its edges.
void TestTextureImageOps::seamBlendShrinksTheSeam() {
    const QImage input = smoothNoise(64, 48, 21);
    const int64_t before = seamCost(input);
    const int64_t after = seamCost(makeSeamlessBlend(input, 0.5f, false));
    QVERIFY2(after * 4 < before,
             qPrintable(QStringLiteral("seam %1 before, %2 after").arg(before).arg(after)));
}

void TestTextureImageOps::seamBlendTransparencyOnly_data() {
    // The kind selects a branch of the test, since each case builds its own image and expectation.
    QTest::addColumn<QString>("kind");
    QTest::newRow("opaque image unchanged") << QStringLiteral("opaque");
    QTest::newRow("transparent among transparent") << QStringLiteral("clear");
    QTest::newRow("transparent beyond the band") << QStringLiteral("beyond");
    QTest::newRow("half transparent in the band") << QStringLiteral("band");
}

void TestTextureImageOps::seamBlendTransparencyOnly() {
    QFETCH(QString, kind);
    // With the transparency flag only pixels that are not opaque may change, so a fully opaque
    // image must come back as it was.
    if (kind == QLatin1String("opaque")) {
        const QImage input = noise(16, 12, 2, true);
        QVERIFY(samePixels(makeSeamlessBlend(input, 0.5f, true), input));
        return;
    }
    // The colours stay random while alpha is cleared. With nothing visible to fill in, even the
    // hidden colours must be kept.
    if (kind == QLatin1String("clear")) {
        QImage input = noise(16, 12, 2, false);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) {
                Px p = at(input, x, y);
                p[3] = 0;
                put(input, x, y, p);
            }
        QVERIFY(samePixels(makeSeamlessBlend(input, 0.5f, true), input));
        return;
    }
    if (kind == QLatin1String("beyond")) {
        // (50, 50) of 100 x 100 with band 0.5 lies past both bands: its three shifted copies
        // count a third each. Red opaque, green at alpha 128 and a transparent blue: the
        // alpha-weighted average 255 / (1 + 128/255) red and 128 / (1 + 128/255) green, alpha
        // 255 x (1 + 128/255) / 3.
        QImage input = noise(100, 100, 4, true);
        // At this point wx and wy are both 1, so the usual weights of H, V and D are all 0 and
        // cannot be scaled to a sum of 1. That is why equal thirds apply here.
        put(input, 50, 50, {0, 0, 0, 0});
        put(input, 0, 50, {255, 0, 0, 255}); // H
        put(input, 50, 0, {0, 255, 0, 128}); // V
        put(input, 0, 0, {0, 0, 255, 0});    // D
        // D is transparent and adds no colour, but it still counts as a third in the alpha: 255 *
        // 1.502 / 3 = 127.7, rounded to 128.
        COMPARE_PX(at(makeSeamlessBlend(input, 0.5f, true), 50, 50), (Px{170, 85, 0, 128}));
        return;
    }
    // A half-transparent pixel inside the band laid over the normalised blend of the three.
    const int w = 10, h = 8;
    const float band = 1.0f;
    QImage input = noise(w, h, 8, false);
    // Placed near the left edge so that the shifted copies have real weight: wx is 0.216 and wy
    // about 0.684.
    put(input, 1, 2, {100, 150, 200, 128});
    const QImage out = makeSeamlessBlend(input, band, true);
    const float wx = edgeWeight(1, w, band), wy = edgeWeight(2, h, band);
    // The pixel's own share, wx * wy = 0.148, is left out, so the other three add up to s = 0.852
    // and are divided by it below.
    const float wH = (1 - wx) * wy, wV = wx * (1 - wy), wD = (1 - wx) * (1 - wy), s = wH + wV + wD;
    // Half of 10 x 8 is 5 and 4, which takes (1, 2) to (6, 2), (1, 6) and (6, 6).
    const Px o = at(input, 1, 2), hs = at(input, 6, 2), v = at(input, 1, 6), d = at(input, 6, 6);
    const float nH = wH / s, nV = wV / s, nD = wD / s;
    const float aH = float(hs[3]) / 255, aV = float(v[3]) / 255, aD = float(d[3]) / 255,
                aO = float(o[3]) / 255;
    // Alpha of the blended copies. Their colours are weighted by alpha in the same way, so a
    // transparent copy does not tint the result.
    const float fill = nH * aH + nV * aV + nD * aD;
    // The pixel is laid over the fill, which shows through by 1 - aO. The colour sum is divided by
    // outA afterwards because the image is not premultiplied; aO is about 0.5 here, so outA cannot
    // be 0.
    const float outA = aO + fill * (1 - aO);
    Px e{};
    for (size_t c = 0; c < 3; ++c)
        e[c] = byteOf((aO * float(o[c]) +
                       (1 - aO) * (nH * aH * float(hs[c]) + nV * aV * float(v[c]) + nD * aD * float(d[c]))) /
                          outA +
                      0.5f);
    e[3] = byteOf(255 * outA + 0.5f);
    COMPARE_PX(at(out, 1, 2), e);
    QVERIFY(e[3] > 128); // something was filled in behind it
    // The opaque pixels of the same image stay as they were.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (at(input, x, y)[3] == 255)
                COMPARE_PX(at(out, x, y), at(input, x, y));
}

void TestTextureImageOps::flattenOntoMatte_data() {
    QTest::addColumn<QColor>("pixel");
    QTest::addColumn<QColor>("matte");
    QTest::newRow("transparent takes the matte") << QColor(200, 100, 50, 0) << QColor(10, 20, 30);
    QTest::newRow("opaque keeps its colour") << QColor(200, 100, 50, 255) << QColor(10, 20, 30);
    QTest::newRow("half over white") << QColor(201, 0, 90, 128) << QColor(255, 255, 255);
    QTest::newRow("a quarter over grey") << QColor(17, 250, 128, 64) << QColor(128, 128, 128);
}

// Every pixel gets the same value, so any one of them can be read; alpha must come out as 255
// whatever it was.
void TestTextureImageOps::flattenOntoMatte() {
    QFETCH(QColor, pixel);
    QFETCH(QColor, matte);
    QImage input = rgba(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            put(input, x, y, {pixel.red(), pixel.green(), pixel.blue(), pixel.alpha()});
    const QImage out = vesk::flattenOntoMatte(input, matte);
    // The expected value is computed in float like this because truncation makes a tiny difference
    // count: in the row over white, green works out at exactly 127, right on a step.
    const float a = float(pixel.alpha()) / 255.0f;
    const int p[3] = {pixel.red(), pixel.green(), pixel.blue()},
              m[3] = {matte.red(), matte.green(), matte.blue()};
    Px e{0, 0, 0, 255};
    for (size_t c = 0; c < 3; ++c)
        e[c] = int(float(p[c]) * a + float(m[c]) * (1.0f - a)); // truncated, not rounded
    COMPARE_PX(at(out, 2, 1), e);
    // A value of 201 in red marks the half over white row. The literal checks the test's own
    // arithmetic too.
    if (pixel.red() == 201)
        QCOMPARE(e[0], 227); // 227.89: truncation, where rounding would give 228
}

void TestTextureImageOps::basicAdjustments_data() {
    QTest::addColumn<QColor>("pixel");
    QTest::addColumn<float>("brightness");
    QTest::addColumn<float>("contrast");
    QTest::addColumn<int>("flags"); // 1 invert colours, 2 invert values, 4 greyscale
    QTest::addColumn<QColor>("matte");
    QTest::addColumn<QColor>("expected");
    // Greyscale lays the pixel over the matte and makes it opaque. The other rows keep their
    // alpha, such as 77 or 40.
    QTest::newRow("greyscale: transparent takes white matte")
        << QColor(0, 0, 0, 0) << 0.0f << 0.0f << 4 << QColor(Qt::white) << QColor(255, 255, 255, 255);
    // Weighted grey: 0.299 * 255 = 76.2, so 76.
    QTest::newRow("greyscale: opaque red")
        << QColor(255, 0, 0, 255) << 0.0f << 0.0f << 4 << QColor(Qt::white) << QColor(76, 76, 76, 255);
    // Over black, red first becomes 128, then 0.299 * 128 = 38.3 gives 38.
    QTest::newRow("greyscale: half red over black")
        << QColor(255, 0, 0, 128) << 0.0f << 0.0f << 4 << QColor(Qt::black) << QColor(38, 38, 38, 255);
    // Contrast -1 scales the distance from 0.5 to nothing, so each channel ends at 127.5, rounded
    // to 128.
    QTest::newRow("contrast -1 at brightness 0")
        << QColor(10, 200, 255, 77) << 0.0f << -1.0f << 0 << QColor(Qt::white) << QColor(128, 128, 128, 77);
    // Brightness counts after contrast: 0.5 + 0.25 = 0.75, which is 191. Added before, it would be
    // wiped out and leave 128.
    QTest::newRow("contrast -1 at brightness 0.25")
        << QColor(10, 200, 255, 77) << 0.25f << -1.0f << 0 << QColor(Qt::white) << QColor(191, 191, 191, 77);
    QTest::newRow("brightness clamps")
        << QColor(10, 200, 255, 255) << 1.0f << 0.0f << 0 << QColor(Qt::white) << QColor(255, 255, 255, 255);
    // The same amount k = 1 - (max + min) is added to each channel. For pure red that is 1 - (1 +
    // 0) = 0, so nothing moves.
    QTest::newRow("invert values keeps red")
        << QColor(255, 0, 0, 255) << 0.0f << 0.0f << 2 << QColor(Qt::white) << QColor(255, 0, 0, 255);
    // Here k = 1 - 0 = 1, which lifts each channel to 255.
    QTest::newRow("invert values: black to white")
        << QColor(0, 0, 0, 40) << 0.0f << 0.0f << 2 << QColor(Qt::white) << QColor(255, 255, 255, 40);
    QTest::newRow("invert colours") << QColor(10, 200, 255, 100) << 0.0f << 0.0f << 1 << QColor(Qt::white)
                                    << QColor(245, 55, 0, 100);
    // Colours first, (0.8, 0.6, 0.4), then values: k = 1 - (0.8 + 0.4) = -0.2.
    QTest::newRow("both inverts") << QColor(51, 102, 153, 255) << 0.0f << 0.0f << 3 << QColor(Qt::white)
                                  << QColor(153, 102, 51, 255);
    // Inverted to white, then contrast 1 (v - 0.5) x 2 + 0.5 = 1.5, clamped.
    QTest::newRow("invert then contrast")
        << QColor(0, 0, 0, 255) << 0.0f << 1.0f << 1 << QColor(Qt::white) << QColor(255, 255, 255, 255);
}

void TestTextureImageOps::basicAdjustments() {
    QFETCH(QColor, pixel);
    QFETCH(float, brightness);
    QFETCH(float, contrast);
    QFETCH(int, flags);
    QFETCH(QColor, matte);
    QFETCH(QColor, expected);
    QImage input = rgba(2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            put(input, x, y, {pixel.red(), pixel.green(), pixel.blue(), pixel.alpha()});
    const QImage out =
        applyBasicAdjustments(input, brightness, contrast, flags & 1, flags & 2, flags & 4, matte);
    COMPARE_PX(at(out, 1, 1), (Px{expected.red(), expected.green(), expected.blue(), expected.alpha()}));
}

// With neutral values and no switch on, the pixels come back exactly, and the white matte passed
// in must have no influence on the half-transparent ones.
void TestTextureImageOps::basicAdjustmentsEarlyCopy() {
    const QImage input = noise(5, 4, 13, false);
    const QImage out = applyBasicAdjustments(input, 0.0f, 0.0f, false, false, false, Qt::white);
    QVERIFY(samePixels(out, input)); // alpha kept: no greyscale, no matte
}

// The turned 4096 x 4096 image (about 5794 x 5793 before the cap) fitted back inside the limit.
void TestTextureImageOps::rotateExpandCapped() {
    QImage input(4096, 4096, QImage::Format_RGBA8888);
    input.fill(QColor(40, 90, 200));
    const QImage out = rotateExpand(input, 45.0);
    QVERIFY2(out.width() <= 4096 && out.height() <= 4096,
             qPrintable(QStringLiteral("%1 x %2").arg(out.width()).arg(out.height())));
    // The lower bound matters as much as the cap: a result that was shrunk too far would pass the
    // check above.
    QVERIFY(out.width() >= 4095 && out.height() >= 4095); // aspect kept, fitted, not shrunk further
    QCOMPARE(out.format(), QImage::Format_RGBA8888);
}

void TestTextureImageOps::rotateExpandTurnsClockwise() {
    QImage input = rgba(40, 20);
    // Red on the left and blue on the right make the direction visible: a clockwise turn brings
    // the left side to the top.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            put(input, x, y, x < 20 ? Px{255, 0, 0, 255} : Px{0, 0, 255, 255});
    const QImage turned = rotateExpand(input, 90.0);
    QCOMPARE(turned.size(), QSize(20, 40));
    // Rows 5 and 34 are well away from the colour change at row 20 and from the outer edges, so
    // smoothing does not reach them.
    COMPARE_PX(at(turned, 10, 5), (Px{255, 0, 0, 255})); // the left half is on top
    COMPARE_PX(at(turned, 10, 34), (Px{0, 0, 255, 255}));
    // A square of 20 turned by 45 degrees spans 20 * 1.414 = 28.3 pixels. The noise is opaque, so
    // the transparent corner can only come from the enlarged area.
    const QImage diamond = rotateExpand(noise(20, 20, 1, true), 45.0);
    QVERIFY(diamond.width() >= 28 && diamond.height() >= 28);
    QCOMPARE(at(diamond, 0, 0)[3], 0); // the new corners are transparent
    QCOMPARE(at(diamond, diamond.width() / 2, diamond.height() / 2)[3], 255);
}

void TestTextureImageOps::wholeImageTransforms_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("quarter turn clockwise") << 0;
    QTest::newRow("quarter turn anticlockwise") << 1;
    QTest::newRow("flip left-right") << 2;
    QTest::newRow("flip top-bottom") << 3;
    QTest::newRow("crop") << 4;
}

void TestTextureImageOps::wholeImageTransforms() {
    QFETCH(int, kind);
    // The operations receive ARGB32, while src holds the same pixels as RGBA8888 because at can
    // only read that order.
    const QImage input = numbered(3, 2).convertToFormat(QImage::Format_ARGB32);
    const QImage src = input.convertToFormat(QImage::Format_RGBA8888);
    QImage out;
    QSize size(3, 2);
    // Gives the input pixel that belongs at an output pixel. A 3 x 2 image keeps width and height
    // apart, so mixing them up would show.
    std::function<QPoint(int, int)> from;
    switch (kind) {
    case 0:
        out = quarterTurn(input, true);
        size = QSize(2, 3);
        // Output (0, 0) comes from (0, 1), the bottom-left pixel, as a clockwise turn requires.
        from = [](int x, int y) { return QPoint(y, 1 - x); };
        break;
    case 1:
        out = quarterTurn(input, false);
        size = QSize(2, 3);
        // Output (0, 0) comes from (2, 0), the top-right pixel.
        from = [](int x, int y) { return QPoint(2 - y, x); };
        break;
    case 2:
        out = flipImage(input, true);
        from = [](int x, int y) { return QPoint(2 - x, y); };
        break;
    case 3:
        out = flipImage(input, false);
        from = [](int x, int y) { return QPoint(x, 1 - y); };
        break;
    default:
        // The rectangle starts at column 1, hence the x + 1 in the mapping.
        out = cropImage(input, QRect(1, 0, 2, 2));
        size = QSize(2, 2);
        from = [](int x, int y) { return QPoint(x + 1, y); };
        break;
    }
    QCOMPARE(out.format(), QImage::Format_RGBA8888);
    QCOMPARE(out.size(), size);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QPoint f = from(x, y);
            COMPARE_PX(at(out, x, y), at(src, f.x(), f.y()));
        }
}

void TestTextureImageOps::resizeImageScales() {
    QImage flat = rgba(3, 2);
    // One colour throughout: wherever the scaling samples, it must return that colour, give or
    // take a rounding step.
    flat.fill(QColor(30, 160, 90, 200));
    const QImage big = resizeImage(flat, 7, 5);
    QCOMPARE(big.size(), QSize(7, 5)); // aspect ignored
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            const Px p = at(big, x, y);
            QVERIFY(std::abs(p[0] - 30) <= 1 && std::abs(p[1] - 160) <= 1 && std::abs(p[2] - 90) <= 1 &&
                    std::abs(p[3] - 200) <= 1);
        }
    QImage halves = rgba(2, 1);
    put(halves, 0, 0, {0, 0, 0, 255});
    put(halves, 1, 0, {255, 255, 255, 255});
    const QImage wide = resizeImage(halves, 8, 1);
    QCOMPARE(wide.size(), QSize(8, 1));
    QVERIFY(at(wide, 0, 0)[0] < 40 && at(wide, 7, 0)[0] > 215);
    // Each source pixel spreads over four columns. Without smoothing, columns 0 and 3 would be
    // equal, and so would 4 and 7.
    QVERIFY(at(wide, 3, 0)[0] > at(wide, 0, 0)[0] && at(wide, 4, 0)[0] < at(wide, 7, 0)[0]); // smooth
}

void TestTextureImageOps::opaqueBounds_data() {
    QTest::addColumn<QList<QPoint>>("visible");
    QTest::addColumn<QRect>("expected");
    // These corners make a rectangle of width and height 0, the empty result that callers can test
    // for with isEmpty.
    QTest::newRow("none") << QList<QPoint>{} << QRect(QPoint(0, 0), QPoint(-1, -1));
    QTest::newRow("one pixel") << QList<QPoint>{QPoint(3, 2)} << QRect(3, 2, 1, 1);
    // Made from two corner points, both included: columns 1 to 5 and rows 1 to 4, although neither
    // corner itself is visible.
    QTest::newRow("two pixels") << QList<QPoint>{QPoint(5, 1), QPoint(1, 4)}
                                << QRect(QPoint(1, 1), QPoint(5, 4));
    QTest::newRow("corners") << QList<QPoint>{QPoint(0, 0), QPoint(6, 5)} << QRect(0, 0, 7, 6);
}

void TestTextureImageOps::opaqueBounds() {
    QFETCH(QList<QPoint>, visible);
    QFETCH(QRect, expected);
    QImage image = rgba(7, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x)
            put(image, x, y, {200, 200, 200, 0}); // colour without alpha counts for nothing
    // Alpha 1, the lowest value above zero, is already enough to count as visible, even with black
    // as the colour.
    for (const QPoint p : visible)
        put(image, p.x(), p.y(), {0, 0, 0, 1});
    const QRect r = vesk::opaqueBounds(image);
    QCOMPARE(r, expected);
    QCOMPARE(r.isEmpty(), visible.isEmpty());
}

void TestTextureImageOps::flattenForTextureKeepsAlpha() {
    Document doc(6, 4, 64, 0, CanvasShape::Rectangle);
    // A new document already has a layer at index 0 to paint on.
    Layer& layer = *doc.layers->layerAt(0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) // the last column stays unpainted
            layer.pixels->setPixel(x, y, Colour{1.0f, 0.0f, 0.0f, 128.0f / 255.0f});
    const QImage image = flattenForTexture(doc);
    QCOMPARE(image.size(), QSize(6, 4));
    QCOMPARE(image.format(), QImage::Format_RGBA8888);
    const Px painted = at(image, 2, 3);
    // The colour must stay full red at half alpha. If the layers were flattened onto a paper
    // colour, alpha would be 255 and the red would be mixed.
    QVERIFY2(std::abs(painted[3] - 128) <= 1 && painted[0] >= 254 && painted[1] <= 1 && painted[2] <= 1,
             qPrintable(describe(painted)));
    COMPARE_PX(at(image, 5, 1), (Px{0, 0, 0, 0})); // no paper beneath
}

void TestTextureImageOps::flattenForTextureWithoutCanvas() {
    // One side of zero is enough to give a null image, even if the other is not.
    for (const QSize size : {QSize(0, 0), QSize(0, 5), QSize(5, 0)}) {
        Document doc(size.width(), size.height(), 64, 0, CanvasShape::Rectangle);
        QVERIFY(flattenForTexture(doc).isNull());
    }
}

// QImage works without a GUI application, so the test can run where there is no display. The moc
// output is included below because the class with Q_OBJECT is declared in a source file.
QTEST_GUILESS_MAIN(TestTextureImageOps)
#include "test_texture_image_ops.moc"
