#pragma once

namespace vesk {

// What a filter's GPU path is handed: the compute runner of the filter dialog, which lives
// above the engine (the engine links no GL). Implemented there; the filters only see this
// interface. Every call happens with the runner's OpenGL context current.
class FilterGpuRunner {
public:
    virtual ~FilterGpuRunner() = default;
    // True once every program and texture of the runner exists.
    virtual bool ready() const = 0;

protected:
    FilterGpuRunner() = default;
    FilterGpuRunner(const FilterGpuRunner&) = default;
    FilterGpuRunner& operator=(const FilterGpuRunner&) = default;
};

} // namespace vesk
