/*
 * Runs image filters as compute passes over four textures of one size and falls back to the CPU
 * when that fails. build prepares the programs and textures, uploadSource fills the source, a
 * filter's applyGpu chains blur, single and combine passes, and readDestination fetches the
 * result. The passes end in dispatchGroups, whose barrier lets the next one read what was written.
 * ready_ guards uploads, passes and read-back, so before a successful build they do nothing or
 * return false or a null image. previewFilter ties the run, the read-back and the error check
 * together.
 */
#include "render/filter_gpu.h"

#include "filters/filter.h"
#include "render/filter_compute_program.h"

#include <utility>

namespace vesk {

namespace {

// One program to build: a shader file and the lines put in after its version directive. The same
// file can appear twice with different defines, as the two blur directions do.
struct ProgramSource {
    const char* file;
    const char* defines;
};

// In FilterGpuProgram order. The horizontal blur weights premultiplied colour and stores it
// so; the vertical one turns the sum back into straight colour.
const ProgramSource kPrograms[] = {
    {"filter_gaussian.comp",
     "#define IMAGE_FORMAT rgba8\n#define BLUR_AXIS ivec2(1, 0)\n#define PREMULTIPLY_INPUT 1\n"
     "#define UNPREMULTIPLY_OUTPUT 0\n"},
    {"filter_gaussian.comp",
     "#define IMAGE_FORMAT rgba8\n#define BLUR_AXIS ivec2(0, 1)\n#define PREMULTIPLY_INPUT 0\n"
     "#define UNPREMULTIPLY_OUTPUT 1\n"},
    {"filter_sharpen.comp", ""},
    {"filter_sobel.comp", ""},
    {"filter_high_pass.comp", ""},
    {"filter_copy.comp", "#define IMAGE_FORMAT rgba8\n"},
};

} // namespace

FilterGpu::~FilterGpu() {
    release();
}

GLuint FilterGpu::texture(FilterGpuImage image) const {
    return textures_[size_t(image)];
}

// Releases the old size before checking the new one, so a refused size also leaves the runner
// empty. ready_ is set last, after the programs and the texture storage have both been checked.
bool FilterGpu::build(int32_t width, int32_t height) {
    if (ready_ && width == width_ && height == height_)
        return true;
    release();
    if (width <= 0 || height <= 0)
        return false;
    if (!functionsReady_)
        functionsReady_ = initializeOpenGLFunctions();
    if (!functionsReady_)
        return false;
    // Textures past the driver's limit would not exist, and the programs would then write
    // zeros where the painting's pixels should be.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (width > maxSize || height > maxSize)
        return false;
    // createTexture reads these members, so they must be set before the textures are made; release
    // had put them back to 0.
    width_ = width;
    height_ = height;
    bool all = true;
    for (size_t i = 0; i < std::size(kPrograms); ++i) {
        const QByteArray text = sources_.source(QString::fromLatin1(kPrograms[i].file));
        // GLSL wants the version directive ahead of the defines, so they cannot simply be put in
        // front of the text. The loop goes on after a failure, so every program that does not
        // build logs its own warning.
        programs_[i] = compileProgram(ShaderSources::insertAfterVersion(text, kPrograms[i].defines));
        all = all && programs_[i] != 0;
    }
    if (!all) {
        release();
        return false;
    }
    // Discards errors recorded earlier in the context, so the check after the loop sees only those
    // of the texture allocations.
    takeErrors();
    for (GLuint& texture : textures_)
        createTexture(texture);
    glBindTexture(GL_TEXTURE_2D, 0);
    // An allocation the driver could not make (out of memory) leaves a texture without
    // storage: no runner rather than one that reads back nothing.
    if (takeErrors()) {
        release();
        return false;
    }
    ready_ = true;
    return true;
}

// OpenGL can hold several error flags and each glGetError call clears one, hence the loop. Without
// resolved functions there is nothing to ask, and the answer is false.
bool FilterGpu::takeErrors() {
    if (!functionsReady_)
        return false;
    bool any = false;
    // Bounded: a lost context may report the same error for ever.
    for (int i = 0; i < 16; ++i) {
        if (glGetError() == GL_NO_ERROR)
            break;
        any = true;
    }
    return any;
}

// Can be called repeatedly and on a runner that was never built: names are zeroed once deleted,
// and no OpenGL call is made before the functions are resolved. functionsReady_ stays set, so a
// later build does not resolve them again.
void FilterGpu::release() {
    if (functionsReady_) {
        filtercompute::deletePrograms(*this, programs_);
        filtercompute::deleteTextures(*this, textures_);
    }
    ready_ = false;
    width_ = 0;
    height_ = 0;
}

GLuint FilterGpu::compileProgram(const QByteArray& source) {
    return filtercompute::compileProgram(
        *this, source, "filter compute shader compile failed:", "filter compute link failed:");
}

// Leaves the new texture bound, because the filter and wrap settings act on the binding; build
// unbinds after the last one. The null pointer allocates storage without filling it.
void FilterGpu::createTexture(GLuint& texture) {
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    filtercompute::setNearestClampToEdge(*this);
}

bool FilterGpu::uploadSource(const QImage& image) {
    if (!ready_ || image.width() != width_ || image.height() != height_)
        return false;
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    glBindTexture(GL_TEXTURE_2D, texture(FilterGpuImage::Source));
    // Row length counts pixels, not bytes, so the stride is divided by the 4 bytes of a pixel.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(rgba.bytesPerLine() / 4));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.constBits());
    // Unpack state belongs to the context, so a row length left here would skew later uploads of
    // images with another width.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

QImage FilterGpu::readDestination() {
    if (!ready_)
        return {};
    QImage out(width_, height_, QImage::Format_RGBA8888);
    if (out.isNull())
        return {};
    // Shader image writes are not ordered with a texture read-back by themselves; without this
    // barrier the copy could miss the last pass.
    glMemoryBarrier(GL_PIXEL_BUFFER_BARRIER_BIT | GL_TEXTURE_UPDATE_BARRIER_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, GLint(out.bytesPerLine() / 4));
    glGetTextureImage(texture(FilterGpuImage::Destination), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      GLsizei(out.sizeInBytes()), out.bits());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    return out;
}

void FilterGpu::dispatchGroups() {
    filtercompute::dispatchGroups(*this, width_, height_);
}

// Sets the uniform on the program in use, so glUseProgram must come first. A null name means the
// pass has no parameter, and OpenGL ignores a name the program does not have.
void FilterGpu::setFloat(GLuint program, const char* uniform, float value) {
    if (uniform)
        glUniform1f(glGetUniformLocation(program, uniform), value);
}

// Blurs along x into Temporary, then along y into output. Temporary is overwritten, so it cannot
// be the input; output may be the same image as input, which is no longer read by then. Sigma 2
// gives radius 6 and a factor of 1 / 8 = 0.125.
void FilterGpu::gaussianBlur(FilterGpuImage input, FilterGpuImage output, float sigma) {
    if (!ready_)
        return;
    // Written as a negation so that NaN also takes the copy. The copy still fills output, which
    // later passes may read.
    if (!(sigma >= 0.5f)) {
        singlePass(FilterGpuProgram::Copy, input, output, nullptr, 0.0f);
        return;
    }
    const int radius = filtercompute::gaussianRadius(sigma);
    const float invTwoSigmaSq = 1.0f / (2.0f * sigma * sigma);
    const std::pair<FilterGpuImage, FilterGpuImage> passes[] = {{input, FilterGpuImage::Temporary},
                                                                {FilterGpuImage::Temporary, output}};
    const FilterGpuProgram programs[] = {FilterGpuProgram::BlurHorizontal, FilterGpuProgram::BlurVertical};
    for (int i = 0; i < 2; ++i) {
        const GLuint p = program(programs[i]);
        glUseProgram(p);
        glUniform1i(glGetUniformLocation(p, "uRadius"), radius);
        glUniform1f(glGetUniformLocation(p, "uInvTwoSigmaSq"), invTwoSigmaSq);
        glBindImageTexture(0, texture(passes[i].first), 0, GL_FALSE, 0, GL_READ_ONLY, GL_RGBA8);
        glBindImageTexture(1, texture(passes[i].second), 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA8);
        dispatchGroups();
    }
    glUseProgram(0);
}

// The order of the list decides the image units, so it has to match the bindings in the shader:
// inputs first, the written image last.
void FilterGpu::runPass(FilterGpuProgram which, std::initializer_list<ImageBinding> images,
                        const char* uniform, float value) {
    if (!ready_)
        return;
    const GLuint p = program(which);
    glUseProgram(p);
    setFloat(p, uniform, value);
    GLuint unit = 0;
    for (const ImageBinding& image : images)
        glBindImageTexture(unit++, texture(image.image), 0, GL_FALSE, 0, image.access, GL_RGBA8);
    dispatchGroups();
    glUseProgram(0);
}

void FilterGpu::combinePass(FilterGpuProgram which, FilterGpuImage source, FilterGpuImage blurred,
                            FilterGpuImage destination, const char* uniform, float value) {
    runPass(which, {{source, GL_READ_ONLY}, {blurred, GL_READ_ONLY}, {destination, GL_WRITE_ONLY}}, uniform,
            value);
}

void FilterGpu::singlePass(FilterGpuProgram which, FilterGpuImage source, FilterGpuImage destination,
                           const char* uniform, float value) {
    runPass(which, {{source, GL_READ_ONLY}, {destination, GL_WRITE_ONLY}}, uniform, value);
}

QImage previewFilter(const Filter& filter, const QImage& source, FilterGpu* runner) {
    if (runner && runner->ready()) {
        // Clears errors left by other drawing, which would otherwise make a good run look failed.
        runner->takeErrors();
        if (filter.applyGpu(*runner)) {
            // Read before the error check, so an error raised by the read-back itself also leads
            // to the CPU path.
            QImage out = runner->readDestination();
            // A run the driver reported an error for may have read back zeros.
            if (!runner->takeErrors() && !out.isNull())
                return out;
        }
    }
    QImage out(source.size(), QImage::Format_RGBA8888);
    filter.applyCpu(source, out);
    return out;
}

} // namespace vesk
