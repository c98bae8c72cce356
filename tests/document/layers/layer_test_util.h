#pragma once

#include <QImage>

#include <cstdint>
#include <cstring>
#include <vector>

#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"

namespace vesk::test {

// A deterministic hash of a pixel position and a seed.
inline uint32_t hashPixel(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// Fills [x0, x1) x [y0, y1) of a canvas with hashed colours: about a quarter of the pixels
// transparent, a quarter opaque and the rest of alpha 48..255.
inline void paintNoise(TiledCanvas& canvas, uint32_t seed, int32_t x0 = 0, int32_t y0 = 0, int32_t x1 = -1,
                       int32_t y1 = -1) {
    if (x1 < 0)
        x1 = canvas.width();
    if (y1 < 0)
        y1 = canvas.height();
    for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
            const uint32_t h = hashPixel(x, y, seed);
            const uint32_t k = hashPixel(x, y, seed + 7919u);
            const uint32_t kind = k & 3u;
            if (kind == 0)
                continue;
            const uint32_t alpha = kind == 1 ? 255u : 48u + (k >> 8) % 208u;
            const uint32_t packed = (h & 0xFFFFFFu) | (alpha << 24);
            canvas.setPixel(x, y, Colour::fromRgba8(packed));
        }
    }
}

// A smooth grey ramp for masks: dark at the left, light at the right.
inline void paintMaskRamp(TiledCanvas& mask, int32_t x0, int32_t x1) {
    for (int32_t y = 0; y < mask.height(); ++y) {
        for (int32_t x = x0; x < x1; ++x) {
            const float v = float(x - x0) / float(std::max(1, x1 - x0 - 1));
            mask.setPixel(x, y, Colour{v, v, v, 1.0f});
        }
    }
}

// Bytes: any vector of bytes (a flatten gives PixelBytes).
template <typename Bytes> QImage bufferToImage(const Bytes& bytes, int32_t width, int32_t height) {
    QImage image(width, height, QImage::Format_RGBA8888);
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), bytes.data() + size_t(y) * width * 4, size_t(width) * 4);
    return image;
}

// The point sampler over the whole stack for every canvas pixel.
inline QImage sampleStackImage(const LayerStack& stack, Colour background, const BakedAdjustmentList* baked) {
    QImage image(stack.width, stack.height, QImage::Format_RGBA8888);
    for (int32_t y = 0; y < stack.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int32_t x = 0; x < stack.width; ++x) {
            Colour c;
            stack.compositeColourAt(c, 0, stack.count(), x, y, background, baked);
            row[x] = c.toRgba8();
        }
    }
    return image;
}

} // namespace vesk::test
