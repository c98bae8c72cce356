/*
 * Bends a set of pictures on the GPU by keeping a texture of displacements that compute passes
 * edit and sample through. setUp builds the programs and textures and sets ready_ last; uploads,
 * dabs, renders and read-backs do nothing until then. Fresh texture storage has undefined texels,
 * so clearField and an uploadTarget per target have to come before the first warp. applyDab copies
 * part of the live field to the read field and writes the dab from that copy into the live one,
 * and renderWarp draws the premultiplied pictures through the live field into the outputs. Dabs
 * and uploads issue no barrier after their writes: the next reader does.
 */
#include "render/liquify_gpu.h"

#include "render/filter_compute_program.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesk {

namespace {

constexpr float kMaxFieldSide = 4096.0f;

// Indexed by LiquifyGpu::Program, since setUp stores the program built from entry i in
// programs_[i]; the order here has to follow the enum.
const char* const kProgramFiles[LiquifyGpu::ProgramCount] = {
    "liquify_field.comp",
    "liquify_warp.comp",
    "liquify_premultiply.comp",
};

// The dab box in field texels, end exclusive.
struct TexelBox {
    int x0, y0, x1, y1;
    bool isEmpty() const { return x1 <= x0 || y1 <= y0; }
    // A box wholly outside the field collapses onto its border and so becomes empty: x from -20 to
    // -5 clamps to 0 and 0.
    TexelBox clampedTo(int w, int h) const {
        return {std::clamp(x0, 0, w), std::clamp(y0, 0, h), std::clamp(x1, 0, w), std::clamp(y1, 0, h)};
    }
};

// Converting an out-of-range double to int is undefined, hence the clamp. The limit also leaves
// room for the sums in applyDab: the extreme, -1e9 - 1 - (1e9 + 2), still fits an int.
int toTexel(double v) {
    return int(std::clamp(v, -1.0e9, 1.0e9));
}

} // namespace

LiquifyGpu::~LiquifyGpu() {
    release();
}

float LiquifyGpu::fieldScaleFor(int32_t windowWidth, int32_t windowHeight) {
    const int32_t longer = std::max(windowWidth, windowHeight);
    if (float(longer) <= kMaxFieldSide)
        return 1.0f;
    return kMaxFieldSide / float(longer);
}

QSize LiquifyGpu::fieldSizeFor(int32_t windowWidth, int32_t windowHeight) {
    const float s = fieldScaleFor(windowWidth, windowHeight);
    // Rounding up keeps the last partial texel: a window of 5000 by 3 has scale 0.8192, so its
    // height of 2.46 texels becomes 3. The lower bound of 1 below matters for a side of zero or
    // less, as setUp turns such windows away itself.
    const float w = std::ceil(float(windowWidth) * s);
    const float h = std::ceil(float(windowHeight) * s);
    return QSize(std::max(1, int(w)), std::max(1, int(h)));
}

bool LiquifyGpu::setUp(int32_t windowWidth, int32_t windowHeight, int32_t targetCount) {
    // Comes before the argument checks, so a call with bad sizes still drops what the engine held.
    release();
    if (windowWidth <= 0 || windowHeight <= 0 || targetCount <= 0)
        return false;
    if (!functionsReady_)
        functionsReady_ = initializeOpenGLFunctions();
    if (!functionsReady_)
        return false;
    windowWidth_ = windowWidth;
    windowHeight_ = windowHeight;
    // Names start at 0, so a release after a failed program build finds no texture names to
    // delete.
    targets_.assign(size_t(targetCount), TargetTextures{});
    fieldScale_ = fieldScaleFor(windowWidth, windowHeight);
    const QSize field = fieldSizeFor(windowWidth, windowHeight);
    fieldWidth_ = field.width();
    fieldHeight_ = field.height();
    bool all = true;
    // The loop goes on after a failure, so one run logs the warnings of all the broken programs.
    for (int i = 0; i < ProgramCount; ++i) {
        programs_[i] = compile(sources_.source(QString::fromLatin1(kProgramFiles[i])));
        all = all && programs_[i] != 0;
    }
    if (!all) {
        release();
        return false;
    }
    // Reads the sizes and the target list set above, and so cannot move ahead of them.
    allocateTextures();
    ready_ = true;
    return true;
}

void LiquifyGpu::release() {
    // Without resolved functions no GL object can exist and a GL call would go through an unset
    // pointer. This lets the destructor run on an engine that was never set up. The flag itself
    // stays set, so a later setUp need not resolve them again.
    if (functionsReady_) {
        filtercompute::deletePrograms(*this, programs_);
        for (TargetTextures& t : targets_) {
            // The helper gets a copy of the names; the members are forgotten by the clear and the
            // zeroes below.
            GLuint names[3] = {t.source, t.premultiplied, t.output};
            filtercompute::deleteTextures(*this, names);
        }
        GLuint fields[2] = {liveField_, readField_};
        filtercompute::deleteTextures(*this, fields);
    }
    targets_.clear();
    liveField_ = 0;
    readField_ = 0;
    ready_ = false;
    windowWidth_ = 0;
    windowHeight_ = 0;
    fieldWidth_ = 0;
    fieldHeight_ = 0;
    fieldScale_ = 1.0f;
}

// Resolves the functions itself because it can be called before setUp.
GLuint LiquifyGpu::compile(const QByteArray& source) {
    if (!functionsReady_)
        functionsReady_ = initializeOpenGLFunctions();
    if (!functionsReady_)
        return 0;
    return filtercompute::compileProgram(
        *this, source, "liquify compute shader compile failed:", "liquify compute link failed:");
}

// Storage is immutable with a single level, so a new window size needs new textures, which is why
// setUp releases the old ones. The texture stays bound on return; allocateTextures unbinds after
// the last one.
GLuint LiquifyGpu::makeTexture(GLenum format, int32_t width, int32_t height, GLenum filter, GLenum wrap) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexStorage2D(GL_TEXTURE_2D, 1, format, width, height);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(wrap));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(wrap));
    if (wrap == GL_CLAMP_TO_BORDER) {
        const float transparent[4] = {0, 0, 0, 0};
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, transparent);
    }
    return texture;
}

void LiquifyGpu::allocateTextures() {
    for (TargetTextures& t : targets_) {
        t.source = makeTexture(GL_RGBA8, windowWidth_, windowHeight_, GL_NEAREST, GL_CLAMP_TO_EDGE);
        // Half floats keep products that 8 bits would round away: colour 100 at alpha 2 is 0.78 of
        // an 8-bit step. The transparent border makes a filtered lookup beyond the window fade to
        // nothing instead of repeating the edge pixels.
        t.premultiplied = makeTexture(GL_RGBA16F, windowWidth_, windowHeight_, GL_LINEAR, GL_CLAMP_TO_BORDER);
        t.output = makeTexture(GL_RGBA8, windowWidth_, windowHeight_, GL_LINEAR, GL_CLAMP_TO_EDGE);
    }
    liveField_ = makeTexture(GL_RG32F, fieldWidth_, fieldHeight_, GL_LINEAR, GL_CLAMP_TO_EDGE);
    readField_ = makeTexture(GL_RG32F, fieldWidth_, fieldHeight_, GL_LINEAR, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void LiquifyGpu::uploadTarget(int index, const QImage& image) {
    // A null image has width 0 and fails the size test too, as a ready engine has a positive
    // window.
    if (!ready_ || index < 0 || index >= targetCount() || image.width() != windowWidth_ ||
        image.height() != windowHeight_)
        return;
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const TargetTextures& t = targets_[size_t(index)];
    glBindTexture(GL_TEXTURE_2D, t.source);
    // Row length is counted in pixels, so the stride in bytes is divided by the 4 bytes of
    // RGBA8888. It is context-wide state and goes back to 0 after the upload, or later uploads of
    // other widths would be read skewed.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(rgba.bytesPerLine() / 4));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, windowWidth_, windowHeight_, GL_RGBA, GL_UNSIGNED_BYTE,
                    rgba.constBits());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glMemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT);

    // The premultiplied copy is made here, once per upload, so renderWarp can run after each dab
    // without repeating it.
    glUseProgram(programs_[Premultiply]);
    glBindImageTexture(0, t.source, 0, GL_FALSE, 0, GL_READ_ONLY, GL_RGBA8);
    glBindImageTexture(1, t.premultiplied, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA16F);
    filtercompute::dispatchGroups(*this, windowWidth_, windowHeight_);
    glBindImageTexture(0, 0, 0, GL_FALSE, 0, GL_READ_ONLY, GL_RGBA8);
    glBindImageTexture(1, 0, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA16F);
    glUseProgram(0);
}

void LiquifyGpu::clearField() {
    if (!ready_)
        return;
    const float zero[2] = {0.0f, 0.0f};
    // Both are cleared because a dab refreshes just a part of the read field; the rest must hold
    // defined values as well.
    glClearTexImage(liveField_, 0, GL_RG, GL_FLOAT, zero);
    glClearTexImage(readField_, 0, GL_RG, GL_FLOAT, zero);
}

void LiquifyGpu::applyDab(int32_t mode, float centreX, float centreY, float radius, float strength,
                          float dirX, float dirY, float seed) {
    // Written as a negated comparison so that a NaN radius is refused along with zero and negative
    // ones.
    if (!ready_ || !(radius > 0.0f) || !std::isfinite(centreX) || !std::isfinite(centreY))
        return;
    const double s = fieldScale_;
    // Floor and ceil plus one texel a side cover everything the circle touches. At scale 1, centre
    // 100 and radius 10 give 89 to 111, end exclusive.
    const TexelBox box{toTexel(std::floor((double(centreX) - radius) * s)) - 1,
                       toTexel(std::floor((double(centreY) - radius) * s)) - 1,
                       toTexel(std::ceil((double(centreX) + radius) * s)) + 1,
                       toTexel(std::ceil((double(centreY) + radius) * s)) + 1};
    // Margin for samples that land outside the box: radius 10 at scale 1 gives 3 + 2 = 5, so the
    // copy spans 84 to 116. Beyond it the read field still holds what earlier copies left, so a
    // shader that reaches further than this needs a larger margin.
    const int m = toTexel(std::ceil(0.3 * radius * s)) + 2;
    const TexelBox grown =
        TexelBox{box.x0 - m, box.y0 - m, box.x1 + m, box.y1 + m}.clampedTo(fieldWidth_, fieldHeight_);
    // The update samples neighbours of its own texels (a push reads up to its step away), so
    // it reads a copy taken before the dab, never the texels it is writing.
    glMemoryBarrier(GL_TEXTURE_UPDATE_BARRIER_BIT);
    if (!grown.isEmpty())
        glCopyImageSubData(liveField_, GL_TEXTURE_2D, 0, grown.x0, grown.y0, 0, readField_, GL_TEXTURE_2D, 0,
                           grown.x0, grown.y0, 0, grown.x1 - grown.x0, grown.y1 - grown.y0, 1);
    // The dispatch covers the box without the margin; the extra texels are read, not written.
    const TexelBox region = box.clampedTo(fieldWidth_, fieldHeight_);
    if (region.isEmpty())
        return;

    const GLuint program = programs_[FieldUpdate];
    glUseProgram(program);
    // The region is in field texels while centre and radius stay in source pixels; uFieldScale
    // links the two. A uniform the driver dropped has location -1, which the glUniform calls
    // ignore.
    glUniform2i(glGetUniformLocation(program, "uOrigin"), region.x0, region.y0);
    glUniform2i(glGetUniformLocation(program, "uRegionEnd"), region.x1, region.y1);
    glUniform2f(glGetUniformLocation(program, "uCentre"), centreX, centreY);
    glUniform1f(glGetUniformLocation(program, "uRadius"), radius);
    glUniform1f(glGetUniformLocation(program, "uStrength"), strength);
    glUniform2f(glGetUniformLocation(program, "uDir"), dirX, dirY);
    glUniform1i(glGetUniformLocation(program, "uMode"), mode);
    glUniform1f(glGetUniformLocation(program, "uSeed"), seed);
    glUniform1f(glGetUniformLocation(program, "uFieldScale"), fieldScale_);
    glUniform1i(glGetUniformLocation(program, "uFieldRead"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, readField_);
    glBindImageTexture(0, liveField_, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RG32F);
    filtercompute::dispatchGroups(*this, region.x1 - region.x0, region.y1 - region.y0);
    glBindImageTexture(0, 0, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RG32F);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}

void LiquifyGpu::renderWarp(bool showMesh, float meshSpacing, float viewZoom) {
    if (!ready_)
        return;
    // Makes the image writes of earlier dabs and of the premultiply pass visible to the texture
    // lookups below.
    glMemoryBarrier(GL_TEXTURE_FETCH_BARRIER_BIT);
    const GLuint program = programs_[WarpRender];
    glUseProgram(program);
    glUniform1f(glGetUniformLocation(program, "uFieldScale"), fieldScale_);
    glUniform1f(glGetUniformLocation(program, "uGridSpacing"), std::max(4.0f, meshSpacing));
    // Dividing by the zoom keeps the line width steady on screen: zoom 0.5 gives 1.8 source
    // pixels. The floor of 0.01 caps it at 90 and avoids a division by zero.
    glUniform1f(glGetUniformLocation(program, "uMinLineSrcPx"), 0.9f / std::max(0.01f, viewZoom));
    glUniform1i(glGetUniformLocation(program, "uPremul"), 0);
    glUniform1i(glGetUniformLocation(program, "uField"), 1);
    // The field stays on unit 1 for the whole loop while unit 0 changes with the target.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, liveField_);
    const GLint showGrid = glGetUniformLocation(program, "uShowGrid");
    for (size_t i = 0; i < targets_.size(); ++i) {
        glBindImageTexture(0, targets_[i].output, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA8);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, targets_[i].premultiplied);
        glUniform1i(showGrid, showMesh && i + 1 == targets_.size() ? 1 : 0);
        filtercompute::dispatchGroups(*this, windowWidth_, windowHeight_);
    }
    glBindImageTexture(0, 0, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA8);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    // The outputs are ready to be sampled by the canvas after this; readOutput issues its own
    // barrier for the read-back.
    glMemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT | GL_TEXTURE_FETCH_BARRIER_BIT);
}

// The engine keeps ownership: release and setUp delete the texture, so a caller must ask again
// after either.
GLuint LiquifyGpu::outputTexture(int index) const {
    if (!ready_ || index < 0 || index >= targetCount())
        return 0;
    return targets_[size_t(index)].output;
}

QImage LiquifyGpu::readOutput(int index) {
    if (!ready_ || index < 0 || index >= targetCount())
        return {};
    QImage out(windowWidth_, windowHeight_, QImage::Format_RGBA8888);
    if (out.isNull())
        return {};
    // Needed because the outputs were written by image stores, which a read-back does not wait for
    // by itself.
    glMemoryBarrier(GL_TEXTURE_UPDATE_BARRIER_BIT | GL_PIXEL_BUFFER_BARRIER_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, GLint(out.bytesPerLine() / 4));
    glGetTextureImage(targets_[size_t(index)].output, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      GLsizei(out.sizeInBytes()), out.bits());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    return out;
}

std::vector<float> LiquifyGpu::readField() {
    if (!ready_)
        return {};
    // Two floats a texel, 8 bytes, so rows need no padding at pack alignment 4. The largest field,
    // 4096 by 4096, takes 134217728 bytes, which still fits the GLsizei below.
    std::vector<float> out(size_t(fieldWidth_) * size_t(fieldHeight_) * 2);
    glMemoryBarrier(GL_TEXTURE_UPDATE_BARRIER_BIT | GL_PIXEL_BUFFER_BARRIER_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTextureImage(liveField_, 0, GL_RG, GL_FLOAT, GLsizei(out.size() * sizeof(float)), out.data());
    return out;
}

} // namespace vesk
