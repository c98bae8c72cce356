// The per-filter passes of the live layer filters, and the view mapping they read.
#include "render/renderer_filter_pass.h"

#include "brush/texture_asset.h"
#include "filters/filter.h"
#include "filters/layer_filter_stacks.h"
#include "filters/limited_palette_filter.h"
#include "render/filter_compute_program.h"
#include "render/view_scale.h"

#include <QVector4D>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// Counted in texels, after scaling: a radius of 10 canvas pixels at scale 8 runs as 40, not 80.
constexpr int kMaxMedianRadius = 40;

// Keeps the order in which the filter lists its parameters. The passes read them by position, so
// reordering a filter's parameters changes what each pass receives.
std::vector<float> valuesOf(const Filter& filter) {
    std::vector<float> values;
    for (const FilterParam& p : filter.parameters())
        values.push_back(p.value);
    return values;
}

// The value at the index, or the default when the filter lists fewer parameters.
float valueAt(const std::vector<float>& values, size_t index, float fallback) {
    return index < values.size() ? values[index] : fallback;
}

// One row of the inverse of a 2 x 2 matrix, from the matching adjugate entries. The determinant
// must not be zero, which basisDeterminant ensures.
QPointF inverseRow(double a, double b, double det) {
    return QPointF(a / det, b / det);
}

// A collapsed basis gives 1, so the rows divided by it stay finite.
double basisDeterminant(QPointF bX, QPointF bY) {
    const double det = bX.x() * bY.y() - bY.x() * bX.y();
    return std::abs(det) < 1e-12 ? 1.0 : det;
}

} // namespace

// Finds the texel-to-canvas mapping by sending three neighbouring pixel centres back through the
// inverse view and taking their differences. Two steps describe the whole image because the
// mapping is taken to be affine. It has to run before the filters whenever the view changes, as
// they read scale and the basis from the fields set here.
void RendererFilterPass::setViewMapping(const QMatrix4x4& viewProjection, int w, int h, float canvasW,
                                        float canvasH) {
    // The length of the canvas x axis on screen: rotating the view leaves every radius alone.
    float s = canvasAxisDevicePixels(viewProjection, w, h);
    // Zero, tiny and NaN scales all fail this test and become 1, which also keeps 1 / s finite in
    // the fallback below.
    if (!(s > 0.001f))
        s = 1.0f;
    scale = s;
    bool invertible = false;
    const QMatrix4x4 inverse = viewProjection.inverted(&invertible);
    if (invertible && w > 0 && h > 0) {
        // Canvas points of the centres of viewport pixels (0, 0), (1, 0) and (0, 1).
        const auto canvasAt = [&](float x, float y) {
            // The half moves to the pixel's centre: pixel 0 of a viewport 100 wide lies at 0.5 /
            // 100 * 2 - 1 = -0.99.
            const QVector4D ndc((x + 0.5f) / float(w) * 2.0f - 1.0f, (y + 0.5f) / float(h) * 2.0f - 1.0f,
                                0.0f, 1.0f);
            const QVector4D c = inverse * ndc;
            const float cw = c.w() == 0.0f ? 1.0f : c.w();
            return QPointF(c.x() / cw, c.y() / cw);
        };
        origin = canvasAt(0.0f, 0.0f);
        // At twofold zoom without rotation this is about (0.5, 0): one device pixel covers half a
        // canvas pixel.
        bX = canvasAt(1.0f, 0.0f) - origin;
        bY = canvasAt(0.0f, 1.0f) - origin;
    } else {
        origin = QPointF();
        bX = QPointF(1.0 / s, 0.0);
        bY = QPointF(0.0, 1.0 / s);
    }
    const double det = basisDeterminant(bX, bY);
    // The basis vectors are the columns of the matrix inverted here. The dot product of a canvas
    // offset from the origin with iX gives texel x, and with iY texel y. For bX (0.5, 0) and bY
    // (0, 0.5) the determinant is 0.25 and iX is (2, 0).
    iX = inverseRow(bY.y(), -bY.x(), det);
    iY = inverseRow(-bX.y(), bX.x(), det);
    // Without a positive canvas size the viewport's size stands in.
    canvasWidth = canvasW > 0.0f ? canvasW : float(w);
    canvasHeight = canvasH > 0.0f ? canvasH : float(h);
}

// The program must already be in use, because glUniform writes to the current program.
void RendererFilterPass::setBasisUniforms(GLuint p, bool followsRotation, bool withInverse) {
    QPointF x = bX, y = bY, ix = iX, iy = iY;
    if (!followsRotation) {
        // The same origin and zoom with the canvas axes kept upright on screen.
        const double fallback = 1.0 / (scale > 0.001f ? double(scale) : 1.0);
        // The lengths of the rotated axes carry the zoom, so dropping the rotation keeps the
        // pattern's size on screen: a bX of (0, 0.5) becomes (0.5, 0). The signs below keep an
        // axis that points the other way pointing that way.
        double lx = std::hypot(bX.x(), bX.y());
        double ly = std::hypot(bY.x(), bY.y());
        if (lx < 1e-9)
            lx = fallback;
        if (ly < 1e-9)
            ly = fallback;
        x = QPointF(bX.x() < 0.0 ? -lx : lx, 0.0);
        y = QPointF(0.0, bY.y() < 0.0 ? -ly : ly);
        const double det = basisDeterminant(x, y);
        ix = inverseRow(y.y(), -y.x(), det);
        iy = inverseRow(-x.y(), x.x(), det);
    }
    glUniform2f(glGetUniformLocation(p, "uOrigin"), float(origin.x()), float(origin.y()));
    glUniform2f(glGetUniformLocation(p, "uBX"), float(x.x()), float(x.y()));
    glUniform2f(glGetUniformLocation(p, "uBY"), float(y.x()), float(y.y()));
    // The mosaic asks for the inverse rows; the textured blur needs only the forward mapping.
    if (withInverse) {
        glUniform2f(glGetUniformLocation(p, "uIX"), float(ix.x()), float(ix.y()));
        glUniform2f(glGetUniformLocation(p, "uIY"), float(iy.x()), float(iy.y()));
    }
}

// Chooses the pass by the filter's id. Blur and median radii are multiplied by scale on the way,
// while mosaic cells and pattern tiles stay in canvas pixels because the basis already carries the
// zoom.
bool RendererFilterPass::run(const Filter& filter, GLuint source, GLuint destination) {
    if (!ready_ || !source || !destination || width_ <= 0 || height_ <= 0)
        return false;
    const QString id = filter.id();
    const std::vector<float> values = valuesOf(filter);
    if (id == QLatin1String("blur")) {
        // A radius of 2.5 gives sigma 5 at scale 2; at scale 0.1 it gives 0.25, which gaussianBlur
        // turns into a copy.
        gaussianBlur(source, destination, valueAt(values, 0, 2.5f) * scale);
    } else if (id == QLatin1String("sharpen")) {
        // As the second filter of a stack the source is texture A: the blur's intermediate
        // is then the third scratch image.
        gaussianBlur(source, textureB_, valueAt(values, 1, 1.0f) * scale);
        runCombine(LiveFilterProgram::SharpenCombine, source, textureB_, destination,
                   valueAt(values, 0, 1.0f));
    } else if (id == QLatin1String("sobel")) {
        runSobel(source, destination, valueAt(values, 0, 1.0f));
    } else if (id == QLatin1String("highpass")) {
        // Texture B holds the blurred image until runCombine has read it next to the source, so
        // neither source nor destination may be B.
        gaussianBlur(source, textureB_, valueAt(values, 0, 3.0f) * scale);
        runCombine(LiveFilterProgram::HighPassCombine, source, textureB_, destination, 0.0f);
    } else if (id == QLatin1String("mosaic")) {
        runMosaic(filter, values, source, destination);
    } else if (id == QLatin1String("median")) {
        runMedian(values, source, destination);
    } else if (id == QLatin1String("texblur")) {
        runTexturedBlur(filter, values, source, destination);
    } else if (id == QLatin1String("limitedpal")) {
        // The id does not prove the class. A filter of another class gives null here and counts as
        // not run.
        const auto* palette = dynamic_cast<const LimitedPaletteFilter*>(&filter);
        return palette && runPalettePass(*palette, source, destination);
    } else {
        return false;
    }
    return true;
}

// Three filters that run go working to A, A to working, working to A, and then need the copy back;
// two end in the working image by themselves.
int RendererFilterPass::runStack(const std::vector<LayerFilterEntry>& entries, GLuint working, int w, int h) {
    // build() can return true for an empty size, which has no texture A.
    if (!working || !build(w, h) || !textureA_)
        return 0;
    GLuint from = working;
    int applied = 0;
    for (const LayerFilterEntry& entry : entries) {
        if (!entry.filter || !entry.enabled)
            continue;
        // Picks the one of the two images that does not hold the current result. Texture B stays
        // out of the exchange as scratch for the passes.
        const GLuint to = from == working ? textureA_ : working;
        if (!run(*entry.filter, from, to))
            continue; // the image stays where it is for the next filter
        from = to;
        ++applied;
    }
    if (from != working)
        copyImage(from, working);
    // Comes after the copy because it edits the working image in place. When no filter ran,
    // nothing has spread and the image is left alone.
    if (applied > 0)
        clipToCanvas(working);
    return applied;
}

// Reads and writes the same image, hence the single read-write binding. Without the optional
// program the image stays as the filters left it.
void RendererFilterPass::clipToCanvas(GLuint image) {
    const GLuint p = canvasClip_;
    if (!p)
        return;
    glUseProgram(p);
    glUniform2f(glGetUniformLocation(p, "uOrigin"), float(origin.x()), float(origin.y()));
    glUniform2f(glGetUniformLocation(p, "uBX"), float(bX.x()), float(bX.y()));
    glUniform2f(glGetUniformLocation(p, "uBY"), float(bY.x()), float(bY.y()));
    glUniform1f(glGetUniformLocation(p, "uCanvasW"), canvasWidth);
    glUniform1f(glGetUniformLocation(p, "uCanvasH"), canvasHeight);
    glUniform1i(glGetUniformLocation(p, "uRound"), roundCanvas ? 1 : 0);
    glBindImageTexture(0, image, 0, GL_FALSE, 0, GL_READ_WRITE, GL_RGBA16F);
    filtercompute::dispatchGroups(*this, width_, height_);
    glUseProgram(0);
}

// The program needs no check here: run() goes on only when ready_ is set, and that requires every
// program except the palette one to have linked.
void RendererFilterPass::runCombine(LiveFilterProgram id, GLuint source, GLuint blurred, GLuint output,
                                    float amount) {
    const GLuint p = program(id);
    glUseProgram(p);
    glUniform1f(glGetUniformLocation(p, "uAmount"), amount);
    glBindImageTexture(0, source, 0, GL_FALSE, 0, GL_READ_ONLY, GL_RGBA16F);
    glBindImageTexture(1, blurred, 0, GL_FALSE, 0, GL_READ_ONLY, GL_RGBA16F);
    glBindImageTexture(2, output, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA16F);
    filtercompute::dispatchGroups(*this, width_, height_);
    glUseProgram(0);
}

void RendererFilterPass::runSobel(GLuint source, GLuint output, float amount) {
    const GLuint p = program(LiveFilterProgram::Sobel);
    glUseProgram(p);
    glUniform1f(glGetUniformLocation(p, "uAmount"), amount);
    glBindImageTexture(0, source, 0, GL_FALSE, 0, GL_READ_ONLY, GL_RGBA16F);
    glBindImageTexture(1, output, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA16F);
    filtercompute::dispatchGroups(*this, width_, height_);
    glUseProgram(0);
}

void RendererFilterPass::runMosaic(const Filter& filter, const std::vector<float>& values, GLuint source,
                                   GLuint output) {
    const GLuint p = program(LiveFilterProgram::Mosaic);
    glUseProgram(p);
    // A cell size that is zero, negative or NaN becomes 1, since std::max returns its first
    // argument when the comparison with NaN fails.
    glUniform1f(glGetUniformLocation(p, "uCell"), std::max(1.0f, valueAt(values, 0, 16.0f)));
    glUniform1f(glGetUniformLocation(p, "uOffX"), valueAt(values, 1, 0.0f));
    glUniform1f(glGetUniformLocation(p, "uOffY"), valueAt(values, 2, 0.0f));
    setBasisUniforms(p, filter.followsCanvasRotation(), true);
    glUniform1f(glGetUniformLocation(p, "uCanvasW"), canvasWidth);
    glUniform1f(glGetUniformLocation(p, "uCanvasH"), canvasHeight);
    glBindImageTexture(0, source, 0, GL_FALSE, 0, GL_READ_ONLY, GL_RGBA16F);
    glBindImageTexture(1, output, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA16F);
    filtercompute::dispatchGroups(*this, width_, height_);
    glUseProgram(0);
}

// Runs across into texture B, then down from B into the output. The second pass also gets the
// untouched source, so source and output must both differ from B.
void RendererFilterPass::runMedian(const std::vector<float>& values, GLuint source, GLuint output) {
    const float radius = valueAt(values, 0, 2.0f) * scale;
    // NaN and huge radii land on the limits, never in an integer conversion.
    const int r = radius >= float(kMaxMedianRadius) ? kMaxMedianRadius
                  : radius >= 1.0f                  ? int(std::lround(radius))
                                                    : 1;
    // Turns 0 to 255 into 0 to 1: 51 becomes 0.2. std::clamp lets a NaN through, which is why the
    // uniform below is tested again.
    const float threshold = std::clamp(valueAt(values, 2, 0.0f), 0.0f, 255.0f) / 255.0f;

    const GLuint across = program(LiveFilterProgram::MedianHorizontal);
    glUseProgram(across);
    glUniform1i(glGetUniformLocation(across, "uR"), r);
    glBindImageTexture(0, source, 0, GL_FALSE, 0, GL_READ_ONLY, GL_RGBA16F);
    glBindImageTexture(1, textureB_, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA16F);
    filtercompute::dispatchGroups(*this, width_, height_);

    const GLuint down = program(LiveFilterProgram::MedianVertical);
    glUseProgram(down);
    glUniform1i(glGetUniformLocation(down, "uR"), r);
    glUniform1f(glGetUniformLocation(down, "uThreshold"), std::isnan(threshold) ? 0.0f : threshold);
    glBindImageTexture(0, textureB_, 0, GL_FALSE, 0, GL_READ_ONLY, GL_RGBA16F);
    glBindImageTexture(1, output, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA16F);
    glBindImageTexture(2, source, 0, GL_FALSE, 0, GL_READ_ONLY, GL_RGBA16F);
    filtercompute::dispatchGroups(*this, width_, height_);
    glUseProgram(0);
}

// Uploads only when something differs from the last upload: the asset, its size or its generation.
// A changed generation forces an upload even for the same asset at the same size.
bool RendererFilterPass::ensurePattern(const std::shared_ptr<const TextureAsset>& asset) {
    if (!asset || !asset->hasPixels())
        return false;
    const bool same = pattern_ && patternAsset_.lock() == asset && patternWidth_ == asset->width &&
                      patternHeight_ == asset->height && patternGeneration_ == asset->generation;
    if (same)
        return true;
    if (!pattern_)
        glGenTextures(1, &pattern_);
    glBindTexture(GL_TEXTURE_2D, pattern_);
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // The grey rows are packed one byte per pixel. At an alignment of 4, a row 5 wide would be
    // read as 8 bytes and the pattern would shear. The previous alignment is put back after the
    // upload.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, asset->width, asset->height, 0, GL_RED, GL_UNSIGNED_BYTE,
                 asset->greyPixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Repeating lets the pattern tile beyond its own edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    patternAsset_ = asset;
    patternWidth_ = asset->width;
    patternHeight_ = asset->height;
    patternGeneration_ = asset->generation;
    ++patternUploads_;
    return true;
}

// The four levels are made together, so the first one stands for all in the test. They exist only
// once a textured blur with a pattern has run, and build() resets their size when it deletes them.
void RendererFilterPass::ensureLevels() {
    if (levels_[0] && levelWidth_ == width_ && levelHeight_ == height_)
        return;
    filtercompute::deleteTextures(*this, levels_);
    for (GLuint& level : levels_)
        level = makeImage();
    levelWidth_ = width_;
    levelHeight_ = height_;
}

void RendererFilterPass::runTexturedBlur(const Filter& filter, const std::vector<float>& values,
                                         GLuint source, GLuint output) {
    const float radius = valueAt(values, 0, 8.0f) * scale;
    const std::shared_ptr<const TextureAsset> asset = filter.texture();
    // Without pattern pixels there is nothing to vary the blur by, so the whole image gets the
    // full radius.
    if (!ensurePattern(asset)) {
        gaussianBlur(source, output, radius);
        return;
    }
    ensureLevels();
    // The levels are blurred at a quarter, half, three quarters and all of the radius: 8 gives 2,
    // 4, 6 and 8. Each starts from the source, not from the level before, so texture B can be
    // reused as the intermediate.
    for (int i = 0; i < 4; ++i)
        gaussian(source, levels_[size_t(i)], float(i + 1) * radius * 0.25f, textureB_);

    const GLuint p = program(LiveFilterProgram::TexturedBlurMix);
    glUseProgram(p);
    setBasisUniforms(p, filter.followsCanvasRotation(), false);
    glUniform1f(glGetUniformLocation(p, "uCenterX"), canvasWidth * 0.5f);
    glUniform1f(glGetUniformLocation(p, "uCenterY"), canvasHeight * 0.5f);
    // Whole turns change nothing; reducing them keeps huge stored angles precise.
    const double degrees = std::fmod(double(valueAt(values, 2, 0.0f)), 360.0);
    // An infinite or NaN angle comes out of fmod as NaN and is replaced by 0.
    const double angle = (std::isfinite(degrees) ? degrees : 0.0) * M_PI / 180.0;
    glUniform1f(glGetUniformLocation(p, "uCos"), float(std::cos(angle)));
    glUniform1f(glGetUniformLocation(p, "uSin"), float(std::sin(angle)));
    const float tileScale = valueAt(values, 1, 1.0f);
    // A tile is at least one canvas pixel wide and high: 256 at scale 0.5 gives 128, and a scale
    // of zero gives 1.
    glUniform1f(glGetUniformLocation(p, "uTileW"), std::max(1.0f, float(asset->width) * tileScale));
    glUniform1f(glGetUniformLocation(p, "uTileH"), std::max(1.0f, float(asset->height) * tileScale));
    // Only the fraction is kept, with its sign: 2.25 becomes 0.25 and -1.25 becomes -0.25. Doing
    // it in double keeps the precision of large offsets.
    glUniform1f(glGetUniformLocation(p, "uOffX"), float(std::fmod(double(valueAt(values, 3, 0.0f)), 1.0)));
    glUniform1f(glGetUniformLocation(p, "uOffY"), float(std::fmod(double(valueAt(values, 4, 0.0f)), 1.0)));
    glUniform1f(glGetUniformLocation(p, "uBright"), valueAt(values, 5, 0.0f));
    glUniform1f(glGetUniformLocation(p, "uContrast"), valueAt(values, 6, 0.0f));
    // Must match the texture unit made active below. Texture units and image units are numbered
    // separately, so this does not clash with images 0 to 5.
    glUniform1i(glGetUniformLocation(p, "uPattern"), 6);
    glActiveTexture(GL_TEXTURE6);
    glBindTexture(GL_TEXTURE_2D, pattern_);
    glBindImageTexture(0, source, 0, GL_FALSE, 0, GL_READ_ONLY, GL_RGBA16F);
    // The levels take image units 1 to 4, between the source at 0 and the output at 5.
    for (int i = 0; i < 4; ++i)
        glBindImageTexture(GLuint(i + 1), levels_[size_t(i)], 0, GL_FALSE, 0, GL_READ_ONLY, GL_RGBA16F);
    glBindImageTexture(5, output, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA16F);
    filtercompute::dispatchGroups(*this, width_, height_);
    // Unbinds while unit 6 is still active; after the switch it would clear unit 0 and leave the
    // pattern bound.
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
}

} // namespace vesk
