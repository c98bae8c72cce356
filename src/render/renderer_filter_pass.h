#pragma once

#include "render/shader_sources.h"

#include <QOpenGLFunctions_4_5_Core>
#include <QPointF>

#include <array>
#include <cstdint>
#include <limits>

namespace vesk {

class LimitedPaletteFilter;

// The programs of the live layer-filter pass, in its build order.
enum class LiveFilterProgram : uint8_t {
    BlurHorizontal,
    BlurVertical,
    SharpenCombine,
    Sobel,
    HighPassCombine,
    Copy,
    Mosaic,
    MedianHorizontal,
    MedianVertical,
    TexturedBlurMix,
    LimitedPalette,
    Count,
};

// The renderer's GPU runner for the live filters of a layer: its own compute programs and
// RGBA16F scratch images of premultiplied colour, run while compositing so that a layer's
// filters show without changing its pixels. One lives inside each CanvasRenderer.
//
// Debt: of the per-filter programs only the Gaussian pair, the copy and the limited palette
// are written; the sharpen, Sobel, high-pass, mosaic, median and textured-blur programs and
// the per-filter dispatch are not, so the pass is ready once those three build.
//
// GUI thread only, with the renderer's context current for every call that touches GL (the
// destructor makes none: the renderer releases the pass with its GL objects).
class RendererFilterPass : protected QOpenGLFunctions_4_5_Core {
public:
    RendererFilterPass() = default;
    virtual ~RendererFilterPass() = default;
    RendererFilterPass(const RendererFilterPass&) = delete;
    RendererFilterPass& operator=(const RendererFilterPass&) = delete;

    // Compiles the programs on the first call (again on the next call when a required one
    // failed) and makes the scratch images match the size. True when ready.
    bool build(int32_t width, int32_t height);
    // Deletes every program and texture; the next build starts over.
    void release();

    bool initialised() const { return initialised_; }
    bool ready() const { return ready_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    GLuint textureA() const { return textureA_; }
    GLuint textureB() const { return textureB_; }
    GLuint program(LiveFilterProgram p) const { return programs_[size_t(p)]; }
    // The GLSL texts; tests put broken ones in before the first build.
    ShaderSources& shaderSources() { return sources_; }

    // Written by the caller before a run: texels per canvas pixel, and the mapping of texels
    // to canvas points (canvas point = origin + x bX + y bY; iX, iY the inverse rows).
    float scale = 1.0f;
    QPointF origin;
    QPointF bX{1.0, 0.0};
    QPointF bY{0.0, 1.0};
    QPointF iX{1.0, 0.0};
    QPointF iY{0.0, 1.0};
    float canvasWidth = 0.0f;
    float canvasHeight = 0.0f;

    // The Gaussian of sigma from input to output through a scratch image neither of them is;
    // below 0.5 a copy. Both are RGBA16F images of the pass size.
    void gaussianBlur(GLuint input, GLuint output, float sigma);
    void copyImage(GLuint input, GLuint output);
    // The limited palette of the filter from input to output. False when the pass has no
    // palette program.
    bool runPalettePass(const LimitedPaletteFilter& filter, GLuint input, GLuint output);
    // How often the palette table was filled, for tests: only a new brightness curve fills it.
    int paletteTableFills() const { return paletteTableFills_; }

private:
    GLuint compileProgram(const QByteArray& source);
    GLuint makeImage();
    void deleteTexture(GLuint& texture);
    // A scratch image that is neither a nor b (a third one made on demand when A and B are
    // both taken).
    GLuint scratchApartFrom(GLuint a, GLuint b);
    void fillPaletteTable(const LimitedPaletteFilter& filter);

    bool initialised_ = false;
    bool ready_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    GLuint textureA_ = 0;
    GLuint textureB_ = 0;
    GLuint textureC_ = 0;
    std::array<GLuint, size_t(LiveFilterProgram::Count)> programs_{};
    GLuint paletteTable_ = 0;
    // NaN until the table is filled: no curve compares equal to it.
    float paletteCurve_ = std::numeric_limits<float>::quiet_NaN();
    std::array<double, 256> powerTable_{};
    int paletteTableFills_ = 0;
    bool functionsReady_ = false;
    ShaderSources sources_;
};

} // namespace vesk
