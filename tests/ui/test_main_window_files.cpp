// Opening, saving and reverting from the main window, on real files in a temporary folder.
// The message boxes and file dialogs are answered through the window's hooks.
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/layers/layer_stack.h"
#include "filters/filter.h"
#include "filters/layer_filter_stacks.h"
#include "io/document_io.h"
#include "main_window_test_util.h"
#include "settings/app_settings.h"
#include "settings/startup_facts.h"
#include "support/test_settings.h"
#include "ui/gallery/start_screen.h"
#include "ui/mainwindow/doc_tab_bar.h"
#include "ui/mainwindow/main_window.h"
#include "ui/panels/layer_panel.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace vesk;

namespace {

// Drives a real main window through saves, opens, reverts and closes, then checks the result where
// a user would meet it: the file on disk, the document, the tab and title, and the boxes shown. A
// test builds a Harness, queues its answers, triggers a menu action or window call and reads back
// what was recorded. Saves to .wip are written by a queue on another thread, so a test drains it
// with waitForAllSaveJobs before it looks at the outcome, unless a close is expected to do that.
// Settings, lifetime statistics and the relaunch request belong to the whole process, so tests
// reset them or compare differences.
struct Box {
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

// A main window whose dialogs are scripted: every box is recorded and answered with
// `answer`, every file dialog is recorded and answered with the next entry of `files`.
struct Harness {
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
    // Kept in the order shown. A test with several phases clears the list between them where it
    // wants to judge the later boxes alone.
    QList<Box> boxes;
    // One answer serves every box, whatever buttons it offers. Yes is the default, so the revert
    // tests that set nothing agree to lose their changes.
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    // Taken from the front, one per dialog. Once the list is empty a dialog gets an empty string,
    // which the window treats as cancelled, so a test that queues nothing also tests the cancel
    // path.
    QStringList files;
    // Where each dialog was asked to start, cancelled ones included, so its size is also the
    // number of dialogs shown.
    QStringList dialogStarts;

    // Both hooks capture this, so a Harness has to stay where it was built. The question about
    // unsaved changes has a hook of its own, setUnsavedPrompt, which is not scripted here; tests
    // that close a modified painting set it themselves.
    Harness() {
        window->setMessageHook([this](QMessageBox::Icon icon, const QString& title, const QString& text,
                                      QMessageBox::StandardButtons, QMessageBox::StandardButton) {
            boxes.append(Box{icon, title, text});
            return answer;
        });
        window->setFileDialogHook(
            [this](MainWindow::FileDialog, const QString&, const QString& start, const QString&) {
                dialogStarts << start;
                return files.isEmpty() ? QString() : files.takeFirst();
            });
    }
    // Adds a 300 by 200 painting with one stroke step and makes it the current tab. Later checks
    // rely on the stroke covering pixel (20, 20) and leaving (110, 110) clear. The path is only
    // noted on the document and no file is made: with a path, Save writes there without a dialog,
    // and with an empty one it has to ask.
    std::shared_ptr<Document> addPainted(const QByteArray& path = QByteArray()) {
        auto doc = MainWindow::makeBlankDocument(300, 200);
        doc->filePath = path;
        test::paintStrokeStep(*doc, 10, 10, 30);
        window->addDocument(doc, QString(), true);
        return doc;
    }
    QStringList boxTitles() const {
        QStringList out;
        for (const Box& b : boxes)
            out << b.title;
        return out;
    }
};

// A file that is missing and one that is empty both give an empty array, so a caller that compares
// contents first checks that the earlier read was not empty.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads the stored value itself, not lastDirectory(), which falls back to other folders. An empty
// result therefore means that nothing has been remembered.
QString lastDirSetting() {
    return AppSettings::instance().settings.value(QStringLiteral("ui/lastDir")).toString();
}

const QString kOpenFailed =
    QStringLiteral("Could not open the file. It may be corrupted or in an unsupported format.");

} // namespace

// A test with a _data partner runs once per row, and init and cleanup run around every row, so a
// folder remembered in one row cannot change where the next row's dialogs start.
class TestMainWindowFiles : public QObject {
    Q_OBJECT

private slots:
    // By default Qt quits the application when the last visible window closes. Several tests close
    // theirs, and that quit could end an event loop that a later test runs.
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }
    void init() {
        store_ = std::make_unique<test::ScopedSettingsStore>();
        // The window reads the process-wide settings object, which outlives each store.
        AppSettings::instance().settings.clear();
    }
    // Qt Test calls this after a failed or skipped row too, so the store goes even when a check
    // returned early from the test.
    void cleanup() { store_.reset(); }

    void saveThenOpenGivesEqualPixels();
    void saveAsEnding_data();
    void saveAsEnding();
    void editDuringSaveKeepsUnsavedMark();
    void failedSaveKeepsDocumentAndFile_data();
    void failedSaveKeepsDocumentAndFile();
    void saveAsRemembersFolderOnlyWhenWritten_data();
    void saveAsRemembersFolderOnlyWhenWritten();
    void savingToPsdPathIsRefused();
    void revert_data();
    void revert();
    void failedRevertKeepsLayersAndFilters();
    void revertReplacesFilterStacks();
    void closingForgetsFilterStacks();
    void openedImageIsUnsavedWithoutTilesWhereClear();
    void openFailures_data();
    void openFailures();
    void openDialogFolders();
    void withoutAPicturesFolderDialogsStartAtHome_data();
    void withoutAPicturesFolderDialogsStartAtHome();
    void defaultSavePath_data();
    void defaultSavePath();
    void exportHeatmap();
    void closingWithYesSaves();
    void windowCloseAsksLastToFirst_data();
    void windowCloseAsksLastToFirst();
    void exitClosesTheWindow();
    void restartRelaunchesSavedDocuments_data();
    void restartRelaunchesSavedDocuments();
    void failedSaveStopsEveryClose_data();
    void failedSaveStopsEveryClose();
    void backgroundSaveOfAnotherDocumentKeepsItsFilters();
    void droppedFiles();
    void everyRoadShowsTheOpenTab_data();
    void everyRoadShowsTheOpenTab();
    void reopenedPaintingNumbersNewLayersOn_data();
    void reopenedPaintingNumbersNewLayersOn();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

// A round trip through two windows: the first saves a painting that has no path yet, the second
// reads the file, and the two documents are compared by pixels, view slot and save count.
void TestMainWindowFiles::saveThenOpenGivesEqualPixels() {
    QTemporaryDir dir;
    Harness h;
    auto doc = h.addPainted();
    // The four numbers all differ, so a field that is lost or swapped on its way through the file
    // shows up when slot 2 is compared.
    ViewBookmark slot{0.25f, 0.75f, 2.0f, 30.0f, true, true};
    h.window->canvasWidget()->setViewSlot(2, slot);

    // A never-saved painting: Save asks where, like Save As.
    const uint64_t lifetimeSaves = StatsStore::instance().aggregate.saves;
    // Removed first, so that its presence later proves this save wrote it. The count is compared
    // as a difference for a similar reason: the store is one object for the process, and earlier
    // tests may have added to it.
    QFile::remove(StatsStore::instance().filePath());
    h.files << dir.filePath(QStringLiteral("picture"));
    h.window->menuActions().save->trigger();
    // The title, the path, the save counts and the remembered folder are checked only after this,
    // because they depend on the write having finished and been reported.
    h.window->waitForAllSaveJobs();
    // The lifetime store counted the save and wrote its file.
    QCOMPARE(StatsStore::instance().aggregate.saves, lifetimeSaves + 1);
    QVERIFY(QFile::exists(StatsStore::instance().filePath()));
    const QString path = dir.filePath(QStringLiteral("picture.wip"));
    QVERIFY(h.boxes.isEmpty());
    QCOMPARE(QString::fromUtf8(doc->filePath), path);
    QVERIFY(!doc->modified);
    QCOMPARE(h.window->windowTitle(), QStringLiteral("Vesk Paint - picture.wip"));
    QCOMPARE(lastDirSetting(), dir.path());
    QCOMPARE(doc->stats.saves, uint64_t(1));
    QVERIFY(h.window->backupPending());

    // Read back by a window of its own: in this one the open file would only show its tab.
    Harness reader;
    QVERIFY(reader.window->openFile(path));
    QCOMPARE(reader.window->documents().count(), 1);
    const std::shared_ptr<Document> opened = reader.window->currentDocument();
    QVERIFY(opened != doc);
    QVERIFY(!opened->modified);
    QCOMPARE(opened->width(), 300);
    // Every seventh pixel each way gives 29 rows of 43 samples, 1247 comparisons spread over the
    // whole canvas, without the cost of all 60000 pixels.
    for (int y = 0; y < 200; y += 7)
        for (int x = 0; x < 300; x += 7)
            QCOMPARE(test::alphaAt(*opened, x, y), test::alphaAt(*doc, x, y));
    // The loop compares alpha alone and would pass with the colours lost, so one pixel inside the
    // stroke is checked for full red as well.
    QCOMPARE(opened->layers->activeLayer()->pixels->pixelAt(20, 20).r, 1.0f);
    QCOMPARE(opened->viewBookmarks[2], slot);
    QCOMPARE(opened->stats.saves, uint64_t(1));
    // Making the opened painting current handed its view slots to the canvas.
    QCOMPARE(h.window->canvasWidget()->viewSlot(2), slot);
}

void TestMainWindowFiles::saveAsEnding_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("no ending") << "picture"
                               << "picture.wip";
    // The ending is matched without regard to case: this name must not become picture.WIP.wip. Any
    // other ending counts as part of the name and gets .wip after it, as the last row shows.
    QTest::newRow("upper-case ending kept") << "picture.WIP"
                                            << "picture.WIP";
    QTest::newRow("other ending") << "picture.png"
                                  << "picture.png.wip";
}

void TestMainWindowFiles::saveAsEnding() {
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QTemporaryDir dir;
    Harness h;
    auto doc = h.addPainted();
    h.files << dir.filePath(typed);
    h.window->menuActions().saveAs->trigger();
    h.window->waitForAllSaveJobs();
    // The whole folder listing is compared, so a second file under the typed name or a leftover
    // from the writing would fail here too.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
    QCOMPARE(QString::fromUtf8(doc->filePath), dir.filePath(written));
    QCOMPARE(h.window->documents().titleFor(doc.get()), written);
}

// Checks that the report of a finished write does not clear the mark of an edit made after the
// snapshot. The save has to be held open while the edit happens, which the replaced writer does.
void TestMainWindowFiles::editDuringSaveKeepsUnsavedMark() {
    QTemporaryDir dir;
    Harness h;
    const QString path = dir.filePath(QStringLiteral("slow.wip"));
    auto doc = h.addPainted(path.toUtf8());
    std::atomic<bool> release{false};
    // Holds the save thread until release is set, then writes the segments as usual. This fixes
    // the order as snapshot, edit, write; a writer that ran freely could finish before the edit
    // was made. The flag is atomic because one thread sets it while another polls it.
    h.window->saveQueue().setWriter([&release](WipSnapshot& snapshot) {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return DocumentIO::writeSegments(snapshot);
    });
    h.window->onSave();
    QVERIFY(h.window->saveQueue().isRunning());
    QVERIFY(!doc->modified); // saved as of the snapshot
    QVERIFY(!h.window->windowTitle().endsWith(QLatin1String(" *")));

    // An edit while the thread writes: the painting is unsaved again.
    test::paintStrokeStep(*doc, 100, 100, 20);
    // The stroke helper is given only the document, so the title is brought up to date by hand.
    h.window->updateWindowTitle();
    // Must come before the wait: the writer loops until it sees this flag, so waiting first would
    // never return.
    release = true;
    h.window->waitForAllSaveJobs();
    QVERIFY(h.boxes.isEmpty());
    QVERIFY(doc->modified);
    QVERIFY(h.window->windowTitle().endsWith(QLatin1String(" *")));
    QVERIFY(h.window->tabBar()->tabText(0).endsWith(QLatin1String(" *")));

    // The file holds the painting as it was when the save began.
    WipReadResult read = DocumentIO::readWip(path.toStdString());
    QVERIFY(read.document);
    // Pixel (20, 20) belongs to the stroke made before the save and (110, 110) to the one made
    // during it, so the pair shows that the snapshot did not pick up the later edit.
    QCOMPARE(read.document->layers->activeLayer()->pixels->pixelAt(20, 20).a, 1.0f);
    QCOMPARE(read.document->layers->activeLayer()->pixels->pixelAt(110, 110).a, 0.0f);
}

void TestMainWindowFiles::saveAsRemembersFolderOnlyWhenWritten_data() {
    QTest::addColumn<bool>("writable");
    QTest::newRow("written") << true;
    QTest::newRow("write failed") << false;
}

// The next file dialog opens in the remembered folder, so a folder the write failed in must
// not become it.
void TestMainWindowFiles::saveAsRemembersFolderOnlyWhenWritten() {
    // The setting starts at a folder that exists, so a failed save can be told apart from one that
    // merely found nothing to remember. On success it must move to the target, on failure stay
    // where it was.
    QFETCH(bool, writable);
    QTemporaryDir dir;
    const QString earlier = dir.filePath(QStringLiteral("earlier"));
    const QString target = dir.filePath(QStringLiteral("target"));
    QVERIFY(QDir().mkpath(earlier));
    // When the target folder is never made the write cannot succeed. This works for root as well,
    // which a read-only folder would not.
    if (writable)
        QVERIFY(QDir().mkpath(target));
    AppSettings::instance().settings.setValue(QStringLiteral("ui/lastDir"), earlier);
    Harness h;
    h.addPainted();
    h.files << target + QStringLiteral("/picture.wip");
    h.window->onSaveAs();
    h.window->waitForAllSaveJobs();
    QCOMPARE(QFile::exists(target + QStringLiteral("/picture.wip")), writable);
    QCOMPARE(h.boxTitles(), writable ? QStringList() : QStringList{QStringLiteral("Save Failed")});
    QCOMPARE(lastDirSetting(), writable ? target : earlier);
}

void TestMainWindowFiles::failedSaveKeepsDocumentAndFile_data() {
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::newRow("read-only folder") << true;
    // A file-size limit fails the write halfway, for root as for anyone.
    QTest::newRow("write fails halfway") << false;
}

// First saves a small painting successfully and keeps its bytes, then makes a second save fail in
// one of two ways. The failure has to leave the file as it was, the painting marked as unsaved and
// the count of saves unchanged.
void TestMainWindowFiles::failedSaveKeepsDocumentAndFile() {
    QFETCH(bool, readOnlyFolder);
    if (readOnlyFolder && ::geteuid() == 0)
        QSKIP("permissions do not bind root");
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("art"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/keep.wip");
    Harness h;
    auto doc = h.addPainted(path.toUtf8());
    h.window->onSave();
    h.window->waitForAllSaveJobs();
    const QByteArray before = fileBytes(path);
    QVERIFY(!before.isEmpty());
    QCOMPARE(doc->stats.saves, uint64_t(1));

    // Enough fresh noise that the second file is larger than the limit below.
    TiledCanvas& canvas = *doc->layers->activeLayer()->pixels;
    uint32_t state = 7;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            // A linear congruential step from a fixed seed. Unsigned arithmetic wraps, so each run
            // makes the same noise, and 60000 differing pixels leave any compression little to
            // work with.
            state = state * 1664525u + 1013904223u;
            canvas.setPixel(x, y, Colour::fromRgba8(state | 0xff000000u));
        }
    // The pixels went straight into the canvas and not through a step, so the document is marked
    // as changed by hand.
    doc->modified = true;

    rlimit old{};
    auto previous = SIG_DFL;
    if (readOnlyFolder) {
        // Without write permission on the folder no file can be created, renamed or replaced in
        // it, while the file already there can still be read.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    } else {
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // A write past the limit raises SIGXFSZ, whose default action ends the process. Ignored,
        // the signal lets the write fail with an error the save can report. It has to be ignored
        // before the limit takes effect.
        previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old;
        // The limit is the size of the first file plus 1024 bytes: if that file took 3000 bytes,
        // writing stops at 4024, partway through the larger one. Only the soft limit is lowered,
        // so an ordinary user can raise it again afterwards.
        limited.rlim_cur = rlim_t(before.size() + 1024);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    h.window->onSave();
    h.window->waitForAllSaveJobs();
    // Undone before the first check, because a failing QCOMPARE returns from the test at once. The
    // limit would then stay on the whole process, or the temporary folder could not be emptied.
    if (readOnlyFolder) {
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    } else {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
    }

    QCOMPARE(h.boxes.size(), 1);
    QCOMPARE(h.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(h.boxes[0].title, QStringLiteral("Save Failed"));
    QCOMPARE(h.boxes[0].text, QStringLiteral("Could not save the file."));
    // Taking the snapshot clears the mark when a save starts, so finding it set here means the
    // failure put it back. The save count must still be the 1 from the first save.
    QVERIFY(doc->modified);
    QVERIFY(h.window->windowTitle().endsWith(QLatin1String(" *")));
    QCOMPARE(doc->stats.saves, uint64_t(1));
    // Byte for byte the first file, even when the write broke off halfway, so the new contents
    // must not be written over the old ones in place. The listing after it shows that no partial
    // file stays behind.
    QCOMPARE(fileBytes(path), before);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("keep.wip")});
}

void TestMainWindowFiles::savingToPsdPathIsRefused() {
    // A PSD holds 8-bit channels only: a half-float painting is refused and nothing is written.
    QTemporaryDir dir;
    Harness h;
    auto doc =
        std::make_shared<Document>(300, 200, 256, uint8_t(TileFormat::RgbaHalf), CanvasShape::Rectangle);
    // The upper-case .PSB ending is routed to the PSD writer too, as the text of the box shows.
    doc->filePath = dir.filePath(QStringLiteral("layers.PSB")).toUtf8();
    doc->modified = true;
    h.window->addDocument(doc, QString(), true);
    // No wait follows: the refusal is decided before onSave returns, so its box is already
    // recorded.
    h.window->onSave();
    QCOMPARE(h.boxTitles(), QStringList{QStringLiteral("Save Failed")});
    QVERIFY(h.boxes[0].text.startsWith(QLatin1String("Could not save the PSD.\n\nOnly 8-bit RGB documents")));
    QVERIFY(doc->modified);
    QCOMPARE(doc->stats.saves, uint64_t(0));
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

void TestMainWindowFiles::revert_data() {
    QTest::addColumn<bool>("saved");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("reverted");
    QTest::newRow("yes reloads") << true << int(QMessageBox::Yes)
                                 << "Revert to the last saved version?\n\nAll "
                                    "unsaved changes will be lost."
                                 << true;
    QTest::newRow("no keeps") << true << int(QMessageBox::No)
                              << "Revert to the last saved version?\n\nAll unsaved changes will be lost."
                              << false;
    QTest::newRow("never saved") << false << int(QMessageBox::Yes)
                                 << "This document hasn't been saved yet - there's nothing to revert to."
                                 << false;
}

// The file holds only the first stroke and a second one is added unsaved. Pixel (110, 110) then
// tells the outcomes apart: clear after a revert, painted when the user said no or there was no
// file to go back to.
void TestMainWindowFiles::revert() {
    QFETCH(bool, saved);
    QFETCH(int, answer);
    QTemporaryDir dir;
    Harness h;
    h.answer = QMessageBox::StandardButton(answer);
    const QString path = dir.filePath(QStringLiteral("back.wip"));
    auto doc = h.addPainted(saved ? path.toUtf8() : QByteArray());
    // Added behind the painting, which stays current. With a second tab present, the checks on
    // index 0 and on the count show that a revert keeps the tab in its place and adds none.
    h.window->addDocument(MainWindow::makeBlankDocument(64, 64), QString(), false);
    if (saved) {
        h.window->onSave();
        h.window->waitForAllSaveJobs();
    }
    test::paintStrokeStep(*doc, 100, 100, 20);
    h.window->onRevert();

    QCOMPARE(h.boxes.size(), 1);
    // QTEST compares with the column of that name in the current row, so the exact wording of the
    // box is part of each case.
    QTEST(h.boxes[0].text, "box");
    QCOMPARE(h.window->documents().count(), 2);
    const std::shared_ptr<Document> now = h.window->documents().at(0);
    QCOMPARE(h.window->currentDocument(), now);
    QFETCH(bool, reverted);
    if (!reverted) {
        QCOMPARE(now, doc);
        QCOMPARE(test::alphaAt(*now, 110, 110), 1.0f);
        return;
    }
    // A revert puts a new Document in the tab instead of refilling the old one, so pointers to the
    // old document or its layers no longer refer to what is shown.
    QVERIFY(now != doc);
    QVERIFY(!now->modified);
    QCOMPARE(test::alphaAt(*now, 20, 20), 1.0f);
    QCOMPARE(test::alphaAt(*now, 110, 110), 0.0f);
    QCOMPARE(h.window->tabBar()->tabText(0), QStringLiteral("back.wip"));
    // The canvas view has to follow the swap as well; a view still bound to the old document would
    // go on showing the strokes that were given up.
    QCOMPARE(h.window->canvasViewOf(now)->source, now);
}

// With the file gone, the revert asks its question and then fails to read. The old document may be
// given up only after the new one has been read, so the same layer object, its unsaved stroke and
// its filter must all still be there.
void TestMainWindowFiles::failedRevertKeepsLayersAndFilters() {
    QTemporaryDir dir;
    Harness h;
    const QString path = dir.filePath(QStringLiteral("gone.wip"));
    auto doc = h.addPainted(path.toUtf8());
    h.window->onSave();
    h.window->waitForAllSaveJobs();
    Layer* layer = doc->layers->layerAt(0).get();
    h.window->layerFilterStacks()->add(layer, kernelFilterRegistry()[0].create());
    test::paintStrokeStep(*doc, 100, 100, 20);
    QVERIFY(QFile::remove(path));

    h.window->onRevert();
    QCOMPARE(h.boxTitles(), (QStringList{QStringLiteral("Revert"), QStringLiteral("Revert Failed")}));
    QCOMPARE(h.boxes[1].text,
             QStringLiteral("Could not reload the file. It may have been moved or corrupted."));
    QCOMPARE(h.window->currentDocument(), doc);
    QCOMPARE(doc->layers->layerAt(0).get(), layer);
    QCOMPARE(test::alphaAt(*doc, 110, 110), 1.0f);
    QCOMPARE(h.window->layerFilterStacks()->count(layer), 1);
}

// The file is saved with one filter and a second is added afterwards. After the revert only the
// saved one may remain, and it must hang on the new layer, because stacks are looked up by layer
// pointer.
void TestMainWindowFiles::revertReplacesFilterStacks() {
    QTemporaryDir dir;
    Harness h;
    const QString path = dir.filePath(QStringLiteral("filtered.wip"));
    auto doc = h.addPainted(path.toUtf8());
    LayerFilterStacks& stacks = *h.window->layerFilterStacks();
    Layer* oldLayer = doc->layers->layerAt(0).get();
    stacks.add(oldLayer, kernelFilterRegistry()[1].create());
    h.window->onSave();
    h.window->waitForAllSaveJobs();
    stacks.add(oldLayer, kernelFilterRegistry()[2].create()); // an unsaved second filter

    h.window->onRevert();
    const std::shared_ptr<Document> now = h.window->currentDocument();
    QVERIFY(now != doc);
    // The test still holds the old document, so the old layer is alive and the new one cannot have
    // been given its address. The two lookups are therefore certain to ask about different layers.
    QCOMPARE(stacks.count(oldLayer), 0);
    Layer* newLayer = now->layers->layerAt(0).get();
    QCOMPARE(stacks.count(newLayer), 1);
    QCOMPARE(stacks.filterAt(newLayer, 0)->id(), kernelFilterRegistry()[1].id);
}

// Stacks are found by layer address, so an entry that outlived its document could turn up on a
// later layer created at the same address. The test keeps its own reference to the document, so
// the pointer stays valid for the lookup after the close.
void TestMainWindowFiles::closingForgetsFilterStacks() {
    Harness h;
    auto doc = h.addPainted();
    const Layer* layer = doc->layers->layerAt(0).get();
    h.window->layerFilterStacks()->add(layer, kernelFilterRegistry()[0].create());
    QVERIFY(h.window->closeDocumentAt(0, false));
    QCOMPARE(h.window->layerFilterStacks()->stackOf(layer), nullptr);
}

void TestMainWindowFiles::openedImageIsUnsavedWithoutTilesWhereClear() {
    QTemporaryDir dir;
    Harness h;
    // Opaque on the left 100 columns only; the rest is fully transparent.
    QImage image(600, 300, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 100; ++x)
            image.setPixelColor(x, y, QColor(0, 0, 255));
    const QString path = dir.filePath(QStringLiteral("sticker.png"));
    QVERIFY(image.save(path));

    QVERIFY(h.window->openFile(path));
    const std::shared_ptr<Document> doc = h.window->currentDocument();
    QVERIFY(doc);
    QVERIFY(doc->modified);
    // An image is taken in as a new painting and its own path is not adopted. Save therefore has
    // to ask for a place and cannot write over the PNG.
    QVERIFY(doc->filePath.isEmpty());
    QCOMPARE(h.window->windowTitle(), QStringLiteral("Vesk Paint - sticker.png *"));
    const TiledCanvas& canvas = *doc->layers->layerAt(0)->pixels;
    const int tile = canvas.tileSize();
    QVERIFY(canvas.findTile(0, 0));
    // Looks up the tile column that holds the last pixel. With 256-pixel tiles, 599 / 256 is
    // column 2, which starts at x = 512, far to the right of the 100 opaque columns.
    QVERIFY(!canvas.findTile((599) / tile, 0)); // the clear right end made no tile
    QCOMPARE(canvas.pixelAt(50, 50).b, 1.0f);

    // Saving it asks for a place, like Save As.
    h.files << dir.filePath(QStringLiteral("sticker"));
    h.window->onSave();
    h.window->waitForAllSaveJobs();
    QCOMPARE(h.dialogStarts.size(), 1);
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("sticker.wip"))));
}

void TestMainWindowFiles::openFailures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("damaged wip") << "broken.wip" << QByteArray("VESK but not really a painting", 30)
                                 << kOpenFailed;
    // Empty bytes mean that the test writes no file, so this row opens a path that does not exist.
    // The upper-case ending still has to lead to the .wip reader.
    QTest::newRow("missing wip") << "missing.WIP" << QByteArray() << kOpenFailed;
    // The PSD reader knows why, and the box itself says it.
    QTest::newRow("psd") << "layers.psd" << QByteArray("8BPS", 4)
                         << QStringLiteral(
                                "Could not open \"layers.psd\". The file is damaged: it ends, or breaks "
                                "off, before the picture it describes.");
    // The ending alone makes this an image to open; the failure comes only when its contents are
    // read.
    QTest::newRow("text named png") << "notes.png" << QByteArray("just some words\n") << kOpenFailed;
}

void TestMainWindowFiles::openFailures() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (!bytes.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    Harness h;
    // The log names the file and why; so do the box's details.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^\\[Open\\] Could not open ") +
                                            QRegularExpression::escape(path) + QStringLiteral(" - .+")));
    // The warning announced above has to arrive during this call, since Qt Test fails a test whose
    // expected message never comes. The path was escaped for the pattern because a folder name may
    // hold characters with a meaning there.
    QVERIFY(!h.window->openFile(path));
    QVERIFY(h.window->lastMessageDetail().contains(QDir::toNativeSeparators(path)));
    QCOMPARE(h.boxTitles(), QStringList{QStringLiteral("Open Failed")});
    QCOMPARE(h.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(h.boxes[0].text, text);
    // A failed open leaves neither an empty document nor a tab behind.
    QVERIFY(h.window->documents().empty());
    QCOMPARE(h.window->tabBar()->count(), 0);
}

void TestMainWindowFiles::openDialogFolders() {
    QTemporaryDir dir;
    Harness h;
    const QString found = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Follows the same fallback as the window, so the test holds on machines with and without a
    // Pictures folder.
    const QString pictures = QDir(found).exists() ? found : QDir::homePath();

    // Cancelled: nothing opens and no folder is remembered.
    h.window->menuActions().open->trigger();
    QCOMPARE(h.dialogStarts, QStringList{pictures});
    QVERIFY(lastDirSetting().isEmpty());

    // A chosen file's folder is remembered even when it fails to open.
    const QString sub = dir.filePath(QStringLiteral("sketches"));
    QVERIFY(QDir().mkpath(sub));
    // No such file is ever made, so the open fails after the dialog was answered. The folder is
    // remembered for the user's choice, not for the success of the open.
    h.files << sub + QStringLiteral("/none.wip");
    h.window->onOpen();
    QCOMPARE(lastDirSetting(), sub);
    QCOMPARE(h.boxTitles(), QStringList{QStringLiteral("Open Failed")});
    // The queue is empty again, so this dialog is cancelled; it is opened only to see where it
    // starts.
    h.window->onOpen();
    QCOMPARE(h.dialogStarts.last(), sub);

    // The default document folder wins over the remembered one; a deleted folder is skipped.
    const QString preferred = dir.filePath(QStringLiteral("paintings"));
    QVERIFY(QDir().mkpath(preferred));
    AppSettings::instance().setDefaultDocumentDirectory(preferred);
    QCOMPARE(h.window->lastDirectory(), preferred);
    // Existence is checked on every call, not when a folder is stored. Deleting the two folders in
    // turn walks down the whole order: default folder, remembered folder, then Pictures or home.
    QVERIFY(QDir(preferred).removeRecursively());
    QCOMPARE(h.window->lastDirectory(), sub);
    QVERIFY(QDir(sub).removeRecursively());
    QCOMPARE(h.window->lastDirectory(), pictures);
}

void TestMainWindowFiles::withoutAPicturesFolderDialogsStartAtHome_data() {
    QTest::addColumn<bool>("picturesFolder");
    QTest::newRow("a Pictures folder") << true;
    QTest::newRow("none yet") << false;
}

void TestMainWindowFiles::withoutAPicturesFolderDialogsStartAtHome() {
    QFETCH(bool, picturesFolder);
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    // Runs on every way out, including a check that fails and returns early, so later tests do not
    // inherit a home folder that has been deleted.
    const auto restore = qScopeGuard([&oldHome] { qputenv("HOME", oldHome); });
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Stops the test if the Pictures path does not follow HOME on this machine; otherwise the next
    // step could create a folder outside the temporary home.
    QVERIFY2(pictures.startsWith(home.path()), qPrintable(pictures));
    if (picturesFolder)
        QVERIFY(QDir().mkpath(pictures));
    Harness h;
    const QString expected = picturesFolder ? pictures : home.path();
    QCOMPARE(h.window->lastDirectory(), expected);
    h.window->menuActions().open->trigger();
    QCOMPARE(h.dialogStarts, QStringList{expected});
}

void TestMainWindowFiles::defaultSavePath_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("expected"); // "@" stands for the remembered folder
    // Only the last ending is dropped, so a.b.wip is proposed as a.b and not as a.
    QTest::newRow("saved painting") << QByteArray("/art/a.b.wip") << "/art/a.b";
    QTest::newRow("never saved") << QByteArray() << "@/Untitled";
}

void TestMainWindowFiles::defaultSavePath() {
    QFETCH(QByteArray, path);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    Harness h;
    QCOMPARE(h.window->defaultSavePath(), h.window->lastDirectory()); // no document: the folder alone
    // Takes the path of a file and keeps its folder; x.wip itself need not exist.
    h.window->rememberDirectory(dir.filePath(QStringLiteral("x.wip")));
    auto doc = MainWindow::makeBlankDocument(32, 32);
    doc->filePath = path;
    h.window->addDocument(doc, QString(), true);
    // The temporary folder has no name yet when the rows are built, so it is put in place of the
    // "@" here.
    QCOMPARE(h.window->defaultSavePath(), expected.replace(QLatin1Char('@'), dir.path()));
}

// Nothing painted refuses; a painted heat map is written as a JPEG of the canvas size under
// the name proposed beside the file; a folder that is not there reports the failure.
void TestMainWindowFiles::exportHeatmap() {
    QTemporaryDir dir;
    Harness h;
    auto doc = h.addPainted(dir.filePath(QStringLiteral("cat.wip")).toUtf8());
    // The refusal has to come before the file dialog, so that nobody picks a name for nothing; the
    // empty dialog list shows it.
    h.window->onExportHeatmap();
    QCOMPARE(h.boxTitles(), QStringList{QStringLiteral("Export Heatmap")});
    QVERIFY(h.dialogStarts.isEmpty());

    h.boxes.clear();
    doc->heatMap.stampDab(100.0f, 100.0f, 40.0f, 1.0f, false);
    QVERIFY(doc->heatMap.painted);
    // The new stroke left the painting marked as changed. Clearing the mark gives the check after
    // the export something to detect.
    doc->modified = false;
    h.files << dir.filePath(QStringLiteral("heat"));
    h.window->onExportHeatmap();
    QVERIFY(h.boxes.isEmpty());
    QCOMPARE(h.dialogStarts.last(), dir.filePath(QStringLiteral("cat_heat_context.jpg")));
    // The format is forced to JPEG, so this reads the contents and not just the ending that the
    // export added to "heat".
    const QImage written(dir.filePath(QStringLiteral("heat.jpg")), "JPG");
    QCOMPARE(written.size(), QSize(300, 200));
    QVERIFY(!doc->modified); // an export leaves the painting as it was

    h.files << QStringLiteral("/nowhere/at/all/heat.JPG");
    h.window->onExportHeatmap();
    QCOMPARE(h.boxTitles(), QStringList{QStringLiteral("Export Failed")});
}

// Closing with Yes needs the result of the save before it may drop the tab. Neither half waits for
// the queue: right after the trigger, the file is there or the box has been shown.
void TestMainWindowFiles::closingWithYesSaves() {
    QTemporaryDir dir;
    Harness h;
    h.window->setUnsavedPrompt([](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Yes; });
    const QString path = dir.filePath(QStringLiteral("cat.wip"));
    h.addPainted(path.toUtf8());
    h.window->menuActions().close->trigger();
    QVERIFY(h.window->documents().empty());
    QVERIFY(QFile::exists(path));

    // A save that fails keeps the painting open.
    auto doc = h.addPainted(QByteArray("/nowhere/at/all/cat.wip"));
    h.window->menuActions().close->trigger();
    QCOMPARE(h.window->documents().count(), 1);
    QCOMPARE(h.boxTitles(), QStringList{QStringLiteral("Save Failed")});
}

// Three paintings, the first and the last unsaved: the window's close asks about the last
// first, and a Cancel anywhere keeps everything.
void TestMainWindowFiles::windowCloseAsksLastToFirst_data() {
    QTest::addColumn<QList<int>>("answers"); // answers in the order asked
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<bool>("closed");
    const int nope = int(MainWindow::UnsavedAnswer::Nope);
    const int cancel = int(MainWindow::UnsavedAnswer::Cancel);
    QTest::newRow("discard both") << QList<int>{nope, nope} << QStringList{"three.wip", "one.wip"} << true;
    QTest::newRow("cancel the first question") << QList<int>{cancel} << QStringList{"three.wip"} << false;
    QTest::newRow("cancel the second question")
        << QList<int>{nope, cancel} << QStringList{"three.wip", "one.wip"} << false;
}

void TestMainWindowFiles::windowCloseAsksLastToFirst() {
    QFETCH(QList<int>, answers);
    QTemporaryDir dir;
    Harness h;
    QStringList asked;
    h.window->setUnsavedPrompt([&](const QString&, const QString& text) {
        // Takes the text between the first and second double quotes, so a question that mentions
        // "three.wip" is recorded as three.wip.
        asked << text.section(QLatin1Char('"'), 1, 1);
        // When the row's answers run out the reply is Cancel, so an unexpected extra question
        // stops the close and appears in the list instead of passing unseen.
        return MainWindow::UnsavedAnswer(answers.isEmpty() ? int(MainWindow::UnsavedAnswer::Cancel)
                                                           : answers.takeFirst());
    });
    h.addPainted(dir.filePath(QStringLiteral("one.wip")).toUtf8());
    auto saved = MainWindow::makeBlankDocument(40, 40);
    saved->filePath = dir.filePath(QStringLiteral("two.wip")).toUtf8();
    h.window->addDocument(saved, QString(), true);
    h.addPainted(dir.filePath(QStringLiteral("three.wip")).toUtf8());
    // Makes the first tab current, so the order of the questions cannot be mistaken for "the
    // current painting first".
    h.window->refreshForCurrentDocument(0);

    QFETCH(bool, closed);
    QCOMPARE(h.window->close(), closed);
    // Besides the order, this shows that the unchanged two.wip raises no question and that nothing
    // is asked after a Cancel.
    QTEST(asked, "asked");
    QCOMPARE(h.window->isVisible(), !closed);
    QCOMPARE(h.window->documents().count(), 3); // a close takes no tab away; they go with the window
    QVERIFY(h.boxes.isEmpty());
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty()); // Nope saves nothing
}

// The first exit is cancelled and must leave the window and the painting's mark as they were. The
// second has to ask again, which shows that the earlier Cancel is not remembered.
void TestMainWindowFiles::exitClosesTheWindow() {
    Harness h;
    int questions = 0;
    QStringList titles;
    h.window->setUnsavedPrompt([&](const QString& title, const QString&) {
        ++questions;
        titles << title;
        return MainWindow::UnsavedAnswer::Cancel;
    });
    auto doc = h.addPainted();
    h.window->menuActions().exit->trigger();
    QCOMPARE(questions, 1);
    QCOMPARE(titles, QStringList{QStringLiteral("Unsaved Changes")});
    QVERIFY(h.window->isVisible());
    QCOMPARE(h.window->currentDocument(), doc);
    QVERIFY(doc->modified);

    h.window->setUnsavedPrompt([&](const QString&, const QString&) {
        ++questions;
        return MainWindow::UnsavedAnswer::Nope;
    });
    h.window->menuActions().exit->trigger();
    QCOMPARE(questions, 2);
    QVERIFY(!h.window->isVisible());
}

void TestMainWindowFiles::restartRelaunchesSavedDocuments_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("relaunch");
    QTest::newRow("discarded") << int(MainWindow::UnsavedAnswer::Nope) << true;
    QTest::newRow("cancelled") << int(MainWindow::UnsavedAnswer::Cancel) << false;
}

void TestMainWindowFiles::restartRelaunchesSavedDocuments() {
    QFETCH(int, answer);
    QFETCH(bool, relaunch);
    // The request and its paths outlive each window and are shared by the process, so they are
    // reset before the run and again at the end, for the tests that follow.
    relaunchRequested = false;
    relaunchPaths.clear();
    QTemporaryDir dir;
    Harness h;
    h.window->setUnsavedPrompt(
        [answer](const QString&, const QString&) { return MainWindow::UnsavedAnswer(answer); });
    const QString a = dir.filePath(QStringLiteral("a.wip"));
    const QString b = dir.filePath(QStringLiteral("b.wip"));
    h.addPainted(a.toUtf8());
    h.window->addDocument(MainWindow::makeBlankDocument(30, 30), QString(), true); // never saved
    auto second = MainWindow::makeBlankDocument(30, 30);
    second->filePath = b.toUtf8();
    h.window->addDocument(second, QString(), true);

    QCOMPARE(h.window->restartApplication(), relaunch);
    QCOMPARE(relaunchRequested, relaunch);
    // Paths come in tab order, and the painting that was never saved is left out because it has
    // nothing to reopen from. The first one is listed even though its changes were discarded.
    // After a Cancel the list stays empty.
    QCOMPARE(relaunchPaths, relaunch ? (QStringList{a, b}) : QStringList());
    QCOMPARE(h.window->isVisible(), !relaunch);
    relaunchRequested = false;
    relaunchPaths.clear();
}

// Save, then close at once while the write is still queued, and the write fails: the close
// asked nothing (the snapshot cleared the mark), so after the drain it must stop, with the
// painting open, unsaved and the failure shown.
void TestMainWindowFiles::failedSaveStopsEveryClose_data() {
    QTest::addColumn<QString>("how");
    for (const char* how : {"close", "close all", "window", "restart"})
        QTest::newRow(how) << QString::fromLatin1(how);
}

void TestMainWindowFiles::failedSaveStopsEveryClose() {
    QFETCH(QString, how);
    relaunchRequested = false;
    QTemporaryDir dir;
    Harness h;
    int questions = 0;
    h.window->setUnsavedPrompt([&](const QString&, const QString&) {
        ++questions;
        return MainWindow::UnsavedAnswer::Nope;
    });
    // An unchanged painting in the first tab: a close that worked through every tab would take it
    // away too, so the count of 2 below shows that nothing was closed.
    auto kept = MainWindow::makeBlankDocument(30, 30);
    h.window->addDocument(kept, QString(), true);
    // A folder that does not exist cannot be written, for root as for anyone.
    auto doc = h.addPainted(dir.filePath(QStringLiteral("gone/away.wip")).toUtf8());
    h.window->onSave();
    QVERIFY(!doc->modified); // saved as of the snapshot; the write has not been reported

    // Only closing the window and restarting report a result. For the two tab commands this stays
    // false, and the document count and the tab carry the check instead.
    bool windowClosed = false;
    if (how == QLatin1String("close"))
        h.window->menuActions().close->trigger();
    else if (how == QLatin1String("close all"))
        h.window->menuActions().closeAll->trigger();
    else if (how == QLatin1String("window"))
        windowClosed = h.window->close();
    else
        windowClosed = h.window->restartApplication();

    QVERIFY(!windowClosed);
    QCOMPARE(questions, 0);
    QCOMPARE(h.boxTitles(), QStringList{QStringLiteral("Save Failed")});
    QCOMPARE(h.window->documents().count(), 2);
    QCOMPARE(h.window->documents().at(1), doc);
    QVERIFY(doc->modified);
    QVERIFY(h.window->tabBar()->tabText(1).endsWith(QLatin1String(" *")));
    QVERIFY(h.window->isVisible());
    QVERIFY(!relaunchRequested);

    // Asked again now, the unsaved painting is a question like any other.
    h.window->menuActions().closeAll->trigger();
    // One question and not two: the failure gave the second painting its mark back, while the
    // first was never changed. The answer Nope then lets both go.
    QCOMPARE(questions, 1);
    QVERIFY(h.window->documents().empty());
}

// A save may be queued for a painting that is not in front. Its filters have to be taken from that
// document's own layers; taken from the current painting, which has none, the list in the file
// would be empty.
void TestMainWindowFiles::backgroundSaveOfAnotherDocumentKeepsItsFilters() {
    QTemporaryDir dir;
    Harness h;
    auto doc = h.addPainted();
    h.window->layerFilterStacks()->add(doc->layers->layerAt(0).get(), kernelFilterRegistry()[0].create());
    h.window->addDocument(MainWindow::makeBlankDocument(30, 30), QString(), true);
    QVERIFY(h.window->currentDocument() != doc);
    const QString path = dir.filePath(QStringLiteral("copy.wip"));
    bool ok = false;
    h.window->enqueueSave(doc, path, {}, [&ok](bool written) { ok = written; });
    h.window->waitForAllSaveJobs();
    // The callback sets this before the wait returns. It is checked before the file is read, so a
    // failed write is not mistaken for lost filters.
    QVERIFY(ok);
    const WipReadResult read = DocumentIO::readWip(path.toStdString());
    QVERIFY(read.document);
    QCOMPARE(read.filters.size(), size_t(1));
    QCOMPARE(QString::fromStdString(read.filters[0].id), kernelFilterRegistry()[0].id);
}

void TestMainWindowFiles::droppedFiles() {
    QTemporaryDir dir;
    Harness h;
    const QString good = dir.filePath(QStringLiteral("dropped.wip"));
    QVERIFY(DocumentIO::saveWip(*MainWindow::makeBlankDocument(40, 30), good.toStdString(), nullptr));
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("words");
    }
    // Sends the drop even when the drag was refused, so the drop handler's own sorting of files is
    // tested too. Both events hold only a pointer to the data, which lives until the lambda
    // returns; sendEvent delivers at once, so that is long enough.
    auto send = [&h](const QList<QUrl>& urls, bool* entered) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(h.window.get(), &enter);
        *entered = enter.isAccepted();
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(h.window.get(), &drop);
        return drop.isAccepted();
    };

    // Nothing the program opens: the drag is refused.
    bool entered = false;
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^\\[Open\\] Dropped file skipped, no "
                                                           "reader knows it: .*notes\\.txt$")));
    // Neither entry counts: one has an ending no reader knows, and the other has a known ending
    // but is a web address and not a local file.
    QVERIFY(!send({QUrl::fromLocalFile(text), QUrl(QStringLiteral("https://example.org/a.wip"))}, &entered));
    QVERIFY(!entered);
    QVERIFY(h.window->documents().empty());

    // A document that fails to open: its box, then the note that nothing opened.
    const QString missing = dir.filePath(QStringLiteral("missing.wip"));
    QVERIFY(!send({QUrl::fromLocalFile(missing), QUrl::fromLocalFile(text)}, &entered));
    // The drag is judged by the name alone, so missing.wip lets it in although the file does not
    // exist. The failure appears only on the drop, which is then not accepted.
    QVERIFY(entered);
    QCOMPARE(h.boxTitles(), QStringList{QStringLiteral("Open Failed")});
    QCOMPARE(h.window->statusBar()->currentMessage(),
             QStringLiteral("Nothing opened - drop a .wip, .psd or image file"));

    // Each failing file gets its box and the others still open.
    h.boxes.clear();
    QVERIFY(
        send({QUrl::fromLocalFile(missing), QUrl::fromLocalFile(text), QUrl::fromLocalFile(good)}, &entered));
    // Still one box for three files: the one that failed in its reader gets a box, while notes.txt
    // is skipped with no more than a line in the log.
    QCOMPARE(h.boxTitles(), QStringList{QStringLiteral("Open Failed")});
    QCOMPARE(h.window->documents().count(), 1);
    QCOMPARE(h.window->documents().titleFor(h.window->currentDocument().get()),
             QStringLiteral("dropped.wip"));
}

// The value travels through the test table as an int and is cast back in the switch.
enum class Road { OpenDialog, OpenRecent, CommandLine, Drop, StartScreen, SketchbookPage, Recording, Revert };

void TestMainWindowFiles::everyRoadShowsTheOpenTab_data() {
    QTest::addColumn<int>("road");
    QTest::newRow("open dialog") << int(Road::OpenDialog);
    QTest::newRow("open recent") << int(Road::OpenRecent);
    QTest::newRow("command line") << int(Road::CommandLine);
    QTest::newRow("drop") << int(Road::Drop);
    QTest::newRow("start screen and gallery") << int(Road::StartScreen);
    QTest::newRow("sketchbook page") << int(Road::SketchbookPage);
    QTest::newRow("recordings browser") << int(Road::Recording);
    QTest::newRow("revert") << int(Road::Revert);
}

// The painting open in the first of two tabs, with an unsaved stroke, is asked for again by
// each road under another spelling of its path: its own tab comes forward with the stroke, and
// no second copy is read. Revert reads the file again, into the same tab.
void TestMainWindowFiles::everyRoadShowsTheOpenTab() {
    QFETCH(int, road);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    const QString path = dir.filePath(QStringLiteral("one.wip"));
    QVERIFY(DocumentIO::saveWip(*MainWindow::makeBlankDocument(40, 30), path.toStdString(), nullptr));
    // Names the same file through the folder "sub", which was made above because the system
    // resolves ".." only through a folder that exists. Compared as plain text, the two paths
    // differ, so a match needs the path to be normalised.
    const QString spelled = dir.filePath(QStringLiteral("sub/../one.wip"));
    Harness h;
    QVERIFY(h.window->openFile(path));
    const std::shared_ptr<Document> first = h.window->currentDocument();
    test::paintStrokeStep(*first, 5, 5, 10);
    first->modified = true;
    // Takes the front place, so the first tab has to be brought forward for the checks on the
    // current index to pass.
    h.addPainted();
    QCOMPARE(h.window->documents().count(), 2);

    switch (Road(road)) {
    case Road::OpenDialog:
        h.files << spelled;
        h.window->onOpen();
        break;
    case Road::OpenRecent:
        h.window->openRecentFile(spelled);
        break;
    case Road::CommandLine:
        // The files open once the event loop turns; an exposed canvas could not be flushed
        // without a GL context here.
        h.window->hide();
        h.window->setFirstFrameWaitMs(0);
        // Passes both spellings at once: two requests for one file in a single call must still
        // lead to the same tab.
        h.window->openStartupFiles({spelled, path});
        QTest::qWait(50);
        break;
    case Road::Drop: {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(spelled)});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(h.window.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(h.window.get(), &drop);
        break;
    }
    case Road::StartScreen: {
        auto* start = qobject_cast<StartScreen*>(h.window->startScreen());
        QVERIFY(start);
        emit start->openRequested(spelled);
        break;
    }
    case Road::SketchbookPage:
        h.window->requestSketchbookPage(spelled, QStringLiteral("book-1"), QStringLiteral("Birds"), {spelled},
                                        0);
        break;
    case Road::Recording:
        h.window->openRecordedPainting(spelled);
        break;
    case Road::Revert:
        // Revert acts on the current painting, so the first tab has to be in front before it is
        // called.
        h.window->refreshForCurrentDocument(0);
        h.answer = QMessageBox::Yes;
        h.window->onRevert();
        break;
    }
    // Looks only for boxes that report a failure, because Revert also shows its question.
    QCOMPARE(h.boxTitles().filter(QStringLiteral("Failed")), QStringList());
    QCOMPARE(h.window->documents().count(), 2);
    QCOMPARE(h.window->tabBar()->count(), 2);
    QCOMPARE(h.window->tabBar()->currentIndex(), 0);
    if (Road(road) == Road::Revert) {
        QVERIFY(h.window->currentDocument() != first);
        QVERIFY(!h.window->currentDocument()->modified);
    } else {
        QCOMPARE(h.window->currentDocument(), first);
        QVERIFY(first->modified);
    }
}

void TestMainWindowFiles::reopenedPaintingNumbersNewLayersOn_data() {
    QTest::addColumn<QString>("suffix");
    QTest::newRow("wip") << "wip";
    QTest::newRow("psd") << "psd";
}

// A painting with "Layer 1" and "Layer 3" (the second one deleted before it was saved) opens,
// and the layer panel's "+" adds "Layer 4", never a name the painting holds.
void TestMainWindowFiles::reopenedPaintingNumbersNewLayersOn() {
    QFETCH(QString, suffix);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("layers.") + suffix);
    {
        Harness h;
        h.addPainted();
        const std::shared_ptr<Document> doc = h.window->currentDocument();
        LayerStack& stack = *doc->layers;
        // Rebuilds the stack with a gap in the names, as if the second layer had been deleted.
        // Each layer then gets one painted pixel, so neither is empty when it is written.
        stack.layers.clear();
        for (const char* name : {"Layer 1", "Layer 3"}) {
            LayerPtr layer = stack.addLayer(name);
            layer->pixels->setPixel(3, 3, Colour{0.2f, 0.3f, 0.4f, 1.0f});
        }
        h.files << path;
        if (suffix == QLatin1String("wip")) {
            h.window->onSaveAs();
            h.window->waitForAllSaveJobs();
        } else {
            // Save As would add .wip to this name, as it does to any other ending, so the path is
            // set on the document and a plain Save chooses the PSD writer. The file is there when
            // that call returns, without a wait.
            doc->filePath = path.toUtf8();
            h.window->onSave();
        }
        QVERIFY2(QFileInfo::exists(path), qPrintable(h.boxTitles().join(", ")));
    }
    Harness h;
    QVERIFY(h.window->openFile(path));
    const std::shared_ptr<Document> doc = h.window->currentDocument();
    QCOMPARE(doc->layers->count(), 2);
    LayerPanel* panel = h.window->dockPanels().layerPanel;
    QVERIFY(panel);
    QPushButton* add = panel->addButton();
    QVERIFY(add);
    add->click();
    QCOMPARE(doc->layers->count(), 3);
    // The next number follows the highest one in use, 3 + 1 = 4. Counting the layers instead would
    // give 2 + 1 = 3, a name the painting already has.
    QCOMPARE(QString::fromStdString(doc->layers->activeLayer()->name), QStringLiteral("Layer 4"));
}

QTEST_MAIN(TestMainWindowFiles)
#include "test_main_window_files.moc"
