#pragma once

#include "brush/brush_enums.h"

#include <cstdint>
#include <memory>

namespace vesk {

class BrushRandom;
class TextureAsset;
struct BrushSettings;
struct BrushTextureSettings;

namespace stroketex {

// What the commit-time texture pass needs to bite a brush's pattern into a finished
// stroke once, instead of into every dab.
struct State {
    bool on = false;
    std::shared_ptr<TextureAsset> texture;
    float tileWidth = 1.0f; // one repeat in canvas pixels
    float tileHeight = 1.0f;
    float startU = 0.0f; // the stroke's start phase, copied from the engine at stroke start
    float startV = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float rotation = 0.0f; // degrees
    float brightness = 0.0f;
    float contrast = 0.0f;
    uint8_t invert = 0;
    TextureMode mode = TextureMode::Multiply;
    float depth = 1.0f;
};

// On when the texture section is on, modulates alpha, is applied per stroke (not each
// tip), has a depth above 0 and a pattern with pixels; off (the default state) otherwise.
State stateFor(const BrushSettings& settings);

// A pattern value after brightness, contrast (-1..1; 1 is a hard threshold, -1 flat) and
// invert, which applies after the clamp.
float adjustValue(float value, float brightness, float contrast, bool invert);

// Where a pattern's tiling starts for a stroke whose first sample is at (x, y), in
// pattern repeats. Random draws u then v from the engine's generator; Aligned puts the
// pattern's centre under the first dab; Canvas leaves u and v as they are.
void textureStartOffset(TextureStart mode, float x, float y, float tileWidth, float tileHeight, float offsetX,
                        float offsetY, float rotationDegrees, BrushRandom& random, float& u, float& v);

// The pattern position (before dividing by the tile size) of a point relative to the
// pattern anchor: rotated by -rotation degrees when the rotation is not 0.
void rotateIntoPattern(float qx, float qy, float rotationDegrees, float& outX, float& outY);

// The engine's per-stroke texture state that a dab pixel's texture factor reads.
struct DabContext {
    float startU = 0.0f; // texture start offsets, in repeats
    float startV = 0.0f;
    float colourStartU = 0.0f;
    float colourStartV = 0.0f;
    float colourTileWidth = 1.0f; // one repeat of the colour pattern in canvas pixels
    float colourTileHeight = 1.0f;
    float wrapOffsetX = 0.0f; // displacement of a wrap-around copy of the dab
    float wrapOffsetY = 0.0f;
    bool texturePass = false; // the grey pattern is applied once at commit instead
};

// The texture-modulated coverage of the dab pixel (px, py) for a dab centred at
// (dabX, dabY): the colour pattern's alpha scales it (colourise), and the grey pattern,
// adjusted, bites it by the section's mode at `depth` (unless the commit pass does that).
// Patterns are anchored to the dab with each tip and pin Tip, else to the canvas.
float dabTextureValue(float coverage, int32_t px, int32_t py, float dabX, float dabY, float depth,
                      float tileWidth, float tileHeight, const BrushTextureSettings& texture,
                      const DabContext& context);

} // namespace stroketex
} // namespace vesk
