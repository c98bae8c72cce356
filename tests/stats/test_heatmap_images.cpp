/*
 * Checks how the cells of a heat map become a peak value, a height image, a coloured image and a
 * greyscale composite. Small maps built by grid() go straight into the conversion functions, with
 * no brush stroke involved, and formats, sizes and single pixels of the results are compared with
 * numbers worked out by hand. The image functions given an empty HeatMap{} directly must answer
 * with a null image, while a document without heat still gets its plain grey composite.
 */
#include "document/document.h"
#include "document/heat_map.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"

#include <QtTest>

using namespace vesk;

namespace {

// The caller must pass w * h cells, as the count is not checked here. painted is set by hand
// because no dab is stamped to do it.
HeatMap grid(int w, int h, std::vector<float> cells) {
    HeatMap m;
    m.width = w;
    m.height = h;
    m.cells.assign(cells.begin(), cells.end());
    m.painted = true;
    return m;
}

} // namespace

class TestHeatmapImages : public QObject {
    Q_OBJECT

private slots:
    void peak();
    void heightImage();
    void colourRamp_data();
    void colourRamp();
    void softLightComposite();
};

void TestHeatmapImages::peak() {
    std::vector<float> cells;
    for (int i = 1000; i >= 0; --i) // unsorted on purpose
        cells.push_back(float(i));
    // Sorted, the values 0 to 1000 stand at ranks 0 to 1000, so 0.995 of the last rank is 995.
    QCOMPARE(heatmapPeak(grid(1001, 1, cells), 0.995f), 995.0f);
    // A fraction above 1 gives the largest cell, 1000.
    QCOMPARE(heatmapPeak(grid(1001, 1, cells), 7.0f), 1000.0f);
    QCOMPARE(heatmapPeak(grid(3, 1, {0, 0, 0}), 0.995f), 0.0f);
}

void TestHeatmapImages::heightImage() {
    QVERIFY(heatmapToImage(HeatMap{}, 10, 10).isNull());
    const HeatMap m = grid(2, 1, {0.0f, 4.0f});
    QVERIFY(heatmapToImage(m, 0, 10).isNull());
    const QImage same = heatmapToImage(m, 2, 1);
    QCOMPARE(same.format(), QImage::Format_Grayscale16);
    QCOMPARE(reinterpret_cast<const quint16*>(same.constScanLine(0))[0], quint16(0));
    QCOMPARE(reinterpret_cast<const quint16*>(same.constScanLine(0))[1], quint16(65535));
    QCOMPARE(heatmapToImage(m, 40, 7).size(), QSize(40, 7));
}

void TestHeatmapImages::colourRamp_data() {
    QTest::addColumn<float>("value"); // of a peak of 1
    QTest::addColumn<QColor>("colour");
    QTest::newRow("nothing") << 0.0f << QColor(0, 0, 0, 0);
    QTest::newRow("a quarter, end of the first segment") << 0.25f << QColor(0, 140, 255, 216);
    // Half way along the first segment alpha is 180; from 0.25 it has the 216 that the peak also
    // has.
    QTest::newRow("weak heat fades") << 0.125f << QColor(10, 85, 187, 180);
    QTest::newRow("the peak") << 1.0f << QColor(255, 255, 255, 216);
}

void TestHeatmapImages::colourRamp() {
    QFETCH(float, value);
    QFETCH(QColor, colour);
    // Beside 1000 cells of 1 the peak at 0.995 is 1.
    std::vector<float> cells(1001, 1.0f);
    cells[0] = value;
    const QImage image = heatmap::colourise(grid(1001, 1, cells), 1001, 1);
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    QCOMPARE(image.pixelColor(0, 0), colour);
    QVERIFY(heatmap::colourise(HeatMap{}, 4, 4).isNull());
}

void TestHeatmapImages::softLightComposite() {
    Document doc(2, 1, 16, 0, CanvasShape::Rectangle);
    doc.backgroundColour = Colour{1.0f, 1.0f, 1.0f, 1.0f};
    // Pixel 1 stays unpainted, so the white background shows there.
    doc.layers->layerAt(0)->pixels->setPixel(0, 0, Colour{0.0f, 0.0f, 0.0f, 1.0f});
    // No heat: the luminance over white.
    doc.heatMap = HeatMap{};
    QImage grey = heatmap::renderGreyscaleComposite(doc);
    QCOMPARE(grey.pixelColor(0, 0), QColor(0, 0, 0));
    QCOMPARE(grey.pixelColor(1, 0), QColor(255, 255, 255));
    // Full heat on a mid grey: the white of the ramp's top, soft-lit over the tone drawn in
    // towards mid grey and half joined by its own colour, at alpha 216.
    QImage picture(1, 1, QImage::Format_RGBA8888);
    picture.fill(QColor(128, 128, 128));
    const QImage lit = heatmap::greyscaleSoftLight(grid(1, 1, {1.0f}), picture);
    const float e = (0.2126f * 128 + 0.7152f * 128 + 0.0722f * 128) / 255.0f;
    // For 128, e is about 0.502, base 0.501 and blend 0.854, which makes the expected grey 204.
    const float base = 0.3f + 0.4f * e;
    const float blend = 0.5f * (base + (std::sqrt(base) - base)) + 0.5f;
    const int expected = int((e + (blend - e) * 216.0f / 255.0f) * 255.0f + 0.5f);
    QCOMPARE(lit.pixelColor(0, 0), QColor(expected, expected, expected));
    QVERIFY(heatmap::greyscaleSoftLight(HeatMap{}, QImage()).isNull());
}

QTEST_GUILESS_MAIN(TestHeatmapImages)
#include "test_heatmap_images.moc"
