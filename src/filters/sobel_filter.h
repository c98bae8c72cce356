#pragma once

#include "filters/filter_param_table.h"

namespace vesk {

// Sobel Edges: the grey edge magnitude of the luma, mixed over the source by the amount.
class SobelFilter final : public FilterKind<SobelFilter> {
public:
    static constexpr const char* kName = "Sobel Edges";
    static constexpr const char* kId = "sobel";

    SobelFilter();

    void applyCpu(const QImage& source, QImage& destination) const override;
    // Not ready: false, so that the caller filters on the CPU.
    bool applyGpu(FilterGpuRunner& runner) const override;

private:
    friend class FilterKind<SobelFilter>;
    SobelFilter(const SobelFilter&) = default;
};

} // namespace vesk
