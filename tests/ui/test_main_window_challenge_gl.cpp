// A challenge painting in the real main window under Xvfb, painted with the mouse: the status
// bar counts the strokes and the time down, the last stroke of the budget writes the painting
// out, a further press paints nothing, and Edit > Unlock Restrictions... asks its sum over the
// window. The screen is read back into the test's artefact folder. A transform open when the
// time runs out is part of the result: committed then, and nothing after the freeze changes it.
#include "app/main_window_factory.h"
#include "app/theme.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/document_stats.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "settings/app_settings.h"
#include "support/blank_painting_start.h"
#include "support/gl_test_context.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/mainwindow/main_window.h"
#include "ui/stats/challenge_dialogs.h"

#include "modal_answer.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace vesk;

class TestMainWindowChallengeGl : public QObject {
    Q_OBJECT

private slots:
    void challengePaintingOnScreen();
    void timeUpCommitsTheOpenTransform();
    void theLabelGivesWayToAMessage();
};

namespace {

QImage screenShot(const QWidget& window, const QString& name) {
    const QImage shot = window.screen()->grabWindow(0).toImage();
    shot.save(QDir(test::artifactDir()).filePath(name));
    return shot;
}

} // namespace

// The auto-export's message has the left of the status bar for its 8 s, through the ticks that
// refresh the label; the label comes back whole when the message ends.
void TestMainWindowChallengeGl::theLabelGivesWayToAMessage() {
    test::ScopedSettingsStore store;
    QTemporaryDir dir;
    std::unique_ptr<QWidget> widget = createMainWindow();
    vesk::test::startOnBlankPainting(widget.get());
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window && QTest::qWaitForWindowExposed(window));
    LimitedMode mode;
    mode.limitStrokes = true;
    mode.strokeCap = 1;
    mode.strokesUsed = 1;
    mode.exportOnDone = true;
    mode.exportDirectory = dir.filePath(QStringLiteral("results"));
    window->currentDocument()->setLimitedMode(mode);
    window->refreshForCurrentDocument(0);
    QTRY_VERIFY(window->statusBar()->currentMessage().startsWith(QStringLiteral("Auto-exported: ")));
    QLabel* label = window->findChild<QLabel*>(QStringLiteral("challengeStatusLabel"));
    for (int tick = 0; tick < 3; ++tick) {
        QMetaObject::invokeMethod(window->challengeTimer(), "timeout", Qt::DirectConnection);
        QVERIFY2(!label->isVisible(), "the label is drawn over the message");
    }
    window->statusBar()->clearMessage();
    QTRY_VERIFY(label->isVisible());
    QVERIFY(label->width() >= label->sizeHint().width());
    screenShot(*window, QStringLiteral("challenge-label-after-message.png"));
}

void TestMainWindowChallengeGl::challengePaintingOnScreen() {
    test::ScopedSettingsStore store;
    QTemporaryDir dir;
    // The colours a painter sees: the theme start-up applies.
    applyTheme(AppSettings::instance().uiTheme());
    std::unique_ptr<QWidget> widget = createMainWindow();
    vesk::test::startOnBlankPainting(widget.get());
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window && QTest::qWaitForWindowExposed(window));
    CanvasWidget* canvas = window->canvasWidget();
    if (!(canvas->context() && canvas->format().majorVersion() >= 4))
        VESK_NO_GL45(QStringLiteral("No OpenGL 4.5 context on this display"));
    QTRY_VERIFY(canvas->isGlInitialised());

    const std::shared_ptr<Document> doc = window->currentDocument();
    LimitedMode mode;
    mode.limitStrokes = true;
    mode.strokeCap = 3;
    mode.limitTime = true;
    mode.timeLimitSeconds = 20 * 60;
    mode.blockUndoRedo = true;
    mode.exportOnDone = true;
    mode.exportDirectory = dir.filePath(QStringLiteral("results"));
    doc->setLimitedMode(mode);
    window->refreshForCurrentDocument(0);
    QLabel* label = window->findChild<QLabel*>(QStringLiteral("challengeStatusLabel"));
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(),
             QStringLiteral("LIMITED: 0/3 strokes - 20:00 (starts on 1st stroke) - [no undo]"));

    canvas->setBrushSmoothing(0.0f);
    const auto stroke = [canvas](QPointF from, QPointF to) {
        test::mouseStroke(canvas, canvas->canvasToView(from), canvas->canvasToView(to));
    };
    stroke({200, 200}, {600, 300});
    stroke({200, 400}, {600, 500});
    QCOMPARE(doc->limits.strokesUsed, uint64_t(2));
    // The clock started on the first stroke and the timer counts it down.
    const QRegularExpression counting(
        QStringLiteral("^LIMITED: 2/3 strokes - 19:5\\d left - \\[no undo\\]$"));
    QTRY_VERIFY2(counting.match(label->text()).hasMatch(), qPrintable(label->text()));
    screenShot(*window, QStringLiteral("challenge_countdown.png"));
    QVERIFY(QDir(mode.exportDirectory).entryList({QStringLiteral("*.png")}, QDir::Files).isEmpty());

    stroke({200, 600}, {600, 700});
    QVERIFY(label->text().startsWith(QStringLiteral("LIMITED: STROKES USED UP (3) - 19:")));
    const QStringList files = QDir(mode.exportDirectory).entryList({QStringLiteral("*.png")}, QDir::Files);
    QCOMPARE(files.size(), 1);
    const QImage exported(QDir(mode.exportDirectory).filePath(files[0]));
    QCOMPARE(exported.size(), QSize(doc->width(), doc->height()));
    QCOMPARE(exported.pixelColor(100, 100), QColor(Qt::white));
    QVERIFY2(exported.pixelColor(400, 250) != QColor(Qt::white), "the first stroke is not in the export");

    // The budget is spent: a further press paints nothing and writes nothing.
    const int steps = doc->history->undoCount();
    stroke({200, 800}, {600, 900});
    QCOMPARE(doc->history->undoCount(), steps);
    QCOMPARE(doc->limits.strokesUsed, uint64_t(3));
    QCOMPARE(QDir(mode.exportDirectory).entryList({QStringLiteral("*.png")}, QDir::Files).size(), 1);

    // Edit > Unlock Restrictions... over the window: the sum, shot, then cancelled.
    QAction* entry = window->menuActions().unlockRestrictions;
    QVERIFY(entry->isEnabled());
    QString shown;
    auto watch = test::answerModal<UnlockTaskDialog>([&](UnlockTaskDialog* d) {
        QTest::qWait(300); // drawn before it is read back
        shown = d->sumLabel()->text();
        screenShot(*window, QStringLiteral("challenge_unlock_sum.png"));
        d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    entry->trigger();
    QVERIFY2(
        QRegularExpression(QStringLiteral("^\\d\\d \\+ \\d\\d \\+ \\d\\d = \\?$")).match(shown).hasMatch(),
        qPrintable(shown));
    QVERIFY(doc->limits.hasAnyRestriction());

    // The clock runs out: the next tick freezes the painting and tells so once.
    window->statusBar()->clearMessage();
    doc->limits.timerStartMs = challengeClockMs() - 21 * 60 * 1000;
    QString told;
    auto box = test::answerModal<QMessageBox>([&](QMessageBox* b) {
        QTest::qWait(300);
        told = b->windowTitle();
        screenShot(*window, QStringLiteral("challenge_time_up.png"));
        b->button(QMessageBox::Ok)->click();
    });
    QTRY_COMPARE(told, QStringLiteral("Time's up"));
    QCOMPARE(label->text(),
             QStringLiteral("TIME UP - painting frozen. LIMITED: STROKES USED UP (3) - 00:00 left - "
                            "[no undo]"));
    QVERIFY(label->styleSheet().contains(QStringLiteral("#ff5060")));
}

void TestMainWindowChallengeGl::timeUpCommitsTheOpenTransform() {
    test::ScopedSettingsStore store;
    QTemporaryDir dir;
    std::unique_ptr<QWidget> widget = createMainWindow();
    vesk::test::startOnBlankPainting(widget.get());
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window && QTest::qWaitForWindowExposed(window));
    CanvasWidget* canvas = window->canvasWidget();
    if (!(canvas->context() && canvas->format().majorVersion() >= 4))
        VESK_NO_GL45(QStringLiteral("No OpenGL 4.5 context on this display"));
    QTRY_VERIFY(canvas->isGlInitialised());

    const std::shared_ptr<Document> doc = window->currentDocument();
    Layer& layer = *doc->layers->activeLayer();
    for (int y = 100; y < 200; ++y)
        for (int x = 100; x < 200; ++x)
            layer.pixels->setPixel(x, y, Colour{0.9f, 0.1f, 0.1f, 1.0f});
    window->invalidateCanvasCaches();
    LimitedMode mode;
    mode.limitTime = true;
    mode.timeLimitSeconds = 20 * 60;
    mode.exportOnDone = true;
    mode.exportDirectory = dir.filePath(QStringLiteral("results"));
    doc->setLimitedMode(mode);
    doc->limits.timerStartMs = challengeClockMs(); // as the first stroke would
    window->refreshForCurrentDocument(0);

    // The block taken 100 pixels to the right, still open when the time runs out.
    window->menuActions().freeTransform->trigger();
    QVERIFY(canvas->transformState().isOpen());
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(canvas, Qt::Key_Right, Qt::ShiftModifier);
    const int steps = doc->history->undoCount();
    doc->limits.timerStartMs = challengeClockMs() - 21 * 60 * 1000;
    QString told;
    auto box = test::answerModal<QMessageBox>([&](QMessageBox* b) {
        told = b->windowTitle();
        b->button(QMessageBox::Ok)->click();
    });
    QTRY_COMPARE(told, QStringLiteral("Time's up"));

    QVERIFY2(!canvas->transformState().isOpen(), "the transform outlived the time");
    QCOMPARE(doc->history->undoCount(), steps + 1);
    QCOMPARE(layer.pixels->pixelAt(250, 150).toRgba8(), (Colour{0.9f, 0.1f, 0.1f, 1.0f}.toRgba8()));
    QCOMPARE(layer.pixels->pixelAt(150, 150).a, 0.0f);
    // The result written at the end holds the moved block.
    QTRY_COMPARE(QDir(mode.exportDirectory).entryList({QStringLiteral("*.png")}, QDir::Files).size(), 1);
    const QString file = QDir(mode.exportDirectory).entryList({QStringLiteral("*.png")}, QDir::Files).front();
    const QImage exported(QDir(mode.exportDirectory).filePath(file));
    QCOMPARE(exported.pixel(250, 150), QColor::fromRgbF(0.9f, 0.1f, 0.1f).rgb());
    QCOMPARE(exported.pixelColor(150, 150), QColor(Qt::white));

    // Frozen: Return, Escape and undo change nothing more.
    QTest::keyClick(canvas, Qt::Key_Return);
    QTest::keyClick(canvas, Qt::Key_Escape);
    window->menuActions().undo->trigger();
    QCOMPARE(doc->history->undoCount(), steps + 1);
    QCOMPARE(layer.pixels->pixelAt(250, 150).toRgba8(), (Colour{0.9f, 0.1f, 0.1f, 1.0f}.toRgba8()));
}

QTEST_MAIN(TestMainWindowChallengeGl)
#include "test_main_window_challenge_gl.moc"
