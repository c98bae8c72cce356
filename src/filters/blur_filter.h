#pragma once

#include "filters/filter_param_table.h"

namespace vesk {

// Gaussian Blur: gaussianBlurImage with the radius as the sigma.
class BlurFilter final : public FilterKind<BlurFilter> {
public:
    static constexpr const char* kName = "Gaussian Blur";
    static constexpr const char* kId = "blur";

    BlurFilter();

    void applyCpu(const QImage& source, QImage& destination) const override;
    // Not ready: false, so that the caller filters on the CPU.
    bool applyGpu(FilterGpuRunner& runner) const override;

private:
    friend class FilterKind<BlurFilter>;
    BlurFilter(const BlurFilter&) = default;
};

} // namespace vesk
