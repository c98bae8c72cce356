// The stored-selections dock carried out in the real main window under Xvfb: with quick mask
// on the quick mask is stored even over a selection, an empty one adds nothing; rename and
// delete keep to valid rows and names; only a load is an undo step, a Free Transform open at a
// load is committed first and a stroke in flight refuses the load. A selection stored from the
// dock comes back on a double click after Deselect (screenshots in the artefact folder).
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/history/history_entry.h"
#include "document/layers/layer_stack.h"
#include "document/selection/selection_store.h"
#include "main_window_test_util.h"
#include "support/gl_test_context.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/mainwindow/main_window.h"
#include "ui/panels/selection_store_panel.h"

#include <QDir>
#include <QDockWidget>
#include <QListWidget>
#include <QScreen>
#include <QStatusBar>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// Drives a whole MainWindow through its own calls and the dock's widgets, then reads the outcome
// from the document's store, its history, its live selection and the dock's list. Each test builds
// its own Fixture, so no stored entry, undo count or modified flag carries over to the next.
// Selections are written straight into the document by selectRect, while storing, renaming,
// deleting and loading go through the window or the panel. Most checks compare a value taken just
// before a call with the same value after it, so the order of the lines inside a test matters.
constexpr int kW = 160;
constexpr int kH = 100;

// The member order matters: settings is built before the window and, as members are destroyed in
// reverse, is still there while the window is torn down.
struct Fixture {
    std::unique_ptr<test::ScopedSettingsStore> settings = std::make_unique<test::ScopedSettingsStore>();
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
    std::shared_ptr<Document> doc = MainWindow::makeBlankDocument(kW, kH);
    bool exposed = false;

    Fixture() {
        // Any question about unsaved work gets an answer from this lambda, so a test that leaves
        // the document modified does not wait on a prompt.
        window->setUnsavedPrompt(
            [](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
        window->resize(1280, 860);
        window->addDocument(doc, QStringLiteral("stored"), true);
        window->show();
        // The result is kept for the test to check: by default a QVERIFY here would leave the
        // constructor alone and the test body would carry on.
        exposed = QTest::qWaitForWindowExposed(window.get());
        // Cleared last, after the document is added and the window shown, so that a flag found set
        // later comes from the test's own steps.
        doc->modified = false;
    }
    SelectionStorePanel* panel() const { return window->dockPanels().selectionStorePanel; }
    SelectionStore& store() const { return doc->namedSelections; }
    // Clears first, so a second call replaces the rectangle instead of adding to it. It goes
    // around the window and adds no undo step, which onlyALoadIsAnUndoStep relies on when it calls
    // this between two readings of the undo count.
    void selectRect(int x, int y, int w, int h) const {
        doc->selection->clear();
        doc->selection->fillRect(x, y, w, h, 255);
        doc->selection->markChanged();
    }
    // Every stored byte of entry `index` (at the canvas size) that is set, as a rectangle.
    QRect storedBounds(int index) const {
        const std::vector<uint8_t> bytes =
            SelectionStore::maskBytes(store().entries()[size_t(index)], kW, kH);
        // Starts null, and uniting a null rectangle with a pixel gives that pixel, so a mask with
        // no byte above 127 returns a null QRect. The result is a bounding box: it does not show
        // holes or gaps inside the area.
        QRect r;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (bytes[size_t(y) * kW + size_t(x)] > 127)
                    r |= QRect(x, y, 1, 1);
        return r;
    }
    QStringList listedNames() const {
        QStringList names;
        auto* list = panel()->findChild<QListWidget*>();
        // The list pointer is part of the loop condition, so a panel without a list widget gives
        // an empty result rather than a crash.
        for (int i = 0; list && i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }
};

// Builds a full canvas mask, row by row. There is no clipping, so the caller keeps x + w within
// 160 and y + h within 100. rectMask(100, 40, 30, 20) sets columns 100 to 129 of rows 40 to 59,
// starting at byte 40 * 160 + 100 = 6500.
std::vector<uint8_t> rectMask(int x, int y, int w, int h) {
    std::vector<uint8_t> bytes(size_t(kW) * kH, 0);
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx)
            bytes[size_t(yy) * kW + size_t(xx)] = 255;
    return bytes;
}

} // namespace

// Qt Test runs the private slots as test cases; a slot whose name ends in _data fills the table
// for the slot of the same name, which then runs once for each row.
class TestMainWindowStoredSelectionsGl : public QObject {
    Q_OBJECT

private slots:
    void quickMaskTakesThePlaceOfTheSelection();
    void renameAndDeleteKeepToValidRows_data();
    void renameAndDeleteKeepToValidRows();
    void deletingTheFirstMovesTheRestUp();
    void onlyALoadIsAnUndoStep();
    void loadCommitsAnOpenFreeTransform();
    void loadRefusedDuringAStroke();
    void storedFromTheDockComesBackOnDoubleClick();
};

void TestMainWindowStoredSelectionsGl::quickMaskTakesThePlaceOfTheSelection() {
    Fixture f;
    QVERIFY(f.exposed);
    CanvasWidget* canvas = f.window->canvasWidget();
    f.selectRect(10, 10, 20, 20);
    canvas->toggleQuickMask();
    QVERIFY(canvas->isQuickMaskActive());
    // An empty quick mask: nothing stored, the painting unchanged.
    f.doc->setQuickMaskCoverage(std::vector<uint8_t>(size_t(kW) * kH, 0));
    // Reset after the set-up calls, so the check below answers for storeSelection alone.
    f.doc->modified = false;
    f.window->storeSelection(QStringLiteral("empty"));
    QCOMPARE(int(f.store().size()), 0);
    QVERIFY(!f.doc->modified);

    f.doc->setQuickMaskCoverage(rectMask(100, 40, 30, 20));
    // An ordinary selection elsewhere as well: the quick mask still wins.
    f.selectRect(10, 10, 20, 20);
    QVERIFY(f.doc->hasSelection());
    f.window->storeSelection(QStringLiteral("mask"));
    QCOMPARE(int(f.store().size()), 1);
    // The mask and the selection do not overlap, so the bounds tell which was stored: x = 100 is
    // the mask, x = 10 would be the selection.
    QCOMPARE(f.storedBounds(0), QRect(100, 40, 30, 20));
    QVERIFY(f.doc->modified);
    QCOMPARE(f.listedNames().size(), 1);

    // Update takes the quick mask too.
    f.doc->setQuickMaskCoverage(rectMask(0, 0, 8, 8));
    f.window->updateStoredSelection(0);
    QCOMPARE(f.storedBounds(0), QRect(0, 0, 8, 8));
    // An update replaces the bytes of the entry and leaves its name as it was.
    QCOMPARE(QString::fromUtf8(f.store().entries()[0].name), QStringLiteral("mask"));
}

void TestMainWindowStoredSelectionsGl::renameAndDeleteKeepToValidRows_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("changes");
    // The test stores two entries, A at 0 and B at 1, so 1 is the last valid row and 2 the first
    // invalid one.
    QTest::newRow("valid") << 1 << "Renamed" << true;
    QTest::newRow("empty name") << 1 << "" << false;
    QTest::newRow("index -1") << -1 << "Renamed" << false;
    QTest::newRow("one past the end") << 2 << "Renamed" << false;
}

void TestMainWindowStoredSelectionsGl::renameAndDeleteKeepToValidRows() {
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(bool, changes);
    Fixture f;
    QVERIFY(f.exposed);
    f.selectRect(0, 0, 10, 10);
    f.window->storeSelection(QStringLiteral("A"));
    f.window->storeSelection(QStringLiteral("B"));
    f.doc->modified = false;
    // The revision is taken after both stores. A refused rename has to leave it alone, which also
    // catches a call that writes the old name back and still counts as a change.
    const uint64_t revision = f.store().revision();
    f.window->renameStoredSelection(index, name);
    QCOMPARE(f.store().revision() != revision, changes);
    QCOMPARE(f.doc->modified, changes);
    QCOMPARE(QString::fromUtf8(f.store().entries()[1].name), changes ? name : QStringLiteral("B"));
    QCOMPARE(f.listedNames().contains(QStringLiteral("Renamed")), changes);
    // Rows with index 1 stop here, because deleting row 1 would be valid and would remove B.
    if (index != 1) {
        // Deleting is held to the same rows.
        f.window->deleteStoredSelection(index);
        QCOMPARE(int(f.store().size()), 2);
        QVERIFY(!f.doc->modified);
    }
}

void TestMainWindowStoredSelectionsGl::deletingTheFirstMovesTheRestUp() {
    Fixture f;
    QVERIFY(f.exposed);
    const QStringList names{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")};
    for (int i = 0; i < 3; ++i) {
        // The rectangles start at x = 0, 20 and 40, so each entry can be recognised by its area as
        // well as by its name.
        f.selectRect(i * 20, 0, 10, 10);
        f.window->storeSelection(names[i]);
    }
    f.window->deleteStoredSelection(0);
    QCOMPARE(int(f.store().size()), 2);
    QCOMPARE(QString::fromUtf8(f.store().entries()[0].name), names[1]);
    QCOMPARE(QString::fromUtf8(f.store().entries()[1].name), names[2]);
    // x = 20 belongs to "Two": the bytes have moved up together with the name.
    QCOMPARE(f.storedBounds(0), QRect(20, 0, 10, 10));
    QCOMPARE(f.listedNames().size(), 2);
    QVERIFY(f.doc->modified);
}

void TestMainWindowStoredSelectionsGl::onlyALoadIsAnUndoStep() {
    Fixture f;
    QVERIFY(f.exposed);
    f.selectRect(5, 5, 40, 30);
    // Read after the first selectRect, so that the five store, update, rename and delete calls
    // below are held against one number.
    const int steps = f.doc->history->undoCount();
    f.window->storeSelection(QStringLiteral("S"));
    f.selectRect(60, 5, 10, 10);
    f.window->updateStoredSelection(0);
    f.window->renameStoredSelection(0, QStringLiteral("T"));
    f.window->storeSelection(QStringLiteral("U"));
    // Removes "U" again, leaving "T" with the updated area at x = 60 as entry 0 for the load.
    f.window->deleteStoredSelection(1);
    QCOMPARE(f.doc->history->undoCount(), steps);

    f.window->onDeselect();
    // Read anew after Deselect, so whatever that adds to the history is not counted as part of the
    // load.
    const int beforeLoad = f.doc->history->undoCount();
    f.window->loadStoredSelection(0, SelectionMode::Replace);
    QCOMPARE(f.doc->history->undoCount(), beforeLoad + 1);
    QCOMPARE(QString::fromStdString(f.doc->history->undoTop()->label), QStringLiteral("Load Selection"));
    // 60 is the left edge given by the update; 5 would mean that the area first stored had come
    // back.
    QCOMPARE(f.doc->selection->bounds().x, 60);
    f.window->onUndo();
    QVERIFY(!f.doc->hasSelection());
}

void TestMainWindowStoredSelectionsGl::loadCommitsAnOpenFreeTransform() {
    Fixture f;
    QVERIFY(f.exposed);
    CanvasWidget* canvas = f.window->canvasWidget();
    if (!canvas->context() || canvas->format().majorVersion() < 4)
        VESK_NO_GL45(QStringLiteral("No OpenGL 4.5 context on this display"));
    // OpenGL set-up may finish some time after the window is exposed, so this polls with events
    // running before the canvas is asked to transform.
    QTRY_VERIFY(canvas->isGlInitialised());
    test::paintStrokeStep(*f.doc);
    f.selectRect(0, 0, 10, 10);
    f.window->storeSelection(QStringLiteral("S"));
    // Deselecting before the transform opens means that the selection found at the end must come
    // from the load.
    f.window->onDeselect();
    canvas->beginFreeTransform();
    QVERIFY(canvas->transformState().isOpen());
    // Read with the transform already open, so the difference of 2 below holds its commit and the
    // load, and not the stroke painted earlier.
    const int steps = f.doc->history->undoCount();
    f.window->loadStoredSelection(0, SelectionMode::Replace);
    QVERIFY(!canvas->transformState().isOpen());
    // The transform's own step lands first, then the load.
    QCOMPARE(f.doc->history->undoCount(), steps + 2);
    QCOMPARE(QString::fromStdString(f.doc->history->undoTop()->label), QStringLiteral("Load Selection"));
    QVERIFY(f.doc->hasSelection());
}

void TestMainWindowStoredSelectionsGl::loadRefusedDuringAStroke() {
    Fixture f;
    QVERIFY(f.exposed);
    f.selectRect(0, 0, 10, 10);
    f.window->storeSelection(QStringLiteral("S"));
    f.window->onDeselect();
    // The probe's answer takes the place of a real stroke: the window is told that an interaction
    // is running, and no mouse event is needed.
    f.window->setInteractionProbe([] { return true; });
    const int steps = f.doc->history->undoCount();
    f.window->loadStoredSelection(0, SelectionMode::Replace);
    // The second way to load is tried with another mode as well; neither call may add a step or
    // leave a selection.
    f.window->loadStoredSelectionAsSelection(0, SelectionMode::Add);
    QCOMPARE(f.doc->history->undoCount(), steps);
    QVERIFY(!f.doc->hasSelection());
    QCOMPARE(f.window->statusBar()->currentMessage(),
             QStringLiteral("Can't load a selection - finish the stroke first."));
}

void TestMainWindowStoredSelectionsGl::storedFromTheDockComesBackOnDoubleClick() {
    Fixture f;
    QVERIFY(f.exposed);
    QDockWidget* dock = f.window->dockPanels().selectionStorageDock;
    dock->show();
    // The list has to be in view, since the double click below is aimed at an item's place on
    // screen.
    dock->raise();
    f.selectRect(30, 20, 80, 50);
    // selectRect bypasses the window, so the panel is refreshed by hand and then polled until it
    // knows of the selection.
    f.window->refreshLayerUi();
    QTRY_VERIFY(f.panel()->hasSelection());
    f.panel()->onStore();
    QCOMPARE(int(f.store().size()), 1);
    auto* list = f.panel()->findChild<QListWidget*>();
    QVERIFY(list);
    QCOMPARE(list->count(), 1);
    QVERIFY(!list->item(0)->icon().isNull());
    f.window->onDeselect();
    QVERIFY(!f.doc->hasSelection());
    QTest::qWait(100);
    f.window->screen()
        ->grabWindow(f.window->winId())
        .save(QDir(test::artifactDir()).filePath("stored_selection_listed.png"));
    // visualItemRect is in viewport coordinates, which is why the mouse events go to the viewport
    // and not to the list itself.
    const QRect item = list->visualItemRect(list->item(0));
    // A double click as the mouse makes it: press and release, then the second press.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
    QTRY_VERIFY(f.doc->hasSelection());
    QCOMPARE(f.doc->selection->bounds().x, 30);
    QTest::qWait(300);
    f.window->screen()
        ->grabWindow(f.window->winId())
        .save(QDir(test::artifactDir()).filePath("stored_selection_loaded.png"));
}

// The class with Q_OBJECT is defined in this .cpp, so the moc output is included at the end, where
// the class is already known.
QTEST_MAIN(TestMainWindowStoredSelectionsGl)
#include "test_main_window_stored_selections_gl.moc"
