/*
 * Pins the text report that inspectPsdBytes and inspectPsdFile give for PSD data, using crafted
 * bytes and files on disk. goldenReport compares the whole report of one small document character
 * by character, while most rows of layerSectionFindings alter one part of that document and look
 * for chosen phrases. build turns a FileSpec into bytes, inspect passes them on, and Qt Test runs
 * each data function before the test that fetches its rows. The tests share no state, so their
 * order does not matter.
 */
#include "io/psd_inspector.h"
#include "io/psd_test_builder.h"
#include "support/psd_test_data.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vesk;
using namespace psdtest;

namespace {

// The length goes along explicitly because PSD data is full of zero bytes. The default path
// becomes the report's first line, so the expected texts that begin with "t.psd" depend on it.
std::string inspect(const QByteArray& bytes, const std::string& path = "t.psd") {
    return inspectPsdBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), uint64_t(bytes.size()), path);
}

bool contains(const std::string& report, const char* text) {
    return report.find(text) != std::string::npos;
}

// A small file with one resource, two layers (one with a mask, a name block, a group divider
// with a blend key and a fill opacity) and a raw merged image.
FileSpec goldenFile() {
    // Other rows start from this file too, so a change to any size here moves the lengths and
    // offsets in goldenReport and can upset their phrases as well.
    FileSpec f;
    f.width = 2;
    f.height = 2;
    // Resource entries are padded to even lengths: 28 bytes for the first and 18 for the second (4
    // signature, 2 id, 4 name, 4 size, 3 data, 1 pad) make the reported 46. The report still gives
    // the unpadded 3 bytes of data.
    f.resources = resource(1005, QByteArray(16, '\0')) + resource(4321, QByteArray(3, 'x'), "hi");
    LayerSpec a;
    a.right = 2;
    a.bottom = 2;
    a.name = "Base";
    // Channel lengths include the 2-byte compression code. Raw is 2 + 4 = 6 bytes; RLE is 2, plus
    // two 2-byte row counts, plus two packed rows of 3 bytes, which makes 12.
    a.channels = {{0, rawChannel(QByteArray(4, 'r'))}, {-1, rleChannel(2, 2, QByteArray(4, '\xff'))}};
    LayerSpec b;
    b.name = "Group";
    b.blendKey = "pass";
    b.opacity = 128;
    // Bit 0 locks transparency and bit 1 hides the layer, so the report must name both for 0x03.
    b.flags = 2 | 1;
    b.mask = maskBlock(0, 0, 1, 1, 255, 2);
    b.channels = {{-2, rawChannel(QByteArray(1, '\x80'))}};
    QByteArray fill(1, char(200));
    // The name has one character outside ASCII, which the report must show as a single '?'. The
    // unknown key comes last, to show that it is listed by size like the others.
    b.extra = unicodeName(QStringLiteral("Gr\u00fcppe")) + sectionBlock(1, "mul ") + infoBlock("iOpa", fill) +
              infoBlock("zzzz", QByteArray(2, '\0'));
    f.layers = {a, b};
    return f;
}

} // namespace

class TestPsdInspector : public QObject {
    Q_OBJECT

private slots:
    void goldenReport();
    void shortReports_data();
    void shortReports();
    void layerSectionFindings_data();
    void layerSectionFindings();
    void missingFile();
    void realFilesAndTheirPrefixes();
};

void TestPsdInspector::goldenReport() {
    // The offsets follow from the sizes in goldenFile. Channel data starts at 0x134 (308) and
    // takes 6 + 12 + 3 = 21 bytes, padded to 22; the 4-byte global mask length then ends at 334,
    // which is 0x14E, where the merged image begins.
    const std::string expected = R"(t.psd
file size: 348 bytes

== header @ 0x00000000 ==
signature:   '8BPS'
version:     1 (psd)
channels:    3
size:        2 x 2 px
depth:       8 bits/channel
colour mode: 3 (RGB)

== colour mode data @ 0x0000001A ==
length: 0 bytes  (empty - normal for rgb)

== image resources @ 0x0000001E ==
section length: 46 bytes
  [ 1005] resolution info                            16 bytes
  [ 4321] (unknown)                                   3 bytes  name="hi"
  (2 resources)

== layer & mask information @ 0x00000050 ==
section length: 250 bytes
layer info length: 242 bytes
layer count: 2

-- layer record [0] (bottom of stack) @ 0x0000005A --
bounds: top=0 left=0 bottom=2 right=2  (2 x 2 px)
  channel id= 0 (red           ) data length 6 bytes
  channel id=-1 (alpha         ) data length 12 bytes
blend: 'norm' (Normal)
opacity: 255/255 (100%)
clipping: 0 (base)
flags: 0x00 (visible)
extra data: 16 bytes
  mask: none
  blending ranges: 0 bytes
  name: "Base"

-- layer record [1] @ 0x00000098 --
bounds: top=0 left=0 bottom=0 right=0  (0 x 0 px)
  channel id=-2 (layer mask    ) data length 3 bytes
blend: 'pass' (Pass Through)
opacity: 128/255 (50%)
clipping: 0 (base)
flags: 0x03 (transparency locked, hidden)
extra data: 116 bytes
  mask: rect top=0 left=0 bottom=1 right=1, default=255, flags=0x02 (block 20 bytes)
  blending ranges: 0 bytes
  name: "Group"
  info 'luni' unicode layer name                   16 bytes  "Gr?ppe"
  info 'lsct' section divider (group)              12 bytes  type=1 (open folder) blend='mul ' (Multiply)
  info 'iOpa' fill opacity                          1 bytes  fill=200/255
  info 'zzzz' (unknown)                             2 bytes

-- channel image data @ 0x00000134 --
layer [0]:  R=raw(6B)  A=rle(12B)
layer [1]:  mask=raw(3B)

global layer mask info: 0 bytes

== merged image data @ 0x0000014E ==
compression: 0 (raw)
data: 12 bytes  (raw planar expects 12 - matches)
)";
    const std::string report = inspect(build(goldenFile()));
    // A failing QCOMPARE leaves the function at once, so the full report has to be printed before
    // it.
    if (report != expected)
        qWarning("%s", report.c_str());
    QCOMPARE(QString::fromStdString(report), QString::fromStdString(expected));
}

void TestPsdInspector::shortReports_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    // Ten bytes with a wrong signature as well: the size complaint must come alone, with no header
    // section.
    QTest::newRow("10 bytes")
        << QByteArray(10, 'x')
        << "t.psd\nfile size: 10 bytes\n\n!! file too small to hold a psd header (26 bytes)\n";
    FileSpec psb;
    psb.version = 2;
    QTest::newRow("psb header")
        << build(psb).left(26)
        << "t.psd\nfile size: 26 bytes\n\n== header @ 0x00000000 ==\n"
           "signature:   '8BPS'\nversion:     2 (psb)\nchannels:    3\n"
           "size:        4 x 4 px\ndepth:       8 bits/channel\ncolour mode: 3 (RGB)\n"
           "\n(psb files use 8-byte section lengths - structural walk not supported)\n";
    FileSpec bad;
    // The unprintable byte must appear as '.' in the report. The escape ends before the S, which
    // is no hex digit, so the signature keeps its four bytes.
    bad.signature = QByteArray("8B\x01S", 4);
    QTest::newRow("bad signature") << build(bad).left(26)
                                   << "t.psd\nfile size: 26 bytes\n\n== header @ 0x00000000 ==\n"
                                      "signature:   '8B.S'  !! expected '8BPS'\nversion:     1 (psd)\n"
                                      "channels:    3\nsize:        4 x 4 px\ndepth:       8 bits/channel\n"
                                      "colour mode: 3 (RGB)\n\n!! header unreadable - stopping\n";
}

void TestPsdInspector::shortReports() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(inspect(bytes)), expected);
}

void TestPsdInspector::layerSectionFindings_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    FileSpec negative = goldenFile();
    // The sign is only a marker, so -2 still means two records, and the second one must be listed.
    negative.layerCount = -2;
    QTest::newRow("negative count") << build(negative)
                                    << QStringList{"layer count: 2  (negative on disk: first alpha of the "
                                                   "composite holds merged transparency)\n",
                                                   "-- layer record [1]"}
                                    << QStringList{};

    FileSpec blend = goldenFile();
    // The fault sits in the second record, so the walk stops after the first layer has been read.
    // Channel data is then left out, but the sections after the layer info must still be reported.
    blend.layers[1].blendSignature = "8BIX";
    QTest::newRow("bad blend signature")
        << build(blend)
        << QStringList{"!! bad blend signature '8BIX' - stopping record walk\n",
                       "\nglobal layer mask info: ", "== merged image data @"}
        << QStringList{"-- channel image data"};

    FileSpec longName = goldenFile();
    QString name300;
    for (int i = 0; i < 300; ++i)
        name300 += QChar('a' + i % 26);
    longName.layers[0].extra = unicodeName(name300);
    // The closing quote is part of both phrases: it must follow character 255 exactly, so a name
    // cut at 254 or 256 fails the row.
    QString shown = name300.left(255);
    QTest::newRow("300-character luni") << build(longName) << QStringList{"  \"" + shown + "\"\n"}
                                        << QStringList{"  \"" + name300.left(256) + "\""};

    QByteArray cut = build(goldenFile());
    // The merged image is last in the file, so losing one byte leaves 11 of the 2 x 2 x 3 = 12
    // expected.
    cut.chop(1);
    QTest::newRow("raw merged image one short")
        << cut << QStringList{"data: 11 bytes  (raw planar expects 12 - TRUNCATED)\n"} << QStringList{};

    FileSpec rle = goldenFile();
    rle.mergedCompression = 1;
    // Only the size matters to this row: 6 bytes against a raw 12 gives 50.0%.
    rle.merged = QByteArray(6, 'z');
    QTest::newRow("rle merged image") << build(rle)
                                      << QStringList{"compression: 1 (rle (packbits))\ndata: 6 bytes  (50.0% "
                                                     "of the 12-byte raw equivalent)\n"}
                                      << QStringList{};

    FileSpec implausible = goldenFile();
    // Only the declared count changes; the file still holds two layers. The global mask section
    // must be reported even though no record is.
    implausible.layerCount = 5001;
    QTest::newRow("implausible count")
        << build(implausible)
        << QStringList{"!! implausible layer count - stopping\n", "global layer mask info"}
        << QStringList{"-- layer record"};

    FileSpec channels = goldenFile();
    // The declared count disagrees with the two channels really written, and it is refused in the
    // first record.
    channels.layers[0].channelCount = 65;
    QTest::newRow("65 channels") << build(channels)
                                 << QStringList{"!! implausible channel count 65 - stopping record walk\n"}
                                 << QStringList{"-- channel image data"};

    FileSpec flat;
    // Clearing the list makes the row independent of the layers a default FileSpec may have.
    flat.layers.clear();
    QTest::newRow("flattened") << build(flat) << QStringList{"(no layer section - a fully flattened file)\n"}
                               << QStringList{"layer count"};

    FileSpec strangeResource = goldenFile();
    // Sixteen bytes are enough for a resource header, so the signature is what stops the walk, and
    // nothing is counted.
    strangeResource.resources = QByteArray("ABCD") + QByteArray(12, '\0');
    QTest::newRow("bad resource signature")
        << build(strangeResource)
        << QStringList{"  !! bad resource signature 'ABCD' - stopping resource walk\n  (0 resources)\n"}
        << QStringList{};
}

void TestPsdInspector::layerSectionFindings() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    const std::string report = inspect(bytes);
    // Each phrase is searched for in the whole report, so these rows do not check the order of
    // phrases. The first one missing ends the test and prints the report.
    for (const QString& p : present)
        QVERIFY2(contains(report, p.toStdString().c_str()),
                 qPrintable("missing: " + p + "\n" + QString::fromStdString(report)));
    for (const QString& a : absent)
        QVERIFY2(!contains(report, a.toStdString().c_str()), qPrintable("unexpected: " + a));
}

void TestPsdInspector::missingFile() {
    QTemporaryDir dir;
    // The directory exists and is empty, so only the file itself is missing. The message must
    // match exactly, with no newline at its end.
    const std::string path = dir.filePath("gone.psd").toStdString();
    QCOMPARE(inspectPsdFile(path), "could not open file: " + path);
}

// Whole real files (the outside collection when VESK_PSD_TESTDATA names it, else the project's
// own) and every prefix of one give a report without a crash.
void TestPsdInspector::realFilesAndTheirPrefixes() {
    const test::PsdWalk walk = test::psdWalk();
    QVERIFY2(walk.error.isEmpty(), qPrintable(walk.error));
    const QStringList files = test::psdFilesUnder(walk.dir);
    for (const QString& path : files) {
        const std::string report = inspectPsdFile(path.toStdString());
        QVERIFY2(contains(report, "== header @ 0x00000000 =="), qPrintable(path));
    }
    // Without this minimum, an empty or wrong directory would pass, because the loop above would
    // have nothing to check.
    QVERIFY2(files.size() >= walk.minimumFiles,
             qPrintable(QStringLiteral("%1 files in %2").arg(files.size()).arg(walk.dir)));
    // The prefixes come from the project's own data directory even when the walk above used
    // another collection.
    QFile f(test::psdDataDir() + "/2layers.psd");
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    // Starts with zero bytes and stops one short of the whole file. Each step copies its prefix,
    // so the work grows with the square of the size: a 1,000-byte file means 499,500 bytes copied.
    // Keep the chosen file small.
    for (qsizetype n = 0; n < whole.size(); ++n)
        QVERIFY(!inspect(whole.left(n)).empty());
}

QTEST_GUILESS_MAIN(TestPsdInspector)
#include "test_psd_inspector.moc"
