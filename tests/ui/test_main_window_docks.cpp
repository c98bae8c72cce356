// The docks of the real main window on the offscreen platform, the window hidden: their names,
// places and frames, stored dock states found by object name, the Tools strip, floating title
// bars, the Window menu's quick bar and document and page keys, workspaces, and the brush docks
// following the lasso paint tool. What shows on screen is the Xvfb test's.
#include "settings/app_settings.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "io/document_io.h"
#include "support/test_settings.h"
#include "ui/brushes/quick_brush_bar.h"
#include "ui/mainwindow/doc_tab_bar.h"
#include "ui/mainwindow/main_window.h"
#include "ui/overlays/overlay_toast.h"
#include "ui/panels/clone_source_panel.h"
#include "ui/panels/lasso_preset_panel.h"
#include "ui/panels/lasso_settings_panel.h"
#include "ui/panels/tool_panel.h"
#include "ui/widgets/dock_title_bar.h"

#include <QDockWidget>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace vesk;

// QTest::addColumn and QFETCH carry each value as a QVariant, so a type used as a table column has
// to be known to the meta-type system. The macro specialises a template and must stand at global
// scope, outside every namespace.
Q_DECLARE_METATYPE(Qt::DockWidgetArea)
Q_DECLARE_METATYPE(vesk::ToolType)
Q_DECLARE_METATYPE(QDockWidget::DockWidgetFeatures)

namespace {

// The tests read and write the store directly under these two names, and the window is expected to
// see the same keys: a workspace planted here must turn up in its menu. If the names drift from
// the window's own, such tests look at a different store.
const QString kOrganisation = QStringLiteral("Quorrin Studios");
const QString kApplication = QStringLiteral("Vesk Paint");

// Searches the whole object tree below the window and gives null when no dock has the name, so the
// result needs a check before use.
QDockWidget* dockNamed(const MainWindow& window, const QString& name) {
    return window.findChild<QDockWidget*>(name);
}

// The text of the raised tab of the dock tab group holding a dock with this title.
QString raisedTabWith(const MainWindow& window, const QString& title) {
    // QMainWindow makes a plain QTabBar for each group of tabbed docks, with the dock titles as
    // tab texts. The document tab bar is a QTabBar too and is skipped, or a document with a dock's
    // title could be taken for it.
    for (QTabBar* bar : window.findChildren<QTabBar*>()) {
        if (bar == window.tabBar())
            continue;
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == title)
                return bar->tabText(bar->currentIndex());
    }
    // No group holds the title. The null string fails a comparison with a real title, so a dock
    // that has left its group shows up as a failure.
    return QString();
}

// Gives an empty string when there is no toast overlay or it has no entries, so a missing message
// fails the comparison instead of crashing the test.
QString lastToast(const MainWindow& window) {
    const OverlayToast* toast = window.toast();
    return toast && !toast->entries().isEmpty() ? toast->entries().last().text : QString();
}

// The texts come in menu order with their ampersands kept, as in "&Default". Separators and plain
// commands are not checkable and drop out.
QStringList checkedEntries(QMenu* menu) {
    QStringList checked;
    for (QAction* a : menu->actions())
        if (a->isCheckable() && a->isChecked())
            checked << a->text();
    return checked;
}

// Matches the exact text with its ampersand and returns null if the entry is renamed. The tests
// emit aboutToShow on the menu before they read its entries.
QMenu* workspaceMenu(const MainWindow& window) {
    for (QAction* a : window.windowMenu()->actions())
        if (a->menu() && a->text() == QStringLiteral("&Workspace"))
            return a->menu();
    return nullptr;
}

} // namespace

// Each test function, and each row of a data table, gets its own hidden MainWindow over an emptied
// store: init() builds it and cleanup() destroys it. Hooks replace the modal boxes, which would
// block an unattended run, and keep what they said in boxes_.
class TestMainWindowDocks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Made before init() opens the first QSettings, and held by a member so that it lasts
        // through all the tests.
        store_ = std::make_unique<test::ScopedSettingsStore>();
        CanvasWidget::setMessageBoxHook([](const QString&, const QString&) {});
    }
    void init() {
        {
            // Removes the workspaces, the current workspace name and the dock state that an
            // earlier test may have stored. The inner block destroys the QSettings, which writes
            // the change out, before the window is built.
            QSettings store(kOrganisation, kApplication);
            store.clear();
        }
        // AppSettings is one object for the whole process and outlives the windows, so a value set
        // by one test would reach the next. Both are reset before the constructor runs, so the
        // window starts from known values.
        AppSettings::instance().setSketchbookArrowPageKeys(false);
        AppSettings::instance().setQuickBrushBarVisible(false);
        window_ = std::make_unique<MainWindow>();
        window_->hide(); // no GL context here: an exposed canvas could not be flushed
        boxes_.clear();
        // Records each box as "title: text", the form the expected strings below use, and answers
        // with answer_ as it stands at the time of the call. A test can therefore change the
        // answer after the hook is in place.
        window_->setMessageHook([this](QMessageBox::Icon, const QString& title, const QString& text,
                                       QMessageBox::StandardButtons, QMessageBox::StandardButton) {
            boxes_ << title + QStringLiteral(": ") + text;
            return answer_;
        });
        // savingWorkspaceNames may leave No here, so each test starts again from Yes.
        answer_ = QMessageBox::Yes;
        window_->setUnsavedPrompt(
            [](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
        // Lets the start-up layout chain take its standard state.
        QTRY_VERIFY(!window_->standardDockState().isEmpty());
    }
    // A test may already have destroyed the window itself, as aStoredDockStateFindsEveryDockByName
    // does; resetting an empty pointer does nothing.
    void cleanup() { window_.reset(); }

    void everyDockInItsPlace_data();
    void everyDockInItsPlace();
    void tabGroupsRaiseTheirFirstDock();
    void theDockedWindowFitsALowScreen();
    void aStoredDockStateFindsEveryDockByName();
    void toolsStripHasNoFrame();
    void aFloatingDockWearsTheTitleBar();
    void quickBarEntryWritesTheSettingOnce();
    void documentKeysCycleOnlyWithTwoDocuments();
    void documentKeysTurnSketchbookPagesFirst_data();
    void documentKeysTurnSketchbookPagesFirst();
    void pageActionsFollowThePagingKeys_data();
    void pageActionsFollowThePagingKeys();
    void savingWorkspaceNames_data();
    void savingWorkspaceNames();
    void aCorruptWorkspaceKeepsTheCurrentName();
    void deletingTheWorkspaceInUseLeavesTheDocks();
    void aVanishedWorkspaceChecksNothing();
    void workspacesInScreenModes_data();
    void workspacesInScreenModes();
    void brushDocksFollowTheLassoPaintTool_data();
    void brushDocksFollowTheLassoPaintTool();

private:
    // Writes a real 40 x 30 page to disk for the sketchbook tests. On failure QVERIFY returns from
    // this helper only: the calling test is marked as failed but carries on.
    void savePage(const QString& path) {
        Document page(40, 30, 64, 0, CanvasShape::Rectangle);
        QVERIFY(DocumentIO::saveWip(page, path.toStdString(), nullptr));
    }
    // Replaces the text prompt for the next saveWorkspace(). The name is captured by value because
    // the hook runs after this method has returned. Call it before the save.
    void typeName(const QString& name) {
        window_->setTextInputHook([name](const QString&, const QString&, QString& text) {
            text = name;
            return true;
        });
    }

    // Members are destroyed in reverse order, so the store declared first outlives a window that
    // is still there at the end. Keep it above window_.
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<MainWindow> window_;
    // One "title: text" entry per message box of the current test, in the order they came up.
    QStringList boxes_;
    QMessageBox::StandardButton answer_ = QMessageBox::Yes;
};

// The name of each row is also the dock's object name, by which the test finds it, so it cannot be
// reworded like an ordinary row label.
void TestMainWindowDocks::everyDockInItsPlace_data() {
    using F = QDockWidget::DockWidgetFeatures;
    const F standard =
        QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable;
    QTest::addColumn<QString>("title");
    QTest::addColumn<Qt::DockWidgetArea>("area");
    QTest::addColumn<bool>("floating");
    QTest::addColumn<F>("features");
    QTest::addColumn<int>("minimumWidth");
    // A minimum of 0 means that the width is not checked for that dock.
    const auto row = [&](const char* name, const char* title, Qt::DockWidgetArea area, bool floating,
                         F features, int minimum) {
        QTest::newRow(name) << QString::fromLatin1(title) << area << floating << features << minimum;
    };
    row("ColourDock", "Colour", Qt::RightDockWidgetArea, false, standard, 0);
    row("LayersDock", "Layers", Qt::RightDockWidgetArea, false, standard, 0);
    row("LayerFiltersDock", "Layer Filters", Qt::RightDockWidgetArea, false, standard, 0);
    row("CloneSourceDock", "Clone Source", Qt::RightDockWidgetArea, false, standard, 0);
    row("SelectionStorageDock", "Selection Storage", Qt::RightDockWidgetArea, false, standard, 0);
    // With no features the user can neither close, move nor float the strip by its frame.
    row("ToolsDock", "Tools", Qt::LeftDockWidgetArea, false, F(QDockWidget::NoDockWidgetFeatures), 0);
    row("BrushesDock", "Brushes", Qt::LeftDockWidgetArea, false, standard, 243);
    row("BrushSettingsDock", "Brush Settings", Qt::LeftDockWidgetArea, false, standard, 200);
    row("HistoryDock", "History", Qt::LeftDockWidgetArea, false, standard, 200);
    row("TexturesDock", "Textures", Qt::LeftDockWidgetArea, false, standard, 200);
    row("StampsDock", "Stamps", Qt::LeftDockWidgetArea, false, standard, 200);
    // A floating dock still has an area, the one it would dock into, so the navigator is expected
    // both floating and on the right.
    row("NavigatorDock", "Navigator", Qt::RightDockWidgetArea, true, standard, 0);
}

void TestMainWindowDocks::everyDockInItsPlace() {
    QFETCH(QString, title);
    QFETCH(Qt::DockWidgetArea, area);
    QFETCH(bool, floating);
    QFETCH(QDockWidget::DockWidgetFeatures, features);
    QFETCH(int, minimumWidth);
    QDockWidget* dock = dockNamed(*window_, QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(dock);
    // The lookup by name is recursive, so this pins the dock as a direct child of the window.
    QCOMPARE(dock->parent(), window_.get());
    QCOMPARE(dock->windowTitle(), title);
    QCOMPARE(window_->dockWidgetArea(dock), area);
    QCOMPARE(dock->isFloating(), floating);
    QCOMPARE(dock->features(), features);
    QVERIFY(dock->widget());
    if (minimumWidth > 0)
        QCOMPARE(dock->minimumWidth(), minimumWidth);
    if (floating) {
        // The expected place is worked out from the window's own geometry. For a window at x 100,
        // y 50 and 1400 wide it is 100 + 1400 - 560 = 940 across and 50 + 80 = 130 down.
        QCOMPARE(dock->size(), QSize(260, 240));
        // Near the top right of the window as it stands once the start-up layout has run.
        QCOMPARE(dock->pos(), QPoint(window_->x() + window_->width() - 560, window_->y() + 80));
    }
}

void TestMainWindowDocks::tabGroupsRaiseTheirFirstDock() {
    const auto& p = window_->dockPanels();
    // tabifiedDockWidgets leaves out the dock it is asked about, so the full group here is Layers,
    // Clone Source and Selection Storage. The list comparison checks the order as well.
    QCOMPARE(window_->tabifiedDockWidgets(p.layersDock),
             (QList<QDockWidget*>{p.cloneSourceDock, p.selectionStorageDock}));
    QCOMPARE(window_->tabifiedDockWidgets(p.brushesDock),
             (QList<QDockWidget*>{p.texturesDock, p.stampsDock}));
    // The group is looked up by a tab that should not be raised, so the answer "Brushes" shows
    // both that Stamps shares the group and that Brushes is in front. The check polls, because tab
    // bars of docks can settle only once events have run.
    QTRY_COMPARE(raisedTabWith(*window_, QStringLiteral("Stamps")), QStringLiteral("Brushes"));
    QCOMPARE(raisedTabWith(*window_, QStringLiteral("Selection Storage")), QStringLiteral("Layers"));
    // The brush stacks hold the lasso paint pages at index 1, an empty brush page before them.
    QCOMPARE(p.brushesStack->indexOf(p.lassoPresetPanel), 1);
    QCOMPARE(p.brushSettingsStack->indexOf(p.lassoSettingsPanel), 1);
    // Index 0, the brush page, is in front at start. brushDocksFollowTheLassoPaintTool relies on
    // the same indexes.
    QCOMPARE(p.brushesStack->currentIndex(), 0);
}

// The docks' content gives way, so that the whole window, status bar included, fits a
// 1366 x 768 screen, whichever tab of a group is raised.
void TestMainWindowDocks::theDockedWindowFitsALowScreen() {
    const auto& p = window_->dockPanels();
    for (QDockWidget* raised : {p.layersDock, p.cloneSourceDock, p.selectionStorageDock}) {
        raised->raise();
        // Makes the layout work out its sizes at once. The window is hidden, so the hint could
        // otherwise still be the one from before the raise.
        window_->layout()->activate();
        // Takes the larger value in each direction, since a window can be no smaller than either
        // limit. A hint of 900 x 700 with a set minimum of 1000 x 600 gives 1000 x 700.
        const QSize least = window_->minimumSizeHint().expandedTo(window_->minimumSize());
        QVERIFY2(least.height() <= 768 && least.width() <= 1366, qPrintable(QStringLiteral("%1: %2 x %3")
                                                                                .arg(raised->objectName())
                                                                                .arg(least.width())
                                                                                .arg(least.height())));
    }
    // The clone source panel scrolls inside its dock instead.
    auto* area = qobject_cast<QScrollArea*>(p.cloneSourceDock->widget());
    QVERIFY(area);
    QCOMPARE(area->widget(), p.cloneSourcePanel);
}

void TestMainWindowDocks::aStoredDockStateFindsEveryDockByName() {
    const auto& p = window_->dockPanels();
    // Three different changes, one hidden dock, one floating and one moved to the other side, so
    // that a state restored only in part is noticed. Each dock is checked by its own property
    // below.
    p.historyDock->hide();
    p.stampsDock->setFloating(true);
    window_->addDockWidget(Qt::LeftDockWidgetArea, p.layersDock);
    // The number is a version stamp: restoreState refuses a state saved with another one, so the
    // two calls must agree.
    const QByteArray state = window_->saveState(0);
    // The first window is gone before the second is made, so only the bytes in state pass between
    // them. The reference p points into the old window and must not be used from here on.
    window_.reset();

    MainWindow fresh;
    fresh.hide();
    // The start-up layout must be finished before the restore, or it could still run afterwards
    // and move the docks again.
    QTRY_VERIFY(!fresh.standardDockState().isEmpty());
    QVERIFY(fresh.restoreState(state, 0));
    const auto& q = fresh.dockPanels();
    // isHidden() reads the dock's own flag. isVisible() would be false for every docked panel
    // here, because the window around them is hidden; the tests in this class use isHidden() for
    // that reason.
    QVERIFY(q.historyDock->isHidden());
    QVERIFY(q.stampsDock->isFloating());
    QCOMPARE(fresh.dockWidgetArea(q.layersDock), Qt::LeftDockWidgetArea);
    // A dock that was not touched, as a control: the restore must not hide the others.
    QVERIFY(!q.brushesDock->isHidden());
}

void TestMainWindowDocks::toolsStripHasNoFrame() {
    QDockWidget* tools = window_->dockPanels().toolsDock;
    QWidget* bar = tools->titleBarWidget();
    // Qt draws its own title bar when titleBarWidget() is null, so a frame is removed by setting a
    // blank widget. The bar must therefore exist, have no children and not be the DockTitleBar
    // that floating docks wear.
    QVERIFY(bar);
    QVERIFY(!qobject_cast<DockTitleBar*>(bar));
    QVERIFY(bar->children().isEmpty());
    QCOMPARE(window_->dockPanels().toolPanel->parent(), tools); // adopted by the dock
    // The entry hides and shows it in the shown window of the Xvfb test.
    QVERIFY(tools->toggleViewAction()->isEnabled());
}

void TestMainWindowDocks::aFloatingDockWearsTheTitleBar() {
    QDockWidget* history = window_->dockPanels().historyDock;
    // Null means that the docked panel has Qt's own title bar. The custom one comes with floating
    // and has to go again on docking, which the checks after the click confirm.
    QVERIFY(!history->titleBarWidget());
    history->setFloating(true);
    auto* bar = qobject_cast<DockTitleBar*>(history->titleBarWidget());
    QVERIFY(bar);
    QCOMPARE(bar->titleLabel()->text(), QStringLiteral("History"));
    bar->dockButton()->click();
    QVERIFY(!history->isFloating());
    QVERIFY(!history->titleBarWidget());
    // The navigator floats from the start, so it must have the bar without any change of state in
    // this test.
    QVERIFY(qobject_cast<DockTitleBar*>(window_->dockPanels().navigatorDock->titleBarWidget()));
}

void TestMainWindowDocks::quickBarEntryWritesTheSettingOnce() {
    QAction* quick = window_->quickBarAction();
    QVERIFY(quick->isCheckable());
    QVERIFY(!quick->isChecked());
    // The bar sits last in the central column, hidden while the setting is off.
    QuickBrushBar* bar = window_->dockPanels().quickBrushBar;
    QVERIFY(bar);
    QLayout* column = window_->centralWidget()->layout();
    // The last item of the column's layout, whatever number of items stands above it.
    QCOMPARE(column->itemAt(column->count() - 1)->widget(), bar);
    QVERIFY(bar->isHidden());
    QSignalSpy written(&AppSettings::instance(), &AppSettings::quickBrushBarVisibleChanged);
    QSignalSpy toggled(quick, &QAction::toggled);
    // The action and the setting follow each other, so one click must give exactly one change on
    // each side. A higher count would mean that the change had come back round.
    quick->trigger();
    QCOMPARE(written.count(), 1);
    QCOMPARE(toggled.count(), 1);
    QVERIFY(AppSettings::instance().quickBrushBarVisible());
    QVERIFY(!bar->isHidden());
    // The bare canvas hides it, and the standard chrome brings it back.
    window_->cycleScreenMode();
    // Two steps, 0 to 1 and 1 to 2. The setting stays on throughout, which is how the bar can
    // return at mode 0.
    window_->cycleScreenMode();
    QCOMPARE(window_->screenMode(), 2);
    QVERIFY(bar->isHidden());
    window_->cycleScreenMode();
    QCOMPARE(window_->screenMode(), 0);
    QVERIFY(!bar->isHidden());
    // A change from elsewhere re-checks the entry without it writing back.
    AppSettings::instance().setQuickBrushBarVisible(false);
    QVERIFY(!quick->isChecked());
    QVERIFY(bar->isHidden());
    // The direct change raises written from 1 to 2 while toggled stays at 1. The check mark went
    // away without the signal, so nothing connected to it could write the setting again.
    QCOMPARE(written.count(), 2);
    QCOMPARE(toggled.count(), 1);
}

void TestMainWindowDocks::documentKeysCycleOnlyWithTwoDocuments() {
    window_->addDocument(MainWindow::makeBlankDocument(64, 64), QStringLiteral("one"), true);
    const auto one = window_->currentDocument();
    // With a single document both keys must leave it current.
    window_->nextDocumentAction()->trigger();
    QCOMPARE(window_->currentDocument(), one);
    window_->previousDocumentAction()->trigger();
    QCOMPARE(window_->currentDocument(), one);
    window_->addDocument(MainWindow::makeBlankDocument(64, 64), QStringLiteral("two"), true);
    window_->addDocument(MainWindow::makeBlankDocument(64, 64), QStringLiteral("three"), true);
    // The newest document is current at index 2 of 3, so a step forward wraps to index 0 and the
    // step back wraps from 0 to 2.
    window_->nextDocumentAction()->trigger(); // from the last tab to the first
    QCOMPARE(window_->currentDocument(), one);
    window_->previousDocumentAction()->trigger(); // and back round
    QCOMPARE(window_->tabBar()->currentIndex(), 2);
    // The tab bar and the document list must keep the same order: tab 2 stands for docs[2].
    QCOMPARE(window_->currentDocument(), window_->documents().docs[2]);
}

// There are three pages with indexes 0 to 2. From page 0 there is one to turn to; page 2 is the
// last, so the key moves on to the next document. With the paging keys on, it moves on even from
// page 0.
void TestMainWindowDocks::documentKeysTurnSketchbookPagesFirst_data() {
    QTest::addColumn<bool>("pagingKeys");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("turned");
    QTest::newRow("paging keys off: the page turns") << false << 0 << true;
    QTest::newRow("paging keys off, last page: next document") << false << 2 << false;
    QTest::newRow("paging keys on: next document") << true << 0 << false;
}

void TestMainWindowDocks::documentKeysTurnSketchbookPagesFirst() {
    QFETCH(bool, pagingKeys);
    QFETCH(int, page);
    QFETCH(bool, turned);
    QTemporaryDir dir;
    QStringList pages;
    for (int i = 0; i < 3; ++i) {
        pages << dir.filePath(QStringLiteral("page%1.wip").arg(i + 1));
        savePage(pages.back());
    }
    AppSettings::instance().setSketchbookArrowPageKeys(pagingKeys);
    // The loose document takes tab 0 and the sketchbook page tab 1. "Next document" from tab 1
    // therefore wraps to the loose one, which tells it apart from a page turn.
    window_->addDocument(MainWindow::makeBlankDocument(64, 64), QStringLiteral("loose"), true);
    const auto loose = window_->currentDocument();
    window_->requestSketchbookPage(pages[page], QStringLiteral("book"), QStringLiteral("Birds"), pages, page);
    QCOMPARE(window_->tabBar()->currentIndex(), 1);

    QCOMPARE(window_->nextDocumentAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Tab")));
    window_->nextDocumentAction()->trigger();
    // Still two documents in every row: a page turn takes the place of the page in its tab instead
    // of opening a third.
    QCOMPARE(window_->documents().count(), 2);
    if (turned) {
        // From page 0 the current file must be pages[1], which is page2.wip.
        QCOMPARE(QString::fromUtf8(window_->currentDocument()->filePath), pages[page + 1]);
    } else {
        QCOMPARE(window_->currentDocument(), loose);
        // The sketchbook tab must still hold the page it had: the key may do one thing or the
        // other, not both.
        QCOMPARE(QString::fromUtf8(window_->documents().docs[1]->filePath), pages[page]);
    }
}

void TestMainWindowDocks::pageActionsFollowThePagingKeys_data() {
    QTest::addColumn<bool>("pagingKeys");
    QTest::addColumn<QString>("tip");
    QTest::newRow("on") << true << "Turn to the next page of the open sketchbook";
    QTest::newRow("off") << false
                         << "Ctrl+Tab already turns sketchbook pages. Turn on \"Page sketchbooks with "
                            "Ctrl+Left/Right\" in Preferences to use these instead";
}

void TestMainWindowDocks::pageActionsFollowThePagingKeys() {
    QFETCH(bool, pagingKeys);
    QFETCH(QString, tip);
    // Setting the opposite value first makes the second call a real change in both rows, so the
    // actions have to follow the setting while the window is open and not merely read it at
    // construction.
    AppSettings::instance().setSketchbookArrowPageKeys(!pagingKeys);
    AppSettings::instance().setSketchbookArrowPageKeys(pagingKeys);
    for (QAction* action : {window_->nextPageAction(), window_->previousPageAction()}) {
        QCOMPARE(action->isEnabled(), pagingKeys);
        QCOMPARE(action->toolTip(), tip);
        // An application-wide shortcut also works while another window of the program, such as a
        // floating dock, is active. It needs the action to be added to a widget, which the next
        // check covers.
        QCOMPARE(action->shortcutContext(), Qt::ApplicationShortcut);
        QVERIFY(window_->actions().contains(action));
    }
}

// A workspace "Blue" exists before every row. The columns give the typed name, the answer to an
// overwrite question, the boxes expected, and then the stored names and the current name after the
// save. An empty current name means that nothing was saved.
void TestMainWindowDocks::savingWorkspaceNames_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QMessageBox::StandardButton>("overwrite");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("current");
    const QString reserved =
        QStringLiteral("New Workspace: \"Default\" is reserved for the built-in layout.. pick another name.");
    const QString slash = QStringLiteral("New Workspace: A workspace name cannot contain a slash.");
    const QString ask =
        QStringLiteral("New Workspace: A workspace named \"Blue\" already exists. Overwrite it?");
    const QStringList stored{"Blue"};
    // The blanks around the name are cut off, and since Green is new, no question comes up.
    QTest::newRow("trimmed") << "  Green  " << QMessageBox::Yes << QStringList()
                             << QStringList{"Blue", "Green"} << "Green";
    // "blue" matches the stored "Blue" whatever the case. After Yes the layout goes under the old
    // spelling, so the list keeps one entry instead of two that differ only in case.
    QTest::newRow("other case, Yes: the stored spelling")
        << "blue" << QMessageBox::Yes << QStringList{ask} << stored << "Blue";
    QTest::newRow("other case, No") << "BLUE" << QMessageBox::No << QStringList{ask} << stored << "";
    QTest::newRow("Default") << "Default" << QMessageBox::Yes << QStringList{reserved} << stored << "";
    QTest::newRow("DEFAULT") << "DEFAULT" << QMessageBox::Yes << QStringList{reserved} << stored << "";
    // A slash separates groups in QSettings keys, so "workspaces/a/b/dockState" would land one
    // group deeper than other workspaces. The backslash is refused with the same message.
    QTest::newRow("slash") << "a/b" << QMessageBox::Yes << QStringList{slash} << stored << "";
    QTest::newRow("backslash") << "a\\b" << QMessageBox::Yes << QStringList{slash} << stored << "";
    QTest::newRow("Default and a slash")
        << "Default/x" << QMessageBox::Yes << QStringList{slash} << stored << "";
    // Nothing is left after trimming, and the save ends without a box or a stored entry.
    QTest::newRow("only blanks") << "   " << QMessageBox::Yes << QStringList() << stored << "";
}

void TestMainWindowDocks::savingWorkspaceNames() {
    QFETCH(QString, typed);
    QFETCH(QMessageBox::StandardButton, overwrite);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, names);
    QFETCH(QString, current);
    // Bytes that no real dock state would equal, so that an overwritten Blue can be told from an
    // untouched one.
    const QByteArray old("an older layout");
    {
        QSettings store(kOrganisation, kApplication);
        store.setValue(QStringLiteral("workspaces/Blue/dockState"), old);
    }
    answer_ = overwrite;
    typeName(typed);
    window_->saveWorkspace();
    QCOMPARE(boxes_, boxes);
    QCOMPARE(MainWindow::workspaceNames(), names);
    QCOMPARE(MainWindow::currentWorkspaceName(), current);
    const QSettings store(kOrganisation, kApplication);
    const QByteArray blue = store.value(QStringLiteral("workspaces/Blue/dockState")).toByteArray();
    // Both sides are booleans: Blue keeps its old bytes exactly when the save did not end up as
    // Blue. For "Green" both are true, and for "blue" with Yes both are false.
    QCOMPARE(blue == old, current != QStringLiteral("Blue"));
    if (!current.isEmpty()) {
        // Nothing has moved a dock since the save, so the window's present state must equal the
        // stored bytes.
        QCOMPARE(store.value(QStringLiteral("workspaces/%1/dockState").arg(current)).toByteArray(),
                 window_->saveState(0));
        QCOMPARE(lastToast(*window_), QStringLiteral("Saved workspace: ") + current);
    }
}

void TestMainWindowDocks::aCorruptWorkspaceKeepsTheCurrentName() {
    {
        QSettings store(kOrganisation, kApplication);
        store.setValue(QStringLiteral("workspaces/Bad/dockState"), QByteArray("not a dock state"));
        // Only the marker says Blue; no such workspace is stored. It is there to show that a
        // failed apply leaves the marker alone.
        store.setValue(QStringLiteral("ui/workspaceCurrent"), QStringLiteral("Blue"));
    }
    const QByteArray before = window_->saveState(0);
    window_->applyWorkspace(QStringLiteral("Bad"));
    QCOMPARE(lastToast(*window_), QStringLiteral("Could not apply workspace: Bad"));
    QCOMPARE(MainWindow::currentWorkspaceName(), QStringLiteral("Blue"));
    QCOMPARE(window_->saveState(0), before);
    // A workspace that is not stored is told apart from one that cannot be read: it has its own
    // message, and again the current name stays.
    window_->applyWorkspace(QStringLiteral("Gone"));
    QCOMPARE(lastToast(*window_), QStringLiteral("No such workspace: Gone"));
    QCOMPARE(MainWindow::currentWorkspaceName(), QStringLiteral("Blue"));
}

void TestMainWindowDocks::deletingTheWorkspaceInUseLeavesTheDocks() {
    // Makes the layout differ from the standard one, so that the return to Default at the end has
    // something to undo.
    window_->dockPanels().historyDock->hide();
    typeName(QStringLiteral("Blue"));
    window_->saveWorkspace();
    QMenu* menu = workspaceMenu(*window_);
    QVERIFY(menu);
    // The menu is never opened here, so the signal that brings its entries up to date is sent by
    // hand. It is needed again after the deletion.
    emit menu->aboutToShow();
    QCOMPARE(checkedEntries(menu), QStringList{"Blue"});
    const QByteArray before = window_->saveState(0);
    MainWindow::setCurrentWorkspaceName(QStringLiteral("BLUE")); // the marker ignores letter case
    window_->deleteWorkspace(QStringLiteral("Blue"));
    QCOMPARE(boxes_.last(), QStringLiteral("Delete Workspace: Delete the workspace \"Blue\"?"));
    QCOMPARE(MainWindow::workspaceNames(), QStringList());
    // Deleting removes the stored entry and the marker, but the docks stay as they are, with
    // History still hidden.
    QCOMPARE(window_->saveState(0), before);
    QCOMPARE(MainWindow::currentWorkspaceName(), QString());
    QCOMPARE(lastToast(*window_), QStringLiteral("Deleted workspace: Blue"));
    emit menu->aboutToShow();
    QStringList lines;
    for (QAction* a : menu->actions())
        lines << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // With no workspace left, the submenu for deleting them is gone too, and the empty marker puts
    // the check on Default.
    QCOMPARE(lines, (QStringList{"&Default", "-", "&New Workspace..."}));
    QCOMPARE(checkedEntries(menu), QStringList{"&Default"});
    // Default brings back the layout taken at start-up.
    menu->actions().first()->trigger();
    QVERIFY(!window_->dockPanels().historyDock->isHidden());
    QCOMPARE(lastToast(*window_), QStringLiteral("Workspace: Default"));
}

void TestMainWindowDocks::aVanishedWorkspaceChecksNothing() {
    {
        QSettings store(kOrganisation, kApplication);
        store.setValue(QStringLiteral("workspaces/blue/dockState"), window_->saveState(0));
        store.setValue(QStringLiteral("workspaces/Amber/dockState"), window_->saveState(0));
        // The marker names a workspace that is not in the store. An empty marker would check
        // Default, but an unknown name must check nothing at all.
        store.setValue(QStringLiteral("ui/workspaceCurrent"), QStringLiteral("Gone"));
    }
    QMenu* menu = workspaceMenu(*window_);
    emit menu->aboutToShow();
    QCOMPARE(checkedEntries(menu), QStringList());
    QStringList names;
    QMenu* remove = nullptr;
    for (QAction* a : menu->actions()) {
        // The only submenu is the one for deleting. New Workspace and the separator are not
        // checkable, so names keeps just the layouts that can be applied.
        if (a->menu())
            remove = a->menu();
        else if (a->isCheckable())
            names << a->text();
    }
    QCOMPARE(names, (QStringList{"&Default", "Amber", "blue"})); // sorted ignoring case
    QVERIFY(remove);
    QCOMPARE(remove->title(), QStringLiteral("Delete Workspace"));
    // One entry each for Amber and blue; Default cannot be deleted.
    QCOMPARE(remove->actions().size(), 2);
}

void TestMainWindowDocks::workspacesInScreenModes_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("docked panels hidden") << 1;
    QTest::newRow("canvas only") << 2;
}

void TestMainWindowDocks::workspacesInScreenModes() {
    QFETCH(int, mode);
    // Taken at mode 0. The save further down happens with the docks hidden and must still store
    // this state, or applying the workspace would bring back a stripped window.
    const QByteArray normal = window_->saveState(0);
    for (int i = 0; i < mode; ++i)
        window_->cycleScreenMode();
    QCOMPARE(window_->screenMode(), mode);
    QVERIFY(window_->dockPanels().layersDock->isHidden());
    typeName(QStringLiteral("Blue"));
    window_->saveWorkspace();
    const QSettings store(kOrganisation, kApplication);
    QCOMPARE(store.value(QStringLiteral("workspaces/Blue/dockState")).toByteArray(), normal);

    window_->applyWorkspace(QStringLiteral("Blue"));
    // Applying a workspace also leaves the screen mode, so the menu bar and status bar return with
    // the docks.
    QCOMPARE(window_->screenMode(), 0);
    QVERIFY(!window_->dockPanels().layersDock->isHidden());
    QVERIFY(!window_->menuBar()->isHidden());
    QVERIFY(!window_->statusBar()->isHidden());
    QCOMPARE(lastToast(*window_), QStringLiteral("Workspace: Blue"));
}

void TestMainWindowDocks::brushDocksFollowTheLassoPaintTool_data() {
    QTest::addColumn<ToolType>("tool");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("brushes");
    QTest::addColumn<QString>("settings");
    QTest::newRow("lasso paint") << ToolType::LassoPaint << 1 << "Lasso Presets"
                                 << "Lasso Paint Settings";
    QTest::newRow("brush") << ToolType::Brush << 0 << "Brushes"
                           << "Brush Settings";
    // A tool other than the brush itself, to show that leaving the lasso paint tool brings back
    // the brush pages whatever comes next.
    QTest::newRow("gradient") << ToolType::Gradient << 0 << "Brushes"
                              << "Brush Settings";
}

void TestMainWindowDocks::brushDocksFollowTheLassoPaintTool() {
    QFETCH(ToolType, tool);
    QFETCH(int, page);
    QFETCH(QString, brushes);
    QFETCH(QString, settings);
    const auto& p = window_->dockPanels();
    window_->addDocument(MainWindow::makeBlankDocument(64, 64), QString(), true);
    // Puts another tab in front, so that Brushes can only be raised again by the change of tool.
    p.stampsDock->raise();
    // From the other kind of tool, so that every row sees a switch.
    window_->canvasWidget()->setTool(tool == ToolType::LassoPaint ? ToolType::Brush : ToolType::LassoPaint);
    window_->canvasWidget()->setTool(tool);
    QCOMPARE(p.brushesStack->currentIndex(), page);
    QCOMPARE(p.brushSettingsStack->currentIndex(), page);
    QCOMPARE(p.brushesDock->windowTitle(), brushes);
    QCOMPARE(p.brushSettingsDock->windowTitle(), settings);
    // Only the lasso paint tool has to bring its dock to the front; for the other rows the raised
    // tab is left open. The group is found by Stamps because the title of the brushes dock has
    // changed.
    if (tool == ToolType::LassoPaint)
        QTRY_COMPARE(raisedTabWith(*window_, QStringLiteral("Stamps")), brushes);
    // The Window menu keeps its own text for the dock.
    QCOMPARE(p.brushesDock->toggleViewAction()->text(), QStringLiteral("&Brushes"));
}

// Makes the main() with a QApplication. The moc file is included below because the Q_OBJECT class
// is declared in a source file and not in a header.
QTEST_MAIN(TestMainWindowDocks)
#include "test_main_window_docks.moc"
