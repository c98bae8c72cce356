#pragma once

#include "brush/brush_random.h"
#include "brush/brush_settings.h"
#include "brush/dab_span.h"
#include "brush/dual_tip_mask.h"
#include "brush/gpu_dab.h"
#include "brush/pickup_cache.h"
#include "brush/stroke_dual.h"
#include "brush/tablet_input.h"
#include "core/colour.h"
#include "core/core_types.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vesk {

class TiledCanvas;
struct CoverageMask;

// The ellipse of a round canvas; pixels whose centre lies outside are never painted.
struct RoundCanvasClip {
    bool on = false;
    float cx = 0.0f;
    float cy = 0.0f;
    float rx = 0.0f;
    float ry = 0.0f;
};

// What a wrap-around copy of a dab restores so that it rolls the same values as the dab.
struct JitterState {
    BrushRandom random{0u};
    Point2D lastDabPosition;
    bool lastDabValid = false;
    Point2D strokeDirection;
    bool strokeDirectionValid = false;
    float directionAngle = 0.0f;
    bool initialDirectionCaptured = false;
    float paintLoad = 1.0f;
    int32_t dabIndex = 0;
};

// Told of every painted or queued dab (not of wrap-around copies): centre, radius,
// strength and whether it erases.
using DabCallback = std::function<void(float x, float y, float radius, float strength, bool erase)>;
// The colour the brush can pick up at a canvas pixel (installed by the engine's owner).
using PickupSampler = std::function<Colour(int32_t x, int32_t y)>;

// The stroke engine: turns pen samples (canvas pixels) into dabs spaced along the path,
// evaluates every dynamic of each dab and either queues it for the GPU dab pass or
// rasterises it into the target canvas on the CPU.
//
// One engine per canvas widget, and a private one per stroke-preview worker; an engine is
// used by one thread only and holds no lock. The public fields are the brush and the
// switches the canvas and the document set before a stroke starts; the stroke state lives
// behind them and is reset by beginStroke. Randomness comes from the engine's own
// generator (seedable, so tests replay strokes) and, where a value must repeat for a
// position (dither, noise, the second-tip trail), from position hashes.
class BrushEngine {
public:
    BrushEngine();
    explicit BrushEngine(uint32_t seed);
    ~BrushEngine();
    BrushEngine(const BrushEngine&) = delete;
    BrushEngine& operator=(const BrushEngine&) = delete;

    BrushSettings settings;
    Colour colour{0.0f, 0.0f, 0.0f, 1.0f}; // the brush colour dabs start from
    Colour foregroundColour{0.0f, 0.0f, 0.0f, 1.0f};
    Colour backgroundColour{1.0f, 1.0f, 1.0f, 1.0f}; // target of the fg/bg jitter and pressure

    // Stroke flags, set before the first dab by the pointer road and the document.
    bool eraseMode = false;        // the stroke erases
    bool bufferErase = false;      // ... by painting black into the stroke buffer
    bool ceilingMode = false;      // alpha rises toward the dab opacity, never above it
    bool selectionCeiling = false; // the selection byte caps the alpha
    bool alphaLockTint = false;    // alpha-locked target: colour moves, alpha stays
    bool cpuOnly = false;          // every dab is rasterised
    bool gpuAll = false;           // every dab is queued
    bool gpuPickupDeferred = false;
    bool gpuPickupAllowed = false;
    bool strokeHasBuffer = false;
    bool bufferedPickupAllowed = false;
    bool texturePass = false; // the texture is applied once at commit instead of per dab
    bool dualPass = false;    // so is the second tip
    bool wrapAround = false;  // the document tiles its edges
    RoundCanvasClip roundClip;
    const CoverageMask* selection = nullptr; // one byte a canvas pixel; null without one
    float hueBlend = 0.0f;                   // hue-arc strength of the paint mixing
    PickupSampler sampler;                   // pickup colour source; the target when empty

    // Clone stamp: the source point, its snapshot and how the snapshot is refilled.
    Point2D cloneSource;
    bool cloneSourceSet = false;
    bool cloneFit = false;        // squeeze the whole snapshot into the tip
    bool cloneSourceAlpha = true; // keep the source's alpha (else opaque)
    PickupCache cloneCache;
    uint64_t cacheGeneration = 0; // generation of the cache this engine last filled
    bool cacheFrozen = false;     // do not extend the cache as the stroke moves
    bool sampleAllLayers = false; // the source is the visible layers, read by sampleStack
    LayerRegionReader sampleStack;

    // Until the renderer's dab pass exists every dab is rasterised on the CPU, whatever the
    // routing flags say; the renderer switches the routing on.
    void setGpuDabPassAvailable(bool available) { gpuDabPass_ = available; }
    bool gpuDabPassAvailable() const { return gpuDabPass_; }
    // The current tip's falloff and anti-alias rim (round and square tips; 0 for others),
    // which the GPU dab pass needs beside the tip hardness to repeat the CPU profile.
    float tipFalloffSetting() const;
    float tipEdgeWidth() const;
    // Changes at every beginStroke (unique per process), so per-stroke GPU state can tell
    // one stroke from the next.
    uint64_t strokeSerial() const { return strokeSerial_; }

    void seed(uint32_t value) { random_.seed(value); }
    BrushRandom& random() { return random_; }

    // Starts a stroke at the first sample into `target` and lays the first dab.
    void beginStroke(const TabletInput& input, TiledCanvas& target);
    // Lays the dabs between the previous sample and this one; the spacing remainder
    // carries to the next sample. Samples closer than 0.001 px to the last are ignored.
    void continueStroke(const TabletInput& input, TiledCanvas& target);
    // The document's end of a stroke: idle again, queue emptied, the layer sampling and
    // the dab callback removed.
    void endStroke();

    // One spacing point: count and scatter copies, each through emitDabWrapped.
    void scatterDab(const TabletInput& sample, float dx, float dy, TiledCanvas& target);
    // One dab, with its wrap-around copies, or dropped when it cannot reach the canvas.
    void emitDabWrapped(const TabletInput& sample, TiledCanvas& target);
    // Evaluates and paints (or queues) one dab.
    void emitDab(const TabletInput& sample, TiledCanvas& target);

    // How many threads the common round dabs of one call above are painted on together
    // (0, the default: the hardware's; 1 paints every dab on the calling thread).
    void setRasterThreads(int threads) { rasterThreads_ = threads; }

    // The colour of one dab: stroke or brush colour, fg/bg pressure, the per-dab jitters,
    // purity and the CPU pickup.
    Colour dabColour(const TabletInput& input, float radius, const TiledCanvas& target, bool pickupAllowed,
                     float pressure);
    Colour mixColour(Colour brushColour, Colour picked);
    // The CPU pickup: the kernel sample of the target (or of the installed sampler).
    Colour weightedSample(const TabletInput& input, float radius, Point2D direction,
                          const TiledCanvas& target) const;
    // The pickup sample of one dab through any pixel reader: the point moved along the
    // direction by the lead, then one pixel, or the 13-point kernel over pickup size x radius
    // (clear samples skipped, gamma-2 averaging outside the straight space); clear black when
    // nothing usable was read. The GPU dab pass calls it at the flush with the painted pixels.
    Colour samplePickupColour(Point2D position, float radius, float dx, float dy,
                              const PickupSampler& read) const;
    // Colourises one dab pixel from the brush's colour pattern.
    void colourTextureSample(Colour& colour, int32_t x, int32_t y, Point2D centre, float amount) const;
    // The point moved by lead x t along the unit direction (unchanged for a tiny lead or
    // direction).
    Point2D offsetAlong(Point2D point, float t, float dx, float dy) const;
    bool gpuPickupActive() const;
    bool canUseGpuPickup() const;

    // The dither of the stroke passes: v plus the trail hash of (x, y, 7919 + seed).
    float dithered(float v, int32_t x, int32_t y, uint32_t seed) const;
    // The rasteriser's dither of a paint amount.
    float ditherAmount(float v, int32_t x, int32_t y, int32_t dabIndex) const;

    // The second-tip trail.
    bool dualUsable() const;
    float dualSpacing() const;
    void emitDualStamps(float x, float y, Point2D perpendicular, float spread, int32_t k);
    void advanceDualTrail(Point2D from, Point2D to, float sizeNow);
    bool buildDualMask(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float cx, float cy, float diameter);
    void stampDualTip(float cx, float cy, float radius, float angle);

    void ensurePickupRegion(TiledCanvas& target, const TabletInput& sample, float radius);
    void setDabCallback(DabCallback callback) { dabCallback_ = std::move(callback); }
    void setTipEdgeWidth(float pixels) { settings.setTipEdgeWidth(pixels); }
    float stampAspectSpacing() const { return settings.stampAspectSpacing(); }
    void textureStartOffset(TextureStart mode, const TabletInput& sample, float repeatWidth,
                            float repeatHeight, float& u, float& v);

    JitterState saveJitterState() const;
    void restoreJitterState(const JitterState& state);

    // Stroke state, read by the document, the renderer and tests.
    bool strokeActive() const { return strokeActive_; }
    std::vector<GpuDab>& gpuQueue() { return gpuQueue_; }
    const std::vector<GpuDab>& gpuQueue() const { return gpuQueue_; }
    Rect dirtyRect() const { return dirty_; }
    // Where dabs were painted or queued since the last call (empty for none): what a view
    // must draw again. The stroke's own dirty rectangle above is not touched.
    Rect frameDirty() const { return frameDirty_; }
    Rect takeFrameDirty() {
        const Rect r = frameDirty_;
        frameDirty_ = Rect{};
        return r;
    }
    int32_t dabIndex() const { return dabIndex_; }
    float strokeArc() const { return strokeArc_; }
    float spacingCarry() const { return spacingCarry_; }
    Point2D dabPerpendicular() const { return dabPerpendicular_; }
    const std::vector<strokedual::Stamp>& dualStamps() const { return dualStamps_; }
    const DualTipMask& dualMask() const { return dualMask_; }
    float paintLoad() const { return paintLoad_; }
    Colour reservoir() const { return reservoir_; }
    float lastDabRoundness() const { return dabRoundness_; }
    float lastDabAngle() const { return dabAngle_; }
    // The stroke's start phase of the coverage pattern, in repeats (set by beginStroke).
    Point2D textureStart() const { return Point2D{textureStart_[0], textureStart_[1]}; }
    // ... and of the colour pattern.
    Point2D colourTextureStart() const { return Point2D{colourTextureStart_[0], colourTextureStart_[1]}; }

    // Which CPU road paints: the fast one writes each tile's bytes after one write gate;
    // the reference one goes through the tile's per-pixel operations. Both touch the same
    // pixels and tiles, each channel within one step of 1/255 (the differential test holds them to it).
    enum class RasterPath { Fast, Reference };
    void setRasterPath(RasterPath path) { rasterPath_ = path; }

private:
    struct DabJob;
    // The stroke calls above hold the common round dabs back and paint them together when
    // the outermost call returns; a dab of another road, or one that reads the pixels first
    // (a pickup, a clone), has the waiting ones painted before it, so every pixel still sees
    // the dabs in their order.
    class DabBatchScope {
    public:
        explicit DabBatchScope(BrushEngine& engine) : engine_(engine) { ++engine_.dabBatchDepth_; }
        ~DabBatchScope() {
            if (--engine_.dabBatchDepth_ == 0)
                engine_.flushDabBatch();
        }
        DabBatchScope(const DabBatchScope&) = delete;
        DabBatchScope& operator=(const DabBatchScope&) = delete;

    private:
        BrushEngine& engine_;
    };
    void flushDabBatch();
    void rasterise(const DabJob& job, TiledCanvas& target);
    void growDirty(const Rect& box);
    float pressureSize(float pressure) const;
    void fetchTiles(const Rect& box, TiledCanvas& target);

    bool gpuDabPass_ = false;
    uint64_t strokeSerial_ = 0;
    RasterPath rasterPath_ = RasterPath::Fast;
    BrushRandom random_;
    DabCallback dabCallback_;

    // Per-stroke state.
    bool strokeActive_ = false;
    TabletInput lastInput_;
    float spacingCarry_ = 0.0f;
    float strokeOpacity_ = 1.0f;
    float strokeOpacityJitter_ = 1.0f;
    float strokeFlowJitter_ = 1.0f;
    float strokeSizeJitter_ = 1.0f;
    float strokeAngleJitter_ = 0.0f;
    Colour strokeColour_{0.0f, 0.0f, 0.0f, 1.0f};
    bool strokeColourSet_ = false;
    Colour reservoir_{0.0f, 0.0f, 0.0f, 1.0f};
    bool reservoirPrimed_ = false;
    float paintLoad_ = 1.0f;
    float rotationOffsetRad_ = 0.0f;
    float directionAngle_ = 0.0f;
    bool initialDirectionCaptured_ = false;
    float scatterAngle_ = 0.0f;
    bool scatterAngleInUse_ = false;
    Point2D strokeDirection_;
    bool strokeDirectionValid_ = false;
    Point2D lastDabPosition_;
    bool lastDabValid_ = false;
    Rect dirty_;
    Rect frameDirty_;
    std::vector<dabspan::RoundDab> dabBatch_;
    TiledCanvas* dabBatchTarget_ = nullptr;
    int dabBatchDepth_ = 0;
    int rasterThreads_ = 0;
    std::vector<GpuDab> gpuQueue_;
    int32_t dabIndex_ = 0;
    Point2D dabPerpendicular_{0.0f, 1.0f};
    float strokeArc_ = 0.0f;
    float dualArc_ = 0.0f;
    std::vector<strokedual::Stamp> dualStamps_;
    DualTipMask dualMask_;
    float spacingMultiplier_ = 1.0f;
    float textureStart_[2] = {0.0f, 0.0f};
    float colourTextureStart_[2] = {0.0f, 0.0f};
    float colourPatternSize_[2] = {1.0f, 1.0f};
    Point2D wrapOffset_;
    int32_t copyDepth_ = 0;
    float dabRoundness_ = 1.0f;
    float dabAngle_ = 0.0f;
};

// Interpolates from a toward b along the shorter arc; the result is wrapped to -pi..pi.
float angleLerp(float a, float b, float t);

} // namespace vesk
