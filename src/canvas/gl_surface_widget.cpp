/*
 * Renders frames into a framebuffer object on an offscreen surface, copies the changed rectangle
 * into a CPU image and paints the widget from that image. Update and repaint calls gather their
 * rectangles in pending_; the next paint event turns them into one frame through renderFrame,
 * paintGL and readBack. The context is made on first need, and the framebuffer, its paint device
 * and the image are replaced together so that their sizes agree.
 */
#include "canvas/gl_surface_widget.h"

#include <QDebug>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLPaintDevice>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesk {

namespace {

// Qt's GL paint engine asks its device to bind the target before it paints; ours is the
// widget's framebuffer object, which the engine cannot know on its own.
class FramebufferPaintDevice final : public QOpenGLPaintDevice {
public:
    // The size is fixed here and the pointer is not owned, so a new framebuffer needs a new
    // device, and the old device must go first.
    explicit FramebufferPaintDevice(QOpenGLFramebufferObject* fbo)
        : QOpenGLPaintDevice(fbo->size()), fbo_(fbo) {}
    void ensureActiveTarget() override { fbo_->bind(); }

private:
    QOpenGLFramebufferObject* fbo_;
};

} // namespace

GlSurfaceWidget::GlSurfaceWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
    // Every paint covers its whole rectangle with the frame's image: nothing behind it needs
    // drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
}

GlSurfaceWidget::~GlSurfaceWidget() {
    // The subclass has freed its own GL objects; ours go while the context is current.
    if (context_ && surface_ && context_->makeCurrent(surface_.get())) {
        paintDevice_.reset();
        fbo_.reset();
        context_->doneCurrent();
    }
    // If the context could not be made current, the objects are dropped here in the same order;
    // otherwise the first two are already null.
    paintDevice_.reset();
    fbo_.reset();
    context_.reset();
    surface_.reset();
}

void GlSurfaceWidget::setFormat(const QSurfaceFormat& format) {
    if (!context_)
        format_ = format;
}

QSurfaceFormat GlSurfaceWidget::format() const {
    return format_;
}

bool GlSurfaceWidget::isValid() const {
    return initialised_ && context_ && context_->isValid();
}

QOpenGLContext* GlSurfaceWidget::context() const {
    return context_.get();
}

void GlSurfaceWidget::makeCurrent() {
    if (!initialised_ || !context_)
        return;
    if (context_->makeCurrent(surface_.get()) && fbo_)
        fbo_->bind();
}

void GlSurfaceWidget::doneCurrent() {
    if (context_)
        context_->doneCurrent();
}

unsigned GlSurfaceWidget::defaultFramebufferObject() const {
    return fbo_ ? fbo_->handle() : 0;
}

void GlSurfaceWidget::update() {
    pending_ = rect();
    QWidget::update();
}

void GlSurfaceWidget::update(const QRect& r) {
    const QRect clipped = r & rect();
    if (clipped.isEmpty())
        return;
    // The union is one bounding rectangle: 10 by 10 updates at (0, 0) and (90, 90) leave 100 by
    // 100 pixels to read back.
    pending_ |= clipped;
    QWidget::update(clipped);
}

void GlSurfaceWidget::repaint() {
    pending_ = rect();
    QWidget::repaint();
}

void GlSurfaceWidget::repaint(const QRect& r) {
    const QRect clipped = r & rect();
    if (clipped.isEmpty())
        return;
    pending_ |= clipped;
    QWidget::repaint(clipped);
}

void GlSurfaceWidget::addFrameArea(const QRect& r) {
    // Counts only during paintGL, because renderFrame overwrites frameArea_ before that call and
    // clears it afterwards.
    frameArea_ |= r & rect();
}

QSize GlSurfaceWidget::deviceSize() const {
    const double dpr = devicePixelRatioF();
    // Rounds to the nearest pixel, so 101 at ratio 1.5 gives 152, and an empty widget still gets a
    // 1 by 1 framebuffer.
    return QSize(std::max(1, int(std::lround(width() * dpr))), std::max(1, int(std::lround(height() * dpr))));
}

// Rounds outwards so that partly covered pixels are included: at ratio 1.5, left 1 and width 2
// span 1.5 to 4.5 and become 1 to 5. The clamp matters because deviceSize rounds to nearest: width
// 101 at ratio 1.25 ends at 127 here, but the image has 126 columns.
QRect GlSurfaceWidget::deviceRectOf(const QRect& logical) const {
    const double dpr = devicePixelRatioF();
    const QSize d = deviceSize();
    const int x0 = std::clamp(int(std::floor(logical.left() * dpr)), 0, d.width());
    const int y0 = std::clamp(int(std::floor(logical.top() * dpr)), 0, d.height());
    const int x1 = std::clamp(int(std::ceil((logical.right() + 1) * dpr)), 0, d.width());
    const int y1 = std::clamp(int(std::ceil((logical.bottom() + 1) * dpr)), 0, d.height());
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

bool GlSurfaceWidget::ensureContext() {
    if (context_)
        return initialised_;
    // A failure is remembered, so later paints neither try again nor repeat the warning.
    if (failed_)
        return false;
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(format_);
    context->setShareContext(QOpenGLContext::globalShareContext());
    context->setScreen(screen());
    if (!context->create()) {
        qWarning().noquote() << "GlSurfaceWidget: failed to create an OpenGL context";
        failed_ = true;
        return false;
    }
    auto surface = std::make_unique<QOffscreenSurface>(screen());
    // Takes the format the context really got, which may differ from the one asked for, so that
    // the two can be used together.
    surface->setFormat(context->format());
    surface->create();
    if (!surface->isValid() || !context->makeCurrent(surface.get())) {
        qWarning().noquote() << "GlSurfaceWidget: failed to make the OpenGL context current";
        failed_ = true;
        return false;
    }
    context_ = std::move(context);
    surface_ = std::move(surface);
    ensureFramebuffer();
    // Must be set before the next two calls: makeCurrent returns at once while it is false, and
    // initializeGL may use makeCurrent or isValid.
    initialised_ = true;
    makeCurrent();
    initializeGL();
    return true;
}

bool GlSurfaceWidget::ensureFramebuffer() {
    const QSize size = deviceSize();
    if (fbo_ && fbo_->size() == size)
        return false;
    paintDevice_.reset();
    fbo_.reset();
    QOpenGLFramebufferObjectFormat f;
    f.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    f.setInternalTextureFormat(0x8058); // GL_RGBA8
    fbo_ = std::make_unique<QOpenGLFramebufferObject>(size, f);
    fbo_->bind();
    QOpenGLFunctions* gl = context_->functions();
    gl->glViewport(0, 0, size.width(), size.height());
    // Opaque black matches the fill of shown_ below, so framebuffer and image agree before
    // anything is read back.
    gl->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    auto device = std::make_unique<FramebufferPaintDevice>(fbo_.get());
    device->setDevicePixelRatio(devicePixelRatioF());
    paintDevice_ = std::move(device);
    shown_ = QImage(size, QImage::Format_RGB32);
    shown_.fill(Qt::black);
    shown_.setDevicePixelRatio(devicePixelRatioF());
    return true;
}

void GlSurfaceWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (event->size().isEmpty() || !ensureContext())
        return;
    makeCurrent();
    if (ensureFramebuffer())
        makeCurrent();
    // Runs even when the framebuffer was kept, since ensureContext may just have made it at this
    // size without a resizeGL call.
    resizeGL(width(), height());
    update();
}

void GlSurfaceWidget::renderFrame() {
    // A framebuffer made anew (a resize, another screen's ratio) holds nothing to keep.
    makeCurrent();
    if (ensureFramebuffer()) {
        makeCurrent();
        resizeGL(width(), height());
        pending_ = rect();
    }
    context_->functions()->glViewport(0, 0, fbo_->width(), fbo_->height());
    // Starts from the requested area, which paintGL can widen through addFrameArea.
    frameArea_ = pending_;
    pending_ = QRect(); // paintGL may ask for the next frame
    // While this is set, redirected hands painters the framebuffer device and grabFramebuffer does
    // not start a nested frame.
    inPaintGL_ = true;
    paintGL();
    inPaintGL_ = false;
    const QRect area = frameArea_;
    frameArea_ = QRect();
    if (!area.isEmpty())
        readBack(deviceRectOf(area));
}

void GlSurfaceWidget::readBack(const QRect& device) {
    if (device.isEmpty() || !fbo_)
        return;
    QOpenGLExtraFunctions* gl = context_->extraFunctions();
    // paintGL may have left another framebuffer bound, and the read takes its pixels from the
    // bound one.
    fbo_->bind();
    const int w = device.width();
    const int h = device.height();
    const size_t rowBytes = size_t(w) * 4;
    rows_.resize(rowBytes * size_t(h));
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl->glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // With a pack buffer bound, glReadPixels would treat the pointer as an offset into that
    // buffer.
    gl->glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // GL counts rows from the bottom.
    const int glY = fbo_->height() - device.y() - h;
    gl->glReadPixels(device.x(), glY, w, h, GL_BGRA, GL_UNSIGNED_BYTE, rows_.data());
    for (int row = 0; row < h; ++row) {
        uchar* dst = shown_.scanLine(device.y() + row) + size_t(device.x()) * 4;
        std::memcpy(dst, rows_.data() + size_t(h - 1 - row) * rowBytes, rowBytes);
    }
}

void GlSurfaceWidget::paintEvent(QPaintEvent* event) {
    bool drew = false;
    if (ensureContext()) {
        // With nothing pending, as when the window is merely uncovered, the old image is painted
        // again without any GL work. The size test catches a changed pixel ratio.
        if (!pending_.isEmpty() || (fbo_ && fbo_->size() != deviceSize())) {
            renderFrame();
            drew = true;
        }
    }
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (shown_.isNull()) {
        painter.fillRect(event->rect(), Qt::black);
    } else {
        const QRect r = event->rect();
        // The target is in widget pixels and the source in device pixels: at ratio 2, (10, 10)
        // sized 50 by 50 reads from (20, 20) sized 100 by 100.
        painter.drawImage(r, shown_, QRectF(deviceRectOf(r)));
    }
    // Ended before the signal, so that slots run with no painter open on the widget.
    painter.end();
    if (drew)
        emit frameSwapped();
}

QImage GlSurfaceWidget::grabFramebuffer() {
    if (!ensureContext())
        return QImage();
    if (!inPaintGL_) {
        pending_ = rect();
        renderFrame();
        // The screen shows the frame just drawn at the next paint.
        QWidget::update();
    }
    makeCurrent();
    QImage image = shown_.copy();
    if (inPaintGL_) {
        // Mid-frame: the framebuffer holds more than the image shown.
        const QRect all(QPoint(0, 0), fbo_->size());
        readBack(all);
        image = shown_.copy();
    }
    image.setDevicePixelRatio(devicePixelRatioF());
    return image;
}

QPaintDevice* GlSurfaceWidget::redirected(QPoint* offset) const {
    // Inside paintGL a painter on the widget paints into the framebuffer, between the GL calls
    // around it, as it does on a QOpenGLWidget.
    if (inPaintGL_ && paintDevice_) {
        if (offset)
            *offset = QPoint(0, 0);
        return paintDevice_.get();
    }
    // Outside paintGL this leaves the painter in paintEvent on the normal raster target.
    return QWidget::redirected(offset);
}

} // namespace vesk
