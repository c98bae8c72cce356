#pragma once

#include "render/shader_sources.h"

#include <QMatrix4x4>
#include <QOpenGLFunctions_4_5_Core>
#include <QPointF>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace vesk {

class Filter;
class LimitedPaletteFilter;
class TextureAsset;
struct LayerFilterEntry;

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
// Radii given in canvas pixels are multiplied by `scale` (texels per canvas pixel); mosaic
// cells and texture patterns are laid out in canvas pixels through the basis, so the live view
// matches the baked filter at any zoom and rotation. The pass is ready once the first ten
// programs build; the limited-palette program is optional.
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
    // Clears the texels off the canvas; optional, like the palette program.
    GLuint canvasClipProgram() const { return canvasClip_; }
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
    // The canvas is the ellipse inside its rectangle.
    bool roundCanvas = false;

    // The scale, basis and canvas size of a layer image drawn through a view: the image is the
    // viewport of w x h device pixels, the view maps canvas pixels to normalised device
    // coordinates. A view that cannot be inverted gives an axis-aligned basis of 1 / scale.
    void setViewMapping(const QMatrix4x4& viewProjection, int w, int h, float canvasW, float canvasH);

    // One filter from source to destination (RGBA16F images of the pass size, neither of them
    // texture B, which the passes use as scratch). False when the filter's id has no pass here
    // or the limited-palette pass cannot run; the destination is then left as it was.
    bool run(const Filter& filter, GLuint source, GLuint destination);
    // Builds at w x h and runs the enabled filters of the entries in order on the working
    // image, ping-ponging with texture A; the result ends in the working image. A filter that
    // does not run is skipped. What the filters spread past the canvas edge is cleared, as
    // the layer has no pixels there. The number of filters that ran (0 when the pass is not
    // ready).
    int runStack(const std::vector<LayerFilterEntry>& entries, GLuint working, int w, int h);

    // The Gaussian of sigma from input to output through a scratch image neither of them is;
    // below 0.5 a copy. Both are RGBA16F images of the pass size.
    void gaussianBlur(GLuint input, GLuint output, float sigma);
    void copyImage(GLuint input, GLuint output);
    // The limited palette of the filter from input to output. False when the pass has no
    // palette program.
    bool runPalettePass(const LimitedPaletteFilter& filter, GLuint input, GLuint output);
    // How often the palette table was filled, for tests: only a new brightness curve fills it.
    int paletteTableFills() const { return paletteTableFills_; }

    // The textured blur's level images and R8 pattern, for tests: rebuilt only when the pass
    // size or the pattern changes.
    GLuint levelTexture(int i) const { return levels_[size_t(i)]; }
    GLuint patternTexture() const { return pattern_; }
    int patternUploads() const { return patternUploads_; }

private:
    void gaussian(GLuint input, GLuint output, float sigma, GLuint intermediate);
    void runCombine(LiveFilterProgram id, GLuint source, GLuint blurred, GLuint output, float amount);
    void runSobel(GLuint source, GLuint output, float amount);
    void runMosaic(const Filter& filter, const std::vector<float>& values, GLuint source, GLuint output);
    void runMedian(const std::vector<float>& values, GLuint source, GLuint output);
    void runTexturedBlur(const Filter& filter, const std::vector<float>& values, GLuint source,
                         GLuint output);
    // Makes the pattern texture hold the asset; false when it has no pixels.
    bool ensurePattern(const std::shared_ptr<const TextureAsset>& asset);
    void ensureLevels();
    void clipToCanvas(GLuint image);
    // The basis uniforms of a program that lays things out in canvas pixels; an axis-aligned
    // one when the filter's pattern does not follow the view's rotation.
    void setBasisUniforms(GLuint program, bool followsRotation, bool withInverse);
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
    GLuint canvasClip_ = 0;
    GLuint paletteTable_ = 0;
    // NaN until the table is filled: no curve compares equal to it.
    float paletteCurve_ = std::numeric_limits<float>::quiet_NaN();
    std::array<double, 256> powerTable_{};
    int paletteTableFills_ = 0;
    std::array<GLuint, 4> levels_{};
    int32_t levelWidth_ = 0;
    int32_t levelHeight_ = 0;
    GLuint pattern_ = 0;
    // Not owned: an asset that has gone away never matches, even when a new one takes its
    // address.
    std::weak_ptr<const TextureAsset> patternAsset_;
    int32_t patternWidth_ = 0;
    int32_t patternHeight_ = 0;
    uint64_t patternGeneration_ = 0;
    int patternUploads_ = 0;
    bool functionsReady_ = false;
    ShaderSources sources_;
};

} // namespace vesk
