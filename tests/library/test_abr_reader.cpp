// The ".abr" reader on sets built byte by byte: the old layouts, the sectioned layout with its
// bitmaps, patterns and descriptor, and damaged or crafted files.
#include "abr_test_writer.h"
#include "library/abr_reader.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

// The largest single request through operator new since the last reset, so a test can show
// that a few bytes never ask for a large buffer.
static std::atomic<size_t> largestAllocation{0};

// Replaces the global operator for the whole test program, so growth of std::vector and
// std::string goes through here, and the default array form forwards to it. Memory taken straight
// from malloc is not counted.
void* operator new(size_t n) {
    size_t seen = largestAllocation.load(std::memory_order_relaxed);
    // Raises the maximum without a lock. When another thread got in first, compare_exchange_weak
    // puts the current value into seen, so the loop ends once n is stored or a value at least as
    // large is already there.
    while (n > seen && !largestAllocation.compare_exchange_weak(seen, n, std::memory_order_relaxed)) {
    }
    // malloc(0) may return null, but operator new must give a real pointer for a size of 0 too, so
    // one byte is asked for.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// Memory from the operator above comes from malloc and must go back through free; the sized form
// is replaced as well so that both kinds of delete match.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

using namespace vesk;
using namespace abrtest;

namespace {

// Tight test pixels with values from 0 to 250. Neighbours differ, by 37 or by 214 where the value
// wraps, so a shift by one byte is noticed, and each step of the small seeds used here moves the
// first pixel by 11: seed 2 starts 22, 59, 96.
Bytes grey(int w, int h, int seed = 0) {
    Bytes b(size_t(w) * size_t(h));
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = uint8_t((i * 37 + size_t(seed) * 11) % 251);
    return b;
}

// A v6 file of one "samp" section plus optional pattern and descriptor blocks.
Bytes sectioned(uint32_t version, uint32_t sub, const std::vector<Bytes>& sampBrushes, const Bytes& patt = {},
                const Bytes& desc = {}) {
    // The "samp" block is written even for an empty list, but an empty patt or desc leaves its
    // block out altogether. That difference counts, as a file with no descriptor block is read
    // with generated names and a note.
    Bytes b = header(version, sub);
    put(b, block("samp", sampData(sampBrushes)));
    if (!patt.empty())
        put(b, block("patt", patt));
    if (!desc.empty())
        put(b, block("desc", desc));
    return b;
}

// Tip settings go inside the nested "Brsh" object, whose class is tipClass, while dynamics,
// texture and dual settings from more stand beside it. A setting put on the wrong level would test
// something else.
Bytes tipEntry(const std::u16string& name, const std::vector<Bytes>& tipItems,
               const std::vector<Bytes>& more = {}, const std::string& tipClass = "sampledBrush") {
    std::vector<Bytes> items{text("Nm  ", name), objItem("Brsh", object(tipClass, tipItems))};
    items.insert(items.end(), more.begin(), more.end());
    return object("brushPreset", items);
}

} // namespace

// The tests enter the reader at different depths: read() goes through a file on disk, readBytes
// takes the same bytes from memory, entriesOf() stops at the descriptor's brush entries and
// rootOf() parses one bare object. The lower entries show what was parsed before it is tied to
// bitmaps and turned into brushes.
class TestAbrReader : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;

    AbrBrushSet read(const Bytes& bytes, const QString& name = QStringLiteral("set.abr")) {
        const QString path = dir_->filePath(name);
        if (!writeFile(path, bytes))
            qFatal("could not write the test set");
        return AbrReader::open(path.toStdString());
    }

    // The descriptor of a one-tip set, read straight from the block.
    std::vector<AbrDescriptorBrush> entriesOf(const Bytes& root, bool version16 = true) {
        const Bytes file = sectioned(6, 2, {}, {}, descData(root, version16));
        return AbrReader::readDescriptorSection(file.data(), file.size());
    }

    // Starts at depth 0 and reports the cursor's state in good. The tree is returned after a
    // failure too, so the limit tests can check what had been read up to that point.
    AbrDescriptor rootOf(const Bytes& objectBytes, bool& good) {
        BeReader in(objectBytes.data(), objectBytes.size());
        AbrDescriptor root;
        AbrReader::readDescriptor(in, root, 0);
        good = in.ok();
        return root;
    }

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }

    void wholeFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        const auto qb = [](const Bytes& b) {
            return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
        };
        QTest::newRow("3 bytes") << qb({0, 1, 0}) << false << "file too small to be an .abr";
        // A count of 0 is a valid set: ok is true with no error and no brushes, unlike the rows
        // below it, where the whole file is refused.
        QTest::newRow("v1 empty") << qb(oldHeader(1, 0)) << true << "";
        QTest::newRow("v0") << qb(header(0, 0)) << false << "unsupported .abr version 0";
        QTest::newRow("v3") << qb(header(3, 1)) << false << "unsupported .abr version 3";
        QTest::newRow("v5") << qb(header(5, 1)) << false << "unsupported .abr version 5";
        QTest::newRow("v6 no samp") << qb(cat({header(6, 2), block("patt", {})})) << false
                                    << "no sampled-brush ('samp') section found in this v6 file";
        QTest::newRow("v10 no blocks")
            << qb(header(10, 2)) << false << "no sampled-brush ('samp') section found in this v10 file";
    }

    void wholeFile() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        const AbrBrushSet set = read(Bytes(bytes.begin(), bytes.end()));
        QCOMPARE(set.ok, ok);
        QCOMPARE(QString::fromStdString(set.error), error);
        QVERIFY(set.brushes.empty());
    }

    void missingFile() {
        const AbrBrushSet set = AbrReader::open(dir_->filePath("none.abr").toStdString());
        QVERIFY(!set.ok);
        QCOMPARE(set.error, std::string("could not open file"));
    }

    void oldLayout() {
        const Bytes tip = grey(7, 5);
        // The 16-bit samples that the 3 x 2 brush narrows to 8 bits, with 32768 already counting
        // as full: 16384 gives 128, 128 gives 1, and 40000 and 65535 are held at 255.
        const std::vector<uint16_t> deep{0, 16384, 40000, 65535, 128, 32768};
        // Seven records to match the count in the header. The last two can't be used, one for its
        // zero width and one for its type, but each must still appear with a note so that the
        // indexes match the records.
        const Bytes file =
            cat({oldHeader(1, 7), oldComputed(30, 40, 80, 0, 70), oldComputed(10, 12, 100, -30, 0),
                 oldSampled(1, 25, 7, 5, 8, tip, false), oldSampled(1, 50, 7, 5, 8, tip, true),
                 oldSampled(1, 25, 3, 2, 16, wide(deep), true), oldSampled(1, 25, 0, 5, 8, {}, false),
                 oldRecord(9, Bytes(6, 0))});
        const AbrBrushSet set = read(file, "Old Set.abr");
        QVERIFY(set.ok);
        QCOMPARE(set.version, 1u);
        QCOMPARE(set.brushes.size(), size_t(7));
        const AbrBrush& c0 = set.brushes[0];
        QCOMPARE(c0.sampled, 0u);
        QCOMPARE(c0.name, std::string("Old Set 1"));
        QCOMPARE(c0.spacing, 30);
        QCOMPARE(c0.diameter, 40);
        QCOMPARE(c0.roundness, 80);
        QCOMPARE(c0.hardness, 70);
        QVERIFY(c0.tipUsable);
        QVERIFY(!c0.hasAngleDegrees);
        const AbrBrush& c1 = set.brushes[1];
        QCOMPARE(c1.angle, -30);
        QVERIFY(c1.hasAngleDegrees);
        QCOMPARE(c1.angleDegrees, -30.0f);
        for (int i : {2, 3}) {
            const AbrBrush& s = set.brushes[size_t(i)];
            QVERIFY(s.tipUsable);
            QCOMPARE(s.width, 7);
            QCOMPARE(s.height, 5);
            QCOMPARE(s.tipBitmap(), tip);
            QCOMPARE(s.index, i);
        }
        QCOMPARE(set.brushes[3].spacing, 50);
        QCOMPARE(set.brushes[4].tipBitmap(), (Bytes{0, 128, 255, 255, 1, 255}));
        QVERIFY(!set.brushes[5].tipUsable);
        QCOMPARE(set.brushes[5].note, std::string("implausible brush bounds (0x5)"));
        QVERIFY(set.brushes[5].tipBitmap().empty());
        QVERIFY(!set.brushes[6].tipUsable);
        QCOMPARE(set.brushes[6].note, std::string("unknown brush type 9"));
    }

    void bitmapFaults_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("note");
        const auto qb = [](const Bytes& b) {
            return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
        };
        QTest::newRow("depth 12") << qb(oldSampled(1, 25, 2, 2, 12, Bytes(4, 1), false))
                                  << "unsupported bit depth 12";
        QTest::newRow("16385 wide") << qb(oldSampled(1, 25, 16385, 1, 8, {}, false))
                                    << "implausible brush bounds (16385x1)";
        Bytes shortRaw = oldSampled(1, 25, 4, 4, 8, Bytes(16, 9), false);
        shortRaw.pop_back();
        QTest::newRow("raw cut") << qb(shortRaw) << "truncated raw bitmap";
        Bytes shortRle = oldSampled(1, 25, 4, 4, 8, grey(4, 4), true);
        shortRle.pop_back();
        QTest::newRow("rle cut") << qb(shortRle) << "truncated rle bitmap";
        // Row counts and a few bytes that claim a 16384 x 16384 16-bit tip: 512 MiB from 32 KiB,
        // refused before the bitmap is sized.
        Bytes huge;
        zeros(huge, 4);
        u16(huge, 25);
        u8(huge, 1);
        zeros(huge, 8);
        put(huge, bounds(0, 0, 16384, 16384));
        u16(huge, 16);
        u8(huge, 1);
        // 16384 row counts of two bytes make 32768 bytes, and 64 bytes of data follow. The counts
        // are complete, so the shortage lies in the pixel data alone.
        zeros(huge, 16384 * 2 + 64);
        QTest::newRow("huge rle") << qb(oldRecord(2, huge)) << "truncated rle bitmap";
    }

    void bitmapFaults() {
        QFETCH(QByteArray, record);
        QFETCH(QString, note);
        const Bytes file = cat({oldHeader(1, 1), Bytes(record.begin(), record.end())});
        // Cleared only now, so that building the file isn't measured. The limit below is 1 MiB,
        // far more than the small rows need and far below the 512 MiB claimed by the last one.
        largestAllocation = 0;
        const AbrBrushSet set = AbrReader::readBytes(file.data(), file.size(), "faults.abr");
        QVERIFY2(largestAllocation < (1u << 20), "an allocation the bytes cannot back");
        // A damaged brush doesn't spoil the set: the set stays ok and the brush is listed with its
        // reason.
        QVERIFY(set.ok);
        QCOMPARE(set.brushes.size(), size_t(1));
        QVERIFY(!set.brushes[0].tipUsable);
        QCOMPARE(QString::fromStdString(set.brushes[0].note), note);
    }

    // A control byte n of 0 or more copies n + 1 bytes; a negative n repeats the next byte 1 - n
    // times, so -4 gives 5 copies and 5 gives 6 literals. The 3 x 2 = 6 bytes of row counts are
    // stepped over and not used to find the rows, so each row begins where the one before stopped
    // reading. For row 3 that is the pair 1, 9: control 1 copies 9 and 10.
    void rleRows() {
        // Row 1: a repeat of 5 into a 4-byte row is cut at the row's end. Row 2: a literal of 6
        // into 4 bytes writes 4 and leaves its other 2 bytes to be read as row 3's data.
        const Bytes data{0,           3,           0, 4, 0, 2,    // counts (skipped)
                         uint8_t(-4), 7,                          // row 1: 7 x 5, cut to 4
                         5,           1,           2, 3, 4, 1, 9, // row 2: literal of 6, only 4 used
                         10,          uint8_t(-1), 8}; // row 3 began at "1, 9": literal 9, 10, then 8 x 2
        BeReader in(data.data(), data.size());
        std::vector<uint8_t> out;
        QVERIFY(in.readRleRows(out, 4, 3));
        QCOMPARE(out, (std::vector<uint8_t>{7, 7, 7, 7, 1, 2, 3, 4, 9, 10, 8, 8}));
        QVERIFY(in.ok());
        // Drops the final 8, the value of the last repeat. Two whole rows were decoded by then,
        // yet the output must be empty and not partial.
        BeReader cut(data.data(), data.size() - 1);
        QVERIFY(!cut.readRleRows(out, 4, 3));
        QVERIFY(out.empty());
        QVERIFY(!cut.ok());
    }

    // The cursor's text reads: a key of length 0 is four bytes; a text cut short keeps the
    // units that are there and clears the good flag; a double is read by its bits.
    void cursorReads() {
        Bytes b = key("Abcd");
        put(b, key("longer key"));
        f64(b, -2.5);
        put(b, unicode(u"ab\U0001F600cd"));
        BeReader in(b.data(), b.size());
        QCOMPARE(in.readKey(), std::string("Abcd"));
        QCOMPARE(in.readKey(), std::string("longer key"));
        QCOMPARE(in.readDouble(), -2.5);
        // The literal is split because a hex escape takes as many hex digits as follow, and c and
        // d are hex digits.
        QCOMPARE(in.readUnicodeString(), std::string("ab\xF0\x9F\x98\x80" "cd"));
        QVERIFY(in.ok());
        // The text has 6 units, 12 bytes, after its count; taking 3 away leaves 9, which is 4
        // whole units. These are a, b and both halves of the surrogate pair, so the pair stays
        // intact.
        BeReader cut(b.data(), b.size() - 3); // the last unit and a half are missing
        cut.skip(b.size() - 16); // to the text: its count and six units
        QCOMPARE(cut.readUnicodeString(), std::string("ab\xF0\x9F\x98\x80"));
        QVERIFY(!cut.ok());
        QCOMPARE(cut.position(), cut.size());
        QCOMPARE(cut.readU32(), 0u);
    }

    void version2Names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("accents") << QStringLiteral(u"Crayon ç é") << QStringLiteral(u"Crayon ç é");
        QTest::newRow("cjk") << QStringLiteral(u"水彩筆") << QStringLiteral(u"水彩筆");
        QTest::newRow("surrogate pair")
            << QStringLiteral(u"Ink \U0001F58B") << QStringLiteral(u"Ink \U0001F58B");
        QTest::newRow("zero units") << QString(QStringLiteral("A%1B%1")).arg(QChar(0)) << "AB";
        QTest::newRow("all zero") << QString(QChar(0)) << "Names 1";
    }

    void version2Names() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // QString is UTF-16 already, so the units are copied as they stand; the explicit length
        // keeps zero units that would otherwise end the string.
        const std::u16string units(reinterpret_cast<const char16_t*>(name.utf16()), size_t(name.size()));
        const AbrBrushSet set =
            read(cat({oldHeader(2, 1), oldSampled(2, 25, 2, 2, 8, grey(2, 2), false, units)}), "Names.abr");
        QCOMPARE(set.brushes.size(), size_t(1));
        QCOMPARE(QString::fromStdString(set.brushes[0].name), expected);
        QVERIFY(set.brushes[0].tipUsable);
    }

    void sampledSections_data() {
        QTest::addColumn<uint32_t>("version");
        QTest::addColumn<uint32_t>("sub");
        QTest::addColumn<bool>("noted");
        QTest::newRow("v6.1") << 6u << 1u << false;
        QTest::newRow("v6.2") << 6u << 2u << false;
        QTest::newRow("v7.2") << 7u << 2u << false;
        QTest::newRow("v10.3") << 10u << 3u << true;
    }

    void sampledSections() {
        QFETCH(uint32_t, version);
        QFETCH(uint32_t, sub);
        QFETCH(bool, noted);
        const uint32_t layout = sub == 1 ? 1 : 2; // sub-version 3 is read as 2
        const Bytes a = grey(6, 4, 1);
        const std::vector<uint16_t> deep(12, 40000);
        const AbrBrushSet set = read(sectioned(version, sub,
                                               {sampBrush(layout, "tip-a", 6, 4, 8, a, false),
                                                sampBrush(layout, "tip-b", 4, 3, 16, wide(deep), true)}),
                                     "Six.abr");
        QVERIFY(set.ok);
        QCOMPARE(set.subVersion, sub);
        // The order matters: the note about the sub-version comes first. An unknown sub-version is
        // no reason to refuse the file, and neither is a missing descriptor, which costs the names
        // and dynamics.
        std::vector<std::string> notes;
        if (noted)
            notes.push_back("unexpected .abr sub-version 3; assuming the newer header layout.");
        notes.push_back(
            "no descriptor section found - imported brushes use generated names and default dynamics.");
        QCOMPARE(set.notes, notes);
        QCOMPARE(set.brushes.size(), size_t(2));
        QCOMPARE(set.brushes[0].sampledId, std::string("tip-a"));
        QCOMPARE(set.brushes[0].tipBitmap(), a);
        QCOMPARE(set.brushes[0].name, std::string("Six 1"));
        QCOMPARE(set.brushes[1].sampledId, std::string("tip-b"));
        QCOMPARE(set.brushes[1].tipBitmap(), Bytes(12, 255));
        QCOMPARE(set.brushes[1].depth, 16);
    }

    void patterns() {
        const int w = 5, h = 3;
        const Bytes g = grey(w, h, 2), r = grey(w, h, 3), gr = grey(w, h, 4), b = grey(w, h, 5);
        // The number after the name picks the kind: 1 and 2 have one plane and 3 has three; the
        // flag at the end picks RLE. "p-after" is well formed in itself and is lost only because
        // it follows the pattern of width 0.
        Bytes patt = cat({pattern("p-grey", u"Grey", 1, w, h, {g}, false),
                          pattern("p-rgb", u"Colour ü", 3, w, h, {r, gr, b}, true),
                          pattern("p-index", u"Indexed", 2, w, h, {g}, true),
                          pattern("p-zero", u"Zero", 1, 0, h, {}, false),
                          pattern("p-after", u"After", 1, w, h, {g}, false)});
        const AbrBrushSet set = read(sectioned(6, 2, {sampBrush(2, "t", 2, 2, 8, grey(2, 2), false)}, patt));
        // The pattern of width 0 ends the list.
        QCOMPARE(set.patterns.size(), size_t(3));
        QCOMPARE(set.patterns[1].name, std::string("Colour ü"));
        QVERIFY(set.findPattern("p-index"));
        QVERIFY(!set.findPattern("p-after"));
        QVERIFY(!set.findPattern(""));
        AbrPatternImage image;
        QVERIFY(AbrReader::loadPatternPixels(set.path, set.patterns[0], image));
        QCOMPARE(image.channels, 1);
        QCOMPARE(image.pixels, g);
        QVERIFY(AbrReader::loadPatternPixels(set.path, set.patterns[1], image));
        QCOMPARE(image.channels, 3);
        QCOMPARE(image.width, uint32_t(w));
        QCOMPARE(image.pixels[0], r[0]);
        QCOMPARE(image.pixels[1], gr[0]);
        // Planes are stored one after another but come out interleaved: the last of 15 pixels is
        // number 14, and its third channel is byte 3 * 14 + 2 = 44.
        QCOMPARE(image.pixels[3 * 14 + 2], b[14]);
        QVERIFY(AbrReader::loadPatternPixels(set.path, set.patterns[2], image));
        QCOMPARE(image.channels, 1);
        QCOMPARE(image.pixels, g);
        // A pattern whose id no longer matches the bytes at its place is refused.
        AbrPattern moved = set.patterns[0];
        moved.id = "other";
        QVERIFY(!AbrReader::loadPatternPixels(set.path, moved, image));
    }

    // Writes ids p0 to p4096, one more than the list takes. The first 4096 are kept, so the last
    // one is p4095.
    void patternLimit() {
        Bytes patt;
        for (int i = 0; i < 4097; ++i)
            put(patt, pattern("p" + std::to_string(i), u"", 1, 1, 1, {Bytes{uint8_t(i)}}, false));
        const AbrBrushSet set = read(sectioned(6, 2, {}, patt));
        QCOMPARE(set.patterns.size(), size_t(4096));
        QCOMPARE(set.patterns.back().id, std::string("p4095"));
    }

    void descriptorItems() {
        bool good = false;
        const Bytes inner = object("Innr", {doub("x", 1.5)});
        // One item of each type covered here, with two that are read past, "alis" and "type",
        // placed before the last two. A wrong length for either would put the cursor out of step
        // and lose "longKeyName" and the second "Dbl ".
        const AbrDescriptor root = rootOf(
            object(
                "Root",
                {doub("Dbl ", 2.25), untf("Untf", "#Pxl", 30.0), longItem("Long", -1), boolItem("Bool", 2),
                 text("Text", u"héllo"), enumItem("Enum", "BlnM", "Mltp"), objItem("Obj ", inner),
                 list("Nums", {element("doub", Bytes(8, 0)), element("long", Bytes(4, 0))}),
                 list("Mix ", {element("Objc", inner), element("doub", Bytes(8, 0)), element("Objc", inner)}),
                 item("alis", "alis", Bytes{0, 0, 0, 2, 9, 9}),
                 item("Type", "type", cat({unicode(u"n"), key("clss")})),
                 item("longKeyName", "doub", Bytes(8, 0)), doub("Dbl ", 3.5)}),
            good);
        QVERIFY(good);
        QCOMPARE(root.classId, std::string("Root"));
        QCOMPARE(root.numbers.at("Dbl "), 3.5); // the later item replaces the earlier one
        QCOMPARE(root.numbers.at("Untf"), 30.0);
        // Signed: read as unsigned it would be 4294967295. The 2 written for "Bool" must come out
        // as 1.
        QCOMPARE(root.numbers.at("Long"), -1.0);
        QCOMPARE(root.numbers.at("Bool"), 1.0);
        QCOMPARE(root.numbers.at("longKeyName"), 0.0);
        QCOMPARE(root.strings.at("Text"), std::string("héllo"));
        QCOMPARE(root.strings.at("Enum"), std::string("Mltp"));
        QCOMPARE(root.objects.at("Obj ").numbers.at("x"), 1.5);
        // Lists keep objects only. Numbers in them are read past, so "Nums" exists but is empty
        // and "Mix " has 2 of its 3 elements.
        QVERIFY(root.lists.at("Nums").empty());
        QCOMPARE(root.lists.at("Mix ").size(), size_t(2));
        QVERIFY(!root.numbers.count("alis") && !root.strings.count("Type"));
    }

    void descriptorLimits_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("hasFirst");
        const auto qb = [](const Bytes& b) {
            return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
        };
        Bytes longKey;
        // The 1025 key bytes and the value after them are all there, so the length itself has to
        // stop the read and not the end of the data.
        u32(longKey, 1025);
        longKey.resize(longKey.size() + 1025, 'k');
        raw(longKey, "doub");
        zeros(longKey, 8);
        QTest::newRow("key 1025") << qb(object("Root", {doub("one ", 1), longKey})) << true;
        Bytes many = unicode(u"");
        put(many, key("Root"));
        // The count covers the whole object and is refused before an item is read, which is why
        // this row alone expects "one " to be missing.
        u32(many, 65537);
        put(many, doub("one ", 1));
        QTest::newRow("65537 items") << qb(many) << false;
        // Fourteen objects end up under Root, at depths 1 to 14, so the read passes the limit of
        // 12 while there is still data.
        Bytes nested = object("Deep", {doub("leaf", 1)});
        for (int i = 0; i < 13; ++i)
            nested = object("Deep", {objItem("kid ", nested)});
        QTest::newRow("depth 13") << qb(object("Root", {doub("one ", 1), objItem("kid ", nested)})) << true;
        Bytes lists;
        u32(lists, 0);
        // Each turn wraps the list in another that has it as its one element, at a cost of 8
        // bytes. Without a limit on lists as well as objects, a small file could recurse until the
        // stack runs out.
        for (int i = 0; i < 40; ++i)
            lists = cat({Bytes{0, 0, 0, 1, 'V', 'l', 'L', 's'}, lists});
        const Bytes deepList = item("kid ", "VlLs", lists);
        QTest::newRow("lists in lists") << qb(object("Root", {doub("one ", 1), deepList})) << true;
        Bytes longList = key("lst ");
        raw(longList, "VlLs");
        u32(longList, 65537);
        QTest::newRow("65537 elements") << qb(object("Root", {doub("one ", 1), longList})) << true;
        // The length of an unknown type can't be known, so there is no way to step over it and
        // reading has to stop.
        QTest::newRow("unknown type")
            << qb(object("Root", {doub("one ", 1), item("what", "wat?", Bytes(8, 0))})) << true;
        Bytes text = unicode(u"");
        text[0] = 0x00, text[1] = 0x10, text[2] = 0x00, text[3] = 0x01; // 1048577 units
        QTest::newRow("long text") << qb(object("Root", {doub("one ", 1), item("txt ", "TEXT", text)}))
                                   << true;
    }

    void descriptorLimits() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, hasFirst);
        bool good = true;
        const AbrDescriptor root = rootOf(Bytes(bytes.begin(), bytes.end()), good);
        QVERIFY(!good);
        QCOMPARE(root.numbers.count("one ") == 1, hasFirst);
    }

    void depthKeepsWhatWasRead() {
        // The root is itself the outermost "Deep" here, so 13 of them lie at depths 0 to 12 and
        // "Leaf" lands at 13, one level too deep.
        Bytes nested = object("Leaf", {doub("leaf", 1)});
        for (int i = 0; i < 13; ++i)
            nested = object("Deep", {doub("d   ", i), objItem("kid ", nested)});
        bool good = true;
        const AbrDescriptor root = rootOf(nested, good);
        QVERIFY(!good);
        const AbrDescriptor* at = &root;
        int levels = 0;
        while (at->objects.count("kid ")) {
            QVERIFY(at->numbers.count("d   "));
            at = &at->objects.at("kid ");
            ++levels;
        }
        // The refused level still leaves an empty object under its key, so the walk takes 13 steps
        // and not 12.
        QCOMPARE(levels, 13);
        QVERIFY(at->numbers.empty()); // the level past 12 was not read
    }

    void descriptorSection() {
        const Bytes entry = tipEntry(u"Only", {doub("Dmtr", 12)}, {}, "computedBrush");
        for (bool version16 : {true, false}) {
            const auto entries = entriesOf(brushList({entry}), version16);
            QCOMPARE(entries.size(), size_t(1));
            QCOMPARE(entries[0].name, std::string("Only"));
            QVERIFY(entries[0].hasDiameter);
            QVERIFY(!entries[0].hasHardness);
            // Hardness and roundness are 100 when absent, so it takes hasHardness to tell a
            // missing hardness from a written 100.
            QCOMPARE(entries[0].hardness, 100.0);
            QCOMPARE(entries[0].roundness, 100.0);
        }
        // Without "Brsh" the first list whose first element names a brush.
        const Bytes other = object("null", {list("Aaaa", {element("Objc", object("x", {}))}),
                                            list("Zzzz", {element("Objc", entry), element("Objc", entry)})});
        // "Aaaa" comes first but its element is no brush, so "Zzzz" is taken with both of its
        // entries; the next line has no such list and gives nothing.
        QCOMPARE(entriesOf(other).size(), size_t(2));
        QVERIFY(entriesOf(object("null", {list("Aaaa", {element("Objc", object("x", {}))})})).empty());
    }

    void brushEntry() {
        const Bytes ctrl = object("brVr", {longItem("bVTy", 2), doub("jitter", 40), doub("Mnm ", 20)});
        const Bytes nestedCtrl =
            object("angD", {doub("jitter", 30), objItem("inner", object("x", {longItem("bVTy", 6)}))});
        const Bytes e = tipEntry(
            u"Entry",
            {doub("Dmtr", 33.4), doub("Spcn", 10), doub("Angl", 45), doub("Hrdn", 50), doub("Rndn", 60),
             boolItem("flipX", 1), doub("physics", 1), text("sampledData", u"id-1")},
            {doub("useTipDynamics", 1), objItem("angleDynamics", nestedCtrl), objItem("szVr", ctrl),
             doub("usePaintDynamics", 1), objItem("opVr", ctrl),
             objItem("prVr", object("x", {doub("Mnm", 5)})), doub("useScatter", 1), doub("Cnt ", 0),
             objItem("scatterDynamics", object("x", {doub("jitter", 1500)})), doub("useTexture", 1),
             doub("textureScale", 50), doub("InvT", 1),
             objItem("Txtr", object("Ptrn", {text("Idnt", u"pat"), text("Nm  ", u"Pat")})),
             objItem("toolOptions",
                     object("MixB", {objItem("FrgC", object("RGBC", {doub("Rd  ", 255), doub("Grn ", 0),
                                                                     doub("Bl  ", 10)})),
                                     objItem("BckC", object("RGBC", {doub("Rd  ", 1), doub("Grn ", 2)}))})),
             doub("Wtdg", 1),
             objItem("dualBrush", object("dual", {doub("useDualBrush", 1), doub("Cnt ", 4.6),
                                                  objItem("Brsh", object("c", {doub("Dmtr", 9)})),
                                                  text("Md  ", u""), text("Mode", u"CBrn")}))});
        const auto entries = entriesOf(brushList({e}));
        QCOMPARE(entries.size(), size_t(1));
        const AbrDescriptorBrush& b = entries[0];
        QCOMPARE(b.tipClass, std::string("sampledBrush"));
        QCOMPARE(b.sampledData, std::string("id-1"));
        QVERIFY(b.physics && b.flipX && !b.flipY);
        // Numbers and flags only, sorted by key in byte order, which puts capitals before flipX;
        // the text "sampledData" is left out.
        QCOMPARE(b.tipParameters, std::string("Angl=45;Dmtr=33.4;Hrdn=50;Rndn=60;Spcn=10;flipX=1;physics=1"));
        QCOMPARE(b.angleControl, 2u); // control type 6, found in a nested object
        // The flow entry has a minimum but no control type, so flowPressure stays off while its
        // minimum is still taken. Its key is "Mnm" and the opacity one "Mnm " with a space; both
        // are understood.
        QVERIFY(b.hasAngleJitter && b.sizePressure && b.opacityPressure && !b.flowPressure);
        QCOMPARE(b.opacityMinimum, 20.0);
        QVERIFY(b.hasFlowMinimum);
        QCOMPARE(b.flowMinimum, 5.0);
        // A count of 0 is raised to 1, and the scatter jitter of 1500 comes out at 10.
        QCOMPARE(b.count, 1);
        QCOMPARE(b.scatter, 10.0);
        QVERIFY(b.textured && b.textureInvert);
        QCOMPARE(b.textureScale, 50.0);
        QCOMPARE(b.patternId, std::string("pat"));
        // "BckC" has no blue value, and a colour with a part missing counts as absent.
        QVERIFY(b.mixer && b.hasForeground && !b.hasBackground && b.wetEdges);
        QCOMPARE(b.foreground[2], 10.0);
        QVERIFY(b.dualOn && !b.dualSampled);
        QCOMPARE(b.dualCount, 5);
        QCOMPARE(b.dualDiameter, 9.0);
        // "Md  " is there but empty, so the next key, "Mode", is used.
        QCOMPARE(b.dualBlendKey, std::string("CBrn"));

        // Angle dynamics count only with the tip dynamics switched on.
        const auto off = entriesOf(
            brushList({tipEntry(u"Off", {doub("Dmtr", 5)}, {objItem("angleDynamics", nestedCtrl)})}));
        QCOMPARE(off[0].angleControl, 0u);
        QVERIFY(!off[0].hasAngleJitter);
    }

    void dump() {
        // Six objects, L1 on the outside and L6 innermost. The text goes down five levels, so the
        // "kid :" of L5 is its last line and "six" doesn't appear. The outer entry prints without
        // a class line, and 0.123456 is shortened to 0.1235.
        Bytes deep = object("L6", {doub("six", 6)});
        for (int i = 5; i >= 1; --i)
            deep = object("L" + std::to_string(i), {doub("n", i), objItem("kid ", deep)});
        const Bytes e =
            object("brushPreset", {doub("Dmtr", 0.123456), text("Nm  ", u"Dump"), objItem("kid ", deep)});
        const auto entries = entriesOf(brushList({e}));
        QCOMPARE(entries.size(), size_t(1));
        QCOMPARE(entries[0].debugText, std::string("Dmtr = 0.1235\nNm   = \"Dump\"\nkid :\n"
                                                   "  <cls L1>\n  n = 1\n  kid :\n"
                                                   "    <cls L2>\n    n = 2\n    kid :\n"
                                                   "      <cls L3>\n      n = 3\n      kid :\n"
                                                   "        <cls L4>\n        n = 4\n        kid :\n"
                                                   "          <cls L5>\n          n = 5\n          kid :\n"));
    }

    void tiedSet() {
        const Bytes tip = grey(4, 4, 7);
        const Bytes second = grey(3, 2, 8);
        const std::vector<Bytes> samp{sampBrush(2, "shared", 4, 4, 8, tip, false),
                                      sampBrush(2, "second", 3, 2, 8, second, true)};
        const Bytes patt = pattern("pat-1", u"P", 1, 2, 2, {grey(2, 2)}, false);
        const auto shared = [&](const std::u16string& name) {
            return tipEntry(name, {doub("Dmtr", 40), text("sampledData", u"shared")});
        };
        // The position here is the index checked below, from b[0] for "One" to b[13] for the entry
        // without a name, so a new entry belongs at the end. Since other entries find their
        // bitmaps, "Lost" is kept with a note, unlike the entries in untiedSet, where no id
        // matches.
        const std::vector<Bytes> entries{
            shared(u"One"),
            shared(u"Two"),
            tipEntry(u"Three", {text("sampledData", u"shared")},
                     {doub("useTexture", 1), objItem("Txtr", object("Ptrn", {text("Idnt", u"pat-1")})),
                      objItem("toolOptions", object("MixB", {}))}),
            tipEntry(u"Round",
                     {doub("Dmtr", 1e300), doub("Hrdn", 250), doub("Rndn", -5), doub("Angl", 1e300)},
                     {doub("useTexture", 1), objItem("Txtr", object("Ptrn", {text("Idnt", u"nope")}))},
                     "computedBrush"),
            tipEntry(u"Bristle", {doub("Dmtr", 25), doub("bristles", 3)}, {}, "dBrush"),
            tipEntry(u"Erodible", {doub("Dmtr", 25)}, {}, "dTips"),
            tipEntry(u"Physics", {doub("physics", 1)}, {}, "oddTip"),
            tipEntry(u"Unknown", {doub("Hrdn", 1)}, {}, "oddTip"),
            object("brushPreset", {text("Nm  ", u"Empty")}),
            tipEntry(u"Lost", {text("sampledData", u"gone")}),
            tipEntry(
                u"Dual", {text("sampledData", u"shared")},
                {objItem("dualBrush", object("dual", {doub("useDualBrush", 1), doub("Hrdn", 50),
                                                      doub("Spcn", 5000), text("sampledData", u"second")}))}),
            tipEntry(u"DualLost", {text("sampledData", u"second")},
                     {objItem("dualBrush",
                              object("dual", {doub("useDualBrush", 1), text("sampledData", u"gone")}))}),
            tipEntry(
                u"DualRound", {doub("Dmtr", std::nan(""))},
                {objItem("dualBrush", object("dual", {doub("useDualBrush", 1), doub("Dmtr", 2147483648.0)}))},
                "computedBrush"),
            object("brushPreset", {objItem("Brsh", object("computedBrush", {doub("Dmtr", 7)}))}),
        };
        const AbrBrushSet set = read(sectioned(6, 2, samp, patt, descData(brushList(entries))), "Tied.abr");
        QVERIFY(set.ok);
        QCOMPARE(set.brushes.size(), entries.size());
        // The 4 are "One", "Two", "Three" and "Dual", on the bitmap "shared"; "second" is the main
        // tip of one brush only. The texture count is 1 because the pattern of "Round" isn't in
        // the file.
        QCOMPARE(set.notes, (std::vector<std::string>{"4 brushes share a stamp with another (only "
                                                      "size/spacing/dynamics differ) - imported as separate "
                                                      "presets for now.",
                                                      "1 mixer brushes - won't be exactly the same behaviour",
                                                      "1 brushes carry a texture overlay; their patterns are "
                                                      "added to the texture library and shared "
                                                      "between them."}));
        const auto& b = set.brushes;
        QCOMPARE(b[0].tipBitmap(), tip);
        QCOMPARE(b[0].descriptorDiameter, 40);
        QVERIFY(b[0].fromDescriptor && b[0].tipUsable);
        QCOMPARE(b[1].tipData, b[0].tipData); // shared, not copied
        QVERIFY(b[2].textured && !b[2].patternMissing && b[2].mixer);
        // Doubles past 32 bits are clamped, not converted out of range.
        QCOMPARE(b[3].sampled, 0u);
        QCOMPARE(b[3].diameter, INT32_MAX);
        QCOMPARE(b[3].hardness, 100);
        QCOMPARE(b[3].roundness, 1);
        QCOMPARE(b[3].angle, INT32_MAX);
        QVERIFY(b[3].patternMissing);
        QCOMPARE(b[3].notes, std::vector<std::string>{"texture pattern is not in this file"});
        // 1 stands for class "dBrush", 2 for "dTips" and 3 for a class the reader doesn't know
        // that has "physics" set.
        QCOMPARE(b[4].simulatedTip, 1);
        QCOMPARE(b[4].diameter, 25);
        QCOMPARE(b[4].tipParameters, std::string("Dmtr=25;bristles=3"));
        QCOMPARE(b[4].notes,
                 std::vector<std::string>{"\"bristle tip\" - the bristles are simulated, which we don't "
                                          "support, but importing it will allow for that when we do "
                                          "support it"});
        QCOMPARE(b[5].simulatedTip, 2);
        QCOMPARE(b[5].notes,
                 std::vector<std::string>{"erodible tip - the tip wears down as you paint.  this isn't "
                                          "supported yet, but importing it will allow for that when we do "
                                          "support it"});
        QCOMPARE(b[6].simulatedTip, 3);
        QCOMPARE(b[6].notes,
                 std::vector<std::string>{"tip type 'oddTip' is simulated (i'm not sure what this tip is "
                                          "yet), this brush will import its settings for future updates "
                                          "which will enable it to be used"});
        // The same class as the brush before, but without "physics", so it isn't taken as
        // simulated and can't be used.
        QVERIFY(!b[7].tipUsable);
        QCOMPARE(b[7].note, std::string("unsupported tip type 'oddTip'"));
        QCOMPARE(b[8].note, std::string("this brush carries no stamp shape we can read"));
        QCOMPARE(b[9].note, std::string("this brush points at a bitmap that isn't in the file"));
        QVERIFY(b[10].dualOn && b[10].dualSampled);
        QCOMPARE(b[10].dualTipBitmap(), second);
        QCOMPARE(b[10].dualSpacing, 999.0f);
        QVERIFY(!b[11].dualOn);
        QCOMPARE(b[11].notes, std::vector<std::string>{
                                  "dual brush second tip bitmap missing from file - dual brush dropped"});
        QCOMPARE(b[12].diameter, 0); // NaN counts as absent
        QCOMPARE(b[12].descriptorDiameter, 0);
        QCOMPARE(b[12].dualDiameter, INT32_MAX);
        QCOMPARE(b[12].notes,
                 std::vector<std::string>{
                     "dual brush second tip is a soft round - its falloff is close but not exact"});
        // No name in the descriptor, so the file name and the position from 1 are used: index 13
        // gives 14.
        QCOMPARE(b[13].name, std::string("Tied 14"));
    }

    void untiedSet() {
        // Neither "x" nor "y" matches the only bitmap, "z". The descriptor is then set aside as a
        // whole and brushes are made from the bitmaps, one here, and not from its two entries.
        const Bytes desc = descData(brushList(
            {tipEntry(u"A", {text("sampledData", u"x")}), tipEntry(u"B", {text("sampledData", u"y")})}));
        const AbrBrushSet set =
            read(sectioned(6, 2, {sampBrush(2, "z", 2, 2, 8, grey(2, 2), false)}, {}, desc), "U.abr");
        QCOMPARE(set.notes,
                 std::vector<std::string>{"read a descriptor but couldn't tie its brushes to the bitmaps - "
                                          "using generated names + default dynamics."});
        QCOMPARE(set.brushes.size(), size_t(1));
        QCOMPARE(set.brushes[0].name, std::string("U 1"));
        QVERIFY(!set.brushes[0].fromDescriptor);
    }

    // Records whose length points back into themselves must not make one brush per four bytes.
    void zeroLengthBrushes() {
        Bytes samp;
        // 4000 zero bytes can be read as 1000 records of length 0, four bytes each. The list has
        // to end at the first record that doesn't move the cursor on, which leaves one unusable
        // brush.
        zeros(samp, 4000);
        const AbrBrushSet set = read(cat({header(6, 2), block("samp", samp)}));
        QVERIFY(set.ok);
        QCOMPARE(set.brushes.size(), size_t(1));
        QVERIFY(!set.brushes[0].tipUsable);

        // The count claims 1000 brushes and the records are empty. The zeros added after them give
        // the reader data to run into, so the end of the file is not what stops it.
        Bytes old = oldHeader(1, 1000);
        for (int i = 0; i < 1000; ++i)
            put(old, oldRecord(1, {}));
        const Bytes body = Bytes(2000, 0);
        put(old, body);
        const AbrBrushSet oldSet = read(old);
        QCOMPARE(oldSet.brushes.size(), size_t(1));
    }

    // A whole set cut at every length reads what is there and never crashes.
    void cutEverywhere() {
        // A small set with bitmap, pattern and descriptor sections, so the cuts fall into each of
        // them and into the lengths between them.
        const Bytes desc = descData(brushList({tipEntry(u"Ä", {doub("Dmtr", 12), text("sampledData", u"a")}),
                                               tipEntry(u"B", {doub("Dmtr", 3)}, {}, "computedBrush")}));
        const Bytes full =
            sectioned(6, 2, {sampBrush(2, "a", 3, 3, 8, grey(3, 3), true)},
                      pattern("p", u"P", 3, 2, 2, {grey(2, 2), grey(2, 2), grey(2, 2)}, true), desc);
        const AbrBrushSet whole = read(full);
        QCOMPARE(whole.brushes.size(), size_t(2));
        for (size_t n = 0; n < full.size(); ++n) {
            // A copy of exactly n bytes, so a read past the end leaves the buffer and a memory
            // checker can report it.
            const Bytes cut(full.begin(), full.begin() + std::ptrdiff_t(n));
            const AbrBrushSet set = AbrReader::readBytes(cut.data(), cut.size(), "cut.abr");
            QVERIFY(set.brushes.size() <= 2);
            for (const AbrBrush& b : set.brushes) {
                // What a cut leaves behind must still be consistent: a brush is usable or says why
                // not, and a bitmap that exists has the size its width and height promise.
                QVERIFY(b.tipUsable || !b.note.empty());
                if (b.tipData)
                    QCOMPARE(b.tipBitmap().size(), size_t(b.width) * size_t(b.height));
            }
        }
        const Bytes old = cat({oldHeader(2, 2),
                               oldSampled(2, 25, 4, 3, 16, wide(std::vector<uint16_t>(12, 9)), true, u"名前"),
                               oldComputed(1, 2, 3, 4, 5)});
        for (size_t n = 0; n < old.size(); ++n) {
            const AbrBrushSet set = AbrReader::readBytes(old.data(), n, "cut.abr");
            QVERIFY(set.brushes.size() <= 2);
        }
    }
};

QTEST_MAIN(TestAbrReader)
#include "test_abr_reader.moc"
