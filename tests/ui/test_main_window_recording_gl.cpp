// The real main window under Xvfb records a new painting: a stroke is followed by frames of
// all three streams at the sizes of the canvas view and of the window, and a frame taken with
// the view mirrored is marked in the session.
#include "app/main_window_factory.h"
#include "app/settings/app_settings.h"
#include "canvas/canvas_widget.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "timelapse/timelapse_recorder.h"
#include "ui/mainwindow/main_window.h"

#include <QApplication>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

using namespace vesk;

class TestMainWindowRecordingGl : public QObject {
    Q_OBJECT

private slots:
    void recordsTheCurrentPainting();
};

void TestMainWindowRecordingGl::recordsTheCurrentPainting() {
    test::ScopedSettingsStore store;
    QTemporaryDir frames;
    AppSettings& settings = AppSettings::instance();
    settings.setRecordingEnabledDefault(true);
    settings.setRecordingIntervalSeconds(1);
    settings.setRecordingFramesDirectory(frames.path());

    std::unique_ptr<QWidget> widget = createMainWindow();
    openStartupDocuments(widget.get(), {});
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

QTEST_MAIN(TestMainWindowRecordingGl)
#include "test_main_window_recording_gl.moc"
