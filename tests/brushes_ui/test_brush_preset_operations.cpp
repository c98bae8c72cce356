// The brush panel's preset operations on the offscreen platform, over a library folder of the
// test's own: Save, Update, Delete with the undo of deleted batches, Rename, Duplicate,
// favourites and brush modes. The dialogs are answered through their real widgets, and what
// each step leaves on disk is read back through a fresh library.
#include "settings/app_settings.h"
#include "brushes_ui/brush_library_fixture.h"
#include "document/document_stats.h"
#include "panels/library_panels_fixture.h"
#include "support/test_settings.h"
#include "support/while_modal_open.h"
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/brush_preset_widget.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace vesk;

namespace {

// Id and name are separate here, because the tests look presets up by id and read names from tiles
// and dialogs. The order is the preset's place within its group.
BrushPreset makePreset(const std::string& id, const std::string& name, const std::string& group = {},
                       int order = 0) {
    BrushPreset preset;
    preset.id = id;
    preset.name = name;
    preset.groupId = group;
    preset.order = order;
    return preset;
}

// Replaces the user presets with these, written to their files as the library keeps them;
// the built-ins stay first.
int indexOf(const BrushPanel& panel, const std::string& id) {
    // Gives -1 for an id the library does not hold, which the tests use to show that a preset is
    // gone. Deletions shift the later indexes, so callers ask again each time and do not keep the
    // number.
    return panel.library().indexOfUuid(id);
}

// The library as a fresh start reads it from the folder.
BrushPresetLibrary reread(const BrushPanel& panel) {
    // Nothing is taken from the panel but the folder's path, so a change shows up here only if the
    // panel wrote it to disk.
    BrushPresetLibrary fresh(panel.library().folder);
    fresh.load();
    return fresh;
}

// Built-ins are left out and the rest sorted, so that two libraries compare equal whenever they
// hold the same user presets, in whatever order they were loaded.
std::vector<std::string> userIds(const BrushPresetLibrary& lib) {
    std::vector<std::string> ids;
    for (const BrushPreset& preset : lib.presets)
        if (!isBuiltInPresetId(preset.id))
            ids.push_back(preset.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A file that can't be opened gives an empty array, the same as an empty file. A caller that
// compares contents should therefore first check that it got some.
QByteArray fileBytes(const BrushPanel& panel, const std::string& id) {
    QFile file(QString::fromStdString(panel.library().presetFilePath(id).string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Ampersands that mark shortcut keys are taken out before comparing. The first match is returned,
// or null when the dialog has no such button.
QAbstractButton* buttonWithText(QWidget* dialog, const QString& text) {
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        if (button->text().remove(QLatin1Char('&')) == text)
            return button;
    return nullptr;
}

struct SeenBox {
    QString title;
    QString text;
};

// Runs command, answering the message box it opens with the button of that text; the box's
// title and text are kept. An empty title means no box opened.
SeenBox answerBox(const std::function<void()>& command, const QString& answer) {
    SeenBox seen;
    test::whileModalOpen<QMessageBox>(command, [&](QMessageBox& box) {
        // Title and text are copied before the click, since the click ends the box.
        seen = {box.windowTitle(), box.text()};
        // When the button is missing the box is rejected all the same. Otherwise the modal loop
        // would go on waiting, and the test would hang instead of failing at its next check.
        if (QAbstractButton* button = buttonWithText(&box, answer))
            button->click();
        else
            box.reject();
    });
    return seen;
}

// Runs a rename answering its input dialog with text.
bool renameTo(BrushPanel& panel, int index, const QString& text) {
    // The result tells whether the dialog was met, not whether the name changed: a blank name also
    // counts as answered.
    return test::whileModalOpen<QInputDialog>([&] { panel.onRenamePreset(index); },
                                              [&](QInputDialog& dialog) {
                                                  QCOMPARE(dialog.windowTitle(), "Rename Brush Preset");
                                                  QCOMPARE(dialog.labelText(), "New name:");
                                                  dialog.setTextValue(text);
                                                  dialog.accept();
                                              });
}

// The names come in the order of the panel's tiles, so a comparison with a list checks the order
// too.
QStringList tileNames(const BrushPanel& panel) {
    QStringList names;
    for (const BrushPresetWidget* tile : panel.tiles())
        names << tile->name;
    return names;
}

// A tile knows its preset's uuid and not its group, so the group is looked up in the library.
// Tiles whose preset is not found are passed over.
QStringList groupTileNames(const BrushPanel& panel, const std::string& groupId) {
    QStringList names;
    for (const BrushPresetWidget* tile : panel.tiles())
        if (const BrushPreset* preset = panel.library().findByUuid(tile->uuid);
            preset && preset->groupId == groupId)
            names << tile->name;
    return names;
}

// Every tile's index names the preset the tile shows.
bool tilesMatchLibrary(const BrushPanel& panel) {
    // Guards against stale indexes after a change: when "u-a" is removed from in front of "u-b",
    // the tile of "u-b" must count one less. The range is tested before the index is used, so a
    // stale one gives false and no read past the end. With no tiles the answer is true.
    const auto& presets = panel.library().presets;
    return std::all_of(panel.tiles().begin(), panel.tiles().end(), [&](const BrushPresetWidget* tile) {
        return tile->index >= 0 && tile->index < int(presets.size()) &&
               presets[size_t(tile->index)].id == tile->uuid;
    });
}

} // namespace

class TestBrushPresetOperations : public QObject {
    Q_OBJECT

private slots:
    // initTestCase() runs once; init() and cleanup() surround each test function and each of its
    // data rows.
    void initTestCase();
    void init();
    void cleanup();

    void footerButtonsRunTheOperations();
    void saveAddsAPresetThatIsNotCurrent_data();
    void saveAddsAPresetThatIsNotCurrent();
    void updateRewritesTheCurrentPreset_data();
    void updateRewritesTheCurrentPreset();
    void refusalsShowTheirBox_data();
    void refusalsShowTheirBox();
    void deletionQuestionsAndRestoreItem_data();
    void deletionQuestionsAndRestoreItem();
    void deletingKeepsTheCurrentPresetByUuid_data();
    void deletingKeepsTheCurrentPresetByUuid();
    void onlyTheNewestEightBatchesAreKept();
    void restorePutsGroupAndFavouriteBack();
    void duplicateNames_data();
    void duplicateNames();
    void duplicateSitsAfterItsSourceAndBecomesCurrent();
    void renameFoldsStatisticsAndReselects_data();
    void renameFoldsStatisticsAndReselects();
    void favouriteToggles();
    void brushModeRules_data();
    void brushModeRules();
    void brushModeMenuShowsAndSetsTheMode();
    void firstPresetOfAType();

private:
    // Tests reach the panel through this function and not through panel_, which is null until the
    // first call.
    BrushPanel& panel();
    // This store lasts for the whole run; the home and the panel are replaced for each row.
    // Declared first, it is also the last to be destroyed.
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::ScopedHome> home_;
    std::unique_ptr<BrushPanel> panel_;
};

void TestBrushPresetOperations::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
}

void TestBrushPresetOperations::init() {
    // Settings live in a singleton, so leftovers of the previous row have to go before the next
    // panel is built.
    AppSettings::instance().settings.clear();
    home_ = std::make_unique<test::ScopedHome>();
}

void TestBrushPresetOperations::cleanup() {
    // The order matters: the panel is taken down while the home it was created in is still there.
    panel_.reset();
    home_.reset();
}

BrushPanel& TestBrushPresetOperations::panel() {
    // Building waits for the first use, after init() has prepared settings and home. The panel
    // then stays the same for the rest of the row.
    if (!panel_)
        panel_ = std::make_unique<BrushPanel>();
    return *panel_;
}

// The steps build on each other. Deleting the current preset leaves none current, and saving a new
// one does not make it current, so the Update click at the end has nothing to overwrite and is
// refused.
void TestBrushPresetOperations::footerButtonsRunTheOperations() {
    BrushPanel& p = panel();
    test::fillBrushLibrary(p, {makePreset("u-ink", "Ink")});
    // The buttons are enabled even with no preset chosen; an operation that can't be done answers
    // with a box instead.
    for (QPushButton* button : {p.updateButton(), p.saveAsButton(), p.deleteButton()})
        QVERIFY(button->isEnabled());

    p.onPresetClicked(indexOf(p, "u-ink"));
    const SeenBox asked = answerBox([&] { p.deleteButton()->click(); }, QStringLiteral("Yes"));
    QCOMPARE(asked.title, QStringLiteral("Delete Preset"));
    QCOMPARE(indexOf(p, "u-ink"), -1);

    const size_t before = p.library().presets.size();
    // The dialog is accepted untouched, so the preset gets the suggested name, "New Brush".
    QVERIFY(test::whileModalOpen<QDialog>([&] { p.saveAsButton()->click(); },
                                          [](QDialog& dialog) { dialog.accept(); }));
    QCOMPARE(p.library().presets.size(), before + 1);
    QCOMPARE(p.library().presets.back().name, std::string("New Brush"));

    const SeenBox refused = answerBox([&] { p.updateButton()->click(); }, QStringLiteral("OK"));
    QCOMPARE(refused.title, QStringLiteral("No Preset Selected"));
}

// Two things are kept apart: whether the colours were stored, and whether the flag to use them is
// set. With a colour source they are stored even when unticked; without one, ticking the box does
// not set the flag. An empty stored name stands for no save at all, and the last two columns are
// then not read.
void TestBrushPresetOperations::saveAddsAPresetThatIsNotCurrent_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("tickColours");
    QTest::addColumn<bool>("withSource");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<bool>("saveColours");
    QTest::addColumn<bool>("sourceColours");
    QTest::newRow("trimmed, colours ticked") << "  Mine  " << true << true << "Mine" << true << true;
    QTest::newRow("colours kept though unticked") << "Mine" << false << true << "Mine" << false << true;
    QTest::newRow("no colour source") << "Mine" << true << false << "Mine" << false << false;
    QTest::newRow("blank name") << "   " << true << true << "" << false << false;
}

void TestBrushPresetOperations::saveAddsAPresetThatIsNotCurrent() {
    QFETCH(QString, typed);
    QFETCH(bool, tickColours);
    QFETCH(bool, withSource);
    QFETCH(QString, storedName);
    QFETCH(bool, saveColours);
    QFETCH(bool, sourceColours);

    BrushPanel& p = panel();
    test::fillBrushLibrary(p, {makePreset("u-ink", "Ink")});
    const Colour fg{0.2f, 0.4f, 0.6f, 1.0f};
    const Colour bg{0.9f, 0.8f, 0.1f, 1.0f};
    // The colours are captured by value, so the function the panel keeps does not depend on these
    // locals. One row leaves the source unset.
    if (withSource)
        p.colourSource = [fg, bg] { return std::pair<Colour, Colour>{fg, bg}; };
    p.onPresetClicked(indexOf(p, "u-ink"));
    // Changing the control, and not the preset, is what makes an unsaved edit. The panel hands out
    // its spin box as const, hence the cast.
    const_cast<QDoubleSpinBox*>(p.tipControls().opacity)->setValue(0.37);
    QVERIFY(p.unsavedEdits());
    const size_t before = p.library().presets.size();
    const size_t tilesBefore = p.tiles().size();
    QSignalSpy changed(&p, &BrushPanel::libraryChanged);
    QSignalSpy selected(&p, &BrushPanel::presetSelected);

    QVERIFY(test::whileModalOpen<QDialog>([&] { p.onSavePreset(); },
                                          [&](QDialog& dialog) {
                                              QCOMPARE(dialog.windowTitle(), "Save Brush Preset");
                                              auto* edit = dialog.findChild<QLineEdit*>();
                                              QCOMPARE(edit->text(), "New Brush");
                                              // The suggested name comes fully selected, so typing
                                              // replaces it.
                                              QCOMPARE(edit->selectedText(), "New Brush");
                                              auto* box = dialog.findChild<QCheckBox*>();
                                              QCOMPARE(box->text(),
                                                       "Also save the foreground and background colours");
                                              QVERIFY(!box->isChecked());
                                              edit->setText(typed);
                                              box->setChecked(tickColours);
                                              // The real button is pressed, not accept(), so its
                                              // connection to the dialog is tested too.
                                              buttonWithText(&dialog, QStringLiteral("Save"))->click();
                                          }));

    // Saving adds a preset beside the current one, so neither signal is sent and "u-ink" stays
    // current.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(selected.count(), 0);
    QCOMPARE(p.currentUuid(), QStringLiteral("u-ink"));
    // A name of spaces is empty once trimmed. The dialog closes but nothing is stored, so the edit
    // still counts as unsaved.
    if (storedName.isEmpty()) {
        QCOMPARE(p.library().presets.size(), before);
        QVERIFY(p.unsavedEdits());
        return;
    }
    QCOMPARE(p.library().presets.size(), before + 1);
    // The edit is held by the new preset now, so it no longer counts as unsaved, and the Update
    // button loses the style that marks it.
    QVERIFY(!p.unsavedEdits());
    QVERIFY(p.updateButton()->styleSheet().isEmpty());
    // A copy, so it stays valid whatever later happens to the library's list.
    const BrushPreset saved = p.library().presets.back();
    QCOMPARE(QString::fromStdString(saved.name), storedName);
    QVERIFY(saved.id != "u-ink" && !saved.id.empty());
    QCOMPARE(saved.opacity, 0.37f);
    QCOMPARE(saved.saveColours, saveColours);
    // One channel of each colour is enough to recognise it: red 0.2 for the foreground, green 0.8
    // for the background. The result must match the column, so a row without a source fails if
    // these colours turn up.
    QCOMPARE(saved.foreground.r == fg.r && saved.background.g == bg.g, sourceColours);
    QCOMPARE(p.tiles().size(), tilesBefore + 1);
    // The new tile is added after all the others, like the preset in the library.
    QCOMPARE(p.tiles().back()->uuid, saved.id);

    const BrushPresetLibrary fresh = reread(p);
    const BrushPreset* onDisk = fresh.findByUuid(saved.id);
    QVERIFY(onDisk);
    QCOMPARE(onDisk->name, saved.name);
    QCOMPARE(onDisk->saveColours, saveColours);
}

// The signal is expected only when the preset has a tile to refresh. With the tile filtered out
// the file is still rewritten, but nothing is emitted.
void TestBrushPresetOperations::updateRewritesTheCurrentPreset_data() {
    QTest::addColumn<bool>("hiddenBySearch");
    QTest::addColumn<int>("emitted");
    QTest::newRow("tile shown") << false << 1;
    QTest::newRow("tile filtered out") << true << 0;
}

void TestBrushPresetOperations::updateRewritesTheCurrentPreset() {
    QFETCH(bool, hiddenBySearch);
    QFETCH(int, emitted);

    BrushPanel& p = panel();
    // Group, colour flag and highlight are not brush controls. Giving them values that are not the
    // defaults shows whether Update keeps them or overwrites them with blank ones.
    BrushPreset ink = makePreset("u-ink", "Ink", "grp-a", 3);
    ink.saveColours = true;
    ink.highlight = 0xFF336699u;
    test::fillBrushLibrary(p, {ink}, {{"grp-a", "Group A", false}});
    // Pure red and pure blue, so that one channel of each identifies it in the stored preset.
    p.colourSource = [] { return std::pair<Colour, Colour>{{1, 0, 0, 1}, {0, 0, 1, 1}}; };
    p.onPresetClicked(indexOf(p, "u-ink"));
    const QByteArray before = fileBytes(p, "u-ink");
    // Without this check a file that could not be read would give an empty array, and the later
    // comparison would pass for the wrong reason.
    QVERIFY(!before.isEmpty());
    const_cast<QDoubleSpinBox*>(p.tipControls().opacity)->setValue(0.42);
    if (hiddenBySearch) {
        // The search may be applied a little after the text changes, so the check is repeated
        // while events run until the tiles are gone.
        p.searchEdit()->setText(QStringLiteral("nothing like it"));
        QTRY_VERIFY(p.tiles().empty());
    }
    // The spy starts after the click, the edit and the search, so it counts only what Update
    // itself emits.
    QSignalSpy changed(&p, &BrushPanel::libraryChanged);
    p.onUpdatePreset();

    QCOMPARE(changed.count(), emitted);
    QVERIFY(!p.unsavedEdits());
    QVERIFY(fileBytes(p, "u-ink") != before);
    const BrushPresetLibrary fresh = reread(p);
    const BrushPreset* stored = fresh.findByUuid("u-ink");
    QVERIFY(stored);
    // Name, group and highlight come through unchanged, while opacity and both colours are the new
    // ones.
    QCOMPARE(stored->name, std::string("Ink"));
    QCOMPARE(stored->opacity, 0.42f);
    QVERIFY(stored->saveColours);
    QCOMPARE(stored->foreground.r, 1.0f);
    QCOMPARE(stored->background.b, 1.0f);
    QCOMPARE(stored->groupId, std::string("grp-a"));
    QCOMPARE(stored->highlight, 0xFF336699u);
}

// The first column is a key that the test turns into a call; the other two hold the exact title
// and text of the box.
void TestBrushPresetOperations::refusalsShowTheirBox_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("update, none current") << "update none"
                                          << "No Preset Selected"
                                          << "Select a preset first, then click Update to overwrite it.";
    QTest::newRow("update built-in") << "update builtin"
                                     << "Cannot Update"
                                     << "Built-in presets cannot be updated. Use Save to create a copy.";
    QTest::newRow("delete built-in") << "delete builtin"
                                     << "Cannot Delete"
                                     << "Built-in presets cannot be deleted.";
    QTest::newRow("delete selection of built-ins") << "delete builtins"
                                                   << "Cannot Delete"
                                                   << "Built-in presets cannot be deleted.";
    QTest::newRow("rename built-in") << "rename builtin"
                                     << "Cannot Rename"
                                     << "Built-in presets can't be renamed. Save a copy first.";
}

// Each refusal must leave things as they were: the same number of presets, nothing to undo, and
// the built-in's name intact.
void TestBrushPresetOperations::refusalsShowTheirBox() {
    QFETCH(QString, operation);
    QFETCH(QString, title);
    QFETCH(QString, text);

    BrushPanel& p = panel();
    test::fillBrushLibrary(p, {makePreset("u-ink", "Ink")});
    const std::vector<std::string> ids = userIds(p.library());
    const size_t count = p.library().presets.size();
    // The clicks below use indexes 0 and 1 directly, which is right only while both are built-ins.
    QVERIFY(isBuiltInPresetId(p.library().presets[0].id) && isBuiltInPresetId(p.library().presets[1].id));
    // The row for no current preset depends on nothing having been clicked in a new panel.
    if (operation != "update none")
        p.onPresetClicked(0);
    if (operation == "delete builtins")
        p.onPresetClicked(1, Qt::ControlModifier);

    // Three routes lead to a deletion box or its refusal here: passing true asks about the current
    // preset, while onDeletePreset() acts on the whole selection. Each must open a box, or the
    // empty title fails the comparison.
    const SeenBox seen = answerBox(
        [&] {
            if (operation.startsWith("update"))
                p.onUpdatePreset();
            else if (operation == "delete builtin")
                p.deleteCurrentPreset(true);
            else if (operation == "delete builtins")
                p.onDeletePreset();
            else
                p.onRenamePreset(0);
        },
        QStringLiteral("OK"));
    QCOMPARE(seen.title, title);
    QCOMPARE(seen.text, text);
    QCOMPARE(p.library().presets.size(), count);
    QVERIFY(p.deletedStack().empty());
    QCOMPARE(p.library().presets[0].name, builtInBrushPresets()[0].name);
}

// The number in the restore entry counts batches and not presets: deleting three at once reads
// "Undo Deleted Brushes (1)". The word is singular or plural by the size of the newest batch, and
// the tooltip names a single brush but counts several. An empty entry means that none is expected.
void TestBrushPresetOperations::deletionQuestionsAndRestoreItem_data() {
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<bool>("withBuiltIns");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("one") << QStringList{"u-b"} << false << "Yes"
                         << "Delete Preset"
                         << "Delete preset 'Bee'?"
                         << "Undo Deleted Brush (1)"
                         << "Restore \"Bee\"";
    QTest::newRow("three and two built-ins") << QStringList{"u-a", "u-b", "u-c"} << true << "Yes"
                                             << "Delete Presets"
                                             << "Delete 3 presets?\n(2 built-in presets will be skipped.)"
                                             << "Undo Deleted Brushes (1)"
                                             << "Restore 3 brushes";
    QTest::newRow("two") << QStringList{"u-a", "u-c"} << false << "Yes"
                         << "Delete Presets"
                         << "Delete 2 presets?"
                         << "Undo Deleted Brushes (1)"
                         << "Restore 2 brushes";
    QTest::newRow("answered no") << QStringList{"u-a", "u-c"} << false << "No"
                                 << "Delete Presets"
                                 << "Delete 2 presets?"
                                 << ""
                                 << "";
}

void TestBrushPresetOperations::deletionQuestionsAndRestoreItem() {
    QFETCH(QStringList, selection);
    QFETCH(bool, withBuiltIns);
    QFETCH(QString, answer);
    QFETCH(QString, title);
    QFETCH(QString, question);
    QFETCH(QString, item);
    QFETCH(QString, tooltip);

    BrushPanel& p = panel();
    test::fillBrushLibrary(p, {makePreset("u-a", "Ay"), makePreset("u-b", "Bee"), makePreset("u-c", "Sea"),
                               makePreset("u-d", "Dee")});
    // The plain click starts a new selection and each click with Control adds to it. "u-d" is
    // never selected and serves to show that other presets are left alone.
    p.onPresetClicked(indexOf(p, selection.first().toStdString()));
    for (qsizetype i = 1; i < selection.size(); ++i)
        p.onPresetClicked(indexOf(p, selection[i].toStdString()), Qt::ControlModifier);
    // Two built-ins join the selection. They are mentioned in the question as skipped and must
    // still be there afterwards.
    if (withBuiltIns) {
        p.onPresetClicked(0, Qt::ControlModifier);
        p.onPresetClicked(1, Qt::ControlModifier);
    }
    // Made after the clicks, so that only the deletion is counted.
    QSignalSpy changed(&p, &BrushPanel::libraryChanged);

    const SeenBox seen = answerBox([&] { p.onDeletePreset(); }, answer);
    QCOMPARE(seen.title, title);
    QCOMPARE(seen.text, question);

    QMenu menu;
    // Returns null and leaves the menu untouched when there is nothing to restore, which is also
    // the outcome of answering No.
    QAction* restore = p.addRestoreDeletedAction(&menu);
    if (item.isEmpty()) {
        QVERIFY(!restore);
        QVERIFY(menu.actions().isEmpty());
        QCOMPARE(changed.count(), 0);
        for (const QString& id : selection)
            QVERIFY(indexOf(p, id.toStdString()) >= 0);
        return;
    }
    QVERIFY(restore);
    QCOMPARE(restore->text(), item);
    QCOMPARE(restore->toolTip(), tooltip);
    // A batch is announced once, however many presets it held.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(p.deletedStack().size(), size_t(1));
    // A preset must be gone from memory and its file from the folder; a file left behind would
    // bring it back at the next load.
    for (const QString& id : selection) {
        QCOMPARE(indexOf(p, id.toStdString()), -1);
        QVERIFY(
            !QFile::exists(QString::fromStdString(p.library().presetFilePath(id.toStdString()).string())));
    }
    QVERIFY(isBuiltInPresetId(p.library().presets[0].id) && isBuiltInPresetId(p.library().presets[1].id));
    // Removing several presets shifts the later ones by different amounts, so every remaining
    // tile's index is checked against the library.
    QVERIFY(tilesMatchLibrary(p));
    QCOMPARE(userIds(reread(p)), userIds(p.library()));

    // A menu that holds an item gets a separator before the restore item.
    QMenu withItem;
    withItem.addAction(QStringLiteral("Something"));
    QVERIFY(p.addRestoreDeletedAction(&withItem));
    // The existing entry, the separator and the restore entry make three.
    QCOMPARE(withItem.actions().size(), 3);
    QVERIFY(withItem.actions()[1]->isSeparator());

    // One call brings back the whole batch, since the restore works on batches and not on single
    // presets.
    p.restoreLastDeleted();
    for (const QString& id : selection)
        QVERIFY(indexOf(p, id.toStdString()) >= 0);
    QVERIFY(p.deletedStack().empty());
    QCOMPARE(userIds(reread(p)), (std::vector<std::string>{"u-a", "u-b", "u-c", "u-d"}));
}

// With "u-b" current, one preset is removed at, before or after it. An empty second column means
// that no preset is current afterwards.
void TestBrushPresetOperations::deletingKeepsTheCurrentPresetByUuid_data() {
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("current");
    QTest::newRow("the current one") << "u-b"
                                     << "";
    QTest::newRow("one before it") << "u-a"
                                   << "u-b";
    QTest::newRow("one after it") << "u-c"
                                  << "u-b";
}

void TestBrushPresetOperations::deletingKeepsTheCurrentPresetByUuid() {
    QFETCH(QString, removed);
    QFETCH(QString, current);

    BrushPanel& p = panel();
    test::fillBrushLibrary(p, {makePreset("u-a", "Ay"), makePreset("u-b", "Bee"), makePreset("u-c", "Sea")});
    p.onPresetClicked(indexOf(p, "u-b"));
    // Remembered because losing the current preset must not reset the controls: the brush in use
    // keeps its values.
    const float opacity = float(p.tipControls().opacity->value());
    p.removePresetAt(indexOf(p, removed.toStdString()));

    // The current preset is followed by its uuid. When "u-a" goes, "u-b" moves one index down, and
    // an index kept from before would point at "u-c".
    QCOMPARE(p.currentUuid(), current);
    if (current.isEmpty()) {
        QCOMPARE(p.currentIndex(), -1);
        QCOMPARE(float(p.tipControls().opacity->value()), opacity);
    } else {
        QCOMPARE(p.currentIndex(), indexOf(p, current.toStdString()));
    }
    // A removed preset must not linger in the selection, where a later operation on the selection
    // would still find it.
    QVERIFY(!p.selectedUuids().count(removed.toStdString()));
    QVERIFY(!tileNames(p).contains(removed == "u-a" ? "Ay" : removed == "u-b" ? "Bee" : "Sea"));
    QVERIFY(tilesMatchLibrary(p));
}

// Ten deletions make ten batches and the stack holds eight, so the two oldest, P0 and P1, fall out
// and P2 is the oldest left.
void TestBrushPresetOperations::onlyTheNewestEightBatchesAreKept() {
    BrushPanel& p = panel();
    std::vector<BrushPreset> presets;
    for (int i = 0; i < 10; ++i)
        presets.push_back(makePreset("u-" + std::to_string(i), "P" + std::to_string(i)));
    test::fillBrushLibrary(p, presets);
    for (int i = 0; i < 10; ++i) {
        // The index is looked up anew each round, as every deletion moves the presets behind it.
        p.onPresetClicked(indexOf(p, "u-" + std::to_string(i)));
        p.deleteCurrentPreset(false);
    }
    QCOMPARE(p.deletedStack().size(), size_t(8));
    QMenu menu;
    QCOMPARE(p.addRestoreDeletedAction(&menu)->text(), QStringLiteral("Undo Deleted Brush (8)"));
    QCOMPARE(p.deletedStack().front().label, QStringLiteral("\"P2\""));

    // An empty batch is no batch.
    p.rememberDeleted({}, QStringLiteral("nothing"));
    QCOMPARE(p.deletedStack().size(), size_t(8));

    // Eight restores empty the stack. The ninth call after the loop shows that restoring from an
    // empty stack does nothing.
    for (int i = 0; i < 8; ++i)
        p.restoreLastDeleted();
    p.restoreLastDeleted();
    QVERIFY(p.deletedStack().empty());
    QVERIFY(!p.addRestoreDeletedAction(&menu));
    // "u-0" and "u-1" are missing for good: their batches were dropped, so nothing could bring
    // them back.
    const std::vector<std::string> expected{"u-2", "u-3", "u-4", "u-5", "u-6", "u-7", "u-8", "u-9"};
    QCOMPARE(userIds(p.library()), expected);
    QCOMPARE(userIds(reread(p)), expected);
}

// Restoring goes from the newest batch to the oldest, while the library has changed in between.
// The test covers a group that no longer exists, a favourite added meanwhile, and a current preset
// that must not change.
void TestBrushPresetOperations::restorePutsGroupAndFavouriteBack() {
    BrushPanel& p = panel();
    test::fillBrushLibrary(p,
                           {makePreset("u-a", "Ay"), makePreset("u-b", "Bee", "grp-gone", 0),
                            makePreset("u-c", "Sea", "grp-kept", 0), makePreset("u-d", "Dee")},
                           {{"grp-gone", "Gone", false}, {"grp-kept", "Kept", false}});
    // The favourites begin as a, b, c; after the two deletions only "u-a" is left.
    for (const char* id : {"u-a", "u-b", "u-c"})
        p.toggleFavourite(id);
    p.onPresetClicked(indexOf(p, "u-b"));
    p.deleteCurrentPreset(false);
    p.onPresetClicked(indexOf(p, "u-c"));
    p.deleteCurrentPreset(false);
    QCOMPARE(p.library().favourites, (std::vector<std::string>{"u-a"}));

    // Meanwhile Bee's group goes and another favourite joins the end.
    p.library().removeGroup("grp-gone");
    // The group is removed directly in the library, past the panel, so the tiles have to be
    // rebuilt by hand.
    p.rebuildPresetGrid();
    p.toggleFavourite("u-d");
    // Clicked so that the later check can tell whether a restore moves the current preset.
    p.onPresetClicked(indexOf(p, "u-a"));
    QSignalSpy changed(&p, &BrushPanel::libraryChanged);
    p.restoreLastDeleted();
    // "u-c" was last among the favourites when it was deleted, so it comes back at the end, behind
    // the newcomer "u-d".
    QCOMPARE(p.library().favourites, (std::vector<std::string>{"u-a", "u-d", "u-c"}));
    p.restoreLastDeleted();

    // At least one signal for each of the two restores.
    QVERIFY(changed.count() >= 2);
    QCOMPARE(p.currentUuid(), QStringLiteral("u-a"));
    // "u-b" stood directly before "u-c" at its deletion and returns to that place, not to its old
    // position number 1, which "u-d" holds now.
    const std::vector<std::string> favourites{"u-a", "u-d", "u-b", "u-c"};
    QCOMPARE(p.library().favourites, favourites);
    // The group is gone, so Bee comes back ungrouped and does not point at a missing group. Sea's
    // group still exists and is kept.
    QCOMPARE(p.library().findByUuid("u-b")->groupId, std::string());
    QCOMPARE(p.library().findByUuid("u-c")->groupId, std::string("grp-kept"));
    QVERIFY(tileNames(p).contains("Bee") && tileNames(p).contains("Sea"));
    QVERIFY(tilesMatchLibrary(p));

    const BrushPresetLibrary fresh = reread(p);
    QCOMPARE(fresh.favourites, favourites);
    QCOMPARE(fresh.findByUuid("u-b")->groupId, std::string());
    QCOMPARE(fresh.findByUuid("u-c")->groupId, std::string("grp-kept"));
}

// The plain " copy" is tried first, then numbers from 2 upward, so a gap is filled: with only "Ink
// copy 2" taken the answer is "Ink copy". A name that already ends in "copy" is not taken apart
// but gets another one, and upper and lower case count as different.
void TestBrushPresetOperations::duplicateNames_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("expected");
    QTest::newRow("free") << "Ink" << QStringList{} << "Ink copy";
    QTest::newRow("copy and copy 2 taken") << "Ink" << QStringList{"Ink copy", "Ink copy 2"} << "Ink copy 3";
    QTest::newRow("only copy 2 taken") << "Ink" << QStringList{"Ink copy 2"} << "Ink copy";
    QTest::newRow("ends in copy") << "Ink copy" << QStringList{"Ink copy"} << "Ink copy copy";
    QTest::newRow("case counts") << "Ink" << QStringList{"ink copy", "INK COPY"} << "Ink copy";
}

void TestBrushPresetOperations::duplicateNames() {
    QFETCH(QString, base);
    QFETCH(QStringList, taken);
    QFETCH(QString, expected);

    BrushPanel& p = panel();
    std::vector<BrushPreset> presets;
    // Only the taken names go into the library. The base is passed as text, so no preset of that
    // name is needed.
    for (qsizetype i = 0; i < taken.size(); ++i)
        presets.push_back(makePreset("u-" + std::to_string(i), taken[i].toStdString()));
    test::fillBrushLibrary(p, presets);
    QCOMPARE(QString::fromStdString(p.uniqueDuplicateName(base.toStdString())), expected);
}

// The new preset is appended to the library's list but shown right after its source, so list
// position and display order are separate things here.
void TestBrushPresetOperations::duplicateSitsAfterItsSourceAndBecomesCurrent() {
    BrushPanel& p = panel();
    BrushPreset source = makePreset("u-b", "Bee", "grp-a", 1);
    source.highlight = 0xFF112233u;
    source.opacity = 0.3f;
    // Listed as c, a, b on purpose, against their orders 2, 0, 1: the tiles must follow the order
    // field and not the list.
    test::fillBrushLibrary(p,
                           {makePreset("u-c", "Sea", "grp-a", 2), makePreset("u-a", "Ay", "grp-a", 0), source,
                            makePreset("u-z", "Zed")},
                           {{"grp-a", "Group A", false}});
    QSignalSpy activated(&p, &BrushPanel::presetActivated);
    p.onDuplicatePreset(indexOf(p, "u-b"));

    // The reference is good only until the list changes again, so it is not used after the second
    // duplication below.
    const BrushPreset& copy = p.library().presets.back();
    QCOMPARE(copy.name, std::string("Bee copy"));
    QVERIFY(copy.id != "u-b" && !copy.id.empty());
    QCOMPARE(copy.groupId, std::string("grp-a"));
    QCOMPARE(copy.highlight, 0xFF112233u);
    QCOMPARE(copy.opacity, 0.3f);
    QCOMPARE(p.currentUuid(), QString::fromStdString(copy.id));
    // The copy becomes current through an activation, and exactly one.
    QCOMPARE(activated.count(), 1);
    QCOMPARE(groupTileNames(p, "grp-a"), (QStringList{"Ay", "Bee", "Bee copy", "Sea"}));

    const BrushPresetLibrary fresh = reread(p);
    const BrushPreset* stored = fresh.findByUuid(copy.id);
    QVERIFY(stored);
    QCOMPARE(stored->groupId, std::string("grp-a"));
    // The orders began as 1 and 2, with no whole number between them. The check asks only that the
    // three stored values are strictly rising, not which values they have.
    QVERIFY(stored->order > fresh.findByUuid("u-b")->order && stored->order < fresh.findByUuid("u-c")->order);

    // The last of its group: the copy goes to the group's end.
    p.onDuplicatePreset(indexOf(p, "u-c"));
    QCOMPARE(groupTileNames(p, "grp-a"), (QStringList{"Ay", "Bee", "Bee copy", "Sea", "Sea copy"}));
}

// Ten strokes under Old and five under New make 15 once the name is really changed. Spaces are
// trimmed, so "Old " is the old name again, and that row, like the blank one, must leave both
// counts alone.
void TestBrushPresetOperations::renameFoldsStatisticsAndReselects_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint64>("strokesUnderNew");
    QTest::newRow("new name") << "  New  "
                              << "New" << quint64(15);
    QTest::newRow("old name with spaces") << "Old "
                                          << "Old" << quint64(5);
    QTest::newRow("blank") << "   "
                           << "Old" << quint64(5);
}

void TestBrushPresetOperations::renameFoldsStatisticsAndReselects() {
    QFETCH(QString, typed);
    QFETCH(QString, name);
    QFETCH(quint64, strokesUnderNew);

    BrushPanel& p = panel();
    test::fillBrushLibrary(p, {makePreset("u-a", "Ay"), makePreset("u-old", "Old", "grp-a", 4)},
                           {{"grp-a", "Group A", false}});
    // The statistics are a singleton shared by all tests, so the counts are cleared before use and
    // again at the end.
    StatsStore& stats = StatsStore::instance();
    stats.aggregate.brushStrokes.clear();
    stats.aggregate.brushStrokes[QStringLiteral("Old")] = 10;
    stats.aggregate.brushStrokes[QStringLiteral("New")] = 5;
    stats.currentBrush = QStringLiteral("Old");
    // Another preset is current on purpose: only then does it show that a rename selects the
    // renamed preset, and that a cancelled one does not.
    p.onPresetClicked(indexOf(p, "u-a"));
    QSignalSpy selected(&p, &BrushPanel::presetSelected);

    QVERIFY(renameTo(p, indexOf(p, "u-old"), typed));

    // The row's expected name decides the rest: if it is still "Old", nothing at all may have
    // happened.
    const bool renamed = name != "Old";
    QCOMPARE(QString::fromStdString(p.library().findByUuid("u-old")->name), name);
    QCOMPARE(stats.aggregate.brushStrokes[QStringLiteral("New")], strokesUnderNew);
    // Asked with count(), because reading with square brackets would create the entry whose
    // absence is being checked.
    QCOMPARE(stats.aggregate.brushStrokes.count(QStringLiteral("Old")) > 0, !renamed);
    QCOMPARE(stats.currentBrush, renamed ? QStringLiteral("New") : QStringLiteral("Old"));
    QCOMPARE(p.currentUuid(), renamed ? QStringLiteral("u-old") : QStringLiteral("u-a"));
    QCOMPARE(selected.count(), renamed ? 1 : 0);
    QCOMPARE(tileNames(p).contains(name), true);
    const BrushPresetLibrary fresh = reread(p);
    QCOMPARE(QString::fromStdString(fresh.findByUuid("u-old")->name), name);
    // The renamed preset is written back whole, so its group has to survive in the file.
    QCOMPARE(fresh.findByUuid("u-old")->groupId, std::string("grp-a"));
    stats.aggregate.brushStrokes.clear();
}

void TestBrushPresetOperations::favouriteToggles() {
    BrushPanel& p = panel();
    test::fillBrushLibrary(p, {makePreset("u-a", "Ay"), makePreset("u-b", "Bee")});
    QSignalSpy favourites(&p, &BrushPanel::favouritesChanged);
    // Looked up again at each use, so no tile pointer is held across a toggle that might replace
    // the tiles. The cast gives both returns the same type, which the lambda's deduced return type
    // requires.
    const auto tile = [&p](const std::string& id) {
        for (BrushPresetWidget* t : p.tiles())
            if (t->uuid == id)
                return t;
        return static_cast<BrushPresetWidget*>(nullptr);
    };

    p.toggleFavourite("u-b");
    QVERIFY(p.library().isFavourite("u-b"));
    QVERIFY(tile("u-b")->favourite);
    QVERIFY(!tile("u-a")->favourite);
    QCOMPARE(reread(p).favourites, (std::vector<std::string>{"u-b"}));

    // An id the library doesn't know is not added to the favourites, but the signal is still sent.
    // That makes two after this call and three after the next.
    p.toggleFavourite("no-such-preset");
    QCOMPARE(p.library().favourites, (std::vector<std::string>{"u-b"}));
    QCOMPARE(favourites.count(), 2);

    p.toggleFavourite("u-b");
    QVERIFY(!p.library().isFavourite("u-b"));
    QVERIFY(!tile("u-b")->favourite);
    QVERIFY(reread(p).favourites.empty());
    QCOMPARE(favourites.count(), 3);
}

// Modes are 0 for Brush, 1 for Eraser and 2 for Smudge. Setting Smudge raises a blending of 0 to 1
// and keeps any other value, so 0.5 stays 0.5. A row counts as changed when the mode or the
// blending differs afterwards, which is why Smudge on Smudge with no blending still does.
void TestBrushPresetOperations::brushModeRules_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<float>("blending");
    QTest::addColumn<int>("to");
    QTest::addColumn<float>("blendingAfter");
    QTest::addColumn<bool>("changed");
    QTest::newRow("brush to smudge, no blending") << 0 << 0.0f << 2 << 1.0f << true;
    QTest::newRow("smudge again, no blending") << 2 << 0.0f << 2 << 1.0f << true;
    QTest::newRow("smudge again, blending set") << 2 << 0.5f << 2 << 0.5f << false;
    QTest::newRow("brush to smudge, blending set") << 0 << 0.5f << 2 << 0.5f << true;
    QTest::newRow("brush to eraser") << 0 << 0.0f << 1 << 0.0f << true;
    QTest::newRow("brush again") << 0 << 0.0f << 0 << 0.0f << false;
}

void TestBrushPresetOperations::brushModeRules() {
    QFETCH(int, from);
    QFETCH(float, blending);
    QFETCH(int, to);
    QFETCH(float, blendingAfter);
    QFETCH(bool, changed);

    BrushPanel& p = panel();
    BrushPreset preset = makePreset("u-a", "Ay");
    preset.brushType = BrushType(from);
    preset.blending = blending;
    test::fillBrushLibrary(p, {preset, makePreset("u-b", "Bee")});
    // The preset has to be current for the controls to follow it. The spies come after the click
    // so that its own signals are not counted.
    p.onPresetClicked(indexOf(p, "u-a"));
    QSignalSpy libraryChanged(&p, &BrushPanel::libraryChanged);
    QSignalSpy selected(&p, &BrushPanel::presetSelected);
    p.setPresetBrushType("u-a", BrushType(to));

    // A call that changes nothing must be silent, while a real change sends each signal once.
    QCOMPARE(libraryChanged.count(), changed ? 1 : 0);
    QCOMPARE(selected.count(), changed ? 1 : 0);
    const BrushPresetLibrary fresh = reread(p);
    const BrushPreset* stored = fresh.findByUuid("u-a");
    QVERIFY(stored);
    QCOMPARE(int(stored->brushType), to);
    QCOMPARE(stored->blending, blendingAfter);
    if (changed) {
        // The current preset's controls follow.
        QCOMPARE(p.tipControls().type->currentIndex(), to);
        QCOMPARE(float(p.blendControls().blending->value()), blendingAfter);
    }
}

void TestBrushPresetOperations::brushModeMenuShowsAndSetsTheMode() {
    BrushPanel& p = panel();
    BrushPreset eraser = makePreset("u-e", "Rubber");
    eraser.brushType = BrushType::Eraser;
    test::fillBrushLibrary(p, {eraser});

    // A missing panel, an empty uuid and an unknown one each add nothing, so a caller can pass
    // what it has without checking first.
    QMenu nothing;
    BrushPanel::addBrushModeMenu(&nothing, nullptr, QStringLiteral("u-e"));
    BrushPanel::addBrushModeMenu(&nothing, &p, QString());
    BrushPanel::addBrushModeMenu(&nothing, &p, QStringLiteral("no-such-preset"));
    QVERIFY(nothing.actions().isEmpty());

    QMenu menu;
    BrushPanel::addBrushModeMenu(&menu, &p, QStringLiteral("u-e"));
    QCOMPARE(menu.actions().size(), 1);
    QMenu* modes = menu.actions().front()->menu();
    QVERIFY(modes);
    QCOMPARE(menu.actions().front()->text(), QStringLiteral("Set Brush Mode"));
    QStringList labels;
    QList<bool> checked;
    // Labels and ticks are collected in step, so position 1 in both lists is the Eraser, the
    // preset's present mode and the only one ticked.
    for (QAction* action : modes->actions()) {
        labels << action->text();
        QVERIFY(action->isCheckable());
        checked << action->isChecked();
    }
    QCOMPARE(labels, (QStringList{"Brush", "Eraser", "Smudge"}));
    QCOMPARE(checked, (QList<bool>{false, true, false}));

    // Triggering position 2 sets Smudge through the same rule as a direct call, so the blending
    // ends at 1.
    modes->actions()[2]->trigger();
    QCOMPARE(p.library().findByUuid("u-e")->brushType, BrushType::Smudge);
    QCOMPARE(p.library().findByUuid("u-e")->blending, 1.0f);
}

// Two presets share the type, and the one earlier in the library must win.
void TestBrushPresetOperations::firstPresetOfAType() {
    BrushPanel& p = panel();
    BrushPreset a = makePreset("u-a", "Ay");
    a.brushType = BrushType::Smudge;
    BrushPreset b = makePreset("u-b", "Bee");
    b.brushType = BrushType::Smudge;
    test::fillBrushLibrary(p, {a, b});
    QSignalSpy activated(&p, &BrushPanel::presetActivated);

    QVERIFY(p.selectFirstPresetOfType(BrushType::Smudge));
    QCOMPARE(p.currentUuid(), QStringLiteral("u-a"));
    QCOMPARE(activated.count(), 1);
    // No preset is an eraser here, the built-ins included. The search then returns false and
    // leaves the current preset as it was.
    QVERIFY(!p.selectFirstPresetOfType(BrushType::Eraser));
    QCOMPARE(p.currentUuid(), QStringLiteral("u-a"));
}

// Creates main() and the application that the widgets need. The include after it brings in the
// meta-object code for the Q_OBJECT class above, which lives in this source file.
QTEST_MAIN(TestBrushPresetOperations)
#include "test_brush_preset_operations.moc"
