// What a painter sees of the recordings browser: the real main window under Xvfb records a few
// frames of its painting, then the browser opens over it. Screens read back from the X server
// into the test's artefact folder are checked at sample points: the selected card, the frame in
// the preview, playback moving on, and a hidden frame marked on the slider.
#include "app/main_window_factory.h"
#include "app/theme.h"
#include "canvas/canvas_widget.h"
#include "settings/app_settings.h"
#include "support/blank_painting_start.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "timelapse/timelapse_recorder.h"
#include "ui/mainwindow/main_window.h"
#include "ui/timelapse/timelapse_browser_dialog.h"
#include "ui/widgets/trim_slider.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

using namespace vesk;

namespace {

QImage grabOf(QWidget* window) {
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

int distance(QColor a, QColor b) {
    return std::max(
        {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

int countNear(const QImage& image, const QRect& area, QColor colour, int tolerance) {
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += distance(image.pixelColor(x, y), colour) <= tolerance ? 1 : 0;
    return n;
}

void save(const QImage& image, const QString& name) {
    const QString path = QDir(test::artifactDir()).filePath(name);
    QVERIFY2(image.save(path), qPrintable(path));
    qInfo().noquote() << "screenshot:" << path;
}

} // namespace

class TestTimelapseBrowserOnScreenGl : public QObject {
    Q_OBJECT

private slots:
    // The program's own theme, as its start-up applies it.
    void initTestCase() { applyTheme(0); }
    void browserOverARecordedPainting();
};

void TestTimelapseBrowserOnScreenGl::browserOverARecordedPainting() {
    test::ScopedSettingsStore store;
    QTemporaryDir frames;
    AppSettings& settings = AppSettings::instance();
    settings.setRecordingEnabledDefault(true);
    settings.setRecordingIntervalSeconds(600); // the test ticks, not the timer
    settings.setRecordingFramesDirectory(frames.path());
    settings.setRecordingCaptureFullCanvas(true);
    settings.setRecordingCaptureWindow(true);
    settings.setRecordingCaptureCanvasView(false);
    settings.setRecordingOutputFps(10);

    std::unique_ptr<QWidget> widget = createMainWindow();
    vesk::test::startOnBlankPainting(widget.get());
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window && QTest::qWaitForWindowExposed(window));
    TimelapseRecorder* recorder = window->recorder();
    QVERIFY(recorder && recorder->recording());
    QDateTime now(QDate(2026, 12, 19), QTime(9, 0));
    recorder->setClock([&now] { return now; });
    CanvasWidget* canvas = window->canvasWidget();

    // Four strokes, a frame after each: every frame holds one more stroke than the one before.
    for (int i = 0; i < 4; ++i) {
        test::mouseStroke(canvas, QPointF(150 + 60 * i, 180), QPointF(190 + 60 * i, 420), 20);
        QCoreApplication::processEvents();
        recorder->settleFrames();
        recorder->noteStrokeCompleted();
        now = now.addSecs(601);
        recorder->onTick();
    }
    recorder->settleFrames();
    QCOMPARE(recorder->session().frames, 4);

    auto* browser = new TimelapseBrowserDialog(recorder->session().folder, window);
    browser->setAttribute(Qt::WA_DeleteOnClose);
    browser->show();
    QVERIFY(QTest::qWaitForWindowExposed(browser));
    QTest::qWait(200);
    auto* list = browser->findChild<QListWidget*>(QStringLiteral("sessionList"));
    auto* preview = browser->findChild<QLabel*>(QStringLiteral("preview"));
    auto* slider = browser->findChild<TrimSlider*>(QStringLiteral("frameSlider"));
    auto* play = browser->findChild<QPushButton*>(QStringLiteral("playButton"));
    auto* hide = browser->findChild<QPushButton*>(QStringLiteral("hideFrameButton"));
    QVERIFY(list && preview && slider && play && hide);
    QCOMPARE(list->count(), 1);
    QCOMPARE(slider->value(), 3);

    QImage shot = grabOf(browser);
    save(shot, QStringLiteral("timelapse_browser_last_frame.png"));
    // The card of the recording being made, selected: the highlight behind it.
    const QRect card =
        list->visualItemRect(list->item(0)).translated(list->viewport()->mapTo(browser, QPoint()));
    const QColor highlight = list->palette().color(QPalette::Active, QPalette::Highlight);
    QVERIFY2(countNear(shot, card, highlight, 12) > card.width() * card.height() / 3, "no selected card");
    // The "RECORDING" pill's fill at the card's right end.
    QVERIFY(countNear(shot, card.adjusted(card.width() / 2, 0, 0, 0), QColor(110, 39, 39), 12) > 40);

    // The preview shows the decoded frame: its middle matches the frame's middle.
    const QRect previewArea(preview->mapTo(browser, QPoint()), preview->size());
    auto previewMatchesFrame = [&](const QImage& screen) {
        const QImage frame = browser->currentFrameImage();
        const QPixmap shown = preview->pixmap();
        if (frame.isNull() || shown.isNull())
            return false;
        // Sample a grid inside the shown picture and compare with the frame at the same place.
        const QSize drawn = shown.size() / shown.devicePixelRatio();
        const QPoint origin = previewArea.center() - QPoint(drawn.width() / 2, drawn.height() / 2);
        int matched = 0;
        for (int gy = 1; gy < 8; ++gy)
            for (int gx = 1; gx < 8; ++gx) {
                const QPoint p(drawn.width() * gx / 8, drawn.height() * gy / 8);
                const QColor want = frame.pixelColor(p.x() * frame.width() / drawn.width(),
                                                     p.y() * frame.height() / drawn.height());
                matched += distance(screen.pixelColor(origin + p), want) <= 60 ? 1 : 0;
            }
        return matched >= 40;
    };
    QVERIFY(previewMatchesFrame(shot));
    const QImage lastFrame = browser->currentFrameImage();

    // Play starts over at the first frame, then moves on.
    play->click();
    QVERIFY(browser->isPlaying());
    QCOMPARE(slider->value(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(slider->value() >= 1, 10000);
    play->click();
    QVERIFY(!browser->isPlaying());
    slider->setValue(0);
    QTest::qWait(100);
    shot = grabOf(browser);
    save(shot, QStringLiteral("timelapse_browser_first_frame.png"));
    QVERIFY(previewMatchesFrame(shot));
    QVERIFY2(browser->currentFrameImage() != lastFrame, "the first frame looks like the last");

    // Hide frame 1: a dropped mark appears in the slider's strip.
    // The strip is found where the slider is now: the summary may take another line.
    auto strip = [&] {
        return QRect(slider->mapTo(browser, QPoint(0, slider->height() - 8)), QSize(slider->width(), 8));
    };
    const QColor dropped(0xa8, 0x3b, 0x3b);
    QCOMPARE(countNear(grabOf(browser), strip(), dropped, 10), 0);
    slider->setValue(1);
    hide->click();
    QCOMPARE(hide->text(), QStringLiteral("Show Frame"));
    QTest::qWait(100);
    shot = grabOf(browser);
    save(shot, QStringLiteral("timelapse_browser_hidden_frame.png"));
    QVERIFY(countNear(shot, strip(), dropped, 10) > 0);
    browser->close();
}

QTEST_MAIN(TestTimelapseBrowserOnScreenGl)
#include "test_timelapse_browser_on_screen_gl.moc"
