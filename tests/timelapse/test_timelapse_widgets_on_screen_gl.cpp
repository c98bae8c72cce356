// What a painter sees of the timelapse widgets, in real X windows read back from the X server
// into the test's artefact folder: the recording pill in its three visible states, and a running
// export's progress window half way (an ffmpeg stand-in that waits at 50 %).
#include "settings/app_settings.h"
#include "app/theme.h"
#include "fake_program.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "timelapse/timelapse_session.h"
#include "ui/timelapse/recording_indicator.h"
#include "ui/timelapse/timelapse_export_progress_dialog.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

using namespace vesk;

namespace {

// Reads the window's pixels back through its native id, so the window must already be exposed.
// RGB32 has no alpha, so later colour comparisons see opaque values only.
QImage grabOf(QWidget* window) {
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Largest difference in any one channel, not a sum: 0x7a2b2b against 0x4a1c1c differs by 48, 15
// and 15, giving 48.
int distance(QColor a, QColor b) {
    return std::max(
        {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

} // namespace

class TestTimelapseWidgetsOnScreenGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void indicatorStates();
    void exportHalfWay();
};

void TestTimelapseWidgetsOnScreenGl::initTestCase() {
    // Qt Test runs this once before the other slots, so both tests build their widgets with theme
    // 0 already applied.
    applyTheme(0);
}

void TestTimelapseWidgetsOnScreenGl::indicatorStates() {
    QWidget window;
    window.setWindowTitle(QStringLiteral("Recording pills"));
    auto* row = new QHBoxLayout(&window);
    QList<RecordingIndicator*> pills;
    // States count from 1 but the list from 0, so pills[i] shows state i + 1.
    for (int state = 1; state <= 3; ++state) {
        auto* pill = new RecordingIndicator(&window);
        pill->setFrames(state == 1 ? 42 : 7);
        pill->setDetail(QStringLiteral("/home/painter/timelapse/Harbour"));
        pill->setState(state);
        // A constant clock keeps the captured pixels independent of when the grab happens.
        pill->setPulseClock([] { return qint64(800); }); // the icon at full strength
        row->addWidget(pill);
        pills << pill;
    }
    window.move(40, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Exposure alone does not promise finished painting, so the event loop gets a little longer
    // before the grab.
    QTest::qWait(100);
    const QImage shot = grabOf(&window);
    QVERIFY(!shot.isNull());
    shot.save(test::artifactDir() + QStringLiteral("/recording_pills.png"));

    // Border first, fill second, in the order of the pills.
    const QList<QPair<QColor, QColor>> looks{{QColor(0x7a2b2b), QColor(0x4a1c1c)},
                                             {QColor(0x4a4a4a), QColor(0x333333)},
                                             {QColor(0x8a6622), QColor(0x4a3814)}};
    for (int i = 0; i < 3; ++i) {
        const QRect g = pills[i]->geometry();
        // Widget geometry is used directly as image coordinates, which holds at a device pixel
        // ratio of 1. The fill is sampled 5 pixels in from the right edge, the border one pixel
        // below the top.
        const QColor fill = shot.pixelColor(g.right() - 5, g.center().y());
        const QColor border = shot.pixelColor(g.center().x(), g.top() + 1);
        QVERIFY2(distance(fill, looks[i].second) <= 2,
                 qPrintable(QStringLiteral("%1: fill %2").arg(i).arg(fill.name())));
        QVERIFY2(distance(border, looks[i].first) <= 2,
                 qPrintable(QStringLiteral("%1: border %2").arg(i).arg(border.name())));
    }
    QVERIFY(pills[0]->repaintTimerActive());
}

void TestTimelapseWidgetsOnScreenGl::exportHalfWay() {
    test::ScopedSettingsStore store;
    AppSettings::instance().setTimelapseIntroPreview(false);
    QTemporaryDir dir;
    TimelapseSession session;
    session.folder = dir.filePath("Harbour");
    session.streamCanvas = true;
    QVERIFY(QDir().mkpath(session.folder));
    for (int i = 0; i < 4; ++i) {
        QImage frame(16, 16, QImage::Format_RGB32);
        frame.fill(QColor(60, 80 + i * 20, 120));
        QVERIFY(frame.save(TimelapseSession::framePath(session.folder, i, "canvas"), "JPEG", 90));
    }
    session.frames = 4;
    // Reporting frame 2 of the session's 4 gives 50 %. The exec replaces the shell with sleep, so
    // ending the process leaves no child behind, and the bar has nothing further to report
    // meanwhile.
    const QString ffmpeg = dir.filePath("ffmpeg");
    QVERIFY(test::writeScript(ffmpeg, test::fakeFfmpeg("echo partial > \"$last\"\n"
                                                       "printf 'frame=2\\nprogress=continue\\n'\n"
                                                       "exec sleep 30")));

    // The dialog has no parent; QPointer turns null on its deletion, which the last check relies
    // on.
    QPointer<TimelapseExportProgressDialog> dialog =
        new TimelapseExportProgressDialog(session, dir.filePath("harbour.mp4"), 10, ffmpeg);
    dialog->move(60, 200);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto* bar = dialog->findChild<QProgressBar*>();
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 50, 30000);
    QTest::qWait(100);
    const QImage shot = grabOf(dialog);
    shot.save(test::artifactDir() + QStringLiteral("/export_progress.png"));
    QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("detailLabel"))
                ->text()
                .startsWith(QStringLiteral("canvas stream (1 of 1) - frame 2 of 4")));

    // The filled half of the bar against the empty half, on the bar's middle row.
    const QRect g(bar->mapTo(dialog.data(), QPoint(0, 0)), bar->size());
    const int y = g.center().y();
    // One fifth in from either end puts the samples near 20 % and 80 %, well clear of the edge at
    // 50 %.
    const QColor done = shot.pixelColor(g.left() + g.width() / 5, y);
    const QColor left = shot.pixelColor(g.right() - g.width() / 5, y);
    const QColor highlight = bar->palette().color(QPalette::Highlight);
    QVERIFY2(distance(done, highlight) <= 40, qPrintable(done.name() + " vs " + highlight.name()));
    // A completely filled bar would pass the highlight check but fail here, since both samples
    // would match.
    QVERIFY2(distance(done, left) > 40, qPrintable(done.name() + " vs " + left.name()));
    dialog->reject();
    // Deferred deletions normally wait for control to return to an event loop, so they are
    // delivered explicitly before checking that rejecting the dialog also destroyed it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(dialog.isNull());
}

QTEST_MAIN(TestTimelapseWidgetsOnScreenGl)
#include "test_timelapse_widgets_on_screen_gl.moc"
