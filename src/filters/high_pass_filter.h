#pragma once

#include "filters/filter_param_table.h"

namespace vesk {

// High Pass: source - blurred + 128 on the colour channels, so flat areas turn mid grey.
class HighPassFilter final : public FilterKind<HighPassFilter> {
public:
    static constexpr const char* kName = "High Pass";
    static constexpr const char* kId = "highpass";

    HighPassFilter();

    void applyCpu(const QImage& source, QImage& destination) const override;
    // Not ready: false, so that the caller filters on the CPU.
    bool applyGpu(FilterGpuRunner& runner) const override;

private:
    friend class FilterKind<HighPassFilter>;
    HighPassFilter(const HighPassFilter&) = default;
};

} // namespace vesk
