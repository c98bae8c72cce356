/*
 * Turns the accumulated motion of a drag into brush settings. Size and value are worked out afresh
 * from the start values and the running totals h and v, so begin must run before the first
 * altDragAdjust, and clamping in one call does not shift the next.
 */
#include "canvas/alt_drag_adjust.h"

#include "brush/brush_settings.h"

#include <algorithm>
#include <cmath>

namespace vesk {

void AltDragState::begin(float size, float value) {
    h = v = 0.0f;
    prevH = prevV = 0.0f;
    motionH = motionV = 0.0f;
    startSize = size;
    startValue = value;
    sizeText.clear();
    valueText.clear();
}

float altDragStartValue(const BrushSettings& brush) {
    switch (brush.altDragAttribute) {
    case 1:
        return brush.opacity;
    case 2:
        return brush.flow;
    case 3:
        return brush.tipHardness();
    default:
        return 0.0f;
    }
}

void trackDominantAxis(AltDragState& s) {
    // The old sum fades to 70 % before the new motion is added: a sum of 10 and a move of 4 give
    // 11.
    s.motionH = s.motionH * 0.7f + std::fabs(s.h - s.prevH);
    s.motionV = s.motionV * 0.7f + std::fabs(s.v - s.prevV);
    s.prevH = s.h;
    s.prevV = s.v;
    // When neither axis leads by enough the last choice stands, which stops flicker on a diagonal
    // drag.
    if (s.motionV > 1.15f * s.motionH)
        s.dominantAxis = 0;
    else if (s.motionH > 1.15f * s.motionV)
        s.dominantAxis = 1;
}

void altDragAdjust(AltDragState& s, BrushSettings& engineBrush, int sizeSpeedPct, int rateSpeedPct) {
    BrushSettings b = engineBrush;
    const float sizeSpeed = float(std::clamp(sizeSpeedPct, 25, 400));
    const float rateSpeed = float(std::clamp(rateSpeedPct, 25, 400));
    if (s.sizeDrag) {
        const float oldSize = b.size;
        // Taken before the size changes; a zero size gives ratio 0 instead of a division by zero.
        const float ratio = oldSize > 0.0f ? b.minSizePx / oldSize : 0.0f;
        // At 100 % speed, h = 10 from a start size of 20 gives 46; a minimum of 5 at size 20
        // becomes 11.5.
        b.size = std::clamp(sizeSpeed / 100.0f * s.h * 2.6f + s.startSize, 1.0f, 3000.0f);
        b.minSizePx = std::clamp(ratio * b.size, 0.0f, b.size);
    }
    const float floor = b.altDragLimit ? 0.05f : 0.0f;
    // At 100 % speed, v = 20 adds 0.26 to the start value.
    const float q = s.v * 0.005f * 2.6f * rateSpeed / 100.0f + s.startValue;
    s.valueText.clear();
    switch (b.altDragAttribute) {
    case 1:
        b.opacity = std::clamp(q, floor, 1.0f);
        s.valueText = QStringLiteral("Opacity: %1%").arg(int(b.opacity * 100.0f + 0.5f));
        break;
    case 2:
        b.flow = std::clamp(q, floor, 1.0f);
        s.valueText = QStringLiteral("Flow: %1%").arg(int(b.flow * 100.0f + 0.5f));
        break;
    case 3:
        if (b.tipSupportsHardness()) {
            const float hardness = std::clamp(q, 0.0f, 1.0f);
            b.setTipHardness(hardness);
            s.valueText = QStringLiteral("Hardness: %1%").arg(int(hardness * 100.0f + 0.5f));
        }
        break;
    default:
        break;
    }
    b.applyLimits();
    engineBrush = b;
    trackDominantAxis(s);
    s.sizeText = s.sizeDrag ? QStringLiteral("Size: %1 px").arg(int(b.size + 0.5f)) : QString();
}

} // namespace vesk
