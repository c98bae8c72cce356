#pragma once

#include "core/colour.h"
#include "core/core_types.h"
#include "tools/lasso_paint_geometry.h"
#include "tools/lasso_paint_settings.h"

#include <cstdint>

namespace vesk {

class TextureAsset;

// The fill texture (textureUuid) and the mask texture (alphaTextureUuid) of a shape; either may
// be null. The caller keeps them alive and unchanged while pixels are shaded.
struct LassoTextures {
    const TextureAsset* fill = nullptr;
    const TextureAsset* alpha = nullptr;
};

// The fan fill's answer for one pixel.
struct LassoFanSample {
    Colour colour{0.5f, 0.5f, 0.5f, 1.0f};
    float coverage = 1.0f;
    int32_t strand = 0;
    int32_t band = 0;
    uint32_t seed = 0;
};

// One shaded pixel: straight colour and coverage 0..1.
struct LassoShade {
    Colour colour;
    float coverage = 0.0f;
};

// Everything the pixel pipeline reads for one shape, gathered once; the fields are those of the
// working rectangle (fieldWidth x fieldHeight), each null when it was not built.
struct LassoShadeInputs {
    const LassoPaintSettings* settings = nullptr;
    LassoTextures textures;
    const LassoTextureFrame* frame = nullptr;
    int fieldWidth = 0;
    int fieldHeight = 0;
    const float* distance = nullptr; // distance field (after softening)
    float maxDistance = 0.0f;
    float strokeWidth = 0.0f; // in the same pixels as the fields
    const float* pressure = nullptr;
    const float* bevelHeight = nullptr; // only read when the bevel is on
    Point2D light{1.0f, 0.0f};
    float bevelWidth = 0.0001f;
    Colour foreground;
    Colour background; // red, green and blue, for the Bg Colour pressure target
};

// How one pixel of a lasso shape is shaded. Every function is pure, allocation-free and safe to
// call from any number of threads at once; every random choice is an integer hash of coordinates
// and the shape's seed, in wrapping 32-bit arithmetic, so results never depend on pixel order.
namespace lassoPaint {

float hash01(uint32_t n);
// Smooth value noise in 0..1.
float valueNoise1(float x, uint32_t seed);
float valueNoise2(float x, float y, uint32_t seed);

// The multiplier that a pressure-field value p gives; 1 when pressure drives nothing the shape
// shows.
float pressureFactor(const LassoPaintSettings& settings, float p);

// The shape coverage at distance d from the edge; *strokeFactor (when given) receives how much
// of it comes from the stroke band of a filled and stroked shape.
float shapeCoverage(const LassoPaintSettings& settings, float d, float maxDistance, float strokeWidth,
                    float* strokeFactor, float pressureFactor);

// The fill colour at pixel (x, y) of the target; may lower coverage.
Colour fillColourAt(const LassoPaintSettings& settings, Colour base, const LassoTextures& textures, int x,
                    int y, const LassoTextureFrame& frame, float& coverage, float strokeFactor,
                    float strengthFactor);

// The fan at the point (px, py) (pixel centres).
LassoFanSample fanSample(const LassoPaintSettings& settings, const LassoTextures& textures, float px,
                         float py, const LassoTextureFrame& frame);

// The base colour with the texture (or fan) colour mixed in; the texture's transparency lowers
// coverage in the fill but never in the stroke band, which keeps the base colour.
Colour mixTextureColour(const LassoPaintSettings& settings, Colour base, Colour texture, bool useBlend,
                        float& coverage, float strokeFactor, float strengthFactor, const LassoFanSample* fan);

// Lowers colour's alpha by the textureAlpha rule; the mask texture is sampled at (u, v).
void textureAlpha(const LassoPaintSettings& settings, const TextureAsset* alphaTexture, float u, float v,
                  Colour& colour);

Colour colourVariation(const LassoPaintSettings& settings, Colour colour, int x, int y, uint32_t seed);
Colour fanColourVariation(const LassoPaintSettings& settings, Colour colour, int32_t strand, int32_t band,
                          uint32_t seed);

// Signed bevel lighting -1..1 (toward white above 0, black below) at (x, y) of the
// width x height height field.
float bevelShade(const LassoPaintSettings& settings, Point2D light, const float* heightField, int width,
                 int height, int x, int y, float bevelWidth);

// (cos a, -sin a) with a = bevelAngle in radians: y points down.
Point2D lightDirection(const LassoPaintSettings& settings);
// max(bevelSize * w, 0.0001) with w the max distance, or max(strokeWidth, 0.5) for a stroke-only
// shape.
float bevelWidth(const LassoPaintSettings& settings, float maxDistance, float strokeWidth);

// The pixel pipeline: coverage from the mask byte and opacity, shape coverage, pressure, base
// colour (with pickup from `under`, a straight colour, when given), fill colour and bevel. (fx, fy)
// is the pixel in the working rectangle, (px, py) in the target.
LassoShade shadePixel(const LassoShadeInputs& in, uint8_t maskByte, int fx, int fy, int px, int py,
                      const Colour* under = nullptr);

} // namespace lassoPaint

} // namespace vesk
