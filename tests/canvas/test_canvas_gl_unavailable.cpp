// The canvas widget on a context that cannot give OpenGL 4.5 core: Mesa is told to report
// 3.3 compatibility for the whole process, so every widget here fails its initialisation.

#include <QApplication>
#include <QMessageBox>
#include <QOpenGLContext>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

#include "settings/app_settings.h"
#include "canvas/canvas_widget.h"
#include "canvas/gl_context_info.h"
#include "image_pane_renderer.h"
#include "platform/gpu_adapters.h"
#include "platform/local_data_paths.h"
#include "support/test_settings.h"

using namespace vesk;
using vesk::test::ImagePaneRenderer;

namespace {

const QString kTitle = QStringLiteral("Vesk Paint can't use this computer's GPU");

struct Shown {
    QString title;
    QString text;
};

} // namespace

class TestCanvasGlUnavailable : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void twoFailingWidgetsShowOneMessage();
    void realMessageBoxOpensFromTheEventLoop();

private:
    // Shows the widget and waits until Qt has run its initializeGL.
    bool showAndInitialise(CanvasWidget& w);
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

void TestCanvasGlUnavailable::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
    CanvasWidget::setRendererFactory([] { return std::make_unique<ImagePaneRenderer>(); });
}

void TestCanvasGlUnavailable::init() {
    CanvasWidget::resetUnavailableMessageForTests();
    ImagePaneRenderer::trace().clear();
}

bool TestCanvasGlUnavailable::showAndInitialise(CanvasWidget& w) {
    w.resize(48, 32);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return false;
    // initializeGL runs on the first paint; the context exists from then on.
    return QTest::qWaitFor([&] { return w.context() != nullptr; }, 5000);
}

void TestCanvasGlUnavailable::twoFailingWidgetsShowOneMessage() {
    std::vector<Shown> shown;
    CanvasWidget::setMessageBoxHook([&](const QString& title, const QString& text) {
        shown.push_back({title, text});
    });
    CanvasWidget a;
    QVERIFY(showAndInitialise(a));
    if (a.context()->format().version() >= qMakePair(4, 5))
        QSKIP("the driver ignored the version override; this test needs Mesa");
    CanvasWidget b;
    QVERIFY(showAndInitialise(b));
    QTRY_COMPARE(shown.size(), size_t(1));
    QTest::qWait(50);
    QCOMPARE(shown.size(), size_t(1));
    QCOMPARE(shown[0].title, kTitle);

    a.makeCurrent();
    const GlContextInfo info = queryGlContextInfo(a.context());
    a.doneCurrent();
    QCOMPARE(info.majorVersion, 3);
    QCOMPARE(info.minorVersion, 3);
    QVERIFY(!info.coreProfile);
    QCOMPARE(shown[0].text, openGlUnavailableMessage(info, logDirectory() + QStringLiteral("/vesk.log")));
    QVERIFY(shown[0].text.contains(
        QStringLiteral("This computer reports OpenGL 3.3, and not as a core profile.\n\n")));
    QVERIFY(shown[0].text.contains(QStringLiteral("Graphics processor:  ") + info.renderer +
                                   QStringLiteral("\n")));
    QVERIFY(shown[0].text.endsWith(QStringLiteral("Full details were written to:\n") + logDirectory() +
                                   QStringLiteral("/vesk.log")));
    QVERIFY(glRendererInfo().contains(info.renderer));

    // Nothing renders: the frames end at once and the renderers were never initialised.
    QSignalSpy frames(&a, &CanvasWidget::frameRendered);
    a.grabFramebuffer();
    a.update();
    QTest::qWait(30);
    QCOMPARE(frames.count(), 0);
    QVERIFY(!a.isGlInitialised());
    QVERIFY(!a.renderer()->isInitialised());
    QVERIFY(!ImagePaneRenderer::trace().contains(QStringLiteral("initialise")));
    CanvasWidget::setMessageBoxHook(nullptr);
}

void TestCanvasGlUnavailable::realMessageBoxOpensFromTheEventLoop() {
    // The default hook opens a modal critical box; close it from a timer and read it.
    QString title;
    QString text;
    int boxes = 0;
    QTimer closer;
    closer.setInterval(20);
    connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (!box || !box->isVisible())
                continue;
            ++boxes;
            title = box->windowTitle();
            text = box->text();
            QCOMPARE(box->icon(), QMessageBox::Critical);
            QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
            QVERIFY(box->parentWidget() == nullptr);
            box->done(QMessageBox::Ok);
        }
    });
    closer.start();
    CanvasWidget w;
    QVERIFY(showAndInitialise(w));
    if (w.context()->format().version() >= qMakePair(4, 5))
        QSKIP("the driver ignored the version override; this test needs Mesa");
    QTRY_COMPARE(boxes, 1);
    QCOMPARE(title, kTitle);
    QVERIFY(text.startsWith(QStringLiteral("Vesk Paint needs a graphics processor with OpenGL 4.5 support")));
    // A second failing widget in the same process stays silent.
    CanvasWidget again;
    QVERIFY(showAndInitialise(again));
    QTest::qWait(100);
    QCOMPARE(boxes, 1);
}

int main(int argc, char** argv) {
    // Before any context exists: Mesa then offers nothing newer than 3.3 compatibility.
    qputenv("MESA_GL_VERSION_OVERRIDE", "3.3COMPAT");
    QApplication app(argc, argv);
    TestCanvasGlUnavailable t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_canvas_gl_unavailable.moc"
