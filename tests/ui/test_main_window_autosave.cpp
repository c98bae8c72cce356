// The backup tick of the main window on real files: numbered backup copies, auto-save over the
// painting's own file, the ticks that must wait, and the recovery copies of never-saved
// paintings with the start-up offer. The timers are fired directly; the Recovered Documents
// dialog is answered through the window's hook. Each test has its own home folder, so the
// recovery folder is its own too.
#include "settings/app_settings.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "io/document_io.h"
#include "io/recovery_copies.h"
#include "main_window_test_util.h"
#include "support/file_size_limit.h"
#include "support/test_settings.h"
#include "ui/dialogs/recovery_dialog.h"
#include "ui/mainwindow/doc_tab_bar.h"
#include "ui/mainwindow/main_window.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/overlays/overlay_toast.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace vesk;

namespace {

// A file that cannot be opened reads as empty, just like a file without content, so a comparison
// of two results says little unless one is known to hold something.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Invokes the timeout signal by name, because QTimer declares it private and it cannot be emitted
// from outside. The direct connection has the call made before invokeMethod returns. A failed
// check leaves only this helper; the calling test runs on.
void fire(QTimer* timer) {
    QVERIFY(timer);
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection));
}

// Gives an empty list when the window has no toast, so tests can compare the result without a null
// check of their own.
QStringList toastTexts(const MainWindow& window) {
    QStringList texts;
    if (window.toast())
        for (const OverlayToast::ToastEntry& e : window.toast()->entries())
            texts << e.text;
    return texts;
}

QString lastToast(const MainWindow& window) {
    const QStringList texts = toastTexts(window);
    return texts.isEmpty() ? QString() : texts.last();
}

// Hidden files are included so that a leftover temporary or lock file makes a comparison fail.
// Folders are left out, and a folder that does not exist gives an empty list.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Scribbles noise over the painting: a file of it compresses badly, so it is large.
void paintNoise(Document& doc, uint32_t seed) {
    // The pixels are written straight into the layer, past any stroke, which is why the modified
    // mark is set by hand at the end.
    TiledCanvas& canvas = *doc.layers->activeLayer()->pixels;
    uint32_t state = seed;
    for (int y = 0; y < doc.height(); ++y)
        for (int x = 0; x < doc.width(); ++x) {
            // A linear congruential generator: the unsigned arithmetic wraps at 32 bits, and the
            // same seed gives the same picture on each run. The alpha byte is forced to 255 so
            // that all of the noise is opaque.
            state = state * 1664525u + 1013904223u;
            canvas.setPixel(x, y, Colour::fromRgba8(state | 0xff000000u));
        }
    doc.modified = true;
}

// A main window that never stops to ask. The message hook keeps a pointer to this object, so a
// Window has to stay where it was built and must not be moved.
struct Window {
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
    QStringList boxes;
    Window() {
        window->setMessageHook([this](QMessageBox::Icon, const QString& title, const QString& text,
                                      QMessageBox::StandardButtons, QMessageBox::StandardButton) {
            boxes << title + QStringLiteral(": ") + text;
            return QMessageBox::Ok;
        });
        // Closing a modified painting would ask what to do with it; this answer lets tests close
        // windows without a person there.
        window->setUnsavedPrompt(
            [](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
    }
    // Adds a painting with one stroke, which covers the point (10, 10) that several tests read
    // back. An empty path makes it a never-saved painting. A given path is only noted in the
    // document: no file is created there, so tests that need one on disk save it themselves.
    std::shared_ptr<Document> add(const QString& path = QString(), const QString& title = QString()) {
        auto doc = MainWindow::makeBlankDocument(96, 64);
        doc->filePath = path.toUtf8();
        test::paintStrokeStep(*doc, 4, 4, 20);
        window->addDocument(doc, title, true);
        return doc;
    }
    // Fires the timer and then waits, so the jobs have ended when it returns. Tests that need to
    // act while a copy is being written call fire() and wait for the jobs later.
    void tick() {
        fire(window->backupTimer());
        window->waitForAllSaveJobs();
    }
};

// The reasons for which a tick is put off, used as the data column of tickWaits.
enum class Wait { Stroke, ModalDialog, LongOperation, Liquify };

} // namespace

// Lets Wait be a test data column. The macro specialises a Qt template, so it has to stand at
// global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Wait)

class TestMainWindowAutosave : public QObject {
    Q_OBJECT

private slots:
    // Tests close and destroy their windows along the way; without this, the last one to close
    // would ask the application to quit.
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }
    void init();
    void cleanup();

    void timerFollowsTheSettings();
    void copyNumbersRotate();
    void documentsShareTheCounter();
    void onlyThePaintingThatChangedIsBackedUp();
    void backupFolder_data();
    void backupFolder();
    void tickWaits_data();
    void tickWaits();
    void autoSaveReplacesTheFile();
    void editWhileTheCopyIsWrittenKeepsTheMark();
    void failedReplaceKeepsTheFile();
    void psdIsBackedUpButNeverWrittenOver();
    void reminderAfterATickWithoutBackup();

    void recoverySwitchedOff();
    void untitledPaintingsGetLockedCopies();
    void crashedCopyIsOfferedAndReopened();
    void recoverChecksOnlyTheCheckedCopies();
    void discardAllRemovesEveryCopy();
    void startUpPrunesOldCopies();
    void unreadableCopyStaysInPlace();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<QTemporaryDir> home_;
    QByteArray savedHome_;
};

// Runs before each test and must come before a window is made, as the window takes its settings
// and its recovery folder from what is set up here.
void TestMainWindowAutosave::init() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
    AppSettings::instance().settings.clear();
    home_ = std::make_unique<QTemporaryDir>();
    // The real value is kept so that cleanup() can put it back.
    savedHome_ = qgetenv("HOME");
    qputenv("HOME", home_->path().toLocal8Bit());
}

// Runs after a failed test too. HOME points to the real folder again before the temporary one is
// deleted, and the settings store goes last.
void TestMainWindowAutosave::cleanup() {
    qputenv("HOME", savedHome_);
    home_.reset();
    store_.reset();
}

void TestMainWindowAutosave::timerFollowsTheSettings() {
    AppSettings& settings = AppSettings::instance();
    settings.setBackupIntervalMinutes(3);
    {
        // This window ends with the block, before the settings change, so the second window is one
        // that starts with the new values.
        Window w;
        QVERIFY(w.window->backupTimer()->isActive());
        // Minutes become milliseconds: 3 * 60000 = 180000.
        QCOMPARE(w.window->backupTimer()->interval(), 3 * 60000);
    }
    // With backup, recovery and reminder all switched off, a tick has nothing to do and the timer
    // is not started.
    settings.setAutoBackupEnabled(false);
    settings.setUnsavedRecoveryEnabled(false);
    settings.setSaveReminderEnabled(false);
    Window w;
    QVERIFY(!w.window->backupTimer()->isActive());
}

void TestMainWindowAutosave::copyNumbersRotate() {
    QTemporaryDir dir;
    AppSettings::instance().setMaxBackupCopies(3);
    // With auto-save on, the first tick would clear the modified mark and write x.wip as well;
    // without it the painting stays modified and the reminder appears each time.
    AppSettings::instance().setAutoSaveEnabled(false);
    Window w;
    const QString path = dir.filePath("x.wip");
    auto doc = w.add(path);
    const QString folder = dir.filePath("x_backups");
    QStringList written;
    // Four ticks with room for three copies: the numbers run 1, 2, 3 and then 1 again.
    for (int i = 0; i < 4; ++i) {
        // Each stroke starts one pixel further right and is 10 wide. With i = 2 it covers x from 6
        // to 15, with i = 3 from 7 to 16, so x = 16 tells the fourth painting from the third.
        test::paintStrokeStep(*doc, 4 + i, 40, 10);
        w.tick();
        // The slot is padded to two digits, so 1 is written as 01.
        written << QStringLiteral("x_backup_%1.wip").arg(w.window->backupSlot(), 2, 10, QLatin1Char('0'));
        QVERIFY(!w.window->backupPending());
        // Auto-save is off: the reminder follows the backup's toast.
        const QStringList toasts = toastTexts(*w.window);
        QVERIFY(toasts.size() >= 2);
        // Only the two newest toasts are compared, since those of earlier ticks may still be on
        // show.
        QCOMPARE(toasts.mid(toasts.size() - 2),
                 (QStringList{"Backed up " + written.last(), "Unsaved changes - press Ctrl+S to save"}));
    }
    QCOMPARE(written,
             (QStringList{"x_backup_01.wip", "x_backup_02.wip", "x_backup_03.wip", "x_backup_01.wip"}));
    QCOMPARE(filesIn(folder), (QStringList{"x_backup_01.wip", "x_backup_02.wip", "x_backup_03.wip"}));
    // Number 01 was written again: it holds the fourth stroke, which alone reaches x = 16.
    WipReadResult read = DocumentIO::readWip((folder + "/x_backup_01.wip").toStdString());
    QVERIFY(read.document);
    QCOMPARE(test::alphaAt(*read.document, 16, 45), 1.0f);
    read = DocumentIO::readWip((folder + "/x_backup_03.wip").toStdString());
    QVERIFY(read.document);
    QCOMPARE(test::alphaAt(*read.document, 16, 45), 0.0f);
    // A clean painting with nothing owed gets no copy.
    doc->modified = false;
    w.tick();
    // The slot is still 1, so the tick did not use up a number either.
    QCOMPARE(w.window->backupSlot(), 1);
}

// The number belongs to the window and not to the painting: a takes 01 at the first tick, so the
// first copy of b is already number 02. Each painting is made current before its tick.
void TestMainWindowAutosave::documentsShareTheCounter() {
    QTemporaryDir dir;
    AppSettings::instance().setAutoSaveEnabled(false);
    Window w;
    auto a = w.add(dir.filePath("a.wip"));
    auto b = w.add(dir.filePath("b.wip"));
    w.window->refreshForCurrentDocument(0);
    w.tick();
    w.window->refreshForCurrentDocument(1);
    w.tick();
    QCOMPARE(filesIn(dir.filePath("a_backups")), QStringList{"a_backup_01.wip"});
    QCOMPARE(filesIn(dir.filePath("b_backups")), QStringList{"b_backup_02.wip"});
}

// A stroke in one painting owes that painting a copy, not whichever is current at the tick: a
// painting only opened gets nothing written beside it, and the one painted is backed up.
void TestMainWindowAutosave::onlyThePaintingThatChangedIsBackedUp() {
    QTemporaryDir dir;
    AppSettings::instance().setAutoSaveEnabled(false);
    Window w;
    const QString pathB = dir.filePath("b.wip");
    {
        // The file is written from a separate document, so openFile reads it afresh and b starts
        // out unmodified.
        auto made = MainWindow::makeBlankDocument(96, 64);
        QVERIFY(DocumentIO::saveWip(*made, pathB.toStdString(), nullptr));
    }
    auto a = w.add(dir.filePath("a.wip"));
    // Cleared so that the only thing owed to a comes from the stroke signal below.
    a->modified = false;
    QVERIFY(w.window->openFile(pathB));
    const std::shared_ptr<Document> b = w.window->currentDocument();
    QVERIFY(b && b != a && !b->modified);
    // A stroke in A, as the canvas reports it.
    w.window->refreshForCurrentDocument(w.window->documents().indexOf(a.get()));
    test::paintStrokeStep(*a, 10, 10, 10);
    // paintStrokeStep changes the document without going through the canvas, so the signal is sent
    // by hand. It counts for the painting that is current at that moment, which is why a was
    // selected first.
    emit w.window->canvasWidget()->strokeCompleted();
    QVERIFY(w.window->backupPending(a.get()));
    QVERIFY(!w.window->backupPending(b.get()));
    // The tick is made to happen with b in front, to show that the debt stays with a.
    w.window->refreshForCurrentDocument(w.window->documents().indexOf(b.get()));
    QCOMPARE(w.window->currentDocument(), b);
    w.tick();
    QVERIFY2(!QDir(dir.filePath("b_backups")).exists(), "a backup was written beside an unmodified file");
    QCOMPARE(filesIn(dir.filePath("a_backups")), QStringList{"a_backup_01.wip"});
    QVERIFY(!w.window->backupPending(a.get()));
    // The next tick owes nothing to either.
    w.tick();
    QCOMPARE(filesIn(dir.filePath("a_backups")), QStringList{"a_backup_01.wip"});
    QVERIFY(!QDir(dir.filePath("b_backups")).exists());
    // There is no a.wip here: the backup is made from the painting in memory and needs no file at
    // its path, and auto-save is off.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"a_backups", "b.wip"}));
}

void TestMainWindowAutosave::backupFolder_data() {
    QTest::addColumn<bool>("override");
    QTest::newRow("beside the file") << false;
    QTest::newRow("override folder") << true;
}

void TestMainWindowAutosave::backupFolder() {
    // C++ gives the word override a meaning only in member function declarations, so it works here
    // as an ordinary variable name.
    QFETCH(bool, override);
    QTemporaryDir dir;
    const QString elsewhere = dir.filePath("backups");
    if (override)
        AppSettings::instance().setBackupDirectoryOverride(elsewhere);
    Window w;
    // The folder name is empty without a document, and also for a painting that has no path yet,
    // since both the place and the name derive from the file's path.
    QCOMPARE(w.window->backupFolder(), QString());
    w.add();
    QCOMPARE(w.window->backupFolder(), QString());
    QVERIFY(QDir().mkpath(dir.filePath("art")));
    w.add(dir.filePath("art/cat.wip"));
    // The override replaces only the parent folder. The subfolder named after the painting is used
    // in both cases, so paintings with different names stay apart in one override folder.
    const QString expected = override ? elsewhere + "/cat_backups" : dir.filePath("art/cat_backups");
    QCOMPARE(w.window->backupFolder(), expected);
    w.tick();
    QVERIFY(QFile::exists(expected + "/cat_backup_01.wip"));
}

void TestMainWindowAutosave::tickWaits_data() {
    QTest::addColumn<Wait>("reason");
    QTest::newRow("pointer interaction") << Wait::Stroke;
    QTest::newRow("modal dialog") << Wait::ModalDialog;
    QTest::newRow("long operation") << Wait::LongOperation;
    QTest::newRow("liquify session") << Wait::Liquify;
}

// A tick that must wait writes nothing at all, owes the backup and comes back 5 s later; the
// painting is then backed up even when it is clean by then.
void TestMainWindowAutosave::tickWaits() {
    QFETCH(Wait, reason);
    QTemporaryDir dir;
    Window w;
    // A never-saved painting is present as well, so the test covers recovery copies along with
    // numbered backups.
    auto untitled = w.add();
    auto doc = w.add(dir.filePath("x.wip"));
    // Both probes read this flag by reference, so clearing it later ends the wait without
    // installing new probes.
    bool waiting = true;
    // Declared after the window and outside the switch: it stays open across the tick and is
    // destroyed before its parent.
    QDialog dialog(w.window.get());
    switch (reason) {
    case Wait::Stroke:
        w.window->setInteractionProbe([&] { return waiting; });
        break;
    case Wait::ModalDialog:
        dialog.setModal(true);
        dialog.show();
        QVERIFY(QApplication::activeModalWidget());
        break;
    case Wait::LongOperation:
        // Nothing to prepare, because this tick has to be fired from inside the running operation
        // below.
        break;
    case Wait::Liquify:
        w.window->setLiquifyProbe([&] { return waiting; });
        break;
    }
    if (reason == Wait::LongOperation)
        w.window->runWithProgress("Image Size", "Resampling", [&](const MainWindow::ProgressReporter&) {
            fire(w.window->backupTimer());
            return true;
        });
    else
        fire(w.window->backupTimer());
    w.window->waitForAllSaveJobs();
    // Neither folder may exist, not even empty: a waiting tick has to stop before it prepares
    // anything.
    QVERIFY(!QDir(dir.filePath("x_backups")).exists());
    QVERIFY(!QDir(w.window->recoveryFolder()).exists());
    QVERIFY(untitled->backupPath.isEmpty());
    QVERIFY(w.window->backupPending());
    QVERIFY(toastTexts(*w.window).isEmpty());
    QTimer* retry = w.window->backupRetryTimer();
    QVERIFY(retry && retry->isActive() && retry->isSingleShot());
    // The retry is a separate timer of 5000 ms, so the backup does not have to wait for the next
    // full interval.
    QCOMPARE(retry->interval(), 5000);

    waiting = false;
    dialog.hide();
    // The painting counts as clean now, so only the remembered debt can bring about the copy
    // expected below.
    doc->modified = false;
    fire(retry);
    w.window->waitForAllSaveJobs();
    QCOMPARE(filesIn(dir.filePath("x_backups")), QStringList{"x_backup_01.wip"});
    QVERIFY(!w.window->backupPending());
    // The retry does the whole tick, including the recovery copy of the untitled painting.
    QVERIFY(!untitled->backupPath.isEmpty());
}

void TestMainWindowAutosave::autoSaveReplacesTheFile() {
    QTemporaryDir dir;
    Window w;
    const QString path = dir.filePath("cat.wip");
    auto doc = w.add(path);
    // The file exists with the older state first, so the tick has something to replace.
    QVERIFY(DocumentIO::saveWip(*doc, path.toStdString(), nullptr));
    test::paintStrokeStep(*doc, 40, 30, 10);
    w.tick();
    const QByteArray copy = fileBytes(dir.filePath("cat_backups/cat_backup_01.wip"));
    // A missing copy would read as empty bytes, so this check comes before the comparison with the
    // painting's file.
    QVERIFY(!copy.isEmpty());
    // Equal byte for byte: what lands in the painting's file is the content of the backup just
    // written.
    QCOMPARE(fileBytes(path), copy);
    QVERIFY(!doc->modified);
    QCOMPARE(w.window->windowTitle(), QStringLiteral("Vesk Paint - cat.wip"));
    QCOMPARE(w.window->tabBar()->tabText(0), QStringLiteral("cat.wip"));
    QCOMPARE(toastTexts(*w.window), (QStringList{"Backed up cat_backup_01.wip", "Autosaved cat.wip"}));
    // Nothing but the painting and its backups folder: no temporary is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"cat.wip", "cat_backups"}));
}

void TestMainWindowAutosave::editWhileTheCopyIsWrittenKeepsTheMark() {
    QTemporaryDir dir;
    Window w;
    const QString path = dir.filePath("cat.wip");
    auto doc = w.add(path);
    // Atomic because the writer polls it while this thread goes on painting. The writer holds it
    // by reference, so a check that can return early must not stand between the tick and release =
    // true, or the writer would be left waiting on a variable that is gone.
    std::atomic<bool> release{false};
    // This writer holds the job back until release is set, which guarantees that the stroke below
    // comes after the snapshot and before the end of the write.
    w.window->saveQueue().setWriter([&](WipSnapshot& snapshot) {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return DocumentIO::writeSegments(snapshot);
    });
    fire(w.window->backupTimer());
    // Painting goes on while the copy is written.
    test::paintStrokeStep(*doc, 60, 40, 10);
    release = true;
    w.window->waitForAllSaveJobs();
    QCOMPARE(fileBytes(path), fileBytes(dir.filePath("cat_backups/cat_backup_01.wip")));
    // The file now lacks the newest stroke, so clearing the mark would let the user close the
    // painting and lose it.
    QVERIFY(doc->modified);
    QVERIFY(w.window->windowTitle().endsWith(QLatin1String(" *")));
    // The file holds the painting as it was at the tick.
    WipReadResult read = DocumentIO::readWip(path.toStdString());
    QVERIFY(read.document);
    // The point (10, 10) belongs to the stroke painted before the tick, (65, 45) to the one
    // painted while the writer was waiting.
    QCOMPARE(test::alphaAt(*read.document, 10, 10), 1.0f);
    QCOMPARE(test::alphaAt(*read.document, 65, 45), 0.0f);
}

void TestMainWindowAutosave::failedReplaceKeepsTheFile() {
    QTemporaryDir dir;
    Window w;
    const QString path = dir.filePath("cat.wip");
    auto doc = w.add(path);
    QVERIFY(DocumentIO::saveWip(*doc, path.toStdString(), nullptr));
    const QByteArray before = fileBytes(path);
    // The noise makes the new copy much larger than the file saved just before, which leaves room
    // for a limit between the two sizes.
    paintNoise(*doc, 7);
    // Set by the writer once the copy is written, so this thread knows when the limit can come
    // into force without harming the copy itself.
    std::atomic<bool> written{false};
    w.window->saveQueue().setWriter([&](WipSnapshot& snapshot) {
        const bool ok = DocumentIO::writeSegments(snapshot);
        written = true;
        return ok;
    });
    fire(w.window->backupTimer());
    // The copy is on disk; its completion (the replace) runs under a limit it cannot pass.
    while (!written)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const QString copy = dir.filePath("cat_backups/cat_backup_01.wip");
    // A precondition of the next line: if the copy fitted under the limit, the replace would
    // succeed and the test would prove nothing.
    QVERIFY(QFileInfo(copy).size() > before.size() + 4096);
    // The limit is the old size plus 4096 bytes. An old file of 2000 bytes gives 6096, enough for
    // the old content and too little for the new.
    QVERIFY(test::underFileSizeLimit(rlim_t(before.size() + 4096), [&] { w.window->waitForAllSaveJobs(); }));
    QCOMPARE(fileBytes(path), before);
    QVERIFY(doc->modified);
    QVERIFY(w.window->windowTitle().endsWith(QLatin1String(" *")));
    // The failed attempt must not leave a partly written temporary beside the painting.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"cat.wip", "cat_backups"}));
    QVERIFY(toastTexts(*w.window).contains(QStringLiteral("Unsaved changes - press Ctrl+S to save")));
}

void TestMainWindowAutosave::psdIsBackedUpButNeverWrittenOver() {
    QTemporaryDir dir;
    Window w;
    const QString path = dir.filePath("scan.psd");
    QFile psd(path);
    // The content is plain text that would not survive a write, so the comparison after the tick
    // shows even a small change.
    QVERIFY(psd.open(QIODevice::WriteOnly) && psd.write("8BPS as the user made it") > 0);
    psd.close();
    auto doc = w.add(path);
    w.tick();
    QCOMPARE(fileBytes(path), QByteArray("8BPS as the user made it"));
    // The copy is in the program's own format although the painting's path ends in .psd, and its
    // name drops that extension.
    QVERIFY(DocumentIO::probeWip(dir.filePath("scan_backups/scan_backup_01.wip").toStdString()).ok);
    // A backup alone does not count as saving: the mark stays, and the reminder follows.
    QVERIFY(doc->modified);
    QCOMPARE(toastTexts(*w.window),
             (QStringList{"Backed up scan_backup_01.wip", "Unsaved changes - press Ctrl+S to save"}));
}

void TestMainWindowAutosave::reminderAfterATickWithoutBackup() {
    AppSettings::instance().setAutoBackupEnabled(false);
    Window w;
    auto doc = w.add();
    w.tick();
    // Exactly one toast is expected, so whatever the tick does for the untitled painting is not
    // announced.
    QCOMPARE(toastTexts(*w.window), QStringList{"Unsaved changes - press Ctrl+S to save"});
    // Without a key for Save the text says so; an auto-saved or clean painting gets none.
    ShortcutRegistry::instance().setBinding(QStringLiteral("file.save"), QKeySequence());
    doc->modified = true;
    w.window->showSaveReminder(false);
    // The registry is shared by the whole process, so the key is put back for later tests. This
    // happens before the comparison, because a failed QCOMPARE leaves the function at once.
    ShortcutRegistry::instance().setBinding(QStringLiteral("file.save"),
                                            QKeySequence(QStringLiteral("Ctrl+S")));
    QCOMPARE(lastToast(*w.window), QStringLiteral("Unsaved changes - remember to save!"));
    // Taken as the baseline: neither of the two calls that follow may add a toast.
    const qsizetype shown = toastTexts(*w.window).size();
    w.window->showSaveReminder(true);
    doc->modified = false;
    w.window->showSaveReminder(false);
    QCOMPARE(toastTexts(*w.window).size(), shown);
}

// --- Recovery copies

void TestMainWindowAutosave::recoverySwitchedOff() {
    AppSettings::instance().setUnsavedRecoveryEnabled(false);
    Window w;
    auto doc = w.add();
    w.tick();
    QVERIFY(doc->backupPath.isEmpty());
    QVERIFY(!QDir(w.window->recoveryFolder()).exists());
    // Copies left behind are not offered either.
    QVERIFY(QDir().mkpath(w.window->recoveryFolder()));
    // This copy is written by hand, since the window makes none while recovery is off.
    QVERIFY(DocumentIO::saveWip(
        *doc, (w.window->recoveryFolder() + "/old_20240101-000000_0.wip").toStdString(), nullptr));
    bool asked = false;
    w.window->setRecoveryPrompt([&](RecoveryDialog&) { asked = true; });
    // The call has to return false without reaching the prompt; the flag tells the two apart from
    // a dialog that was shown and dismissed.
    QVERIFY(!w.window->recoverUnsavedDocuments());
    QVERIFY(!asked);
}

void TestMainWindowAutosave::untitledPaintingsGetLockedCopies() {
    QTemporaryDir dir;
    Window w;
    auto first = w.add();
    auto second = w.add();
    auto clean = w.add();
    // An untitled painting without changes has nothing to recover, and one with a path is served
    // by numbered backups, so two of the four get a copy.
    clean->modified = false;
    auto saved = w.add(dir.filePath("saved.wip"));
    w.tick();
    const QString folder = w.window->recoveryFolder();
    // The name filter leaves out the lock files that lie beside the copies.
    const QStringList copies = QDir(folder).entryList({"*.wip"}, QDir::Files, QDir::Name);
    QCOMPARE(copies.size(), 2);
    QVERIFY(copies[0].startsWith("Untitled_") && copies[0].endsWith("_0.wip"));
    QVERIFY(copies[1].startsWith("Untitled_") && copies[1].endsWith("_1.wip"));
    QCOMPARE(QString::fromUtf8(first->backupPath), QDir(folder).absoluteFilePath(copies[0]));
    QVERIFY(w.window->hasRecoveryLock(first.get()) && w.window->hasRecoveryLock(second.get()));
    // The lock also counts as taken when this same window holds it, so a window does not offer its
    // own open paintings for recovery.
    QVERIFY(!w.window->isRecoveryLockFree(QString::fromUtf8(first->backupPath)));
    QVERIFY(clean->backupPath.isEmpty() && saved->backupPath.isEmpty());
    QVERIFY(DocumentIO::probeWip(first->backupPath.toStdString()).ok);

    // The next tick rewrites the same copy.
    const QByteArray path = first->backupPath;
    test::paintStrokeStep(*first, 50, 30, 8);
    w.tick();
    // An untitled painting keeps one copy for as long as it is open; it is rewritten in place and
    // not numbered like the backups.
    QCOMPARE(first->backupPath, path);
    WipReadResult read = DocumentIO::readWip(path.toStdString());
    QVERIFY(read.document);
    QCOMPARE(test::alphaAt(*read.document, 52, 32), 1.0f);

    // Closing a tab takes its copy away; a normal quit the others.
    QVERIFY(w.window->closeDocumentAt(0, true));
    QVERIFY(!QFile::exists(QString::fromUtf8(path)));
    QVERIFY(w.window->close());
    // filesIn lists each file in the folder, hidden ones too, so the lock files have to be gone
    // along with the copies.
    QCOMPARE(filesIn(folder), QStringList());
}

void TestMainWindowAutosave::crashedCopyIsOfferedAndReopened() {
    QString copyPath;
    {
        Window w;
        auto doc = w.add(QString(), QStringLiteral("Étude #2"));
        w.tick();
        copyPath = QString::fromUtf8(doc->backupPath);
        // The space and the # each become an underscore, so "Étude #2" turns into "Étude__2",
        // while the accented letter is kept.
        QVERIFY(QFileInfo(copyPath).fileName().startsWith(QStringLiteral("Étude__2_")));
        // The window goes without closing, as in a crash: the copy stays.
    }
    QVERIFY(QFile::exists(copyPath));
    Window w;
    // Called from within recoverUnsavedDocuments. A failed count returns from the lambda before
    // the click, so nothing is recovered and the check below fails too.
    w.window->setRecoveryPrompt([&](RecoveryDialog& dialog) {
        QCOMPARE(dialog.list()->count(), 1);
        dialog.recoverButton()->click();
    });
    QVERIFY(w.window->recoverUnsavedDocuments());
    QCOMPARE(w.window->documents().count(), 1);
    const auto doc = w.window->currentDocument();
    // A recovered painting is still one that was never saved: it has no path, counts as modified
    // and goes on using the same file as its copy.
    QVERIFY(doc->filePath.isEmpty());
    QVERIFY(doc->modified);
    QCOMPARE(QString::fromUtf8(doc->backupPath), copyPath);
    // The title is read back from the file name, so the replaced characters do not return.
    QCOMPARE(w.window->documents().titleFor(doc.get()), QStringLiteral("Étude__2"));
    QCOMPARE(test::alphaAt(*doc, 10, 10), 1.0f);
    QVERIFY(w.window->hasRecoveryLock(doc.get()));
    QVERIFY(!w.window->isRecoveryLockFree(copyPath));
    QCOMPARE(w.window->statusBar()->currentMessage(),
             QStringLiteral("Recovered 1 unsaved document - use Save As to keep it"));
}

void TestMainWindowAutosave::recoverChecksOnlyTheCheckedCopies() {
    Window w;
    QVERIFY(QDir().mkpath(w.window->recoveryFolder()));
    QStringList copies;
    for (int i = 0; i < 3; ++i) {
        auto doc = MainWindow::makeBlankDocument(40, 30);
        test::paintStrokeStep(*doc, 0, 0, 5 + i);
        // The marker %1 occurs twice and arg() fills both: i = 2 gives p2_20240101-000002_0.wip.
        // Different times keep the three names and their order distinct.
        copies << w.window->recoveryFolder() + QStringLiteral("/p%1_20240101-00000%1_0.wip").arg(i);
        QVERIFY(DocumentIO::saveWip(*doc, copies.last().toStdString(), nullptr));
    }
    w.window->setRecoveryPrompt([](RecoveryDialog& dialog) {
        QCOMPARE(dialog.list()->count(), 3);
        // The entries start out checked, so clearing one leaves two to recover.
        dialog.list()->item(1)->setCheckState(Qt::Unchecked);
        dialog.recoverButton()->click();
    });
    QVERIFY(w.window->recoverUnsavedDocuments());
    QCOMPARE(w.window->documents().count(), 2);
    QCOMPARE(w.window->statusBar()->currentMessage(),
             QStringLiteral("Recovered 2 unsaved documents - use Save As to keep them"));
    // Recovering does not use up a copy: the opened ones stay on disk as the backup of their
    // painting, the unchecked one as it was.
    for (const QString& c : copies)
        QVERIFY(QFile::exists(c));
    // Another window sees only the copy nobody opened.
    Window other;
    // The first window is still alive and holds the locks of its two paintings, which keeps them
    // out of this list.
    QStringList offered;
    other.window->setRecoveryPrompt([&](RecoveryDialog& dialog) {
        for (int i = 0; i < dialog.list()->count(); ++i)
            offered << dialog.list()->item(i)->toolTip();
        dialog.notNowButton()->click();
    });
    // Choosing not to recover gives false, the same result as having nothing to offer.
    QVERIFY(!other.window->recoverUnsavedDocuments());
    QCOMPARE(offered.size(), 1);
    QVERIFY(!w.window->isRecoveryLockFree(QString::fromUtf8(w.window->documents().at(0)->backupPath)));
    // Not Now leaves it in place.
    QCOMPARE(QDir(w.window->recoveryFolder()).entryList({"*.wip"}, QDir::Files).size(), 3);
}

void TestMainWindowAutosave::discardAllRemovesEveryCopy() {
    Window w;
    QVERIFY(QDir().mkpath(w.window->recoveryFolder()));
    auto doc = MainWindow::makeBlankDocument(40, 30);
    test::paintStrokeStep(*doc, 0, 0, 5);
    for (int i = 0; i < 2; ++i) {
        const QString copy = w.window->recoveryFolder() + QStringLiteral("/d_20240101-000000_%1.wip").arg(i);
        QVERIFY(DocumentIO::saveWip(*doc, copy.toStdString(), nullptr));
        // The lock of a process that has gone.
        QFile lock(copy + ".lock");
        // The lines follow the layout of a QLockFile: process id, application name, host name. The
        // host must be this machine, because only then can the id be checked against running
        // processes; the id is one that is taken not to be in use.
        QVERIFY(lock.open(QIODevice::WriteOnly) &&
                lock.write(
                    QStringLiteral("99999999\nvesk-paint\n%1\n").arg(QSysInfo::machineHostName()).toUtf8()) >
                    0);
    }
    w.window->setRecoveryPrompt([](RecoveryDialog& dialog) {
        // One entry is unchecked on purpose: discarding goes by the whole list and takes no notice
        // of the check marks.
        dialog.list()->item(0)->setCheckState(Qt::Unchecked);
        // Answers the confirmation that the discard button asks for, which would otherwise wait
        // for a person.
        dialog.setQuestionHook([](const QString&, const QString&) { return QMessageBox::Discard; });
        dialog.discardButton()->click();
    });
    QVERIFY(!w.window->recoverUnsavedDocuments());
    QCOMPARE(w.window->documents().count(), 0);
    // The stale lock files have to disappear together with their copies.
    QCOMPARE(filesIn(w.window->recoveryFolder()), QStringList());
}

void TestMainWindowAutosave::startUpPrunesOldCopies() {
    // The folder is asked for without a window, since the copies have to be in place before one is
    // constructed.
    const QString folder = recovery::recoveryFolder();
    QVERIFY(QDir().mkpath(folder));
    auto doc = MainWindow::makeBlankDocument(40, 30);
    test::paintStrokeStep(*doc, 0, 0, 5);
    const QDateTime now = QDateTime::currentDateTime();
    // One age lies on each side of the limit: the copy of 8 days is removed and the one of 6 days
    // kept. Both names carry the same time stamp, so the age must come from the file's
    // modification time.
    for (int days : {8, 6}) {
        const QString copy = folder + QStringLiteral("/aged%1_20240101-000000_0.wip").arg(days);
        QVERIFY(DocumentIO::saveWip(*doc, copy.toStdString(), nullptr));
        QFile f(copy);
        // Qt can set the time only on an open file, and this comes after saveWip, as writing the
        // copy would reset it.
        QVERIFY(f.open(QIODevice::ReadWrite) &&
                f.setFileTime(now.addDays(-days), QFileDevice::FileModificationTime));
    }
    // An empty copy is never offered.
    QFile empty(folder + "/empty_20240101-000000_0.wip");
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    // Constructing the window is what prunes the folder; no other call is made before the check.
    Window w;
    QVERIFY(!QFile::exists(folder + "/aged8_20240101-000000_0.wip"));
    const QList<RecoveryEntry> entries = w.window->listRecoverableCopies();
    QCOMPARE(entries.size(), 1);
    // The title is the part of the name before the time stamp and the number.
    QCOMPARE(entries[0].title, QStringLiteral("aged6"));
}

void TestMainWindowAutosave::unreadableCopyStaysInPlace() {
    Window w;
    QVERIFY(QDir().mkpath(w.window->recoveryFolder()));
    const QString copy = w.window->recoveryFolder() + "/broken_20240101-000000_0.wip";
    QFile f(copy);
    // The file has content, so it is listed and offered, and only reading it fails.
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write("not a painting") > 0);
    f.close();
    w.window->setRecoveryPrompt([](RecoveryDialog& dialog) { dialog.recoverButton()->click(); });
    QVERIFY(!w.window->recoverUnsavedDocuments());
    // Exactly one message is expected, naming the full path so that the user can find the file.
    QCOMPARE(w.boxes,
             QStringList{QStringLiteral("Recovery Failed: Could not read the recovery copy:\n%1\n\nThe "
                                        "file is left in place in case you want to try again")
                             .arg(copy)});
    // The failed attempt must neither delete nor change the file, and no empty painting may be
    // opened in its place.
    QCOMPARE(fileBytes(copy), QByteArray("not a painting"));
    QCOMPARE(w.window->documents().count(), 0);
}

QTEST_MAIN(TestMainWindowAutosave)
#include "test_main_window_autosave.moc"
