// The real main window under Xvfb records a new painting: a stroke is followed by frames of
// all three streams at the sizes of the canvas view and of the window, and a frame taken with
// the view mirrored is marked in the session. The Timelapse menu's status entry and the resume
// command follow the recorder, whose clock the tests set.
#include "app/main_window_factory.h"
#include "canvas/canvas_widget.h"
#include "settings/app_settings.h"
#include "support/blank_painting_start.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "timelapse/timelapse_recorder.h"
#include "ui/mainwindow/main_window.h"

#include <QAction>
#include <QApplication>
#include <QImageReader>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace vesk;

class TestMainWindowRecordingGl : public QObject {
    Q_OBJECT

private slots:
    void recordsTheCurrentPainting();
    void menuStatusEntry_data();
    void menuStatusEntry();
    void resumeSaysWhetherItRecords_data();
    void resumeSaysWhetherItRecords();
};

namespace {

// A main window recording its new painting's canvas stream, with the recorder's clock in the
// test's hands and every message box answered at once.
struct RecordingWindow {
    explicit RecordingWindow(bool streams = true) {
        AppSettings& settings = AppSettings::instance();
        settings.setRecordingEnabledDefault(true);
        settings.setRecordingIntervalSeconds(600); // the test ticks, not the timer
        settings.setRecordingFramesDirectory(frames.path());
        settings.setRecordingCaptureFullCanvas(streams);
        settings.setRecordingCaptureWindow(false);
        settings.setRecordingCaptureCanvasView(false);
        widget = createMainWindow();
        window = qobject_cast<MainWindow*>(widget.get());
        if (!window)
            return;
        // Set before the first painting opens: without a stream its recording stops at once,
        // with the box that says so.
        window->setMessageHook([](QMessageBox::Icon, const QString&, const QString&,
                                  QMessageBox::StandardButtons,
                                  QMessageBox::StandardButton) { return QMessageBox::Ok; });
        vesk::test::startOnBlankPainting(widget.get());
        recorder = window->recorder();
        recorder->setClock([this] { return now; });
    }
    // One frame now: the tick captures at once while nothing is pressed on the canvas and the
    // encoder has finished the frame before.
    void capture() {
        recorder->settleFrames();
        recorder->noteStrokeCompleted();
        recorder->onTick();
    }

    test::ScopedSettingsStore store;
    QTemporaryDir frames;
    QDateTime now = QDateTime(QDate(2026, 12, 19), QTime(9, 0));
    std::unique_ptr<QWidget> widget;
    MainWindow* window = nullptr;
    TimelapseRecorder* recorder = nullptr;
};

// The four entries the window refreshes, as plain actions.
struct MenuEntries {
    QAction status{QStringLiteral("(no recording)")};
    QAction resume{QStringLiteral("Resume After Problem..")};
    QAction exportEntry{QStringLiteral("&Export Timelapse Video...")};
    QAction framesFolder{QStringLiteral("Open &Frames Folder")};
};

enum class Scene { NoDocument, FrameFiveSecondsAgo, AfterSwitch, PausedTwoFrames, StoppedTwoLines };

} // namespace

void TestMainWindowRecordingGl::recordsTheCurrentPainting() {
    test::ScopedSettingsStore store;
    QTemporaryDir frames;
    AppSettings& settings = AppSettings::instance();
    settings.setRecordingEnabledDefault(true);
    settings.setRecordingIntervalSeconds(1);
    settings.setRecordingFramesDirectory(frames.path());

    std::unique_ptr<QWidget> widget = createMainWindow();
    vesk::test::startOnBlankPainting(widget.get());
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window && QTest::qWaitForWindowExposed(window));
    TimelapseRecorder* recorder = window->recorder();
    QVERIFY(recorder);
    QVERIFY(recorder->recording());
    CanvasWidget* canvas = window->canvasWidget();

    test::mouseStroke(canvas, QPointF(200, 200), QPointF(400, 260));
    QTRY_VERIFY_WITH_TIMEOUT(recorder->session().frames >= 1, 5000);
    recorder->settleFrames();
    const QString folder = recorder->session().folder;
    for (const char* stream : {"canvas", "window", "view"}) {
        QImageReader reader(TimelapseSession::framePath(folder, 0, stream));
        QVERIFY2(!reader.read().isNull(), stream);
    }
    const qreal dpr = canvas->devicePixelRatioF();
    QCOMPARE(frameImageSize(folder, "view", 0), (QSizeF(canvas->size()) * dpr).toSize());
    QCOMPARE(frameImageSize(folder, "window", 0),
             (QSizeF(window->size()) * window->devicePixelRatioF()).toSize());

    canvas->setMirrored(true);
    const int before = recorder->session().frames;
    test::mouseStroke(canvas, QPointF(300, 300), QPointF(450, 200));
    QTRY_VERIFY_WITH_TIMEOUT(recorder->session().frames > before, 5000);
    recorder->settleFrames();
    TimelapseSession stored;
    QVERIFY(TimelapseSession::readManifest(folder, stored));
    QVERIFY(stored.mirroredFrames.contains(before));
    QVERIFY(!stored.mirroredFrames.contains(0));
}

void TestMainWindowRecordingGl::menuStatusEntry_data() {
    QTest::addColumn<int>("scene");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("folderTip"); // the session folder as the entry's tooltip, else none
    QTest::addColumn<bool>("resumeVisible");
    QTest::addColumn<bool>("exportEnabled");
    QTest::addColumn<bool>("folderEnabled");
    QTest::newRow("no document") << int(Scene::NoDocument) << "(no document open)" << false << false << false
                                 << false;
    QTest::newRow("one frame 5 s ago") << int(Scene::FrameFiveSecondsAgo)
                                       << "Recording - 1 frame, last 5s ago" << true << false << true << true;
    QTest::newRow("right after a document switch")
        << int(Scene::AfterSwitch) << "Recording - 0 frames" << true << false << false << true;
    QTest::newRow("paused with 2 frames")
        << int(Scene::PausedTwoFrames) << "Paused - 2 frames kept" << true << false << true << true;
    QTest::newRow("stopped with a two-line problem")
        << int(Scene::StoppedTwoLines)
        << "Problem: Timelapse recording stopped: frames are not being written." << true << true << true
        << true;
}

void TestMainWindowRecordingGl::menuStatusEntry() {
    QFETCH(int, scene);
    QFETCH(QString, text);
    QFETCH(bool, folderTip);
    QFETCH(bool, resumeVisible);
    QFETCH(bool, exportEnabled);
    QFETCH(bool, folderEnabled);

    RecordingWindow w;
    QVERIFY(w.window && w.recorder && w.recorder->isCapturing());
    switch (Scene(scene)) {
    case Scene::NoDocument:
        QVERIFY(w.window->closeDocumentAt(0, false));
        break;
    case Scene::FrameFiveSecondsAgo:
        w.capture();
        w.now = w.now.addSecs(5);
        break;
    case Scene::AfterSwitch:
        w.capture();
        QCOMPARE(w.recorder->session().frames, 1);
        w.window->addDocument(MainWindow::makeBlankDocument(640, 480), QStringLiteral("Second"));
        w.now = w.now.addSecs(5);
        QVERIFY(!w.recorder->lastCapture().isValid());
        break;
    case Scene::PausedTwoFrames:
        w.capture();
        w.now = w.now.addSecs(10);
        w.capture();
        w.recorder->setRecording(false);
        break;
    case Scene::StoppedTwoLines:
        w.capture();
        w.recorder->encodeState().lastError = QStringLiteral("disk full");
        w.recorder->encodeState().errors.store(3);
        w.recorder->onTick();
        QVERIFY(w.recorder->stopped());
        QVERIFY(w.recorder->problemText().contains(QLatin1Char('\n')));
        break;
    }

    MenuEntries m;
    m.resume.setVisible(!resumeVisible);
    m.exportEntry.setEnabled(!exportEnabled);
    m.framesFolder.setEnabled(!folderEnabled);
    w.window->recordingStatusText(&m.status, &m.resume, &m.exportEntry, &m.framesFolder);
    QCOMPARE(m.status.text(), text);
    // An action without a tooltip of its own reads back its text.
    QCOMPARE(m.status.toolTip(), folderTip ? w.recorder->session().folder : text);
    QVERIFY(!folderTip || !w.recorder->session().folder.isEmpty());
    QCOMPARE(m.resume.isVisible(), resumeVisible);
    QCOMPARE(m.exportEntry.isEnabled(), exportEnabled);
    QCOMPARE(m.framesFolder.isEnabled(), folderEnabled);
}

void TestMainWindowRecordingGl::resumeSaysWhetherItRecords_data() {
    QTest::addColumn<bool>("streams");
    QTest::addColumn<QString>("message");
    QTest::newRow("after a problem") << true << "Timelapse recording resumed";
    QTest::newRow("every capture stream off")
        << false << "Timelapse could not resume - check Timelapse Preferences";
}

void TestMainWindowRecordingGl::resumeSaysWhetherItRecords() {
    QFETCH(bool, streams);
    QFETCH(QString, message);
    RecordingWindow w(streams);
    QVERIFY(w.window && w.recorder);
    if (streams) {
        w.recorder->encodeState().errors.store(3);
        w.recorder->onTick();
    }
    // Without streams the new painting's session stopped as it started.
    QVERIFY(w.recorder->stopped());
    w.window->resumeRecording();
    QCOMPARE(w.window->statusBar()->currentMessage(), message);
    QCOMPARE(w.recorder->isCapturing(), streams);
}

QTEST_MAIN(TestMainWindowRecordingGl)
#include "test_main_window_recording_gl.moc"
