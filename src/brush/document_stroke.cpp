// The document's side of a brush stroke: the target and buffering choice at pen press, the
// before-images of every touched tile, the commit of a buffered stroke through the stroke
// passes, and the end of the stroke with its statistics, last-stroke record and undo entry.
// Defined with the brush engine so that the document's own files never include it.
//
// Main thread only. The commit and the undo comparison start short-lived workers that take
// tile indices from one atomic counter and are joined before the call returns.

#include "document/document.h"

#include "brush/brush_engine.h"
#include "brush/stroke_pass.h"
#include "brush/stroke_pass_commit.h"
#include "brush/stroke_pass_plan.h"
#include "brush/stroke_state.h"
#include "brush/textured_brush_tip.h"
#include "core/compositing.h"
#include "core/parallel_for.h"
#include "document/history/history_entry.h"
#include "document/tiles/tile_buffer_pool.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace vesk {

namespace {

// Threshold under which recordBrushLastStroke treats a jitter or blending setting as off, so that
// a tiny leftover slider value does not stop a stroke from counting as single-coloured.
constexpr float kBrushOff = 0.001f;
constexpr double kCoordLimit = double(1 << 30);

// A rectangle from floating-point bounds; empty when a bound is not finite, and kept well
// inside the integer range so that no later sum overflows.
Rect rectFrom(double x, double y, double w, double h) {
    // Tested before the clamps because std::clamp lets a NaN through, and converting one to
    // int32_t is undefined behaviour.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0)
        return Rect{};
    const double x0 = std::clamp(x, -kCoordLimit, kCoordLimit);
    const double y0 = std::clamp(y, -kCoordLimit, kCoordLimit);
    const double x1 = std::clamp(x + w, -kCoordLimit, kCoordLimit);
    const double y1 = std::clamp(y + h, -kCoordLimit, kCoordLimit);
    // The casts cut toward zero. Callers pass a floored origin and whole-number sizes, so no edge
    // pixel is lost, even at negative coordinates.
    return Rect{int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
}

// Works on half-open edges: {-10, 5, 30, 20} on a 100 x 100 canvas becomes {0, 5, 20, 20}. A
// rectangle that merely touches the border, such as one starting at x = w, comes back empty.
Rect clipToCanvas(const Rect& r, int32_t w, int32_t h) {
    const int32_t x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int32_t x1 = std::min(r.right(), w), y1 = std::min(r.bottom(), h);
    if (x0 >= x1 || y0 >= y1)
        return Rect{};
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

// The remainder in C++ takes the sign of v, so a negative one is shifted up by n: -3 with n = 10
// gives 7. n must be positive.
int32_t floorMod(int32_t v, int32_t n) {
    const int32_t m = v % n;
    return m < 0 ? m + n : m;
}

// Takes every tile out through removeTile, so that a change-log consumer (the renderer's
// live view of the buffer) sees them go.
void emptyCanvas(TiledCanvas& canvas) {
    // The keys are copied out first, since removing tiles while walking tiles() would change the
    // container under the loop.
    std::vector<TileKey> keys;
    keys.reserve(canvas.tileCount());
    for (const auto& [key, tile] : canvas.tiles())
        keys.push_back(key);
    for (const TileKey& key : keys)
        canvas.removeTile(key);
}

// The brush's dab diameter at a pressure.
float sizeAtPressure(const BrushSettings& s, float pressure) {
    // Pressure runs linearly from minSizePx to size: with size 40 and a minimum of 10, a pressure
    // of 0.5 gives 25.
    return s.pressureSize ? (s.size - s.minSizePx) * pressure + s.minSizePx : s.size;
}

// Statistics of a stroke, in the document's record and the lifetime aggregate alike.
namespace strokestats {

void dab(Document& doc) {
    addStat(&doc.stats, &PaintStats::dabs);
}

void distance(Document& doc, double pixels) {
    addStat(&doc.stats, &PaintStats::distancePx, pixels);
}

// Reads lastStrokeSize as the previous size before overwriting it, so the record has to be filled
// before the assignment near the end.
void strokeEnded(Document& doc, const BrushEngine& engine, int64_t ms, int32_t target) {
    FinishedStroke stroke;
    stroke.ms = uint64_t(std::max<int64_t>(0, ms));
    stroke.size = engine.settings.size;
    stroke.previousSize = doc.lastStrokeSize;
    stroke.colour = engine.foregroundColour;
    stroke.eraser = engine.eraseMode;
    stroke.smudge = engine.settings.blendMethod == BlendMethod::Smudge;
    stroke.clone = engine.settings.cloneStamp;
    // The quick mask id is compared on its own, and the mask bit is tested on non-negative ids
    // alone, because a negative number can have that bit set by its two's-complement form.
    stroke.intoMask = target == kEditTargetQuickMask || (target >= 0 && (target & kEditTargetMaskBit) != 0);
    recordFinishedStroke(doc.stats, StatsStore::instance(), stroke);
    doc.lastStrokeSize = engine.settings.size;
    ++doc.unsavedStrokes;
}

} // namespace strokestats

} // namespace

bool Document::strokeInProgress() const {
    return strokeState && strokeState->active;
}

// Other pointing devices are left out. The sum and the sample count grow together, once per pen
// event, so dividing one by the other gives the mean pressure.
void Document::accumulatePressureStats(const TabletInput& input) {
    if (!input.isPen)
        return;
    const double pressure = std::clamp(double(input.pressure), 0.0, 1.0);
    addStat(&stats, &PaintStats::pressureSum, pressure);
    addStat(&stats, &PaintStats::pressureSamples);
    raiseStat(&stats, &PaintStats::pressureMax, pressure);
}

// Must run before the stroke writes to the area. Copies each tile under the rectangle the first
// time the stroke reaches it, and these copies later serve both the undo entry and cancelStroke.
void Document::touchRect(TiledCanvas& canvas, const Rect& rect) {
    // Dabs never reach past the canvas, so neither do the before-images.
    const Rect r = clipToCanvas(rect, canvas.width(), canvas.height());
    if (r.isEmpty())
        return;
    for (const TileKey& key : canvas.tileKeysInRect(r)) {
        // A tile already in the set is skipped: a second copy would hold the stroke's own paint
        // and undo would restore that. It also makes overlapping rectangles cheap to pass in.
        if (!touchedTiles.insert(key).second)
            continue;
        StrokeTileBefore before;
        before.key = key;
        // Where there is no tile yet, the record is still added with existed left unset and no
        // bytes, which tells undo and cancel to take the tile away again.
        if (std::shared_ptr<Tile> tile = canvas.findTile(key.tx, key.ty)) {
            const uint8_t* p = tile->pixelsForRead(); // pages the tile in
            // Into warm memory from the pool: a fresh megabyte faults in page by page, which
            // is what made the first dab on a tile the slowest of a stroke.
            before.bytes = tilebuffers::take(size_t(tile->byteSize()));
            std::memcpy(before.bytes.data(), p, before.bytes.size());
            before.existed = true;
            beforeBytes += tile->byteSize();
        }
        strokeTiles.push_back(std::move(before));
    }
}

void Document::touchRectWrapped(TiledCanvas& canvas, const Rect& rect) {
    const int32_t W = canvas.width(), H = canvas.height();
    if (!wrapAround || W <= 0 || H <= 0) {
        touchRect(canvas, rect);
        return;
    }
    // The origin is brought into the canvas and the rectangle tried at nine offsets. On a canvas
    // 100 wide, x = -10 with width 30 becomes ox = 90; the copy at 90 covers 90 to 100 and the one
    // at -10 covers 0 to 20. Tiles reached by several copies are stored once by touchRect.
    const int32_t ox = floorMod(rect.x, W), oy = floorMod(rect.y, H);
    for (int32_t j = -1; j <= 1; ++j) {
        for (int32_t i = -1; i <= 1; ++i) {
            const Rect copy{ox + i * W, oy + j * H, rect.width, rect.height};
            if (!clipToCanvas(copy, W, H).isEmpty())
                touchRect(canvas, copy);
        }
    }
}

// Sets up everything the stroke needs before the engine sees the first input: tallies for
// cancelling, before-images under the first dab, the choice between buffer and direct painting,
// and the engine's flags. Without an edit canvas nothing is changed and strokeInProgress() keeps
// its earlier answer.
void Document::beginStroke(BrushEngine& engine, const TabletInput& input) {
    TiledCanvas* canvas = editTargetCanvas();
    if (!canvas)
        return;
    if (!strokeState)
        strokeState = std::make_shared<StrokeState>();
    StrokeState& st = *strokeState;
    if (st.active) {
        // The previous stroke was never ended: land it rather than lose it (keeping the
        // layer sampling the caller set up for this one).
        const bool sampleAll = engine.sampleAllLayers;
        commitStrokeBuffer();
        endStroke(engine);
        engine.sampleAllLayers = sampleAll;
    }
    const BrushSettings& s = engine.settings;

    strokeTimer.start();
    // Taken before any pressure or dab is counted, so cancelStroke can put both the document's
    // statistics and the lifetime aggregate back to where they stood.
    strokeStartTally[0] = StrokeTally::of(stats);
    strokeStartTally[1] = StrokeTally::of(StatsStore::instance().aggregate);
    engine.wrapAround = wrapAround;
    // The callback holds a plain pointer to this document, which must therefore be alive whenever
    // the engine reports a dab.
    engine.setDabCallback([this](float x, float y, float radius, float weight, bool eraser) {
        heatMap.stampDab(x, y, radius, weight, eraser);
        strokestats::dab(*this);
    });
    accumulatePressureStats(input);
    // A start time of 0 means the clock is not running yet, so the first stroke under a time limit
    // starts it and later ones leave it alone.
    if (limits.limitTime && limits.timerStartMs == 0)
        limits.timerStartMs = challengeClockMs();

    touchedTiles.clear();
    strokeTiles.clear();
    st.committedTiles.clear();
    st.pixelCommitDone = false;
    beforeBytes = 0;
    // Kept for the whole stroke: undo, cancel and the history entry look the canvas up by this id,
    // not by whatever is active when the pen lifts.
    strokeTargetId = editTargetId();

    // Reach of the first dab: scatter, half the diameter and a pixel of margin. Size 20 without
    // scatter or pressure gives r = 11 and side = 23, so a press at x = 100 covers 89 up to 112.
    // The extra 1 in side makes up for flooring the origin.
    const double r = double(s.size) * s.scatter + double(sizeAtPressure(s, input.pressure)) * 0.5 + 1.0;
    const double side = std::ceil(2.0 * r) + 1.0;
    touchRectWrapped(*canvas, rectFrom(std::floor(input.x - r), std::floor(input.y - r), side, side));

    buffered = bufferErase = maskTarget = quickMaskTarget = false;

    const LayerPtr layer = layers->activeLayer();
    strokepass::StrokeTarget facts;
    facts.layerPresent = layer != nullptr;
    facts.generatedLayer = layer && (layer->isAdjustmentLayer() || layer->isTypeLayer());
    facts.maskEdited = layer && layer->editMask && layer->mask;
    facts.quickMaskActive = quickMaskActive;
    facts.quickMaskCanvas = quickMaskCanvas != nullptr;
    facts.hasSelection = hasSelection();
    const bool eraser = engine.eraseMode;
    const strokepass::StrokePlan plan = strokepass::planStroke(s, eraser, facts);
    perDabOpacity = plan.perDabOpacity;

    if (plan.buffered) {
        const int32_t w = width(), h = height();
        // The buffer is reused while its size, tile size and format still match. It is also absent
        // after a committed paint stroke, because commitStrokeBuffer hands it over to
        // lastStrokeLayer.
        if (!strokeBuffer || strokeBuffer->pixels->width() != w || strokeBuffer->pixels->height() != h ||
            strokeBuffer->pixels->tileSize() != layers->tileSize ||
            strokeBuffer->pixels->format() != layers->tileFormat)
            strokeBuffer = std::make_unique<Layer>("__stroke__", w, h, layers->tileSize, layers->tileFormat);
        emptyCanvas(*strokeBuffer->pixels);
        buffered = true;
        maskTarget = plan.maskTarget;
        quickMaskTarget = plan.quickMaskTarget;
        // An eraser stroke on a mask or the quick mask does not count as a buffer erase; those
        // commits take the buffer and an opacity, with no erase flag.
        bufferErase = eraser && !maskTarget && !quickMaskTarget;
        commitTarget = quickMaskTarget ? kEditTargetQuickMask : layers->activeIndex;
        // Opacity is applied in one place. When the dabs carry it the commit runs at 1, otherwise
        // the commit applies it; doing both would turn 0.5 into 0.25.
        commitOpacity = perDabOpacity ? 1.0f : s.opacity;
        engine.ceilingMode = perDabOpacity;
        engine.selectionCeiling = facts.hasSelection && !perDabOpacity;
        engine.bufferErase = bufferErase;
        engine.strokeHasBuffer = true;
        wetEdgesOn = s.wetEdges;
        // Half the brush size scaled by wetEdgeSize and held to 1.5 to 24 pixels: size 40 at 0.5
        // gives 10, size 4 at 0.5 is raised from 1 to 1.5, and size 200 at 0.5 is cut from 50 to
        // 24.
        wetEdgeWidthPx = std::clamp(s.size * 0.5f * s.wetEdgeSize, 1.5f, 24.0f);
        wetFill = s.wetFill;
        commitBlendMode = plan.blend ? s.strokeBlendMode : 0;
        oneCoatBand = oneCoatBandForStrength(s.coatStrength);
        st.textureState = stroketex::stateFor(s);
        st.dualState = strokedual::stateFor(s);
    } else {
        // The engine and the stroke state outlive a stroke, so a direct stroke has to switch off
        // what an earlier buffered one may have left on.
        commitOpacity = 1.0f;
        engine.bufferErase = false;
        engine.ceilingMode = false;
        engine.selectionCeiling = false;
        engine.strokeHasBuffer = false;
        wetEdgesOn = false;
        commitBlendMode = 0;
        st.textureState = stroketex::State{};
        st.dualState = strokedual::State{};
    }

    st.dualStamps.clear();
    const bool pixelTarget = !plan.maskTarget && !plan.quickMaskTarget;
    // A direct stroke on layer pixels has to respect the alpha lock dab by dab. A buffered one
    // leaves it to commitStrokeBuffer, which passes the lock to the commit.
    engine.alphaLockTint = !buffered && pixelTarget && layer && layer->alphaLock;
    engine.texturePass = st.textureState.on;
    engine.dualPass = st.dualState.enabled;

    // The dabs stay inside the selection and, on a round canvas, inside its ellipse.
    if (facts.hasSelection) {
        // Built on the raw pointer to the selection's mask, and the engine in turn points at
        // st.selection, so the selection must stay in place until endStroke or cancelStroke clears
        // both.
        st.selection = CoverageMask{selection->mask().data(), selection->width(), selection->height()};
        engine.selection = &st.selection;
    } else {
        st.selection = CoverageMask{};
        engine.selection = nullptr;
    }
    engine.roundClip = RoundCanvasClip{};
    if (canvasShape == CanvasShape::Round && width() > 0 && height() > 0) {
        engine.roundClip.on = true;
        // The ellipse touches all four canvas edges, so centre and radius are the same number on
        // each axis: a width of 800 gives cx = rx = 400.
        engine.roundClip.cx = engine.roundClip.rx = float(width()) * 0.5f;
        engine.roundClip.cy = engine.roundClip.ry = float(height()) * 0.5f;
    }
    // A clone stroke that samples every layer reads them through the stack's gather.
    if (engine.sampleAllLayers) {
        const LayerStack* stack = layers.get();
        engine.sampleStack = [stack](int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* out,
                                     int64_t stride) {
            // The request may hang over the canvas edge. The part inside is gathered, and pixels
            // of out beyond it stay as the caller left them.
            const Rect r = clipToCanvas(Rect{x, y, w, h}, stack->width, stack->height);
            if (r.isEmpty() || !out)
                return;
            std::vector<uint32_t> rows(size_t(r.width) * size_t(r.height));
            // Loads the existing pixels of out into a tightly packed block, so the gather starts
            // from them, and the loop below copies the result back. stride counts bytes, and a
            // request starting at x = -5 skips 5 pixels, or 20 bytes, in each row.
            for (int32_t row = 0; row < r.height; ++row)
                std::memcpy(rows.data() + size_t(row) * size_t(r.width),
                            out + int64_t(r.y - y + row) * stride + int64_t(r.x - x) * 4,
                            size_t(r.width) * 4);
            stack->gatherVisibleForSampling(r.x, r.y, r.width, r.height, rows, r.width);
            for (int32_t row = 0; row < r.height; ++row)
                std::memcpy(out + int64_t(r.y - y + row) * stride + int64_t(r.x - x) * 4,
                            rows.data() + size_t(row) * size_t(r.width), size_t(r.width) * 4);
        };
    }

    // The flags, selection and clip above have to be set by now. continueStroke chooses between
    // buffer and canvas in the same way, so one stroke stays on one surface.
    engine.beginStroke(input, buffered ? *strokeBuffer->pixels : *canvas);

    // The texture origin and the second tip's stamps are read after the engine has begun, so that
    // they belong to this stroke and not the previous one.
    if (st.textureState.on) {
        const Point2D start = engine.textureStart();
        st.textureState.startU = start.x;
        st.textureState.startV = start.y;
    }
    if (st.dualState.enabled)
        st.dualStamps = engine.dualStamps();
    st.lastInput = input;
    st.active = true;
}

void Document::continueStroke(BrushEngine& engine, const TabletInput& input, float zoom) {
    if (!strokeInProgress())
        return;
    TiledCanvas* canvas = editTargetCanvas();
    if (!canvas)
        return;
    StrokeState& st = *strokeState;
    const BrushSettings& s = engine.settings;
    // Uses the full brush size instead of the size at the current pressure, since pressure may
    // change anywhere along the segment. Too large a reach costs some extra copies, which
    // captureStrokeUndo drops again if unchanged.
    const double r = double(s.size) * s.scatter + double(s.size) * 0.5 + 1.0;
    const double minX = std::min(st.lastInput.x, input.x), maxX = std::max(st.lastInput.x, input.x);
    const double minY = std::min(st.lastInput.y, input.y), maxY = std::max(st.lastInput.y, input.y);
    // One box around both ends of the segment, widened by r. From x = 100 to 130 with r = 11 it
    // starts at 89 and is 53 wide, ending before 142.
    touchRectWrapped(*canvas, rectFrom(std::floor(minX - r), std::floor(minY - r),
                                       std::ceil(maxX + r - (minX - r)) + 1.0,
                                       std::ceil(maxY + r - (minY - r)) + 1.0));

    engine.continueStroke(input, buffered && strokeBuffer ? *strokeBuffer->pixels : *canvas);

    if (st.dualState.enabled) {
        const std::vector<strokedual::Stamp>& trail = engine.dualStamps();
        // Copies just the stamps added since the last call: with 5 held and 8 in the trail, the
        // last 3 are appended. This relies on the trail growing at its end during a stroke. The
        // copy is what commitStrokeBuffer uses.
        if (trail.size() > st.dualStamps.size())
            st.dualStamps.insert(st.dualStamps.end(), trail.begin() + long(st.dualStamps.size()),
                                 trail.end());
    }
    // Measured before lastInput is replaced, and scaled by the zoom: a move of 3 by 4 canvas
    // pixels at zoom 2 adds 10.
    const double dx = double(input.x) - st.lastInput.x, dy = double(input.y) - st.lastInput.y;
    strokestats::distance(*this, std::sqrt(dx * dx + dy * dy) * zoom);
    accumulatePressureStats(input);
    st.lastInput = input;
}

void Document::applyWetEdgesToBuffer() {
    if (strokeBuffer)
        strokepass::applyWetEdges(*strokeBuffer->pixels, wetEdgeWidthPx, wetFill);
}

// Has to run before endStroke, which compares the target's tiles with their before-images and does
// not commit the buffer itself. The passes change the buffer in place, so it may go through them
// once; clearing buffered on the way out makes a second call do nothing.
void Document::commitStrokeBuffer() {
    if (!buffered || !strokeBuffer) {
        buffered = false;
        return;
    }
    TiledCanvas& buffer = *strokeBuffer->pixels;
    if (strokeState) {
        const StrokeState& st = *strokeState;
        strokepass::applyTexture(buffer, st.textureState);
        strokepass::applyDual(buffer, st.dualState, st.dualStamps);
    }
    if (wetEdgesOn)
        applyWetEdgesToBuffer();

    if (quickMaskTarget) {
        commitStrokeBufferToQuickMask();
        return;
    }

    // Ends the buffered state but keeps the emptied buffer object, which the next stroke can use
    // again.
    auto drop = [this, &buffer] {
        buffered = false;
        maskTarget = false;
        emptyCanvas(buffer);
    };
    if (!layers->contains(commitTarget) || !layers->layerAt(commitTarget)) {
        drop(); // the layer went while the stroke was painted
        return;
    }
    const LayerPtr layer = layers->layerAt(commitTarget);
    TiledCanvas* target = maskTarget ? layer->mask.get() : layer->pixels.get();
    if (!target) {
        drop();
        return;
    }
    // Every tile the commit may write has its before-image, whatever the dab reach was.
    const bool editCanvas = editTarget(strokeTargetId) == target;
    if (editCanvas) {
        const int32_t size = buffer.tileSize();
        // Turns a tile index into its pixel square: tile (2, 1) with size 256 becomes {512, 256,
        // 256, 256}. Tiles copied during the stroke are skipped by touchRect.
        for (const std::shared_ptr<Tile>& tile : strokepass::paintedTiles(buffer))
            touchRect(*target, Rect{tile->tx() * size, tile->ty() * size, size, size});
    }

    // The mask commit returns no list of changed tiles, so pixelCommitDone stays false and
    // captureStrokeUndo compares the bytes instead.
    if (maskTarget) {
        strokepass::commitToMask(buffer, *target, commitOpacity);
        drop();
        modified = true;
        return;
    }

    strokepass::CommitParams params;
    params.opacity = commitOpacity;
    params.erase = bufferErase;
    params.alphaLock = layer->alphaLock && !quickMaskActive && !layer->editMask;
    params.blend = commitBlendMode;
    params.band = oneCoatBand;
    const std::vector<TileKey> changed = strokepass::commitToPixels(buffer, *target, params);
    if (editCanvas && strokeState) {
        // Tells captureStrokeUndo which tiles really changed, which spares it comparing every tile
        // byte by byte.
        strokeState->committedTiles.insert(changed.begin(), changed.end());
        strokeState->pixelCommitDone = true;
    }

    if (bufferErase) {
        emptyCanvas(buffer); // an eraser's buffer is black coverage: nothing to keep
    } else {
        // Leaves strokeBuffer null. recordBrushLastStroke picks the layer up from here at the end
        // of the stroke, together with the opacity it was committed at.
        lastStrokeLayer = std::move(strokeBuffer);
        lastStrokeOpacity = commitOpacity;
    }
    buffered = false;
}

void Document::commitStrokeBufferToQuickMask() {
    if (!buffered || !strokeBuffer || !quickMaskTarget) {
        buffered = false;
        quickMaskTarget = false;
        return;
    }
    TiledCanvas& buffer = *strokeBuffer->pixels;
    // Cleared first so that the list is empty, and not left from an earlier stroke, when there is
    // no quick mask canvas.
    quickMaskChanged.clear();
    if (quickMaskCanvas) {
        if (strokeTargetId == kEditTargetQuickMask) {
            const int32_t size = buffer.tileSize();
            for (const std::shared_ptr<Tile>& tile : strokepass::paintedTiles(buffer))
                touchRect(*quickMaskCanvas, Rect{tile->tx() * size, tile->ty() * size, size, size});
        }
        quickMaskChanged = strokepass::commitToQuickMask(buffer, *quickMaskCanvas, commitOpacity);
    }
    buffered = false;
    quickMaskTarget = false;
    emptyCanvas(buffer);
    modified = true;
}

// Reduces strokeTiles to the tiles the stroke really altered, keeping their order. It needs the
// target in its final state, so a buffered stroke must be committed by then.
void Document::captureStrokeUndo() {
    TiledCanvas* canvas = editTarget(strokeTargetId);
    if (!canvas)
        return;
    const size_t n = strokeTiles.size();
    // One byte per tile rather than vector<bool>, whose packed bits would make workers writing
    // neighbouring entries race with each other.
    std::vector<uint8_t> keep(n, 1);
    std::vector<size_t> compare;
    std::vector<const uint8_t*> now(n, nullptr);
    const StrokeState* st = strokeState.get();
    const bool committed = st && st->pixelCommitDone;
    for (size_t i = 0; i < n; ++i) {
        const StrokeTileBefore& before = strokeTiles[i];
        const std::shared_ptr<Tile> tile = canvas->findTile(before.key.tx, before.key.ty);
        // After a pixel commit the changed set already answers for tiles that existed before;
        // debug builds check it against the bytes.
        if (committed && before.existed && tile && int64_t(before.bytes.size()) == tile->byteSize()) {
            const bool changed = st->committedTiles.count(before.key) != 0;
            assert(changed ==
                   (std::memcmp(before.bytes.data(), tile->pixelsForRead(), before.bytes.size()) != 0));
            if (!changed)
                keep[i] = 0;
            continue;
        }
        if (!before.existed) {
            if (!tile) {
                keep[i] = 0;
            } else if (tile->isRgba8() && tileBytesAllZero(tile->pixelsForRead(), size_t(tile->byteSize()))) {
                // A tile the stroke made but left transparent (an eraser over nothing): the
                // canvas goes back to having no tile there, so nothing changed.
                canvas->removeTile(before.key);
                keep[i] = 0;
            }
            continue;
        }
        // A tile that has since gone, or whose size differs, cannot be compared and stays marked
        // as changed.
        if (tile && int64_t(before.bytes.size()) == tile->byteSize()) {
            // Fetched here on the main thread because it may page the tile in; the workers then
            // just read through the pointer.
            now[i] = tile->pixelsForRead();
            compare.push_back(i);
        }
    }
    if (!compare.empty()) {
        // One thread per four tiles, rounded up and capped by the hardware: 9 tiles ask for 3
        // threads, while up to 4 tiles need one.
        const int threads = std::max(1, std::min(parallel::hardwareThreads(), int((compare.size() + 3) / 4)));
        parallel::forEachIndex(int64_t(compare.size()), threads, 1, [&](int64_t job) {
            const size_t i = compare[size_t(job)];
            if (std::memcmp(strokeTiles[i].bytes.data(), now[i], strokeTiles[i].bytes.size()) == 0)
                keep[i] = 0;
        });
    }
    size_t out = 0;
    // Closes the gaps in place: with keep flags 1, 0, 1 the third record moves to the second slot
    // and the list shrinks to two. The out != i test avoids moving a record onto itself.
    for (size_t i = 0; i < n; ++i) {
        if (!keep[i])
            continue;
        if (out != i)
            strokeTiles[out] = std::move(strokeTiles[i]);
        ++out;
    }
    strokeTiles.resize(out);
}

void Document::recordBrushLastStroke(BrushEngine& engine) {
    // Taken out of the member at once, so a stroke that is not recorded leaves no layer behind for
    // the next one.
    std::unique_ptr<Layer> buffer = std::move(lastStrokeLayer);
    const float opacity = lastStrokeOpacity;
    lastStrokeOpacity = 1.0f;
    const BrushSettings& s = engine.settings;
    // True when nothing in the settings can vary the colour within the stroke: no erasing,
    // cloning, colour pick-up, jitter or foreground-background mixing, and no textured tip.
    const bool singleColour =
        !engine.eraseMode && !s.cloneStamp && s.blending < kBrushOff && s.hueJitter <= kBrushOff &&
        s.valueJitter <= kBrushOff && s.saturationJitter <= kBrushOff && s.fgBgJitter <= kBrushOff &&
        s.fgBgPressure <= kBrushOff && !dynamic_cast<const TexturedBrushTip*>(s.tip.get());
    // recordLastStroke checks the target, the tile format, the layer kind and the size cap.
    recordLastStroke(strokeTargetId, strokeTiles, engine.eraseMode, engine.foregroundColour, singleColour,
                     std::move(buffer));
    if (lastStroke.valid && lastStroke.strokeLayer)
        lastStroke.strokeOpacity = opacity;
}

// The engine is closed and its selection pointer dropped even when no stroke is active. After that
// the order matters: unchanged tiles are removed, the last stroke is recorded while strokeTiles
// still owns its bytes, and then the bytes move into the history entry.
void Document::endStroke(BrushEngine& engine) {
    beforeBytes = 0;
    engine.endStroke();
    engine.selection = nullptr;
    if (!strokeInProgress())
        return;
    StrokeState& st = *strokeState;
    st.active = false;
    st.selection = CoverageMask{};

    if (strokeTimer.isValid()) {
        strokestats::strokeEnded(*this, engine, strokeTimer.elapsed(), strokeTargetId);
        strokeTimer.invalidate();
    }
    if (!strokeTiles.empty())
        captureStrokeUndo();
    recordBrushLastStroke(engine);
    if (!strokeTiles.empty()) {
        auto entry = std::make_unique<HistoryEntry>();
        entry->kind = HistoryEntryKind::TileStep;
        entry->label = strokeTargetId == kEditTargetQuickMask ? "Quickmask Stroke" : "Brush Stroke";
        entry->target = strokeTargetId;
        // Without the mask bit the id is a plain layer index, so a mask stroke refers to the layer
        // that owns the mask.
        const int32_t index = strokeTargetId & ~kEditTargetMaskBit;
        if (strokeTargetId != kEditTargetQuickMask && layers->contains(index))
            entry->layer = layers->layerAt(index);
        entry->tiles.reserve(strokeTiles.size());
        // The bytes are moved, not copied, so rawSize has to be read before the move empties the
        // vector.
        for (StrokeTileBefore& before : strokeTiles) {
            TileRecord record;
            record.key = before.key;
            record.present = before.existed;
            record.rawSize = int64_t(before.bytes.size());
            record.data = std::move(before.bytes);
            entry->tiles.push_back(std::move(record));
        }
        history->push(std::move(entry));
        modified = true;
    }
    strokeTiles.clear();
    touchedTiles.clear();
    st.committedTiles.clear();
    st.pixelCommitDone = false;
    // Counts a finished stroke even if it changed no tile and so left no history entry.
    ++limits.strokesUsed;
}

// Undoes the stroke without a history entry: the buffer is emptied, changed tiles get their
// before-images back, tiles the stroke created are removed, and the statistics return to the
// tallies from the start.
void Document::cancelStroke(BrushEngine& engine) {
    engine.endStroke();
    engine.selection = nullptr;
    if (!strokeInProgress())
        return;
    StrokeState& st = *strokeState;
    st.active = false;
    st.selection = CoverageMask{};
    if (strokeBuffer)
        emptyCanvas(*strokeBuffer->pixels);
    // Whatever reached the edit canvas (direct dabs, or a commit already made) goes back.
    captureStrokeUndo();
    if (TiledCanvas* canvas = editTarget(strokeTargetId)) {
        for (StrokeTileBefore& before : strokeTiles) {
            if (!before.existed) {
                canvas->removeTile(before.key);
                continue;
            }
            std::shared_ptr<Tile> tile = canvas->tileAt(before.key.tx, before.key.ty);
            if (int64_t(before.bytes.size()) == tile->byteSize())
                tile->adoptData(std::move(before.bytes));
        }
    }
    // A commit may already have put the stroke here; dropping it keeps a cancelled stroke from
    // being recorded as the last one.
    lastStrokeLayer.reset();
    lastStrokeOpacity = 1.0f;
    buffered = bufferErase = maskTarget = quickMaskTarget = false;
    strokeTiles.clear();
    touchedTiles.clear();
    st.committedTiles.clear();
    st.pixelCommitDone = false;
    beforeBytes = 0;
    // The timer is still valid if endStroke has not booked the stroke, so the tallies are put back
    // just in that case.
    if (strokeTimer.isValid()) {
        strokeStartTally[0].restoreInto(stats);
        strokeStartTally[1].restoreInto(StatsStore::instance().aggregate);
    }
    strokeTimer.invalidate();
}

} // namespace vesk
