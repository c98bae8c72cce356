#pragma once

#include "core/colour.h"
#include "render/canvas_renderer.h"
#include "render/render_stack.h"
#include "support/gl_test_context.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QOpenGLFunctions_4_5_Core>
#include <QString>
#include <QTest>

#include <vector>

namespace vesk::test {

// An offscreen framebuffer with a colour texture and a depth-stencil buffer, as the canvas
// widget's framebuffer has.
class RenderTarget {
public:
    RenderTarget(int width, int height, GLenum colourFormat = GL_RGBA8);
    ~RenderTarget();
    GLuint framebuffer() const { return fbo_; }
    void bind();
    void clear(float r, float g, float b, float a);
    // Top row first, as the viewport shows it.
    QImage read();

private:
    QOpenGLFunctions_4_5_Core gl_;
    int width_;
    int height_;
    GLuint fbo_ = 0;
    GLuint colour_ = 0;
    GLuint depthStencil_ = 0;
};

// A view of the whole canvas at zoom 1 into a width x height viewport.
FrameView viewOf(int width, int height, GLuint framebuffer, Colour paper);

// The renderer's composite texture as premultiplied float colours, canvas row 0 first.
std::vector<Colour> readComposite(CanvasRenderer& renderer, int width, int height);

// Collects the messages Qt logs while it lives.
class MessageLog {
public:
    MessageLog();
    ~MessageLog();
    QList<QString> warnings;
    QList<QString> debugs;
    bool anyWarningContains(const QString& text) const;
    bool anyDebugContains(const QString& text) const;
};

} // namespace vesk::test

// Leaves `ctx` current with a 4.5 core context, or fails (under scripts/test.sh or CI) or skips.
#define VESK_RENDER_REQUIRE_GL(ctx) VESK_REQUIRE_GL45(ctx)
