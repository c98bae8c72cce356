// The colour of a dab: dynamics, purity, the pickup from the canvas and the paint mixing,
// and the colour pattern of one dab pixel.
#include "brush/brush_engine.h"
#include "brush/colour_jitter.h"
#include "brush/paint_mixing.h"
#include "brush/stroke_texture.h"
#include "brush/texture_asset.h"
#include "core/blend_mode.h"
#include "core/shader_constants.h"
#include "document/tiles/tiled_canvas.h"

#include <algorithm>
#include <cmath>

namespace vesk {

using namespace shaderconst;

namespace {

Colour towards(Colour c, Colour target, float t) {
    return Colour{c.r + (target.r - c.r) * t, c.g + (target.g - c.g) * t, c.b + (target.b - c.b) * t,
                  c.a + (target.a - c.a) * t};
}

} // namespace

// Average fails this test, so with it gpuPickupActive() is false and dabColour() takes the pickup
// itself when its caller allows it.
bool BrushEngine::canUseGpuPickup() const {
    const BrushSettings& s = settings;
    return gpuPickupAllowed && s.blending > kBrushOff && s.size <= kBrushGpuPickupMaxSize &&
           (s.blendMethod == BlendMethod::Mixer || s.blendMethod == BlendMethod::Smudge);
}

// A stroke that paints through a buffer needs the second permission as well; without a buffer the
// first test decides alone.
bool BrushEngine::gpuPickupActive() const {
    return canUseGpuPickup() && (!strokeHasBuffer || bufferedPickupAllowed);
}

Point2D BrushEngine::offsetAlong(Point2D point, float t, float dx, float dy) const {
    const float lead = settings.lead;
    const float len = std::sqrt(dx * dx + dy * dy);
    // Returning here also keeps a zero-length direction out of the division below. Otherwise the
    // direction's length cancels out: lead 0.5, t 20 and direction (3, 4) move the point by (6,
    // 8).
    if (std::fabs(lead) < kBrushOff || len < kBrushOff)
        return point;
    return Point2D{point.x + lead * t * dx / len, point.y + lead * t * dy / len};
}

// The steps run in a fixed order, and each enabled per-dab jitter advances random_. Reordering
// them, or drawing when a jitter is off, changes the later values of a seeded stroke. The pickup
// comes last, so it mixes with the fully adjusted colour.
Colour BrushEngine::dabColour(const TabletInput& input, float radius, const TiledCanvas& target,
                              bool pickupAllowed, float pressure) {
    const BrushSettings& s = settings;
    Colour c = strokeColourSet_ ? strokeColour_ : colour;
    if (s.fgBgPressure > kBrushOff) {
        float q = std::clamp(pressure, 0.0f, 1.0f);
        // q is the pull toward the background colour. Without the reverse flag light pressure
        // pulls hardest: pressure 0.25 gives q = 0.75, and fgBgPressure 0.8 then moves the colour
        // 0.6 of the way.
        if (!s.fgBgReverse)
            q = 1.0f - q;
        c = towards(c, backgroundColour, s.fgBgPressure * q);
    }
    if (!s.fgBgJitterPerStroke && s.fgBgJitter > kBrushOff)
        c = towards(c, backgroundColour, float(random_.next()) * s.fgBgJitter);
    if (!s.hueJitterPerStroke && s.hueJitter > kBrushOff)
        c = colourjitter::hue(c, s.hueJitter, random_);
    if (!s.saturationJitterPerStroke && s.saturationJitter > kBrushOff)
        c = colourjitter::saturation(c, s.saturationJitter, random_);
    if (!s.valueJitterPerStroke && s.valueJitter > kBrushOff)
        c = colourjitter::value(c, s.valueJitter, random_);
    if (std::fabs(s.purity) >= kBrushOff) {
        const Colour::Hsv hsv = c.toHsv();
        const float p = std::clamp(s.purity, -1.0f, 1.0f);
        // The saturation moves by |p| toward 1 for positive purity and toward 0 for negative. From
        // 0.4, purity 0.5 gives 0.7 and purity -0.5 gives 0.2.
        const float sat = std::clamp(hsv.s + std::fabs(p) * ((p > 0.0f ? 1.0f : 0.0f) - hsv.s), 0.0f, 1.0f);
        c = Colour::fromHsv(hsv.h, sat, hsv.v, c.a);
    }
    // An active GPU pickup is described by the queued record instead, so picking up here too would
    // mix the canvas colour in twice.
    if (pickupAllowed && s.blending > kBrushOff && !gpuPickupActive()) {
        const Colour picked = weightedSample(input, radius, strokeDirection_, target);
        c = mixColour(c, picked);
    }
    return c;
}

Colour BrushEngine::weightedSample(const TabletInput& input, float radius, Point2D direction,
                                   const TiledCanvas& target) const {
    const int32_t W = target.width();
    const int32_t H = target.height();
    // Points off the canvas read as clear, which the kernel skips like any clear sample.
    return samplePickupColour(Point2D{input.x, input.y}, radius, direction.x, direction.y,
                              [&](int32_t x, int32_t y) {
                                  if (x < 0 || y < 0 || x >= W || y >= H)
                                      return Colour{};
                                  // An installed sampler takes precedence over the target, but it
                                  // is still asked just for pixels inside the target's bounds.
                                  return sampler ? sampler(x, y) : target.pixelAt(x, y);
                              });
}

Colour BrushEngine::samplePickupColour(Point2D position, float radius, float dx, float dy,
                                       const PickupSampler& read) const {
    const BrushSettings& s = settings;
    const Point2D centre = offsetAlong(position, radius, dx, dy);
    if (s.pickupSize <= kBrushOff) {
        const double x = std::round(double(centre.x));
        const double y = std::round(double(centre.y));
        // The comparison is negated so that NaN fails it too. The bound of 1e9 lies inside the
        // int32_t range, which the casts below depend on, since converting a value out of range is
        // undefined.
        if (!(std::fabs(x) < 1e9 && std::fabs(y) < 1e9))
            return Colour{};
        return read(int32_t(x), int32_t(y));
    }
    // Averaging squares and taking the root afterwards gives a brighter mean than plain averaging:
    // equal weights of 0 and 1 give about 0.71 instead of 0.5. Alpha is averaged without squaring.
    const bool squared = s.mixSpace != MixSpace::Straight;
    float sr = 0.0f, sg = 0.0f, sb = 0.0f, sa = 0.0f, sw = 0.0f;
    for (const mixing::KernelPoint& k : mixing::vogelKernel()) {
        const double x = std::round(double(centre.x) + double(k.x) * s.pickupSize * radius);
        const double y = std::round(double(centre.y) + double(k.y) * s.pickupSize * radius);
        if (!(std::fabs(x) < 1e9 && std::fabs(y) < 1e9))
            continue;
        const Colour p = read(int32_t(x), int32_t(y));
        // A skipped sample adds neither colour nor weight. The division by sw therefore averages
        // over the samples that counted, and empty canvas beside the paint neither darkens the
        // result nor lowers its alpha.
        if (p.a < kBrushPickupMinAlpha)
            continue;
        sr += k.weight * (squared ? p.r * p.r : p.r);
        sg += k.weight * (squared ? p.g * p.g : p.g);
        sb += k.weight * (squared ? p.b * p.b : p.b);
        sa += k.weight * p.a;
        sw += k.weight;
    }
    if (!(sw > 0.0f))
        return Colour{};
    Colour out{sr / sw, sg / sw, sb / sw, sa / sw};
    if (squared) {
        out.r = std::sqrt(out.r);
        out.g = std::sqrt(out.g);
        out.b = std::sqrt(out.b);
    }
    return out;
}

// Smudge and the default branch keep their memory in reservoir_, so the result depends on the dabs
// before this one and calls must follow dab order.
Colour BrushEngine::mixColour(Colour brush, Colour picked) {
    const BrushSettings& s = settings;
    // The reservoir is smoothed in linear space unless the brush mixes in the straight space; the
    // final mix below uses the brush's own space.
    const MixSpace filterSpace = s.mixSpace == MixSpace::Straight ? MixSpace::Straight : MixSpace::Linear;
    const float persistence = std::clamp(s.persistence, 0.0f, 1.0f);
    const float inject = std::clamp(s.colourInject, 0.0f, 1.0f);
    auto mix = [&](Colour a, Colour b, float t, MixSpace space) {
        return mixing::mix(a, b, t, space, hueBlend);
    };
    switch (s.blendMethod) {
    case BlendMethod::Smudge:
        // The clear colour returned here lets emitDab() drop a smudge dab that found nothing to
        // drag.
        if (picked.a < kBrushPickupMinAlpha)
            return Colour{};
        // The first usable pickup fills the reservoir outright, so no colour from before it is
        // blended into the smear.
        if (!reservoirPrimed_) {
            reservoir_ = picked;
            reservoirPrimed_ = true;
        } else {
            reservoir_ = mix(picked, reservoir_, persistence, filterSpace);
        }
        return mix(picked, reservoir_, std::clamp(s.blending, 0.0f, 1.0f), s.mixSpace);
    // Average leaves the reservoir untouched, so each dab mixes from its own pickup alone.
    case BlendMethod::Average: {
        if (picked.a < kBrushPickupMinAlpha)
            return brush;
        const Colour tmp = inject > kBrushOff ? mix(picked, brush, inject, s.mixSpace) : picked;
        return mix(brush, tmp, s.blending, s.mixSpace);
    }
    default:
        // A clear pickup leaves the reservoir as it was, and the dab still mixes with what it
        // holds. The injection comes after this and is stored, so it carries over to the next dab.
        if (picked.a >= kBrushPickupMinAlpha)
            reservoir_ = mix(picked, reservoir_, persistence, filterSpace);
        if (inject > kBrushOff)
            reservoir_ = mix(reservoir_, brush, inject, s.mixSpace);
        return mix(brush, reservoir_, s.blending, s.mixSpace);
    }
}

// Changes the colour in place and leaves its alpha alone. colourPatternSize_ must already hold
// this dab's pattern size, which emitDab() sets before it makes the job.
void BrushEngine::colourTextureSample(Colour& c, int32_t x, int32_t y, Point2D centre, float amount) const {
    const BrushTextureSettings& t = settings.texture;
    if (!t.colourise || !(amount > 0.0f))
        return;
    const TextureAsset* pattern = t.colourAsset ? t.colourAsset.get() : t.asset.get();
    if (!pattern || !pattern->hasPixels())
        return;
    float qx, qy;
    // A pattern pinned to the tip is measured from the dab centre and moves with it. Otherwise it
    // is measured from the canvas, and taking off wrapOffset_ returns to unwrapped coordinates: on
    // a canvas 1000 wide, a dab shifted by -1000 reads pixel 5 at 1005.5, so the pattern runs on
    // across the edge.
    if (t.colourEachTip && t.colourPin == TexturePin::Tip) {
        qx = float(x) + 0.5f - centre.x;
        qy = float(y) + 0.5f - centre.y;
    } else {
        qx = float(x) + 0.5f - (wrapOffset_.x + t.offsetX);
        qy = float(y) + 0.5f - (wrapOffset_.y + t.offsetY);
    }
    float rx = qx, ry = qy;
    stroketex::rotateIntoPattern(qx, qy, t.rotation, rx, ry);
    Colour s = pattern->sampleColour(rx / colourPatternSize_[0] + colourTextureStart_[0],
                                     ry / colourPatternSize_[1] + colourTextureStart_[1]);
    if (t.colourInvert) {
        s.r = 1.0f - s.r;
        s.g = 1.0f - s.g;
        s.b = 1.0f - s.b;
    }
    if (t.colourBrightness != 0.0f || t.colourContrast != 0.0f) {
        s.r = stroketex::adjustValue(s.r, t.colourBrightness, t.colourContrast, false);
        s.g = stroketex::adjustValue(s.g, t.colourBrightness, t.colourContrast, false);
        s.b = stroketex::adjustValue(s.b, t.colourBrightness, t.colourContrast, false);
    }
    if (t.colourHue != 0.0f || t.colourSaturation != 0.0f) {
        const Colour::Hsl hsl = s.toHsl();
        // Adding 360 first keeps moderate negative shifts positive, and the test below catches
        // larger ones, because fmod keeps the sign of its input. Hue 350 shifted by 30 gives 740,
        // which wraps to 20.
        float h = std::fmod(hsl.h + t.colourHue + 360.0f, 360.0f);
        if (h < 0.0f)
            h += 360.0f;
        s = Colour::fromHsl(h, std::clamp(hsl.s * (1.0f + t.colourSaturation), 0.0f, 1.0f), hsl.l, s.a);
    }
    const Colour b = blendColour(int(t.colourBlend), s, c);
    c.r += (b.r - c.r) * amount;
    c.g += (b.g - c.g) * amount;
    c.b += (b.b - c.b) * amount;
}

} // namespace vesk
