#include "platform/gl_adapter_probe.h"
#include "platform/gpu_adapters.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QtTest>

using namespace vesk;

class TestPlatformGl : public QObject {
    Q_OBJECT

private slots:
    void probeSeesTheSoftwareRenderer() {
        QOpenGLContext ctx;
        if (!ctx.create())
            QSKIP("no OpenGL context on this display");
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
