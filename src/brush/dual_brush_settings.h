#pragma once

#include "brush/brush_enums.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vesk {

class StampTexture;

// The second-tip section of a brush: a second tip laid along the stroke on its own
// spacing and combined with the coverage. A record copied whole; the stamp is shared.
struct DualBrushSettings {
    bool enabled = false;
    DualTipType tipType = DualTipType::Round;
    float hardness = 0.8f; // softness of the round second tip
    std::shared_ptr<StampTexture> stamp;
    std::string stampName;      // its file in the stamp library
    float size = 20.0f;         // diameter in pixels
    float referenceSize = 0.0f; // brush size when `size` was chosen; 0 = not recorded
    bool scaleWithBrush = true;
    TextureMode mode = TextureMode::Multiply; // how the two tips combine
    float spacing = 0.25f;                    // fraction of the second tip's width
    float scatter = 0.0f;                     // fraction of the primary radius
    bool bothAxes = false;
    int32_t count = 1;  // stamps per cell, used clamped to 1..16
    bool cells = false; // overlapping stamps keep the strongest value instead of building up
    bool randomAngle = false;
};

} // namespace vesk
