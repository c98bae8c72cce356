#pragma once

#include <cstdint>

namespace vesk {

// One dab fully evaluated on the CPU and queued for the GPU dab pass, which reads the
// queue at the next flush and empties it. A clone dab carries the foreground colour and
// the offset to its source instead of a dab colour. Plain record.
struct GpuDab {
    float x = 0.0f; // centre in canvas pixels, after the wrap-around shift
    float y = 0.0f;
    float radius = 0.0f;
    float opacity = 1.0f; // 1 in the ceiling mode, else the dab strength (opacity ratio x flow)
    bool eraser = false;  // multiplicative: alpha x (1 - amount), as on the CPU
    float colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    bool clone = false;
    float cloneOffsetX = 0.0f;
    float cloneOffsetY = 0.0f;
    bool cloneFit = false;
    bool cloneSourceAlpha = true;
    // The clone snapshot's rectangle when the dab was laid: the snapshot only grows during a
    // stroke and keeps the pixels it held, so the dab reads what it would have read then.
    int32_t cloneRectX = 0;
    int32_t cloneRectY = 0;
    int32_t cloneRectW = 0;
    int32_t cloneRectH = 0;
    float angle = 0.0f; // radians
    float roundness = 1.0f;
    float textureDepth = 0.0f;
    float textureColourAmount = 0.0f;
    uint32_t dualSeed = 0; // the dab's index in its stroke
    float dualPerpX = 0.0f;
    float dualPerpY = 1.0f;
    float directionX = 0.0f; // smoothed stroke direction
    float directionY = 0.0f;
    float textureWrapX = 0.0f; // wrap-around shift of this copy
    float textureWrapY = 0.0f;
    float pickupBlend = 0.0f;
    float pickupInject = 0.0f;
    float opacityCeiling = 1.0f; // the dab opacity
    float flow = 1.0f;
    float dualArc = 0.0f; // arc length of the stroke at this dab
};

} // namespace vesk
