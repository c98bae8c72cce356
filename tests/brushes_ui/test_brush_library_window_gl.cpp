// The brush library in the real main window under Xvfb: Delete and F2 act on the library only
// while the painter is in the preset list, the canvas keeps its own Delete binding, and a brush
// saved with Save As and one deleted with the Delete key are so on disk for the next start.
// Screenshots of the screen go to the test's artefact folder.
#include "settings/app_settings.h"
#include "app/theme.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/layers/layer_stack.h"
#include "panels/library_panels_fixture.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "support/while_modal_open.h"
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/brush_preset_widget.h"
#include "ui/library/library_group_section.h"
#include "ui/mainwindow/main_window.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

#include <memory>

using namespace vesk;

namespace {

// Window id 0 grabs the whole screen, so dialogs and menus lying over the main window are in the
// picture too. RGB32 drops the alpha channel.
QImage grabScreen(QWidget* window) {
    return window->screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

void save(const QImage& image, const QString& name) {
    image.save(test::artifactDir() + QLatin1Char('/') + name);
}

// Button texts may carry a mnemonic mark, so "&Yes" has to match "Yes". text() returns a copy, and
// removing the mark leaves the button as it was. Returns null when no button matches, which
// libraryKeys() uses to tell dialogs apart.
QAbstractButton* buttonWithText(QWidget* dialog, const QString& text) {
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        if (button->text().remove(QLatin1Char('&')) == text)
            return button;
    return nullptr;
}

// Gives the first tile of that name, or null. The tests ask again after the library changes
// instead of keeping an old pointer, and the null answer also serves to show that a preset's tile
// is gone.
BrushPresetWidget* tileNamed(const BrushPanel* panel, const QString& name) {
    for (BrushPresetWidget* tile : panel->tiles())
        if (tile->name == name)
            return tile;
    return nullptr;
}

// As the preset goes straight into the library, the grid is rebuilt here so that it has a tile to
// click or drag.
int addPreset(BrushPanel* panel, const std::string& id) {
    BrushPreset preset;
    preset.id = id;
    preset.name = id;
    panel->library().addPreset(preset);
    panel->rebuildPresetGrid();
    return panel->library().indexOfUuid(id);
}

// Returns null when the window is not exposed or not activated in time. QVERIFY cannot stand in a
// function that returns a value, so each caller checks the pointer itself.
std::unique_ptr<MainWindow> openWindow() {
    auto window = std::make_unique<MainWindow>();
    window->setUnsavedPrompt([](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
    window->addDocument(MainWindow::makeBlankDocument(320, 200), QStringLiteral("one"), true);
    window->showNormal();
    // A fixed place and size keep the layout, and so the screenshots, alike from run to run.
    window->setGeometry(QRect(40, 40, 1400, 960));
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    // The window's shortcuts answer only while it is the active window.
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get()))
        return nullptr;
    QTest::qWait(200);
    return window;
}

// Saves the brush in hand through the Save As button and the dialog, typed as a painter would.
void saveAs(BrushPanel* panel, const QString& name, const QString& shot = QString()) {
    // The click opens a modal dialog and does not return until it closes, so the typing has to
    // happen in the second callback, which runs while the dialog is up.
    const bool closed = test::whileModalOpen<QDialog>(
        [&] { QTest::mouseClick(panel->saveAsButton(), Qt::LeftButton); },
        [&](QDialog& dialog) {
            auto* edit = dialog.findChild<QLineEdit*>();
            QVERIFY(edit);
            // Typed without clearing the field first, so the preset gets exactly this name only if
            // the dialog opens with the field empty or its text selected.
            QTest::keyClicks(edit, name);
            QTest::qWait(100);
            // Grabbed before Save is clicked, because the click closes the dialog.
            if (!shot.isEmpty())
                save(grabScreen(&dialog), shot);
            QTest::mouseClick(buttonWithText(&dialog, QStringLiteral("Save")), Qt::LeftButton);
        });
    QVERIFY(closed);
}

// Gives the first section of that name, or null. Like tileNamed(), it is asked again after a
// change to the groups, often inside a QTRY check that waits for the section to be there.
LibraryGroupSection* sectionNamed(const BrushPanel* panel, const QString& name) {
    for (LibraryGroupSection* section : panel->groupSections())
        if (section->name() == name)
            return section;
    return nullptr;
}

using test::withPopupMenu;

} // namespace

// The tests drive one real window each, or two in turn where the second stands for the next start.
// Both windows of such a test share the home folder made in init(), so what the first leaves on
// disk is what the second finds.
class TestBrushLibraryWindowGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void libraryKeys_data();
    void libraryKeys();
    void saveDeleteAndStartAgain();
    void groupsLastToTheNextStart();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::ScopedHome> home_;
};

void TestBrushLibraryWindowGl::initTestCase() {
    // A skip in initTestCase() skips the test functions of the whole class, so none of them runs
    // on another platform plugin.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Needs an X display: the screenshots come from the X server");
    store_ = std::make_unique<test::ScopedSettingsStore>();
    // The theme is chosen from the settings, so the test's own store has to be in place first.
    applyTheme(AppSettings::instance().uiTheme());
}

void TestBrushLibraryWindowGl::init() {
    AppSettings::instance().settings.clear();
    QSettings(QStringLiteral("Quorrin Studios"), QStringLiteral("Vesk Paint")).clear();
    home_ = std::make_unique<test::ScopedHome>();
}

void TestBrushLibraryWindowGl::cleanup() {
    home_.reset();
}

void TestBrushLibraryWindowGl::libraryKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<bool>("overList");
    QTest::addColumn<bool>("twoSelected");
    // An empty title means that no dialog may open at all.
    QTest::addColumn<QString>("dialogTitle");
    QTest::addColumn<QStringList>("remaining");
    // Each row starts with two layers, so 2 says the key left the document alone and 1 says the
    // canvas took it.
    QTest::addColumn<int>("layers");
    QTest::newRow("Delete over the list")
        << int(Qt::Key_Delete) << false << true << false << "Delete Preset" << QStringList{"u-two"} << 2;
    // Shift skips the question: the title stays empty and "u-one" is gone all the same.
    QTest::newRow("Shift+Delete over the list")
        << int(Qt::Key_Delete) << true << true << false << "" << QStringList{"u-two"} << 2;
    // With two presets selected one question covers both, its title is in the plural, and neither
    // preset is left.
    QTest::newRow("Delete over the list, two selected")
        << int(Qt::Key_Delete) << false << true << true << "Delete Presets" << QStringList{} << 2;
    QTest::newRow("F2 over the list") << int(Qt::Key_F2) << false << true << false << "Rename Brush Preset"
                                      << QStringList{"u-one", "u-two"} << 2;
    // The same key away from the list goes to the canvas binding: both presets stay and the layers
    // drop from 2 to 1.
    QTest::newRow("Delete over the canvas")
        << int(Qt::Key_Delete) << false << false << false << "" << QStringList{"u-one", "u-two"} << 1;
}

void TestBrushLibraryWindowGl::libraryKeys() {
    QFETCH(int, key);
    QFETCH(bool, shift);
    QFETCH(bool, overList);
    QFETCH(bool, twoSelected);
    QFETCH(QString, dialogTitle);
    QFETCH(QStringList, remaining);
    QFETCH(int, layers);

    std::unique_ptr<MainWindow> w = openWindow();
    QVERIFY(w);
    BrushPanel* panel = w->dockPanels().brushPanel;
    CanvasWidget* canvas = w->canvasWidget();
    QTRY_VERIFY(panel->presetBrowser()->isVisible());
    // Gives the canvas's Delete a layer to take while one remains, so the count can show whether
    // that binding ran.
    w->onAddLayer();
    const std::shared_ptr<Document>& doc = w->currentDocument();
    QCOMPARE(doc->layers->count(), 2);
    const int one = addPreset(panel, "u-one");
    addPreset(panel, "u-two");
    panel->onPresetClicked(one);
    // Control adds "u-two" to the selection that the plain click on "u-one" began, instead of
    // replacing it.
    if (twoSelected)
        panel->onPresetClicked(panel->library().indexOfUuid("u-two"), Qt::ControlModifier);

    // The press says where the painter is; a middle press on the canvas pans, never paints.
    QWidget* target = overList ? panel->presetScroll()->viewport() : static_cast<QWidget*>(canvas);
    const QPoint centre = target->rect().center();
    // The real pointer is moved as well as the press being sent, so that both agree on where the
    // painter is.
    QCursor::setPos(target->mapToGlobal(centre));
    QTest::mousePress(target, Qt::MiddleButton, {}, centre);
    QTest::mouseRelease(target, Qt::MiddleButton, {}, centre);
    // The press decides this answer, before the widget is given keyboard focus below. The
    // library's shortcut is then checked with both in place.
    QCOMPARE(panel->libraryFocus(), overList);
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    QCOMPARE(panel->wantsLibraryShortcut(), overList);

    // Stays empty if the key opens no dialog, which is what two of the rows expect. For the same
    // reason the result of whileModalOpen() is not checked here.
    QString seenTitle;
    test::whileModalOpen<QDialog>(
        [&] { QTest::keyClick(target, Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier); },
        [&](QDialog& dialog) {
            seenTitle = dialog.windowTitle();
            // The rename dialog is told by its type and a delete question by its Yes button.
            // Whatever else might open is rejected, so that an unexpected dialog fails the title
            // check instead of blocking the run.
            if (auto* input = qobject_cast<QInputDialog*>(&dialog)) {
                input->setTextValue(QStringLiteral("Renamed"));
                input->accept();
            } else if (QAbstractButton* yes = buttonWithText(&dialog, QStringLiteral("Yes"))) {
                yes->click();
            } else {
                dialog.reject();
            }
        });
    QCOMPARE(seenTitle, dialogTitle);

    QStringList left;
    for (const char* id : {"u-one", "u-two"})
        if (panel->library().indexOfUuid(id) >= 0)
            left << QString::fromLatin1(id);
    QCOMPARE(left, remaining);
    // The comparison above has already shown that "u-one" is still there in this row, so the
    // lookup has a preset to give.
    if (key == Qt::Key_F2)
        QCOMPARE(panel->library().findByUuid("u-one")->name, std::string("Renamed"));
    QCOMPARE(doc->layers->count(), layers);
}

void TestBrushLibraryWindowGl::saveDeleteAndStartAgain() {
    // Kept outside the block so that the list outlives the first window, which is closed and
    // destroyed before the second one opens.
    std::vector<std::string> savedIds;
    {
        std::unique_ptr<MainWindow> w = openWindow();
        QVERIFY(w);
        BrushPanel* panel = w->dockPanels().brushPanel;
        QTRY_VERIFY(panel->presetBrowser()->isVisible());
        panel->viewModeCombo()->setCurrentIndex(0);
        // The number of built-in presets is not fixed in the test; the two saves are counted from
        // here.
        const size_t builtIns = panel->library().presets.size();

        // An edit lights Update and Save As; saving puts them out again.
        const_cast<QDoubleSpinBox*>(panel->tipControls().size)->setValue(60);
        const_cast<QDoubleSpinBox*>(panel->tipControls().hardness)->setValue(0.2);
        QVERIFY(panel->unsavedEdits());
        QTest::qWait(100);
        save(grabScreen(w.get()), QStringLiteral("library_edited_brush.png"));
        saveAs(panel, QStringLiteral("Mine"), QStringLiteral("library_save_dialog.png"));
        QVERIFY(!panel->unsavedEdits());
        // "Keeper" is there to survive. Without it, the absence of "Mine" after the restart would
        // also fit a folder that was never written or read.
        saveAs(panel, QStringLiteral("Keeper"));
        QCOMPARE(panel->library().presets.size(), builtIns + 2);

        BrushPresetWidget* mine = tileNamed(panel, QStringLiteral("Mine"));
        QVERIFY(mine);
        QTRY_VERIFY(mine->isVisible());
        QTest::qWait(150);
        save(grabScreen(w.get()), QStringLiteral("library_saved_mine.png"));

        // The painter clicks the tile, then presses Delete with the pointer over the list.
        QCursor::setPos(mine->mapToGlobal(mine->rect().center()));
        QTest::mouseClick(mine, Qt::LeftButton, {}, mine->rect().center());
        QTRY_COMPARE(panel->currentUuid().toStdString(), mine->uuid);
        // Copied before the deletion, because the tile that holds the id goes away with its
        // preset.
        const std::string mineId = mine->uuid;
        QString question;
        QVERIFY(test::whileModalOpen<QMessageBox>(
            [&] { QTest::keyClick(panel->presetScroll()->viewport(), Qt::Key_Delete); },
            [&](QMessageBox& box) {
                // The text is taken while the box is open and compared after it has closed.
                question = box.text();
                QTest::qWait(100);
                save(grabScreen(&box), QStringLiteral("library_delete_question.png"));
                QTest::mouseClick(buttonWithText(&box, QStringLiteral("Yes")), Qt::LeftButton);
            }));
        QCOMPARE(question, QStringLiteral("Delete preset 'Mine'?"));
        QTRY_VERIFY(!tileNamed(panel, QStringLiteral("Mine")));
        QCOMPARE(panel->library().indexOfUuid(mineId), -1);
        QTest::qWait(150);
        save(grabScreen(w.get()), QStringLiteral("library_after_delete.png"));

        // Id and name are joined, so the later comparison covers both, along with the number and
        // order of the presets.
        for (const BrushPreset& preset : panel->library().presets)
            savedIds.push_back(preset.id + "|" + preset.name);
        // The first window must close before the next start is played. It also has to accept the
        // close, or close() returns false.
        QVERIFY(w->close());
    }

    // The next start reads the same library back from the folder.
    std::unique_ptr<MainWindow> again = openWindow();
    QVERIFY(again);
    BrushPanel* panel = again->dockPanels().brushPanel;
    std::vector<std::string> readIds;
    for (const BrushPreset& preset : panel->library().presets)
        readIds.push_back(preset.id + "|" + preset.name);
    QCOMPARE(readIds, savedIds);
    // The tile is looked up again on each try, and the first half of the condition keeps a missing
    // tile from being dereferenced.
    QTRY_VERIFY(tileNamed(panel, QStringLiteral("Keeper")) &&
                tileNamed(panel, QStringLiteral("Keeper"))->isVisible());
    QVERIFY(!tileNamed(panel, QStringLiteral("Mine")));
    QTest::qWait(150);
    save(grabScreen(again.get()), QStringLiteral("library_next_start.png"));
}

// One preset goes into a group and one stays out. The group's name, membership, colour and
// collapsed state are set through the mouse and keyboard, then read back in a second window over
// the same home folder.
void TestBrushLibraryWindowGl::groupsLastToTheNextStart() {
    uint32_t colour = 0;
    std::string inkB;
    {
        std::unique_ptr<MainWindow> w = openWindow();
        QVERIFY(w);
        BrushPanel* panel = w->dockPanels().brushPanel;
        QTRY_VERIFY(panel->presetBrowser()->isVisible());
        panel->viewModeCombo()->setCurrentIndex(0);
        // "ink-a" is never dragged; at the end its empty group id shows that grouping one preset
        // left the other alone.
        addPreset(panel, "ink-a");
        addPreset(panel, "ink-b");
        inkB = "ink-b";

        // "+ Group", named as a painter types it.
        QVERIFY(test::whileModalOpen<QInputDialog>(
            [&] { QTest::mouseClick(panel->newGroupButton(), Qt::LeftButton); },
            [](QInputDialog& dialog) {
                QCOMPARE(dialog.windowTitle(), "New Brush Group");
                auto* edit = dialog.findChild<QLineEdit*>();
                // Selecting the text first makes the typed name replace whatever the dialog
                // suggests.
                edit->selectAll();
                QTest::keyClicks(edit, QStringLiteral("Inks"));
                QTest::keyClick(edit, Qt::Key_Return);
            }));
        LibraryGroupSection* inks = sectionNamed(panel, QStringLiteral("Inks"));
        QVERIFY(inks);
        QTRY_VERIFY(inks->isVisible());

        // Drag "ink-b" onto the group's header with the mouse.
        BrushPresetWidget* tile = tileNamed(panel, QStringLiteral("ink-b"));
        QVERIFY(tile);
        const QPoint start = tile->rect().center();
        // The mouse events of the drag are all sent to the tile, so the point on the header is
        // turned into the tile's coordinates, through global ones. It lies outside the tile's own
        // rectangle.
        const QPoint header =
            tile->mapFromGlobal(inks->mapToGlobal(QPoint(60, LibraryGroupSection::kHeaderHeight / 2)));
        QTest::mousePress(tile, Qt::LeftButton, {}, start);
        // The way is covered in ten moves with the event loop running between them, as a hand
        // would do it. Over 200 pixels the first move goes 20, and the tenth lands exactly on the
        // header point.
        for (int i = 1; i <= 10; ++i) {
            QTest::mouseMove(tile, start + (header - start) * i / 10);
            QTest::qWait(15);
        }
        // Checked while the button is still down, since the highlight marks the group a release
        // would drop into.
        QVERIFY(inks->isHighlighted());
        save(grabScreen(w.get()), QStringLiteral("groups_dragging_onto_header.png"));
        QTest::mouseRelease(tile, Qt::LeftButton, {}, header);
        QTRY_COMPARE(panel->library().findByUuid(inkB)->groupId, inks->groupId().toStdString());
        QTRY_VERIFY(sectionNamed(panel, QStringLiteral("Inks")) &&
                    sectionNamed(panel, QStringLiteral("Inks"))->isVisible());
        // Fetched again because the drop may have rebuilt the sections, which would leave the
        // earlier pointer stale.
        inks = sectionNamed(panel, QStringLiteral("Inks"));
        QCOMPARE(inks->count(), 1);
        QTest::qWait(150);
        save(grabScreen(w.get()), QStringLiteral("groups_tile_in_group.png"));

        // A random colour from the header's menu.
        QVERIFY(withPopupMenu([&] { QTest::mouseClick(inks, Qt::RightButton, {}, QPoint(60, 10)); },
                              [&](QMenu* menu) {
                                  QTest::qWait(100);
                                  save(grabScreen(menu), QStringLiteral("groups_header_menu.png"));
                                  for (QAction* action : menu->actions())
                                      if (action->text() == QStringLiteral("Random Group Highlight Colour")) {
                                          // trigger() runs the action without closing the popup,
                                          // so the menu is hidden first.
                                          menu->hide();
                                          action->trigger();
                                      }
                              }));
        // The group's colour is read from the preset inside it, so this also shows that the
        // highlight reaches the members.
        colour = panel->library().findByUuid(inkB)->highlight;
        QVERIFY(colour != 0);
        QTest::qWait(150);
        save(grabScreen(w.get()), QStringLiteral("groups_coloured.png"));

        // A click on the header collapses the group.
        QTest::mouseClick(inks, Qt::LeftButton, {}, QPoint(60, 10));
        QTRY_VERIFY(sectionNamed(panel, QStringLiteral("Inks")) &&
                    sectionNamed(panel, QStringLiteral("Inks"))->isCollapsed());
        QTest::qWait(150);
        save(grabScreen(w.get()), QStringLiteral("groups_collapsed.png"));
        QVERIFY(w->close());
    }

    std::unique_ptr<MainWindow> again = openWindow();
    QVERIFY(again);
    BrushPanel* panel = again->dockPanels().brushPanel;
    QTRY_VERIFY(panel->presetBrowser()->isVisible());
    LibraryGroupSection* inks = sectionNamed(panel, QStringLiteral("Inks"));
    QVERIFY(inks);
    // Not waited for: the collapsed state must be restored by the time the window is open.
    QVERIFY(inks->isCollapsed());
    const BrushPreset* b = panel->library().findByUuid(inkB);
    QVERIFY(b);
    // Compared by id, so the preset must belong to this very section and not merely to one of the
    // same name.
    QCOMPARE(b->groupId, inks->groupId().toStdString());
    QCOMPARE(b->highlight, colour);
    QCOMPARE(panel->library().findByUuid("ink-a")->groupId, std::string());
    QTest::mouseClick(inks, Qt::LeftButton, {}, QPoint(60, 10));
    QTRY_VERIFY(sectionNamed(panel, QStringLiteral("Inks")) &&
                !sectionNamed(panel, QStringLiteral("Inks"))->isCollapsed());
    // The group was collapsed at the start, so its tile is expected to show once the click has
    // opened it.
    QTRY_VERIFY(tileNamed(panel, QStringLiteral("ink-b")) &&
                tileNamed(panel, QStringLiteral("ink-b"))->isVisible());
    QTest::qWait(150);
    save(grabScreen(again.get()), QStringLiteral("groups_next_start.png"));
}

QTEST_MAIN(TestBrushLibraryWindowGl)
#include "test_brush_library_window_gl.moc"
