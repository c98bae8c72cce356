#pragma once

#include "render/shader_sources.h"

#include <QImage>
#include <QOpenGLFunctions_4_5_Core>
#include <QSize>

#include <cstdint>
#include <vector>

namespace vesk {

// The shader modes of a liquify dab (`uMode` of the field update).
enum class LiquifyMode : int32_t {
    Push = 0,
    TwirlClockwise = 1,
    TwirlAnticlockwise = 2,
    Pinch = 3,
    Expand = 4,
    Crystals = 5,
    Edge = 6,
    Reconstruct = 7,
};

// The GPU side of liquify: a displacement field (a backward map: every output pixel samples
// the source at its own position plus the field's displacement, in source pixels) that dabs
// change with a compute pass, and per target layer a source, its premultiplied copy and an
// 8-bit output the warp render writes. The canvas widget owns one and feeds it its session.
//
// Every operation, the destructor included, needs the OpenGL context it was set up in current
// (the canvas widget's). GUI thread only. An engine that is not ready ignores every call.
class LiquifyGpu : protected QOpenGLFunctions_4_5_Core {
public:
    enum Program { FieldUpdate = 0, WarpRender = 1, Premultiply = 2, ProgramCount = 3 };

    LiquifyGpu() = default;
    virtual ~LiquifyGpu();
    LiquifyGpu(const LiquifyGpu&) = delete;
    LiquifyGpu& operator=(const LiquifyGpu&) = delete;

    // Field texels per source pixel: 1 up to a longer side of 4096, else 4096 / that side.
    static float fieldScaleFor(int32_t windowWidth, int32_t windowHeight);
    // max(1, ceil(side x scale)) per axis, in float arithmetic so the longer side is 4096.
    static QSize fieldSizeFor(int32_t windowWidth, int32_t windowHeight);

    // Releases what is held and builds the three programs and the textures for a window of the
    // size and the number of targets. False (and not ready) when a program does not build or
    // the sizes are not positive.
    bool setUp(int32_t windowWidth, int32_t windowHeight, int32_t targetCount);
    // Deletes every program and texture; not ready, both sizes zero, no targets.
    void release();

    bool isReady() const { return ready_; }
    int32_t windowWidth() const { return windowWidth_; }
    int32_t windowHeight() const { return windowHeight_; }
    int32_t fieldWidth() const { return fieldWidth_; }
    int32_t fieldHeight() const { return fieldHeight_; }
    float fieldScale() const { return fieldScale_; }
    int32_t targetCount() const { return int32_t(targets_.size()); }

    // A compute program or 0: the warning "liquify compute shader compile failed:" or
    // "liquify compute link failed:" with the driver's log when it does not build.
    GLuint compile(const QByteArray& source);
    // An RGBA8 image of the window size (straight alpha) into target index's source, then its
    // premultiplied copy. Nothing when not ready, the index is out of range or the size differs.
    void uploadTarget(int index, const QImage& image);
    // Both field textures to zero displacement.
    void clearField();
    // One dab on the field; centre and radius in source pixels, direction the step of a push.
    void applyDab(int32_t mode, float centreX, float centreY, float radius, float strength, float dirX,
                  float dirY, float seed);
    // Every target's output through the live field; the mesh only in the last target's.
    void renderWarp(bool showMesh, float meshSpacing, float viewZoom);

    // Target index's output texture (0 when there is none), for the canvas to draw.
    GLuint outputTexture(int index) const;
    // Target index's output as an RGBA8888 image of the window size; null when not ready.
    QImage readOutput(int index);
    // The live field as (dx, dy) pairs row by row; empty when not ready.
    std::vector<float> readField();

    // The GLSL texts the programs are built from; tests put broken ones in before setUp.
    ShaderSources& shaderSources() { return sources_; }

private:
    struct TargetTextures {
        GLuint source = 0;
        GLuint premultiplied = 0;
        GLuint output = 0;
    };
    void allocateTextures();
    GLuint makeTexture(GLenum format, int32_t width, int32_t height, GLenum filter, GLenum wrap);

    bool ready_ = false;
    int32_t windowWidth_ = 0;
    int32_t windowHeight_ = 0;
    int32_t fieldWidth_ = 0;
    int32_t fieldHeight_ = 0;
    float fieldScale_ = 1.0f;
    GLuint programs_[ProgramCount] = {};
    std::vector<TargetTextures> targets_;
    GLuint liveField_ = 0;
    GLuint readField_ = 0;
    bool functionsReady_ = false;
    ShaderSources sources_;
};

} // namespace vesk
