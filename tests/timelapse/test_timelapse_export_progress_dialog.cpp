// The export progress window over real exports: a session of real JPEG frames in a temporary
// folder and small scripts standing in for ffmpeg (one that succeeds, one that fails with a
// message, one that waits at half way). The message boxes are answered as the user would,
// through the application's active modal widget.
#include "settings/app_settings.h"
#include "document/document_stats.h"
#include "fake_program.h"
#include "support/test_settings.h"
#include "timelapse/timelapse_export_job.h"
#include "timelapse/timelapse_session.h"
#include "ui/timelapse/timelapse_export_progress_dialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <functional>
#include <optional>

using namespace vesk;
using vesk::test::fakeFfmpeg;
using vesk::test::writeScript;

namespace {

// Receives the URLs the desktop services are asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // setUrlHandler is given this slot by name, as the string "open", so it has to stay a slot
    // taking one QUrl. A renamed slot would still compile and only fail to be called at run time.
    void open(const QUrl& url) { urls.append(url); }
};

// What a message box showed, and the button pressed to answer it.
struct SeenBox {
    bool seen = false;
    QString title;
    QString text;
    QString informative;
    QWidget* parent = nullptr;
    // Stays false too when the box has no informative label to look at.
    bool informativeWraps = false;
    bool progressShown = false; // a progress window still on screen under the box
};

// Answers the next modal box with the button of that text (empty: the box's escape button),
// after running before on it.
void answerNextBox(SeenBox& seen, const QString& button, std::function<void()> before = {}) {
    // Polls every 20 ms instead of waiting for the box, because the box comes up later, from the
    // event loop. The timer has no parent and ends itself once it has found a box. It writes to
    // seen by reference, so the caller's SeenBox must live until then.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, &seen, button, before] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopped before anything else, since before and the click may let further events run, and
        // a second tick would answer again. deleteLater is used because this code runs inside the
        // timer's own signal.
        timer->stop();
        timer->deleteLater();
        // Everything is read before the click, while the box is certain to exist.
        seen.seen = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.informative = box->informativeText();
        seen.parent = box->parentWidget();
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            seen.informativeWraps = label->wordWrap();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<TimelapseExportProgressDialog*>(top) && top->isVisible())
                seen.progressShown = true;
        // Runs with the box recorded but still unanswered, so a test can act on the progress
        // window underneath it.
        if (before)
            before();
        // The text must match exactly. Clicking by text takes the same path as a user's click,
        // unlike ending the box through its result code.
        for (QAbstractButton* b : box->buttons())
            if (b->text() == button) {
                b->click();
                return;
            }
        // Reached when no button carries the text, which includes the empty string. A label that
        // has changed therefore ends the box instead of leaving the test stuck under it.
        box->reject();
    });
    timer->start();
}

// The red part tells the frames apart: 40 for frame 0, 130 for frame 3. It stays within 255 up to
// frame 7 (250).
bool writeFrame(const QString& folder, int frame, const QString& stream) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(40 + frame * 30, 90, 120));
    return image.save(TimelapseSession::framePath(folder, frame, stream), "JPEG", 90);
}

// Objects given to deleteLater otherwise wait for the event loop. A null receiver means the
// pending deletions of all objects, so a QPointer can be checked on the next line.
void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A missing label gives a text that fails the comparison readably, where a null pointer would
// crash the test.
QString labelText(QWidget* dialog, const char* name) {
    auto* label = dialog->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<no label>");
}

} // namespace

class TestTimelapseExportProgressDialog : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void builtAsASeparateWindow();
    void timeLeft_data();
    void timeLeft();
    void successListsTheVideos_data();
    void successListsTheVideos();
    void failureShowsTheJobsText();
    void cancelWhileRunning_data();
    void cancelWhileRunning();
    void closeAfterTheEndJustCloses();
    void parentDialogClosingKeepsTheExport();

private:
    // The canvas stream is always written, the other two only with allStreams: 3 frames with all
    // streams make 9 JPEG files, 4 frames without them make 4. The frame count is set by hand and
    // has to agree with the files.
    TimelapseSession makeSession(const QString& name, int frames, bool allStreams) {
        TimelapseSession s;
        s.folder = dir_->filePath(name);
        s.streamCanvas = true;
        s.streamWindow = allStreams;
        s.streamView = allStreams;
        QDir().mkpath(s.folder);
        for (int i = 0; i < frames; ++i)
            for (const char* stream : {"canvas", "window", "view"})
                if (allStreams || QLatin1String(stream) == QLatin1String("canvas"))
                    writeFrame(s.folder, i, QLatin1String(stream));
        s.frames = frames;
        return s;
    }
    QString script(const QString& name, const QByteArray& body) {
        const QString path = dir_->filePath(name);
        // An empty path tells that the script could not be written.
        return writeScript(path, body) ? path : QString();
    }
    // An ffmpeg that reports frame 2 of 4 (half of the one stream) and then waits.
    QString waitingFfmpeg() {
        // Frame 2 stands for 50 % only in a session of 4 frames with one stream, so tests waiting
        // for 50 must build exactly that. exec puts sleep in the shell's place; without it,
        // killing the process would end the shell and leave sleep running.
        return script("waits", fakeFfmpeg("echo partial > \"$last\"\n"
                                          "printf 'frame=2\\nprogress=continue\\n'\n"
                                          "exec sleep 30"));
    }

    // Optional, so that init can build it anew and cleanup can end it at a chosen moment, for each
    // test and each data row.
    std::optional<test::ScopedSettingsStore> store_;
    std::optional<QTemporaryDir> dir_;
    QWidget host_; // the window the exports belong to
};

void TestTimelapseExportProgressDialog::init() {
    store_.emplace();
    dir_.emplace();
    QVERIFY(dir_->isValid());
    AppSettings& settings = AppSettings::instance();
    // Set for every row, so that no expectation rests on the defaults of these two settings.
    settings.setTimelapseIntroPreview(false);
    settings.setTimelapseAspectMode(0);
}

void TestTimelapseExportProgressDialog::cleanup() {
    // Goes first: a dialog that was only rejected, as in timeLeft, is deleted here while its
    // folder and the settings store still exist.
    flushDeletes();
    dir_.reset();
    store_.reset();
}

// Non-modal so painting goes on; deleted when it closes; the four parts top to bottom.
void TestTimelapseExportProgressDialog::builtAsASeparateWindow() {
    // The window deletes itself, so it is held by a QPointer, which turns null at that moment. The
    // waiting script keeps the export from ending by itself during the checks.
    QPointer<TimelapseExportProgressDialog> dialog = new TimelapseExportProgressDialog(
        makeSession("built", 4, false), dir_->filePath("built.mp4"), 10, waitingFfmpeg(), &host_);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Building Timelapse"));
    QCOMPARE(dialog->windowModality(), Qt::NonModal);
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(dialog->isWindow());
    QVERIFY(dialog->windowFlags() & Qt::CustomizeWindowHint);
    QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(dialog->minimumWidth(), 460);
    QCOMPARE(labelText(dialog, "statusLabel"), QStringLiteral("Building timelapse video..."));
    auto* bar = dialog->findChild<QProgressBar*>();
    QCOMPARE(QList<int>({bar->minimum(), bar->maximum(), bar->value()}), QList<int>({0, 100, 0}));
    auto* detail = dialog->findChild<QLabel*>(QStringLiteral("detailLabel"));
    QCOMPARE(detail->styleSheet(), QStringLiteral("color:#888; font-size:10px;"));
    QVERIFY(detail->wordWrap());
    auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"));
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    // Without focus the button gets no key presses, so a stray Space cannot cancel the export.
    QCOMPARE(cancel->focusPolicy(), Qt::NoFocus);
    // The window was never shown, yet rejecting it must still lead to its deletion.
    dialog->reject();
    flushDeletes();
    QVERIFY(dialog.isNull());
}

void TestTimelapseExportProgressDialog::timeLeft_data() {
    QTest::addColumn<int>("percent");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QString>("detail");
    const QString frame = QStringLiteral("canvas stream (1 of 1) - frame 2 of 4");
    // Time left in proportion to time spent: 40 s for 50 % leaves 40 s, and 20 s for 10 % leaves
    // 180 s, shown as 3 min. At 4 % the same sum would give 960 s but no estimate is shown, and at
    // 99 % after 1 s about 10 ms are left, which rounds to 0 s and is left out too.
    QTest::newRow("50 % after 40 s") << 50 << qint64(40000) << frame + "   -   about 40s left";
    QTest::newRow("10 % after 20 s") << 10 << qint64(20000) << frame + "   -   about 3 min left";
    QTest::newRow("4 %: too early") << 4 << qint64(40000) << frame;
    QTest::newRow("estimate of 0 s") << 99 << qint64(1000) << frame;
}

void TestTimelapseExportProgressDialog::timeLeft() {
    QFETCH(int, percent);
    QFETCH(qint64, elapsedMs);
    QFETCH(QString, detail);
    auto* dialog = new TimelapseExportProgressDialog(makeSession("time", 4, false),
                                                     dir_->filePath("time.mp4"), 10, waitingFfmpeg(), &host_);
    // A fixed clock replaces real waiting. It has to be set before onProgress, which works out the
    // estimate.
    dialog->setElapsedClock([elapsedMs] { return elapsedMs; });
    // No events are processed between here and the checks, so the script's own progress report
    // cannot replace this text.
    dialog->onProgress(percent, QStringLiteral("canvas stream (1 of 1) - frame 2 of 4"));
    QCOMPARE(labelText(dialog, "detailLabel"), detail);
    QCOMPARE(dialog->findChild<QProgressBar*>()->value(), percent);
    dialog->reject();
}

void TestTimelapseExportProgressDialog::successListsTheVideos_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("opensFolder");
    QTest::newRow("Show in Folder") << "Show in Folder" << true;
    QTest::newRow("Close") << "Close" << false;
}

void TestTimelapseExportProgressDialog::successListsTheVideos() {
    QFETCH(QString, button);
    QFETCH(bool, opensFolder);
    UrlCatcher catcher;
    // Without this handler, Show in Folder would open a real file manager.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    // Declared after catcher and so destroyed before it: the handler is gone before its receiver
    // is. The guard also runs when a failed check returns early.
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
    const QString ffmpeg = script("works", fakeFfmpeg("echo video > \"$last\"\nexit 0"));
    const QString out = dir_->filePath("videos/harbour.mp4");
    QVERIFY(QDir().mkpath(dir_->filePath("videos")));
    // Only the difference is compared, as the store may already hold a count.
    const uint64_t exportedBefore = StatsStore::instance().demosExported;

    SeenBox box;
    // Set up before the export exists, so the box cannot come up with nobody to answer it.
    answerNextBox(box, button);
    QPointer<TimelapseExportProgressDialog> dialog =
        new TimelapseExportProgressDialog(makeSession("three", 3, true), out, 10, ffmpeg, &host_);
    // Before the first video is built, the window names the three it will write.
    QCOMPARE(dialog->filesLabel()->text(), "Writes 3 video(s) into " +
                                               QDir::toNativeSeparators(dir_->filePath("videos")) +
                                               ":\nharbour_canvas.mp4\nharbour_window.mp4\nharbour_view.mp4");
    // isHidden and not isVisible, because a child of a window not yet shown is never visible.
    QVERIFY(!dialog->filesLabel()->isHidden());
    dialog->show();
    QTRY_VERIFY_WITH_TIMEOUT(box.seen, 30000);
    flushDeletes();
    QVERIFY(dialog.isNull());

    // These paths keep forward slashes, while the label above is compared with native separators.
    const QString base = dir_->filePath("videos/harbour");
    QCOMPARE(box.title, QStringLiteral("Timelapse Exported"));
    QCOMPARE(box.text, QStringLiteral("Wrote 3 video(s):"));
    QCOMPARE(box.informative, base + "_canvas.mp4\n" + base + "_window.mp4\n" + base + "_view.mp4");
    QVERIFY2(!box.informativeWraps, "each path may break over two lines");
    QVERIFY2(!box.progressShown, "the result opens over the progress window");
    QCOMPARE(box.parent, &host_);
    // Three videos from one session count as one export.
    QCOMPARE(StatsStore::instance().demosExported, exportedBefore + 1);
    // The folder is opened, once, and not the single videos.
    if (opensFolder)
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(dir_->filePath("videos"))});
    else
        QVERIFY(catcher.urls.isEmpty());
}

void TestTimelapseExportProgressDialog::failureShowsTheJobsText() {
    const QString ffmpeg = script("fails", fakeFfmpeg("echo 'no space left for the video' >&2\nexit 1"));
    const uint64_t exportedBefore = StatsStore::instance().demosExported;
    SeenBox box;
    answerNextBox(box, QStringLiteral("OK"));
    QPointer<TimelapseExportProgressDialog> dialog = new TimelapseExportProgressDialog(
        makeSession("failing", 3, false), dir_->filePath("fails.mp4"), 10, ffmpeg, &host_);
    dialog->show();
    QTRY_VERIFY_WITH_TIMEOUT(box.seen, 30000);
    flushDeletes();
    QVERIFY(dialog.isNull());
    QCOMPARE(box.title, QStringLiteral("Export Failed"));
    // The last newline is the one echo wrote: the script's error output is passed on as it came.
    QCOMPARE(box.text, QStringLiteral(
                           "ffmpeg failed while encoding the canvas stream:\nno space left for the video\n"));
    QCOMPARE(box.parent, &host_);
    // A failed export leaves the count alone.
    QCOMPARE(StatsStore::instance().demosExported, exportedBefore);
}

void TestTimelapseExportProgressDialog::cancelWhileRunning_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "button";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("window closed") << "close";
}

void TestTimelapseExportProgressDialog::cancelWhileRunning() {
    QFETCH(QString, how);
    QPointer<TimelapseExportProgressDialog> dialog = new TimelapseExportProgressDialog(
        makeSession("running", 4, false), dir_->filePath("running.mp4"), 10, waitingFfmpeg(), &host_);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto* bar = dialog->findChild<QProgressBar*>();
    // Reaching 50 proves that the script is running and has reported, so the cancel hits a live
    // process. The script then sleeps, and the value stays put.
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 50, 30000);
    QCOMPARE(labelText(dialog, "statusLabel"), QStringLiteral("Building timelapse video..."));
    // Fetched now and read again after the cancel; as a child of the dialog it is valid until
    // flushDeletes.
    auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"));

    if (how == QLatin1String("button"))
        cancel->click();
    else if (how == QLatin1String("escape"))
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        dialog->close();

    // Until the deferred delete runs, the window shows what happened, and shows no box.
    QVERIFY(dialog);
    QVERIFY(dialog->ended());
    QVERIFY(!dialog->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(!cancel->isEnabled());
    QCOMPARE(cancel->text(), QStringLiteral("Cancelling..."));
    QCOMPARE(labelText(dialog, "statusLabel"), QStringLiteral("Cancelling..."));
    // The script had already written to its output before waiting, and still nothing may remain
    // under the final name.
    QVERIFY(!QFile::exists(dir_->filePath("running_canvas.mp4")));
    flushDeletes();
    QVERIFY(dialog.isNull());
}

// While the success box is up the export has ended: closing the window then closes it, with no
// cancel, and the box's answer finds the window gone without harm.
void TestTimelapseExportProgressDialog::closeAfterTheEndJustCloses() {
    const QString ffmpeg = script("works", fakeFfmpeg("echo video > \"$last\"\nexit 0"));
    QPointer<TimelapseExportProgressDialog> dialog = new TimelapseExportProgressDialog(
        makeSession("ended", 2, false), dir_->filePath("ended.mp4"), 10, ffmpeg, &host_);
    dialog->show();
    bool closed = false;
    SeenBox box;
    // The lambda uses locals by reference, which is sound because the wait below keeps them alive.
    // A failed QVERIFY in it leaves only the lambda; closed then stays false and fails the test
    // further down.
    answerNextBox(box, QStringLiteral("Close"), [&] {
        QVERIFY(dialog && dialog->ended());
        closed = dialog->close();
    });
    QTRY_VERIFY_WITH_TIMEOUT(box.seen, 30000);
    QVERIFY(closed);
    flushDeletes();
    QVERIFY(dialog.isNull());
    // Closing after the end must not remove the finished video.
    QVERIFY(QFile::exists(dir_->filePath("ended_canvas.mp4")));
}

void TestTimelapseExportProgressDialog::parentDialogClosingKeepsTheExport() {
    auto* browser = new QDialog(&host_);
    browser->show();
    QPointer<TimelapseExportProgressDialog> dialog = new TimelapseExportProgressDialog(
        makeSession("browser", 4, false), dir_->filePath("browser.mp4"), 10, waitingFfmpeg(), browser);
    dialog->show();
    QTRY_COMPARE_WITH_TIMEOUT(dialog->findChild<QProgressBar*>()->value(), 50, 30000);
    // reject is the export window's chance to leave the browser. A QObject deletes its children,
    // so if it still belonged to the browser, the delete below would take it along and the
    // QPointer would be null.
    browser->reject();
    delete browser;
    QVERIFY(dialog);
    QCOMPARE(dialog->parentWidget(), &host_);
    // Changing a widget's parent can turn it into an embedded child and hides it, so both are
    // checked after the move.
    QVERIFY(dialog->isWindow());
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->ended());
    dialog->reject();
    flushDeletes();
    QVERIFY(dialog.isNull());
}

// The classes with Q_OBJECT are defined in this .cpp, so the generated .moc has to be included
// below them.
QTEST_MAIN(TestTimelapseExportProgressDialog)
#include "test_timelapse_export_progress_dialog.moc"
