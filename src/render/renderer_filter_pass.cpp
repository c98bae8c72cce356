/*
 * Compiles the compute programs of the live filters, keeps their scratch images at the pass size,
 * and runs the copy, blur and limited-palette passes. build() comes before any pass, because it
 * sets the program names and the size that the passes dispatch over; release() returns to the
 * unbuilt state. The extra scratch image and the palette table are made on first use. A pass whose
 * program is missing returns without writing its output.
 */
#include "render/renderer_filter_pass.h"

#include "core/grub_palette.h"
#include "filters/limited_palette_filter.h"
#include "render/filter_compute_program.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vesk {

namespace {

// One row of the build table. Several programs can share a shader text and differ only in the
// defines inserted after its version line.
struct ProgramSource {
    LiveFilterProgram id;
    const char* file;
    const char* defines;
};

// The half-float blur weights the stored (premultiplied) values as they are.
const ProgramSource kPrograms[] = {
    {LiveFilterProgram::BlurHorizontal, "filter_gaussian.comp",
     "#define IMAGE_FORMAT rgba16f\n#define BLUR_AXIS ivec2(1, 0)\n#define PREMULTIPLY_INPUT 0\n"
     "#define UNPREMULTIPLY_OUTPUT 0\n"},
    {LiveFilterProgram::BlurVertical, "filter_gaussian.comp",
     "#define IMAGE_FORMAT rgba16f\n#define BLUR_AXIS ivec2(0, 1)\n#define PREMULTIPLY_INPUT 0\n"
     "#define UNPREMULTIPLY_OUTPUT 0\n"},
    {LiveFilterProgram::SharpenCombine, "live_combine.comp", "#define COMBINE_SHARPEN 1\n"},
    {LiveFilterProgram::Sobel, "live_sobel.comp", ""},
    {LiveFilterProgram::HighPassCombine, "live_combine.comp", "#define COMBINE_SHARPEN 0\n"},
    {LiveFilterProgram::Copy, "filter_copy.comp", "#define IMAGE_FORMAT rgba16f\n"},
    {LiveFilterProgram::Mosaic, "live_mosaic.comp", ""},
    {LiveFilterProgram::MedianHorizontal, "live_median.comp",
     "#define MEDIAN_AXIS ivec2(1, 0)\n#define MEDIAN_THRESHOLD 0\n"},
    {LiveFilterProgram::MedianVertical, "live_median.comp",
     "#define MEDIAN_AXIS ivec2(0, 1)\n#define MEDIAN_THRESHOLD 1\n"},
    {LiveFilterProgram::TexturedBlurMix, "live_textured_blur.comp", ""},
    {LiveFilterProgram::LimitedPalette, "live_palette.comp", ""},
};

// Decides whether a failed compile keeps the whole pass from being ready. Without the palette
// program only runPalettePass is affected, and it returns false.
bool requiredProgram(LiveFilterProgram id) {
    return id != LiveFilterProgram::LimitedPalette;
}

} // namespace

GLuint RendererFilterPass::compileProgram(const QByteArray& source) {
    return filtercompute::compileProgram(
        *this, source, "renderer filter shader compile failed:", "renderer filter link failed:");
}

// Programs are compiled once, while the images are remade when the size changes. A zero or
// negative size leaves no images but still returns true when the programs are ready, so runStack
// checks textureA_ as well.
bool RendererFilterPass::build(int32_t width, int32_t height) {
    if (!initialised_) {
        // release() leaves functionsReady_ set, so a later rebuild does not resolve the functions
        // again.
        if (!functionsReady_)
            functionsReady_ = initializeOpenGLFunctions();
        if (!functionsReady_)
            return false;
        bool required = true;
        for (const ProgramSource& p : kPrograms) {
            // After a failed build some slots may still hold programs that did link; they are
            // deleted before the name is overwritten.
            GLuint& slot = programs_[size_t(p.id)];
            if (slot)
                glDeleteProgram(slot);
            const QByteArray text = sources_.source(QString::fromLatin1(p.file));
            slot = compileProgram(ShaderSources::insertAfterVersion(text, p.defines));
            if (requiredProgram(p.id))
                required = required && slot != 0;
        }
        if (canvasClip_)
            glDeleteProgram(canvasClip_);
        canvasClip_ = compileProgram(sources_.source(QStringLiteral("live_canvas_clip.comp")));
        ready_ = required;
        // A failed required program leaves the pass uninitialised, so the next build tries
        // again.
        initialised_ = ready_;
        if (!ready_)
            return false;
    }
    if (width == width_ && height == height_ && textureA_)
        return ready_;
    // The third scratch image and the blur levels are not remade here: scratchApartFrom and
    // ensureLevels do that at the new size on demand. The palette table and the pattern do not
    // depend on the pass size, so they stay.
    deleteTexture(textureA_);
    deleteTexture(textureB_);
    deleteTexture(textureC_);
    filtercompute::deleteTextures(*this, levels_);
    levelWidth_ = 0;
    levelHeight_ = 0;
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    if (width_ > 0 && height_ > 0) {
        textureA_ = makeImage();
        textureB_ = makeImage();
    }
    return ready_;
}

// Before the functions are resolved there are no GL objects to delete and no way to call GL, so
// only the plain fields are reset then.
void RendererFilterPass::release() {
    if (functionsReady_) {
        filtercompute::deletePrograms(*this, programs_);
        filtercompute::deletePrograms(*this, std::span<GLuint>(&canvasClip_, 1));
        for (GLuint* texture : {&textureA_, &textureB_, &textureC_, &paletteTable_, &pattern_})
            deleteTexture(*texture);
        filtercompute::deleteTextures(*this, levels_);
    }
    levelWidth_ = 0;
    levelHeight_ = 0;
    patternAsset_.reset();
    patternWidth_ = 0;
    patternHeight_ = 0;
    paletteCurve_ = std::numeric_limits<float>::quiet_NaN();
    initialised_ = false;
    ready_ = false;
    width_ = 0;
    height_ = 0;
}

// Allocates at width_ x height_, so both must be set first. The contents are undefined until a
// pass writes them.
GLuint RendererFilterPass::makeImage() {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, width_, height_, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
    filtercompute::setNearestClampToEdge(*this);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

void RendererFilterPass::deleteTexture(GLuint& texture) {
    filtercompute::deleteTextures(*this, std::span<GLuint>(&texture, 1));
}

// Keeps a blur's intermediate from overwriting its input or output. With the working image and A
// taken, B is returned; with A and B both taken, C is made once and kept until the size changes or
// the pass is released.
GLuint RendererFilterPass::scratchApartFrom(GLuint a, GLuint b) {
    for (GLuint candidate : {textureA_, textureB_}) {
        if (candidate != a && candidate != b)
            return candidate;
    }
    if (!textureC_)
        textureC_ = makeImage();
    return textureC_;
}

void RendererFilterPass::copyImage(GLuint input, GLuint output) {
    const GLuint p = program(LiveFilterProgram::Copy);
    if (!p)
        return;
    glUseProgram(p);
    glBindImageTexture(0, input, 0, GL_FALSE, 0, GL_READ_ONLY, GL_RGBA16F);
    glBindImageTexture(1, output, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA16F);
    filtercompute::dispatchGroups(*this, width_, height_);
    glUseProgram(0);
}

void RendererFilterPass::gaussianBlur(GLuint input, GLuint output, float sigma) {
    // The negated comparison also sends a NaN sigma to the copy, which sigma < 0.5f would not.
    if (!(sigma >= 0.5f)) {
        copyImage(input, output);
        return;
    }
    gaussian(input, output, sigma, scratchApartFrom(input, output));
}

// Blurs in two one-axis passes: input to temporary, then temporary to output. The temporary image
// must be neither the input nor the output, because the second pass reads it while writing the
// output.
void RendererFilterPass::gaussian(GLuint input, GLuint output, float sigma, GLuint temporary) {
    if (!(sigma >= 0.5f)) {
        copyImage(input, output);
        return;
    }
    const GLuint horizontal = program(LiveFilterProgram::BlurHorizontal);
    const GLuint vertical = program(LiveFilterProgram::BlurVertical);
    if (!horizontal || !vertical)
        return;
    const int radius = filtercompute::gaussianRadius(sigma);
    // The constant factor of the Gaussian exponent, worked out once per blur: sigma 2 gives 1 / (2
    // * 4) = 0.125.
    const float invTwoSigmaSq = 1.0f / (2.0f * sigma * sigma);
    const GLuint programs[] = {horizontal, vertical};
    const GLuint from[] = {input, temporary};
    const GLuint to[] = {temporary, output};
    for (int i = 0; i < 2; ++i) {
        glUseProgram(programs[i]);
        glUniform1i(glGetUniformLocation(programs[i], "uRadius"), radius);
        glUniform1f(glGetUniformLocation(programs[i], "uInvTwoSigmaSq"), invTwoSigmaSq);
        glBindImageTexture(0, from[i], 0, GL_FALSE, 0, GL_READ_ONLY, GL_RGBA16F);
        glBindImageTexture(1, to[i], 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA16F);
        filtercompute::dispatchGroups(*this, width_, height_);
    }
    glUseProgram(0);
}

// Refills the colour texture and powerTable_ together, since the shader uses both and they must
// belong to the same brightness curve.
void RendererFilterPass::fillPaletteTable(const LimitedPaletteFilter& filter) {
    const GrubPalette& palette = filter.palette();
    const std::vector<uint32_t>& cells = palette.cells();
    // Starting at 255 makes alpha opaque and leaves cells beyond a short list white.
    std::vector<uint8_t> texels(size_t(GrubPalette::kCellCount) * 4, 255);
    for (size_t i = 0; i < cells.size() && i < size_t(GrubPalette::kCellCount); ++i) {
        // A cell holds red, green and blue from the high byte down: 0x204060 becomes 0x20, 0x40,
        // 0x60.
        texels[4 * i] = uint8_t(cells[i] >> 16);
        texels[4 * i + 1] = uint8_t(cells[i] >> 8);
        texels[4 * i + 2] = uint8_t(cells[i]);
    }
    if (!paletteTable_) {
        glGenTextures(1, &paletteTable_);
        glBindTexture(GL_TEXTURE_2D, paletteTable_);
        filtercompute::setNearestClampToEdge(*this);
    } else {
        glBindTexture(GL_TEXTURE_2D, paletteTable_);
    }
    // Cell (h, s, l) sits at (h * 8 + s) * 128 + l: row h * 8 + s, column l.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // A row of four-byte texels is a multiple of four bytes long, so the alignment adds no
    // padding.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GrubPalette::kLightness,
                 GrubPalette::kHues * GrubPalette::kSaturations, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // The same table the palette builds its cell lookup from, in the same double arithmetic.
    const double curve = palette.gamma();
    // With a gamma of 2, entry 64 is (64 / 256) ^ (1 / 2) = 0.5.
    for (int i = 0; i < 256; ++i)
        powerTable_[size_t(i)] = std::pow(double(i) / 256.0, 1.0 / curve);
    paletteCurve_ = palette.gamma();
    ++paletteTableFills_;
}

bool RendererFilterPass::runPalettePass(const LimitedPaletteFilter& filter, GLuint input, GLuint output) {
    const GLuint p = program(LiveFilterProgram::LimitedPalette);
    if (!p)
        return false;
    // The negated equality is also true while paletteCurve_ is NaN. Filling has to come before the
    // power table is sent below.
    if (!paletteTable_ || !(filter.palette().gamma() == paletteCurve_))
        fillPaletteTable(filter);

    const QuantiseSettings& s = filter.settings();
    glUseProgram(p);
    glUniform1dv(glGetUniformLocation(p, "uPower"), 256, powerTable_.data());
    glUniform1i(glGetUniformLocation(p, "uEngine"), s.engineRule == 1 ? 1 : 0);
    glUniform1i(glGetUniformLocation(p, "uRadius"), 3);
    // Mode 1 counts only with the palette flag set; without it, and for values other than 1 and 2,
    // the shader gets mode 0.
    const int mode = s.mode == 2 ? 2 : (s.mode == 1 && s.palette ? 1 : 0);
    glUniform1i(glGetUniformLocation(p, "uMode"), mode);
    glUniform3i(glGetUniformLocation(p, "uBits"), s.bitsR, s.bitsG, s.bitsB);
    glUniform1i(glGetUniformLocation(p, "uGreyBits"), s.greyBits);
    // The sampler reads texture unit 2, which has to match the unit made active below.
    glUniform1i(glGetUniformLocation(p, "uPalette"), 2);

    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, paletteTable_);
    glBindImageTexture(0, input, 0, GL_FALSE, 0, GL_READ_ONLY, GL_RGBA16F);
    glBindImageTexture(1, output, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA16F);
    filtercompute::dispatchGroups(*this, width_, height_);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Unit 0 is made active again because other code here, such as makeImage, binds textures
    // without choosing a unit.
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
    return true;
}

} // namespace vesk
