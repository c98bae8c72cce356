// The real main window under Xvfb, built by the start-up seam: it opens on a blank painting
// drawn by the GPU renderer; a painted stroke shows, Ctrl+Z takes it away and Ctrl+Shift+Z
// brings it back; the window tears down cleanly.
#include "app/main_window_factory.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "io/document_io.h"
#include "main_window_test_util.h"
#include "support/test_settings.h"
#include "ui/mainwindow/main_window.h"

#include <QApplication>
#include <QOpenGLContext>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace vesk;

class TestMainWindowGl : public QObject {
    Q_OBJECT

private slots:
    void opensOnCanvasAndUndoesAStroke();
    void commandLineDocumentsOpenInTabs();
};

namespace {

QColor canvasColourAt(MainWindow& window, QPointF canvasPoint) {
    CanvasWidget* canvas = window.canvasWidget();
    canvas->update();
    QCoreApplication::processEvents();
    const QImage frame = canvas->grabFramebuffer();
    const QPointF p = canvas->canvasToView(canvasPoint) * frame.devicePixelRatio();
    return frame.pixelColor(p.toPoint());
}

} // namespace

void TestMainWindowGl::opensOnCanvasAndUndoesAStroke() {
    test::ScopedSettingsStore store;
    std::unique_ptr<QWidget> widget = createMainWindow();
    openStartupDocuments(widget.get(), {});
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    if (!window->canvasWidget()->context() || window->canvasWidget()->format().majorVersion() < 4)
        QSKIP("No OpenGL 4.5 context on this display");

    QCOMPARE(window->documents().count(), 1);
    QCOMPARE(window->centralStack()->currentWidget(), window->canvasWidget());
    QCOMPARE(window->windowTitle(), QStringLiteral("Vesk Paint - Untitled"));
    const auto doc = window->currentDocument();
    QVERIFY(doc);
    QCOMPARE(window->canvasWidget()->document()->source, doc);

    // The blank painting shows its white paper.
    QTRY_VERIFY(window->canvasWidget()->isGlInitialised());
    const QPointF inside(40, 40);
    QCOMPARE(canvasColourAt(*window, inside), QColor(Qt::white));

    test::paintStrokeStep(*doc, 0, 0, 200);
    window->invalidateCanvasCaches();
    window->onStrokeCompleted();
    QCOMPARE(canvasColourAt(*window, inside), QColor(Qt::red));
    QCOMPARE(window->windowTitle(), QStringLiteral("Vesk Paint - Untitled *"));

    // No window manager runs under Xvfb: the window is made active by hand so its keys apply.
    QApplication::setActiveWindow(window);
    QCOMPARE(QApplication::activeWindow(), window);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(doc->history->undoCount(), 0);
    QCOMPARE(canvasColourAt(*window, inside), QColor(Qt::white));

    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(doc->history->undoCount(), 1);
    QCOMPARE(canvasColourAt(*window, inside), QColor(Qt::red));

    // Exit closes the window, which asks about the unsaved painting first (discarded here);
    // the last window closed ends the event loop, and the window goes before the application.
    QStringList asked;
    window->setUnsavedPrompt([&asked](const QString& title, const QString&) {
        asked << title;
        return MainWindow::UnsavedAnswer::Nope;
    });
    QTimer::singleShot(0, window->menuActions().exit, &QAction::trigger);
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(asked, QStringList{QStringLiteral("Unsaved Changes")});
    widget.reset();
}

// The documents named on the command line open in order, each in its own tab; one that fails
// gets its box and no blank painting is added beside the others.
void TestMainWindowGl::commandLineDocumentsOpenInTabs() {
    test::ScopedSettingsStore store;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("start.wip"));
    auto saved = MainWindow::makeBlankDocument(64, 48);
    test::paintStrokeStep(*saved, 0, 0, 20);
    QVERIFY(DocumentIO::saveWip(*saved, path.toStdString(), nullptr));

    std::unique_ptr<QWidget> widget = createMainWindow();
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QStringList boxes;
    window->setMessageHook([&boxes](QMessageBox::Icon, const QString& title, const QString&,
                                    QMessageBox::StandardButtons, QMessageBox::StandardButton) {
        boxes << title;
        return QMessageBox::Ok;
    });
    openStartupDocuments(window, {dir.filePath(QStringLiteral("gone.wip")), path});
    QCOMPARE(boxes, QStringList{QStringLiteral("Open Failed")});
    QCOMPARE(window->documents().count(), 1);
    QCOMPARE(window->windowTitle(), QStringLiteral("Vesk Paint - start.wip"));
    QCOMPARE(test::alphaAt(*window->currentDocument(), 5, 5), 1.0f);
}

QTEST_MAIN(TestMainWindowGl)
#include "test_main_window_gl.moc"
