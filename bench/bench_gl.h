#pragma once

#include <memory>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

namespace vesk::bench {

// One OpenGL 4.5 core context for a benchmark program, made current on an offscreen surface
// the first time it is asked for. It must be asked for after the application object exists
// and be released (releaseGl, or a GlScope in main) before that object goes: a context
// destroyed from a static destructor, after the display connection has closed, crashes the
// program at exit.
struct Gl {
    QOffscreenSurface surface;
    QOpenGLContext context;
    bool ok = false;
    Gl() {
        QSurfaceFormat format;
        format.setVersion(4, 5);
        format.setProfile(QSurfaceFormat::CoreProfile);
        surface.setFormat(format);
        surface.create();
        context.setFormat(format);
        ok = context.create() && context.format().version() >= qMakePair(4, 5) &&
             context.makeCurrent(&surface);
    }
    ~Gl() {
        if (ok)
            context.doneCurrent();
    }
};

inline std::unique_ptr<Gl>& glHolder() {
    static std::unique_ptr<Gl> g;
    return g;
}

inline Gl& gl() {
    std::unique_ptr<Gl>& g = glHolder();
    if (!g)
        g = std::make_unique<Gl>();
    return *g;
}

// Destroys the context (if one was made) while the application object still exists.
inline void releaseGl() {
    glHolder().reset();
}

// Declared in main right after the application object, so that the context goes first.
struct GlScope {
    GlScope() = default;
    GlScope(const GlScope&) = delete;
    GlScope& operator=(const GlScope&) = delete;
    ~GlScope() { releaseGl(); }
};

} // namespace vesk::bench
