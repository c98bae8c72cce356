/*
 * Exports small documents as PNG and JPEG and checks the files by reading them back, with Qt and
 * in several tests also with ImageMagick. A test builds a document, paints straight into a layer's
 * pixels, exports into a temporary folder of its own and compares sizes, colours and alpha. A
 * temporary settings store surrounds every test, since the colour behind a round JPEG comes from a
 * setting. Failing exports are covered too: they must return false and leave an earlier file as it
 * was.
 */
#include "settings/app_settings.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "io/file_size_limit.h"
#include "io/image_exporter.h"
#include "support/test_settings.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace vesk;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Paints the full w x h rectangle, including the corners that lie outside a round canvas, so what
// those corners show in a file is the exporter's doing.
void fillLayer(Layer& layer, int w, int h, Colour c) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            layer.pixels->setPixel(x, y, c);
}

// ImageMagick's width, height and alpha range of an exported file: a reader other than Qt's.
QString magickSays(const QString& path) {
    QProcess p;
    // The format prints width, height and file type, as in "100 100 PNG". The type is found from
    // the content, so a file with the wrong encoding behind its name is noticed.
    p.start("identify", {"-format", "%w %h %m", path});
    // Waits up to 60 seconds. If the program cannot be started, the output stays empty and the
    // caller's comparison fails.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

class TestImageExporter : public QObject {
    Q_OBJECT

private slots:
    // The store has to exist before a test body reaches AppSettings::instance(). QtTest calls
    // cleanup() after a failed test as well, so the store is released either way.
    void init() { store_ = std::make_unique<test::ScopedSettingsStore>(); }
    void cleanup() { store_.reset(); }

    void roundCanvasPng();
    void emptyLayerPng();
    void jpegMatte_data();
    void jpegMatte();
    void layersAsPng();
    void failedExportKeepsTheEarlierFile();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

void TestImageExporter::roundCanvasPng() {
    Document doc(100, 100, 64, 0, CanvasShape::Round);
    fillLayer(*doc.layers->layerAt(0), 100, 100, Colour{0.0f, 0.5f, 1.0f, 1.0f});
    QTemporaryDir dir;
    const QString path = dir.filePath("round.png");
    QVERIFY(ImageExporter::exportPng(doc, path.toStdString(), true));
    const QImage image = QImage(path).convertToFormat(QImage::Format_RGBA8888);
    QCOMPARE(image.size(), QSize(100, 100));
    // All four channels must be 0, so the blue paint has to be gone from the corners and not
    // merely hidden by a zero alpha.
    for (QPoint corner : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 99), QPoint(99, 99)})
        QCOMPARE(image.pixelColor(corner), QColor(0, 0, 0, 0));
    QCOMPARE(image.pixelColor(50, 50).alpha(), 255);
    // The edge band: every alpha is n * 255 / 16 for n sub-samples inside, and a pixel with
    // half of them inside gets 127.
    bool half = false;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const int a = image.pixelColor(x, y).alpha();
            bool onStep = false;
            // The division drops the remainder: n = 4 gives 63, n = 8 gives 127 and n = 16 gives
            // 255.
            for (int n = 0; n <= 16; ++n)
                onStep = onStep || a == n * 255 / 16;
            QVERIFY2(onStep, qPrintable(QStringLiteral("alpha %1 at %2,%3").arg(a).arg(x).arg(y)));
            half = half || a == 127;
        }
    // A hard edge would have only 0 and 255, which are both valid steps, so the loop alone would
    // let it pass. A pixel at 127 proves that the edge is smoothed.
    QVERIFY(half);
    QCOMPARE(magickSays(path), QStringLiteral("100 100 PNG"));
}

// One document with an unpainted layer is exported twice. Only the last argument differs: true
// leaves the canvas clear, false puts the background colour beneath it.
void TestImageExporter::emptyLayerPng() {
    Document doc(20, 10, 16, 0, CanvasShape::Rectangle);
    doc.backgroundColour = Colour{1.0f, 0.5f, 0.0f, 1.0f};
    QTemporaryDir dir;
    const QString clear = dir.filePath("clear.png"), paper = dir.filePath("paper.png");
    QVERIFY(ImageExporter::exportPng(doc, clear.toStdString(), true));
    QVERIFY(ImageExporter::exportPng(doc, paper.toStdString(), false));
    const QImage a = QImage(clear).convertToFormat(QImage::Format_RGBA8888);
    const QImage b = QImage(paper).convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            QCOMPARE(a.pixelColor(x, y).alpha(), 0);
            // Green 0.5 is 127.5 in bytes and has to come out rounded up to 128.
            QCOMPARE(b.pixelColor(x, y), QColor(255, 128, 0, 255));
        }
}

void TestImageExporter::jpegMatte_data() {
    QTest::addColumn<int>("fillMode");
    QTest::addColumn<QColor>("corner");
    QTest::newRow("white") << 1 << QColor(255, 255, 255);
    QTest::newRow("canvas colour") << 2 << QColor(40, 120, 200);
}

// JPEG has no alpha channel, so the area outside the circle needs a colour: white in mode 1, the
// document's background in mode 2.
void TestImageExporter::jpegMatte() {
    QFETCH(int, fillMode);
    QFETCH(QColor, corner);
    AppSettings::instance().setRoundCanvasFillMode(fillMode);
    Document doc(64, 64, 64, 0, CanvasShape::Round);
    doc.backgroundColour = Colour{40 / 255.0f, 120 / 255.0f, 200 / 255.0f, 1.0f};
    // Black differs from both corner colours, so the corner pixel shows the fill and the centre
    // pixel the paint.
    fillLayer(*doc.layers->layerAt(0), 64, 64, Colour{0.0f, 0.0f, 0.0f, 1.0f});
    QTemporaryDir dir;
    const QString path = dir.filePath("round.jpg");
    QVERIFY(ImageExporter::exportJpeg(doc, path.toStdString(), 95));
    const QImage image(path);
    QVERIFY(!image.isNull());
    const QColor got = image.pixelColor(0, 0);
    // JPEG is lossy even at quality 95, hence the margin of 6 per channel: an expected 200 passes
    // from 194 to 206.
    QVERIFY2(std::abs(got.red() - corner.red()) <= 6 && std::abs(got.green() - corner.green()) <= 6 &&
                 std::abs(got.blue() - corner.blue()) <= 6,
             qPrintable(got.name()));
    QVERIFY(image.pixelColor(32, 32).lightness() < 20);
    QCOMPARE(magickSays(path), QStringLiteral("64 64 JPEG"));
}

// The given path serves as a pattern: "picture.png" becomes "picture", a two-digit layer index and
// the layer's name. The slash in "A/B" turns into "_", as it would otherwise name a folder.
void TestImageExporter::layersAsPng() {
    Document doc(8, 8, 16, 0, CanvasShape::Rectangle);
    LayerStack& s = *doc.layers;
    s.layerAt(0)->name = "Background";
    fillLayer(*s.layerAt(0), 8, 8, Colour{1.0f, 0.0f, 0.0f, 1.0f});
    LayerPtr ab = s.addLayer("A/B");
    ab->opacity = 0.25f; // not applied: the file holds the raw pixels
    ab->pixels->setPixel(2, 3, Colour{0.0f, 1.0f, 0.0f, 1.0f});
    QTemporaryDir dir;
    QVERIFY(ImageExporter::exportLayers(doc, dir.filePath("picture.png").toStdString()));
    QStringList files = QDir(dir.path()).entryList(QDir::Files);
    files.sort();
    // The whole folder is listed, so an additional picture.png would fail the comparison.
    QCOMPARE(files, (QStringList{"picture_00_Background.png", "picture_01_A_B.png"}));
    const QImage top = QImage(dir.filePath("picture_01_A_B.png")).convertToFormat(QImage::Format_RGBA8888);
    // With the layer's opacity of 0.25 applied, the alpha would be about 64 instead of 255.
    QCOMPARE(top.pixelColor(2, 3), QColor(0, 255, 0, 255));
    QCOMPARE(top.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(magickSays(dir.filePath("picture_00_Background.png")), QStringLiteral("8 8 PNG"));
    // A folder that cannot be written fails the export.
    QVERIFY(!ImageExporter::exportLayers(doc, dir.filePath("missing/picture.png").toStdString()));
}

void TestImageExporter::failedExportKeepsTheEarlierFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.png");
    Document small(4, 4, 16, 0, CanvasShape::Rectangle);
    QVERIFY(ImageExporter::exportPng(small, path.toStdString(), false));
    const QByteArray before = readAll(path);
    // A painting of noise, far larger than the file-size limit below.
    const auto big = iotest::noisePainting(1024, 3);
    // Starts as true, so the check below also fails if the export was not run at all.
    bool exported = true;
    QVERIFY(iotest::underFileSizeLimit(
        256 * 1024, [&] { exported = ImageExporter::exportPng(*big, path.toStdString(), true); }));
    QVERIFY(!exported);
    QCOMPARE(readAll(path), before);
    // The listing shows that the failed export left no temporary file next to the old one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.png"});
}

// The guiless main creates no GUI application, so the test runs without a display; QImage does not
// need one.
QTEST_GUILESS_MAIN(TestImageExporter)
#include "test_image_exporter.moc"
