/*
 * Flattens an image in place to opaque grey, with the effect of laying each pixel's luma over
 * black by its alpha.
 */
#include "commands/luma_greyscale.h"

#include <algorithm>

namespace vesk {

void lumaGreyscaleInPlace(QImage& image) {
    if (image.isNull())
        return;
    if (image.format() != QImage::Format_RGBA8888)
        image = image.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < image.height(); ++y) {
        uchar* p = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x, p += 4) {
            const float luma = 0.2126f * float(p[0]) + 0.7152f * float(p[1]) + 0.0722f * float(p[2]);
            // White at alpha 128 has luma 255, so it becomes 255 * 128 / 255 = 128.
            const float v = std::clamp(luma * float(p[3]) / 255.0f, 0.0f, 255.0f);
            const uchar g = uchar(v + 0.5f);
            p[0] = g;
            p[1] = g;
            p[2] = g;
            p[3] = 255;
        }
    }
}

} // namespace vesk
