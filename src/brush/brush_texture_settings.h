#pragma once

#include "brush/brush_enums.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vesk {

class TextureAsset;

// The texture section of a brush: a tiling grey pattern that bites into coverage and a
// colour pattern that tints the paint. A record copied whole; the patterns are shared.
struct BrushTextureSettings {
    bool enabled = false;
    std::shared_ptr<TextureAsset> asset;       // pattern used for coverage
    std::string assetId;                       // its texture file; absolute while loaded
    std::shared_ptr<TextureAsset> colourAsset; // colourise pattern; null = use asset
    std::string colourAssetId;
    float scale = 1.0f;      // tile size relative to the pattern's pixels (0.1..4)
    float brightness = 0.0f; // -150/255..150/255
    float contrast = 0.0f;   // -1..1
    TextureMode mode = TextureMode::Multiply;
    float depth = 1.0f;
    float minDepth = 0.0f;
    float depthJitter = 0.0f;
    bool eachTip = false; // restamp per dab instead of once over the finished stroke
    bool invert = false;
    TextureStart start = TextureStart::Random;
    TextureStart colourStart = TextureStart::Random;
    TexturePin pin = TexturePin::Tip; // only with eachTip
    TexturePin colourPin = TexturePin::Tip;
    bool modulateAlpha = true;
    bool colourise = false;
    float colourAmount = 1.0f;
    float colourScale = 1.0f;
    float colourBrightness = 0.0f; // -1..1
    float colourContrast = 0.0f;   // -1..1
    float colourHue = 0.0f;        // degrees, -180..180
    float colourSaturation = 0.0f; // -1 grey .. +1 doubled
    bool colourInvert = false;
    bool colourEachTip = false;
    bool pressureDepth = true;
    bool pressureDepthInvert = false;
    bool pressureColour = true;
    uint8_t colourBlend = 10; // blend mode of the colourise role; 10 is Soft Light
    float rotation = 0.0f;    // degrees, -180..180
    float offsetX = 0.0f;     // canvas-space anchor of the pattern
    float offsetY = 0.0f;
};

} // namespace vesk
