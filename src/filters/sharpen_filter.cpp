/*
 * Sharpens by pushing each colour channel away from its blurred value, either on the CPU through
 * blurAndCombine or as two GPU passes, both driven by the same amount and radius parameters.
 */
#include "filters/sharpen_filter.h"

#include "filters/blurred_combine.h"
#include "filters/filter_gpu_runner.h"
#include "filters/filter_image.h"

namespace vesk {

namespace {

constexpr ParamSpec kParams[] = {
    {"Amount", 0.0f, 4.0f, 0.05f, 2, 1.0f, ParamStore::Clamp, 0.0f, 8.0f},
    {"Radius", 0.1f, 20.0f, 0.1f, 1, 1.0f, ParamStore::Clamp, 0.05f, 50.0f},
};

} // namespace

SharpenFilter::SharpenFilter() : FilterKind(kParams) {}

void SharpenFilter::applyCpu(const QImage& source, QImage& destination) const {
    const float amount = param(0);
    blurAndCombine(source, destination, param(1), [amount](const uint8_t* s, const uint8_t* b, uint8_t* out) {
        // Source 120 over blurred 100 with amount 1 gives 140; where both are equal nothing
        // changes. Alpha is not written here.
        for (int c = 0; c < 3; ++c) {
            const float v = float(s[c]);
            out[c] = filterimage::truncByte(v + (v - float(b[c])) * amount);
        }
    });
}

bool SharpenFilter::applyGpu(FilterGpuRunner& runner) const {
    if (!runner.ready())
        return false;
    // The blur must come first, since the combine pass reads Blurred together with the untouched
    // Source.
    runner.gaussianBlur(FilterGpuImage::Source, FilterGpuImage::Blurred, param(1));
    runner.combinePass(FilterGpuProgram::Sharpen, FilterGpuImage::Source, FilterGpuImage::Blurred,
                       FilterGpuImage::Destination, "uAmount", param(0));
    return true;
}

} // namespace vesk
