// The brush library in the real main window, offscreen: the brush, eraser and smudge commands
// bring back the brush each mode was left with, and Save and Update get the canvas colours.
#include "settings/app_settings.h"
#include "canvas/canvas_widget.h"
#include "panels/library_panels_fixture.h"
#include "support/test_settings.h"
#include "ui/brushes/brush_panel.h"
#include "ui/mainwindow/main_window.h"
#include "ui/overlays/overlay_toast.h"

#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// The library is filled directly here, so the grid has to be rebuilt by hand before the new preset
// can be clicked. The row is looked up by id, so callers do not depend on where the library puts a
// new preset.
int addPreset(BrushPanel* panel, const std::string& id, BrushType type, float opacity = 1.0f) {
    BrushPreset preset;
    preset.id = id;
    preset.name = id;
    preset.brushType = type;
    preset.opacity = opacity;
    panel->library().addPreset(preset);
    panel->rebuildPresetGrid();
    return panel->library().indexOfUuid(id);
}

} // namespace

// Each test makes its own window through window() and drops it on return, before cleanup() removes
// the home folder. The settings store lasts for the whole run and is emptied in init().
class TestBrushLibraryKeys : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void returningToABrushBringsItsUnsavedEdits();
    void aModeWithoutItsPreset_data();
    void aModeWithoutItsPreset();
    void colourSourceGivesTheCanvasColours();

private:
    std::unique_ptr<MainWindow> window();
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::ScopedHome> home_;
};

void TestBrushLibraryKeys::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
}

void TestBrushLibraryKeys::init() {
    AppSettings::instance().settings.clear();
    QSettings(QStringLiteral("Quorrin Studios"), QStringLiteral("Vesk Paint")).clear();
    home_ = std::make_unique<test::ScopedHome>();
}

void TestBrushLibraryKeys::cleanup() {
    home_.reset();
}

std::unique_ptr<MainWindow> TestBrushLibraryKeys::window() {
    auto w = std::make_unique<MainWindow>();
    // A fixed answer replaces the question about unsaved changes, so closing never waits for a
    // click that no one makes.
    w->setUnsavedPrompt([](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
    w->addDocument(MainWindow::makeBlankDocument(256, 256), QString(), true);
    return w;
}

// The three opacities differ, so the box alone tells the states apart: 0.9 is the stored brush,
// 0.8 the stored eraser and 0.33 the unsaved edit.
void TestBrushLibraryKeys::returningToABrushBringsItsUnsavedEdits() {
    std::unique_ptr<MainWindow> w = window();
    BrushPanel* panel = w->dockPanels().brushPanel;
    QVERIFY(panel);
    const int brush = addPreset(panel, "u-brush", BrushType::Brush, 0.9f);
    addPreset(panel, "u-eraser", BrushType::Eraser, 0.8f);
    panel->onPresetClicked(brush);
    const_cast<QDoubleSpinBox*>(panel->tipControls().opacity)->setValue(0.33);
    QVERIFY(panel->unsavedEdits());

    // No eraser has been in hand in this window yet, so the command has to find one in the library
    // by its type.
    w->selectEraserBrush();
    QCOMPARE(panel->currentUuid(), QStringLiteral("u-eraser"));
    QCOMPARE(w->brushMode(), 1);
    QVERIFY(!panel->unsavedEdits());
    // 0.8f widens to about 0.800000012, which QCOMPARE would not take for 0.8; the box rounds it
    // to its own decimals first.
    QCOMPARE(panel->tipControls().opacity->value(), 0.8);
    // The restore is expected to finish inside the command, without a turn of the event loop.
    QVERIFY(!w->restoringBrushMode());

    w->selectInitialBrush();
    QCOMPARE(panel->currentUuid(), QStringLiteral("u-brush"));
    QCOMPARE(w->brushMode(), 0);
    QCOMPARE(panel->tipControls().opacity->value(), 0.33);
    QVERIFY(panel->unsavedEdits());
    QVERIFY(!panel->updateButton()->styleSheet().isEmpty());
    QVERIFY(!panel->saveAsButton()->styleSheet().isEmpty());
    QVERIFY(!w->restoringBrushMode());

    // Chosen plainly, the preset comes as it is stored.
    panel->onPresetClicked(brush);
    QCOMPARE(panel->tipControls().opacity->value(), 0.9);
    QVERIFY(!panel->unsavedEdits());
}

void TestBrushLibraryKeys::aModeWithoutItsPreset_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("firstChosen");
    QTest::addColumn<QString>("toast");
    // With no Eraser preset in the library the first preset is taken. An empty toast text means
    // that no new toast may appear.
    QTest::newRow("eraser") << 1 << true << "";
    // Smudge takes no substitute: the brush in hand stays, and the toast says why.
    QTest::newRow("smudge") << 2 << false << "No smudge brush yet - set a brush's Type to Smudge";
}

void TestBrushLibraryKeys::aModeWithoutItsPreset() {
    QFETCH(int, mode);
    QFETCH(bool, firstChosen);
    QFETCH(QString, toast);

    std::unique_ptr<MainWindow> w = window();
    BrushPanel* panel = w->dockPanels().brushPanel;
    OverlayToast* bubble = w->toast();
    QVERIFY(panel && bubble);
    const int other = addPreset(panel, "u-other", BrushType::Brush);
    panel->onPresetClicked(other);
    // Opening the window may already have shown toasts, so the eraser row compares with this count
    // and not with zero.
    const qsizetype toastsBefore = bubble->entries().size();

    if (mode == 1)
        w->selectEraserBrush();
    else
        w->selectSmudgeBrush();

    QCOMPARE(panel->currentUuid(), firstChosen ? QString::fromStdString(panel->library().presets[0].id)
                                               : QStringLiteral("u-other"));
    if (toast.isEmpty()) {
        QCOMPARE(bubble->entries().size(), toastsBefore);
    } else {
        // Checked first because last() on an empty list is not allowed.
        QVERIFY(!bubble->entries().isEmpty());
        QCOMPARE(bubble->entries().last().text, toast);
    }
}

void TestBrushLibraryKeys::colourSourceGivesTheCanvasColours() {
    std::unique_ptr<MainWindow> w = window();
    BrushPanel* panel = w->dockPanels().brushPanel;
    QVERIFY(panel->colourSource);
    w->canvasWidget()->engine().foregroundColour = Colour{0.1f, 0.2f, 0.3f, 1.0f};
    w->canvasWidget()->engine().backgroundColour = Colour{0.7f, 0.6f, 0.5f, 1.0f};
    // Asked after the engine's colours were set, so the callback must read them when called. A
    // swapped pair would show as 0.6 and 0.1 in the two channels compared.
    const auto [fg, bg] = panel->colourSource();
    QCOMPARE(fg.g, 0.2f);
    QCOMPARE(bg.r, 0.7f);
}

QTEST_MAIN(TestBrushLibraryKeys)
#include "test_brush_library_keys.moc"
