// What the PSD reader says about the files it refuses or reads only in part: sound files in a
// depth or colour mode it does not read, files that are no PSD, canvases past the limits, and
// layer data that ends early. Crafted byte by byte.
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "io/psd_reader.h"
#include "io/psd_test_builder.h"

#include <QtTest>

#include <cmath>

using namespace vesk;
using namespace psdtest;
using Refusal = PsdReadReport::Refusal;

namespace {

std::shared_ptr<Document> readBytes(const QByteArray& bytes, PsdReadReport& report) {
    return PsdReader::readBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), uint64_t(bytes.size()),
                                "crafted.psd", 128, &report);
}

// A layer of w x h raw pixels of one colour, with alpha.
LayerSpec solidLayer(int w, int h, char r, char g, char b, const QByteArray& name) {
    LayerSpec l;
    l.right = w;
    l.bottom = h;
    const qsizetype n = qsizetype(w) * h;
    l.channels = {{0, rawChannel(QByteArray(n, r))},
                  {1, rawChannel(QByteArray(n, g))},
                  {2, rawChannel(QByteArray(n, b))},
                  {-1, rawChannel(QByteArray(n, char(0xff)))}};
    l.name = name;
    return l;
}

// Four layers of equal size; the offsets of their channel data's start and end in the file.
QByteArray fourLayers(qsizetype* dataStart, qsizetype* dataEnd) {
    FileSpec f;
    f.width = 8;
    f.height = 8;
    f.layers = {solidLayer(8, 8, 10, 20, 30, "one"), solidLayer(8, 8, 40, 50, 60, "two"),
                solidLayer(8, 8, 70, 80, 90, "three"), solidLayer(8, 8, 100, 110, 120, "four")};
    const QByteArray bytes = build(f);
    // Every channel is 2 + 64 bytes; the data ends where the global mask info (4 zero bytes) and
    // the merged image begin.
    const qsizetype data = 4 * 4 * (2 + 64);
    const qsizetype merged = 2 + qsizetype(f.width) * f.height * f.channels;
    *dataEnd = bytes.size() - merged - 4;
    *dataStart = *dataEnd - data;
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(Refusal)

class TestPsdReadReport : public QObject {
    Q_OBJECT

private slots:
    void refusalsNameTheReason_data();
    void refusalsNameTheReason();
    void soundFileHasNoComplaint();
    void layerDataEndingEarly_data();
    void layerDataEndingEarly();
};

void TestPsdReadReport::refusalsNameTheReason_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Refusal>("refusal");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("mode");
    QTest::newRow("16-bit RGB") << headerOnly(1, 16, 3) << Refusal::Depth << 16 << 3;
    QTest::newRow("32-bit RGB") << headerOnly(1, 32, 3) << Refusal::Depth << 32 << 3;
    QTest::newRow("16-bit RGB PSB") << headerOnly(2, 16, 3) << Refusal::Depth << 16 << 3;
    QTest::newRow("8-bit CMYK") << headerOnly(1, 8, 4, 4) << Refusal::ColourMode << 8 << 4;
    QTest::newRow("8-bit greyscale") << headerOnly(1, 8, 1, 1) << Refusal::ColourMode << 8 << 1;
    QTest::newRow("16-bit greyscale") << headerOnly(1, 16, 1, 1) << Refusal::ColourMode << 16 << 1;
    QTest::newRow("1-bit bitmap") << headerOnly(1, 1, 0, 1) << Refusal::ColourMode << 1 << 0;
    QTest::newRow("8-bit Lab") << headerOnly(1, 8, 9) << Refusal::ColourMode << 8 << 9;
    FileSpec wrongSignature;
    wrongSignature.signature = "8BPX";
    QTest::newRow("not a PSD") << build(wrongSignature) << Refusal::NotPsd << 0 << 0;
    QTest::newRow("version 3") << headerOnly(3, 8, 3) << Refusal::NotPsd << 0 << 0;
    QTest::newRow("text file") << QByteArray("just some words, long enough for a header") << Refusal::NotPsd
                               << 0 << 0;
    FileSpec wide;
    wide.width = 30001;
    QTest::newRow("PSD wider than 30,000") << build(wide) << Refusal::CanvasSize << 8 << 3;
    QTest::newRow("header cut") << headerOnly(1, 8, 3).left(20) << Refusal::Damaged << 0 << 0;
    FileSpec cutResources;
    cutResources.resources = resource(1010, QByteArray(10, '\0'));
    QTest::newRow("resources cut") << build(cutResources).left(26 + 4 + 4 + 15) << Refusal::Damaged << 8 << 3;
}

void TestPsdReadReport::refusalsNameTheReason() {
    QFETCH(QByteArray, bytes);
    QFETCH(Refusal, refusal);
    QFETCH(int, depth);
    QFETCH(int, mode);
    PsdReadReport report;
    QVERIFY(!readBytes(bytes, report));
    QCOMPARE(report.refusal, refusal);
    QCOMPARE(int(report.depth), depth);
    QCOMPARE(int(report.colourMode), mode);
    QVERIFY(!report.layersDamaged);
}

void TestPsdReadReport::soundFileHasNoComplaint() {
    qsizetype start = 0, end = 0;
    const QByteArray whole = fourLayers(&start, &end);
    PsdReadReport report;
    report.refusal = Refusal::NotPsd; // a report is filled anew, whatever it held
    const std::shared_ptr<Document> doc = readBytes(whole, report);
    QVERIFY(doc);
    QCOMPARE(doc->layers->count(), 4);
    QCOMPARE(report.refusal, Refusal::None);
    QVERIFY(!report.layersDamaged);
    QCOMPARE(report.layersInFile, 4);
    QCOMPARE(report.layersRead, 4);
    QCOMPARE(int(report.depth), 8);
    QCOMPARE(int(report.colourMode), 3);
}

// The file cut inside its layer data: the layers read whole before the cut, and the report
// says how many of how many. A cut before any layer is whole leaves the merged image, which a
// cut file no longer has: refused as damaged.
void TestPsdReadReport::layerDataEndingEarly_data() {
    QTest::addColumn<double>("cutAt"); // share of the layer data kept
    QTest::addColumn<int>("read");
    QTest::newRow("half the layer data") << 0.5 << 2;
    QTest::newRow("half and a little") << 0.55 << 2;
    QTest::newRow("all but the last byte") << 0.999 << 3;
    QTest::newRow("a few bytes of it") << 0.05 << 0;
}

void TestPsdReadReport::layerDataEndingEarly() {
    QFETCH(double, cutAt);
    QFETCH(int, read);
    qsizetype start = 0, end = 0;
    const QByteArray whole = fourLayers(&start, &end);
    const QByteArray cut = whole.left(start + qsizetype(double(end - start) * cutAt));
    PsdReadReport report;
    const std::shared_ptr<Document> doc = readBytes(cut, report);
    QVERIFY(report.layersDamaged);
    QCOMPARE(report.layersInFile, 4);
    QCOMPARE(report.layersRead, read);
    if (read == 0) {
        QVERIFY(!doc);
        QCOMPARE(report.refusal, Refusal::Damaged);
        return;
    }
    QVERIFY(doc);
    QCOMPARE(report.refusal, Refusal::None);
    QCOMPARE(doc->layers->count(), read);
    // What was kept is whole: the last layer read has its own colour everywhere.
    const Layer& last = *doc->layers->layerAt(read - 1);
    const Colour c = last.pixels->pixelAt(7, 7);
    QCOMPARE(int(std::lround(c.r * 255.0f)), 10 + 30 * (read - 1));
    QCOMPARE(c.a, 1.0f);
}

QTEST_GUILESS_MAIN(TestPsdReadReport)
#include "test_psd_read_report.moc"
