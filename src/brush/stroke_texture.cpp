/*
 * Turns brush texture settings into pattern lookups and applies them to dab coverage. A pattern is
 * used in one of two ways: stateFor packs it for a single pass at commit, or dabTextureValue bites
 * it into a dab pixel, and ctx.texturePass keeps the second from repeating the first. Both work in
 * pattern repeats, with a start offset that textureStartOffset can supply and a rotation shared
 * through rotateIntoPattern.
 */
#include "brush/stroke_texture.h"

#include "brush/brush_random.h"
#include "brush/brush_settings.h"
#include "brush/texture_asset.h"
#include "brush/texture_blend.h"

#include <algorithm>
#include <cmath>

namespace vesk::stroketex {

State stateFor(const BrushSettings& settings) {
    const BrushTextureSettings& t = settings.texture;
    State s;
    // Written as a negated comparison so that a NaN depth also turns the pass off.
    if (!t.enabled || !t.modulateAlpha || t.eachTip || !(t.depth > 0.0f) || !t.asset ||
        !t.asset->hasPixels()) {
        return s;
    }
    s.on = true;
    s.texture = t.asset;
    // The floor of one pixel keeps later divisions by the tile size finite: a 256 pixel pattern at
    // scale 0.001 would be 0.256 wide and becomes 1.
    s.tileWidth = std::max(1.0f, static_cast<float>(t.asset->width) * t.scale);
    s.tileHeight = std::max(1.0f, static_cast<float>(t.asset->height) * t.scale);
    s.offsetX = t.offsetX;
    s.offsetY = t.offsetY;
    s.rotation = t.rotation;
    s.brightness = t.brightness;
    s.contrast = t.contrast;
    s.invert = t.invert ? 1 : 0;
    s.mode = t.mode;
    s.depth = t.depth;
    return s;
}

// The slope k pivots on 0.5. With contrast 0.5, k is 2, so 0.6 becomes 0.7; with contrast -1, k is
// 0 and every value becomes 0.5 before brightness.
float adjustValue(float value, float brightness, float contrast, bool invert) {
    float k;
    if (contrast <= 0.0f) {
        k = contrast + 1.0f;
    } else if (contrast < 1.0f) {
        k = 1.0f / (1.0f - contrast);
    } else {
        k = 1e9f;
    }
    // Brightness grows with a steep slope but never shrinks below its own size: 0.1 adds 0.2 when
    // k is 2 and still 0.1 when k is 0.5.
    const float a = std::clamp((value - 0.5f) * k + 0.5f + std::max(1.0f, k) * brightness, 0.0f, 1.0f);
    return invert ? 1.0f - a : a;
}

void rotateIntoPattern(float qx, float qy, float rotationDegrees, float& outX, float& outY) {
    if (rotationDegrees == 0.0f) {
        outX = qx;
        outY = qy;
        return;
    }
    const float angle = -rotationDegrees * 3.14159265358979f / 180.0f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    outX = qx * c - qy * s;
    outY = qx * s + qy * c;
}

void textureStartOffset(TextureStart mode, float x, float y, float tileWidth, float tileHeight, float offsetX,
                        float offsetY, float rotationDegrees, BrushRandom& random, float& u, float& v) {
    switch (mode) {
    case TextureStart::Random:
        u = static_cast<float>(random.next());
        v = static_cast<float>(random.next());
        break;
    case TextureStart::Aligned: {
        float c = 0.0f;
        float d = 0.0f;
        rotateIntoPattern(x - offsetX, y - offsetY, rotationDegrees, c, d);
        // Chosen so that the lookup at (x, y) gives 0.5. With x = 300, no offset and a tile of
        // 200, u is 0.5 - 1.5 = -1, and 300 / 200 - 1 is 0.5. A negative start is fine because
        // sampling wraps.
        u = 0.5f - c / std::max(tileWidth, 1e-6f);
        v = 0.5f - d / std::max(tileHeight, 1e-6f);
        break;
    }
    case TextureStart::Canvas:
    default:
        break;
    }
}

float dabTextureValue(float coverage, int32_t px, int32_t py, float dabX, float dabY, float depth,
                      float tileWidth, float tileHeight, const BrushTextureSettings& t,
                      const DabContext& ctx) {
    if (!t.enabled) {
        return coverage;
    }
    const float cx = static_cast<float>(px) + 0.5f;
    const float cy = static_cast<float>(py) + 0.5f;
    // Position relative to the pattern's anchor: the dab centre when the pattern rides on
    // the tip, else the canvas origin shifted by the offset (and by a wrap copy's shift).
    auto relative = [&](bool onTip, float& qx, float& qy) {
        if (onTip) {
            rotateIntoPattern(cx - dabX, cy - dabY, t.rotation, qx, qy);
        } else {
            rotateIntoPattern(cx - (ctx.wrapOffsetX + t.offsetX), cy - (ctx.wrapOffsetY + t.offsetY),
                              t.rotation, qx, qy);
        }
    };

    float e = 1.0f;
    if (t.colourise) {
        const TextureAsset* colour = t.colourAsset ? t.colourAsset.get() : t.asset.get();
        if (colour && colour->hasColour()) {
            float qx = 0.0f;
            float qy = 0.0f;
            relative(t.colourEachTip && t.colourPin == TexturePin::Tip, qx, qy);
            const Colour c =
                colour->sampleColour(qx / std::max(ctx.colourTileWidth, 1e-6f) + ctx.colourStartU,
                                     qy / std::max(ctx.colourTileHeight, 1e-6f) + ctx.colourStartV);
            // Depth fades the effect in: a transparent colour pixel at depth 0.25 still leaves
            // 0.75 of the coverage.
            e = depth * c.a + (1.0f - depth);
        }
    }

    float a = coverage;
    if (t.modulateAlpha && !ctx.texturePass && t.asset && t.asset->hasPixels()) {
        float qx = 0.0f;
        float qy = 0.0f;
        relative(t.eachTip && t.pin == TexturePin::Tip, qx, qy);
        float s = t.asset->sample(qx / std::max(tileWidth, 1e-6f) + ctx.startU,
                                  qy / std::max(tileHeight, 1e-6f) + ctx.startV);
        s = adjustValue(s, t.brightness, t.contrast, t.invert);
        a = strokepass::textureBlend(a, s, t.mode, depth);
    }
    return a * e;
}

} // namespace vesk::stroketex
