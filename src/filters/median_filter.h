#pragma once

#include "filters/filter_param_table.h"

namespace vesk {

// Median: a per-channel median over a window between a disc (roundness 1) and a square
// (roundness 0); a threshold keeps channels that lie close to the median.
class MedianFilter final : public TableFilter {
public:
    MedianFilter();

    QString name() const override;
    QString id() const override;
    std::unique_ptr<Filter> clone() const override;
    void applyCpu(const QImage& source, QImage& destination) const override;

private:
    MedianFilter(const MedianFilter&) = default;
};

} // namespace vesk
