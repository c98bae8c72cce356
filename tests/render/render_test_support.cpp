/*
 * Gives render tests an offscreen target, pixel read-back, a plain view and a capture of Qt's log
 * messages. A test clears a RenderTarget, hands its framebuffer to viewOf(), renders, then calls
 * read() or readComposite(). The GL context must be current from a RenderTarget's construction to
 * its destruction. The log capture goes through file-level pointers, because a Qt message handler
 * is a plain function with no object behind it.
 */
#include "render_test_support.h"

#include <QMutex>

namespace vesk::test {

RenderTarget::RenderTarget(int width, int height, GLenum colourFormat) : width_(width), height_(height) {
    gl_.initializeOpenGLFunctions();
    gl_.glGenTextures(1, &colour_);
    gl_.glBindTexture(GL_TEXTURE_2D, colour_);
    gl_.glTexStorage2D(GL_TEXTURE_2D, 1, colourFormat, width, height);
    gl_.glBindTexture(GL_TEXTURE_2D, 0);
    gl_.glGenRenderbuffers(1, &depthStencil_);
    gl_.glBindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
    gl_.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    gl_.glGenFramebuffers(1, &fbo_);
    // Stays bound when the constructor returns.
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl_.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
    gl_.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  depthStencil_);
}

RenderTarget::~RenderTarget() {
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_.glDeleteFramebuffers(1, &fbo_);
    gl_.glDeleteRenderbuffers(1, &depthStencil_);
    gl_.glDeleteTextures(1, &colour_);
}

void RenderTarget::bind() {
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl_.glViewport(0, 0, width_, height_);
}

void RenderTarget::clear(float r, float g, float b, float a) {
    bind();
    gl_.glClearColor(r, g, b, a);
    gl_.glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

QImage RenderTarget::read() {
    gl_.glFinish();
    QImage image(width_, height_, QImage::Format_RGBA8888);
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    // RGBA rows are width * 4 bytes, so at alignment 4 GL adds no padding and the rows match
    // QImage's scan lines.
    gl_.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl_.glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    return image.mirrored(false, true);
}

FrameView viewOf(int width, int height, GLuint framebuffer, Colour paper) {
    FrameView v;
    // Bottom is height and top is 0, so y grows downwards and canvas row 0 lands on the viewport's
    // top edge.
    v.viewProjection.ortho(0, float(width), float(height), 0, -1, 1);
    v.viewportWidth = width;
    v.viewportHeight = height;
    v.visibleRect = {0, 0, width, height};
    v.paperColour = paper;
    v.targetFramebuffer = framebuffer;
    return v;
}

std::vector<Colour> readComposite(CanvasRenderer& r, int width, int height) {
    std::vector<float> texels(size_t(width) * height * 4);
    r.glFinish();
    // Fetches the whole of level 0, so width and height must be the texture's own size.
    r.glGetTextureImage(r.compositeTexture(), 0, GL_RGBA, GL_FLOAT, GLsizei(texels.size() * sizeof(float)),
                        texels.data());
    std::vector<Colour> out(size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Texture rows run bottom up: with height 3, y = 0 reads texture row 2.
            const float* t = &texels[(size_t(height - 1 - y) * width + x) * 4];
            out[size_t(y) * width + x] = Colour{t[0], t[1], t[2], t[3]};
        }
    }
    return out;
}

namespace {
// There is one slot for the log and one for the old handler, so only one MessageLog may live at a
// time.
MessageLog* activeLog = nullptr;
QtMessageHandler previousHandler = nullptr;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (activeLog) {
        if (type == QtWarningMsg)
            activeLog->warnings.append(text);
        else if (type == QtDebugMsg)
            activeLog->debugs.append(text);
    }
    // Debug text stays out of the test output; other types are passed on, even those not
    // collected.
    if (previousHandler && type != QtDebugMsg)
        previousHandler(type, context, text);
}
} // namespace

MessageLog::MessageLog() {
    // Set before the handler is installed, so that the first message already finds its log.
    activeLog = this;
    previousHandler = qInstallMessageHandler(collect);
}

MessageLog::~MessageLog() {
    qInstallMessageHandler(previousHandler);
    activeLog = nullptr;
}

bool MessageLog::anyWarningContains(const QString& text) const {
    for (const QString& w : warnings) {
        if (w.contains(text))
            return true;
    }
    return false;
}

bool MessageLog::anyDebugContains(const QString& text) const {
    for (const QString& d : debugs) {
        if (d.contains(text))
            return true;
    }
    return false;
}

} // namespace vesk::test
