#pragma once

#include "filters/filter_gpu_runner.h"
#include "render/shader_sources.h"

#include <QImage>
#include <QOpenGLFunctions_4_5_Core>

#include <cstdint>
#include <initializer_list>

namespace vesk {

class Filter;

// The filter dialog's compute runner: the GPU paths of Gaussian Blur, Sharpen, High Pass and
// Sobel Edges on four RGBA8 textures of the filtered rectangle's size (source, temporary,
// blurred, destination; straight colour). The dialog builds it for its rectangle, uploads the
// source once and, on every parameter change, runs Filter::applyGpu and reads the destination
// back. The GPU blur is a sampled Gaussian with an 8-bit image between its passes, so a
// preview may differ from the CPU's box-pass blur by a few levels.
//
// Every operation, the destructor included, needs the OpenGL context it was built in current
// (the canvas widget's). GUI thread only.
class FilterGpu : public QOpenGLFunctions_4_5_Core, public FilterGpuRunner {
public:
    FilterGpu() = default;
    virtual ~FilterGpu();
    FilterGpu(const FilterGpu&) = delete;
    FilterGpu& operator=(const FilterGpu&) = delete;

    // Builds the six programs and the four textures for the size, unless the runner is
    // already ready at that size. True when ready; after a failed build nothing is held and
    // the caller previews on the CPU. A side beyond the driver's largest texture, or an
    // allocation the driver reports as failed, fails the build.
    bool build(int32_t width, int32_t height);
    // Deletes every program and texture; not ready, size 0.
    void release();
    // Whether the context had recorded an OpenGL error since the last call; clears them. A
    // GPU run followed by an error has no trustworthy result.
    bool takeErrors();

    bool ready() const override { return ready_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    GLuint texture(FilterGpuImage image) const;
    GLuint program(FilterGpuProgram program) const { return programs_[size_t(program)]; }
    // The GLSL texts the programs are built from; tests put broken ones in before build.
    ShaderSources& shaderSources() { return sources_; }

    // A compute program or 0, with the warning "filter compute shader compile failed:" or
    // "filter compute link failed:" and the driver's log when it does not build.
    GLuint compileProgram(const QByteArray& source);
    // The source pixels (any format; converted to bytes R, G, B, A) into the source texture.
    // False when not ready or the image is not the runner's size.
    bool uploadSource(const QImage& image);
    // The destination texture as an RGBA8888 image; null when not ready.
    QImage readDestination();

    void dispatchGroups();
    void gaussianBlur(FilterGpuImage input, FilterGpuImage output, float sigma) override;
    void combinePass(FilterGpuProgram program, FilterGpuImage source, FilterGpuImage blurred,
                     FilterGpuImage destination, const char* uniform, float value) override;
    void singlePass(FilterGpuProgram program, FilterGpuImage source, FilterGpuImage destination,
                    const char* uniform, float value) override;

private:
    struct ImageBinding {
        FilterGpuImage image;
        GLenum access;
    };
    // One dispatch of the program with the images on units 0, 1, ... in order.
    void runPass(FilterGpuProgram which, std::initializer_list<ImageBinding> images, const char* uniform,
                 float value);
    void createTexture(GLuint& texture);
    void setFloat(GLuint program, const char* uniform, float value);

    bool ready_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    // Source, temporary, blurred, destination.
    GLuint textures_[4] = {};
    // In FilterGpuProgram order.
    GLuint programs_[6] = {};
    bool functionsReady_ = false;
    ShaderSources sources_;
};

// The preview of one filter over a source image: through the runner when there is one and
// the filter's GPU path ran on it without an OpenGL error (the source already uploaded), else
// through applyCpu.
QImage previewFilter(const Filter& filter, const QImage& source, FilterGpu* runner);

} // namespace vesk
