// What the PSD reader says about the files it refuses or reads only in part: sound files in a
// depth or colour mode it does not read, files that are no PSD, canvases past the limits, and
// layer data that ends early. Crafted byte by byte.
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "io/psd_reader.h"
#include "io/psd_test_builder.h"
#include "io/psd_unshown_content.h"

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
    void unshownContent_data();
    void unshownContent();
    void maskFeatherIsNamed();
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

// What a layer or the file holds that the painting does not show, one kind a row; a row whose
// block says the content is off (fill opacity 255, knockout 0) names nothing.
void TestPsdReadReport::unshownContent_data() {
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QByteArray>("resources");
    QTest::addColumn<QByteArray>("blendKey");
    QTest::addColumn<uint32_t>("unshown");
    const QByteArray none;
    QTest::newRow("plain layer") << none << none << QByteArray("norm") << 0u;
    QTest::newRow("layer effects") << infoBlock("lfx2", QByteArray(8, '\0')) << none << QByteArray("norm")
                                   << uint32_t(PsdLayerEffects);
    QTest::newRow("fill opacity 255")
        << infoBlock("iOpa", QByteArray("\xff\0\0\0", 4)) << none << QByteArray("norm") << 0u;
    QTest::newRow("fill opacity 128") << infoBlock("iOpa", QByteArray("\x80\0\0\0", 4)) << none
                                      << QByteArray("norm") << uint32_t(PsdFillOpacity);
    QTest::newRow("knockout off") << infoBlock("knko", QByteArray(4, '\0')) << none << QByteArray("norm")
                                  << 0u;
    QTest::newRow("knockout") << infoBlock("knko", QByteArray("\x01\0\0\0", 4)) << none << QByteArray("norm")
                              << uint32_t(PsdKnockout);
    QTest::newRow("layer comps") << none << resource(1065, QByteArray(8, '\0')) << QByteArray("norm")
                                 << uint32_t(PsdLayerComps);
    QTest::newRow("smart object") << infoBlock("SoLd", QByteArray(8, '\0')) << none << QByteArray("norm")
                                  << uint32_t(PsdSmartObjects);
    QTest::newRow("vector mask") << infoBlock("vmsk", QByteArray(8, '\0')) << none << QByteArray("norm")
                                 << uint32_t(PsdVectorMasks);
    QTest::newRow("text") << infoBlock("TySh", QByteArray(8, '\0')) << none << QByteArray("norm")
                          << uint32_t(PsdTextAsText);
    QTest::newRow("levels adjustment") << infoBlock("levl", QByteArray(8, '\0')) << none << QByteArray("norm")
                                       << uint32_t(PsdAdjustmentKinds);
    QTest::newRow("dissolve") << none << none << QByteArray("diss") << uint32_t(PsdBlendModes);
    QTest::newRow("two at once") << infoBlock("lrFX", QByteArray(8, '\0')) +
                                        infoBlock("vsms", QByteArray(8, '\0'))
                                 << none << QByteArray("norm") << uint32_t(PsdLayerEffects | PsdVectorMasks);
}

void TestPsdReadReport::unshownContent() {
    QFETCH(QByteArray, extra);
    QFETCH(QByteArray, resources);
    QFETCH(QByteArray, blendKey);
    QFETCH(uint32_t, unshown);
    FileSpec f;
    f.resources = resources;
    LayerSpec l = solidLayer(4, 4, 1, 2, 3, "layer");
    l.extra = extra;
    l.blendKey = blendKey;
    f.layers = {l};
    PsdReadReport report;
    QVERIFY(readBytes(build(f), report));
    QCOMPARE(report.unshown, unshown);
    QCOMPARE(psdUnshownNotice("crafted.psd", report.unshown).isEmpty(), unshown == 0);
}

// A feathered mask: the feather is in the mask parameters (flag 16, parameter bit 2, a double),
// after the combined mask's fields when the layer has both kinds of mask.
void TestPsdReadReport::maskFeatherIsNamed() {
    FileSpec f;
    LayerSpec l = solidLayer(4, 4, 1, 2, 3, "layer");
    l.mask = maskBlock(0, 0, 4, 4, 255, 16);
    l.mask.chop(2);
    l.mask.append(char(2));
    QByteArray feather;
    be64(feather, 0x4014000000000000ull); // 5.0
    l.mask += feather;
    l.mask.append(char(0)); // padded to an even length
    l.channels.push_back({-2, rawChannel(QByteArray(16, char(0x80)))});
    f.layers = {l};
    PsdReadReport report;
    QVERIFY(readBytes(build(f), report));
    QCOMPARE(report.unshown, uint32_t(PsdMaskFeather));

    // With a vector mask as well, the parameters follow the combined mask's flags, default
    // colour and rectangle (18 bytes).
    LayerSpec both = l;
    both.mask = maskBlock(0, 0, 4, 4, 255, 16);
    both.mask.chop(2);
    both.mask += QByteArray(18, '\0');
    both.mask.append(char(2));
    both.mask += feather;
    f.layers = {both};
    QVERIFY(readBytes(build(f), report));
    QCOMPARE(report.unshown, uint32_t(PsdMaskFeather));
}

QTEST_GUILESS_MAIN(TestPsdReadReport)
#include "test_psd_read_report.moc"
