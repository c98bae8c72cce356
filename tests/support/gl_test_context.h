#pragma once

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QString>

#include <memory>

namespace vesk::test {

// A current OpenGL 4.5 core context on an offscreen surface for GL tests. Needs a
// QGuiApplication on a platform with GL (xcb under Xvfb here; "offscreen" has none).
class GlTestContext {
public:
    // False with the reason in *why when no 4.5 core context can be had.
    bool create(QString* why);
    void makeCurrent();
    void doneCurrent();
    QOpenGLContext* context() const { return context_.get(); }

private:
    std::unique_ptr<QOffscreenSurface> surface_;
    std::unique_ptr<QOpenGLContext> context_;
};

} // namespace vesk::test

// Skips the current test with the reason when no 4.5 core context exists; otherwise
// leaves `ctx` current.
#define VESK_REQUIRE_GL45(ctx)                                                                               \
    do {                                                                                                     \
        QString vesk_why_;                                                                                   \
        if (!(ctx).create(&vesk_why_))                                                                       \
            QSKIP(qPrintable(QStringLiteral("no OpenGL 4.5 core context: ") + vesk_why_));                   \
    } while (false)
