/*
 * Copies each stored coverage byte, row by row, into the red, green and blue of one pixel.
 */
#include "brush/stamp_swatch.h"

#include "brush/stamp_library.h"

namespace vesk {

QImage stampSwatchImage(const StampPreset& entry) {
    QImage image(64, 64, QImage::Format_RGB32);
    // The loops below read indices 0 to 4,095, so any other length must leave here.
    if (entry.thumbnail.size() != StampLibrary::kThumbnailBytes) {
        image.fill(QColor(50, 50, 50));
        return image;
    }
    for (int y = 0; y < 64; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < 64; ++x) {
            const int v = entry.thumbnail[size_t(y) * 64 + size_t(x)];
            row[x] = qRgb(v, v, v);
        }
    }
    return image;
}

} // namespace vesk
