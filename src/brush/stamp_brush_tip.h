#pragma once

#include "brush/brush_tip.h"

#include <memory>

namespace vesk {

class StampTexture;

// A tip whose shape is a stamp image; hardness picks the blur level. Without a stamp (or with
// one that has no levels) it is a hard disc.
class StampBrushTip : public BrushTip {
public:
    std::shared_ptr<StampTexture> stamp;
    float hardness = 0.8f; // 1 samples the sharp mask, 0 the blurriest level

    float coverage(float dx, float dy) const override;
    int32_t kind() const override { return Stamp; }
};

std::shared_ptr<StampBrushTip> makeStampBrushTip();

// The coverage both image tips share.
float stampTipCoverage(const StampTexture* stamp, float hardness, float dx, float dy);

} // namespace vesk
