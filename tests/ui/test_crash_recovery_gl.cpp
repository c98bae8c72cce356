// A crash while painting loses nothing: a child copy of this program paints a new painting in
// the real main window under X with mouse strokes, lets the backup tick write its recovery
// copy, begins another stroke and is killed with SIGKILL in the middle of it. A second child
// on the same data folders starts the window again: the start-up offers the copy, Recover
// reopens it untitled and modified with the painted pixels, and the copy is that process's now.
#include "app/main_window_factory.h"
#include "canvas/canvas_widget.h"
#include "canvas/view_state.h"
#include "document/document.h"
#include "io/recovery_copies.h"
#include "support/blank_painting_start.h"
#include "support/gl_test_context.h"
#include "support/widget_events.h"
#include "ui/dialogs/recovery_dialog.h"
#include "ui/mainwindow/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>

using namespace vesk;

namespace {

constexpr int kSkipped = 77;

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

int fail(const QString& why) {
    say(QStringLiteral("fail ") + why);
    return 1;
}

using vesk::test::sendMouse;

bool waitFor(const std::function<bool()>& done, int ms = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QImage layerImage(const Document& doc) {
    return doc.layers->activeLayer()->pixels->toImage();
}

// The window as start-up makes it; a skip line when this display has no OpenGL 4.5.
MainWindow* startWindow(std::unique_ptr<QWidget>& widget, const MainWindow::RecoveryPrompt& prompt) {
    widget = createMainWindow();
    auto* window = qobject_cast<MainWindow*>(widget.get());
    if (prompt)
        window->setRecoveryPrompt(prompt);
    // The first run paints on a blank painting; the second starts on nothing, which is where
    // the start-up offers the copies.
    if (prompt)
        openStartupDocuments(widget.get(), {});
    else
        test::startOnBlankPainting(widget.get());
    if (!QTest::qWaitForWindowExposed(window))
        return nullptr;
    return window;
}

bool hasGl45(const MainWindow& window) {
    const CanvasWidget* canvas = window.canvasWidget();
    return canvas->context() && canvas->format().majorVersion() >= 4;
}

// Child one: paint, let the tick write the copy, then paint on until killed.
int paintThenHang(const QString& expectedPng) {
    std::unique_ptr<QWidget> widget;
    MainWindow* window = startWindow(widget, {});
    if (!window)
        return fail(QStringLiteral("window not exposed"));
    if (!hasGl45(*window)) {
        say(QStringLiteral("skip"));
        return kSkipped;
    }
    CanvasWidget* canvas = window->canvasWidget();
    if (!waitFor([canvas] { return canvas->isGlInitialised(); }))
        return fail(QStringLiteral("no GL"));
    const std::shared_ptr<Document> doc = window->currentDocument();
    if (!doc)
        return fail(QStringLiteral("no painting at start"));
    canvas->restoreViewState(ViewState{1.0f, 20.0, 20.0, 0.0f, false, true, {}, false});
    QCoreApplication::processEvents();

    QPointF p = canvas->canvasToView(QPointF(60, 90));
    sendMouse(canvas, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    for (int i = 0; i < 16; ++i) {
        p += QPointF(9, 4);
        sendMouse(canvas, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
    }
    sendMouse(canvas, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    if (doc->history->undoCount() != 1 || !doc->modified)
        return fail(QStringLiteral("the stroke left no step"));

    QMetaObject::invokeMethod(window->backupTimer(), "timeout", Qt::DirectConnection);
    const bool written = waitFor([&] {
        return !doc->backupPath.isEmpty() && QFileInfo(QString::fromUtf8(doc->backupPath)).size() > 0 &&
               !window->saveQueue().isRunning() && window->saveQueue().queuedCount() == 0;
    });
    if (!written)
        return fail(QStringLiteral("no recovery copy"));
    if (!layerImage(*doc).save(expectedPng))
        return fail(QStringLiteral("cannot write the expected pixels"));

    // The next stroke, never finished: the pen keeps moving until the process dies.
    p = canvas->canvasToView(QPointF(40, 200));
    sendMouse(canvas, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    auto* mover = new QTimer(window);
    int step = 0;
    QObject::connect(mover, &QTimer::timeout, window, [canvas, p, &step] {
        ++step;
        const QPointF at = p + QPointF((step * 7) % 300, (step * 3) % 120);
        sendMouse(canvas, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    });
    mover->start(10);
    waitFor([&] { return step > 5; });
    if (!canvas->isStroking())
        return fail(QStringLiteral("the second stroke did not start"));
    say(QStringLiteral("ready ") + QString::fromUtf8(doc->backupPath));
    return QApplication::exec();
}

// Child two: start again, answer Recover, check the painting, and hold it until killed.
int recoverAndHold(const QString& expectedPng, const QString& copyPath) {
    int offered = -1;
    std::unique_ptr<QWidget> widget;
    MainWindow* window = startWindow(widget, [&offered](RecoveryDialog& dialog) {
        offered = dialog.list()->count();
        dialog.recoverButton()->click();
    });
    if (!window)
        return fail(QStringLiteral("window not exposed"));
    // The offer comes at the end of the start-up's layout steps.
    waitFor([&offered] { return offered != -1; });
    if (offered != 1)
        return fail(QStringLiteral("offered %1 copies").arg(offered));
    const std::shared_ptr<Document> doc = window->currentDocument();
    if (!doc || window->documents().count() != 1)
        return fail(QStringLiteral("the copy did not open alone"));
    if (!doc->filePath.isEmpty() || !doc->modified)
        return fail(QStringLiteral("the recovered painting is not untitled and modified"));
    if (QString::fromUtf8(doc->backupPath) != copyPath || !window->hasRecoveryLock(doc.get()))
        return fail(QStringLiteral("the copy is not the painting's own"));
    const QImage expected(expectedPng);
    if (expected.isNull())
        return fail(QStringLiteral("no expected pixels"));
    const QImage got = layerImage(*doc).convertToFormat(expected.format());
    if (got != expected)
        return fail(QStringLiteral("the pixels differ from the painted ones"));
    say(QStringLiteral("ok"));
    return QApplication::exec();
}

QString readLine(QProcess& process, int ms = 120000) {
    QElapsedTimer clock;
    clock.start();
    while (!process.canReadLine()) {
        if (clock.elapsed() > ms || process.state() == QProcess::NotRunning)
            return process.canReadLine() ? QString::fromUtf8(process.readLine()).trimmed() : QString();
        process.waitForReadyRead(200);
    }
    return QString::fromUtf8(process.readLine()).trimmed();
}

void stop(QProcess& process) {
    process.kill();
    process.waitForFinished(); // reaped: a zombie's pid still answers for its lock
}

} // namespace

class TestCrashRecoveryGl : public QObject {
    Q_OBJECT

private slots:
    void crashWhilePaintingIsRecovered();
};

void TestCrashRecoveryGl::crashWhilePaintingIsRecovered() {
    QTemporaryDir data;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.filePath(QStringLiteral("share")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), data.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("HOME"), data.path());
    const QString png = data.filePath(QStringLiteral("expected.png"));

    QProcess painter;
    painter.setProcessEnvironment(env);
    painter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    painter.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--paint-then-hang"), png});
    const QString ready = readLine(painter);
    if (ready == QLatin1String("skip"))
        VESK_NO_GL45(QStringLiteral("No OpenGL 4.5 context on this display"));
    QVERIFY2(ready.startsWith(QLatin1String("ready ")), qPrintable(ready));
    const QString copy = ready.mid(6);
    QVERIFY(!recovery::isRecoveryLockFree(copy));
    stop(painter);
    QVERIFY(QFileInfo::exists(copy));
    QVERIFY(QFileInfo::exists(recovery::lockPathFor(copy)));
    QVERIFY(recovery::isRecoveryLockFree(copy));

    QProcess recoverer;
    recoverer.setProcessEnvironment(env);
    recoverer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    recoverer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--recover"), png, copy});
    const QString result = readLine(recoverer);
    QCOMPARE(result, QStringLiteral("ok"));
    QVERIFY(!recovery::isRecoveryLockFree(copy));
    stop(recoverer);
}

int main(int argc, char** argv) {
    const QStringList args = [&] {
        QStringList list;
        for (int i = 0; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    if (args.size() >= 3 &&
        (args[1] == QLatin1String("--paint-then-hang") || args[1] == QLatin1String("--recover"))) {
        QApplication app(argc, argv);
        QApplication::setOrganizationName(QStringLiteral("Quorrin Studios"));
        QApplication::setApplicationName(QStringLiteral("Vesk Paint"));
        if (args[1] == QLatin1String("--paint-then-hang"))
            return paintThenHang(args[2]);
        if (args.size() >= 4)
            return recoverAndHold(args[2], args[3]);
        return 2;
    }
    QApplication app(argc, argv);
    TestCrashRecoveryGl test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_crash_recovery_gl.moc"
