/*
 * Carries a closed lasso shape into the edit target in three steps that must run in order.
 * prepareCommit checks the document and fills the job, commitTask adds the mask and distance
 * fields using the job alone, and applyCommit blends the result into the tiles and records it. The
 * blending runs per tile in commitRowWorker, which reads a shared CommitContext and writes just
 * its own target tile and scratch twin. Before-images are copied ahead of that, since the history
 * entry and the last-stroke record are built from them.
 */
#include "tools/lasso_paint_commit.h"

#include "brush/texture_asset.h"
#include "core/blend_mode.h"
#include "core/parallel_for.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/history/history_entry.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/selection/selection.h"
#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"
#include "tools/lasso_paint_bounds.h"
#include "tools/lasso_paint_math.h"
#include "tools/lasso_paint_sample_cache.h"
#include "tools/lasso_paint_tool.h"

#include <algorithm>
#include <cmath>

namespace vesk::lassoPaint {

namespace {

using detail::clampUnitOrZero;
using detail::truncToInt;

// The weights are the Rec. 709 luma factors, so pure red becomes a grey of 0.2126. Alpha is forced
// to 1, whatever the colour had.
Colour maskGrey(Colour c) {
    const float g = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
    return Colour{g, g, g, 1.0f};
}

bool hasPixels(const std::shared_ptr<const TextureAsset>& t) {
    return t && t->hasPixels();
}

// Everything a tile worker reads; written before the workers start and left alone until
// they are joined.
struct CommitContext {
    const LassoPaintCommitJob* job = nullptr;
    const Document* doc = nullptr;
    const Selection* selection = nullptr;
    const LassoPaintSampleCache* cache = nullptr;
    // keys, targets and scratch run in parallel: one index names the same tile position in each,
    // which is how a worker finds its tile and twin.
    std::vector<TileKey> keys;
    std::vector<std::shared_ptr<Tile>> targets;
    std::vector<std::shared_ptr<Tile>> scratch; // empty, or one per target tile
    int32_t tileSize = 256;
    int32_t canvasWidth = 0;
    int32_t canvasHeight = 0;
    bool carve = false;
    bool coloursNeeded = false;
    bool pickupAllLayers = false;
    bool overWhite = false;
    bool bevelOn = false;
    Point2D light{1.0f, 0.0f};
    float bevelWidth = 0.0001f;
    // These point into the job's field vectors, one value per pixel of shapeBounds, so the job
    // must outlive the workers. A null distance skips the coverage step, and a null pressure
    // counts as a factor of 1.
    const float* bevelHeight = nullptr;
    const float* distance = nullptr;
    const float* pressure = nullptr;
    LassoTextures textures;
};

// The sources are tried in order: a cached sample, the merged layers if all layers are picked up,
// then the target's own pixel. The caller passes that pixel as read before this copy's paint goes
// on it.
Colour underColourAt(const CommitContext& c, int32_t x, int32_t y, uint32_t targetPixel) {
    const LassoPaintSampleCache* cache = c.cache;
    if (cache && cache->hasColours() && cache->contains(x, y)) {
        const size_t i = cache->indexOf(x, y);
        if (cache->isSampled(i))
            return Colour::fromRgba8(cache->colour(i));
    }
    if (c.pickupAllLayers)
        return c.doc->layers->sampleMergedAt(x, y, c.overWhite, Colour{1.0f, 1.0f, 1.0f, 1.0f}, nullptr);
    return Colour::fromRgba8(targetPixel);
}

// Alpha is left as it was, and k is not clamped here, so callers keep it between 0 and 1 where
// they need to.
void moveToward(Colour& c, const Colour& to, float k) {
    c.r += (to.r - c.r) * k;
    c.g += (to.g - c.g) * k;
    c.b += (to.b - c.b) * k;
}

// Shades and blends the shape (every repeat copy of it) into one target tile and its twin.
void commitRowWorker(const CommitContext& c, int64_t index) {
    const LassoPaintCommitJob& job = *c.job;
    const LassoPaintSettings& s = job.settings;
    Tile& tile = *c.targets[size_t(index)];
    // The pixel code below reads and writes packed RGBA8 values, so tiles of another format are
    // left untouched.
    if (!tile.isRgba8())
        return;
    Tile* twin = c.scratch.empty() ? nullptr : c.scratch[size_t(index)].get();
    const TileKey key = c.keys[size_t(index)];
    const int32_t t = c.tileSize;
    const int64_t tileX0 = int64_t(key.tx) * t, tileY0 = int64_t(key.ty) * t;
    const Rect& b = job.shapeBounds;
    const uint8_t* mask = job.mask.constBits();
    const qsizetype bpl = job.mask.bytesPerLine();
    for (const Point2D& offset : job.offsets) {
        const int32_t ox = truncToInt(offset.x), oy = truncToInt(offset.y);
        // The loop covers the overlap of the shifted shape, the canvas and this tile. A shape at x
        // = 90 with width 20, shifted by -100, spans -10 to 10 and is cut to 0 to 10 in the first
        // tile.
        const int64_t x0 = std::max({int64_t(b.x) + ox, int64_t(0), tileX0});
        const int64_t y0 = std::max({int64_t(b.y) + oy, int64_t(0), tileY0});
        const int64_t x1 = std::min({int64_t(b.right()) + ox, int64_t(c.canvasWidth), tileX0 + t});
        const int64_t y1 = std::min({int64_t(b.bottom()) + oy, int64_t(c.canvasHeight), tileY0 + t});
        for (int64_t y = y0; y < y1; ++y) {
            const int32_t sy = int32_t(y - oy);
            const int32_t fy = sy - b.y;
            for (int64_t x = x0; x < x1; ++x) {
                // Undoing the shift gives shape coordinates, and subtracting the bounds gives the
                // index into mask and fields. In the example above, canvas x = 0 becomes sx = 100
                // and fx = 10.
                const int32_t sx = int32_t(x - ox);
                const int32_t fx = sx - b.x;
                const size_t at = size_t(fy) * size_t(b.width) + size_t(fx);
                // k is the coverage that the following steps scale down: a mask value of 128 at
                // opacity 0.5 starts at about 0.25. Writing the test as !(k > 0) also drops a NaN.
                float k = float(mask[qsizetype(fy) * bpl + fx]) * s.opacity / 255.0f;
                if (!(k > 0.0f))
                    continue;
                if (c.selection) {
                    const uint8_t sb = c.selection->at(int32_t(x), int32_t(y));
                    if (sb == 0)
                        continue;
                    k *= float(sb) / 255.0f;
                }
                const float e = c.pressure ? pressureFactor(s, c.pressure[at]) : 1.0f;
                float strokeFactor = 0.0f;
                if (c.distance) {
                    // shapeCoverage also fills strokeFactor, which the colour step needs later;
                    // without a distance field it stays 0.
                    k *= shapeCoverage(s, c.distance[at], job.fields.maxDistance, s.strokeWidth, &strokeFactor, e);
                    if (!(k > 0.0f))
                        continue;
                }
                // The pressure setting picks what pressure changes: 1 scales the coverage here, 3
                // shifts the colour towards the background, and 4 hands the factor to
                // fillColourAt.
                if (s.pressure == 1) {
                    k *= e;
                    if (!(k > 0.0f))
                        continue;
                }
                const int lx = int(x - tileX0), ly = int(y - tileY0);
                const uint32_t old = tile.pixel(lx, ly);
                const Colour target = Colour::fromRgba8(old);
                // Carving lowers alpha alone: 0.8 with k = 0.25 leaves 0.6. Below 0.001 the whole
                // pixel becomes 0, so no colour lingers under an invisible pixel. None of the
                // colour steps below run for a carve.
                if (c.carve) {
                    Colour out = target;
                    out.a = target.a * (1.0f - std::min(k, 1.0f));
                    tile.setPixel(lx, ly, out.a < 0.001f ? 0u : out.toRgba8());
                    continue;
                }
                // Painting behind reaches a pixel only as far as it is transparent: at alpha 0.75
                // a quarter of k is left, and opaque pixels are skipped.
                if (s.behind) {
                    k *= 1.0f - clampUnitOrZero(target.a);
                    if (!(k > 0.0f))
                        continue;
                }
                Colour under{0.0f, 0.0f, 0.0f, 1.0f};
                if (c.coloursNeeded)
                    under = underColourAt(c, int32_t(x), int32_t(y), old);
                Colour base = job.foreground;
                // The pickup is weighted by the alpha of the sampled colour, so an empty ground
                // does not tint the paint.
                if (s.pickup > 0.0f)
                    moveToward(base, under, clampUnitOrZero(s.pickup) * clampUnitOrZero(under.a));
                if (s.pressure == 3)
                    moveToward(base, job.background, 1.0f - clampUnitOrZero(e));
                // The texture is looked up in shape coordinates, so wrap-around copies carry the
                // same pattern as the shape itself.
                Colour colour = fillColourAt(s, base, c.textures, sx, sy, job.frame, k, strokeFactor,
                                             s.pressure == 4 ? e : 1.0f);
                if (!(k > 0.0f))
                    continue;
                if (c.bevelOn) {
                    // The sign of the shade chooses white or black and its size is the amount, so
                    // 0.3 moves the colour 30 percent towards white.
                    const float shade =
                        bevelShade(s, c.light, c.bevelHeight, b.width, b.height, fx, fy, c.bevelWidth);
                    if (shade != 0.0f)
                        moveToward(colour, shade > 0.0f ? Colour{1.0f, 1.0f, 1.0f, 1.0f}
                                                        : Colour{0.0f, 0.0f, 0.0f, 1.0f},
                                   std::fabs(shade));
                }
                // The blend mode counts only as far as there is something underneath; over a fully
                // transparent pixel the plain colour remains.
                if (c.coloursNeeded && s.layerBlend != 0)
                    moveToward(colour, blendColour(int(s.layerBlend), colour, under), clampUnitOrZero(under.a));
                const float r = clampUnitOrZero(colour.a * k);
                // The twin receives the paint before it meets the target, with straight colour and
                // r as its alpha.
                if (twin) {
                    const Colour paint{clampUnitOrZero(colour.r), clampUnitOrZero(colour.g),
                                       clampUnitOrZero(colour.b), r};
                    twin->setPixel(lx, ly, paint.toRgba8());
                }
                // With alpha locked, transparent pixels stay empty and the others change colour
                // but keep their exact alpha.
                if (job.alphaLocked) {
                    if (target.a > 0.0f) {
                        Colour out = target;
                        moveToward(out, colour, r);
                        out.a = target.a;
                        tile.setPixel(lx, ly, out.toRgba8());
                    }
                    continue;
                }
                const float a = target.a;
                // Source-over with straight alpha: for a = 0.5 and r = 0.5, m is 0.75, and the old
                // colour weighs 0.25 / 0.75, a third, against two thirds for the paint. Dividing
                // by m is why a zero m has to be skipped first.
                const float m = r + a * (1.0f - r);
                if (!(m > 0.0f))
                    continue;
                Colour out;
                out.r = (target.r * a * (1.0f - r) + clampUnitOrZero(colour.r) * r) / m;
                out.g = (target.g * a * (1.0f - r) + clampUnitOrZero(colour.g) * r) / m;
                out.b = (target.b * a * (1.0f - r) + clampUnitOrZero(colour.b) * r) / m;
                out.a = std::min(m, 1.0f);
                tile.setPixel(lx, ly, out.toRgba8());
            }
        }
    }
}

// The tile is resident and in the change log before any worker writes it, so that the
// workers never page in or append to the shared log.
void prime(Tile& tile) {
    tile.touch();
    // Writing a pixel back with its own value leaves the image unchanged but takes the write path
    // once on this thread.
    if (tile.isRgba8())
        tile.setPixel(0, 0, tile.pixel(0, 0));
}

// Missing tiles are passed over, so reading a layer adds no tiles to it.
void pageIn(TiledCanvas* canvas, const Rect& rect) {
    if (!canvas)
        return;
    for (const TileKey& key : canvas->tileKeysInRect(rect)) {
        if (const std::shared_ptr<Tile> tile = canvas->findTile(key.tx, key.ty)) {
            tile->touch();
            tile->pixelsForRead();
        }
    }
}

} // namespace

// Carve takes precedence, and a shape that is both filled and stroked is labelled as paint.
const char* commitLabel(const LassoPaintSettings& s) {
    if (s.carve)
        return "Lasso Carve";
    if (s.strokeShape && !s.fillShape)
        return "Lasso Stroke";
    return "Lasso Paint";
}

// The caller sets job.fillTexture beforehand, because it decides the fallbacks and the frame here.
// The job is written only after the last refusal, so a false return leaves it as it was.
bool prepareCommit(const Document& doc, const std::vector<Point2D>& points, const std::vector<float>& pressures,
                   Point2D firstPoint, const LassoPaintSettings& settings, const LassoShapeDraws& draws,
                   Colour foreground, Colour background, int64_t nowMs, LassoPaintCommitJob& job) {
    if (points.size() < 3 || !doc.editTargetCanvas())
        return false;
    const LayerPtr layer = doc.layers->activeLayer();
    if (!doc.quickMaskActive && (!layer || layer->locked))
        return false;
    if (doc.limits.isTimeUp(nowMs))
        return false;
    const int32_t w = doc.width(), h = doc.height();
    const Rect bounds = geometry::boundsOfPoints(points, Rect{0, 0, w, h});
    if (bounds.isEmpty())
        return false;
    std::vector<Point2D> offsets = seamless::repeatOffsets(doc.wrapAround, w, h, bounds);
    // The extremes start inverted so that the first visible copy sets them. The result is one box
    // round all copies: on a canvas 100 wide, parts at 90 to 100 and 0 to 10 give a working width
    // of 100.
    int64_t ux0 = INT64_MAX, uy0 = INT64_MAX, ux1 = INT64_MIN, uy1 = INT64_MIN;
    for (const Point2D& o : offsets) {
        const int64_t x0 = std::max<int64_t>(int64_t(bounds.x) + truncToInt(o.x), 0);
        const int64_t y0 = std::max<int64_t>(int64_t(bounds.y) + truncToInt(o.y), 0);
        const int64_t x1 = std::min<int64_t>(int64_t(bounds.right()) + truncToInt(o.x), w);
        const int64_t y1 = std::min<int64_t>(int64_t(bounds.bottom()) + truncToInt(o.y), h);
        if (x1 <= x0 || y1 <= y0)
            continue;
        ux0 = std::min(ux0, x0);
        uy0 = std::min(uy0, y0);
        ux1 = std::max(ux1, x1);
        uy1 = std::max(uy1, y1);
    }
    Rect working = ux1 > ux0 && uy1 > uy0
                       ? Rect{int32_t(ux0), int32_t(uy0), int32_t(ux1 - ux0), int32_t(uy1 - uy0)}
                       : shapeRectInCanvas(points, w, h);
    if (working.isEmpty())
        return false;

    LassoPaintSettings s = settings;
    // With "(none)" chosen, or a texture whose pixels cannot be had, a texture fill paints flat
    // and a slice fan falls back to noise.
    if (!hasPixels(job.fillTexture)) {
        if (s.fill == 1)
            s.fill = 0;
        else if (s.fill == 2 && s.fanSource == 1)
            s.fanSource = 0;
    }
    if (!s.fillShape && !s.strokeShape)
        return false;
    // The shape's own carve flag replaces the one in the settings. It must be set before the
    // alpha-lock refusal below, as carving changes nothing but alpha.
    s.carve = draws.carve;
    const int32_t targetId = doc.editTargetId();
    const bool maskTarget = targetId == kEditTargetQuickMask || (targetId & kEditTargetMaskBit) != 0;
    const bool alphaLocked = doc.activeLayerAlphaLocked();
    if (s.carve && alphaLocked)
        return false;
    if (maskTarget) {
        foreground = maskGrey(foreground);
        background = maskGrey(background);
    }
    const bool tex = hasPixels(job.fillTexture);
    job.frame = textureFrame(s, firstPoint, tex ? job.fillTexture->width : 1, tex ? job.fillTexture->height : 1,
                             draws.offsetFractionX, draws.offsetFractionY, draws.rotationFraction, draws.seed,
                             points);
    job.points = points;
    // Pressures that do not match the points one to one are dropped as a whole, and the shape is
    // then painted without them.
    job.pressures = pressures.size() == points.size() ? pressures : std::vector<float>{};
    job.firstPoint = firstPoint;
    job.settings = s;
    job.foreground = foreground;
    job.background = background;
    job.workingRect = working;
    job.shapeBounds = bounds;
    job.offsets = std::move(offsets);
    job.maskTarget = maskTarget;
    job.alphaLocked = alphaLocked;
    job.target = EditTargetRef::of(doc, targetId);
    job.startMs = draws.startMs;
    // Results of an earlier task are cleared; applyCommit refuses a job whose mask is still null.
    job.mask = QImage();
    job.fields = LassoShapeFields{};
    return true;
}

void commitTask(LassoPaintCommitJob& job) {
    job.mask = rasteriseMask(job.points, job.shapeBounds);
    if (job.mask.isNull())
        return;
    // The mask and fields start at the corner of shapeBounds, so the points are moved into that
    // frame. This works on a copy because job.points stay in canvas pixels.
    std::vector<Point2D> relative = job.points;
    for (Point2D& p : relative) {
        p.x -= float(job.shapeBounds.x);
        p.y -= float(job.shapeBounds.y);
    }
    buildShapeFields(job.mask, job.settings, job.settings.strokeWidth, relative, job.pressures, kCommitJobCap,
                     job.fields);
}

LassoCommitResult applyCommit(Document& doc, LassoPaintCommitJob& job, const LassoCommitOptions& options,
                              StatsStore& stats) {
    LassoCommitResult result;
    // The shape paints into the target it was closed over, wherever that layer is now; a job
    // without a reference takes the edit target.
    const int32_t targetId = job.target.isSet() ? job.target.codeIn(&doc) : doc.editTargetId();
    if (targetId < 0) {
        qWarning("[lasso paint] commit refused: its layer is not in the painting shown");
        return result;
    }
    TiledCanvas* target = doc.editTarget(targetId);
    // A mask target carries its layer's index with the mask bit added, so clearing the bit finds
    // the owner. Quick mask has no owning layer and skips the lock test.
    const int32_t layerIndex = targetId == kEditTargetQuickMask ? -1 : (targetId & ~kEditTargetMaskBit);
    const LayerPtr owner = doc.layers->contains(layerIndex) ? doc.layers->layerAt(layerIndex) : nullptr;
    if (job.mask.isNull() || job.points.size() < 3 || !target ||
        (targetId != kEditTargetQuickMask && (!owner || owner->locked)))
        return result;
    const LassoPaintSettings& s = job.settings;
    const bool carve = s.carve;

    CommitContext c;
    c.job = &job;
    c.doc = &doc;
    c.carve = carve;
    c.tileSize = target->tileSize();
    c.canvasWidth = std::min(doc.width(), target->width());
    c.canvasHeight = std::min(doc.height(), target->height());
    const size_t fieldLength = size_t(job.shapeBounds.width) * size_t(job.shapeBounds.height);
    // Workers index the fields by row and column without a range check, so a field is used only
    // when it has one value per pixel of the bounds.
    if (job.fields.distance.size() == fieldLength)
        c.distance = job.fields.distance.data();
    c.bevelOn = s.bevel > 0.0f && !carve && c.distance;
    c.light = lightDirection(s);
    c.bevelWidth = bevelWidth(s, job.fields.maxDistance, s.strokeWidth);
    // The bevel uses the blurred heights when they are complete and the raw distances otherwise.
    c.bevelHeight = job.fields.blurred.size() == job.fields.distance.size() && !job.fields.blurred.empty()
                        ? job.fields.blurred.data()
                        : c.distance;
    if (job.fields.pressureValid && job.fields.pressure.size() == fieldLength)
        c.pressure = job.fields.pressure.data();
    c.selection = doc.hasSelection() ? doc.selection.get() : nullptr;
    c.coloursNeeded = !carve && (s.pickup > 0.0f || s.layerBlend != 0);
    c.pickupAllLayers = options.pickupAllLayers && s.pickup > 0.0f;
    c.overWhite = options.blendOverWhite;
    c.cache = options.cache;
    c.textures = LassoTextures{job.fillTexture.get(), job.alphaTexture.get()};

    // Before-images of every tile position of the working rectangle, paged in.
    c.keys = target->tileKeysInRect(job.workingRect);
    std::vector<TileRecord> records;
    std::vector<StrokeTileBefore> befores;
    records.reserve(c.keys.size());
    befores.reserve(c.keys.size());
    // This must come before the tileAt calls below and before any worker paints. A position with
    // no tile keeps present and existed false, which tells it apart from a tile that was merely
    // blank.
    for (const TileKey& key : c.keys) {
        TileRecord record;
        StrokeTileBefore before;
        record.key = before.key = key;
        if (const std::shared_ptr<Tile> tile = target->findTile(key.tx, key.ty)) {
            tile->touch();
            const uint8_t* p = tile->pixelsForRead();
            record.data.assign(p, p + tile->byteSize());
            record.present = before.existed = true;
            before.bytes = record.data;
        }
        records.push_back(std::move(record));
        befores.push_back(std::move(before));
    }
    c.targets.reserve(c.keys.size());
    for (const TileKey& key : c.keys) {
        std::shared_ptr<Tile> tile = target->tileAt(key.tx, key.ty);
        prime(*tile);
        c.targets.push_back(std::move(tile));
    }
    // The isolated paint of this shape, kept for Fade and Extract.
    std::unique_ptr<Layer> scratch;
    // Carves, alpha-locked paint and mask paint keep no isolated copy; the scratch list then stays
    // empty and workers find no twin. Otherwise the layer shares the target's tile size, so the
    // same keys fit both.
    if (!carve && !job.alphaLocked && !job.maskTarget) {
        scratch = std::make_unique<Layer>("Stroke", doc.width(), doc.height(), target->tileSize(), target->format());
        for (const TileKey& key : c.keys) {
            std::shared_ptr<Tile> tile = scratch->pixels->tileAt(key.tx, key.ty);
            prime(*tile);
            c.scratch.push_back(std::move(tile));
        }
    }
    // Workers sample the merged picture, so the tiles of visible layers and their masks are paged
    // in here first.
    if (c.pickupAllLayers) {
        for (const LayerPtr& layer : doc.layers->layers) {
            if (!layer->visible || layer->isAdjustmentLayer())
                continue;
            pageIn(layer->pixels.get(), job.workingRect);
            pageIn(layer->mask.get(), job.workingRect);
        }
    }

    const int hardware = parallel::hardwareThreads();
    // The count is at least 1 and at most the number of tiles or hardware threads: 3 tiles on 8
    // threads give 3 workers.
    const int threads = std::max(1, std::min({int(c.keys.size()), options.threads > 0 ? options.threads : hardware,
                                              hardware}));
    parallel::forEachIndex(int64_t(c.targets.size()), threads, 1,
                           [&c](int64_t index) { commitRowWorker(c, index); });

    if (!records.empty()) {
        // A fill counts as plain only if no setting mixes anything into the foreground colour
        // through texture, pickup, bevel or blending.
        const bool plainFill = !carve && s.fill == 0 && !(s.pickup > 0.0f) && !(s.bevel > 0.0f) && !s.behind &&
                               s.layerBlend == 0;
        // This precedes the history entry, which takes the records over by move; the before-images
        // go in as a separate list.
        doc.recordLastStroke(targetId, befores, carve, job.foreground, plainFill, std::move(scratch));
        auto entry = std::make_unique<HistoryEntry>();
        entry->kind = HistoryEntryKind::TileStep;
        entry->label = commitLabel(s);
        entry->target = targetId;
        entry->tiles = std::move(records);
        doc.history->push(std::move(entry));
        result.applied = true;
        result.label = commitLabel(s);
    }

    doc.heatMap.addMask(job.mask.constBits(), job.mask.width(), job.mask.height(), int(job.mask.bytesPerLine()),
                        job.shapeBounds.x, job.shapeBounds.y, clampUnitOrZero(s.opacity), carve);

    // The document's own statistics and the store's aggregate are raised together so that both
    // count the same shapes.
    PaintStats* records2[2] = {&doc.stats, &stats.aggregate};
    for (PaintStats* p : records2) {
        ++p->lassoShapes;
        if (carve)
            ++p->lassoCarves;
    }
    if (!stats.currentLassoPreset.isEmpty()) {
        ++doc.stats.lassoPresetShapes[stats.currentLassoPreset];
        ++stats.aggregate.lassoPresetShapes[stats.currentLassoPreset];
    }
    const int64_t elapsed = options.nowMs - job.startMs;
    // Colour time runs from the opening of the shape to this commit. Carves and mask paint are
    // left out, as is a clock that has not advanced, which would otherwise wrap to a huge unsigned
    // weight.
    if (!carve && !job.maskTarget && elapsed > 0) {
        const uint32_t key = uint32_t(colourUsageKey(job.foreground.r, job.foreground.g, job.foreground.b));
        for (PaintStats* p : records2) {
            p->colourWeight[key] += uint64_t(elapsed);
            p->lassoColourWeight[key] += uint64_t(elapsed);
            ++p->colourUses[key];
            ++p->lassoColourUses[key];
        }
    }
    doc.modified = true;
    // The canvas is set only here, so it stays null after each refusal above.
    result.canvas = target;
    result.maskTarget = job.maskTarget;
    return result;
}

} // namespace vesk::lassoPaint
