// Liquify in the real main window under Xvfb: Filter > Liquify opens a session on the canvas,
// Undo and Redo step through its strokes instead of the painting's history, and the backup
// tick waits while the session holds the layers' pixels lifted out.
#include "app/main_window_factory.h"
#include "settings/app_settings.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "io/document_io.h"
#include "main_window_test_util.h"
#include "scratch_home_window.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/mainwindow/main_window.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace vesk;

namespace {

using vesk::test::sendMouse;

void fire(QTimer* timer) {
    QVERIFY(timer);
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection));
}

} // namespace

class TestMainWindowLiquifyGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }
    void filterMenuUndoAndTheBackupTick();
};

void TestMainWindowLiquifyGl::filterMenuUndoAndTheBackupTick() {
    test::ScratchHomeWindow scratch(QSize(900, 700));
    QVERIFY(scratch.exposed());
    MainWindow* window = scratch.window;
    std::unique_ptr<QWidget>& widget = scratch.widget;
    QTemporaryDir dir;
    auto doc = MainWindow::makeBlankDocument(96, 64);
    doc->layers->addLayer("ink");
    doc->layers->activeIndex = 1;
    for (int y = 10; y < 50; ++y)
        for (int x = 10; x < 80; ++x)
            doc->layers->layerAt(1)->pixels->setPixel(x, y, Colour{0.8f, 0.2f, float(x % 10) / 10.0f, 1.0f});
    doc->filePath = dir.filePath("ink.wip").toUtf8();
    doc->modified = true;
    window->addDocument(doc, QStringLiteral("ink.wip"), true);
    CanvasWidget* canvas = window->canvasWidget();
    QVERIFY(QTest::qWaitFor([&] { return canvas->isGlInitialised(); }, 5000));

    QAction* liquify = window->commandMenuActions().liquify;
    QVERIFY(liquify && liquify->isEnabled());
    liquify->trigger();
    QVERIFY(canvas->isLiquifyActive());
    QVERIFY(!liquify->isEnabled()); // no second session from the menu

    // A stroke, then Edit > Undo and Redo move through the session, not the painting.
    const int undoBefore = doc->history->undoCount();
    const QPointF a = canvas->canvasToView(QPointF(30, 30)), b = canvas->canvasToView(QPointF(50, 35));
    sendMouse(canvas, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseMove, (a + b) / 2, Qt::NoButton, Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(canvas->liquifyActiveFlag(), 1);
    QAction* undo = window->menuActions().undo;
    QAction* redo = window->menuActions().redo;
    QVERIFY(undo && redo);
    undo->trigger();
    QCOMPARE(canvas->liquifyActiveFlag(), 0);
    QVERIFY(canvas->isLiquifyActive());
    redo->trigger();
    QCOMPARE(canvas->liquifyActiveFlag(), 1);
    QCOMPARE(doc->history->undoCount(), undoBefore);

    // The tick between strokes waits, and writes the painting once the session is over.
    fire(window->backupTimer());
    window->waitForAllSaveJobs();
    QVERIFY(window->backupPending());
    QVERIFY(!QDir(dir.filePath("ink_backups")).exists());
    QTest::keyClick(canvas, Qt::Key_Return); // apply
    QVERIFY(!canvas->isLiquifyActive());
    QCOMPARE(doc->history->undoCount(), undoBefore + 1);
    fire(window->backupRetryTimer());
    window->waitForAllSaveJobs();
    QVERIFY(!window->backupPending());
    QVERIFY(QDir(dir.filePath("ink_backups")).exists());

    // Save during a session applies it first: the file holds the layer whole.
    liquify->trigger();
    QVERIFY(canvas->isLiquifyActive());
    uint8_t lifted[4];
    doc->layers->layerAt(1)->pixels->readRect(20, 20, 1, 1, lifted, 4);
    QCOMPARE(int(lifted[3]), 0);
    window->menuActions().save->trigger();
    window->waitForAllSaveJobs();
    QVERIFY(!canvas->isLiquifyActive());
    const WipReadResult read = DocumentIO::readWip(dir.filePath("ink.wip").toStdString());
    QVERIFY(read.document);
    uint8_t saved[4];
    read.document->layers->layerAt(1)->pixels->readRect(20, 20, 1, 1, saved, 4);
    QCOMPARE(int(saved[3]), 255);

    widget.reset();
}

QTEST_MAIN(TestMainWindowLiquifyGl)
#include "test_main_window_liquify_gl.moc"
