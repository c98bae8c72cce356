#include "app/start_memory_release.h"

#include <QApplication>
#include <QEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPaintEvent>
#include <QWidget>

#include <malloc.h>

#include "canvas/gl_surface_widget.h"

namespace vesk {

StartMemoryRelease::StartMemoryRelease(QWidget* window, QObject* parent, int watchMs)
    : QObject(parent), window_(window) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(kQuietMs);
    connect(&quiet_, &QTimer::timeout, this, &StartMemoryRelease::settle);
    watch_.setSingleShot(true);
    watch_.setInterval(watchMs);
    connect(&watch_, &QTimer::timeout, this, &StartMemoryRelease::stopWatching);
    // A view that has not drawn yet builds its programs with its first frame.
    for (GlSurfaceWidget* view : window->findChildren<GlSurfaceWidget*>()) {
        if (!view->isValid())
            connect(view, &GlSurfaceWidget::frameSwapped, this, &StartMemoryRelease::watch,
                    Qt::SingleShotConnection);
    }
    watch();
}

void StartMemoryRelease::watch() {
    if (!watching_) {
        watching_ = true;
        // The paints of the window's widgets reach it only through the application.
        qApp->installEventFilter(this);
    }
    painted_ = true;
    quiet_.start();
    watch_.start();
}

void StartMemoryRelease::stopWatching() {
    // A settle under way still ends: its timer runs on without the watch.
    watching_ = false;
    qApp->removeEventFilter(this);
}

bool StartMemoryRelease::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::UpdateRequest && watched == window_) {
        if (nudged_) {
            // The settle's frame: the release follows it at once, once it is drawn.
            nudged_ = false;
            QTimer::singleShot(0, this, &StartMemoryRelease::afterNudge);
        } else {
            quiet_.start();
        }
    } else if (event->type() == QEvent::Paint && watched->isWidgetType() &&
               static_cast<QWidget*>(watched)->window() == window_) {
        // The settle's own pixel (two at a fractional scale) leaves a copy of no weight.
        const QRect painted = static_cast<QPaintEvent*>(event)->rect();
        if (painted.width() > 2 || painted.height() > 2)
            painted_ = true;
    }
    return QObject::eventFilter(watched, event);
}

void StartMemoryRelease::settle() {
    if (!window_)
        return;
    if (painted_) {
        painted_ = false;
        nudged_ = true;
        window_->update(QRect(0, 0, 1, 1));
        // A window that draws no frame (minimised) settles when the wait runs out.
        quiet_.start();
        return;
    }
    release();
}

void StartMemoryRelease::afterNudge() {
    if (painted_) {
        quiet_.start(); // more than the pixel came with it: settle again
        return;
    }
    quiet_.stop();
    release();
}

void StartMemoryRelease::release() {
    nudged_ = false;
    if (window_)
        releaseShaderCompilers(window_);
    malloc_trim(0);
}

void releaseShaderCompilers(QWidget* window) {
    QOpenGLContext* const current = QOpenGLContext::currentContext();
    QSurface* const currentSurface = current ? current->surface() : nullptr;
    if (current)
        current->functions()->glReleaseShaderCompiler();
    // Each OpenGL view of the window draws with a context of its own; the window itself is a
    // raster window with no context to release.
    QList<QOpenGLContext*> done{current};
    for (GlSurfaceWidget* view : window->findChildren<GlSurfaceWidget*>()) {
        QOpenGLContext* const own = view->isValid() ? view->context() : nullptr;
        if (own && !done.contains(own)) {
            done << own;
            view->makeCurrent();
            own->functions()->glReleaseShaderCompiler();
            view->doneCurrent();
        }
    }
    if (current && QOpenGLContext::currentContext() != current)
        current->makeCurrent(currentSurface);
}

} // namespace vesk
