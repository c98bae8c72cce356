// What the start hands back once its window settles: the compositor's copy of the last frame
// is made small by a one-pixel frame, asked once per paint and not again and again, during the
// start and again once the canvas first draws; the shader compiler of the window's OpenGL
// contexts is released, and a program compiled after that still draws.

#include "app/start_memory_release.h"
#include "app/startup.h"
#include "canvas/gl_surface_widget.h"
#include "support/gl_test_context.h"

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QtTest>

using namespace vesk;

namespace {

// A flat colour over the whole target, from a vertex stage that needs no buffers; each call
// brings its own constant, so the driver sees a new source and compiles it.
bool drawsFlatColour(QOpenGLContext& gl, const QColor& colour, QString* why) {
    QOpenGLShaderProgram program;
    const QByteArray vertex =
        "#version 450 core\n"
        "void main() {\n"
        "    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));\n"
        "    gl_Position = vec4(p, 0.0, 1.0);\n"
        "}\n";
    const QByteArray fragment = QStringLiteral("#version 450 core\n"
                                               "out vec4 colour;\n"
                                               "void main() { colour = vec4(%1, %2, %3, 1.0); }\n")
                                    .arg(colour.redF())
                                    .arg(colour.greenF())
                                    .arg(colour.blueF())
                                    .toLatin1();
    if (!program.addShaderFromSourceCode(QOpenGLShader::Vertex, vertex) ||
        !program.addShaderFromSourceCode(QOpenGLShader::Fragment, fragment) || !program.link()) {
        *why = program.log();
        return false;
    }
    QOpenGLFramebufferObject target(8, 8);
    QOpenGLFunctions* const f = gl.functions();
    GLuint vao = 0;
    auto* const core = gl.extraFunctions();
    core->glGenVertexArrays(1, &vao);
    core->glBindVertexArray(vao);
    target.bind();
    f->glViewport(0, 0, 8, 8);
    f->glClearColor(0, 0, 0, 0);
    f->glClear(GL_COLOR_BUFFER_BIT);
    program.bind();
    f->glDrawArrays(GL_TRIANGLES, 0, 3);
    program.release();
    target.release();
    core->glBindVertexArray(0);
    core->glDeleteVertexArrays(1, &vao);
    const QColor drawn = target.toImage().pixelColor(4, 4);
    if (qAbs(drawn.red() - colour.red()) > 1 || qAbs(drawn.green() - colour.green()) > 1 ||
        qAbs(drawn.blue() - colour.blue()) > 1) {
        *why = QStringLiteral("drew %1 for %2").arg(drawn.name(), colour.name());
        return false;
    }
    return true;
}

// Counts the paints of the one-pixel frames the settle asks for, apart from every other paint.
class PaintRecorder : public QWidget {
public:
    using QWidget::QWidget;
    int onePixel = 0;
    int larger = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        ++(event->rect().size() == QSize(1, 1) ? onePixel : larger);
        QPainter(this).fillRect(event->rect(), Qt::darkCyan);
    }
};

} // namespace

class TestAppStartMemory : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        test::GlTestContext probe;
        VESK_REQUIRE_GL45(probe);
    }

    void onePixelFrameOncePerPaint() {
        QWidget window;
        window.resize(200, 150);
        auto* recorder = new PaintRecorder(&window);
        recorder->setGeometry(0, 0, 200, 150);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(recorder->larger > 0);

        QObject owner;
        new StartMemoryRelease(&window, &owner);
        QTRY_COMPARE_WITH_TIMEOUT(recorder->onePixel, 1, 5000);
        // Its own frame paints no more than a pixel, so the settle ends there.
        QTest::qWait(4 * StartMemoryRelease::kQuietMs);
        QCOMPARE(recorder->onePixel, 1);

        // A later paint of the window asks for one more.
        recorder->update();
        QTRY_COMPARE_WITH_TIMEOUT(recorder->onePixel, 2, 5000);
        QTest::qWait(4 * StartMemoryRelease::kQuietMs);
        QCOMPARE(recorder->onePixel, 2);
    }

    // The canvas, covered by the start screen, draws its first frame (and builds its programs)
    // whenever the first painting opens: that frame starts a watch of its own, after the
    // start's has ended.
    void watchesAgainAtViewsFirstFrame() {
        QWidget window;
        window.resize(200, 300);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* recorder = new PaintRecorder(&window);
        auto* view = new GlSurfaceWidget(&window);
        layout->addWidget(recorder);
        layout->addWidget(view);
        view->hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(recorder->larger > 0);

        QObject owner;
        constexpr int watchMs = 600;
        new StartMemoryRelease(&window, &owner, watchMs);
        QTRY_COMPARE_WITH_TIMEOUT(recorder->onePixel, 1, 5000);
        QTest::qWait(watchMs + StartMemoryRelease::kQuietMs);

        // The start's watch is over: a paint now is left alone.
        recorder->update();
        QTest::qWait(4 * StartMemoryRelease::kQuietMs);
        QCOMPARE(recorder->onePixel, 1);

        view->show();
        QTRY_VERIFY(view->isValid());
        QTRY_COMPARE_WITH_TIMEOUT(recorder->onePixel, 2, 5000);
    }

    // The start screen covers the canvas, whose view has made no context yet: the release must
    // leave it so. A view that has drawn keeps drawing, with programs compiled after the release.
    void compilesAfterRelease_data() {
        QTest::addColumn<bool>("viewShown");
        QTest::newRow("view drawn") << true;
        QTest::newRow("view hidden, never drawn") << false;
    }
    void compilesAfterRelease() {
        QFETCH(bool, viewShown);
        QWidget window;
        window.resize(200, 150);
        auto* layout = new QVBoxLayout(&window);
        auto* view = new GlSurfaceWidget(&window);
        layout->addWidget(view);
        view->setVisible(viewShown);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (viewShown)
            QTRY_VERIFY(view->isValid());
        QCoreApplication::processEvents();

        // Something of the test's own is current, as a frame leaves the compositor's.
        test::GlTestContext own;
        QString why;
        QVERIFY2(own.create(&why), qPrintable(why));
        own.makeCurrent();
        QVERIFY2(drawsFlatColour(*own.context(), QColor(40, 120, 200), &why), qPrintable(why));

        releaseShaderCompilers(&window);
        QCOMPARE(QOpenGLContext::currentContext(), own.context());
        QCOMPARE(view->isValid(), viewShown);

        QVERIFY2(drawsFlatColour(*own.context(), QColor(200, 60, 20), &why), qPrintable(why));
        own.doneCurrent();
        if (viewShown) {
            view->makeCurrent();
            QVERIFY2(drawsFlatColour(*view->context(), QColor(10, 220, 90), &why), qPrintable(why));
            view->doneCurrent();
            // The window still composes its view after the release.
            view->update();
            const QImage frame = view->grabFramebuffer();
            QVERIFY(!frame.isNull());
        }
    }
};

int main(int argc, char** argv) {
    setDefaultSurfaceFormat();
    QApplication app(argc, argv);
    TestAppStartMemory test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_app_start_memory.moc"
