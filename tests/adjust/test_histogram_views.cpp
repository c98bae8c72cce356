// The histogram road from pixels to bars: the counts and the sample the adjustment dialog takes
// from its source, the bars drawChannelHistogram paints through a real QPainter (read back
// column by column), and the before/after strip grabbed as a widget.
#include "ui/adjust/before_after_histogram.h"
#include "ui/adjust/channel_histogram.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <numeric>
#include <tuple>

using namespace vesk;

Q_DECLARE_METATYPE(vesk::ChannelHistogram)

using Bars = QMap<int, int>; // column -> bar height

namespace {

// (array, level, count): array 0 red, 1 green, 2 blue, 3 luma.
ChannelHistogram histogramOf(std::initializer_list<std::tuple<int, int, uint32_t>> bins, uint32_t peak) {
    ChannelHistogram h;
    for (const auto& [array, level, count] : bins) {
        auto& a = array == 0 ? h.red : array == 1 ? h.green : array == 2 ? h.blue : h.luma;
        a[size_t(level)] = count;
    }
    h.peak = peak;
    return h;
}

uint32_t total(const std::array<uint32_t, 256>& a) {
    return std::accumulate(a.begin(), a.end(), 0u);
}

// Per column, the height of the run of non-background pixels that stands on the bottom row;
// -1 for a column that also has such pixels above its run (a bar must be one solid block).
Bars barsOf(const QImage& image, QRgb background) {
    Bars bars;
    for (int x = 0; x < image.width(); ++x) {
        int run = 0;
        while (run < image.height() && image.pixel(x, image.height() - 1 - run) != background)
            ++run;
        bool stray = false;
        for (int y = 0; y < image.height() - run; ++y)
            stray = stray || image.pixel(x, y) != background;
        if (stray)
            bars[x] = -1;
        else if (run > 0)
            bars[x] = run;
    }
    return bars;
}

bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor& c) {
    return QStringLiteral("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

const QRgb kBlack = qRgb(0, 0, 0);

} // namespace

class TestHistogramViews : public QObject {
    Q_OBJECT

private slots:
    void countsWholePixelsAndIgnoresAlpha();
    void lumaLevel_data();
    void lumaLevel();
    void peakSpansAllFourArrays();
    void sampleTakesEveryNthPixel_data();
    void sampleTakesEveryNthPixel();
    void drawsBars_data();
    void drawsBars();
    void singleChannelDrawsInTheCurrentComposition_data();
    void singleChannelDrawsInTheCurrentComposition();
    void allChannelsAddUpAndCompositionIsRestored();
    void strip();
};

void TestHistogramViews::countsWholePixelsAndIgnoresAlpha() {
    // A grey pixel, a fully transparent one, then three bytes of a pixel that never ends.
    const uint8_t bytes[] = {128, 128, 128, 255, 10, 20, 30, 0, 200, 200, 200};
    const ChannelHistogram h = computeChannelHistograms(bytes, sizeof bytes);
    QCOMPARE(total(h.red), 2u);
    QCOMPARE(total(h.luma), 2u);
    QCOMPARE(h.red[128], 1u);
    QCOMPARE(h.red[10], 1u);
    QCOMPARE(h.green[20], 1u);
    QCOMPARE(h.blue[30], 1u);
    QCOMPARE(h.luma[128], 1u);
    QCOMPARE(h.red[200], 0u);
    QCOMPARE(h.peak, 1u);

    const ChannelHistogram seven = computeChannelHistograms(bytes, 7);
    QCOMPARE(total(seven.red), 1u);

    const ChannelHistogram empty = computeChannelHistograms(bytes, 3);
    QCOMPARE(total(empty.red) + total(empty.luma), 0u);
    QCOMPARE(empty.peak, 1u);
}

void TestHistogramViews::lumaLevel_data() {
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("g");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("level");
    QTest::newRow("pure red: 76.2") << 255 << 0 << 0 << 76;
    QTest::newRow("pure green: 149.7 rounds up") << 0 << 255 << 0 << 150;
    QTest::newRow("pure blue: 29.1") << 0 << 0 << 255 << 29;
    QTest::newRow("white stays at the top") << 255 << 255 << 255 << 255;
    QTest::newRow("black") << 0 << 0 << 0 << 0;
}

void TestHistogramViews::lumaLevel() {
    QFETCH(int, r);
    QFETCH(int, g);
    QFETCH(int, b);
    QFETCH(int, level);
    const uint8_t px[] = {uint8_t(r), uint8_t(g), uint8_t(b), 255};
    const ChannelHistogram h = computeChannelHistograms(px, 4);
    QCOMPARE(h.luma[size_t(level)], 1u);
    QCOMPARE(total(h.luma), 1u);
}

void TestHistogramViews::peakSpansAllFourArrays() {
    // Every red, green and blue level differs, but both pixels have luma 76.
    const uint8_t bytes[] = {255, 0, 1, 255, 0, 129, 3, 255};
    const ChannelHistogram h = computeChannelHistograms(bytes, sizeof bytes);
    QCOMPARE(h.luma[76], 2u);
    QCOMPARE(h.peak, 2u);
}

void TestHistogramViews::sampleTakesEveryNthPixel_data() {
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("sampleBytes");
    QTest::newRow("fewer than 4 bytes: empty") << 3 << 1 << 0;
    QTest::newRow("7 bytes: one pixel") << 7 << 1 << 4;
    QTest::newRow("just under 2,000,000 bytes: every pixel") << 1999999 << 1 << 1999996;
    QTest::newRow("2,000,000 bytes: every 2nd pixel") << 2000000 << 2 << 1000000;
    QTest::newRow("1400 x 1000: every 5th pixel") << 1400 * 1000 * 4 << 5 << 1120000;
}

void TestHistogramViews::sampleTakesEveryNthPixel() {
    QFETCH(int, bytes);
    QFETCH(int, step);
    QFETCH(int, sampleBytes);
    // Each pixel carries its own index, so the sample shows which pixels it took.
    std::vector<uint8_t> source(static_cast<size_t>(bytes));
    for (size_t i = 0; i < source.size(); ++i) {
        const size_t pixel = i / 4;
        source[i] = i % 4 == 3 ? uint8_t(0x5a) : uint8_t(pixel >> (8 * (i % 4)));
    }
    const std::vector<uint8_t> sample = buildHistogramSample(source.data(), source.size());
    QCOMPARE(int(sample.size()), sampleBytes);
    for (size_t k = 0; k < sample.size() / 4; ++k) {
        const size_t from = k * size_t(step) * 4;
        if (!std::equal(sample.begin() + ptrdiff_t(k * 4), sample.begin() + ptrdiff_t(k * 4 + 4),
                        source.begin() + ptrdiff_t(from)))
            QFAIL(qPrintable(
                QStringLiteral("sample pixel %1 is not source pixel %2").arg(k).arg(k * size_t(step))));
    }
}

void TestHistogramViews::drawsBars_data() {
    QTest::addColumn<ChannelHistogram>("histogram");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("channel");
    QTest::addColumn<Bars>("bars"); // column -> height; every other column empty

    // Over a peak of 99, a count of 99 is the full 100 pixels and 9 half of it (ln 10 / ln 100).
    const ChannelHistogram rgb = histogramOf({{0, 10, 99}, {1, 20, 99}, {2, 30, 9}}, 99);
    QTest::newRow("all zero draws nothing") << ChannelHistogram() << 256 << -1 << Bars();
    QTest::newRow("a bin at the peak fills the height")
        << histogramOf({{0, 7, 50}}, 50) << 256 << 0 << Bars{{7, 100}};
    QTest::newRow("512 wide draws every bin twice")
        << histogramOf({{1, 3, 99}, {1, 4, 9}, {1, 255, 99}}, 99) << 512 << 1
        << Bars{{6, 100}, {7, 100}, {8, 50}, {9, 50}, {510, 100}, {511, 100}};
    // Column 0 covers bins 0-1, column 1 bins 2-4, column 3 bins 7-9, column 99 bins 253-255.
    QTest::newRow("100 wide shows the largest bin of each column")
        << histogramOf({{0, 2, 9}, {0, 3, 99}, {0, 4, 9}, {0, 9, 9}, {0, 255, 99}}, 99) << 100 << 0
        << Bars{{1, 100}, {3, 50}, {99, 100}};
    QTest::newRow("channel 0 draws red only") << rgb << 256 << 0 << Bars{{10, 100}};
    QTest::newRow("channel 1 draws green only") << rgb << 256 << 1 << Bars{{20, 100}};
    QTest::newRow("channel 2 draws blue only") << rgb << 256 << 2 << Bars{{30, 50}};
    QTest::newRow("channel -1 draws all three") << rgb << 256 << -1 << Bars{{10, 100}, {20, 100}, {30, 50}};
    QTest::newRow("any other channel draws all three")
        << rgb << 256 << 5 << Bars{{10, 100}, {20, 100}, {30, 50}};
    QTest::newRow("luma is never drawn") << histogramOf({{3, 40, 99}}, 99) << 256 << -1 << Bars();
}

void TestHistogramViews::drawsBars() {
    QFETCH(ChannelHistogram, histogram);
    QFETCH(int, width);
    QFETCH(int, channel);
    QFETCH(Bars, bars);
    QImage image(width, 100, QImage::Format_RGB32);
    image.fill(kBlack);
    {
        QPainter p(&image);
        drawChannelHistogram(p, QRectF(0, 0, width, 100), histogram, false, channel);
    }
    QCOMPARE(barsOf(image, kBlack), bars);
}

void TestHistogramViews::singleChannelDrawsInTheCurrentComposition_data() {
    QTest::addColumn<bool>("faint");
    QTest::addColumn<QColor>("expected");
    // rgb(60, 210, 60) over rgb(100, 100, 100) at alpha 150, or 70 when faint, source over.
    QTest::newRow("full") << false << QColor(76, 165, 76);
    QTest::newRow("faint") << true << QColor(89, 130, 89);
}

void TestHistogramViews::singleChannelDrawsInTheCurrentComposition() {
    QFETCH(bool, faint);
    QFETCH(QColor, expected);
    const ChannelHistogram h = histogramOf({{0, 10, 99}, {1, 20, 99}, {2, 30, 99}}, 99);
    QImage image(256, 100, QImage::Format_RGB32);
    image.fill(qRgb(100, 100, 100));
    {
        QPainter p(&image);
        drawChannelHistogram(p, QRectF(0, 0, 256, 100), h, faint, 1);
    }
    const QColor got = image.pixelColor(20, 50);
    QVERIFY2(near(got, expected, 2), qPrintable(describe(got)));
    QCOMPARE(image.pixelColor(10, 50), QColor(100, 100, 100));
}

void TestHistogramViews::allChannelsAddUpAndCompositionIsRestored() {
    // Red and green bars of equal height in one column add up to yellow.
    const ChannelHistogram h = histogramOf({{0, 50, 99}, {1, 50, 99}, {0, 60, 99}}, 99);
    QImage image(256, 100, QImage::Format_RGB32);
    image.fill(kBlack);
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    drawChannelHistogram(p, QRectF(0, 0, 256, 100), h, false, -1);
    QCOMPARE(p.compositionMode(), QPainter::CompositionMode_DestinationOver);
    p.end();
    const QColor both = image.pixelColor(50, 50);
    QVERIFY2(std::abs(both.red() - both.green()) <= 2 && both.red() > both.blue() + 60 && both.red() > 150,
             qPrintable(describe(both)));
    const QColor redAlone = image.pixelColor(60, 50);
    QVERIFY2(near(redAlone, QColor(124, 35, 35), 2), qPrintable(describe(redAlone)));
}

void TestHistogramViews::strip() {
    BeforeAfterHistogram strip;
    strip.resize(300, 100);
    QCOMPARE(strip.minimumHeight(), 84);
    // Inner width 298: panes 146 wide at x = 1 and x = 153, the divider at x = 150; panes from y = 15
    // to 98. The red bin 128 at the peak is column 72 of a pane's 144-pixel inset: x = 74 and 226.
    const ChannelHistogram h = histogramOf({{0, 128, 10}}, 10);
    strip.setBefore(h);
    QImage image = strip.grab().toImage();
    for (int y = 15; y <= 98; ++y)
        for (int x = 153; x <= 298; ++x)
            if (image.pixelColor(x, y) != QColor(12, 12, 12))
                QFAIL(qPrintable(QStringLiteral("right pane not empty at %1, %2").arg(x).arg(y)));
    QVERIFY(image.pixelColor(74, 60).red() > 100);
    for (int y = 1; y <= 98; ++y)
        QCOMPARE(image.pixelColor(150, y), QColor(40, 40, 46));
    QCOMPARE(image.pixelColor(149, 60), QColor(18, 18, 18));
    QCOMPARE(image.pixelColor(151, 60), QColor(18, 18, 18));

    strip.setAfter(h);
    image = strip.grab().toImage();
    // The bar stands on the inset's bottom row (97) and reaches its top (16), no further.
    QVERIFY(image.pixelColor(226, 97).red() > 100);
    QVERIFY(image.pixelColor(226, 16).red() > 100);
    QCOMPARE(image.pixelColor(226, 15), QColor(12, 12, 12));
    QCOMPARE(image.pixelColor(226, 98), QColor(12, 12, 12));
    QCOMPARE(image.pixelColor(225, 60), QColor(12, 12, 12));
}

QTEST_MAIN(TestHistogramViews)
#include "test_histogram_views.moc"
