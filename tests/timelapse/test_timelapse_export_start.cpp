// Starting an export: the checks before the progress window opens, on real session folders with
// real JPEG frames, and scripts standing in for ffmpeg. The boxes are answered as the painter
// would, through the application's active modal widget.
#include "settings/app_settings.h"
#include "fake_program.h"
#include "session_fixture.h"
#include "support/test_settings.h"
#include "support/while_modal_open.h"
#include "timelapse/timelapse_session.h"
#include "ui/timelapse/timelapse_export_progress_dialog.h"
#include "ui/timelapse/timelapse_export_start.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace vesk;
using vesk::test::fakeFfmpeg;
using vesk::test::writeScript;

namespace {

struct SeenBox {
    QString title;
    QString text;
    QWidget* parent = nullptr;
};

void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestTimelapseExportStart : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void refusals_data();
    void refusals();
    void usesTheEditsOnDisk();
    void twoCallsTwoWindows();

private:
    // Runs the export start with the box it shows answered; the box seen is returned.
    bool startAnswering(const TimelapseSession& s, const QString& ffmpeg, SeenBox& seen) {
        bool result = true;
        const bool boxSeen = test::whileModalOpen<QMessageBox>(
            [&] { result = startTimelapseExport(s, dir_->filePath("out.mp4"), 10, ffmpeg, &host_); },
            [&](QMessageBox& box) {
                seen.title = box.windowTitle();
                seen.text = box.text();
                seen.parent = box.parentWidget();
                box.accept();
            });
        if (!boxSeen)
            seen.title = QStringLiteral("<no box>");
        return result;
    }
    // An ffmpeg that logs each export run's arguments and then works on (until it is cancelled),
    // so no result box comes up while the test waits.
    QString loggingFfmpeg() {
        const QString path = dir_->filePath("ffmpeg-logs");
        const QByteArray log = QFile::encodeName(dir_->filePath("runs.log"));
        return writeScript(path, fakeFfmpeg("echo \"$*\" >> '" + log + "'\nexec sleep 30")) ? path
                                                                                            : QString();
    }
    QList<TimelapseExportProgressDialog*> progressWindows() const {
        return host_.findChildren<TimelapseExportProgressDialog*>();
    }

    std::optional<test::ScopedSettingsStore> store_;
    std::optional<QTemporaryDir> dir_;
    QByteArray savedPath_;
    QWidget host_;
};

void TestTimelapseExportStart::initTestCase() {
    store_.emplace();
    AppSettings::instance().setTimelapseIntroPreview(false);
    savedPath_ = qgetenv("PATH");
}

void TestTimelapseExportStart::init() {
    dir_.emplace();
    QVERIFY(dir_->isValid());
}

void TestTimelapseExportStart::cleanup() {
    for (TimelapseExportProgressDialog* d : progressWindows())
        d->reject();
    flushDeletes();
    qputenv("PATH", savedPath_);
    dir_.reset();
}

// Each refusal shows its own box over the caller's window and opens nothing. A session cut away
// entirely is refused before ffmpeg is looked for, so a missing ffmpeg does not hide why.
void TestTimelapseExportStart::refusals_data() {
    QTest::addColumn<int>("frames");
    QTest::addColumn<bool>("hideAll");
    QTest::addColumn<bool>("ffmpegThere");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    const QString noImages = QStringLiteral("That recording has no usable images in it!");
    const QString allCut =
        QStringLiteral("Every frame in this recording is trimmed/hidden, so the video can't be "
                       "made!\n\nUse \"Reset\" in the recordings browser to bring them all back.");
    const QString noFfmpeg = QStringLiteral(
        "\"ffmpeg\" is needed to turn the frames into a video, and it could not be found.\n\nSet its "
        "location in Timelapse > Timelapse Preferences, or use Open Frames Folder to see the jpgs "
        "directly");
    QTest::newRow("no frames") << 0 << false << true << "Export Timelapse" << noImages;
    QTest::newRow("every frame hidden, ffmpeg there") << 3 << true << true << "Export Timelapse" << allCut;
    QTest::newRow("every frame hidden, no ffmpeg") << 3 << true << false << "Export Timelapse" << allCut;
    QTest::newRow("no ffmpeg") << 3 << false << false << "ffmpeg Not Found" << noFfmpeg;
}

void TestTimelapseExportStart::refusals() {
    QFETCH(int, frames);
    QFETCH(bool, hideAll);
    QFETCH(bool, ffmpegThere);
    QFETCH(QString, title);
    QFETCH(QString, text);
    test::RecordingSpec spec;
    spec.frames = frames;
    TimelapseSession s = test::makeRecording(dir_->path(), "session", spec);
    if (hideAll) {
        TimelapseEdits e;
        e.hidden = {0, 1, 2};
        QVERIFY(TimelapseEdits::write(s.folder, e));
    }
    // Without ffmpeg: nothing configured and an empty search path.
    QVERIFY(QDir(dir_->path()).mkpath("empty-bin"));
    qputenv("PATH", QFile::encodeName(dir_->filePath("empty-bin")));
    const QString ffmpeg = ffmpegThere ? loggingFfmpeg() : QString();

    SeenBox seen;
    QVERIFY(!startAnswering(s, ffmpeg, seen));
    QCOMPARE(seen.title, title);
    QCOMPARE(seen.text, text);
    QCOMPARE(seen.parent, &host_);
    QVERIFY(progressWindows().isEmpty());
    QCOMPARE(test::lineCount(dir_->filePath("runs.log")), 0);
}

// The caller's copy may be older than the edits file: the export takes what is on disk.
void TestTimelapseExportStart::usesTheEditsOnDisk() {
    test::RecordingSpec spec;
    spec.frames = 5;
    const TimelapseSession listed = test::makeRecording(dir_->path(), "session", spec);
    QVERIFY(listed.edits.isDefault());
    TimelapseEdits onDisk;
    onDisk.startHere(2);
    QVERIFY(TimelapseEdits::write(listed.folder, onDisk));

    const QString ffmpeg = loggingFfmpeg();
    QVERIFY(startTimelapseExport(listed, dir_->filePath("out.mp4"), 10, ffmpeg, &host_));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    const QList<TimelapseExportProgressDialog*> windows = progressWindows();
    QCOMPARE(windows.size(), 1);
    QVERIFY(windows.first()->isVisible());
    QCOMPARE(windows.first()->windowModality(), Qt::NonModal);
    QTRY_VERIFY_WITH_TIMEOUT(test::lineCount(dir_->filePath("runs.log")) > 0, 30000);
    const QString run = QString::fromUtf8(test::fileBytes(dir_->filePath("runs.log")));
    QVERIFY2(run.contains(QStringLiteral("-start_number 2 ")), qPrintable(run));
}

void TestTimelapseExportStart::twoCallsTwoWindows() {
    test::RecordingSpec spec;
    const TimelapseSession s = test::makeRecording(dir_->path(), "session", spec);
    const QString ffmpeg = loggingFfmpeg();
    QVERIFY(startTimelapseExport(s, dir_->filePath("one.mp4"), 10, ffmpeg, &host_));
    QVERIFY(startTimelapseExport(s, dir_->filePath("two.mp4"), 10, ffmpeg, &host_));
    const QList<TimelapseExportProgressDialog*> windows = progressWindows();
    QCOMPARE(windows.size(), 2);
    QVERIFY(windows[0] != windows[1]);
    QVERIFY(windows[0]->isVisible() && windows[1]->isVisible());
}

QTEST_MAIN(TestTimelapseExportStart)
#include "test_timelapse_export_start.moc"
