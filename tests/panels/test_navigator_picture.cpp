// The navigator's picture as the window feeds it: the thumbnail's size for a canvas of any
// shape, its point-sampled pixels over the paper, the composition of each view mode with and
// without heat, the soft-light blend against its formula, and the zoom and rotation read-outs.
#include "document/heat_map.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "support/test_settings.h"
#include "ui/mainwindow/main_window.h"
#include "ui/panels/navigator_images.h"
#include "ui/panels/navigator_panel.h"
#include "ui/panels/navigator_thumbnail.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace vesk;

namespace {

// Cycling is the way used here to reach a mode, so the panel goes through each mode in between. A
// number the cycle never reaches would loop for ever; the rows below use 0 to 5.
void setMode(NavigatorPanel& panel, int mode) {
    while (panel.viewMode() != mode)
        panel.cycleViewMode();
}

QImage filled(int w, int h, QRgb c) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

// The soft-light blend as written down, for one channel.
int expectedSoftLight(int base, int overlay, int alpha) {
    // All three values are taken to 0..1 first. Base 180 under an opaque overlay of 40 gives b =
    // 0.706 and s = 0.157, so soft = 0.706 - 0.686 * 0.706 * 0.294 = 0.563, which comes back as
    // 144.
    const double b = base / 255.0, s = overlay / 255.0, a = alpha / 255.0;
    double soft;
    if (s <= 0.5) {
        soft = b - (1 - 2 * s) * b * (1 - b);
    } else {
        // The cubic and the root meet at b = 0.25, where both give 0.5, so the blend has no step
        // there.
        const double d = b <= 0.25 ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
        soft = b + (2 * s - 1) * (d - b);
    }
    // Alpha moves the result from the base towards the blended value, and adding 0.5 before the
    // cut rounds to the nearest level. With alpha 0 a base of 77 becomes 77.5 and is cut back to
    // 77.
    return int(std::clamp(b + (soft - b) * a, 0.0, 1.0) * 255 + 0.5);
}

} // namespace

// QtTest runs initTestCase first, then the tests in the order of their declaration. A slot whose
// name ends in _data is not a test itself: it fills the table from which the slot of the same name
// is run once per row.
class TestNavigatorPicture : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void thumbnailSize_data();
    void thumbnailSize();
    void thumbnailSamplesTheComposite();
    void viewModes_data();
    void viewModes();
    void softLight_data();
    void softLight();
    void readOuts_data();
    void readOuts();

private:
    // Held by the test object, so the store made in initTestCase is still there for the panels the
    // later slots build.
    std::unique_ptr<test::ScopedSettingsStore> settings_;
};

void TestNavigatorPicture::initTestCase() {
    settings_ = std::make_unique<test::ScopedSettingsStore>();
}

// The longer side is brought down to 256 and the other follows: 4096 x 1024 is divided by 16 to
// give 256 x 64. For the strip, 10 * 256 / 10000 is 0.256, which would leave no rows, so one is
// kept. A canvas already within 256 is not enlarged.
void TestNavigatorPicture::thumbnailSize_data() {
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<QSize>("thumbnail");
    QTest::newRow("small, unscaled") << QSize(100, 50) << QSize(100, 50);
    QTest::newRow("wide") << QSize(4096, 1024) << QSize(256, 64);
    QTest::newRow("a strip keeps one row") << QSize(10000, 10) << QSize(256, 1);
    QTest::newRow("tall") << QSize(300, 1200) << QSize(64, 256);
}

void TestNavigatorPicture::thumbnailSize() {
    QFETCH(QSize, canvas);
    QFETCH(QSize, thumbnail);
    LayerStack stack(canvas.width(), canvas.height(), 64, 0);
    stack.addLayer("Layer 1");
    // Called on the class, so no main window has to be built. The layer is left unpainted because
    // just the size and format are compared.
    const QImage image = MainWindow::navigatorThumbnailImage(stack, Colour{1.0f, 1.0f, 1.0f, 1.0f});
    QCOMPARE(image.size(), thumbnail);
    QCOMPARE(image.format(), QImage::Format_RGB32);
}

void TestNavigatorPicture::thumbnailSamplesTheComposite() {
    // 512 x 256 at half size: thumbnail pixel (x, y) reads canvas (2x, 2y).
    LayerStack stack(512, 256, 64, 0);
    const LayerPtr layer = stack.addLayer("Layer 1");
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            layer->pixels->setPixel(x, y, Colour{1.0f, 0.0f, 0.0f, 1.0f});
    // A half-covering pixel over the paper, and a paper colour past 1 that is clamped.
    layer->pixels->setPixel(300, 100, Colour{0.0f, 0.0f, 1.0f, 0.5f});
    // The paper's channels come out as 0.2 * 255 = 51 and 0.4 * 255 = 102, while 1.5 has to stop
    // at 255.
    const QImage image = MainWindow::navigatorThumbnailImage(stack, Colour{0.2f, 0.4f, 1.5f, 1.0f});
    QCOMPARE(image.size(), QSize(256, 128));
    QCOMPARE(image.pixel(10, 10), qRgb(255, 0, 0));
    // Column 127 reads canvas column 254, still red, and column 128 reads 256, the first one of
    // bare paper. The two checks together pin the edge of the painted half.
    QCOMPARE(image.pixel(127, 127), qRgb(255, 0, 0));
    QCOMPARE(image.pixel(128, 10), qRgb(51, 102, 255));
    // Thumbnail (150, 50) reads exactly canvas (300, 100). Half of the paper's 51 leaves red near
    // 25, green falls from 102 to 51 and blue stays full. Averaging the 2 x 2 block would dilute
    // the single painted pixel and leave red near 45, outside the tolerance.
    const QRgb half = image.pixel(150, 50);
    QVERIFY2(qAbs(qRed(half) - 25) <= 2 && qAbs(qGreen(half) - 51) <= 2 && qBlue(half) >= 250,
             qPrintable(QString::number(half, 16)));
}

void TestNavigatorPicture::viewModes_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<bool>("heat");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<int>("layout");
    QTest::addColumn<QRgb>("probe"); // the colour at the probe point
    QTest::addColumn<QPoint>("at");
    const QRgb paint = qRgb(200, 40, 40);
    // Weighted luminance, rounded: 42.52 + 28.61 + 2.89 = 74.02, so the expected grey is 74.
    const int grey = int(0.2126 * 200 + 0.7152 * 40 + 0.0722 * 40 + 0.5);
    QTest::newRow("painting") << 0 << QSize(80, 40) << false << QSize(80, 40) << 0 << paint << QPoint(5, 5);
    QTest::newRow("grey") << 1 << QSize(80, 40) << false << QSize(80, 40) << 0 << qRgb(grey, grey, grey)
                          << QPoint(5, 5);
    QTest::newRow("heat without any heat")
        << 2 << QSize(80, 40) << false << QSize(80, 40) << 0 << qRgb(32, 32, 36) << QPoint(5, 5);
    QTest::newRow("heat over painting without heat is the painting")
        << 3 << QSize(80, 40) << false << QSize(80, 40) << 0 << paint << QPoint(5, 5);
    QTest::newRow("heat over grey without heat is the grey")
        << 4 << QSize(80, 40) << false << QSize(80, 40) << 0 << qRgb(grey, grey, grey) << QPoint(5, 5);
    // Layout 0 is a single picture, 1 is side by side and 2 is stacked. Two halves of 40 rows with
    // a gap of 2 make 82, so rows 40 and 41 are the gap and the second half starts at row 42; the
    // probe at row 60 lies inside it.
    QTest::newRow("split, wide canvas: stacked, the plain panel below")
        << 5 << QSize(80, 40) << false << QSize(80, 82) << 2 << qRgb(32, 32, 36) << QPoint(5, 60);
    QTest::newRow("split, the gap") << 5 << QSize(80, 40) << false << QSize(80, 82) << 2 << qRgb(40, 40, 40)
                                    << QPoint(5, 41);
    // A square canvas goes side by side like a tall one; the stacked layout is for a canvas wider
    // than it is high.
    QTest::newRow("split, square canvas: side by side")
        << 5 << QSize(40, 40) << false << QSize(82, 40) << 1 << qRgb(32, 32, 36) << QPoint(60, 5);
    QTest::newRow("split, tall canvas: side by side")
        << 5 << QSize(40, 80) << false << QSize(82, 80) << 1 << paint << QPoint(5, 5);
    // In this row the probe is the colour that must not be found: the test turns its comparison
    // round when heat is set.
    QTest::newRow("heat over painting, with heat, changes it")
        << 3 << QSize(80, 40) << true << QSize(80, 40) << 0 << paint << QPoint(5, 5);
}

void TestNavigatorPicture::viewModes() {
    QFETCH(int, mode);
    QFETCH(QSize, canvas);
    QFETCH(bool, heat);
    QFETCH(QSize, shown);
    QFETCH(int, layout);
    QFETCH(QRgb, probe);
    QFETCH(QPoint, at);
    NavigatorPanel panel;
    setMode(panel, mode);
    // The spy is attached after the mode is set, so nothing emitted while cycling can enter the
    // count of one picture below.
    QSignalSpy pictures(&panel, &NavigatorPanel::thumbnailShown);
    HeatMap map;
    if (heat) {
        // The map gets the canvas's size before it is stamped, and the dab is placed at (5, 5),
        // the point the heat row probes. Without heat the map stays as constructed.
        map.reset(canvas.width(), canvas.height());
        map.stampDab(5.0f, 5.0f, 8.0f, 40.0f, false);
    }
    panel.setCanvasInfo(canvas.width(), canvas.height(), true);
    panel.setThumbnail(filled(canvas.width(), canvas.height(), qRgb(200, 40, 40)), map);
    QCOMPARE(pictures.count(), 1);
    // The conversion gives each pixel full alpha, so comparing whole QRgb values with those from
    // qRgb is exact.
    const QImage image = panel.thumbnail()->image().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), shown);
    QCOMPARE(panel.pictureLayout(), layout);
    // A single picture reports a default QSize, which is invalid rather than 0 x 0. In a split
    // each half keeps the full canvas size.
    QCOMPARE(panel.pictureHalf(), layout == 0 ? QSize() : canvas);
    if (heat)
        QVERIFY(image.pixel(at) != probe);
    else
        QCOMPARE(image.pixel(at), probe);
}

void TestNavigatorPicture::softLight_data() {
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("overlay");
    QTest::addColumn<int>("alpha");
    QTest::newRow("dark overlay, opaque") << 180 << 40 << 255;
    QTest::newRow("light overlay on a dark base (the cubic part)") << 40 << 220 << 255;
    QTest::newRow("light overlay on a light base (the root part)") << 150 << 230 << 255;
    QTest::newRow("half alpha") << 120 << 250 << 128;
    QTest::newRow("transparent overlay leaves the base") << 77 << 255 << 0;
    // 128 / 255 is just above one half, so this takes the light branch with a factor of 0.004. The
    // base of 90 becomes 90.24 and rounds back to 90. That holds for red; green gets an overlay of
    // 64 and does darken.
    QTest::newRow("middle grey overlay does nothing") << 90 << 128 << 255;
}

void TestNavigatorPicture::softLight() {
    QFETCH(int, base);
    QFETCH(int, overlay);
    QFETCH(int, alpha);
    QImage over(2, 2, QImage::Format_ARGB32);
    // Each channel has an overlay of its own, so one pixel tests three values and would show
    // swapped channels: 40 gives 40, 20 and 215, which covers both branches of the formula. The
    // format is not premultiplied, so these values stay as written at half alpha.
    over.fill(qRgba(overlay, overlay / 2, 255 - overlay, alpha));
    const QImage out = softLightOverlay(filled(2, 2, qRgb(base, base, base)), over);
    QCOMPARE(out.format(), QImage::Format_RGB32);
    const QRgb c = out.pixel(1, 1);
    QCOMPARE(qRed(c), expectedSoftLight(base, overlay, alpha));
    QCOMPARE(qGreen(c), expectedSoftLight(base, overlay / 2, alpha));
    QCOMPARE(qBlue(c), expectedSoftLight(base, 255 - overlay, alpha));
    QCOMPARE(qAlpha(c), 255);
    // Without an overlay, the base as it is.
    QCOMPARE(softLightOverlay(filled(2, 2, qRgb(base, 1, 2)), QImage()).pixel(0, 0), qRgb(base, 1, 2));
}

void TestNavigatorPicture::readOuts_data() {
    QTest::addColumn<float>("zoom");
    QTest::addColumn<float>("rotation");
    QTest::addColumn<int>("slider");
    QTest::addColumn<QString>("zoomText");
    QTest::addColumn<QString>("rotationText");
    QTest::newRow("the least zoom") << 0.01f << 0.0f << 0 << QStringLiteral("1%") << QStringLiteral("0°");
    QTest::newRow("the most zoom") << 64.0f << 45.0f << 1000 << QStringLiteral("6400%")
                                   << QStringLiteral("45°");
    // The slider's position fits a logarithmic scale from 0.01 to 64: ln(100) / ln(6400) is
    // 0.5255, or 525 of 1000. A negative angle is shown as its positive equal, so -90 reads 270.
    QTest::newRow("one to one") << 1.0f << -90.0f << 525 << QStringLiteral("100%") << QStringLiteral("270°");
    // 359.6 rounds to 360, which must read as 0. The slider value comes from the panel's own
    // conversion, so this row checks that the two agree, not the number itself.
    QTest::newRow("almost a full turn") << 0.5f << 359.6f << NavigatorPanel::sliderValueForZoom(0.5f)
                                        << QStringLiteral("50%") << QStringLiteral("0°");
    // The slider stops at its end while the label still tells the true zoom.
    QTest::newRow("past the range") << 200.0f << 720.0f << 1000 << QStringLiteral("20000%")
                                    << QStringLiteral("0°");
}

void TestNavigatorPicture::readOuts() {
    QFETCH(float, zoom);
    QFETCH(float, rotation);
    QFETCH(int, slider);
    QFETCH(QString, zoomText);
    QFETCH(QString, rotationText);
    NavigatorPanel panel;
    QSignalSpy zoomAsked(&panel, &NavigatorPanel::zoomChanged);
    panel.setViewState(10.0f, 20.0f, 300.0f, 200.0f, zoom, rotation);
    QCOMPARE(panel.zoomSlider()->value(), slider);
    QCOMPARE(panel.zoomLabel()->text(), zoomText);
    QCOMPARE(panel.rotationLabel()->text(), rotationText);
    // The zoom is kept as given even past the slider's range: 200 stays 200 with the slider at
    // 1000.
    QCOMPARE(panel.zoom(), zoom);
    // Showing the view's zoom asks for no zoom.
    QCOMPARE(zoomAsked.count(), 0);
}

QTEST_MAIN(TestNavigatorPicture)
#include "test_navigator_picture.moc"
