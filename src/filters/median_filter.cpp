#include "filters/median_filter.h"

#include "filters/filter_image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace vesk {

namespace {

constexpr ParamSpec kParams[] = {
    {"Radius", 1.0f, 15.0f, 1.0f, 0, 2.0f, ParamStore::Clamp, 1.0f, 50.0f},
    {"Roundness", 0.0f, 1.0f, 0.01f, 2, 1.0f, ParamStore::Clamp, 0.0f, 1.0f},
    {"Threshold", 0.0f, 255.0f, 1.0f, 0, 0.0f, ParamStore::Clamp, 0.0f, 255.0f},
};

using Histogram = std::array<int32_t, 256>;

// The smallest value whose running count exceeds the rank.
int medianOf(const Histogram& hist, int32_t rank) {
    int32_t total = 0;
    for (int v = 0; v < 256; ++v) {
        total += hist[size_t(v)];
        if (total > rank)
            return v;
    }
    return 255;
}

} // namespace

MedianFilter::MedianFilter() : FilterKind(kParams) {}

void MedianFilter::applyCpu(const QImage& source, QImage& destination) const {
    const int r = std::max(int(param(0)), 1);
    if (source.width() < 1 || source.height() < 1) {
        filterimage::copyInto(source, destination);
        return;
    }
    const int threshold = int(std::lround(param(2)));
    const float roundness = param(1);

    // The window: one half-width per row, between the disc and the full square.
    std::vector<int> halfWidth(size_t(2 * r + 1));
    int32_t area = 0;
    for (int dy = -r; dy <= r; ++dy) {
        const int e = std::max(r * r - dy * dy, 0);
        const int d = int(std::floor(std::sqrt(double(e))));
        const int hw = std::clamp(int(std::lround(float(d - r) * roundness + float(r))), 0, r);
        halfWidth[size_t(dy + r)] = hw;
        area += 2 * hw + 1;
    }
    const int32_t rank = area / 2;

    const QImage src = filterimage::prepare(source, destination);
    if (destination.isNull())
        return;
    const int64_t w = src.width();
    const int64_t h = src.height();
    uint8_t* const dstBits = destination.bits();
    const qsizetype dstStride = destination.bytesPerLine();
    auto clampX = [w](int64_t x) { return std::clamp<int64_t>(x, 0, w - 1); };

    filterimage::forRowBands(h, [&](int64_t y0, int64_t y1) {
        std::array<Histogram, 4> hist;
        std::vector<const uint8_t*> rows(size_t(2 * r + 1));
        for (int64_t y = y0; y < y1; ++y) {
            for (Histogram& channel : hist)
                channel.fill(0);
            for (int dy = -r; dy <= r; ++dy) {
                const uint8_t* row = src.constScanLine(int(std::clamp<int64_t>(y + dy, 0, h - 1)));
                rows[size_t(dy + r)] = row;
                const int hw = halfWidth[size_t(dy + r)];
                for (int dx = -hw; dx <= hw; ++dx) {
                    const uint8_t* p = row + 4 * clampX(dx);
                    for (int c = 0; c < 4; ++c)
                        ++hist[size_t(c)][p[c]];
                }
            }
            const uint8_t* in = src.constScanLine(int(y));
            uint8_t* out = dstBits + y * dstStride;
            for (int64_t x = 0; x < w; ++x) {
                for (int c = 0; c < 4; ++c) {
                    const int median = medianOf(hist[size_t(c)], rank);
                    const int own = in[4 * x + c];
                    out[4 * x + c] =
                        uint8_t(threshold <= 0 || std::abs(median - own) > threshold ? median : own);
                }
                if (x + 1 == w)
                    break;
                for (int i = 0; i <= 2 * r; ++i) {
                    const int hw = halfWidth[size_t(i)];
                    const uint8_t* leave = rows[size_t(i)] + 4 * clampX(x - hw);
                    const uint8_t* enter = rows[size_t(i)] + 4 * clampX(x + 1 + hw);
                    for (int c = 0; c < 4; ++c) {
                        --hist[size_t(c)][leave[c]];
                        ++hist[size_t(c)][enter[c]];
                    }
                }
            }
        }
    });
}

} // namespace vesk
