#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace vesk {

// Hands back what the start leaves behind once the window has asked for no frame for a moment,
// for as long as the start lasts, and once more for a while after the window's OpenGL views (the
// canvas, which the start screen covers) draw their first frame, whenever that comes: the first
// painting's programs are built then. Later work keeps malloc's reuse and the compiler's library.
//
// - Each of the start's frames copies the whole window on its way to the screen (the composed
//   backing store), and malloc keeps what the start frees for reuse, so an idle program would
//   hold tens of megabytes for nothing: the heap is trimmed.
// - A window that composes through OpenGL keeps its copy of a frame's changed area for the
//   texture upload until the next frame, after a repaint of the whole window the size of the
//   window (8 MiB at 1920 x 1080). Since the canvas draws on a surface of its own the main
//   window is a raster window and has no such copy; the one-pixel repaint before the trim
//   (when something larger than a pixel was painted since the last settle) costs a pixel and
//   stays for windows that do compose.
// - With no program binaries stored yet, a context compiles its programs from GLSL, and Mesa's
//   compiler keeps its library of built-in functions (about 6 MiB) for as long as a context
//   that compiled holds on to it. The compiler is released in the window's contexts (the
//   canvas's own); a later compile loads the library again.
//
// Main thread; watches the window it is given and goes with its parent.
class StartMemoryRelease : public QObject {
public:
    static constexpr int kQuietMs = 300;
    static constexpr int kWatchMs = 10000;

    // `watchMs` is how long each watch lasts (tests shorten it).
    StartMemoryRelease(QWidget* window, QObject* parent, int watchMs = kWatchMs);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void settle();
    void afterNudge();
    void release();
    void watch();
    void stopWatching();

    QPointer<QWidget> window_;
    QTimer quiet_;
    QTimer watch_;
    bool watching_ = false;
    bool painted_ = true; // something larger than the settle's own pixel since the last settle
    bool nudged_ = false; // the pixel is asked for and its frame not yet begun
};

// Tells each OpenGL context that serves `window` (the one current on this thread and those of
// its OpenGL surfaces) that no more shaders will be compiled for now, then puts back the context
// that was current. A later compile in any of them still works. Main thread.
void releaseShaderCompilers(QWidget* window);

} // namespace vesk
