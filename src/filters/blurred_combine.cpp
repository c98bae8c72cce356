/*
 * Runs a complete blur before any combining starts, since the row bands then read the finished
 * copy. Bands cover separate rows and share only read-only inputs, but the callback may run on
 * several threads at once and must tolerate that.
 */
#include "filters/blurred_combine.h"

#include "filters/filter_image.h"
#include "filters/gaussian_blur.h"

namespace vesk {

void blurAndCombine(const QImage& source, QImage& destination, float sigma,
                    const std::function<void(const uint8_t*, const uint8_t*, uint8_t*)>& combine) {
    if (source.width() <= 0 || source.height() <= 0)
        return;
    const QImage src = filterimage::prepare(source, destination);
    QImage blurred(src.size(), QImage::Format_RGBA8888);
    if (destination.isNull() || blurred.isNull())
        return;
    gaussianBlurImage(src, blurred, sigma);
    const int64_t w = src.width();
    // Taken once, after prepare may have replaced the image: bits() can detach shared pixel data,
    // which must not happen inside the bands.
    uint8_t* const dstBits = destination.bits();
    const qsizetype dstStride = destination.bytesPerLine();
    filterimage::forRowBands(src.height(), [&](int64_t y0, int64_t y1) {
        for (int64_t y = y0; y < y1; ++y) {
            const uint8_t* s = src.constScanLine(int(y));
            const uint8_t* b = blurred.constScanLine(int(y));
            uint8_t* out = dstBits + y * dstStride;
            for (int64_t x = 0; x < w; ++x) {
                combine(s + 4 * x, b + 4 * x, out + 4 * x);
                // Written after the callback, so a fourth byte it stores is overwritten.
                out[4 * x + 3] = s[4 * x + 3];
            }
        }
    });
}

} // namespace vesk
