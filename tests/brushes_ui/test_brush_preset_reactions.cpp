// The main window's reactions to a preset chosen in the browser, offscreen (nothing is drawn):
// the brush mode with its remembered preset and size, the switch to the brush tool unless an
// edit is open on the canvas, and a preset's own colours.
#include "settings/app_settings.h"
#include "brush/brush_engine.h"
#include "canvas/canvas_widget.h"
#include "panels/library_panels_fixture.h"
#include "support/test_settings.h"
#include "ui/brushes/brush_panel.h"
#include "ui/mainwindow/main_window.h"

#include <QSettings>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

int addPreset(BrushPanel* panel, const std::string& id, BrushType type) {
    BrushPreset preset;
    preset.id = id;
    preset.name = id;
    preset.brushType = type;
    panel->library().addPreset(preset);
    panel->rebuildPresetGrid();
    const auto& presets = panel->library().presets;
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].id == id)
            return int(i);
    return -1;
}

QString stored(const QString& key) {
    return QSettings(QStringLiteral("Quorrin Studios"), QStringLiteral("Vesk Paint")).value(key).toString();
}

} // namespace

class TestBrushPresetReactions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void choosingAPresetSetsTheModeAndRemembersIt_data();
    void choosingAPresetSetsTheModeAndRemembersIt();
    void activationSwitchesToTheBrushUnlessAnEditIsOpen_data();
    void activationSwitchesToTheBrushUnlessAnEditIsOpen();
    void aPresetWithColoursSetsTheCanvasColours();

private:
    std::unique_ptr<MainWindow> window();
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::ScopedHome> home_;
};

void TestBrushPresetReactions::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
}

void TestBrushPresetReactions::init() {
    AppSettings::instance().settings.clear();
    QSettings(QStringLiteral("Quorrin Studios"), QStringLiteral("Vesk Paint")).clear();
    home_ = std::make_unique<test::ScopedHome>();
}

void TestBrushPresetReactions::cleanup() {
    home_.reset();
}

std::unique_ptr<MainWindow> TestBrushPresetReactions::window() {
    auto w = std::make_unique<MainWindow>();
    w->addDocument(MainWindow::makeBlankDocument(256, 256), QString(), true);
    return w;
}

void TestBrushPresetReactions::choosingAPresetSetsTheModeAndRemembersIt_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("uuidKey");
    QTest::addColumn<QString>("sizeKey");
    QTest::addColumn<bool>("eraser");
    QTest::newRow("eraser") << int(BrushType::Eraser) << "brush/lastEraserUuid"
                            << "brush/sizeEraser" << true;
    QTest::newRow("smudge") << int(BrushType::Smudge) << "brush/lastSmudgeUuid"
                            << "brush/sizeSmudge" << false;
    QTest::newRow("brush") << int(BrushType::Brush) << "brush/lastBrushUuid"
                           << "brush/sizeBrush" << false;
}

void TestBrushPresetReactions::choosingAPresetSetsTheModeAndRemembersIt() {
    QFETCH(int, type);
    QFETCH(QString, uuidKey);
    QFETCH(QString, sizeKey);
    QFETCH(bool, eraser);

    std::unique_ptr<MainWindow> w = window();
    BrushPanel* panel = w->dockPanels().brushPanel;
    CanvasWidget* canvas = w->canvasWidget();
    QVERIFY(panel && canvas);
    // Start from the other side of the eraser flag, so the choice has to set it.
    canvas->setEraserMode(!eraser);
    AppSettings::instance().settings.setValue(sizeKey, 77.0);
    const int index = addPreset(panel, "user-pick", BrushType(type));
    QVERIFY(index >= 0);
    panel->onPresetClicked(index);

    QCOMPARE(canvas->isEraserMode(), eraser);
    QCOMPARE(stored(uuidKey), QStringLiteral("user-pick"));
    QCOMPARE(w->brushMode(), type == int(BrushType::Eraser) ? 1 : type == int(BrushType::Smudge) ? 2 : 0);
    QCOMPARE(canvas->engine().settings.size, 77.0f);
    QVERIFY(!w->brushModeSlot(w->brushMode()).valid);
}

void TestBrushPresetReactions::activationSwitchesToTheBrushUnlessAnEditIsOpen_data() {
    QTest::addColumn<int>("tool");
    QTest::addColumn<bool>("cropFrame");
    QTest::addColumn<int>("expected");
    QTest::newRow("move") << int(ToolType::Move) << false << int(ToolType::Brush);
    QTest::newRow("crop without a frame") << int(ToolType::Crop) << false << int(ToolType::Brush);
    QTest::newRow("crop frame up") << int(ToolType::Crop) << true << int(ToolType::Crop);
}

void TestBrushPresetReactions::activationSwitchesToTheBrushUnlessAnEditIsOpen() {
    QFETCH(int, tool);
    QFETCH(bool, cropFrame);
    QFETCH(int, expected);

    std::unique_ptr<MainWindow> w = window();
    BrushPanel* panel = w->dockPanels().brushPanel;
    CanvasWidget* canvas = w->canvasWidget();
    w->onToolChanged(ToolType(tool));
    // The crop tool puts its frame up on its own; the painter may have dismissed it.
    if (cropFrame)
        canvas->setCropFrame(10, 10, 100, 100);
    else
        canvas->clearCropFrame();
    QCOMPARE(canvas->cropFrameState().present, cropFrame);
    QCOMPARE(int(canvas->activeTool()), tool);
    const int index = addPreset(panel, "user-any", BrushType::Brush);
    panel->onPresetClicked(index);
    QCOMPARE(int(canvas->activeTool()), expected);
}

void TestBrushPresetReactions::aPresetWithColoursSetsTheCanvasColours() {
    std::unique_ptr<MainWindow> w = window();
    BrushPanel* panel = w->dockPanels().brushPanel;
    CanvasWidget* canvas = w->canvasWidget();
    BrushPreset preset;
    preset.id = "user-colours";
    preset.name = "Colours";
    preset.saveColours = true;
    preset.foreground = Colour{0.8f, 0.1f, 0.2f, 1.0f};
    preset.background = Colour{0.1f, 0.3f, 0.9f, 1.0f};
    panel->library().addPreset(preset);
    preset.id = "user-plain";
    preset.saveColours = false;
    preset.foreground = Colour{0.0f, 1.0f, 0.0f, 1.0f};
    panel->library().addPreset(preset);
    panel->rebuildPresetGrid();

    QVERIFY(panel->selectPresetByUuid("user-colours"));
    const BrushEngine& engine = canvas->engine();
    QCOMPARE(engine.foregroundColour.r, 0.8f);
    QCOMPARE(engine.colour.r, 0.8f);
    QCOMPARE(engine.backgroundColour.b, 0.9f);
    // A preset without its own colours leaves the colours in hand.
    QVERIFY(panel->selectPresetByUuid("user-plain"));
    QCOMPARE(engine.foregroundColour.r, 0.8f);
    QCOMPARE(engine.foregroundColour.g, 0.1f);
}

QTEST_MAIN(TestBrushPresetReactions)
#include "test_brush_preset_reactions.moc"
