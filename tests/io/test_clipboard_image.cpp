// Reading an image off the clipboard when Qt's own image is null: the MIME walk, the raw
// stage with its bitmap decoder, the metafile checks, and the notes that say why nothing
// was found.

#include <QBuffer>
#include <QMimeData>
#include <QTest>

#include <cstring>
#include <map>

#include "io/clipboard_image.h"
#include "platform/raw_clipboard.h"

using namespace vesk;
using platform::RawClipboard;

namespace {

// A raw clipboard scripted by the test: a number of failed opens first, the formats to list
// and the blocks present; opens and closes are counted.
class ScriptedClipboard : public RawClipboard {
public:
    // Number of open() calls still to fail; it counts down, so with 4 the first four calls return
    // false and the fifth succeeds.
    int busyTries = 0;
    QStringList listed;
    // A missing key means the format is not on the clipboard, which is not the same as a block
    // that is present but empty.
    std::map<Block, QByteArray> blocks;
    int opens = 0;
    int closes = 0;

    // A failed try leaves `opens` alone, so `opens` counts successes only and can be compared
    // directly with `closes` to check that each one was released.
    bool open() override {
        if (busyTries > 0) {
            --busyTries;
            return false;
        }
        ++opens;
        return true;
    }
    void close() override { ++closes; }
    QStringList formats() override { return listed; }
    QString ownerProcessName() override { return {}; }
    std::optional<QByteArray> block(Block which) override {
        const auto it = blocks.find(which);
        if (it == blocks.end())
            return std::nullopt;
        return it->second;
    }
};

// Writes low byte first and does not grow the array: the caller must already have sized `b` to at
// least at + 4 bytes.
void put32(QByteArray& b, int at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xff);
}

// A 40-byte bitmap header followed by `extra` zero bytes (masks) and the pixel rows.
QByteArray dibBlock(int32_t width, int32_t height, uint16_t bits, uint32_t compression, const QByteArray& pixels,
                    int extra = 0) {
    // The zero fill matters: header fields not set below, and the `extra` mask bytes, stay zero.
    QByteArray b(40 + extra, '\0');
    put32(b, 0, 40);
    put32(b, 4, uint32_t(width));
    // A negative height marks a top-down bitmap. The cast keeps its two's complement bits, so -2
    // is stored as FE FF FF FF.
    put32(b, 8, uint32_t(height));
    b[12] = 1;
    b[14] = char(bits & 0xff);
    b[15] = char(bits >> 8);
    put32(b, 16, compression);
    return b + pixels;
}

// Two rows of two 32-bit pixels, stored bottom-up: the first stored row is the lower one.
QByteArray twoByTwo32(uint8_t alpha) {
    // Bytes within a pixel run blue, green, red, fourth byte, so 40, 50, 60 must come out as
    // QColor(60, 50, 40).
    const uint8_t bytes[16] = {
        10, 20, 30, alpha, 11, 21, 31, alpha, // lower row (stored first)
        40, 50, 60, alpha, 41, 51, 61, alpha, // upper row
    };
    return QByteArray(reinterpret_cast<const char*>(bytes), 16);
}

// The 3 x 2 size differs from that of the 2 x 2 bitmaps, so a test can tell from the size alone
// which source supplied the image.
QByteArray pngBytes(QColor colour) {
    QImage img(3, 2, QImage::Format_RGBA8888);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// A metafile header with its bounds rectangle at byte 8 and its frame rectangle at byte 24. Both
// default to or can be given as zero, which leaves the reader no size to work from.
QByteArray emfHeader(int32_t l, int32_t t, int32_t r, int32_t b, int32_t fl = 0, int32_t ft = 0, int32_t fr = 0,
                     int32_t fb = 0) {
    QByteArray h(88, '\0');
    put32(h, 0, 1);
    put32(h, 4, 88);
    put32(h, 8, uint32_t(l));
    put32(h, 12, uint32_t(t));
    put32(h, 16, uint32_t(r));
    put32(h, 20, uint32_t(b));
    put32(h, 24, uint32_t(fl));
    put32(h, 28, uint32_t(ft));
    put32(h, 32, uint32_t(fr));
    put32(h, 36, uint32_t(fb));
    put32(h, 40, 0x464D4520u);
    return h;
}

// Stands in for the pause between open attempts, so a retry costs the test no time.
const auto noWait = [](int) {};

} // namespace

class TestClipboardImage : public QObject {
    Q_OBJECT

private slots:
    // Calls the decoder directly with bare pixel rows and a hand-made header, so no clipboard or
    // header parsing is involved.
    void bitmapPixels() {
        // Bottom-up rows come out upright; a top-down block reads in order.
        const QByteArray rows = twoByTwo32(200);
        const QImage up = dibToImage(reinterpret_cast<const uint8_t*>(rows.constData()), rows.size(),
                                     DibHeader{40, 2, 2, 1, 32, 0});
        QCOMPARE(up.size(), QSize(2, 2));
        // With a positive height the second stored row is the top one, so (0, 0) is 40, 50, 60
        // reversed, and (1, 1) is the second pixel of the first stored row.
        QCOMPARE(up.pixelColor(0, 0), QColor(60, 50, 40, 200));
        QCOMPARE(up.pixelColor(1, 1), QColor(31, 21, 11, 200));
        const QImage down = dibToImage(reinterpret_cast<const uint8_t*>(rows.constData()), rows.size(),
                                       DibHeader{40, 2, -2, 1, 32, 0});
        // The same bytes with height -2: the first stored row is now the top, giving 10, 20, 30
        // reversed.
        QCOMPARE(down.pixelColor(0, 0), QColor(30, 20, 10, 200));
        // All fourth bytes zero: the alpha bytes are not alpha, the image is opaque.
        const QByteArray clear = twoByTwo32(0);
        const QImage opaque = dibToImage(reinterpret_cast<const uint8_t*>(clear.constData()), clear.size(),
                                         DibHeader{40, 2, 2, 1, 32, 0});
        QCOMPARE(opaque.pixelColor(0, 0).alpha(), 255);
        // 24-bit rows are padded to four bytes: 2 pixels take 8 bytes a row.
        const uint8_t rgb[16] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
        const QImage plain = dibToImage(rgb, 16, DibHeader{40, 2, -2, 1, 24, 0});
        // Row 1 starts at byte 8 and its second pixel at byte 11, holding 10, 11, 12. Without the
        // padding the row would start at byte 6 and the pixel would read 8, 9, 10.
        QCOMPARE(plain.pixelColor(1, 1), QColor(12, 11, 10, 255));
    }

    // A 2 x 2, 32-bit, uncompressed bitmap with 16 bytes is usable; the rows below depart from
    // that shape, each in a way that must give a null image.
    void unusableBitmaps_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("compression");
        QTest::addColumn<int>("available");
        QTest::newRow("16 bits") << 2 << 2 << 16 << 0 << 16;
        QTest::newRow("zero width") << 0 << 2 << 32 << 0 << 16;
        QTest::newRow("zero height") << 2 << 0 << 32 << 0 << 16;
        // This height has no positive counterpart in 32 bits, so it cannot simply be negated to
        // get a row count.
        QTest::newRow("most negative height") << 2 << int(INT32_MIN) << 32 << 0 << 16;
        QTest::newRow("compressed") << 2 << 2 << 32 << 1 << 16;
        // Two rows of 2 x 4 bytes need 16, so 15 is the largest count that must be refused.
        QTest::newRow("one byte short") << 2 << 2 << 32 << 0 << 15;
        // Width x 4 passes 32 bits: the stride must be worked out wide, or it wraps small.
        QTest::newRow("stride past 32 bits") << int(0x40000001) << 1 << 32 << 0 << 16;
        // 8 bytes a row times 2147483647 rows is about 17 GB: the total, like the stride, needs
        // more than 32 bits to compare correctly with 16.
        QTest::newRow("rows past the block") << 2 << int(0x7fffffff) << 32 << 0 << 16;
    }
    void unusableBitmaps() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, bits);
        QFETCH(int, compression);
        QFETCH(int, available);
        // Only 16 real bytes stand behind the pointer whatever size the row claims, so a check
        // that let a huge size through would read outside the array.
        const QByteArray rows = twoByTwo32(255);
        QVERIFY(dibToImage(reinterpret_cast<const uint8_t*>(rows.constData()), available,
                           DibHeader{40, width, height, 1, uint16_t(bits), uint32_t(compression)})
                    .isNull());
    }

    void rawStage() {
        // Bit fields after a plain header: the pixels start 52 bytes in, past the masks.
        ScriptedClipboard fields;
        fields.listed = {QStringLiteral("8")};
        // Compression 3 means bit fields, and the 12 extra bytes are the room for three 4-byte
        // masks. If pixels were read from byte 40, pixel (0, 0) would come from bytes 48 to 51,
        // still mask bytes, and be black.
        fields.blocks[RawClipboard::Block::Dib] = dibBlock(2, 2, 32, 3, twoByTwo32(255), 12);
        ClipboardImage got = readWin32ClipboardImage(fields, noWait);
        QCOMPARE(got.image.pixelColor(0, 0), QColor(60, 50, 40, 255));
        QVERIFY(got.note.isEmpty());
        QCOMPARE(fields.closes, fields.opens);

        // A PNG block comes first.
        ScriptedClipboard png;
        // `listed` stays empty in this case, yet the image is found: the reader goes by the blocks
        // it can fetch, not by the list of names.
        png.blocks[RawClipboard::Block::Png] = pngBytes(Qt::red);
        png.blocks[RawClipboard::Block::Dib] = dibBlock(2, 2, 32, 0, twoByTwo32(255));
        got = readWin32ClipboardImage(png, noWait);
        // 3 x 2 is the size of the PNG; the bitmap beside it would have given 2 x 2.
        QCOMPARE(got.image.size(), QSize(3, 2));
        QCOMPARE(png.closes, 1);
    }

    // An empty array in the png, dib or emf column means that block is absent. `opens` is the
    // number of successful opens, which must also be the number of closes.
    void rawStageNotes_data() {
        QTest::addColumn<int>("busy");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QByteArray>("png");
        QTest::addColumn<QByteArray>("dib");
        QTest::addColumn<QByteArray>("emf");
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("opens");
        const QByteArray none;
        // Five refusals use up the reader's tries, so it never gets the clipboard and must not
        // close it.
        QTest::newRow("locked") << 5 << QStringList{} << none << none << none
                                << "system clipboard is locked by another app" << 0;
        // The fifth try succeeds, and the note then describes the contents, not the lock.
        QTest::newRow("locked four times") << 4 << QStringList{} << none << none << none
                                           << "system clipboard really is empty!" << 1;
        QTest::newRow("no image format") << 0 << QStringList{QStringLiteral("text/plain")} << none << none << none
                                         << "system clipboard has no image format (has: text/plain)" << 1;
        // 100 pixels at 2 bytes make 200 bytes a row, and 50 rows make 10000, so the block is
        // complete and only its depth rules it out.
        QTest::newRow("16-bit bitmap")
            << 0 << QStringList{QStringLiteral("8")} << none << dibBlock(100, 50, 16, 0, QByteArray(10000, '\0'))
            << none << "system CF_DIB 100x50 @16bpp not usable" << 1;
        // The later failure's note replaces the earlier one.
        QTest::newRow("bad PNG, then a short bitmap")
            << 0 << QStringList{QStringLiteral("PNG(49273)"), QStringLiteral("8")} << QByteArray("\x89PNG junk")
            << dibBlock(2, -2, 32, 0, QByteArray(8, '\0')) << none << "system CF_DIB 2x-2 @32bpp not usable" << 1;
        // 20 bytes are too few for the 88-byte header that emfHeader builds.
        QTest::newRow("metafile without a header")
            << 0 << QStringList{QStringLiteral("14")} << none << none << QByteArray(20, 'x') << "EMF header unreadable"
            << 1;
        // The header itself is well formed here; only the two zero rectangles stop it.
        QTest::newRow("metafile without extent")
            << 0 << QStringList{QStringLiteral("14")} << none << none << emfHeader(0, 0, 0, 0)
            << "EMF has no usable extent" << 1;
        // The frame is in hundredths of a millimetre, so this is 25.4 x 12.7 mm. That passes the
        // extent check, and the note moves on to the playing step.
        QTest::newRow("metafile with an extent") << 0 << QStringList{QStringLiteral("14")} << none << none
                                                 << emfHeader(0, 0, 0, 0, 0, 0, 2540, 1270) << "EMF failed to play"
                                                 << 1;
    }
    void rawStageNotes() {
        QFETCH(int, busy);
        QFETCH(QStringList, listed);
        QFETCH(QByteArray, png);
        QFETCH(QByteArray, dib);
        QFETCH(QByteArray, emf);
        QFETCH(QString, note);
        QFETCH(int, opens);
        ScriptedClipboard clip;
        clip.busyTries = busy;
        clip.listed = listed;
        if (!png.isEmpty())
            clip.blocks[RawClipboard::Block::Png] = png;
        if (!dib.isEmpty())
            clip.blocks[RawClipboard::Block::Dib] = dib;
        if (!emf.isEmpty())
            clip.blocks[RawClipboard::Block::EnhancedMetafile] = emf;
        int waits = 0;
        const ClipboardImage got = readWin32ClipboardImage(clip, [&waits](int ms) {
            // A mismatch returns from the lambda only, not from the test; the failure is still
            // recorded, and `waits` then comes out too low.
            QCOMPARE(ms, 30);
            ++waits;
        });
        QVERIFY(got.image.isNull());
        QCOMPARE(got.note, note);
        QCOMPARE(clip.opens, opens);
        // Failed opens must not be closed, so the locked row expects zero here as well.
        QCOMPARE(clip.closes, opens);
        // There is one wait after each failed try, including the fifth and last, so 4 refusals
        // give 4 waits and 5 give 5.
        QCOMPARE(waits, std::min(busy, 5));
    }

    void placeholderText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("placeholder");
        const QByteArray text("xx too big to be exported yy");
        QByteArray wide;
        // Puts a zero byte after each ASCII character, which is the phrase in little-endian
        // UTF-16.
        for (char c : QByteArray("too big to be exported")) {
            wide.append(c);
            wide.append('\0');
        }
        QTest::newRow("ascii") << text << true;
        // The two leading bytes move the phrase off the start, so the search must look inside the
        // data.
        QTest::newRow("utf-16") << QByteArray("ab") + wide << true;
        // Shares its first words with the phrase but lacks "be exported", so a match on the
        // beginning alone would be wrong.
        QTest::newRow("other text") << QByteArray("too big to export") << false;
        QTest::newRow("empty") << QByteArray() << false;
        // The phrase is present, but the data is larger than 1 MiB and so is not taken for a
        // placeholder.
        QTest::newRow("over 1 MiB") << (QByteArray(1048576, ' ') + text) << false;
    }
    void placeholderText() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, placeholder);
        QCOMPARE(emfIsTooBigPlaceholder(bytes), placeholder);
    }

    void metafilePasses() {
        // A black square on nothing: black over both backgrounds inside, the background
        // itself around it.
        const uint8_t white[8] = {0, 0, 0, 0, 255, 255, 255, 0};
        const uint8_t black[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        const QImage two = mergeEmfPasses(white, black, 2, 1);
        // Alpha is 255 less the difference between the passes. Pixel 0 is the same in both, so 255
        // - 0 is opaque; pixel 1 differs by 255, so it is clear.
        QCOMPARE(two.pixelColor(0, 0), QColor(0, 0, 0, 255));
        QCOMPARE(two.pixelColor(1, 0).alpha(), 0);
        // Half-transparent red: 128 over black, 255 over white in red, 127 in the others.
        const uint8_t w2[4] = {127, 127, 255, 0};
        const uint8_t k2[4] = {0, 0, 128, 0};
        const QImage half = mergeEmfPasses(w2, k2, 1, 1);
        // The passes differ by 127 in each channel, so alpha is 255 - 127 = 128. Red over black is
        // 128, and dividing out the alpha, 128 x 255 / 128, restores 255.
        QCOMPARE(half.pixelColor(0, 0), QColor(255, 0, 0, 128));
        // Without a second pass the white pass is taken opaque.
        const QImage one = mergeEmfPasses(white, nullptr, 2, 1);
        QCOMPARE(one.pixelColor(1, 0), QColor(255, 255, 255, 255));
    }

    void mimeWalk() {
        // Shared by all the cases below and empty until a bitmap is added near the end, so the
        // order of the cases matters.
        ScriptedClipboard raw;
        // A PNG under a MIME type that Qt's image did not take is found by content.
        QMimeData mime;
        mime.setData(QStringLiteral("text/plain"), "hello");
        mime.setData(QStringLiteral("image/x-custom"), pngBytes(Qt::blue));
        ClipboardImage got = readClipboardImage(true, QImage(), &mime, raw);
        QCOMPARE(got.image.size(), QSize(3, 2));
        // An image found in the MIME data must leave the raw clipboard unopened.
        QCOMPARE(raw.opens, 0);

        QMimeData broken;
        broken.setData(QStringLiteral("image/png"), "\x89PNG broken");
        got = readClipboardImage(true, QImage(), &broken, raw);
        QVERIFY(got.image.isNull());
        // Only the start is compared; what follows the type name in the note is left open.
        QVERIFY2(got.note.startsWith(QStringLiteral("clipboard image would not decode - image/png")),
                 qPrintable(got.note));

        QMimeData text;
        text.setData(QStringLiteral("text/plain"), "hello");
        got = readClipboardImage(true, QImage(), &text, raw);
        // Formats exist but none is an image: the note has no raw-stage part, unlike the two cases
        // that follow.
        QCOMPARE(got.note, QStringLiteral("clipboard has no image (formats: text/plain)"));

        // With nothing in Qt's view, the raw stage answers; its note joins the reader's.
        QMimeData empty;
        got = readClipboardImage(true, QImage(), &empty, raw);
        QCOMPARE(got.note, QStringLiteral("found no clipboard formats; system clipboard really is empty!"));
        // Null MIME data and empty MIME data both reach the raw stage but must be told apart in
        // the note.
        got = readClipboardImage(true, QImage(), nullptr, raw);
        QCOMPARE(got.note, QStringLiteral("couldn't read the clipboard; system clipboard really is empty!"));
        raw.blocks[RawClipboard::Block::Dib] = dibBlock(2, 2, 32, 0, twoByTwo32(255));
        got = readClipboardImage(true, QImage(), &empty, raw);
        QCOMPARE(got.image.size(), QSize(2, 2));

        // `raw` holds a usable bitmap by now, so this also shows that without a clipboard the raw
        // stage is not used.
        QCOMPARE(readClipboardImage(false, QImage(), nullptr, raw).note, QStringLiteral("no clipboard"));
        QImage qt(4, 4, QImage::Format_RGBA8888);
        qt.fill(Qt::green);
        // An image from Qt that is not null wins, although the raw bitmap is still there to be
        // found.
        QCOMPARE(readClipboardImage(true, qt, nullptr, raw).image, qt);
    }

    void bmpFileHeader() {
        const QByteArray block = dibBlock(2, 2, 32, 0, twoByTwo32(255));
        // "BM" and 12 more bytes make the 14-byte file header, and the result is whatever follows
        // it. The header's size and offset fields are zero here, and the block still comes back
        // whole.
        QCOMPARE(platform::SystemRawClipboard::dibFromBmpFile(QByteArray("BM") + QByteArray(12, '\0') + block),
                 std::optional<QByteArray>(block));
        QVERIFY(!platform::SystemRawClipboard::dibFromBmpFile(QByteArray("XX") + QByteArray(12, '\0') + block));
        // A file header with nothing after it has no bitmap block to return.
        QVERIFY(!platform::SystemRawClipboard::dibFromBmpFile(QByteArray("BM") + QByteArray(12, '\0')));
    }
};

// Runs without a GUI application, which QImage, QColor and QMimeData do not need.
QTEST_GUILESS_MAIN(TestClipboardImage)
#include "test_clipboard_image.moc"
