// The merged image of the PSDs we write, as other programs show it: python3-psd-tools'
// composite and ImageMagick's first frame must match our own PNG export of the painting, over
// an opaque paper and over a transparent one, and our reader must still read the layers back.
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "io/be_reader.h"
#include "io/image_exporter.h"
#include "io/psd_reader.h"
#include "io/psd_writer.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

using namespace vesk;

namespace {

constexpr int W = 40, H = 28;

// Two layers with soft edges and bare canvas between them: a red wash whose edge pixels are
// barely covered (the (242, 6, 6) at alpha 32 that readers once showed as (151, 0, 0)), and a
// blue ramp half over it.
std::shared_ptr<Document> painting(Colour paper) {
    auto doc = std::make_shared<Document>(W, H, 16, uint8_t(0), CanvasShape::Rectangle);
    doc->layers->setTilePaging(false);
    doc->backgroundColour = paper;
    LayerStack& s = *doc->layers;
    Layer& red = *s.layerAt(0);
    red.name = "wash";
    for (int y = 2; y < 20; ++y)
        for (int x = 2; x < 24; ++x) {
            const bool edge = x == 2 || y == 2 || x == 23 || y == 19;
            red.pixels->setPixel(x, y, Colour::fromRgba8(edge ? 0x200606f2u : 0xe0300ae0u));
        }
    LayerPtr blue = s.addLayer("ramp");
    for (int y = 8; y < 26; ++y)
        for (int x = 14; x < 38; ++x)
            blue->pixels->setPixel(
                x, y, Colour{0.1f, float(x) / W, 0.9f, float(1 + (x - 14) * 10 + (y - 8)) / 255.0f});
    blue->opacity = 0.8f;
    return doc;
}

QImage rgbaOf(const QString& path) {
    QImage image(path);
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGBA8888);
}

// Pixels where the two pictures differ by more than one level of alpha, or in colour as it
// shows (premultiplied) by more than the level its own rounding and the alpha's may each move
// it: the colour under a low alpha carries less than eight bits through any 8-bit file, so
// the straight colour alone cannot be held to one level. first describes the first of them.
int differing(const QImage& got, const QImage& want, QString* first) {
    int off = 0;
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x) {
            const uchar* g = got.constScanLine(y) + x * 4;
            const uchar* w = want.constScanLine(y) + x * 4;
            bool bad = std::abs(int(g[3]) - int(w[3])) > 1;
            for (int c = 0; c < 3 && !bad; ++c)
                bad = std::abs(g[c] * g[3] - w[c] * w[3]) > 255 + 255;
            if (bad && off++ == 0 && first)
                *first = QStringLiteral("(%1, %2): got %3 %4 %5 a %6, want %7 %8 %9 a %10")
                             .arg(x)
                             .arg(y)
                             .arg(g[0])
                             .arg(g[1])
                             .arg(g[2])
                             .arg(g[3])
                             .arg(w[0])
                             .arg(w[1])
                             .arg(w[2])
                             .arg(w[3]);
        }
    return off;
}

// The layer count as stored: the signed 16 bits after the two section lengths.
int storedLayerCount(const QByteArray& file) {
    BeReader in(reinterpret_cast<const uint8_t*>(file.constData()), uint64_t(file.size()));
    in.seek(26);
    in.skip(in.readU32()); // colour mode data
    in.skip(in.readU32()); // resources
    in.readU32();          // layer and mask section
    in.readU32();          // layer info
    return int(int16_t(in.readU16()));
}

} // namespace

Q_DECLARE_METATYPE(vesk::Colour)

class TestPsdWriterMerged : public QObject {
    Q_OBJECT

private slots:
    void otherReadersShowOurExport_data();
    void otherReadersShowOurExport();
};

void TestPsdWriterMerged::otherReadersShowOurExport_data() {
    QTest::addColumn<Colour>("paper");
    QTest::addColumn<int>("count");
    QTest::newRow("opaque paper") << Colour{0.25f, 0.5f, 0.75f, 1.0f} << 2;
    QTest::newRow("transparent paper") << Colour{1.0f, 1.0f, 1.0f, 0.0f} << -2;
}

void TestPsdWriterMerged::otherReadersShowOurExport() {
    QFETCH(Colour, paper);
    QFETCH(int, count);
    const std::shared_ptr<Document> doc = painting(paper);
    QTemporaryDir dir;
    const QString psd = dir.filePath("f.psd");
    const QString png = dir.filePath("export.png");
    QVERIFY(PsdWriter::saveByExtension(*doc, psd.toStdString()));
    QVERIFY(ImageExporter::exportPng(*doc, png.toStdString(), false));
    const QImage ours = rgbaOf(png);
    QCOMPARE(ours.size(), QSize(W, H));
    QFile file(psd);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(storedLayerCount(file.readAll()), count);

    // python3-psd-tools' own view of the file.
    QProcess python;
    const QString composite = dir.filePath("psd_tools.png");
    python.start("/usr/bin/python3",
                 {"-c",
                  "import sys\nfrom psd_tools import PSDImage\n"
                  "PSDImage.open(sys.argv[1]).composite().convert('RGBA').save(sys.argv[2])\n",
                  psd, composite});
    QVERIFY(python.waitForFinished(120000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    QString first;
    const QImage tools = rgbaOf(composite);
    QCOMPARE(tools.size(), ours.size());
    QVERIFY2(differing(tools, ours, &first) == 0, qPrintable("psd-tools " + first));

    // ImageMagick's first frame is the merged image. Debian's own program, by its full path.
    QProcess magick;
    const QString frame = dir.filePath("magick.png");
    magick.start("/usr/bin/convert", {psd + "[0]", "PNG32:" + frame});
    QVERIFY(magick.waitForFinished(120000));
    QVERIFY2(magick.exitCode() == 0, magick.readAllStandardError().constData());
    const QImage im = rgbaOf(frame);
    QCOMPARE(im.size(), ours.size());
    QVERIFY2(differing(im, ours, &first) == 0, qPrintable("ImageMagick " + first));

    // Our reader: the same layers, byte for byte, and the same paper colour.
    const std::shared_ptr<Document> back = PsdReader::read(psd.toStdString());
    QVERIFY(back);
    QCOMPARE(back->layers->count(), doc->layers->count());
    for (int i = 0; i < doc->layers->count(); ++i) {
        QCOMPARE(back->layers->layerAt(i)->name, doc->layers->layerAt(i)->name);
        QVERIFY2(ImageExporter::layerToRGBA8(*back, i) == ImageExporter::layerToRGBA8(*doc, i),
                 qPrintable(QStringLiteral("layer %1").arg(i)));
    }
    QVERIFY(std::fabs(back->backgroundColour.r - paper.r) < 1e-4f);
    QVERIFY(std::fabs(back->backgroundColour.g - paper.g) < 1e-4f);
    QVERIFY(std::fabs(back->backgroundColour.b - paper.b) < 1e-4f);
}

QTEST_GUILESS_MAIN(TestPsdWriterMerged)
#include "test_psd_writer_merged.moc"
