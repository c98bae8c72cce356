// The three merges of the layer stack: down, visible to a new layer, and selected.

#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_set>

#include "core/compositing.h"
#include "core/parallel_for.h"
#include "document/layers/flatten_row_kernels.h"
#include "document/layers/layer_stack.h"

namespace vesk {

namespace {

// Every compositePixel call in this file passes this band, and the point sampler defines the same
// value, so merged pixels and sampled ones are composited alike.
constexpr float kLayerBand = 0.04f;

// The second argument is a pixel index, not a byte offset: pixel 3 starts at byte 12. The copy
// through memcpy keeps the read valid whatever the alignment of the bytes.
inline uint32_t load(const uint8_t* bytes, size_t pixel) {
    uint32_t v;
    std::memcpy(&v, bytes + pixel * 4, 4);
    return v;
}

inline void store(uint8_t* bytes, size_t pixel, uint32_t v) {
    std::memcpy(bytes + pixel * 4, &v, 4);
}

// The coverage a mask tile gives a pixel: 1 without a tile, the luma of an 8-bit one, 0 in a
// half-float tile.
struct MaskTileRef {
    const uint8_t* bytes = nullptr;
    bool present = false;

    float coverage(size_t pixel) const {
        if (!present)
            return 1.0f;
        return bytes ? maskCoverageOfPixel(load(bytes, pixel)) : 0.0f;
    }
};

// No mask, a disabled one, one with another tile size or one without this tile leaves present
// false, so coverage is 1. The result holds a bare pointer and no share of the tile, so it is good
// only while the layer's mask keeps that tile.
MaskTileRef maskTileAt(const Layer& layer, TileKey key, int32_t tileSize) {
    MaskTileRef ref;
    if (!layer.mask || !layer.maskEnabled || layer.mask->tileSize() != tileSize)
        return ref;
    std::shared_ptr<Tile> tile = layer.mask->findTile(key.tx, key.ty);
    if (!tile)
        return ref;
    ref.present = true;
    if (tile->isRgba8())
        ref.bytes = tile->pixelsForRead();
    return ref;
}

// The work for one tile. Raw pointers are gathered on the calling thread before the parallel pass,
// so the workers look up no tiles and touch only bytes.
struct MergeJob {
    std::shared_ptr<Tile> lowerTile; // null: the result goes into scratch
    uint8_t* lower = nullptr;        // lower tile bytes (write gate passed) or scratch
    std::vector<uint8_t> scratch;
    const uint8_t* upper = nullptr;
    MaskTileRef mask;
    const uint8_t* clip = nullptr; // clip base's tile; null: alpha 0 there
    TileKey key;
    bool changed = false;
};

} // namespace

// Composites the layer at index into the one below it, in place, then removes the upper one. Index
// 0 has nothing below it, and both layers must be ordinary; each refusal comes before anything is
// changed.
bool LayerStack::mergeDown(int32_t index) {
    if (index <= 0 || index >= count())
        return false;
    const LayerPtr upperPtr = layers[size_t(index)];
    const LayerPtr lowerPtr = layers[size_t(index - 1)];
    const Layer& upper = *upperPtr;
    Layer& lower = *lowerPtr;
    if (!upper.isOrdinary() || !lower.isOrdinary())
        return false;

    const float opacity = upper.opacity;
    const BlendMode mode = upper.blendMode;
    const float hueBlend = upper.hueBlend;
    const bool blendIfOn = !upper.blendIf.isDefault();
    const TiledCanvas* clipCanvas = nullptr;
    // The clip base is the nearest layer below that is not clipped itself: with layers 3 and 2
    // clipped and 1 not, merging 3 clips to layer 1. If there is none, clipCanvas stays null and
    // no clip weight is applied.
    if (upper.clipped) {
        for (int32_t i = index - 1; i >= 0; --i) {
            if (!layers[size_t(i)]->clipped) {
                clipCanvas = layers[size_t(i)]->pixels.get();
                break;
            }
        }
    }

    TiledCanvas& target = *lower.pixels;
    const int32_t size = target.tileSize();
    const int32_t cw = target.width();
    const int32_t ch = target.height();
    std::vector<MergeJob> jobs;

    // An adjustment works on the colours already in the lower layer, so this branch walks the
    // target's own 8-bit tiles and never creates one. Where the lower layer has no tile there is
    // nothing to adjust.
    if (upper.isAdjustmentLayer()) {
        const BakedAdjustment baked = compileAdjustment(upper.adjustment);
        for (const auto& [key, tile] : target.tiles()) {
            if (!tile->isRgba8())
                continue;
            MergeJob job;
            job.lowerTile = tile;
            job.lower = tile->pixelsForWrite();
            job.mask = maskTileAt(upper, key, size);
            job.key = key;
            jobs.push_back(std::move(job));
        }
        // One job is one tile, so no two workers write the same bytes or the same changed flag.
        parallel::forEachIndex(int64_t(jobs.size()), 0, 1, [&](int64_t j) {
            MergeJob& job = jobs[size_t(j)];
            const int32_t ox = job.key.tx * size;
            const int32_t oy = job.key.ty * size;
            for (int32_t py = 0; py < size; ++py) {
                const int32_t y = oy + py;
                // Edge tiles reach past the canvas. With 256-pixel tiles on a canvas 300 wide,
                // tile 1 starts at x 256 and only its columns 0 to 43 are inside.
                if (y < 0 || y >= ch)
                    continue;
                for (int32_t px = 0; px < size; ++px) {
                    const int32_t x = ox + px;
                    if (x < 0 || x >= cw)
                        continue;
                    const size_t p = size_t(py) * size + px;
                    const Colour dst = Colour::fromRgba8(load(job.lower, p));
                    if (dst.a <= 0.0f)
                        continue;
                    const Colour adj = applyBakedAdjustment(baked, dst, true, x, y);
                    // The adjusted colour takes the alpha of the pixel it came from, scaled by the
                    // mask: mask 0.5 over alpha 0.8 gives 0.4. Opacity is kept out of it and goes
                    // in through w.
                    const Colour src{adj.r, adj.g, adj.b, job.mask.coverage(p) * dst.a};
                    float w = opacity;
                    if (blendIfOn)
                        w *= blendIfWeight(upper.blendIf, src, dst);
                    if (w <= 0.0f)
                        continue;
                    store(job.lower, p, compositePixel(mode, src, dst, w, hueBlend, kLayerBand).toRgba8());
                    job.changed = true;
                }
            }
        });
        // Writes are recorded after the workers are done, on the calling thread, and only for
        // tiles where a pixel was really stored.
        for (MergeJob& job : jobs) {
            if (job.changed)
                job.lowerTile->recordWrite();
        }
    } else {
        const int64_t tileBytes = Tile::byteSizeFor(size, uint8_t(TileFormat::Rgba8));
        // Only tiles the upper layer has can change the result, so the lower layer's other tiles
        // are left alone.
        for (const auto& [key, tile] : upper.pixels->tiles()) {
            if (!tile->isRgba8() || upper.pixels->tileSize() != size)
                continue;
            MergeJob job;
            job.key = key;
            job.upper = tile->pixelsForRead();
            job.mask = maskTileAt(upper, key, size);
            // A base without an 8-bit tile here leaves job.clip null, which the pixel loop reads
            // as alpha 0: the upper layer does not show there. If the base is the lower layer
            // itself, clip and lower belong to the same tile, so a pixel's clip alpha has to be
            // read before that pixel is stored.
            if (clipCanvas && clipCanvas->tileSize() == size) {
                std::shared_ptr<Tile> clipTile = clipCanvas->findTile(key.tx, key.ty);
                if (clipTile && clipTile->isRgba8())
                    job.clip = clipTile->pixelsForRead();
            }
            std::shared_ptr<Tile> lowerTile = target.findTile(key.tx, key.ty);
            if (lowerTile && lowerTile->isRgba8()) {
                job.lowerTile = lowerTile;
                job.lower = lowerTile->pixelsForWrite();
            } else {
                // Without a usable lower tile the result is built over transparent zeros in
                // scratch. The lower canvas gets a tile only after the pass, and only if something
                // was drawn, so empty tiles are not added. A null job.lower is what sends the
                // workers to scratch.
                job.scratch.assign(size_t(tileBytes), 0);
            }
            jobs.push_back(std::move(job));
        }
        // Tiles with no mask tile or clip to weigh their pixels take whole rows through the
        // flattener's row kernels, which give the same bytes as the pixel loop below.
        const bool rowsAllowed =
            !clipCanvas && !blendIfOn && opacity > 0.0f && groupflat::rowKernelCovers(mode, hueBlend);
        // Each tile in a few parts of rows: a layer of a few dozen tiles then spreads evenly
        // over the workers, which finish together.
        constexpr int32_t kParts = 4;
        // One byte for each part, because the four parts of a job may run at once and must not
        // share a flag. The bytes are folded into job.changed after the pass.
        std::vector<uint8_t> partChanged(jobs.size() * kParts, 0);
        // The index counts parts, not jobs: 9 is job 2, part 1.
        parallel::forEachIndex(int64_t(jobs.size()) * kParts, 0, 1, [&](int64_t index) {
            MergeJob& job = jobs[size_t(index / kParts)];
            const auto part = int32_t(index % kParts);
            uint8_t& changed = partChanged[size_t(index)];
            uint8_t* out = job.lower ? job.lower : job.scratch.data();
            const int32_t ox = job.key.tx * size;
            const int32_t oy = job.key.ty * size;
            // Each part ends where the next begins, so the rows are covered once even when the
            // size does not divide by four: 250 rows split at 62, 125 and 187. The 64-bit product
            // cannot overflow.
            const int32_t partBegin = int32_t(int64_t(size) * part / kParts);
            const int32_t partEnd = int32_t(int64_t(size) * (part + 1) / kParts);
            if (rowsAllowed && !job.mask.present) {
                // The same canvas clipping as in the pixel loop, done once for the block. With
                // size 256, ox 256 and cw 300, x1 is 44; a tile wholly left of the canvas gets x0
                // equal to size and returns.
                const int32_t x0 = std::max(0, -ox);
                const int32_t x1 = std::min(size, cw - ox);
                const int32_t y0 = std::max(partBegin, -oy);
                const int32_t y1 = std::min(partEnd, ch - oy);
                if (x0 >= x1 || y0 >= y1)
                    return;
                // The part's rows as one block; a part whose upper pixels are all empty there is
                // left as it is.
                const int64_t rowBytes = int64_t(size) * 4;
                const uint8_t* first = job.upper + (int64_t(y0) * size + x0) * 4;
                // Looks only for the first pixel with alpha and stops there, since one is enough
                // for the whole block to be blended. In a part with no such pixel the scan is the
                // only cost.
                for (int32_t py = y0; py < y1 && !changed; ++py) {
                    const uint8_t* s = first + int64_t(py - y0) * rowBytes;
                    for (int32_t k = 0; k < x1 - x0; ++k) {
                        if (s[size_t(k) * 4 + 3] != 0) {
                            changed = 1;
                            break;
                        }
                    }
                }
                if (changed)
                    groupflat::blendRows(mode, out + (int64_t(y0) * size + x0) * 4, rowBytes, first, rowBytes,
                                         y1 - y0, x1 - x0, opacity);
                return;
            }
            for (int32_t py = partBegin; py < partEnd; ++py) {
                const int32_t y = oy + py;
                if (y < 0 || y >= ch)
                    continue;
                for (int32_t px = 0; px < size; ++px) {
                    const int32_t x = ox + px;
                    if (x < 0 || x >= cw)
                        continue;
                    const size_t p = size_t(py) * size + px;
                    const Colour src = Colour::fromRgba8(load(job.upper, p));
                    if (src.a <= 0.0f)
                        continue;
                    const Colour dst = Colour::fromRgba8(load(out, p));
                    float w = opacity;
                    // The weights multiply up: opacity 0.5, clip alpha 51 (51 / 255 = 0.2) and
                    // full mask coverage give 0.1. A pixel whose weight falls to 0 is skipped, so
                    // it does not mark the part as changed.
                    if (clipCanvas)
                        w *= job.clip ? float(job.clip[p * 4 + 3]) / 255.0f : 0.0f;
                    if (w <= 0.0f)
                        continue;
                    w *= job.mask.coverage(p);
                    if (w <= 0.0f)
                        continue;
                    // Blend-if comes last because it weighs both colours, and dst must be the
                    // lower pixel as it was before this store.
                    if (blendIfOn) {
                        w *= blendIfWeight(upper.blendIf, src, dst);
                        if (w <= 0.0f)
                            continue;
                    }
                    store(out, p, compositePixel(mode, src, dst, w, hueBlend, kLayerBand).toRgba8());
                    changed = 1;
                }
            }
        });
        for (size_t j = 0; j < jobs.size(); ++j)
            for (int32_t part = 0; part < kParts; ++part)
                jobs[j].changed = jobs[j].changed || partChanged[j * kParts + size_t(part)] != 0;
        for (MergeJob& job : jobs) {
            if (!job.changed)
                continue;
            // An existing lower tile was written in place, so only the record is due. A scratch
            // result still has to be copied into a tile.
            if (job.lowerTile) {
                job.lowerTile->recordWrite();
                continue;
            }
            std::shared_ptr<Tile> created = target.tileAt(job.key.tx, job.key.ty);
            // The copy runs only if the tile is exactly as large as scratch, so a tile of another
            // format is not overrun.
            if (created->byteSize() == int64_t(job.scratch.size())) {
                std::memcpy(created->pixelsForWrite(), job.scratch.data(), job.scratch.size());
                created->recordWrite();
            }
        }
    }

    target.touchAllTiles();
    lower.clearFill();

    // Both tests use the index as it was before the erase. Merging layer 3, an active layer 3
    // becomes 2, the merged one; 5 becomes 4, the same layer in its new place; 1 stays.
    const bool wasActive = activeIndex == index;
    const bool activeAbove = activeIndex > index;
    layers.erase(layers.begin() + index);
    if (wasActive)
        activeIndex = index - 1;
    else if (activeAbove)
        --activeIndex;
    activeIndex = std::min(activeIndex, count() - 1);
    clampActive();
    return true;
}

namespace {

// Orders keys by row, then column. In a std::set this also drops repeats, so a tile that several
// layers have is composited once.
struct KeyLess {
    bool operator()(TileKey a, TileKey b) const { return a.ty != b.ty ? a.ty < b.ty : a.tx < b.tx; }
};

// Writes one tile's worth of composited pixels into canvas where any has alpha.
template <typename PixelFn>
void writeTileFromPixels(TiledCanvas& canvas, TileKey key, int32_t cw, int32_t ch, PixelFn&& colourAt) {
    // Pixels collect in a zeroed buffer first, and the canvas is asked for a tile only if one has
    // alpha. A key whose pixels all come out transparent thus leaves the canvas as it was.
    const int32_t size = canvas.tileSize();
    std::vector<uint32_t> buffer(size_t(size) * size, 0);
    bool any = false;
    const int32_t ox = key.tx * size;
    const int32_t oy = key.ty * size;
    for (int32_t py = 0; py < size; ++py) {
        const int32_t y = oy + py;
        if (y < 0 || y >= ch)
            continue;
        for (int32_t px = 0; px < size; ++px) {
            const int32_t x = ox + px;
            if (x < 0 || x >= cw)
                continue;
            const Colour c = colourAt(x, y);
            if (c.a > 0.0f) {
                buffer[size_t(py) * size + px] = c.toRgba8();
                any = true;
            }
        }
    }
    if (!any)
        return;
    std::shared_ptr<Tile> tile = canvas.tileAt(key.tx, key.ty);
    // The buffer holds four bytes a pixel, so it fits only an 8-bit RGBA tile.
    if (!tile->isRgba8())
        return;
    std::memcpy(tile->pixelsForWrite(), buffer.data(), buffer.size() * 4);
    tile->recordWrite();
}

} // namespace

// Composites the stack into a new top layer and makes it active; the source layers stay. The new
// layer is pushed only after its pixels are done, so it is not part of its own composite.
LayerPtr LayerStack::mergeVisibleToNewLayer() {
    LayerPtr merged = makeLayer("Merged");
    std::set<TileKey, KeyLess> keys;
    for (int32_t i = 0; i < count(); ++i) {
        if (!isShown(i))
            continue;
        for (const auto& entry : layers[size_t(i)]->pixels->tiles())
            keys.insert(entry.first);
    }
    const int32_t n = count();
    for (const TileKey& key : keys) {
        writeTileFromPixels(*merged->pixels, key, width, height, [&](int32_t x, int32_t y) {
            Colour c;
            // Starts from a transparent background, so the merged layer keeps the stack's own
            // alpha.
            compositeColourAt(c, 0, n, x, y, Colour{}, nullptr);
            return c;
        });
    }
    merged->pixels->touchAllTiles();
    adoptPaging(*merged);
    layers.push_back(merged);
    activeIndex = count() - 1;
    return merged;
}

// Replaces the chosen layers by one and returns its index, or -1 with the stack unchanged. With
// six layers, {4, 2, 2, 9} is cleaned to {2, 4}; fewer than two valid layers, or one that is not
// ordinary, refuses the merge.
int32_t LayerStack::mergeSelected(std::vector<int32_t> indices) {
    indices.erase(std::remove_if(indices.begin(), indices.end(), [&](int32_t i) { return !contains(i); }),
                  indices.end());
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    if (indices.size() < 2)
        return -1;
    for (int32_t i : indices) {
        if (!layers[size_t(i)]->isOrdinary())
            return -1;
    }
    std::vector<LayerPtr> chosen;
    for (int32_t i : indices)
        chosen.push_back(layers[size_t(i)]);
    // The merged layer takes the name of the topmost chosen layer but the place of the lowest.
    LayerPtr merged = makeLayer(chosen.back()->name);
    const int32_t result = indices.front();

    std::set<TileKey, KeyLess> keys;
    for (const LayerPtr& layer : chosen) {
        for (const auto& entry : layer->pixels->tiles())
            keys.insert(entry.first);
    }
    for (const TileKey& key : keys) {
        writeTileFromPixels(*merged->pixels, key, width, height, [&](int32_t x, int32_t y) {
            // Clip state starts afresh for each pixel, and only the chosen layers count, bottom to
            // top: a layer lying between them but not chosen adds nothing and is no clip base.
            Colour acc;
            bool haveBase = false;
            float baseA = 0.0f;
            for (const LayerPtr& layerPtr : chosen) {
                const Layer& L = *layerPtr;
                // A hidden base clears haveBase, so clipped layers above it are drawn without a
                // clip weight. A hidden clipped layer leaves the base as it is.
                if (!L.visible) {
                    if (!L.clipped)
                        haveBase = false;
                    continue;
                }
                if (L.isAdjustmentLayer())
                    continue;
                const Colour src = L.pixels->pixelAt(x, y);
                const float cov = L.maskCoverageAt(x, y);
                // Set before the test for an empty pixel: a transparent base must still record
                // alpha 0, or clipped layers above would use the alpha of an earlier base.
                if (!L.clipped) {
                    haveBase = true;
                    baseA = src.a * cov;
                }
                if (src.a <= 0.0f)
                    continue;
                float w = cov * L.opacity;
                if (L.clipped && haveBase)
                    w *= baseA;
                if (w <= 0.0f)
                    continue;
                if (!L.blendIf.isDefault()) {
                    const float g = blendIfWeight(L.blendIf, src, acc);
                    if (g <= 0.0f)
                        continue;
                    w *= g;
                }
                acc = compositePixel(L.blendMode, src, acc, w, L.hueBlend, kLayerBand);
            }
            return acc;
        });
    }
    merged->pixels->touchAllTiles();
    // Erasing from the highest index down keeps the lower ones valid. For {2, 4}, removing 4
    // leaves 2 in place, and since nothing below the lowest index was removed, result is still the
    // right slot.
    for (auto it = indices.rbegin(); it != indices.rend(); ++it)
        layers.erase(layers.begin() + *it);
    insertLayerPtr(result, merged);
    return result;
}

} // namespace vesk
