// The OpenGL surface the canvas draws on, under Xvfb: which part of a frame reaches the
// widget, the orientation of the read-back, painters inside paintGL, the kept framebuffer,
// and paints that need no frame.

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include "canvas/gl_surface_widget.h"
#include "support/gl_test_context.h"

using namespace vesk;

namespace {

// Each frame clears the whole framebuffer to the next colour of a list, then draws what the
// test asks for; it reads nothing from the screen itself.
class Surface : public GlSurfaceWidget {
public:
    QColor clearTo = Qt::red;
    bool clearWhole = true;
    QRect painterRect; // filled blue with a QPainter after the clear
    QRect scissorRect; // cleared green with GL after the painter, device pixels, GL origin
    QRect extraArea;   // reported through addFrameArea
    int frames = 0;
    int initialised = 0;
    int resized = 0;

protected:
    void initializeGL() override { ++initialised; }
    void resizeGL(int, int) override { ++resized; }
    void paintGL() override {
        ++frames;
        QOpenGLFunctions* gl = context()->functions();
        if (clearWhole) {
            gl->glClearColor(float(clearTo.redF()), float(clearTo.greenF()), float(clearTo.blueF()), 1.0f);
            gl->glClear(GL_COLOR_BUFFER_BIT);
        }
        if (!painterRect.isEmpty()) {
            QPainter p(this);
            p.fillRect(painterRect, Qt::blue);
        }
        if (!scissorRect.isEmpty()) {
            gl->glEnable(GL_SCISSOR_TEST);
            gl->glScissor(scissorRect.x(), scissorRect.y(), scissorRect.width(), scissorRect.height());
            gl->glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            gl->glDisable(GL_SCISSOR_TEST);
        }
        if (!extraArea.isEmpty())
            addFrameArea(extraArea);
    }
};

QRgb at(const QImage& image, int x, int y) {
    return image.pixel(x, y) | 0xff000000u;
}

// What the widget shows: its own paint, as Qt would put it on the screen.
QImage shown(Surface& s) {
    return s.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool showSurface(Surface& s) {
    s.resize(64, 48);
    s.show();
    if (!QTest::qWaitForWindowExposed(&s))
        return false;
    if (!QTest::qWaitFor([&] { return s.isValid() && s.frames > 0; }, 5000))
        return false;
    QTest::qWait(50); // the paints of the show settle
    return true;
}

} // namespace

class TestGlSurfaceWidget : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        VESK_REQUIRE_GL45(probe_);
        probe_.doneCurrent();
        QSurfaceFormat f;
        f.setVersion(4, 5);
        f.setProfile(QSurfaceFormat::CoreProfile);
        format_ = f;
    }

    void contextBeforeAndAfterShow() {
        Surface s;
        s.setFormat(format_);
        QVERIFY(!s.isValid());
        QVERIFY(!s.context());
        QCOMPARE(s.defaultFramebufferObject(), 0u);
        s.makeCurrent(); // no context yet: nothing happens
        QVERIFY(showSurface(s));
        QCOMPARE(s.initialised, 1);
        QVERIFY(s.defaultFramebufferObject() != 0);
        QVERIFY(s.context()->format().version() >= qMakePair(4, 5));
        s.makeCurrent();
        QCOMPARE(QOpenGLContext::currentContext(), s.context());
        s.doneCurrent();
        // The window around it composes nothing through OpenGL: it is no GL widget to Qt.
        QVERIFY(s.window()->windowHandle()->surfaceType() != QSurface::OpenGLSurface);
    }

    // Only the rectangles asked for (and those the frame adds) reach the widget; the rest
    // keeps the frame before, and update() takes all of it.
    void readsBackOnlyTheFramesArea_data() {
        QTest::addColumn<QRect>("updated");
        QTest::addColumn<QRect>("extra");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("one rectangle") << QRect(10, 5, 20, 8) << QRect() << QRect(10, 5, 20, 8);
        QTest::newRow("the frame's own area")
            << QRect(10, 5, 4, 4) << QRect(40, 30, 10, 10) << QRect(10, 5, 40, 35);
        QTest::newRow("whole") << QRect(0, 0, 64, 48) << QRect() << QRect(0, 0, 64, 48);
    }
    void readsBackOnlyTheFramesArea() {
        QFETCH(QRect, updated);
        QFETCH(QRect, extra);
        QFETCH(QRect, expected);
        Surface s;
        s.setFormat(format_);
        QVERIFY(showSurface(s));
        QCOMPARE(at(shown(s), 0, 0), qRgb(255, 0, 0));
        s.clearTo = QColor(0, 0, 255);
        s.extraArea = extra;
        const int before = s.frames;
        if (updated == s.rect())
            s.update();
        else
            s.update(updated);
        const QImage image = shown(s);
        QCOMPARE(s.frames, before + 1);
        int wrong = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb want = expected.contains(x, y) ? qRgb(0, 0, 255) : qRgb(255, 0, 0);
                if (at(image, x, y) != want)
                    ++wrong;
            }
        }
        QCOMPARE(wrong, 0);
    }

    // GL counts rows from the bottom, the widget from the top; a painter inside paintGL
    // paints between the GL calls around it.
    void orientationAndPainterOrder() {
        Surface s;
        s.setFormat(format_);
        s.painterRect = QRect(0, 0, 16, 8);      // top-left, logical
        s.scissorRect = QRect(8, 48 - 4, 16, 4); // device rows 44..47 are the top four
        QVERIFY(showSurface(s));
        const QImage grabbed = s.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(grabbed.size(), QSize(64, 48));
        for (const QImage& image : {grabbed, shown(s)}) {
            QCOMPARE(at(image, 2, 6), qRgb(0, 0, 255));  // the painter's, not covered
            QCOMPARE(at(image, 10, 1), qRgb(0, 255, 0)); // the scissored clear after the painter
            QCOMPARE(at(image, 20, 1), qRgb(0, 255, 0));
            QCOMPARE(at(image, 2, 40), qRgb(255, 0, 0)); // bottom-left: the first clear
            QCOMPARE(at(image, 30, 6), qRgb(255, 0, 0));
        }
    }

    // A frame that draws only a part finds the rest of the framebuffer as the frame before
    // left it; a new size starts again from a cleared one and tells resizeGL.
    void framebufferKeepsItsContents() {
        Surface s;
        s.setFormat(format_);
        QVERIFY(showSurface(s));
        s.clearWhole = false;
        s.scissorRect = QRect(0, 0, 8, 8); // bottom-left
        const QImage kept = s.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(at(kept, 2, 45), qRgb(0, 255, 0));
        QCOMPARE(at(kept, 30, 20), qRgb(255, 0, 0));

        const int resizedBefore = s.resized;
        s.scissorRect = QRect();
        s.resize(80, 50);
        QTRY_VERIFY(s.resized > resizedBefore);
        const QImage fresh = s.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(fresh.size(), QSize(80, 50));
        QCOMPARE(at(fresh, 2, 47), qRgb(0, 0, 0));
    }

    // A child widget's repaint, or a paint the widget did not ask for, shows the last frame
    // without drawing another.
    void paintsWithoutAFrame() {
        Surface s;
        s.setFormat(format_);
        auto* child = new QWidget(&s);
        child->setGeometry(4, 4, 10, 10);
        child->show();
        QVERIFY(showSurface(s));
        QTest::qWait(50);
        QSignalSpy swapped(&s, &GlSurfaceWidget::frameSwapped);
        const int before = s.frames;
        s.clearTo = QColor(0, 0, 255);
        child->update();
        static_cast<QWidget&>(s).update(QRect(30, 30, 8, 8));
        QTest::qWait(100);
        QCOMPARE(s.frames, before);
        QCOMPARE(swapped.count(), 0);
        QCOMPARE(at(shown(s), 32, 32), qRgb(255, 0, 0));

        s.update(QRect(30, 30, 8, 8));
        QVERIFY(swapped.wait(2000));
        QCOMPARE(swapped.count(), 1);
        QCOMPARE(s.frames, before + 1);
    }

private:
    test::GlTestContext probe_;
    QSurfaceFormat format_;
};

QTEST_MAIN(TestGlSurfaceWidget)
#include "test_gl_surface_widget.moc"
