/*
 * Asks for a 4.5 core context, checks what was really granted and leaves it current on an
 * offscreen surface. create() has to come first: until then context_ is null and makeCurrent() and
 * doneCurrent() do nothing. why may be null.
 */
#include "support/gl_test_context.h"

#include <QGuiApplication>
#include <QSurfaceFormat>

namespace vesk::test {

bool GlTestContext::create(QString* why) {
    QSurfaceFormat format;
    format.setVersion(4, 5);
    format.setProfile(QSurfaceFormat::CoreProfile);
    surface_ = std::make_unique<QOffscreenSurface>();
    surface_->setFormat(format);
    surface_->create();
    context_ = std::make_unique<QOpenGLContext>();
    context_->setFormat(format);
    if (!context_->create()) {
        if (why)
            *why =
                QStringLiteral("context creation failed on platform %1").arg(QGuiApplication::platformName());
        return false;
    }
    // A created context may still have another version or profile than requested, so the granted
    // format decides: 4.6 core passes, 3.3 doesn't.
    const QSurfaceFormat got = context_->format();
    if (got.version() < qMakePair(4, 5) || got.profile() != QSurfaceFormat::CoreProfile) {
        if (why)
            *why = QStringLiteral("got version %1.%2").arg(got.majorVersion()).arg(got.minorVersion());
        return false;
    }
    if (!context_->makeCurrent(surface_.get())) {
        if (why)
            *why = QStringLiteral("makeCurrent failed");
        return false;
    }
    return true;
}

void GlTestContext::makeCurrent() {
    if (context_)
        context_->makeCurrent(surface_.get());
}

void GlTestContext::doneCurrent() {
    if (context_)
        context_->doneCurrent();
}

} // namespace vesk::test
