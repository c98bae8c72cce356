#pragma once

#include "render/canvas_renderer.h"

namespace vesk::bench {

// A renderer drawing into a colour texture of its own (width x height) through a framebuffer;
// the view names that framebuffer and size, and the caller sets what it looks at.
struct RenderTarget {
    CanvasRenderer renderer;
    GLuint fbo = 0;
    GLuint colour = 0;
    FrameView view;

    RenderTarget(int width, int height) {
        renderer.initialise();
        renderer.glGenTextures(1, &colour);
        renderer.glBindTexture(GL_TEXTURE_2D, colour);
        renderer.glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
        renderer.glGenFramebuffers(1, &fbo);
        renderer.glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        renderer.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        view.viewportWidth = width;
        view.viewportHeight = height;
        view.targetFramebuffer = fbo;
    }
    ~RenderTarget() {
        renderer.glDeleteFramebuffers(1, &fbo);
        renderer.glDeleteTextures(1, &colour);
        renderer.releaseGlResources();
    }
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;
};

} // namespace vesk::bench
