// Brushes in and out of the real main window under Xvfb, over the starter pack: an image
// imported through the Import button's file dialog becomes the selected tile; the starter group
// exported as a pack and imported again through the same button appears as a second group.
// Screenshots of the screen go to the test's artefact folder.
#include "app/main_window_factory.h"
#include "settings/app_settings.h"
#include "app/theme.h"
#include "brushes_ui/brush_import_fixture.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/brush_preset_widget.h"
#include "ui/library/library_flow_area.h"
#include "ui/library/library_group_section.h"
#include "ui/mainwindow/main_window.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// Window id 0 makes the grab cover the whole screen, so open dialogs are captured together with
// the main window behind them. Converting to RGB32 gives the saved images one fixed opaque format.
QImage grabScreen() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// A failed QVERIFY returns from this helper only: the test is marked as failed, but the caller
// carries on with its next step.
void save(const QImage& image, const QString& name) {
    QVERIFY(image.save(test::artifactDir() + QLatin1Char('/') + name));
}

// Goes from each section's group id to the library entry and compares names there, so two groups
// sharing a name both come back, in the panel's section order. A section whose id the library does
// not know (negative index) is skipped.
std::vector<LibraryGroupSection*> sectionsNamed(const BrushPanel& panel, const std::string& name) {
    std::vector<LibraryGroupSection*> out;
    const BrushPresetLibrary& lib = panel.library();
    for (LibraryGroupSection* s : panel.groupSections()) {
        const int32_t index = lib.indexOfGroup(s->groupId().toStdString());
        if (index >= 0 && lib.groups[size_t(index)].name == name)
            out.push_back(s);
    }
    return out;
}

// Counts real tile widgets by their parent, so a tile placed in another section's flow area is not
// counted here.
int tilesIn(const BrushPanel& panel, const LibraryGroupSection* section) {
    return int(std::count_if(panel.tiles().begin(), panel.tiles().end(), [&](const BrushPresetWidget* t) {
        return t->parentWidget() == section->flowArea();
    }));
}

} // namespace

class TestBrushImportWindowGl : public QObject {
    Q_OBJECT

private slots:
    void importImageThenRoundTripAGroup();
};

// One long slot because the stages build on each other: the pack stage exports the starter group
// from the same panel that has just taken the image.
void TestBrushImportWindowGl::importImageThenRoundTripAGroup() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Needs an X display: the screenshots come from the X server");
    // Dialogs and windows close while the test is still spinning event loops; closing the last one
    // must not ask the application to quit.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Both scopes come before the first settings read and before the window. Locals are destroyed
    // in reverse order, so they also outlive the window when a failed check returns early.
    test::ScopedSettingsStore store;
    test::ScopedHome home;
    applyTheme(AppSettings::instance().uiTheme());
    std::unique_ptr<QWidget> widget = createMainWindow();
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window);
    // Answers the unsaved-changes question in code, so no prompt has to be clicked.
    window->setUnsavedPrompt([](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
    window->addDocument(MainWindow::makeBlankDocument(320, 200), QStringLiteral("one"), true);
    widget->setGeometry(QRect(20, 20, 1400, 960));
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    BrushPanel* panel = window->dockPanels().brushPanel;
    QVERIFY(panel);
    QTRY_VERIFY(panel->presetBrowser()->isVisible());
    QVERIFY(panel->importButton()->isEnabled());
    // Baseline for the round trip: one starter group now, two after the pack is imported.
    QCOMPARE(sectionsNamed(*panel, "Starter Brushes").size(), size_t(1));

    // An image, through the file dialog the Import button opens.
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("ink blot.png"));
    test::writeTipShape(image, 64);
    {
        // One step per dialog, in the order they open. The script has to exist before the click,
        // because the titles compared right after it cover both dialogs.
        test::ModalScript script({[&](QWidget* w) { test::typeFileName(w, image); },
                                  [&](QWidget* w) {
                                      // Gives the dialog time to paint before the screen is
                                      // grabbed.
                                      QTest::qWait(100);
                                      save(grabScreen(), QStringLiteral("import_stamp_dialog.png"));
                                      test::clickButton(w, QStringLiteral("Import"));
                                  }});
        QTest::mouseClick(panel->importButton(), Qt::LeftButton);
        QCOMPARE(script.titles(), QStringList({"Import Brush", "Import Brush Stamp"}));
    }
    // The import should leave the new brush current, so its tile is looked up by that uuid. Its
    // name is then expected to be the file name without the extension: "ink blot.png" gives "ink
    // blot".
    const std::string blotId = panel->currentUuid().toStdString();
    const auto blot = std::find_if(panel->tiles().begin(), panel->tiles().end(),
                                   [&](const BrushPresetWidget* t) { return t->uuid == blotId; });
    QVERIFY(blot != panel->tiles().end());
    QCOMPARE((*blot)->name, QStringLiteral("ink blot"));
    QTRY_VERIFY((*blot)->isVisible());
    QVERIFY((*blot)->selected);
    QTest::qWait(200);
    save(grabScreen(), QStringLiteral("import_stamp_selected.png"));

    // The starter group out as a pack, and back in through the Import button.
    const std::string starter = sectionsNamed(*panel, "Starter Brushes").front()->groupId().toStdString();
    // Typed without an extension on purpose: the check after the export expects "my
    // starters.vpack" on disk.
    const QString pack = dir.filePath(QStringLiteral("my starters"));
    {
        test::ModalScript script({[](QWidget* w) {
                                      // Picks the second line edit in child order, so adding or
                                      // reordering fields in the dialog changes which one is
                                      // filled.
                                      w->findChildren<QLineEdit*>().at(1)->setText(QStringLiteral("Me"));
                                      QTest::qWait(100);
                                      save(grabScreen(), QStringLiteral("export_group_dialog.png"));
                                      test::clickButton(w, QStringLiteral("Export..."));
                                  },
                                  [&](QWidget* w) { test::typeFileName(w, pack); },
                                  [](QWidget* w) { qobject_cast<QMessageBox*>(w)->accept(); }});
        panel->onExportGroupPack(starter);
        QCOMPARE(script.titles(),
                 QStringList({"Export Group as Pack", "Export Brush Pack", "Pack Exported"}));
    }
    QVERIFY(QFileInfo::exists(pack + QStringLiteral(".vpack")));
    {
        test::ModalScript script({[&](QWidget* w) { test::typeFileName(w, pack + QStringLiteral(".vpack")); },
                                  [](QWidget* w) {
                                      QTest::qWait(100);
                                      save(grabScreen(), QStringLiteral("import_pack_dialog.png"));
                                      test::clickButton(w, QStringLiteral("Import"));
                                  }});
        QTest::mouseClick(panel->importButton(), Qt::LeftButton);
        QCOMPARE(script.titles(), QStringList({"Import Brush", "Import Brush Pack"}));
    }
    // Looked up afresh, since the import adds a section. Names are equal now, so position tells
    // the groups apart: index 1 is taken as the imported one.
    const std::vector<LibraryGroupSection*> groups = sectionsNamed(*panel, "Starter Brushes");
    QCOMPARE(groups.size(), size_t(2));
    QCOMPARE(tilesIn(*panel, groups[0]), 12);
    QCOMPARE(tilesIn(*panel, groups[1]), 12);
    // The section's own count has to agree with the number of tile widgets found in it.
    QCOMPARE(groups[1]->count(), 12);
    const BrushPreset& current = panel->library().presets[size_t(panel->currentIndex())];
    QCOMPARE(current.name, std::string("Pencil"));
    // The name alone could match the exported original too; the group id shows that the selected
    // Pencil is the imported copy.
    QCOMPARE(current.groupId, groups[1]->groupId().toStdString());
    QTRY_VERIFY(groups[1]->isVisible());
    QTest::qWait(100);
    panel->presetScroll()->ensureWidgetVisible(groups[1], 0, 0);
    // Scrolled into view, the imported tiles get their stroke thumbnails like every other tile.
    const auto previewed = [&] {
        // Evaluated again on every poll below, so it sees thumbnails as they arrive.
        return std::count_if(panel->tiles().begin(), panel->tiles().end(), [&](const BrushPresetWidget* t) {
            return t->parentWidget() == groups[1]->flowArea() && !t->preview.isNull();
        });
    };
    // Asks for three thumbnails rather than all 12, as not every tile need be in view. The empty
    // pending list shows that no stroke rendering is still queued before the screenshot.
    QTRY_VERIFY_WITH_TIMEOUT(previewed() >= 3 && panel->pendingStrokePreviews().empty(), 20000);
    QTest::qWait(200);
    save(grabScreen(), QStringLiteral("import_pack_second_group.png"));
    // Destroys the window while the settings store and home scopes are still alive. The panel,
    // section and preset references above must not be used after this.
    widget.reset();
}

QTEST_MAIN(TestBrushImportWindowGl)
#include "test_brush_import_window_gl.moc"
