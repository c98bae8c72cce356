#include "app/start_memory_release.h"

#include <QEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QWidget>
#include <QWindow>

#include <malloc.h>

namespace vesk {

StartMemoryRelease::StartMemoryRelease(QWidget* window, QObject* parent) : QObject(parent), window_(window) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(kQuietMs);
    connect(&quiet_, &QTimer::timeout, this, [this] {
        if (window_)
            releaseShaderCompilers(window_);
        malloc_trim(0);
    });
    window->installEventFilter(this);
    quiet_.start();
    QTimer::singleShot(kWatchMs, this, [this] {
        if (window_)
            window_->removeEventFilter(this);
    });
}

bool StartMemoryRelease::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::UpdateRequest)
        quiet_.start();
    return QObject::eventFilter(watched, event);
}

void releaseShaderCompilers(QWidget* window) {
    QOpenGLContext* const current = QOpenGLContext::currentContext();
    QSurface* const currentSurface = current ? current->surface() : nullptr;
    // Qt leaves the compositor's context current after each frame it draws; an OpenGL view
    // that has drawn brings its own context and names the compositor's as the one it shares
    // with.
    if (current)
        current->functions()->glReleaseShaderCompiler();
    QList<QOpenGLContext*> done{current};
    QWindow* const surface = window->windowHandle();
    for (QOpenGLWidget* view : window->findChildren<QOpenGLWidget*>()) {
        QOpenGLContext* const own = view->isValid() ? view->context() : nullptr;
        if (own && !done.contains(own)) {
            done << own;
            view->makeCurrent();
            own->functions()->glReleaseShaderCompiler();
            view->doneCurrent();
        }
        QOpenGLContext* const compositor = own ? own->shareContext() : nullptr;
        if (compositor && surface && !done.contains(compositor)) {
            done << compositor;
            if (compositor->makeCurrent(surface)) {
                compositor->functions()->glReleaseShaderCompiler();
                compositor->doneCurrent();
            }
        }
    }
    if (current && QOpenGLContext::currentContext() != current)
        current->makeCurrent(currentSurface);
}

} // namespace vesk
