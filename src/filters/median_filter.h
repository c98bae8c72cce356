#pragma once

#include "filters/filter_param_table.h"

#include <QImage>

#include <vector>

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

namespace mediandetail {

// The two roads of the filter over a prepared RGBA8888 source and a destination of its size
// and format; both give the same bytes for a square window. halfWidth: one half-width per
// window row, 2r + 1 of them; edge pixels repeat.
// - windowMedian: any window shape, a histogram slid along each row;
// - squareMedian: the (2r + 1)^2 square, in constant time a pixel whatever r (column
//   histograms with a coarse and a lazily kept fine level), over column strips of stripWidth.
void windowMedian(const QImage& src, QImage& destination, const std::vector<int>& halfWidth, int threshold);
void squareMedian(const QImage& src, QImage& destination, int r, int threshold, int stripWidth = 192);

} // namespace mediandetail

} // namespace vesk
