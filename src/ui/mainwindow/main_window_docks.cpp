// The docks around the canvas in their fixed places, the overlays lying on the canvas, the
// Window menu that shows and arranges them, and the start screen's dimming of the docks.
#include "ui/mainwindow/main_window.h"

#include "canvas/canvas_widget.h"
#include "settings/app_settings.h"
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/quick_brush_bar.h"
#include "ui/colour/colour_panel.h"
#include "ui/mainwindow/menu_entry.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/overlays/overlay_manager.h"
#include "ui/overlays/overlay_toast.h"
#include "ui/panels/clone_source_panel.h"
#include "ui/panels/lasso_preset_panel.h"
#include "ui/panels/lasso_settings_panel.h"
#include "ui/panels/layer_panel.h"
#include "ui/panels/navigator_panel.h"
#include "ui/panels/selection_store_panel.h"
#include "ui/panels/stamps_panel.h"
#include "ui/panels/textures_panel.h"
#include "ui/panels/tool_panel.h"
#include "ui/panels/undo_history_panel.h"
#include "ui/widgets/content_scroll_area.h"
#include "ui/widgets/dim_child.h"
#include "ui/widgets/dock_title_bar.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <algorithm>

namespace vesk {

namespace {

const QString kOrganisation = QStringLiteral("Quorrin Studios");
const QString kApplication = QStringLiteral("Vesk Paint");

// The Window menu's dock entries in their order, by object name: a dock that arrives later
// takes its place here without the list moving.
struct DockEntry {
    const char* objectName;
    const char* text;
};
constexpr DockEntry kDockEntries[] = {
    {"BrushesDock", "&Brushes"},
    {"TexturesDock", "&Textures"},
    {"StampsDock", "St&amps"},
    {"CloneSourceDock", "Clo&ne Source"},
    {"SelectionStorageDock", "Selection Stora&ge"},
    {"BrushSettingsDock", "Brush &Settings"},
    {"ColourDock", "&Colour"},
    {"LayersDock", "&Layers"},
    {"LayerFiltersDock", "Layer &Filters"},
    {"HistoryDock", "&History"},
    {"NavigatorDock", "&Navigator"},
    {"ToolsDock", "&Tools"},
};

// Page 0 the brush panel's page, page 1 the lasso paint one.
QStackedWidget* makeToolScopedStack(QWidget* brushPage, QWidget* lassoPage) {
    auto* stack = new QStackedWidget;
    stack->addWidget(brushPage);
    stack->addWidget(lassoPage);
    return stack;
}

} // namespace

QDockWidget* MainWindow::addPanelDock(const QString& title, const QString& objectName, QWidget* content,
                                      Qt::DockWidgetArea area) {
    auto* dock = new QDockWidget(title, this);
    dock->setObjectName(objectName);
    if (content)
        dock->setWidget(content);
    addDockWidget(area, dock);
    return dock;
}

void MainWindow::followFloating(QDockWidget* dock) {
    connect(dock, &QDockWidget::topLevelChanged, this, [dock](bool floating) {
        if (floating) {
            if (!qobject_cast<DockTitleBar*>(dock->titleBarWidget()))
                dock->setTitleBarWidget(new DockTitleBar(dock));
            return;
        }
        if (QWidget* bar = dock->titleBarWidget()) {
            dock->setTitleBarWidget(nullptr);
            bar->deleteLater();
        }
    });
}

// A panel that scrolls when its dock is short, so the dock column gives way on a low screen.
// Its width is the column's, which the other docks in it hold.
QWidget* MainWindow::scrollingWhenShort(QWidget* panel) {
    auto* area = new ContentScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(panel);
    return area;
}

// The order binds: placements refer to docks made before them, and the stored layouts find
// every dock by its object name.
void MainWindow::createDockPanels() {
    overlayManager_ = new OverlayManager(canvas_);
    toast_ = new OverlayToast(QStringLiteral("toast"), canvas_);
    OverlayPanel::OverlayLayout toastLayout;
    toastLayout.edge = OverlayPanel::Top;
    toastLayout.along = 1.0f;
    toastLayout.visible = true;
    overlayManager_->add(toast_, toastLayout);
    toast_->setCoveredAreas([this] {
        QList<QRect> areas;
        if (QDockWidget* navigator = panels_.navigatorDock;
            navigator && navigator->isFloating() && navigator->isVisible())
            areas << navigator->frameGeometry();
        return areas;
    });
    // The brush strip needs the brush panel: it is made with it below and registered in its
    // place here, between the toast and the tiling panel.
    createFixedOverlays();
    // The user's sliders and bars come back after the fixed overlays.
    restoreUserOverlays();

    DockPanels& p = panels_;
    p.colourDock = addPanelDock(QStringLiteral("Colour"), QStringLiteral("ColourDock"), nullptr,
                                Qt::RightDockWidgetArea);
    p.colourPanel = new ColourPanel(p.colourDock);
    p.colourDock->setWidget(p.colourPanel);
    p.layersDock = addPanelDock(QStringLiteral("Layers"), QStringLiteral("LayersDock"), nullptr,
                                Qt::RightDockWidgetArea);
    p.layerPanel = new LayerPanel(p.layersDock);
    p.layersDock->setWidget(p.layerPanel);
    createLayerFilterDock();
    p.cloneSourceDock = addPanelDock(QStringLiteral("Clone Source"), QStringLiteral("CloneSourceDock"),
                                     nullptr, Qt::RightDockWidgetArea);
    p.cloneSourcePanel = new CloneSourcePanel(p.cloneSourceDock);
    p.cloneSourceDock->setWidget(scrollingWhenShort(p.cloneSourcePanel));
    tabifyDockWidget(p.layersDock, p.cloneSourceDock);
    p.selectionStorageDock =
        addPanelDock(QStringLiteral("Selection Storage"), QStringLiteral("SelectionStorageDock"), nullptr,
                     Qt::RightDockWidgetArea);
    p.selectionStorePanel = new SelectionStorePanel(p.selectionStorageDock);
    p.selectionStorageDock->setWidget(p.selectionStorePanel);
    tabifyDockWidget(p.cloneSourceDock, p.selectionStorageDock);
    p.layersDock->raise();
    // The brush panel stays hidden; its settings go to the brush reactions.
    p.brushPanel = new BrushPanel(this, BrushPanel::Build::OnFirstShow);
    p.brushPanel->hide();
    connect(p.brushPanel, &BrushPanel::settingsChanged, this, &MainWindow::onBrushSettingsChanged);

    p.toolPanel = new ToolPanel(this);
    p.toolsDock = addPanelDock(QStringLiteral("Tools"), QStringLiteral("ToolsDock"), p.toolPanel,
                               Qt::LeftDockWidgetArea);
    p.toolsDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    p.toolsDock->setTitleBarWidget(new QWidget(p.toolsDock));
    // Without features the frame cannot close the strip, but the Window menu still can.
    QAction* toolsToggle = p.toolsDock->toggleViewAction();
    toolsToggle->setEnabled(true);
    connect(toolsToggle, &QAction::triggered, p.toolsDock,
            [dock = p.toolsDock](bool on) { dock->setVisible(on); });

    p.lassoPresetPanel = new LassoPresetPanel(nullptr, LassoPresetPanel::Build::OnFirstShow);
    p.brushesStack = makeToolScopedStack(p.brushPanel->presetBrowser(), p.lassoPresetPanel);
    p.brushesDock = addPanelDock(QStringLiteral("Brushes"), QStringLiteral("BrushesDock"), p.brushesStack,
                                 Qt::LeftDockWidgetArea);
    splitDockWidget(p.toolsDock, p.brushesDock, Qt::Horizontal);
    p.brushesDock->setMinimumWidth(243);

    p.lassoSettingsPanel = new LassoSettingsPanel(nullptr, LassoSettingsPanel::Build::OnFirstShow);
    p.brushSettingsStack = makeToolScopedStack(p.brushPanel->settingsEditor(), p.lassoSettingsPanel);
    p.brushSettingsDock = addPanelDock(QStringLiteral("Brush Settings"), QStringLiteral("BrushSettingsDock"),
                                       p.brushSettingsStack, Qt::LeftDockWidgetArea);
    splitDockWidget(p.brushesDock, p.brushSettingsDock, Qt::Vertical);
    p.brushSettingsDock->setMinimumWidth(200);
    p.brushPanel->rebuildPresetGrid();

    p.historyDock = addPanelDock(QStringLiteral("History"), QStringLiteral("HistoryDock"), nullptr,
                                 Qt::LeftDockWidgetArea);
    p.historyPanel = new UndoHistoryPanel(p.historyDock);
    p.historyDock->setWidget(p.historyPanel);
    splitDockWidget(p.brushSettingsDock, p.historyDock, Qt::Vertical);
    p.historyDock->setMinimumWidth(200);

    p.texturesDock = addPanelDock(QStringLiteral("Textures"), QStringLiteral("TexturesDock"), nullptr,
                                  Qt::LeftDockWidgetArea);
    p.texturesPanel = new TexturesPanel(p.texturesDock);
    p.texturesDock->setWidget(p.texturesPanel);
    tabifyDockWidget(p.brushesDock, p.texturesDock);
    p.texturesDock->setMinimumWidth(200);
    p.brushesDock->raise();

    p.stampsDock =
        addPanelDock(QStringLiteral("Stamps"), QStringLiteral("StampsDock"), nullptr, Qt::LeftDockWidgetArea);
    p.stampsPanel = new StampsPanel(p.stampsDock);
    p.stampsDock->setWidget(p.stampsPanel);
    tabifyDockWidget(p.texturesDock, p.stampsDock);
    p.stampsDock->setMinimumWidth(200);
    p.brushesDock->raise();
    connectLayerFilterPanel();

    // The library links between the panels (textures to the canvas, the brush and lasso
    // panels and the bar; stamps from the brush panel) are made here as each side's link
    // arrives, and the quick brush bar joins the central column below the canvas.
    connectBrushLibraries();
    createQuickBrushBar();
    connectBrushPresetReactions();
    createBrushStrip();
    connectLassoSettingsPanel();
    connectLassoPresetPanel();

    {
        const QSettings store(kOrganisation, kApplication);
        lastEraserUuid_ = store.value(QStringLiteral("brush/lastEraserUuid")).toString();
        lastSmudgeUuid_ = store.value(QStringLiteral("brush/lastSmudgeUuid")).toString();
        lastBrushUuid_ = store.value(QStringLiteral("brush/lastBrushUuid")).toString();
    }

    p.navigatorDock = addPanelDock(QStringLiteral("Navigator"), QStringLiteral("NavigatorDock"), nullptr,
                                   Qt::RightDockWidgetArea);
    p.navigatorPanel = new NavigatorPanel(p.navigatorDock);
    p.navigatorDock->setWidget(p.navigatorPanel);
    for (QDockWidget* dock :
         {p.colourDock, p.layersDock, p.cloneSourceDock, p.selectionStorageDock, p.brushesDock,
          p.brushSettingsDock, p.historyDock, p.texturesDock, p.stampsDock, p.navigatorDock})
        followFloating(dock);
    // A floating dock is a window of its own, and one that floats while the main window is
    // still unseen maps on its own before it: it shows with the main window (the end of the
    // constructor) instead.
    p.navigatorDock->hide();
    p.navigatorDock->setFloating(true);
    p.navigatorDock->resize(260, 240);
    placeFloatingNavigator();
    installPanelCallbacks();

    // The panels' connections and callbacks are installed here.
    connectPanelRows();
    // Only now has the brush panel the texture library and does the textures panel hear of
    // imported textures, so the starter pack's textures land where both look.
    p.brushPanel->installStarterPack();
    connect(p.brushPanel, &BrushPanel::brushTypeChanged, this, [this](BrushType type) {
        if (canvas_)
            canvas_->setEraserMode(type == BrushType::Eraser);
        syncOverlayButtonStates();
    });
    // Alt+Right-drag sideways resizes the brush only while the session allows it.
    const auto followSizeDrag = [this] {
        if (canvas_)
            canvas_->setAltDragSizeEnabled(panels_.brushPanel->sizeDragEnabled());
    };
    connect(p.brushPanel, &BrushPanel::sessionSettingsChanged, this, followSizeDrag);
    followSizeDrag();
    onBrushSettingsChanged();

    // The brush button shows the eraser while the canvas erases, else the brush panel's type.
    connectBrushModeRows();
    // The lasso settings and presets load from the bar's lasso paint settings here.
    const int checked = p.toolPanel->toolGroup() ? p.toolPanel->toolGroup()->checkedId() : -1;
    onToolChanged(checked >= 0 ? ToolType(checked) : ToolType(0));
    if (canvas_)
        connect(canvas_, &CanvasWidget::toolChanged, this, &MainWindow::updateToolScopedDocks);

    createWindowMenu();
    updateSketchbookPageActions();
    connect(&AppSettings::instance(), &AppSettings::sketchbookArrowPageKeysChanged, this,
            &MainWindow::updateSketchbookPageActions);

    resizeDocks({p.brushesDock, p.brushSettingsDock, p.historyDock}, {3200, 2600, 200}, Qt::Vertical);
    // The layer filters below the layers get room for a few rows, not just their title.
    if (p.colourDock && p.layersDock && p.layerFiltersDock)
        resizeDocks({p.colourDock, p.layersDock, p.layerFiltersDock}, {5150, 7600, 2400}, Qt::Vertical);
    else if (p.colourDock && p.layersDock)
        resizeDocks({p.colourDock, p.layersDock}, {5150, 10000}, Qt::Vertical);
    selectInitialBrush();
    setDocumentActionLock(!current_ || galleryOverDocuments_);
}

void MainWindow::createWindowMenu() {
    QMenu* window = nullptr;
    for (QAction* action : menuBar()->actions())
        if (action->menu() && action->text() == QStringLiteral("&Window"))
            window = action->menu();
    if (!window)
        window = menuBar()->addMenu(QStringLiteral("&Window"));
    windowMenu_ = window;
    // The Arrange submenu was built with the other menus; it moves to its place here.
    QAction* arrange = nullptr;
    for (QAction* action : window->actions())
        if (action->menu() && action->text() == QStringLiteral("&Arrange"))
            arrange = action;
    if (arrange)
        window->removeAction(arrange);

    for (const DockEntry& entry : kDockEntries) {
        auto* dock = findChild<QDockWidget*>(QLatin1String(entry.objectName), Qt::FindDirectChildrenOnly);
        if (!dock)
            continue;
        QAction* toggle = dock->toggleViewAction();
        const QString text = QString::fromUtf8(entry.text);
        toggle->setText(text);
        // The dock's title follows the tool in hand; its entry keeps the menu's text.
        connect(dock, &QWidget::windowTitleChanged, toggle, [toggle, text] { toggle->setText(text); });
        window->addAction(toggle);
    }

    AppSettings& settings = AppSettings::instance();
    quickBarAction_ = window->addAction(QStringLiteral("&Quick Bar"));
    quickBarAction_->setCheckable(true);
    quickBarAction_->setChecked(settings.quickBrushBarVisible());
    connect(quickBarAction_, &QAction::toggled, this,
            [](bool on) { AppSettings::instance().setQuickBrushBarVisible(on); });
    connect(&settings, &AppSettings::quickBrushBarVisibleChanged, this, [this](bool visible) {
        if (panels_.quickBrushBar)
            panels_.quickBrushBar->setVisible(visible);
        const QSignalBlocker block(quickBarAction_);
        quickBarAction_->setChecked(visible);
    });
    window->addSeparator();

    QMenu* overlays = window->addMenu(QStringLiteral("Canvas Overlays"));
    overlayMenu_ = overlays;
    connect(overlays, &QMenu::aboutToShow, this, [this, overlays] { buildOverlayMenu(overlays); });
    window->addSeparator();

    if (arrange)
        window->addAction(arrange);
    window->addSeparator();

    QMenu* workspaces = window->addMenu(QStringLiteral("&Workspace"));
    connect(workspaces, &QMenu::aboutToShow, this, [this, workspaces] { rebuildWorkspaceMenu(workspaces); });
    window->addSeparator();

    // Application-wide and on the window itself, so the keys work while the menu bar is hidden.
    const auto windowEntry = [this, window](const QString& label, const QString& id, auto slot) {
        QAction* action = makeEntry(window, label, id, this, slot);
        action->setShortcutContext(Qt::ApplicationShortcut);
        addAction(action);
        return action;
    };
    nextDocAction_ = windowEntry(QStringLiteral("&Next Document"), QStringLiteral("window.nextDoc"),
                                 [this] { stepDocument(1); });
    prevDocAction_ = windowEntry(QStringLiteral("&Previous Document"), QStringLiteral("window.prevDoc"),
                                 [this] { stepDocument(-1); });
    nextPageAction_ = windowEntry(QStringLiteral("Next Sketchbook &Page"), QStringLiteral("window.nextPage"),
                                  [this] { tryStepSketchbookPage(1); });
    prevPageAction_ = windowEntry(QStringLiteral("Previous Sketchbook Pa&ge"),
                                  QStringLiteral("window.prevPage"), [this] { tryStepSketchbookPage(-1); });
}

void MainWindow::stepDocument(int delta) {
    // With the paging keys off, the document keys turn the pages of an open book first.
    if (!AppSettings::instance().sketchbookArrowPageKeys() && tryStepSketchbookPage(delta))
        return;
    const int count = documents_.count();
    if (count < 2)
        return;
    const int index = documents_.indexOf(current_.get());
    refreshForCurrentDocument(((index < 0 ? 0 : index) + (delta < 0 ? count - 1 : 1)) % count);
}

void MainWindow::updateSketchbookPageActions() {
    if (!nextPageAction_ || !prevPageAction_)
        return;
    const bool on = AppSettings::instance().sketchbookArrowPageKeys();
    const QString tip =
        on ? QStringLiteral("Turn to the next page of the open sketchbook")
           : QStringLiteral("Ctrl+Tab already turns sketchbook pages. Turn on \"Page sketchbooks with "
                            "Ctrl+Left/Right\" in Preferences to use these instead");
    for (QAction* action : {nextPageAction_, prevPageAction_}) {
        action->setEnabled(on);
        action->setToolTip(tip);
    }
}

void MainWindow::hideFloatingDocks() {
    for (QDockWidget* dock : findChildren<QDockWidget*>()) {
        if (dock->isFloating() && dock->isVisible()) {
            dock->hide();
            rememberHiddenFloatingDock(dock);
        }
    }
}

void MainWindow::dimDockedPanels() {
    for (QDockWidget* dock : findChildren<QDockWidget*>()) {
        if (dock->isFloating() || !dock->isVisible())
            continue;
        dock->setEnabled(false);
        auto* dim = new DimChild(dock);
        dim->show();
        dim->raise();
        dimmedPanels_.emplace_back(dock, dim);
    }
}

void MainWindow::undimDockedPanels() {
    for (const auto& [dock, dim] : dimmedPanels_) {
        if (!dock)
            continue;
        dock->setEnabled(true);
        if (dim) {
            dim->hide();
            dim->deleteLater();
        }
    }
    dimmedPanels_.clear();
}

// The navigator floats near the window's top right. The window's size at construction is not
// the one it shows with (a stored or maximised geometry comes later), so the start-up layout
// places it again once the window has its size.
void MainWindow::placeFloatingNavigator() {
    QDockWidget* navigator = panels_.navigatorDock;
    if (!navigator || !navigator->isFloating())
        return;
    int left = x() + width() - 560;
    // A wide right-hand column (the colour panel) would have it cover that column's sliders:
    // it is kept over the canvas instead.
    if (centralStack_ && centralStack_->isVisible()) {
        const int canvasRight = centralStack_->mapToGlobal(QPoint(centralStack_->width(), 0)).x();
        // Nor does it hide what stands on the canvas's right edge (the button bar at its top).
        int rightEdgeBand = 0;
        if (overlayManager_)
            for (const OverlayPanel* panel : overlayManager_->panels())
                if (panel->isVisible() && panel->layout.edge == OverlayPanel::Right)
                    rightEdgeBand = std::max(rightEdgeBand, panel->width() + 10);
        left = std::min(left, canvasRight - rightEdgeBand - navigator->width() - 8);
    }
    // Below the band where the canvas shows its messages (the toast at its top right).
    int top = y() + 80;
    if (canvas_ && canvas_->isVisible())
        top = std::max(top, canvas_->mapToGlobal(QPoint(0, 0)).y() + 64);
    navigator->move(left, top);
    placedNavigatorPos_ = navigator->pos();
}

} // namespace vesk
