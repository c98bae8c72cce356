/*
 * Builds small library files and images in memory or in temporary folders, runs the texture, stamp
 * and group code on them, and compares the outcome with exact values or bytes. Free helpers
 * compose the input; the test slots pass it through readers, writers and library operations, and
 * several open a second library on the same folder to show that a change reached the disk. Slots
 * ending in _data supply rows that the slot of the same stem picks up with QFETCH. A debug line
 * announced with ignoreMessage has to arrive before its test ends, so the announcement stands
 * ahead of the load that logs it.
 */
#include <QTest>

#include "brush/brush_preset.h"
#include "brush/brush_tip.h"
#include "brush/image_file.h"
#include "brush/stamp_library.h"
#include "brush/stamp_texture.h"
#include "brush/texture_library.h"
#include "support/largest_allocation.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <set>
#include <sys/resource.h>

using namespace vesk;

namespace {

using Keys = std::vector<std::string>;

// Little-endian file bytes, built field by field as the readers expect them.
struct FileBytes {
    // Open to the tests, which wrap it in a QBuffer, cut it short or patch single bytes once the
    // fields are written.
    QByteArray b;
    FileBytes& raw(const QByteArray& s) {
        b.append(s);
        return *this;
    }
    // Shifts the lowest byte out first, so the result does not depend on the host's byte order:
    // 100001 (0x000186a1) becomes a1 86 01 00.
    FileBytes& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            b.append(char((v >> (8 * i)) & 0xff));
        }
        return *this;
    }
    FileBytes& u8(uint8_t v) {
        b.append(char(v));
        return *this;
    }
    // The prefix counts bytes and there is no terminator, so an empty text is just four zero
    // bytes.
    FileBytes& text(const QByteArray& s) { return u32(uint32_t(s.size())).raw(s); }
};

// A failed check returns from this helper only: the test is marked as failed, but its caller
// carries on. The file is closed on return, so a reader opened next sees all the bytes.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Gives an empty array for a file that cannot be opened as well as for an empty one, so a test
// that compares two reads should first check that the earlier one held something.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A ".vtex" file; the grey plane is filled with `grey`, the colour plane (when given) with
// `colour` repeated.
QByteArray vtex(uint32_t version, const QByteArray& id, const QByteArray& name, int32_t w, int32_t h,
                uint8_t grey = 10, int hasColour = -1, QByteArray colour = {}) {
    // Field order: magic, version, id, name, width, height, grey plane, 4096 thumbnail bytes, then
    // the colour flag and colour plane. With hasColour at -1 the flag byte is left out altogether,
    // which is the version 1 form; several version 2 rows omit it too and are still expected to
    // load.
    FileBytes f;
    f.raw("VTEX").u32(version).text(id).text(name).u32(uint32_t(w)).u32(uint32_t(h));
    // Width is widened before the multiplication so that the plane size is not worked out in 32
    // bits. A height of 0 gives an empty plane.
    f.raw(QByteArray(qsizetype(w) * h, char(grey)));
    f.raw(QByteArray(4096, char(7)));
    if (hasColour >= 0) {
        f.u8(uint8_t(hasColour));
        // Adds one copy of the colour per pixel. With flag 0 the colour is left at its empty
        // default, so the loop adds nothing and the file ends with the flag.
        for (qsizetype i = 0; i < qsizetype(w) * h; ++i) {
            f.raw(colour);
        }
    }
    return f.b;
}

// One channel per pixel, hence no colour plane. Name and path are not set here; a test that saves
// the asset expects the library to fill in the path.
std::shared_ptr<TextureAsset> greyAsset(int w, int h, uint8_t value) {
    auto a = std::make_shared<TextureAsset>();
    std::vector<uint8_t> px(size_t(w) * size_t(h), value);
    a->setFromPixels(px.data(), w, h, 1);
    return a;
}

// Each row is key, group id, order. Orders are stored as given, gaps included, and a row may name
// a group that is not in groupIds, which is how the sweep test makes an orphan. Each group's id
// doubles as its name.
AssetGroupList membersOf(std::initializer_list<std::tuple<const char*, const char*, int>> rows,
                         std::initializer_list<const char*> groupIds = {}) {
    AssetGroupList l;
    for (const char* id : groupIds) {
        l.groups.push_back(LibraryGroup{id, id, false});
    }
    for (const auto& [key, group, order] : rows) {
        l.membership[key] = AssetMembership{group, order};
    }
    return l;
}

// Uses at(), which throws for a missing key, so a lost membership cannot pass for order 0.
int orderOf(const AssetGroupList& l, const char* key) {
    return l.membership.at(key).order;
}

// White with a black square over the middle half of each side: for side 64 the black pixels run
// from 16 to 47 in both directions. Dark means coverage in a tip, so the centre should come out
// opaque and the corners empty.
QImage tipImage(int side) {
    QImage img(side, side, QImage::Format_Grayscale8);
    img.fill(255);
    for (int y = side / 4; y < side * 3 / 4; ++y) {
        for (int x = side / 4; x < side * 3 / 4; ++x) {
            img.scanLine(y)[x] = 0;
        }
    }
    return img;
}

} // namespace

// QTest finds the tests through the meta-object, so a new test must be declared as a private slot
// to run at all. There are no fields: each test that touches the disk makes its own QTemporaryDir,
// so one can be run alone.
class TestAssetLibraries : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this once before the first test. Test mode points QStandardPaths at separate
    // locations, away from the user's own settings and data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // group file
    void groupFileRoundTrip();
    void groupFileDropsDuplicateAndEmptyIds();
    void groupFileRenumbersOrdersByKey();
    void groupFileDamage_data();
    void groupFileDamage();
    void moveWithinAndAcrossGroups();
    void moveGroupAndRemoveGroup();
    void sweepFilesOrphansAndNewKeys();

    // textures
    void vtexVersion1IsRewrittenAsVersion2();
    void vtexGreyComesFromColourPlane();
    void vtexListingLimits_data();
    void vtexListingLimits();
    void vtexClaimingMoreThanItHoldsIsRefused_data();
    void vtexClaimingMoreThanItHoldsIsRefused();
    void textureLibraryOperations();
    void preferredIdMustBeFreeAndPlain();
    void textureFirstRunSweep();
    void failedVtexWriteKeepsOldFile();
    void textureAssetLoadsImagesAndVtex();

    // stamps
    void stampIndexNamesMatchIgnoringCase();
    void stampIndexLimits();
    void displayNames_data();
    void displayNames();
    void usageCountsDualTipsAndSorts();
    void removeStampTakesCacheAndGroup();
    void stampThumbnailAndRename();
    void stampFirstRunSweepAndPackGroups();
};

void TestAssetLibraries::groupFileRoundTrip() {
    QTemporaryDir dir;
    // The orders already run from 0 without gaps inside each group, and the comparison below
    // depends on that: reading renumbers, so orders 0 and 5 would come back as 0 and 1. The empty
    // group id of "b" means it belongs to no group.
    AssetGroupList l = membersOf({{"a", "g1", 0}, {"b", "", 0}, {"c", "g1", 1}}, {"g1", "g2"});
    l.groups[1].collapsed = true;
    l.groups[1].name = "Zweite Gruppe";
    l.sweptLoose = true;
    const std::string path = dir.filePath("g.dat").toStdString();
    QVERIFY(l.save(path));
    AssetGroupList back;
    QVERIFY(back.load(path));
    QCOMPARE(back.groups, l.groups);
    QCOMPARE(back.membership, l.membership);
    QVERIFY(back.sweptLoose);
    // Missing and foreign files leave the list alone.
    QVERIFY(!back.load(dir.filePath("none.dat").toStdString()));
    writeFile(dir.filePath("foreign.dat"), "VGRX\x01\0\0\0");
    QVERIFY(!back.load(dir.filePath("foreign.dat").toStdString()));
    QCOMPARE(back.groups.size(), size_t(2));
    // The parent folders do not exist, and save has to report failure here.
    QVERIFY(!l.save(dir.filePath("no/such/g.dat").toStdString()));
}

void TestAssetLibraries::groupFileDropsDuplicateAndEmptyIds() {
    FileBytes f;
    f.raw("VGRP").u32(1).u32(3);
    f.text("g1").text("first").u8(0);
    f.text("g1").text("second").u8(1);
    f.text("").text("nameless").u8(0);
    // No members, then the swept flag. Finding the flag set at the end also shows that the records
    // of the two dropped groups were consumed in full; otherwise the bytes after them would be
    // read out of step.
    f.u32(0).u8(1);
    QBuffer buf(&f.b);
    buf.open(QIODevice::ReadOnly);
    AssetGroupList l;
    QVERIFY(l.read(buf));
    QCOMPARE(l.groups.size(), size_t(1));
    QCOMPARE(l.groups[0].name, std::string("first"));
    QVERIFY(l.sweptLoose);
}

void TestAssetLibraries::groupFileRenumbersOrdersByKey() {
    FileBytes f;
    f.raw("VGRP").u32(1).u32(1).text("g").text("G").u8(0);
    // Members are sorted by stored order, then by key, and numbered from 0. "zed" and "alpha" tie
    // at 5, so alpha gets 0 and zed 1 although zed comes first in the file; "mid" at 9 gets 2.
    // "loose" has no group and is counted separately, so its 40 becomes 0.
    f.u32(4).text("zed").text("g").u32(5).text("alpha").text("g").u32(5).text("mid").text("g").u32(9);
    f.text("loose").text("").u32(40);
    f.u8(0);
    QBuffer buf(&f.b);
    buf.open(QIODevice::ReadOnly);
    AssetGroupList l;
    QVERIFY(l.read(buf));
    QCOMPARE(orderOf(l, "alpha"), 0);
    QCOMPARE(orderOf(l, "zed"), 1);
    QCOMPARE(orderOf(l, "mid"), 2);
    QCOMPARE(orderOf(l, "loose"), 0);
    QVERIFY(!l.sweptLoose);
}

void TestAssetLibraries::groupFileDamage_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<int>("groups");
    QTest::addColumn<int>("members");
    FileBytes head;
    // Stops after the group records, with neither a member count nor a swept flag. On its own this
    // still has to load, as a list without members.
    head.raw("VGRP").u32(1).u32(1).text("g").text("G").u8(0);
    FileBytes whole = head;
    whole.u32(1).text("k").text("g").u32(3).u8(1);
    QTest::newRow("whole") << whole.b << true << 1 << 1;
    QTest::newRow("ends after the groups") << head.b << true << 1 << 0;
    // The ten bytes taken off the end are the swept flag (1), the order (4), the letter g (1) and
    // its length (4), so the data stops right after the key "k" although the count promises a
    // whole member.
    QByteArray cutText = whole.b;
    cutText.chop(1 + 4 + 1 + 4); // inside the membership's group id
    QTest::newRow("cut inside a text") << cutText << false << 0 << 0;
    FileBytes longText;
    // Length and bytes agree, so the data is complete and the length of 65537 alone must cause the
    // refusal.
    longText.raw("VGRP").u32(1).u32(1).u32(65537).raw(QByteArray(65537, 'x')).text("G").u8(0).u32(0);
    QTest::newRow("over-long text") << longText.b << false << 0 << 0;
    FileBytes limit;
    // 65536 bytes is the longest text that loads, one less than in the row above.
    limit.raw("VGRP").u32(1).u32(1).text(QByteArray(65536, 'x')).text("G").u8(0).u32(0);
    QTest::newRow("text at the limit") << limit.b << true << 1 << 0;
}

void TestAssetLibraries::groupFileDamage() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, loads);
    QFETCH(int, groups);
    QFETCH(int, members);
    // Starts with content so that a failed read can be told from one that did nothing: the failing
    // rows expect 0 groups and 0 members, so damage found after a good header empties the list. A
    // missing or foreign file, by contrast, leaves it as it was.
    AssetGroupList l = membersOf({{"old", "", 0}}, {"before"});
    l.sweptLoose = true;
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    QCOMPARE(l.read(buf), loads);
    QCOMPARE(int(l.groups.size()), groups);
    QCOMPARE(int(l.membership.size()), members);
    // None of the rows without members carries the closing flag byte, so the true set above has to
    // have been reset by the read.
    if (members == 0) {
        QVERIFY(!l.sweptLoose);
    }
}

void TestAssetLibraries::moveWithinAndAcrossGroups() {
    const Keys display{"a", "b", "c", "x", "y"};
    AssetGroupList l =
        membersOf({{"a", "g", 0}, {"b", "g", 1}, {"c", "g", 2}, {"x", "h", 0}, {"y", "h", 1}}, {"g", "h"});
    // Within its own group: c goes in front of a; h is not touched.
    l.moveItemsToGroup("c", "g", "a", display);
    // Group g held a 0, b 1, c 2. With c taken out and put before a, it becomes c 0, a 1, b 2.
    QCOMPARE(orderOf(l, "c"), 0);
    QCOMPARE(orderOf(l, "a"), 1);
    QCOMPARE(orderOf(l, "b"), 2);
    QCOMPARE(orderOf(l, "y"), 1);
    // To another group: both groups are renumbered densely.
    l.moveItemsToGroup("a", "h", "y", display);
    // Group h held x 0, y 1, so putting a before y gives x 0, a 1, y 2. What remains of g closes
    // up to c 0, b 1.
    QCOMPARE(l.groupOf("a"), std::string("h"));
    QCOMPARE(orderOf(l, "x"), 0);
    QCOMPARE(orderOf(l, "a"), 1);
    QCOMPARE(orderOf(l, "y"), 2);
    QCOMPARE(orderOf(l, "c"), 0);
    QCOMPARE(orderOf(l, "b"), 1);
    // An empty before key appends at the end; moving onto itself does nothing.
    l.moveItemsToGroup("b", "h", "", display);
    // Group h already holds x, a and y at 0 to 2, so b goes to 3.
    QCOMPARE(orderOf(l, "b"), 3);
    // A copy, not a reference; the comparison below would otherwise hold the map against itself.
    const auto before = l.membership;
    // b is in h by now while the call names g as the target. Being its own before key wins over
    // that: b keeps both its group and its order.
    l.moveItemsToGroup("b", "g", "b", display);
    QCOMPARE(l.membership, before);
}

void TestAssetLibraries::moveGroupAndRemoveGroup() {
    // The members of g are listed out of order and with gaps (7, 2, 5), so the result of removing
    // the group can only come from sorting by order.
    AssetGroupList l = membersOf(
        {{"u1", "", 0}, {"u2", "", 1}, {"m3", "g", 7}, {"m1", "g", 2}, {"m2", "g", 5}, {"o", "h", 0}},
        {"g", "h", "i"});
    // Takes g out of g, h, i and puts it back at index 2, which leaves h, i, g.
    l.moveGroup(0, 2);
    QCOMPARE(l.groups[2].id, std::string("g"));
    QCOMPARE(l.groups[0].id, std::string("h"));
    l.moveGroup(0, 3); // out of range
    l.moveGroup(1, 1);
    QCOMPARE(l.groups[0].id, std::string("h"));
    // Members of a removed group are not lost; they go behind the loose ones, in their old order.
    // u1 and u2 hold 0 and 1, so m1 (2), m2 (5) and m3 (7) become 2, 3 and 4.
    l.removeGroup("g");
    QCOMPARE(l.indexOfGroup("g"), -1);
    QCOMPARE(l.groupOf("m1"), std::string());
    QCOMPARE(orderOf(l, "m1"), 2);
    QCOMPARE(orderOf(l, "m2"), 3);
    QCOMPARE(orderOf(l, "m3"), 4);
    QCOMPARE(l.groupOf("o"), std::string("h"));
    // An unknown id changes nothing: h and i are still there.
    l.removeGroup("nope");
    QCOMPARE(l.groups.size(), size_t(2));
    l.removeItem("m2");
    QVERIFY(!l.membership.count("m2"));
    QCOMPARE(orderOf(l, "m3"), 4); // a gap is left
}

void TestAssetLibraries::sweepFilesOrphansAndNewKeys() {
    AssetGroupList l = membersOf({{"orphan", "gone", 0}, {"kept", "g", 0}}, {"g"});
    const Keys keys{"new", "orphan", "kept"};
    // Counts the items it moved. "new" has no membership at all and "orphan" points at a group
    // that does not exist, so both are taken; "kept" is in a real group and stays.
    QCOMPARE(l.sweepUngrouped(keys, "Imported earlier"), 2);
    // The id of the new group is not known beforehand, so it is read back through one of the
    // members.
    const std::string swept = l.groupOf("new");
    QCOMPARE(l.groupOf("orphan"), swept);
    QCOMPARE(l.groupOf("kept"), std::string("g"));
    QCOMPARE(l.groups[size_t(l.indexOfGroup(swept))].name, std::string("Imported earlier"));
    QVERIFY(l.groups[size_t(l.indexOfGroup(swept))].collapsed);
    // Numbered in the sequence of the key list passed in, where "new" comes before "orphan".
    QCOMPARE(orderOf(l, "new"), 0);
    QCOMPARE(orderOf(l, "orphan"), 1);
    QVERIFY(l.sweptLoose);
    // The flag set by the first sweep makes this call do nothing, so items that arrive later stay
    // loose.
    QCOMPARE(l.sweepUngrouped(Keys{"later"}, "Imported earlier"), 0);
    // An existing group of that name takes them.
    AssetGroupList m = membersOf({}, {});
    m.groups.push_back(LibraryGroup{"x", "Imported earlier", false});
    QCOMPARE(m.sweepUngrouped(Keys{"k"}, "Imported earlier"), 1);
    // The group was matched by its name and keeps its own id, "x".
    QCOMPARE(m.groupOf("k"), std::string("x"));
    QCOMPARE(m.groups.size(), size_t(1));
}

void TestAssetLibraries::vtexVersion1IsRewrittenAsVersion2() {
    QTemporaryDir dir;
    const QString path = dir.filePath("old-one.vtex");
    writeFile(path, vtex(1, "old-one", "Old", 3, 2, 99));
    TexturePreset e;
    QVERIFY(TextureAsset::readVtex(path.toStdString(), e));
    QVERIFY(!e.asset->hasColour());
    // 3 x 2 pixels, so six values.
    QCOMPARE(e.asset->greyPixels, std::vector<uint8_t>(6, 99));
    QCOMPARE(e.name, std::string("Old"));
    QCOMPARE(e.thumbnail, std::vector<uint8_t>(4096, 7));
    QVERIFY(TextureAsset::writeVtex(path.toStdString(), e));
    const QByteArray again = readFile(path);
    // Compared byte for byte: against the version 1 file only the version field changes and one 0,
    // the colour flag, is added at the end. Id, name, planes and thumbnail pass through unchanged.
    QCOMPARE(again, vtex(2, "old-one", "Old", 3, 2, 99, 0));
    // Starts at the opposite of the expected answer, so the check fails if the call does not write
    // it.
    bool hasColour = true;
    TexturePreset h;
    QVERIFY(TextureAsset::readVtexHeader(path.toStdString(), h, hasColour));
    QVERIFY(!hasColour);
    QVERIFY(!h.asset);
}

void TestAssetLibraries::vtexGreyComesFromColourPlane() {
    QTemporaryDir dir;
    const QString path = dir.filePath("c.vtex");
    // The explicit length of 4 is needed because the first byte is zero and a plain C string would
    // end there. Read as red 0, green 72, blue 24, the common weights 0.299, 0.587 and 0.114 give
    // 42.264 + 2.736 = 45, whereas the stored grey plane holds 1.
    writeFile(path, vtex(2, "c", "Colour", 2, 2, 1, 1, QByteArray("\x00\x48\x18\xff", 4)));
    TexturePreset e;
    QVERIFY(TextureAsset::readVtex(path.toStdString(), e));
    QVERIFY(e.hasColour);
    QVERIFY(e.asset->hasColour());
    QCOMPARE(e.asset->greyPixels, std::vector<uint8_t>(4, 45)); // exact rule, stored grey ignored
    QCOMPARE(e.asset->path, path.toStdString());
    // Header only: colour reported, asset absent.
    bool hasColour = false;
    TexturePreset h;
    QVERIFY(TextureAsset::readVtexHeader(path.toStdString(), h, hasColour));
    QVERIFY(hasColour);
    // Cut inside the colour plane: the full read fails, the header still reads.
    QByteArray cut = readFile(path);
    // Leaves 15 of the 16 colour bytes. The flag in front of the plane is intact, and that is as
    // far as a header read has to get.
    cut.chop(1);
    writeFile(path, cut);
    QVERIFY(!TextureAsset::readVtex(path.toStdString(), e));
    QVERIFY(TextureAsset::readVtexHeader(path.toStdString(), h, hasColour));
}

void TestAssetLibraries::vtexListingLimits_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("listed");
    QTest::newRow("plain") << "ok.vtex" << vtex(2, "ok", "Fine", 2, 2) << true;
    // With a height of 1 the plane is only 16385 bytes and fully present, so nothing but the side
    // limit of 16384 can reject the file.
    QTest::newRow("width 16385") << "w.vtex" << vtex(2, "w", "Wide", 16385, 1) << false;
    QTest::newRow("height 0") << "h.vtex" << vtex(2, "h", "Flat", 4, 0) << false;
    // This row and the next three sit on both sides of a limit: 64 bytes for an id, 1024 for a
    // name.
    QTest::newRow("id of 64 bytes") << "i64.vtex" << vtex(2, QByteArray(64, 'a'), "Id", 1, 1) << true;
    QTest::newRow("id of 65 bytes") << "i65.vtex" << vtex(2, QByteArray(65, 'a'), "Id", 1, 1) << false;
    QTest::newRow("name of 1024 bytes") << "n.vtex" << vtex(2, "n", QByteArray(1024, 'n'), 1, 1) << true;
    QTest::newRow("name of 1025 bytes") << "n2.vtex" << vtex(2, "n2", QByteArray(1025, 'n'), 1, 1) << false;
    // The extension is matched with its case, unlike the image extensions of the stamp library.
    QTest::newRow("capital extension") << "cap.VTEX" << vtex(2, "cap", "Caps", 1, 1) << false;
    QTest::newRow("version 3") << "v3.vtex" << vtex(3, "v3", "Future", 1, 1) << false;
    // Ids name the files that saves and removals touch.
    QTest::newRow("id climbing out") << "up.vtex" << vtex(2, "../x", "Up", 1, 1) << false;
    QTest::newRow("id with a slash") << "sl.vtex" << vtex(2, "a/b", "Slash", 1, 1) << false;
    QTest::newRow("empty id") << "e.vtex" << vtex(2, "", "Empty", 1, 1) << false;
    QTest::newRow("id with a space") << "sp.vtex" << vtex(2, "a b", "Space", 1, 1) << false;
    // Letters of either case, digits, dash and underscore are all accepted in an id.
    QTest::newRow("id with dash and underscore") << "du.vtex" << vtex(2, "A-9_z", "Fine", 1, 1) << true;
}

void TestAssetLibraries::vtexListingLimits() {
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, listed);
    QTemporaryDir dir;
    writeFile(dir.filePath(file), bytes);
    TextureLibrary lib(dir.path().toStdString());
    // A new folder has no stored sweep flag, so load logs its first-run line even when it lists
    // nothing. Without that line QTest would fail the row.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("texture library: first run"));
    lib.load();
    QCOMPARE(lib.entries.size(), size_t(listed ? 1 : 0));
}

void TestAssetLibraries::vtexClaimingMoreThanItHoldsIsRefused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("rest");  // what makes the file whole; empty: not built here
    QTest::addColumn<bool>("headerReads"); // the claimed plane is not needed for the header
    // 40 bytes that claim a 16384 x 16384 texture (the largest side allowed).
    FileBytes big;
    big.raw("VTEX").u32(2).text("big").text("Big").u32(16384).u32(16384);
    // The fields so far take 30 bytes: 4 magic, 4 version, 7 for each of the two texts and 8 for
    // the sizes. Ten zeros bring the file to 40, against 268435456 bytes claimed for the grey
    // plane.
    big.raw(QByteArray(40 - big.b.size(), '\0'));
    QTest::newRow("grey plane of the largest side") << big.b << QByteArray() << false;
    // A 2048 x 2048 texture cut off 100 bytes into its grey plane.
    const QByteArray grey = vtex(2, "grey", "Grey", 2048, 2048, 10, 0);
    // Magic 4, version 4, id 4 + 4, name 4 + 4 and sizes 8 make 32 bytes of header; with 100 bytes
    // of the plane the cut falls at 132.
    const qsizetype cut = 4 + 4 + 8 + 8 + 8 + 100;
    QTest::newRow("grey plane") << grey.left(cut) << grey.mid(cut) << false;
    // A 1024 x 1024 texture whose colour plane (4 MiB) is missing but for 10 bytes.
    const QByteArray colour = vtex(2, "col", "Col", 1024, 1024, 10, 1, QByteArray("\x10\x20\x30\xff", 4));
    // The colour plane is the last field, 1024 x 1024 x 4 bytes, so taking its size off the end
    // and adding 10 keeps everything up to the flag plus ten colour bytes. That is enough for a
    // header read, hence the true in this row.
    const qsizetype held = colour.size() - 4 * 1024 * 1024 + 10;
    QTest::newRow("colour plane") << colour.left(held) << colour.mid(held) << true;
}

// A size the file does not hold is refused from the size, before anything that size is
// allocated; the same file made whole reads.
void TestAssetLibraries::vtexClaimingMoreThanItHoldsIsRefused() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, rest);
    QFETCH(bool, headerReads);
    if (!test::largestAllocationCounted())
        QSKIP("the sanitizer owns the allocator: allocations are not counted");
    for (bool headerOnly : {false, true}) {
        QBuffer buf(&bytes);
        QVERIFY(buf.open(QIODevice::ReadOnly));
        TexturePreset e;
        // A marker: a refused read must leave the preset it was given untouched.
        e.name = "before";
        test::resetLargestAllocation();
        const bool read = TextureAsset::readVtex(buf, "mem", e, headerOnly, nullptr);
        // Read straight after the call, because the checks below may allocate memory of their own
        // and raise the figure.
        const size_t largest = test::largestAllocation();
        // The full read has to fail in each row; the header read succeeds only where the row says
        // so.
        QCOMPARE(read, headerOnly && headerReads);
        if (!read)
            QCOMPARE(e.name, std::string("before"));
        // The bound is the size of the file plus 4096 bytes of slack. For the 40-byte file that is
        // 4136, so even one buffer sized from the claimed width and height would go far beyond it.
        QVERIFY2(
            largest <= size_t(bytes.size()) + 4096,
            qPrintable(
                QStringLiteral("largest request: %1 bytes for a file of %2").arg(largest).arg(bytes.size())));
    }
    if (rest.isEmpty())
        return;
    // The same bytes with the missing part put back have to load, which shows that the refusal
    // came from the shortage and not from some other field.
    QByteArray whole = bytes + rest;
    QBuffer buf(&whole);
    QVERIFY(buf.open(QIODevice::ReadOnly));
    TexturePreset e;
    QVERIFY(TextureAsset::readVtex(buf, "mem", e, false, nullptr));
    QVERIFY(e.asset && e.asset->hasPixels());
}

void TestAssetLibraries::textureLibraryOperations() {
    QTemporaryDir dir;
    TextureLibrary lib(dir.path().toStdString());
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("texture library: first run"));
    lib.load();
    QVERIFY(lib.entries.empty());

    // Add: empty name becomes "Texture"; a 1 x 1 texture's thumbnail is its one value.
    const int32_t one = lib.addTexture("", greyAsset(1, 1, 42));
    QCOMPARE(one, 0);
    QCOMPARE(lib.entries[0].name, std::string("Texture"));
    // One value stretched over the whole 64 x 64 thumbnail.
    QCOMPARE(lib.entries[0].thumbnail, std::vector<uint8_t>(4096, 42));
    QVERIFY(QFile::exists(QString::fromStdString(lib.pathFor(lib.entries[0]))));
    QCOMPARE(lib.entries[0].asset->path, lib.pathFor(lib.entries[0]));
    // An asset without pixels is refused with -1 and adds no entry; the total of three further
    // down depends on that.
    QCOMPARE(lib.addTexture("none", std::make_shared<TextureAsset>()), -1);

    // Duplicate: "Bark copy", a new id and its own file.
    const int32_t bark = lib.addTexture("Bark", greyAsset(4, 4, 100));
    const int32_t copy = lib.duplicateTexture(bark);
    QCOMPARE(lib.entries[size_t(copy)].name, std::string("Bark copy"));
    QVERIFY(lib.entries[size_t(copy)].id != lib.entries[size_t(bark)].id);
    QVERIFY(QFile::exists(QString::fromStdString(lib.pathFor(lib.entries[size_t(copy)]))));
    QCOMPARE(lib.duplicateTexture(99), -1);

    // Rename rewrites the file; a fresh library reads the new name.
    QVERIFY(lib.renameTexture(bark, "Oak bark"));
    QVERIFY(!lib.renameTexture(bark, ""));
    // Replace keeps id and file, swaps the pixels and advances the asset's generation.
    const std::string barkId = lib.entries[size_t(bark)].id;
    // Keeps the shared pointer from before the replacement, so the checks on it show that the
    // asset was changed in place and not exchanged for a new one.
    const auto held = lib.entries[size_t(bark)].asset;
    const uint64_t gen = held->generation;
    // An empty name means the old one is kept, as the check for "Oak bark" confirms; renameTexture
    // refuses an empty name instead.
    QVERIFY(lib.replaceTexture(bark, greyAsset(8, 2, 200), ""));
    QCOMPARE(lib.entries[size_t(bark)].id, barkId);
    QCOMPARE(held->width, 8); // the shared object itself changed
    QVERIFY(held->generation > gen);
    QCOMPARE(lib.entries[size_t(bark)].name, std::string("Oak bark"));
    QVERIFY(!lib.replaceTexture(bark, std::make_shared<TextureAsset>(), "x"));

    // createGroup returns the new group's id, which goes straight into assignToGroup. Both change
    // the list in memory, and saveGroups writes it out for the second library.
    lib.groups.assignToGroup(lib.groups.createGroup("Woods"), {barkId});
    QVERIFY(lib.saveGroups());

    TextureLibrary reread(dir.path().toStdString());
    reread.load();
    // "Texture", the renamed bark and its copy. The refused additions left no files behind.
    QCOMPARE(reread.entries.size(), size_t(3));
    TexturePreset* e = reread.find(barkId);
    QVERIFY(e);
    QCOMPARE(e->name, std::string("Oak bark"));
    // load fills in only the header data; the pixels stay absent until ensureLoadedById is called
    // for this id.
    QVERIFY(!e->asset);
    reread.ensureLoadedById(barkId);
    QVERIFY(e->asset && e->asset->hasPixels());
    // 8 x 2 pixels of 200, so the replacement and not the first 4 x 4 image was stored.
    QCOMPARE(e->asset->greyPixels, std::vector<uint8_t>(16, 200));
    QVERIFY(!reread.groups.groupOf(barkId).empty());

    // Remove deletes the file and the membership.
    const int32_t at = int32_t(e - reread.entries.data());
    const std::string file = reread.pathFor(*e);
    reread.removeTexture(at);
    QVERIFY(!QFile::exists(QString::fromStdString(file)));
    QVERIFY(!reread.find(barkId));
    // Reads the group file separately from the library object, so it shows that removeTexture
    // stored the change without a call to saveGroups.
    AssetGroupList stored;
    QVERIFY(stored.load(reread.groupFilePath()));
    QVERIFY(!stored.membership.count(barkId));
    reread.removeTexture(-1);
    QCOMPARE(reread.entries.size(), size_t(2));
}

void TestAssetLibraries::preferredIdMustBeFreeAndPlain() {
    QTemporaryDir dir;
    // The library sits one level below the temporary folder, so an id starting with "../" would
    // put its file where the test can look for it.
    const QString inside = dir.filePath("lib");
    TextureLibrary lib(inside.toStdString());
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("texture library: first run"));
    lib.load();
    QCOMPARE(lib.addTexture("A", greyAsset(2, 2, 1), "pack-tex_1"), 0);
    QCOMPARE(lib.entries[0].id, std::string("pack-tex_1"));
    // The id is in use by now. The texture is still added, under a generated id of 36 characters,
    // the length of a UUID written with dashes and without braces.
    QCOMPARE(lib.addTexture("B", greyAsset(2, 2, 1), "pack-tex_1"), 1);
    QVERIFY(lib.entries[1].id != "pack-tex_1");
    QCOMPARE(lib.entries[1].id.size(), size_t(36));
    // An id with forbidden characters is treated like a taken one: the addition succeeds with a
    // generated id.
    QCOMPARE(lib.addTexture("C", greyAsset(2, 2, 1), "../escape"), 2);
    QCOMPARE(lib.entries[2].id.size(), size_t(36));
    QVERIFY(!QFile::exists(dir.filePath("escape.vtex")));
    // A pack's file whose id would escape is not taken in.
    writeFile(dir.filePath("lib/packed.vtex"), vtex(2, "../packed", "P", 1, 1));
    // Here a bad id is a refusal, not a reason to generate another one as addTexture does.
    QVERIFY(!lib.addFromVtex(dir.filePath("lib/packed.vtex").toStdString()));
    writeFile(dir.filePath("lib/fine.vtex"), vtex(2, "fine", "P", 1, 1));
    QVERIFY(lib.addFromVtex(dir.filePath("lib/fine.vtex").toStdString()));
    QVERIFY(!lib.addFromVtex(dir.filePath("lib/fine.vtex").toStdString())); // id taken
}

void TestAssetLibraries::textureFirstRunSweep() {
    QTemporaryDir dir;
    writeFile(dir.filePath("a.vtex"), vtex(2, "a", "A", 1, 1));
    writeFile(dir.filePath("b.vtex"), vtex(2, "b", "B", 1, 1));
    {
        TextureLibrary lib(dir.path().toStdString());
        QTest::ignoreMessage(
            QtDebugMsg,
            "texture library: first run with groups - 2 loose patterns swept into 'Imported earlier'");
        lib.load();
        // Both textures went into one new group.
        QCOMPARE(lib.groups.groups.size(), size_t(1));
        QCOMPARE(lib.groups.groupOf("a"), lib.groups.groups[0].id);
        lib.load(); // once only
    }
    TextureLibrary again(dir.path().toStdString());
    again.load(); // the stored flag stops a second sweep (no log line expected)
    QCOMPARE(again.groups.groups.size(), size_t(1));
    QVERIFY(again.groups.groups[0].collapsed);
}

void TestAssetLibraries::failedVtexWriteKeepsOldFile() {
    QTemporaryDir dir;
    TextureLibrary lib(dir.path().toStdString());
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("texture library: first run"));
    lib.load();
    const int32_t i = lib.addTexture("Small", greyAsset(8, 8, 3));
    const QString path = QString::fromStdString(lib.pathFor(lib.entries[size_t(i)]));
    const QByteArray before = readFile(path);
    QVERIFY(!before.isEmpty());
    // Files may not grow past a few kilobytes while the bigger replacement is written: the write
    // fails part way, as on a full disk.
    rlimit old{};
    // The limit applies to the whole process, so the old value is kept and put back further down.
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write call returns an error, and that is what the test is after.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // The 8 x 8 file, with 64 grey and 4096 thumbnail bytes plus a short header, stays below 6000;
    // the 100 x 100 one needs 10000 for the grey plane alone. Only the soft limit is lowered, so
    // it can be raised again without special rights.
    small.rlim_cur = 6000;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = lib.replaceTexture(i, greyAsset(100, 100, 250), "Big");
    // Limit and handler are restored before the first check: a failing check returns at once and
    // would leave the limit in force for the later tests and the test log.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(!ok);
    QCOMPARE(readFile(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2); // no temporary left behind
}

void TestAssetLibraries::textureAssetLoadsImagesAndVtex() {
    QTemporaryDir dir;
    QImage rgb(3, 1, QImage::Format_RGB888);
    rgb.setPixel(0, 0, qRgb(0, 72, 24));
    rgb.setPixel(1, 0, qRgb(255, 255, 255));
    rgb.setPixel(2, 0, qRgb(10, 20, 30));
    QVERIFY(rgb.save(dir.filePath("Moss.png")));
    TextureAsset a;
    QVERIFY(a.loadFromFile(dir.filePath("Moss.png").toStdString()));
    // An image file carries no name of its own here, so the file's stem is used; a .vtex file
    // brings the name stored in it, as "Tex" shows below.
    QCOMPARE(a.name, std::string("Moss"));
    QVERIFY(a.hasColour());
    // The same bytes as the landed image conversion.
    const auto made = makeTextureAsset(rgb, true);
    QCOMPARE(a.greyPixels, made->greyPixels);
    QCOMPARE(a.colourPixels, made->colourPixels);
    QImage grey(2, 1, QImage::Format_Grayscale8);
    grey.fill(77);
    QVERIFY(grey.save(dir.filePath("g.png")));
    QVERIFY(a.loadFromFile(dir.filePath("g.png").toStdString()));
    // The same object held colour from the previous image, so loading a grey one must also drop
    // the old colour plane.
    QVERIFY(!a.hasColour());
    QCOMPARE(a.greyPixels, std::vector<uint8_t>(2, 77));
    const uint64_t gen = a.generation;
    writeFile(dir.filePath("t.vtex"), vtex(2, "t", "Tex", 2, 3, 5));
    QVERIFY(a.loadFromFile(dir.filePath("t.vtex").toStdString()));
    QCOMPARE(a.name, std::string("Tex"));
    QCOMPARE(a.height, 3);
    QVERIFY(a.generation > gen);
    QVERIFY(!a.loadFromFile(dir.filePath("missing.png").toStdString()));
    // A failed load leaves the earlier content in place.
    QCOMPARE(a.height, 3);
    a.dropLevels();
    QVERIFY(!a.hasPixels());
    // dropLevels gives up the pixels but keeps the size.
    QCOMPARE(a.width, 2);
    // Grey and alpha images keep the grey; one channel RGB expands.
    std::vector<uint8_t> ga{9, 200, 8, 100};
    QVERIFY(a.setFromPixels(ga.data(), 2, 1, 2));
    // The second byte of each pair is alpha and does not affect the grey. The extra parentheses
    // keep the commas in the braces from splitting the macro's arguments.
    QCOMPARE(a.greyPixels, (std::vector<uint8_t>{9, 8}));
    QVERIFY(a.setColourFromPixels(ga.data(), 2, 1, 2));
    // From two channels, the first byte fills red and blue, the second green, and alpha is set to
    // 255: the pair 9, 200 becomes 9, 200, 9, 255.
    QCOMPARE(a.colourPixels, (std::vector<uint8_t>{9, 200, 9, 255, 8, 100, 8, 255}));
}

void TestAssetLibraries::stampIndexNamesMatchIgnoringCase() {
    QTemporaryDir dir;
    QVERIFY(tipImage(32).save(dir.filePath("Tip.PNG"), "PNG"));
    writeFile(dir.filePath("notes.txt"), "x");
    // A folder with an image extension, like the text file above, must not show up as a stamp.
    QDir(dir.path()).mkdir("sub.png");
    FileBytes f;
    // After magic, version and count, each record is a file name and a display name. The spelling
    // differs from the file on disk, and the entry is expected to keep the one from the disk.
    f.raw("VSTL").u32(1).u32(1).text("tip.png").text("Soft round");
    writeFile(dir.filePath("stamps.dat"), f.b);
    StampLibrary lib;
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("stamp library: first run"));
    lib.load(dir.path().toStdString());
    QCOMPARE(lib.entries.size(), size_t(1));
    QCOMPARE(lib.entries[0].fileName, std::string("Tip.PNG"));
    QCOMPARE(lib.entries[0].displayName, std::string("Soft round"));
    // Only the last part of the path counts, and its case is ignored.
    QCOMPARE(lib.indexOfFile("/anywhere/TIP.png"), 0);
    QCOMPARE(lib.indexOfFile(""), -1);
    QVERIFY(isImageFileExtension("a.JPeG"));
    QVERIFY(!isImageFileExtension("a.gif"));
}

void TestAssetLibraries::stampIndexLimits() {
    // 100001 entries: ignored as a whole.
    FileBytes many;
    many.raw("VSTL").u32(1).u32(100001);
    for (int i = 0; i < 3; ++i) {
        many.text("a.png").text("A");
    }
    QBuffer b1(&many.b);
    b1.open(QIODevice::ReadOnly);
    StampLibrary lib;
    lib.readIndex(b1);
    QVERIFY(lib.entries.empty());
    // 100000 is still accepted (it reads what is there).
    many.b[8] = char(0xa0);
    // Together these bytes turn the count at offset 8 into a0 86 01 00, that is 100000; the fourth
    // byte was already zero.
    many.b[9] = char(0x86);
    many.b[10] = char(0x01);
    QBuffer b2(&many.b);
    b2.open(QIODevice::ReadOnly);
    lib.readIndex(b2);
    // The count promises far more, but the data ends after three records and those are kept. They
    // all name a.png, so repeated names are not merged at this stage.
    QCOMPARE(lib.entries.size(), size_t(3));
    // A 5000-byte name in the third entry keeps the first two.
    FileBytes longName;
    longName.raw("VSTL").u32(1).u32(3).text("a.png").text("A").text("b.png").text("B");
    longName.text(QByteArray(5000, 'c')).text("C");
    QBuffer b3(&longName.b);
    b3.open(QIODevice::ReadOnly);
    lib.readIndex(b3);
    // Two and not five: a read replaces the entries left from the previous one.
    QCOMPARE(lib.entries.size(), size_t(2));
    QCOMPARE(lib.entries[1].displayName, std::string("B"));
}

void TestAssetLibraries::displayNames_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    QTest::newRow("abr and stamp") << "abr_Chalk Dust_stamp.png"
                                   << "Chalk Dust";
    // Only the leading "pack_" goes; the "abr_" behind it belongs to the name.
    QTest::newRow("one prefix only") << "pack_abr_x_stamp.png"
                                     << "abr_x";
    // Removing the suffix, or the prefix in the next row, would leave nothing, so the stem stays
    // whole.
    QTest::newRow("too short for the suffix") << "_stamp.png"
                                              << "_stamp";
    QTest::newRow("prefix is the whole stem") << "dual_.png"
                                              << "dual_";
    QTest::newRow("capital prefix") << "DUAL_Grain.tga"
                                    << "Grain";
    // 32 hex digits in mixed case say nothing to a user, so a general name takes their place.
    QTest::newRow("identifier") << "0123456789abcdef0123456789ABCDEF.png"
                                << "Stamp";
    // The prefix is removed first, and what is left is then recognised as an identifier.
    QTest::newRow("uuid") << "pack_3f2a9c1e-0b4d-4e8f-9a6b-1c2d3e4f5a6b.png"
                          << "Stamp";
    // Eight hex digits are too few to count as an identifier and could be a word.
    QTest::newRow("short hex stays") << "deadbeef.png"
                                     << "deadbeef";
    QTest::newRow("plain") << "Leaf.png"
                           << "Leaf";
}

void TestAssetLibraries::displayNames() {
    QFETCH(QString, file);
    QFETCH(QString, name);
    QCOMPARE(QString::fromStdString(StampLibrary::displayNameFor(file.toStdString())), name);
}

void TestAssetLibraries::usageCountsDualTipsAndSorts() {
    QTemporaryDir dir;
    for (const char* f : {"b.png", "a.png", "leaf.png", "zz.png"}) {
        QVERIFY(tipImage(16).save(dir.filePath(f)));
    }
    StampLibrary lib;
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("stamp library: first run"));
    lib.load(dir.path().toStdString());
    std::vector<BrushPreset> presets(3);
    presets[0].name = "Leafy";
    presets[0].tipKind = BrushTip::Stamp;
    // A full path in other case than the file on disk; it still has to match leaf.png.
    presets[0].stampName = dir.filePath("LEAF.png").toStdString();
    presets[0].tipThumbnail.assign(4096, 9);
    presets[1].name = "Second";
    presets[1].tipKind = BrushTip::Round;
    presets[1].stampName = dir.filePath("zz.png").toStdString(); // a round tip uses no stamp
    presets[1].dual.tipType = DualTipType::Sampled;
    presets[1].dual.enabled = false; // switched off, still counted
    presets[1].dual.stampName = dir.filePath("leaf.png").toStdString();
    presets[2].name = "Shared";
    presets[2].tipKind = BrushTip::Textured;
    presets[2].stampName = "a.png";
    // This call also gives names and sorts the entries, so positions are looked up with
    // indexOfFile afterwards.
    lib.refreshUsage(presets);
    QStringList names;
    for (const StampPreset& e : lib.entries) {
        names << QString::fromStdString(e.displayName + "/" + e.fileName);
    }
    // Names from the presets where a preset names the file, from the stem otherwise; sorted by
    // name ignoring case.
    QCOMPARE(names, (QStringList{"b/b.png", "Leafy/leaf.png", "Shared/a.png", "zz/zz.png"}));
    const int32_t leaf = lib.indexOfFile("leaf.png");
    // One use from the main tip of "Leafy" and one from the dual tip of "Second". The thumbnail
    // checked next is the one set on "Leafy".
    QCOMPARE(lib.entries[size_t(leaf)].usage, 2);
    QCOMPARE(lib.entries[size_t(leaf)].thumbnail, std::vector<uint8_t>(4096, 9));
    QCOMPARE(lib.entries[size_t(lib.indexOfFile("zz.png"))].usage, 0);
    QVERIFY(QFile::exists(dir.filePath("stamps.dat"))); // names were made: the index is written
    StampLibrary reread;
    reread.load(dir.path().toStdString());
    QCOMPARE(reread.entries[size_t(reread.indexOfFile("a.png"))].displayName, std::string("Shared"));

    // Two files with the same display name order by file name.
    QVERIFY(lib.renameStamp(lib.indexOfFile("zz.png"), "b"));
    // Run without presets for its sorting. Both files are now called "b", so the file name
    // decides.
    lib.refreshUsage({});
    QCOMPARE(lib.entries[0].fileName, std::string("b.png"));
    QCOMPARE(lib.entries[1].fileName, std::string("zz.png"));
}

void TestAssetLibraries::removeStampTakesCacheAndGroup() {
    QTemporaryDir dir;
    QVERIFY(tipImage(64).save(dir.filePath("gone.png")));
    QVERIFY(tipImage(64).save(dir.filePath("stays.png")));
    StampTexture s;
    // Loading the stamp writes a .mipcache file under the same stem into the folder passed second,
    // which gives the removal a cache to delete.
    QVERIFY(s.loadFromFile(dir.filePath("gone.png").toStdString(), dir.path().toStdString()));
    QVERIFY(QFile::exists(dir.filePath("gone.mipcache")));
    StampLibrary lib;
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("stamp library: first run"));
    lib.load(dir.path().toStdString());
    // The first-run sweep has put the stamp into a group, so there is a membership to take away.
    QVERIFY(!lib.groups.groupOf("gone.png").empty());
    QVERIFY(lib.removeStamp(lib.indexOfFile("gone.png")));
    // One entry is left, so 5 is out of range and only false comes back.
    QVERIFY(!lib.removeStamp(5));
    QVERIFY(!QFile::exists(dir.filePath("gone.png")));
    QVERIFY(!QFile::exists(dir.filePath("gone.mipcache")));
    QCOMPARE(lib.entries.size(), size_t(1));
    AssetGroupList stored;
    QVERIFY(stored.load(lib.groupFilePath()));
    QVERIFY(!stored.membership.count("gone.png"));
    QVERIFY(stored.membership.count("stays.png"));
}

void TestAssetLibraries::stampThumbnailAndRename() {
    QTemporaryDir dir;
    QVERIFY(tipImage(64).save(dir.filePath("sq.png")));
    writeFile(dir.filePath("broken.png"), "not an image");
    StampLibrary lib;
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("stamp library: first run"));
    lib.load(dir.path().toStdString());
    const int32_t sq = lib.indexOfFile("sq.png");
    lib.ensureThumbnail(sq);
    // Refers into the entry itself, so it is used up before another call on the library could move
    // or refill the thumbnail.
    const std::vector<uint8_t>& t = lib.entries[size_t(sq)].thumbnail;
    QCOMPARE(t.size(), size_t(4096));
    // Row 32, column 32 of the 64 x 64 thumbnail, inside the square that runs from 16 to 47.
    // Values are inverted from the image: black 0 becomes 255, and the white corner becomes 0.
    QCOMPARE(t[32 * 64 + 32], uint8_t(255)); // the dark square is full coverage
    QCOMPARE(t[0], uint8_t(0));
    const int32_t broken = lib.indexOfFile("broken.png");
    lib.ensureThumbnail(broken);
    // A file that cannot be decoded still gets a thumbnail of full size, all zeros, not an empty
    // one.
    QCOMPARE(lib.entries[size_t(broken)].thumbnail, std::vector<uint8_t>(4096, 0));
    QVERIFY(!lib.renameStamp(sq, ""));
    QVERIFY(lib.renameStamp(sq, "Square"));
    // Nothing is saved explicitly here; renameStamp itself has to have written the index.
    StampLibrary reread;
    reread.load(dir.path().toStdString());
    QCOMPARE(reread.entries[size_t(reread.indexOfFile("sq.png"))].displayName, std::string("Square"));
}

void TestAssetLibraries::stampFirstRunSweepAndPackGroups() {
    QTemporaryDir dir;
    QVERIFY(tipImage(16).save(dir.filePath("old1.png")));
    QVERIFY(tipImage(16).save(dir.filePath("old2.png")));
    {
        StampLibrary lib;
        QTest::ignoreMessage(
            QtDebugMsg, "stamp library: first run with groups - 2 loose tips swept into 'Imported earlier'");
        lib.load(dir.path().toStdString());
    }
    QVERIFY(tipImage(16).save(dir.filePath("pack_a.png")));
    StampLibrary lib;
    lib.load(dir.path().toStdString());
    // An empty group id means loose. The stored flag from the first library stops the sweep
    // although this file is new.
    QCOMPARE(lib.groups.groupOf("pack_a.png"), std::string()); // new since: loose, not swept again
    // Creates or finds the group by name and stores it, since the next library reads it back from
    // disk without a separate save.
    lib.groupPackAssets("Pack", {"pack_a.png"});
    StampLibrary reread;
    reread.load(dir.path().toStdString());
    const int32_t g = reread.groups.indexOfGroup(reread.groups.groupOf("pack_a.png"));
    QVERIFY(g >= 0);
    QCOMPARE(reread.groups.groups[size_t(g)].name, std::string("Pack"));
}

// Runs without a GUI application object, so no display is needed; QImage works without one. The
// moc include below is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestAssetLibraries)
#include "test_asset_libraries.moc"
