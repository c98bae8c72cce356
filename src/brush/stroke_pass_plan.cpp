/*
 * Decides, from the brush settings and from what the pen meets, which canvas a stroke edits and
 * whether its dabs are collected in a buffer before they land. The target is settled first,
 * because both the blend flag and the buffering rule depend on it. Nothing is kept between calls.
 */
#include "brush/stroke_pass_plan.h"

#include "brush/brush_settings.h"
#include "brush/stamp_texture.h"
#include "brush/stroke_texture.h"

namespace vesk::strokepass {

namespace {
constexpr float kBrushOff = 0.001f;
constexpr float kFullOpacity = 0.996f;
} // namespace

StrokePlan planStroke(const BrushSettings& s, bool eraser, const StrokeTarget& target) {
    StrokePlan plan;
    plan.maskTarget = target.layerPresent && target.maskEdited && !target.quickMaskActive;
    plan.quickMaskTarget = !plan.maskTarget && target.quickMaskActive && target.quickMaskCanvas;
    const bool pickup = s.blending >= kBrushOff;
    const bool plain = !plan.maskTarget && !plan.quickMaskTarget && !eraser && !pickup;
    // Counts as a shaping reason on masks too, so painting through a selection there is buffered
    // even at full opacity.
    const bool selectionPaint = target.hasSelection && !eraser && !pickup;
    plan.perDabOpacity = s.pressureOpacity || s.opacityJitter > kBrushOff;
    const bool textured = stroketex::stateFor(s).on;
    const bool dual = s.dual.enabled &&
                      (s.dual.tipType == DualTipType::Round ||
                       (s.dual.tipType == DualTipType::Sampled && s.dual.stamp && s.dual.stamp->hasLevels()));
    plan.blend = s.strokeBlendMode != 0 && !plan.maskTarget && !plan.quickMaskTarget;
    // At 0.99 even an eraser on a pixel layer is buffered; at 1.0 it needs another reason.
    const bool low = s.opacity < kFullOpacity;
    const bool shaped = low || plan.perDabOpacity || selectionPaint || s.wetEdges || textured || dual;

    if (plan.quickMaskTarget || plan.maskTarget)
        plan.buffered = shaped && !eraser && !s.cloneStamp;
    else if (!target.layerPresent || target.generatedLayer)
        plan.buffered = false;
    else
        plan.buffered = shaped || plain || plan.blend;
    return plan;
}

} // namespace vesk::strokepass
