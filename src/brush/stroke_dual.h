#pragma once

#include "brush/brush_enums.h"

#include <cstdint>
#include <memory>

namespace vesk {
class StampTexture;
struct BrushSettings;
} // namespace vesk

namespace vesk::strokedual {

// One second-tip stamp of a stroke's trail, in canvas pixels and radians.
struct Stamp {
    float x = 0.0f;
    float y = 0.0f;
    float angle = 0.0f;
};

// What the commit-time second-tip pass needs: the second tip laid along the finished
// stroke on its own spacing and combined with the coverage once.
struct State {
    bool enabled = false;
    DualTipType tipType = DualTipType::Round;
    std::shared_ptr<StampTexture> stamp; // the sampled second tip
    float hardness = 0.8f;               // the round second tip's hardness
    float size = 20.0f;                  // diameter in pixels, scaled with the brush
    TextureMode mode = TextureMode::Multiply;
    bool cells = false; // overlapping stamps keep the strongest value
};

// Enabled when the dual section is on and its tip is round or a sampled stamp with pixels;
// the size follows the brush size when the section scales with it and both sizes are known.
State stateFor(const BrushSettings& settings);

// The trail hash of three integers, as a value in [0, 1). Stamp k of a trail derives its
// offset and angle from (k, copy, j) only, so the per-dab mask, the commit-time pass and
// the GPU path lay the same stamps however a stroke's samples were split.
float trailHash(int32_t k, int32_t c, int32_t j);

// The dab coverage combined with a second-tip mask value by the section's mode: the two
// height modes at a gain of 2, every other mode as the texture formulas combine.
float combine(float coverage, float mask, TextureMode mode);

// How much a sampled second tip's grey value covers: 1 - (1 - v)^1.28, 0 and 1 at the ends.
float dualTipCoverage(float v);

} // namespace vesk::strokedual
