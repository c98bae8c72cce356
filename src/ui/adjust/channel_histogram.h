#pragma once

#include <QRectF>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class QPainter;

namespace vesk {

// Counts per level of the red, green and blue bytes and of their luma, with the largest count
// in any of the four arrays. The adjustment dialog fills it; the views only read it and never
// draw the luma.
struct ChannelHistogram {
    std::array<uint32_t, 256> red{};
    std::array<uint32_t, 256> green{};
    std::array<uint32_t, 256> blue{};
    std::array<uint32_t, 256> luma{};
    uint32_t peak = 1; // never 0, so the log scale has something to divide by
};

// Counts the whole 4-byte RGBA pixels in `bytes` (a trailing partial pixel is left out). The
// alpha byte is ignored, so a transparent pixel counts like an opaque one. Luma is
// trunc(0.299 R + 0.587 G + 0.114 B + 0.5) in single precision, clamped to 0..255.
ChannelHistogram computeChannelHistograms(const uint8_t* rgba, size_t bytes);

// Every n-th pixel of the RGBA source, starting with pixel 0, n = max(1, bytes / 1,000,000),
// so an edit's after-histogram costs one pass over fewer than 500,000 pixels. Empty for fewer
// than 4 bytes.
std::vector<uint8_t> buildHistogramSample(const uint8_t* rgba, size_t bytes);

// Bars on a logarithmic scale (so a few dominant levels do not flatten the rest) filling
// `rect` from its bottom, one column per whole pixel of its width; a column shows the largest
// of the bins it covers, a view wider than 256 repeats bins. Channel 0, 1 or 2 draws red, green
// or blue alone; any other value adds the three up (plus composition) so overlaps tend to
// white. `faint` lowers the alpha for drawing behind a curve. Leaves the painter's pen and
// brush changed; restores its composition mode.
void drawChannelHistogram(QPainter& painter, const QRectF& rect, const ChannelHistogram& histogram,
                          bool faint, int channel);

} // namespace vesk
