/*
 * Builds small PSD and PSB files in memory from LayerSpec and FileSpec values, reads them with
 * PsdReader and checks the Document that comes back. Most tests pair a _data function, which lays
 * out rows of input and expected result, with a body that fetches one row, and the bodies mostly
 * go through the readBytes helper. Refused input shows as a null document. The later tests read
 * real files from disk and compare names, properties, pixels and masks with the JSON and PNG
 * output of psd-tools, and for plain files with ImageMagick's merged image. A settings store is
 * made before and dropped after each run of a test body.
 */
#include "core/parallel_for.h"
#include "document/document.h"
#include "document/layers/group_flatten.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "io/be_reader.h"
#include "io/psd_oracle_run.h"
#include "io/psd_reader.h"
#include "io/psd_test_builder.h"
#include "io/psd_zip_channel.h"
#include "settings/app_settings.h"
#include "support/psd_test_data.h"
#include "support/test_settings.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace vesk;
using namespace psdtest;

namespace {

// The name passed here ends up as the document's filePath, which backgroundResourceAndProperties
// checks. The tile size is given directly, so the stored performance/tileSize setting plays no
// part; tileSizeSetting covers that through PsdReader::read.
std::shared_ptr<Document> readBytes(const QByteArray& bytes, int tileSize = 512) {
    return PsdReader::readBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), uint64_t(bytes.size()),
                                "crafted.psd", tileSize);
}

// RGBA bytes of a canvas, row by row; transparent where there are no tiles.
std::vector<uint8_t> canvasBytes(const TiledCanvas& canvas, int width, int height) {
    // The sizes are widened before they are multiplied, so a large canvas does not overflow int.
    // Callers find pixel (x, y) at (y * width + x) * 4.
    std::vector<uint8_t> out(size_t(width) * size_t(height) * 4, 0);
    canvas.readRect(0, 0, width, height, out.data(), int64_t(width) * 4);
    return out;
}

QByteArray filled(int count, char value) {
    return QByteArray(count, value);
}

// A layer of w x h at (left, top) with the given raw planes (red, green, blue, alpha).
LayerSpec rawLayer(int left, int top, int w, int h, char r, char g, char b,
                   std::optional<char> a = std::nullopt) {
    // A zero width or height gives empty planes, which is how the group markers are built. With w
    // = 2 and h = 2 each plane holds four equal samples.
    LayerSpec l;
    l.left = left;
    l.top = top;
    l.right = left + w;
    l.bottom = top + h;
    l.channels = {{0, rawChannel(filled(w * h, r))},
                  {1, rawChannel(filled(w * h, g))},
                  {2, rawChannel(filled(w * h, b))}};
    // Channel -1 is transparency. Left out, the layer reads as opaque inside its rectangle, which
    // is why tests without it expect a top byte of 0xff.
    if (a)
        l.channels.push_back({-1, rawChannel(filled(w * h, *a))});
    return l;
}

// Caps the address space while a read runs, so a read that asks for a huge plane fails the
// test instead of the machine. Sanitiser builds reserve huge shadow areas and run unlimited.
class AddressSpaceCap {
public:
    // RLIMIT_AS counts the whole address space of the process, not just new memory, so the limit
    // has to be the present size plus the allowance. VmSize is given in kB, hence the factor 1024.
    explicit AddressSpaceCap(uint64_t extraBytes) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        getrlimit(RLIMIT_AS, &saved_);
        QFile status("/proc/self/status");
        // Stays 0 when the status file cannot be read or has no VmSize line; the cap is then not
        // set at all, since a limit of extraBytes alone could lie below what is already mapped.
        uint64_t vm = 0;
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmSize:"))
                    vm = line.mid(7).trimmed().split(' ').first().toULongLong() * 1024;
        // Starts from the saved pair so that the hard limit stays as it was. Lowering only the
        // soft limit lets the destructor raise it again without privileges.
        rlimit cap = saved_;
        cap.rlim_cur = vm + extraBytes;
        active_ = vm > 0 && setrlimit(RLIMIT_AS, &cap) == 0;
#else
        Q_UNUSED(extraBytes);
#endif
    }
    ~AddressSpaceCap() {
        // Restores the limit only if this object changed it; saved_ is still zero in sanitiser
        // builds, and setting that would leave no address space to allocate from.
        if (active_)
            setrlimit(RLIMIT_AS, &saved_);
    }

private:
    rlimit saved_{};
    bool active_ = false;
};

// The few header fields that decide in realFiles whether a file has to open or has to be refused.
// A default-constructed value is not readable.
struct HeaderInfo {
    bool psdSignature = false;
    int version = 0, depth = 0, mode = 0;
    // Version 1 is PSD and version 2 is PSB; mode 3 is RGB. This is worked out apart from
    // PsdReader, so that the reader is not measured against its own judgement.
    bool readable() const {
        return psdSignature && (version == 1 || version == 2) && depth == 8 && mode == 3;
    }
};

// Reads the fixed 26-byte header: signature at 0, version at 4, depth at 22, colour mode at 24. A
// file that cannot be opened or is shorter returns the default, so the test then expects the
// reader to refuse it.
HeaderInfo headerOf(const QString& path) {
    HeaderInfo h;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return h;
    const QByteArray b = f.read(26);
    if (b.size() < 26)
        return h;
    // Big-endian pair. The casts matter where char is signed: without them a byte such as 0x80
    // would be widened with its sign and spoil the other bits.
    auto u16 = [&](int at) { return (uint8_t(b[at]) << 8) | uint8_t(b[at + 1]); };
    h.psdSignature = b.startsWith("8BPS");
    h.version = u16(4);
    h.depth = u16(22);
    h.mode = u16(24);
    return h;
}

// Falls back to "norm" for a mode without a key, so the caller can build a QString from the result
// and compare it with the key found in the file.
const char* keyOf(BlendMode mode) {
    const char* key = psdKeyForBlendMode(mode);
    return key ? key : "norm";
}

// Layer keys whose effect on the picture the document model does not carry (effects, vector
// masks, fill and smart-object content, adjustments): a file with any of them is composited
// differently by its maker, so its merged image is no measure of the layers read.
bool plainForComposite(const QJsonArray& layers) {
    static const QStringList unsafe{"lfx2", "lrFX", "lmfx", "vmsk", "vsms", "vogk", "vscg", "vstk", "SoCo",
                                    "GdFl", "PtFl", "SoLd", "SoLE", "PlLd", "brit", "levl", "curv", "hue2",
                                    "blnc", "nvrt", "post", "thrs", "grdm", "selc", "vibA", "phfl", "expA",
                                    "blwh", "mixr", "CgEd", "clrL", "artb", "artd", "abdd"};
    // One unsuitable layer rules out the whole file, since its effect on the merged image cannot
    // be separated from the rest.
    for (const QJsonValue& v : layers) {
        const QJsonObject e = v.toObject();
        // A missing fill_opacity counts as 255, so only a fill that is really reduced excludes the
        // file.
        if (e["clipping"].toInt() != 0 || e["fill_opacity"].toInt(255) != 255 ||
            e["mask"].toObject()["parameters"].toBool())
            return false;
        for (const QJsonValue& key : e["keys"].toArray())
            if (unsafe.contains(key.toString()))
                return false;
        const QByteArray blend = e["blend"].toString().toLatin1();
        // psdBlendModeForKey gives Normal for a key it does not know, so a key other than "norm"
        // that maps to Normal is one the document cannot express. Section markers are exempt
        // because their own key is not what blends the group.
        if (e["section"].toInt() == 0 && blend != "norm" &&
            psdBlendModeForKey(blend.constData()) == BlendMode::Normal)
            return false;
    }
    return true;
}

// The share of pixels where ImageMagick's reading of the merged image and our flatten agree
// (premultiplied, within 8 of 255), or -1 when ImageMagick reads nothing.
double compositeAgreement(const QString& path, const Document& doc) {
    QTemporaryDir dir;
    const QString png = dir.filePath("merged.png");
    QProcess magick;
    // The suffix [0] picks the first image ImageMagick finds in a PSD, which is the merged one;
    // the following ones are layers. PNG32 forces an alpha channel into the output, so the
    // comparison below has one to read.
    magick.start("convert", {path + "[0]", "-depth", "8", "PNG32:" + png});
    if (!magick.waitForFinished(60000) || magick.exitCode() != 0)
        return -1.0;
    QImage merged(png);
    const int W = doc.layers->width, H = doc.layers->height;
    // An unreadable PNG leaves a null image whose size cannot match, so this covers that case as
    // well as a differing canvas. Both count as no reading rather than as disagreement.
    if (merged.size() != QSize(W, H))
        return -1.0;
    merged = merged.convertToFormat(QImage::Format_RGBA8888);
    // The backdrop colour has alpha 0, so pixels no layer covers stay transparent and can be told
    // apart below.
    const PixelBytes ours = groupflat::flattenRegion(*doc.layers, W, H, -1, Colour{1.0f, 1.0f, 1.0f, 0.0f});
    int64_t agree = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const uint8_t* m = merged.constScanLine(y) + x * 4;
            const uint8_t* o = ours.data() + (size_t(y) * W + x) * 4;
            // A merged image without transparency holds whatever its maker put behind the
            // layers; only what the layers cover counts there.
            if (m[3] == 255 && o[3] < 255) {
                // Counted as agreement, not left out of the total, so the share is still taken
                // over the whole canvas.
                ++agree;
                continue;
            }
            // Two nearly transparent pixels match whatever their colours. Otherwise the alphas may
            // differ by 8 at most: 100 against 107 passes, 100 against 109 does not.
            bool same = (m[3] < 8 && o[3] < 8) || std::abs(m[3] - o[3]) <= 8;
            // Colour times alpha is compared on a scale of 255 * 255, so the limit of 8 becomes 8
            // * 255 = 2040. For example 200 at alpha 100 gives 20000 and 210 at alpha 96 gives
            // 20160; they differ by 160 and agree, though the plain colours are 10 apart.
            for (int c = 0; c < 3 && same && m[3] >= 8; ++c)
                same = std::abs(int(m[c]) * m[3] - int(o[c]) * o[3]) <= 8 * 255;
            agree += same;
        }
    }
    return double(agree) / (double(W) * H);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, matching each name with its _data
// partner. The slots share no documents; the settings store is the one member, and it is renewed
// for each run.
class TestPsdReader : public QObject {
    Q_OBJECT

private slots:
    // Called before each data row as well as before each plain test, so a tile size stored by one
    // row of tileSizeSetting does not reach the next.
    void init() { settings_ = std::make_unique<test::ScopedSettingsStore>(); }
    // Runs even when a check has ended the test body early, so the store does not outlive a failed
    // test.
    void cleanup() { settings_.reset(); }

    void beReaderShortage();
    void packBitsRows_data();
    void packBitsRows();

    void headerRefusals_data();
    void headerRefusals();
    void channelCompressions_data();
    void channelCompressions();
    void hostileSizesStayCheap_data();
    void hostileSizesStayCheap();
    void layerCounts_data();
    void layerCounts();
    void tooManyChannels_data();
    void tooManyChannels();
    void overshootingRleRowLeavesRestEmpty();
    void groupsAndStrayMarkers();
    void brightnessBlocksInBothOrders_data();
    void brightnessBlocksInBothOrders();
    void partialMaskTakesItsDefaultOutside_data();
    void partialMaskTakesItsDefaultOutside();
    void clippingByte();
    void zipPrediction_data();
    void zipPrediction();
    void transparentTileIsNotCreated();
    void unicodeNames();
    void psbLongLengthKeysKeepFollowingBlocks();
    void backgroundResourceAndProperties();
    void typeToolText();
    void tileSizeSetting_data();
    void tileSizeSetting();

    void realFiles_data();
    void realFiles();
    void truncatedRealFile_data();
    void truncatedRealFile();

private:
    std::unique_ptr<test::ScopedSettingsStore> settings_;
};

// Pins down what the reader does at the end of its data: it gives partial values, stays within the
// buffer, and remembers the failure. Parsing code can therefore make several reads and look at
// ok() once afterwards.
void TestPsdReader::beReaderShortage() {
    const uint8_t bytes[] = {0x12, 0x34, 0x56};
    BeReader r(bytes, sizeof bytes);
    QCOMPARE(r.readU16(), uint16_t(0x1234));
    QVERIFY(r.ok());
    // One byte left for a u32: it is used, the missing ones read as 0, and ok stays cleared.
    QCOMPARE(r.readU32(), 0x56000000u);
    QVERIFY(!r.ok());
    QCOMPARE(r.position(), uint64_t(3));
    BeReader s(bytes, sizeof bytes);
    // Skipping four bytes of three stops at the end, at position 3, instead of moving past it.
    s.skip(4);
    QVERIFY(!s.ok());
    QCOMPARE(s.position(), uint64_t(3));
    // Going back makes the bytes readable again but does not clear the failure: the read at 0
    // succeeds and ok() is still false.
    s.seek(0);
    QCOMPARE(s.readU8(), uint8_t(0x12));
    QVERIFY(!s.ok());
}

// The rows cover the two kinds of PackBits packet, the byte that means nothing, and three ways a
// row can fail. A length byte n from 0 to 127 takes n + 1 literal bytes; a negative one from -1 to
// -127 repeats the next byte 1 - n times.
void TestPsdReader::packBitsRows_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("row");
    // 0x02 takes three literals and 0xfe, which is -2, repeats D three times: six bytes in all.
    // The literals are split because a hex escape takes in every hex digit that follows, so
    // "\x02ABC" would be a single escape.
    QTest::newRow("literal and run") << QByteArray("\x02"
                                                   "ABC"
                                                   "\xfe"
                                                   "D",
                                                   6)
                                     << 6 << true << QByteArray("ABCDDD");
    // 0x80 produces nothing and has no data byte of its own, so the next byte, 0x00, is again a
    // length and takes the one literal Z.
    QTest::newRow("-128 is skipped") << QByteArray("\x80\x00Z", 3) << 1 << true << QByteArray("Z");
    // 0xfc is -4 and asks for five copies where the row has room for three.
    QTest::newRow("run overshoots") << QByteArray("\xfc"
                                                  "A",
                                                  2)
                                    << 3 << false << QByteArray();
    // 0x03 announces four literals for a row of two. All four are present, so it is the row's
    // length that makes this fail, not the data.
    QTest::newRow("literal overshoots") << QByteArray("\x03"
                                                      "ABCD",
                                                      5)
                                        << 2 << false << QByteArray();
    // 0x05 announces six literals, which would fill the row exactly, but only two are there.
    QTest::newRow("data runs out") << QByteArray("\x05"
                                                 "AB",
                                                 3)
                                   << 6 << false << QByteArray();
}

void TestPsdReader::packBitsRows() {
    QFETCH(QByteArray, data);
    QFETCH(int, length);
    QFETCH(bool, ok);
    QFETCH(QByteArray, row);
    BeReader r(reinterpret_cast<const uint8_t*>(data.constData()), uint64_t(data.size()));
    std::vector<uint8_t> out;
    QCOMPARE(r.readPackBitsRow(out, uint64_t(length)), ok);
    // The contents of out are checked only after success; nothing is promised here about what a
    // failed row leaves behind.
    if (ok)
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size())), row);
}

// Each row starts from a file that opens and changes one thing, so a refusal can be put down to
// that change. The first row proves the unchanged file does open.
void TestPsdReader::headerRefusals_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("opens");
    FileSpec base;
    QTest::newRow("whole file") << build(base) << true;
    // One byte short of the 26-byte header.
    QTest::newRow("25 bytes") << build(base).left(25) << false;
    FileSpec f = base;
    f.signature = "8BPX";
    QTest::newRow("signature") << build(f) << false;
    f = base;
    f.version = 3;
    QTest::newRow("version 3") << build(f) << false;
    f = base;
    f.depth = 16;
    QTest::newRow("depth 16") << build(f) << false;
    f = base;
    f.mode = 4;
    QTest::newRow("cmyk") << build(f) << false;
    f = base;
    f.width = 0;
    QTest::newRow("zero width") << build(f) << false;
    f = base;
    f.channels = 0;
    f.merged = QByteArray(16, '\0');
    QTest::newRow("zero channels") << build(f) << false;
    f = base;
    // Width limits are tested on both sides of the edge: 30,000 for version 1 and 300,000 for
    // version 2. The height of 1 keeps the files small. f is carried on from row to row here, so
    // the order of these lines matters.
    f.width = 30000;
    f.height = 1;
    QTest::newRow("psd 30000 wide") << build(f) << true;
    f.width = 30001;
    QTest::newRow("psd 30001 wide") << build(f) << false;
    f.version = 2;
    f.width = 300000;
    QTest::newRow("psb 300000 wide") << build(f) << true;
    f.width = 300001;
    QTest::newRow("psb 300001 wide") << build(f) << false;
    f = base;
    f.resources = resource(1010, QByteArray(10, '\0')).left(15);
    // 26 bytes of header, 4 of colour mode length and 4 of resources length come before the 15
    // resource bytes, so the file stops inside the block for 1010 and no layer section follows.
    QTest::newRow("resources cut") << build(f).left(26 + 4 + 4 + 15) << false;
}

void TestPsdReader::headerRefusals() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, opens);
    const auto doc = readBytes(bytes);
    QCOMPARE(bool(doc), opens);
    if (doc) {
        // The default FileSpec has no layers, so what opens is a single layer made from the merged
        // image, named "Background".
        QCOMPARE(doc->layers->count(), 1);
        QCOMPARE(doc->layers->layerAt(0)->name, std::string("Background"));
        QCOMPARE(doc->layers->layerAt(0)->pixels->pixelAt(0, 0).toRgba8(), 0xffffffffu);
        QVERIFY(!doc->modified);
    }
}

void TestPsdReader::channelCompressions_data() {
    QTest::addColumn<int>("compression");
    QTest::addColumn<bool>("damaged");
    QTest::newRow("raw") << 0 << false;
    QTest::newRow("rle") << 1 << false;
    QTest::newRow("zip") << 2 << false;
    QTest::newRow("zip with prediction") << 3 << false;
    // A stream that does not inflate leaves the layer transparent, as a channel that cannot be
    // decoded does.
    QTest::newRow("zip, damaged stream") << 2 << true;
}

// A ZIP channel: the tag, then a zlib stream of the plane (with prediction: every byte of a row
// after its first as the difference to the one before it).
static QByteArray zipChannel(int w, int h, QByteArray plane, bool predicted) {
    // Works from the right end of each row, so the left neighbour still holds its original value
    // when it is subtracted. The row 10 12 15 becomes 10 2 3; going left to right would subtract 2
    // from 15 instead of 12.
    if (predicted)
        for (int y = 0; y < h; ++y)
            for (int x = w - 1; x > 0; --x)
                plane[y * w + x] = char(uint8_t(plane[y * w + x]) - uint8_t(plane[y * w + x - 1]));
    // The length is given because the text starts with a zero byte and would otherwise be taken as
    // empty. The next append completes the big-endian tag, 2 or 3.
    QByteArray out("\x00", 1);
    out.append(char(predicted ? 3 : 2));
    out.append(qCompress(plane).mid(4)); // qCompress puts the length before the zlib stream
    return out;
}

// The same four planes are written in each compression and must come back equal, so the
// uncompressed row serves as a control for the others.
void TestPsdReader::channelCompressions() {
    QFETCH(int, compression);
    QFETCH(bool, damaged);
    const int w = 300, h = 3; // wider than one PackBits run
    // Alpha is 0 at each seventh sample and 200 elsewhere. The colours are ramps of different
    // slope, wrapping at 256: sample 10 is 6 in red, 8 in green and 10 in blue, so swapped
    // channels or a shifted row would show.
    QByteArray planes[4];
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < w * h; ++i)
            planes[c].append(char(c == 3 ? (i % 7 == 0 ? 0 : 200) : (i * (c + 3)) / 5));
    LayerSpec l;
    l.right = w;
    l.bottom = h;
    const int16_t ids[4] = {0, 1, 2, -1};
    for (int c = 0; c < 4; ++c) {
        // The damaged row uses tag 2 followed by text that is not a zlib stream.
        QByteArray data = compression == 0   ? rawChannel(planes[c])
                          : compression == 1 ? rleChannel(w, h, planes[c])
                          : damaged          ? QByteArray("\x00\x02zipdatazipdata", 16)
                                             : zipChannel(w, h, planes[c], compression == 3);
        l.channels.push_back({ids[c], data});
    }
    FileSpec f;
    f.width = w;
    f.height = h;
    f.layers = {l};
    const auto doc = readBytes(build(f));
    QVERIFY(doc);
    const std::vector<uint8_t> px = canvasBytes(*doc->layers->layerAt(0)->pixels, w, h);
    for (int i = 0; i < w * h; ++i) {
        const uint8_t a = uint8_t(planes[3][i]);
        for (int c = 0; c < 4; ++c) {
            // Where alpha is 0 the colour is dropped too and the pixel reads as four zeros. At
            // alpha 200 the colour comes back as stored, not multiplied by alpha.
            const uint8_t expected = damaged || a == 0 ? 0 : uint8_t(planes[c][i]);
            QCOMPARE(px[size_t(i) * 4 + size_t(c)], expected);
        }
    }
}

// Each row breaks one size in an otherwise whole file; the read must neither allocate for
// the claimed size nor crash.
void TestPsdReader::hostileSizesStayCheap_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("layers");
    // A 64 by 64 canvas fits in one tile of the default 512, which the body relies on when it
    // allows at most one tile.
    auto oneLayer = [](LayerSpec l) {
        FileSpec f;
        f.width = 64;
        f.height = 64;
        f.layers = {l};
        return build(f);
    };
    LayerSpec huge;
    huge.top = -150000;
    huge.left = -150000;
    huge.bottom = 150000;
    huge.right = 150000; // 300,000 square, covering the canvas
    // One plane of this rectangle would be 90,000,000,000 bytes, while the raw channel brings 8.
    // The alpha channel claims RLE but has just one row count and no rows.
    huge.channels = {{0, QByteArray("\x00\x00"
                                    "abcdefgh",
                                    10)},
                     {-1, QByteArray("\x00\x01\x00\x02", 4)}};
    QTest::newRow("huge raw rect, short data") << oneLayer(huge) << 1;
    LayerSpec wide = huge;
    // The true width is 4,294,967,295, which a 32-bit int would hold as -1, so a size check done
    // in 32 bits would judge the wrong number.
    wide.left = int32_t(0x80000000u);
    wide.right = 0x7fffffff; // the 32-bit subtraction overflows
    QTest::newRow("overflowing rect") << oneLayer(wide) << 1;
    LayerSpec rle = huge;
    QByteArray counts;
    be16(counts, 1);
    // One row count where the rectangle needs 300,000; the count table alone would take 600,000
    // bytes.
    rle.channels = {{0, QByteArray("\x00\x01", 2) + counts + QByteArray("\x81\x05", 2)}};
    QTest::newRow("huge rle rect, short data") << oneLayer(rle) << 1;
    // Deflate expands at most 1032 to 1: a stream of a few bytes cannot fill the rectangle, and
    // its plane is never allocated.
    LayerSpec zip = huge;
    // At 1032 to 1 the plane would need a stream of about 87 million bytes. This one inflates
    // properly but to 4096 bytes, so it is the size and not the stream that is wrong.
    zip.channels = {{0, QByteArray("\x00\x02", 2) + qCompress(QByteArray(4096, 'z')).mid(4)}};
    QTest::newRow("huge zip rect, short stream") << oneLayer(zip) << 1;
    LayerSpec mask = rawLayer(0, 0, 2, 2, 9, 9, 9);
    // The layer itself is an ordinary 2 by 2; only the mask, channel -2, claims 300,000 square
    // with two bytes of data.
    mask.mask = maskBlock(-150000, -150000, 150000, 150000, 0, 0);
    mask.channels.push_back({-2, QByteArray("\x00\x00xy", 4)});
    QTest::newRow("huge mask rect") << oneLayer(mask) << 1;
    LayerSpec luni = rawLayer(0, 0, 2, 2, 9, 9, 9);
    QByteArray count;
    // Two UTF-16 units follow, not the 4,294,967,295 announced. Doubling that count for the byte
    // size would also wrap in 32 bits, to 0xfffffffe.
    be32(count, 0xffffffffu);
    luni.extra = infoBlock("luni", count + QByteArray("\x00"
                                                      "A\x00"
                                                      "B",
                                                      4));
    QTest::newRow("luni count beyond its block") << oneLayer(luni) << 1;
    LayerSpec far = rawLayer(0, 0, 2, 2, 9, 9, 9);
    far.top = far.left = 200000;
    far.bottom = far.right = 200002; // a real rectangle, far off the canvas
    QTest::newRow("rect beyond the canvas") << oneLayer(far) << 1;
    LayerSpec longChannel = rawLayer(0, 0, 2, 2, 9, 9, 9);
    FileSpec psb;
    psb.version = 2;
    psb.width = psb.height = 64;
    psb.layers = {longChannel};
    QByteArray bytes = build(psb);
    // The first channel's 8-byte length, set near 2^64 so the offset sum would wrap.
    const qsizetype at = bytes.indexOf(QByteArray("\x00\x00\x00\x00\x00\x00\x00\x06", 8));
    // The pattern searched for is the length 6: two tag bytes and the four samples of a 2 by 2
    // plane. If the builder's layout changed and the pattern were gone, this check would stop the
    // row from being added unaltered.
    QVERIFY(at > 0);
    // The new value is 2^64 - 16, so adding it to an offset of 16 or more lands 16 bytes before
    // that offset instead of far beyond the end.
    bytes.replace(at, 8, QByteArray("\xff\xff\xff\xff\xff\xff\xff\xf0", 8));
    QTest::newRow("wrapping channel length") << bytes << 1;
}

void TestPsdReader::hostileSizesStayCheap() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, layers);
    std::shared_ptr<Document> doc;
    {
        // Allows 768 MiB on top of what is mapped now. The inner scope lifts the cap before the
        // checks run, so a failure report is not short of memory.
        AddressSpaceCap cap(uint64_t(768) << 20);
        doc = readBytes(bytes);
    }
    QVERIFY(doc);
    QCOMPARE(doc->layers->count(), layers);
    // The odd sizes must cost no tiles either: at most the one that covers the canvas.
    QVERIFY(doc->layers->layerAt(0)->pixels->tileCount() <= 1);
}

void TestPsdReader::layerCounts_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("layers");
    // A negative count stands for its absolute value, so three records are read. The second row's
    // count is refused and the merged image takes the layers' place.
    QTest::newRow("-3 reads three") << -3 << 3;
    QTest::newRow("5001 reads the merged image") << 5001 << 1;
}

void TestPsdReader::layerCounts() {
    QFETCH(int, count);
    QFETCH(int, layers);
    FileSpec f;
    f.layers = {rawLayer(0, 0, 4, 4, 1, 1, 1), rawLayer(0, 0, 4, 4, 2, 2, 2), rawLayer(0, 0, 4, 4, 3, 3, 3)};
    // Overrides the count written to the file, which need not match the records in f.layers.
    f.layerCount = int16_t(count);
    if (count > 3) {
        // No record would fit that count: the section is walked only as far as the count allows.
        f.layers.clear();
    }
    const auto doc = readBytes(build(f));
    QVERIFY(doc);
    QCOMPARE(doc->layers->count(), layers);
    // The last record is the topmost layer: index 2 holds the value 3. With a name check alone a
    // reversed order would go unseen.
    if (layers == 3)
        QCOMPARE(doc->layers->layerAt(2)->pixels->pixelAt(1, 1).toRgba8(), 0xff030303u);
    else
        QCOMPARE(doc->layers->layerAt(0)->name, std::string("Background"));
}

void TestPsdReader::tooManyChannels_data() {
    QTest::addColumn<int>("mergedCompression");
    QTest::addColumn<bool>("opens");
    QTest::newRow("raw merged image") << 0 << true;
    QTest::newRow("rle merged image") << 1 << false;
}

void TestPsdReader::tooManyChannels() {
    QFETCH(int, mergedCompression);
    QFETCH(bool, opens);
    FileSpec f;
    LayerSpec l = rawLayer(0, 0, 4, 4, 1, 1, 1);
    // The record claims 65 channels while three are written. The layers are given up, and the
    // outcome then rests on the merged image: the raw one opens as "Background", the RLE one gives
    // no document.
    l.channelCount = 65;
    f.layers = {l};
    f.mergedCompression = uint16_t(mergedCompression);
    if (mergedCompression == 1) {
        QByteArray counts, rows;
        // Three channels of four rows. The byte counts of all twelve rows come first and the
        // packed rows follow, so the two are collected apart and joined afterwards.
        for (int i = 0; i < 3 * 4; ++i) {
            const QByteArray p = packBits(filled(4, 'x'));
            be16(counts, uint32_t(p.size()));
            rows += p;
        }
        f.merged = counts + rows;
    }
    const auto doc = readBytes(build(f));
    QCOMPARE(bool(doc), opens);
    if (doc) {
        QCOMPARE(doc->layers->count(), 1);
        QCOMPARE(doc->layers->layerAt(0)->name, std::string("Background"));
    }
}

// A row that unpacks to too many bytes ends its channel. Rows before it keep their values, and it
// and the rows after it stay 0, even though row 2 is well formed here.
void TestPsdReader::overshootingRleRowLeavesRestEmpty() {
    const int w = 4, h = 3;
    QByteArray counts, rows;
    for (int y = 0; y < h; ++y)
        be16(counts, 2);
    rows += QByteArray("\xfd\x11", 2); // row 0: four bytes 0x11
    rows += QByteArray("\xfb\x22", 2); // row 1: six bytes, past the row end
    rows += QByteArray("\xfd\x33", 2);
    LayerSpec l;
    l.right = w;
    l.bottom = h;
    l.channels = {{0, QByteArray("\x00\x01", 2) + counts + rows}};
    FileSpec f;
    f.width = w;
    f.height = h;
    f.layers = {l};
    const auto doc = readBytes(build(f));
    QVERIFY(doc);
    const TiledCanvas& px = *doc->layers->layerAt(0)->pixels;
    // toRgba8 has red in the lowest byte and alpha in the highest. Only channel 0 is in the file,
    // so green and blue are 0 and the missing alpha reads as opaque.
    QCOMPARE(px.pixelAt(0, 0).toRgba8(), 0xff000011u);
    QCOMPARE(px.pixelAt(0, 1).toRgba8(), 0xff000000u);
    // Would be 0xff000033 if reading went on after the bad row.
    QCOMPARE(px.pixelAt(3, 2).toRgba8(), 0xff000000u);
}

// Records run from bottom to top, so a group appears as its end marker, its contents, then its
// folder. Section type 3 is the end marker, 1 an open folder and 2 a closed one.
void TestPsdReader::groupsAndStrayMarkers() {
    LayerSpec end = rawLayer(0, 0, 0, 0, 0, 0, 0);
    end.name = "</LayerSpec group>";
    end.extra = sectionBlock(3);
    LayerSpec inner = rawLayer(0, 0, 2, 2, 5, 5, 5);
    inner.name = "inner";
    LayerSpec folder = rawLayer(0, 0, 0, 0, 0, 0, 0);
    folder.name = "folder";
    folder.flags = 2; // hidden
    folder.extra = sectionBlock(2);
    LayerSpec closedMultiply = folder;
    closedMultiply.name = "multiply";
    closedMultiply.extra = sectionBlock(1, "mul ");
    LayerSpec stray = end;
    stray.name = "stray";
    FileSpec f;
    // Two complete groups, then an end marker at the very top with no folder to match it.
    f.layers = {end, inner, folder, end, inner, closedMultiply, stray};
    const auto doc = readBytes(build(f));
    QVERIFY(doc);
    const LayerStack& s = *doc->layers;
    // Each record gives one layer, markers included, and nothing is added or dropped. realFiles
    // depends on this when it compares by index.
    QCOMPARE(s.count(), 7);
    QCOMPARE(s.layerAt(0)->kind, LayerKind::GroupEnd);
    // The group end gets the document's own name, not the one in the file.
    QCOMPARE(s.layerAt(0)->name, std::string("</group>"));
    QCOMPARE(s.layerAt(1)->kind, LayerKind::Ordinary);
    QCOMPARE(s.layerAt(2)->kind, LayerKind::GroupFolder);
    QVERIFY(s.layerAt(2)->passThrough);
    QVERIFY(!s.layerAt(2)->groupOpen);
    QVERIFY(!s.layerAt(2)->visible);
    QCOMPARE(s.layerAt(2)->blendMode, BlendMode::Normal);
    QCOMPARE(s.layerAt(5)->kind, LayerKind::GroupFolder);
    QVERIFY(!s.layerAt(5)->passThrough);
    QVERIFY(s.layerAt(5)->groupOpen);
    QCOMPARE(s.layerAt(5)->blendMode, BlendMode::Multiply);
    QCOMPARE(s.layerAt(6)->kind, LayerKind::Ordinary); // no folder above it
    // The topmost layer becomes the active one.
    QCOMPARE(s.activeIndex, 6);
}

void TestPsdReader::brightnessBlocksInBothOrders_data() {
    QTest::addColumn<bool>("britFirst");
    QTest::newRow("brit then CgEd") << true;
    QTest::newRow("CgEd then brit") << false;
}

// The two blocks disagree on purpose, 100 and 50 in brit against -75 and 20 in CgEd. The CgEd
// values must win in either order, so a reader that simply keeps the last block it sees fails one
// of the rows.
void TestPsdReader::brightnessBlocksInBothOrders() {
    QFETCH(bool, britFirst);
    QByteArray brit;
    be16(brit, 100);
    be16(brit, 50);
    brit.append(QByteArray(4, '\0'));
    QByteArray cgEd("\x00\x00\x00\x10");
    cgEd += QByteArray("useLegacybool") + QByteArray(1, '\0');
    cgEd += QByteArray("Brghlong");
    be32(cgEd, uint32_t(-75));
    cgEd += QByteArray("Cntrlong");
    be32(cgEd, 20);
    LayerSpec l;
    l.name = "Brightness/Contrast 1";
    l.extra = britFirst ? infoBlock("brit", brit) + infoBlock("CgEd", cgEd)
                        : infoBlock("CgEd", cgEd) + infoBlock("brit", brit);
    FileSpec f;
    f.layers = {rawLayer(0, 0, 4, 4, 1, 1, 1), l};
    const auto doc = readBytes(build(f));
    QVERIFY(doc);
    const LayerPtr layer = doc->layers->layerAt(1);
    QCOMPARE(layer->adjustment.type, AdjustmentType::BrightnessContrast);
    QVERIFY(!layer->adjustment.brightnessContrast.legacy);
    // Brightness is scaled by 150 and contrast by 100: -75 gives -0.5 and 20 gives 0.2.
    QCOMPARE(layer->adjustment.brightnessContrast.brightness, -0.5f);
    QCOMPARE(layer->adjustment.brightnessContrast.contrast, 0.2f);
}

void TestPsdReader::partialMaskTakesItsDefaultOutside_data() {
    QTest::addColumn<int>("defaultColour");
    QTest::addColumn<int>("density"); // -1: no mask parameters
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<float>("outside");
    // The second sample of the mask. Without density it is 16/255; the row with density 51 is
    // worked out as 255 - 239 * 51 / 255, about 207.
    QTest::addColumn<float>("at42"); // coverage where the mask holds 0x10
    QTest::newRow("white outside, disabled") << 255 << -1 << true << 1.0f << 16.0f / 255.0f;
    QTest::newRow("black outside") << 0 << -1 << false << 0.0f << 16.0f / 255.0f;
    // Density 51 hides a fifth of what the grey would hide.
    QTest::newRow("black outside, density 51") << 0 << 51 << false << 204.0f / 255.0f << 207.0f / 255.0f;
}

void TestPsdReader::partialMaskTakesItsDefaultOutside() {
    QFETCH(int, defaultColour);
    QFETCH(int, density);
    QFETCH(bool, disabled);
    QFETCH(float, outside);
    QFETCH(float, at42);
    LayerSpec l = rawLayer(0, 0, 8, 8, 50, 60, 70);
    // The rectangle is top, left, bottom, right: rows 2 and 3, columns 3 to 5, six samples. Flag 2
    // marks the mask as disabled.
    l.mask = maskBlock(2, 3, 4, 6, uint8_t(defaultColour), disabled ? 2 : 0);
    if (density >= 0) {
        // Parameters applied (flag 16): the user mask's density, in place of the two pad bytes.
        l.mask[17] = char(uint8_t(l.mask[17]) | 16);
        // Bytes 0 to 15 are the rectangle, 16 the default colour and 17 the flags. Byte 18 says
        // which parameters follow, and its lowest bit announces the user mask density in byte 19.
        l.mask[18] = 1;
        l.mask[19] = char(density);
    }
    l.channels.push_back({-2, rawChannel(QByteArray("\x00\x10\x20\x30\x40\x50", 6))});
    FileSpec f;
    f.width = f.height = 8;
    f.layers = {l};
    const auto doc = readBytes(build(f), 128);
    QVERIFY(doc);
    const LayerPtr layer = doc->layers->layerAt(0);
    QVERIFY(layer->mask);
    QVERIFY(!layer->editMask);
    QCOMPARE(layer->maskEnabled, !disabled);
    // Switched on by hand after the flag has been checked, so that coverage is measured on the
    // mask itself in the disabled row too.
    layer->maskEnabled = true;
    auto near = [](float a, float b) { return std::abs(a - b) < 1e-4f; };
    // The points lie outside the mask on different sides. (3, 4) would be inside if rows and
    // columns were swapped, so it guards the order of the rectangle's fields.
    for (auto [x, y] : {std::pair{0, 0}, {2, 2}, {6, 3}, {7, 7}, {3, 4}})
        QVERIFY2(near(layer->maskCoverageAt(x, y), outside),
                 qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
    QVERIFY(near(layer->maskCoverageAt(4, 2), at42));
    // The last of the six samples, 0x50, as an opaque grey. Skipped when a density is set, since
    // that changes the greys.
    if (density < 0)
        QCOMPARE(layer->mask->pixelAt(5, 3).toRgba8(), 0xff505050u);
}

// Row prediction undone for 8- and 16-bit samples: each row restarts from its first sample, and
// sums wrap at the sample's width.
void TestPsdReader::zipPrediction_data() {
    QTest::addColumn<int>("bytesPerSample");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("plain");
    // First row: 0x10, then 0x10 + 0x01 = 0x11, then 0x11 + 0xff wraps to 0x10. The second row
    // starts afresh at 0x20 instead of adding to 0x10.
    QTest::newRow("8-bit") << 1 << QByteArray("\x10\x01\xff\x20\x02\x02", 6)
                           << QByteArray("\x10\x11\x10\x20\x22\x24", 6);
    // Samples are big-endian pairs: 0x1234, 0x1235, then adding 0xffff wraps back to 0x1234. In
    // the second row 0xffff + 0x0010 wraps to 0x000f, which needs the carry between the two bytes.
    QTest::newRow("16-bit") << 2 << QByteArray("\x12\x34\x00\x01\xff\xff\xff\xff\x00\x10\x00\x10", 12)
                            << QByteArray("\x12\x34\x12\x35\x12\x34\xff\xff\x00\x0f\x00\x1f", 12);
}

void TestPsdReader::zipPrediction() {
    QFETCH(int, bytesPerSample);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, plain);
    std::vector<uint8_t> plane(stored.begin(), stored.end());
    // Works in place on 3 samples by 2 rows; the width counts samples, not bytes.
    psdzip::undoPrediction(plane.data(), 3, 2, bytesPerSample);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(plane.data()), qsizetype(plane.size())), plain);
}

// The clipping byte: 1 clips the layer to the one below; the layer below reads 0.
void TestPsdReader::clippingByte() {
    LayerSpec base = rawLayer(0, 0, 4, 4, 1, 2, 3);
    LayerSpec clipped = rawLayer(0, 0, 4, 4, 4, 5, 6);
    clipped.clipping = 1;
    FileSpec f;
    f.layers = {base, clipped};
    const auto doc = readBytes(build(f));
    QVERIFY(doc);
    QVERIFY(!doc->layers->layerAt(0)->clipped);
    QVERIFY(doc->layers->layerAt(1)->clipped);
}

void TestPsdReader::transparentTileIsNotCreated() {
    const int w = 256, h = 128; // two tiles of 128 side by side
    QByteArray alpha;
    // Each row is transparent in its first 128 pixels and opaque in the rest, so the edge falls
    // exactly between the two tiles.
    for (int y = 0; y < h; ++y)
        alpha += filled(128, 0) + filled(128, char(255));
    LayerSpec l = rawLayer(0, 0, w, h, 1, 2, 3);
    l.channels.push_back({-1, rawChannel(alpha)});
    LayerSpec opaque = rawLayer(0, 0, w, h, 4, 5, 6);
    FileSpec f;
    f.width = w;
    f.height = h;
    f.layers = {l, opaque};
    const auto doc = readBytes(build(f), 128);
    QVERIFY(doc);
    const TiledCanvas& px = *doc->layers->layerAt(0)->pixels;
    // The colour planes do hold values on the left, but with alpha 0 they are not worth a tile;
    // findTile gives null there.
    QVERIFY(!px.findTile(0, 0));
    QVERIFY(px.findTile(1, 0));
    QCOMPARE(px.pixelAt(200, 5).toRgba8(), 0xff030201u);
    // A layer of the same size without an alpha channel is opaque throughout and gets both tiles.
    QCOMPARE(doc->layers->layerAt(1)->pixels->tileCount(), size_t(2));
    QCOMPARE(doc->layers->layerAt(1)->pixels->pixelAt(0, 0).toRgba8(), 0xff060504u);
}

// A Unicode name block takes the place of the plain name in the record, except when it is empty;
// then the plain one is kept.
void TestPsdReader::unicodeNames() {
    LayerSpec accents = rawLayer(0, 0, 1, 1, 1, 1, 1);
    accents.name = "Ebauche";
    accents.extra = unicodeName(QStringLiteral("\u00c9bauche d\u00e9j\u00e0"));
    LayerSpec astral = rawLayer(0, 0, 1, 1, 1, 1, 1);
    // This character lies beyond 16 bits and is stored as two UTF-16 units, which must be joined
    // into one four-byte UTF-8 sequence. Converting unit by unit would break it.
    astral.extra = unicodeName(QString::fromUtf8("\xf0\x9f\x8e\xa8 palette"));
    LayerSpec empty = rawLayer(0, 0, 1, 1, 1, 1, 1);
    empty.name = "kept";
    empty.extra = unicodeName(QString());
    FileSpec f;
    f.layers = {accents, astral, empty};
    const auto doc = readBytes(build(f));
    QVERIFY(doc);
    QCOMPARE(QString::fromStdString(doc->layers->layerAt(0)->name),
             QStringLiteral("\u00c9bauche d\u00e9j\u00e0"));
    QCOMPARE(doc->layers->layerAt(1)->name, std::string("\xf0\x9f\x8e\xa8 palette"));
    QCOMPARE(doc->layers->layerAt(2)->name, std::string("kept"));
}

void TestPsdReader::psbLongLengthKeysKeepFollowingBlocks() {
    LayerSpec l = rawLayer(0, 0, 2, 2, 7, 7, 7);
    // In a PSB some blocks, FMsk among them, have an 8-byte length. Read as 4 bytes it would come
    // out as 0, the walk would go on from the wrong place, and the name block after it would be
    // lost.
    l.extra = infoBlock("FMsk", QByteArray(6, 'm'), "8BIM", true) + unicodeName(QStringLiteral("after"));
    FileSpec f;
    f.version = 2;
    f.layers = {l};
    const auto doc = readBytes(build(f));
    QVERIFY(doc);
    QCOMPARE(doc->layers->layerAt(0)->name, std::string("after"));
    QCOMPARE(doc->layers->layerAt(0)->pixels->pixelAt(1, 1).toRgba8(), 0xff070707u);
}

void TestPsdReader::backgroundResourceAndProperties() {
    // The first number is the colour space, 0 for RGB, followed by four 16-bit components: full
    // red, about half green, no blue, and one that RGB leaves unused.
    QByteArray colour;
    be16(colour, 0);
    be16(colour, 65535);
    be16(colour, 32768);
    be16(colour, 0);
    be16(colour, 0);
    FileSpec f;
    // The named block comes first, so the colour is found only if the name's bytes are counted
    // properly when that block is stepped over.
    f.resources = resource(1005, QByteArray(16, '\0'), "named") + resource(1010, colour);
    LayerSpec l = rawLayer(0, 0, 4, 4, 1, 1, 1);
    l.opacity = 128;
    l.blendKey = "scrn";
    l.flags = 2;
    // An unknown blend key must not lose the layer; it falls back to Normal.
    LayerSpec unknown = rawLayer(0, 0, 4, 4, 1, 1, 1);
    unknown.blendKey = "xxxx";
    f.layers = {l, unknown};
    const auto doc = readBytes(build(f));
    QVERIFY(doc);
    QCOMPARE(doc->backgroundColour.r, 1.0f);
    QVERIFY(std::abs(doc->backgroundColour.g - 32768.0f / 65535.0f) < 1e-6f);
    QCOMPARE(doc->backgroundColour.b, 0.0f);
    const LayerPtr layer = doc->layers->layerAt(0);
    QCOMPARE(layer->opacity, 128.0f / 255.0f);
    QCOMPARE(layer->blendMode, BlendMode::Screen);
    QVERIFY(!layer->visible);
    QCOMPARE(doc->layers->layerAt(1)->blendMode, BlendMode::Normal);
    QCOMPARE(doc->filePath, QByteArray("crafted.psd"));
}

void TestPsdReader::typeToolText() {
    // The 34 zero bytes stand for a 2-byte version and the first four of six transform doubles.
    // The loop then writes the last two, the position, at offsets 34 and 42.
    QByteArray tysh(34, '\0');
    const double tx = 12.5, ty = -3.25;
    for (double v : {tx, ty}) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        be64(tysh, bits);
    }
    tysh += "....Txt TEXT";
    const QString text = QStringLiteral("Caf\u00e9\rline");
    // The count includes the closing zero unit: nine characters give 10.
    be32(tysh, uint32_t(text.size() + 1));
    for (QChar c : text)
        be16(tysh, c.unicode());
    be16(tysh, 0);
    // The text's own settings follow as plain text. The font name is a bracketed string that
    // starts with a byte order mark and goes on in big-endian UTF-16, so it contains zero bytes.
    tysh += "/FontSize  24.5 /Name (\xfe\xff";
    for (QChar c : QStringLiteral("Serif"))
        be16(tysh, c.unicode());
    // The four values are alpha, red, green, blue, which is why red is expected as 0.25 and blue
    // as 0.75.
    tysh += ") /Values [ 1.0 0.25 0.5 0.75 ]";
    LayerSpec l = rawLayer(0, 0, 2, 2, 9, 9, 9);
    l.extra = infoBlock("TySh", tysh);
    FileSpec f;
    f.layers = {l};
    const auto doc = readBytes(build(f));
    QVERIFY(doc);
    const LayerPtr layer = doc->layers->layerAt(0);
    QVERIFY(layer->isText);
    // Line breaks are carriage returns in the file and newlines in the document.
    QCOMPARE(QString::fromStdString(layer->text.text), QStringLiteral("Caf\u00e9\nline"));
    QCOMPARE(layer->text.x, 12.5f);
    QCOMPARE(layer->text.y, -3.25f);
    QCOMPARE(layer->text.size, 24.5f);
    QCOMPARE(layer->text.fontFamily, std::string("Serif"));
    QCOMPARE(layer->text.colour.r, 0.25f);
    QCOMPARE(layer->text.colour.b, 0.75f);
    QCOMPARE(layer->pixels->pixelAt(1, 1).toRgba8(), 0xff090909u); // the file's own rendering stays
    // The position ends at byte 50, so 49 bytes cut its last double by one byte and nothing is
    // reported as found.
    QVERIFY(!PsdReader::readTypeToolInfo(reinterpret_cast<const uint8_t*>(tysh.constData()), 49).found);
}

// A stored size of 256 is used as it is; 384 and 1024 are not accepted and give 512.
void TestPsdReader::tileSizeSetting_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("used");
    QTest::newRow("256") << 256 << 256;
    QTest::newRow("384") << 384 << 512;
    QTest::newRow("1024") << 1024 << 512;
}

void TestPsdReader::tileSizeSetting() {
    QFETCH(int, stored);
    QFETCH(int, used);
    // Goes into the store that init made for this row. It has to be set before PsdReader::read,
    // which looks the size up itself.
    AppSettings::instance().settings.setValue("performance/tileSize", stored);
    QTemporaryDir dir;
    const QString path = dir.filePath("t.psd");
    FileSpec f;
    f.layers = {rawLayer(0, 0, 4, 4, 1, 1, 1)};
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(build(f));
    // Closed before the file is read by its path, so that buffered bytes have reached it.
    out.close();
    const auto doc = PsdReader::read(path.toStdString());
    QVERIFY(doc);
    QCOMPARE(doc->tileSize, used);
    QCOMPARE(doc->layers->layerAt(0)->pixels->tileSize(), used);
}

// --- Real files, read beside python3-psd-tools: the whole outside collection when
// VESK_PSD_TESTDATA names it, else the project's own few.

void TestPsdReader::realFiles_data() {
    QTest::addColumn<QString>("path");
    const test::PsdWalk walk = test::psdWalk();
    QVERIFY2(walk.error.isEmpty(), qPrintable(walk.error));
    const QDir dir(walk.dir);
    const QStringList files = test::psdFilesUnder(walk.dir);
    // Without a minimum, an empty or half-filled folder would yield few rows or none and the test
    // would pass without having read much.
    QVERIFY2(files.size() >= walk.minimumFiles,
             qPrintable(QStringLiteral("%1 files in %2").arg(files.size()).arg(walk.dir)));
    for (const QString& f : files)
        QTest::newRow(qPrintable(dir.relativeFilePath(f))) << f;
}

void TestPsdReader::realFiles() {
    QFETCH(QString, path);
    const HeaderInfo header = headerOf(path);
    std::shared_ptr<Document> doc;
    {
        // The cap ends with this scope, before the outside programs are started; a child process
        // inherits the limit and could fail under it.
        AddressSpaceCap cap(uint64_t(4) << 30);
        doc = PsdReader::read(path.toStdString());
    }
    if (!header.readable()) {
        QVERIFY2(!doc, "only 8-bit RGB files are read");
        return;
    }
    QVERIFY2(doc, "an 8-bit RGB file must open");

    QTemporaryDir out;
    QString error;
    // Besides the JSON, the oracle leaves layer_N.png and mask_N.png files in the folder, which
    // the loops below open by layer index. The folder has to live until the end of the test.
    const QJsonObject root = runOracle(path, out.path(), &error);
    if (root.isEmpty()) {
        // psd-tools cannot read every file we read; such a file only has to open.
        qWarning("psd-tools did not read %s: %s", qPrintable(path), qPrintable(error));
        return;
    }
    const int W = root["width"].toInt(), H = root["height"].toInt();
    QCOMPARE(doc->layers->width, W);
    QCOMPARE(doc->layers->height, H);
    const QJsonArray layers = root["layers"].toArray();
    // A file with no layer records must show its merged image as the single background layer.
    if (layers.isEmpty()) {
        QCOMPARE(doc->layers->count(), 1);
        QCOMPARE(doc->layers->layerAt(0)->name, std::string("Background"));
        return;
    }
    QCOMPARE(doc->layers->count(), int(layers.size()));

    std::vector<int> sections;
    for (const QJsonValue& v : layers)
        sections.push_back(v.toObject()["section"].toInt());
    for (int k = 0; k < int(layers.size()); ++k) {
        const QJsonObject e = layers[k].toObject();
        const LayerPtr layer = doc->layers->layerAt(k);
        const QString where = QStringLiteral("layer %1 \"%2\"").arg(k).arg(e["name"].toString());
        const int section = e["section"].toInt();
        const QString unicodeName = e["unicode_name"].toString();
        // An end marker without a folder is read as an ordinary layer, so both kinds are accepted,
        // and its name and properties are not compared.
        if (section == 3) {
            QVERIFY2(layer->kind == LayerKind::GroupEnd || layer->isOrdinary(), qPrintable(where));
        } else {
            // A plain name is compared only if it is pure ASCII, where its Latin-1 and UTF-8 bytes
            // are the same. For other names the file does not say which encoding was used.
            if (!unicodeName.isEmpty())
                QCOMPARE(QString::fromStdString(layer->name), unicodeName);
            else if (e["name"].toString().toLatin1() == e["name"].toString().toUtf8())
                QCOMPARE(QString::fromStdString(layer->name), e["name"].toString());
            QCOMPARE(layer->opacity, float(e["opacity"].toInt()) / 255.0f);
            QCOMPARE(layer->visible, e["visible"].toBool());
            if (section == 1 || section == 2) {
                QVERIFY2(layer->isGroupFolder() || layer->isOrdinary(), qPrintable(where));
                if (layer->isGroupFolder()) {
                    QCOMPARE(layer->groupOpen, section == 1);
                    const QString blend = e["section_blend"].toString();
                    if (!blend.isEmpty())
                        QCOMPARE(layer->passThrough, blend == "pass");
                    // A pass-through folder has no blend mode of its own to compare.
                    if (!layer->passThrough)
                        QCOMPARE(QString(keyOf(layer->blendMode)), blend);
                }
            } else {
                QVERIFY2(layer->isOrdinary(), qPrintable(where));
                const QString key = e["blend"].toString();
                // The key goes through the same table as in the reader, so a key the table does
                // not know is expected as Normal, not counted as an error.
                const BlendMode expected = psdBlendModeForKey(key.toLatin1().constData());
                QCOMPARE(layer->blendMode, expected);
            }
        }
        if (section == 3)
            continue;

        const QJsonObject adjustment = e["adjustment"].toObject();
        // The type is compared for each adjustment, the values only for the four kinds below. The
        // loop then moves on, so adjustment layers skip the text, pixel and mask checks.
        if (!adjustment.isEmpty()) {
            const AdjustmentData& a = layer->adjustment;
            QCOMPARE(int(a.type), adjustment["type"].toInt());
            auto near = [](float got, double want) { return std::abs(double(got) - want) < 1e-5; };
            switch (a.type) {
            case AdjustmentType::BrightnessContrast:
                QCOMPARE(a.brightnessContrast.legacy, adjustment["legacy"].toBool());
                QVERIFY2(near(a.brightnessContrast.brightness, adjustment["brightness"].toDouble()),
                         qPrintable(where));
                QVERIFY2(near(a.brightnessContrast.contrast, adjustment["contrast"].toDouble()),
                         qPrintable(where));
                break;
            case AdjustmentType::Posterise:
                QCOMPARE(a.posteriseLevels, adjustment["levels"].toInt());
                break;
            case AdjustmentType::Threshold:
                QVERIFY2(near(a.threshold.level, adjustment["level"].toDouble()), qPrintable(where));
                break;
            case AdjustmentType::Vibrance:
                QVERIFY2(near(a.vibrance.vibrance, adjustment["vibrance"].toDouble()), qPrintable(where));
                QVERIFY2(near(a.vibrance.saturation, adjustment["saturation"].toDouble()), qPrintable(where));
                break;
            default:
                break;
            }
            continue;
        }
        QVERIFY2(!layer->adjustment.isAdjustment(), qPrintable(where));

        const QJsonObject text = e["text"].toObject();
        if (!text.isEmpty()) {
            QVERIFY2(layer->isText, qPrintable(where));
            QCOMPARE(QString::fromStdString(layer->text.text), text["text"].toString());
            QCOMPARE(layer->text.x, float(text["tx"].toDouble()));
            QCOMPARE(layer->text.y, float(text["ty"].toDouble()));
        }

        // Pixels inside the canvas.
        const std::vector<uint8_t> ours = canvasBytes(*layer->pixels, W, H);
        if (e["pixels"].toBool()) {
            // The PNG covers the layer's own rectangle, so canvas positions are shifted by left
            // and top. With left -3 and top 2, canvas pixel (10, 5) is pixel (13, 3) of the PNG;
            // outside it a transparent pixel is expected.
            QImage expected(out.filePath(QStringLiteral("layer_%1.png").arg(k)));
            QVERIFY(!expected.isNull());
            expected = expected.convertToFormat(QImage::Format_RGBA8888);
            const int left = e["left"].toInt(), top = e["top"].toInt();
            int bad = 0;
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x) {
                    uint8_t want[4] = {0, 0, 0, 0};
                    const int lx = x - left, ly = y - top;
                    if (lx >= 0 && ly >= 0 && lx < expected.width() && ly < expected.height())
                        std::memcpy(want, expected.constScanLine(ly) + lx * 4, 4);
                    const uint8_t* got = ours.data() + (size_t(y) * W + x) * 4;
                    // Where the layer is transparent only alpha is compared: the PNG may keep
                    // colour there, while the reader drops it.
                    if (want[3] == 0) {
                        bad += got[3] != 0;
                        continue;
                    }
                    for (int c = 0; c < 4; ++c)
                        bad += std::abs(int(got[c]) - int(want[c])) > 1;
                }
            }
            QVERIFY2(bad == 0, qPrintable(where + QStringLiteral(": %1 samples differ").arg(bad)));
        } else {
            // The oracle gave no picture for this layer. Stray pixels are an error only if the
            // layer has an alpha channel.
            const bool any = std::any_of(ours.begin(), ours.end(), [](uint8_t b) { return b != 0; });
            QVERIFY2(!any || !e["has_alpha"].toBool(), qPrintable(where + ": expected no pixels"));
        }

        // The mask, its default colour outside its rectangle, every grey eased by its density.
        const QJsonObject mask = e["mask"].toObject();
        if (e["mask_pixels"].toBool()) {
            QVERIFY2(layer->mask, qPrintable(where + ": mask missing"));
            QCOMPARE(layer->maskEnabled, !mask["disabled"].toBool());
            const bool enabled = layer->maskEnabled;
            layer->maskEnabled = true;
            QImage expected(out.filePath(QStringLiteral("mask_%1.png").arg(k)));
            expected = expected.convertToFormat(QImage::Format_Grayscale8);
            const int left = mask["left"].toInt(), top = mask["top"].toInt();
            const int density = mask["density"].toInt(255);
            int bad = 0;
            // Each third row and column is sampled, about a ninth of the canvas, as coverage is
            // asked for one pixel at a time.
            for (int y = 0; y < H; y += 3) {
                for (int x = 0; x < W; x += 3) {
                    const int lx = x - left, ly = y - top;
                    int want = mask["default"].toInt(255);
                    if (lx >= 0 && ly >= 0 && lx < expected.width() && ly < expected.height())
                        want = expected.constScanLine(ly)[lx];
                    // Density weakens what the mask hides, rounded to the nearest level. Black at
                    // density 51 gives (255 * 51 + 127) / 255 = 51, so 204 is expected; at 255 the
                    // grey is unchanged.
                    want = 255 - ((255 - want) * density + 127) / 255;
                    bad += std::abs(layer->maskCoverageAt(x, y) * 255.0f - float(want)) > 1.01f;
                }
            }
            // Put back as the file had it, because the flatten in compositeAgreement uses this
            // same document afterwards.
            layer->maskEnabled = enabled;
            QVERIFY2(bad == 0, qPrintable(where + QStringLiteral(": %1 mask samples differ").arg(bad)));
        }
    }

    // A second opinion on the whole picture, for files of plain layers.
    if (plainForComposite(layers)) {
        const double agreement = compositeAgreement(path, *doc);
        qInfo("composite agreement %.4f", agreement);
        // A negative result means there was no picture to compare and passes. Otherwise 99 of 100
        // pixels must agree.
        QVERIFY2(agreement < 0 || agreement >= 0.99,
                 qPrintable(QStringLiteral("composite agrees on %1").arg(agreement)));
    }
}

// Every prefix of a real file reads without a crash; a prefix that cuts the header or the
// resources is refused.
void TestPsdReader::truncatedRealFile_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("2layers") << test::psdDataDir() + "/2layers.psd";
    QTest::newRow("group-divider-blend-mode")
        << test::psdDataDir() + "/blend-modes/group-divider-blend-mode.psd";
}

void TestPsdReader::truncatedRealFile() {
    QFETCH(QString, path);
    QFile f(path);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray whole = f.readAll();
    // The uncut file must open first; otherwise refused prefixes would prove nothing.
    QVERIFY(readBytes(whole));
    // The prefixes are read on the workers of one parallel loop: a read inside it runs its own
    // loops inline, so thousands of reads start no threads of their own (on a busy machine
    // starting them took longer than the reads).
    std::vector<uint8_t> opened(size_t(whole.size()), 0);
    parallel::forEachIndex(int64_t(whole.size()), 0, 1, [&](int64_t n) {
        // Each call writes its own byte, so the workers need no lock; a vector of bool would pack
        // several results into one byte. The cut copy lives for the whole read. n stops one short
        // of the full size.
        opened[size_t(n)] = readBytes(whole.left(qsizetype(n))) ? 1 : 0;
    });
    // Lengths 0 to 25 all end inside the header.
    for (qsizetype n = 0; n < std::min<qsizetype>(26, whole.size()); ++n)
        QVERIFY2(!opened[size_t(n)], qPrintable(QStringLiteral("a prefix of %1 bytes opened").arg(n)));
    // At least one shortened file must still open, so a reader that refuses whatever is incomplete
    // does not pass.
    QVERIFY(std::count(opened.begin(), opened.end(), uint8_t(1)) > 0);
}

// Runs with a core application and no display; QImage can load and convert pictures without one.
QTEST_GUILESS_MAIN(TestPsdReader)
#include "test_psd_reader.moc"
