// The brush panel wired into the real main window, offscreen (nothing is drawn): its edits
// become the canvas's live brush, the canvas's own brush changes come back into it, and a
// painting in challenge mode restricts it.
#include "settings/app_settings.h"
#include "brush/brush_engine.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "panels/library_panels_fixture.h"
#include "support/test_settings.h"
#include "ui/brushes/brush_panel.h"
#include "ui/library/library_group_browser.h"
#include "ui/library/library_picker_button.h"
#include "ui/mainwindow/main_window.h"
#include "ui/panels/stamps_panel.h"
#include "ui/panels/textures_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QScrollArea>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace vesk;

// A test builds its own MainWindow with window(), drives one end of the wiring (a panel control, a
// canvas key or signal, a dock signal or the document's limits) and reads the other end: the
// canvas engine's settings, the panel's controls or the stored AppSettings values. Nothing carries
// over but the settings store, which init() empties, so the start values checked here are the
// window's own.
class TestBrushPanelWiring : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void panelEditsReachTheCanvas();
    void quickMaskKeepsTheCloneStampOff();
    void typeTurnsTheEraserModeOnAndOff();
    void canvasBrushChangesComeBackSilently();
    void restoredModeSizeReachesThePanel();
    void challengeModeRestrictsThePanel();
    void noDocumentChangesNothing();
    void libraryDocksReachTheBrush();

private:
    // The caller holds the only owner as a local, so the window is gone when the test function
    // returns, before cleanup() drops home_.
    std::unique_ptr<MainWindow> window(bool withDocument = true);
    // Made once and kept for the whole run, unlike home_, which init() makes anew for each test.
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::ScopedHome> home_;
};

void TestBrushPanelWiring::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
}

void TestBrushPanelWiring::init() {
    // Sizes written by one test, such as 123 under brush/sizeBrush, would otherwise still be there
    // when the next test's window starts and expects 250.
    AppSettings::instance().settings.clear();
    home_ = std::make_unique<test::ScopedHome>();
}

void TestBrushPanelWiring::cleanup() {
    home_.reset();
}

std::unique_ptr<MainWindow> TestBrushPanelWiring::window(bool withDocument) {
    auto w = std::make_unique<MainWindow>();
    // Without this step currentDocument() stays null, the state noDocumentChangesNothing() asks
    // for.
    if (withDocument)
        w->addDocument(MainWindow::makeBlankDocument(256, 256), QString(), true);
    return w;
}

void TestBrushPanelWiring::panelEditsReachTheCanvas() {
    std::unique_ptr<MainWindow> w = window();
    BrushPanel* panel = w->dockPanels().brushPanel;
    CanvasWidget* canvas = w->canvasWidget();
    // QVERIFY leaves the test function on failure, so neither pointer is used below when it is
    // null.
    QVERIFY(panel && canvas);
    // Wired once at start: the canvas paints with the panel's brush from the first stroke.
    QCOMPARE(canvas->engine().settings.size, 250.0f);
    QCOMPARE(canvas->brushSmoothing(), 0.05f);
    QVERIFY(canvas->altDragState().sizeDrag);

    // The jitter spin box counts in percent while the engine takes a fraction: 50 becomes 0.5.
    panel->colourControls().size.spin->setValue(50);
    QCOMPARE(canvas->engine().settings.sizeJitter, 0.5f);
    // Smoothing is read from the canvas itself, not from the engine's settings like the size and
    // the jitter.
    panel->tipControls().smoothing->setValue(0.4);
    QCOMPARE(canvas->brushSmoothing(), 0.4f);
    // A size edit has two effects: the live brush changes and the value is stored under the brush
    // mode's key.
    panel->tipControls().size->setValue(123);
    QCOMPARE(canvas->engine().settings.size, 123.0f);
    QCOMPARE(AppSettings::instance().settings.value(QStringLiteral("brush/sizeBrush")).toFloat(), 123.0f);

    // An applied preset keeps the size and stores nothing.
    AppSettings::instance().settings.remove(QStringLiteral("brush/sizeBrush"));
    BrushPreset preset;
    preset.opacity = 0.3f;
    panel->applyPresetToControls(preset);
    QCOMPARE(canvas->engine().settings.opacity, 0.3f);
    QCOMPARE(canvas->engine().settings.size, 123.0f);
    // The key was removed just before the preset was applied, so finding it here would mean that
    // applying a preset had written the size again.
    QVERIFY(!AppSettings::instance().settings.contains(QStringLiteral("brush/sizeBrush")));

    // The session setting reaches the canvas and is no brush edit.
    panel->sizeDragControl()->setChecked(false);
    QVERIFY(!canvas->altDragState().sizeDrag);
    // The jitter and smoothing edits above no longer count, because applying the preset left the
    // panel clean. A true here could therefore come only from the size-drag box.
    QVERIFY(!panel->unsavedEdits());
}

void TestBrushPanelWiring::quickMaskKeepsTheCloneStampOff() {
    std::unique_ptr<MainWindow> w = window();
    BrushPanel* panel = w->dockPanels().brushPanel;
    CanvasWidget* canvas = w->canvasWidget();
    canvas->toggleQuickMask();
    QVERIFY(canvas->isQuickMaskActive());
    // The box in the panel takes the check; the brush settings reaching the canvas leave it out
    // while the quick mask is active. The box stays checked, which is why a mere flip edit can
    // bring the clone stamp back later.
    panel->blendControls().cloneStamp->setChecked(true);
    QVERIFY(!canvas->engine().settings.cloneStamp);
    canvas->toggleQuickMask();
    QVERIFY(!canvas->isQuickMaskActive());
    panel->tipControls().flipX->setChecked(true); // any edit pulls the settings again
    QVERIFY(canvas->engine().settings.cloneStamp);

    // The clone key of the canvas toggles the panel's box, and through it the brush.
    emit canvas->cloneStampToggled();
    // The signal carries no state, so it flips whatever the box shows: checked since the quick
    // mask part, now unchecked.
    QVERIFY(!panel->blendControls().cloneStamp->isChecked());
    QVERIFY(!canvas->engine().settings.cloneStamp);
}

void TestBrushPanelWiring::typeTurnsTheEraserModeOnAndOff() {
    std::unique_ptr<MainWindow> w = window();
    BrushPanel* panel = w->dockPanels().brushPanel;
    CanvasWidget* canvas = w->canvasWidget();
    QVERIFY(!canvas->isEraserMode());
    // Index 1 is the eraser entry. Choosing it sets both the canvas's eraser mode and the engine's
    // brush type, which are separate values and could drift apart.
    panel->tipControls().type->setCurrentIndex(1);
    QVERIFY(canvas->isEraserMode());
    QCOMPARE(canvas->engine().settings.brushType, BrushType::Eraser);
    // Going on to index 2 instead of back to the first entry shows that leaving the eraser entry
    // is what ends the mode.
    panel->tipControls().type->setCurrentIndex(2);
    QVERIFY(!canvas->isEraserMode());
}

void TestBrushPanelWiring::canvasBrushChangesComeBackSilently() {
    std::unique_ptr<MainWindow> w = window();
    BrushPanel* panel = w->dockPanels().brushPanel;
    CanvasWidget* canvas = w->canvasWidget();
    QVERIFY(!panel->unsavedEdits());
    // The size key of the canvas.
    QTest::keyClick(canvas, Qt::Key_BracketLeft);
    // The step of the size key is not fixed here: the new size is read from the engine and has
    // only to be below the starting 250.
    const float size = canvas->engine().settings.size;
    QVERIFY(size < 250.0f);
    QCOMPARE(float(panel->tipControls().size->value()), size);
    QVERIFY(!panel->unsavedEdits());
    // A size set from the canvas is stored like one set in the panel, although it does not count
    // as an unsaved edit.
    QCOMPARE(AppSettings::instance().settings.value(QStringLiteral("brush/sizeBrush")).toFloat(), size);
    // The panel's later edits start from the size the canvas set.
    panel->tipControls().opacity->setValue(0.5);
    QCOMPARE(canvas->engine().settings.size, size);
}

void TestBrushPanelWiring::restoredModeSizeReachesThePanel() {
    std::unique_ptr<MainWindow> w = window();
    BrushPanel* panel = w->dockPanels().brushPanel;
    // Written after the window exists, so 300 can arrive only through the lookup that
    // setBrushMode(1) makes under the eraser's own key.
    AppSettings::instance().settings.setValue(QStringLiteral("brush/sizeEraser"), 300.0);
    w->setBrushMode(1);
    QCOMPARE(w->canvasWidget()->engine().settings.size, 300.0f);
    QCOMPARE(panel->tipControls().size->value(), 300.0);
    QVERIFY(!panel->unsavedEdits());
}

void TestBrushPanelWiring::challengeModeRestrictsThePanel() {
    std::unique_ptr<MainWindow> w = window();
    BrushPanel* panel = w->dockPanels().brushPanel;
    CanvasWidget* canvas = w->canvasWidget();
    const BrushPanel::TipControls& t = panel->tipControls();
    // Both values differ from what the restriction forces, index 0 and hardness 1.0, so the checks
    // below can't pass by chance.
    t.tip->setCurrentIndex(1);
    t.hardness->setValue(0.3);
    panel->applyPresetToControls(panel->presetFromControls()); // clean, as a chosen preset is

    Document& doc = *w->currentDocument();
    // Changing the limits does nothing by itself; they take hold when
    // applyRestrictionsToBrushPanel() runs.
    doc.limits.blockBrushChange = true;
    w->applyRestrictionsToBrushPanel();
    QVERIFY(panel->forceHardRound());
    QVERIFY(!t.tip->isEnabled());
    QCOMPARE(t.tip->currentIndex(), 0);
    QCOMPARE(t.hardness->value(), 1.0);
    QVERIFY(!panel->presetScroll()->isEnabled());
    QCOMPARE(canvas->engine().settings.tipHardness(), 1.0f);
    // Forced values are no edits of the user. This can be told only because the panel was made
    // clean before the restriction.
    QVERIFY(!panel->unsavedEdits());
    // The size stays free unless it is blocked as well.
    QVERIFY(t.size->isEnabled());

    doc.limits.blockBrushChange = false;
    doc.limits.blockBrushResize = true;
    doc.limits.blockFlowBelow100 = true;
    // The flow is lowered before the limits are applied, so the 1.0 found in the engine must come
    // from the restriction.
    t.flow->setValue(0.5);
    w->applyRestrictionsToBrushPanel();
    QVERIFY(t.tip->isEnabled());
    QVERIFY(panel->presetScroll()->isEnabled());
    QVERIFY(!t.size->isEnabled() && !t.sizeMin->isEnabled());
    QVERIFY(!t.flow->isEnabled());
    QCOMPARE(canvas->engine().settings.flow, 1.0f);

    // A default LimitedMode blocks nothing, so one more call has to release the controls the
    // previous call locked.
    doc.limits = LimitedMode{};
    w->applyRestrictionsToBrushPanel();
    QVERIFY(t.size->isEnabled() && t.flow->isEnabled());
    QVERIFY(!panel->forceFullFlow() && !panel->lockSize());
}

void TestBrushPanelWiring::noDocumentChangesNothing() {
    std::unique_ptr<MainWindow> w = window(false);
    QVERIFY(!w->currentDocument());
    BrushPanel* panel = w->dockPanels().brushPanel;
    // Index 2 is what a restriction would reset to 0; with no document it has to survive the call.
    panel->tipControls().tip->setCurrentIndex(2);
    w->applyRestrictionsToBrushPanel();
    QCOMPARE(panel->tipControls().tip->currentIndex(), 2);
    QVERIFY(panel->tipControls().tip->isEnabled());
}

// The textures dock hands a clicked texture to the brush, the stamps dock a clicked shape, and
// the brush's shape is the one the stamps dock marks.
void TestBrushPanelWiring::libraryDocksReachTheBrush() {
    std::unique_ptr<MainWindow> w = window();
    const MainWindow::DockPanels& p = w->dockPanels();
    BrushPanel* panel = p.brushPanel;
    // Compared by address: panel and dock work on one library object, so a texture added through
    // the dock is known to the brush without copying. The next check does the same for stamps.
    QCOMPARE(panel->textureLibrary(), &p.texturesPanel->library());
    QCOMPARE(p.stampsPanel->library(), &panel->stampLibrary());

    TextureLibrary& textures = p.texturesPanel->library();
    const int index =
        textures.addTexture("Grain", makeTextureAsset(test::stripes(Qt::black, Qt::white), false));
    QVERIFY(index >= 0);
    p.texturesPanel->rebuild();
    QSignalSpy settings(panel, &BrushPanel::settingsChanged);
    // Neither -1 nor the index after the new texture names an entry; both calls must leave the
    // brush alone and send no signal.
    w->applyTextureToBrush(-1);
    w->applyTextureToBrush(index + 1);
    QCOMPARE(settings.count(), 0);
    emit p.texturesPanel->textureSelected(index);
    // Switching the texture on and choosing it are two control changes, yet the panel reports them
    // as one.
    QCOMPARE(settings.count(), 1);
    const TexturePreset& entry = textures.entries[size_t(index)];
    QVERIFY(panel->textureControls().on->isChecked());
    QCOMPARE(panel->textureControls().picker->key(), QString::fromStdString(entry.id));
    const BrushTextureSettings& live = w->canvasWidget()->engine().settings.texture;
    QVERIFY(live.enabled);
    QCOMPARE(live.asset, entry.asset);
    QCOMPARE(live.assetId, textures.pathFor(entry));

    test::writeTipShape(QString::fromStdString((panel->library().folder / "dot.png").string()));
    // The file was written behind the library's back, so the dock's signal is sent before the name
    // is looked up.
    emit p.stampsPanel->libraryChanged();
    QVERIFY(panel->stampLibrary().indexOfFile("dot.png") >= 0);
    // Starting from the first tip makes the later text "Stamp" a result of the chosen shape.
    panel->tipControls().tip->setCurrentIndex(0);
    // A name the library doesn't hold leaves the stamp path empty.
    emit p.stampsPanel->stampChosen(QStringLiteral("missing.png"));
    QVERIFY(panel->stampPath().empty());
    emit p.stampsPanel->stampChosen(QStringLiteral("dot.png"));
    QCOMPARE(panel->currentStampPath(), QStringLiteral("dot.png"));
    QCOMPARE(panel->tipControls().tip->currentText(), QStringLiteral("Stamp"));
    QVERIFY(w->canvasWidget()->engine().settings.tip);
    QCOMPARE(p.stampsPanel->browser()->anchorKey(), QStringLiteral("dot.png"));
    // A preset without a shape clears the mark.
    panel->applyPresetToControls(BrushPreset{});
    QVERIFY(panel->currentStampPath().isEmpty());
    QVERIFY(p.stampsPanel->browser()->anchorKey().isEmpty());
}

QTEST_MAIN(TestBrushPanelWiring)
#include "test_brush_panel_wiring.moc"
