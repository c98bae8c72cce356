#pragma once

#include <QElapsedTimer>
#include <QMatrix4x4>
#include <QOpenGLFunctions_4_5_Core>
#include <QPointF>

#include <cstdint>

#include "render/shader_sources.h"

namespace vesk {

class Selection;

// The marching-ants outline of the selection, one per canvas view beside its renderer. The
// mask lives in an R8 texture that takes only the selection's dirty rectangle when its size
// is unchanged; a dragged selection is drawn through a uniform offset, never re-uploaded.
//
// GUI thread, with the view's OpenGL 4.5 core context current for every call but the
// constructor (and the destructor of one never initialised). Each call draws or uploads
// nothing while its program, texture or input is missing.
class SelectionRenderer : protected QOpenGLFunctions_4_5_Core {
public:
    SelectionRenderer();
    ~SelectionRenderer();
    SelectionRenderer(const SelectionRenderer&) = delete;
    SelectionRenderer& operator=(const SelectionRenderer&) = delete;

    // Readies the GL functions; the ants program is compiled at the first draw of a
    // selection (most views never show one). A compile or link failure is logged once and
    // leaves it unbuilt.
    void initialise();
    void releaseGlResources();
    bool initialised() const { return initialised_; }
    // Builds the program when it was not tried yet (the context current).
    bool hasProgram() { return ensureProgram() != 0; }
    bool programTried() const { return programTried_; }
    ShaderSources& shaderSources() { return sources_; }

    void uploadMask(const Selection& selection);
    // The next upload sends the whole mask (another selection is shown now).
    void forgetMask() { textureWidth_ = textureHeight_ = 0; }
    void draw(const Selection& selection, const QMatrix4x4& viewProjection, int canvasWidth, int canvasHeight,
              float zoom, float dragOffsetX, float dragOffsetY);

    // For tests: uploads made (whole or partial) and the offset of the last draw, in uv.
    uint64_t uploadCount() const { return uploads_; }
    uint64_t drawCount() const { return draws_; }
    QPointF lastMaskOffset() const { return lastOffset_; }

private:
    GLuint ensureProgram();

    bool initialised_ = false;
    bool programTried_ = false;
    ShaderSources sources_;
    GLuint program_ = 0;
    GLint locMvp_ = -1, locTime_ = -1, locTexSize_ = -1, locZoom_ = -1, locTex_ = -1, locOffset_ = -1;
    GLuint vao_ = 0;
    GLuint vbo_ = 0;
    GLuint texture_ = 0;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    QElapsedTimer clock_;
    uint64_t uploads_ = 0;
    uint64_t draws_ = 0;
    QPointF lastOffset_;
};

} // namespace vesk
