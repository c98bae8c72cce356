/*
 * Checks the reader of a 20-byte trailer that ends a file and says where the image before it lies
 * and how large it is, along with the size arithmetic for thumbnails. Trailer bytes are built by
 * hand and parsed together with a file size that is only a number, so files over 4 GiB need no
 * disk space. An accepted trailer gives the byte count that locates the image and the sides a
 * decoded image is held to. Scaling and bitmap sizes are tested on plain numbers. Many rows sit on
 * a limit or one step past it.
 */
#include <QTest>

#include "thumbnail/wip_trailer.h"

using namespace vesk::thumb;

namespace {

// The 20 trailer bytes as the program writes them, built here apart from the reader.
QByteArray trailerBytes(quint32 width, quint32 height, quint32 count, const char* magic = "ZIZEDOZA") {
    QByteArray b;
    // Three fields of four bytes, lowest byte first, then the eight marker bytes make 20. A count
    // of 1000, 0x3E8, becomes E8 03 00 00. Shifting spells out the order, so the result does not
    // depend on the machine's own.
    for (quint32 v : {width, height, count}) {
        for (int i = 0; i < 4; ++i) {
            b.append(char((v >> (8 * i)) & 0xff));
        }
    }
    // Copies exactly eight characters, so a marker passed in must have at least that many.
    b.append(magic, 8);
    return b;
}

std::optional<WipTrailer> parse(const QByteArray& bytes, quint64 fileSize) {
    return parseTrailer(reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size()),
                        fileSize);
}

} // namespace

class TestWipTrailer : public QObject {
    Q_OBJECT

private slots:
    void parsesTrailer_data();
    void parsesTrailer();
    void rejectsWrongByteCounts();
    void readsFieldsLittleEndian();
    void locatesImage();
    void decodedSize_data();
    void decodedSize();
    void fitsWithin_data();
    void fitsWithin();
    void bitmapBytesInSixtyFourBits_data();
    void bitmapBytesInSixtyFourBits();
};

void TestWipTrailer::parsesTrailer_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint64>("fileSize");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("plain") << trailerBytes(256, 128, 1000) << quint64(5000) << true;
    // The image and the trailer together may fill the file exactly: 100 + 20 = 120. One byte more
    // is refused in a row below.
    QTest::newRow("image fills the file") << trailerBytes(1, 1, 100) << quint64(120) << true;
    QTest::newRow("largest sides") << trailerBytes(4096, 4096, 1000) << quint64(5000) << true;
    QTest::newRow("largest byte count") << trailerBytes(16, 16, 8388608) << quint64(8388628) << true;
    QTest::newRow("no marker") << trailerBytes(256, 128, 1000, "ZIZEDOZB") << quint64(5000) << false;
    QTest::newRow("marker in lower case")
        << trailerBytes(256, 128, 1000, "zizedoza") << quint64(5000) << false;
    QTest::newRow("width 0") << trailerBytes(0, 128, 1000) << quint64(5000) << false;
    QTest::newRow("height 0") << trailerBytes(256, 0, 1000) << quint64(5000) << false;
    QTest::newRow("byte count 0") << trailerBytes(256, 128, 0) << quint64(5000) << false;
    QTest::newRow("width 4097") << trailerBytes(4097, 128, 1000) << quint64(5000) << false;
    QTest::newRow("height 4097") << trailerBytes(256, 4097, 1000) << quint64(5000) << false;
    // Read as a signed number this width would be negative and pass a check against the upper
    // limit alone.
    QTest::newRow("width with the top bit") << trailerBytes(0x80000010u, 16, 1000) << quint64(5000) << false;
    // The file is large enough for this count, so only the limit of 8388608 can refuse it.
    QTest::newRow("byte count over 8 MiB") << trailerBytes(16, 16, 8388609) << quint64(9000000) << false;
    QTest::newRow("byte count one over the file") << trailerBytes(1, 1, 101) << quint64(120) << false;
    // Adding 20 to this count in 32 bits wraps to 19, which would seem to fit the file.
    QTest::newRow("byte count 0xFFFFFFFF") << trailerBytes(1, 1, 0xFFFFFFFFu) << quint64(120) << false;
    QTest::newRow("file of 20 bytes") << trailerBytes(1, 1, 1) << quint64(20) << false;
    // Subtracting the trailer's 20 bytes from 19 without a check first would wrap to a huge
    // unsigned number.
    QTest::newRow("file of 19 bytes") << trailerBytes(1, 1, 1) << quint64(19) << false;
    // Cut to 32 bits the size would be 4096, too small for 5000 + 20, so acceptance shows that all
    // 64 bits are used.
    QTest::newRow("file over 4 GiB") << trailerBytes(64, 64, 5000) << quint64(0x100001000ull) << true;
}

void TestWipTrailer::parsesTrailer() {
    QFETCH(QByteArray, bytes);
    QFETCH(quint64, fileSize);
    QFETCH(bool, accepted);
    QCOMPARE(parse(bytes, fileSize).has_value(), accepted);
}

void TestWipTrailer::rejectsWrongByteCounts() {
    const QByteArray good = trailerBytes(16, 16, 10);
    QVERIFY(parse(good, 100));
    // The reader wants exactly 20 bytes: one fewer and one more are both refused, although the
    // first 20 of the longer array are good.
    QVERIFY(!parse(good.left(19), 100));
    QVERIFY(!parse(good + QByteArray(1, 'A'), 100));
    QVERIFY(!parseTrailer(nullptr, 20, 100));
}

void TestWipTrailer::readsFieldsLittleEndian() {
    // The bytes within a field differ, so a swapped order changes the value, while all three
    // fields stay within their limits. The file size is the smallest that holds the image.
    const auto t = parse(trailerBytes(0x0102, 0x0F03, 0x00070605), 0x00070605 + 20);
    QVERIFY(t);
    QCOMPARE(t->width, 0x0102u);
    QCOMPARE(t->height, 0x0F03u);
    QCOMPARE(t->byteCount, 0x00070605u);
}

void TestWipTrailer::locatesImage() {
    const WipTrailer t{16, 16, 300};
    // The image ends where the trailer begins: 1000 - 20 - 300 = 680. The last case needs an
    // offset that 32 bits cannot hold.
    QCOMPARE(imageOffset(t, 1000), quint64(680));
    QCOMPARE(imageOffset(t, 320), quint64(0));
    QCOMPARE(imageOffset(t, 0x100000000ull + 320), quint64(0x100000000ull));
}

void TestWipTrailer::decodedSize_data() {
    QTest::addColumn<quint32>("trailerWidth");
    QTest::addColumn<quint32>("trailerHeight");
    QTest::addColumn<quint64>("width");
    QTest::addColumn<quint64>("height");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("as declared") << 256u << 128u << quint64(256) << quint64(128) << true;
    QTest::newRow("largest") << 4096u << 4096u << quint64(4096) << quint64(4096) << true;
    QTest::newRow("narrower than declared") << 256u << 128u << quint64(255) << quint64(128) << false;
    QTest::newRow("taller than declared") << 256u << 128u << quint64(256) << quint64(129) << false;
    // The pixel count is the same, so comparing areas would let this through; each side has to
    // match its own.
    QTest::newRow("sides swapped") << 256u << 128u << quint64(128) << quint64(256) << false;
    // A small PNG may declare a vast image; the trailer cannot vouch for it.
    QTest::newRow("vast image") << 64u << 64u << quint64(100000) << quint64(100000) << false;
    // The low 32 bits are 64, equal to the declared width, so narrowing before the comparison
    // would accept it.
    QTest::newRow("width past 32 bits") << 64u << 64u << quint64(0x100000040ull) << quint64(64) << false;
    QTest::newRow("empty image") << 64u << 64u << quint64(0) << quint64(0) << false;
}

void TestWipTrailer::decodedSize() {
    QFETCH(quint32, trailerWidth);
    QFETCH(quint32, trailerHeight);
    QFETCH(quint64, width);
    QFETCH(quint64, height);
    QFETCH(bool, accepted);
    const WipTrailer t{trailerWidth, trailerHeight, 100};
    QCOMPARE(decodedSizeAcceptable(t, width, height), accepted);
}

void TestWipTrailer::fitsWithin_data() {
    QTest::addColumn<quint32>("width");
    QTest::addColumn<quint32>("height");
    QTest::addColumn<quint32>("cx");
    QTest::addColumn<quint32>("wantWidth");
    QTest::addColumn<quint32>("wantHeight");

    QTest::newRow("exact fit") << 256u << 128u << 256u << 256u << 128u;
    QTest::newRow("halved") << 512u << 256u << 256u << 256u << 128u;
    QTest::newRow("thin line keeps a row") << 300u << 1u << 256u << 256u << 1u;
    QTest::newRow("never enlarged") << 256u << 256u << 1024u << 256u << 256u;
    // The longer side sets the scale: 200 becomes 32, and 64 * 32 / 200 = 10.24 rounds to 10.
    QTest::newRow("portrait") << 64u << 200u << 32u << 10u << 32u;
    QTest::newRow("rounds half up") << 300u << 150u << 100u << 100u << 50u;
    // The height comes to 3 * 100 / 200 = 1.5 and must become 2, where plain integer division
    // would give 1.
    QTest::newRow("rounds up from one half") << 200u << 3u << 100u << 100u << 2u;
    QTest::newRow("down to one pixel") << 4096u << 4096u << 1u << 1u << 1u;
    QTest::newRow("largest source") << 4096u << 16u << 256u << 256u << 1u;
}

void TestWipTrailer::fitsWithin() {
    QFETCH(quint32, width);
    QFETCH(quint32, height);
    QFETCH(quint32, cx);
    QFETCH(quint32, wantWidth);
    QFETCH(quint32, wantHeight);
    const ThumbSize got = fitWithin(width, height, cx);
    QCOMPARE(got.width, wantWidth);
    QCOMPARE(got.height, wantHeight);
}

void TestWipTrailer::bitmapBytesInSixtyFourBits_data() {
    QTest::addColumn<quint32>("width");
    QTest::addColumn<quint32>("height");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<quint32>("bytes");

    QTest::newRow("one pixel") << 1u << 1u << true << 4u;
    QTest::newRow("largest thumbnail") << 4096u << 4096u << true << 67108864u;
    // Four bytes a pixel: 32767 * 32768 * 4 = 4294836224, just under the 32-bit maximum of
    // 4294967295.
    QTest::newRow("just fits") << 32767u << 32768u << true << 4294836224u;
    // 32-bit products of these wrap to small numbers and would size a buffer too small.
    QTest::newRow("wraps to 0 in 32 bits") << 32768u << 32768u << false << 0u;
    QTest::newRow("wraps to 65536 in 32 bits") << 65537u << 16384u << false << 0u;
    // The sides alone multiply to just under 2^64, so the factor of four goes past 64 bits as
    // well.
    QTest::newRow("largest sides") << 0xFFFFFFFFu << 0xFFFFFFFFu << false << 0u;
}

void TestWipTrailer::bitmapBytesInSixtyFourBits() {
    QFETCH(quint32, width);
    QFETCH(quint32, height);
    QFETCH(bool, fits);
    QFETCH(quint32, bytes);
    const auto got = bitmapByteCount(width, height);
    QCOMPARE(got.has_value(), fits);
    // A refused size holds no value to read, so the 0 in those rows only fills the column.
    if (fits) {
        QCOMPARE(*got, bytes);
    }
}

QTEST_MAIN(TestWipTrailer)
#include "test_wip_trailer.moc"
