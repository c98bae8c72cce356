#pragma once

#include <QImage>

#include <cstdint>
#include <functional>

// Helpers the CPU filters share: the image contract and the one way their row loops fan out.
namespace vesk::filterimage {

// The source as RGBA8888 (itself, or a converted copy when it has another format), and the
// destination made to match its size and format when it does not already. A filter then
// reads and writes 4-byte pixels on both without further checks.
QImage prepare(const QImage& source, QImage& destination);

// The degenerate result: the destination becomes a copy of the source.
void copyInto(const QImage& source, QImage& destination);

// Row bands: [0, n) cut into consecutive bands, one per worker, with one worker per 64 rows
// at most (so below 128 rows the job runs inline) and never more than the hardware thread
// count. Joined before returning. Bands share nothing but what the body reads.
void forRowBands(int64_t n, const std::function<void(int64_t begin, int64_t end)>& body);

// A byte from a float: clamped to 0..255, then truncated toward zero (NaN gives 0).
inline uint8_t truncByte(float x) {
    if (!(x > 0.0f))
        return 0;
    if (x >= 255.0f)
        return 255;
    return uint8_t(x);
}

inline uint8_t truncByte(double x) {
    if (!(x > 0.0))
        return 0;
    if (x >= 255.0)
        return 255;
    return uint8_t(x);
}

} // namespace vesk::filterimage
