/*
 * Keeps a private copy of the pixels around a clone source, so later samples read the snapshot and
 * not the live canvas. Both sampling entry points go through fill, and both growing ones through
 * extend, which itself uses fill while the cache is invalid. Either way finishFill ends the job:
 * it flattens onto the background, raises the generation, marks the cache valid and rebuilds the
 * shifted copy, in that order. Readers then go through activePixels, which picks the plain or the
 * shifted buffer; both share one size and layout.
 */
#include "brush/pickup_cache.h"

#include "core/parallel_for.h"
#include "document/tiles/tiled_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesk {

namespace {

constexpr int32_t kGrowMargin = 256;
constexpr int64_t kInlineShiftPixels = 0x3FFFF;
constexpr int32_t kShiftChunkRows = 64;

// Clamping comes first, so out-of-range colours end at 0 or 255; 0.5 gives 127.5, which lround
// takes to 128.
uint32_t bgByte(float c) {
    return uint32_t(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f));
}

bool sizeAcceptable(int32_t w, int32_t h) {
    return w >= 0 && h >= 0 && int64_t(w) * int64_t(h) <= PickupCache::kMaxPixels;
}

} // namespace

bool PickupCache::adjustmentActive() const {
    return std::fabs(hueShift) > 0.01f || std::fabs(saturationShift) > 0.001f ||
           std::fabs(valueShift) > 0.001f;
}

// The sums run in 64 bits, because a position near the int32 limit plus a width would overflow 32
// bits.
bool PickupCache::covers(int32_t rx, int32_t ry, int32_t rw, int32_t rh) const {
    if (rw <= 0 || rh <= 0)
        return true;
    return int64_t(rx) >= x && int64_t(ry) >= y && int64_t(rx) + rw <= int64_t(x) + width &&
           int64_t(ry) + rh <= int64_t(y) + height;
}

// The size check comes before the first write, so a refused rectangle leaves the old snapshot
// usable. Zeroing the buffer matters because the reader may leave pixels outside the canvas
// unwritten.
bool PickupCache::fill(PickupCache& cache, const Reader& read, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!sizeAcceptable(w, h))
        return false;
    cache.x = x;
    cache.y = y;
    cache.width = w;
    cache.height = h;
    cache.pixels.assign(size_t(w) * size_t(h) * 4, 0);
    if (w > 0 && h > 0)
        read(x, y, w, h, cache.pixels.data(), int64_t(w) * 4);
    cache.finishFill();
    return true;
}

void PickupCache::finishFill() {
    blendBackground();
    ++generation;
    valid = true;
    // The shift reads the flattened pixels, so this must follow blendBackground; it also needs
    // valid to be set, or refreshAdjusted returns without building anything.
    refreshAdjusted(0, height - 1);
}

bool PickupCache::sampleLayer(PickupCache& cache, const TiledCanvas& canvas, int32_t x, int32_t y, int32_t w,
                              int32_t h) {
    return fill(
        cache,
        [&canvas](int32_t rx, int32_t ry, int32_t rw, int32_t rh, uint8_t* out, int64_t stride) {
            canvas.readRect(rx, ry, rw, rh, out, stride);
        },
        x, y, w, h);
}

bool PickupCache::sampleAllLayers(PickupCache& cache, const LayerRegionReader& layers, int32_t x, int32_t y,
                                  int32_t w, int32_t h) {
    if (!layers)
        return false;
    return fill(cache, layers, x, y, w, h);
}

bool PickupCache::extend(const Reader& read, int32_t rx, int32_t ry, int32_t rw, int32_t rh) {
    if (!valid)
        return fill(*this, read, rx, ry, rw, rh);
    if (covers(rx, ry, rw, rh))
        return true;
    // The margin is not clipped to the canvas: a source near an edge wants a rectangle that
    // reaches past it, and only a cache that holds that rectangle (zeros beyond the edge)
    // stops the next sample from growing it again.
    const int64_t nx0 = std::min<int64_t>(x, rx) - kGrowMargin;
    const int64_t ny0 = std::min<int64_t>(y, ry) - kGrowMargin;
    const int64_t nx1 = std::max<int64_t>(int64_t(x) + width, int64_t(rx) + rw) + kGrowMargin;
    const int64_t ny1 = std::max<int64_t>(int64_t(y) + height, int64_t(ry) + rh) + kGrowMargin;
    // Both edges and both extents must fit in int32 before the casts below; an edge can fit while
    // the distance between two edges does not.
    if (nx0 < INT32_MIN || ny0 < INT32_MIN || nx1 > INT32_MAX || ny1 > INT32_MAX)
        return false;
    if (nx1 - nx0 > INT32_MAX || ny1 - ny0 > INT32_MAX)
        return false;
    const int32_t nw = int32_t(nx1 - nx0);
    const int32_t nh = int32_t(ny1 - ny0);
    if (!sizeAcceptable(nw, nh))
        return false;

    std::vector<uint8_t> grown(size_t(nw) * size_t(nh) * 4, 0);
    read(int32_t(nx0), int32_t(ny0), nw, nh, grown.data(), int64_t(nw) * 4);
    // Offset of the old rectangle inside the new one. A 100 x 100 cache at (0, 0) asked for 50 x
    // 50 at (90, 0) spans x -256 to 396 and y -256 to 356, so it becomes 652 x 612 and old row 0
    // lands at column 256 of row 256.
    const int64_t dx = x - nx0;
    const int64_t dy = y - ny0;
    for (int32_t row = 0; row < height; ++row) {
        std::memcpy(grown.data() + ((dy + row) * nw + dx) * 4,
                    pixels.data() + size_t(row) * size_t(width) * 4, size_t(width) * 4);
    }
    // Position and size change together with the buffer, since each index into pixels is worked
    // out from them. The refusals above all happen before this point and leave the cache
    // untouched.
    pixels = std::move(grown);
    x = int32_t(nx0);
    y = int32_t(ny0);
    width = nw;
    height = nh;
    finishFill();
    return true;
}

bool PickupCache::extendFromLayer(const TiledCanvas& canvas, int32_t rx, int32_t ry, int32_t rw, int32_t rh) {
    return extend([&canvas](int32_t ax, int32_t ay, int32_t aw, int32_t ah, uint8_t* out,
                            int64_t stride) { canvas.readRect(ax, ay, aw, ah, out, stride); },
                  rx, ry, rw, rh);
}

bool PickupCache::extendFromLayers(const LayerRegionReader& layers, int32_t rx, int32_t ry, int32_t rw,
                                   int32_t rh) {
    if (!layers)
        return false;
    return extend(layers, rx, ry, rw, rh);
}

void PickupCache::blendBackground() {
    if (!fillBackground)
        return;
    const uint32_t bg[3] = {bgByte(background.r), bgByte(background.g), bgByte(background.b)};
    const size_t n = pixels.size() / 4;
    for (size_t i = 0; i < n; ++i) {
        uint8_t* p = pixels.data() + i * 4;
        const uint32_t a = p[3];
        if (a == 255)
            continue;
        // The 127 rounds to the nearest value: black at alpha 128 over white gives (127 x 255 +
        // 127) / 255 = 127. Since the result is opaque, a second pass skips it, so pixels that
        // extend copied back are not blended twice.
        for (int c = 0; c < 3; ++c)
            p[c] = uint8_t(((255 - a) * bg[c] + uint32_t(p[c]) * a + 127) / 255);
        p[3] = 255;
    }
}

void PickupCache::refreshAdjusted(int32_t r0, int32_t r1) {
    if (!adjustmentActive()) {
        // Swapping with an empty vector gives the memory back, which clear() would not.
        std::vector<uint8_t>().swap(adjusted);
        return;
    }
    if (!valid || pixels.empty())
        return;
    // A new or resized copy holds no usable rows, so the requested range is widened to the whole
    // height.
    if (adjusted.size() != pixels.size()) {
        adjusted.assign(pixels.size(), 0);
        r0 = 0;
        r1 = height - 1;
    }
    r0 = std::clamp(r0, 0, height - 1);
    r1 = std::clamp(r1, 0, height - 1);
    if (r0 > r1)
        return;
    const int64_t rows = int64_t(r1) - r0 + 1;
    if (int64_t(width) * rows > kInlineShiftPixels) {
        // Rounded up so a partial chunk still counts: 1000 rows make 16 chunks, the last covering
        // only 40. Chunks never share a row, so the workers write without locking.
        const int64_t chunks = (rows + kShiftChunkRows - 1) / kShiftChunkRows;
        // One worker per four chunks at most, as the other parallel readers of this cache.
        parallel::forEachIndex(chunks, 0, 4, [&](int64_t c) {
            const int32_t first = r0 + int32_t(c) * kShiftChunkRows;
            const int32_t last = std::min(r1, first + kShiftChunkRows - 1);
            for (int32_t row = first; row <= last; ++row)
                strokeengine::hsvShiftRows(*this, row);
        });
    } else {
        for (int32_t row = r0; row <= r1; ++row)
            strokeengine::hsvShiftRows(*this, row);
    }
}

const std::vector<uint8_t>& PickupCache::activePixels() const {
    // The size test covers a shift that was set without a refreshAdjusted call: the plain pixels
    // are served until the copy exists.
    return adjustmentActive() && adjusted.size() == pixels.size() ? adjusted : pixels;
}

Colour PickupCache::colourAt(int32_t cx, int32_t cy) const {
    if (!valid)
        return Colour{};
    const int64_t lx = int64_t(cx) - x;
    const int64_t ly = int64_t(cy) - y;
    if (lx < 0 || ly < 0 || lx >= width || ly >= height)
        return Colour{};
    const uint8_t* p = activePixels().data() + (ly * width + lx) * 4;
    return Colour{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

namespace strokeengine {

void hsvShiftRows(PickupCache& cache, int32_t row) {
    const size_t offset = size_t(row) * size_t(cache.width) * 4;
    const uint8_t* src = cache.pixels.data() + offset;
    uint8_t* dst = cache.adjusted.data() + offset;
    for (int32_t i = 0; i < cache.width; ++i, src += 4, dst += 4) {
        // A fully transparent pixel keeps its bytes as they are, with no trip through HSV.
        if (src[3] == 0) {
            std::memcpy(dst, src, 4);
            continue;
        }
        const Colour c{src[0] / 255.0f, src[1] / 255.0f, src[2] / 255.0f, 1.0f};
        const Colour::Hsv hsv = c.toHsv();
        const float v = std::clamp(hsv.v + cache.valueShift, 0.0f, 1.0f);
        const float s = std::clamp(hsv.s + cache.saturationShift, 0.0f, 1.0f);
        // Adding 360 keeps moderate negative shifts positive for fmod: hue 10 with a shift of -30
        // gives 340.
        float h = std::fmod(hsv.h + cache.hueShift + 360.0f, 360.0f);
        if (h < 0.0f)
            h += 360.0f; // a shift beyond -360 degrees

        const Colour out = Colour::fromHsv(h, s, v, 1.0f);
        const uint32_t packed = out.toRgba8();
        dst[0] = uint8_t(packed & 0xffu);
        dst[1] = uint8_t((packed >> 8) & 0xffu);
        dst[2] = uint8_t((packed >> 16) & 0xffu);
        dst[3] = src[3];
    }
}

} // namespace strokeengine

} // namespace vesk
