#pragma once

#include "brush/brush_enums.h"
#include "brush/brush_texture_settings.h"
#include "brush/dual_brush_settings.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vesk {

class StampTexture;

// A stored brush, as far as turning it into live settings needs it. Debt: the identity,
// library placement, saved colours and thumbnail fields of the full record are not here
// yet; they arrive with the preset library. Fields keep the declaration order of the full
// record; where a name matches a BrushSettings field it has the same meaning and default.
struct BrushPreset {
    float minSizePercent = 1.0f; // smallest dab as a percentage of size
    float size = 20.0f;
    float opacityMin = 0.0f;
    float opacity = 1.0f;
    float spacing = 0.02f;
    float flow = 1.0f;
    float hardness = 0.8f;
    float falloff = 0.0f;
    bool dither = false;
    float flowMin = 0.0f;
    float opacityJitter = 0.0f;
    float flowJitter = 0.0f;
    bool opacityJitterPerStroke = false;
    bool flowJitterPerStroke = false;
    float sizeJitter = 0.0f;
    bool sizeJitterPerStroke = false;
    float angleJitter = 0.0f;
    bool angleJitterPerStroke = false;
    float scatterRotationRandom = 0.0f;
    bool pressureSize = true;
    bool pressureOpacity = false;
    bool pressureFlow = true;
    float roundness = 1.0f;
    bool flipX = false;
    bool flipY = false;
    bool buildUp = false;
    bool noise = false;
    bool wetEdges = false;
    float wetFill = 150.0f / 255.0f;
    float wetEdgeSize = 0.5f;
    uint8_t strokeBlendMode = 0;
    float coatStrength = 0.8f;
    int32_t tipKind = 0; // the BrushTip kinds
    uint32_t simulatedTip = 0;
    BrushType brushType = BrushType::Brush;
    std::shared_ptr<StampTexture> stamp;
    std::string stampName;
    float textureStrength = 0.5f;
    RotationMode rotationMode = RotationMode::Off;
    float rotationOffset = 0.0f;
    float blending = 0.0f;
    float persistence = 0.95f;
    BlendMethod blendMethod = BlendMethod::Reservoir;
    MixSpace mixSpace = MixSpace::Straight;
    float pickupSize = 0.0f;
    float lead = 0.0f;
    float colourInject = 0.0f;
    float load = 1.0f;
    float drain = 0.3f;
    bool cloneStamp = false;
    float hueJitter = 0.0f;
    float valueJitter = 0.0f;
    float fgBgJitter = 0.0f;
    float saturationJitter = 0.0f;
    float purity = 0.0f;
    float roundnessJitter = 0.0f;
    float roundnessMin = 0.01f;
    bool hueJitterPerStroke = false;
    bool saturationJitterPerStroke = false;
    bool valueJitterPerStroke = false;
    bool fgBgJitterPerStroke = false;
    float fgBgPressure = 0.0f;
    bool fgBgReverse = false;
    float scatter = 0.0f;
    bool scatterBothAxes = false;
    bool scatterPressure = false;
    uint32_t count = 1;
    float countJitter = 0.0f;
    bool countPressure = false;
    BrushTextureSettings texture;
    DualBrushSettings dual;
    uint8_t altDragAttribute = 1;
    bool altDragLimit = true;
    float sizeLimitMin = -1.0f;
    float sizeLimitMax = -1.0f;
    float opacityLimitMin = -1.0f;
    float opacityLimitMax = -1.0f;
    float flowLimitMin = -1.0f;
    float flowLimitMax = -1.0f;
    float hardnessLimitMin = -1.0f;
    float hardnessLimitMax = -1.0f;
};

} // namespace vesk
