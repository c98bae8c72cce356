/*
 * Paints a texture's icon from the best source at hand, trying the loaded pixels, then the
 * thumbnail, then a flat grey. Both samplers scale the icon's pixel position to the texture, so
 * any side length works.
 */
#include "brush/texture_swatch.h"

#include "brush/texture_library.h"

#include <algorithm>

namespace vesk {

namespace {

int channelByte(float c) {
    // Truncates after the clamp: 0.5 gives 127, and just 1.0 or more gives 255.
    return static_cast<int>(std::clamp(c, 0.0f, 1.0f) * 255.0f);
}

} // namespace

QImage textureSwatchImage(const TexturePreset& entry, int side) {
    const int n = std::max(1, side);
    QImage image(n, n, QImage::Format_RGB32);
    if (image.isNull()) {
        return image;
    }
    const TextureAsset* asset = entry.asset.get();
    if (asset && asset->hasPixels()) {
        // The colour plane when there is one, else the grey plane as grey.
        for (int y = 0; y < n; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            const float v = static_cast<float>(y) / static_cast<float>(n);
            for (int x = 0; x < n; ++x) {
                // x / n stays below 1, so the last column does not wrap round to the texture's
                // first.
                const Colour c = asset->sampleColour(static_cast<float>(x) / static_cast<float>(n), v);
                row[x] = qRgb(channelByte(c.r), channelByte(c.g), channelByte(c.b));
            }
        }
        return image;
    }
    if (entry.thumbnail.size() >= TextureLibrary::kThumbnailBytes) {
        for (int y = 0; y < n; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            // Whole-number scaling stays within 0..63: row 31 of a 32-pixel icon reads thumbnail
            // row 62.
            const size_t sy = static_cast<size_t>(y) * 64 / static_cast<size_t>(n);
            for (int x = 0; x < n; ++x) {
                const size_t sx = static_cast<size_t>(x) * 64 / static_cast<size_t>(n);
                const int g = entry.thumbnail[sy * 64 + sx];
                row[x] = qRgb(g, g, g);
            }
        }
        return image;
    }
    image.fill(QColor(50, 50, 50));
    return image;
}

} // namespace vesk
