/*
 * Finds edges from brightness differences between neighbouring pixels and mixes their grey
 * strength over the colours. The CPU path runs two banded passes: the first fills a luma plane
 * shared by all bands, the second reads it to compute gradients and writes the destination. The
 * GPU path does the work in a single pass with the same amount.
 */
#include "filters/sobel_filter.h"

#include "filters/filter_gpu_runner.h"
#include "filters/filter_image.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vesk {

namespace {

constexpr ParamSpec kParams[] = {
    {"Amount", 0.0f, 1.0f, 0.01f, 2, 1.0f, ParamStore::Clamp, 0.0f, 1.0f},
};

} // namespace

SobelFilter::SobelFilter() : FilterKind(kParams) {}

void SobelFilter::applyCpu(const QImage& source, QImage& destination) const {
    // Images under 3 pixels in either direction are copied unfiltered.
    if (source.width() < 3 || source.height() < 3) {
        filterimage::copyInto(source, destination);
        return;
    }
    const QImage src = filterimage::prepare(source, destination);
    if (destination.isNull())
        return;
    const int64_t w = src.width();
    const int64_t h = src.height();
    // The luma of every pixel once; each is read by nine neighbours.
    std::vector<float> luma(size_t(w * h));
    // This pass has to be complete before the next starts, because gradients at a band's edge read
    // luma rows that another band wrote.
    filterimage::forRowBands(h, [&](int64_t y0, int64_t y1) {
        for (int64_t y = y0; y < y1; ++y) {
            const uint8_t* in = src.constScanLine(int(y));
            float* out = luma.data() + y * w;
            for (int64_t x = 0; x < w; ++x)
                out[x] = 0.2126f * float(in[4 * x]) + 0.7152f * float(in[4 * x + 1]) +
                         0.0722f * float(in[4 * x + 2]);
        }
    });

    const float amount = param(0);
    uint8_t* const dstBits = destination.bits();
    const qsizetype dstStride = destination.bytesPerLine();
    filterimage::forRowBands(h, [&](int64_t y0, int64_t y1) {
        for (int64_t y = y0; y < y1; ++y) {
            // Rows and columns beyond the image repeat the border pixel, so row 0 uses itself as
            // the row above.
            const float* t = luma.data() + std::max<int64_t>(y - 1, 0) * w;
            const float* m = luma.data() + y * w;
            const float* b = luma.data() + std::min<int64_t>(y + 1, h - 1) * w;
            const uint8_t* in = src.constScanLine(int(y));
            uint8_t* out = dstBits + y * dstStride;
            for (int64_t x = 0; x < w; ++x) {
                const int64_t l = std::max<int64_t>(x - 1, 0);
                const int64_t r = std::min<int64_t>(x + 1, w - 1);
                // The weights on each side add up to 4: a vertical step from luma 0 to 50 gives gx
                // 200 and gy 0, while a step to 100 gives 400 and is clamped to 255.
                const float gx = -t[l] - 2.0f * m[l] - b[l] + t[r] + 2.0f * m[r] + b[r];
                const float gy = -t[l] - 2.0f * t[x] - t[r] + b[l] + 2.0f * b[x] + b[r];
                const float edge = std::clamp(std::sqrt(gx * gx + gy * gy), 0.0f, 255.0f);
                // With amount 0.5, a channel of 100 and an edge of 200 give 150; amount 1 leaves
                // only the edge.
                for (int c = 0; c < 3; ++c)
                    out[4 * x + c] =
                        filterimage::truncByte(float(in[4 * x + c]) * (1.0f - amount) + amount * edge);
                out[4 * x + 3] = in[4 * x + 3];
            }
        }
    });
}

bool SobelFilter::applyGpu(FilterGpuRunner& runner) const {
    if (!runner.ready())
        return false;
    runner.singlePass(FilterGpuProgram::Sobel, FilterGpuImage::Source, FilterGpuImage::Destination, "uAmount",
                      param(0));
    return true;
}

} // namespace vesk
