#pragma once

#include "tools/lasso_paint_settings.h"

#include <cstdint>

namespace vesk::test {

// A lasso paint record with every field away from its default, each value one both the
// settings dock's rows and the bar can hold; the fill and the fan's source as given.
inline LassoPaintSettings lassoRecordWithEveryField(uint8_t fill, uint8_t fanSource) {
    LassoPaintSettings s;
    s.fill = fill;
    s.fillShape = false;
    s.strokeShape = true;
    s.strokeWidth = 37;
    s.opacity = 0.61f;
    s.textureScale = 2.5f;
    s.offsetX = -140;
    s.offsetY = 77;
    s.blend = 9;
    s.textureAlpha = 3;
    s.textureAlphaAmount = 0.42f;
    s.strength = 0.33f;
    s.placement = 2;
    s.textureRandomRotate = true;
    s.fillHue = 12;
    s.fillShade = 0.18f;
    s.fillPatch = 300;
    s.fillShapeHue = 40;
    s.fanSource = fanSource;
    s.fanScale = 55;
    s.fanDensity = 0.21f;
    s.fanBreakup = 0.64f;
    s.fanWobble = 0.12f;
    s.fanJitter = 0.83f;
    s.fanHue = 90;
    s.fanValue = 0.07f;
    s.fanStreak = 170;
    s.fanRepeat = 11;
    s.fanSlice = 0.91f;
    s.fanRays = true;
    s.fanPivot = 1;
    s.fade = 0.26f;
    s.fadeSmooth = 0.5f;
    s.bevel = 0.44f;
    s.bevelSize = 0.73f;
    s.bevelAngle = 300;
    s.bevelProfile = 2;
    s.pickup = 0.15f;
    s.layerBlend = 6;
    s.pressure = 5;
    s.pressureAmount = 0.38f;
    s.pressureFloor = 0.09f;
    return s;
}

} // namespace vesk::test
