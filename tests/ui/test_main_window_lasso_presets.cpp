// The window's lasso preset commands in the real main window on the offscreen platform (the
// window hidden), over a preset library in a home of the test's own: saving the bar's settings
// through the dialog, applying a chosen preset to the bar, the colours and the tool, and
// overwriting a preset from the Update button.
#include "../panels/lasso_preset_fixture.h"
#include "brush/brush_engine.h"
#include "canvas/canvas_widget.h"
#include "tools/lasso_paint_renderer.h"
#include "ui/colour/colour_panel.h"
#include "ui/colour/fg_bg_widget.h"
#include "ui/mainwindow/main_window.h"
#include "ui/panels/tool_options_panel.h"
#include "ui/panels/tool_panel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>

using namespace vesk;
using namespace vesk::test;

namespace {

// The first pair is what the save test expects a preview to be drawn in when a preset doesn't
// capture its colours. The applying test also puts it on the canvas beforehand, so colours left
// alone can be told from the red and blue that a preset carries.
constexpr Colour kFixedForeground{0.729f, 0.451f, 0.224f, 1.0f};
constexpr Colour kFixedBackground{0.957f, 0.925f, 0.886f, 1.0f};
constexpr Colour kRed{0.9f, 0.1f, 0.1f, 1.0f};
constexpr Colour kBlue{0.1f, 0.2f, 0.8f, 1.0f};

// Alpha counts as well as the three colour channels. The tolerance of 0.0001 absorbs float
// rounding but is far below one 8-bit step (1/255, about 0.0039), so colours a single step apart
// still differ.
bool sameColour(const Colour& a, const Colour& b) {
    return std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f && std::abs(a.b - b.b) < 1e-4f &&
           std::abs(a.a - b.a) < 1e-4f;
}

// What the save dialog showed, and the answer typed into it.
struct SaveAnswer {
    // The test sets this and the next two fields before the prompt runs; the rest are filled in
    // from the dialog.
    QString name;
    bool captureColours = false;
    bool accept = true;
    QString title, label, offered, selected, boxText, boxTip;
    // Starts true, the opposite of what the save test expects, so a prompt that did not run cannot
    // pass as an unticked box.
    bool boxChecked = true;
    // Stands in for the painter at the dialog, which must hold a label, a line edit and a check
    // box, as the pointers are used unchecked. The return value is the answer: true saves, false
    // cancels.
    bool operator()(QDialog& dialog) {
        title = dialog.windowTitle();
        label = dialog.findChild<QLabel*>()->text();
        auto* edit = dialog.findChild<QLineEdit*>();
        // The offered text and its selection are read before setText below replaces them both.
        offered = edit->text();
        selected = edit->selectedText();
        auto* box = dialog.findChild<QCheckBox*>();
        boxText = box->text();
        boxTip = box->toolTip();
        boxChecked = box->isChecked();
        edit->setText(name);
        box->setChecked(captureColours);
        return accept;
    }
};

// Finds the first tab bar that has a tab with this title and returns the title of the tab in front
// there, which may be another one. Asked for "Textures" while the presets are in front, it gives
// "Lasso Presets".
QString raisedTabWith(const MainWindow& window, const QString& title) {
    for (QTabBar* bar : window.findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == title)
                return bar->tabText(bar->currentIndex());
    // No bar has the tab: the empty result matches no title the tests compare it with, so a
    // missing dock fails the check.
    return QString();
}

} // namespace

class TestMainWindowLassoPresets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Set once for the whole run: the hook is static, so it isn't tied to the window that each
        // test makes anew.
        CanvasWidget::setMessageBoxHook([](const QString&, const QString&) {});
    }
    void init();
    void cleanup();
    void saveThroughTheDialog_data();
    void saveThroughTheDialog();
    void cancelledSaveChangesNothing();
    void saveIntoALockedFolder();
    void applyingAPreset_data();
    void applyingAPreset();
    void overwrite_data();
    void overwrite();
    void stepKeysInLassoPaint();

private:
    LassoPresetPanel* panel() const { return window_->dockPanels().lassoPresetPanel; }
    // Writes straight into the engine's fields, bypassing the colour panel.
    void setCanvasColours(const Colour& fg, const Colour& bg) {
        window_->canvasWidget()->engine().foregroundColour = fg;
        window_->canvasWidget()->engine().backgroundColour = bg;
    }
    // Declared before the window so that it is destroyed after it; cleanup keeps the same order by
    // hand.
    std::unique_ptr<LassoHome> home_;
    std::unique_ptr<MainWindow> window_;
};

// The home is seeded before the window is made, so the window starts with these presets. Tests
// count on their order: u-flat at index 0 in the group "inks", u-chalk at index 1 and last,
// without a group.
void TestMainWindowLassoPresets::init() {
    home_ = std::make_unique<LassoHome>();
    home_->seed({{"inks", "Inks", false}}, {{"Ink Flat", "u-flat", "inks"}, {"Chalk", "u-chalk", ""}});
    window_ = std::make_unique<MainWindow>();
    window_->hide(); // no GL context here: an exposed canvas could not be flushed
    window_->setUnsavedPrompt([](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
}

void TestMainWindowLassoPresets::cleanup() {
    // The window goes first, while the folder its library works on still exists.
    window_.reset();
    home_.reset();
}

void TestMainWindowLassoPresets::saveThroughTheDialog_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("captureColours");
    QTest::addColumn<QString>("stored");
    // Three spaces trim to an empty name, which falls back to the default one; the second row
    // loses just its outer spaces.
    QTest::newRow("only spaces") << "   " << false << "Lasso Preset";
    QTest::newRow("trimmed, with colours") << "  Wet Ink " << true << "Wet Ink";
}

void TestMainWindowLassoPresets::saveThroughTheDialog() {
    QFETCH(QString, typed);
    QFETCH(bool, captureColours);
    QFETCH(QString, stored);
    ToolOptionsPanel* bar = window_->toolOptionsPanel();
    LassoPaintSettings settings = bar->lassoPaintSettings();
    settings.opacity = 0.4f;
    settings.bevel = 0.3f;
    bar->setLassoPaintSettings(settings, false, false);
    setCanvasColours(kRed, kBlue);
    SaveAnswer answer;
    answer.name = typed;
    answer.captureColours = captureColours;
    // The answer is captured by reference because the call writes what it saw into it; a copy
    // would leave the fields checked below empty.
    window_->setSaveLassoPresetPrompt([&](QDialog& d) { return answer(d); });
    // The click runs the whole command before it returns, prompt included, so the results can be
    // checked straight away.
    panelButton(panel(), QStringLiteral("Save As"))->click();

    QCOMPARE(answer.title, QStringLiteral("Save Lasso Paint Preset"));
    QCOMPARE(answer.label, QStringLiteral("Preset name:"));
    QCOMPARE(answer.offered, QStringLiteral("Lasso Preset"));
    QCOMPARE(answer.selected, QStringLiteral("Lasso Preset"));
    QCOMPARE(answer.boxText, QStringLiteral("Also save the foreground and background colours"));
    QCOMPARE(answer.boxTip,
             QStringLiteral("Off: the preset uses whatever colour you'd selected when you choose "
                            "it.\nOn: applying the preset also sets the palette back to these "
                            "colours"));
    QVERIFY(!answer.boxChecked);

    const LassoLibrary& library = panel()->library();
    // Two seeded presets and the new one, which goes to the end at index 2.
    QCOMPARE(library.presets.size(), size_t(3));
    const LassoPaintPreset& saved = library.presets.back();
    QCOMPARE(QString::fromStdString(saved.name), stored);
    QCOMPARE(saved.settings, bar->lassoPaintSettings());
    QCOMPARE(saved.captureColours, captureColours);
    // The colours are kept either way; the preview is in them only when the preset captures them.
    QVERIFY(sameColour(saved.foreground, kRed) && sameColour(saved.background, kBlue));
    QCOMPARE(saved.previewVersion, 9);
    // The expected preview is rendered afresh and compared whole, so the renderer must give equal
    // pixels for equal input. In the first row the stored colours are red and blue, yet the
    // preview is in the fixed pair.
    QCOMPARE(saved.previewPixels,
             renderLassoPaint(saved.settings, {}, captureColours ? kRed : kFixedForeground,
                              captureColours ? kBlue : kFixedBackground, 208, 124));
    QCOMPARE(panel()->currentIndex(), 2);
    QVERIFY(tileNamed(*panel(), stored)->isSelected());
    QCOMPARE(window_->statusBar()->currentMessage(), QStringLiteral("Saved Lasso Paint preset: ") + stored);
    // A second library reads the folder again, which shows that the preset reached the disk and
    // not just the panel's memory.
    LassoLibrary reread(home_->folder());
    reread.load();
    QCOMPARE(libraryNames(reread).last(), stored);
}

void TestMainWindowLassoPresets::cancelledSaveChangesNothing() {
    const QByteArray order = home_->fileBytes(QStringLiteral("order.txt"));
    SaveAnswer answer;
    answer.name = QStringLiteral("Never");
    answer.accept = false;
    window_->setSaveLassoPresetPrompt([&](QDialog& d) { return answer(d); });
    window_->onSaveLassoPreset();
    // Proves that the prompt was shown; without it, a command that did nothing at all would pass
    // the two checks below.
    QCOMPARE(answer.title, QStringLiteral("Save Lasso Paint Preset"));
    QCOMPARE(panel()->library().presets.size(), size_t(2));
    QCOMPARE(home_->fileBytes(QStringLiteral("order.txt")), order);
}

// A preset whose file could not be written is gone at the next start: the painter hears so,
// and keeps it for the session.
void TestMainWindowLassoPresets::saveIntoALockedFolder() {
    SaveAnswer answer;
    answer.name = QStringLiteral("Stuck");
    window_->setSaveLassoPresetPrompt([&](QDialog& d) { return answer(d); });
    {
        // The braces limit the lock to the save itself, so it has ended before the folder is read
        // again below.
        LockedFolder locked(home_->folder());
        if (!locked.ok())
            QSKIP("this file system can lock no folder");
        window_->onSaveLassoPreset();
    }
    QCOMPARE(window_->statusBar()->currentMessage(),
             QStringLiteral("Could not save Lasso Paint preset: Stuck"));
    QCOMPARE(libraryNames(panel()->library()).last(), QStringLiteral("Stuck"));
    QVERIFY(tileNamed(*panel(), QStringLiteral("Stuck")));
    LassoLibrary reread(home_->folder());
    reread.load();
    QVERIFY(!libraryNames(reread).contains(QStringLiteral("Stuck")));
}

void TestMainWindowLassoPresets::applyingAPreset_data() {
    QTest::addColumn<bool>("captureColours");
    QTest::addColumn<bool>("fromAnotherTool");
    QTest::newRow("from the brush, own colours") << true << true;
    QTest::newRow("from the brush, colours left alone") << false << true;
    QTest::newRow("in lasso paint") << false << false;
}

void TestMainWindowLassoPresets::applyingAPreset() {
    QFETCH(bool, captureColours);
    QFETCH(bool, fromAnotherTool);
    const auto& p = window_->dockPanels();
    LassoLibrary& library = panel()->library();
    const int index = library.indexOfUuid("u-chalk");
    // A reference into the panel's own library: the edits below stay in memory, and choosing the
    // preset must take them from there, not from its file.
    LassoPaintPreset& preset = library.presets[size_t(index)];
    preset.settings.opacity = 0.35f;
    preset.settings.strokeShape = true;
    preset.captureColours = captureColours;
    preset.foreground = kRed;
    preset.background = kBlue;
    // Done before the textures are raised: in the last row this is the switch to lasso paint, and
    // a later one would cover them again.
    window_->onToolChanged(fromAnotherTool ? ToolType::Brush : ToolType::LassoPaint);
    // The painter is looking at the textures; only a switch of tool brings the presets forward.
    p.texturesDock->raise();
    // Checks the starting point, and that the textures dock really is tabbed, before the same
    // lookup is used for the result.
    QCOMPARE(raisedTabWith(*window_, QStringLiteral("Textures")), QStringLiteral("Textures"));
    setCanvasColours(kFixedForeground, kFixedBackground);
    QSignalSpy colourSignal(p.colourPanel, &ColourPanel::colourChanged);

    panel()->choosePreset(index);
    QCOMPARE(window_->toolOptionsPanel()->lassoPaintSettings().opacity, 0.35f);
    QVERIFY(window_->toolOptionsPanel()->lassoPaintSettings().strokeShape);
    QCOMPARE(StatsStore::instance().currentLassoPreset, QStringLiteral("Chalk"));
    const BrushEngine& engine = window_->canvasWidget()->engine();
    // Compares two truths: with capture on the colour must now be red, with it off it must not be,
    // as the canvas started from the fixed pair.
    QCOMPARE(sameColour(engine.foregroundColour, kRed), captureColours);
    QCOMPARE(sameColour(engine.backgroundColour, kBlue), captureColours);
    QCOMPARE(sameColour(p.colourPanel->fgBg()->foreground, kRed), captureColours);
    QCOMPARE(sameColour(p.colourPanel->fgBg()->background, kBlue), captureColours);
    // The palette takes the preset's colours silently, without reporting them as a change made by
    // the painter.
    QCOMPARE(colourSignal.count(), 0);
    QCOMPARE(window_->canvasWidget()->activeTool(), ToolType::LassoPaint);
    QCOMPARE(p.toolPanel->toolGroup()->checkedId(), int(ToolType::LassoPaint));
    QCOMPARE(p.brushesDock->windowTitle(), QStringLiteral("Lasso Presets"));
    // The lookup still goes by "Textures", as both docks share that tab bar. Coming from the
    // brush, the retitled brushes dock is in front; already in lasso paint, the textures stay
    // there.
    QCOMPARE(raisedTabWith(*window_, QStringLiteral("Textures")),
             fromAnotherTool ? QStringLiteral("Lasso Presets") : QStringLiteral("Textures"));
    // The bar now holds the preset: nothing marks it as changed.
    QVERIFY(panelButton(panel(), QStringLiteral("Update"))->styleSheet().isEmpty());
    // The store is one instance for the whole process, so it outlives this row's window and is met
    // again by the next row.
    StatsStore::instance().lassoSettingsEdited();
}

void TestMainWindowLassoPresets::overwrite_data() {
    QTest::addColumn<int>("offset"); // from the library's size; -99 for index -1
    QTest::newRow("index -1") << -99;
    QTest::newRow("one past the end") << 0;
    QTest::newRow("the last one") << -1;
}

void TestMainWindowLassoPresets::overwrite() {
    QFETCH(int, offset);
    LassoLibrary& library = panel()->library();
    const int count = int(library.presets.size());
    // With the two seeded presets the rows give -1, then 2 + 0 = 2, just past the end, then 2 - 1
    // = 1, which is u-chalk.
    const int index = offset == -99 ? -1 : count + offset;
    library.presets.back().captureColours = true;
    // Saved before the bytes are taken, so that the file already holds the capture flag and any
    // later difference comes from the overwrite.
    QVERIFY(library.savePresetFile(count - 1));
    const QByteArray before = home_->fileBytes(QStringLiteral("u-chalk.lassoset"));
    // A copy, since the overwrite changes the library in place.
    const std::vector<LassoPaintPreset> presetsBefore = library.presets;
    ToolOptionsPanel* bar = window_->toolOptionsPanel();
    LassoPaintSettings settings = bar->lassoPaintSettings();
    settings.fade = 0.6f;
    bar->setLassoPaintSettings(settings, false, false);
    setCanvasColours(kBlue, kRed);
    QSignalSpy changed(panel(), &LassoPresetPanel::libraryChanged);
    // The signal is emitted by hand so that the window's handler can be given indexes outside the
    // library.
    emit panel()->overwriteRequested(index);
    // An index outside the library must leave everything as it was: no report, the same file
    // bytes, the same presets.
    if (index < 0 || index >= count) {
        QCOMPARE(changed.count(), 0);
        QCOMPARE(home_->fileBytes(QStringLiteral("u-chalk.lassoset")), before);
        QCOMPARE(library.presets.size(), presetsBefore.size());
        for (size_t i = 0; i < presetsBefore.size(); ++i)
            QCOMPARE(library.presets[i].settings, presetsBefore[i].settings);
        return;
    }
    QCOMPARE(changed.count(), 1);
    const LassoPaintPreset& p = library.presets[size_t(index)];
    QCOMPARE(p.settings, bar->lassoPaintSettings());
    QCOMPARE(p.settings.fade, 0.6f);
    // The overwrite takes new settings and colours but keeps the preset's own capture flag, which
    // is why the preview below is in blue and red.
    QVERIFY(p.captureColours);
    QVERIFY(sameColour(p.foreground, kBlue) && sameColour(p.background, kRed));
    QCOMPARE(p.previewPixels, renderLassoPaint(p.settings, {}, kBlue, kRed, 208, 124));
    LassoLibrary reread(home_->folder());
    reread.load();
    QCOMPARE(reread.presets[size_t(reread.indexOfUuid("u-chalk"))].settings.fade, 0.6f);
}

// The first step lands on u-chalk, index 1 of the seed, and the second on u-flat, index 0, so
// stepping on doesn't stop at the library's last preset. The bar's opacity shows that a step
// applies the preset as well as selecting it.
void TestMainWindowLassoPresets::stepKeysInLassoPaint() {
    window_->onToolChanged(ToolType::LassoPaint);
    emit window_->canvasWidget()->toolPresetStepRequested(1);
    QCOMPARE(panel()->currentPresetUuid(), QStringLiteral("u-chalk"));
    QCOMPARE(window_->statusBar()->currentMessage(), QStringLiteral("Chalk"));
    emit window_->canvasWidget()->toolPresetStepRequested(1);
    QCOMPARE(panel()->currentPresetUuid(), QStringLiteral("u-flat"));
    QCOMPARE(window_->toolOptionsPanel()->lassoPaintSettings().opacity, 0.5f);
}

QTEST_MAIN(TestMainWindowLassoPresets)
#include "test_main_window_lasso_presets.moc"
