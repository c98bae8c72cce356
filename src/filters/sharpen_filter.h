#pragma once

#include "filters/filter_param_table.h"

namespace vesk {

// Sharpen, an unsharp mask: source + (source - blurred) x amount on the colour channels.
class SharpenFilter final : public FilterKind<SharpenFilter> {
public:
    static constexpr const char* kName = "Sharpen";
    static constexpr const char* kId = "sharpen";

    SharpenFilter();

    void applyCpu(const QImage& source, QImage& destination) const override;
    // Not ready: false, so that the caller filters on the CPU.
    bool applyGpu(FilterGpuRunner& runner) const override;

private:
    friend class FilterKind<SharpenFilter>;
    SharpenFilter(const SharpenFilter&) = default;
};

} // namespace vesk
