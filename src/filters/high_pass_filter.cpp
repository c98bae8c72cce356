/*
 * Subtracts a blurred copy from the source and recentres the difference on 128, either on the CPU
 * through blurAndCombine or on the GPU as a blur into Blurred followed by a combine pass that
 * reads it.
 */
#include "filters/high_pass_filter.h"

#include "filters/blurred_combine.h"
#include "filters/filter_gpu_runner.h"
#include "filters/filter_image.h"

namespace vesk {

namespace {

constexpr ParamSpec kParams[] = {
    {"Radius", 0.1f, 50.0f, 0.1f, 1, 3.0f, ParamStore::Clamp, 0.05f, 250.0f},
};

} // namespace

HighPassFilter::HighPassFilter() : FilterKind(kParams) {}

void HighPassFilter::applyCpu(const QImage& source, QImage& destination) const {
    blurAndCombine(source, destination, param(0), [](const uint8_t* s, const uint8_t* b, uint8_t* out) {
        // Equal values give 128, and 200 over a blur of 180 gives 148. Only channels 0 to 2 are
        // written here.
        for (int c = 0; c < 3; ++c)
            out[c] = filterimage::truncByte(float(s[c]) - float(b[c]) + 128.0f);
    });
}

bool HighPassFilter::applyGpu(FilterGpuRunner& runner) const {
    if (!runner.ready())
        return false;
    runner.gaussianBlur(FilterGpuImage::Source, FilterGpuImage::Blurred, param(0));
    runner.combinePass(FilterGpuProgram::HighPass, FilterGpuImage::Source, FilterGpuImage::Blurred,
                       FilterGpuImage::Destination, nullptr, 0.0f);
    return true;
}

} // namespace vesk
