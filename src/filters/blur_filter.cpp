#include "filters/blur_filter.h"

#include "filters/filter_gpu_runner.h"
#include "filters/gaussian_blur.h"

namespace vesk {

namespace {

// A stored stack or preset may carry a radius beyond what the dialog offers.
constexpr ParamSpec kParams[] = {
    {"Radius", 0.0f, 100.0f, 0.1f, 1, 2.5f, ParamStore::Clamp, 0.0f, 250.0f},
};

} // namespace

BlurFilter::BlurFilter() : FilterKind(kParams) {}

void BlurFilter::applyCpu(const QImage& source, QImage& destination) const {
    gaussianBlurImage(source, destination, param(0));
}

bool BlurFilter::applyGpu(FilterGpuRunner& runner) const {
    if (!runner.ready())
        return false;
    runner.gaussianBlur(FilterGpuImage::Source, FilterGpuImage::Destination, param(0));
    return true;
}

} // namespace vesk
