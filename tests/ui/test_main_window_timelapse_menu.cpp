// The Timelapse menu of the real main window on the offscreen platform: recording turned on and
// off per painting, the menu's status line, the export command through the window's hooks,
// the frames folder and the recordings browser's way back into the window (the boxes, the
// browser and the pill that need a drawn window are in the GL test). The recorder records the canvas stream
// only (the others need a drawn window) and the tests tick it with its clock in their hands.
#include "settings/app_settings.h"
#include "document/document.h"
#include "support/test_settings.h"
#include "timelapse/fake_program.h"
#include "timelapse/timelapse_export_names.h"
#include "timelapse/timelapse_recorder.h"
#include "timelapse/timelapse_session.h"
#include "ui/mainwindow/main_window.h"
#include "ui/timelapse/recording_indicator.h"
#include "ui/timelapse/timelapse_browser_dialog.h"
#include "ui/timelapse/timelapse_export_progress_dialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <memory>
#include <optional>

using namespace vesk;

namespace {

// QDesktopServices finds the slot by its name, "open", at run time, so the class needs Q_OBJECT,
// and a new name for the slot has to be carried into framesFolder() too.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

struct SeenBox {
    QString title;
    QString text;
};

// A window with its recorder's clock in the test's hands; every box of the window's own
// hook is noted and answered OK.
struct TimelapseWindow {
    // Both hooks capture `this`, so the struct must stay where it was built; the tests keep it as
    // a local. The recorder gets its clock as a function that reads `now`, so a test moves time by
    // assigning that field.
    TimelapseWindow() {
        window = std::make_unique<MainWindow>();
        window->resize(1600, 900);
        window->setMessageHook([this](QMessageBox::Icon, const QString& title, const QString& text,
                                      QMessageBox::StandardButtons, QMessageBox::StandardButton) {
            boxes.append({title, text});
            return QMessageBox::Ok;
        });
        recorder = window->recorder();
        recorder->setClock([this] { return now; });
    }
    // With no path the painting counts as unsaved. The local pointer ends here, so the reference
    // returned is good only while the window keeps the document.
    Document& open(const QString& title, const QByteArray& path = QByteArray()) {
        auto doc = MainWindow::makeBlankDocument(320, 240);
        doc->filePath = path;
        window->addDocument(doc, title);
        return *doc;
    }
    // Makes the recorder take one snapshot. A stroke is noted and the clock jumps 60 s, well past
    // the 10 s interval set in init(), before the tick is called by hand. Settling after the tick
    // lets a caller check the session's count and the files on disk straight away.
    void capture() {
        recorder->settleFrames();
        recorder->noteStrokeCompleted();
        now = now.addSecs(60);
        recorder->onTick();
        recorder->settleFrames();
    }
    QString status() const { return window->statusBar()->currentMessage(); }

    std::unique_ptr<MainWindow> window;
    // Fetched from the window in the constructor and not deleted here.
    TimelapseRecorder* recorder = nullptr;
    QDateTime now = QDateTime(QDate(2026, 12, 19), QTime(9, 0));
    QList<SeenBox> boxes;
};

// The whole text has to match, with the & of the mnemonic and the trailing dots, so a reworded
// entry gives null. Callers check the pointer before they use it.
QAction* entry(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

} // namespace

class TestMainWindowTimelapseMenu : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void recordToggle_data();
    void recordToggle();
    void menuStatusLine();
    void exportWithoutFrames();
    void exportSuggestion_data();
    void exportSuggestion();
    void framesFolder();
    void recordedPaintingOpens();

private:
    // Made once for the whole run, so a setting written by one test is still there for the next.
    // That is why init() writes the recording settings again.
    std::optional<test::ScopedSettingsStore> store_;
    // QTemporaryDir cannot be assigned, so the optional is what lets init() swap in an empty
    // folder for each test.
    std::optional<QTemporaryDir> dir_;
};

void TestMainWindowTimelapseMenu::initTestCase() {
    store_.emplace();
}

// Sets a known start for each test. The interval of 10 s turns up again in the expected message
// "snapshot every 10s", and with the window and canvas view streams off the frames counted are
// those of the canvas. "ui/lastDir" is removed because exportSuggestion() checks that a cancelled
// export leaves it unset.
void TestMainWindowTimelapseMenu::init() {
    dir_.emplace();
    AppSettings& settings = AppSettings::instance();
    settings.setRecordingEnabledDefault(false);
    settings.setRecordingIntervalSeconds(10);
    settings.setRecordingFramesDirectory(dir_->filePath(QStringLiteral("frames")));
    settings.setRecordingCaptureFullCanvas(true);
    settings.setRecordingCaptureWindow(false);
    settings.setRecordingCaptureCanvasView(false);
    settings.setTimelapseIntroPreview(false);
    settings.settings.remove(QStringLiteral("ui/lastDir"));
}

void TestMainWindowTimelapseMenu::cleanup() {
    // deleteLater() only posts an event. Sending those events here destroys the waiting objects
    // while the folder still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dir_.reset();
}

void TestMainWindowTimelapseMenu::recordToggle_data() {
    // The rows stream plain literals into the QString column; QTestData turns them into QString,
    // so no wrapper is needed.
    QTest::addColumn<bool>("painting");
    QTest::addColumn<int>("frames"); // -1: only turned on
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("indicator");
    QTest::newRow("no painting open")
        << false << -1 << "Open a painting first - timelapse recording is per-painting!" << false << 0;
    QTest::newRow("turned on") << true << -1 << "Recording \"Sketch\" - snapshot every 10s" << true << 1;
    // A paused recording shows state 2 when frames were kept and state 0, the same as no recording
    // at all, when there were none. The count in the message follows the same split.
    QTest::newRow("off after 12 frames")
        << true << 12 << "Recording of \"Sketch\" paused (12 frames kept)" << false << 2;
    QTest::newRow("off with no frame") << true << 0 << "Recording of \"Sketch\" paused" << false << 0;
}

void TestMainWindowTimelapseMenu::recordToggle() {
    QFETCH(bool, painting);
    QFETCH(int, frames);
    QFETCH(QString, message);
    QFETCH(bool, checked);
    QFETCH(int, indicator);
    TimelapseWindow w;
    QAction* record = w.window->recordAction();
    QVERIFY(record && record->isCheckable());
    // Null in the row without a painting. The steps that look at the document are skipped there,
    // and the final comparisons still run.
    Document* doc = painting ? &w.open(QStringLiteral("Sketch")) : nullptr;
    if (doc)
        doc->modified = false;
    // The spy starts before the first change, so it also counts a signal sent while the window is
    // answering that change.
    QSignalSpy toggled(record, &QAction::toggled);
    record->setChecked(true);
    if (doc) {
        QVERIFY(w.recorder->isCapturing());
        QVERIFY(doc->modified); // the choice is saved with the painting
    }
    // Zero frames still turns the recording off; -1 leaves it on. With 12 the loop calls capture()
    // twelve times and the session must count exactly 12, so one call may give neither two frames
    // nor none.
    if (frames >= 0) {
        for (int i = 0; i < frames; ++i)
            w.capture();
        QCOMPARE(w.recorder->session().frames, frames);
        record->setChecked(false);
        QVERIFY(!w.recorder->isCapturing());
    }
    // Without a painting the action ends unchecked after a single signal: the window puts the
    // check back without a second toggled. Rows that turn recording off see two, one for each
    // change made by the test.
    QCOMPARE(toggled.count(), frames >= 0 ? 2 : 1);
    QCOMPARE(w.status(), message);
    QCOMPARE(record->isChecked(), checked);
    QCOMPARE(w.window->recordingIndicator()->state(), indicator);
}

// The menu's own aboutToShow writes the status line and the entries that follow the recorder.
void TestMainWindowTimelapseMenu::menuStatusLine() {
    TimelapseWindow w;
    QMenu* menu = w.window->timelapseMenu();
    QAction* status = menu->actions().first();
    QAction* resume = entry(menu, QStringLiteral("Resume After Problem.."));
    QAction* exportEntry = entry(menu, QStringLiteral("&Export Timelapse Video..."));
    QAction* folder = entry(menu, QStringLiteral("Open &Frames Folder"));
    QVERIFY(resume && exportEntry && folder);
    // Sent by hand, so the entries are brought up to date without a menu popping up.
    emit menu->aboutToShow();
    QCOMPARE(status->text(), QStringLiteral("(no document open)"));
    QVERIFY(!exportEntry->isEnabled() && !folder->isEnabled() && !resume->isVisible());

    w.open(QStringLiteral("Sketch"));
    w.window->recordAction()->setChecked(true);
    w.capture();
    // The frame was taken at the clock's last value, so five more seconds give "last 5s ago". The
    // single frame also checks the singular "1 frame".
    w.now = w.now.addSecs(5);
    emit menu->aboutToShow();
    QCOMPARE(status->text(), QStringLiteral("Recording - 1 frame, last 5s ago"));
    QCOMPARE(status->toolTip(), w.recorder->session().folder);
    QVERIFY(exportEntry->isEnabled() && folder->isEnabled() && !resume->isVisible());

    // Under the lock of a painting-less window the browser and the preferences stay at hand.
    QVERIFY(w.window->closeDocumentAt(0, false));
    QVERIFY(entry(menu, QStringLiteral("&Manage Recordings..."))->isEnabled());
    QVERIFY(entry(menu, QStringLiteral("Timelapse &Preferences..."))->isEnabled());
    // aboutToShow is not sent again after the close, so the record entry has to follow the closing
    // itself, not the next opening of the menu.
    QVERIFY(!w.window->recordAction()->isEnabled());
}

void TestMainWindowTimelapseMenu::exportWithoutFrames() {
    TimelapseWindow w;
    // Recording is never turned on, so the session has no frame. The hook would answer with an
    // empty name, a cancel, but the window has to stop with its own box before it asks for a file
    // at all.
    w.open(QStringLiteral("Sketch"));
    bool asked = false;
    w.window->setFileDialogHook([&](MainWindow::FileDialog, const QString&, const QString&, const QString&) {
        asked = true;
        return QString();
    });
    w.window->onSaveRecording();
    QVERIFY(!asked);
    QCOMPARE(w.boxes.size(), 1);
    QCOMPARE(w.boxes[0].title, QStringLiteral("Export Timelapse"));
    QVERIFY(w.boxes[0].text.startsWith(
        QStringLiteral("No timelapse frames have been recorded for this piece yet.")));
}

void TestMainWindowTimelapseMenu::exportSuggestion_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("saved"); // file name in the temporary folder, "" unsaved
    QTest::addColumn<QString>("suggestion");
    QTest::addColumn<bool>("choose");
    // The question mark becomes an underscore and the space stays. In the next row the name comes
    // from the file and not from the title, and only the last suffix goes: "Portrait.final.wip"
    // gives "Portrait.final".
    QTest::newRow("unsaved, cancelled") << "Cat? study"
                                        << ""
                                        << "Cat_ study" << false;
    QTest::newRow("saved, chosen") << "Portrait"
                                   << "Portrait.final.wip"
                                   << "Portrait.final" << true;
}

// The suggestion from the painting, the folder from its file; a cancel changes nothing, a chosen
// file is remembered and its export opens over the window with every frame on disk counted.
void TestMainWindowTimelapseMenu::exportSuggestion() {
    QFETCH(QString, title);
    QFETCH(QString, saved);
    QFETCH(QString, suggestion);
    QFETCH(bool, choose);
    const QString ffmpeg = dir_->filePath(QStringLiteral("ffmpeg"));
    // Works on until the window is cancelled, so no result box comes up.
    QVERIFY(test::writeScript(ffmpeg, test::fakeFfmpeg("exec sleep 30")));
    AppSettings::instance().setRecordingFfmpegPath(ffmpeg);
    TimelapseWindow w;
    const QString path = saved.isEmpty() ? QString() : dir_->filePath(saved);
    w.open(title, path.toUtf8());
    w.window->recordAction()->setChecked(true);
    w.capture();
    w.capture();

    QStringList asked;
    // The video itself need not exist. Its folder is made first and is later expected in
    // "ui/lastDir".
    const QString chosen = dir_->filePath(QStringLiteral("videos/out.mp4"));
    QVERIFY(QDir().mkpath(dir_->filePath(QStringLiteral("videos"))));
    w.window->setFileDialogHook([&](MainWindow::FileDialog kind, const QString& caption, const QString& start,
                                    const QString& filter) {
        // Notes the question as the window put it: caption, start path with the suggested name,
        // filter and kind. An empty answer stands for a cancelled dialog.
        asked = {caption, start, filter, kind == MainWindow::FileDialog::Save ? "save" : "open"};
        return choose ? chosen : QString();
    });
    w.window->onSaveRecording();
    const QString folder = saved.isEmpty() ? defaultExportFolder(QString()) : dir_->path();
    QCOMPARE(asked, (QStringList{QStringLiteral("Export Timelapse"), QDir(folder).filePath(suggestion),
                                 QStringLiteral("MP4 Video (*.mp4)"), QStringLiteral("save")}));
    const QList<TimelapseExportProgressDialog*> windows =
        w.window->findChildren<TimelapseExportProgressDialog*>();
    // A cancel may leave no trace, neither an export window nor a remembered folder, so this row
    // ends here.
    if (!choose) {
        QVERIFY(windows.isEmpty());
        QVERIFY(!AppSettings::instance().settings.contains(QStringLiteral("ui/lastDir")));
        return;
    }
    QCOMPARE(AppSettings::instance().settings.value(QStringLiteral("ui/lastDir")).toString(),
             dir_->filePath(QStringLiteral("videos")));
    QCOMPARE(windows.size(), 1);
    // The session's counter is held against an unbroken run of canvas files on disk, then against
    // the two captures above. A frame counted but not written would part the first two.
    QCOMPARE(w.recorder->session().frames, countContiguousFrames(w.recorder->session().folder, "canvas"));
    QCOMPARE(w.recorder->session().frames, 2);
    // Cancels the export, as the fake program would otherwise go on sleeping for 30 s.
    windows.first()->reject();
}

void TestMainWindowTimelapseMenu::framesFolder() {
    UrlCatcher catcher;
    // From here QDesktopServices::openUrl() hands file links to the catcher in place of the
    // desktop's file manager. The handler holds for the whole process.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    // Declared after the catcher, so it runs first on the way out, even when a check returns
    // early, and no handler is left pointing at a destroyed object.
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
    TimelapseWindow w;
    w.open(QStringLiteral("Sketch"));
    // Without a frame the command answers with a box and opens nothing; after one capture it opens
    // the session's folder and needs no box.
    w.window->onOpenFramesFolder();
    QVERIFY(catcher.urls.isEmpty());
    QCOMPARE(w.boxes.size(), 1);
    QCOMPARE(w.boxes[0].title, QStringLiteral("Open Frames Folder"));
    w.window->recordAction()->setChecked(true);
    w.capture();
    w.window->onOpenFramesFolder();
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(w.recorder->session().folder)});
}

// The painting a recording came from: an open one through another spelling of its path is
// made current without a second copy; a closed one opens, its folder remembered.
void TestMainWindowTimelapseMenu::recordedPaintingOpens() {
    TimelapseWindow w;
    QVERIFY(QDir().mkpath(dir_->filePath(QStringLiteral("art"))));
    const QString first = dir_->filePath(QStringLiteral("art/first.png"));
    const QString second = dir_->filePath(QStringLiteral("art/second.png"));
    const QString closed = dir_->filePath(QStringLiteral("art/closed.png"));
    // The closed painting is read from disk later, so its file has to be a real image. The open
    // ones are blank documents that merely carry these paths.
    for (const QString& p : {first, second, closed}) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::white);
        QVERIFY(image.save(p));
    }
    w.open(QStringLiteral("first"), first.toUtf8());
    w.open(QStringLiteral("second"), second.toUtf8());
    QCOMPARE(w.window->documents().count(), 2);
    // The spelling cleans up to art/first.png, the path of document 0. The second painting was
    // added last, so the switch back to document 0 shows.
    w.window->openRecordedPainting(dir_->filePath(QStringLiteral("art/../art/./first.png")));
    QCOMPARE(w.window->documents().count(), 2);
    QCOMPARE(w.window->currentDocument(), w.window->documents().at(0));

    // A path that no open painting has adds a document at the end, index 2, and makes it current.
    w.window->openRecordedPainting(closed);
    QCOMPARE(w.window->documents().count(), 3);
    QCOMPARE(w.window->currentDocument(), w.window->documents().at(2));
    QCOMPARE(AppSettings::instance().settings.value(QStringLiteral("ui/lastDir")).toString(),
             dir_->filePath(QStringLiteral("art")));
}

// Makes the QApplication before the test object. The .moc is included below because the Q_OBJECT
// classes are declared in a .cpp.
QTEST_MAIN(TestMainWindowTimelapseMenu)
#include "test_main_window_timelapse_menu.moc"
