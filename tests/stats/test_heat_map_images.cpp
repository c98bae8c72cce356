// The heat map's stored block, its images and the three exports.

#include <QDataStream>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstring>

#include "document/document.h"
#include "document/heat_map.h"
#include "document/layers/group_flatten.h"
#include "stats/heatmap_export.h"

using namespace vesk;

namespace {

// Follows a heat map from its grid of cells through its stored bytes to the pictures made from it.
// Tests start from a cold grid and warm it by setting cells directly or by stamping dabs. The
// storage tests read back a good block or one damaged on purpose by the two block helpers, and the
// image tests compare chosen pixels with expected values. The export tests go the whole way from a
// document to files in a temporary folder.
HeatMap mapOf(int32_t w, int32_t h) {
    HeatMap m;
    m.reset(w, h);
    return m;
}

// A block with one header field replaced, the rest as serialise writes it.
QByteArray blockWith(const HeatMap& map, int field, qint32 value) {
    QByteArray b = map.serialise();
    // Header fields are four bytes each, big-endian: field 2 starts at byte 8. The payload and its
    // length stay as they were.
    qToBigEndian(value, b.data() + field * 4);
    return b;
}

QByteArray blockWithPayload(const HeatMap& map, const QByteArray& payload) {
    // The first 24 bytes are the six header fields. Streaming a QByteArray then writes a 32-bit
    // length followed by the bytes, the same layout serialise uses from byte 24 on, so the length
    // always fits the payload given.
    QByteArray b = map.serialise().left(24);
    QDataStream s(&b, QIODevice::Append);
    s.setByteOrder(QDataStream::BigEndian);
    s << payload;
    return b;
}

} // namespace

class TestHeatMapImages : public QObject {
    Q_OBJECT

private slots:
    void blockOfOneCell() {
        HeatMap m = mapOf(1, 1);
        m.cells[0] = 2.5f;
        const QByteArray b = m.serialise();
        QCOMPARE(b.left(24), QByteArray::fromHex("56484D31"
                                                 "00000001"
                                                 "00000001"
                                                 "00000001"
                                                 "00000001"
                                                 "00000001"));
        const QByteArray payload = b.mid(28);
        QCOMPARE(qFromBigEndian<quint32>(b.constData() + 24), quint32(payload.size()));
        QByteArray cell(4, 0);
        // Cells are stored little-endian, unlike the big-endian header around them.
        qToLittleEndian(2.5f, cell.data());
        // Compared byte for byte, so a change of compression level or framing shows up here even
        // if the block still reads back.
        QCOMPARE(payload, qCompress(cell, 6));
        HeatMap back;
        QVERIFY(back.readBlock(b));
        QCOMPARE(back.width, 1);
        QCOMPARE(back.canvasHeight, 1);
        QCOMPARE(back.cells, m.cells);
        // The flag is set after reading although this test never sets it on the map it wrote.
        QVERIFY(back.painted);
        QCOMPARE(back.scaleX, 1.0f);
    }

    void gridSizes() {
        QCOMPARE(mapOf(1000, 500).width, 1000);
        QCOMPARE(mapOf(1000, 500).height, 500);
        // Both sides shrink by the same factor: 4096 / 1024 = 4, so the height becomes 1024 / 4 =
        // 256.
        QCOMPARE(mapOf(4096, 1024).width, 1024);
        QCOMPARE(mapOf(4096, 1024).height, 256);
        HeatMap m = mapOf(4096, 1024);
        m.cells[77] = 1.0f;
        HeatMap back;
        QVERIFY(back.readBlock(m.serialise()));
        // The canvas size travels in the block separately from the grid size; the scale, 256 /
        // 1024 = 0.25, depends on both.
        QCOMPARE(back.canvasWidth, 4096);
        QCOMPARE(back.cells, m.cells);
        QCOMPARE(back.scaleY, 0.25f);
    }

    void largeGridIsOneZlibStream() {
        // Deflated in pieces, still one stream with the qCompress length prefix.
        HeatMap m = mapOf(1024, 1024);
        // The large prime steps scatter the dabs: i = 1 lands at (751, 281) with strength 2. The
        // strengths run from 1 to 7, so the data is far from uniform and gives the compressor real
        // work.
        for (int i = 0; i < 3000; ++i)
            m.stampDab(float((i * 7919) % 1024), float((i * 104729) % 1024), 20.0f, 1.0f + float(i % 7),
                       false);
        const QByteArray b = m.serialise();
        const QByteArray payload = b.mid(28);
        // qCompress puts the inflated size, big-endian, ahead of the zlib stream; here that is
        // 4194304 bytes, four for each cell.
        QCOMPARE(qFromBigEndian<quint32>(payload.constData()), quint32(1024 * 1024 * 4));
        const QByteArray raw = qUncompress(payload);
        QCOMPARE(raw.size(), qsizetype(1024 * 1024 * 4));
        QVERIFY(std::memcmp(raw.constData(), m.cells.data(), size_t(raw.size())) == 0);
        HeatMap back;
        QVERIFY(back.readBlock(b));
        QCOMPARE(back.cells, m.cells);
        // A flipped byte in the stream's checksum is caught.
        QByteArray bad = b;
        // XOR with a non-zero value is certain to change the byte.
        bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 0x55);
        QVERIFY(!back.readBlock(bad));
    }

    void badBlocksLeaveTheMapAlone_data() {
        QTest::addColumn<QByteArray>("block");
        HeatMap m = mapOf(8, 4);
        m.cells[3] = 1.0f;
        // 124 bytes, one cell short of the 128 that an 8 by 4 grid needs.
        QByteArray wrongLength(8 * 4 * 4 - 4, 0);
        QByteArray hugePrefix = qCompress(QByteArray(16, 0), 6);
        // Claims 4294967280 inflated bytes for a stream that holds 16. The claim alone must not be
        // believed.
        qToBigEndian(quint32(0xFFFFFFF0u), hugePrefix.data());
        QTest::newRow("version 2") << blockWith(m, 1, 2);
        QTest::newRow("wrong tag") << blockWith(m, 0, 0x56484D32);
        QTest::newRow("width 0") << blockWith(m, 2, 0);
        QTest::newRow("height 8193") << blockWith(m, 3, 8193);
        QTest::newRow("wrong inflated length") << blockWithPayload(m, qCompress(wrongLength, 6));
        QTest::newRow("huge length prefix") << blockWithPayload(m, hugePrefix);
        // 24 header bytes, 4 of length and only 12 of payload, so the stored length promises more
        // than is there.
        QTest::newRow("cut short") << m.serialise().left(40);
        QTest::newRow("empty grid") << HeatMap().serialise();
    }

    void badBlocksLeaveTheMapAlone() {
        QFETCH(QByteArray, block);
        // Differs from the 8 by 4 source in size, cells and canvas, so a read that fails halfway
        // after changing something would be noticed below.
        HeatMap target = mapOf(30, 20);
        target.cells[5] = 4.0f;
        target.painted = true;
        // A copy, taken before the read, to compare with afterwards.
        const auto cells = target.cells;
        QVERIFY(!target.readBlock(block));
        QCOMPARE(target.width, 30);
        QCOMPARE(target.canvasWidth, 30);
        QCOMPARE(target.cells, cells);
        QVERIFY(target.painted);
    }

    void peakIsAQuantileOfPositiveCells() {
        HeatMap m = mapOf(10, 10);
        // With no positive cell there is nothing to rank, and the peak is 0.
        QCOMPARE(heatmapPeak(m, 0.995f), 0.0f);
        for (int i = 0; i < 100; ++i)
            m.cells[size_t(i)] = float(i); // 99 positive cells: 1..99
        // The zero in cell 0 is left out of the ranking; otherwise the lowest quantile would be 0
        // instead of 1.
        QCOMPARE(heatmapPeak(m, 0.0f), 1.0f);
        QCOMPARE(heatmapPeak(m, 1.0f), 99.0f);
        // The position is 0.5 * (99 - 1) = 49, counted from zero, which holds the value 50.
        QCOMPARE(heatmapPeak(m, 0.5f), 50.0f); // position 49 of 1..99
        // A quantile above 1 is clamped to 1 and gives the largest cell.
        QCOMPARE(heatmapPeak(m, 7.0f), 99.0f);
    }

    void colourRampAndAlpha() {
        // 200 warm cells at 1 and one very hot cell: the peak is 1, the hot cell clamps to white.
        HeatMap m = mapOf(201, 1);
        std::fill(m.cells.begin(), m.cells.end(), 1.0f);
        m.cells[0] = 1000.0f;
        m.cells[1] = 0.15f;
        m.cells[2] = 0.075f;
        m.cells[3] = 0.0f;
        m.cells[4] = 0.25f; // the end of the first segment
        // As wide as the grid, so pixel x shows cell x with no scaling in between.
        const QImage img = heatmap::colourise(m, 201, 1);
        QCOMPARE(img.format(), QImage::Format_ARGB32);
        QCOMPARE(img.pixel(0, 0), qRgba(255, 255, 255, 216));
        QCOMPARE(img.pixel(5, 0), qRgba(255, 255, 255, 216)); // a warm cell at the peak
        // Opacity rises with heat and is already full at 0.15 of the peak; half of that, 0.075,
        // gives half the alpha, 108.
        QCOMPARE(qAlpha(img.pixel(1, 0)), 216);
        QCOMPARE(qAlpha(img.pixel(2, 0)), 108);
        QCOMPARE(img.pixel(3, 0), qRgba(0, 0, 0, 0));
        QCOMPARE(img.pixel(4, 0), qRgba(0, 140, 255, 216));
        // A size or a grid without area gives a null image, which callers can test for.
        QVERIFY(heatmap::colourise(m, 0, 5).isNull());
        QVERIFY(heatmap::colourise(HeatMap(), 10, 10).isNull());

        // Here the peak is 0, so heat cannot be taken as a share of it. The result must still be
        // an image of the requested size, fully clear, and not a null one.
        HeatMap zeros = mapOf(16, 16);
        const QImage clear = heatmap::colourise(zeros, 32, 32);
        QCOMPARE(clear.size(), QSize(32, 32));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                QCOMPARE(qAlpha(clear.pixel(x, y)), 0);
    }

    void contextDimsGreyTo53() {
        QImage grey(4, 4, QImage::Format_ARGB32);
        grey.fill(qRgb(128, 128, 128));
        // The map is cold, so the pixel shows the dimming alone.
        const QImage out = heatmap::renderContext(mapOf(4, 4), grey);
        QCOMPARE(out.pixel(1, 1), qRgb(53, 53, 53));
        QVERIFY(heatmap::renderContext(mapOf(4, 4), QImage()).isNull());
    }

    void contextShowsHeatOverAnyPaper_data() {
        QTest::addColumn<QRgb>("paper");
        QTest::addColumn<QRgb>("ink");
        QTest::newRow("black ink on white") << qRgb(255, 255, 255) << qRgb(0, 0, 0);
        QTest::newRow("white ink on black") << qRgb(0, 0, 0) << qRgb(255, 255, 255);
        QTest::newRow("grey ink on mid grey") << qRgb(128, 128, 128) << qRgb(90, 90, 90);
    }

    // Line art: one stroke across the painting, its cells warmed from cool to hot. Every heated
    // pixel on the stroke shows colour, whatever the paper; the paper away from it stays grey.
    void contextShowsHeatOverAnyPaper() {
        QFETCH(QRgb, paper);
        QFETCH(QRgb, ink);
        constexpr int kCells = 32;
        QImage painting(kCells, 3, QImage::Format_ARGB32);
        painting.fill(paper);
        HeatMap m = mapOf(kCells, 3);
        for (int x = 0; x < kCells; ++x) {
            painting.setPixel(x, 1, ink);
            // Index 32 + x is row 1, the row of the stroke. The heat climbs from 1 to 32 while
            // rows 0 and 2 stay cold.
            m.cells[size_t(kCells + x)] = float(x + 1);
        }
        const QImage out = heatmap::greyscaleSoftLight(m, painting);
        QCOMPARE(out.size(), painting.size());
        // The coolest cells fade in and the hottest turn white-hot, which has no colour of its
        // own: the cells between show the ramp at full strength.
        for (int x = kCells / 5; x < kCells * 8 / 10; ++x) {
            // x runs from 6 to 24, which means cells of heat 7 to 25 out of 32.
            const QColor c = out.pixelColor(x, 1);
            // A grey of any brightness has saturation 0, so passing this takes real colour from
            // the heat.
            QVERIFY2(c.hsvSaturationF() > 0.3,
                     qPrintable(
                         QStringLiteral("x %1: %2 %3 %4").arg(x).arg(c.red()).arg(c.green()).arg(c.blue())));
        }
        // Row 0 is unheated. One step of difference between the channels is allowed for rounding.
        const QColor away = out.pixelColor(kCells / 2, 0);
        QVERIFY(qAbs(away.red() - away.blue()) <= 1 && qAbs(away.red() - away.green()) <= 1);
    }

    void softLightWithoutHeatIsLuminanceOverWhite() {
        QImage p(2, 1, QImage::Format_ARGB32);
        p.setPixel(0, 0, qRgba(255, 0, 0, 255));
        p.setPixel(1, 0, qRgba(0, 0, 0, 0)); // transparent: white
        const QImage out = heatmap::greyscaleSoftLight(HeatMap(), p);
        // 255 * 0.2126 + 0.5 = 54.7, cut to 54: the red share of luminance, rounded to nearest.
        const int red = int(255.0f * 0.2126f + 0.5f);
        QCOMPARE(out.pixel(0, 0), qRgb(red, red, red));
        QCOMPARE(out.pixel(1, 0), qRgb(255, 255, 255));
        // Full heat on mid grey: soft light of white-hot over 0.5 brightens it.
        HeatMap hot = mapOf(2, 1);
        // Equal cells make the peak 1, so both pixels are at full heat. The list must keep width *
        // height entries, here 2.
        hot.cells = {1.0f, 1.0f};
        QImage mid(2, 1, QImage::Format_ARGB32);
        mid.fill(qRgb(128, 128, 128));
        const QImage lit = heatmap::greyscaleSoftLight(hot, mid);
        QVERIFY(qRed(lit.pixel(0, 0)) > 140);
        QCOMPARE(qAlpha(lit.pixel(0, 0)), 255);
    }

    void exportNamesAndExtensions() {
        // No file path is set yet, so the default names begin with "untitled" and carry no folder.
        Document doc(20, 10, 16, 0, CanvasShape::Rectangle);
        QCOMPARE(heatmapExportDefaultPath(doc, HeatmapExport::Overlay),
                 QStringLiteral("untitled_heatmap.png"));
        QCOMPARE(heatmapExportDefaultPath(doc, HeatmapExport::Greyscale),
                 QStringLiteral("untitled_heat_context.jpg"));
        QCOMPARE(heatmapExportDefaultPath(doc, HeatmapExport::Height),
                 QStringLiteral("untitled_heat_height.png"));
        // Only the last suffix is dropped: "cat.v2.wip" becomes "cat.v2", and the folder is kept.
        doc.filePath = "/home/p/art/cat.v2.wip";
        QCOMPARE(heatmapExportDefaultPath(doc, HeatmapExport::Height),
                 QStringLiteral("/home/p/art/cat.v2_heat_height.png"));
        QCOMPARE(heatmapExportFileName("picture", HeatmapExport::Height), QStringLiteral("picture.png"));
        // The extension is matched without regard to case, and the user's spelling is kept.
        QCOMPARE(heatmapExportFileName("picture.PNG", HeatmapExport::Height), QStringLiteral("picture.PNG"));
        // An extension of another format counts as part of the name, and the right one is added
        // after it.
        QCOMPARE(heatmapExportFileName("picture.png", HeatmapExport::Greyscale),
                 QStringLiteral("picture.png.jpg"));
        QCOMPARE(heatmapExportKind(HeatmapExport::Greyscale).quality, 92);
        QCOMPARE(heatmapExportKind(HeatmapExport::Overlay).caption, QStringLiteral("Export Heatmap Overlay"));
    }

    void exportsWriteTheirFiles() {
        QTemporaryDir dir;
        Document doc(64, 32, 16, 0, CanvasShape::Rectangle);
        doc.backgroundColour = Colour{0.5f, 0.5f, 0.5f, 1.0f};
        // Warms the area around (20, 16) and leaves the right side of the canvas cold for the
        // paper check at (60, 2).
        doc.heatMap.stampDab(20, 16, 8, 1.0f, false);
        // Four values for each pixel: the flattened picture the exports draw on is there and
        // covers the canvas.
        QCOMPARE(groupflat::flattenWithCanvasColour(doc).size(), size_t(64 * 32 * 4));
        const QString overlay = dir.filePath("o.png"), grey = dir.filePath("g.jpg"),
                      height = dir.filePath("h.png");
        QVERIFY(exportHeatmapImage(doc, HeatmapExport::Overlay, overlay));
        QVERIFY(exportHeatmapImage(doc, HeatmapExport::Greyscale, grey));
        QVERIFY(exportHeatmapImage(doc, HeatmapExport::Height, height));
        QCOMPARE(QImageReader(grey).format(), QByteArray("jpeg"));
        const QImage o(overlay);
        QCOMPARE(o.size(), QSize(64, 32));
        QCOMPARE(QColor(o.pixel(60, 2)), QColor(qRgb(53, 53, 53))); // dimmed paper away from the heat
        const QImage h(height);
        // Sixteen bits per pixel must survive the trip through the file; an 8-bit file would load
        // in another format.
        QCOMPARE(h.format(), QImage::Format_Grayscale16);
        QCOMPARE(h.size(), QSize(64, 32));
        // The centre of the only dab is the hottest spot, so it comes out close to white.
        QVERIFY(h.pixelColor(20, 16).redF() > 0.9);
        // A second opinion from an outside tool, skipped on machines that lack it.
        if (!QStandardPaths::findExecutable("identify").isEmpty()) {
            QProcess identify;
            identify.start("identify", {"-format", "%[depth] %[colorspace]", height});
            QVERIFY(identify.waitForFinished());
            QCOMPARE(QString::fromUtf8(identify.readAllStandardOutput()).trimmed(),
                     QStringLiteral("16 Gray"));
        }
        // The folder does not exist. The export reports failure and does not create it.
        QVERIFY(!exportHeatmapImage(doc, HeatmapExport::Height, dir.filePath("missing/h.png")));
        // Nothing to flatten: no image, no file.
        Document empty(64, 32, 16, 0, CanvasShape::Rectangle);
        // Removes layers from the front until none is left, however many a new document starts
        // with.
        while (empty.layers->count() > 0)
            empty.layers->eraseRange(0, 1);
        QVERIFY(heatmapExportImage(empty, HeatmapExport::Overlay).isNull());
        QVERIFY(!exportHeatmapImage(empty, HeatmapExport::Greyscale, dir.filePath("none.jpg")));
    }
};

QTEST_MAIN(TestHeatMapImages)
#include "test_heat_map_images.moc"
