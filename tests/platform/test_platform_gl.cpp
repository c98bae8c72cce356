/*
 * Checks what the platform code reports about the screen and the GL adapters against Qt's own
 * figures and against what a software renderer implies. QTEST_MAIN builds the application before
 * the slots run, so primaryScreen() can be asked for. The slots share no state, and each can run
 * alone.
 */
#include "platform/gl_adapter_probe.h"
#include "platform/gpu_adapters.h"
#include "platform/screen_metrics.h"
#include "support/gl_test_context.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QtTest>

using namespace vesk;

class TestPlatformGl : public QObject {
    Q_OBJECT

private slots:
    void screenBeforeTheApplication() {
        // The same X server the test runs on, asked without Qt.
        const platform::ScreenMetrics m = platform::queryScreenMetrics();
        if (qgetenv("DISPLAY").isEmpty())
            QSKIP("no X display");
        // virtualSize() spans the whole virtual desktop in device-independent pixels, so it is
        // scaled to real ones: 1920 x 1080 at ratio 2 gives 3840 x 2160.
        const QSize qtSize = QGuiApplication::primaryScreen()->virtualSize() *
                             QGuiApplication::primaryScreen()->devicePixelRatio();
        QCOMPARE(m.widthPx, qtSize.width());
        QCOMPARE(m.heightPx, qtSize.height());
        QVERIFY(m.dpi >= 24 && m.dpi <= 1200);
    }

    void probeSeesTheSoftwareRenderer() {
        // Created just to learn whether GL works on this display; it is never made current here.
        QOpenGLContext ctx;
        if (!ctx.create())
            VESK_NO_GL45(QStringLiteral("no OpenGL context on this display"));
        const QList<RawGpuAdapter> raw = platform::probeGlAdapters();
        QCOMPARE(raw.size(), 1);
        QVERIFY(raw[0].described);
        QVERIFY(!raw[0].description.isEmpty());
        // This machine renders with llvmpipe: a software adapter, which the survey skips.
        if (raw[0].description.contains(QLatin1String("llvmpipe"))) {
            QVERIFY(raw[0].software);
            const GpuAdapterSurvey s = gpu::enumerateAdapters();
            QVERIFY(s.adapters.isEmpty());
            QCOMPARE(s.vramMB, int64_t(0));
            QVERIFY(gpu::adapterList().isEmpty());
        }
    }
};

QTEST_MAIN(TestPlatformGl)
#include "test_platform_gl.moc"
