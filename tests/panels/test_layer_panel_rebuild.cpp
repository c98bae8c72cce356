// The layer list built by the panel itself from a real layer stack: which layers get rows,
// the current row of a folded group, the selection carried across rebuilds, the scroll
// position, the active layer's controls (the opacity shown exactly as set), the sweep of the
// eyes and the mask dragged between rows; and the panel's commands on real rows: the rename
// guard, the mask menu and the row signals passed on with the row's layer.
#include "../ui/main_window_test_util.h"
#include "document/layers/layer.h"
#include "document/tiles/tiled_canvas.h"
#include "panels/layer_panel_fixture.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/layers/layer_item_widget.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/panels/layer_list_widget.h"
#include "ui/panels/layer_panel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// The panel shown in a window of its own, its list built by rebuild from the stack.
struct Rebuilt {
    std::unique_ptr<LayerStack> stack;
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    LayerPanel* panel = new LayerPanel(host.get());
    bool exposed = false;

    explicit Rebuilt(std::unique_ptr<LayerStack> s = test::groupedStack(), int height = 500)
        : stack(std::move(s)) {
        host->resize(320, height + 20);
        panel->setGeometry(0, 0, 300, height);
        panel->rebuild(stack.get());
        host->show();
        exposed = QTest::qWaitForWindowExposed(host.get());
    }
    void rebuild() { panel->rebuild(stack.get()); }
    QListWidget* list() const { return panel->list(); }
    std::vector<int> rowLayers() const {
        std::vector<int> layers;
        for (const LayerRowInfo& r : panel->rowRecords())
            layers.push_back(r.layerIndex);
        return layers;
    }
    std::vector<int> selectedRows() const {
        std::vector<int> rows;
        for (int r = 0; r < list()->count(); ++r)
            if (list()->item(r)->isSelected())
                rows.push_back(r);
        return rows;
    }
    LayerItemWidget* rowOf(int layer) const { return panel->rowWidget(panel->rowOfLayer(layer)); }
};

std::unique_ptr<LayerStack> plainStack(int layers) {
    auto stack = std::make_unique<LayerStack>(64, 64, 64, 0);
    for (int i = 0; i < layers; ++i)
        stack->addLayer("Layer " + std::to_string(i + 1));
    return stack;
}

} // namespace

class TestLayerPanelRebuild : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void rowsOfTheStack();
    void collapsedGroupStandsForItsActiveLayer();
    void selectionAcrossRebuilds();
    void scrollPositionKept();
    void activeLayerControls();
    void opacityShownAsSet();
    void eyeSweep_data();
    void eyeSweep();
    void maskDrop();
    void pressedRowBecomesActiveAtRelease();
    void rowSignalsPassedOn();
    void lockedPanelRenamesNothing();
    void maskMenu_data();
    void maskMenu();
    void hueBlendCaptionElides();
    void rebuildKeepsUnchangedRows_data();
    void rebuildKeepsUnchangedRows();

private:
    std::unique_ptr<test::ScopedSettingsStore> settings_;
};

void TestLayerPanelRebuild::initTestCase() {
    settings_ = std::make_unique<test::ScopedSettingsStore>();
}

void TestLayerPanelRebuild::rowsOfTheStack() {
    // Stack, bottom first: 0 "Layer 1", 1 "Layer 2", 2 end marker, 3 "Inner A", 4 "Inner B",
    // 5 folder "Group 1", 6 "Top".
    Rebuilt f;
    QVERIFY(f.exposed);
    QCOMPARE(f.rowLayers(), (std::vector<int>{6, 5, 4, 3, 1, 0}));
    const std::vector<LayerRowInfo>& rows = f.panel->rowRecords();
    QCOMPARE(rows[1].blockLow, 2);
    QCOMPARE(rows[1].blockCount, 4);
    QCOMPARE(rows[2].parentHeader, 5);
    QCOMPARE(rows[0].parentHeader, -1);
    // The group's members sit one step in; the folder has its open button.
    QCOMPARE(f.rowOf(4)->depth(), 1);
    QCOMPARE(f.rowOf(6)->depth(), 0);
    QVERIFY(f.rowOf(5)->isGroup());
    QVERIFY(!f.rowOf(5)->expandButton()->isHidden());
    QCOMPARE(f.rowOf(5)->expandButton()->text(), QStringLiteral("v"));
    QVERIFY(f.rowOf(6)->expandButton()->isHidden());
    QVERIFY(f.rowOf(6)->isActive());
    // An empty group shows only its folder row.
    auto empty = std::make_unique<LayerStack>(64, 64, 64, 0);
    empty->addLayer("Bottom");
    empty->addLayer("Only");
    empty->groupLayers(1, 1, "Empty");
    empty->eraseLayer(2); // the member goes, the block [end, folder] stays
    empty->setActiveIndex(0);
    Rebuilt e(std::move(empty));
    QCOMPARE(e.rowLayers(), (std::vector<int>{2, 0}));
}

void TestLayerPanelRebuild::collapsedGroupStandsForItsActiveLayer() {
    auto stack = test::groupedStack();
    stack->setActiveIndex(3); // Inner A
    Rebuilt f(std::move(stack));
    QCOMPARE(f.list()->currentRow(), 3);
    QCOMPARE(f.selectedRows(), std::vector<int>{3});
    f.stack->layerAt(5)->groupOpen = false;
    f.rebuild();
    QCOMPARE(f.rowLayers(), (std::vector<int>{6, 5, 1, 0}));
    QCOMPARE(f.list()->currentRow(), 1);
    QCOMPARE(f.selectedRows(), std::vector<int>{1});
    QCOMPARE(f.rowOf(5)->expandButton()->text(), QStringLiteral(">"));
    QCOMPARE(f.rowOf(5)->expandButton()->toolTip(), QStringLiteral("Expand group"));
    // The folded folder stands in; the active layer is still the hidden one.
    QVERIFY(!f.rowOf(5)->isActive());
    QCOMPARE(f.stack->activeIndex, 3);
}

void TestLayerPanelRebuild::selectionAcrossRebuilds() {
    Rebuilt f;
    f.stack->setActiveIndex(6);
    f.rebuild();
    // Rows of Top (6), Inner B (4) and Layer 1 (0).
    for (int r : {0, 2, 5})
        f.list()->item(r)->setSelected(true);
    QCOMPARE(f.panel->selectedLayerIndices(), (std::vector<int>{0, 4, 6}));
    // A property change: the same layers stay selected, and their rows show it.
    f.stack->layerAt(4)->opacity = 0.5f;
    f.rebuild();
    QCOMPARE(f.panel->selectedLayerIndices(), (std::vector<int>{0, 4, 6}));
    QVERIFY(f.rowOf(4)->selectedLook());
    QVERIFY(!f.rowOf(3)->selectedLook());
    // A move keeps the selection on its layers: Layer 1 goes to the top of the stack.
    f.stack->reorderBlock(0, 1, 6);
    f.stack->setActiveIndex(5);
    f.rebuild();
    QCOMPARE(f.panel->selectedLayerIndices(), (std::vector<int>{3, 5, 6}));
    // A delete that takes a layer of the selection keeps the rest while the active layer is
    // still among them...
    f.stack->removeLayer(6);
    f.stack->setActiveIndex(5);
    f.rebuild();
    QCOMPARE(f.panel->selectedLayerIndices(), (std::vector<int>{3, 5}));
    // ...and drops it once the active layer went with the delete.
    f.stack->removeLayer(5);
    const int nowActive = f.stack->activeIndex;
    QCOMPARE(nowActive == 3, false);
    f.rebuild();
    QCOMPARE(f.panel->selectedLayerIndices(), std::vector<int>{nowActive});
    // Another stack starts afresh too.
    auto other = test::groupedStack();
    other->setActiveIndex(0);
    f.list()->item(0)->setSelected(true);
    f.panel->rebuild(other.get());
    QCOMPARE(f.panel->selectedLayerIndices(), std::vector<int>{0});
    f.panel->rebuild(f.stack.get());
}

void TestLayerPanelRebuild::scrollPositionKept() {
    Rebuilt f(plainStack(30), 300);
    QVERIFY(f.exposed);
    QScrollBar* bar = f.list()->verticalScrollBar();
    QVERIFY(bar->maximum() > 5);
    // At the bottom, with the bottom layer active: a layer added on top leaves it there.
    f.stack->setActiveIndex(0);
    f.rebuild();
    bar->setValue(bar->maximum());
    const int oldMaximum = bar->maximum();
    f.stack->addLayer("Added");
    f.stack->setActiveIndex(0);
    f.rebuild();
    QVERIFY(bar->maximum() > oldMaximum);
    QCOMPARE(bar->value(), bar->maximum());
    // In the middle, the active row in view: the offset stays.
    bar->setValue(bar->maximum() / 2);
    const int middle = bar->value();
    const int visibleRow = f.list()->indexAt(QPoint(10, f.list()->viewport()->height() / 2)).row();
    f.stack->setActiveIndex(f.panel->rowRecords()[size_t(visibleRow)].layerIndex);
    f.rebuild();
    QCOMPARE(bar->value(), middle);
    const int shown = f.stack->activeIndex;
    f.stack->addLayer("Added again"); // on top, made active
    f.stack->setActiveIndex(shown);
    f.rebuild();
    QCOMPARE(bar->value(), middle);
}

void TestLayerPanelRebuild::activeLayerControls() {
    Rebuilt f;
    QSignalSpy opacity(f.panel, &LayerPanel::layerOpacityChanged);
    QSignalSpy blend(f.panel, &LayerPanel::layerBlendModeChanged);
    QSignalSpy mix(f.panel, &LayerPanel::layerPerceptualMixChanged);
    QSignalSpy active(f.panel, &LayerPanel::activeLayerChanged);
    Layer& top = *f.stack->layerAt(6);
    top.opacity = 0.4f;
    top.hueBlend = 0.255f;
    f.rebuild();
    QCOMPARE(f.panel->opacitySlider()->value(), 40);
    QCOMPARE(f.panel->opacityLabel()->text(), QStringLiteral("40%"));
    QVERIFY(!f.panel->hueBlendRow()->isHidden());
    QCOMPARE(f.panel->hueBlendSlider()->value(), 26);
    QCOMPARE(f.panel->hueBlendLabel()->text(), QStringLiteral("26%"));
    top.blendMode = BlendMode::Multiply;
    f.rebuild();
    QVERIFY(f.panel->hueBlendRow()->isHidden());
    QCOMPARE(f.panel->blendCombo()->currentData().toInt(), int(BlendMode::Multiply));
    // Everything the rebuild wrote stayed inside the panel.
    for (QSignalSpy* s : {&opacity, &blend, &mix, &active})
        QCOMPARE(s->count(), 0);
    // No active layer, no hue row.
    f.stack->activeIndex = 99;
    top.blendMode = BlendMode::Normal;
    f.rebuild();
    QVERIFY(f.panel->hueBlendRow()->isHidden());
    QCOMPARE(f.list()->currentRow(), -1);
}

void TestLayerPanelRebuild::opacityShownAsSet() {
    Rebuilt f;
    Layer& top = *f.stack->layerAt(6);
    QList<int> wrong;
    for (int p = 0; p <= 100; ++p) {
        top.opacity = float(p) / 100.0f;
        f.rebuild();
        if (f.panel->opacitySlider()->value() != p)
            wrong << p;
    }
    QString shown;
    for (int p : wrong)
        shown += QString::number(p) + QLatin1Char(' ');
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("percents shown wrongly: ") + shown));
}

void TestLayerPanelRebuild::eyeSweep_data() {
    QTest::addColumn<bool>("rebuildOnEachChange");
    QTest::newRow("rows kept") << false;
    QTest::newRow("the list rebuilt at each change, as the window does") << true;
}

void TestLayerPanelRebuild::eyeSweep() {
    QFETCH(bool, rebuildOnEachChange);
    Rebuilt f(plainStack(12), 460);
    QVERIFY(f.exposed);
    QSignalSpy visibility(f.panel, &LayerPanel::layerVisibilityChanged);
    if (rebuildOnEachChange)
        connect(f.panel, &LayerPanel::layerVisibilityChanged, f.panel, [&f](int layer, bool visible) {
            f.stack->layerAt(layer)->visible = visible;
            f.rebuild();
        });
    // Press the eye of the top row, sweep down over ten rows and back up, release.
    QWidget* viewport = f.list()->viewport();
    auto eyeAt = [&f, viewport](int row) {
        const QRect rect = f.list()->visualItemRect(f.list()->item(row));
        return QPoint(rect.left() + f.panel->rowWidget(row)->eyeButton()->geometry().center().x(),
                      rect.center().y());
    };
    // Through the window, as the pointer's events come: the pressed button keeps them.
    QWindow* window = f.host->windowHandle();
    auto inWindow = [&f, viewport](QPoint viewportPoint) {
        return viewport->mapTo(f.host.get(), viewportPoint);
    };
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, inWindow(eyeAt(0)));
    QVERIFY(f.panel->eyeSweepActive());
    for (int row = 1; row < 10; ++row)
        QTest::mouseMove(window, inWindow(eyeAt(row)));
    for (int row = 9; row >= 0; --row)
        QTest::mouseMove(window, inWindow(eyeAt(row)));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, inWindow(eyeAt(0)));
    QCOMPARE(visibility.count(), 10);
    QList<int> layers;
    for (const QList<QVariant>& call : visibility) {
        QCOMPARE(call.at(1).toBool(), false);
        layers << call.at(0).toInt();
    }
    QCOMPARE(layers, (QList<int>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
    QVERIFY(!f.panel->eyeSweepActive());
    // Moves after the release change nothing.
    QTest::mouseMove(window, inWindow(eyeAt(11)));
    QCOMPARE(visibility.count(), 10);
}

void TestLayerPanelRebuild::maskDrop() {
    auto stack = plainStack(3);
    stack->layerAt(1)->ensureMask();
    Rebuilt f(std::move(stack));
    QVERIFY(f.exposed);
    QSignalSpy moves(f.panel, &LayerPanel::maskMoveRequested);
    auto drag = [&f](QPoint releaseGlobal) {
        QLabel* mask = f.rowOf(1)->maskThumbnail();
        test::sendMouse(mask, QEvent::MouseButtonPress, QPoint(16, 16), Qt::LeftButton, Qt::LeftButton);
        test::sendMouse(mask, QEvent::MouseMove, mask->mapFromGlobal(releaseGlobal), Qt::NoButton,
                        Qt::LeftButton);
        const Qt::CursorShape shape =
            QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape() : Qt::ArrowCursor;
        test::sendMouse(mask, QEvent::MouseButtonRelease, mask->mapFromGlobal(releaseGlobal), Qt::LeftButton,
                        Qt::NoButton);
        return shape;
    };
    auto centreOf = [&f](int layer) {
        QWidget* row = f.rowOf(layer);
        return row->mapToGlobal(row->rect().center());
    };
    // Its own row: forbidden, and nothing asked.
    QCOMPARE(drag(centreOf(1)), Qt::ForbiddenCursor);
    QCOMPARE(moves.count(), 0);
    // Outside the list.
    QCOMPARE(drag(f.host->mapToGlobal(QPoint(310, 515))), Qt::ForbiddenCursor);
    QCOMPARE(moves.count(), 0);
    QCOMPARE(f.panel->maskDragSource(), -1);
    // Another layer's row.
    QCOMPARE(drag(centreOf(2)), Qt::DragMoveCursor);
    QCOMPARE(moves.count(), 1);
    QCOMPARE(moves.first().at(0).toInt(), 1);
    QCOMPARE(moves.first().at(1).toInt(), 2);
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestLayerPanelRebuild::pressedRowBecomesActiveAtRelease() {
    Rebuilt f(plainStack(4));
    QVERIFY(f.exposed);
    // As the window does: the active layer changes, the list is rebuilt.
    QSignalSpy active(f.panel, &LayerPanel::activeLayerChanged);
    connect(f.panel, &LayerPanel::activeLayerChanged, f.panel, [&f](int layer) {
        f.stack->setActiveIndex(layer);
        f.rebuild();
    });
    QWindow* window = f.host->windowHandle();
    auto onName = [&f](int layer) {
        QLabel* name = f.rowOf(layer)->nameLabel();
        return name->mapTo(f.host.get(), name->rect().center());
    };
    // A press on another row selects it at once but makes it active only at the release, so a
    // drag begun with it keeps its rows.
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, onName(1));
    QCOMPARE(f.list()->currentRow(), f.panel->rowOfLayer(1));
    QCOMPARE(active.count(), 0);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, onName(1));
    QCOMPARE(active.count(), 1);
    QCOMPARE(active.first().at(0).toInt(), 1);
    QCOMPARE(f.stack->activeIndex, 1);
    // Dragged onto the top row and dropped: the pressed layer moved, and the layer made active
    // is that one where it now is.
    QSignalSpy reorder(f.panel, &LayerPanel::layerMultiReorderRequested);
    connect(f.panel, &LayerPanel::layerMultiReorderRequested, f.panel,
            [&f](const QList<int>& tops, int below) {
                QCOMPARE(tops, QList<int>{2});
                QCOMPARE(below, 3);
                f.stack->reorderBlock(2, 1, 3);
                f.rebuild();
            });
    const QPoint from = onName(2), to = onName(3) - QPoint(0, 8);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 8; ++i)
        QTest::mouseMove(window, from + (to - from) * i / 8);
    QVERIFY(f.panel->list()->isDragging());
    // Held still for a few auto-scroll steps, as a busy machine holds it between the events: the
    // steps go by where the drag's pointer is, so the drop row stays where the pointer left it.
    QTest::qWait(150);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to);
    QCOMPARE(reorder.count(), 1);
    QCOMPARE(f.stack->layerAt(3)->name, std::string("Layer 3"));
    QCOMPARE(active.last().at(0).toInt(), 3);
}

void TestLayerPanelRebuild::rowSignalsPassedOn() {
    auto stack = plainStack(3);
    stack->layerAt(1)->ensureMask();
    stack->setActiveIndex(2);
    Rebuilt f(std::move(stack));
    QVERIFY(f.exposed);
    QSignalSpy active(f.panel, &LayerPanel::activeLayerChanged);
    QSignalSpy target(f.panel, &LayerPanel::maskTargetChanged);
    QSignalSpy properties(f.panel, &LayerPanel::layerPropertiesRequested);
    QSignalSpy lock(f.panel, &LayerPanel::layerLockChanged);
    QSignalSpy addMask(f.panel, &LayerPanel::addMaskRequested);
    // A click on the mask: that row becomes the current one, and the mask the edit target.
    LayerItemWidget* row = f.rowOf(1);
    emit row->maskThumbClicked(1);
    QCOMPARE(f.list()->currentRow(), f.panel->rowOfLayer(1));
    QCOMPARE(active.last().at(0).toInt(), 1);
    QCOMPARE(target.count(), 1);
    QCOMPARE(target.first().at(0).toInt(), 1);
    QCOMPARE(target.first().at(1).toBool(), true);
    emit f.rowOf(0)->layerThumbClicked(0);
    QCOMPARE(target.last().at(1).toBool(), false);
    QCOMPARE(active.last().at(0).toInt(), 0);
    QTest::mouseClick(f.rowOf(2)->propertiesButton(), Qt::LeftButton);
    QCOMPARE(properties.count(), 1);
    QCOMPARE(active.last().at(0).toInt(), 2);
    QTest::mouseClick(f.rowOf(0)->lockButton(), Qt::LeftButton);
    QCOMPARE(lock.count(), 1);
    QCOMPARE(lock.first().at(0).toInt(), 0);
    QTest::mouseClick(f.rowOf(2)->addMaskButton(), Qt::LeftButton);
    QCOMPARE(addMask.count(), 1);
    QCOMPARE(addMask.first().at(0).toInt(), 2);
}

void TestLayerPanelRebuild::lockedPanelRenamesNothing() {
    Rebuilt f;
    QVERIFY(f.exposed);
    auto doubleClickName = [&f](int layer) {
        QLabel* name = f.rowOf(layer)->nameLabel();
        QTest::mouseDClick(name, Qt::LeftButton, Qt::NoModifier, name->rect().center());
        QTest::qWait(20);
    };
    f.panel->setLocked(true);
    doubleClickName(4);
    QVERIFY(!f.rowOf(4)->isRenaming());
    // The list's own double click is guarded alike.
    emit f.list()->itemDoubleClicked(f.list()->item(f.panel->rowOfLayer(4)));
    QTest::qWait(20);
    QVERIFY(!f.rowOf(4)->isRenaming());
    f.panel->setLocked(false);
    doubleClickName(4);
    QTRY_VERIFY(f.rowOf(4)->isRenaming());
    QCOMPARE(f.list()->currentRow(), f.panel->rowOfLayer(4));
    QTRY_VERIFY(f.rowOf(4)->nameEditor()->hasFocus());
}

void TestLayerPanelRebuild::maskMenu_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("keyBound");
    QTest::newRow("enabled, with the key") << true << true;
    QTest::newRow("disabled, with the key") << false << true;
    QTest::newRow("enabled, key removed") << true << false;
}

void TestLayerPanelRebuild::maskMenu() {
    QFETCH(bool, enabled);
    QFETCH(bool, keyBound);
    auto stack = plainStack(3);
    stack->layerAt(1)->ensureMask();
    stack->layerAt(1)->maskEnabled = enabled;
    ShortcutRegistry::instance().storeBinding(QStringLiteral("layer.invertMask"),
                                              keyBound ? QKeySequence(QStringLiteral("Ctrl+I"))
                                                       : QKeySequence());
    Rebuilt f(std::move(stack));
    std::unique_ptr<QMenu> menu(f.panel->buildMaskMenu(f.rowOf(1)));
    QVERIFY(menu);
    const QString invert =
        keyBound ? QStringLiteral("Invert Mask (%1)")
                       .arg(QKeySequence(QStringLiteral("Ctrl+I")).toString(QKeySequence::NativeText))
                 : QStringLiteral("Invert Mask");
    const QStringList expected{enabled ? QStringLiteral("Disable Layer Mask (Shift+click)|")
                                       : QStringLiteral("Enable Layer Mask (Shift+click)|"),
                               QStringLiteral("-"),
                               invert + QLatin1Char('|'),
                               QStringLiteral("Fill White (reveal all)|"),
                               QStringLiteral("Fill Black (hide all)|"),
                               QStringLiteral("-"),
                               QStringLiteral("Apply Layer Mask|"),
                               QStringLiteral("Delete Mask|")};
    QCOMPARE(test::menuLines(menu.get()), expected);
    // The disabled mask's thumbnail is crossed out in red.
    const QImage mask = f.rowOf(1)->maskThumbnail()->pixmap().toImage();
    const QRgb middle = mask.pixel(16, 16);
    QCOMPARE(qRed(middle) > 150 && qGreen(middle) < 120, !enabled);

    // Every entry reaches the panel with the row's layer.
    QSignalSpy enable(f.panel, &LayerPanel::maskEnableToggleRequested);
    QSignalSpy invertSpy(f.panel, &LayerPanel::invertMaskRequested);
    QSignalSpy fill(f.panel, &LayerPanel::fillMaskRequested);
    QSignalSpy apply(f.panel, &LayerPanel::applyMaskRequested);
    QSignalSpy remove(f.panel, &LayerPanel::removeMaskRequested);
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            a->trigger();
    for (QSignalSpy* s : {&enable, &invertSpy, &apply, &remove}) {
        QCOMPARE(s->count(), 1);
        QCOMPARE(s->first().at(0).toInt(), 1);
    }
    QCOMPARE(fill.count(), 2);
    QCOMPARE(fill.at(0).at(1).toBool(), true);
    QCOMPARE(fill.at(1).at(1).toBool(), false);
    QCOMPARE(fill.at(1).at(0).toInt(), 1);
    // A row gone by the time an entry runs is left alone (the rename makes the rebuild replace
    // the rows; one that changed nothing would keep them).
    std::unique_ptr<QMenu> stale(f.panel->buildMaskMenu(f.rowOf(1)));
    f.stack->layerAt(1)->name += " renamed";
    f.rebuild();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    stale->actions().constLast()->trigger();
    QCOMPARE(remove.count(), 1);
}

void TestLayerPanelRebuild::rebuildKeepsUnchangedRows_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("kept");
    QTest::newRow("pixels only") << "pixels" << true;
    QTest::newRow("name") << "name" << false;
    QTest::newRow("visibility") << "visible" << false;
    QTest::newRow("lock") << "locked" << false;
    QTest::newRow("blend mode") << "blend" << false;
    QTest::newRow("colour tag") << "tag" << false;
    QTest::newRow("mask added") << "mask" << false;
    QTest::newRow("active layer") << "active" << false;
    QTest::newRow("group folded") << "fold" << false;
    QTest::newRow("layer added") << "add" << false;
}

// A rebuild whose rows would all come out the same keeps the row widgets and only brings their
// pictures up to date; any state a row shows makes new rows.
void TestLayerPanelRebuild::rebuildKeepsUnchangedRows() {
    QFETCH(QString, change);
    QFETCH(bool, kept);
    Rebuilt f;
    QVERIFY(f.exposed);
    f.stack->activeIndex = 0;
    f.rebuild();
    LayerItemWidget* before = f.rowOf(0);
    QVERIFY(before);
    const QImage thumbBefore = before->layerThumbnail()->pixmap().toImage();
    Layer& layer = *f.stack->layerAt(0);
    if (change == "pixels")
        layer.pixels->fill(Colour{1.0f, 0.0f, 0.0f, 1.0f}, false);
    else if (change == "name")
        layer.name = "Renamed";
    else if (change == "visible")
        layer.visible = !layer.visible;
    else if (change == "locked")
        layer.locked = !layer.locked;
    else if (change == "blend")
        layer.blendMode = BlendMode::Multiply;
    else if (change == "tag")
        layer.colourTag = QColor(200, 40, 40);
    else if (change == "mask")
        layer.mask = std::make_unique<TiledCanvas>(f.stack->width, f.stack->height, f.stack->tileSize, 0);
    else if (change == "active")
        f.stack->activeIndex = 1;
    else if (change == "fold") {
        for (int i = 0; i < f.stack->count(); ++i)
            if (f.stack->layerAt(i)->isGroupFolder())
                f.stack->layerAt(i)->groupOpen = false;
    } else if (change == "add")
        f.stack->addLayer("Another");
    QPointer<LayerItemWidget> watched(before);
    f.rebuild();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(!watched.isNull() && f.rowOf(0) == before, kept);
    QVERIFY(f.rowOf(0));
    // The pictures follow the pixels either way.
    const QImage thumbAfter = f.rowOf(0)->layerThumbnail()->pixmap().toImage();
    QCOMPARE(thumbAfter != thumbBefore, change == "pixels");
}

void TestLayerPanelRebuild::hueBlendCaptionElides() {
    Rebuilt f;
    QVERIFY(f.exposed);
    QLabel* caption = f.panel->hueBlendCaption();
    QCOMPARE(caption->text(), QStringLiteral("Hue Blending"));
    f.panel->resize(150, 500);
    QTRY_VERIFY(caption->text().endsWith(QChar(0x2026)));
    f.panel->resize(300, 500);
    QTRY_COMPARE(caption->text(), QStringLiteral("Hue Blending"));
}

QTEST_MAIN(TestLayerPanelRebuild)
#include "test_layer_panel_rebuild.moc"
