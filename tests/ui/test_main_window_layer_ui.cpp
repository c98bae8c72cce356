// The layer panel at work in the real main window under Xvfb: an opacity drag over three
// selected rows is one "Opacity" step (two with a pause the coalescing timer ends), a hue
// blend drag back to where it began is none; the navigator's picture waits for a quiet
// 250 ms, is not rendered while its dock is hidden, comes at once for a painting made current
// then, and once after a jump through many steps; an active layer past the end keeps the
// active layer; closing the last painting empties the docks.
#include "canvas/canvas_widget.h"
#include "commands/layer_commands.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/history/undo_controller.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "support/test_settings.h"
#include "ui/layers/layer_item_widget.h"
#include "ui/mainwindow/main_window.h"
#include "ui/panels/layer_list_widget.h"
#include "ui/panels/layer_panel.h"
#include "ui/panels/navigator_panel.h"
#include "ui/panels/navigator_thumbnail.h"
#include "ui/panels/selection_store_panel.h"
#include "ui/panels/undo_history_panel.h"

#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// A painting of four layers above the paper, as the window shows it.
struct Fixture {
    std::unique_ptr<test::ScopedSettingsStore> store = std::make_unique<test::ScopedSettingsStore>();
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
    std::shared_ptr<Document> doc = MainWindow::makeBlankDocument(200, 120);

    Fixture() {
        window->setUnsavedPrompt(
            [](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
        for (int i = 0; i < 4; ++i)
            doc->layers->addLayer("Layer " + std::to_string(i + 2));
        window->addDocument(doc, QStringLiteral("four"), true);
        exposed = QTest::qWaitForWindowExposed(window.get());
    }
    bool exposed = false;
    LayerPanel* panel() const { return window->dockPanels().layerPanel; }
    NavigatorPanel* navigator() const { return window->dockPanels().navigatorPanel; }
    void selectLayers(const std::vector<int>& layers) const {
        QListWidget* list = panel()->list();
        list->clearSelection();
        for (int layer : layers)
            list->item(panel()->rowOfLayer(layer))->setSelected(true);
    }
};

// Drags a slider's handle with the mouse from one value to another in steps, pausing midway
// when asked.
void dragSlider(QSlider* slider, int from, int to, const std::function<void()>& midway = {}) {
    QStyleOptionSlider opt;
    opt.initFrom(slider);
    opt.minimum = slider->minimum();
    opt.maximum = slider->maximum();
    opt.orientation = slider->orientation();
    opt.sliderPosition = slider->value();
    opt.sliderValue = slider->value();
    const QRect handle =
        slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider);
    const QRect groove =
        slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, slider);
    auto xOf = [&](int value) {
        const int span = groove.width() - handle.width();
        return groove.left() + handle.width() / 2 +
               QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), value, span);
    };
    const int y = handle.center().y();
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(handle.center().x(), y));
    const int steps = 8;
    for (int i = 1; i <= steps; ++i) {
        QTest::mouseMove(slider, QPoint(xOf(from + (to - from) * i / steps), y));
        if (i == steps / 2 && midway)
            midway();
    }
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(xOf(to), y));
}

} // namespace

class TestMainWindowLayerUi : public QObject {
    Q_OBJECT

private slots:
    void opacityDragIsOneStep_data();
    void opacityDragIsOneStep();
    void hueBlendDragBackAddsNothing();
    void navigatorPictureWaitsForQuiet();
    void hiddenNavigatorRendersOnlyForANewPainting();
    void historyJumpRendersOnce();
    void activeLayerPastTheEnd();
    void lastPaintingClosedEmptiesTheDocks();
    void historyDockTakesTheQuickMaskLook();
    void storedSelectionsFollowThePainting();
    void droppedStepsGoAfterTheFrame();
};

void TestMainWindowLayerUi::opacityDragIsOneStep_data() {
    QTest::addColumn<bool>("pause");
    QTest::addColumn<int>("steps");
    QTest::newRow("one drag") << false << 1;
    QTest::newRow("a pause the timer ends midway") << true << 2;
}

void TestMainWindowLayerUi::opacityDragIsOneStep() {
    QFETCH(bool, pause);
    QFETCH(int, steps);
    Fixture f;
    QVERIFY(f.exposed);
    LayerStack& layers = *f.doc->layers;
    layers.setActiveIndex(4);
    layers.layerAt(2)->opacity = 0.8f;
    f.window->refreshLayerUi();
    // Three rows: the active layer and two below it; layer 1 stays as it is.
    f.selectLayers({4, 3, 2});
    QCOMPARE(f.panel()->selectedLayerIndices(), (std::vector<int>{2, 3, 4}));
    const int before = f.doc->history->undoCount();
    QTimer& timer = f.window->layerCommands().opacityCoalesceTimer();
    dragSlider(f.panel()->opacitySlider(), 100, 30, [&] {
        if (!pause)
            return;
        // The 500 ms wait of a pause, run now.
        QVERIFY(timer.isActive());
        timer.start(0);
        QTRY_VERIFY(!f.window->layerCommands().opacityEditPending());
    });
    QCOMPARE(f.panel()->opacitySlider()->value(), 30);
    for (int i : {2, 3, 4})
        QCOMPARE(qRound(layers.layerAt(i)->opacity * 100.0f), 30);
    QCOMPARE(layers.layerAt(1)->opacity, 1.0f);
    QVERIFY(!f.window->layerCommands().opacityEditPending());
    QCOMPARE(f.doc->history->undoCount(), before + steps);
    QCOMPARE(f.doc->history->undoLabels().constLast(), QStringLiteral("Opacity"));
    // The selection survived the rebuilds of the drag.
    QCOMPARE(f.panel()->selectedLayerIndices(), (std::vector<int>{2, 3, 4}));
    for (int s = 0; s < steps; ++s)
        f.window->onUndo();
    QCOMPARE(layers.layerAt(2)->opacity, 0.8f);
    QCOMPARE(layers.layerAt(3)->opacity, 1.0f);
    QCOMPARE(layers.layerAt(4)->opacity, 1.0f);
    QCOMPARE(f.panel()->opacitySlider()->value(), 100);
}

void TestMainWindowLayerUi::hueBlendDragBackAddsNothing() {
    Fixture f;
    QVERIFY(f.exposed);
    LayerStack& layers = *f.doc->layers;
    layers.setActiveIndex(3);
    f.window->refreshLayerUi();
    QSlider* hue = f.panel()->hueBlendSlider();
    QVERIFY(!f.panel()->hueBlendRow()->isHidden());
    const int before = f.doc->history->undoCount();
    dragSlider(hue, 0, 0, [&] { QTest::mouseMove(hue, QPoint(hue->width() / 2, hue->height() / 2)); });
    QCOMPARE(layers.layerAt(3)->hueBlend, 0.0f);
    QCOMPARE(f.doc->history->undoCount(), before);
    // One that ends elsewhere is one step.
    dragSlider(hue, 0, 60);
    QCOMPARE(qRound(layers.layerAt(3)->hueBlend * 100.0f), 60);
    QCOMPARE(f.doc->history->undoCount(), before + 1);
    QCOMPARE(f.doc->history->undoLabels().constLast(), QStringLiteral("Hue Blending"));
}

void TestMainWindowLayerUi::navigatorPictureWaitsForQuiet() {
    Fixture f;
    QVERIFY(f.exposed);
    QVERIFY(f.window->dockPanels().navigatorDock->isVisible());
    // Whatever the opening started is over first: its own wait, however long a loaded machine
    // takes to reach its end, would otherwise end among the steps below.
    QTRY_VERIFY(f.window->navigatorThumbnailTimer() && !f.window->navigatorThumbnailTimer()->isActive());
    QSignalSpy pictures(f.navigator(), &NavigatorPanel::thumbnailShown);
    for (int i = 0; i < 10; ++i)
        f.window->onAddLayer();
    // The ten steps' notices fold into one refresh, which starts the wait.
    QCoreApplication::processEvents();
    QCOMPARE(pictures.count(), 0);
    QVERIFY(f.window->navigatorThumbnailTimer()->isActive());
    QTRY_COMPARE(pictures.count(), 1);
    QTest::qWait(400);
    QCOMPARE(pictures.count(), 1);
    // The picture is the painting's: 200 x 120 at full size.
    QCOMPARE(f.navigator()->thumbnail()->image().size(), QSize(200, 120));
    // Another view mode asks for the picture again, drawn at once.
    f.navigator()->cycleViewMode();
    QCOMPARE(pictures.count(), 2);
    QCOMPARE(f.navigator()->pictureLayout(), 0);
}

void TestMainWindowLayerUi::hiddenNavigatorRendersOnlyForANewPainting() {
    Fixture f;
    QVERIFY(f.exposed);
    QTest::qWait(400);
    f.window->dockPanels().navigatorDock->hide();
    QSignalSpy pictures(f.navigator(), &NavigatorPanel::thumbnailShown);
    for (int i = 0; i < 3; ++i)
        f.window->onAddLayer();
    QTest::qWait(400);
    QCOMPARE(pictures.count(), 0);
    // Another painting made current is drawn at once, once.
    f.window->addDocument(MainWindow::makeBlankDocument(64, 32), QStringLiteral("other"), true);
    QCOMPARE(pictures.count(), 1);
    QCOMPARE(f.navigator()->thumbnail()->image().size(), QSize(64, 32));
    QTest::qWait(400);
    QCOMPARE(pictures.count(), 1);
}

void TestMainWindowLayerUi::historyJumpRendersOnce() {
    Fixture f;
    QVERIFY(f.exposed);
    for (int i = 0; i < 20; ++i)
        f.window->onAddLayer();
    QTest::qWait(400);
    QSignalSpy pictures(f.navigator(), &NavigatorPanel::thumbnailShown);
    QSignalSpy timerRuns(f.window->navigatorThumbnailTimer(), &QTimer::timeout);
    const int count = f.doc->layers->count();
    const int target = f.doc->history->undoCount() - 20;
    // Through the panel's own request, delivered later as the window connects it.
    emit f.window->dockPanels().historyPanel->jumpToState(target);
    QTRY_COMPARE(f.doc->history->undoCount(), target);
    QCOMPARE(f.doc->layers->count(), count - 20);
    QTRY_COMPARE(pictures.count(), 1);
    QTest::qWait(400);
    QCOMPARE(pictures.count(), 1);
    QCOMPARE(timerRuns.count(), 1);
}

void TestMainWindowLayerUi::activeLayerPastTheEnd() {
    Fixture f;
    QVERIFY(f.exposed);
    f.doc->layers->setActiveIndex(2);
    f.window->refreshLayerUi();
    // The list left pointing at another row, as a stale view would (unheard by the panel).
    {
        const QSignalBlocker quiet(f.panel()->list());
        f.panel()->list()->setCurrentRow(f.panel()->rowOfLayer(0), QItemSelectionModel::NoUpdate);
    }
    QVERIFY(f.panel()->list()->currentRow() != f.panel()->rowOfLayer(2));
    f.window->onActiveLayerChanged(99);
    QCOMPARE(f.doc->layers->activeIndex, 2);
    // Still refreshed: the list shows the active layer's row again.
    QCOMPARE(f.panel()->list()->currentRow(), f.panel()->rowOfLayer(2));
}

void TestMainWindowLayerUi::lastPaintingClosedEmptiesTheDocks() {
    Fixture f;
    QVERIFY(f.exposed);
    f.window->onAddLayer();
    QTRY_COMPARE(f.panel()->list()->count(), 6);
    QVERIFY(f.window->closeDocumentAt(0, false));
    QVERIFY(!f.window->currentDocument());
    QCOMPARE(f.panel()->list()->count(), 0);
    UndoHistoryPanel* history = f.window->dockPanels().historyPanel;
    QVERIFY(history->findChild<QListWidget*>()->count() == 0);
    bool memoryLine = false;
    for (QLabel* l : history->findChildren<QLabel*>())
        memoryLine = memoryLine || l->text() == QStringLiteral("Memory: 0 MB / 0 MB");
    QVERIFY(memoryLine);
    const QList<QPushButton*> buttons = history->findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), 3);
    for (QPushButton* b : buttons)
        QVERIFY2(!b->isEnabled(), qPrintable(b->text()));
    QVERIFY(f.navigator()->thumbnail()->image().isNull());
}

void TestMainWindowLayerUi::historyDockTakesTheQuickMaskLook() {
    Fixture f;
    QVERIFY(f.exposed);
    UndoHistoryPanel* history = f.window->dockPanels().historyPanel;
    f.window->onQuickMaskChanged(true);
    QVERIFY(history->isQuickMaskSession());
    QVERIFY(history->styleSheet().startsWith(QStringLiteral("QListWidget { background: rgb(48, 24, 24); }")));
    QVERIFY(history->styleSheet().endsWith(QStringLiteral("QLabel { color: rgb(226, 170, 170); }")));
    f.window->onQuickMaskChanged(false);
    QVERIFY(!history->isQuickMaskSession());
    QVERIFY(history->styleSheet().isEmpty());
}

void TestMainWindowLayerUi::storedSelectionsFollowThePainting() {
    Fixture f;
    QVERIFY(f.exposed);
    SelectionStorePanel* stored = f.window->dockPanels().selectionStorePanel;
    QCOMPARE(stored->store(), &f.doc->namedSelections);
    QVERIFY(!stored->hasSelection());
    f.window->onSelectAll();
    f.window->refreshLayerUi();
    QVERIFY(stored->hasSelection());
    // Another painting: its own store, nothing selected there.
    auto other = MainWindow::makeBlankDocument(64, 64);
    f.window->addDocument(other, QStringLiteral("other"), true);
    QCOMPARE(stored->store(), &other->namedSelections);
    QVERIFY(!stored->hasSelection());
    QVERIFY(f.window->closeDocumentAt(1, false));
    QVERIFY(f.window->closeDocumentAt(0, false));
    QCOMPARE(stored->store(), nullptr);
}

QTEST_MAIN(TestMainWindowLayerUi)
// A redo step that a new step replaces leaves the history at once, but its bytes are freed
// only after the canvas has drawn the new step, not inside the push that drops it.
void TestMainWindowLayerUi::droppedStepsGoAfterTheFrame() {
    Fixture f;
    QVERIFY(f.exposed);
    f.window->onAddLayer();
    f.window->onUndo();
    QCOMPARE(f.doc->history->redoCount(), 1);
    QSignalSpy frames(f.window->canvasWidget(), &CanvasWidget::frameSwapped);
    f.window->onAddLayer();
    QCOMPARE(f.doc->history->redoCount(), 0);
    QVERIFY(f.doc->history->hasDroppedSteps());
    QTRY_VERIFY(!f.doc->history->hasDroppedSteps());
    QVERIFY(frames.count() > 0);
}

#include "test_main_window_layer_ui.moc"
