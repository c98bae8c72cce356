// The main window's life under Xvfb: the stored layout, closing and restart,
// the reactions to preferences, the status bar's read-outs and the window's own reactions to
// the canvas, the gallery and the application.
#include "canvas/canvas_widget.h"
#include "canvas/pane_renderer.h"
#include "document/document.h"
#include "document/document_stats.h"
#include "document/history/history_entry.h"
#include "document/tiles/tile_pager.h"
#include "main_window_test_util.h"
#include "platform/pen_interface_status.h"
#include "platform/scripted_pen_driver.h"
#include "settings/app_settings.h"
#include "settings/startup_facts.h"
#include "support/test_settings.h"
#include "ui/mainwindow/doc_tab_bar.h"
#include "ui/mainwindow/main_window.h"
#include "ui/overlays/overlay_toast.h"

#include <QCloseEvent>
#include <QLabel>
#include <QSettings>
#include <QStatusBar>
#include <QtTest>

#include <algorithm>

using namespace vesk;

namespace {

// A pane renderer that only records what the window pushes into it.
struct RecordingRenderer : PaneRenderer {
    // Static, because the canvas makes and holds the renderer through a factory and the tests
    // never get a pointer to it. The value outlives every instance and is not reset between tests,
    // so a test has to build a window or change the setting before it compares.
    static inline uint64_t lastBudget = 0;
    // Starts at -1, which the setter can't produce, so a comparison with 0 or 1 can't pass on the
    // initial value.
    static inline int batching = -1;
    void initialise() override {}
    void releaseGlResources() override {}
    // Stays false because initialise() does nothing. The settings are expected to arrive at a
    // renderer that has no GL resources.
    bool isInitialised() const override { return false; }
    void setFrameSettings(const FrameSettings&) override {}
    void setPaneViewport(int, int, bool, const QRect&) override {}
    void render(const CanvasDocument&, const QMatrix4x4&, int, int, const Rect&, CanvasShape, const Colour&,
                unsigned) override {}
    void setTileCacheBudget(uint64_t bytes) override { lastBudget = bytes; }
    void setDabBatching(bool on) override { batching = on ? 1 : 0; }
};

// The list is a function-local static because a Qt message handler is a plain function pointer and
// can't capture anything. Lines pile up over the whole run, so each user clears the list before
// installing captureDebug().
QStringList& capturedDebug() {
    static QStringList lines;
    return lines;
}

// Other message types are dropped while this handler is installed, as nothing is passed on to the
// previous one. Callers therefore put the previous handler back right after the calls they watch.
void captureDebug(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtDebugMsg || type == QtInfoMsg)
        capturedDebug() << text;
}

// An empty path stands for a painting that was never saved. The tests on restart and renaming
// depend on the exact bytes of the path, and no file is created for it.
std::shared_ptr<Document> smallDoc(const QByteArray& path = QByteArray()) {
    auto doc = MainWindow::makeBlankDocument(64, 64);
    doc->filePath = path;
    return doc;
}

// Opens the store anew on each call, so it reads what the window has written by then. A missing
// key also gives an empty array: an isEmpty() check can't tell "never stored" from "stored empty".
QByteArray storedValue(const char* key) {
    QSettings store(QStringLiteral("Quorrin Studios"), QStringLiteral("Vesk Paint"));
    return store.value(QLatin1String(key)).toByteArray();
}

// Overwrites one key behind the window's back. This has to happen before the window that should
// read it is built.
void storeValue(const char* key, const QByteArray& value) {
    QSettings store(QStringLiteral("Quorrin Studios"), QStringLiteral("Vesk Paint"));
    store.setValue(QLatin1String(key), value);
    store.sync();
}

// Runs the deferred start-up chain to its end.
void runStartupChain(MainWindow& window) {
    // A filled standard dock state is taken as the sign that the chain has ended. The waiting
    // macro runs the event loop, which the deferred steps need in order to run at all.
    QTRY_VERIFY(!window.standardDockState().isEmpty());
    // The docks settle into the left column's widths in the passes after the chain.
    QTest::qWait(100);
}

} // namespace

// Each test builds its own MainWindow as a local, so the window is gone before cleanup() drops the
// settings store. QtTest calls init() and cleanup() around every test function and around every
// data row, and runs the slots in the order of their declaration.
class TestMainWindowLifetime : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // QtTest pairs a slot with its table by the _data suffix, so the two names must be changed
    // together.
    void storedLayout_data();
    void storedLayout();
    void windowComesBackWholeOnScreen_data();
    void windowComesBackWholeOnScreen();
    void closeStoresLayoutByScreenMode_data();
    void closeStoresLayoutByScreenMode();
    void closeRunsItsStepsInOrder();
    void failedQueuedSaveStopsTheClose();
    void restartRemembersSavedPaths();
    void presetBrowserKeys_data();
    void presetBrowserKeys();

    void backupTimerFollowsTheFlags();
    void intervalChangeWhileStoppedOnlyLogs();
    void pagerAndRendererTakeTheStore();
    void scratchOffBringsEveryEntryBack();

    void statusBarOrder();
    void pointerReadOut();
    void pointerReadOutWhileStroking();
    void paintTimeText_data();
    void paintTimeText();
    void paintTimeLabelFollowsSettings();
    void canvasSizeText_data();
    void canvasSizeText();
    void paintClockCountsOnlyWhileAttended();
    void zoomReadOut();
    void tabletTexts_data();
    void tabletTexts();
    void pickingALayer();

    void galleryRenameKeepsLetterCase();
    void focusAwayCounts();
    void quantiseDuringRefreshLeavesDocument();
    void paneActivationSwitchesDocument();
    void tilingDim();
    void testToastKey();

private:
    // A member rather than a local, because it has to live from init() through the test body to
    // cleanup().
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

// Runs once for the whole run. The canvas's message boxes become no-ops, as a modal box would wait
// for an answer that no test gives.
void TestMainWindowLifetime::initTestCase() {
    CanvasWidget::setMessageBoxHook([](const QString&, const QString&) {});
}

// The two relaunch variables are globals which restartApplication() fills, so a value left by an
// earlier test would spoil the checks on them.
void TestMainWindowLifetime::init() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
    relaunchRequested = false;
    relaunchPaths.clear();
}

// Also runs when a test has returned early from a failed check, so what must not leak into the
// next test is undone here. The empty factory takes out the RecordingRenderer that
// pagerAndRendererTakeTheStore() installs.
void TestMainWindowLifetime::cleanup() {
    relaunchRequested = false;
    relaunchPaths.clear();
    CanvasWidget::setRendererFactory({});
    store_.reset();
}

// --- The stored layout

void TestMainWindowLifetime::storedLayout_data() {
    QTest::addColumn<bool>("withDockState");
    QTest::newRow("geometry and dock state") << true;
    QTest::newRow("geometry with an empty dock state") << false;
}

// A window closed at 1200 x 900 (room for the docks) stores its layout; the next window on the same store
// comes up at that size only when the dock state was stored as well.
void TestMainWindowLifetime::storedLayout() {
    QFETCH(bool, withDockState);
    {
        // The inner block destroys this window before the second one is built, so the two never
        // share the store while alive.
        MainWindow first;
        runStartupChain(first);
        // The start-up maximise comes back from the X server in its own time and can land
        // after showNormal(): the layout is saved once the window has stayed normal at the
        // new size through a quiet spell.
        bool settled = false;
        // Asks for the normal state and the size again on each pass, as a late maximise may have
        // undone them. Twenty passes of 100 ms give it about two seconds.
        for (int tries = 0; tries < 20 && !settled; ++tries) {
            first.showNormal();
            first.resize(1200, 900);
            QTest::qWait(100);
            // Both conditions are needed: the size alone could match while the window still
            // carries the maximised flag.
            settled = first.size() == QSize(1200, 900) && !(first.windowState() & Qt::WindowMaximized);
        }
        QVERIFY(settled);
        first.saveWindowLayout();
    }
    QVERIFY(!storedValue("ui/geometry").isEmpty());
    QVERIFY(!storedValue("ui/dockState").isEmpty());
    // The geometry stays in the store. Only the dock state is emptied, which is enough for
    // hasStoredLayout() to report no layout.
    if (!withDockState)
        storeValue("ui/dockState", QByteArray());
    QCOMPARE(MainWindow::hasStoredLayout(), withDockState);

    MainWindow second;
    runStartupChain(second);
    // Compares two booleans, so it checks both ways: with the dock state the size must be 1200 x
    // 900, and without it the size must be something else.
    QCOMPARE(second.size() == QSize(1200, 900), withDockState);
    // Without a window manager the X server keeps the start-up maximise in the window's state
    // property, and Qt can read it back after the stored geometry made the window normal: the
    // size shows what is on screen, the state flag only tells of a window left maximised.
    if (!withDockState)
        QVERIFY(second.windowState() & Qt::WindowMaximized);
}

void TestMainWindowLifetime::windowComesBackWholeOnScreen_data() {
    // A first window placed at `placed` (an empty rect: left as it opened) stores its layout
    // as a close does; otherwise `stored` is written as the normal place, with `maximised`.
    // `exact`: the normal place comes back as it was.
    QTest::addColumn<bool>("fromWindow");
    QTest::addColumn<QRect>("placed");
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<bool>("exact");
    // With no window to store from and an invalid `stored` rect, neither branch of the test writes
    // anything, so this is the very first start.
    QTest::newRow("nothing stored") << false << QRect() << QRect() << false << false;
    QTest::newRow("as it opened") << true << QRect() << QRect() << false << true;
    QTest::newRow("resized and moved") << true << QRect(150, 80, 1200, 900) << QRect() << false << true;
    QTest::newRow("at the top left") << true << QRect(0, 0, 1300, 950) << QRect() << false << true;
    // The right edge comes to 600 + 1300 = 1900 and the bottom to 120 + 950 = 1070. The display
    // the tests run on must be at least that large, with room for the frame, or the exact place
    // can't come back.
    QTest::newRow("near the bottom right") << true << QRect(600, 120, 1300, 950) << QRect() << false << true;
    QTest::newRow("maximised") << false << QRect() << QRect(100, 100, 1100, 900) << true << false;
    QTest::newRow("from a larger screen")
        << false << QRect() << QRect(200, 100, 3000, 2000) << false << false;
    QTest::newRow("off every screen") << false << QRect() << QRect(5000, 4000, 1200, 900) << false << false;
    // From y = -600 a height of 900 leaves only the lower 300 pixels on the screen, with the title
    // bar out of reach above the top edge.
    QTest::newRow("above the screen") << false << QRect() << QRect(100, -600, 1200, 900) << false << false;
}

// Whatever was stored, the whole window (title, menus, status bar) is on the screen after the
// start, and a normal place stored by a window comes back exactly, not moved or grown.
void TestMainWindowLifetime::windowComesBackWholeOnScreen() {
    QFETCH(bool, fromWindow);
    QFETCH(QRect, placed);
    QFETCH(QRect, stored);
    QFETCH(bool, maximised);
    QFETCH(bool, exact);
    QRect expected;
    // Two ways to fill the store: a real window that saves its own layout, or values written by
    // hand for places that a window on this screen could not take up itself.
    if (fromWindow) {
        MainWindow first;
        runStartupChain(first);
        if (placed.isValid()) {
            bool settled = false;
            for (int tries = 0; tries < 20 && !settled; ++tries) {
                first.showNormal();
                first.setGeometry(placed);
                QTest::qWait(100);
                // Compares the whole rect, position included, since the position is part of what
                // has to come back.
                settled = first.geometry() == placed;
            }
            QVERIFY(settled);
        }
        // Read back from the window rather than copied from `placed`, which is empty in the "as it
        // opened" row.
        expected = first.geometry();
        first.saveWindowLayout();
    } else if (stored.isValid()) {
        // Never shown. It only turns the rect into the byte format of saveGeometry(), so the
        // geometry entry is one that Qt can read.
        QMainWindow probe;
        probe.setGeometry(stored);
        storeValue("ui/geometry", probe.saveGeometry());
        // Not empty on purpose: an empty dock state counts as no stored layout, as storedLayout()
        // shows. Qt rejects these bytes, so only the geometry has an effect.
        storeValue("ui/dockState", QByteArray("no dock state Qt can apply"));
        QSettings store(QStringLiteral("Quorrin Studios"), QStringLiteral("Vesk Paint"));
        store.setValue(QStringLiteral("ui/normalGeometry"), stored);
        store.setValue(QStringLiteral("ui/maximised"), maximised);
        store.sync();
    }

    MainWindow second;
    runStartupChain(second);
    const QRect available = second.screen()->availableGeometry();
    // The frame includes the title bar and borders, which the window system may report after the
    // window is shown, hence the retrying check. On failure the message gives the last frame seen.
    QTRY_VERIFY2(available.contains(second.frameGeometry()),
                 qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                .arg(second.frameGeometry().x())
                                .arg(second.frameGeometry().y())
                                .arg(second.frameGeometry().width())
                                .arg(second.frameGeometry().height())));
    // Maps the lowest corner of the contents to the screen, so a status bar pushed below the
    // visible area is caught on its own.
    QVERIFY(available.contains(second.statusBar()->mapToGlobal(second.statusBar()->rect().bottomRight())));
    // geometry() leaves out the frame, so a window that drifted by the height of its title bar on
    // each start would fail here.
    if (exact)
        QTRY_COMPARE(second.geometry(), expected);
    if (maximised)
        QVERIFY(second.isMaximized());
}

void TestMainWindowLifetime::closeStoresLayoutByScreenMode_data() {
    // The two flags tell which of the values handed to setScreenModeLayout() must end up in the
    // store instead of the live ones: none in mode 0, the dock state in mode 1, both in mode 2.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("savedDock");
    QTest::addColumn<bool>("savedGeometry");
    QTest::newRow("normal") << 0 << false << false;
    QTest::newRow("mode 1") << 1 << true << false;
    QTest::newRow("mode 2") << 2 << true << true;
}

void TestMainWindowLifetime::closeStoresLayoutByScreenMode() {
    QFETCH(int, mode);
    QFETCH(bool, savedDock);
    QFETCH(bool, savedGeometry);
    MainWindow window;
    runStartupChain(window);
    // Readable text that can't equal a real saved state, so a match in the store proves which
    // source the close used.
    const QByteArray dockBefore = "dock state before mode 1";
    const QByteArray geometryBefore = "geometry before mode 1";
    window.setScreenModeLayout(mode, dockBefore, geometryBefore);
    // Taken before the close, while the window still has the geometry that the close is about to
    // store.
    const QByteArray geometryNow = window.saveGeometry();
    QVERIFY(window.close());
    // Taken after the close, as the close stored it: a last layout pass of the docks can land
    // between the two.
    const QByteArray dockNow = window.saveState(0);
    // The version number given to saveState() is part of its bytes, so the 0 used for dockNow has
    // to match the version the window stores with.
    QCOMPARE(storedValue("ui/dockState"), savedDock ? dockBefore : dockNow);
    QCOMPARE(storedValue("ui/geometry"), savedGeometry ? geometryBefore : geometryNow);
}

// Goes through a cancelled restart first and a completed close second on the same window. This
// shows that a cancel part of the way leaves no trace: no step run, no document removed, nothing
// stored.
void TestMainWindowLifetime::closeRunsItsStepsInOrder() {
    MainWindow window;
    QStringList steps;
    window.setCloseStepObserver([&steps](const QString& step) { steps << step; });
    // Used up from the front: the first question gets Nope, the second Cancel, so the third
    // document is never asked about.
    QList<MainWindow::UnsavedAnswer> answers{MainWindow::UnsavedAnswer::Nope,
                                             MainWindow::UnsavedAnswer::Cancel};
    QStringList asked;
    window.setUnsavedPrompt([&](const QString&, const QString& text) {
        asked << text;
        // Once the list has run out the answer is Cancel, so an unexpected extra question makes
        // the close fail instead of letting it through.
        return answers.isEmpty() ? MainWindow::UnsavedAnswer::Cancel : answers.takeFirst();
    });
    for (const char* name : {"one", "two", "three"}) {
        auto doc = smallDoc();
        doc->modified = true;
        window.addDocument(doc, QString::fromLatin1(name) + QStringLiteral(".wip"));
    }
    QVERIFY(!window.restartApplication());
    QCOMPARE(asked.size(), 2);
    // The questions start with the document added last, then go on to the one before it.
    QVERIFY(asked[0].contains(QStringLiteral("three.wip")));
    QVERIFY(asked[1].contains(QStringLiteral("two.wip")));
    // "three.wip" was already answered with Nope, yet it is still open, because documents are let
    // go only when every question has been passed.
    QCOMPARE(window.documents().count(), 3);
    QVERIFY(steps.isEmpty());
    QVERIFY(!relaunchRequested);
    QVERIFY(storedValue("ui/geometry").isEmpty());

    // The prompt holds `answers` by reference, so refilling the list is enough. Three answers are
    // needed, since the Nope given before the cancel doesn't count any more.
    answers = {MainWindow::UnsavedAnswer::Nope, MainWindow::UnsavedAnswer::Nope,
               MainWindow::UnsavedAnswer::Nope};
    QVERIFY(window.close());
    // The order matters: the queued saves come first because a failing one must still be able to
    // stop the close, which failedQueuedSaveStopsTheClose() checks.
    QCOMPARE(steps,
             (QStringList{"saves drained", "recovery copies discarded", "layout saved", "statistics saved"}));
    QVERIFY(!storedValue("ui/geometry").isEmpty());
    QVERIFY(QFile::exists(StatsStore::instance().filePath()));
}

// A queued save that fails while the close drains the queue leaves the window open, and
// nothing after the drain runs.
void TestMainWindowLifetime::failedQueuedSaveStopsTheClose() {
    MainWindow window;
    // Stands in for the window's message boxes and answers at once, so a report about the failed
    // save can't block the test.
    window.setMessageHook([](QMessageBox::Icon, const QString&, const QString&, QMessageBox::StandardButtons,
                             QMessageBox::StandardButton) { return QMessageBox::Ok; });
    QStringList steps;
    window.setCloseStepObserver([&steps](const QString& step) { steps << step; });
    auto doc = smallDoc();
    window.addDocument(doc, QStringLiteral("cat.wip"));
    // The folder doesn't exist, so the write has to fail. The first callable clears the modified
    // flag and the second sets it again when it is told of the failure.
    window.enqueueSave(
        doc, QStringLiteral("/nowhere/at/all/cat.wip"), [doc] { doc->modified = false; },
        [doc](bool ok) {
            if (!ok)
                doc->modified = true;
        });
    QVERIFY(!window.close());
    QVERIFY(steps.isEmpty());
    QCOMPARE(window.documents().count(), 1);
    QVERIFY(storedValue("ui/geometry").isEmpty());
}

// The document without a path is left out, and the other two keep the order in which they were
// added. The files don't exist: the list comes from the documents' filePath alone.
void TestMainWindowLifetime::restartRemembersSavedPaths() {
    MainWindow window;
    window.addDocument(smallDoc("/paintings/a.wip"), QString());
    window.addDocument(smallDoc(), QString());
    window.addDocument(smallDoc("/paintings/b.psd"), QString());
    QVERIFY(window.restartApplication());
    QVERIFY(relaunchRequested);
    QCOMPARE(relaunchPaths, (QStringList{"/paintings/a.wip", "/paintings/b.psd"}));
}

void TestMainWindowLifetime::presetBrowserKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("libraryKey");
    // Delete counts with or without Shift but not with Ctrl, while F2 counts only without a
    // modifier. Backspace is no substitute for Delete.
    QTest::newRow("Delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << true;
    QTest::newRow("Shift+Delete") << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << true;
    QTest::newRow("Ctrl+Delete") << int(Qt::Key_Delete) << int(Qt::ControlModifier) << false;
    QTest::newRow("F2") << int(Qt::Key_F2) << int(Qt::NoModifier) << true;
    QTest::newRow("Shift+F2") << int(Qt::Key_F2) << int(Qt::ShiftModifier) << false;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier) << false;
}

void TestMainWindowLifetime::presetBrowserKeys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, libraryKey);
    // The table holds the modifiers as a plain int, so they are turned back into flags here. The
    // function under test is static and needs no window.
    const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(MainWindow::isPresetBrowserKey(&event), libraryKey);
}

// --- Reactions to preferences

void TestMainWindowLifetime::backupTimerFollowsTheFlags() {
    // All three flags are set before the window is built, so the first check covers the start in
    // the constructor. The later ones cover the reaction to a change.
    AppSettings& s = AppSettings::instance();
    s.setAutoBackupEnabled(true);
    s.setUnsavedRecoveryEnabled(true);
    s.setSaveReminderEnabled(true);
    MainWindow window;
    QVERIFY(window.backupTimer()->isActive());
    s.setAutoBackupEnabled(false);
    // Any one of the three flags keeps the timer going. The checks follow the setters without
    // running the event loop, so the window has to react within the setter call.
    QVERIFY(window.backupTimer()->isActive());
    s.setUnsavedRecoveryEnabled(false);
    QVERIFY(window.backupTimer()->isActive());
    s.setSaveReminderEnabled(false);
    QVERIFY(!window.backupTimer()->isActive());
    // A single flag coming on must start a stopped timer again, not merely keep a running one
    // alive.
    s.setUnsavedRecoveryEnabled(true);
    QVERIFY(window.backupTimer()->isActive());
    s.setUnsavedRecoveryEnabled(false);

    // A window built with all three off never starts it.
    MainWindow quiet;
    QVERIFY(!quiet.backupTimer()->isActive());
    s.setAutoBackupEnabled(true);
    s.setUnsavedRecoveryEnabled(true);
    s.setSaveReminderEnabled(true);
}

void TestMainWindowLifetime::intervalChangeWhileStoppedOnlyLogs() {
    AppSettings& s = AppSettings::instance();
    // Set to 10 first, so that the later 7 is a real change and is announced as one.
    s.setBackupIntervalMinutes(10);
    s.setAutoBackupEnabled(false);
    s.setUnsavedRecoveryEnabled(false);
    s.setSaveReminderEnabled(false);
    MainWindow window;
    capturedDebug().clear();
    // The handler applies to the whole process, so it is in place only around the two setters.
    const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
    s.setBackupIntervalMinutes(7);
    // Flips whatever value is stored, so there is a change in either case. The expected text is
    // picked afterwards from the new value.
    s.setVsyncEnabled(!s.vsyncEnabled());
    qInstallMessageHandler(previous);
    // 7 minutes are 420000 ms. The new interval must be taken over although the timer is stopped,
    // and doing so must not start it.
    QCOMPARE(window.backupTimer()->interval(), 7 * 60000);
    QVERIFY(!window.backupTimer()->isActive());
    QVERIFY(capturedDebug().contains(QStringLiteral("[Settings] Backup interval changed to 7 min")));
    const QString vsync = s.vsyncEnabled()
                              ? QStringLiteral("[Settings] VSync enabled (restart for full effect)")
                              : QStringLiteral("[Settings] VSync disabled (restart for full effect)");
    QVERIFY(capturedDebug().contains(vsync));
    s.setAutoBackupEnabled(true);
    s.setUnsavedRecoveryEnabled(true);
    s.setSaveReminderEnabled(true);
    s.setBackupIntervalMinutes(10);
    s.setVsyncEnabled(true);
}

void TestMainWindowLifetime::pagerAndRendererTakeTheStore() {
    // Has to come before the window is built, because the canvas gets its renderer from the
    // factory.
    CanvasWidget::setRendererFactory([] { return std::make_unique<RecordingRenderer>(); });
    AppSettings& s = AppSettings::instance();
    // These values are in the store before the window exists, so the first group of checks covers
    // what start-up pushes. The second group covers later changes.
    s.setGpuTileCacheMB(300);
    s.setBrushDabBatching(false);
    s.setTileRamBudgetMB(512);
    s.setTileScratchEnabled(false);
    s.setTileScratchMaxGB(3);
    s.setTilePagingEnabled(true);
    MainWindow window;
    // Megabytes become bytes by a shift of 20, so 300 gives 314572800. The cast comes before the
    // shift to keep the arithmetic in 64 bits.
    QCOMPARE(RecordingRenderer::lastBudget, uint64_t(300) << 20);
    QCOMPARE(RecordingRenderer::batching, 0);
    QCOMPARE(TilePager::instance().budgetBytes(), uint64_t(512) << 20);
    QVERIFY(TilePager::instance().enabled());

    s.setGpuTileCacheMB(400);
    // Read straight after the setter, so the new budget must reach the renderer during the call
    // and not through a later event.
    QCOMPARE(RecordingRenderer::lastBudget, uint64_t(400) << 20);
    s.setBrushDabBatching(true);
    QCOMPARE(RecordingRenderer::batching, 1);
    s.setTileRamBudgetMB(1024);
    QCOMPARE(TilePager::instance().budgetBytes(), uint64_t(1024) << 20);
    s.setTilePagingEnabled(false);
    QVERIFY(!TilePager::instance().enabled());
    s.setTileScratchEnabled(true);
    s.setTileScratchMaxGB(32);
}

void TestMainWindowLifetime::scratchOffBringsEveryEntryBack() {
    // Declared before the window and the document, so it is destroyed after them and the folder
    // outlasts whatever they still have in it.
    QTemporaryDir scratch;
    AppSettings& s = AppSettings::instance();
    s.setHistoryScratchDirectory(scratch.path());
    s.setHistoryScratchEnabled(true);
    s.setUndoCompression(false);
    MainWindow window;
    auto doc = smallDoc();
    window.addDocument(doc, QString());
    // Over one place, so that every step but the first keeps pixels from before it.
    for (int i = 0; i < 4; ++i)
        test::paintStrokeStep(*doc, 10, 10, 20);
    { // one entry on the redo list
        // Moves the latest of the four steps to the redo list. That leaves three to undo and one
        // to redo, so both lists have an entry that must come back.
        int32_t target = 0;
        QCOMPARE(doc->history->undoTileStep(*doc->layers->activeLayer()->pixels, &target, nullptr),
                 HistoryStepResult::Applied);
    }
    // Plain pointers into entries that the history owns. They hold only as long as no step is
    // added, dropped or undone, and nothing below does that.
    std::vector<HistoryEntry*> entries;
    for (const auto* list : {&doc->history->undoList(), &doc->history->redoList()})
        for (const HistoryEntryPtr& e : *list)
            entries.push_back(e.get());
    QCOMPARE(entries.size(), size_t(4));
    int spilled = 0;
    // Counts the entries for which something was written out. With four entries the result must be
    // three.
    for (HistoryEntry* e : entries)
        spilled += doc->history->spillToScratch(e) > 0 ? 1 : 0;
    QCOMPARE(spilled, int(entries.size()) - 1); // the first step's tiles did not exist before it

    s.setHistoryScratchEnabled(false);
    QVERIFY(!doc->history->scratchEnabled());
    uint64_t resident = 0;
    // Each entry must have its tiles back in memory and undamaged, not just have lost its spilled
    // mark.
    for (HistoryEntry* e : entries) {
        QVERIFY(!e->spilled);
        QVERIFY(!e->damaged);
        QVERIFY(!e->tiles.empty());
        resident += e->residentBytes;
    }
    // The history keeps its own running total of memory. Comparing it with the sum over the
    // entries shows that bringing tiles back was added to the total exactly once.
    QCOMPARE(doc->history->bytesInMemory(), resident);
    s.setUndoCompression(true);
    s.setHistoryScratchDirectory(QString());
}

// --- The status bar

void TestMainWindowLifetime::statusBarOrder() {
    MainWindow window;
    // These are the placeholders before any painting is open, so they are read before
    // addDocument().
    QCOMPARE(window.fpsLabel()->text(), QStringLiteral("FPS: -"));
    QCOMPARE(window.zoomLabel()->text(), QStringLiteral("Zoom: -"));
    QCOMPARE(window.positionLabel()->text(), QStringLiteral("X: 0  Y: 0"));
    QCOMPARE(window.pressureLabel()->text(), QStringLiteral("Pressure: 0%"));
    // Wide enough to lay the labels out side by side. It also shows the window, which isVisible()
    // needs to be true for its children.
    window.showNormal();
    window.resize(1500, 700);
    window.addDocument(smallDoc(), QString());
    QTRY_VERIFY(window.paintTimeLabel()->isVisible());
    QVERIFY(!window.challengeLabel()->isVisible());
    // The expected order from left to right. The challenge label is missing from it because it
    // must be hidden here.
    QList<QLabel*> labels{window.positionLabel(), window.pressureLabel(),  window.fpsLabel(),
                          window.toolLabel(),     window.paintTimeLabel(), window.canvasSizeLabel(),
                          window.tabletLabel(),   window.zoomLabel(),      window.versionLabel()};
    QList<QLabel*> byPlace = labels;
    // Positions are mapped to the window so that labels with different parents can be compared.
    // The stable sort keeps labels at an equal x in the listed order.
    std::stable_sort(byPlace.begin(), byPlace.end(), [&](QLabel* a, QLabel* b) {
        return a->mapTo(&window, QPoint()).x() < b->mapTo(&window, QPoint()).x();
    });
    QCOMPARE(byPlace, labels);
    QCOMPARE(window.toolLabel()->text(), QStringLiteral("Tool: Brush"));
    // The read-out follows the canvas's own tool changes (its keys among them).
    window.canvasWidget()->setTool(ToolType::Move);
    QCOMPARE(window.toolLabel()->text(), QStringLiteral("Tool: Move"));
    window.canvasWidget()->setTool(ToolType::LassoPaint);
    QCOMPARE(window.toolLabel()->text(), QStringLiteral("Tool: Lasso Paint"));
    window.canvasWidget()->setTool(ToolType::Brush);
    QCOMPARE(window.versionLabel()->text(), QStringLiteral("v") + QCoreApplication::applicationVersion());
    QCOMPARE(window.canvasSizeLabel()->text(), QStringLiteral("64 x 64 px"));
    QVERIFY(window.paintTimeLabel()->toolTip().contains(QLatin1Char('\n')));
}

void TestMainWindowLifetime::pointerReadOut() {
    MainWindow window;
    // Sent as the canvas's signal to cover the connection. The second half of the test calls the
    // slot directly.
    emit window.canvasWidget()->cursorPositionChanged(-0.7f, 12.9f, 0.999f);
    // Values are cut towards zero: -0.7 gives 0 and 12.9 gives 12. Likewise a pressure of 0.999
    // shows 99%, where rounding would give 100%.
    QCOMPARE(window.positionLabel()->text(), QStringLiteral("X: 0  Y: 12"));
    QCOMPARE(window.pressureLabel()->text(), QStringLiteral("Pressure: 99%"));
    window.onCursorPosition(-1.5f, 3.0f, 0.5f);
    // -1.5 gives -1, which tells cutting towards zero from rounding down, as the latter would give
    // -2.
    QCOMPARE(window.positionLabel()->text(), QStringLiteral("X: -1  Y: 3"));
    QCOMPARE(window.pressureLabel()->text(), QStringLiteral("Pressure: 50%"));
}

// While a stroke paints, a sample rewrites the read-outs at most once a period (so Qt draws
// them in that sample's frame); a sample within the period leaves them to the timer, which
// brings the last values.
void TestMainWindowLifetime::pointerReadOutWhileStroking() {
    MainWindow window;
    window.resize(900, 700);
    window.addDocument(smallDoc(), QString());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    CanvasWidget* canvas = window.canvasWidget();
    canvas->setTool(ToolType::Brush);
    const QPoint at = canvas->canvasToView(QPointF(32, 32)).toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, at);
    QVERIFY(canvas->isStroking());
    // Lets the period that may have begun with the press run out, so the next sample is free to
    // write the labels at once.
    QTest::qWait(150);
    window.onCursorPosition(10.0f, 20.0f, 0.25f);
    QCOMPARE(window.positionLabel()->text(), QStringLiteral("X: 10  Y: 20"));
    QCOMPARE(window.pressureLabel()->text(), QStringLiteral("Pressure: 25%"));
    // Follows the previous sample immediately and so falls within its period: the label still
    // shows the old position, and the new one comes only with the timer.
    window.onCursorPosition(11.0f, 21.0f, 0.5f);
    QCOMPARE(window.positionLabel()->text(), QStringLiteral("X: 10  Y: 20"));
    QTRY_COMPARE_WITH_TIMEOUT(window.positionLabel()->text(), QStringLiteral("X: 11  Y: 21"), 1000);
    QCOMPARE(window.pressureLabel()->text(), QStringLiteral("Pressure: 50%"));
    // After the timer's own write another pause is needed before a sample writes directly again.
    QTest::qWait(150);
    window.onCursorPosition(12.0f, 22.0f, 0.75f);
    QCOMPARE(window.positionLabel()->text(), QStringLiteral("X: 12  Y: 22"));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, at);
    QVERIFY(!canvas->isStroking());
}

void TestMainWindowLifetime::paintTimeText_data() {
    QTest::addColumn<quint64>("ms");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("text");
    // 3 h 5 min 7 s is 11107 seconds, or 11107000 ms.
    const quint64 long_ = (3ull * 3600 + 5 * 60 + 7) * 1000;
    // Format 0 is the clock with seconds, format 1 the words with hours and minutes only, so the 7
    // seconds vanish in the next row.
    QTest::newRow("3:05:07 clock") << long_ << 0 << "Time: 3:05:07";
    QTest::newRow("3:05:07 words") << long_ << 1 << "Time: 3h 5m";
    QTest::newRow("59 s words") << quint64(59000) << 1 << "Time: 0m";
    // 59999 ms is one millisecond short of a minute and must not be rounded up to 0:01:00.
    QTest::newRow("59 s clock") << quint64(59999) << 0 << "Time: 0:00:59";
}

void TestMainWindowLifetime::paintTimeText() {
    QFETCH(quint64, ms);
    QFETCH(int, format);
    QFETCH(QString, text);
    QCOMPARE(MainWindow::paintTimeText(ms, format), text);
}

void TestMainWindowLifetime::paintTimeLabelFollowsSettings() {
    AppSettings& s = AppSettings::instance();
    s.setPaintTimerVisible(true);
    s.setPaintTimerFormat(0);
    MainWindow window;
    // The window is never shown here, so isVisible() would be false for every label. isHidden()
    // tells whether the label itself was hidden.
    QVERIFY(window.paintTimeLabel()->isHidden()); // no painting
    auto doc = smallDoc();
    // Filled in before the document is added, so the first text must come from the painting's
    // stored time and not from a tick.
    doc->stats.msOnScreen = (3ull * 3600 + 5 * 60 + 7) * 1000;
    window.addDocument(doc, QString());
    QVERIFY(!window.paintTimeLabel()->isHidden());
    QCOMPARE(window.paintTimeLabel()->text(), QStringLiteral("Time: 3:05:07"));
    s.setPaintTimerFormat(1);
    QCOMPARE(window.paintTimeLabel()->text(), QStringLiteral("Time: 3h 5m"));
    s.setPaintTimerVisible(false);
    QVERIFY(window.paintTimeLabel()->isHidden());
    s.setPaintTimerVisible(true);
    s.setPaintTimerFormat(0);
}

void TestMainWindowLifetime::canvasSizeText_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("round");
    QTest::addColumn<QString>("text");
    // Equal sides make a round canvas a circle with one measure, unequal sides an ellipse with
    // two. A rectangle gets no suffix.
    QTest::newRow("circle") << 800 << 800 << true << "800 x 800 pxCircle 800px";
    QTest::newRow("ellipse") << 1200 << 800 << true << "1200 x 800 pxEllipse 1200x800";
    QTest::newRow("rectangle") << 1200 << 800 << false << "1200 x 800 px";
}

void TestMainWindowLifetime::canvasSizeText() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, round);
    QFETCH(QString, text);
    // The suffix follows the letters px directly.
    QCOMPARE(MainWindow::canvasSizeText(width, height, round ? CanvasShape::Round : CanvasShape::Rectangle),
             text);
}

void TestMainWindowLifetime::paintClockCountsOnlyWhileAttended() {
    MainWindow window;
    auto doc = smallDoc();
    window.addDocument(doc, QString());
    doc->layers->addLayer("Layer 2");
    doc->layers->addLayer("Layer 3");
    QApplication::setActiveWindow(&window);
    QTRY_VERIFY(window.isActiveWindow());
    // The idle time in ms that the window is told. The lambda holds it by reference, so each
    // assignment below takes effect at the next tick.
    qint64 idle = 1000;
    window.setIdleClockForTests([&idle] { return idle; });
    // The lifetime figures are shared by the whole process and may already hold time from other
    // tests, so only differences are compared.
    const uint64_t lifetimeBefore = StatsStore::instance().aggregate.msOnScreen;

    window.onPaintClockTick();
    // A tick adds a flat 1000 ms to the painting and to the lifetime total, however much real time
    // has passed.
    QCOMPARE(doc->stats.msOnScreen, uint64_t(1000));
    QCOMPARE(StatsStore::instance().aggregate.msOnScreen, lifetimeBefore + 1000);
    QCOMPARE(doc->stats.maxLayers, uint64_t(3));
    QCOMPARE(doc->stats.pixelPeepMs, uint64_t(0)); // 64 px fitted: zoom at most 1 offscreen

    idle = 60000; // at the limit still counts
    window.onPaintClockTick();
    QCOMPARE(doc->stats.msOnScreen, uint64_t(2000));
    // One millisecond past the limit the tick must add nothing, to the painting or to the lifetime
    // total.
    idle = 60001;
    window.onPaintClockTick();
    QCOMPARE(doc->stats.msOnScreen, uint64_t(2000));
    QCOMPARE(StatsStore::instance().aggregate.msOnScreen, lifetimeBefore + 2000);

    idle = 0;
    // Sets the view to actual size and then to twice that, so the next tick must also count as
    // time spent zoomed in.
    window.canvasWidget()->zoomToActualSize();
    ViewState zoomed = window.canvasWidget()->viewState();
    zoomed.zoom = 2.0f;
    window.canvasWidget()->restoreViewState(zoomed);
    window.onPaintClockTick();
    QCOMPARE(doc->stats.pixelPeepMs, uint64_t(1000));
    QVERIFY(doc->stats.peakZoom >= 2.0);

    // A window behind another adds nothing.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QTRY_VERIFY(!window.isActiveWindow());
    window.onPaintClockTick();
    // The three seconds come from the ticks at idle 1000, at idle 60000 and at zoom 2. Idle is 0
    // by now, so only the lost activation can have kept the last tick out.
    QCOMPARE(doc->stats.msOnScreen, uint64_t(3000));
}

void TestMainWindowLifetime::zoomReadOut() {
    MainWindow window;
    auto doc = smallDoc();
    window.addDocument(doc, QString());
    ViewState view = window.canvasWidget()->viewState();
    view.zoom = 2.5f;
    window.canvasWidget()->restoreViewState(view);
    emit window.canvasWidget()->viewChanged();
    QCOMPARE(window.zoomLabel()->text(), QStringLiteral("Zoom: 250%"));
    QVERIFY(doc->stats.peakZoom >= 2.5);
    // The same zoom again leaves the label alone.
    window.zoomLabel()->setText(QStringLiteral("untouched"));
    // The label now reads "untouched" and still isn't rewritten, so the window must compare with
    // the zoom it last showed and not with the label's text.
    emit window.canvasWidget()->viewChanged();
    QCOMPARE(window.zoomLabel()->text(), QStringLiteral("untouched"));
}

void TestMainWindowLifetime::tabletTexts_data() {
    QTest::addColumn<int>("state"); // 0 no driver, 1 driver without context, 2 context open
    QTest::addColumn<QString>("apiInUse");
    QTest::addColumn<QString>("label");
    // The first two states differ in the full text but share one short label, because pen input
    // comes from the system in both.
    QTest::newRow("no driver") << 0 << "System pen input (no wintab driver)"
                               << "Tablet: System pen input";
    QTest::newRow("no context") << 1 << "System pen input (wintab present, no context)"
                                << "Tablet: System pen input";
    QTest::newRow("context") << 2 << "Wintab (direct)"
                             << "Tablet: Wintab (direct)";
}

void TestMainWindowLifetime::tabletTexts() {
    QFETCH(int, state);
    QFETCH(QString, apiInUse);
    QFETCH(QString, label);
    // The loader must be in place before the window is built, as the driver is looked up during
    // construction. A null pointer stands for a machine without the driver.
    if (state == 0)
        platform::setPenDriverLoaderForTests(
            [](const char*) { return std::unique_ptr<platform::PenDriver>(); });
    else
        platform::setPenDriverLoaderForTests([](const char*) {
            return std::unique_ptr<platform::PenDriver>(new platform::ScriptedPenDriver);
        });
    MainWindow window;
    // Put back at once so that later windows aren't affected. This window keeps the driver it has
    // already loaded.
    platform::setPenDriverLoaderForTests({});
    // Only this state opens a context. winId() makes sure there is a native window for it to
    // belong to.
    if (state == 2)
        QVERIFY(window.canvasWidget()->tabletManager().open(uintptr_t(window.winId())));
    capturedDebug().clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
    window.updateTabletStatus();
    qInstallMessageHandler(previous);
    QCOMPARE(tabletApiInUse(), apiInUse);
    QCOMPARE(window.tabletLabel()->text(), label);
    // The log line carries the full text, so the two states that look alike on the label can still
    // be told apart there.
    QVERIFY(capturedDebug().contains(QStringLiteral("Tablet: ") + apiInUse));
}

void TestMainWindowLifetime::pickingALayer() {
    MainWindow window;
    auto doc = smallDoc();
    window.addDocument(doc, QString());
    doc->layers->addLayer("Sky");
    doc->layers->setActiveIndex(1);
    // Removes anything left from adding the document, so an empty message below really means that
    // nothing was announced.
    window.statusBar()->clearMessage();
    emit window.canvasWidget()->selectLayerForMoveRequested(1); // already active
    QCOMPARE(window.statusBar()->currentMessage(), QString());
    // The stack has layers 0 and 1, so these are the nearest indices outside either end.
    for (int bad : {-1, 2})
        window.activateLayerFromCanvas(bad);
    QCOMPARE(doc->layers->activeIndex, 1);
    QCOMPARE(window.statusBar()->currentMessage(), QString());
    emit window.canvasWidget()->selectLayerForMoveRequested(0);
    QCOMPARE(doc->layers->activeIndex, 0);
    QCOMPARE(window.statusBar()->currentMessage(),
             QStringLiteral("Layer: ") + QString::fromUtf8(doc->layers->layerAt(0)->name.c_str()));
    // The status bar only: the toast stays quiet.
    QTRY_COMPARE_WITH_TIMEOUT(window.statusBar()->currentMessage(), QString(), 4000);

    // An index past the end keeps the active layer but still refreshes.
    window.onActiveLayerChanged(7);
    // Index 7 is far past the two layers, so the choice made before it must stand.
    QCOMPARE(doc->layers->activeIndex, 0);
}

// --- The window's own reactions

void TestMainWindowLifetime::galleryRenameKeepsLetterCase() {
    MainWindow window;
    // The same path is opened twice on purpose: every document with the renamed path must follow,
    // not just the first one found. The third path differs only in letter case and must be left
    // alone.
    auto first = smallDoc("/gallery/A.wip");
    auto second = smallDoc("/gallery/A.wip");
    auto other = smallDoc("/gallery/a.wip");
    window.addDocument(first, QStringLiteral("A.wip"));
    window.addDocument(second, QStringLiteral("A.wip"));
    window.addDocument(other, QStringLiteral("a.wip"));
    window.setSketchbookPageContext(
        other, SketchbookPageContext{"b", "Book", {"/gallery/A.wip", "/gallery/a.wip"}, 1});
    window.onGalleryFileRenamed(QStringLiteral("/gallery/A.wip"), QStringLiteral("/gallery/Cat.wip"));
    QCOMPARE(first->filePath, QByteArray("/gallery/Cat.wip"));
    QCOMPARE(second->filePath, QByteArray("/gallery/Cat.wip"));
    QCOMPARE(window.documents().titleFor(first.get()), QStringLiteral("Cat.wip"));
    QCOMPARE(window.tabBar()->tabText(1), QStringLiteral("Cat.wip"));
    QCOMPARE(other->filePath, QByteArray("/gallery/a.wip"));
    QCOMPARE(window.documents().titleFor(other.get()), QStringLiteral("a.wip"));
    // The page list belongs to a document that wasn't renamed, yet the entry for the renamed file
    // changes in it. Its neighbour in lower case stays.
    QCOMPARE(window.sketchbookPageContext(other.get())->pages,
             (QStringList{"/gallery/Cat.wip", "/gallery/a.wip"}));

    // An empty old path must rename nothing.
    window.onGalleryFileRenamed(QString(), QStringLiteral("/gallery/x.wip"));
    QCOMPARE(other->filePath, QByteArray("/gallery/a.wip"));
}

void TestMainWindowLifetime::focusAwayCounts() {
    MainWindow window;
    window.onApplicationStateChanged(Qt::ApplicationInactive); // no painting: nothing counts
    auto doc = smallDoc();
    window.addDocument(doc, QString());
    const uint64_t before = StatsStore::instance().aggregate.focusAways;
    // Of the three states only the change to inactive counts, so the total is 1. Counting the
    // hidden state as well would give 2 for one departure.
    window.onApplicationStateChanged(Qt::ApplicationInactive);
    window.onApplicationStateChanged(Qt::ApplicationActive);
    window.onApplicationStateChanged(Qt::ApplicationHidden);
    QCOMPARE(doc->stats.focusAways, uint64_t(1));
    QCOMPARE(StatsStore::instance().aggregate.focusAways, before + 1);
}

void TestMainWindowLifetime::quantiseDuringRefreshLeavesDocument() {
    MainWindow window;
    auto doc = smallDoc();
    window.addDocument(doc, QString());
    QuantiseSettings q;
    q.enabled = true;
    q.mode = 2;
    // The guard marks a change that comes from the window refreshing its own controls. The
    // settings then go to the application's store, but the painting is neither altered nor marked
    // modified.
    window.setSettingsSyncGuard(true);
    window.onQuantiseSettingsChanged(q);
    window.setSettingsSyncGuard(false);
    QVERIFY(!doc->modified);
    // The document keeps the record it was given when it became current.
    QCOMPARE(doc->quantise.mode, uint8_t(0));
    QVERIFY(!doc->quantise.enabled);
    QCOMPARE(AppSettings::instance().quantiseSettings().mode, uint8_t(2));

    // The same call without the guard counts as the user's choice, so the painting takes the
    // settings and becomes modified.
    window.onQuantiseSettingsChanged(q);
    QVERIFY(doc->modified);
    QVERIFY(doc->quantiseInitialised);
    QCOMPARE(doc->quantise.mode, uint8_t(2));
    AppSettings::instance().setQuantiseSettings(QuantiseSettings{});
}

void TestMainWindowLifetime::paneActivationSwitchesDocument() {
    MainWindow window;
    auto first = smallDoc("/a.wip");
    auto second = smallDoc("/b.wip");
    window.addDocument(first, QString());
    window.addDocument(second, QString());
    QCOMPARE(window.currentDocument(), second);
    // A document the window has never been given. Neither it nor a null pointer may change the
    // current document.
    Document stranger(8, 8, 256, 0, CanvasShape::Rectangle);
    window.onPaneDocumentActivated(&stranger);
    window.onPaneDocumentActivated(nullptr);
    QCOMPARE(window.currentDocument(), second);
    window.onPaneDocumentActivated(first.get());
    QCOMPARE(window.currentDocument(), first);
    QCOMPARE(window.tabBar()->currentIndex(), 0);
    QVERIFY(window.windowTitle().contains(QStringLiteral("a.wip")));
}

void TestMainWindowLifetime::tilingDim() {
    MainWindow window;
    // With no painting open the call has nothing to act on and must simply return.
    window.onTilingDimChanged(0.5f); // no painting
    auto doc = smallDoc();
    window.addDocument(doc, QString());
    doc->wrapRepeatDim = 0.25f;
    // Equal to the value already set, so the painting must not become modified. 0.25 is exact in
    // binary, which makes the comparison reliable.
    window.onTilingDimChanged(0.25f);
    QVERIFY(!doc->modified);
    window.onTilingDimChanged(3.0f);
    QVERIFY(doc->modified);
    // 3.0 is above the range and is cut to 1.0. The change from 0.25 to 1.0 still marks the
    // painting.
    QCOMPARE(doc->wrapRepeatDim, 1.0f);
}

void TestMainWindowLifetime::testToastKey() {
    MainWindow window;
    QAction* action = nullptr;
    for (QAction* a : window.actions())
        if (a->text() == QStringLiteral("Test Toast"))
            action = a;
    QVERIFY(action);
    QCOMPARE(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+T")));
    // With this context the shortcut works whichever of the application's windows is active,
    // floating docks included.
    QCOMPARE(action->shortcutContext(), Qt::ApplicationShortcut);
    action->trigger();
    QCOMPARE(window.toast()->entries().size(), 1);
    QCOMPARE(window.toast()->entries()[0].text, QStringLiteral("This is a test toast"));
}

// Makes the application object and runs the slots. The .moc include below it is needed because the
// Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestMainWindowLifetime)
#include "test_main_window_lifetime_gl.moc"
