// The window's side of the tiling panel, the screencast keys and the modifier panel on the
// offscreen platform: their creation, the tiling panel following the current painting and its
// slider changing the painting, the View entry of the screencast, the canvas's pen signals, and
// undo closing a hosted editor before it undoes anything. What shows on screen is the Xvfb test's.
#include "canvas/canvas_document.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/history/history_entry.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"
#include "main_window_test_util.h"
#include "support/test_settings.h"
#include "ui/gradient/gradient_fill_editor.h"
#include "ui/mainwindow/main_window.h"
#include "ui/overlays/modifier_panel_content.h"
#include "ui/overlays/overlay_brush_strip.h"
#include "ui/overlays/overlay_manager.h"
#include "ui/overlays/overlay_modifier_panel.h"
#include "ui/overlays/overlay_screencast.h"
#include "ui/overlays/overlay_seamless_panel.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// Each call builds a new QSettings with the same format, scope and names that init() uses, so a
// test reads the entries the window itself has written. QSettings cannot be copied; returning it
// works because the object is built directly in the caller's place.
QSettings appStore() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorrin Studios"),
                     QStringLiteral("Vesk Paint"));
}

// Makes a 64 by 64 painting with the given tiling state. The modified flag is cleared last, after
// the fields are set, so a later check of it shows only what the window did to the painting.
std::shared_ptr<Document> wrapped(bool on, float dim) {
    auto doc = MainWindow::makeBlankDocument(64, 64);
    doc->wrapAround = on;
    doc->wrapRepeatDim = dim;
    doc->modified = false;
    return doc;
}

class CountingEditor : public QWidget, public ModifierPanelContent {
public:
    QSize sizeHint() const override { return QSize(260, 160); }
    std::shared_ptr<Layer> state() const override { return nullptr; }
    void flush() override { ++flushes; }
    void syncFromLayer() override {}
    // Counts the call and leaves the widget alive, so the undo test can still read both counters
    // once the panel has let go of it.
    bool close() override {
        ++closes;
        return false;
    }
    int flushes = 0;
    int closes = 0;
};

} // namespace

class TestMainWindowFixedOverlays : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // The store comes before the QSettings below and before any window, since every test
        // function builds its MainWindow only after init() has run.
        store_ = std::make_unique<test::ScopedSettingsStore>();
        // An installation that had its default sets once: the window starts with the
        // painter's own panels only.
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorrin Studios"),
                    QStringLiteral("Vesk Paint"));
        // createdInOrderWithDefaultPlaces() compares the whole list of panel keys, so it relies on
        // these two flags: a seeded default panel would add a key and fail it.
        s.setValue(QStringLiteral("overlaySeed/brushV2"), true);
        s.setValue(QStringLiteral("overlaySeed/lassoPaintV4"), true);
    }
    // QtTest runs this after each test function and each data row, failed ones included. The
    // windows are locals of the test functions, so they are destroyed before the store goes.
    void cleanup() { store_.reset(); }

    void createdInOrderWithDefaultPlaces();
    void tilingFollowsCurrentDocument();
    void tilingSliderFromDim_data();
    void tilingSliderFromDim();
    void dimSliderChangesDocument();
    void screencastEntryShowsPanel();
    void screencastWarnsWhileOverlaysOff();
    void penSignalsReachScreencast();
    void undoClosesHostedEditorFirst();
    void gradientFillLayerEditedInThePanel();
    void gradientStepStaysWithItsDocument();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

void TestMainWindowFixedOverlays::createdInOrderWithDefaultPlaces() {
    MainWindow window;
    QStringList keys;
    for (const OverlayPanel* p : window.overlayManager()->panels())
        keys << p->key;
    // The comparison covers order and length: a panel that is added, missing or created at another
    // moment fails here, even if each panel is right by itself.
    QCOMPARE(keys,
             (QStringList{QStringLiteral("toast"), QStringLiteral("brushStrip"), QStringLiteral("seamless"),
                          QStringLiteral("screencast"), QStringLiteral("modifier")}));
    // The brush strip, made with the brush panel, sits second at the bottom edge.
    QVERIFY(window.brushStrip());
    QCOMPARE(window.brushStrip()->parentWidget(), window.canvasWidget());
    QCOMPARE(window.brushStrip()->layout.edge, int(OverlayPanel::Bottom));
    QCOMPARE(window.brushStrip()->layout.along, 0.35f);
    QVERIFY(window.brushStrip()->layout.visible);
    struct Expected {
        OverlayPanel* panel;
        int edge;
        bool visible;
    };
    // Only the screencast starts hidden. The pointer is checked first in each round because
    // QVERIFY leaves the function on failure, which keeps the lines after it from using a null
    // panel.
    for (const Expected& e : {Expected{window.seamlessPanel(), OverlayPanel::Top, true},
                              Expected{window.screencast(), OverlayPanel::Bottom, false},
                              Expected{window.modifierPanel(), OverlayPanel::Bottom, true}}) {
        QVERIFY(e.panel);
        QCOMPARE(e.panel->parentWidget(), window.canvasWidget());
        QCOMPARE(e.panel->layout.edge, e.edge);
        // The tolerance of QCOMPARE for floats is relative to the values, so against zero nothing
        // but zero passes.
        QCOMPARE(e.panel->layout.along, 0.0f);
        QCOMPARE(e.panel->layout.visible, e.visible);
    }
    QAction* entry = window.commandMenuActions().screencastKeys;
    QVERIFY(entry->isEnabled());
    QVERIFY(!window.isPendingCommand(entry));
    QVERIFY(!entry->isChecked());
}

void TestMainWindowFixedOverlays::tilingFollowsCurrentDocument() {
    MainWindow window;
    OverlaySeamlessPanel* panel = window.seamlessPanel();
    // The spy is attached before the first painting arrives, so a dimChanged sent by any later
    // switch of painting would be counted.
    QSignalSpy dim(panel, &OverlaySeamlessPanel::dimChanged);
    QVERIFY(!panel->active);

    auto tiled = wrapped(true, 0.37f);
    auto plain = wrapped(false, 0.8f);
    window.addDocument(tiled, QString(), true);
    QVERIFY(panel->active);
    QCOMPARE(panel->slider()->value(), 37);
    window.addDocument(plain, QString(), true);
    // With wrap-around off the panel is inactive, yet its slider still takes over the amount of
    // the painting: 0.8 gives 80.
    QVERIFY(!panel->active);
    QCOMPARE(panel->slider()->value(), 80);
    window.refreshForCurrentDocument(0);
    QVERIFY(panel->active);
    QCOMPARE(panel->slider()->value(), 37);
    // Following the painting is not an edit of it.
    QCOMPARE(dim.count(), 0);
    QVERIFY(!tiled->modified);
    QVERIFY(!plain->modified);

    // The current painting is the tiled one at index 0, so these two calls switch the panel off
    // and on without any change of painting.
    window.setWrapAround(false);
    QVERIFY(!panel->active);
    window.setWrapAround(true);
    QVERIFY(panel->active);

    // Without a painting the panel goes and the slider stays as it was.
    QVERIFY(window.closeDocumentAt(1, false));
    // Index 1 was closed first, so the tiled painting kept index 0 and stayed the last one shown.
    // That is why the slider is expected to rest at 37 and not at 80.
    QVERIFY(window.closeDocumentAt(0, false));
    QVERIFY(!panel->active);
    QCOMPARE(panel->slider()->value(), 37);
}

void TestMainWindowFixedOverlays::tilingSliderFromDim_data() {
    QTest::addColumn<float>("dim");
    QTest::addColumn<int>("slider");
    // 0.125 is exact in binary, so it gives exactly 12.5 percent and tells rounding (13) from
    // cutting off (12). The next row, 99.4, must go down to 99. The last two rows pin the clamping
    // to 0 and 100.
    QTest::newRow("half a percent rounds up") << 0.125f << 13;
    QTest::newRow("just under a percent step") << 0.994f << 99;
    QTest::newRow("whole") << 1.0f << 100;
    QTest::newRow("above the range") << 1.5f << 100;
    QTest::newRow("below the range") << -0.2f << 0;
}

void TestMainWindowFixedOverlays::tilingSliderFromDim() {
    QFETCH(float, dim);
    QFETCH(int, slider);
    MainWindow window;
    // 50 is not an expected result of any row, so the slider has to be moved by addDocument() for
    // the comparison to pass.
    window.seamlessPanel()->slider()->setValue(50);
    auto doc = wrapped(true, dim);
    window.addDocument(doc, QString(), true);
    QCOMPARE(window.seamlessPanel()->slider()->value(), slider);
    // Showing an amount must not write it back: a painting with 1.5 keeps 1.5 although the slider
    // stands at 100, and 0.125 does not turn into 0.13.
    QCOMPARE(doc->wrapRepeatDim, dim);
}

void TestMainWindowFixedOverlays::dimSliderChangesDocument() {
    MainWindow window;
    auto doc = wrapped(true, 0.37f);
    window.addDocument(doc, QString(), true);
    OverlaySeamlessPanel* panel = window.seamlessPanel();
    // The same amount changes nothing.
    emit panel->dimChanged(0.37f);
    QVERIFY(!doc->modified);

    // Goes through the slider itself this time: 55 has to reach the painting as 0.55 and mark it
    // as modified, which the title then shows with a star.
    panel->slider()->setValue(55);
    QCOMPARE(doc->wrapRepeatDim, 0.55f);
    QVERIFY(doc->modified);
    // The canvas's view of the painting dims the repeats by the new amount.
    QCOMPARE(window.canvasWidget()->document()->neighbourDimming, 0.55f);
    QVERIFY(window.windowTitle().contains(QLatin1Char('*')));
}

void TestMainWindowFixedOverlays::screencastEntryShowsPanel() {
    {
        // The inner block destroys this window before the second one is built, so the second can
        // know the choice only from the stored settings.
        MainWindow window;
        window.addDocument(wrapped(false, 0.0f), QString(), true);
        window.show();
        OverlayScreencast* screencast = window.screencast();
        QAction* entry = window.commandMenuActions().screencastKeys;
        entry->trigger();
        QVERIFY(entry->isChecked());
        QVERIFY(screencast->layout.visible);
        QVERIFY(screencast->isVisible());
        QVERIFY(screencast->isFilterInstalled());
        // The choice is in the settings right after the trigger, while the window is still open,
        // and not only once it closes.
        QCOMPARE(appStore().value(QStringLiteral("overlay/screencast/visible")).toBool(), true);
        // Hidden from the panel's own side, the entry follows.
        screencast->layout.visible = false;
        // Plays the panel's part in three steps: the layout field is set, this call applies it to
        // the widget, and layoutEdited tells the window, after which the menu entry must be
        // unchecked.
        screencast->updateVisibleForMode();
        emit screencast->layoutEdited();
        QVERIFY(!entry->isChecked());
        entry->trigger();
        QVERIFY(screencast->isVisible());
    }
    // The next window starts with it shown and its entry checked.
    MainWindow again;
    // This window is never shown, and a child of a hidden window is not visible, so the wish in
    // layout.visible is checked here instead of isVisible().
    QVERIFY(again.screencast()->layout.visible);
    QVERIFY(again.commandMenuActions().screencastKeys->isChecked());
    again.commandMenuActions().screencastKeys->trigger();
    QVERIFY(!again.screencast()->layout.visible);
    QVERIFY(!again.screencast()->isVisible());
}

void TestMainWindowFixedOverlays::screencastWarnsWhileOverlaysOff() {
    MainWindow window;
    window.show();
    window.overlayManager()->setEnabled(false);
    window.commandMenuActions().screencastKeys->trigger();
    QCOMPARE(
        window.statusBar()->currentMessage(),
        QStringLiteral("Screencast keys are on, but canvas overlays are switched off!  see: Window > Canvas "
                       "Overlays > Enabled"));
    // layout.visible holds what the painter chose and isVisible() what is really on screen. With
    // overlays disabled the two differ, and the choice is kept.
    QVERIFY(window.screencast()->layout.visible);
    QVERIFY(!window.screencast()->isVisible());
    // The warning is cleared first, so the empty message checked below proves that switching the
    // screencast off gives no warning of its own.
    window.statusBar()->clearMessage();
    window.commandMenuActions().screencastKeys->trigger();
    QVERIFY(window.statusBar()->currentMessage().isEmpty());
}

void TestMainWindowFixedOverlays::penSignalsReachScreencast() {
    MainWindow window;
    window.addDocument(wrapped(false, 0.0f), QString(), true);
    window.show();
    window.commandMenuActions().screencastKeys->trigger();
    OverlayScreencast* screencast = window.screencast();
    CanvasWidget* canvas = window.canvasWidget();
    emit canvas->cursorPositionChanged(4.0f, 5.0f, 0.25f);
    QVERIFY(screencast->penShown());
    QCOMPARE(screencast->pressure(), 0.25f);
    emit canvas->penBarrelStateChanged(true);
    QVERIFY(screencast->barrelDown());
    // A pen that leaves while its barrel button is held must release the button too, since no
    // separate barrel signal is sent here.
    emit canvas->penProximityChanged(false);
    QVERIFY(!screencast->penShown());
    QVERIFY(!screencast->barrelDown());
    emit canvas->penProximityChanged(true);
    QVERIFY(screencast->penShown());
}

void TestMainWindowFixedOverlays::undoClosesHostedEditorFirst() {
    MainWindow window;
    auto doc = wrapped(false, 0.0f);
    window.addDocument(doc, QString(), true);
    test::paintStrokeStep(*doc);
    QCOMPARE(doc->history->undoCount(), 1);
    OverlayModifierPanel* panel = window.modifierPanel();
    // QPointer turns null when the widget is deleted, so the later check of it proves that closing
    // the panel did not destroy the editor.
    QPointer<CountingEditor> editor = new CountingEditor;
    panel->setContent(editor, QStringLiteral("Editor"));
    QSignalSpy closed(panel, &OverlayModifierPanel::closed);

    // The panel holds content, so this undo is spent on it: one flush, one close, and the stroke's
    // step stays at a count of 1.
    window.onUndo();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!panel->content());
    QVERIFY(editor);
    QCOMPARE(editor->flushes, 1);
    QCOMPARE(editor->closes, 1);
    QCOMPARE(doc->history->undoCount(), 1);

    // With the panel empty the same call reaches the history, taking the count from 1 to 0, and
    // closed is not sent a second time.
    window.onUndo();
    QCOMPARE(closed.count(), 1);
    QCOMPARE(doc->history->undoCount(), 0);
}

namespace {

// Walks the Layer menu to its fill submenu and returns the gradient entry, or null if there is
// none. The texts are compared with their mnemonic ampersands, so moving one in the menu breaks
// the match.
QAction* newGradientFillEntry(MainWindow& window) {
    for (QAction* a : window.commandMenuActions().layerMenu->actions())
        if (a->menu() && a->text() == QStringLiteral("New &Fill Layer"))
            for (QAction* entry : a->menu()->actions())
                if (entry->text() == QStringLiteral("&Gradient..."))
                    return entry;
    return nullptr;
}

// Reads the revision of the tile at 0, 0 as a cheap sign that the layer was painted again. A
// missing tile gives -1, so a tile appearing or vanishing counts as a change as well.
int64_t firstTileRevision(const Layer& layer) {
    const auto tile = layer.pixels->findTile(0, 0);
    return tile ? tile->revision() : -1;
}

} // namespace

void TestMainWindowFixedOverlays::gradientFillLayerEditedInThePanel() {
    MainWindow window;
    auto doc = wrapped(false, 0.0f);
    window.addDocument(doc, QString(), true);
    window.show();
    QAction* entry = newGradientFillEntry(window);
    QVERIFY(entry);
    entry->trigger();
    OverlayModifierPanel* panel = window.modifierPanel();
    auto* editor = qobject_cast<GradientFillEditor*>(panel->content());
    QVERIFY(editor);
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->titleLabel()->text(), QStringLiteral("Gradient Fill"));
    const std::shared_ptr<Layer> layer = editor->state();
    QCOMPARE(layer, doc->layers->activeLayer());
    // Counted after the layer was added, so the checks below see only the steps of the edit.
    const int stepsBefore = doc->history->undoCount();
    const float angleBefore = layer->fill.angle;

    editor->angleSpin()->setValue(angleBefore - 60.0f);
    // Calls the two timeout handlers directly instead of waiting for timers, applying the change
    // first and then recording it. Together they must leave exactly one step.
    editor->onApplyTimeout();
    editor->onHistoryTimeout();
    QCOMPARE(doc->history->undoCount(), stepsBefore + 1);
    QCOMPARE(QString::fromStdString(doc->history->undoTop()->label), QStringLiteral("Edit Gradient Fill"));
    QVERIFY(window.windowTitle().contains(QLatin1Char('*')));

    // The first undo only closes the editor; the next one brings the old angle back and
    // fills the layer again.
    window.onUndo();
    QVERIFY(!panel->content());
    QCOMPARE(doc->history->undoCount(), stepsBefore + 1);
    // Read between the two undos, so a new revision can come only from the second one filling the
    // layer with the old angle.
    const int64_t revision = firstTileRevision(*layer);
    window.onUndo();
    QCOMPARE(doc->history->undoCount(), stepsBefore);
    QCOMPARE(layer->fill.angle, angleBefore);
    QVERIFY(firstTileRevision(*layer) != revision);

    // Edit Fill Layer opens it again.
    window.editActiveFill();
    QVERIFY(qobject_cast<GradientFillEditor*>(panel->content()));
}

void TestMainWindowFixedOverlays::gradientStepStaysWithItsDocument() {
    MainWindow window;
    auto first = wrapped(false, 0.0f);
    auto second = wrapped(false, 0.0f);
    window.addDocument(first, QString(), true);
    window.addDocument(second, QString(), true);
    window.refreshForCurrentDocument(0);
    newGradientFillEntry(window)->trigger();
    auto* editor = qobject_cast<GradientFillEditor*>(window.modifierPanel()->content());
    QVERIFY(editor);
    // Both counts are taken once the gradient layer exists, so its creation does not blur the
    // comparison at the end.
    const int firstSteps = first->history->undoCount();
    const int secondSteps = second->history->undoCount();
    editor->angleSpin()->setValue(10.0);
    // Switches paintings while the new angle has not been explicitly applied or flushed. Whether
    // the step is recorded at the switch or by the flush below, it must land in the first
    // painting, where the layer lives, and not in the one now current.
    window.refreshForCurrentDocument(1);
    QCOMPARE(window.currentDocument(), second);
    editor->flush();
    QCOMPARE(first->history->undoCount(), firstSteps + 1);
    QCOMPARE(second->history->undoCount(), secondSteps);
}

QTEST_MAIN(TestMainWindowFixedOverlays)
#include "test_main_window_fixed_overlays.moc"
