#pragma once

#include <cstdint>

namespace vesk {

// The compute programs of a filter runner, by what they compute.
enum class FilterGpuProgram : uint8_t {
    BlurHorizontal,
    BlurVertical,
    Sharpen,
    Sobel,
    HighPass,
    Copy,
};

// The RGBA8 images of a filter runner, all of the runner's size.
enum class FilterGpuImage : uint8_t {
    Source,      // the pixels the caller uploaded
    Temporary,   // between the two blur passes
    Blurred,     // the blurred copy the two-input programs read
    Destination, // what the caller reads back
};

// What a filter's GPU path is handed: the compute runner of the filter dialog, which lives
// above the engine (the engine links no GL). Implemented there; the filters only see this
// interface. Every call happens with the runner's OpenGL context current, and a runner that
// is not ready must not be asked to run anything.
class FilterGpuRunner {
public:
    virtual ~FilterGpuRunner() = default;
    // True once every program and texture of the runner exists.
    virtual bool ready() const = 0;

    // The Gaussian of sigma from input to output (through the temporary image); below 0.5 a
    // plain copy.
    virtual void gaussianBlur(FilterGpuImage input, FilterGpuImage output, float sigma) = 0;
    // A two-input program: source and blurred in, destination out, with one float uniform
    // when a name is given.
    virtual void combinePass(FilterGpuProgram program, FilterGpuImage source, FilterGpuImage blurred,
                             FilterGpuImage destination, const char* uniform, float value) = 0;
    // A one-input program: source in, destination out, with one float uniform when a name is
    // given.
    virtual void singlePass(FilterGpuProgram program, FilterGpuImage source, FilterGpuImage destination,
                            const char* uniform, float value) = 0;

protected:
    FilterGpuRunner() = default;
    FilterGpuRunner(const FilterGpuRunner&) = default;
    FilterGpuRunner& operator=(const FilterGpuRunner&) = default;
};

} // namespace vesk
