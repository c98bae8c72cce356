#pragma once

#include "filters/filter_param_table.h"

namespace vesk {

// Median: a per-channel median over a window between a disc (roundness 1) and a square
// (roundness 0); a threshold keeps channels that lie close to the median.
class MedianFilter final : public FilterKind<MedianFilter> {
public:
    static constexpr const char* kName = "Median";
    static constexpr const char* kId = "median";

    MedianFilter();

    void applyCpu(const QImage& source, QImage& destination) const override;

private:
    friend class FilterKind<MedianFilter>;
    MedianFilter(const MedianFilter&) = default;
};

} // namespace vesk
