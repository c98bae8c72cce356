#include "filters/median_filter.h"

#include "core/cpu_clones.h"
#include "filters/filter_image.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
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

inline uint8_t thresholded(int median, int own, int threshold) {
    return uint8_t(threshold <= 0 || std::abs(median - own) > threshold ? median : own);
}

// Sixteen 16-bit counts: one coarse level (the counts of values v >> 4) or one sixteenth of
// the fine level. A square window of radius 50 holds 10201 pixels, well inside 16 bits.
typedef uint16_t Bins __attribute__((vector_size(32)));

// Through references, never by value: a 32-byte vector argument or result would take a
// different calling convention in the AVX2 clone than in the baseline one.
inline void addBins(Bins& acc, const uint16_t* p) {
    Bins b;
    std::memcpy(&b, p, sizeof b);
    acc += b;
}

inline void slideBins(Bins& acc, const uint16_t* enter, const uint16_t* leave) {
    Bins in, out;
    std::memcpy(&in, enter, sizeof in);
    std::memcpy(&out, leave, sizeof out);
    acc += in - out;
}

// The square median over output columns [x0, x1) and rows [y0, y1) (Perreault and Hebert's
// constant-time median). Each column of the strip's reach keeps the histogram of its 2r + 1
// rows around the current row (coarse and fine); the window's coarse histogram slides along
// the row by one column histogram in and one out, and the fine sixteenth the median falls in
// is brought up to date only when asked for, from where it was last kept (or summed afresh
// when that is further back than the window is wide).
VESK_AVX2_CLONES
void squareStrip(const QImage& src, uint8_t* dstBits, qsizetype dstStride, int r, int threshold, int64_t x0,
                 int64_t x1, int64_t y0, int64_t y1, std::vector<uint16_t>& store) {
    const int64_t w = src.width();
    const int64_t h = src.height();
    const int64_t lo = std::max<int64_t>(0, x0 - r);
    const int64_t hi = std::min<int64_t>(w - 1, x1 - 1 + r);
    const int64_t columns = hi - lo + 1;
    // Sixteen counts a block: per channel, the coarse blocks of all columns side by side, and
    // per channel and coarse bin the fine blocks of all columns side by side, so that the
    // window's slide along a row reads the next block of the same run (not a column's own
    // counts, two kilobytes apart from its neighbour's).
    store.assign(size_t(columns * 4 * (16 + 256)), 0);
    uint16_t* const coarseBase = store.data();
    uint16_t* const fineBase = coarseBase + columns * 4 * 16;
    auto coarseOf = [&](int64_t column, int c) { return coarseBase + (c * columns + (column - lo)) * 16; };
    auto fineOf = [&](int64_t column, int c, int b) {
        return fineBase + ((c * 16 + b) * columns + (column - lo)) * 16;
    };
    auto clampX = [w](int64_t x) { return std::clamp<int64_t>(x, 0, w - 1); };
    auto clampY = [h](int64_t y) { return std::clamp<int64_t>(y, 0, h - 1); };
    auto addRow = [&](int64_t y, int delta) {
        const uint8_t* row = src.constScanLine(int(clampY(y)));
        for (int64_t x = lo; x <= hi; ++x) {
            const uint8_t* p = row + 4 * x;
            for (int c = 0; c < 4; ++c) {
                const int v = p[c];
                uint16_t* f = fineOf(x, c, v >> 4) + (v & 15);
                uint16_t* k = coarseOf(x, c) + (v >> 4);
                *f = uint16_t(*f + delta);
                *k = uint16_t(*k + delta);
            }
        }
    };
    for (int dy = -r; dy <= r; ++dy)
        addRow(y0 + dy, 1);

    const int32_t rank = ((2 * r + 1) * (2 * r + 1)) / 2;
    const int64_t span = 2 * int64_t(r) + 1;
    Bins coarse[4];
    Bins fine[4][16];
    int64_t kept[4][16];
    for (int64_t y = y0; y < y1; ++y) {
        if (y > y0) {
            addRow(y - 1 - r, -1);
            addRow(y + r, 1);
        }
        for (int c = 0; c < 4; ++c) {
            coarse[c] = Bins{};
            for (int dx = -r; dx <= r; ++dx)
                addBins(coarse[c], coarseOf(clampX(x0 + dx), c));
            for (int b = 0; b < 16; ++b)
                kept[c][b] = INT64_MIN / 2;
        }
        const uint8_t* in = src.constScanLine(int(y));
        uint8_t* out = dstBits + y * dstStride;
        for (int64_t x = x0; x < x1; ++x) {
            if (x > x0) {
                const int64_t enter = clampX(x + r);
                const int64_t leave = clampX(x - 1 - r);
                for (int c = 0; c < 4; ++c)
                    slideBins(coarse[c], coarseOf(enter, c), coarseOf(leave, c));
            }
            for (int c = 0; c < 4; ++c) {
                int b = 0;
                int32_t below = 0;
                for (; b < 15; ++b) {
                    const int32_t next = below + coarse[c][b];
                    if (next > rank)
                        break;
                    below = next;
                }
                Bins& f = fine[c][b];
                const int64_t since = kept[c][b];
                if (x - since >= span) {
                    f = Bins{};
                    for (int dx = -r; dx <= r; ++dx)
                        addBins(f, fineOf(clampX(x + dx), c, b));
                } else {
                    for (int64_t t = since + 1; t <= x; ++t)
                        slideBins(f, fineOf(clampX(t + r), c, b), fineOf(clampX(t - 1 - r), c, b));
                }
                kept[c][b] = x;
                int v = 0;
                for (; v < 15; ++v) {
                    below += f[v];
                    if (below > rank)
                        break;
                }
                out[4 * x + c] = thresholded(16 * b + v, in[4 * x + c], threshold);
            }
        }
    }
}

} // namespace

namespace mediandetail {

void windowMedian(const QImage& src, QImage& destination, const std::vector<int>& halfWidth, int threshold) {
    const int r = int(halfWidth.size() / 2);
    int32_t area = 0;
    for (int hw : halfWidth)
        area += 2 * hw + 1;
    const int32_t rank = area / 2;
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
                for (int c = 0; c < 4; ++c)
                    out[4 * x + c] = thresholded(medianOf(hist[size_t(c)], rank), in[4 * x + c], threshold);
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

void squareMedian(const QImage& src, QImage& destination, int r, int threshold, int stripWidth) {
    const int64_t w = src.width();
    const int64_t h = src.height();
    uint8_t* const dstBits = destination.bits();
    const qsizetype dstStride = destination.bytesPerLine();
    const int64_t strip = std::max(stripWidth, 1);
    filterimage::forRowBands(h, [&](int64_t y0, int64_t y1) {
        std::vector<uint16_t> store;
        for (int64_t x0 = 0; x0 < w; x0 += strip)
            squareStrip(src, dstBits, dstStride, r, threshold, x0, std::min(w, x0 + strip), y0, y1, store);
    });
}

} // namespace mediandetail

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
    bool square = true;
    for (int dy = -r; dy <= r; ++dy) {
        const int e = std::max(r * r - dy * dy, 0);
        const int d = int(std::floor(std::sqrt(double(e))));
        const int hw = std::clamp(int(std::lround(float(d - r) * roundness + float(r))), 0, r);
        halfWidth[size_t(dy + r)] = hw;
        square = square && hw == r;
    }

    const QImage src = filterimage::prepare(source, destination);
    if (destination.isNull())
        return;
    if (square)
        mediandetail::squareMedian(src, destination, r, threshold);
    else
        mediandetail::windowMedian(src, destination, halfWidth, threshold);
}

} // namespace vesk
