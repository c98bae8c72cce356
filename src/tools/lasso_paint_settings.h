#pragma once

#include "core/blend_mode.h"
#include "core/colour.h"

#include <QMetaType>

#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

// The stored fields of the lasso paint record, in the order of the ".lassoset" file: C++ type,
// name, default, file key and the kind written there (Float f32, Int i32, Bool, String). This one
// table drives the record, its defaults, equality, the file writer and reader, and their tests.
#define VESK_LASSO_PAINT_FIELDS(X)                                                                           \
    X(uint8_t, fill, 0, "fill", Int)                                                                         \
    X(bool, fillShape, true, "fillShape", Bool)                                                              \
    X(bool, strokeShape, false, "strokeShape", Bool)                                                         \
    X(float, strokeWidth, 8.0f, "strokeWidth", Float)                                                        \
    X(float, opacity, 1.0f, "opacity", Float)                                                                \
    X(std::string, textureUuid, "", "textureUuid", String)                                                   \
    X(std::string, alphaTextureUuid, "", "alphaTextureUuid", String)                                         \
    X(float, textureScale, 1.0f, "textureScale", Float)                                                      \
    X(float, offsetX, 0.0f, "offsetX", Float)                                                                \
    X(float, offsetY, 0.0f, "offsetY", Float)                                                                \
    X(uint8_t, blend, 10, "blend", Int)                                                                      \
    X(float, strength, 1.0f, "strength", Float)                                                              \
    X(uint8_t, placement, 1, "placement", Int)                                                               \
    X(uint8_t, textureAlpha, 0, "textureAlpha", Int)                                                         \
    X(float, textureAlphaAmount, 1.0f, "textureAlphaAmount", Float)                                          \
    X(bool, textureRandomRotate, false, "textureRandomRotate", Bool)                                         \
    X(float, fillHue, 0.0f, "fillHue", Float)                                                                \
    X(float, fillShade, 0.0f, "fillShade", Float)                                                            \
    X(float, fillPatch, 96.0f, "fillPatch", Float)                                                           \
    X(float, fillShapeHue, 0.0f, "fillShapeHue", Float)                                                      \
    X(uint8_t, fanSource, 0, "fanSource", Int)                                                               \
    X(float, fanScale, 6.0f, "fanScale", Float)                                                              \
    X(float, fanDensity, 0.7f, "fanDensity", Float)                                                          \
    X(float, fanBreakup, 0.35f, "fanBreakup", Float)                                                         \
    X(float, fanWobble, 0.3f, "fanWobble", Float)                                                            \
    X(float, fanJitter, 0.5f, "fanJitter", Float)                                                            \
    X(float, fanHue, 20.0f, "fanHue", Float)                                                                 \
    X(float, fanValue, 0.45f, "fanValue", Float)                                                             \
    X(float, fanStreak, 15.0f, "fanStreak", Float)                                                           \
    X(float, fanRepeat, 6.0f, "fanRepeat", Float)                                                            \
    X(float, fanSlice, 0.5f, "fanSlice", Float)                                                              \
    X(bool, fanRays, false, "fanRays", Bool)                                                                 \
    X(uint8_t, fanPivot, 0, "fanPivot", Int)                                                                 \
    X(float, fade, 0.0f, "fade", Float)                                                                      \
    X(float, fadeSmooth, 1.0f, "fadeSmooth", Float)                                                          \
    X(float, bevel, 0.0f, "bevel", Float)                                                                    \
    X(float, bevelSize, 1.0f, "bevelSize", Float)                                                            \
    X(float, bevelAngle, 135.0f, "bevelAngle", Float)                                                        \
    X(uint8_t, bevelProfile, 0, "bevelProfile", Int)                                                         \
    X(float, pickup, 0.0f, "pickup", Float)                                                                  \
    X(uint8_t, layerBlend, 0, "layerBlend", Int)                                                             \
    X(bool, behind, false, "behind", Bool)                                                                   \
    X(uint8_t, pressure, 2, "pressure", Int)                                                                 \
    X(float, pressureAmount, 1.0f, "pressureAmount", Float)                                                  \
    X(float, pressureFloor, 0.25f, "pressureFloor", Float)

// The whole parameter record of lasso paint: what fills or strokes the closed shape, how a
// texture is placed, jitter, fan banding, fade, bevel, pickup, how the shape meets the layer and
// what pressure drives. A plain value; the enumerations are bytes (`blend` and `layerBlend` hold
// BlendMode values, `fill` 0 colour / 1 texture / 2 fan, and so on).
struct LassoPaintSettings {
#define VESK_LASSO_MEMBER(type, name, def, key, kind) type name = def;
    VESK_LASSO_PAINT_FIELDS(VESK_LASSO_MEMBER)
#undef VESK_LASSO_MEMBER
    // Set by the canvas tool for a shape that removes paint; never stored in files.
    bool carve = false;

    // Every field, carve included; floats compare exactly (a NaN equals nothing).
    bool operator==(const LassoPaintSettings& other) const;
    bool operator!=(const LassoPaintSettings& other) const {
        return !(*this == other);
    }
};

// A named, stored set of lasso paint settings: one ".lassoset" file in the library.
struct LassoPaintPreset {
    std::string name = "Untitled";
    std::string uuid; // equals the file's stem inside the library
    LassoPaintSettings settings;
    std::string groupId;
    bool captureColours = false;
    Colour foreground{0.0f, 0.0f, 0.0f, 1.0f};
    Colour background{1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<uint8_t> previewPixels; // RGBA, straight alpha, rows top to bottom
    int32_t previewWidth = 0;
    int32_t previewHeight = 0;
    int32_t previewVersion = 0;

    // A preview is valid only with both sides above 0 and exactly width x height x 4 bytes.
    bool hasPreview() const;
};

// Registers both records as meta-types, for signals and queued calls. Idempotent.
void registerLassoPaintMetaTypes();

} // namespace vesk

Q_DECLARE_METATYPE(vesk::LassoPaintSettings)
Q_DECLARE_METATYPE(vesk::LassoPaintPreset)
