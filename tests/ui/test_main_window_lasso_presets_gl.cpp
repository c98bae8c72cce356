// Lasso presets as a painter uses them in the real main window under Xvfb: the lasso paint
// tool brings the presets into the Brushes dock, the bar's settings are saved as a preset, its
// tile is dragged onto a folder heading, and a click on another preset changes the bar.
// Screenshots of the screen go to the test's artefact folder.
#include "../panels/lasso_preset_fixture.h"
#include "settings/app_settings.h"
#include "app/theme.h"
#include "canvas/canvas_widget.h"
#include "support/image_compare.h"
#include "ui/mainwindow/main_window.h"
#include "ui/panels/tool_options_panel.h"
#include "ui/panels/tool_panel.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialog>
#include <QDockWidget>
#include <QLineEdit>
#include <QScreen>
#include <QSettings>

using namespace vesk;
using namespace vesk::test;

namespace {

// Pending paint events are handled first, so the picture holds the window's latest state. Window
// id 0 grabs the whole screen rather than the widget, so anything lying over the window shows up
// too.
void saveShot(QWidget* window, const QString& name) {
    QApplication::processEvents();
    window->screen()->grabWindow(0).toImage().save(artifactDir() + QLatin1Char('/') + name);
}

// Sets only the fields the checks need and stores no preview, which the preview check after the
// window opens relies on.
void writePreset(LassoLibrary& library, const char* name, const char* uuid, const char* group, float opacity,
                 uint8_t fill) {
    LassoPaintPreset p;
    p.name = name;
    p.uuid = uuid;
    p.groupId = group;
    p.settings.opacity = opacity;
    p.settings.fill = fill;
    p.settings.bevel = 0.4f;
    library.appendPreset(p);
}

} // namespace

// A single slot carries the whole session, because each step starts from the state the one before
// it left: the saved preset is the one dragged, and the chosen one is then changed.
class TestMainWindowLassoPresetsGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void aPainterUsesLassoPresets();
};

void TestMainWindowLassoPresetsGl::initTestCase() {
    // A skip here, before the first test function, skips the test functions too.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Needs an X display: the screenshots come from the X server");
    // Message boxes become a no-op, so no modal box can halt an unattended run.
    CanvasWidget::setMessageBoxHook([](const QString&, const QString&) {});
}

void TestMainWindowLassoPresetsGl::aPainterUsesLassoPresets() {
    // Declared before the window, so it is destroyed after it.
    LassoHome home;
    applyTheme(AppSettings::instance().uiTheme());
    {
        // The presets must be on disk before the window is built, and this library object is gone
        // by then; the panel reads them through its own.
        LassoLibrary library(home.folder());
        library.groups.push_back({"inks", "Inks", false});
        library.groups.push_back({"washes", "Washes", false});
        library.saveGroups();
        writePreset(library, "Chalk", "u-chalk", "", 0.3f, 0);
        writePreset(library, "Fan Sweep", "u-fan", "", 0.9f, 2);
        writePreset(library, "Ink Flat", "u-flat", "inks", 1.0f, 0);
    }
    MainWindow window;
    // Answers the unsaved-work question without a dialog.
    window.setUnsavedPrompt([](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
    window.addDocument(MainWindow::makeBlankDocument(800, 600), QStringLiteral("lasso"), true);
    window.setGeometry(40, 40, 1500, 960);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto& p = window.dockPanels();
    LassoPresetPanel* panel = p.lassoPresetPanel;
    // The stored previews are missing: the window has them painted on the way in.
    for (const LassoPaintPreset& preset : panel->library().presets)
        QVERIFY(preset.hasPreview());

    p.toolPanel->toolGroup()->button(int(ToolType::LassoPaint))->click();
    QTRY_COMPARE(p.brushesDock->windowTitle(), QStringLiteral("Lasso Presets"));
    QTRY_VERIFY(panel->isVisible());
    saveShot(&window, QStringLiteral("lasso_presets_1_tool.png"));

    ToolOptionsPanel* bar = window.toolOptionsPanel();
    // This is a local copy; the bar changes only when it is handed back.
    LassoPaintSettings settings = bar->lassoPaintSettings();
    // With fill 2, this opacity matches none of the three stored presets (0.3, 0.9 and 1.0).
    settings.opacity = 0.75f;
    settings.fill = 2;
    bar->setLassoPaintSettings(settings, false, false);
    // The prompt has to be in place before the click, which runs the save before it returns. It
    // fills in the name and returns true to accept.
    window.setSaveLassoPresetPrompt([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>()->setText(QStringLiteral("My Fan"));
        return true;
    });
    QTest::mouseClick(panelButton(panel, QStringLiteral("Save As")), Qt::LeftButton);
    QCOMPARE(libraryNames(panel->library()).last(), QStringLiteral("My Fan"));
    // The tile is looked up again on each try, and the null test comes first because it may not
    // exist yet.
    QTRY_VERIFY(tileNamed(*panel, QStringLiteral("My Fan")) &&
                tileNamed(*panel, QStringLiteral("My Fan"))->isVisible());
    saveShot(&window, QStringLiteral("lasso_presets_2_saved.png"));

    LassoPresetTile* mine = tileNamed(*panel, QStringLiteral("My Fan"));
    LassoGroupHeader* inks = headerWithId(*panel, QStringLiteral("inks"));
    // The drop point is the middle of the heading, in global coordinates because the drag leaves
    // the tile's own widget.
    dragTileTo(mine, inks->mapToGlobal(QPoint(inks->width() / 2, inks->height() / 2)));
    // Found through the current uuid, so this also checks that the moved preset is still the
    // current one, wherever it now stands in the list.
    const int saved = panel->library().indexOfUuid(panel->currentPresetUuid().toStdString());
    QCOMPARE(QString::fromStdString(panel->library().presets[size_t(saved)].name), QStringLiteral("My Fan"));
    QCOMPARE(panel->library().presets[size_t(saved)].groupId, std::string("inks"));
    QTRY_VERIFY(tileNamed(*panel, QStringLiteral("My Fan")) &&
                tileNamed(*panel, QStringLiteral("My Fan"))->isVisible());
    saveShot(&window, QStringLiteral("lasso_presets_3_filed.png"));

    LassoPresetTile* chalk = tileNamed(*panel, QStringLiteral("Chalk"));
    QTest::mouseClick(chalk, Qt::LeftButton, Qt::NoModifier, QPoint(40, 30));
    // The bar held 0.75 and fill 2, so both values must have come from Chalk.
    QCOMPARE(bar->lassoPaintSettings().opacity, 0.3f);
    QCOMPARE(int(bar->lassoPaintSettings().fill), 0);
    // An empty style sheet on the button means the bar still matches the chosen preset.
    QVERIFY(panelButton(panel, QStringLiteral("Update"))->styleSheet().isEmpty());
    saveShot(&window, QStringLiteral("lasso_presets_4_chosen.png"));

    // One change on the bar marks the chosen preset as changed.
    settings = bar->lassoPaintSettings();
    // Only the opacity moves, from 0.3 to 0.6; that alone must be enough to mark the button.
    settings.opacity = 0.6f;
    bar->setLassoPaintSettings(settings, false, false);
    QVERIFY(!panelButton(panel, QStringLiteral("Update"))->styleSheet().isEmpty());
    saveShot(&window, QStringLiteral("lasso_presets_5_changed.png"));
}

QTEST_MAIN(TestMainWindowLassoPresetsGl)
#include "test_main_window_lasso_presets_gl.moc"
