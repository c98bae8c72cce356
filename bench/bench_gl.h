#pragma once

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

namespace vesk::bench {

// One OpenGL 4.5 core context for a benchmark program, made current on an offscreen surface
// the first time it is asked for and kept until the program ends. It must be asked for after
// the application object exists.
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
};

inline Gl& gl() {
    static Gl g;
    return g;
}

} // namespace vesk::bench
