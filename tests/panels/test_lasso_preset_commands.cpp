// The lasso preset panel's commands over a real library in a folder of the test's own: the
// menus of a tile and a heading, favourites, renaming with the statistics, duplicating,
// folders, and deleting onto the session's stack and restoring from it.
#include "document/document_stats.h"
#include "lasso_preset_fixture.h"

#include <QSignalSpy>
#include <QToolButton>

#include <algorithm>

using namespace vesk;
using namespace vesk::test;

namespace {

// The presets of the two folders are mixed on purpose, so that library index and grid place
// differ. By index: Chalk Wash 0, Ink Flat 1, Stray 2, Chalk Soft 3, Ink Fan 4. The grid shows the
// loose ones first and then folder by folder. Several tests compare against these numbers, so a
// new preset or another order here changes their expectations. Call it before the panel is built.
void seedStandard(LassoHome& home) {
    home.seed({{"inks", "Inks", false}, {"chalks", "Chalks", false}}, {{"Chalk Wash", "u-wash", ""},
                                                                       {"Ink Flat", "u-flat", "inks"},
                                                                       {"Stray", "u-stray", ""},
                                                                       {"Chalk Soft", "u-soft", "chalks"},
                                                                       {"Ink Fan", "u-fan", "inks"}});
}

// Gives -1 for a uuid the library does not hold. Ask again after a delete or a restore, since both
// shift the indices behind the place.
int indexOf(const LassoPresetPanel& panel, const char* uuid) {
    return panel.library().indexOfUuid(uuid);
}

// Takes a library rather than the panel, so that a list freshly read from disk can be asked as
// well.
bool favourite(const LassoLibrary& library, const std::string& uuid) {
    return std::find(library.favourites.begin(), library.favourites.end(), uuid) != library.favourites.end();
}

// The answer must be armed first, because deletePreset asks its question before it returns. A
// failed QVERIFY in here leaves only this helper: the test is marked as failed but runs on in the
// caller.
void deleteWithYes(LassoPresetPanel& panel, int index, BoxAnswer* seen = nullptr) {
    BoxAnswer local;
    BoxAnswer& box = seen ? *seen : local;
    box.arm(QMessageBox::Yes);
    panel.deletePreset(index);
    QVERIFY(box.seen);
}

} // namespace

// The tests share no folder and no panel, as they build their own. The one thing that outlives a
// test is the StatsStore singleton, which rename() therefore clears itself. A slot ending in _data
// fills the rows that the slot of the same name then fetches one at a time.
class TestLassoPresetCommands : public QObject {
    Q_OBJECT

private slots:
    void presetMenu();
    void menuMovesToFolders_data();
    void menuMovesToFolders();
    void favouritesComeAndGo();
    void rename_data();
    void rename();
    void duplicateInAFolder();
    void folderMenu();
    void newFolder();
    void deleteAsks();
    void deleteKeepsEightAndRestores();
    void currentAfterDelete_data();
    void currentAfterDelete();
    void restoreIntoItsFolder_data();
    void restoreIntoItsFolder();
    void undeletableFileKeepsThePreset();
};

void TestLassoPresetCommands::presetMenu() {
    LassoHome home;
    seedStandard(home);
    LassoPresetPanel panel;
    QSignalSpy chosen(&panel, &LassoPresetPanel::presetChosen);
    QSignalSpy overwrite(&panel, &LassoPresetPanel::overwriteRequested);
    MenuAnswer menu;
    menu.arm(QStringLiteral("Apply"));
    panel.showPresetMenu(indexOf(panel, "u-stray"), QPoint(10, 10));
    // Separators are recorded as "-", and the folder entries carry two leading spaces that an
    // armed text has to repeat. The folders come in the library's order, after the top level.
    QCOMPARE(menu.texts, (QStringList{"Apply", "Overwrite with Current Settings", "-", "Add to Favourites",
                                      "-", "Move to Folder", "  (top level)", "  Inks", "  Chalks", "-",
                                      "Rename...", "Duplicate", "-", "Delete"}));
    // Not even "  (top level)" is disabled, although this preset already is loose.
    QCOMPARE(menu.disabled, QStringList());
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).value<LassoPaintPreset>().uuid, std::string("u-stray"));
    QCOMPARE(panel.currentPresetUuid(), QStringLiteral("u-stray"));

    MenuAnswer second;
    second.arm(QStringLiteral("Overwrite with Current Settings"));
    panel.showPresetMenu(indexOf(panel, "u-fan"), QPoint(10, 10));
    QCOMPARE(overwrite.count(), 1);
    // The panel only asks for the overwrite: the signal carries the library index, here 4, while
    // presetChosen above carries a whole preset.
    QCOMPARE(overwrite.at(0).at(0).toInt(), indexOf(panel, "u-fan"));

    // Outside the library no menu opens.
    QVERIFY(!opensMenu([&] { panel.showPresetMenu(5, QPoint(10, 10)); }));
    // The five presets take the indices 0 to 4, so the 5 above is the first one past the end, and
    // -1 is what a failed uuid lookup gives.
    QVERIFY(!opensMenu([&] { panel.showPresetMenu(-1, QPoint(10, 10)); }));
}

// The entry is the menu's text, the folder is the id stored in the preset: "  Chalks" files it
// under "chalks", and the top level is the empty id.
void TestLassoPresetCommands::menuMovesToFolders_data() {
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("folder");
    QTest::newRow("loose into a folder") << "u-wash"
                                         << "  Chalks"
                                         << "chalks";
    QTest::newRow("to the top level") << "u-flat"
                                      << "  (top level)"
                                      << "";
    QTest::newRow("between folders") << "u-soft"
                                     << "  Inks"
                                     << "inks";
}

// A move by menu changes the preset's folder id and nothing about its place. The index taken
// before the move is therefore still good after it, and order.txt must keep its bytes.
void TestLassoPresetCommands::menuMovesToFolders() {
    QFETCH(QString, uuid);
    QFETCH(QString, entry);
    QFETCH(QString, folder);
    LassoHome home;
    seedStandard(home);
    LassoPresetPanel panel;
    // Read once the panel exists, so that only the menu's action lies between this and the second
    // reading.
    const QByteArray order = home.fileBytes(QStringLiteral("order.txt"));
    QSignalSpy changed(&panel, &LassoPresetPanel::libraryChanged);
    MenuAnswer menu;
    menu.arm(entry);
    const int index = panel.library().indexOfUuid(uuid.toStdString());
    panel.showPresetMenu(index, QPoint(10, 10));
    QCOMPARE(QString::fromStdString(panel.library().presets[size_t(index)].groupId), folder);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(home.fileBytes(QStringLiteral("order.txt")), order);
    // A second library over the same folder shows that the new folder id reached the disk and not
    // just the panel's memory.
    LassoLibrary reread(home.folder());
    reread.load();
    QCOMPARE(QString::fromStdString(reread.presets[size_t(reread.indexOfUuid(uuid.toStdString()))].groupId),
             folder);
}

// A favourite lives in three places that must agree after both steps: the library's list,
// favourites.txt and the mark on the tile. The menu offers the opposite entry once the preset is
// in the list.
void TestLassoPresetCommands::favouritesComeAndGo() {
    LassoHome home;
    seedStandard(home);
    LassoPresetPanel panel;
    QSignalSpy favourites(&panel, &LassoPresetPanel::favouritesChanged);
    const int index = indexOf(panel, "u-fan");
    MenuAnswer add;
    add.arm(QStringLiteral("Add to Favourites"));
    panel.showPresetMenu(index, QPoint(10, 10));
    QVERIFY(favourite(panel.library(), "u-fan"));
    QVERIFY(home.fileBytes(QStringLiteral("favourites.txt")).contains("u-fan"));
    // The tile is looked up by name for each check, so the test holds whether the panel updates a
    // tile or builds a new one.
    QVERIFY(tileNamed(panel, QStringLiteral("Ink Fan"))->isFavourite());

    MenuAnswer remove;
    remove.arm(QStringLiteral("Remove from Favourites"));
    panel.showPresetMenu(index, QPoint(10, 10));
    QVERIFY(remove.texts.contains(QStringLiteral("Remove from Favourites")));
    QVERIFY(!favourite(panel.library(), "u-fan"));
    QVERIFY(!home.fileBytes(QStringLiteral("favourites.txt")).contains("u-fan"));
    QVERIFY(!tileNamed(panel, QStringLiteral("Ink Fan"))->isFavourite());
    // One signal for adding and one for removing.
    QCOMPARE(favourites.count(), 2);
}

// A null QString stands for a cancelled dialog and a string of blanks for an accepted but useless
// name; both must leave the preset alone. The statistics have something to follow only where the
// trimmed answer differs from the old name.
void TestLassoPresetCommands::rename_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("statsFollow");
    QTest::newRow("new name, trimmed") << "  Wet Chalk "
                                       << "Wet Chalk" << true;
    QTest::newRow("its own name") << "Chalk Wash"
                                  << "Chalk Wash" << false;
    QTest::newRow("blank") << "   "
                           << "Chalk Wash" << false;
    QTest::newRow("cancelled") << QString() << "Chalk Wash" << false;
}

// The statistics are kept by preset name, not by uuid, so a rename has to carry the count over to
// the new key. With "  Wet Chalk " the store goes from Chalk Wash = 5 to Wet Chalk = 5, still with
// a single entry.
void TestLassoPresetCommands::rename() {
    QFETCH(QString, answer);
    QFETCH(QString, name);
    QFETCH(bool, statsFollow);
    LassoHome home;
    seedStandard(home);
    StatsStore& stats = StatsStore::instance();
    stats.aggregate.lassoPresetShapes.clear();
    stats.aggregate.lassoPresetShapes[QStringLiteral("Chalk Wash")] = 5;
    // Puts the name into currentLassoPreset too, the second place in the store that has to follow
    // a rename.
    stats.lassoPresetChosen(QStringLiteral("Chalk Wash"));
    LassoPresetPanel panel;
    const QString file = QStringLiteral("u-wash.lassoset");
    // Spoilt on disk, so that a rewrite shows.
    {
        // Truncating leaves zero bytes. The panel has been built by now and renames what it holds
        // in memory, and the inner scope closes the file before the panel writes to it.
        QFile f(QDir(home.folder()).filePath(file));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    // The preset's own name counts as accepted: its file is written again although neither the
    // name nor the statistics change.
    const bool accepted = !answer.isNull() && !answer.trimmed().isEmpty();
    // The name dialog opens from within the menu's action, so both answers must be armed before
    // showPresetMenu is called.
    InputAnswer input;
    input.arm(answer);
    MenuAnswer menu;
    menu.arm(QStringLiteral("Rename..."));
    panel.showPresetMenu(indexOf(panel, "u-wash"), QPoint(10, 10));
    QCOMPARE(input.title, QStringLiteral("Rename Preset"));
    QCOMPARE(input.label, QStringLiteral("Name:"));
    QCOMPARE(input.offered, QStringLiteral("Chalk Wash"));
    QCOMPARE(QString::fromStdString(panel.library().presets[size_t(indexOf(panel, "u-wash"))].name), name);
    QCOMPARE(!home.fileBytes(file).isEmpty(), accepted);
    // Without a rewrite the file is still empty, and a fresh load has no name to read from it.
    if (accepted) {
        LassoLibrary reread(home.folder());
        reread.load();
        QCOMPARE(QString::fromStdString(reread.presets[size_t(reread.indexOfUuid("u-wash"))].name), name);
    }
    const QString counted = statsFollow ? name : QStringLiteral("Chalk Wash");
    // The size is checked before the lookup below, because operator[] would add a missing key and
    // hide a count left under the wrong name.
    QCOMPARE(stats.aggregate.lassoPresetShapes.size(), size_t(1));
    QCOMPARE(stats.aggregate.lassoPresetShapes[counted], uint64_t(5));
    QCOMPARE(stats.currentLassoPreset, counted);
    // Empties the singleton for the tests that follow. The clearing at the top is still needed, as
    // a failed QCOMPARE returns before this line.
    stats.aggregate.lassoPresetShapes.clear();
    stats.lassoSettingsEdited();
}

// The copy is appended, so it gets index 5 behind the five seeded presets, and it keeps the folder
// and settings of its source. It becomes the current preset without presetChosen being sent,
// unlike one applied from the menu.
void TestLassoPresetCommands::duplicateInAFolder() {
    LassoHome home;
    seedStandard(home);
    LassoPresetPanel panel;
    QSignalSpy chosen(&panel, &LassoPresetPanel::presetChosen);
    MenuAnswer menu;
    menu.arm(QStringLiteral("Duplicate"));
    panel.showPresetMenu(indexOf(panel, "u-flat"), QPoint(10, 10));
    QCOMPARE(panel.library().presets.size(), size_t(6));
    // A reference into the panel's own list, good only as long as no preset is added or removed;
    // the rest of the test just reads.
    const LassoPaintPreset& copy = panel.library().presets.back();
    QCOMPARE(copy.name, std::string("Ink Flat copy"));
    QCOMPARE(copy.groupId, std::string("inks"));
    // The copy needs a uuid of its own because a preset's file is named after it, as in
    // u-wash.lassoset; sharing one would make two presets share a file.
    QVERIFY(!copy.uuid.empty() && copy.uuid != "u-flat");
    QCOMPARE(copy.settings, panel.library().presets[size_t(indexOf(panel, "u-flat"))].settings);
    QCOMPARE(panel.currentIndex(), 5);
    QCOMPARE(chosen.count(), 0);
    QVERIFY(tileNamed(panel, QStringLiteral("Ink Flat copy"))->isSelected());
    // Shown at the end of its folder's tiles; stored at the end of the order.
    QCOMPARE(tileNames(panel),
             (QStringList{"Chalk Wash", "Stray", "Ink Flat", "Ink Fan", "Ink Flat copy", "Chalk Soft"}));
    LassoLibrary reread(home.folder());
    reread.load();
    QCOMPARE(libraryNames(reread).last(), QStringLiteral("Ink Flat copy"));
    QCOMPARE(reread.presets.back().groupId, std::string("inks"));
}

// Three menus in a row on one panel: rename, a delete that is declined, and a delete that is
// confirmed. The later steps build on the earlier ones, so the question already names "Wet Inks".
void TestLassoPresetCommands::folderMenu() {
    LassoHome home;
    seedStandard(home);
    LassoPresetPanel panel;

    InputAnswer rename;
    rename.arm(QStringLiteral(" Wet Inks "));
    MenuAnswer menu;
    menu.arm(QStringLiteral("Rename Folder..."));
    panel.showFolderMenu(QStringLiteral("inks"), QPoint(10, 10));
    QCOMPARE(menu.texts, (QStringList{"Rename Folder...", "Export Folder as Pack...", "-", "Delete Folder"}));
    QCOMPARE(rename.title, QStringLiteral("Rename Folder"));
    QCOMPARE(rename.label, QStringLiteral("Folder name:"));
    QCOMPARE(rename.offered, QStringLiteral("Inks"));
    // The heading is found by its id, which a rename leaves as it was; the presets refer to that
    // id and need no change.
    QCOMPARE(headerWithId(panel, QStringLiteral("inks"))->name(), QStringLiteral("Wet Inks"));
    // A line holds the id, the collapsed flag as 0 or 1 and the trimmed name, with tabs between
    // them.
    QVERIFY(home.fileBytes(QStringLiteral("groups.txt")).contains("inks\t0\tWet Inks"));

    BoxAnswer no;
    no.arm(QMessageBox::No);
    MenuAnswer again;
    again.arm(QStringLiteral("Delete Folder"));
    panel.showFolderMenu(QStringLiteral("inks"), QPoint(10, 10));
    QCOMPARE(no.title, QStringLiteral("Delete Folder"));
    QCOMPARE(no.text,
             QStringLiteral("Delete the folder \"Wet Inks\"?\n\nThe presets in it are kept - they move "
                            "back out to the top with other loose items"));
    // No has to be the default button, so that a hasty Enter deletes nothing.
    QVERIFY(no.defaultNo);
    QCOMPARE(panel.library().groups.size(), size_t(2));

    BoxAnswer yes;
    yes.arm(QMessageBox::Yes);
    MenuAnswer third;
    third.arm(QStringLiteral("Delete Folder"));
    panel.showFolderMenu(QStringLiteral("inks"), QPoint(10, 10));
    QCOMPARE(panel.library().groups.size(), size_t(1));
    // Ink Flat and Ink Fan are loose now and take their places among the loose presets by library
    // index: 0, 1, 2, 4. Chalk Soft, index 3, still comes last because its folder is shown after
    // them.
    QCOMPARE(tileNames(panel), (QStringList{"Chalk Wash", "Ink Flat", "Stray", "Ink Fan", "Chalk Soft"}));
    QCOMPARE(panel.library().presets.size(), size_t(5));

    // The id no longer names a folder, so no menu may open for it.
    QVERIFY(!opensMenu([&] { panel.showFolderMenu(QStringLiteral("inks"), QPoint(10, 10)); }));
}

// Nothing is seeded, so the library starts empty and the counts below are those of the new folder
// alone. It gets a heading at once, though it holds no preset.
void TestLassoPresetCommands::newFolder() {
    LassoHome home;
    LassoPresetPanel panel;
    InputAnswer input;
    input.arm(QStringLiteral("  Washes "));
    QToolButton* group = nullptr;
    for (QToolButton* b : panel.findChildren<QToolButton*>())
        if (b->text() == QStringLiteral("+ Group"))
            group = b;
    group->click();
    QCOMPARE(input.title, QStringLiteral("New Folder"));
    QCOMPARE(input.label, QStringLiteral("Folder name:"));
    QCOMPARE(input.offered, QStringLiteral("Folder"));
    QCOMPARE(panel.library().groups.size(), size_t(1));
    QCOMPARE(panel.library().groups[0].name, std::string("Washes"));
    QCOMPARE(panel.headers().size(), 1);

    InputAnswer blank;
    // An accepted name of nothing but blanks makes no folder.
    blank.arm(QStringLiteral("   "));
    panel.newFolder();
    QCOMPARE(panel.library().groups.size(), size_t(1));
}

void TestLassoPresetCommands::deleteAsks() {
    LassoHome home;
    seedStandard(home);
    LassoPresetPanel panel;
    BoxAnswer no;
    no.arm(QMessageBox::No);
    // Delete is disabled while no preset is current, and click() on a disabled button does
    // nothing, so one has to be chosen first.
    panel.choosePreset(indexOf(panel, "u-flat"));
    panelButton(&panel, QStringLiteral("Delete"))->click();
    QVERIFY(no.seen);
    QCOMPARE(no.title, QStringLiteral("Delete Preset"));
    QCOMPARE(no.text, QStringLiteral("Delete \"Ink Flat\"?"));
    QVERIFY(no.defaultNo);
    QCOMPARE(panel.library().presets.size(), size_t(5));
    // Declining must leave all three alone: the entry in the list, the file on disk, and the stack
    // of deleted presets.
    QVERIFY(QFile::exists(panel.library().presetFilePath("u-flat")));
    QVERIFY(panel.deletedPresets().empty());
}

// The session's stack holds eight presets. Nine are deleted here, one more than fit, so one is
// dropped while the newest, Preset 8, stays on top.
void TestLassoPresetCommands::deleteKeepsEightAndRestores() {
    LassoHome home;
    std::vector<SeedPreset> seeds;
    std::vector<std::string> names, uuids;
    for (int i = 0; i < 10; ++i) {
        names.push_back("Preset " + std::to_string(i));
        uuids.push_back("u-" + std::to_string(i));
    }
    // A second loop, because c_str() may only be taken once both vectors have their full length:
    // growing them could move the strings and leave earlier pointers dangling.
    for (int i = 0; i < 10; ++i)
        seeds.push_back({names[size_t(i)].c_str(), uuids[size_t(i)].c_str(), ""});
    home.seed({}, seeds);
    LassoPresetPanel panel;
    panel.library().favourites = {"u-3"};
    // Always index 0: each delete moves the next preset up, so Preset 0 to Preset 8 go in turn and
    // Preset 9 is left.
    for (int i = 0; i < 9; ++i)
        deleteWithYes(panel, 0);
    QCOMPARE(libraryNames(panel.library()), QStringList{"Preset 9"});
    QVERIFY(!QFile::exists(panel.library().presetFilePath("u-3")));
    QVERIFY(panel.library().favourites.empty());
    QCOMPARE(panel.deletedPresets().size(), size_t(8));

    MenuAnswer menu;
    // Armed without an entry, just to read the menu. The next menu still has to say (8).
    menu.arm();
    panel.showPresetMenu(0, QPoint(10, 10));
    QCOMPARE(menu.texts.last(), QStringLiteral("Undo Deleted Preset (8)"));
    QCOMPARE(menu.toolTips[menu.texts.last()], QStringLiteral("Restore Preset 8"));

    // The newest first, each at the place it had.
    MenuAnswer restore;
    restore.arm(QStringLiteral("Undo Deleted Preset (8)"));
    panel.showPresetMenu(0, QPoint(10, 10));
    // The menu has put Preset 8 back at index 0, before Preset 9. This second call takes Preset 7
    // from the stack, which also had index 0 when it was deleted, and 8 - 2 = 6 remain.
    panel.restoreDeletedPreset();
    QCOMPARE(libraryNames(panel.library()), (QStringList{"Preset 7", "Preset 8", "Preset 9"}));
    QCOMPARE(panel.library().presets[0].uuid, std::string("u-7"));
    QCOMPARE(panel.currentIndex(), 0);
    QCOMPARE(panel.deletedPresets().size(), size_t(6));
    LassoLibrary reread(home.folder());
    reread.load();
    QCOMPARE(libraryNames(reread), (QStringList{"Preset 7", "Preset 8", "Preset 9"}));
}

// The new current preset is the one at the deleted index, or the last one if that index is gone.
// Stray had index 2, where Chalk Soft moves up; Ink Fan had 4, and the last index is then 3, Chalk
// Soft again. With none current before, deleting index 1 makes Stray current.
void TestLassoPresetCommands::currentAfterDelete_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QString>("after");
    // Library order: Chalk Wash, Ink Flat, Stray, Chalk Soft, Ink Fan.
    QTest::newRow("the current one: the next moves up") << "u-stray"
                                                        << "u-stray"
                                                        << "u-soft";
    QTest::newRow("the current last one: the one before") << "u-fan"
                                                          << "u-fan"
                                                          << "u-soft";
    QTest::newRow("another one: current kept") << "u-soft"
                                               << "u-wash"
                                               << "u-soft";
    QTest::newRow("none current") << ""
                                  << "u-flat"
                                  << "u-stray";
}

void TestLassoPresetCommands::currentAfterDelete() {
    QFETCH(QString, current);
    QFETCH(QString, deleted);
    QFETCH(QString, after);
    LassoHome home;
    seedStandard(home);
    LassoPresetPanel panel;
    if (!current.isEmpty())
        panel.choosePreset(panel.library().indexOfUuid(current.toStdString()));
    // Created after the choice above, whose signal must not be counted. The delete itself may
    // change the current preset but must not apply it.
    QSignalSpy chosen(&panel, &LassoPresetPanel::presetChosen);
    deleteWithYes(panel, panel.library().indexOfUuid(deleted.toStdString()));
    QCOMPARE(panel.currentPresetUuid(), after);
    QCOMPARE(chosen.count(), 0);
    QCOMPARE(panel.library().indexOfUuid(deleted.toStdString()), -1);
}

void TestLassoPresetCommands::restoreIntoItsFolder_data() {
    QTest::addColumn<bool>("folderDeleted");
    QTest::newRow("folder still there") << false;
    QTest::newRow("folder deleted since") << true;
}

void TestLassoPresetCommands::restoreIntoItsFolder() {
    QFETCH(bool, folderDeleted);
    LassoHome home;
    seedStandard(home);
    LassoPresetPanel panel;
    deleteWithYes(panel, indexOf(panel, "u-flat"));
    // Done on the library directly while the preset lies on the stack, which still remembers the
    // folder "inks". Restoring has to notice that the id is gone and make the preset loose.
    if (folderDeleted)
        panel.library().removeGroup("inks");
    panel.restoreDeletedPreset();
    // Back between Chalk Wash and Stray, not at the end of the list.
    QCOMPARE(indexOf(panel, "u-flat"), 1);
    const LassoPaintPreset& back = panel.library().presets[1];
    QCOMPARE(back.name, std::string("Ink Flat"));
    QCOMPARE(back.groupId, folderDeleted ? std::string() : std::string("inks"));
    QCOMPARE(back.settings.opacity, 0.5f);
    QCOMPARE(panel.currentPresetUuid(), QStringLiteral("u-flat"));
    QVERIFY(panel.deletedPresets().empty());
    LassoLibrary reread(home.folder());
    reread.load();
    QCOMPARE(reread.indexOfUuid("u-flat"), 1);
    QCOMPARE(reread.presets[1].groupId, back.groupId);
}

// The library reads every file of its folder at the next start: a file that stays would bring
// the preset back, so the delete must not pretend to have happened.
void TestLassoPresetCommands::undeletableFileKeepsThePreset() {
    LassoHome home;
    seedStandard(home);
    LassoPresetPanel panel;
    panel.library().favourites = {"u-soft"};
    // Written to disk as well, because the last check reads the favourites from a fresh load.
    QVERIFY(panel.library().saveFavourites());
    panel.choosePreset(indexOf(panel, "u-soft"));
    const QByteArray order = home.fileBytes(QStringLiteral("order.txt"));
    {
        // The lock lasts for this scope only, so the checks after it read an ordinary folder
        // again.
        LockedFolder locked(home.folder());
        if (!locked.ok())
            QSKIP("this file system can lock no folder");
        BoxAnswer question;
        question.arm(QMessageBox::Yes);
        BoxAnswer warning;
        // Two boxes come one after the other inside deletePreset. A timer of 0 fires once an event
        // loop runs, so the answer to the warning is armed while the call is already under way,
        // after the one for the question.
        QTimer::singleShot(0, [&] { warning.arm(QMessageBox::Ok); });
        panel.deletePreset(indexOf(panel, "u-soft"));
        QCOMPARE(warning.title, QStringLiteral("Delete Preset"));
        QCOMPARE(warning.text,
                 QStringLiteral("Could not delete the file of \"Chalk Soft\"; the preset was kept."));
    }
    QCOMPARE(indexOf(panel, "u-soft"), 3);
    QCOMPARE(panel.currentPresetUuid(), QStringLiteral("u-soft"));
    // An entry here would let the menu restore a preset that never left.
    QVERIFY(panel.deletedPresets().empty());
    QVERIFY(favourite(panel.library(), "u-soft"));
    QCOMPARE(home.fileBytes(QStringLiteral("order.txt")), order);
    LassoLibrary reread(home.folder());
    reread.load();
    // Exactly one: the failed delete may neither lose the preset nor leave it there twice.
    QCOMPARE(std::count_if(reread.presets.begin(), reread.presets.end(),
                           [](const LassoPaintPreset& p) { return p.uuid == "u-soft"; }),
             1);
    QVERIFY(favourite(reread, "u-soft"));
}

// Provides main() with the application object that widgets need. The moc include below has to
// stay, since the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestLassoPresetCommands)
#include "test_lasso_preset_commands.moc"
