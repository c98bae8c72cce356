// The ".lassoset" preset file and the lasso preset library, on real files.
#include "brush/brush_preset.h"
#include "core/durable_save_file.h"
#include "library/lasso_library.h"
#include "library/lasso_set_file.h"
#include "support/file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstring>

using namespace vesk;

namespace {

// Builds ".lassoset" bytes by hand, for the cases the writer never makes.
struct FileBuilder {
    // Holds encoded entries only. bytes() puts the header in front, because the header states the
    // table's length and entry count.
    QByteArray table;
    uint32_t count = 0;
    // Appends an entry's prefix: a two-byte little-endian key length, the key without its
    // terminator, then a type byte. "fill" as type 0 gives 04 00, the four letters, 00. The value
    // has to follow directly, so f(), i(), b() and s() append it right after this call.
    void key(const char* k, uint8_t type) {
        const uint16_t n = uint16_t(std::strlen(k));
        char b[2];
        qToLittleEndian(n, b);
        table.append(b, 2);
        table.append(k, n);
        table.append(char(type));
        ++count;
    }
    // Takes the target array as a parameter, so the same helper serves the table, the header in
    // bytes() and headers that a test writes itself.
    void u32(QByteArray& to, uint32_t v) {
        char b[4];
        qToLittleEndian(v, b);
        to.append(b, 4);
    }
    // The float is stored by its bit pattern, not converted to an integer: 1.0f becomes 00 00 80
    // 3F.
    void f(const char* k, float v) {
        key(k, 0);
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(table, bits);
    }
    // A negative value keeps its two's complement bits, so -1 is stored as FF FF FF FF.
    void i(const char* k, int32_t v) {
        key(k, 1);
        u32(table, uint32_t(v));
    }
    void b(const char* k, bool v) {
        key(k, 2);
        table.append(char(v ? 1 : 0));
    }
    // extraLength is added to the stated length but never to the bytes: "cut" with 1 announces
    // four bytes and supplies three.
    void s(const char* k, const QByteArray& v, int extraLength = 0) {
        key(k, 3);
        u32(table, uint32_t(v.size() + extraLength));
        table.append(v);
    }
    // Lays out a 16-byte header (magic, version, entry count, table size), the table, then the
    // preview's width, height and pixels. With no entries and the default arguments that is 24
    // bytes. A pixelBytes of 0 or more is used as given, so the pixel data can disagree with the
    // stated sides.
    QByteArray bytes(int32_t w = 0, int32_t h = 0, int pixelBytes = -1, uint32_t version = 1) {
        QByteArray out("LSAP");
        u32(out, version);
        u32(out, count);
        u32(out, uint32_t(table.size()));
        out.append(table);
        u32(out, uint32_t(w));
        u32(out, uint32_t(h));
        // A negative pixelBytes means "as many as the sides need" at four bytes a pixel. Sides of
        // zero or less get none, which keeps the count from going negative.
        if (pixelBytes < 0)
            pixelBytes = w > 0 && h > 0 ? w * h * 4 : 0;
        out.append(QByteArray(pixelBytes, char(7)));
        return out;
    }
};

// A short write counts as failure. The file is closed when f goes out of scope, so callers can
// read the path straight afterwards.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A missing file and an empty one both give an empty array, so a comparison with expected content
// fails in either case.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every settings field moved away from its default, each kind its own way.
void away(bool& v, const char*) {
    v = !v;
}
// Building the value from the key gives each text field its own content, so two fields swapped on
// the way through the file would be noticed.
void away(std::string& v, const char* key) {
    v = std::string("id-") + key;
}
// Adding 3 wraps at 256 (254 becomes 1) but never returns the same value.
void away(uint8_t& v, const char*) {
    v = uint8_t(v + 3);
}
void away(float& v, const char*) {
    // The offset moves a default of 0 as well, to 0.125, which scaling alone would leave in place;
    // 1.0 becomes 1.625.
    v = v * 1.5f + 0.125f;
}

// Fills the preset's texts, colours, preview and settings with values a reader could not produce
// by falling back to defaults. The alphas of 0.3 and 0.2 matter to roundTrip(), which expects both
// back as 1.0.
LassoPaintPreset richPreset() {
    LassoPaintPreset p;
    p.name = "Wet Moss";
    p.uuid = "0123456789abcdef0123456789abcdef";
    p.groupId = "g1";
    p.captureColours = true;
    p.foreground = Colour{0.25f, 0.5f, 0.75f, 0.3f};
    p.background = Colour{0.9f, 0.8f, 0.7f, 0.2f};
    p.previewVersion = 9;
    p.previewWidth = 4;
    p.previewHeight = 3;
    // Four by three pixels at four bytes each make 48 bytes. The largest value is 47 * 5 = 235, so
    // nothing wraps and all the bytes differ.
    for (int k = 0; k < 48; ++k)
        p.previewPixels.push_back(uint8_t(k * 5));
    LassoPaintSettings& s = p.settings;
// The field list expands this once per settings field, and the field's type picks the away()
// overload. The overloads take non-const references, so a field of a new type fails to compile
// until it gets an overload of its own.
#define VESK_AWAY(type, name, def, key, kind) away(s.name, key);
    VESK_LASSO_PAINT_FIELDS(VESK_AWAY)
#undef VESK_AWAY
    s.carve = true;
    return p;
}

} // namespace

// The slots share no members: each one that needs files makes its own QTemporaryDir, so any slot
// can run alone. Qt Test pairs previews_data() with previews() by name and runs the latter once
// per row. The slots down to failedWriteKeepsOldFile() exercise the file format, the later ones
// the library built on it.
class TestLassoLibrary : public QObject {
    Q_OBJECT
private slots:
    void roundTrip();
    void emptyUuidReadsAsStem();
    void emptyTableGivesDefaults();
    void mistypedAndRepeatedKeys();
    void unknownTypeEndsTable();
    void valuePastTableFails();
    void previews_data();
    void previews();
    void hugeTableRefusedBeforeAllocating();
    void cutAtEveryOffset();
    void failedWriteKeepsOldFile();

    void loadTakesStemAsUuid();
    void orderFile();
    void favouritesFile();
    void groupsFile();
    void addPresetRules();
    void unsafeUuidsLandInsideFolder();
    void appendWithTakenUuidKeepsBoth();
    void appendTellsWhetherItWrote();
    void insertWritesNothing();
    void removeGroupRewritesItsPresets();
    void groupedWithoutGroups();
    void favouriteMoves();
};

// Checks the magic, version and entry count in the raw bytes before using the reader, since a
// mistake made alike in writer and reader would cancel out in a plain round trip.
void TestLassoLibrary::roundTrip() {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.lassoset");
    const LassoPaintPreset in = richPreset();
    QVERIFY(writeLassoSetFile(path, in));
    const QByteArray bytes = readBytes(path);
    QCOMPARE(bytes.left(4), QByteArray("LSAP"));
    QCOMPARE(qFromLittleEndian<uint32_t>(bytes.constData() + 4), 1u);
    // The count is pinned, so adding or removing a stored entry means changing this number.
    QCOMPARE(qFromLittleEndian<uint32_t>(bytes.constData() + 8), 56u);

    LassoPaintPreset out;
    QVERIFY(readLassoSetFile(path, out));
    // Settings are compared as a whole, which covers fields later added to the field list. carve
    // was switched on by richPreset() and has to come back off.
    LassoPaintSettings expected = in.settings;
    expected.carve = false; // never stored
    QVERIFY(out.settings == expected);
    QCOMPARE(out.name, in.name);
    QCOMPARE(out.uuid, in.uuid);
    QCOMPARE(out.groupId, in.groupId);
    QCOMPARE(out.captureColours, true);
    QCOMPARE(out.previewVersion, 9);
    QCOMPARE(out.foreground.g, 0.5f);
    // Written with alpha 0.3, read back opaque: only the colour channels survive the file.
    QCOMPARE(out.foreground.a, 1.0f);
    QCOMPARE(out.background.b, 0.7f);
    QCOMPARE(out.background.a, 1.0f);
    QCOMPARE(out.previewPixels, in.previewPixels);
    QCOMPARE(out.previewWidth, 4);
}

// An empty uuid in the file is replaced by the file name without its extension.
void TestLassoLibrary::emptyUuidReadsAsStem() {
    QTemporaryDir dir;
    LassoPaintPreset p = richPreset();
    p.uuid.clear();
    const QString path = dir.filePath("stem-7.lassoset");
    QVERIFY(writeLassoSetFile(path, p));
    LassoPaintPreset out;
    QVERIFY(readLassoSetFile(path, out));
    QCOMPARE(out.uuid, std::string("stem-7"));
}

void TestLassoLibrary::emptyTableGivesDefaults() {
    QTemporaryDir dir;
    const QString path = dir.filePath("plain.lassoset");
    QVERIFY(writeBytes(path, FileBuilder().bytes(0, 0, -1, 2))); // a version 2 reads like 1
    // Starting from a filled preset shows that reading replaces the target: any field the reader
    // left alone would still hold its old value here.
    LassoPaintPreset out = richPreset();
    QVERIFY(readLassoSetFile(path, out));
    QCOMPARE(out.name, std::string("Untitled"));
    QCOMPARE(out.uuid, std::string("plain"));
    QVERIFY(out.settings == LassoPaintSettings());
    QVERIFY(!out.hasPreview());
}

// What each entry should give: the float 1.9 under "fill" is truncated to 1, an integer 0 leaves
// fillShape true, the first of the two names wins, and 0x102 (258) under "blend" keeps its low
// byte, 2.
void TestLassoLibrary::mistypedAndRepeatedKeys() {
    FileBuilder b;
    b.i("opacity", 1);
    b.f("fill", 1.9f);
    b.i("fillShape", 0);
    b.s("name", "first");
    b.s("name", "second");
    b.i("blend", 0x102); // the low byte of an enumeration
    QTemporaryDir dir;
    const QString path = dir.filePath("x.lassoset");
    QVERIFY(writeBytes(path, b.bytes()));
    LassoPaintPreset out;
    QVERIFY(readLassoSetFile(path, out));
    QCOMPARE(out.settings.opacity, 1.0f);
    QCOMPARE(out.settings.fill, uint8_t(1));
    QCOMPARE(out.settings.fillShape, true);
    QCOMPARE(out.name, std::string("first"));
    QCOMPARE(out.settings.blend, uint8_t(2));
}

void TestLassoLibrary::unknownTypeEndsTable() {
    FileBuilder b;
    // Unknown keys of a known type have a known length, so the reader can step over all nine and
    // still reach strokeWidth.
    for (int k = 0; k < 9; ++k)
        b.f(("unused" + std::to_string(k)).c_str(), 1.0f);
    b.f("strokeWidth", 3.0f);
    // Type 7 says nothing about how long its value is, so the next entry cannot be located.
    // Reading stops here without failing: strokeWidth from before it counts, and the opacity after
    // it stays at the default.
    b.key("whatever", 7);
    b.f("opacity", 0.25f);
    QTemporaryDir dir;
    const QString path = dir.filePath("x.lassoset");
    QVERIFY(writeBytes(path, b.bytes()));
    LassoPaintPreset out;
    QVERIFY(readLassoSetFile(path, out));
    QCOMPARE(out.settings.strokeWidth, 3.0f);
    QCOMPARE(out.settings.opacity, 1.0f);
}

// The name claims four bytes with three left in the table. The file itself goes on with the
// preview's sides, so the limit has to be the table's end, not the file's. The refused read leaves
// the target as it was, name and preview included.
void TestLassoLibrary::valuePastTableFails() {
    FileBuilder b;
    b.s("name", "cut", 1); // one byte more than the table holds
    QTemporaryDir dir;
    const QString path = dir.filePath("x.lassoset");
    QVERIFY(writeBytes(path, b.bytes()));
    LassoPaintPreset out = richPreset();
    QVERIFY(!readLassoSetFile(path, out));
    QCOMPARE(out.name, std::string("Wet Moss"));
    QVERIFY(out.hasPreview());
}

void TestLassoLibrary::previews_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("pixelBytes");
    QTest::addColumn<bool>("kept");
    // 4096 is the largest side accepted. The -1 lets bytes() supply the full 4096 * 4096 * 4 =
    // 67,108,864 bytes.
    QTest::newRow("4096 x 4096") << 4096 << 4096 << -1 << true;
    // One side over the limit is enough to drop the preview, although this one needs only 16,388
    // bytes.
    QTest::newRow("4097 x 1") << 4097 << 1 << -1 << false;
    QTest::newRow("0 x 10") << 0 << 10 << 40 << false;
    QTest::newRow("-1 x 10") << -1 << 10 << 40 << false;
    // An 8 x 8 preview needs 256 bytes, so this is one short.
    QTest::newRow("short pixels") << 8 << 8 << 255 << false;
}

// An unusable preview is dropped, sides and pixels together, but does not fail the read.
void TestLassoLibrary::previews() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, pixelBytes);
    QFETCH(bool, kept);
    FileBuilder b;
    b.f("opacity", 0.5f);
    QTemporaryDir dir;
    const QString path = dir.filePath("x.lassoset");
    QVERIFY(writeBytes(path, b.bytes(width, height, pixelBytes)));
    LassoPaintPreset out;
    QVERIFY(readLassoSetFile(path, out));
    QCOMPARE(out.hasPreview(), kept);
    QCOMPARE(out.settings.opacity, 0.5f); // the rest of the file still applies
    if (!kept)
        QVERIFY(out.previewPixels.empty() && out.previewWidth == 0);
}

// A 16-byte header announcing a table of 4 GiB is refused from the bytes that are there, before
// anything is sized from the count.
void TestLassoLibrary::hugeTableRefusedBeforeAllocating() {
    FileBuilder b;
    QByteArray bytes("LSAP");
    b.u32(bytes, 1);
    b.u32(bytes, 3);
    // Adding the 16 header bytes to this size in 32 bits would wrap to exactly 0, so a bounds
    // check has to be done in a wider type or by subtraction.
    b.u32(bytes, 0xFFFFFFF0u);
    QCOMPARE(bytes.size(), 16);
    LassoPaintPreset out;
    QVERIFY(!readLassoSetBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), "s",
                               out));
    // A preview side of 4096 announced with nothing behind it allocates nothing either.
    FileBuilder p;
    // The empty table is complete, so the read succeeds; just the preview is dropped, because its
    // 64 MiB of pixels are absent from these 24 bytes.
    const QByteArray previewOnly = p.bytes(4096, 4096, 0);
    QVERIFY(readLassoSetBytes(reinterpret_cast<const uint8_t*>(previewOnly.constData()),
                              size_t(previewOnly.size()), "s", out));
    QVERIFY(!out.hasPreview());
}

void TestLassoLibrary::cutAtEveryOffset() {
    QTemporaryDir dir;
    const QString path = dir.filePath("whole.lassoset");
    QVERIFY(writeLassoSetFile(path, richPreset()));
    const QByteArray whole = readBytes(path);
    // The table's size is the header's last field, at offset 12, so this is the first offset after
    // the table.
    const qsizetype tableEnd = 16 + qFromLittleEndian<uint32_t>(whole.constData() + 12);
    // Stops one byte short of the whole file, so the preview is incomplete in every pass that gets
    // beyond the table.
    for (qsizetype n = 0; n < whole.size(); ++n) {
        LassoPaintPreset out;
        out.name = "untouched";
        const bool ok =
            readLassoSetBytes(reinterpret_cast<const uint8_t*>(whole.constData()), size_t(n), "s", out);
        // Cut inside the header or the table: refused, target untouched. Cut in the preview: read
        // whole, without the preview.
        if (n < tableEnd) {
            // The offset serves as the failure message; without it a failure would not say which
            // cut was accepted.
            QVERIFY2(!ok, qPrintable(QString::number(n)));
            QCOMPARE(out.name, std::string("untouched"));
        } else {
            QVERIFY(ok);
            QCOMPARE(out.name, std::string("Wet Moss"));
            QVERIFY(!out.hasPreview());
        }
    }
}

void TestLassoLibrary::failedWriteKeepsOldFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.lassoset");
    QVERIFY(writeLassoSetFile(path, LassoPaintPreset()));
    const QByteArray before = readBytes(path);
    // A file-size limit below the new file makes the write fail halfway.
    bool ok = true;
    // ok starts out true, so the check after this fails if the lambda never runs. The old file
    // holds a default preset and the new one a filled preset, so the two differ.
    QVERIFY(test::underFileSizeLimit(200, [&] { ok = writeLassoSetFile(path, richPreset()); }));
    QVERIFY(!ok);
    QCOMPARE(readBytes(path), before);
    // A single file means that the failed write left no temporary file beside the old one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

// Three files, one preset: "a1" loads under its file name rather than the stored "zz", "broken"
// has the right magic but only 8 of the 16 header bytes, and "upper" holds valid bytes but its
// upper-case extension is not picked up.
void TestLassoLibrary::loadTakesStemAsUuid() {
    QTemporaryDir dir;
    LassoPaintPreset p;
    p.uuid = "zz";
    QVERIFY(writeLassoSetFile(dir.filePath("a1.lassoset"), p));
    QVERIFY(writeBytes(dir.filePath("broken.lassoset"), "LSAPjunk"));
    QVERIFY(writeBytes(dir.filePath("upper.LASSOSET"), readBytes(dir.filePath("a1.lassoset"))));
    LassoLibrary lib(dir.path());
    lib.load();
    QCOMPARE(lib.presets.size(), size_t(1));
    QCOMPARE(lib.presets[0].uuid, std::string("a1"));
}

void TestLassoLibrary::orderFile() {
    QTemporaryDir dir;
    for (const char* id : {"a", "b", "c", "d"}) {
        LassoPaintPreset p;
        p.uuid = id;
        QVERIFY(writeLassoSetFile(dir.filePath(QString::fromLatin1(id) + ".lassoset"), p));
    }
    // The empty line, the unknown "zz" and the repeated "c" are passed over, and the carriage
    // return is not taken as part of the id. "b" and "d" are not listed and follow the listed
    // ones.
    QVERIFY(writeBytes(dir.filePath("order.txt"), "c\n\nzz\nc\r\na\n"));
    LassoLibrary lib(dir.path());
    lib.load();
    QStringList ids;
    for (const auto& p : lib.presets)
        ids << QString::fromStdString(p.uuid);
    QCOMPARE(ids, (QStringList{"c", "a", "b", "d"}));
}

void TestLassoLibrary::favouritesFile() {
    QTemporaryDir dir;
    LassoPaintPreset p;
    p.uuid = "keep";
    QVERIFY(writeLassoSetFile(dir.filePath("keep.lassoset"), p));
    // The id ends at the tab. The second "keep" and the id without a preset are dropped on load.
    // Saving writes the preset's current name, "Untitled", in place of the "Nice Name" found here.
    QVERIFY(writeBytes(dir.filePath("favourites.txt"), "keep\tNice Name\r\nkeep\r\ngone\tOld\r\n\r\n"));
    LassoLibrary lib(dir.path());
    lib.load();
    QCOMPARE(lib.favourites, std::vector<std::string>{"keep"});
    QVERIFY(lib.saveFavourites());
    QCOMPARE(readBytes(dir.filePath("favourites.txt")), QByteArray("keep\tUntitled\n"));
}

void TestLassoLibrary::groupsFile() {
    QTemporaryDir dir;
    // Only the first two tabs separate fields, so "My\tStuff" stays one name. A flag other than 1
    // reads as not collapsed and is saved as 0. "g3" has no name field and the last line no id, so
    // both are dropped.
    QVERIFY(writeBytes(dir.filePath("groups.txt"), "g1\t1\tMy\tStuff\r\ng2\tyes\tX\ng3\t1\n\tempty\tid\n"));
    LassoLibrary lib(dir.path());
    lib.load();
    QCOMPARE(lib.groups.size(), size_t(2));
    QCOMPARE(lib.groups[0].id, std::string("g1"));
    QVERIFY(lib.groups[0].collapsed);
    QCOMPARE(lib.groups[0].name, std::string("My\tStuff"));
    QCOMPARE(lib.groups[1].id, std::string("g2"));
    QVERIFY(!lib.groups[1].collapsed);
    QCOMPARE(lib.groups[1].name, std::string("X"));
    QVERIFY(lib.saveGroups());
    QCOMPARE(readBytes(dir.filePath("groups.txt")), QByteArray("g1\t1\tMy\tStuff\ng2\t0\tX\n"));
}

void TestLassoLibrary::addPresetRules() {
    QTemporaryDir dir;
    LassoLibrary lib(dir.path());
    lib.load();
    for (const char* id : {"p0", "p1", "p2"}) {
        LassoPaintPreset p;
        p.uuid = id;
        lib.appendPreset(p);
    }
    LassoPaintPreset existing;
    existing.uuid = "p1";
    existing.name = "changed";
    // A uuid already present gives back that preset's index. The requested position and the new
    // name are both ignored.
    QCOMPARE(lib.addPreset(existing, 0), 1);
    QCOMPARE(lib.presets[1].name, std::string("Untitled"));
    QCOMPARE(lib.presets.size(), size_t(3));

    LassoPaintPreset first;
    first.uuid = "front";
    // Positions outside the list are clamped: -5 to the front here, and 1000 below to 4, the end
    // of a list of four.
    QCOMPARE(lib.addPreset(first, -5), 0);
    LassoPaintPreset last;
    last.uuid = "back";
    last.groupId = "no-such-group";
    QCOMPARE(lib.addPreset(last, 1000), 4);
    // An unknown group id is cleared, not stored.
    QVERIFY(lib.presets[4].groupId.empty());
    LassoPaintPreset fresh;
    const int at = lib.addPreset(fresh, 2);
    QCOMPARE(lib.presets[size_t(at)].uuid.size(), size_t(32));
    QVERIFY(QFile::exists(lib.presetFilePath(lib.presets[size_t(at)].uuid)));
    // One line per preset: three appended, then front, back and the one given a new uuid.
    QCOMPARE(readBytes(dir.filePath("order.txt")).count('\n'), 6);
}

void TestLassoLibrary::unsafeUuidsLandInsideFolder() {
    QTemporaryDir root;
    // The folder lies two levels below root, so a file for "../../x" would land at root's own
    // x.lassoset, which the last check looks for.
    const QString folder = root.filePath("lib/presets");
    LassoLibrary lib(folder);
    lib.load();
    for (const std::string& bad :
         {std::string("../../x"), std::string("a/b"), std::string(".."), std::string(200, 'a')}) {
        LassoPaintPreset p;
        p.uuid = bad;
        const int at = lib.appendPreset(p);
        // This reference points into lib.presets, so it is used up before addPreset() below, which
        // can make the vector reallocate.
        const std::string& given = lib.presets[size_t(at)].uuid;
        QVERIFY(given != bad);
        QVERIFY(isValidPresetId(given));
        QVERIFY(QFile::exists(lib.presetFilePath(given)));
        LassoPaintPreset q;
        q.uuid = bad;
        const int added = lib.addPreset(q, 0);
        QVERIFY(isValidPresetId(lib.presets[size_t(added)].uuid));
    }
    // Nothing was written above the folder.
    QCOMPARE(QDir(root.path()).entryList(QDir::Files).size(), 0);
    QCOMPARE(QDir(root.filePath("lib")).entryList(QDir::Files).size(), 0);
    QVERIFY(!QFile::exists(root.filePath("x.lassoset")));
}

// Saving both presets under "same" would let B overwrite A's file. Reading the folder with a
// second library shows two files, with A still under the uuid both asked for.
void TestLassoLibrary::appendWithTakenUuidKeepsBoth() {
    QTemporaryDir dir;
    LassoLibrary lib(dir.path());
    lib.load();
    LassoPaintPreset a;
    a.uuid = "same";
    a.name = "A";
    LassoPaintPreset b = a;
    b.name = "B";
    lib.appendPreset(a);
    lib.appendPreset(b);
    LassoLibrary again(dir.path());
    again.load();
    QCOMPARE(again.presets.size(), size_t(2));
    QCOMPARE(again.presets[again.indexOfUuid("same")].name, std::string("A"));
}

// The preset stays in memory either way; only the answer tells whether it outlives the session.
void TestLassoLibrary::appendTellsWhetherItWrote() {
    QTemporaryDir dir;
    LassoLibrary lib(dir.path());
    lib.load();
    bool written = false;
    LassoPaintPreset p;
    p.uuid = "kept";
    QCOMPARE(lib.appendPreset(p, &written), 0);
    QVERIFY(written);

    // A regular file where the folder should be: nothing can be written under it.
    const QString blocked = dir.filePath("blocked");
    QFile block(blocked);
    QVERIFY(block.open(QIODevice::WriteOnly));
    block.close();
    LassoLibrary stuck(blocked);
    // written is still true from the first append, so this also shows that a failed write sets the
    // flag to false.
    QCOMPARE(stuck.appendPreset(p, &written), 0);
    QVERIFY(!written);
    QCOMPARE(stuck.presets.size(), size_t(1));
}

// Positions are clamped as in addPreset(): 99 appends and -3 goes to the front. The list grows
// from a, b to front, a, b, and position 2 then puts "middle" between a and b.
void TestLassoLibrary::insertWritesNothing() {
    QTemporaryDir dir;
    LassoLibrary lib(dir.path());
    for (const char* id : {"a", "b"}) {
        LassoPaintPreset p;
        p.uuid = id;
        lib.insertPreset(99, p);
    }
    LassoPaintPreset front;
    front.uuid = "front";
    lib.insertPreset(-3, front);
    LassoPaintPreset middle;
    middle.uuid = "middle";
    lib.insertPreset(2, middle);
    std::vector<std::string> order;
    for (const LassoPaintPreset& p : lib.presets)
        order.push_back(p.uuid);
    QCOMPARE(order, (std::vector<std::string>{"front", "a", "middle", "b"}));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 0);
}

void TestLassoLibrary::removeGroupRewritesItsPresets() {
    QTemporaryDir dir;
    LassoLibrary lib(dir.path());
    lib.load();
    // An empty name is replaced by "Group".
    const std::string g = lib.createFolder("");
    QCOMPARE(lib.groups[0].name, std::string("Group"));
    for (const char* id : {"in1", "out", "in2"}) {
        LassoPaintPreset p;
        p.uuid = id;
        lib.appendPreset(p);
    }
    lib.setPresetGroup(0, g);
    lib.setPresetGroup(2, g);
    const QByteArray outBefore = readBytes(lib.presetFilePath("out"));
    {
        // Dating the file back to 2001 makes any rewrite visible, even one that writes identical
        // bytes. The block closes the file before removeGroup() runs.
        QFile out(lib.presetFilePath("out"));
        QVERIFY(out.open(QIODevice::ReadWrite));
        QVERIFY(
            out.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime));
    }
    lib.removeGroup(g);
    QVERIFY(lib.groups.empty());
    QCOMPARE(QFileInfo(lib.presetFilePath("out")).lastModified().date().year(), 2001);
    // A fresh library sees the disk only, so this fails if removeGroup() cleared the group in
    // memory without rewriting the files of in1 and in2.
    LassoLibrary again(dir.path());
    again.load();
    QVERIFY(again.groups.empty());
    for (const auto& p : again.presets)
        QVERIFY(p.groupId.empty());
    const auto grouped = lib.groupedPresets();
    QCOMPARE(grouped.size(), size_t(1));
    QCOMPARE(grouped[0].second, (std::vector<int>{0, 1, 2}));
    QCOMPARE(readBytes(lib.presetFilePath("out")), outBefore);
}

// A group id that matches no group does not hide the preset: it is listed with the ungrouped ones
// under the empty id, in list order.
void TestLassoLibrary::groupedWithoutGroups() {
    LassoLibrary lib;
    lib.presets.resize(3);
    lib.presets[1].groupId = "missing";
    const auto grouped = lib.groupedPresets();
    QCOMPARE(grouped.size(), size_t(1));
    QCOMPARE(grouped[0].first, std::string());
    QCOMPARE(grouped[0].second, (std::vector<int>{0, 1, 2}));
}

void TestLassoLibrary::favouriteMoves() {
    QTemporaryDir dir;
    LassoLibrary lib(dir.path());
    lib.favourites = {"a", "b", "c"};
    // Moving the first entry up or the last one down changes nothing.
    lib.moveFavourite("a", -1);
    lib.moveFavourite("c", 1);
    QCOMPARE(lib.favourites, (std::vector<std::string>{"a", "b", "c"}));
    lib.moveFavourite("a", 2);
    QCOMPARE(lib.favourites, (std::vector<std::string>{"b", "c", "a"}));
    // The second argument names the entry to insert in front of; an empty one means the end of the
    // list.
    lib.dropFavourite("a", "b");
    QCOMPARE(lib.favourites, (std::vector<std::string>{"a", "b", "c"}));
    lib.dropFavourite("a", "");
    QCOMPARE(lib.favourites, (std::vector<std::string>{"b", "c", "a"}));
    // saveFavourites() was never called here, so the file comes from the moves and drops
    // themselves.
    QVERIFY(QFile::exists(dir.filePath("favourites.txt")));
}

QTEST_GUILESS_MAIN(TestLassoLibrary)
#include "test_lasso_library.moc"
