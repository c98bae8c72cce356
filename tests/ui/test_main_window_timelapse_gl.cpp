// The Timelapse menu's parts that need a drawn window, under Xvfb: what a painter sees (the real
// main window with a painting, recording turned on from the menu and one frame taken; the pill
// in the menu bar and the menu open with its status line, read back from the X server into the
// test's artefact folder), a fatal recorder problem answered through its real box, and where
// the pill goes in the menu bar.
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
#include "ui/timelapse/recording_indicator.h"
#include "ui/timelapse/timelapse_browser_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <optional>

using namespace vesk;

namespace {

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

// A window of its own with a painting-less start, its recorder's clock in the test's hands.
struct TimelapseWindow {
    TimelapseWindow() {
        window = std::make_unique<MainWindow>();
        window->resize(1600, 900);
        recorder = window->recorder();
        recorder->setClock([this] { return now; });
    }
    void open(const QString& title) { window->addDocument(MainWindow::makeBlankDocument(320, 240), title); }
    void capture() {
        recorder->settleFrames();
        recorder->noteStrokeCompleted();
        now = now.addSecs(60);
        recorder->onTick();
        recorder->settleFrames();
    }

    std::unique_ptr<MainWindow> window;
    TimelapseRecorder* recorder = nullptr;
    QDateTime now = QDateTime(QDate(2026, 12, 19), QTime(9, 0));
};

struct SeenBox {
    QString title;
    QString text;
};

} // namespace

class TestMainWindowTimelapseGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void recordingFromTheMenu();
    void fatalProblemOffersTheBrowser();
    void indicatorPlacement();

private:
    std::optional<test::ScopedSettingsStore> store_;
    std::optional<QTemporaryDir> frames_;
};

void TestMainWindowTimelapseGl::initTestCase() {
    applyTheme(0);
    store_.emplace();
}

void TestMainWindowTimelapseGl::init() {
    frames_.emplace();
    AppSettings& settings = AppSettings::instance();
    settings.setRecordingEnabledDefault(false);
    settings.setRecordingIntervalSeconds(600); // the test ticks, not the timer
    settings.setRecordingFramesDirectory(frames_->path());
    settings.setRecordingCaptureFullCanvas(true);
    settings.setRecordingCaptureWindow(false);
    settings.setRecordingCaptureCanvasView(false);
}

void TestMainWindowTimelapseGl::recordingFromTheMenu() {
    std::unique_ptr<QWidget> widget = createMainWindow();
    vesk::test::startOnBlankPainting(widget.get());
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window && QTest::qWaitForWindowExposed(window));
    TimelapseRecorder* recorder = window->recorder();
    QDateTime now(QDate(2026, 12, 19), QTime(9, 0));
    recorder->setClock([&now] { return now; });
    RecordingIndicator* pill = window->recordingIndicator();
    QVERIFY(pill && !pill->isVisible());

    window->recordAction()->trigger();
    QVERIFY(recorder->isCapturing());
    test::mouseStroke(window->canvasWidget(), QPointF(300, 300), QPointF(500, 380), 20);
    QCoreApplication::processEvents();
    recorder->settleFrames();
    recorder->noteStrokeCompleted();
    now = now.addSecs(601);
    recorder->onTick();
    recorder->settleFrames();
    QCOMPARE(recorder->session().frames, 1);
    QVERIFY(pill->isVisible());
    QCOMPARE(pill->labelText(), QStringLiteral("Recording Timelapse: Frame 1"));

    QMenu* menu = window->timelapseMenu();
    menu->popup(pill->mapToGlobal(QPoint(0, pill->height())));
    QTRY_VERIFY(menu->isVisible());
    QTest::qWait(300);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Recording - 1 frame, last 0s ago"));

    QScreen* screen = window->screen();
    const QImage shot = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    const QString path = QDir(test::artifactDir()).filePath(QStringLiteral("timelapse_menu_recording.png"));
    QVERIFY(shot.save(path));
    qInfo().noquote() << "screenshot:" << path;
    // The pill's fill, where the pill is on screen.
    const QRect pillOnScreen(pill->mapToGlobal(QPoint()) - screen->geometry().topLeft(), pill->size());
    QVERIFY(countNear(shot, pillOnScreen, RecordingIndicator::lookOf(RecordingIndicator::Recording).fill,
                      16) > 30);
    // The menu drawn below it.
    const QRect menuOnScreen(menu->geometry().topLeft() - screen->geometry().topLeft(), menu->size());
    QVERIFY(menuOnScreen.top() >= pillOnScreen.bottom());
    menu->hide();
}

// Every capture stream off, then recording on: the real box; its "Manage Recordings..." opens
// the browser once the box has closed.
void TestMainWindowTimelapseGl::fatalProblemOffersTheBrowser() {
    AppSettings::instance().setRecordingCaptureFullCanvas(false);
    TimelapseWindow w;
    w.window->setMessageHook({});
    w.open(QStringLiteral("Sketch"));
    SeenBox box;
    bool boxGoneWhenBrowserOpened = false;
    bool browserSeen = false;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* b = qobject_cast<QMessageBox*>(modal); b && b->isVisible() && box.title.isEmpty()) {
            box = {b->windowTitle(), b->text()};
            for (QAbstractButton* button : b->buttons())
                if (button->text() == QStringLiteral("Manage Recordings..."))
                    button->click();
        } else if (auto* browser = qobject_cast<TimelapseBrowserDialog*>(modal);
                   browser && browser->isVisible()) {
            browserSeen = true;
            boxGoneWhenBrowserOpened = !w.window->findChild<QMessageBox*>();
            browser->reject();
        }
    });
    poll.start();
    w.window->recordAction()->setChecked(true);
    poll.stop();
    QCOMPARE(box.title, QStringLiteral("Timelapse Recording Stopped"));
    QVERIFY(!box.text.isEmpty());
    QVERIFY(browserSeen);
    QVERIFY(boxGoneWhenBrowserOpened);
    RecordingIndicator* pill = w.window->recordingIndicator();
    QCOMPARE(pill->state(), int(RecordingIndicator::Problem));
    QCOMPARE(pill->detail(), w.recorder->problemText());
}

void TestMainWindowTimelapseGl::indicatorPlacement() {
    TimelapseWindow w;
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    RecordingIndicator* pill = w.window->recordingIndicator();
    QCOMPARE(pill->parentWidget(), w.window->menuBar());
    // The start screen: hidden, whatever the recorder does.
    w.window->refreshRecordingIndicator();
    QVERIFY(!pill->isVisible());

    w.open(QStringLiteral("Sketch"));
    w.window->recordAction()->setChecked(true);
    w.capture();
    QVERIFY(pill->isVisible());
    QCOMPARE(pill->state(), int(RecordingIndicator::Recording));
    QMenuBar* bar = w.window->menuBar();
    int titlesEnd = 0;
    for (QAction* a : bar->actions())
        if (bar->actionGeometry(a).isValid())
            titlesEnd = std::max(titlesEnd, bar->actionGeometry(a).x() + bar->actionGeometry(a).width());
    const QRect r = pill->geometry();
    QVERIFY2(r.left() >= titlesEnd + 14,
             qPrintable(QStringLiteral("%1 < %2").arg(r.left()).arg(titlesEnd + 14)));
    QVERIFY(r.right() + 1 <= bar->width() - 4);
    QCOMPARE(r.size(), pill->sizeHint());
    if ((bar->width() - r.width()) / 2 >= titlesEnd + 14)
        QCOMPARE(r.left(), (bar->width() - r.width()) / 2);

    // A click pops the Timelapse menu up below the pill.
    QTest::mouseClick(pill, Qt::LeftButton, {}, QPoint(4, 4));
    QTRY_VERIFY(w.window->timelapseMenu()->isVisible());
    QCOMPARE(w.window->timelapseMenu()->pos(), pill->mapToGlobal(QPoint(0, pill->height())));
    w.window->timelapseMenu()->hide();

    // A menu bar too narrow for the pill beside the titles: its resize hides it.
    bar->resize(titlesEnd + 40, bar->height());
    QVERIFY(!pill->isVisible());
    // The menu bar's own resize places it again.
    w.window->resize(1400, 900);
    QTRY_COMPARE(pill->geometry().left(), std::max(titlesEnd + 14, (bar->width() - r.width()) / 2));

    // Back to the start screen: hidden again.
    QVERIFY(w.window->closeDocumentAt(0, false));
    QVERIFY(!pill->isVisible());
}

QTEST_MAIN(TestMainWindowTimelapseGl)
#include "test_main_window_timelapse_gl.moc"
