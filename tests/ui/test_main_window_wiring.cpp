// The panels' callbacks into the canvas, the brush change statistics and the canvas's context
// menus, in the real main window shown in a real X window.
#include "brush/brush_engine.h"
#include "brush/brush_preset.h"
#include "brush/texture_library.h"
#include "canvas/canvas_widget.h"
#include "canvas/clone_source_status.h"
#include "canvas/gpu_pane_renderer.h"
#include "document/document.h"
#include "document/document_stats.h"
#include "document/tiles/tiled_canvas.h"
#include "library/brush_preset_library.h"
#include "main_window_test_util.h"
#include "support/test_settings.h"
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/brush_stroke_preview.h"
#include "ui/brushes/quick_brush_bar.h"
#include "ui/mainwindow/main_window.h"
#include "ui/overlays/overlay_brush_strip.h"
#include "ui/overlays/overlay_manager.h"
#include "ui/overlays/overlay_panel.h"
#include "ui/overlays/overlay_slider.h"
#include "ui/panels/clone_source_panel.h"
#include "ui/panels/selection_store_panel.h"
#include "ui/panels/textures_panel.h"
#include "ui/panels/tool_options_panel.h"
#include "ui/panels/tool_panel.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include <functional>
#include <memory>

using namespace vesk;

namespace {

// Each test builds its own, so a test starts with a new window and a blank 120 x 80 painting.
struct Fixture {
    // Declared first, so the settings store is in place before the window is built and goes away
    // after it. Settings the window reads or writes at either end of its life still meet the
    // test's store.
    std::unique_ptr<test::ScopedSettingsStore> store = std::make_unique<test::ScopedSettingsStore>();
    std::unique_ptr<MainWindow> window;
    // Made before the constructor's body runs, so it is ready to be added there. The tests change
    // the painting through this pointer and the window sees the same document.
    std::shared_ptr<Document> doc = MainWindow::makeBlankDocument(120, 80);

    Fixture() {
        // A modal box would hold up a run with nobody there to close it, so the canvas's messages
        // are swallowed and the window's question about unsaved changes gets a fixed answer.
        CanvasWidget::setMessageBoxHook([](const QString&, const QString&) {});
        window = std::make_unique<MainWindow>();
        window->setUnsavedPrompt(
            [](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
        window->addDocument(doc, QStringLiteral("wiring"), true);
    }
    CanvasWidget* canvas() const { return window->canvasWidget(); }
    CloneSourcePanel* clone() const { return window->dockPanels().cloneSourcePanel; }
    BrushPanel* brushes() const { return window->dockPanels().brushPanel; }

    // A frozen 40 x 30 sample at (20, 10) of a layer whose pixel (x, y) has red x / 255,
    // green y / 255 and, in column 25, the alpha of `edgeAlpha`.
    void freezeSample(float edgeAlpha = 1.0f) {
        TiledCanvas& pixels = *doc->layers->activeLayer()->pixels;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x)
                pixels.setPixel(x, y, Colour{x / 255.0f, y / 255.0f, 0.5f, x == 25 ? edgeAlpha : 1.0f});
        // The source lies at (30, 22) on the canvas and the sample starts at (20, 10), so the
        // source is at (10, 12) within the sample. The overlay test expects exactly these two
        // numbers.
        BrushEngine& engine = canvas()->engine();
        engine.cloneSource = Point2D{30.0f, 22.0f};
        engine.cloneSourceSet = true;
        // A failed QVERIFY here leaves this helper only: the test is marked as failed, but the
        // calling function carries on.
        QVERIFY(PickupCache::sampleLayer(engine.cloneCache, pixels, 20, 10, 40, 30));
        // The cache was filled behind the engine's back, so the engine's note of the cache's
        // generation is brought level by hand, as it is after a colour shift in
        // cloneShiftShowsTheAdjustedSample().
        engine.cacheGeneration = engine.cloneCache.generation;
    }
    // Returns the first visible menu among the window's children, or null. With two open the
    // choice would depend on child order, so a test closes one menu before it asks for the next.
    QMenu* openMenu() const {
        for (QMenu* menu : window->findChildren<QMenu*>())
            if (menu->isVisible())
                return menu;
        return nullptr;
    }
};

// Watches one signal's receivers at work: each named effect is a state test, and every event
// the application delivers while the probe is armed (the receivers show, hide, rebuild and
// restyle widgets as they go) is a moment to look. The effects seen at the same moment share a
// step, so a probe can tell the order apart only where the receivers leave a moment between.
class OrderProbe : public QObject {
public:
    // Effects are listed in the order expected of the receivers. The test runs at each event, so
    // it has to be quick and must change nothing.
    void add(const QString& name, std::function<bool()> done) {
        effects_.push_back({name, std::move(done), -1});
    }
    // A signal a receiver sends as it works gives one more moment to look.
    template <typename Sender, typename Signal> void lookOn(Sender* sender, Signal signal) {
        // The probe is the connection's context object, so the connection ends with the probe.
        // Outside watch() the signal is ignored, which keeps set-up work from being counted.
        connect(sender, signal, this, [this] {
            if (watching_)
                look();
        });
    }
    // The effects that hold already, which the probe could not see happen.
    QStringList holdingAlready() const {
        // An effect that holds before the emission would be noted at the first look and pass for
        // an early receiver. Tests check that this list is empty before they watch.
        QStringList names;
        for (const Effect& e : effects_)
            if (e.done())
                names << e.name;
        return names;
    }
    // Runs the emission and returns the steps at which each effect was first seen, -1 for never.
    QList<int> watch(const std::function<void()>& emission) {
        // Steps noted in the effects are not cleared here, so a probe serves one emission; a
        // second order needs a new probe.
        step_ = 0;
        watching_ = true;
        qApp->installEventFilter(this);
        emission();
        // A last look for an effect that came after the final event or signal. Without it the last
        // receiver could be reported as never seen.
        look();
        qApp->removeEventFilter(this);
        watching_ = false;
        QList<int> steps;
        for (const Effect& e : effects_)
            steps << e.step;
        return steps;
    }
    // The effects in the order seen, those of one step joined by "+".
    QString seen() const {
        QStringList groups;
        // step_ is already one past the last step used, so the final round finds nothing and adds
        // no group. With A at step 0 and B and C at step 1 the result is "A, B+C". Effects never
        // seen stay at -1 and are left out.
        for (int step = 0; step <= step_; ++step) {
            QStringList names;
            for (const Effect& e : effects_)
                if (e.step == step)
                    names << e.name;
            if (!names.isEmpty())
                groups << names.join(QLatin1Char('+'));
        }
        return groups.join(QStringLiteral(", "));
    }
    // True when no effect was seen before one listed ahead of it.
    bool inListedOrder() const {
        // Equal steps pass, since effects seen together cannot be told apart. A -1 counts as
        // earlier than any step, so an unseen effect at the head of the list would pass too; the
        // caller looks for -1 first.
        for (size_t i = 1; i < effects_.size(); ++i)
            if (effects_[i].step < effects_[i - 1].step)
                return false;
        return true;
    }

protected:
    bool eventFilter(QObject*, QEvent*) override {
        // Looks before the event reaches its receiver, so what is seen is the work done up to that
        // point. Returning false lets the event go on as usual.
        look();
        return false;
    }

private:
    struct Effect {
        QString name;
        std::function<bool()> done;
        int step;
    };
    // Gives all effects that are new at this moment the current step, then moves on by one. A look
    // that finds nothing uses up no number, so the steps have no gaps: three effects seen one by
    // one get 0, 1 and 2 however many events lie between.
    void look() {
        bool any = false;
        for (Effect& e : effects_)
            if (e.step < 0 && e.done()) {
                // Set once: an effect keeps its first step even if its state is undone and reached
                // again later.
                e.step = step_;
                any = true;
            }
        if (any)
            ++step_;
    }
    std::vector<Effect> effects_;
    int step_ = 0;
    // True only during watch(); read by the connections made in lookOn().
    bool watching_ = false;
};

// The GPU pane renderer, noting every texture asset it is told to drop.
class DropRecorder : public GpuPaneRenderer {
public:
    // Static because the canvas makes the renderers through a factory and the test holds none of
    // them. The panes share the list, so one drop in each of two panes gives two entries.
    static inline std::vector<const void*> dropped;
    void dropTextureAsset(const void* asset) override {
        dropped.push_back(asset);
        // The base class still does its own dropping, so the recorder watches the real path and
        // does not replace it.
        GpuPaneRenderer::dropTextureAsset(asset);
    }
};

// Where the window keeps the preset last chosen for each brush type.
QSettings brushMemory() {
    // QSettings cannot be copied; returning the new object directly works because C++17 builds it
    // in place at the caller. Objects for the same settings in one process see each other's
    // changes at once, so a fresh one for each read is enough.
    return QSettings(QStringLiteral("Quorrin Studios"), QStringLiteral("Vesk Paint"));
}

// Separators become "-", so one comparison checks the entries, their order and their grouping.
QStringList entries(const QMenu* menu) {
    QStringList lines;
    for (const QAction* a : menu->actions())
        lines << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return lines;
}

} // namespace

class TestMainWindowWiring : public QObject {
    Q_OBJECT

private slots:
    void cloneSampleAndStatusFollowTheCanvas();
    void cloneShiftShowsTheAdjustedSample();
    void clonePick_data();
    void clonePick();
    void cloneOptionsReachTheEngine();
    void brushStrokePreviewReadsTheCanvasSample();
    void brushChangesAreCounted();
    void selectionMenuOffersItsActions();
    void selectMenuMaskEntriesReachTheCanvas();
    void transformMenuOnlyInAFreeTransform();
    void canvasToolReachesTheStripAndTheBar();
    void canvasToolReceiversRunInOrder();
    void presetSelectedReceiversRunInOrder();
    void selectionChangedReceiversRunInOrder();
    void textureChangeDropsThePanesCopies_data();
    void textureChangeDropsThePanesCopies();
    void brushButtonFollowsTheEraser();
    void textStyleMirrorsWithoutEcho_data();
    void textStyleMirrorsWithoutEcho();
    void whatAPainterSees();
    void cropWidthTypedInTheBarMovesTheFrame();
};

void TestMainWindowWiring::cloneSampleAndStatusFollowTheCanvas() {
    Fixture f;
    CloneSourcePanel* panel = f.clone();
    QVERIFY(panel && panel->fetchSample && panel->fetchStatus && panel->fetchOverlay);
    // With no sample taken the callbacks give a null image and an overlay marked not valid, which
    // the panel has to be able to take.
    QVERIFY(panel->fetchSample().isNull());
    QCOMPARE(panel->fetchOverlay().valid, uint8_t(0));

    // A source without a sample is a state of its own, with its own status text. The panel's text
    // is also held against the shared function, so the two cannot drift apart.
    f.canvas()->engine().cloneSourceSet = true;
    QCOMPARE(panel->fetchStatus(), cloneSourceStatusText(f.canvas()));
    QVERIFY(panel->fetchStatus().contains(QStringLiteral("no sample yet")));

    f.freezeSample();
    QCOMPARE(panel->fetchStatus(), cloneSourceStatusText(f.canvas()));
    QVERIFY(panel->fetchStatus().startsWith(QStringLiteral("Sample 40 x 30")));
    const QImage sample = panel->fetchSample();
    QCOMPARE(sample.size(), QSize(40, 30));
    QCOMPARE(sample.format(), QImage::Format_RGBA8888);
    // The image's pixel (6, 7) is canvas pixel (26, 17).
    QCOMPARE(qRed(sample.pixel(6, 7)), 26);
    QCOMPARE(qGreen(sample.pixel(6, 7)), 17);
    // A deep copy: a later fill of the cache leaves the image.
    f.canvas()->engine().cloneCache.pixels.assign(f.canvas()->engine().cloneCache.pixels.size(), 0);
    QCOMPARE(qRed(sample.pixel(6, 7)), 26);

    const CloneSourceOverlay overlay = panel->fetchOverlay();
    QCOMPARE(overlay.valid, uint8_t(1));
    QCOMPARE(overlay.x, 10.0f);
    QCOMPARE(overlay.y, 12.0f);
    // The overlay's radius is half the brush size, read from the engine at the time of the call.
    QCOMPARE(overlay.radius, f.canvas()->engine().settings.size * 0.5f);

    // The panel pulls them on its own tick while visible.
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QDockWidget* dock = f.window->findChild<QDockWidget*>(QStringLiteral("CloneSourceDock"));
    QVERIFY(dock);
    // The dock may be hidden or lie behind another in a tab group, and a hidden panel does not
    // pull. Hence both show() and raise().
    dock->show();
    dock->raise();
    // Only the size is compared, because the cache's pixels were set to zero above.
    QTRY_COMPARE_WITH_TIMEOUT(panel->view()->image().size(), QSize(40, 30), 2000);
}

void TestMainWindowWiring::cloneShiftShowsTheAdjustedSample() {
    Fixture f;
    f.freezeSample();
    CloneSourcePanel* panel = f.clone();
    PickupCache& cache = f.canvas()->engine().cloneCache;
    // Sample pixel (10, 10) is canvas pixel (30, 20), about red 30, green 20, blue 128. It has to
    // be a coloured one: turning the hue of a grey would change nothing and the check below would
    // fail.
    const QRgb before = panel->fetchSample().pixel(10, 10);
    const uint64_t generation = cache.generation;

    panel->applyHsb(90.0f, 0.0f, 0.0f);
    // A shift counts as a new state of the cache, and the engine's own number has to move with it.
    // The shifted colours go into a second buffer of the same size, so the original pixels stay as
    // sampled.
    QVERIFY(cache.generation > generation);
    QCOMPARE(f.canvas()->engine().cacheGeneration, cache.generation);
    QCOMPARE(cache.adjusted.size(), cache.pixels.size());
    const QRgb shifted = panel->fetchSample().pixel(10, 10);
    QVERIFY(shifted != before);

    // A shift of zero empties the second buffer and the panel shows the original again. The exact
    // match shows that shifts are worked out from the original and do not pile up.
    panel->applyHsb(0.0f, 0.0f, 0.0f);
    QVERIFY(cache.adjusted.empty());
    QCOMPARE(panel->fetchSample().pixel(10, 10), before);
}

void TestMainWindowWiring::clonePick_data() {
    QTest::addColumn<float>("alpha");
    QTest::addColumn<bool>("picks");
    // The sample holds 8 bits: 2 / 255 is the largest alpha at or below 0.01.
    QTest::newRow("alpha below 0.01 leaves the colour") << 2.0f / 255.0f << false;
    QTest::newRow("alpha 0.5 sets it opaque") << 0.5f << true;
}

void TestMainWindowWiring::clonePick() {
    QFETCH(float, alpha);
    QFETCH(bool, picks);
    Fixture f;
    f.freezeSample(alpha);
    const BrushEngine& engine = f.canvas()->engine();
    const Colour before = engine.foregroundColour;
    // Sample pixel (5, 4) is canvas pixel (25, 14).
    f.clone()->view()->pickAt(5.0f, 4.0f);
    if (picks) {
        // The red is 25 even at alpha 0.5 and not half of it, so alpha does not scale the picked
        // colour. The alpha set in the engine is 1, whatever the sample held.
        QCOMPARE(qRound(engine.foregroundColour.r * 255.0f), 25);
        QCOMPARE(qRound(engine.foregroundColour.g * 255.0f), 14);
        QCOMPARE(engine.foregroundColour.a, 1.0f);
    } else {
        QCOMPARE(engine.foregroundColour.r, before.r);
        QCOMPARE(engine.foregroundColour.g, before.g);
    }
    // Outside the sample there is nothing to pick.
    const Colour now = engine.foregroundColour;
    // The sample is 40 pixels wide, so x = 200 lies beyond its right edge and the colour must
    // stay.
    f.clone()->view()->pickAt(200.0f, 4.0f);
    QCOMPARE(engine.foregroundColour.r, now.r);
}

void TestMainWindowWiring::cloneOptionsReachTheEngine() {
    Fixture f;
    CloneSourcePanel* panel = f.clone();
    BrushEngine& engine = f.canvas()->engine();
    // Each option is set both ways, so at least one of the two calls is a real change whatever
    // value the engine started with.
    panel->setFit(true);
    QVERIFY(engine.cloneFit);
    panel->setFit(false);
    QVERIFY(!engine.cloneFit);
    panel->setSourceAlpha(false);
    QVERIFY(!engine.cloneSourceAlpha);
    panel->setSourceAlpha(true);
    QVERIFY(engine.cloneSourceAlpha);
    // Checks only that the callback is connected; whatAPainterSees() calls it.
    QVERIFY(panel->resample);
}

void TestMainWindowWiring::brushStrokePreviewReadsTheCanvasSample() {
    Fixture f;
    BrushPanel* brushes = f.brushes();
    QVERIFY(brushes);
    if (!brushes->strokePreview())
        QSKIP("this build's brush panel has no stroke preview");
    QVERIFY(brushes->strokePreview()->hasBackdropSource());
}

void TestMainWindowWiring::brushChangesAreCounted() {
    Fixture f;
    BrushPanel* brushes = f.brushes();
    QVERIFY(brushes);
    BrushPreset first;
    first.name = "Wiring Round";
    first.id = "wiring-first";
    BrushPreset second;
    second.name = "Wiring Flat";
    second.id = "wiring-second";
    // The presets go straight into the panel's library, so the ids sent below can be looked up
    // there.
    brushes->library().presets.push_back(first);
    brushes->library().presets.push_back(second);

    StatsStore& store = StatsStore::instance();
    // Makes the first preset current before the bases are read. The next choice is then a change
    // for certain, whatever brush the store knew before.
    emit brushes->presetSelected(QStringLiteral("wiring-first"));
    const uint64_t docBase = f.doc->stats.brushSwitches;
    // The store is one for the process and may hold counts from other tests, so the checks work
    // with differences.
    const uint64_t lifeBase = store.aggregate.brushSwitches;

    emit brushes->presetSelected(QStringLiteral("wiring-second"));
    QCOMPARE(f.doc->stats.brushSwitches, docBase + 1);
    QCOMPARE(store.aggregate.brushSwitches, lifeBase + 1);
    // The same preset again, then an id the library does not know: neither is a change. Both
    // counters stay at one above their base and the store keeps the name, not the id, of the last
    // preset found.
    emit brushes->presetSelected(QStringLiteral("wiring-second"));
    QCOMPARE(f.doc->stats.brushSwitches, docBase + 1);
    emit brushes->presetSelected(QStringLiteral("no-such-brush"));
    QCOMPARE(f.doc->stats.brushSwitches, docBase + 1);
    QCOMPARE(store.currentBrush, QStringLiteral("Wiring Flat"));
    QCOMPARE(store.aggregate.brushSwitches, lifeBase + 1);
}

void TestMainWindowWiring::selectionMenuOffersItsActions() {
    Fixture f;
    f.window->show();
    const MainWindow::CommandMenuActions& actions = f.window->commandMenuActions();
    // The signal is sent by hand, so no right click has to be placed on the canvas. Without a
    // selection the menu still opens, but its transform entry is off.
    emit f.canvas()->selectionContextMenuRequested(QPoint(50, 50));
    QMenu* menu = f.openMenu();
    QVERIFY(menu);
    QCOMPARE(entries(menu), QStringList({actions.transformSelection->text(), QStringLiteral("-"),
                                         actions.inverse->text(), actions.deselect->text()}));
    QVERIFY(!actions.transformSelection->isEnabled());
    menu->close();
    // The first menu has to be gone before the second request, or openMenu() could return the old
    // one and hide a request that opened nothing.
    QTRY_VERIFY(!f.openMenu());

    f.doc->selection->fillRect(10, 10, 20, 20, 255);
    emit f.canvas()->selectionContextMenuRequested(QPoint(50, 50));
    QVERIFY(f.openMenu());
    QVERIFY(actions.transformSelection->isEnabled());
    f.openMenu()->close();
}

// The two entries that run the canvas's own commands, each triggered twice: on, then off.
void TestMainWindowWiring::selectMenuMaskEntriesReachTheCanvas() {
    Fixture f;
    f.window->show();
    QMenu* select = nullptr;
    for (QAction* a : f.window->menuBar()->actions())
        if (a->text() == QStringLiteral("&Select"))
            select = a->menu();
    QVERIFY(select);
    QAction* quickMask = nullptr;
    QAction* preview = nullptr;
    for (QAction* a : select->actions()) {
        // A prefix is enough here, so text after these words does not matter; a changed start
        // leaves the pointer null and stops the test below.
        if (a->text().startsWith(QStringLiteral("&Quick Mask")))
            quickMask = a;
        if (a->text().startsWith(QStringLiteral("Mask &Preview")))
            preview = a;
    }
    QVERIFY(quickMask && preview);
    quickMask->trigger();
    QVERIFY(f.canvas()->isQuickMaskActive());
    // The preview is turned on and off again while Quick Mask is active, so the two states are
    // left in the reverse order of entering them.
    preview->trigger();
    QVERIFY(f.canvas()->isMaskPreviewOn());
    preview->trigger();
    QVERIFY(!f.canvas()->isMaskPreviewOn());
    quickMask->trigger();
    QVERIFY(!f.canvas()->isQuickMaskActive());
}

void TestMainWindowWiring::transformMenuOnlyInAFreeTransform() {
    Fixture f;
    f.window->show();
    emit f.canvas()->transformContextMenuRequested(QPoint(50, 50));
    QVERIFY(!f.openMenu());

    // The first request showed no menu because no transform was open. Now the layer gets some
    // paint, so that the transform has something to take hold of.
    test::paintStrokeStep(*f.doc);
    f.canvas()->beginFreeTransform();
    if (!f.canvas()->transformState().isOpen())
        QSKIP("no Free Transform opens without a GL context");
    emit f.canvas()->transformContextMenuRequested(QPoint(50, 50));
    QMenu* menu = f.openMenu();
    QVERIFY(menu);
    const QStringList lines = entries(menu);
    // Only the last three lines are compared, so entries above the separator can change without
    // touching this test. Cancel has to stay last, as it is triggered by position just below.
    QCOMPARE(lines.mid(lines.size() - 3), QStringList({QStringLiteral("-"), QStringLiteral("Commit (Enter)"),
                                                       QStringLiteral("Cancel (Esc)")}));
    menu->actions().last()->trigger();
    QVERIFY(!f.canvas()->transformState().isOpen());
    menu->close();
}

// A tool the canvas chooses on its own (a key) checks the strip's button and turns the bar's page;
// a click in the strip reaches the canvas.
void TestMainWindowWiring::canvasToolReachesTheStripAndTheBar() {
    Fixture f;
    ToolPanel* strip = f.window->dockPanels().toolPanel;
    QVERIFY(strip && strip->toolGroup());
    f.canvas()->setTool(ToolType::Crop);
    // The button ids in the strip's group are the numeric values of ToolType, here and in the
    // lookup of the brush button. A group with other ids would make both fail.
    QCOMPARE(strip->toolGroup()->checkedId(), int(ToolType::Crop));
    QCOMPARE(f.window->toolOptionsPanel()->tool(), ToolType::Crop);

    QAbstractButton* brush = strip->toolGroup()->button(int(ToolType::Brush));
    QVERIFY(brush);
    brush->click();
    QCOMPARE(f.canvas()->activeTool(), ToolType::Brush);
    QCOMPARE(f.window->toolOptionsPanel()->tool(), ToolType::Brush);
}

// The strip, the bar's page, the overlays' mode and the tool's docks follow a tool the canvas
// chose, in that order.
void TestMainWindowWiring::canvasToolReceiversRunInOrder() {
    Fixture f;
    const MainWindow::DockPanels& p = f.window->dockPanels();
    ToolPanel* strip = p.toolPanel;
    ToolOptionsPanel* bar = f.window->toolOptionsPanel();
    OverlayManager* overlays = f.window->overlayManager();
    QVERIFY(strip && strip->toolGroup() && bar && overlays && p.brushesStack);
    // Starts from another tool, so none of the four effects holds yet; the check on
    // holdingAlready() confirms it.
    f.canvas()->setTool(ToolType::Brush);

    OrderProbe probe;
    probe.add(QStringLiteral("tool strip"),
              [strip] { return strip->toolGroup()->checkedId() == int(ToolType::LassoPaint); });
    probe.add(QStringLiteral("option bar"), [bar] { return bar->tool() == ToolType::LassoPaint; });
    probe.add(QStringLiteral("overlay mode"),
              [overlays] { return overlays->mode() == OverlayPanel::LassoPaintMode; });
    probe.add(QStringLiteral("tool docks"), [&p] { return p.brushesStack->currentIndex() == 1; });
    // The strip's own toggling gives a moment to look in case no event is delivered before the bar
    // starts its work.
    probe.lookOn(strip->toolGroup(), &QButtonGroup::idToggled);
    QVERIFY2(probe.holdingAlready().isEmpty(), qPrintable(probe.holdingAlready().join(QLatin1Char(','))));
    const QList<int> steps = probe.watch([&f] { f.canvas()->setTool(ToolType::LassoPaint); });
    // Comes first because inListedOrder() takes -1 for an early step. On failure the message lists
    // what was seen.
    QVERIFY2(!steps.contains(-1), qPrintable(probe.seen()));
    QVERIFY2(probe.inListedOrder(), qPrintable(probe.seen()));
    // Each receiver leaves a moment before the next, so a swap of any two shows.
    QCOMPARE(probe.seen(), QStringLiteral("tool strip, option bar, overlay mode, tool docks"));
}

// A chosen preset goes to the quick bar, the brush type's memory, the overlay sliders, the brush
// strip, the statistics and the tool strip's brush button, in that order. Every receiver is
// put out of step first, so each one's own effect shows; after the n-th exactly the first n hold.
void TestMainWindowWiring::presetSelectedReceiversRunInOrder() {
    Fixture f;
    const MainWindow::DockPanels& p = f.window->dockPanels();
    BrushPanel* brushes = f.brushes();
    QuickBrushBar* bar = p.quickBrushBar;
    OverlayBrushStrip* strip = f.window->brushStrip();
    ToolPanel* tools = p.toolPanel;
    QVERIFY(brushes && bar && strip && tools);
    // These fix the start that the expectations rest on: with the brush tool, no eraser and the
    // first brush type, the strip's button should come to mode 0.
    f.canvas()->setTool(ToolType::Brush);
    QVERIFY(!f.canvas()->isEraserMode());
    QVERIFY(brushes->tipControls().type && brushes->tipControls().type->currentIndex() == 0);

    BrushPreset preset;
    preset.name = "Probe Round";
    preset.id = "probe-round";
    brushes->library().presets.push_back(preset);
    const QString uuid = QStringLiteral("probe-round");

    // An overlay slider already in the window is used if there is one. The lane set is cut down to
    // Size alone, so the front lane is known to be the brush size.
    OverlaySlider* slider = f.window->overlaySliders().empty() ? f.window->addOverlaySlider()
                                                               : f.window->overlaySliders().front();
    QVERIFY(slider);
    slider->setLaneSet({OverlaySlider::Size});
    const float size = f.canvas()->engine().settings.size;
    const auto sliderShows = [slider](float value) {
        // Allows 1 percent either way, so a lane that rounds its value still counts as showing it.
        return std::abs(OverlaySlider::laneValue(slider->lanes().front()) - value) <= 0.01f * value;
    };
    const auto desync = [&] {
        bar->setCurrentUuid(QStringLiteral("elsewhere"));
        strip->onPresetSelected(QStringLiteral("elsewhere"));
        BrushSettings other = f.canvas()->engine().settings;
        // Puts the slider away from the brush: for a size of 20 it shows 13, far outside the 1
        // percent. The empty holding() after desync() proves the gap for the size in use.
        other.size = size * 0.5f + 3.0f;
        slider->syncFromBrush(other, f.canvas()->engine().hueBlend);
        tools->setBrushMode(2);
        StatsStore::instance().currentBrush = QStringLiteral("Elsewhere");
        brushMemory().setValue(QStringLiteral("brush/lastBrushUuid"), QStringLiteral("elsewhere"));
    };

    const QStringList order = {QStringLiteral("quick bar"),       QStringLiteral("type memory"),
                               QStringLiteral("overlay sliders"), QStringLiteral("brush strip"),
                               QStringLiteral("statistics"),      QStringLiteral("brush button")};
    // Runs parallel to `order`: test i belongs to name i, so both lists have to be changed
    // together. The slider's test reads the engine's size at the time of asking, not the value
    // saved above.
    const std::vector<std::function<bool()>> holds = {
        [&] { return bar->currentUuid() == uuid; },
        [&] { return brushMemory().value(QStringLiteral("brush/lastBrushUuid")).toString() == uuid; },
        [&] { return sliderShows(f.canvas()->engine().settings.size); },
        [&] { return strip->currentUuid() == uuid; },
        [&] { return StatsStore::instance().currentBrush == QStringLiteral("Probe Round"); },
        [&] { return tools->brushMode() == 0; },
    };
    const auto holding = [&] {
        QStringList names;
        for (size_t i = 0; i < holds.size(); ++i)
            if (holds[i]())
                names << order[int(i)];
        return names;
    };

    desync();
    QCOMPARE(holding(), QStringList());
    QList<QStringList> seen;
    // The window calls back after each receiver. The first call must find {quick bar}, the second
    // {quick bar, type memory}, and so on to all six, so a swapped, missing or doubled step shows
    // at its own place.
    f.window->reactToPresetSelected(uuid, [&] { seen << holding(); });
    QCOMPARE(seen.size(), order.size());
    for (int n = 0; n < order.size(); ++n)
        QCOMPARE(seen[n], order.mid(0, n + 1));

    // The panel's signal reaches every one of them.
    desync();
    QCOMPARE(holding(), QStringList());
    emit brushes->presetSelected(uuid);
    QCOMPARE(holding(), order);
}

// A changed selection settles Transform Again first, then shows the selection's edges, then
// tells the selection store.
void TestMainWindowWiring::selectionChangedReceiversRunInOrder() {
    Fixture f;
    const MainWindow::CommandMenuActions& commands = f.window->commandMenuActions();
    QAction* again = f.window->menuActions().transformAgain;
    QAction* hideEdges = commands.hideSelectionEdges;
    SelectionStorePanel* store = f.window->dockPanels().selectionStorePanel;
    QVERIFY(again && hideEdges && store);
    // A transform to repeat and no selection: Transform Again is on.
    emit f.canvas()->transformRepeatChanged(true);
    QVERIFY(again->isEnabled());
    hideEdges->setChecked(true);
    QVERIFY(!store->hasSelection());

    OrderProbe probe;
    probe.add(QStringLiteral("transform again"), [again] { return !again->isEnabled(); });
    probe.add(QStringLiteral("selection edges"), [hideEdges] { return !hideEdges->isChecked(); });
    probe.add(QStringLiteral("selection store"), [store] { return store->hasSelection(); });
    // An action sends changed() as its state changes, so the probe looks within the receivers'
    // work even if no event is delivered between them.
    probe.lookOn(again, &QAction::changed);
    probe.lookOn(hideEdges, &QAction::changed);
    QVERIFY2(probe.holdingAlready().isEmpty(), qPrintable(probe.holdingAlready().join(QLatin1Char(','))));
    // The selection is filled before the probe starts watching, so the signal alone sets the
    // receivers going.
    f.doc->selection->fillRect(10, 10, 20, 20, 255);
    const QList<int> steps = probe.watch([&f] { emit f.canvas()->selectionChanged(); });
    QVERIFY2(!steps.contains(-1), qPrintable(probe.seen()));
    QCOMPARE(probe.seen(), QStringLiteral("transform again, selection edges, selection store"));
}

void TestMainWindowWiring::textureChangeDropsThePanesCopies_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("withAsset");
    QTest::addColumn<bool>("drops");
    QTest::newRow("a loaded texture") << 0 << true << true;
    QTest::newRow("an entry not loaded") << 0 << false << false;
    QTest::newRow("a negative index") << -1 << true << false;
    QTest::newRow("one past the end") << 1 << true << false;
}

// A texture whose pixels were replaced: every pane's renderer lets go of that asset's copy.
void TestMainWindowWiring::textureChangeDropsThePanesCopies() {
    QFETCH(int, index);
    QFETCH(bool, withAsset);
    QFETCH(bool, drops);
    // Has to be set before the fixture, since the panes get their renderers as the window is
    // built.
    CanvasWidget::setRendererFactory([] { return std::make_unique<DropRecorder>(); });
    Fixture f;
    TexturesPanel* textures = f.window->dockPanels().texturesPanel;
    QVERIFY(textures && f.canvas()->paneCount() > 0);
    TextureLibrary& library = textures->library();
    // Leaves the entry added below as the only one, so index 0 is it and index 1 is one past the
    // end, whatever textures the library had loaded.
    library.entries.clear();
    TexturePreset entry;
    entry.id = "probe-texture";
    entry.name = "Probe";
    if (withAsset) {
        entry.asset = std::make_shared<TextureAsset>();
        entry.asset->width = entry.asset->height = 2;
        entry.asset->greyPixels = {1, 2, 3, 4};
    }
    library.entries.push_back(entry);
    // Forgets drops noted while the window was set up.
    DropRecorder::dropped.clear();
    emit textures->textureAssetChanged(index);
    // Taken off before the comparisons below, because a failed one returns at once and would leave
    // the factory to the next test's window.
    CanvasWidget::setRendererFactory({});
    if (drops)
        QCOMPARE(DropRecorder::dropped,
                 std::vector<const void*>(size_t(f.canvas()->paneCount()), library.entries[0].asset.get()));
    else
        QVERIFY(DropRecorder::dropped.empty());
}

void TestMainWindowWiring::brushButtonFollowsTheEraser() {
    Fixture f;
    ToolPanel* strip = f.window->dockPanels().toolPanel;
    QVERIFY(strip);
    // Mode 0 is the brush and 1 the eraser. The casts are needed because QCOMPARE wants both sides
    // of the same type.
    QCOMPARE(strip->brushMode(), uint8_t(0));
    f.canvas()->setEraserMode(true);
    QCOMPARE(strip->brushMode(), uint8_t(1));
    f.canvas()->setEraserMode(false);
    QCOMPARE(strip->brushMode(), uint8_t(0));
}

void TestMainWindowWiring::textStyleMirrorsWithoutEcho_data() {
    QTest::addColumn<int>("align");
    QTest::addColumn<int>("index");
    QTest::newRow("in range") << 2 << 2;
    // The list has four alignments, 0 to 3. A value from outside is brought to the nearest end: 7
    // gives 3 and -1 gives 0.
    QTest::newRow("past the last") << 7 << 3;
    QTest::newRow("below the first") << -1 << 0;
}

// The canvas's text style loads the bar's controls; nothing travels back to the canvas.
void TestMainWindowWiring::textStyleMirrorsWithoutEcho() {
    QFETCH(int, align);
    QFETCH(int, index);
    Fixture f;
    ToolOptionsPanel* bar = f.window->toolOptionsPanel();
    QVERIFY(bar && bar->textControls().align);
    // A Qt combo box or spin box sends its change signal for a value set in code too. The bar has
    // to hold that back, or loading a style would come back to the canvas as if the painter had
    // changed it.
    QSignalSpy alignBack(bar, &ToolOptionsPanel::textAlignChanged);
    QSignalSpy sizeBack(bar, &ToolOptionsPanel::textSizeChanged);
    emit f.canvas()->textStyleChanged(QStringLiteral("Sans"), 31.0, false, false, align);
    QCOMPARE(bar->textControls().align->currentIndex(), index);
    QCOMPARE(bar->textControls().size->value(), 31.0);
    QCOMPARE(alignBack.count(), 0);
    QCOMPARE(sizeBack.count(), 0);
}

// The clone source dock after a sample was taken, and the selection menu on the canvas, in the
// shown window; the screenshots go to the artefact folder.
void TestMainWindowWiring::whatAPainterSees() {
    Fixture f;
    f.window->resize(1400, 900);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    TiledCanvas& pixels = *f.doc->layers->activeLayer()->pixels;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            pixels.setPixel(x, y, Colour{x / 120.0f, 0.3f, 1.0f - x / 120.0f, 1.0f});
    BrushEngine& engine = f.canvas()->engine();
    engine.cloneSource = Point2D{60.0f, 40.0f};
    engine.cloneSourceSet = true;
    // Takes the sample through the panel's own callback and not by filling the cache as
    // freezeSample() does, so the route from panel to canvas is tested as well.
    f.clone()->resample();
    QVERIFY(engine.cloneCache.valid);
    QDockWidget* dock = f.window->findChild<QDockWidget*>(QStringLiteral("CloneSourceDock"));
    QVERIFY(dock);
    dock->show();
    dock->raise();
    // The sample's size is the canvas's choice here, so the view is compared with the cache and
    // not with fixed numbers. The wait leaves time for the panel's tick.
    QTRY_COMPARE_WITH_TIMEOUT(f.clone()->view()->image().size(),
                              QSize(engine.cloneCache.width, engine.cloneCache.height), 2000);
    QCOMPARE(f.clone()->view()->overlay().valid, uint8_t(1));

    f.doc->selection->fillRect(20, 20, 40, 30, 255);
    // The menu is placed in screen coordinates, so the canvas's centre is mapped before it is
    // sent.
    const QPoint at = f.canvas()->mapToGlobal(f.canvas()->rect().center());
    emit f.canvas()->selectionContextMenuRequested(at);
    QTRY_VERIFY(f.openMenu());
    // Gives the menu and the panel time to be drawn before the pictures are taken.
    QTest::qWait(300);
    // Without the variable, or if the folder cannot be made, no picture is written and the test
    // goes on; the checks do not depend on it.
    if (const QByteArray dir = qgetenv("VESK_TEST_ARTIFACTS"); !dir.isEmpty() && QDir().mkpath(dir)) {
        QScreen* screen = f.window->screen();
        // Window id 0 grabs the whole screen. The menu is a top-level window of its own and would
        // be missing from a grab of the main window.
        screen->grabWindow(0).save(QString::fromLocal8Bit(dir) +
                                   QStringLiteral("/wiring_clone_and_selection_menu.png"));
        f.clone()->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/wiring_clone_panel.png"));
    }
    f.openMenu()->close();
}

// The crop tool chosen in the strip and a width typed into the bar: the canvas's frame follows.
void TestMainWindowWiring::cropWidthTypedInTheBarMovesTheFrame() {
    Fixture f;
    f.window->resize(1400, 900);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    ToolPanel* strip = f.window->dockPanels().toolPanel;
    strip->toolGroup()->button(int(ToolType::Crop))->click();
    QCOMPARE(f.canvas()->activeTool(), ToolType::Crop);
    // Entry 2 of the crop fields is the width, as the check on the frame's rectangle below
    // confirms.
    QDoubleSpinBox* width = f.window->toolOptionsPanel()->cropControls().fields[2];
    QVERIFY(width);
    // The click turns the bar's page, and a field on a page not yet shown could not take the focus
    // and the keys.
    QTRY_VERIFY(width->isVisible());
    width->setFocus();
    // Selects the old number so the typed digits replace it. Return then ends the entry as a
    // painter would, and the frame has to follow to 60, half the painting's width of 120.
    width->selectAll();
    QTest::keyClicks(width, QStringLiteral("60"));
    QTest::keyClick(width, Qt::Key_Return);
    QTRY_COMPARE(f.canvas()->cropFrameState().rect.width(), 60.0);
    QTest::qWait(200);
    if (const QByteArray dir = qgetenv("VESK_TEST_ARTIFACTS"); !dir.isEmpty() && QDir().mkpath(dir))
        f.window->screen()->grabWindow(0).save(QString::fromLocal8Bit(dir) +
                                               QStringLiteral("/wiring_crop_width.png"));
}

QTEST_MAIN(TestMainWindowWiring)
#include "test_main_window_wiring.moc"
