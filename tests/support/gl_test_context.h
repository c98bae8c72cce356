#pragma once

#include <QByteArray>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QString>

#include <memory>

namespace vesk::test {

// A current OpenGL 4.5 core context on an offscreen surface for GL tests. Needs a
// QGuiApplication on a platform with GL (xcb under Xvfb here; "offscreen" has none).
// Whether a missing OpenGL 4.5 context fails a test rather than skips it. scripts/test.sh
// starts Xvfb (Mesa's llvmpipe gives 4.5 there) and sets VESK_REQUIRE_GL, and CI runs it, so
// there a proof that needs the context cannot pass unseen; a run by hand elsewhere may skip.
inline bool glMustExist() {
    const QByteArray required = qgetenv("VESK_REQUIRE_GL");
    return (!required.isEmpty() && required != "0") || !qEnvironmentVariableIsEmpty("CI");
}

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

// Ends the current test for want of a 4.5 context, with the message: a failure where the
// context must exist (glMustExist), else a skip.
#define VESK_NO_GL45(message)                                                                                \
    do {                                                                                                     \
        const QString vesk_no_gl_ = (message);                                                               \
        if (vesk::test::glMustExist())                                                                       \
            QFAIL(qPrintable(vesk_no_gl_));                                                                  \
        QSKIP(qPrintable(vesk_no_gl_));                                                                      \
    } while (false)

// Leaves `ctx` current with a 4.5 core context, or ends the test with the reason (VESK_NO_GL45).
#define VESK_REQUIRE_GL45(ctx)                                                                               \
    do {                                                                                                     \
        QString vesk_why_;                                                                                   \
        if (!(ctx).create(&vesk_why_))                                                                       \
            VESK_NO_GL45(QStringLiteral("no OpenGL 4.5 core context: ") + vesk_why_);                        \
    } while (false)
