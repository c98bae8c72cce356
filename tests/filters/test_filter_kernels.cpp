#include "brush/texture_asset.h"
#include "filter_test_images.h"
#include "filters/blur_filter.h"
#include "filters/gaussian_blur.h"
#include "filters/high_pass_filter.h"
#include "filters/limited_palette_filter.h"
#include "filters/median_filter.h"
#include "filters/mosaic_filter.h"
#include "filters/sharpen_filter.h"
#include "filters/sobel_filter.h"
#include "filters/textured_blur_filter.h"

#include <QScopeGuard>
#include <QtTest>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

using namespace vesk;
using namespace vesk::filtertest;

namespace {

using Plane = std::vector<std::array<double, 4>>;

// The blur summed directly in double: up to the sampled limit the Gaussian's taps to
// ceil(3 sigma) (exp(-i^2 / 2 sigma^2), over their sum), above it the three boxes, each
// summed over its whole window.
QImage referenceBlur(const QImage& src, float sigma) {
    const int w = src.width(), h = src.height();
    Plane a(size_t(w * h)), b(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = src.constScanLine(y) + 4 * x;
            const double alpha = p[3] / 255.0;
            a[size_t(y * w + x)] = {p[0] / 255.0 * alpha, p[1] / 255.0 * alpha, p[2] / 255.0 * alpha, alpha};
        }
    if (sigma <= blurdetail::kSampledSigmaLimit) {
        const int r = int(std::ceil(3.0 * sigma));
        std::vector<double> k(size_t(2 * r + 1));
        double total = 0.0;
        for (int i = -r; i <= r; ++i)
            total += k[size_t(i + r)] = std::exp(-double(i * i) / (2.0 * double(sigma) * double(sigma)));
        for (int pass = 0; pass < 2; ++pass) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    std::array<double, 4> sum{};
                    for (int i = -r; i <= r; ++i) {
                        const int xx = pass == 0 ? std::clamp(x + i, 0, w - 1) : x;
                        const int yy = pass == 1 ? std::clamp(y + i, 0, h - 1) : y;
                        for (int c = 0; c < 4; ++c)
                            sum[size_t(c)] += a[size_t(yy * w + xx)][size_t(c)] * k[size_t(i + r)] / total;
                    }
                    b[size_t(y * w + x)] = sum;
                }
            std::swap(a, b);
        }
    }
    for (int width : blurdetail::boxWidths(sigma)) {
        const int r = (width - 1) / 2;
        if (r <= 0 || sigma <= blurdetail::kSampledSigmaLimit)
            continue;
        for (int pass = 0; pass < 2; ++pass) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    std::array<double, 4> sum{};
                    for (int i = -r; i <= r; ++i) {
                        const int xx = pass == 0 ? std::clamp(x + i, 0, w - 1) : x;
                        const int yy = pass == 1 ? std::clamp(y + i, 0, h - 1) : y;
                        for (int c = 0; c < 4; ++c)
                            sum[size_t(c)] += a[size_t(yy * w + xx)][size_t(c)];
                    }
                    for (int c = 0; c < 4; ++c)
                        b[size_t(y * w + x)][size_t(c)] = sum[size_t(c)] / (2 * r + 1);
                }
            std::swap(a, b);
        }
    }
    QImage out(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto& v = a[size_t(y * w + x)];
            uint8_t* p = out.scanLine(y) + 4 * x;
            for (int c = 0; c < 3; ++c)
                p[c] = v[3] > 0.0001 ? uint8_t(std::clamp(v[size_t(c)] / v[3] * 255.0, 0.0, 255.0)) : 0;
            p[3] = uint8_t(std::clamp(v[3] * 255.0, 0.0, 255.0));
        }
    return out;
}

std::shared_ptr<TextureAsset> greyTexture(int w, int h, const std::function<uint8_t(int, int)>& grey) {
    auto t = std::make_shared<TextureAsset>();
    t->width = w;
    t->height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t->greyPixels.push_back(grey(x, y));
    return t;
}

std::unique_ptr<Filter> makeFilter(const QString& id, std::initializer_list<std::pair<int, float>> values) {
    for (const FilterEntry& entry : kernelFilterRegistry())
        if (entry.id == id) {
            std::unique_ptr<Filter> filter = entry.create();
            for (const auto& [index, value] : values)
                filter->setParameter(index, value);
            return filter;
        }
    return nullptr;
}

} // namespace

class TestFilterKernels : public QObject {
    Q_OBJECT

private slots:
    void boxWidths_data() {
        QTest::addColumn<float>("sigma");
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("0.5") << 0.5f << QList<int>{1, 1, 1};
        QTest::newRow("0.6") << 0.6f << QList<int>{1, 1, 3};
        QTest::newRow("2.5") << 2.5f << QList<int>{5, 5, 5};
        QTest::newRow("8") << 8.0f << QList<int>{15, 15, 17};
    }

    void boxWidths() {
        QFETCH(float, sigma);
        QFETCH(QList<int>, widths);
        const std::array<int, 3> got = blurdetail::boxWidths(sigma);
        QCOMPARE((QList<int>{got[0], got[1], got[2]}), widths);
    }

    void blurBelowHalfCopies_data() {
        QTest::addColumn<float>("radius");
        QTest::newRow("0") << 0.0f;
        QTest::newRow("0.4") << 0.4f;
    }

    void blurBelowHalfCopies() {
        QFETCH(float, radius);
        const QImage src = randomImage(30, 20, 1, 1);
        QCOMPARE(maxDifference(run(*makeFilter("blur", {{0, radius}}), src), src), 0);
        // At 0.5 the Gaussian begins: a light blur (its neighbours weigh 0.11), which leaves a
        // flat colour as it was, within the premultiplied round trip's level.
        const QImage half = run(*makeFilter("blur", {{0, 0.5f}}), src);
        QVERIFY(maxDifference(half, src) > 8);
        const QImage flat = flatImage(30, 20, 200, 90, 17, 180);
        QVERIFY(maxDifference(run(*makeFilter("blur", {{0, 0.5f}}), flat), flat) <= 1);
    }

    // Random images against the direct sums, within the truncation of the write-back.
    void blurMatchesDirectSums_data() {
        QTest::addColumn<float>("sigma");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::newRow("0.6") << 0.6f << 31 << 17;
        QTest::newRow("2.5") << 2.5f << 40 << 33;
        QTest::newRow("6, the widest sampled kernel") << 6.0f << 45 << 41;
        QTest::newRow("6.5, the boxes") << 6.5f << 45 << 41;
        QTest::newRow("8, narrower than the box") << 8.0f << 9 << 140;
        QTest::newRow("one pixel wide") << 3.0f << 1 << 50;
        QTest::newRow("one pixel high") << 3.0f << 50 << 1;
    }

    void blurMatchesDirectSums() {
        QFETCH(float, sigma);
        QFETCH(int, w);
        QFETCH(int, h);
        for (int run_ = 0; run_ < diffRuns(2); ++run_) {
            const QImage src = randomImage(w, h, uint32_t(100 + run_), 40);
            QImage out(src.size(), QImage::Format_RGBA8888);
            gaussianBlurImage(src, out, sigma);
            QString where;
            QVERIFY2(maxDifference(out, referenceBlur(src, sigma), &where) <= 1, qPrintable(where));
        }
    }

    // The alpha is truncated, not rounded: one opaque pixel in a row spreads by the sampled
    // weights exp(-i^2 / 4.5) / 3.7592, and 255 times them is 67.8, 54.3, 27.9, 9.2 and 1.9
    // (rounding would give 68, 54, 28, 9, 2).
    void blurTruncatesAlpha() {
        QImage src = flatImage(9, 1, 0, 0, 0, 0);
        uint8_t* spot = src.scanLine(0) + 4 * 4;
        spot[0] = 200, spot[1] = 60, spot[2] = 10, spot[3] = 255;
        QImage out(src.size(), QImage::Format_RGBA8888);
        gaussianBlurImage(src, out, 1.5f);
        QList<int> alpha;
        for (int x = 0; x < 9; ++x)
            alpha << out.constScanLine(0)[4 * x + 3];
        QCOMPARE(alpha, (QList<int>{1, 9, 27, 54, 67, 54, 27, 9, 1}));
    }

    void blurKeepsColourOutOfTransparency() {
        QImage src = flatImage(41, 41, 0, 0, 0, 0);
        uint8_t* centre = src.scanLine(20) + 4 * 20;
        centre[0] = 200, centre[1] = 60, centre[2] = 10, centre[3] = 255;
        // A stray colour under zero alpha must not tint anything either.
        uint8_t* stray = src.scanLine(5) + 4 * 5;
        stray[0] = 255, stray[1] = 255, stray[2] = 255;
        const QImage out = run(*makeFilter("blur", {{0, 3.0f}}), src);
        for (int y = 0; y < 41; ++y)
            for (int x = 0; x < 41; ++x) {
                // Wherever any colour arrives it is the spot's (also under an alpha that
                // rounds to 0); the white under zero alpha shows nowhere.
                const uint8_t* p = out.constScanLine(y) + 4 * x;
                if (p[0] + p[1] + p[2] != 0)
                    QVERIFY(std::abs(p[0] - 200) <= 1 && std::abs(p[1] - 60) <= 1 &&
                            std::abs(p[2] - 10) <= 1);
            }
        QCOMPARE(out.constScanLine(5)[4 * 5], uint8_t(0));
        QVERIFY(out.constScanLine(20)[4 * 20 + 3] < 255);
        QVERIFY(out.constScanLine(20)[4 * 23 + 3] > 0);
    }

    // A flat colour stays exactly as it was under every kernel: a flat area of a painting must
    // not turn a level darker or more transparent for being blurred.
    void blurKeepsFlatColour_data() {
        QTest::addColumn<float>("sigma");
        for (float sigma : {0.5f, 1.5f, 2.0f, 3.7f, 5.0f, 6.0f, 6.5f, 12.0f})
            QTest::addRow("%.1f", double(sigma)) << sigma;
    }

    void blurKeepsFlatColour() {
        QFETCH(float, sigma);
        int failures = 0;
        QString first;
        for (int a = 1; a < 256; a += 2)
            for (int c = 0; c < 256; c += 5) {
                const QImage flat =
                    flatImage(40, 3, uint8_t(c), uint8_t(255 - c), uint8_t((c * 7) & 255), uint8_t(a));
                QImage out;
                gaussianBlurImage(flat, out, sigma);
                QString where;
                if (maxDifference(out, flat, &where) != 0 && failures++ == 0)
                    first = QStringLiteral("colour %1 alpha %2: %3").arg(c).arg(a).arg(where);
            }
        QVERIFY2(failures == 0,
                 qPrintable(QStringLiteral("%1 flat images changed, first %2").arg(failures).arg(first)));
    }

    void blurOfEmptyImageLeavesDestination() {
        QImage dst = flatImage(3, 3, 1, 2, 3, 4);
        gaussianBlurImage(QImage(), dst, 4.0f);
        QCOMPARE(dst.size(), QSize(3, 3));
        QCOMPARE(dst.constScanLine(0)[0], uint8_t(1));
    }

    void sharpenAndHighPass() {
        const QImage src = randomImage(37, 29, 9);
        // Amount 0 gives the source colours exactly, with the source alpha.
        QCOMPARE(maxDifference(run(*makeFilter("sharpen", {{0, 0.0f}, {1, 3.0f}}), src), src), 0);
        // A radius below 0.5 makes the blurred copy exact: sharpen keeps the source, high pass
        // is mid grey everywhere.
        QCOMPARE(maxDifference(run(*makeFilter("sharpen", {{0, 2.0f}, {1, 0.3f}}), src), src), 0);
        const QImage grey = run(*makeFilter("highpass", {{0, 0.3f}}), src);
        for (int y = 0; y < src.height(); ++y)
            for (int x = 0; x < src.width(); ++x) {
                const uint8_t* p = grey.constScanLine(y) + 4 * x;
                QCOMPARE(int(p[0]), 128);
                QCOMPARE(int(p[2]), 128);
                QCOMPARE(p[3], src.constScanLine(y)[4 * x + 3]);
            }
        // High pass of a flat colour is mid grey with the source alpha.
        const QImage flat = run(*makeFilter("highpass", {{0, 5.0f}}), flatImage(20, 20, 10, 200, 90, 77));
        QCOMPARE(maxDifference(flat, flatImage(20, 20, 128, 128, 128, 77)), 0);
        // Sharpen pushes away from the blur: its own formula over an opaque blurred copy.
        const QImage opaque = randomImage(25, 25, 4, 255);
        QImage blurred(opaque.size(), QImage::Format_RGBA8888);
        gaussianBlurImage(opaque, blurred, 1.5f);
        const QImage sharp = run(*makeFilter("sharpen", {{0, 1.5f}, {1, 1.5f}}), opaque);
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 25; ++x)
                for (int c = 0; c < 3; ++c) {
                    const float s = opaque.constScanLine(y)[4 * x + c];
                    const float b = blurred.constScanLine(y)[4 * x + c];
                    const int expected = int(std::clamp(s + (s - b) * 1.5f, 0.0f, 255.0f));
                    QCOMPARE(int(sharp.constScanLine(y)[4 * x + c]), expected);
                }
    }

    void sobelAgainstDirectConvolution() {
        const QImage src = randomImage(23, 19, 12);
        const float amount = 0.6f;
        const QImage out = run(*makeFilter("sobel", {{0, amount}}), src);
        const int w = src.width(), h = src.height();
        auto luma = [&](int x, int y) {
            const uint8_t* p = src.constScanLine(std::clamp(y, 0, h - 1)) + 4 * std::clamp(x, 0, w - 1);
            return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
        };
        const int kx[3][3] = {{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}};
        const int ky[3][3] = {{-1, -2, -1}, {0, 0, 0}, {1, 2, 1}};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double gx = 0, gy = 0;
                for (int j = 0; j < 3; ++j)
                    for (int i = 0; i < 3; ++i) {
                        gx += kx[j][i] * luma(x + i - 1, y + j - 1);
                        gy += ky[j][i] * luma(x + i - 1, y + j - 1);
                    }
                const double edge = std::clamp(std::sqrt(gx * gx + gy * gy), 0.0, 255.0);
                const uint8_t* s = src.constScanLine(y) + 4 * x;
                const uint8_t* o = out.constScanLine(y) + 4 * x;
                for (int c = 0; c < 3; ++c) {
                    const double expected = std::clamp(s[c] * (1 - amount) + amount * edge, 0.0, 255.0);
                    QVERIFY2(std::abs(o[c] - expected) < 1.01, qPrintable(QString("%1,%2").arg(x).arg(y)));
                }
                QCOMPARE(o[3], s[3]);
            }
        // Too narrow for the kernel: a copy.
        const QImage narrow = randomImage(2, 100, 3);
        QCOMPARE(maxDifference(run(*makeFilter("sobel", {}), narrow), narrow), 0);
    }

    void medianAgainstSorting_data() {
        QTest::addColumn<int>("radius");
        QTest::addColumn<float>("roundness");
        QTest::addColumn<int>("threshold");
        for (int r = 1; r <= 5; ++r)
            for (float q : {0.0f, 0.5f, 1.0f})
                for (int t : {0, 24, 255})
                    QTest::addRow("r%d q%.1f t%d", r, double(q), t) << r << q << t;
    }

    void medianAgainstSorting() {
        QFETCH(int, radius);
        QFETCH(float, roundness);
        QFETCH(int, threshold);
        const QImage src = randomImage(21, 17, uint32_t(radius * 31 + threshold));
        const QImage out =
            run(*makeFilter("median", {{0, float(radius)}, {1, roundness}, {2, float(threshold)}}), src);
        const int w = src.width(), h = src.height();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c) {
                    std::vector<int> window;
                    for (int dy = -radius; dy <= radius; ++dy) {
                        const int d =
                            int(std::floor(std::sqrt(double(std::max(radius * radius - dy * dy, 0)))));
                        const int hw =
                            std::clamp(int(std::lround((d - radius) * roundness + radius)), 0, radius);
                        for (int dx = -hw; dx <= hw; ++dx)
                            window.push_back(src.constScanLine(
                                std::clamp(y + dy, 0, h - 1))[4 * std::clamp(x + dx, 0, w - 1) + c]);
                    }
                    std::sort(window.begin(), window.end());
                    const int median = window[window.size() / 2];
                    const int own = src.constScanLine(y)[4 * x + c];
                    const int expected = threshold <= 0 || std::abs(median - own) > threshold ? median : own;
                    QCOMPARE(int(out.constScanLine(y)[4 * x + c]), expected);
                }
        if (threshold == 255)
            QCOMPARE(maxDifference(out, src), 0);
    }

    // The blur against its plain roads, byte for byte: odd sizes, images narrower or shorter
    // than the kernels, flat, transparent and opaque images, sigmas whose boxes are one pixel
    // wide, small, and wider than the image, and the widest sampled kernel.
    void blurMatchesReference_data() {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<float>("sigma");
        struct Input {
            const char* name;
            QImage image;
        };
        const Input inputs[] = {
            {"random 203x141", randomImage(203, 141, 11)},
            {"random 601x97", randomImage(601, 97, 16)},
            {"random 1x37", randomImage(1, 37, 12)},
            {"random 45x1", randomImage(45, 1, 13)},
            {"random 6x5", randomImage(6, 5, 14)},
            {"painted 257x130", paintedImage(257, 130)},
            {"transparent 70x33", flatImage(70, 33, 0, 0, 0, 0)},
            {"opaque random 131x67", randomImage(131, 67, 15, 255)},
            {"random 8200x9, rows cut into strips", randomImage(8200, 9, 17)},
        };
        for (const Input& in : inputs)
            for (float sigma : {0.5f, 0.8f, 1.5f, 2.0f, 3.0f, 5.0f, 6.0f, 6.5f, 10.0f, 40.0f})
                QTest::addRow("%s sigma %.1f", in.name, double(sigma)) << in.image << sigma;
    }

    // Each road on its own against the plain road of its kernel: the box roads at every sigma
    // (the streamed one on images shorter than its rings, narrower than a box, one row or one
    // column high, and in stripes narrower than the boxes' reach), the sampled one, in bands
    // and strips of a few pixels too (so that their margins cross several neighbours and the
    // image's edges), and the road the blur picks by itself.
    void blurMatchesReference() {
        QFETCH(QImage, image);
        QFETCH(float, sigma);
        QImage boxes;
        blurdetail::gaussianBlurReference(image, boxes, sigma);
        const bool sampledRoad = blurdetail::takesSampledRoad(sigma);
        // The sampled road on its own a little past its limit too, where its radius outgrows
        // the unrolled kernels.
        const bool checkSampled = sigma <= 10.0f;
        QImage sampled;
        if (checkSampled)
            blurdetail::sampledGaussianReference(image, sampled, sigma);
        const struct {
            const char* name;
            std::function<void(const QImage&, QImage&)> blur;
            bool sampled;
        } roads[] = {
            {"chosen", [&](const QImage& in, QImage& out) { gaussianBlurImage(in, out, sigma); },
             sampledRoad},
            {"banded", [&](const QImage& in, QImage& out) { blurdetail::gaussianBlurBanded(in, out, sigma); },
             false},
            {"streamed",
             [&](const QImage& in, QImage& out) { blurdetail::gaussianBlurStreamed(in, out, sigma); }, false},
            {"streamed in 7 stripes",
             [&](const QImage& in, QImage& out) { blurdetail::gaussianBlurStriped(in, out, sigma, 7); },
             false},
            {"streamed in stripes of 3 columns",
             [&](const QImage& in, QImage& out) {
                 blurdetail::gaussianBlurStriped(in, out, sigma, std::max(1, in.width() / 3));
             },
             false},
            {"sampled",
             [&](const QImage& in, QImage& out) { blurdetail::gaussianBlurSampled(in, out, sigma); }, true},
            {"sampled in bands of 5 and strips of 7",
             [&](const QImage& in, QImage& out) { blurdetail::gaussianBlurSampled(in, out, sigma, 5, 7); },
             true},
        };
        const bool hadAvx2 = blurdetail::setVectorRoadForTests(true);
        const auto restore = qScopeGuard([hadAvx2] { blurdetail::setVectorRoadForTests(hadAvx2); });
        for (bool avx2 : {true, false}) {
            blurdetail::setVectorRoadForTests(avx2);
            for (const auto& road : roads) {
                if (road.sampled && !checkSampled)
                    continue;
                QImage out;
                road.blur(image, out);
                QString where;
                QVERIFY2(maxDifference(out, road.sampled ? sampled : boxes, &where) == 0,
                         qPrintable(QString::fromLatin1(road.name) + (avx2 ? " avx2: " : " sse2: ") + where));
            }
        }
    }

    // The constant-time square road against the sliding-histogram road on the same window:
    // random, flat, transparent and opaque images, strips of a few columns and of the usual
    // width, images narrower or shorter than the window, odd sizes, with and without the
    // threshold.
    void squareMedianMatchesWindowMedian_data() {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<int>("radius");
        QTest::addColumn<int>("threshold");
        QTest::addColumn<int>("strip");
        struct Input {
            const char* name;
            QImage image;
        };
        const Input inputs[] = {
            {"random 401x67", randomImage(401, 67, 5)},
            {"random 1x40", randomImage(1, 40, 6)},
            {"random 37x1", randomImage(37, 1, 7)},
            {"painted 203x131", paintedImage(203, 131)},
            {"transparent 65x33", flatImage(65, 33, 0, 0, 0, 0)},
            {"opaque flat 65x33", flatImage(65, 33, 200, 100, 7, 255)},
            {"opaque random 130x70", randomImage(130, 70, 8, 255)},
        };
        for (const Input& in : inputs)
            for (int r : {1, 2, 5, 15, 50})
                for (int strip : {7, 192})
                    for (int t : {0, 24})
                        QTest::addRow("%s r%d strip %d t%d", in.name, r, strip, t)
                            << in.image << r << t << strip;
    }

    void squareMedianMatchesWindowMedian() {
        QFETCH(QImage, image);
        QFETCH(int, radius);
        QFETCH(int, threshold);
        QFETCH(int, strip);
        QImage square(image.size(), image.format());
        QImage window(image.size(), image.format());
        square.fill(0x5A);
        window.fill(0xA5);
        mediandetail::squareMedian(image, square, radius, threshold, strip);
        mediandetail::windowMedian(image, window, std::vector<int>(size_t(2 * radius + 1), radius),
                                   threshold);
        QString where;
        QVERIFY2(maxDifference(square, window, &where) == 0, qPrintable(where));
    }

    // The window shapes: at radius 2 a disc of half-widths 0, 1, 2, 1, 0 (13 pixels, rank 6)
    // at roundness 1, the 5 x 5 square (rank 12) at 0. On a ramp of 25 distinct values the
    // rank picks the value, and edge rows and columns repeat.
    void medianWindowShape() {
        QImage ramp(5, 5, QImage::Format_RGBA8888);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) {
                uint8_t* p = ramp.scanLine(y) + 4 * x;
                p[0] = uint8_t(10 * (y * 5 + x));
                p[1] = p[2] = 0;
                p[3] = 255;
            }
        const QImage disc = run(*makeFilter("median", {{0, 2.0f}, {1, 1.0f}}), ramp);
        const QImage square = run(*makeFilter("median", {{0, 2.0f}, {1, 0.0f}}), ramp);
        // Disc at (2, 1): 20 | 10 20 30 | 50 60 70 80 90 | 110 120 130 | 170 -> 70.
        QCOMPARE(int(disc.constScanLine(1)[4 * 2]), 70);
        // Disc at (0, 0): 0 | 0 0 10 | 0 0 0 10 20 | 50 50 60 | 100 -> 10.
        QCOMPARE(int(disc.constScanLine(0)[0]), 10);
        // Square at (0, 0): rows 0 0 0 1 2 by columns 0 0 0 1 2 -> nine 0s, three 10s, 20 at 12.
        QCOMPARE(int(square.constScanLine(0)[0]), 20);
    }

    void mosaicAgainstCellAverages_data() {
        QTest::addColumn<float>("cell");
        QTest::addColumn<float>("ox");
        QTest::addColumn<float>("oy");
        QTest::newRow("16 at 0") << 16.0f << 0.0f << 0.0f;
        QTest::newRow("16 offset 8") << 16.0f << 8.0f << 0.0f;
        QTest::newRow("16 offset 16.5") << 16.0f << 16.5f << 16.5f;
        QTest::newRow("16 offset -16.5") << 16.0f << -16.5f << -16.5f;
        QTest::newRow("7.9 offset 3, -2") << 7.9f << 3.0f << -2.0f;
        QTest::newRow("cell larger than image") << 300.0f << 10.0f << 10.0f;
    }

    void mosaicAgainstCellAverages() {
        QFETCH(float, cell);
        QFETCH(float, ox);
        QFETCH(float, oy);
        QImage src = randomImage(61, 45, 17);
        // Half the cells' pixels fully transparent, to weigh the colours by alpha.
        for (int y = 0; y < src.height(); ++y)
            for (int x = 0; x < src.width(); x += 2)
                src.scanLine(y)[4 * x + 3] = 0;
        const QImage out = run(*makeFilter("mosaic", {{0, cell}, {1, ox}, {2, oy}}), src);
        const int n = int(cell);
        const long rx = std::lround(ox), ry = std::lround(oy);
        auto cellOf = [n](long p, long o) { return long(std::floor(double(p - o) / n)); };
        const int w = src.width(), h = src.height();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const long cx = cellOf(x, rx), cy = cellOf(y, ry);
                double sa = 0, sr = 0, sg = 0, sb = 0;
                int count = 0;
                for (int yy = 0; yy < h; ++yy)
                    for (int xx = 0; xx < w; ++xx) {
                        if (cellOf(xx, rx) != cx || cellOf(yy, ry) != cy)
                            continue;
                        const uint8_t* p = src.constScanLine(yy) + 4 * xx;
                        const double a = p[3] / 255.0;
                        sa += a, sr += p[0] * a, sg += p[1] * a, sb += p[2] * a;
                        ++count;
                    }
                const double mean = sa / count;
                const uint8_t* o = out.constScanLine(y) + 4 * x;
                QCOMPARE(int(o[3]), int(std::clamp(mean * 255.0, 0.0, 255.0)));
                if (mean > 0.0001) {
                    QCOMPARE(int(o[0]), int(sr / sa));
                    QCOMPARE(int(o[1]), int(sg / sa));
                    QCOMPARE(int(o[2]), int(sb / sa));
                }
            }
    }

    void mosaicEdgeCases() {
        const QImage src = randomImage(40, 40, 2);
        QCOMPARE(maxDifference(run(*makeFilter("mosaic", {{0, 1.9f}}), src), src), 0);
        // With offset 8 the first cell column covers x 0..7 only.
        const QImage shifted = run(*makeFilter("mosaic", {{0, 16.0f}, {1, 8.0f}}), src);
        const uint8_t* row = shifted.constScanLine(0);
        QCOMPARE(std::memcmp(row, row + 4 * 7, 4), 0);
        QVERIFY(std::memcmp(row + 4 * 7, row + 4 * 8, 4) != 0);
        QCOMPARE(std::memcmp(row + 4 * 8, row + 4 * 23, 4), 0);
        QVERIFY(std::memcmp(row + 4 * 23, row + 4 * 24, 4) != 0);
        // A cell entirely on transparent pixels is (0, 0, 0, 0) whatever colour hid there.
        const QImage clear = run(*makeFilter("mosaic", {{0, 8.0f}}), flatImage(16, 16, 90, 80, 70, 0));
        QCOMPARE(maxDifference(clear, flatImage(16, 16, 0, 0, 0, 0)), 0);
    }

    void texturedBlurWithoutTextureIsGaussianBlur() {
        const QImage src = randomImage(50, 40, 8);
        TexturedBlurFilter textured;
        textured.setParameter(0, 5.0f);
        const QImage expected = run(*makeFilter("blur", {{0, 5.0f}}), src);
        QCOMPARE(maxDifference(run(textured, src), expected), 0);
        // A texture without pixels is no texture.
        textured.setTexture(std::make_shared<TextureAsset>(), "textures/gone.vtex");
        QCOMPARE(maxDifference(run(textured, src), expected), 0);
        // With a texture and a radius below 0.5: a copy.
        textured.setTexture(greyTexture(4, 4, [](int x, int) { return uint8_t(x * 60); }), {});
        textured.setParameter(0, 0.4f);
        QCOMPARE(maxDifference(run(textured, src), src), 0);
    }

    // Contrast 1 turns the texture into a hard mask: sharp under dark texels, the full radius
    // under bright ones.
    void texturedBlurHardMask() {
        const QImage src = randomImage(64, 48, 21, 255);
        TexturedBlurFilter textured;
        textured.setParameter(0, 6.0f);
        textured.setParameter(6, 1.0f);
        // Texture scale 1 on a 64 x 48 texture: one texel per pixel. Left half dark, right bright.
        textured.setTexture(greyTexture(64, 48, [](int x, int) { return uint8_t(x < 32 ? 40 : 220); }), {});
        const QImage out = run(textured, src);
        const QImage full = run(*makeFilter("blur", {{0, 6.0f}}), src);
        for (int y = 0; y < 48; ++y) {
            const uint8_t* o = out.constScanLine(y);
            // Away from the seams (the bilinear sample mixes neighbours there).
            QCOMPARE(std::memcmp(o + 4 * 2, src.constScanLine(y) + 4 * 2, 4 * 28), 0);
            QCOMPARE(std::memcmp(o + 4 * 34, full.constScanLine(y) + 4 * 34, 4 * 28), 0);
        }
        // A tiny scale lays tiles of one pixel: still a valid weight map.
        textured.setParameter(1, 0.01f);
        QCOMPARE(run(textured, src).size(), src.size());
    }

    // Every distinct colour is mapped exactly once, whatever the number of pixels carrying it.
    void paletteMapsEachColourOnce_data() {
        QTest::addColumn<int>("colours");
        QTest::newRow("one colour") << 1;
        QTest::newRow("63") << 63;
        QTest::newRow("64") << 64;
        QTest::newRow("65") << 65;
        QTest::newRow("5000") << 5000;
    }

    void paletteMapsEachColourOnce() {
        QFETCH(int, colours);
        QImage src(200, 150, QImage::Format_RGBA8888);
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) {
                const int k = (y * 200 + x) % colours;
                uint8_t* p = src.scanLine(y) + 4 * x;
                p[0] = uint8_t(k), p[1] = uint8_t(k >> 8), p[2] = uint8_t(k * 7), p[3] = uint8_t(x);
            }
        std::mutex mutex;
        std::multiset<uint32_t> seen;
        QImage out(src.size(), QImage::Format_RGBA8888);
        mapDistinctColours(src, out, [&](uint32_t key) {
            std::lock_guard<std::mutex> lock(mutex);
            seen.insert(key);
            return key ^ 0x00FFFFFFu;
        });
        QCOMPARE(int(seen.size()), colours);
        QCOMPARE(int(std::set<uint32_t>(seen.begin(), seen.end()).size()), colours);
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) {
                const uint8_t* s = src.constScanLine(y) + 4 * x;
                const uint8_t* o = out.constScanLine(y) + 4 * x;
                QCOMPARE(int(o[0]), 255 - s[0]);
                QCOMPARE(int(o[2]), 255 - s[2]);
                QCOMPARE(o[3], s[3]); // alpha is the source's, also where it is 0
            }
    }

    void paletteBitDepthAndGrey() {
        const QImage src = randomImage(64, 64, 31);
        // 8 bits on every channel: unchanged.
        auto bits = makeFilter("limitedpal", {{2, 0.0f}, {3, 8.0f}, {4, 8.0f}, {5, 8.0f}});
        QCOMPARE(maxDifference(run(*bits, src), src), 0);
        // 1 bit: 0 below the top bucket, 255 in it.
        bits = makeFilter("limitedpal", {{2, 0.0f}, {3, 1.0f}, {4, 1.0f}, {5, 1.0f}});
        const QImage one = run(*bits, src);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64 * 4; ++x)
                QCOMPARE(int(one.constScanLine(y)[x]), x % 4 == 3
                                                           ? int(src.constScanLine(y)[x])
                                                           : (src.constScanLine(y)[x] >= 128 ? 255 : 0));
        // Greyscale at 8 bits: a grey pixel stays exactly as it is, a coloured one takes its luma.
        auto grey = makeFilter("limitedpal", {{2, 2.0f}, {6, 8.0f}});
        QImage mixed = flatImage(2, 1, 77, 77, 77, 200);
        uint8_t* c = mixed.scanLine(0) + 4;
        c[0] = 200, c[1] = 100, c[2] = 50;
        const QImage g = run(*grey, mixed);
        QCOMPARE(int(g.constScanLine(0)[0]), 77);
        QCOMPARE(int(g.constScanLine(0)[2]), 77);
        const float luma = 0.2126f * (200 / 255.0f) + 0.7152f * (100 / 255.0f) + 0.0722f * (50 / 255.0f);
        QCOMPARE(int(g.constScanLine(0)[4]), int(std::lround(luma * 255.0f)));
        // Reducing an already reduced grey image changes nothing.
        auto fourLevels = makeFilter("limitedpal", {{2, 2.0f}, {6, 2.0f}});
        const QImage once = run(*fourLevels, src);
        QCOMPARE(maxDifference(run(*fourLevels, once), once), 0);
    }

    // In palette mode the match rule alone picks nearest or convert; bits play no part.
    void paletteModeUsesTheRule() {
        const QImage src = randomImage(40, 40, 41);
        LimitedPaletteFilter nearest;
        LimitedPaletteFilter converted;
        converted.setParameter(0, 1.0f);
        nearest.setParameter(3, 1.0f);
        const QImage a = run(nearest, src);
        const QImage b = run(converted, src);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const uint8_t* s = src.constScanLine(y) + 4 * x;
                const Colour c{s[0] / 255.0f, s[1] / 255.0f, s[2] / 255.0f, 1.0f};
                const Colour n = nearest.palette().nearest(c);
                const Colour v = converted.palette().convert(c);
                const uint8_t* pa = a.constScanLine(y) + 4 * x;
                const uint8_t* pb = b.constScanLine(y) + 4 * x;
                QCOMPARE(int(pa[0]), int(std::lround(n.r * 255.0f)));
                QCOMPARE(int(pa[1]), int(std::lround(n.g * 255.0f)));
                QCOMPARE(int(pb[2]), int(std::lround(v.b * 255.0f)));
            }
        // The enabled and show flags carry nothing into the result.
        QCOMPARE(maxDifference(run(LimitedPaletteFilter(), src), a), 0);
    }

    // With no room left for a worker's stack, the threads that did start (here only the
    // caller) do all the work: the filter neither throws nor leaves rows unwritten. Runs in a
    // child process whose address space is capped just above what it already maps.
    void workersThatCannotStartAreCovered() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitiser reserves more address space than the cap allows");
#elif defined(__SANITIZE_THREAD__)
        QSKIP("the thread sanitiser cannot start threads in a child forked from a threaded process");
#else
        if (parallel::hardwareThreads() < 2)
            QSKIP("one hardware thread: nothing would be started");
        const QImage src = randomImage(64, 400, 77);
        std::unique_ptr<Filter> filter = makeFilter("blur", {{0, 4.0f}});
        const QImage expected = run(*filter, src);
        QImage out(src.size(), QImage::Format_RGBA8888);
        out.fill(0);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            long pages = 0;
            if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(statm, "%ld", &pages) != 1)
                    pages = 0;
                std::fclose(statm);
            }
            const rlim_t cap = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (6u << 20);
            const rlimit limit{cap, cap};
            if (pages <= 0 || setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(3);
            // Stacks freed in the parent are cached and would be reused: keep them busy with
            // parked threads until no further thread can start.
            std::mutex mutex;
            std::condition_variable wake;
            bool release = false;
            std::vector<std::thread> parked;
            bool full = false;
            for (int i = 0; i < 256 && !full; ++i) {
                try {
                    parked.emplace_back([&] {
                        std::unique_lock<std::mutex> lock(mutex);
                        wake.wait(lock, [&] { return release; });
                    });
                } catch (const std::system_error&) {
                    full = true;
                }
            }
            if (!full)
                _exit(4);
            try {
                filter->applyCpu(src, out);
            } catch (...) {
                _exit(2);
            }
            const bool same = maxDifference(out, expected) == 0;
            {
                std::lock_guard<std::mutex> lock(mutex);
                release = true;
            }
            wake.notify_all();
            for (std::thread& t : parked)
                t.join();
            _exit(same ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
#endif
    }

    // Each filter gives the same bytes on one thread and on all, around the row count where
    // the work starts to fan out.
    void sameOnOneAndAllThreads_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("rows");
        for (const char* id :
             {"blur", "sharpen", "sobel", "highpass", "mosaic", "median", "texblur", "limitedpal"})
            for (int rows : {127, 128, 129, 1000})
                QTest::addRow("%s %d", id, rows) << QString(id) << rows;
    }

    void sameOnOneAndAllThreads() {
        QFETCH(QString, id);
        QFETCH(int, rows);
        std::unique_ptr<Filter> filter = makeFilter(id, {});
        if (id == "mosaic")
            filter->setParameter(0, 3.0f); // cell rows above 128 for the taller images
        if (id == "texblur")
            filter->setTexture(
                greyTexture(13, 11, [](int x, int y) { return uint8_t((x * 37 + y * 91) & 0xFF); }), {});
        for (int run_ = 0; run_ < diffRuns(1); ++run_) {
            const QImage src = randomImage(rows == 1000 ? 150 : 37, rows, uint32_t(rows * 7 + run_));
            QString where;
            QVERIFY2(maxDifference(runSerial(*filter, src), run(*filter, src), &where) == 0,
                     qPrintable(where));
        }
    }
};

QTEST_MAIN(TestFilterKernels)
#include "test_filter_kernels.moc"
