#pragma once

#include "brush/brush_enums.h"
#include "brush/brush_texture_settings.h"
#include "brush/dual_brush_settings.h"

#include <cstdint>
#include <memory>

namespace vesk {

class BrushTip;
struct BrushPreset;

// Every live brush parameter the stroke engine reads while it paints. A record: copying
// copies every field and shares the tip (and the sections' patterns and stamp); moving
// leaves the source's pointers empty. Sizes are canvas pixels, fractions 0..1 unless noted.
struct BrushSettings {
    float roundness = 1.0f; // 1 = circular; the engine divides tip y by max(roundness, 0.01)
    float roundnessJitter = 0.0f;
    float roundnessMin = 0.01f;
    bool flipX = false;
    bool flipY = false;
    uint32_t simulatedTip = 0; // non-zero: an imported tip class the engine cannot paint
    bool buildUp = false;
    bool noise = false;
    bool wetEdges = false;
    float wetFill = 150.0f / 255.0f;
    float wetEdgeSize = 0.5f;    // rim width as a fraction of the radius
    uint8_t strokeBlendMode = 0; // blend mode the whole stroke lands with; 0 Normal
    float coatStrength = 0.8f;
    float minSizePx = 1.0f; // dab size at zero pressure or full size jitter
    float size = 20.0f;     // diameter
    float opacityMin = 0.0f;
    float opacity = 1.0f;
    float flowMin = 0.0f;
    float flow = 1.0f;
    float opacityJitter = 0.0f;
    float flowJitter = 0.0f;
    bool opacityJitterPerStroke = false;
    bool flowJitterPerStroke = false;
    float sizeJitter = 0.0f;
    bool sizeJitterPerStroke = false;
    float angleJitter = 0.0f; // 1 = up to +-180 degrees
    bool angleJitterPerStroke = false;
    float scatterRotationRandom = 0.0f;
    float spacing = 0.02f; // fraction of the current dab diameter
    bool pressureSize = true;
    bool pressureOpacity = false;
    bool pressureFlow = true;
    BrushType brushType = BrushType::Brush;
    bool dither = false;
    float blending = 0.0f; // 0 = no pickup
    float persistence = 0.95f;
    BlendMethod blendMethod = BlendMethod::Reservoir;
    MixSpace mixSpace = MixSpace::Straight;
    float pickupSize = 0.0f; // fraction of the dab radius
    float lead = 0.0f;       // dab radii along the stroke direction
    float colourInject = 0.0f;
    float load = 1.0f;
    float drain = 0.3f;
    bool cloneStamp = false;
    float hueJitter = 0.0f; // degrees, 0..180
    float valueJitter = 0.0f;
    float fgBgJitter = 0.0f;
    float saturationJitter = 0.0f;
    float purity = 0.0f; // -1..1
    bool hueJitterPerStroke = false;
    bool saturationJitterPerStroke = false;
    bool valueJitterPerStroke = false;
    bool fgBgJitterPerStroke = false;
    float fgBgPressure = 0.0f;
    bool fgBgReverse = false;
    float textureStrength = 0.5f; // textured tips only
    RotationMode rotationMode = RotationMode::Off;
    float rotationOffset = 0.0f; // degrees
    float scatter = 0.0f;        // fraction of the dab size
    bool scatterBothAxes = false;
    bool scatterPressure = false;
    uint32_t count = 1;
    float countJitter = 0.0f;
    bool countPressure = false;
    BrushTextureSettings texture;
    DualBrushSettings dual;
    uint8_t altDragAttribute = 1; // 0 none, 1 opacity, 2 flow, 3 hardness
    bool altDragLimit = true;
    // Per-brush limits: a pair holds min <= max, or both -1 when off.
    float sizeLimitMin = -1.0f;
    float sizeLimitMax = -1.0f;
    float opacityLimitMin = -1.0f;
    float opacityLimitMax = -1.0f;
    float flowLimitMin = -1.0f;
    float flowLimitMax = -1.0f;
    float hardnessLimitMin = -1.0f;
    float hardnessLimitMax = -1.0f;
    std::shared_ptr<BrushTip> tip; // the dab shape; never null after construction

    BrushSettings();

    // Live settings of a stored brush, for stroke previews and imported brushes.
    static BrushSettings fromPreset(const BrushPreset& preset);

    // Clamps size, opacity, flow and the tip hardness to the brush's own limits; the
    // minimum size keeps its proportion to the size.
    void applyLimits();

    // Tip accessors. They find the tip's class by a run-time test in the order round,
    // square, stamp, textured, and leave other tips alone.
    void setDabRadiusPx(float radius);  // round and square tips; called before every dab
    void setTipEdgeWidth(float pixels); // round and square tips; clamped to 0..2
    float tipHardness() const;          // 1 for an unknown tip
    void setTipHardness(float value);   // clamped to 0..1
    bool tipSupportsHardness() const;
    // min / max of a stamp's content size (1 when that is below 1 or for other tips), so
    // long thin stamps are spaced more densely.
    float stampAspectSpacing() const;
};

// The anti-alias rim of computed tips for new strokes: 0 in brush pixel mode, else 1.5 px.
float tipEdgeWidth();

} // namespace vesk
