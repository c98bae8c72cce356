// The user's sliders and button bars in the real main window (offscreen, a temporary store):
// their keys, the new panel of each mode, merging, detaching and removing, the id lists
// written at start-up and what comes back in the next window, and the bar's commands acting
// on the canvas.
#include "canvas/canvas_widget.h"
#include "main_window_test_util.h"
#include "support/test_settings.h"
#include "ui/brushes/brush_panel.h"
#include "ui/colour/colour_panel.h"
#include "ui/mainwindow/main_window.h"
#include "ui/overlays/overlay_manager.h"

#include <QCheckBox>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace vesk;
using A = OverlaySlider::Attr;
using Act = OverlayButtonBar::Action;

namespace {

// Opens a new QSettings object at each call. Objects on the same store within one process see each
// other's changes at once, so a test can read what the window has just written without a sync().
QSettings appStore() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorrin Studios"),
                     QStringLiteral("Vesk Paint"));
}

// Lists the keys in the window's order, which is also the order that the tests expect in the saved
// id list.
QStringList keysOf(const MainWindow& w) {
    QStringList keys;
    for (const OverlaySlider* s : w.overlaySliders())
        keys << s->key;
    return keys;
}

QStringList barKeysOf(const MainWindow& w) {
    QStringList keys;
    for (const OverlayButtonBar* b : w.overlayButtonBars())
        keys << b->key;
    return keys;
}

// Finds a menu entry by its exact text and returns null if there is none. The tests trigger the
// result directly, so a changed wording in the menu has to be changed here as well.
QAction* entry(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->text() == text)
            return a;
    return nullptr;
}

// Lets deleteLater run (without painting: the offscreen window has no GL to flush).
void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Each test starts a window without overlays, creates its own panels and then acts as the user
// would, by triggering a menu entry or emitting a panel's signal. What the window did is checked
// three times over: in its lists of panels, in the panels themselves and in the stored keys that
// the next window will read.
class TestMainWindowOverlays : public QObject {
    Q_OBJECT
private slots:
    void init() {
        store_ = std::make_unique<test::ScopedSettingsStore>();
        // An installation that had its default sets once: the window starts with the
        // painter's own panels only.
        QSettings s = appStore();
        // Both marks have to be in the store before a window is built, and after the scoped store
        // has been set up, or they would go elsewhere. With them set, an empty id list is taken as
        // it is and no default panel is added.
        s.setValue(QStringLiteral("overlaySeed/brushV2"), true);
        s.setValue(QStringLiteral("overlaySeed/lassoPaintV4"), true);
    }
    // The windows are locals of the tests and already destroyed, so nothing they write can miss
    // the temporary store.
    void cleanup() { store_.reset(); }

    void nextKeysFillGaps();
    void newSliderFollowsMode();
    void droppedBarMergesIntoTarget_data();
    void droppedBarMergesIntoTarget();
    void droppedSliderAddsItsLanes();
    void detachedLaneKeepsLassoOnly();
    void detachedButtonMakesFreeBar();
    void removalDeletesSavedGroup();
    void removeOverlaysOfOneMode();
    void unlistedOrLayoutlessKeysDropped();
    void restartBringsPanelsBack();
    void buttonsActOnCanvas();
    void undoButtonUndoesStroke();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

// The lowest free number wins: with slider0 and slider2 taken, the next is slider1. Sliders and
// bars are counted apart, so buttonBar1 alone leaves buttonBar0 free.
void TestMainWindowOverlays::nextKeysFillGaps() {
    MainWindow window;
    QVERIFY(window.overlaySliders().empty());
    QCOMPARE(window.nextOverlaySliderId(), QStringLiteral("slider0"));
    window.createOverlaySlider(QStringLiteral("slider0"), {A::Size}, OverlayPanel::Left, 0.5f);
    window.createOverlaySlider(QStringLiteral("slider2"), {A::Size}, OverlayPanel::Left, 0.5f);
    QCOMPARE(window.nextOverlaySliderId(), QStringLiteral("slider1"));
    window.createOverlayButtonBar(QStringLiteral("buttonBar1"), {Act::Undo}, OverlayPanel::Top, 0.5f);
    QCOMPARE(window.nextOverlayButtonBarId(), QStringLiteral("buttonBar0"));
    // The lists are the callers' to write.
    QVERIFY(appStore().value(QStringLiteral("overlay/sliderIds")).toStringList().isEmpty());
    // createOverlaySlider() makes a panel without touching the id list; this call writes it.
    // addOverlaySlider(), used in the tests below, does both.
    window.saveOverlaySliderIds();
    QCOMPARE(appStore().value(QStringLiteral("overlay/sliderIds")).toStringList(),
             (QStringList{QStringLiteral("slider0"), QStringLiteral("slider2")}));
}

void TestMainWindowOverlays::newSliderFollowsMode() {
    MainWindow window;
    // Set in the engine before the slider exists, so the new lane can show 77 only if adding the
    // slider also reads the live brush.
    window.canvasWidget()->engine().settings.size = 77.0f;
    OverlaySlider* brush = window.addOverlaySlider();
    QCOMPARE(brush->key, QStringLiteral("slider0"));
    QCOMPARE(brush->laneAttrs(), QList<A>{A::Size});
    QCOMPARE(brush->layout.edge, int(OverlayPanel::Free));
    // Synced at once with the live brush.
    QVERIFY(std::abs(OverlaySlider::laneValue(brush->lanes()[0]) - 77.0f) < 0.01f);
    // The mode is switched at the manager, without choosing a tool. The new slider's first lane
    // depends on it: Size in brush mode, LassoFade in lasso paint.
    window.overlayManager()->setMode(OverlayPanel::LassoPaintMode);
    OverlaySlider* lasso = window.addOverlaySlider();
    QCOMPARE(lasso->laneAttrs(), QList<A>{A::LassoFade});
    QCOMPARE(lasso->effectiveModes(), 2);
    QCOMPARE(appStore().value(QStringLiteral("overlay/sliderIds")).toStringList(),
             (QStringList{QStringLiteral("slider0"), QStringLiteral("slider1")}));
    QVERIFY(appStore().contains(QStringLiteral("overlay/slider1/edge")));
    // The slider's own "New Slider" entry makes the next one.
    std::unique_ptr<QMenu> menu(lasso->buildContextMenu(QPoint(19, 100)));
    entry(menu.get(), QStringLiteral("New Slider"))->trigger();
    QCOMPARE(keysOf(window), (QStringList{"slider0", "slider1", "slider2"}));
    OverlayButtonBar* bar = window.addOverlayButtonBar();
    QCOMPARE(bar->actions(), QList<Act>{Act::CloneStamp});
    QCOMPARE(appStore().value(QStringLiteral("overlay/buttonBarIds")).toStringList(),
             QStringList{"buttonBar0"});
}

// The target starts with Redo alone. Of {Undo, Redo} it already has Redo, so Undo is added at the
// end; of {Eraser, Eraser} the second one is found to be there already.
void TestMainWindowOverlays::droppedBarMergesIntoTarget_data() {
    QTest::addColumn<QList<Act>>("dropped");
    QTest::addColumn<QList<Act>>("expected");
    QTest::newRow("gains undo") << QList<Act>{Act::Undo, Act::Redo} << QList<Act>{Act::Redo, Act::Undo};
    QTest::newRow("adds nothing") << QList<Act>{Act::Redo} << QList<Act>{Act::Redo};
    QTest::newRow("repeats once") << QList<Act>{Act::Eraser, Act::Eraser}
                                  << QList<Act>{Act::Redo, Act::Eraser};
}

void TestMainWindowOverlays::droppedBarMergesIntoTarget() {
    QFETCH(QList<Act>, dropped);
    QFETCH(QList<Act>, expected);
    MainWindow window;
    OverlayButtonBar* target =
        window.createOverlayButtonBar("buttonBar0", {Act::Redo}, OverlayPanel::Top, 0.2f);
    OverlayButtonBar* drop = window.createOverlayButtonBar("buttonBar1", dropped, OverlayPanel::Top, 0.8f);
    window.saveOverlayButtonBarIds();
    const int before = target->width();
    // The spy has to be connected before the drop, or it would miss the signal.
    QSignalSpy laid(target, &OverlayPanel::layoutEdited);
    QPointer<OverlayButtonBar> gone(drop);
    // Emitting the signal stands in for the end of a drag, and the window reacts by merging the
    // two bars.
    emit drop->glueDropped(target);
    QCOMPARE(target->actions(), expected);
    // A button adds 49 px to the bar. The target began with one, so going to two makes it 49 px
    // wider, and a drop that adds nothing leaves the width alone.
    QCOMPARE(target->width(), before + 49 * int(expected.size() - 1));
    // The layout counts as edited only if the bar has grown; a drop that adds nothing must not
    // report a change. The dropped bar goes away in both cases.
    QCOMPARE(laid.size(), expected.size() > 1 ? 1 : 0);
    QCOMPARE(barKeysOf(window), QStringList{"buttonBar0"});
    QCOMPARE(appStore().value(QStringLiteral("overlay/buttonBarIds")).toStringList(),
             QStringList{"buttonBar0"});
    // The dropped bar's saved keys go as well as its place in the list, so its key can be used
    // again without bringing back the old layout.
    QVERIFY(!appStore().contains(QStringLiteral("overlay/buttonBar1/edge")));
    settle();
    QVERIFY(gone.isNull());
    // A slider is no target for a bar.
    OverlaySlider* slider = window.createOverlaySlider("slider0", {A::Size}, OverlayPanel::Left, 0.5f);
    // The bar is offered as the dropped one. Since the target is of another kind, nothing is
    // merged and, above all, the bar is not removed.
    window.mergeOverlayButtonBars(target, slider);
    QCOMPARE(barKeysOf(window), QStringList{"buttonBar0"});
}

void TestMainWindowOverlays::droppedSliderAddsItsLanes() {
    MainWindow window;
    OverlaySlider* target = window.createOverlaySlider("slider0", {A::Size}, OverlayPanel::Left, 0.5f);
    OverlaySlider* drop =
        window.createOverlaySlider("slider1", {A::Opacity, A::Size}, OverlayPanel::Right, 0.5f);
    emit drop->glueDropped(target);
    // Unlike buttons, lanes may repeat: the dropped lanes are added in their order, and the second
    // Size stays next to the first.
    QCOMPARE(target->laneAttrs(), (QList<A>{A::Size, A::Opacity, A::Size}));
    QCOMPARE(keysOf(window), QStringList{"slider0"});
    // The new lanes took the live ranges at once (the Opacity lane is 0..1, not 1..3000).
    QCOMPARE(target->lanes()[1].max, 1.0f);
}

void TestMainWindowOverlays::detachedLaneKeepsLassoOnly() {
    MainWindow window;
    OverlaySlider* source =
        window.createOverlaySlider("slider0", {A::LassoFade, A::LassoWidth}, OverlayPanel::Right, 0.5f);
    QCOMPARE(source->effectiveModes(), 2);
    // The point decides which lane the menu is about: (40, 100) lies on the second one, so the
    // entry to detach names Stroke Width.
    std::unique_ptr<QMenu> menu(source->buildContextMenu(QPoint(40, 100)));
    entry(menu.get(), QStringLiteral("Detach Stroke Width Lane"))->trigger();
    QCOMPARE(source->laneAttrs(), QList<A>{A::LassoFade});
    QCOMPARE(keysOf(window), (QStringList{"slider0", "slider1"}));
    OverlaySlider* detached = window.overlaySliders()[1];
    QCOMPARE(detached->laneAttrs(), QList<A>{A::LassoWidth});
    QCOMPARE(detached->layout.edge, int(OverlayPanel::Free));
    // The new slider has no mode of its own set here; 2 follows from its single lasso lane, so it
    // stays out of brush mode just as its source does.
    QCOMPARE(detached->effectiveModes(), 2);
    QCOMPARE(appStore().value(QStringLiteral("overlay/sliderIds")).toStringList(),
             (QStringList{"slider0", "slider1"}));
}

void TestMainWindowOverlays::detachedButtonMakesFreeBar() {
    MainWindow window;
    OverlayButtonBar* source = window.createOverlayButtonBar(
        "buttonBar0", {Act::Undo, Act::Redo, Act::Eraser}, OverlayPanel::Top, 0.3f);
    source->layout.modes = 1; // shown in Brush only, by the user's choice
    // The x position is 22 + 49 + 20 = 91: past the 22 px before the first button and one button
    // of 49 px, then 20 px into the second, which is Redo.
    std::unique_ptr<QMenu> menu(source->buildContextMenu(QPoint(22 + 49 + 20, 28)));
    entry(menu.get(), QStringLiteral("Detach Redo Button"))->trigger();
    QCOMPARE(source->actions(), (QList<Act>{Act::Undo, Act::Eraser}));
    QCOMPARE(barKeysOf(window), (QStringList{"buttonBar0", "buttonBar1"}));
    OverlayButtonBar* bar = window.overlayButtonBars()[1];
    QCOMPARE(bar->actions(), QList<Act>{Act::Redo});
    // The new bar floats although its source sits at the top edge. The user's choice of modes, in
    // contrast, is carried over, or the detached button would suddenly show in lasso paint too.
    QCOMPARE(bar->layout.edge, int(OverlayPanel::Free));
    QCOMPARE(bar->layout.modes, 1);
}

void TestMainWindowOverlays::removalDeletesSavedGroup() {
    MainWindow window;
    OverlaySlider* slider = window.addOverlaySlider();
    std::unique_ptr<QMenu> menu(slider->buildContextMenu(QPoint(19, 100)));
    entry(menu.get(), QStringLiteral("Add Lane"))->menu()->actions().at(1)->trigger(); // Opacity
    // The lanes are saved as attribute numbers in lane order, 0 for Size and 1 for Opacity, as
    // soon as the menu entry has run.
    QCOMPARE(appStore().value(QStringLiteral("overlay/slider0/attrs")).toString(), QStringLiteral("0,1"));
    QPointer<OverlaySlider> gone(slider);
    entry(menu.get(), QStringLiteral("Remove Slider"))->trigger();
    menu.release(); // the slider owns its menu and takes it along
    QVERIFY(window.overlaySliders().empty());
    QVERIFY(appStore().value(QStringLiteral("overlay/sliderIds")).toStringList().isEmpty());
    {
        // The whole group must be empty, not just the edge. The inner scope ends this object, and
        // with it the open group, before the test goes on.
        QSettings s = appStore();
        s.beginGroup(QStringLiteral("overlay/slider0"));
        QVERIFY(s.allKeys().isEmpty());
    }
    settle();
    QVERIFY(gone.isNull());
    // The key comes round again, from the defaults.
    OverlaySlider* again = window.addOverlaySlider();
    QCOMPARE(again->key, QStringLiteral("slider0"));
    QCOMPARE(again->laneAttrs(), QList<A>{A::Size});
}

// A panel is removed only if the given mode is the one mode it serves. The Hue slider and the bar
// without a mode setting serve both, so they outlive both calls; slider0 and the bar with modes 2
// go first, then slider2.
void TestMainWindowOverlays::removeOverlaysOfOneMode() {
    MainWindow window;
    window.createOverlaySlider("slider0", {A::LassoFade}, OverlayPanel::Left, 0.5f);
    window.createOverlaySlider("slider1", {A::Hue}, OverlayPanel::Left, 0.5f);
    window.createOverlaySlider("slider2", {A::Size}, OverlayPanel::Left, 0.5f);
    OverlayButtonBar* lassoBar =
        window.createOverlayButtonBar("buttonBar0", {Act::Undo}, OverlayPanel::Top, 0.5f);
    lassoBar->layout.modes = 2;
    window.createOverlayButtonBar("buttonBar1", {Act::Undo}, OverlayPanel::Top, 0.5f);
    window.removeOverlaysOfMode(OverlayPanel::LassoPaintMode);
    QCOMPARE(keysOf(window), (QStringList{"slider1", "slider2"}));
    QCOMPARE(barKeysOf(window), QStringList{"buttonBar1"});
    window.removeOverlaysOfMode(OverlayPanel::BrushMode);
    QCOMPARE(keysOf(window), QStringList{"slider1"});
    QCOMPARE(barKeysOf(window), QStringList{"buttonBar1"});
}

void TestMainWindowOverlays::unlistedOrLayoutlessKeysDropped() {
    {
        QSettings s = appStore();
        // slider0 is listed twice and has lanes but no edge, so it is dropped both times. slider7
        // has an edge and is kept. buttonBar3 is listed without any saved keys and goes as well.
        s.setValue(QStringLiteral("overlay/sliderIds"), QStringList{"slider0", "slider7", "slider0"});
        s.setValue(QStringLiteral("overlay/slider0/attrs"), QStringLiteral("2")); // no "/edge"
        s.setValue(QStringLiteral("overlay/slider7/edge"), int(OverlayPanel::Bottom));
        s.setValue(QStringLiteral("overlay/slider7/attrs"), QStringLiteral("1,6"));
        s.setValue(QStringLiteral("overlay/buttonBarIds"), QStringList{"buttonBar3"});
    }
    MainWindow window;
    QCOMPARE(keysOf(window), QStringList{"slider7"});
    QCOMPARE(window.overlaySliders()[0]->laneAttrs(), (QList<A>{A::Opacity, A::Hue}));
    // A panel at the bottom edge lies flat, so the restored edge also has to set the slider's
    // direction.
    QVERIFY(!window.overlaySliders()[0]->isVertical());
    QVERIFY(window.overlayButtonBars().empty());
    // The window writes the cleaned lists back at start-up, so the dropped keys do not turn up
    // again next time.
    QCOMPARE(appStore().value(QStringLiteral("overlay/sliderIds")).toStringList(), QStringList{"slider7"});
    QVERIFY(appStore().value(QStringLiteral("overlay/buttonBarIds")).toStringList().isEmpty());
}

void TestMainWindowOverlays::restartBringsPanelsBack() {
    OverlayPanel::OverlayLayout sliderLayout;
    OverlayPanel::OverlayLayout barLayout;
    {
        MainWindow window;
        OverlaySlider* s = window.addOverlaySlider();
        s->setLaneSet({A::Opacity, A::Hue, A::LassoWidth});
        s->snapToEdge(OverlayPanel::Right);
        OverlayButtonBar* b = window.addOverlayButtonBar();
        std::unique_ptr<QMenu> menu(b->buildContextMenu(QPoint(40, 28)));
        entry(menu.get(), QStringLiteral("Add Button"))->menu()->actions().at(5)->trigger(); // Mirror View
        b->snapToEdge(OverlayPanel::Bottom);
        window.addOverlayButtonBar();
        // Written straight into the layout after snapToEdge(), so no signal tells the window about
        // it. That is why save() is called below before the layouts are noted.
        s->layout.along = 0.25f;
        b->layout.along = 0.75f;
        window.overlayManager()->save();
        // Copies, because the panels die with the window at the end of this scope while the
        // layouts are compared with the restored ones further down.
        sliderLayout = s->layout;
        barLayout = b->layout;
    }
    MainWindow again;
    QCOMPARE(keysOf(again), QStringList{"slider0"});
    QCOMPARE(barKeysOf(again), (QStringList{"buttonBar0", "buttonBar1"}));
    OverlaySlider* s = again.overlaySliders()[0];
    QCOMPARE(s->laneAttrs(), (QList<A>{A::Opacity, A::Hue, A::LassoWidth}));
    QCOMPARE(s->layout.edge, int(OverlayPanel::Right));
    QVERIFY(s->isVertical());
    QVERIFY(s->layout == sliderLayout);
    OverlayButtonBar* b = again.overlayButtonBars()[0];
    QCOMPARE(b->actions(), (QList<Act>{Act::CloneStamp, Act::MirrorView}));
    QCOMPARE(b->layout.edge, int(OverlayPanel::Bottom));
    QVERIFY(b->layout == barLayout);
}

void TestMainWindowOverlays::buttonsActOnCanvas() {
    MainWindow window;
    window.addDocument(MainWindow::makeBlankDocument(200, 150), QString(), true);
    CanvasWidget* canvas = window.canvasWidget();
    OverlayButtonBar* bar =
        window.createOverlayButtonBar("buttonBar0",
                                      {Act::Eraser, Act::MirrorView, Act::QuickMask, Act::MaskPreview,
                                       Act::CloneStamp, Act::SampleAllLayers},
                                      OverlayPanel::Top, 0.5f);
    // Looks the button up again at each call, so it gives the state at that moment and not the one
    // from when the lambda was made.
    const auto checked = [bar](int i) { return bar->buttons()[size_t(i)].checked; };
    // The entries stand in the same order as the bar's actions, since index i picks both the
    // button and the canvas state it should mirror. A new action needs its entry at the same
    // place.
    const struct {
        std::function<bool()> state;
    } states[] = {
        {[canvas] { return canvas->isEraserMode(); }},
        {[canvas] { return canvas->isMirrored(); }},
        {[canvas] { return canvas->isQuickMaskActive(); }},
        {[canvas] { return canvas->isMaskPreviewOn(); }},
        {[canvas] { return canvas->engine().settings.cloneStamp; }},
        {[canvas] { return canvas->sampleAllLayersOn(); }},
    };
    // Each action is sent twice, there and back. The button must agree with the canvas before,
    // between and after, and the canvas is left as it was for the next entry.
    for (int i = 0; i < 6; ++i) {
        // The mask preview needs something to preview.
        const bool needsQuickMask = bar->buttons()[size_t(i)].action == Act::MaskPreview;
        // Quick Mask is switched on around this one entry and off again after it. The Quick Mask
        // button's own turn, one step earlier, has already left it off.
        if (needsQuickMask)
            canvas->toggleQuickMask();
        // Sample All Layers starts on (the colour panel's default); the others start off.
        const bool initial = states[i].state();
        QVERIFY2(checked(i) == initial, qPrintable(QString::number(i)));
        emit bar->actionTriggered(bar->buttons()[size_t(i)].action);
        QVERIFY2(states[i].state() == !initial, qPrintable(QString::number(i)));
        QVERIFY2(checked(i) == !initial, qPrintable(QString::number(i)));
        emit bar->actionTriggered(bar->buttons()[size_t(i)].action);
        QVERIFY2(states[i].state() == initial && checked(i) == initial, qPrintable(QString::number(i)));
        if (needsQuickMask)
            canvas->toggleQuickMask();
    }
    // A change made elsewhere (the menu, a key) reaches the buttons too.
    canvas->setMirrored(true);
    // Button 1 is Mirror View and button 0 the Eraser, by their place in the list above. No button
    // was pressed here, so the bar must have heard of the change from the canvas.
    QVERIFY(checked(1));
    canvas->setEraserMode(true);
    QVERIFY(checked(0));

    // The two buttons that stand for panel boxes move those boxes, so the panels stay in step.
    QCheckBox* sampleAll = window.dockPanels().colourPanel->sampleAllLayersBox();
    const bool sampleBefore = sampleAll->isChecked();
    // The box, the canvas and the button have to move together. If the button changed the canvas
    // alone, the panel would go on showing the old choice.
    emit bar->actionTriggered(Act::SampleAllLayers);
    QCOMPARE(sampleAll->isChecked(), !sampleBefore);
    QCOMPARE(canvas->sampleAllLayersOn(), !sampleBefore);
    QCheckBox* clone = window.dockPanels().brushPanel->blendControls().cloneStamp;
    const bool cloneBefore = clone->isChecked();
    emit bar->actionTriggered(Act::CloneStamp);
    QCOMPARE(clone->isChecked(), !cloneBefore);
    QCOMPARE(canvas->engine().settings.cloneStamp, !cloneBefore);
}

void TestMainWindowOverlays::undoButtonUndoesStroke() {
    MainWindow window;
    auto doc = MainWindow::makeBlankDocument(64, 64);
    window.addDocument(doc, QString(), true);
    // Puts a finished stroke into the document without using the canvas, so the undo below has a
    // step to take back. Pixel (20, 20) goes from alpha 1 to 0 with Undo and back to 1 with Redo.
    test::paintStrokeStep(*doc);
    QCOMPARE(test::alphaAt(*doc, 20, 20), 1.0f);
    OverlayButtonBar* bar =
        window.createOverlayButtonBar("buttonBar0", {Act::Undo, Act::Redo}, OverlayPanel::Top, 0.5f);
    emit bar->actionTriggered(Act::Undo);
    QCOMPARE(test::alphaAt(*doc, 20, 20), 0.0f);
    emit bar->actionTriggered(Act::Redo);
    QCOMPARE(test::alphaAt(*doc, 20, 20), 1.0f);
}

QTEST_MAIN(TestMainWindowOverlays)
#include "test_main_window_overlays.moc"
