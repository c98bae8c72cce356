#pragma once

#include <QImage>
#include <QRect>
#include <QSurfaceFormat>
#include <QWidget>

#include <memory>
#include <vector>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;
class QOpenGLPaintDevice;

namespace vesk {

// A widget that draws with OpenGL and stays a raster widget to Qt. A QOpenGLWidget anywhere in
// a window makes Qt compose and swap the whole window through OpenGL after every update, which
// on a software rasteriser costs more than the canvas's own frame; this widget renders into a
// framebuffer object of its own context instead, reads back only the rectangle a frame changed
// and paints it as an image, so Qt flushes only the dirty region of a raster window.
//
// It offers the part of QOpenGLWidget's interface a view needs, with the same meanings: the
// three virtuals, the context and its current state, the default framebuffer object (which
// keeps its contents between frames, as QOpenGLWidget::PartialUpdate does), a grab, and the
// frameSwapped signal after each frame is on the widget. A QPainter opened on the widget inside
// paintGL paints into the framebuffer object, in the order of the GL calls around it.
//
// The context is made on the first resize, paint or grab; a context that cannot be made leaves
// isValid() false and initializeGL uncalled. GUI thread only.
class GlSurfaceWidget : public QWidget {
    Q_OBJECT

public:
    explicit GlSurfaceWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~GlSurfaceWidget() override;

    // Before the context is made; later calls have no effect on it.
    void setFormat(const QSurfaceFormat& format);
    QSurfaceFormat format() const;

    bool isValid() const;
    QOpenGLContext* context() const;
    // Makes the context current with the framebuffer object bound; does nothing before the
    // context exists.
    void makeCurrent();
    void doneCurrent();
    unsigned defaultFramebufferObject() const;
    // Renders a frame and returns the whole framebuffer, top row first, at the device pixel
    // ratio; a null image when there is no context.
    QImage grabFramebuffer();

    // The next frame draws with paintGL and reads back this rectangle (widget pixels) as well as
    // the ones the frame adds itself; update() asks for all of it.
    void update();
    void update(const QRect& rect);
    void update(int x, int y, int w, int h) { update(QRect(x, y, w, h)); }
    // The same, painted before returning.
    void repaint();
    void repaint(const QRect& rect);

signals:
    // After a frame drawn by paintGL is on the widget.
    void frameSwapped();

protected:
    virtual void initializeGL() {}
    virtual void resizeGL(int, int) {}
    virtual void paintGL() {}

    // From inside paintGL: the frame changed this rectangle (widget pixels) beyond the ones
    // update asked for, so it is read back too.
    void addFrameArea(const QRect& rect);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QPaintDevice* redirected(QPoint* offset) const override;

private:
    bool ensureContext();
    // A framebuffer of the widget's device size; true when it was made anew (contents lost).
    bool ensureFramebuffer();
    QSize deviceSize() const;
    QRect deviceRectOf(const QRect& logical) const;
    void renderFrame();
    // Copies a device rectangle (top-left origin) of the framebuffer into the shown image.
    void readBack(const QRect& device);

    QSurfaceFormat format_ = QSurfaceFormat::defaultFormat();
    std::unique_ptr<QOffscreenSurface> surface_;
    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOpenGLFramebufferObject> fbo_;
    std::unique_ptr<QOpenGLPaintDevice> paintDevice_;
    QImage shown_; // what the widget paints: the framebuffer as read back, top row first
    std::vector<unsigned char> rows_;
    QRect pending_; // widget pixels still to draw and read back
    QRect frameArea_;
    bool initialised_ = false;
    bool failed_ = false;
    bool inPaintGL_ = false;
};

} // namespace vesk
