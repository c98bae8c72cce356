#include "brush/texture_asset.h"

#include "brush/texture_parallel_for.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesk {

namespace {

// Neighbour columns (or rows) and the weight of the second one for one axis of a
// wrapped bilinear lookup at pattern coordinate t over n pixels.
struct Axis {
    int32_t i0 = 0;
    int32_t i1 = 0;
    float f = 0.0f;
};

Axis wrapAxis(float t, int32_t n) {
    float p = static_cast<float>(n) * t - 0.5f;
    if (!std::isfinite(p)) {
        p = 0.0f; // a broken coordinate samples somewhere defined rather than indexing wildly
    }
    const float p0 = std::floor(p);
    Axis a;
    a.f = p - p0;
    // The modulo runs in double so that coordinates far from the origin neither overflow
    // an integer nor land outside 0..n - 1.
    const double nd = static_cast<double>(n);
    double w = std::fmod(static_cast<double>(p0), nd);
    if (w < 0.0) {
        w += nd;
    }
    a.i0 = std::clamp(static_cast<int32_t>(w), 0, n - 1);
    a.i1 = a.i0 + 1 == n ? 0 : a.i0 + 1;
    return a;
}

} // namespace

bool TextureAsset::hasPixels() const {
    return width > 0 && height > 0 &&
           greyPixels.size() >= static_cast<size_t>(width) * static_cast<size_t>(height);
}

bool TextureAsset::hasColour() const {
    return hasPixels() && colourPixels.size() >= static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
}

float TextureAsset::sample(float u, float v) const {
    if (!hasPixels()) {
        return 0.5f;
    }
    const Axis ax = wrapAxis(u, width);
    const Axis ay = wrapAxis(v, height);
    const size_t w = static_cast<size_t>(width);
    auto b = [&](int32_t x, int32_t y) {
        return static_cast<float>(greyPixels[static_cast<size_t>(y) * w + static_cast<size_t>(x)]) / 255.0f;
    };
    const float top = b(ax.i0, ay.i0) + (b(ax.i1, ay.i0) - b(ax.i0, ay.i0)) * ax.f;
    const float bottom = b(ax.i0, ay.i1) + (b(ax.i1, ay.i1) - b(ax.i0, ay.i1)) * ax.f;
    return top + (bottom - top) * ay.f;
}

Colour TextureAsset::sampleColour(float u, float v) const {
    if (!hasColour()) {
        const float g = sample(u, v);
        return Colour{g, g, g, 1.0f};
    }
    const Axis ax = wrapAxis(u, width);
    const Axis ay = wrapAxis(v, height);
    const size_t w = static_cast<size_t>(width);
    float out[4];
    for (int c = 0; c < 4; ++c) {
        auto b = [&](int32_t x, int32_t y) {
            const size_t at =
                (static_cast<size_t>(y) * w + static_cast<size_t>(x)) * 4 + static_cast<size_t>(c);
            return static_cast<float>(colourPixels[at]) / 255.0f;
        };
        const float top = b(ax.i0, ay.i0) + (b(ax.i1, ay.i0) - b(ax.i0, ay.i0)) * ax.f;
        const float bottom = b(ax.i0, ay.i1) + (b(ax.i1, ay.i1) - b(ax.i0, ay.i1)) * ax.f;
        out[c] = top + (bottom - top) * ay.f;
    }
    return Colour{out[0], out[1], out[2], out[3]};
}

std::shared_ptr<TextureAsset> makeTextureAsset(const QImage& image, bool keepColour) {
    if (image.isNull()) {
        return nullptr;
    }
    const QImage rgba =
        image.format() == QImage::Format_RGBA8888 ? image : image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull() || rgba.width() <= 0 || rgba.height() <= 0) {
        return nullptr; // an empty image, or a conversion that ran out of memory
    }
    const int32_t width = rgba.width();
    const int32_t height = rgba.height();
    const int64_t count = static_cast<int64_t>(width) * height;

    // Rows of a QImage are padded to 32 bits; repack them tightly first.
    std::vector<uint8_t> packed(static_cast<size_t>(count) * 4);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int32_t y = 0; y < height; ++y) {
        std::memcpy(packed.data() + static_cast<size_t>(y) * rowBytes, rgba.constScanLine(y), rowBytes);
    }

    auto asset = std::make_shared<TextureAsset>();
    asset->width = width;
    asset->height = height;
    asset->greyPixels.resize(static_cast<size_t>(count));
    uint8_t* grey = asset->greyPixels.data();
    const uint8_t* src = packed.data();
    texture::parallelForRows(int64_t{0}, count, [grey, src](int64_t begin, int64_t end) {
        for (int64_t i = begin; i < end; ++i) {
            const uint8_t* p = src + i * 4;
            // Integer weights per mille give the exact truncation of the weighted sum. In
            // floating point, colours whose sum is a whole number (0, 72, 24 is exactly 45)
            // can land a hair below it and truncate one step too dark.
            const uint32_t sum = 299u * p[0] + 587u * p[1] + 114u * p[2];
            grey[i] = static_cast<uint8_t>(std::min<uint32_t>(sum / 1000u, 255u));
        }
    });
    if (keepColour) {
        asset->colourPixels = std::move(packed);
    }
    asset->markChanged();
    return asset;
}

} // namespace vesk
