#include "document/layers/group_flatten.h"

#include "document/document.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "core/colour_math.h"
#include "core/compositing.h"
#include "core/huge_pages.h"
#include "core/parallel_for.h"
#include "core/shader_constants.h"
#include "document/layers/flatten_row_kernels.h"
#include "document/layers/layer_stack.h"
#include "settings/startup_facts.h"

#if defined(__linux__)
#endif

namespace vesk::groupflat {

namespace {

constexpr float kLayerBand = 0.04f;
constexpr float kFullOpacity = 0.999f;

struct ByteTable {
    float v[256];
    ByteTable() {
        for (int i = 0; i < 256; ++i)
            v[i] = float(i) / 255.0f; // the same value Colour::fromRgba8 gives
    }
};

inline uint8_t toByte(float v) {
    const float c = colourmath::clampUnit(v);
    if (!(c == c))
        return 0;
    return uint8_t(int(c * 255.0f + 0.5f));
}

inline Colour readPixel(const uint8_t* p, const float* T) {
    return Colour{T[p[0]], T[p[1]], T[p[2]], T[p[3]]};
}

inline void writePixel(uint8_t* p, const Colour& c) {
    p[0] = toByte(c.r);
    p[1] = toByte(c.g);
    p[2] = toByte(c.b);
    p[3] = toByte(c.a);
}

// The blend of one layer (or group) over dst at op, through compositePixel, with an
// inlined copy of its plain source-over branch for Normal without hue blending. The copy
// repeats compositePixel's operations in the same order, so both give the same bytes (the
// flatten tests compare them).
struct Blender {
    BlendMode mode = BlendMode::Normal;
    float hueBlend = 0.0f;
    const BlendIfData* blendIf = nullptr; // null: default ranges, skipped
    bool plainOver = false;
    bool rowKernel = false; // blendRow gives this blend's bytes for whole rows at one opacity

    Blender(BlendMode m, float hue, const BlendIfData* bi) : mode(m), hueBlend(hue), blendIf(bi) {
        if (blendIf && blendIf->isDefault())
            blendIf = nullptr;
        plainOver = mode == BlendMode::Normal && !(hueBlend > shaderconst::kHueBlendOff);
        rowKernel = !blendIf && rowKernelCovers(mode, hueBlend);
    }

    // s and op > 0 given; d is the destination pixel's bytes.
    inline void apply(uint8_t* d, const uint8_t* sBytes, float op, const float* T) const {
        if (plainOver && !blendIf) {
            const float sa = T[sBytes[3]] * colourmath::clampUnitOrZero(op);
            if (sa >= 1.0f) {
                // sa is exactly 1: the result is the source, whose bytes round-trip.
                std::memcpy(d, sBytes, 4);
                return;
            }
            if (sa <= 0.0f)
                return;
            const float dA = T[d[3]];
            const float outA = sa + dA * (1.0f - sa);
            const float rest = 1.0f - sa;
            const float r = (T[sBytes[0]] * sa + T[d[0]] * dA * rest) / outA;
            const float g = (T[sBytes[1]] * sa + T[d[1]] * dA * rest) / outA;
            const float b = (T[sBytes[2]] * sa + T[d[2]] * dA * rest) / outA;
            d[0] = toByte(r);
            d[1] = toByte(g);
            d[2] = toByte(b);
            d[3] = toByte(outA);
            return;
        }
        const Colour s = readPixel(sBytes, T);
        const Colour dc = readPixel(d, T);
        if (blendIf) {
            const float w = blendIfWeight(*blendIf, s, dc);
            if (w <= 0.0f)
                return;
            op *= w;
        }
        writePixel(d, compositePixel(mode, s, dc, op, hueBlend, kLayerBand));
    }
};

// Uninitialised full-size buffers whose band rows alone are zeroed: a band never reads
// rows outside its own, and untouched pages cost no memory.
template <typename T> struct BandBuffer {
    std::unique_ptr<T[]> data;
    BandBuffer(int32_t width, int32_t height, int channels, int32_t rowBegin, int32_t rowEnd)
        : data(new T[size_t(width) * size_t(height) * size_t(channels)]) {
        zeroRows(width, height, channels, rowBegin, rowEnd);
    }
    void zeroRows(int32_t width, int32_t height, int channels, int32_t rowBegin, int32_t rowEnd) {
        const int32_t r0 = std::max(rowBegin, 0);
        const int32_t r1 = std::min(rowEnd, height);
        if (r0 < r1)
            std::memset(data.get() + size_t(r0) * width * channels, 0,
                        size_t(r1 - r0) * width * channels * sizeof(T));
    }
};

// The mask coverage at a canvas pixel, with the last tile looked up kept for the next call
// (rows are read left to right).
class MaskReader {
public:
    explicit MaskReader(const Layer& layer) {
        if (layer.mask && layer.maskEnabled) {
            canvas_ = layer.mask.get();
            size_ = canvas_->tileSize();
        }
    }
    float at(int32_t x, int32_t y, const float* T) {
        if (!canvas_)
            return 1.0f;
        const int32_t tx = tileIndexOf(x, size_);
        const int32_t ty = tileIndexOf(y, size_);
        if (!valid_ || tx != tx_ || ty != ty_) {
            tx_ = tx;
            ty_ = ty;
            valid_ = true;
            tile_ = canvas_->findTile(tx, ty);
            bytes_ = tile_ && tile_->isRgba8() ? tile_->pixelsForRead() : nullptr;
        }
        if (!tile_)
            return 1.0f;
        if (!bytes_)
            return 0.0f;
        const uint8_t* p = bytes_ + (size_t(y - ty * size_) * size_ + size_t(x - tx * size_)) * 4;
        return shaderconst::kLumaR * T[p[0]] + shaderconst::kLumaG * T[p[1]] + shaderconst::kLumaB * T[p[2]];
    }

private:
    const TiledCanvas* canvas_ = nullptr;
    int32_t size_ = 1;
    bool valid_ = false;
    int32_t tx_ = 0;
    int32_t ty_ = 0;
    std::shared_ptr<Tile> tile_;
    const uint8_t* bytes_ = nullptr;
};

// The first canvas coordinate at or after v that an output pixel shows, for outputs that
// start at origin (v >= origin).
inline int64_t alignToStep(int64_t v, int64_t origin, int32_t step) {
    return origin + (v - origin + step - 1) / step * step;
}

// applyAdjustmentLayer, with the per-pixel factor of a clipping group's base when the
// adjustment lies in an isolated clipping run.
void applyAdjustment(const Layer& layer, int32_t width, int32_t height, uint8_t* dst, int32_t step,
                     int32_t rowBegin, int32_t rowEnd, const float* clipIn, const BakedAdjustment* compiled,
                     Origin origin) {
    const float* T = byteToFloatTable();
    std::optional<BakedAdjustment> own;
    if (!compiled)
        compiled = &own.emplace(compileAdjustment(layer.adjustment));
    const BakedAdjustment& baked = *compiled;
    const BlendIfData* blendIf = layer.blendIf.isDefault() ? nullptr : &layer.blendIf;
    MaskReader mask(layer);
    const int32_t r1 = std::min(rowEnd, height);
    for (int32_t by = std::max(rowBegin, 0); by < r1; ++by) {
        for (int32_t bx = 0; bx < width; ++bx) {
            const size_t J = size_t(by) * width + bx;
            uint8_t* d = dst + J * 4;
            if (d[3] == 0)
                continue;
            const int32_t x = origin.x + bx * step;
            const int32_t y = origin.y + by * step;
            const Colour c = readPixel(d, T);
            const Colour adj = applyBakedAdjustment(baked, c, true, x, y);
            float alpha = mask.at(x, y, T) * c.a;
            if (clipIn)
                alpha *= clipIn[J];
            const Colour src{adj.r, adj.g, adj.b, alpha};
            float op = layer.opacity;
            if (blendIf)
                op *= blendIfWeight(*blendIf, src, c);
            if (op > 0.0f)
                writePixel(d, compositePixel(layer.blendMode, src, c, op, layer.hueBlend, kLayerBand));
        }
    }
}

} // namespace

const float* byteToFloatTable() {
    static const ByteTable table; // thread-safe first use
    return table.v;
}

void compositeLayerOnto(const Layer& layer, int32_t width, int32_t height, uint8_t* dst, int32_t step,
                        bool plain, const float* clipIn, float* clipOut, int32_t rowBegin, int32_t rowEnd,
                        Origin origin) {
    const float* T = byteToFloatTable();
    const float opacity = plain ? 1.0f : layer.opacity;
    const Blender blender(plain ? BlendMode::Normal : layer.blendMode, layer.hueBlend,
                          plain ? nullptr : &layer.blendIf);
    const bool maskCounts = layer.mask && layer.maskEnabled;
    const int32_t size = layer.pixels->tileSize();
    const int64_t ox = origin.x;
    const int64_t oy = origin.y;
    const int64_t bandTop = oy + int64_t(std::max(rowBegin, 0)) * step;
    const int64_t outRight = ox + int64_t(width) * step; // past the last canvas column shown

    // following: the tile composited next, when known (the band's next tile along the row),
    // whose first band rows are fetched towards the cache while this tile's last ones run.
    auto compositeTile = [&](TileKey key, Tile* tile, Tile* following) {
        if (!tile->isRgba8())
            return;
        const int64_t x0 = int64_t(key.tx) * size;
        const int64_t y0 = int64_t(key.ty) * size;
        const int64_t firstRow = alignToStep(std::max(y0, oy), oy, step);
        const int64_t firstColumn = alignToStep(std::max(x0, ox), ox, step);
        // Tiles outside the band's rows or the output's columns are not read at all.
        if (y0 + size <= bandTop || (firstRow - oy) / step >= std::min(rowEnd, height) || x0 + size <= ox ||
            firstColumn >= outRight)
            return;
        const uint8_t* src = tile->pixelsForRead();
        const uint8_t* maskBytes = nullptr;
        bool maskTile = false;
        std::shared_ptr<Tile> maskHold;
        if (maskCounts && layer.mask->tileSize() == size) {
            maskHold = layer.mask->findTile(key.tx, key.ty);
            if (maskHold) {
                maskTile = true;
                if (maskHold->isRgba8())
                    maskBytes = maskHold->pixelsForRead();
            }
        }
        // Whole rows at one opacity: no mask tile here, no clip vectors, full resolution.
        const bool rowKernel =
            blender.rowKernel && !maskTile && !clipIn && !clipOut && step == 1 && opacity > 0.0f;
        const uint8_t* followingPixels =
            rowKernel && following && following->isRgba8() && following->size() == size
                ? following->pixelsForRead()
                : nullptr;
        if (rowKernel) {
            // The band's rows of this tile as one block; the source rows after it, for the
            // block's prefetch, are the following tile's first ones.
            const int64_t yBegin = std::max(firstRow, bandTop);
            const int64_t yEnd = std::min<int64_t>(y0 + size, oy + int64_t(std::min(rowEnd, height)));
            const int64_t end = std::min<int64_t>(x0 + size, outRight);
            if (yEnd > yBegin && end > firstColumn) {
                const int64_t rowBytes = int64_t(size) * 4;
                const uint8_t* after =
                    followingPixels ? followingPixels + (yBegin - y0) * rowBytes + (firstColumn - x0) * 4
                                    : nullptr;
                blendRows(blender.mode, dst + ((yBegin - oy) * int64_t(width) + (firstColumn - ox)) * 4,
                          int64_t(width) * 4, src + (yBegin - y0) * rowBytes + (firstColumn - x0) * 4,
                          rowBytes, yEnd - yBegin, end - firstColumn, opacity, after);
            }
            return;
        }
        for (int64_t y = std::max(firstRow, bandTop); y < y0 + size; y += step) {
            const int64_t by = (y - oy) / step;
            if (by >= height || by >= rowEnd)
                break;
            const uint8_t* srcRow = src + size_t(y - y0) * size * 4;
            const uint8_t* maskRow = maskBytes ? maskBytes + size_t(y - y0) * size * 4 : nullptr;
            uint8_t* dstRow = dst + size_t(by) * width * 4;
            const size_t rowJ = size_t(by) * width;
            for (int64_t x = firstColumn; x < x0 + size; x += step) {
                const int64_t bx = (x - ox) / step;
                if (bx >= width)
                    break;
                const size_t tileOffset = size_t(x - x0) * 4;
                const uint8_t* s = srcRow + tileOffset;
                if (s[3] == 0)
                    continue;
                float m = 1.0f;
                if (maskTile) {
                    if (maskRow) {
                        const uint8_t* mp = maskRow + tileOffset;
                        m = shaderconst::kLumaR * T[mp[0]] + shaderconst::kLumaG * T[mp[1]] +
                            shaderconst::kLumaB * T[mp[2]];
                    } else {
                        m = 0.0f;
                    }
                }
                const size_t J = rowJ + size_t(bx);
                if (clipOut)
                    clipOut[J] = T[s[3]] * m;
                float op = m * opacity;
                if (clipIn)
                    op *= clipIn[J];
                if (op <= 0.0f)
                    continue;
                blender.apply(dstRow + size_t(bx) * 4, s, op, T);
            }
        }
    };

    // A narrow band meets few tiles: look those up instead of walking the whole layer.
    // Tiles hold disjoint pixels, so the order they are composited in does not matter.
    const auto& tiles = layer.pixels->tiles();
    const int32_t r0 = std::max(rowBegin, 0);
    const int32_t r1 = std::min(rowEnd, height);
    if (r0 >= r1 || width <= 0)
        return;
    const int64_t lastY = oy + int64_t(r1 - 1) * step;
    const int64_t lastX = ox + int64_t(width - 1) * step;
    if (lastY <= INT32_MAX && lastX <= INT32_MAX) {
        const int32_t ty0 = tileIndexOf(int32_t(oy + int64_t(r0) * step), size);
        const int32_t ty1 = tileIndexOf(int32_t(lastY), size);
        const int32_t tx0 = tileIndexOf(int32_t(ox), size);
        const int32_t tx1 = tileIndexOf(int32_t(lastX), size);
        if (int64_t(ty1 - ty0 + 1) * (int64_t(tx1) - tx0 + 1) < int64_t(tiles.size())) {
            for (int32_t ty = ty0; ty <= ty1; ++ty) {
                std::pair<TileKey, Tile*> held{TileKey{}, nullptr};
                for (int32_t tx = tx0; tx <= tx1; ++tx) {
                    auto it = tiles.find(TileKey{tx, ty});
                    if (it == tiles.end())
                        continue;
                    if (held.second)
                        compositeTile(held.first, held.second, it->second.get());
                    held = {it->first, it->second.get()};
                }
                if (held.second)
                    compositeTile(held.first, held.second, nullptr);
            }
            return;
        }
    }
    for (const auto& [key, tile] : tiles)
        compositeTile(key, tile.get(), nullptr);
}

void compositeBufferOnto(const uint8_t* src, const Layer& layer, int32_t width, int32_t height, uint8_t* dst,
                         int32_t step, bool useMask, int32_t rowBegin, int32_t rowEnd, Origin origin,
                         const float* clipIn, float clipOpacity) {
    const float* T = byteToFloatTable();
    const Blender blender(layer.blendMode, layer.hueBlend, &layer.blendIf);
    const bool maskCounts = useMask && layer.mask && layer.maskEnabled;
    MaskReader mask(layer);
    const int32_t r1 = std::min(rowEnd, height);
    if (blender.rowKernel && !maskCounts && !clipIn) {
        if (layer.opacity > 0.0f) {
            for (int32_t by = std::max(rowBegin, 0); by < r1; ++by) {
                const size_t J = size_t(by) * width;
                blendRow(blender.mode, dst + J * 4, src + J * 4, width, layer.opacity);
            }
        }
        return;
    }
    for (int32_t by = std::max(rowBegin, 0); by < r1; ++by) {
        for (int32_t bx = 0; bx < width; ++bx) {
            const size_t J = size_t(by) * width + bx;
            const uint8_t* s = src + J * 4;
            if (s[3] == 0)
                continue;
            float op = layer.opacity;
            if (maskCounts)
                op = mask.at(origin.x + bx * step, origin.y + by * step, T) * layer.opacity;
            if (clipIn)
                op *= clipIn[J] * clipOpacity;
            if (op <= 0.0f)
                continue;
            blender.apply(dst + J * 4, s, op, T);
        }
    }
}

void applyAdjustmentLayer(const Layer& layer, int32_t width, int32_t height, uint8_t* dst, int32_t step,
                          int32_t rowBegin, int32_t rowEnd, const BakedAdjustment* baked, Origin origin) {
    applyAdjustment(layer, width, height, dst, step, rowBegin, rowEnd, nullptr, baked, origin);
}

void flattenRange(const LayerStack& stack, int32_t from, int32_t to, int32_t width, int32_t height,
                  uint8_t* dst, int32_t step, int32_t rowBegin, int32_t rowEnd, const BakedList* baked,
                  Origin origin) {
    const auto compiledAt = [baked](int32_t index) -> const BakedAdjustment* {
        return baked && size_t(index) < baked->size() ? (*baked)[size_t(index)].get() : nullptr;
    };
    from = std::max(from, 0);
    to = std::min(to, stack.count());
    if (from >= to || width <= 0 || height <= 0)
        return;
    bool anyClipped = false;
    for (int32_t i = from; i < to; ++i)
        anyClipped = anyClipped || stack.layers[size_t(i)]->clipped;
    std::unique_ptr<BandBuffer<float>> clipAlpha;
    bool haveClipBase = false;
    float clipOpacity = 1.0f; // the base's: a clipped group shows at its strength

    for (int32_t a = from; a < to; ++a) {
        const Layer& L = *stack.layers[size_t(a)];
        if (L.isGroupEnd()) {
            const int32_t j = stack.groupFolderOfEndMarker(a);
            if (j < 0 || j >= to)
                continue; // flattened as if ungrouped
            // A clipped group is clipped to the base below it, as a clipped layer is; its
            // contents clip among themselves on their own.
            const bool clipGroup = haveClipBase && stack.layers[size_t(j)]->clipped;
            haveClipBase = false;
            const Layer& folder = *stack.layers[size_t(j)];
            if (!folder.visible) {
                a = j;
                continue;
            }
            if (stack.isIsolatedGroup(j)) {
                BandBuffer<uint8_t> tmp(width, height, 4, rowBegin, rowEnd);
                flattenRange(stack, a + 1, j, width, height, tmp.data.get(), step, rowBegin, rowEnd, baked,
                             origin);
                compositeBufferOnto(tmp.data.get(), folder, width, height, dst, step, true, rowBegin, rowEnd,
                                    origin, clipGroup ? clipAlpha->data.get() : nullptr, clipOpacity);
                a = j;
            }
            continue; // pass-through: the contents land directly on dst
        }
        if (L.isGroupFolder()) {
            haveClipBase = false;
            continue;
        }
        if (!L.visible) {
            if (anyClipped && !L.clipped)
                haveClipBase = false;
            continue;
        }
        if (L.isAdjustmentLayer()) {
            applyAdjustmentLayer(L, width, height, dst, step, rowBegin, rowEnd, compiledAt(a), origin);
            continue;
        }
        if (!anyClipped) {
            compositeLayerOnto(L, width, height, dst, step, false, nullptr, nullptr, rowBegin, rowEnd,
                               origin);
            continue;
        }
        if (L.clipped && a > 0) {
            compositeLayerOnto(L, width, height, dst, step, false,
                               haveClipBase ? clipAlpha->data.get() : nullptr, nullptr, rowBegin, rowEnd,
                               origin);
            continue;
        }
        // A potential clip base, and the run of clipped ordinary layers directly above it.
        int32_t runEnd = a + 1;
        bool anyVisible = false;
        while (runEnd < to && stack.layers[size_t(runEnd)]->isOrdinary() &&
               stack.layers[size_t(runEnd)]->clipped) {
            anyVisible = anyVisible || stack.layers[size_t(runEnd)]->visible;
            ++runEnd;
        }
        const bool plainBase =
            L.blendMode == BlendMode::Normal && L.opacity >= kFullOpacity && L.blendIf.isDefault();
        if (plainBase || !anyVisible) {
            if (clipAlpha)
                clipAlpha->zeroRows(width, height, 1, rowBegin, rowEnd);
            else
                clipAlpha = std::make_unique<BandBuffer<float>>(width, height, 1, rowBegin, rowEnd);
            compositeLayerOnto(L, width, height, dst, step, false, nullptr, clipAlpha->data.get(), rowBegin,
                               rowEnd, origin);
            haveClipBase = true;
            clipOpacity = L.opacity;
            continue;
        }
        // An isolated clipping group: the base's mode, opacity and blend-if apply to the base
        // and its clipped layers as one unit; its mask is applied with the base itself.
        BandBuffer<uint8_t> group(width, height, 4, rowBegin, rowEnd);
        BandBuffer<float> groupClip(width, height, 1, rowBegin, rowEnd);
        compositeLayerOnto(L, width, height, group.data.get(), step, true, nullptr, groupClip.data.get(),
                           rowBegin, rowEnd, origin);
        for (int32_t k = a + 1; k < runEnd; ++k) {
            const Layer& K = *stack.layers[size_t(k)];
            if (!K.visible)
                continue;
            // Adjustments inside the run adjust the group's colour, limited to the base, as
            // the point sampler does.
            if (K.isAdjustmentLayer())
                applyAdjustment(K, width, height, group.data.get(), step, rowBegin, rowEnd,
                                groupClip.data.get(), compiledAt(k), origin);
            else
                compositeLayerOnto(K, width, height, group.data.get(), step, false, groupClip.data.get(),
                                   nullptr, rowBegin, rowEnd, origin);
        }
        compositeBufferOnto(group.data.get(), L, width, height, dst, step, false, rowBegin, rowEnd, origin);
        a = runEnd - 1;
        haveClipBase = false;
    }
}

void runBands(const LayerStack& stack, int32_t layerCount, int32_t width, int32_t height, uint8_t* dst,
              int32_t step, int32_t bands, int32_t rowsPerBand, int maxThreads) {
    if (bands <= 0 || rowsPerBand <= 0)
        return;
    const int hw = parallel::hardwareThreads();
    const int threads = std::min(bands, maxThreads > 0 ? std::min(maxThreads, hw) : hw);
    const BakedList baked = stack.bakeAdjustments();
    parallel::forEachIndex(bands, threads, 1, [&](int64_t i) {
        const int64_t begin = i * rowsPerBand;
        const int64_t end = std::min<int64_t>((i + 1) * int64_t(rowsPerBand), height);
        if (begin >= end)
            return;
        flattenRange(stack, 0, layerCount, width, height, dst, step, int32_t(begin), int32_t(end), &baked);
    });
}

namespace {

// Output bytes a band aims at: small enough that the band's rows stay in a core's cache
// while every layer of the stack goes over them.
constexpr int64_t kBandBytes = 256 * 1024;

// A result buffer, zeroed. Large ones are asked for in huge pages where the system offers
// them, all faulted in by one call: faulting in a fresh image page by page can cost more than
// flattening it.
std::vector<uint8_t> outputBuffer(size_t bytes) {
    std::vector<uint8_t> out;
    out.reserve(bytes);
    prefaultHugePages(out.data(), bytes);
    out.resize(bytes);
    return out;
}

int32_t allLayers(const LayerStack& stack, int32_t layerCount) {
    return layerCount < 0 ? stack.count() : std::min(layerCount, stack.count());
}

// width * height output rows at step over background: many bands of a few rows, each filled
// with the background and flattened by the worker that takes it, so the rows are written
// while they are in cache and the slower bands do not hold the others up.
void flattenBands(const LayerStack& stack, int32_t layers, int32_t width, int32_t height, int32_t step,
                  uint8_t* dst, Colour background, int64_t threads, Origin origin = {}) {
    if (width <= 0 || height <= 0)
        return;
    uint8_t px[4];
    writePixel(px, background);
    uint32_t fill;
    std::memcpy(&fill, px, 4);
    const int64_t rowBytes = int64_t(width) * 4;
    int64_t rows = std::clamp<int64_t>(kBandBytes / rowBytes, 1, height);
    if (threads > 1)
        rows =
            std::min<int64_t>(rows, std::max<int64_t>(1, height / (threads * 4))); // a few bands per thread
    const int64_t bands = (height + rows - 1) / rows;
    const BakedList baked = stack.bakeAdjustments();
    // The bands in an order that takes one band of each 2 MiB of output before a second: a
    // fresh result's pages fault in on the first write, a huge page zeroed whole by the worker
    // that meets it while the others that meet it wait, so workers starting side by side in one
    // page would zero it one at a time.
    const int64_t bandsPerPage = std::max<int64_t>(1, (int64_t(2) << 20) / (rows * rowBytes));
    const int64_t pages = (bands + bandsPerPage - 1) / bandsPerPage;
    std::vector<int32_t> order;
    order.reserve(size_t(bands));
    for (int64_t k = 0; k < bandsPerPage; ++k)
        for (int64_t page = 0; page < pages; ++page)
            if (page * bandsPerPage + k < bands)
                order.push_back(int32_t(page * bandsPerPage + k));
    parallel::forEachIndex(bands, int(std::min<int64_t>(threads, bands)), 1, [&](int64_t taken) {
        const int64_t i = threads > 1 ? order[size_t(taken)] : taken;
        const int64_t begin = i * rows;
        const int64_t end = std::min<int64_t>(begin + rows, height);
        uint32_t* p = reinterpret_cast<uint32_t*>(dst + begin * rowBytes);
        std::fill(p, p + (end - begin) * width, fill);
        flattenRange(stack, 0, layers, width, height, dst, step, int32_t(begin), int32_t(end), &baked,
                     origin);
    });
}

int64_t threadsFor(int maxThreads) {
    const int hw = parallel::hardwareThreads();
    return maxThreads > 0 ? std::min(maxThreads, hw) : hw;
}

} // namespace

std::vector<uint8_t> flattenDocument(const LayerStack& stack, int32_t canvasWidth, int32_t canvasHeight,
                                     int32_t layerCount, int32_t maxSide, int32_t* outW, int32_t* outH,
                                     Colour background, int maxThreads) {
    const int32_t longer = std::max(canvasWidth, canvasHeight);
    int32_t step = 1;
    if (maxSide > 0 && longer > maxSide)
        step = int32_t((int64_t(longer) + maxSide - 1) / maxSide);
    const int32_t width = canvasWidth > 0 ? int32_t((int64_t(canvasWidth) - 1 + step) / step) : 0;
    const int32_t height = canvasHeight > 0 ? int32_t((int64_t(canvasHeight) - 1 + step) / step) : 0;
    if (outW)
        *outW = width;
    if (outH)
        *outH = height;
    std::vector<uint8_t> out = outputBuffer(size_t(std::max(width, 0)) * size_t(std::max(height, 0)) * 4);
    flattenBands(stack, allLayers(stack, layerCount), width, height, step, out.data(), background,
                 threadsFor(maxThreads));
    return out;
}

namespace {

constexpr int64_t kPixelsPerAreaThread = 64 * 1024;

// The workers for a step-1 output of width * height: when an isolated group needs group
// buffers, capped so that one buffer per thread fits in a sixteenth of physical memory
// (1 to 4 GiB).
int64_t threadsForGroupBuffers(const LayerStack& stack, int32_t layers, int32_t width, int32_t height,
                               int maxThreads) {
    bool isolated = false;
    for (int32_t i = 0; i < layers && !isolated; ++i)
        isolated = stack.isIsolatedGroup(i);
    const int64_t groupBytes = isolated ? int64_t(width) * height * 4 : 0;
    const int64_t ramMB = startupFacts().ramMB;
    const int64_t budgetMB = ramMB <= 0 ? 1024 : std::clamp<int64_t>(ramMB / 16, 1024, 4096);
    int64_t threads = threadsFor(maxThreads);
    if (groupBytes > 0)
        threads = std::min<int64_t>(threads, std::max<int64_t>(1, budgetMB * 1048576 / groupBytes));
    return threads;
}

} // namespace

void flattenRegionInto(const LayerStack& stack, int32_t width, int32_t height, int32_t layerCount,
                       Colour background, uint8_t* dst, int maxThreads) {
    if (width <= 0 || height <= 0)
        return;
    const int32_t layers = allLayers(stack, layerCount);
    flattenBands(stack, layers, width, height, 1, dst, background,
                 threadsForGroupBuffers(stack, layers, width, height, maxThreads));
}

void flattenAreaInto(const LayerStack& stack, Rect area, int32_t layerCount, Colour background, uint8_t* dst,
                     int maxThreads) {
    if (area.isEmpty())
        return;
    // The part of the area on the canvas, in 64 bits: an area may reach far past it.
    const int64_t left = std::max<int64_t>(area.x, 0);
    const int64_t top = std::max<int64_t>(area.y, 0);
    const int64_t right = std::min<int64_t>(int64_t(area.x) + area.width, stack.width);
    const int64_t bottom = std::min<int64_t>(int64_t(area.y) + area.height, stack.height);
    const size_t rowBytes = size_t(area.width) * 4;
    const bool inside = left == area.x && top == area.y && right == int64_t(area.x) + area.width &&
                        bottom == int64_t(area.y) + area.height;
    if (!inside)
        std::memset(dst, 0, rowBytes * size_t(area.height));
    if (left >= right || top >= bottom)
        return;
    const int32_t w = int32_t(right - left);
    const int32_t h = int32_t(bottom - top);
    const int32_t layers = allLayers(stack, layerCount);
    // Left to choose, a small area takes one thread per 64 Ki pixels: it is done before more
    // workers would have started.
    int64_t threads = threadsForGroupBuffers(stack, layers, w, h, maxThreads);
    if (maxThreads <= 0)
        threads = std::clamp<int64_t>(int64_t(w) * h / kPixelsPerAreaThread, 1, threads);
    const Origin origin{int32_t(left), int32_t(top)};
    if (inside) {
        flattenBands(stack, layers, w, h, 1, dst, background, threads, origin);
        return;
    }
    // Rows of the canvas part are narrower than the area's: flatten them apart, then place them.
    std::vector<uint8_t> part(size_t(w) * size_t(h) * 4);
    flattenBands(stack, layers, w, h, 1, part.data(), background, threads, origin);
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(dst + size_t(top - area.y + y) * rowBytes + size_t(left - area.x) * 4,
                    part.data() + size_t(y) * size_t(w) * 4, size_t(w) * 4);
}

std::vector<uint8_t> flattenArea(const LayerStack& stack, Rect area, int32_t layerCount, Colour background,
                                 int maxThreads) {
    if (area.isEmpty())
        return {};
    std::vector<uint8_t> out(size_t(area.width) * size_t(area.height) * 4);
    flattenAreaInto(stack, area, layerCount, background, out.data(), maxThreads);
    return out;
}

PixelBytes flattenRegion(const LayerStack& stack, int32_t width, int32_t height, int32_t layerCount,
                         Colour background, int maxThreads) {
    // Left as the allocator hands it over (fresh pages for a large result): zeroing or
    // prefaulting it here would walk the whole buffer on this thread before any worker starts.
    const size_t bytes = size_t(std::max(width, 0)) * size_t(std::max(height, 0)) * 4;
    PixelBytes out(bytes);
    adviseHugePages(out.data(), bytes);
    flattenRegionInto(stack, width, height, layerCount, background, out.data(), maxThreads);
    return out;
}

PixelBytes flattenWithCanvasColour(const Document& document) {
    const LayerStack* stack = document.layers.get();
    if (!stack || stack->count() == 0 || stack->width < 1 || stack->height < 1)
        return {};
    return flattenRegion(*stack, stack->width, stack->height, -1, document.backgroundColour);
}

} // namespace vesk::groupflat
