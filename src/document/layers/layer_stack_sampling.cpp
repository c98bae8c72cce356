// The point sampler of the layer stack, and the brush pickup gather.

#include <algorithm>
#include <cstring>

#include "core/compositing.h"
#include "core/parallel_for.h"
#include "core/shader_constants.h"
#include "document/layers/layer_stack.h"

namespace vesk {

namespace {

constexpr float kLayerBand = 0.04f; // the One Coat band of layers
// Opacities from here up count as full, which absorbs small float errors; 254 / 255, about 0.996,
// is still partial.
constexpr float kFullOpacity = 0.999f;

// The list is indexed by position in the stack. No list, an index outside it or an empty slot
// gives null, and the callers then skip that adjustment layer.
const BakedAdjustment* bakedEntry(const BakedAdjustmentList* baked, int32_t index) {
    if (!baked || index < 0 || size_t(index) >= baked->size())
        return nullptr;
    return (*baked)[size_t(index)].get();
}

} // namespace

// Tells whether a group must be composited on its own before it meets what lies below. A
// pass-through folder avoids this only if nothing acts on the group as a whole: at opacity 0.5 it
// is isolated, and a mask counts only while enabled.
bool LayerStack::isIsolatedGroup(int32_t index) const {
    if (!contains(index))
        return false;
    const Layer& l = *layers[size_t(index)];
    return l.isGroupFolder() &&
           (!l.passThrough || l.blendMode != BlendMode::Normal || l.opacity < kFullOpacity ||
            (l.mask && l.maskEnabled) || l.clipped || !l.blendIf.isDefault());
}

// Composites layers from up to, but not including, to at one point, bottom to top. It calls itself
// for isolated groups. What acc held before is overwritten by the background.
void LayerStack::compositeColourAt(Colour& acc, int32_t from, int32_t to, int32_t x, int32_t y,
                                   Colour background, const BakedAdjustmentList* baked) const {
    acc = background;
    float clipBase = 0.0f;
    float clipOpacity = 1.0f; // the base's: a clipped group shows at its strength
    bool haveClipBase = false;
    const int32_t n = count();
    for (int32_t a = std::max(from, 0); a < to && a < n; ++a) {
        const Layer& L = *layers[size_t(a)];

        // Walking upwards, a group's end marker comes first, then its contents, then its folder at
        // j. What happens to the whole group is therefore decided here.
        if (L.isGroupEnd()) {
            const int32_t j = groupFolderOfEndMarker(a);
            if (j < 0 || j >= to)
                continue; // composited as if ungrouped; the clip state is kept
            // A clipped group is clipped to the base below it, as the flattener clips it.
            const float groupClip =
                haveClipBase && layers[size_t(j)]->clipped ? clipBase * clipOpacity : 1.0f;
            haveClipBase = false;
            const Layer& folder = *layers[size_t(j)];
            // Jumping to the folder lets the loop's step land on the layer above it, so nothing
            // inside a hidden group is visited.
            if (!folder.visible) {
                a = j;
                continue;
            }
            if (isIsolatedGroup(j)) {
                Colour tmp;
                // The contents, without marker and folder, are built over a transparent start. The
                // folder's mask, opacity and clip then weigh the result once: 1 × 0.5 × 0.5 gives
                // 0.25.
                compositeColourAt(tmp, a + 1, j, x, y, Colour{}, baked);
                if (tmp.a > 0.0f) {
                    float op = folder.maskCoverageAt(x, y) * folder.opacity * groupClip;
                    if (!folder.blendIf.isDefault())
                        op *= blendIfWeight(folder.blendIf, tmp, acc);
                    if (op > 0.0f)
                        acc = compositePixel(folder.blendMode, tmp, acc, op, folder.hueBlend, kLayerBand);
                }
                a = j;
            }
            continue; // a visible pass-through group: its contents follow directly
        }
        // A folder holds no pixels to draw. Clearing the base keeps a clipped layer above the
        // group from being clipped to a layer inside it.
        if (L.isGroupFolder()) {
            haveClipBase = false;
            continue;
        }
        if (!L.visible) {
            if (!L.clipped)
                haveClipBase = false;
            continue;
        }
        if (L.isAdjustmentLayer()) {
            const BakedAdjustment* entry = bakedEntry(baked, a);
            // An adjustment needs its baked entry and some colour below; over an empty point there
            // is nothing to change.
            if (!entry || acc.a <= 0.0f)
                continue;
            const Colour adj = applyBakedAdjustment(*entry, acc, true, x, y);
            const Colour src{adj.r, adj.g, adj.b, L.maskCoverageAt(x, y) * acc.a};
            float op = L.opacity;
            if (L.clipped && a > 0 && haveClipBase)
                op *= clipBase;
            if (!L.blendIf.isDefault())
                op *= blendIfWeight(L.blendIf, src, acc);
            if (op > 0.0f)
                acc = compositePixel(L.blendMode, src, acc, op, L.hueBlend, kLayerBand);
            continue;
        }

        // The bottom layer counts as a base even when marked clipped, since nothing lies under it
        // to clip to.
        const bool base = !L.clipped || a == 0;
        const bool plainBase =
            L.blendMode == BlendMode::Normal && L.opacity >= kFullOpacity && L.blendIf.isDefault();
        // A plain base needs no group: its clipped layers can be composited straight onto acc,
        // each weighed by the base's alpha. Otherwise the base's mode, opacity and blend-if must
        // wait until the clipped layers are in.
        if (base && !plainBase) {
            // The run of clipped ordinary layers directly above.
            int32_t runEnd = a + 1;
            bool anyVisible = false;
            while (runEnd < to && runEnd < n && layers[size_t(runEnd)]->isOrdinary() &&
                   layers[size_t(runEnd)]->clipped) {
                anyVisible = anyVisible || layers[size_t(runEnd)]->visible;
                ++runEnd;
            }
            // With no visible clipped layer there is nothing to group, and the base goes on to the
            // ordinary path below.
            if (anyVisible) {
                // An isolated clipping group: the base's mode, opacity and blend-if apply to
                // the base and its clipped layers as one unit.
                const Colour basePx = L.pixels->pixelAt(x, y);
                const float baseA = basePx.a * L.maskCoverageAt(x, y);
                Colour group;
                // The base enters at full strength in Normal mode. Using its own opacity or mode
                // here as well would apply them twice, as they come in when the group meets acc.
                if (baseA > 0.0f)
                    group = compositePixel(BlendMode::Normal, Colour{basePx.r, basePx.g, basePx.b, baseA},
                                           Colour{}, 1.0f, 0.0f, kLayerBand);
                for (int32_t k = a + 1; k < runEnd; ++k) {
                    const Layer& K = *layers[size_t(k)];
                    if (!K.visible)
                        continue;
                    // Inside the run an adjustment acts on the group's colour so far, not on acc,
                    // so the layers beneath the base keep their colours.
                    if (K.isAdjustmentLayer()) {
                        const BakedAdjustment* entry = bakedEntry(baked, k);
                        if (!entry || group.a <= 0.0f)
                            continue;
                        const Colour adj = applyBakedAdjustment(*entry, group, true, x, y);
                        const Colour src{adj.r, adj.g, adj.b, K.maskCoverageAt(x, y) * group.a * baseA};
                        float op = K.opacity;
                        if (!K.blendIf.isDefault())
                            op *= blendIfWeight(K.blendIf, src, group);
                        if (op > 0.0f)
                            group = compositePixel(K.blendMode, src, group, op, K.hueBlend, kLayerBand);
                        continue;
                    }
                    const Colour px = K.pixels->pixelAt(x, y);
                    if (px.a <= 0.0f)
                        continue;
                    float op = K.maskCoverageAt(x, y) * K.opacity * baseA;
                    if (op <= 0.0f)
                        continue;
                    if (!K.blendIf.isDefault()) {
                        const float w = blendIfWeight(K.blendIf, px, group);
                        if (w <= 0.0f)
                            continue;
                        op *= w;
                    }
                    group = compositePixel(K.blendMode, px, group, op, K.hueBlend, kLayerBand);
                }
                if (group.a > 0.0f) {
                    // This opacity now covers base and clipped layers together: at 0.5 the
                    // finished group shows at half strength.
                    float op = L.opacity;
                    if (!L.blendIf.isDefault())
                        op *= blendIfWeight(L.blendIf, group, acc);
                    if (op > 0.0f)
                        acc = compositePixel(L.blendMode, group, acc, op, L.hueBlend, kLayerBand);
                }
                // The loop's own step then lands on runEnd, the first layer outside the run.
                a = runEnd - 1;
                haveClipBase = false;
                continue;
            }
        }

        const Colour px = L.pixels->pixelAt(x, y);
        const float cov = L.maskCoverageAt(x, y);
        const bool clippedUse = L.clipped && a > 0;
        // The base is recorded before the empty-pixel test, so a transparent base gives weight 0
        // to the layers clipped to it. Its opacity is kept apart because clipped groups multiply
        // it in, while clipped layers on this path take the alpha alone.
        if (!clippedUse) {
            clipBase = px.a * cov;
            clipOpacity = L.opacity;
            haveClipBase = true;
        }
        if (px.a <= 0.0f)
            continue;
        float op = cov * L.opacity;
        if (clippedUse && haveClipBase)
            op *= clipBase;
        if (op <= 0.0f)
            continue;
        if (!L.blendIf.isDefault()) {
            const float w = blendIfWeight(L.blendIf, px, acc);
            if (w <= 0.0f)
                continue;
            op *= w;
        }
        acc = compositePixel(L.blendMode, px, acc, op, L.hueBlend, kLayerBand);
    }
}

// Points outside the canvas give an empty colour, even with a background. Adjustment layers take
// part only through baked, whose entries must match the present layer positions.
Colour LayerStack::sampleMergedAt(int32_t x, int32_t y, bool useBackground, Colour background,
                                  const BakedAdjustmentList* baked) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return Colour{};
    // The background's alpha is replaced by 1, so the stack is sampled over an opaque colour.
    const Colour under = useBackground ? Colour{background.r, background.g, background.b, 1.0f} : Colour{};
    Colour acc;
    compositeColourAt(acc, 0, count(), x, y, under, baked);
    return acc;
}

namespace {

struct GatherEntry {
    std::shared_ptr<Tile> tile; // kept alive until the job ends
    const uint8_t* bytes = nullptr;
    float opacity = 1.0f;
};

// One tile's share of the request. x1 and y1 lie one past the last pixel, and the origin is the
// tile's corner on the canvas.
struct GatherJob {
    int32_t x0, y0, x1, y1; // canvas pixels, inside one tile
    int32_t originX, originY;
    std::vector<GatherEntry> entries;
};

} // namespace

// Fills a w by h block of dst, with rowLength pixels from one row to the next. Layers are blended
// in Normal mode by opacity alone; masks, clipping and blend modes are not consulted. The last row
// needs only w pixels: h 3, rowLength 100 and w 40 need 240.
void LayerStack::gatherVisibleForSampling(int32_t x, int32_t y, int32_t w, int32_t h,
                                          std::vector<uint32_t>& dst, int32_t rowLength) const {
    if (w <= 0 || h <= 0 || rowLength < w)
        return;
    struct Chosen {
        const TiledCanvas* canvas;
        float opacity;
    };
    std::vector<Chosen> chosen;
    for (const LayerPtr& layer : layers) {
        if (layer->visible && layer->opacity > 0.001f)
            chosen.push_back(Chosen{layer->pixels.get(), layer->opacity});
    }
    if (chosen.empty())
        return;
    // Never write outside what dst holds.
    if (dst.size() < size_t(h - 1) * size_t(rowLength) + size_t(w))
        return;

    // The first chosen layer sets the tile grid. A canvas with another tile size does not fit it
    // and is passed over below.
    const int32_t size = chosen.front().canvas->tileSize();
    const int32_t tx0 = tileIndexOf(x, size);
    // The last tile comes from the last pixel inside the block, not the one after it: with size
    // 256, x 250 and w 6 end at pixel 255, still in tile 0.
    const int32_t tx1 = tileIndexOf(x + w - 1, size);
    const int32_t ty0 = tileIndexOf(y, size);
    const int32_t ty1 = tileIndexOf(y + h - 1, size);
    std::vector<GatherJob> jobs;
    for (int32_t ty = ty0; ty <= ty1; ++ty) {
        for (int32_t tx = tx0; tx <= tx1; ++tx) {
            const int32_t ox = tx * size;
            const int32_t oy = ty * size;
            GatherJob job;
            // The rectangle is the overlap of tile, request and canvas; a tile with no overlap
            // makes no job.
            job.x0 = std::max({ox, x, 0});
            job.y0 = std::max({oy, y, 0});
            job.x1 = std::min({ox + size, x + w, width});
            job.y1 = std::min({oy + size, y + h, height});
            job.originX = ox;
            job.originY = oy;
            if (job.x0 >= job.x1 || job.y0 >= job.y1)
                continue;
            for (const Chosen& c : chosen) {
                if (c.canvas->tileSize() != size)
                    continue;
                std::shared_ptr<Tile> tile = c.canvas->findTile(tx, ty);
                if (!tile || !tile->isRgba8())
                    continue;
                // The bytes are fetched before the tile is moved into the entry, as the move
                // leaves the local pointer empty. The entry's share then keeps them alive for the
                // workers.
                const uint8_t* bytes = tile->pixelsForRead();
                job.entries.push_back(GatherEntry{std::move(tile), bytes, c.opacity});
            }
            if (!job.entries.empty())
                jobs.push_back(std::move(job));
        }
    }
    if (jobs.empty())
        return;

    // One thread for every four tiles, rounded up, so small requests do not spread over many
    // workers: 4 jobs get one thread, 5 get two.
    const int threads = std::min(parallel::hardwareThreads(), int((jobs.size() + 3) / 4));
    // The jobs cover separate tiles, and rowLength is at least w, so no two workers write the same
    // pixel of dst.
    parallel::forEachIndex(int64_t(jobs.size()), threads, 1, [&](int64_t index) {
        const GatherJob& job = jobs[size_t(index)];
        const int32_t rowPixels = job.x1 - job.x0;
        for (int32_t cy = job.y0; cy < job.y1; ++cy) {
            // The target counts from the request's corner and the source from the tile's. With x
            // 250 and the tile at 256, the first pixel goes to column 6 of dst and comes from
            // column 0 of the tile.
            uint32_t* out = dst.data() + size_t(cy - y) * size_t(rowLength) + size_t(job.x0 - x);
            const size_t offset = (size_t(cy - job.originY) * size + size_t(job.x0 - job.originX)) * 4;
            // A single tile at full strength needs no blending, so its row is copied as it is.
            if (job.entries.size() == 1 && job.entries.front().opacity >= kFullOpacity) {
                std::memcpy(out, job.entries.front().bytes + offset, size_t(rowPixels) * 4);
                continue;
            }
            for (int32_t i = 0; i < rowPixels; ++i) {
                Colour c;
                // The entries keep the order of the stack, so the lowest layer is blended first.
                for (const GatherEntry& e : job.entries) {
                    uint32_t p;
                    std::memcpy(&p, e.bytes + offset + size_t(i) * 4, 4);
                    c = compositePixel(BlendMode::Normal, Colour::fromRgba8(p), c, e.opacity, 0.0f,
                                       kLayerBand);
                }
                // On this path a point where no layer has colour leaves the value dst already
                // held.
                if (c.a > 0.0f)
                    out[i] = c.toRgba8();
            }
        }
    });
}

} // namespace vesk
