/*
 * Exercises SelectionStore from two sides. Blocks written by the store's own serialise are read
 * back whole, cut short or damaged, while blocks assembled by hand carry values such as a zero
 * width or a lying length prefix. What deserialise keeps is then checked through the entries,
 * maskBytes and loadInto. The remaining tests edit a store directly and combine its entries into a
 * target selection under each mode, with and without a canvas shape clip. Random data comes from
 * fixed seeds, so a failure repeats exactly.
 */
#include "document/selection/selection_shape_clip.h"
#include "document/selection/selection_store.h"

#include <QtEndian>
#include <QtTest>

#include <random>

using namespace vesk;

// Needed for SelectionMode to travel through a QVariant in addColumn and QFETCH. The macro must
// stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(vesk::SelectionMode)

namespace {

// Builds blocks field by field, so tests can write what the store itself never would.
struct BlockWriter {
    QByteArray bytes;
    // Appends the bytes with no length in front, so a caller that needs a length writes it first
    // with u32.
    BlockWriter& raw(const QByteArray& b) {
        bytes.append(b);
        return *this;
    }
    // Goes through qToLittleEndian so that the block has the same bytes on a host of either byte
    // order.
    BlockWriter& u32(uint32_t v) {
        char b[4];
        qToLittleEndian<uint32_t>(v, b);
        bytes.append(b, 4);
        return *this;
    }
    // Twelve bytes: four of magic, then version and count. The count is not tied to the number of
    // entry calls that follow, which lets a test claim two entries and write one.
    BlockWriter& header(uint32_t count, uint32_t version = 1) { return raw("VSST").u32(version).u32(count); }
    // Lengths of the name and mask are taken from the arrays, but the thumbnail's length t is
    // passed separately from its bytes and must match them for the fields after it to line up. An
    // entry with the name "x" and no thumbnail takes 29 bytes plus its mask: seven 4-byte numbers
    // and one character.
    BlockWriter& entry(const QByteArray& name, int32_t w, int32_t h, int32_t tw, int32_t th, uint32_t t,
                       const QByteArray& thumb, const QByteArray& mask) {
        u32(uint32_t(name.size())).raw(name).u32(uint32_t(w)).u32(uint32_t(h));
        u32(uint32_t(tw)).u32(uint32_t(th)).u32(t).raw(thumb);
        return u32(uint32_t(mask.size())).raw(mask);
    }
};

// The same seed gives the same mask on every platform, as the mt19937 sequence is fixed by the
// standard and only the low byte of each number is kept.
Selection patterned(int w, int h, uint32_t seed) {
    Selection s(w, h);
    std::mt19937 rng(seed);
    for (auto& b : s.mutableMask())
        b = uint8_t(rng());
    s.markChanged();
    return s;
}

// qCompress puts the unpacked length in four big-endian bytes before the zlib stream. The tests of
// masks that do not expand rely on that prefix.
QByteArray packedMask(const std::vector<uint8_t>& bytes) {
    return qCompress(bytes.data(), qsizetype(bytes.size()), 1);
}

// With value 0 the result counts as nothing selected and a store refuses it, so tests that need an
// almost empty entry set one pixel afterwards.
Selection uniform(int w, int h, uint8_t value) {
    Selection s(w, h);
    std::fill(s.mutableMask().begin(), s.mutableMask().end(), value);
    s.markChanged();
    return s;
}

// Damaged streams make qUncompress warn; those warnings are the expected outcome here.
class QuietUncompress {
public:
    // Only one of these may be alive at a time: the saved handler is static, and a nested object
    // would save this class's own handler there and make it forward to itself without end.
    QuietUncompress() { previous_ = qInstallMessageHandler(&QuietUncompress::handler); }
    ~QuietUncompress() { qInstallMessageHandler(previous_); }

private:
    // Drops only messages that begin with qUncompress. The rest go on to the handler that was
    // installed before, so the test log keeps its other output.
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message.startsWith(QLatin1String("qUncompress")))
            return;
        previous_(type, context, message);
    }
    // Static because a Qt message handler is a plain function pointer and has no object to read it
    // from.
    static inline QtMessageHandler previous_ = nullptr;
};

} // namespace

// QTest runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot of the same name, which then runs once per row. Every test builds its own stores, so
// their order does not matter.
class TestSelectionStore : public QObject {
    Q_OBJECT

private slots:
    void emptyStoreIsTwelveBytes() {
        SelectionStore store;
        const QByteArray block = store.serialise();
        QCOMPARE(block, BlockWriter().header(0).bytes);
        QCOMPARE(block.size(), 12);
        // Reading a block counts as a change even when the store is empty before and after, so the
        // revision must still move.
        const uint64_t rev = store.revision();
        store.deserialise(block);
        QCOMPARE(store.size(), size_t(0));
        QVERIFY(store.revision() > rev);
    }

    // A selection of no size and one whose mask is all zero are both turned down with -1, and a
    // refused add leaves the revision where it was.
    void addRefusesNothingSelected() {
        SelectionStore store;
        QCOMPARE(store.add("a", Selection(0, 0)), -1);
        QCOMPARE(store.add("a", Selection(10, 10)), -1);
        QCOMPARE(store.revision(), uint64_t(0));
        QCOMPARE(store.overwrite(0, uniform(4, 4, 9)), false);
    }

    // Thumbnails fit the longer side to 48: 400 x 200 becomes 48 x 24. For 3 x 900 the width would
    // be 3 * 48 / 900 = 0.16, which is held at 1.
    void editingAdvancesRevision() {
        SelectionStore store;
        QCOMPARE(store.add("first", uniform(400, 200, 255)), 0);
        QCOMPARE(store.entries()[0].thumbnail.size(), QSize(48, 24));
        QCOMPARE(store.entries()[0].thumbnail.format(), QImage::Format_Grayscale8);
        QCOMPARE(store.add("second", uniform(3, 900, 7)), 1);
        QCOMPARE(store.entries()[1].thumbnail.size(), QSize(1, 48)); // no side collapses to 0
        uint64_t rev = store.revision();
        // Overwriting replaces the mask and size but keeps the entry's name.
        QVERIFY(store.overwrite(0, uniform(10, 10, 3)));
        QVERIFY(store.revision() > rev);
        QCOMPARE(store.entries()[0].name, QByteArray("first"));
        QCOMPARE(store.entries()[0].width, 10);
        // Two separate refusals: a selection with nothing in it, and index 2 in a store of two
        // entries.
        QVERIFY(!store.overwrite(0, Selection(10, 10)));
        QVERIFY(!store.overwrite(2, uniform(10, 10, 3)));
        rev = store.revision();
        QVERIFY(store.rename(1, "renamed"));
        QVERIFY(store.revision() > rev);
        QCOMPARE(store.entries()[1].name, QByteArray("renamed"));
        // Removing entry 0 moves the later entry down, so the former index 1 is read at index 0
        // below.
        QVERIFY(store.remove(0));
        QVERIFY(!store.remove(5));
        QCOMPARE(store.size(), size_t(1));
        QCOMPARE(store.entries()[0].name, QByteArray("renamed"));
    }

    void nextAutoNameTakesTheFirstFreeNumber_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty store") << QStringList() << QStringLiteral("Selection 1");
        QTest::newRow("gap is reused")
            << QStringList{"Selection 1", "Selection 3"} << QStringLiteral("Selection 2");
        QTest::newRow("past the run")
            << QStringList{"Selection 2", "Selection 1"} << QStringLiteral("Selection 3");
        QTest::newRow("whole name only")
            << QStringList{"Selection 1x", " Selection 1"} << QStringLiteral("Selection 1");
        QTest::newRow("trailing space is another name")
            << QStringList{"Selection 1 "} << QStringLiteral("Selection 1");
        QTest::newRow("bytes, not digits read as a number")
            << QStringList{"Selection 01", "Selection 1"} << QStringLiteral("Selection 2");
        QTest::newRow("case counts") << QStringList{"selection 1"} << QStringLiteral("Selection 1");
    }

    // Names are compared as whole byte strings. With "Selection 1" and "Selection 3" present the
    // first number not taken is 2, whatever order the entries are in.
    void nextAutoNameTakesTheFirstFreeNumber() {
        QFETCH(QStringList, names);
        QFETCH(QString, expected);
        SelectionStore store;
        for (const QString& name : names)
            QVERIFY(store.add(name.toUtf8(), uniform(4, 4, 200)) >= 0);
        QCOMPARE(store.nextAutoName(), expected);
    }

    // Masks must come back with the same compressed bytes, not just the same pixels, and
    // serialising the copy must give the identical block. The first name holds multi-byte UTF-8,
    // so its length has to be counted in bytes.
    void roundTrip() {
        SelectionStore store;
        const Selection a = patterned(37, 23, 1);
        const Selection b = patterned(5, 60, 2);
        store.add(QString::fromUtf8("Hair \u00e9 \u2728").toUtf8(), a);
        store.add("b", b);
        const QByteArray block = store.serialise();

        SelectionStore back;
        back.deserialise(block);
        QCOMPARE(back.size(), size_t(2));
        for (size_t i = 0; i < 2; ++i) {
            const StoredSelection& x = store.entries()[i];
            const StoredSelection& y = back.entries()[i];
            QCOMPARE(y.name, x.name);
            QCOMPARE(y.width, x.width);
            QCOMPARE(y.height, x.height);
            QCOMPARE(y.compressedMask, x.compressedMask);
            QCOMPARE(y.thumbnail, x.thumbnail);
        }
        QVERIFY(SelectionStore::maskBytes(back.entries()[0], 37, 23) == a.mask());
        QVERIFY(SelectionStore::maskBytes(back.entries()[1], 5, 60) == b.mask());
        QCOMPARE(back.serialise(), block);
    }

    void badHeadersReadEmpty_data() {
        QTest::addColumn<QByteArray>("block");
        // A well-formed 2 x 2 entry, so that it is the header that makes a row fail and not what
        // follows it.
        const QByteArray okEntry =
            BlockWriter().entry("x", 2, 2, 0, 0, 0, {}, packedMask({1, 2, 3, 4})).bytes;
        QTest::newRow("version 2") << BlockWriter().header(1, 2).raw(okEntry).bytes;
        QTest::newRow("count 100001") << BlockWriter().header(100001).raw(okEntry).bytes;
        QTest::newRow("eleven bytes") << BlockWriter().header(0).bytes.left(11);
        QTest::newRow("magic") << BlockWriter().raw("VSSX").u32(1).u32(1).raw(okEntry).bytes;
        // One good entry is present, yet the result must be empty: a block that runs out early is
        // dropped whole, not kept up to the break.
        QTest::newRow("count past entries") << BlockWriter().header(2).raw(okEntry).bytes;
        QTest::newRow("empty") << QByteArray();
    }
    void badHeadersReadEmpty() {
        QFETCH(QByteArray, block);
        SelectionStore store;
        // Starting with an entry shows that a rejected block also clears what the store held
        // before.
        store.add("kept?", uniform(3, 3, 1));
        store.deserialise(block);
        QCOMPARE(store.size(), size_t(0));
    }

    void truncationAtEveryOffset() {
        SelectionStore store;
        store.add("one", patterned(20, 10, 3));
        store.add("", patterned(7, 7, 4));
        store.add("three", patterned(64, 3, 5));
        const QByteArray block = store.serialise();
        // Covers every proper prefix, from no bytes up to all but the last one. The cuts between
        // two entries matter too, as there the count is the only sign that something is gone.
        for (qsizetype cut = 0; cut < block.size(); ++cut) {
            SelectionStore back;
            back.add("old", uniform(2, 2, 1));
            back.deserialise(block.left(cut));
            if (back.size() != 0)
                QFAIL(qPrintable(QString("cut at %1 kept %2 entries").arg(cut).arg(back.size())));
        }
        // The uncut block must still give three entries, otherwise the loop above would pass on a
        // reader that rejects everything.
        SelectionStore whole;
        whole.deserialise(block);
        QCOMPARE(whole.size(), size_t(3));
    }

    // Each round overwrites one to four random bytes with random values. Surviving entries are
    // also loaded, because a damaged mask can pass deserialise and is only expanded later. The
    // target has the size of the first entry, so the second takes the rescaling path.
    void damagedBytesNeverCrash() {
        SelectionStore store;
        store.add("one", patterned(20, 10, 3));
        store.add("two", patterned(9, 31, 4));
        const QByteArray block = store.serialise();
        QuietUncompress quiet;
        std::mt19937 rng(99);
        for (int round = 0; round < 2000; ++round) {
            QByteArray bad = block;
            const int flips = 1 + int(rng() % 4);
            for (int f = 0; f < flips; ++f)
                bad[qsizetype(rng() % uint32_t(bad.size()))] = char(rng());
            SelectionStore back;
            back.deserialise(bad);
            Selection target(20, 10);
            for (size_t i = 0; i < back.size(); ++i)
                back.loadInto(int32_t(i), target, SelectionMode::Add); // may fail, never crash
        }
    }

    // A bad entry here costs only itself: the one of zero width is skipped and the reader goes on
    // to the next. Unusable thumbnails, 4097 wide or with 3 bytes for 2 x 2 pixels, become null
    // images while their entries stay.
    void entriesOddButReadable() {
        const QByteArray mask = packedMask({10, 20, 30, 40, 50, 60});
        const QByteArray block = BlockWriter()
                                     .header(4)
                                     .entry("", 3, 2, 0, 0, 0, {}, mask)
                                     .entry("zero width", 0, 2, 0, 0, 0, {}, mask)
                                     .entry("wide thumb", 3, 2, 4097, 1, 4097, QByteArray(4097, 'a'), mask)
                                     .entry("short thumb", 3, 2, 2, 2, 3, QByteArray(3, 'b'), mask)
                                     .bytes;
        SelectionStore store;
        store.deserialise(block);
        QCOMPARE(store.size(), size_t(3));
        QCOMPARE(store.entries()[0].name, QByteArray("Selection"));
        QCOMPARE(store.entries()[1].name, QByteArray("wide thumb"));
        QVERIFY(store.entries()[1].thumbnail.isNull());
        QVERIFY(store.entries()[2].thumbnail.isNull());
        Selection target(3, 2);
        // Index 2 is "short thumb", since the skipped entry takes no place. Its mask must load
        // even though its thumbnail was dropped.
        QVERIFY(store.loadInto(2, target, SelectionMode::Replace));
        QCOMPARE(target.mask(), (std::vector<uint8_t>{10, 20, 30, 40, 50, 60}));
    }

    void masksThatDoNotExpand_data() {
        QTest::addColumn<QByteArray>("mask");
        QByteArray lying = packedMask({1, 2, 3, 4, 5, 6});
        lying[0] = char(0x7f); // a prefix of about 2 GiB for a stream of a few bytes
        QByteArray damaged = packedMask(std::vector<uint8_t>(6, 9));
        // The last four bytes of a zlib stream are its checksum, so this change leaves the packed
        // data alone and makes the check at the end fail.
        damaged[damaged.size() - 2] = char(damaged[damaged.size() - 2] ^ 0x55);
        QTest::newRow("prefix lies") << lying;
        QTest::newRow("damaged stream") << damaged;
        // A sound stream, but it expands to 3 bytes where a 3 x 2 mask needs 6.
        QTest::newRow("other size") << packedMask({1, 2, 3});
        // Two bytes are fewer than the four of the length prefix.
        QTest::newRow("no prefix") << QByteArray("ab");
        QTest::newRow("nothing") << QByteArray();
    }
    void masksThatDoNotExpand() {
        QFETCH(QByteArray, mask);
        QuietUncompress quiet;
        SelectionStore store;
        store.deserialise(BlockWriter().header(1).entry("m", 3, 2, 0, 0, 0, {}, mask).bytes);
        QCOMPARE(store.size(), size_t(1)); // kept: it simply cannot be loaded
        QVERIFY(SelectionStore::maskBytes(store.entries()[0], 3, 2).empty());
        // The target starts at a known value so that the checks below can show a failed load
        // changes neither its pixels nor its revision.
        Selection target = uniform(3, 2, 77);
        const uint64_t rev = target.revision();
        QVERIFY(!store.loadInto(0, target, SelectionMode::Replace));
        QCOMPARE(target.revision(), rev);
        QCOMPARE(target.at(0, 0), uint8_t(77));
    }

    void loadIntoModes_data() {
        QTest::addColumn<SelectionMode>("mode");
        QTest::addColumn<int>("d");
        QTest::addColumn<int>("s");
        QTest::addColumn<int>("want");
        QTest::newRow("replace") << SelectionMode::Replace << 200 << 50 << 50;
        QTest::newRow("add keeps larger") << SelectionMode::Add << 200 << 50 << 200;
        QTest::newRow("add raises") << SelectionMode::Add << 20 << 50 << 50;
        QTest::newRow("subtract 255 clears") << SelectionMode::Subtract << 200 << 255 << 0;
        // Subtracting keeps (255 - s) / 255 of the target, and the 127 rounds to nearest: 155 *
        // 200 + 127 = 31127, divided by 255 gives 122. The intersect row below scales by s itself:
        // 20127 / 255 gives 78.
        QTest::newRow("subtract scales") << SelectionMode::Subtract << 200 << 100 << (155 * 200 + 127) / 255;
        QTest::newRow("intersect 255 keeps") << SelectionMode::Intersect << 200 << 255 << 200;
        QTest::newRow("intersect scales")
            << SelectionMode::Intersect << 200 << 100 << (100 * 200 + 127) / 255;
        QTest::newRow("intersect 0") << SelectionMode::Intersect << 200 << 0 << 0;
    }
    // Here d fills the target and s the stored entry. The revision must advance on every
    // successful load, even for the intersect with 255 that alters no pixel.
    void loadIntoModes() {
        QFETCH(SelectionMode, mode);
        QFETCH(int, d);
        QFETCH(int, s);
        QFETCH(int, want);
        SelectionStore store;
        Selection stored = uniform(6, 4, uint8_t(s));
        stored.mutableMask()[0] = 255; // something is selected even when s is 0
        QCOMPARE(store.add("s", stored), 0);
        Selection target = uniform(6, 4, uint8_t(d));
        const uint64_t rev = target.revision();
        QVERIFY(store.loadInto(0, target, mode));
        QVERIFY(target.revision() > rev);
        // Reads a pixel away from index 0, which was forced to 255 and does not hold s.
        QCOMPARE(int(target.at(3, 2)), want);
        QVERIFY(!store.loadInto(1, target, mode));
        // A target without pixels is refused, even though the entry itself is good.
        Selection none(0, 0);
        QVERIFY(!store.loadInto(0, none, mode));
    }

    // At equal size the mask must arrive byte for byte, without passing through any smoothing. At
    // another size it must match scaleCoverage exactly. The last target shrinks one axis while
    // stretching the other, and there only the size of the mask is checked.
    void loadRescales() {
        const Selection small = patterned(100, 80, 8);
        SelectionStore store;
        store.add("s", small);
        Selection same(100, 80);
        QVERIFY(store.loadInto(0, same, SelectionMode::Replace));
        QVERIFY(same.mask() == small.mask());
        Selection big(200, 160);
        QVERIFY(store.loadInto(0, big, SelectionMode::Replace));
        QVERIFY(big.mask() == scaleCoverage(small.mask(), 100, 80, 200, 160, true));
        Selection uneven(13, 300);
        QVERIFY(store.loadInto(0, uneven, SelectionMode::Replace));
        QCOMPARE(uneven.mask().size(), size_t(13 * 300));
    }

    void roundCanvasClipsOnceAfterCombining() {
        const int w = 30, h = 20;
        SelectionStore store;
        store.add("full", uniform(w, h, 255));
        Selection none = uniform(w, h, 0);
        // One barely selected pixel lets add accept the entry. It sits in the corner, outside the
        // ellipse, so adding it to the round target has no effect.
        none.mutableMask()[0] = 1;
        store.add("nothing", none);

        Selection target(w, h);
        target.setShapeClip(selectionclip::forCanvas(w, h, CanvasShape::Round));
        QVERIFY(store.loadInto(0, target, SelectionMode::Replace));
        QCOMPARE(target.mask(), target.shapeClip()); // clipped to the canvas ellipse
        QCOMPARE(target.at(0, 0), uint8_t(0));
        // Adding again, subtracting or intersecting with what leaves the mask as it is must not
        // wear the soft edge down.
        const std::vector<uint8_t> edge = target.mask();
        // Clipping the stored mask first and the result again would scale the edge twice: a
        // coverage of 128 would fall to (128 * 128 + 127) / 255 = 64.
        QVERIFY(store.loadInto(0, target, SelectionMode::Add));
        QVERIFY(store.loadInto(0, target, SelectionMode::Intersect));
        QVERIFY(store.loadInto(1, target, SelectionMode::Add));
        QVERIFY(store.loadInto(1, target, SelectionMode::Subtract));
        QCOMPARE(target.mask(), edge);
    }
};

// Runs with a QCoreApplication, which is enough because QImage needs no GUI application. The moc
// file is included below since the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSelectionStore)
#include "test_selection_store.moc"
