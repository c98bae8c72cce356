#include "document/document.h"
#include "document/layer.h"
#include "document/layer_stack.h"
#include "io/be_reader.h"
#include "io/file_size_limit.h"
#include "io/image_exporter.h"
#include "io/psd_oracle_run.h"
#include "io/psd_reader.h"
#include "io/psd_writer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

using namespace vesk;

namespace {

constexpr int W = 48, H = 32;

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A soft blob of colour with the given seed, leaving the rest of the layer transparent.
void paint(Layer& layer, int seed, int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            layer.pixels->setPixel(
                x, y,
                Colour{float((x * 7 + seed * 31) % 256) / 255.0f, float((y * 5 + seed) % 256) / 255.0f,
                       float(seed * 40 % 256) / 255.0f, float(128 + (x + y + seed) % 128) / 255.0f});
}

struct Expected {
    std::string name;
    int section = 0; // 0 layer, 1 open folder, 2 closed folder, 3 end marker
    QString blend;
    int opacity = 255;
    bool visible = true;
    bool mask = false;
    bool maskDisabled = false;
};

// The table document: accented, astral and 300-byte names, every blend mode with a key and one
// without, a group (open, normal) and a group (closed, pass-through) of two layers each, masks
// on and off, opacity 0.5, a hidden layer, a transparent layer and an adjustment layer that
// must leave no trace.
std::shared_ptr<Document> tableDocument(std::vector<Expected>& expected) {
    auto doc = std::make_shared<Document>(W, H, 16, uint8_t(0), CanvasShape::Rectangle);
    doc->layers->setTilePaging(false);
    doc->backgroundColour = Colour{1.0f, 0.5f, 0.0f, 1.0f};
    LayerStack& s = *doc->layers;
    auto add = [&](LayerPtr layer, Expected e) {
        expected.push_back(e);
        return layer;
    };
    LayerPtr base = s.layerAt(0);
    base->name = "Esquisse d\u00e9j\u00e0 \u00e9bauch\u00e9e";
    paint(*base, 1, 0, 0, W, H);
    add(base, {base->name, 0, "norm"});
    int seed = 2;
    for (const PsdBlendKey& row : psdBlendKeys()) {
        LayerPtr l = s.addLayer(std::string("mode ") + row.key);
        l->blendMode = row.mode;
        paint(*l, seed, (seed * 5) % (W - 9), 3, 9, 7);
        ++seed;
        add(l, {l->name, 0, row.key});
    }
    LayerPtr grain = s.addLayer("grain extract");
    grain->blendMode = BlendMode::GrainExtract;
    paint(*grain, 40, 5, 5, 6, 6);
    add(grain, {grain->name, 0, "norm"});
    s.addAdjustmentLayer(AdjustmentType::Invert, "Invert");

    // Group one: open, normal blend through the folder, with a masked layer and a hidden one.
    for (int g = 0; g < 2; ++g) {
        const bool pass = g == 1;
        LayerPtr end = s.addLayer("</group>");
        end->kind = LayerKind::GroupEnd;
        add(end, {"</Layer group>", 3, "norm", 255, false});
        LayerPtr a = s.addLayer(g == 0 ? "\xf0\x9f\x8e\xa8 astral" : std::string(300, 'n'));
        paint(*a, 50 + g, 2, 2, 20, 20);
        a->opacity = 0.5f;
        a->ensureMask();
        a->mask->fill(Colour{1.0f, 1.0f, 1.0f, 1.0f}, false);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x)
                a->mask->setPixel(x, y, Colour{0.2f, 0.2f, 0.2f, 1.0f});
        a->maskEnabled = g == 0;
        add(a, {a->name, 0, "norm", 128, true, true, g != 0});
        LayerPtr b = s.addLayer(g == 0 ? "hidden" : "transparent");
        if (g == 0)
            paint(*b, 60, 10, 10, 8, 8);
        b->visible = g != 0;
        add(b, {b->name, 0, "norm", 255, g != 0});
        LayerPtr folder = s.addLayer(g == 0 ? "Open normal" : "Closed pass");
        folder->kind = LayerKind::GroupFolder;
        folder->passThrough = pass;
        folder->groupOpen = !pass;
        folder->blendMode = BlendMode::Normal;
        add(folder, {folder->name, pass ? 2 : 1, pass ? "pass" : "norm"});
    }
    return doc;
}

} // namespace

class TestPsdWriter : public QObject {
    Q_OBJECT

private slots:
    void packBitsRows_data();
    void packBitsRows();
    void packBitsRoundTripsThroughTheReader();
    void namesAndColour();
    void outsideReadersAndOurs();
    void psbPastThePsdLimit();
    void refusals_data();
    void refusals();
    void failedSaveKeepsThePreviousFile();
    void layerToRgba8OutsideTheStack();
};

void TestPsdWriter::packBitsRows_data() {
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QByteArray>("packed");
    QTest::newRow("300 equal bytes") << QByteArray(300, 'x')
                                     << QByteArray("\x81x\x81x\xd5x", 6); // 128, 128, 44
    QTest::newRow("literal then a pair") << QByteArray("ABCDD")
                                         << QByteArray("\x02"
                                                       "ABC"
                                                       "\xff"
                                                       "D",
                                                       6);
    QTest::newRow("single byte") << QByteArray("Q") << QByteArray("\x00Q", 2);
    // The worst case: a one-byte literal before every pair, three bytes becoming four.
    QByteArray pairs, pairsPacked;
    for (int i = 0; i < 1000; ++i) {
        const char a = char(i % 2 ? 'a' : 'c'), b = char(i % 2 ? 'b' : 'd');
        pairs += QByteArray(1, a) + QByteArray(2, b);
        pairsPacked += QByteArray(1, '\0') + QByteArray(1, a) + QByteArray(1, '\xff') + QByteArray(1, b);
    }
    QTest::newRow("literal before every pair") << pairs << pairsPacked;
    QByteArray literal;
    for (int i = 0; i < 130; ++i)
        literal.append(char(i));
    QTest::newRow("long literal") << literal
                                  << (QByteArray(1, char(127)) + literal.left(128) + QByteArray(1, char(1)) +
                                      literal.mid(128));
}

void TestPsdWriter::packBitsRows() {
    QFETCH(QByteArray, row);
    QFETCH(QByteArray, packed);
    std::vector<uint8_t> out;
    PsdWriter::packBitsRow(reinterpret_cast<const uint8_t*>(row.constData()), row.size(), out);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size())), packed);
    // The parallel packer writes into buffers of this size.
    QVERIFY(out.size() <= PsdWriter::packBitsBound(row.size()));
}

void TestPsdWriter::packBitsRoundTripsThroughTheReader() {
    QRandomGenerator rng(55);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> row(size_t(rng.bounded(1, 700)));
        for (size_t i = 0; i < row.size();) {
            const uint8_t v = uint8_t(rng.bounded(4));
            const size_t n = std::min(row.size() - i, size_t(rng.bounded(1, rng.bounded(2) ? 4 : 300)));
            std::fill(row.begin() + ptrdiff_t(i), row.begin() + ptrdiff_t(i + n), v);
            if (rng.bounded(2))
                row[i] = uint8_t(rng.generate());
            i += n;
        }
        std::vector<uint8_t> packed;
        PsdWriter::packBitsRow(row.data(), int64_t(row.size()), packed);
        BeReader reader(packed.data(), packed.size());
        std::vector<uint8_t> back;
        QVERIFY(reader.readPackBitsRow(back, row.size()));
        QCOMPARE(back, row);
        QCOMPARE(reader.position(), uint64_t(packed.size()));
    }
}

void TestPsdWriter::namesAndColour() {
    QCOMPARE(PsdWriter::toU16Colour(1.0f), uint16_t(65535));
    QCOMPARE(PsdWriter::toU16Colour(0.5f), uint16_t(32768));
    QCOMPARE(PsdWriter::toU16Colour(-2.0f), uint16_t(0));
    // 254 ASCII bytes then a two-byte character: the Pascal name stops before it.
    const std::string name = std::string(254, 'a') + "\xc3\xa9" + "z";
    std::vector<uint8_t> pascal;
    PsdWriter::appendLayerName(pascal, name);
    QCOMPARE(int(pascal[0]), 254);
    QCOMPARE(pascal.size() % 4, size_t(0));
    std::vector<uint8_t> luni;
    PsdWriter::appendUnicodeName(luni, "\xc3\xa9\xf0\x9f\x8e\xa8");
    const std::vector<uint8_t> expected{'8', 'B', 'I', 'M', 'l', 'u',  'n',  'i',  0,    0,    0,
                                        10,  0,   0,   0,   3,   0x00, 0xe9, 0xd8, 0x3c, 0xdf, 0xa8};
    QCOMPARE(luni, expected);
}

void TestPsdWriter::outsideReadersAndOurs() {
    std::vector<Expected> expected;
    const auto doc = tableDocument(expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("table.psd");
    QCOMPARE(PsdWriter::write(*doc, path.toStdString(), false), int(PsdWriter::Written));
    const QByteArray bytes = readAll(path);
    // The background resource: 65535, 32768, 0.
    QVERIFY(bytes.contains(
        QByteArray("8BIM\x03\xf2\x00\x00\x00\x00\x00\x0a\x00\x00\xff\xff\x80\x00\x00\x00", 20)));

    // psd-tools.
    QTemporaryDir out;
    QString error;
    const QJsonObject root = psdtest::runOracle(path, out.path(), &error);
    QVERIFY2(!root.isEmpty(), qPrintable(error));
    QCOMPARE(root["version"].toInt(), 1);
    const QJsonArray layers = root["layers"].toArray();
    QCOMPARE(int(layers.size()), int(expected.size()));
    const std::vector<uint8_t> flat = PsdWriter::flattenComposite(*doc->layers, W, H);
    int written = 0;
    for (int k = 0; k < int(expected.size()); ++k) {
        const QJsonObject e = layers[k].toObject();
        const Expected& x = expected[size_t(k)];
        const QString where = QStringLiteral("record %1").arg(k);
        QCOMPARE(e["unicode_name"].toString(), QString::fromStdString(x.name));
        QCOMPARE(e["section"].toInt(), x.section);
        QCOMPARE(e["opacity"].toInt(), x.opacity);
        QCOMPARE(e["visible"].toBool(), x.visible);
        QCOMPARE(x.section == 0 ? e["blend"].toString() : e["section_blend"].toString(), x.blend);
        QCOMPARE(e["clipping"].toInt(), 0);
        QCOMPARE(e.contains("mask"), x.mask);
        if (x.mask) {
            const QJsonObject m = e["mask"].toObject();
            QCOMPARE(m["disabled"].toBool(), x.maskDisabled);
            QCOMPARE(QRect(m["left"].toInt(), m["top"].toInt(), m["right"].toInt() - m["left"].toInt(),
                           m["bottom"].toInt() - m["top"].toInt()),
                     QRect(0, 0, W, H));
            QImage grey(out.filePath(QStringLiteral("mask_%1.png").arg(k)));
            QVERIFY(!grey.isNull());
            grey = grey.convertToFormat(QImage::Format_Grayscale8);
            QCOMPARE(int(grey.constScanLine(3)[4]), 51);
            QCOMPARE(int(grey.constScanLine(20)[30]), 255);
        }
        if (x.section != 0)
            continue;
        QImage got(out.filePath(QStringLiteral("layer_%1.png").arg(k)));
        QVERIFY2(!got.isNull(), qPrintable(where));
        got = got.convertToFormat(QImage::Format_RGBA8888);
        QCOMPARE(got.size(), QSize(W, H));
        ++written;
    }
    QCOMPARE(written, int(std::count_if(expected.begin(), expected.end(),
                                        [](const Expected& x) { return x.section == 0; })));
    // Layer pixels against ours, record by record (records skip the adjustment layer).
    int record = 0;
    for (int i = 0; i < doc->layers->count(); ++i) {
        const LayerPtr layer = doc->layers->layerAt(i);
        if (layer->adjustment.isAdjustment())
            continue;
        if (layer->isOrdinary()) {
            QImage got(out.filePath(QStringLiteral("layer_%1.png").arg(record)));
            got = got.convertToFormat(QImage::Format_RGBA8888);
            const std::vector<unsigned char> ours = ImageExporter::layerToRGBA8(*doc, i);
            for (int y = 0; y < H; ++y)
                QVERIFY2(std::memcmp(got.constScanLine(y), ours.data() + size_t(y) * W * 4, size_t(W) * 4) ==
                             0,
                         qPrintable(QStringLiteral("record %1 row %2").arg(record).arg(y)));
        }
        ++record;
    }
    // The merged image is our flatten.
    QImage merged(out.filePath("merged.png"));
    QVERIFY(!merged.isNull());
    merged = merged.convertToFormat(QImage::Format_RGBA8888);
    int off = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W * 4; ++x)
            off += std::abs(int(merged.constScanLine(y)[x]) - int(flat[size_t(y) * W * 4 + size_t(x)])) > 1;
    QCOMPARE(off, 0);

    // ImageMagick sees the merged image and one frame per pixel layer.
    QProcess magick;
    magick.start("identify", {"-format", "%w %h\\n", path});
    QVERIFY(magick.waitForFinished(60000));
    QCOMPARE(magick.exitCode(), 0);
    const QStringList frames =
        QString::fromUtf8(magick.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QVERIFY2(frames.size() >= 2, qPrintable(frames.join('|')));
    QCOMPARE(frames[0], QStringLiteral("%1 %2").arg(W).arg(H));

    // Our own reader: names, groups, masks and pixels as written.
    const auto back = PsdReader::readBytes(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                           uint64_t(bytes.size()), path.toStdString(), 16);
    QVERIFY(back);
    QCOMPARE(back->layers->count(), int(expected.size()));
    QCOMPARE(back->backgroundColour.g, 32768.0f / 65535.0f);
    record = 0;
    for (int i = 0; i < doc->layers->count(); ++i) {
        const LayerPtr layer = doc->layers->layerAt(i);
        if (layer->adjustment.isAdjustment())
            continue;
        const LayerPtr read = back->layers->layerAt(record);
        QCOMPARE(read->kind, layer->kind);
        if (!layer->isGroupEnd()) {
            QCOMPARE(read->name, layer->name);
            QCOMPARE(read->visible, layer->visible);
            QCOMPARE(read->passThrough || !read->isGroupFolder(),
                     layer->passThrough || !layer->isGroupFolder());
            QCOMPARE(bool(read->mask), bool(layer->mask));
            if (layer->mask) {
                QCOMPARE(read->maskEnabled, layer->maskEnabled);
                QCOMPARE(read->mask->pixelAt(3, 3).toRgba8(), 0xff333333u);
            }
        }
        if (layer->isOrdinary()) {
            QCOMPARE(read->blendMode,
                     psdKeyForBlendMode(layer->blendMode) ? layer->blendMode : BlendMode::Normal);
            QCOMPARE(ImageExporter::layerToRGBA8(*back, record), ImageExporter::layerToRGBA8(*doc, i));
        }
        ++record;
    }
}

void TestPsdWriter::psbPastThePsdLimit() {
    auto doc = std::make_shared<Document>(30001, 64, 512, uint8_t(0), CanvasShape::Rectangle);
    doc->layers->setTilePaging(false);
    paint(*doc->layers->layerAt(0), 3, 29990, 10, 11, 20);
    QTemporaryDir dir;
    const std::string asked = dir.filePath("wide.PSD").toStdString();
    QCOMPARE(PsdWriter::write(*doc, asked, false), int(PsdWriter::TooLargeForPsd));
    QVERIFY(!QFile::exists(QString::fromStdString(asked)));
    std::string written;
    QVERIFY(PsdWriter::exportPsd(*doc, asked, &written));
    QCOMPARE(QString::fromStdString(written), dir.filePath("wide.psb"));
    QVERIFY(!QFile::exists(QString::fromStdString(asked)));

    QTemporaryDir out;
    QString error;
    const QJsonObject root = psdtest::runOracle(QString::fromStdString(written), out.path(), &error);
    QVERIFY2(!root.isEmpty(), qPrintable(error));
    QCOMPARE(root["version"].toInt(), 2);
    QCOMPARE(root["width"].toInt(), 30001);

    // Debian's ImageMagick policy caps a side at 16K pixels: a policy of the test's own.
    QTemporaryDir policyDir;
    QFile policy(policyDir.filePath("policy.xml"));
    QVERIFY(policy.open(QIODevice::WriteOnly));
    policy.write("<policymap><policy domain=\"resource\" name=\"width\" value=\"64KP\"/>"
                 "<policy domain=\"resource\" name=\"height\" value=\"64KP\"/>"
                 "<policy domain=\"resource\" name=\"area\" value=\"1GP\"/></policymap>\n");
    policy.close();
    QProcess magick;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MAGICK_CONFIGURE_PATH", policyDir.path());
    magick.setProcessEnvironment(env);
    magick.start("identify", {"-format", "%w %h\\n", QString::fromStdString(written) + "[0]"});
    QVERIFY(magick.waitForFinished(120000));
    QCOMPARE(QString::fromUtf8(magick.readAllStandardOutput()).trimmed(), QStringLiteral("30001 64"));

    // A path ending in ".psb" is written as it stands.
    const std::string direct = dir.filePath("direct.psb").toStdString();
    QVERIFY(PsdWriter::exportPsd(*doc, direct, &written));
    QCOMPARE(written, direct);
    const auto back = PsdReader::read(direct);
    QVERIFY(back);
    QCOMPARE(back->layers->layerAt(0)->pixels->pixelAt(29995, 15).toRgba8(),
             doc->layers->layerAt(0)->pixels->pixelAt(29995, 15).toRgba8());
}

void TestPsdWriter::refusals_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("format");
    QTest::newRow("16-bit tiles") << 16 << 1;
    QTest::newRow("side above 300,000") << 300001 << 0;
}

void TestPsdWriter::refusals() {
    QFETCH(int, width);
    QFETCH(int, format);
    Document doc(width, 1, 256, uint8_t(format), CanvasShape::Rectangle);
    QTemporaryDir dir;
    std::string written;
    QVERIFY(!PsdWriter::exportPsd(doc, dir.filePath("no.psd").toStdString(), &written));
    QVERIFY(!PsdWriter::saveByExtension(doc, dir.filePath("no.psb").toStdString()));
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

void TestPsdWriter::failedSaveKeepsThePreviousFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.psd");
    std::vector<Expected> ignored;
    const auto small = tableDocument(ignored);
    QVERIFY(PsdWriter::saveByExtension(*small, path.toStdString()));
    const QByteArray before = readAll(path);
    // A painting of noise, far larger than the file-size limit below.
    const auto big = iotest::noisePainting(1024, 3);
    bool saved = true;
    QVERIFY(iotest::underFileSizeLimit(
        256 * 1024, [&] { saved = PsdWriter::saveByExtension(*big, path.toStdString()); }));
    QVERIFY(!saved);
    QCOMPARE(readAll(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.psd"});
}

void TestPsdWriter::layerToRgba8OutsideTheStack() {
    Document doc(5, 3, 16, 0, CanvasShape::Rectangle);
    doc.layers->layerAt(0)->pixels->setPixel(1, 1, Colour{1, 0, 0, 1});
    for (int index : {-1, doc.layers->count()}) {
        const std::vector<unsigned char> rgba = ImageExporter::layerToRGBA8(doc, index);
        QCOMPARE(rgba.size(), size_t(5 * 3 * 4));
        QVERIFY(std::all_of(rgba.begin(), rgba.end(), [](unsigned char b) { return b == 0; }));
    }
    QCOMPARE(int(ImageExporter::layerToRGBA8(doc, 0)[(1 * 5 + 1) * 4]), 255);
}

QTEST_GUILESS_MAIN(TestPsdWriter)
#include "test_psd_writer.moc"
