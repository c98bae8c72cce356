#pragma once

#include "brush/brush_tip.h"

#include <memory>

namespace vesk {

class StampTexture;

// A stamp tip whose image may also carry a tone plane, which the engine uses with the
// brush's texture strength to modulate paint brightness. Coverage is the stamp tip's:
// hardness picks the blur level, and without a stamp it is a hard disc.
class TexturedBrushTip : public BrushTip {
public:
    std::shared_ptr<StampTexture> stamp;
    float hardness = 0.8f; // 1 samples the sharp mask, 0 the blurriest level

    float coverage(float dx, float dy) const override;
    int32_t kind() const override { return Textured; }
};

std::shared_ptr<TexturedBrushTip> makeTexturedBrushTip();

} // namespace vesk
