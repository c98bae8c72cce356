/*
 * Turns pen samples into evenly spaced dabs: beginStroke resets the stroke's state, draws its
 * jitters and places the first dab, continueStroke interpolates further dabs along each new
 * segment, and endStroke drops the stroke's borrowed pointers. Every dab leaves through
 * scatterDab. The per-stroke jitters share one random generator, so the order of the draws is part
 * of the result. The second tip's trail is hashed from step numbers instead, which lets the
 * stroke-long stamp list and the mask around a single dab be built separately with matching
 * throws. Clone strokes also keep a snapshot of the source area, extended as needed.
 */
#include "brush/brush_engine.h"

#include "brush/colour_jitter.h"
#include "brush/dab_pixel.h"
#include "brush/round_brush_tip.h"
#include "brush/square_brush_tip.h"
#include "brush/stamp_brush_tip.h"
#include "brush/stamp_texture.h"
#include "brush/stroke_texture.h"
#include "brush/texture_asset.h"
#include "brush/textured_brush_tip.h"
#include "core/shader_constants.h"
#include "document/tiles/tiled_canvas.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace vesk {

using namespace shaderconst;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;
// Shorter movements are ignored, which also keeps continueStroke from dividing by a zero length.
constexpr float kMinSampleDistance = 0.001f;
constexpr float kMinSpacingStep = 0.5f;
// Tested once per trail step, not per stamp, so with 16 stamps a step the list can end up to 15
// above it.
constexpr size_t kMaxDualStamps = 200000;
constexpr int32_t kDualMaskWindow = 32; // stamp positions either side of the dab
constexpr int32_t kCloneStartMargin = 64;
constexpr int32_t kCloneStartMarginAllLayers = 512;

float draw(BrushRandom& r) {
    return static_cast<float>(r.next());
}

Colour towards(Colour c, Colour target, float t) {
    return Colour{c.r + (target.r - c.r) * t, c.g + (target.g - c.g) * t, c.b + (target.b - c.b) * t,
                  c.a + (target.a - c.a) * t};
}

// Null means there is no picture to use, either because the tip is not a sampled one or because
// its stamp is unset.
const StampTexture* dualStamp(const DualBrushSettings& dual) {
    return dual.tipType == DualTipType::Sampled ? dual.stamp.get() : nullptr;
}

// Stamp c of trail step k around (x, y): thrown across the stroke direction p (or in any
// direction with bothAxes) by up to `spread`, turned at random when asked.
strokedual::Stamp dualTrailStamp(const DualBrushSettings& d, float x, float y, Point2D p, float spread,
                                 int32_t k, int32_t c) {
    // Hashing k and c gives a stamp the same throw whenever it is rebuilt and leaves the engine's
    // generator untouched. The last argument separates the throw, its direction and the turn. A
    // hash of 0.75 gives s = 0.5, half the spread to one side.
    const float s = 2.0f * strokedual::trailHash(k, c, 0) - 1.0f;
    float ox = p.x * s * spread;
    float oy = p.y * s * spread;
    if (d.bothAxes) {
        const float a = kTwoPi * strokedual::trailHash(k, c, 1);
        ox = std::cos(a) * s * spread;
        oy = std::sin(a) * s * spread;
    }
    const float angle = d.randomAngle ? kTwoPi * strokedual::trailHash(k, c, 2) : 0.0f;
    return strokedual::Stamp{x + ox, y + oy, angle};
}

} // namespace

// ---- engine ---------------------------------------------------------------------------------

BrushEngine::BrushEngine() = default;

BrushEngine::BrushEngine(uint32_t seed) : random_(seed) {}

BrushEngine::~BrushEngine() = default;

// Blends along the shorter arc. From 3 to -3 the difference of -6 wraps to about 0.283, so t =
// 0.25 gives about 3.07, where a plain blend would give 1.5. The result is wrapped back into -pi
// to pi.
float angleLerp(float a, float b, float t) {
    float d = b - a;
    // Bounded so that a non-finite input cannot spin the loops.
    for (int i = 0; i < 64 && d > kPi; ++i)
        d -= kTwoPi;
    for (int i = 0; i < 64 && d < -kPi; ++i)
        d += kTwoPi;
    float r = a + d * t;
    for (int i = 0; i < 64 && r > kPi; ++i)
        r -= kTwoPi;
    for (int i = 0; i < 64 && r < -kPi; ++i)
        r += kTwoPi;
    return r;
}

// Linear between the minimum and the full size: size 40 and minimum 10 give 25 at pressure 0.5.
// Pressure is not clamped here.
float BrushEngine::pressureSize(float pressure) const {
    const BrushSettings& s = settings;
    return s.pressureSize ? (s.size - s.minSizePx) * pressure + s.minSizePx : s.size;
}

namespace {

void grow(Rect& into, const Rect& box) {
    // A rectangle with no width and no height means nothing has been collected yet. Merging with
    // it would stretch the result to its meaningless origin.
    if (into.width == 0 && into.height == 0) {
        into = box;
        return;
    }
    const int32_t x0 = std::min(into.x, box.x);
    const int32_t y0 = std::min(into.y, box.y);
    const int32_t x1 = std::max(into.right(), box.right());
    const int32_t y1 = std::max(into.bottom(), box.bottom());
    into = Rect{x0, y0, x1 - x0, y1 - y0};
}

} // namespace

// Two areas are kept because they restart at different times: beginStroke clears dirty_ but leaves
// frameDirty_ alone.
void BrushEngine::growDirty(const Rect& box) {
    grow(dirty_, box);
    grow(frameDirty_, box);
}

// Serves both the main and the colour pattern, so the two share the texture's offset and rotation
// settings. Any draws made here come before the per-stroke jitters.
void BrushEngine::textureStartOffset(TextureStart mode, const TabletInput& sample, float repeatWidth,
                                     float repeatHeight, float& u, float& v) {
    stroketex::textureStartOffset(mode, sample.x, sample.y, repeatWidth, repeatHeight,
                                  settings.texture.offsetX, settings.texture.offsetY,
                                  settings.texture.rotation, random_, u, v);
}

// Other tip types, and an unset tip, give 0, since dynamic_cast on a null pointer yields null.
float BrushEngine::tipFalloffSetting() const {
    if (auto* round = dynamic_cast<const RoundBrushTip*>(settings.tip.get()))
        return round->falloff;
    if (auto* square = dynamic_cast<const SquareBrushTip*>(settings.tip.get()))
        return square->falloff;
    return 0.0f;
}

float BrushEngine::tipEdgeWidth() const {
    if (auto* round = dynamic_cast<const RoundBrushTip*>(settings.tip.get()))
        return round->edgeAAPx;
    if (auto* square = dynamic_cast<const SquareBrushTip*>(settings.tip.get()))
        return square->edgeAAPx;
    return 0.0f;
}

void BrushEngine::beginStroke(const TabletInput& input, TiledCanvas& target) {
    const DabBatchScope batch(*this);
    // Shared by all engines, so strokes of different engines get different serials. The first one
    // is 1.
    static std::atomic<uint64_t> strokeSerials{0};
    strokeSerial_ = ++strokeSerials;
    BrushSettings& s = settings;
    lastInput_ = input;
    spacingCarry_ = 0.0f;
    strokeActive_ = true;
    scatterAngleInUse_ = false;
    copyDepth_ = 0;
    wrapOffset_ = Point2D{};
    gpuQueue_.clear();
    dirty_ = Rect{};

    setTipEdgeWidth(tipEdgeWidth());

    // Pattern start phases.
    textureStart_[0] = textureStart_[1] = 0.0f;
    colourTextureStart_[0] = colourTextureStart_[1] = 0.0f;
    const BrushTextureSettings& tex = s.texture;
    if (tex.enabled) {
        // A pattern pinned to each tip keeps phase 0 here. Otherwise the phase is fixed once from
        // the first sample, with the repeat in scaled pixels: a 256 wide asset at scale 0.5
        // repeats every 128. The floor of 1 keeps the repeat from reaching zero.
        if (!(tex.eachTip && tex.pin == TexturePin::Tip) && tex.asset && tex.asset->hasPixels()) {
            textureStartOffset(tex.start, input, std::max(1.0f, float(tex.asset->width) * tex.scale),
                               std::max(1.0f, float(tex.asset->height) * tex.scale), textureStart_[0],
                               textureStart_[1]);
        }
        // Without an asset of its own, the colour pattern uses the main texture's.
        const TextureAsset* cp = tex.colourAsset ? tex.colourAsset.get() : tex.asset.get();
        if (tex.colourise && !(tex.colourEachTip && tex.colourPin == TexturePin::Tip) && cp &&
            cp->hasPixels()) {
            textureStartOffset(tex.colourStart, input, std::max(1.0f, float(cp->width) * tex.colourScale),
                               std::max(1.0f, float(cp->height) * tex.colourScale), colourTextureStart_[0],
                               colourTextureStart_[1]);
        }
    }

    // Per-stroke jitters.
    strokeOpacity_ = s.opacity;
    // A factor that only lowers the value: jitter 0.3 with a draw of 0.5 gives 0.85. A jitter that
    // is off draws nothing, so switching one on or off shifts the random values of all that
    // follow.
    strokeOpacityJitter_ = s.opacityJitterPerStroke && s.opacityJitter > kBrushOff
                               ? 1.0f - draw(random_) * s.opacityJitter
                               : 1.0f;
    strokeFlowJitter_ =
        s.flowJitterPerStroke && s.flowJitter > kBrushOff ? 1.0f - draw(random_) * s.flowJitter : 1.0f;
    strokeSizeJitter_ =
        s.sizeJitterPerStroke && s.sizeJitter > kBrushOff ? 1.0f - draw(random_) * s.sizeJitter : 1.0f;
    // Signed, unlike the factors above: jitter 0.5 with a draw of 0.75 turns the tip by a quarter
    // of pi.
    strokeAngleJitter_ = s.angleJitterPerStroke && s.angleJitter > kBrushOff
                             ? (2.0f * draw(random_) - 1.0f) * s.angleJitter * kPi
                             : 0.0f;

    reservoir_ = colour;
    reservoirPrimed_ = false;
    rotationOffsetRad_ = s.rotationOffset * kPi / 180.0f;
    paintLoad_ = std::clamp(s.load, 0.0f, 1.0f);
    // No movement is known yet, so the direction starts at the bare rotation offset.
    directionAngle_ = rotationOffsetRad_;
    initialDirectionCaptured_ = false;
    strokeDirection_ = Point2D{};
    strokeDirectionValid_ = false;
    lastDabPosition_ = Point2D{};
    lastDabValid_ = false;
    dabIndex_ = 0;
    strokeArc_ = 0.0f;
    dualArc_ = 0.0f;
    // Matches a stroke running along +x until a real direction is known.
    dabPerpendicular_ = Point2D{0.0f, 1.0f};
    spacingMultiplier_ = stampAspectSpacing();
    dualStamps_.clear();

    // This is step 0 of the trail. advanceDualTrail starts at step 1 while the arc is 0, so the
    // pen-down stamps are not laid twice. The list must already be cleared.
    if (dualUsable()) {
        const float size = pressureSize(input.pressure);
        emitDualStamps(input.x, input.y, Point2D{0.0f, 1.0f},
                       size * std::clamp(s.dual.scatter, 0.0f, 1.0f) * 0.5f, 0);
    }

    // Per-stroke colour dynamics.
    strokeColour_ = colour;
    strokeColourSet_ = false;
    if (s.hueJitterPerStroke && s.hueJitter > kBrushOff) {
        strokeColour_ = colourjitter::hue(strokeColour_, s.hueJitter, random_);
        strokeColourSet_ = true;
    }
    if (s.saturationJitterPerStroke && s.saturationJitter > kBrushOff) {
        strokeColour_ = colourjitter::saturation(strokeColour_, s.saturationJitter, random_);
        strokeColourSet_ = true;
    }
    if (s.valueJitterPerStroke && s.valueJitter > kBrushOff) {
        strokeColour_ = colourjitter::value(strokeColour_, s.valueJitter, random_);
        strokeColourSet_ = true;
    }
    if (s.fgBgJitterPerStroke && s.fgBgJitter > kBrushOff) {
        strokeColour_ = towards(strokeColour_, backgroundColour, draw(random_) * s.fgBgJitter);
        strokeColourSet_ = true;
    }

    // The clone source's snapshot.
    if (s.cloneStamp && cloneSourceSet) {
        // The farthest scatter plus half the tip: size 40 with scatter 0.5 gives 40.
        const float radius = s.size * s.scatter + s.size * 0.5f;
        // A valid snapshot is only extended, and not even that while frozen. A missing one is
        // taken only if its generation is still the one this engine last recorded.
        if (cloneCache.valid) {
            if (!cacheFrozen)
                ensurePickupRegion(target, input, radius);
        } else if (cloneCache.generation == cacheGeneration) {
            // The margin leaves room for the needed area to grow or move before ensurePickupRegion
            // has to extend the snapshot.
            const int32_t margin = sampleAllLayers ? kCloneStartMarginAllLayers : kCloneStartMargin;
            const double reach = double(radius) + margin;
            // Clamped to the canvas while still in double, so the casts below stay in range. A
            // source area wholly outside the canvas ends up empty and takes no snapshot.
            const double fx0 = std::max(0.0, std::floor(double(cloneSource.x) - reach));
            const double fy0 = std::max(0.0, std::floor(double(cloneSource.y) - reach));
            const double fx1 = std::min(double(target.width()), std::ceil(double(cloneSource.x) + reach));
            const double fy1 = std::min(double(target.height()), std::ceil(double(cloneSource.y) + reach));
            if (fx1 > fx0 && fy1 > fy0) {
                const int32_t x0 = int32_t(fx0), y0 = int32_t(fy0);
                const int32_t w = int32_t(fx1 - fx0), h = int32_t(fy1 - fy0);
                if (sampleAllLayers && sampleStack)
                    PickupCache::sampleAllLayers(cloneCache, sampleStack, x0, y0, w, h);
                else
                    PickupCache::sampleLayer(cloneCache, target, x0, y0, w, h);
                // ensurePickupRegion works only while these two match, so the value has to be
                // taken after sampling.
                cacheGeneration = cloneCache.generation;
            }
        }
    }

    // Comes last because it relies on the state set above. The zero movement says there is no
    // direction yet.
    scatterDab(input, 0.0f, 0.0f, target);
}

void BrushEngine::continueStroke(const TabletInput& input, TiledCanvas& target) {
    const DabBatchScope batch(*this);
    if (!strokeActive_)
        return;
    const BrushSettings& s = settings;
    const float ddx = input.x - lastInput_.x;
    const float ddy = input.y - lastInput_.y;
    const float d = std::sqrt(ddx * ddx + ddy * ddy);
    // Written as a negation so that a NaN distance is dropped too. lastInput_ stays put, so tiny
    // movements add up until they are long enough.
    if (!(d >= kMinSampleDistance))
        return;
    // The newest pressure sets the step for the whole segment, while each dab's own pressure is
    // interpolated.
    const float sizeNow = pressureSize(input.pressure);
    if (s.cloneStamp && cloneSourceSet && cloneCache.valid && !cacheFrozen)
        ensurePickupRegion(target, input, s.size * s.scatter + s.size * 0.5f);

    // The carry holds the distance since the last dab, which keeps the spacing even across
    // segments however the samples fall.
    spacingCarry_ += d;
    const float step = std::max(kMinSpacingStep, sizeNow * spacingMultiplier_ * s.spacing);
    // A step that adds nothing to the carry (a huge carry in float) would never end the loop.
    while (step <= spacingCarry_ && spacingCarry_ - step < spacingCarry_) {
        // With 4 carried over, a segment of 10 and a step of 6, the dabs land at t = 0.2 and 0.8,
        // and 2 is carried on. If the step has shrunk below the old carry, t would be negative, so
        // the clamp puts that dab at the segment's start.
        const float t = std::clamp(1.0f - (spacingCarry_ - step) / d, 0.0f, 1.0f);
        TabletInput dab;
        dab.x = lastInput_.x + (input.x - lastInput_.x) * t;
        dab.y = lastInput_.y + (input.y - lastInput_.y) * t;
        dab.pressure = lastInput_.pressure + (input.pressure - lastInput_.pressure) * t;
        dab.tiltX = lastInput_.tiltX + (input.tiltX - lastInput_.tiltX) * t;
        dab.tiltY = lastInput_.tiltY + (input.tiltY - lastInput_.tiltY) * t;
        dab.rotation = lastInput_.rotation + (input.rotation - lastInput_.rotation) * t;
        // Advanced before the dab, because buildDualMask takes it as the dab's own distance along
        // the stroke.
        strokeArc_ += step;
        scatterDab(dab, ddx, ddy, target);
        spacingCarry_ -= step;
    }
    // Must run before lastInput_ is replaced, since the trail needs the segment's start.
    advanceDualTrail(Point2D{lastInput_.x, lastInput_.y}, Point2D{input.x, input.y}, sizeNow);
    lastInput_ = input;
}

void BrushEngine::endStroke() {
    strokeActive_ = false;
    gpuQueue_.clear();
    // The layer sampling choice, its stack and the dab callback last for one stroke and must be
    // set again for the next. dirty_ and the clone snapshot are kept.
    sampleAllLayers = false;
    sampleStack = nullptr;
    dabCallback_ = nullptr;
}

// ---- second-tip trail -----------------------------------------------------------------------

bool BrushEngine::dualUsable() const {
    const DualBrushSettings& d = settings.dual;
    if (!d.enabled)
        return false;
    if (d.tipType == DualTipType::Round)
        return true;
    return d.stamp && d.stamp->hasLevels();
}

float BrushEngine::dualSpacing() const {
    const DualBrushSettings& d = settings.dual;
    float tipSize = d.size;
    // Keeps the second tip in proportion to the brush: size 20 set at reference size 50 becomes 40
    // on a brush of size 100.
    if (d.scaleWithBrush && settings.size > 0.0f && d.referenceSize > 0.0f)
        tipSize *= settings.size / d.referenceSize;
    float aspect = 1.0f;
    if (const StampTexture* st = dualStamp(d); st && st->hasLevels()) {
        const float w = float(st->contentWidth > 0 ? st->contentWidth : st->size);
        const float h = float(st->contentHeight > 0 ? st->contentHeight : st->size);
        // Narrow stamps are laid closer together: content of 100 by 25 quarters the spacing.
        // Content sizes that are not positive fall back to the texture's size.
        if (std::max(w, h) >= 1.0f)
            aspect = std::min(w, h) / std::max(w, h);
    }
    // The floor of 0.5 matters beyond looks, as the trail and the mask both divide by this value.
    return std::max(0.5f, std::max(0.01f, d.spacing) * std::max(1.0f, tipSize) * aspect);
}

void BrushEngine::emitDualStamps(float x, float y, Point2D p, float spread, int32_t k) {
    const DualBrushSettings& d = settings.dual;
    const int32_t count = std::clamp(d.count, 1, 16);
    for (int32_t c = 0; c < count; ++c)
        dualStamps_.push_back(dualTrailStamp(d, x, y, p, spread, k, c));
}

void BrushEngine::advanceDualTrail(Point2D from, Point2D to, float sizeNow) {
    if (!dualUsable())
        return;
    const float vx = to.x - from.x;
    const float vy = to.y - from.y;
    const float L = std::sqrt(vx * vx + vy * vy);
    // Protects the divisions by L below and also turns away NaN.
    if (!(L >= 0.0001f))
        return;
    const float step = dualSpacing();
    const float spread = sizeNow * std::clamp(settings.dual.scatter, 0.0f, 1.0f) * 0.5f;
    const Point2D perp{-vy / L, vx / L};
    // Stamps sit at whole multiples of the step from pen-down, so no carry is needed. With step
    // 10, arc 25 and length 20, steps 3 and 4 land 5 and 15 into the segment. A stamp exactly on a
    // joint belongs to the earlier segment.
    for (int64_t k = int64_t(std::floor(dualArc_ / step)) + 1;
         float(k) * step <= dualArc_ + L && dualStamps_.size() < kMaxDualStamps && k < INT32_MAX; ++k) {
        const float along = float(k) * step - dualArc_;
        emitDualStamps(from.x + vx / L * along, from.y + vy / L * along, perp, spread, int32_t(k));
    }
    dualArc_ += L;
}

void BrushEngine::stampDualTip(float cx, float cy, float radius, float angle) {
    // The qualified name picks the free function; unqualified, it would find this member instead.
    vesk::stampDualTip(dualMask_, cx, cy, radius, angle, settings.dual, dualStamp(settings.dual));
}

// Rebuilds the trail near one dab as if the stroke were straight there. The bounds are inclusive,
// hence the + 1 in the size: 10 to 14 is 5 pixels. On false, dualMask_ keeps its earlier contents.
bool BrushEngine::buildDualMask(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float cx, float cy,
                                float diameter) {
    if (!dualUsable() || dualPass)
        return false;
    const DualBrushSettings& d = settings.dual;
    dualMask_.reset(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    const float step = dualSpacing();
    const int32_t count = std::clamp(d.count, 1, 16);
    const float scatterAmount = std::clamp(d.scatter, 0.0f, 1.0f);
    float tipSize = d.size;
    if (d.scaleWithBrush && settings.size > 0.0f && d.referenceSize > 0.0f)
        tipSize *= settings.size / d.referenceSize;
    const float secRad = std::max(1.0f, tipSize) * 0.5f;
    const float spread = diameter * scatterAmount * 0.5f;
    // The farthest along the stroke that a stamp's centre can be and still touch the dab.
    const float reach = diameter * 0.5f + secRad + spread;
    const double mid = std::floor(double(strokeArc_) / step + 0.5);
    // With arc 100, step 10 and reach 35 this runs from step 6 to 14. The window caps it at 65
    // positions, or 1,040 stamps at 16 each, when a tiny step meets a large brush. Near pen-down
    // the steps can be negative, so the mask is filled behind the start as well.
    const double kFirst = std::max(std::floor((double(strokeArc_) - reach) / step), mid - kDualMaskWindow);
    const double kLast = std::min(std::ceil((double(strokeArc_) + reach) / step), mid + kDualMaskWindow);
    const Point2D p = dabPerpendicular_;
    // Turns the perpendicular back into the stroke direction: (0, 1) gives (1, 0).
    const Point2D along{p.y, -p.x};
    for (double kd = kFirst; kd <= kLast; kd += 1.0) {
        const int32_t k = int32_t(kd);
        const float shift = float(kd) * step - strokeArc_;
        const float bx = cx + along.x * shift;
        const float by = cy + along.y * shift;
        for (int32_t c = 0; c < count; ++c) {
            const strokedual::Stamp stamp = dualTrailStamp(d, bx, by, p, spread, k, c);
            stampDualTip(stamp.x, stamp.y, secRad, stamp.angle);
        }
    }
    return true;
}

// ---- dither, jitter snapshot, clone refill --------------------------------------------------

float BrushEngine::dithered(float v, int32_t x, int32_t y, uint32_t seed) const {
    // Exact 0 and 1 pass through, so empty and solid areas get no noise.
    if (!settings.dither || !(v > 0.0f && v < 1.0f))
        return v;
    const float h = strokedual::trailHash(x, y, int32_t(kBrushDitherSalt + seed));
    // Shifts the value by at most half an 8-bit step. The noise depends only on pixel and seed, so
    // it repeats exactly.
    return std::clamp(v + (h - 0.5f) / 255.0f, 0.0f, 1.0f);
}

float BrushEngine::ditherAmount(float v, int32_t x, int32_t y, int32_t dabIndex) const {
    return dabpixel::ditherAmount(settings.dither, v, x, y, dabIndex);
}

// Captures the generator together with the direction, load and dab count, so that dabs can be
// tried and then repeated alike. The spacing carry, last input, arcs, trail list and reservoir are
// not included, so this does not rewind the whole stroke.
JitterState BrushEngine::saveJitterState() const {
    JitterState s;
    s.random = random_;
    s.lastDabPosition = lastDabPosition_;
    s.lastDabValid = lastDabValid_;
    s.strokeDirection = strokeDirection_;
    s.strokeDirectionValid = strokeDirectionValid_;
    s.directionAngle = directionAngle_;
    s.initialDirectionCaptured = initialDirectionCaptured_;
    s.paintLoad = paintLoad_;
    s.dabIndex = dabIndex_;
    return s;
}

// Has to mirror saveJitterState: a field added to one must be added to the other.
void BrushEngine::restoreJitterState(const JitterState& s) {
    random_ = s.random;
    lastDabPosition_ = s.lastDabPosition;
    lastDabValid_ = s.lastDabValid;
    strokeDirection_ = s.strokeDirection;
    strokeDirectionValid_ = s.strokeDirectionValid;
    directionAngle_ = s.directionAngle;
    initialDirectionCaptured_ = s.initialDirectionCaptured;
    paintLoad_ = s.paintLoad;
    dabIndex_ = s.dabIndex;
}

void BrushEngine::ensurePickupRegion(TiledCanvas& target, const TabletInput& /*sample*/, float radius) {
    // A generation other than the recorded one means the snapshot was changed elsewhere, so it is
    // left alone.
    if (!cloneCache.valid || cloneCache.generation != cacheGeneration)
        return;
    const double fx0 = std::floor(double(cloneSource.x) - radius);
    const double fy0 = std::floor(double(cloneSource.y) - radius);
    const double fx1 = std::ceil(double(cloneSource.x) + radius);
    const double fy1 = std::ceil(double(cloneSource.y) + radius);
    // The negated test also rejects NaN. The limits keep the casts valid and let x0 + w, at most
    // about 2e9, fit in int32_t.
    if (!(fx1 - fx0 < 1e9 && fy1 - fy0 < 1e9) || std::fabs(fx0) > 1e9 || std::fabs(fy0) > 1e9)
        return;
    const int32_t x0 = int32_t(fx0), y0 = int32_t(fy0);
    const int32_t w = int32_t(fx1 - fx0), h = int32_t(fy1 - fy0);
    // The common case during a stroke, which makes calling this for every sample cheap.
    if (cloneCache.covers(x0, y0, w, h))
        return;
    if (sampleAllLayers && sampleStack)
        cloneCache.extendFromLayers(sampleStack, x0, y0, w, h);
    else
        cloneCache.extendFromLayer(target, x0, y0, w, h);
    // Extending may change the generation; without this the next call would return at the first
    // test.
    cacheGeneration = cloneCache.generation;
}

} // namespace vesk
