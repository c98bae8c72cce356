#pragma once

#include "brush/brush_enums.h"
#include "brush/brush_texture_settings.h"
#include "brush/dual_brush_settings.h"
#include "core/colour.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vesk {

class StampTexture;

// One stored brush: the parameters the brush panel saves and reloads, its identity, the
// assets it refers to, its place in the library and the small images the library shows
// without painting. Held by value; a copy shares the stamp and texture images (they are
// read-only once loaded) and copies everything else. Where a name matches a BrushSettings
// field it has the same meaning and default. Main thread, like the library that holds it.
struct BrushPreset {
    std::string name = "New Brush";
    // "builtin-" and a name for the built-ins, a version-4 UUID for presets users make. It
    // names the preset's file, so only ASCII letters, digits, '-' and '_' are valid.
    std::string id;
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
    int32_t tipKind = 0;            // the BrushTip kinds
    uint32_t simulatedTip = 0;      // non-zero: an imported tip that cannot paint yet
    std::string simulatedTipClass;  // its class key (at most 64 bytes in files)
    std::string simulatedTipParams; // its imported settings (at most 8,192 bytes in files)
    BrushType brushType = BrushType::Brush;
    std::shared_ptr<StampTexture> stamp;
    std::string stampName; // absolute while loaded; relative to the library folder in files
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
    bool saveColours = false; // the preset brings its own foreground and background
    Colour foreground{0.0f, 0.0f, 0.0f, 1.0f};
    Colour background{1.0f, 1.0f, 1.0f, 1.0f};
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

    // Library placement, kept in the library's layout file rather than the preset's own.
    std::string groupId;    // empty = ungrouped
    int32_t order = 0;      // position within its group
    uint32_t highlight = 0; // tile colour as 0xFFRRGGBB; 0 = none

    std::vector<uint8_t> tipThumbnail;     // 64 x 64 grey, row-major (4,096 bytes) or empty
    std::vector<uint8_t> textureThumbnail; // 64 x 64 RGBA (16,384 bytes) or empty
    std::vector<uint8_t> preview;          // stroke preview, RGBA, previewWidth x previewHeight
    int32_t previewWidth = 0;
    int32_t previewHeight = 0;

    static constexpr int kThumbnailSide = 64;
    static constexpr size_t kTipThumbnailBytes = 64 * 64;
    static constexpr size_t kTextureThumbnailBytes = 64 * 64 * 4;

    // Draws tipThumbnail from the tip fields and, for a colourised texture whose pattern has
    // a colour plane, textureThumbnail (empty otherwise). A stamp or textured tip whose
    // stamp is not loaded yet draws blank; draw again once it is.
    void renderThumbnails();

    // Loads the assets the preset names but does not hold yet (its tip's stamp, with the
    // tone plane for a textured tip; the second tip's stamp while that tip is on; its
    // textures while the texture section is on) and draws the thumbnails when a load made
    // them possible. True when this call loaded at least one asset. A failed load leaves an
    // empty asset behind, which the next call tries again. Blur caches are kept only for
    // images inside libraryFolder.
    bool ensureStampLoaded(const std::filesystem::path& libraryFolder = {});
    // A fresh version-4 UUID, for an imported brush that becomes a preset.
    void assignNewId();
};

// The preset's id may name a file: 1 to 64 bytes of ASCII letters, digits, '-' and '_'.
bool isValidPresetId(const std::string& id);

} // namespace vesk
