/*
 * Turns a stored preset into live brush settings and gives callers one way to adjust whichever tip
 * is in use. fromPreset builds a tip object from the preset's plain fields and carries the limits
 * across without enforcing them; applyLimits does that as a separate step. The remaining methods
 * find the tip's concrete type by dynamic_cast, and a tip that lacks the property, or a null one,
 * is left alone or answered with a neutral value.
 */
#include "brush/brush_settings.h"

#include "settings/startup_facts.h"
#include "brush/brush_preset.h"
#include "brush/round_brush_tip.h"
#include "brush/square_brush_tip.h"
#include "brush/stamp_brush_tip.h"
#include "brush/stamp_texture.h"
#include "brush/textured_brush_tip.h"

#include <algorithm>

namespace vesk {

namespace {

// Raises v to lo and lowers it to hi, each only when that limit is set (not negative).
float clampToLimits(float v, float lo, float hi) {
    // The upper limit is applied last, so it wins if the two cross: v = 50 with lo = 60 and hi =
    // 40 ends at 40. Zero counts as a set limit.
    if (lo >= 0.0f && v < lo) {
        v = lo;
    }
    if (hi >= 0.0f && v > hi) {
        v = hi;
    }
    return v;
}

// The tip keeps ownership, so the pointer is good only while the tip holds that stamp. Null for
// computed tips and for a null tip.
const StampTexture* tipStamp(const BrushTip* tip) {
    if (auto* s = dynamic_cast<const StampBrushTip*>(tip)) {
        return s->stamp.get();
    }
    if (auto* t = dynamic_cast<const TexturedBrushTip*>(tip)) {
        return t->stamp.get();
    }
    return nullptr;
}

} // namespace

float tipEdgeWidth() {
    // The mode is read at each call and the width is passed on by value, so a mode change does not
    // reach existing tips from here; setTipEdgeWidth does that.
    return cachedBrushPixelMode ? 0.0f : 1.5f;
}

// Starting with a round tip is what lets fromPreset leave an unknown kind untouched.
BrushSettings::BrushSettings() : tip(makeRoundBrushTip()) {}

BrushSettings BrushSettings::fromPreset(const BrushPreset& p) {
    BrushSettings s;
    // The 0.01 floor matches the one renderThumbnails uses, so the short axis never collapses to
    // zero. Most other numbers are copied as stored, without a range check.
    s.roundness = std::clamp(p.roundness, 0.01f, 1.0f);
    s.roundnessJitter = std::clamp(p.roundnessJitter, 0.0f, 1.0f);
    s.roundnessMin = std::clamp(p.roundnessMin, 0.01f, 1.0f);
    s.flipX = p.flipX;
    s.flipY = p.flipY;
    s.simulatedTip = p.simulatedTip;
    // Carried so that a preview looks like the brush paints; a preview renderer that runs
    // no commit passes simply ignores the wet-edge and stroke-blend fields.
    s.buildUp = p.buildUp;
    s.noise = p.noise;
    s.wetEdges = p.wetEdges;
    s.wetFill = p.wetFill;
    s.wetEdgeSize = p.wetEdgeSize;
    s.strokeBlendMode = p.strokeBlendMode;
    s.coatStrength = p.coatStrength;
    s.size = p.size;
    // Converts a percentage into pixels: 25 percent of size 20 gives 5. The clamp keeps the
    // minimum from exceeding a positive size.
    s.minSizePx = std::clamp(p.minSizePercent, 0.0f, 100.0f) / 100.0f * p.size;
    s.opacityMin = p.opacityMin;
    s.opacity = p.opacity;
    s.flowMin = p.flowMin;
    s.flow = p.flow;
    s.opacityJitter = p.opacityJitter;
    s.flowJitter = p.flowJitter;
    s.opacityJitterPerStroke = p.opacityJitterPerStroke;
    s.flowJitterPerStroke = p.flowJitterPerStroke;
    s.sizeJitter = p.sizeJitter;
    s.sizeJitterPerStroke = p.sizeJitterPerStroke;
    s.angleJitter = p.angleJitter;
    s.angleJitterPerStroke = p.angleJitterPerStroke;
    s.scatterRotationRandom = p.scatterRotationRandom;
    s.spacing = p.spacing;
    s.pressureSize = p.pressureSize;
    s.pressureOpacity = p.pressureOpacity;
    s.pressureFlow = p.pressureFlow;
    s.brushType = p.brushType;
    s.dither = p.dither;
    s.blending = p.blending;
    s.persistence = p.persistence;
    s.blendMethod = p.blendMethod;
    s.mixSpace = p.mixSpace;
    s.pickupSize = p.pickupSize;
    s.lead = p.lead;
    s.colourInject = p.colourInject;
    s.load = p.load;
    s.drain = p.drain;
    s.cloneStamp = p.cloneStamp;
    s.hueJitter = p.hueJitter;
    s.valueJitter = p.valueJitter;
    s.fgBgJitter = p.fgBgJitter;
    s.saturationJitter = p.saturationJitter;
    s.purity = std::clamp(p.purity, -1.0f, 1.0f);
    s.hueJitterPerStroke = p.hueJitterPerStroke;
    s.saturationJitterPerStroke = p.saturationJitterPerStroke;
    s.valueJitterPerStroke = p.valueJitterPerStroke;
    s.fgBgJitterPerStroke = p.fgBgJitterPerStroke;
    s.fgBgPressure = p.fgBgPressure;
    s.fgBgReverse = p.fgBgReverse;
    s.textureStrength = p.textureStrength;
    s.rotationMode = p.rotationMode;
    s.rotationOffset = p.rotationOffset;
    s.scatter = p.scatter;
    s.scatterBothAxes = p.scatterBothAxes;
    s.scatterPressure = p.scatterPressure;
    s.count = p.count;
    s.countJitter = p.countJitter;
    s.countPressure = p.countPressure;

    switch (p.tipKind) {
    case BrushTip::Round: {
        auto t = makeRoundBrushTip();
        // Hardness is written straight to the field, so it must be set before setEdgeWidth, which
        // works out the effective hardness from it.
        t->hardness = p.hardness;
        t->falloff = p.falloff;
        t->setEdgeWidth(tipEdgeWidth()); // radius is still 0, so effective = hardness
        s.tip = t;
        break;
    }
    case BrushTip::Square: {
        auto t = makeSquareBrushTip();
        t->hardness = p.hardness;
        t->falloff = p.falloff;
        t->setEdgeWidth(tipEdgeWidth());
        s.tip = t;
        break;
    }
    case BrushTip::Stamp: {
        auto t = makeStampBrushTip();
        // The image is shared, not copied. If the preset has no stamp object yet, this stays null
        // even after a later ensureStampLoaded on the preset, so load first and convert
        // afterwards.
        t->stamp = p.stamp;
        t->hardness = p.hardness;
        s.tip = t;
        break;
    }
    case BrushTip::Textured: {
        auto t = makeTexturedBrushTip();
        t->stamp = p.stamp;
        t->hardness = p.hardness;
        s.tip = t;
        break;
    }
    default:
        break; // an unknown kind keeps the default round tip
    }

    s.texture = p.texture;
    s.dual = p.dual;
    s.altDragAttribute = p.altDragAttribute;
    s.altDragLimit = p.altDragLimit;
    s.sizeLimitMin = p.sizeLimitMin;
    s.sizeLimitMax = p.sizeLimitMax;
    s.opacityLimitMin = p.opacityLimitMin;
    s.opacityLimitMax = p.opacityLimitMax;
    s.flowLimitMin = p.flowLimitMin;
    s.flowLimitMax = p.flowLimitMax;
    s.hardnessLimitMin = p.hardnessLimitMin;
    s.hardnessLimitMax = p.hardnessLimitMax;
    return s;
}

void BrushSettings::applyLimits() {
    // Taken before size is limited, so the minimum keeps its proportion: size 200 with minimum 50
    // and an upper limit of 100 becomes 100 with minimum 25. A size of zero gives ratio 0 instead
    // of a division by zero.
    const float ratio = size > 0.0f ? minSizePx / size : 0.0f;
    size = clampToLimits(size, sizeLimitMin, sizeLimitMax);
    // A minimum that began above the size is cut down to it. The inner max keeps the upper bound
    // from falling below 0, which std::clamp requires.
    minSizePx = std::clamp(size * ratio, 0.0f, std::max(size, 0.0f));
    opacity = clampToLimits(opacity, opacityLimitMin, opacityLimitMax);
    flow = clampToLimits(flow, flowLimitMin, flowLimitMax);
    // Without this test the limits would be applied to the placeholder 1.0 that tipHardness
    // reports for other tips.
    if (tipSupportsHardness()) {
        setTipHardness(clampToLimits(tipHardness(), hardnessLimitMin, hardnessLimitMax));
    }
}

// Only computed tips take a radius here; for stamp and textured tips the call does nothing.
void BrushSettings::setDabRadiusPx(float radius) {
    if (auto* r = dynamic_cast<RoundBrushTip*>(tip.get())) {
        r->setRadius(radius);
    } else if (auto* q = dynamic_cast<SquareBrushTip*>(tip.get())) {
        q->setRadius(radius);
    }
}

void BrushSettings::setTipEdgeWidth(float pixels) {
    // The 2-pixel ceiling is the same one renderThumbnails puts on the edge.
    const float w = std::clamp(pixels, 0.0f, 2.0f);
    if (auto* r = dynamic_cast<RoundBrushTip*>(tip.get())) {
        r->setEdgeWidth(w);
    } else if (auto* q = dynamic_cast<SquareBrushTip*>(tip.get())) {
        q->setEdgeWidth(w);
    }
}

float BrushSettings::tipHardness() const {
    const BrushTip* t = tip.get();
    if (auto* r = dynamic_cast<const RoundBrushTip*>(t)) {
        return r->hardness;
    }
    if (auto* q = dynamic_cast<const SquareBrushTip*>(t)) {
        return q->hardness;
    }
    if (auto* s = dynamic_cast<const StampBrushTip*>(t)) {
        return s->hardness;
    }
    if (auto* x = dynamic_cast<const TexturedBrushTip*>(t)) {
        return x->hardness;
    }
    // Not a stored value: callers that must tell a real 1.0 from this fallback ask
    // tipSupportsHardness.
    return 1.0f;
}

void BrushSettings::setTipHardness(float value) {
    const float h = std::clamp(value, 0.0f, 1.0f);
    BrushTip* t = tip.get();
    if (auto* r = dynamic_cast<RoundBrushTip*>(t)) {
        // Round and square tips go through their setter because their effective hardness also
        // depends on edge width and radius; stamp and textured tips take the plain field.
        r->setHardness(h);
    } else if (auto* q = dynamic_cast<SquareBrushTip*>(t)) {
        q->setHardness(h);
    } else if (auto* s = dynamic_cast<StampBrushTip*>(t)) {
        s->hardness = h;
    } else if (auto* x = dynamic_cast<TexturedBrushTip*>(t)) {
        x->hardness = h;
    }
}

// The four types here must match those in tipHardness and setTipHardness. A new tip kind with a
// hardness has to be added to all three.
bool BrushSettings::tipSupportsHardness() const {
    const BrushTip* t = tip.get();
    return dynamic_cast<const RoundBrushTip*>(t) || dynamic_cast<const SquareBrushTip*>(t) ||
           dynamic_cast<const StampBrushTip*>(t) || dynamic_cast<const TexturedBrushTip*>(t);
}

// Gives the shorter side of the stamp's content over its longer side, from 0 to 1: content of 100
// x 40 gives 0.4. Computed tips, unloaded stamps and empty content give 1, which leaves a spacing
// multiplied by it unchanged.
float BrushSettings::stampAspectSpacing() const {
    const StampTexture* stamp = tipStamp(tip.get());
    if (!stamp || !stamp->hasLevels()) {
        return 1.0f;
    }
    const float w = static_cast<float>(stamp->contentWidth);
    const float h = static_cast<float>(stamp->contentHeight);
    const float larger = std::max(w, h);
    if (larger < 1.0f) {
        return 1.0f;
    }
    return std::max(std::min(w, h), 0.0f) / larger;
}

} // namespace vesk
