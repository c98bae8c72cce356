#include "ui/mainwindow/main_window.h"

#include "canvas/canvas_document.h"
#include "canvas/canvas_focus_guard.h"
#include "canvas/canvas_widget.h"
#include "canvas/pane_renderer.h"
#include "document/document.h"
#include "document/history/undo_controller.h"
#include "filters/layer_filter_history.h"
#include "filters/layer_filter_stacks.h"
#include "io/wip_filter_stacks.h"
#include "platform/gl_driver_preload.h"
#include "settings/app_settings.h"
#include "ui/gallery/gallery_view.h"
#include "ui/gallery/start_screen.h"
#include "ui/mainwindow/doc_tab_bar.h"
#include "ui/mainwindow/main_window_undo.h"
#include "ui/overlays/overlay_toast.h"
#include "ui/panels/tool_options_panel.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace vesk {

QString MainWindow::bootLine(qint64 elapsedMs, const QString& text) {
    return QStringLiteral("[boot %1ms] %2").arg(elapsedMs, 5).arg(text);
}

void MainWindow::logBootStep(const QString& text) {
    bootSteps_.append(text);
    qDebug().noquote() << bootLine(bootClock_.elapsed(), text);
}

// The order of these steps binds: later steps connect to objects the earlier ones made.
// Steps whose objects belong to parts not in this build yet (layer filter stacks, focus
// guard, docks and panels, recorder, recent lists) keep their place and boot text and build
// nothing.
MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    // 1-2.
    setWindowTitle(QStringLiteral("Vesk Paint"));
    resize(1920, 1080);
    bootClock_.start();
    undoWindow_ = std::make_unique<MainWindowUndo>(*this);
    undo_ = std::make_unique<UndoController>(*undoWindow_);

    // 3.
    logBootStep(QStringLiteral("MainWindow ctor entered"));
    setAcceptDrops(true);

    // 4.
    logBootStep(QStringLiteral("creating canvas widget"));
    canvas_ = new CanvasWidget(this);
    logBootStep(QStringLiteral("canvas widget built"));
    setUpOpenEdits();

    // 5. The filter stacks of every open document's layers, and the background save queue
    // that writes them with the files.
    filterStacks_ = std::make_unique<LayerFilterStacks>();
    undo_->setFilterStacks(std::make_unique<LayerFilterHistoryStacks>(*filterStacks_));
    if (PaneRenderer* renderer = canvas_->renderer())
        renderer->setLayerFilterStacks(filterStacks_.get());
    filterProvider_ = wipFilterProvider(*filterStacks_);
    saveQueue_ = std::make_unique<SaveQueue>(this);
    // 6.
    logBootStep(QStringLiteral("tool options panel"));
    // Made in the column it lives in: moving a styled bar to a new parent polishes it again.
    auto* central = new QWidget(this);
    toolOptions_ = new ToolOptionsPanel(central);
    canvas_->setToolOptionsSource(toolOptions_);
    connectToolOptions();

    // 7.
    tabBar_ = new DocTabBar(this);
    tabBar_->setTabsClosable(true);
    tabBar_->setMovable(true);
    tabBar_->setDocumentMode(true);
    tabBar_->setUsesScrollButtons(true);
    tabBar_->setExpanding(false);
    tabBar_->setDrawBase(false);
    tabBar_->setElideMode(Qt::ElideRight);
    tabBar_->setIconSize(QSize(19, 19));
    tabBar_->setFocusPolicy(Qt::NoFocus);
    tabBar_->setStyleSheet(standardTabStyle());
    connect(tabBar_, &QTabBar::currentChanged, this, &MainWindow::onTabCurrentChanged);
    connect(tabBar_, &QTabBar::tabBarClicked, this, &MainWindow::onTabBarClicked);
    connect(tabBar_, &QTabBar::tabCloseRequested, this, &MainWindow::onTabCloseRequested);
    connect(tabBar_, &QTabBar::tabMoved, this, &MainWindow::onTabMoved);
    tabBar_->hide();

    // 8.
    logBootStep(QStringLiteral("start screen + gallery"));
    // Every start opens a painting, so the page is made when the last one closes or something
    // asks for its gallery, store or form; until then it is an empty frame in its place.
    startScreen_ = new StartScreen(this, QString(), StartScreen::Build::OnFirstShow);
    // Made after the constructor took the keyboard focus from every button, its buttons leave
    // the keyboard to the canvas as the others do.
    startScreen_->setBuildHook([](StartScreen& screen) {
        for (QAbstractButton* button : screen.findChildren<QAbstractButton*>())
            button->setFocusPolicy(Qt::NoFocus);
    });
    connect(startScreen_, &StartScreen::createRequested, this,
            [this] { createDocument(startScreen_ ? startScreen_->form() : nullptr); });
    connect(startScreen_, &StartScreen::openRequested, this, &MainWindow::openRecentFile);
    connect(startScreen_, &StartScreen::openPageRequested, this, &MainWindow::requestSketchbookPage);
    connect(startScreen_, &StartScreen::fileRenamed, this, &MainWindow::onGalleryFileRenamed);
    connect(startScreen_, &StartScreen::addPageRequested, this, &MainWindow::addPageFromGallery);
    // Open Recent names the books the gallery keeps.
    setSketchbookLookup([this](const QString& bookId) -> const Sketchbook* {
        return startScreen_ ? startScreen_->store().find(bookId) : nullptr;
    });
    centralStack_ = new QStackedWidget(this);
    centralStack_->addWidget(canvas_);
    centralStack_->addWidget(startScreen_);
    centralStack_->setCurrentWidget(startScreen_);

    // 9.
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    tabRow_ = new QWidget(central);
    auto* row = new QHBoxLayout(tabRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    tabRowLeft_ = new QWidget(tabRow_);
    tabRowRight_ = new QWidget(tabRow_);
    row->addWidget(tabRowLeft_);
    row->addWidget(tabBar_, 1);
    row->addWidget(tabRowRight_);
    tabRow_->hide();
    column->addWidget(toolOptions_);
    column->addWidget(tabRow_);
    column->addWidget(centralStack_, 1);
    setCentralWidget(central);

    // 10.
    preloadTimer_ = new QTimer(this);
    preloadTimer_->setSingleShot(true);
    preloadTimer_->setInterval(900);
    createPagePreloader();
    connectSketchbookPages();

    // 11. The canvas keeps the keyboard when a button or panel of the window takes it.
    qApp->installEventFilter(new CanvasFocusGuard(canvas_, this));
    // 12.
    logBootStep(QStringLiteral("building menus"));
    createMenus();
    setTabPosition(Qt::AllDockWidgetAreas, QTabWidget::North);
    setDockNestingEnabled(true);

    // 13.
    logBootStep(QStringLiteral("building dock panels"));
    // The OpenGL driver loads on a thread of its own while the docks are built: the loader takes
    // one library at a time, and the canvas and the menu bar have loaded their plugins by now.
    platform::preloadGlDriver();
    createDockPanels();
    logBootStep(QStringLiteral("dock panels built"));

    // 14.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &MainWindow::onApplicationStateChanged);
    idleClock_.start();
    qApp->installEventFilter(this);

    // 15. Help stays last on the bar.
    logBootStep(QStringLiteral("timelapse/help menus + status bar"));
    createTimelapseMenu();
    createHelpMenu();
    createStatusBar();

    // 16.
    scheduleSilentUpdateCheck();
    // 17.
    promoteMenuShortcutsToWindow();

    // 18. The recorder and its pill in the menu bar.
    createRecorder();
    createRecordingIndicator();
    // 19. Buttons never take keyboard focus from the canvas.
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        button->setFocusPolicy(Qt::NoFocus);

    // 20. The layout chain runs from the event loop, once the window has its first size.
    {
        const bool stored = hasStoredLayout();
        QTimer::singleShot(0, this, [this, stored] { pinLeftDockWidths(stored); });
    }
    // 21.
    connect(canvas_, &CanvasWidget::strokeCompleted, this, &MainWindow::onStrokeCompleted);
    connect(canvas_, &CanvasWidget::statusMessage, this,
            [this](const QString& text, const QString& foldKey) { showStatus(text, 3000, foldKey); });
    connect(canvas_, &CanvasWidget::paneDocumentActivated, this, [this](CanvasDocument* view) {
        if (view)
            onPaneDocumentActivated(view->source.get());
    });
    connect(canvas_, &CanvasWidget::cursorPositionChanged, this, &MainWindow::onCursorPosition);
    connect(canvas_, &CanvasWidget::viewChanged, this, &MainWindow::onViewChangedForZoom);
    connect(canvas_, &CanvasWidget::selectLayerForMoveRequested, this, &MainWindow::activateLayerFromCanvas);
    connect(canvas_, &CanvasWidget::frameRendered, this, [this] { ++frameCount_; });
    connectModeReactions();
    // A window-wide key in no menu: shows what a notice looks like on the canvas.
    auto* testToast = new QAction(QStringLiteral("Test Toast"), this);
    testToast->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+T")));
    testToast->setShortcutContext(Qt::ApplicationShortcut);
    connect(testToast, &QAction::triggered, this, [this] {
        if (toast_)
            toast_->showMessage(QStringLiteral("This is a test toast"), 4500, QString());
    });
    addAction(testToast);
    fpsTimer_ = new QTimer(this);
    connect(fpsTimer_, &QTimer::timeout, this, &MainWindow::onFpsUpdate);
    fpsClock_.start();
    fpsTimer_->start(500);

    // 22, 24, 25. The colour panel both ways.
    connectColourPanel();
    // The overlays follow the brush, the colour and the lasso paint bar.
    connectOverlaySyncing();
    // 23. The layer panel; the history and brush panels and the recent lists arrive with
    // their parts.
    connectLayerPanel();
    // 24.
    connectHistoryAndNavigator();
    connectStoredSelections();
    connectTextureDocuments();
    // 27. The backup tick, started when any of auto-backup, recovery copies and reminders is on.
    backupTimer_ = new QTimer(this);
    connect(backupTimer_, &QTimer::timeout, this, &MainWindow::performAutoBackup);
    startBackupTimer();

    // 28. Copies orphaned for a week go before anything is offered.
    pruneRecoveryFolder();
    // 29.
    connectSettingsSignals();
    applyHistorySettings();
    applyTilePagingSettings();

    // 30.
    connect(canvas_, &CanvasWidget::strokeCompleted, this, [this] { setBackupPending(current_, true); });

    // 31. The challenge status counts down once a second.
    challengeTimer_ = new QTimer(this);
    challengeTimer_->setInterval(1000);
    connect(challengeTimer_, &QTimer::timeout, this, &MainWindow::refreshChallengeStatus);
    challengeTimer_->start();
    paintClock_ = new QTimer(this);
    connect(paintClock_, &QTimer::timeout, this, &MainWindow::onPaintClockTick);
    paintClock_->start(1000);

    // 32. The native window background brush is a Windows matter; Qt paints first here.
    // 33.
    logBootStep(QStringLiteral("ctor complete - showing window"));
    showAtStoredPlace();
    if (panels_.navigatorDock)
        panels_.navigatorDock->show();
}

MainWindow::~MainWindow() {
    // 1. No save job may still refer to a document.
    waitForAllSaveJobs();
    // 2-3.
    if (canvas_) {
        canvas_->preloadedDocuments.clear();
        canvas_->setPaneSettle(nullptr); // the settling place goes with the members below
    }
    // 4.
    qApp->removeEventFilter(this);
    // 5. Tab bars of tabbed dock areas belong to the dock layout, which deletes them.
    for (QTabBar* bar : findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly))
        if (bar != tabBar_)
            bar->setParent(nullptr);
    // A painting held elsewhere (a test, a job) must not call back into a window that is gone.
    if (const std::shared_ptr<Document> watched = watchedDocument_.lock(); watched && watchedListener_ != 0)
        watched->removeChangeListener(watchedListener_);
    // 6. The members go in reverse order of declaration, then the base takes the children.
    // The controller refers to its adapter, so it goes first.
    undo_.reset();
    undoWindow_.reset();
}

} // namespace vesk
