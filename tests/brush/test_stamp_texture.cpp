/*
 * Checks how StampTexture turns an image into a square coverage mask with blurred levels, how it
 * stores those levels in a cache file beside the image, and how image files are decoded and
 * written. Pixels go in directly through setFromImage() or from files in a temporary folder, so a
 * test leaves nothing behind for the next. Expected results come from separate, simpler routes: a
 * slow blur, hand-built cache and PNG bytes, and Qt's own image readers. The cache tests first
 * load an image to create the file, then alter the cache or the image and load again to see which
 * one wins.
 */
#include <QTest>

#include "brush/image_file.h"
#include "brush/stamp_texture.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <random>

using namespace vesk;

namespace {

using Bytes = std::vector<uint8_t>;

// The number of values in the pixel sets the channel count, so {0} builds a grey image and {0, 0,
// 0, 0} an RGBA one.
Bytes solid(int w, int h, std::initializer_list<uint8_t> pixel) {
    Bytes out;
    out.reserve(size_t(w) * size_t(h) * pixel.size());
    for (int i = 0; i < w * h; ++i) {
        out.insert(out.end(), pixel);
    }
    return out;
}

// The blur exactly as described: every sum taken afresh, edges clamped.
Bytes naiveBoxBlur(const Bytes& src, int n, int r) {
    // The rows are blurred first and cut down to bytes, then the columns are blurred from those
    // bytes. The truncation between the passes is part of the expected result, so a single sum
    // over the whole square would not match.
    Bytes tmp(src.size()), out(src.size());
    // A clamped index repeats the edge pixel, so the divisor stays 2 * r + 1 everywhere, even when
    // the radius is larger than the side.
    auto c = [n](int i) { return std::clamp(i, 0, n - 1); };
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            int s = 0;
            for (int k = -r; k <= r; ++k) {
                s += src[size_t(y * n + c(x + k))];
            }
            tmp[size_t(y * n + x)] = uint8_t(s / (2 * r + 1));
        }
    }
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            int s = 0;
            for (int k = -r; k <= r; ++k) {
                s += tmp[size_t(c(y + k) * n + x)];
            }
            out[size_t(y * n + x)] = uint8_t(s / (2 * r + 1));
        }
    }
    return out;
}

// A dark disc on white, an ordinary tip image.
QImage discImage(int side, int radius) {
    QImage img(side, side, QImage::Format_Grayscale8);
    for (int y = 0; y < side; ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < side; ++x) {
            const int dx = x - side / 2, dy = y - side / 2;
            row[x] = dx * dx + dy * dy <= radius * radius ? 0 : 255;
        }
    }
    return img;
}

// A file that cannot be opened reads as empty, so the size checks in the callers fail rather than
// crash.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed check marks the running test as failed but returns only from this helper; the caller
// carries on.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Builds a cache file by hand: four magic bytes, then version, size and level count as
// little-endian 32-bit values, 16 bytes in all, then one size * size plane per level. The texture
// must hold at least one level. By default the body length agrees with the header, whatever size
// and count are asked for, so a test can break one property at a time.
QByteArray cacheBytes(int32_t size, int32_t count, const StampTexture& from, int cutBytes = 0,
                      const char* magic = "MCCH", uint32_t version = 1) {
    QByteArray b(magic, 4);
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            b.append(char((v >> (8 * i)) & 0xff));
        }
    };
    u32(version);
    u32(uint32_t(size));
    u32(uint32_t(count));
    const size_t plane = size_t(size) * size_t(size);
    for (int i = 0; i < count; ++i) {
        // Past the last level the last one is repeated, so asking for seven levels from a texture
        // with six writes the sixth twice.
        const Bytes& level = from.levels[size_t(std::min(i, int(from.levels.size()) - 1))];
        b.append(reinterpret_cast<const char*>(level.data()), qsizetype(std::min(plane, level.size())));
        // A plane smaller than the declared size is filled up with zeros, and a larger one was cut
        // just above.
        if (level.size() < plane) {
            b.append(QByteArray(qsizetype(plane - level.size()), '\0'));
        }
    }
    // Chopping comes last, so the header still declares the full length.
    b.chop(cutBytes);
    return b;
}

// The CRC-32 that PNG chunks carry, worked out bit by bit. It lets a hand-made header pass a
// checksum test.
uint32_t crc32(const QByteArray& data) {
    uint32_t c = 0xffffffffu;
    for (char ch : data) {
        c ^= uint8_t(ch);
        for (int k = 0; k < 8; ++k) {
            // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
            // polynomial is applied only when the bit shifted out is 1.
            c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
        }
    }
    return ~c;
}

bool haveConvert() {
    return !QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty();
}

} // namespace

class TestStampTexture : public QObject {
    Q_OBJECT

private slots:
    void fitsContentIntoPowerOfTwoSquare_data();
    void fitsContentIntoPowerOfTwoSquare();
    void coverageByChannelCount_data();
    void coverageByChannelCount();
    void lightOnTransparentNeedsMoreThanSixtyPercent();
    void fullyTransparentImageGivesEmptyMaskOfItsSize();
    void toneCountsNearlyTransparentTapsAsNeutral();
    void blurRadii();
    void boxBlurMatchesNaiveSums_data();
    void boxBlurMatchesNaiveSums();
    void blurLevelsAccumulate();
    void mipCacheIsWrittenAndReused();
    void damagedMipCacheIsRebuilt_data();
    void damagedMipCacheIsRebuilt();
    void validShortCacheIsTaken();
    void editedImageRebuildsItsCache();
    void noCacheOutsideLibraryFolder();
    void unreadableImageLeavesStampAlone();
    void loadColourKeepsToneOutOfCache();
    void dropLevelsFreesPlanes();

    void decodeMatchesQtReaders_data();
    void decodeMatchesQtReaders();
    void hugeDeclaredImageIsRefused();
    void writePngReadsBackThroughQt_data();
    void writePngReadsBackThroughQt();
};

// The side is the longer edge rounded up to a power of two, at least 64 and at most 2048: 65 gives
// 128, 1 gives 64, and 3000 stops at 2048.
void TestStampTexture::fitsContentIntoPowerOfTwoSquare_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("size");
    QTest::newRow("1 x 1") << 1 << 1 << 64;
    QTest::newRow("100 x 50") << 100 << 50 << 128;
    QTest::newRow("64 x 64") << 64 << 64 << 64;
    QTest::newRow("65 x 3") << 65 << 3 << 128;
    QTest::newRow("3000 x 1000") << 3000 << 1000 << 2048;
}

void TestStampTexture::fitsContentIntoPowerOfTwoSquare() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, size);
    const Bytes black = solid(w, h, {0}); // full coverage everywhere: the crop is the image
    StampTexture s;
    // The final true asks for level 0 alone; tests that pass false get five blurred levels as
    // well.
    QVERIFY(s.setFromImage(black.data(), w, h, 1, true));
    QCOMPARE(s.size, size);
    QCOMPARE(s.contentWidth, w);
    QCOMPARE(s.contentHeight, h);
    QCOMPARE(s.levels.size(), size_t(1));
    // The longer side spans the square; the shorter is centred with empty bands around it.
    const int64_t plane = int64_t(size) * size;
    const int64_t covered = std::count(s.levels[0].begin(), s.levels[0].end(), uint8_t(255));
    // For 100 x 50 in a 128 square this is 128 * 64 = 8192 pixels. Only pixels at exactly 255 are
    // counted, so the tolerance of two full rows leaves room for partly covered edges.
    const double expected = double(size) * (double(size) * std::min(w, h) / std::max(w, h));
    QVERIFY2(std::abs(double(covered) - expected) <= 2.0 * size, qPrintable(QString::number(covered)));
    if (h < w) {
        QCOMPARE(s.levels[0][0], uint8_t(0));                              // top band
        // Half a plane is the start of the middle row, and half a side more is its middle column.
        QCOMPARE(s.levels[0][size_t(plane / 2 + size / 2)], uint8_t(255)); // centre
    }
}

void TestStampTexture::coverageByChannelCount_data() {
    QTest::addColumn<int>("channels");
    // The pixels are built with explicit lengths because a zero byte would otherwise end the
    // string.
    QTest::addColumn<QByteArray>("pixel");
    QTest::addColumn<int>("coverage");
    QTest::newRow("grey") << 1 << QByteArray("\x64", 1) << 155;
    // Dark grey is inverted and then scaled by alpha: (255 - 100) * 128 / 255 = 77.8, truncated to
    // 77.
    QTest::newRow("grey alpha, dark") << 2 << QByteArray("\x64\x80", 2) << 77;
    // Grey 250 counts as light on transparent, so the coverage is the alpha, 128, and the grey
    // value plays no part.
    QTest::newRow("grey alpha, light") << 2 << QByteArray("\xfa\x80", 2) << 128;
    // 0.299 * 0 + 0.587 * 72 + 0.114 * 24 is exactly 45; floats land below and truncate to 209.
    QTest::newRow("rgb, whole luma") << 3 << QByteArray("\x00\x48\x18", 3) << 210;
    QTest::newRow("rgba, dark") << 4 << QByteArray("\x00\x48\x18\xff", 4) << 210;
    QTest::newRow("rgba, half alpha") << 4 << QByteArray("\x00\x00\x00\x80", 4) << 128;
    QTest::newRow("rgba, light on transparent") << 4 << QByteArray("\xff\xff\xff\x64", 4) << 100;
    // A fifth channel is not refused: the call succeeds, but the mask stays empty even though the
    // pixel is black.
    QTest::newRow("five channels") << 5 << QByteArray("\x00\x00\x00\x00\x00", 5) << 0;
}

void TestStampTexture::coverageByChannelCount() {
    QFETCH(int, channels);
    QFETCH(QByteArray, pixel);
    QFETCH(int, coverage);
    StampTexture s;
    QVERIFY(s.setFromImage(reinterpret_cast<const uint8_t*>(pixel.constData()), 1, 1, channels, true));
    QCOMPARE(s.size, 64);
    // One source pixel fills the whole square with its value.
    QVERIFY(std::all_of(s.levels[0].begin(), s.levels[0].end(), [&](uint8_t v) { return v == coverage; }));
}

void TestStampTexture::lightOnTransparentNeedsMoreThanSixtyPercent() {
    // 10 x 10 opaque grey-and-alpha pixels: the first `light` are white, the rest black.
    auto image = [](int light) {
        Bytes px;
        for (int i = 0; i < 100; ++i) {
            px.push_back(i < light ? 255 : 0);
            px.push_back(255);
        }
        return px;
    };
    const Bytes sixty = image(60);
    StampTexture s;
    QVERIFY(s.setFromImage(sixty.data(), 10, 10, 2, true));
    // Not light on transparent: the black rows 6..9 (one margin row above) are the content.
    QCOMPARE(s.contentWidth, 10);
    QCOMPARE(s.contentHeight, 5);

    const Bytes sixtyOne = image(61);
    QVERIFY(s.setFromImage(sixtyOne.data(), 10, 10, 2, true));
    // Light on transparent: alpha alone is coverage, so the whole image is full paint.
    QCOMPARE(s.contentHeight, 10);
    QCOMPARE(s.levels[0][size_t(32 * 64 + 32)], uint8_t(255));
    // Mask row 5 falls in source row 0 (5 * 10 / 64 is below 1), which is white. Inverted grey
    // would give 0 there, so 255 shows that alpha alone decides.
    QCOMPARE(s.levels[0][size_t(5 * 64 + 32)], uint8_t(255));
}

void TestStampTexture::fullyTransparentImageGivesEmptyMaskOfItsSize() {
    const Bytes clear = solid(20, 10, {0, 0, 0, 0});
    StampTexture s;
    QVERIFY(s.setFromImage(clear.data(), 20, 10, 4, false));
    // With nothing covered there is no content to crop to, so the whole image counts as the
    // content.
    QCOMPARE(s.contentWidth, 20);
    QCOMPARE(s.contentHeight, 10);
    QCOMPARE(s.size, 64);
    QCOMPARE(s.levels.size(), size_t(6));
    for (const Bytes& level : s.levels) {
        QVERIFY(std::all_of(level.begin(), level.end(), [](uint8_t v) { return v == 0; }));
    }
    QVERIFY(!s.setFromImage(nullptr, 20, 10, 4, false));
    QVERIFY(!s.setFromImage(clear.data(), 0, 10, 4, false));
    // The two refused calls, one without pixels and one with zero width, leave the earlier mask in
    // place.
    QCOMPARE(s.size, 64);
}

void TestStampTexture::toneCountsNearlyTransparentTapsAsNeutral() {
    StampTexture s;
    // Alpha 9 is just below the limit and gives the neutral 128 instead of the pixel's 200. The
    // next case has alpha 10 and shows its real brightness, 0.587 * 72 + 0.114 * 24 = 45.
    const uint8_t faint[4] = {200, 200, 200, 9};
    QVERIFY(s.setFromImageKeepColour(faint, 1, 1, 4, true));
    QVERIFY(s.hasTone);
    QVERIFY(std::all_of(s.tone.begin(), s.tone.end(), [](uint8_t v) { return v == 128; }));
    const uint8_t visible[4] = {0, 72, 24, 10};
    QVERIFY(s.setFromImageKeepColour(visible, 1, 1, 4, true));
    QVERIFY(std::all_of(s.tone.begin(), s.tone.end(), [](uint8_t v) { return v == 45; }));
    const uint8_t grey[2] = {90, 255};
    QVERIFY(s.setFromImageKeepColour(grey, 1, 1, 2, true));
    QVERIFY(std::all_of(s.tone.begin(), s.tone.end(), [](uint8_t v) { return v == 90; })); // not inverted
}

// The radius doubles per level from 1 up to 16. On a 64 px side it stops at 8, so levels 4 and 5
// share a radius there, while 128 px is enough for the full 16.
void TestStampTexture::blurRadii() {
    QCOMPARE((std::vector<int>{stampBlurRadius(64, 1), stampBlurRadius(64, 2), stampBlurRadius(64, 3),
                               stampBlurRadius(64, 4), stampBlurRadius(64, 5)}),
             (std::vector<int>{1, 2, 4, 8, 8}));
    QCOMPARE((std::vector<int>{stampBlurRadius(128, 1), stampBlurRadius(128, 2), stampBlurRadius(128, 3),
                               stampBlurRadius(128, 4), stampBlurRadius(128, 5)}),
             (std::vector<int>{1, 2, 4, 8, 16}));
    QCOMPARE(stampBlurRadius(2048, 5), 16);
}

void TestStampTexture::boxBlurMatchesNaiveSums_data() {
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("radius");
    QTest::newRow("64 r1") << 64 << 1;
    QTest::newRow("64 r8") << 64 << 8;
    QTest::newRow("128 r16") << 128 << 16;
    QTest::newRow("odd side") << 37 << 5;
    QTest::newRow("radius beyond side") << 5 << 8;
    QTest::newRow("r0 copies") << 16 << 0;
    // At radius 63 a window sum is at most 127 * 255 = 32385, which fits a signed 16-bit value; at
    // radius 64 it can be 129 * 255 = 32895, which does not. The two rows test either side of that
    // limit.
    QTest::newRow("widest narrow divide r63") << 200 << 63;
    QTest::newRow("wide sums r64") << 200 << 64;
    // Here a sum can reach 301 * 255 = 76755, beyond unsigned 16 bits too, and the window is wider
    // than the image.
    QTest::newRow("wide sums r150") << 160 << 150;
}

void TestStampTexture::boxBlurMatchesNaiveSums() {
    QFETCH(int, side);
    QFETCH(int, radius);
    // Seeding from the row's own numbers gives the same noise on each run, so a failing row can be
    // repeated.
    std::mt19937 rng{uint32_t(side * 131 + radius)};
    Bytes src(size_t(side) * size_t(side));
    for (uint8_t& b : src) {
        b = uint8_t(rng() & 0xff);
    }
    Bytes out(src.size());
    boxBlur(src.data(), out.data(), side, radius);
    QCOMPARE(out, naiveBoxBlur(src, side, radius));
}

void TestStampTexture::blurLevelsAccumulate() {
    const QImage disc = discImage(40, 12);
    Bytes px(size_t(40 * 40));
    for (int y = 0; y < 40; ++y) {
        // Rows are copied one at a time because QImage may pad its scan lines, while
        // setFromImage() is given tightly packed pixels.
        std::memcpy(px.data() + y * 40, disc.constScanLine(y), 40);
    }
    StampTexture s;
    const uint64_t before = s.generation;
    QVERIFY(s.setFromImage(px.data(), 40, 40, 1, false));
    // The generation number must grow when the pixels change, so that a holder of an older number
    // can tell its copy is stale.
    QVERIFY(s.generation > before);
    QCOMPARE(s.levels.size(), size_t(6));
    Bytes expected = s.levels[0];
    for (int i = 1; i <= 5; ++i) {
        // Each level is blurred from the one before it, not from level 0, so the rounding of
        // earlier levels carries into later ones.
        expected = naiveBoxBlur(expected, 64, stampBlurRadius(64, i));
        QCOMPARE(s.levels[size_t(i)], expected);
    }
}

void TestStampTexture::mipCacheIsWrittenAndReused() {
    QTemporaryDir dir;
    const QString image = dir.filePath("tip.png");
    QVERIFY(discImage(100, 40).save(image));
    const std::string path = image.toStdString();
    QCOMPARE(QString::fromStdString(mipCachePath(path)), dir.filePath("tip.mipcache"));

    StampTexture a;
    // The second argument is the library folder. The cache is written only because the image lies
    // inside it.
    QVERIFY(a.loadFromFile(path, dir.path().toStdString()));
    QCOMPARE(a.size, 128);
    QCOMPARE(a.levels.size(), size_t(6));
    const QByteArray cache = readAll(dir.filePath("tip.mipcache"));
    QCOMPARE(cache.size(), qsizetype(16 + 6 * 128 * 128));
    QCOMPARE(cache.left(4), QByteArray("MCCH"));

    // A cache whose level 0 matches is taken as it stands: mark a blur level to see it used.
    QByteArray marked = cache;
    // Skipping the 16-byte header and three planes of 128 * 128 lands on the first byte of level
    // 3. Level 0 stays untouched, so the cache still matches the image.
    marked[16 + 128 * 128 * 3] = char(77);
    writeBytes(dir.filePath("tip.mipcache"), marked);
    StampTexture b;
    QVERIFY(b.loadFromFile(path, dir.path().toStdString()));
    QCOMPARE(b.levels[3][0], uint8_t(77));
}

// A matching cache for this image has size 128, one to six levels, magic MCCH and version 1. Each
// row departs from that in one respect, and a rebuild must follow.
void TestStampTexture::damagedMipCacheIsRebuilt_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("cut");
    QTest::addColumn<QByteArray>("magic");
    QTest::addColumn<uint>("version");
    QTest::newRow("other size") << 64 << 6 << 0 << QByteArray("MCCH") << 1u;
    QTest::newRow("no levels") << 128 << 0 << 0 << QByteArray("MCCH") << 1u;
    QTest::newRow("seven levels") << 128 << 7 << 0 << QByteArray("MCCH") << 1u;
    QTest::newRow("one byte short") << 128 << 6 << 1 << QByteArray("MCCH") << 1u;
    QTest::newRow("foreign magic") << 128 << 6 << 0 << QByteArray("MCCX") << 1u;
    QTest::newRow("version 2") << 128 << 6 << 0 << QByteArray("MCCH") << 2u;
}

void TestStampTexture::damagedMipCacheIsRebuilt() {
    QFETCH(int, size);
    QFETCH(int, count);
    QFETCH(int, cut);
    QFETCH(QByteArray, magic);
    QFETCH(uint, version);
    QTemporaryDir dir;
    const QString image = dir.filePath("tip.png");
    QVERIFY(discImage(100, 40).save(image));
    StampTexture ref;
    QVERIFY(ref.loadFromFile(image.toStdString(), dir.path().toStdString()));
    // The damaged cache carries a mark in a blur level; a rebuild never shows it.
    StampTexture marked = ref;
    for (auto& level : marked.levels) {
        level[0] = 77;
    }
    // Level 0 is put back because a cache is also refused when that level differs from the image.
    // In the rows with the right size, only the damage itself can then cause the rebuild.
    marked.levels[0] = ref.levels[0];
    writeBytes(dir.filePath("tip.mipcache"),
               cacheBytes(size, count, marked, cut, magic.constData(), version));

    StampTexture s;
    QVERIFY(s.loadFromFile(image.toStdString(), dir.path().toStdString()));
    QCOMPARE(s.levels, ref.levels);
    QCOMPARE(readAll(dir.filePath("tip.mipcache")).size(), qsizetype(16 + 6 * 128 * 128)); // rewritten
}

void TestStampTexture::validShortCacheIsTaken() {
    QTemporaryDir dir;
    const QString image = dir.filePath("tip.png");
    QVERIFY(discImage(100, 40).save(image));
    StampTexture ref;
    QVERIFY(ref.loadFromFile(image.toStdString(), dir.path().toStdString()));
    writeBytes(dir.filePath("tip.mipcache"), cacheBytes(128, 3, ref));
    StampTexture s;
    QVERIFY(s.loadFromFile(image.toStdString(), dir.path().toStdString()));
    // One to six levels are valid, so three are kept as they are and not topped up to six.
    QCOMPARE(s.levels.size(), size_t(3));
    QCOMPARE(s.completeLevels(), 3);
}

void TestStampTexture::editedImageRebuildsItsCache() {
    QTemporaryDir dir;
    const QString image = dir.filePath("tip.png");
    QVERIFY(discImage(100, 40).save(image));
    StampTexture old;
    QVERIFY(old.loadFromFile(image.toStdString(), dir.path().toStdString()));

    // The painter edits the tip: same size, another shape. The stale cache must not win.
    QVERIFY(discImage(100, 45).save(image));
    StampTexture edited;
    QVERIFY(edited.loadFromFile(image.toStdString(), dir.path().toStdString()));
    // The discs are 81 and 91 px across and both fit a 128 square, so the old cache's header still
    // looks right. Only comparing level 0 with the new image reveals the edit.
    QCOMPARE(edited.size, old.size);
    QVERIFY(edited.levels[0] != old.levels[0]);
    StampTexture fresh;
    QVERIFY(fresh.loadFromFile(image.toStdString())); // no cache involved
    QCOMPARE(edited.levels, fresh.levels);
    StampTexture again;
    QVERIFY(again.readMipCache(image.toStdString()) == false); // nothing loaded yet: refused
    QVERIFY(again.loadFromFile(image.toStdString(), dir.path().toStdString()));
    QCOMPARE(again.levels, fresh.levels); // the rewritten cache holds the new shape
}

void TestStampTexture::noCacheOutsideLibraryFolder() {
    QTemporaryDir library, elsewhere;
    const QString image = elsewhere.filePath("tip.png");
    QVERIFY(discImage(64, 20).save(image));
    StampTexture s;
    QVERIFY(s.loadFromFile(image.toStdString(), library.path().toStdString()));
    // Being outside the folder costs only the cache; the blurred levels are still built in memory.
    QCOMPARE(s.levels.size(), size_t(6));
    QVERIFY(!QFile::exists(elsewhere.filePath("tip.mipcache")));
    // A path that climbs out of the library folder is outside it too.
    const std::string climbing = library.path().toStdString() + "/../" +
                                 QFileInfo(elsewhere.path()).fileName().toStdString() + "/tip.png";
    // This path begins with the library folder's own text, so a plain prefix comparison would
    // accept it. The dots must be resolved before the folders are compared.
    QVERIFY(s.loadFromFile(climbing, library.path().toStdString()));
    QVERIFY(!QFile::exists(elsewhere.filePath("tip.mipcache")));
    // The same image with its own folder as the library does get a cache, which shows that the
    // folder check was what held it back before.
    QVERIFY(s.loadFromFile(image.toStdString(), elsewhere.path().toStdString()));
    QVERIFY(QFile::exists(elsewhere.filePath("tip.mipcache")));
}

void TestStampTexture::unreadableImageLeavesStampAlone() {
    QTemporaryDir dir;
    writeBytes(dir.filePath("bad.png"), QByteArray("\x89PNG not really", 15));
    StampTexture s;
    const uint8_t px = 0;
    QVERIFY(s.setFromImage(&px, 1, 1, 1, false));
    // The copy is taken from a stamp that already holds levels, so a load that clears or half
    // fills them before failing would show.
    const auto levels = s.levels;
    QVERIFY(!s.loadFromFile(dir.filePath("bad.png").toStdString(), dir.path().toStdString()));
    QVERIFY(!s.loadFromFile(dir.filePath("missing.png").toStdString(), dir.path().toStdString()));
    QCOMPARE(s.levels, levels);
    QVERIFY(!QFile::exists(dir.filePath("bad.mipcache")));
}

void TestStampTexture::loadColourKeepsToneOutOfCache() {
    QTemporaryDir dir;
    const QString image = dir.filePath("tip.png");
    QVERIFY(discImage(64, 20).save(image));
    StampTexture s;
    QVERIFY(s.loadColourFromFile(image.toStdString(), dir.path().toStdString()));
    QVERIFY(s.hasTone);
    QCOMPARE(s.tone.size(), size_t(64 * 64));
    // The file holds the header and six coverage planes, 16 + 6 * 4096 = 24592 bytes. Storing the
    // tone would add another 4096.
    QCOMPARE(readAll(dir.filePath("tip.mipcache")).size(), qsizetype(16 + 6 * 64 * 64));
}

void TestStampTexture::dropLevelsFreesPlanes() {
    StampTexture s;
    const uint8_t px[4] = {0, 0, 0, 255};
    QVERIFY(s.setFromImageKeepColour(px, 1, 1, 4, false));
    const uint64_t before = s.generation;
    s.dropLevels();
    QVERIFY(!s.hasLevels());
    QVERIFY(s.tone.empty());
    // Calling clear() would empty the vector but keep its storage; zero capacity shows that the
    // memory was given back.
    QCOMPARE(s.levels.capacity(), size_t(0));
    // The size and the tone flag outlive the planes, so the stamp still says what it was after its
    // pixels are gone.
    QCOMPARE(s.size, 64);
    QVERIFY(s.hasTone);
    QVERIFY(s.generation > before);
}

void TestStampTexture::decodeMatchesQtReaders_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("convertArgs");
    QTest::addColumn<int>("channels");
    // The color-type setting fixes the channel layout in the file, since convert may otherwise
    // choose a different one and the channel count below would not match.
    QTest::newRow("png grey") << "g.png" << QStringList{"-type", "Grayscale", "-define", "png:color-type=0"}
                              << 1;
    QTest::newRow("png grey alpha") << "ga.png"
                                    << QStringList{"-type", "GrayscaleAlpha", "-define", "png:color-type=4"}
                                    << 2;
    QTest::newRow("png rgb") << "rgb.png" << QStringList{"-alpha", "off", "-define", "png:color-type=2"} << 3;
    QTest::newRow("png rgba") << "rgba.png" << QStringList{"-define", "png:color-type=6"} << 4;
    QTest::newRow("bmp") << "BMP3:x.bmp" << QStringList{"-alpha", "off"} << 3;
    QTest::newRow("tga") << "x.tga" << QStringList{} << 4;
}

void TestStampTexture::decodeMatchesQtReaders() {
    QFETCH(QString, file);
    QFETCH(QStringList, convertArgs);
    QFETCH(int, channels);
    // A missing convert fails the test instead of skipping it, so the decoder cannot go unchecked
    // unnoticed.
    QVERIFY2(haveConvert(), "ImageMagick's convert is needed to make the files (Debian's imagemagick)");
    QTemporaryDir dir;
    // A source with every kind of pixel: colour noise with varied alpha.
    QImage src(23, 17, QImage::Format_RGBA8888);
    std::mt19937 rng(5);
    for (int y = 0; y < src.height(); ++y) {
        uchar* row = src.scanLine(y);
        for (int x = 0; x < src.width() * 4; ++x) {
            row[x] = uchar(rng() & 0xff);
        }
    }
    QVERIFY(src.save(dir.filePath("src.png")));
    // The part before the colon is a format prefix for convert and not part of the file name:
    // BMP3:x.bmp is written as BMP3: plus the full path, and read back as x.bmp.
    const QString target = dir.filePath(file.section(':', -1));
    const QString outArg = file.contains(':') ? file.section(':', 0, 0) + ':' + target : target;
    QStringList args{dir.filePath("src.png")};
    args << convertArgs << outArg;
    QCOMPARE(QProcess::execute(QStringLiteral("convert"), args), 0);
    if (target.endsWith(".tga")) {
        // Qt reads only TGA 2.0 files: add the footer (no extension or developer area).
        QFile tga(target);
        QVERIFY(tga.open(QIODevice::Append));
        // The footer is 26 bytes: two zero 32-bit offsets, then the 17-character signature with
        // its closing zero byte, which the explicit length of 18 takes in.
        tga.write(QByteArray(8, '\0') + QByteArray("TRUEVISION-XFILE.", 18));
    }

    int w = 0, h = 0, c = 0;
    // The final 0 keeps the channel count of the file itself and reports it in c.
    DecodedPixels px = decodeImageFile(target.toStdString(), w, h, c, 0);
    QVERIFY(px);
    QCOMPARE(w, 23);
    QCOMPARE(h, 17);
    QCOMPARE(c, channels);

    QImage qt(target);
    QVERIFY2(!qt.isNull(), "Qt cannot read the file (qt6-image-formats-plugins for TGA)");
    const QImage rgba = qt.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y) {
        const uchar* q = rgba.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = px.get() + (size_t(y) * w + x) * size_t(c);
            const uchar* e = q + x * 4;
            // Qt's copy is always RGBA, so for grey with alpha the second byte must be compared
            // with Qt's fourth. With one channel only the first entry is used, as Qt repeats grey
            // in red, green and blue.
            const uint8_t want[4] = {e[0], c >= 3 ? e[1] : e[3], e[2], e[3]};
            for (int k = 0; k < c; ++k) {
                QVERIFY2(p[k] == want[k], qPrintable(QString("pixel %1,%2 channel %3").arg(x).arg(y).arg(k)));
            }
        }
    }
    // Asking for four channels expands any file the same way.
    DecodedPixels four = decodeImageFile(target.toStdString(), w, h, c, 4);
    QVERIFY(four);
    // The count reported is the one delivered, so a grey file also gives 4 here.
    QCOMPARE(c, 4);
}

void TestStampTexture::hugeDeclaredImageIsRefused() {
    // A PNG signature and a valid IHDR claiming 100000 x 100000, then nothing.
    QByteArray ihdr("IHDR");
    // PNG stores its numbers with the highest byte first, the reverse of the cache file.
    auto be32 = [](QByteArray& b, uint32_t v) {
        for (int i = 3; i >= 0; --i) {
            b.append(char((v >> (8 * i)) & 0xff));
        }
    };
    be32(ihdr, 100000);
    be32(ihdr, 100000);
    ihdr.append(QByteArray("\x08\x06\x00\x00\x00", 5));
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The length counts only the chunk's data, 4 + 4 + 5 = 13 bytes, without the four letters of
    // its type. The checksum below covers both, which is why the type is already part of that
    // buffer.
    be32(png, 13);
    png.append(ihdr);
    be32(png, crc32(ihdr));
    QTemporaryDir dir;
    writeBytes(dir.filePath("huge.png"), png);
    // The sizes start at 1 so that the 0 checked below must have been written by the failed call.
    int w = 1, h = 1, c = 1;
    QVERIFY(!decodeImageFile(dir.filePath("huge.png").toStdString(), w, h, c, 0));
    QCOMPARE(w, 0);
    writeBytes(dir.filePath("empty.png"), QByteArray());
    QVERIFY(!decodeImageFile(dir.filePath("empty.png").toStdString(), w, h, c, 0));
}

void TestStampTexture::writePngReadsBackThroughQt_data() {
    QTest::addColumn<int>("channels");
    QTest::newRow("grey") << 1;
    QTest::newRow("grey alpha") << 2;
    QTest::newRow("rgb") << 3;
    QTest::newRow("rgba") << 4;
}

void TestStampTexture::writePngReadsBackThroughQt() {
    QFETCH(int, channels);
    // The three spare bytes per row are filled with noise as well, so a writer that ignored the
    // stride would shift every row after the first and fail the comparison.
    const int w = 13, h = 7, stride = w * channels + 3; // padded rows
    Bytes px(size_t(stride) * h);
    std::mt19937 rng{uint32_t(channels)};
    for (uint8_t& b : px) {
        b = uint8_t(rng() & 0xff);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("out.png");
    QVERIFY(writePngFile(path.toStdString(), w, h, channels, px.data(), stride));
    const QImage back = QImage(path).convertToFormat(QImage::Format_RGBA8888);
    QCOMPARE(back.size(), QSize(w, h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = px.data() + size_t(y) * stride + size_t(x) * channels;
            const uchar* q = back.constScanLine(y) + x * 4;
            const uint8_t grey = p[0];
            // Grey must come back repeated in red, green and blue. Alpha is the second byte of two
            // channels or the fourth of four, and 255 when the source has none.
            const uint8_t want[4] = {channels >= 3 ? p[0] : grey, channels >= 3 ? p[1] : grey,
                                     channels >= 3 ? p[2] : grey,
                                     channels == 2 ? p[1] : (channels == 4 ? p[3] : uint8_t(255))};
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(q), 4),
                     QByteArray(reinterpret_cast<const char*>(want), 4));
        }
    }
    // The folder does not exist, and the writer must report that with false instead of creating
    // it.
    QVERIFY(
        !writePngFile(dir.filePath("no/such/folder.png").toStdString(), w, h, channels, px.data(), stride));
}

// The guiless main starts only a core application, so the tests run without a display; QImage does
// not need one.
QTEST_GUILESS_MAIN(TestStampTexture)
#include "test_stamp_texture.moc"
