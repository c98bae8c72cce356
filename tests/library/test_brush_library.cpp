/*
 * Runs the brush preset library against real files in temporary folders and checks both its state
 * in memory and what reaches the disk. Fixture owns the folder, and its loaded() registers the log
 * lines that a load must print, then builds and loads a library. Layout files for the reader are
 * assembled byte by byte here, so the reader is not merely checked against the library's own
 * writer. Many tests check a change twice, in the live library and in a second one on the same
 * folder, because load() takes effect once per object.
 */
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "brush_file_builder.h"
#include "library/brush_file.h"
#include "library/brush_preset_library.h"
#include "support/largest_allocation.h"

#include <csignal>
#include <sys/resource.h>

using namespace vesk;
namespace fs = std::filesystem;

namespace {

QString qs(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// A file that cannot be opened gives the same empty array as an empty file, so callers compare
// against known contents or check existence separately.
QByteArray readAll(const fs::path& p) {
    QFile f(qs(p));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening for writing truncates an existing file. The open has to come first in the condition,
// since the write depends on it, and a short write counts as failure.
bool writeAll(const fs::path& p, const QByteArray& bytes) {
    QFile f(qs(p));
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The id doubles as the file name in Fixture::writePreset, so it has to be usable as one there.
BrushPreset userPreset(const std::string& id, int32_t order = 0, const std::string& group = {}) {
    BrushPreset p;
    p.id = id;
    p.name = "Brush " + id;
    p.order = order;
    p.groupId = group;
    return p;
}

std::vector<std::string> ids(const BrushPresetLibrary& lib) {
    std::vector<std::string> out;
    for (const BrushPreset& p : lib.presets)
        out.push_back(p.id);
    return out;
}

// A library in a fresh temporary folder, loaded with the expected two log lines swallowed.
struct Fixture {
    // Must stay declared before folder, whose initializer reads dir.path(). The "brushes"
    // subfolder is only named here, not created, which lets tests start with a missing folder. The
    // directory is deleted with the fixture, so the fixture has to outlive any library still
    // writing to it.
    QTemporaryDir dir;
    fs::path folder = fs::path(dir.path().toStdString()) / "brushes";

    // Qt Test fails a test when a message registered with ignoreMessage does not arrive. The
    // second line therefore also checks the counts: loaded(2) demands exactly "6 presets (4
    // built-in, 2 from disk)". Must be called before load().
    void expectLoadLines(int presets, int fromDisk) {
        QTest::ignoreMessage(QtDebugMsg, qPrintable("brush library: " + qs(folder)));
        QTest::ignoreMessage(QtDebugMsg,
                             qPrintable(QStringLiteral("brush library: %1 presets (4 built-in, %2 from disk)")
                                            .arg(presets)
                                            .arg(fromDisk)));
    }
    // A failing QVERIFY records the failure but returns only from this helper, so the calling test
    // runs on.
    void writePreset(const BrushPreset& p) {
        fs::create_directories(folder);
        QVERIFY(writeAll(folder / (p.id + ".brush"), writeBrushFile(p)));
    }
    // fromDisk is the number of preset files the library should accept, not the number lying in
    // the folder.
    BrushPresetLibrary loaded(int fromDisk) {
        expectLoadLines(4 + fromDisk, fromDisk);
        BrushPresetLibrary lib(folder);
        lib.load();
        return lib;
    }
};

// The layout file, written here from its table for the reader's tests.
struct LayoutGroup {
    // Strings go into the file as a four-byte length followed by their bytes. The collapsed flag
    // is kept as a raw byte so that it is written just as given.
    std::string id, name;
    uint8_t collapsed;
};
struct LayoutEntry {
    std::string id, group;
    int32_t order;
    uint32_t highlight;
    uint8_t type;
};
// Every version shares the same start: magic, version, counted groups, counted entries. Version 2
// adds the favourites after the entries, and version 3 adds one type byte to each entry. Counts
// are taken from the vectors, so a damaged file has to be made by changing or cutting the result.
QByteArray layoutFile(uint32_t version, const std::vector<LayoutGroup>& groups,
                      const std::vector<LayoutEntry>& entries, const std::vector<std::string>& favourites) {
    bfb::Builder b(0, 0);
    b.out.append("VLAY", 4);
    b.u32(version);
    b.u32(uint32_t(groups.size()));
    for (const LayoutGroup& g : groups) {
        b.str(g.id);
        b.str(g.name);
        b.u8(g.collapsed);
    }
    b.u32(uint32_t(entries.size()));
    for (const LayoutEntry& e : entries) {
        b.str(e.id);
        b.str(e.group);
        b.i32(e.order);
        b.u32(e.highlight);
        // The type byte belongs to each entry, so writing it for an older version would shift
        // every entry after the first.
        if (version >= 3)
            b.u8(e.type);
    }
    if (version >= 2) {
        b.u32(uint32_t(favourites.size()));
        for (const std::string& f : favourites)
            b.str(f);
    }
    return b.out;
}

const std::vector<LayoutGroup> kGroups = {{"grp-1", "Inks", 1}, {"grp-2", "Paints", 0}};
// The entries cover four cases: a built-in in a real group, a user preset whose group does not
// exist, an id with no preset at all, and a user preset whose type here differs from the one in
// its file.
const std::vector<LayoutEntry> kEntries = {
    {"builtin-round-hard", "grp-1", 5, 0xFF112233, 1},
    {"u1", "grp-missing", 2, 0, 0},
    {"gone", "grp-1", 1, 0, 0},
    {"u2", "grp-2", 0, 0xFF445566, 2},
};
// Holds a duplicate and an id without a preset. With u1 and u2 loaded, the reader should keep only
// "u2", "u1".
const std::vector<std::string> kFavourites = {"u2", "u1", "u2", "gone"};

// Runs func with writes limited to `bytes` per file, so a write fails halfway for root too.
template <typename F> bool withFileSizeLimit(rlim_t bytes, F&& func) {
    // The limit and the signal setting apply to the whole process, so func should do nothing but
    // the save being tested. It also has to return normally, because the old settings are put back
    // by the plain statements after it.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Once ignored, the
    // write returns an error that the library can report, so this must happen before the limit
    // drops.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    // Copying old keeps the hard limit as it was. Only the soft limit is lowered, and a process
    // without privileges may raise that again up to the hard one.
    rlimit tight = old;
    tight.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &tight);
    const bool ok = func();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    return ok;
}

} // namespace

// Qt Test calls the private slots in the order they are declared, and runs a slot once per row
// when a slot of the same name ending in _data exists. A new test has to be declared here to run
// at all.
class TestBrushLibrary : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests and redirects the standard locations to test folders, so a
    // library built without a folder argument does not point at the user's real data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void defaultFolder();
    void missingFolderGivesTheBuiltIns();
    void folderThatCannotBeMadeWarns();
    void scanSkipsForeignAndRejectedFiles();
    void layoutVersions_data();
    void layoutVersions();
    void damagedLayouts_data();
    void damagedLayouts();
    void layoutRoundTrip();
    void smallLayoutAsksOnlyForItsBytes();
    void smallPresetsAskOnlyForTheirBytes();
    void assetPathsOnSaveAndLoad();
    void resolveAssetPath_data();
    void resolveAssetPath();
    void createGroupAndAddPreset();
    void moveGroup();
    void movePreset();
    void removeGroupAppendsInOrder();
    void removePreset();
    void unsafeIdsNeverReachTheFileSystem();
    void favourites();
    void lookupsCompareExactBytes_data();
    void lookupsCompareExactBytes();
    void highlightAndUpdate();
    void libraryEntry();
    void failedWritesKeepTheOldFiles();
};

// Construction only picks the folder. Nothing is read until load(), so the list is still empty.
void TestBrushLibrary::defaultFolder() {
    const BrushPresetLibrary lib;
    QCOMPARE(lib.folder.filename().string(), std::string("brushes"));
    QVERIFY(lib.folder.is_absolute());
    QVERIFY(lib.presets.empty() && !lib.loaded);
}

// load() creates the folder itself. The order checked here matters elsewhere: other tests address
// the built-ins by index, with 0 soft, 1 hard, 2 square and 3 airbrush.
void TestBrushLibrary::missingFolderGivesTheBuiltIns() {
    Fixture fx;
    BrushPresetLibrary lib = fx.loaded(0);
    QVERIFY(lib.loaded);
    QVERIFY(fs::is_directory(fx.folder));
    QCOMPARE(ids(lib), (std::vector<std::string>{"builtin-round-soft", "builtin-round-hard", "builtin-square",
                                                 "builtin-airbrush"}));
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(lib.presets[size_t(i)].order, i);
        QVERIFY(lib.presets[size_t(i)].groupId.empty());
        QCOMPARE(lib.presets[size_t(i)].tipThumbnail.size(), size_t(4096));
    }
    const BrushPreset& soft = lib.presets[0];
    QCOMPARE(soft.name, std::string("Round Soft"));
    QVERIFY(soft.hardness == 0.0f && soft.falloff == 0.15f && soft.minSizePercent == 50.0f);
    QVERIFY(soft.opacityMin == 0.5f && soft.pressureOpacity && !soft.pressureFlow);
    QCOMPARE(soft.highlight, 0xFFAB3C3Au);
    QCOMPARE(lib.presets[1].hardness, 1.0f);
    QCOMPARE(lib.presets[2].tipKind, 1);
    QCOMPARE(int(lib.presets[2].rotationMode), int(RotationMode::PenTilt));
    const BrushPreset& air = lib.presets[3];
    QVERIFY(air.size == 60.0f && air.spacing == 0.01f && air.flow == 0.15f && air.falloff == 1.0f);
    QVERIFY(air.dither && !air.pressureSize && air.pressureFlow);
    QCOMPARE(air.highlight, 0u);
    QVERIFY(QDir(qs(fx.folder)).entryList(QDir::Files).isEmpty()); // built-ins have no files

    // Loading again does nothing, even with a new file in the folder.
    fx.writePreset(userPreset("late"));
    // The loaded flag set by the first call stops this one. That is why other tests build a new
    // library whenever they want the folder read again.
    lib.load();
    QCOMPARE(lib.presets.size(), size_t(4));
}

// A regular file stands where the parent folder should be, so creating the folder fails whatever
// the user's permissions, even for root. Loading still has to finish with the built-ins.
void TestBrushLibrary::folderThatCannotBeMadeWarns() {
    QTemporaryDir dir;
    const fs::path blocker = fs::path(dir.path().toStdString()) / "file";
    QVERIFY(writeAll(blocker, "x"));
    BrushPresetLibrary lib(blocker / "brushes");
    // The text after the dash comes from the system and varies, so only its presence is required.
    // The path is escaped because characters such as dots would otherwise act as pattern syntax.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^brush library: could not create " +
                                            QRegularExpression::escape(qs(blocker / "brushes")) + " - .+"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^brush library: "));
    QTest::ignoreMessage(QtDebugMsg, "brush library: 4 presets (4 built-in, 0 from disk)");
    lib.load();
    QCOMPARE(lib.presets.size(), size_t(4));
    QVERIFY(lib.loaded);
}

// Seven candidates lie in the folder and two are accepted. Each rejected one fails for a single
// reason, so a lost check shows up as a wrong count.
void TestBrushLibrary::scanSkipsForeignAndRejectedFiles() {
    Fixture fx;
    fx.writePreset(userPreset("plain"));
    BrushPreset stamped = userPreset("stamped");
    stamped.tipKind = 2;
    fx.writePreset(stamped);
    // The contents of this file and the next are valid, so only the name can keep them out: the
    // extension is matched by case and must come last.
    QVERIFY(writeAll(fx.folder / "upper.BRUSH", writeBrushFile(userPreset("upper"))));
    QVERIFY(writeAll(fx.folder / "old.brush.bak", writeBrushFile(userPreset("old"))));
    QVERIFY(writeAll(fx.folder / "junk.brush", "BRSH not a preset"));
    // The file name is harmless but the id stored inside is not. The id later forms a file path,
    // so it has to be checked when the file is read.
    QVERIFY(writeAll(fx.folder / "escape.brush", bfb::file(27, [] {
                         bfb::Raw r;
                         r.id = "../escape";
                         return r;
                     }())));
    fs::create_directories(fx.folder / "dir.brush");
    BrushPresetLibrary lib = fx.loaded(2);
    QCOMPARE(ids(lib).size(), size_t(6));
    const BrushPreset* plain = lib.findByUuid("plain");
    QVERIFY(plain);
    // Thumbnails are drawn for presets that need no asset; a stamp tip waits for its image.
    QCOMPARE(plain->tipThumbnail.size(), size_t(4096));
    QVERIFY(lib.findByUuid("stamped")->tipThumbnail.empty());
    QVERIFY(!lib.findByUuid("upper") && !lib.findByUuid("old") && !lib.findByUuid("../escape"));
    QCOMPARE(lib.presets[4].order, 4); // no layout: orders are list positions
}

void TestBrushLibrary::layoutVersions_data() {
    QTest::addColumn<uint>("version");
    QTest::newRow("1") << 1u;
    QTest::newRow("2") << 2u;
    QTest::newRow("3") << 3u;
}

// The same groups, entries and favourites are written in each version, so the differences expected
// below come only from the fields that a version lacks.
void TestBrushLibrary::layoutVersions() {
    QFETCH(uint, version);
    Fixture fx;
    BrushPreset u1 = userPreset("u1");
    // The u1 entry in the layout carries type 0, so finding Smudge after loading proves that the
    // preset's own file wins.
    u1.brushType = BrushType::Smudge;
    fx.writePreset(u1);
    fx.writePreset(userPreset("u2"));
    QVERIFY(writeAll(fx.folder / "brush_layout.dat", layoutFile(version, kGroups, kEntries, kFavourites)));
    BrushPresetLibrary lib = fx.loaded(2);
    QCOMPARE(lib.groups.size(), size_t(2));
    QCOMPARE(lib.groups[0].name, std::string("Inks"));
    QVERIFY(lib.groups[0].collapsed && !lib.groups[1].collapsed);
    const BrushPreset* hard = lib.findByUuid("builtin-round-hard");
    QCOMPARE(hard->groupId, std::string("grp-1"));
    QCOMPARE(hard->order, 5);
    QCOMPARE(hard->highlight, 0xFF112233u);
    // A built-in has no file, so the layout is the only place its type can be kept. Before version
    // 3 there is no such byte and the built-in value stays.
    QCOMPARE(int(hard->brushType), version >= 3 ? 1 : 0);
    // A missing group leaves the preset ungrouped; user presets keep their file's brush type.
    QVERIFY(lib.findByUuid("u1")->groupId.empty());
    QCOMPARE(lib.findByUuid("u1")->order, 2);
    QCOMPARE(int(lib.findByUuid("u1")->brushType), int(BrushType::Smudge));
    QCOMPARE(lib.findByUuid("u2")->groupId, std::string("grp-2"));
    QCOMPARE(int(lib.findByUuid("u2")->brushType), 0);
    // Presets the layout does not mention follow the last ungrouped one, in list order.
    QCOMPARE(lib.findByUuid("builtin-round-soft")->order, 3);
    // The ungrouped preset placed last is u1 with order 2, so soft, square and airbrush get 3, 4
    // and 5. The hard brush also has order 5, but in grp-1, and orders are counted per group.
    QCOMPARE(lib.findByUuid("builtin-square")->order, 4);
    QCOMPARE(lib.findByUuid("builtin-airbrush")->order, 5);
    QCOMPARE(lib.favourites,
             version >= 2 ? (std::vector<std::string>{"u2", "u1"}) : std::vector<std::string>{});
}

// The reader keeps what it had read before the damage. The columns say how far it got: the groups
// kept, whether the first entry was applied, whether unmentioned presets were numbered (which
// takes a complete entry list), and the favourites kept.
void TestBrushLibrary::damagedLayouts_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("groups");
    QTest::addColumn<bool>("hardPlaced");
    QTest::addColumn<bool>("othersNumbered");
    QTest::addColumn<int>("favourites");
    const QByteArray good = layoutFile(3, kGroups, kEntries, kFavourites);
    QByteArray magic = good;
    magic[0] = 'X';
    QByteArray version4 = good;
    // Byte 4 is the low byte of the little-endian version number, right after the four magic
    // bytes.
    version4[4] = 4;
    std::vector<LayoutGroup> longName = kGroups;
    // Only the second group is over-long, so the first one is kept and reading stops there, giving
    // one group and no entries.
    longName[1].name = std::string(4097, 'n');
    // With no entries and no favourites the file ends in two zero counts of four bytes each.
    // Removing those 8 bytes gives the offset where the groups end, which is the same in the full
    // file.
    const int groupsEnd = layoutFile(3, kGroups, {}, {}).size() - 8; // before the entry count
    // Here only the favourites count is cut off. The entry count says 1 instead of 4 but takes the
    // same four bytes, so the offset also holds in the full file.
    const int firstEntryEnd = layoutFile(3, kGroups, {kEntries[0]}, {}).size() - 4;
    const int favouritesStart = layoutFile(3, kGroups, kEntries, {}).size() - 4;
    QTest::newRow("wrong magic") << magic << 0 << false << false << 0;
    QTest::newRow("version 4") << version4 << 0 << false << false << 0;
    QTest::newRow("over-long group name")
        << layoutFile(3, longName, kEntries, kFavourites) << 1 << false << false << 0;
    QTest::newRow("ends after the groups") << good.left(groupsEnd) << 2 << false << false << 0;
    // Six bytes into the second entry cover the length and text of "u1" but not its group. That
    // entry is dropped, while the first stays applied.
    QTest::newRow("ends inside the second entry") << good.left(firstEntryEnd + 6) << 2 << true << false << 0;
    // After the count (4) come the length of "u2" (4), its text (2) and half of the next length
    // (2). One favourite is therefore complete and the second is not.
    QTest::newRow("ends inside the favourites")
        << good.left(favouritesStart + 4 + 4 + 2 + 2) << 2 << true << true << 1;
}

void TestBrushLibrary::damagedLayouts() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, groups);
    QFETCH(bool, hardPlaced);
    QFETCH(bool, othersNumbered);
    QFETCH(int, favourites);
    Fixture fx;
    fx.writePreset(userPreset("u1"));
    fx.writePreset(userPreset("u2"));
    QVERIFY(writeAll(fx.folder / "brush_layout.dat", bytes));
    BrushPresetLibrary lib = fx.loaded(2);
    QCOMPARE(lib.presets.size(), size_t(6)); // damage never loses a preset
    QCOMPARE(int(lib.groups.size()), groups);
    // A damaged layout differs from a missing one. Without a layout file the orders are list
    // positions, which would give 1 here and 3 for the airbrush, but a file that breaks off early
    // leaves them at 0.
    QCOMPARE(lib.findByUuid("builtin-round-hard")->order, hardPlaced ? 5 : 0);
    QCOMPARE(lib.findByUuid("builtin-airbrush")->order, othersNumbered ? 5 : 0);
    QCOMPARE(int(lib.favourites.size()), favourites);
}

// The reader is bounded by a limit far above any real layout; a small file must not have the
// limit set aside to be read into.
void TestBrushLibrary::smallLayoutAsksOnlyForItsBytes() {
    // When a sanitizer replaces the allocator nothing is counted, and the size check below would
    // pass without testing anything.
    if (!test::largestAllocationCounted())
        QSKIP("the sanitizer owns the allocator: allocations are not counted");
    Fixture fx;
    fs::create_directories(fx.folder);
    const QByteArray bytes = layoutFile(3, kGroups, kEntries, kFavourites);
    QVERIFY(writeAll(fx.folder / "brush_layout.dat", bytes));
    BrushPresetLibrary lib(fx.folder);
    // loadLayout() is called without load(), so the presets that its entries refer to have to be
    // supplied by hand.
    lib.presets = builtInBrushPresets();
    // Reset directly before the call so that building and writing the file do not count. The
    // result is likewise fetched before any check can allocate.
    test::resetLargestAllocation();
    lib.loadLayout();
    const size_t largest = test::largestAllocation();
    QCOMPARE(lib.groups.size(), kGroups.size()); // the file was read
    // The file is about 200 bytes, so one mebibyte leaves ample room for ordinary allocations and
    // still catches a buffer of the reader's full limit.
    QVERIFY2(largest < (1u << 20), qPrintable(QStringLiteral("largest request: %1 bytes").arg(largest)));
}

// Every preset file is read at start: each is read into a block of its own size, never one of
// the reader's limit.
void TestBrushLibrary::smallPresetsAskOnlyForTheirBytes() {
    if (!test::largestAllocationCounted())
        QSKIP("the sanitizer owns the allocator: allocations are not counted");
    Fixture fx;
    fx.writePreset(userPreset("u1"));
    fx.writePreset(userPreset("u2"));
    // The presets are already written, so the measurement covers the whole load, including drawing
    // the thumbnails.
    test::resetLargestAllocation();
    BrushPresetLibrary lib = fx.loaded(2);
    const size_t largest = test::largestAllocation();
    QVERIFY(lib.findByUuid("u1") && lib.findByUuid("u2")); // the files were read
    QVERIFY2(largest < (1u << 20), qPrintable(QStringLiteral("largest request: %1 bytes").arg(largest)));
}

// The first library is destroyed before the second is loaded, so whatever the second one shows
// must have come from the folder.
void TestBrushLibrary::layoutRoundTrip() {
    Fixture fx;
    fx.writePreset(userPreset("u1"));
    {
        BrushPresetLibrary lib = fx.loaded(1);
        const std::string g = lib.createGroup("Inks");
        lib.groups[0].collapsed = true;
        lib.movePreset("u1", g, "");
        lib.setPresetHighlight("u1", 0x123456);
        lib.setFavourite("builtin-square", true);
        lib.setFavourite("u1", true);
        // Setting the field directly saves nothing, so the explicit saveLayout() below is what
        // carries this type to disk.
        lib.findByUuid("builtin-airbrush")->brushType = BrushType::Eraser;
        QVERIFY(lib.saveLayout());
    }
    BrushPresetLibrary again = fx.loaded(1);
    QCOMPARE(again.groups.size(), size_t(1));
    QVERIFY(again.groups[0].collapsed);
    QCOMPARE(again.findByUuid("u1")->groupId, again.groups[0].id);
    // The colour was set as 0x123456 and comes back with the top byte filled: 0xFF123456.
    QCOMPARE(again.findByUuid("u1")->highlight, 0xFF123456u);
    QCOMPARE(again.favourites, (std::vector<std::string>{"builtin-square", "u1"}));
    QCOMPARE(int(again.findByUuid("builtin-airbrush")->brushType), int(BrushType::Eraser));
    const QByteArray bytes = readAll(fx.folder / "brush_layout.dat");
    // New layouts are written as version 3. The length 8 is given explicitly because the literal
    // contains zero bytes, at which a plain C string would end.
    QVERIFY(bytes.startsWith(QByteArray("VLAY\x03\0\0\0", 8)));
}

// Saving shortens a path inside the library folder to a relative one, so the folder can move with
// its assets, and loading makes it absolute again. The small dummy files only have to exist, since
// a path is made canonical before it is compared with the folder.
void TestBrushLibrary::assetPathsOnSaveAndLoad() {
    Fixture fx;
    BrushPresetLibrary lib = fx.loaded(0);
    const fs::path sibling = fx.folder.parent_path() / "textures";
    fs::create_directories(sibling);
    QVERIFY(writeAll(fx.folder / "tip.png", "png"));
    QVERIFY(writeAll(sibling / "paper.png", "png"));
    BrushPreset p = userPreset("paths");
    p.tipKind = 2;
    p.stampName = (fx.folder / "tip.png").string();
    p.texture.assetId = (sibling / "paper.png").string();
    p.texture.colourAssetId = (fx.folder / "missing.png").string(); // cannot be made canonical
    p.dual.tipType = DualTipType::Sampled;
    // The extra "." checks that the path is normalised first: "brushes/./tip.png" is also stored
    // as "tip.png".
    p.dual.stampName = (fx.folder / "." / "tip.png").string();
    QVERIFY(lib.savePreset(p));
    // The record itself is untouched; the file holds the folder-relative forms.
    QCOMPARE(p.stampName, (fx.folder / "tip.png").string());
    // Decoded directly rather than through a library, because loading would already turn the
    // relative names back into absolute ones.
    BrushPreset stored;
    // Both temporary arrays live until the end of this statement, so the pointer stays valid
    // throughout the call.
    QVERIFY(readBrushBytes(reinterpret_cast<const uint8_t*>(readAll(fx.folder / "paths.brush").constData()),
                           size_t(readAll(fx.folder / "paths.brush").size()), stored));
    QCOMPARE(stored.stampName, std::string("tip.png"));
    QCOMPARE(stored.texture.assetId, p.texture.assetId); // "../textures/..." stays absolute
    QCOMPARE(stored.texture.colourAssetId, p.texture.colourAssetId);
    QCOMPARE(stored.dual.stampName, std::string("tip.png"));

    BrushPresetLibrary again = fx.loaded(1);
    const BrushPreset* back = again.findByUuid("paths");
    QVERIFY(back);
    QCOMPARE(back->stampName, (fx.folder / "tip.png").string());
    QCOMPARE(back->dual.stampName, (fx.folder / "tip.png").string());
    QCOMPARE(back->texture.assetId, p.texture.assetId);
}

// A path is left alone when it is empty, starts at the root, or starts with a drive letter, colon
// and either slash. Everything else is joined to the folder.
void TestBrushLibrary::resolveAssetPath_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("resolved"); // "@" stands for the folder
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("bare name") << "tip.png"
                               << "@/tip.png";
    QTest::newRow("relative folder") << "tips/a.png"
                                     << "@/tips/a.png";
    QTest::newRow("absolute") << "/data/tex.png"
                              << "/data/tex.png";
    QTest::newRow("drive path") << "C:/tex.png"
                                << "C:/tex.png";
    QTest::newRow("drive path, backslash") << "D:\\tex.png"
                                           << "D:\\tex.png";
    // Without a slash after the colon this does not count as a drive path, so it is treated as a
    // plain relative name.
    QTest::newRow("drive letter without separator") << "C:tex.png"
                                                    << "@/C:tex.png";
}

void TestBrushLibrary::resolveAssetPath() {
    QFETCH(QString, stored);
    QFETCH(QString, resolved);
    // Nothing exists at this path, and nothing needs to: resolving here works on the text alone.
    const BrushPresetLibrary lib(fs::path("/lib/brushes"));
    std::string path = stored.toStdString();
    lib.resolveAssetPath(path);
    // replace() changes the string in place, so it works on a copy and leaves the fetched row
    // value as it was.
    QCOMPARE(QString::fromStdString(path), QString(resolved).replace("@", "/lib/brushes"));
}

void TestBrushLibrary::createGroupAndAddPreset() {
    Fixture fx;
    BrushPresetLibrary lib = fx.loaded(0);
    const std::string id = lib.createGroup("");
    // The four characters of "grp-" plus 36 more.
    QCOMPARE(id.size(), size_t(40));
    QVERIFY(id.rfind("grp-", 0) == 0);
    QCOMPARE(lib.groups.back().name, std::string("Group"));
    QCOMPARE(lib.indexOfGroup(id), 0);
    QCOMPARE(lib.indexOfGroup("nope"), -1);
    QVERIFY(fs::exists(fx.folder / "brush_layout.dat"));
    // An over-long name is cut to 1024 characters rather than refused, while an empty one became
    // "Group" above.
    lib.createGroup(std::string(2000, 'g'));
    QCOMPARE(lib.groups.back().name.size(), size_t(1024));

    lib.presets[0].order = 0;
    lib.presets[1].order = 1;
    lib.presets[2].order = 5;
    lib.presets[3].groupId = id;
    lib.presets[3].order = 40;
    // The order 99 and the group passed in are both ignored: a new preset goes ungrouped to the
    // end. Ungrouped orders are 0, 1 and 5, so it gets 6. The airbrush's 40 does not count because
    // it sits in a group.
    lib.addPreset(userPreset("new-one", 99, id));
    const BrushPreset& added = lib.presets.back();
    QCOMPARE(added.order, 6);
    QVERIFY(added.groupId.empty());
    QVERIFY(fs::exists(fx.folder / "new-one.brush"));
    BrushPresetLibrary again = fx.loaded(1);
    QCOMPARE(again.findByUuid("new-one")->order, 6);
}

// The second argument is the index the group has after the move. Moving 0 to 2 in ABC takes A out,
// leaving BC, and puts it back at index 2, giving BCA.
void TestBrushLibrary::moveGroup() {
    Fixture fx;
    BrushPresetLibrary lib = fx.loaded(0);
    lib.groups = {{"A", "A", false}, {"B", "B", false}, {"C", "C", false}};
    const auto names = [&] {
        std::string s;
        for (const LibraryGroup& g : lib.groups)
            s += g.id;
        return s;
    };
    lib.moveGroup(0, 2);
    QCOMPARE(names(), std::string("BCA"));
    lib.moveGroup(2, 0);
    QCOMPARE(names(), std::string("ABC"));
    lib.moveGroup(2, 0);
    QCOMPARE(names(), std::string("CAB"));
    // The same index twice, a negative index and an index equal to the group count are all ignored
    // without changing the list.
    lib.moveGroup(1, 1);
    lib.moveGroup(-1, 0);
    lib.moveGroup(0, 3);
    QCOMPARE(names(), std::string("CAB"));
    // The groups were assigned straight to the field, so finding them on disk shows that
    // moveGroup() saves the layout itself.
    BrushPresetLibrary again = fx.loaded(0);
    QCOMPARE(again.groups.size(), size_t(3));
    QCOMPARE(again.groups[0].id, std::string("C"));
}

void TestBrushLibrary::movePreset() {
    Fixture fx;
    BrushPresetLibrary lib = fx.loaded(0);
    lib.groups = {{"g", "G", false}};
    // The orders 3, 7 and 9 have gaps so that renumbering is visible. These presets exist only in
    // memory, without files.
    lib.presets.push_back(userPreset("x", 3, "g"));
    lib.presets.push_back(userPreset("y", 7, "g"));
    lib.presets.push_back(userPreset("z", 9, "g"));
    const auto orderOf = [&](const std::string& id) { return lib.findByUuid(id)->order; };
    const auto groupOf = [&](const std::string& id) { return lib.findByUuid(id)->groupId; };

    lib.movePreset("x", "g", "x"); // before itself
    QCOMPARE(orderOf("x"), 3);
    // The layout file does not exist yet, so its absence proves that a move without effect writes
    // nothing.
    QVERIFY(!fs::exists(fx.folder / "brush_layout.dat"));
    lib.movePreset("missing", "g", "");
    QVERIFY(!fs::exists(fx.folder / "brush_layout.dat"));

    // Within its group, to the end: the group is numbered from 0.
    lib.movePreset("x", "g", "");
    // Sorted by order the group was x, y, z. With x taken out and appended it is y, z, x, numbered
    // 0, 1, 2.
    QCOMPARE(orderOf("y"), 0);
    QCOMPARE(orderOf("z"), 1);
    QCOMPARE(orderOf("x"), 2);
    QVERIFY(fs::exists(fx.folder / "brush_layout.dat"));

    // Before a preset of another group: both groups renumbered from 0.
    lib.movePreset("z", "", "builtin-round-hard");
    // Ungrouped presets become soft 0, z 1, hard 2, square 3, airbrush 4. The group that z left
    // closes its gap, with y at 0 and x at 1.
    QVERIFY(groupOf("z").empty());
    QCOMPARE(orderOf("builtin-round-soft"), 0);
    QCOMPARE(orderOf("z"), 1);
    QCOMPARE(orderOf("builtin-round-hard"), 2);
    QCOMPARE(orderOf("builtin-airbrush"), 4);
    QCOMPARE(orderOf("y"), 0);
    QCOMPARE(orderOf("x"), 1);

    // A "before" that is not in the target group puts it at the end.
    lib.movePreset("builtin-square", "g", "builtin-airbrush");
    // The airbrush is ungrouped, so it gives no position inside "g". The square brush lands after
    // y and x with order 2, and the ungrouped list closes up to soft 0, z 1, hard 2, airbrush 3.
    QCOMPARE(groupOf("builtin-square"), std::string("g"));
    QCOMPARE(orderOf("builtin-square"), 2);
    QCOMPARE(orderOf("builtin-airbrush"), 3);
}

// Removing a group keeps its presets. They join the ungrouped ones behind the highest order there,
// sorted by their order inside the group and not by list position: b (1), a (4), c (9) become 4,
// 5, 6.
void TestBrushLibrary::removeGroupAppendsInOrder() {
    Fixture fx;
    BrushPresetLibrary lib = fx.loaded(0);
    lib.groups = {{"g", "G", false}, {"h", "H", false}};
    lib.presets.push_back(userPreset("a", 4, "g"));
    lib.presets.push_back(userPreset("b", 1, "g"));
    lib.presets.push_back(userPreset("c", 9, "g"));
    lib.presets.push_back(userPreset("other", 0, "h"));
    lib.removeGroup("none");
    QCOMPARE(lib.groups.size(), size_t(2));
    lib.removeGroup("g"); // ungrouped built-ins hold orders 0..3
    QCOMPARE(lib.groups.size(), size_t(1));
    QCOMPARE(lib.groups[0].id, std::string("h"));
    QCOMPARE(lib.findByUuid("b")->order, 4);
    QCOMPARE(lib.findByUuid("a")->order, 5);
    QCOMPARE(lib.findByUuid("c")->order, 6);
    QVERIFY(lib.findByUuid("a")->groupId.empty());
    QCOMPARE(lib.findByUuid("other")->groupId, std::string("h"));
    // The added presets never had files, so only the built-ins load. Layout entries without a
    // preset are skipped.
    BrushPresetLibrary again = fx.loaded(0);
    QCOMPARE(again.groups.size(), size_t(1));
}

void TestBrushLibrary::removePreset() {
    Fixture fx;
    fx.writePreset(userPreset("gone"));
    fx.writePreset(userPreset("kept"));
    BrushPresetLibrary lib = fx.loaded(2);
    // "gone" appears twice because removing a preset must clear every occurrence, unlike
    // setFavourite(), which takes out one.
    lib.favourites = {"gone", "builtin-square", "gone"};
    // A built-in stays: list, favourites and files untouched.
    lib.favourites.push_back("builtin-round-soft");
    lib.removePreset(0);
    QCOMPARE(lib.presets.size(), size_t(6));
    QCOMPARE(lib.favourites.size(), size_t(4));
    QVERIFY(!fs::exists(fx.folder / "brush_layout.dat"));
    // With six presets, 6 is the first index past the end. It and -1 must change nothing.
    lib.removePreset(6);
    lib.removePreset(-1);
    QCOMPARE(lib.presets.size(), size_t(6));

    // The place of a scanned preset in the list is not assumed, so the index is worked out from
    // its address in the vector. The pointer must not be used once the preset is removed.
    const int index = int(lib.findByUuid("gone") - lib.presets.data());
    lib.removePreset(index);
    QVERIFY(!lib.findByUuid("gone"));
    QVERIFY(!fs::exists(fx.folder / "gone.brush"));
    QVERIFY(fs::exists(fx.folder / "kept.brush"));
    QCOMPARE(lib.favourites, (std::vector<std::string>{"builtin-square", "builtin-round-soft"}));
    BrushPresetLibrary again = fx.loaded(1);
    QCOMPARE(again.favourites, lib.favourites);
}

// An id becomes a file name by adding ".brush", so an id that leaves the folder could overwrite or
// delete a file elsewhere. Both saving and removing have to check it.
void TestBrushLibrary::unsafeIdsNeverReachTheFileSystem() {
    Fixture fx;
    BrushPresetLibrary lib = fx.loaded(0);
    // This is exactly where "../victim" would lead from the library folder, so the unchanged
    // contents prove that the id was not followed.
    const fs::path outside = fx.folder.parent_path() / "victim.brush";
    QVERIFY(writeAll(outside, "precious"));
    BrushPreset evil = userPreset("../victim");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^brush library: not saving"));
    QVERIFY(!lib.savePreset(evil));
    QCOMPARE(readAll(outside), QByteArray("precious"));
    for (const char* id : {"a/b", ""}) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^brush library: not saving"));
        QVERIFY(!lib.savePreset(userPreset(id)));
    }
    // Put straight into the list, since savePreset() refuses it, to reach the check made on
    // removal. The entry still leaves the list although no file is deleted.
    lib.presets.push_back(evil);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^brush library: not deleting"));
    lib.removePreset(int(lib.presets.size()) - 1);
    QVERIFY(!lib.findByUuid("../victim"));
    QCOMPARE(readAll(outside), QByteArray("precious"));
    // Built-ins are never written.
    QVERIFY(lib.savePreset(lib.presets[0]));
    // For a built-in, savePreset() reports success without writing, so callers need not tell the
    // two kinds apart.
    QVERIFY(!fs::exists(fx.folder / "builtin-round-soft.brush"));
    QCOMPARE(QDir(qs(fx.folder)).entryList(QDir::Files), QStringList{"brush_layout.dat"});
}

void TestBrushLibrary::favourites() {
    Fixture fx;
    BrushPresetLibrary lib = fx.loaded(0);
    const fs::path layout = fx.folder / "brush_layout.dat";
    lib.setFavourite("builtin-square", true);
    QVERIFY(fs::exists(layout));
    // Deleting the layout turns its existence into a signal: if it is back after the next calls,
    // one of them wrote needlessly.
    fs::remove(layout);
    lib.setFavourite("builtin-square", true); // already one: nothing written
    lib.setFavourite("nobody", true);
    lib.setFavourite("builtin-airbrush", false);
    QVERIFY(!fs::exists(layout));
    QCOMPARE(lib.favourites, std::vector<std::string>{"builtin-square"});
    lib.setFavourite("builtin-airbrush", true);
    lib.favourites.push_back("builtin-square"); // off removes the first occurrence only
    lib.setFavourite("builtin-square", false);
    // The list was square, airbrush, square. Taking out the first square leaves airbrush, square.
    QCOMPARE(lib.favourites, (std::vector<std::string>{"builtin-airbrush", "builtin-square"}));
    QVERIFY(fs::exists(layout));
}

// The rows look for near matches that must fail: another case, a prefix, a trailing space. A
// duplicate id gives the lower index, and an empty id gives -1.
void TestBrushLibrary::lookupsCompareExactBytes_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("favourite");
    QTest::newRow("first of two") << "twin" << 0 << true;
    QTest::newRow("other case") << "TWIN" << -1 << false;
    QTest::newRow("prefix") << "twi" << -1 << false;
    QTest::newRow("longer") << "twin " << -1 << false;
    QTest::newRow("not a favourite") << "solo" << 2 << false;
    QTest::newRow("empty") << "" << -1 << false;
}

void TestBrushLibrary::lookupsCompareExactBytes() {
    QFETCH(QString, id);
    QFETCH(int, index);
    QFETCH(bool, favourite);
    // The library is never loaded, so the list holds just the three presets added here and no
    // folder is involved.
    BrushPresetLibrary lib;
    for (const char* p : {"twin", "twin", "solo"}) {
        BrushPreset preset;
        preset.id = p;
        lib.presets.push_back(preset);
    }
    lib.favourites = {"twin"};
    QCOMPARE(lib.indexOfUuid(id.toStdString()), index);
    QCOMPARE(lib.isFavourite(id.toStdString()), favourite);
}

void TestBrushLibrary::highlightAndUpdate() {
    Fixture fx;
    fx.writePreset(userPreset("u"));
    BrushPresetLibrary lib = fx.loaded(1);
    // This pointer is used to the end of the test. It stays valid because the calls below change
    // presets in place and do not add or remove any.
    BrushPreset* u = lib.findByUuid("u");
    u->preview.assign(16, 1);
    u->previewWidth = u->previewHeight = 2;
    lib.setPresetHighlight("u", 0x336699);
    QCOMPARE(u->highlight, 0xFF336699u);
    QVERIFY(u->preview.empty() && u->previewWidth == 0);
    BrushPresetLibrary again = fx.loaded(1);
    QCOMPARE(again.findByUuid("u")->highlight, 0xFF336699u);
    // Zero means no highlight, so it stays 0 and does not become 0xFF000000.
    lib.setPresetHighlight("u", 0);
    QCOMPARE(u->highlight, 0u);

    // The edited preset below has an empty group and order 0. An update must keep the group, order
    // and highlight of the listed preset and take over only the rest, so an edit cannot move a
    // brush.
    u->groupId = "g";
    u->order = 7;
    u->highlight = 0xFF010203;
    BrushPreset edited = userPreset("u");
    edited.size = 123;
    edited.preview.assign(16, 1);
    edited.previewWidth = 2;
    const int index = int(u - lib.presets.data());
    lib.updatePreset(index, edited);
    QCOMPARE(u->size, 123.0f);
    QCOMPARE(u->groupId, std::string("g"));
    QCOMPARE(u->order, 7);
    QCOMPARE(u->highlight, 0xFF010203u);
    // A preview passed in with the edit is dropped too, so the library does not keep a picture of
    // earlier settings.
    QVERIFY(u->preview.empty() && u->previewWidth == 0);
    BrushPreset onDisk;
    const QByteArray bytes = readAll(fx.folder / "u.brush");
    QVERIFY(
        readBrushBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), onDisk));
    QCOMPARE(onDisk.size, 123.0f);
    // A built-in changes in memory only.
    BrushPreset bigSoft = lib.presets[0];
    bigSoft.size = 80;
    lib.updatePreset(0, bigSoft);
    QCOMPARE(lib.presets[0].size, 80.0f);
    QVERIFY(!fs::exists(fx.folder / "builtin-round-soft.brush"));
    // The built-in list is made afresh on each call, so the 80 set above must not show up here.
    QCOMPARE(builtInBrushPresets()[0].size, 20.0f);
}

// The entry records the favourite that followed the preset, which is enough to describe its old
// place in the list. The favourites are c, a, b, so for "a" the follower is "b".
void TestBrushLibrary::libraryEntry() {
    BrushPresetLibrary lib(fs::path("/unused"));
    lib.presets = {userPreset("a"), userPreset("b"), userPreset("c")};
    lib.favourites = {"c", "a", "b"};
    const BrushLibraryEntry a = BrushLibraryEntry::fromLibrary(lib, 0);
    QCOMPARE(a.preset.id, std::string("a"));
    QVERIFY(a.wasFavourite);
    QCOMPARE(a.nextFavouriteId, std::string("b"));
    const BrushLibraryEntry b = BrushLibraryEntry::fromLibrary(lib, 1);
    // The last favourite has no follower and a preset that is no favourite has none either. Only
    // wasFavourite tells the two cases apart.
    QVERIFY(b.wasFavourite && b.nextFavouriteId.empty());
    lib.favourites = {"b"};
    const BrushLibraryEntry c = BrushLibraryEntry::fromLibrary(lib, 2);
    QVERIFY(!c.wasFavourite && c.nextFavouriteId.empty());
}

// A save that fails halfway must return false, leave the previous file byte for byte as it was and
// leave no partial file behind.
void TestBrushLibrary::failedWritesKeepTheOldFiles() {
    Fixture fx;
    BrushPresetLibrary lib = fx.loaded(0);
    BrushPreset p = userPreset("keep");
    QVERIFY(lib.savePreset(p));
    QVERIFY(lib.saveLayout());
    const QByteArray presetBefore = readAll(fx.folder / "keep.brush");
    const QByteArray layoutBefore = readAll(fx.folder / "brush_layout.dat");

    // 512 * 512 * 4 is 1,048,576 bytes, four times the limit of 262,144.
    p.preview.assign(512 * 512 * 4, 7); // a megabyte, past the limit below
    p.previewWidth = p.previewHeight = 512;
    QVERIFY(!withFileSizeLimit(256 * 1024, [&] { return lib.savePreset(p); }));
    // 600 names of 1024 characters make 614,400 bytes, so the layout also passes the limit.
    for (int i = 0; i < 600; ++i)
        lib.groups.push_back({"grp-" + std::to_string(i), std::string(1024, 'n'), false});
    QVERIFY(!withFileSizeLimit(256 * 1024, [&] { return lib.saveLayout(); }));

    QCOMPARE(readAll(fx.folder / "keep.brush"), presetBefore);
    QCOMPARE(readAll(fx.folder / "brush_layout.dat"), layoutBefore);
    // An exact listing also catches temporary files left by the failed saves.
    QCOMPARE(QDir(qs(fx.folder)).entryList(QDir::Files), (QStringList{"brush_layout.dat", "keep.brush"}));
    // Without the limit the same writes go through.
    QVERIFY(lib.savePreset(p));
    QVERIFY(lib.saveLayout());
    // The file is larger than the preview alone, which confirms that the pixels are stored in full
    // and that the limit above was really exceeded.
    QVERIFY(readAll(fx.folder / "keep.brush").size() > 1024 * 1024);
}

// Supplies a main() without a GUI application, so the tests need no display. The .moc include
// after it is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestBrushLibrary)
#include "test_brush_library.moc"
