#pragma once

#include <QString>

namespace vesk {

struct BrushSettings;

// The state of one Alt + right-button (or barrel) drag over the canvas: the accumulated drag,
// the values it started from, the smoothed motion that tells which axis the painter is
// dragging along, and the two HUD labels. Plain data; the canvas widget keeps one and so can
// any other drag that adjusts two quantities with the same gesture.
struct AltDragState {
    bool sizeDrag = true; // horizontal motion changes the size
    float h = 0.0f;       // sum of horizontal screen motion divided by sqrt(zoom)
    float v = 0.0f;       // sum of vertical screen motion, downward positive
    float startSize = 0.0f;
    float startValue = 0.0f;
    float prevH = 0.0f;
    float prevV = 0.0f;
    float motionH = 0.0f;
    float motionV = 0.0f;
    int dominantAxis = 1; // 0 vertical, 1 horizontal
    QString sizeText;
    QString valueText;

    // Starts a drag from these values: totals, motion and labels cleared.
    void begin(float size, float value);
};

// The value the vertical motion starts from: opacity (attribute 1), flow (2), the tip
// hardness (3), otherwise 0.
float altDragStartValue(const BrushSettings& brush);

// Folds the motion since the last call into the decaying sums and switches the dominant axis
// once one axis leads the other by 15 %; remembers H and V.
void trackDominantAxis(AltDragState& state);

// Applies the drag to the brush: horizontal to the size (1..3000, the minimum size keeping its
// ratio), vertical to the brush's alt-drag attribute, then the brush's limits; fills the HUD
// texts and tracks the dominant axis. Speeds are percent, clamped to 25..400.
void altDragAdjust(AltDragState& state, BrushSettings& brush, int sizeSpeedPct, int rateSpeedPct);

} // namespace vesk
