#include "filters/textured_blur_filter.h"

#include "brush/texture_asset.h"
#include "filters/filter_image.h"
#include "filters/gaussian_blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace vesk {

namespace {

enum : size_t { kRadius, kScale, kRotation, kOffsetX, kOffsetY, kBrightness, kContrast };

constexpr ParamSpec kParams[] = {
    {"Radius", 0.0f, 100.0f, 0.1f, 1, 8.0f, ParamStore::Clamp, 0.0f, 250.0f},
    {"Texture Scale", 0.05f, 20.0f, 0.05f, 2, 1.0f, ParamStore::Clamp, 0.01f, 50.0f},
    {"Rotation", -180.0f, 180.0f, 1.0f, 0, 0.0f, ParamStore::AsPassed, 0.0f, 0.0f},
    {"Offset X", -1.0f, 1.0f, 0.01f, 2, 0.0f, ParamStore::AsPassed, 0.0f, 0.0f},
    {"Offset Y", -1.0f, 1.0f, 0.01f, 2, 0.0f, ParamStore::AsPassed, 0.0f, 0.0f},
    {"Brightness", -1.0f, 1.0f, 0.01f, 2, 0.0f, ParamStore::Clamp, -1.0f, 1.0f},
    {"Contrast", -1.0f, 1.0f, 0.01f, 2, 0.0f, ParamStore::Clamp, -1.0f, 1.0f},
};

bool usable(const TextureAsset* t) {
    return t && t->width >= 1 && t->height >= 1 && !t->greyPixels.empty() &&
           t->greyPixels.size() >= size_t(t->width) * size_t(t->height);
}

int64_t wrapIndex(int64_t i, int64_t size) {
    const int64_t m = i % size;
    return m < 0 ? m + size : m;
}

} // namespace

TexturedBlurFilter::TexturedBlurFilter() : FilterKind(kParams) {}

void TexturedBlurFilter::setTexture(std::shared_ptr<const TextureAsset> asset, std::string path) {
    texture_ = std::move(asset);
    texturePath_ = std::move(path);
}

std::vector<float> TexturedBlurFilter::weights(int64_t w, int64_t h) const {
    const TextureAsset& tex = *texture_;
    const int64_t tw = tex.width;
    const int64_t th = tex.height;
    const float cx = float(w) / 2.0f;
    const float cy = float(h) / 2.0f;
    // Whole turns and whole tiles change nothing; reducing them first keeps any stored value
    // (however far outside the offered range) away from overflowing conversions.
    const float degrees = float(std::fmod(double(param(kRotation)), 360.0));
    const float offsetX = float(std::fmod(double(param(kOffsetX)), 1.0));
    const float offsetY = float(std::fmod(double(param(kOffsetY)), 1.0));
    const float angle = degrees * 3.1415927f / 180.0f;
    const float co = std::cos(angle);
    const float si = std::sin(angle);
    const float scale = param(kScale);
    const float tileW = std::max(float(tw) * scale, 1.0f);
    const float tileH = std::max(float(th) * scale, 1.0f);
    const float c = param(kContrast);
    const float m = c <= 0.0f ? c + 1.0f : (c < 1.0f ? 1.0f / (1.0f - c) : 1.0e9f);
    const float lift = std::max(m, 1.0f) * param(kBrightness);
    const uint8_t* grey = tex.greyPixels.data();

    std::vector<float> out(size_t(w * h));
    filterimage::forRowBands(h, [&](int64_t y0, int64_t y1) {
        for (int64_t y = y0; y < y1; ++y) {
            const float dy = float(y) - cy;
            for (int64_t x = 0; x < w; ++x) {
                const float dx = float(x) - cx;
                const float u = float(tw) * ((co * dx - si * dy + cx) / tileW + offsetX) - 0.5f;
                const float v = float(th) * ((si * dx + co * dy + cy) / tileH + offsetY) - 0.5f;
                const float fu = std::floor(u);
                const float fv = std::floor(v);
                const float ax = u - fu;
                const float ay = v - fv;
                const int64_t x0 = wrapIndex(int64_t(fu), tw);
                const int64_t y0i = wrapIndex(int64_t(fv), th);
                const int64_t x1 = x0 + 1 == tw ? 0 : x0 + 1;
                const int64_t y1i = y0i + 1 == th ? 0 : y0i + 1;
                const float g00 = grey[y0i * tw + x0], g10 = grey[y0i * tw + x1];
                const float g01 = grey[y1i * tw + x0], g11 = grey[y1i * tw + x1];
                const float top = g00 + (g10 - g00) * ax;
                const float bottom = g01 + (g11 - g01) * ax;
                const float l = (top + (bottom - top) * ay) / 255.0f;
                out[size_t(y * w + x)] = std::clamp((l - 0.5f) * m + 0.5f + lift, 0.0f, 1.0f);
            }
        }
    });
    return out;
}

void TexturedBlurFilter::applyCpu(const QImage& source, QImage& destination) const {
    if (source.width() <= 0 || source.height() <= 0) {
        filterimage::copyInto(source, destination);
        return;
    }
    const float radius = param(kRadius);
    if (!usable(texture_.get())) {
        gaussianBlurImage(source, destination, radius);
        return;
    }
    if (radius < 0.5f) {
        filterimage::copyInto(source, destination);
        return;
    }
    const QImage src = filterimage::prepare(source, destination);
    if (destination.isNull())
        return;
    const int64_t w = src.width();
    const int64_t h = src.height();
    const std::vector<float> weight = weights(w, h);

    std::array<QImage, 5> levels;
    levels[0] = src;
    for (int i = 1; i <= 4; ++i) {
        levels[size_t(i)] = QImage(src.size(), QImage::Format_RGBA8888);
        if (levels[size_t(i)].isNull()) {
            filterimage::copyInto(source, destination);
            return;
        }
        gaussianBlurImage(src, levels[size_t(i)], float(i) * radius * 0.25f);
    }

    uint8_t* const dstBits = destination.bits();
    const qsizetype dstStride = destination.bytesPerLine();
    filterimage::forRowBands(h, [&](int64_t y0, int64_t y1) {
        for (int64_t y = y0; y < y1; ++y) {
            const uint8_t* rows[5];
            for (size_t i = 0; i < 5; ++i)
                rows[i] = levels[i].constScanLine(int(y));
            uint8_t* out = dstBits + y * dstStride;
            for (int64_t x = 0; x < w; ++x) {
                const float t = std::clamp(weight[size_t(y * w + x)], 0.0f, 1.0f) * 4.0f;
                const int f = int(std::floor(t));
                const int g = std::min(f + 1, 4);
                const float frac = t - float(f);
                for (int c = 0; c < 4; ++c) {
                    const float lo = rows[f][4 * x + c];
                    const float hi = rows[g][4 * x + c];
                    out[4 * x + c] = filterimage::truncByte(lo + (hi - lo) * frac);
                }
            }
        }
    });
}

} // namespace vesk
