#pragma once

#include "brush/brush_engine.h"
#include "brush/stroke_texture.h"

#include <cstdint>

namespace vesk {

class BrushTip;
class StampTexture;

// Everything the per-pixel loop of one dab reads, worked out once per dab by emitDab.
// Private to the engine's sources.
struct BrushEngine::DabJob {
    enum class Shape : uint8_t { Round, Square, Stamp, Other };
    enum class Op : uint8_t { Nothing, Tint, Raise, Over, Erase };

    // Geometry: centre, radius and the inclusive pixel box (inside the canvas).
    float x = 0.0f;
    float y = 0.0f;
    float r = 1.0f;
    int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    float cosA = 1.0f;
    float sinA = 0.0f;
    bool flipX = false;
    bool flipY = false;
    bool squash = false; // roundness below 0.999: v is divided by it
    float roundness = 1.0f;
    bool unrotated = false; // a circular round tip: evaluated on (dx, dy) directly

    // Coverage.
    Shape shape = Shape::Round;
    float hardness = 1.0f; // the round and square tips' effective hardness, clamped
    float falloff = 0.0f;
    const StampTexture* stamp = nullptr;
    float stampHardness = 1.0f;
    const BrushTip* tip = nullptr;

    // Modulation.
    bool dual = false;
    TextureMode dualMode = TextureMode::Multiply;
    bool texture = false; // texture or colourise usable
    float depth = 0.0f;
    float tileWidth = 1.0f;
    float tileHeight = 1.0f;
    stroketex::DabContext textureContext;
    bool noise = false;
    bool colourise = false; // the colour pattern is in use (colourise usable, amount > 0)
    float colourAmount = 0.0f;
    const uint8_t* tone = nullptr; // a textured tip's tone plane, toneSize^2 bytes
    int32_t toneSize = 0;
    float toneStrength = 0.0f;
    Colour::Hsv baseHsv{0.0f, 0.0f, 0.0f};

    // The clone branch.
    bool clone = false;
    float cloneOffsetX = 0.0f;
    float cloneOffsetY = 0.0f;

    // Paint.
    Op op = Op::Nothing;
    Colour colour;
    bool black = false; // the buffer eraser paints opaque black
    float strength = 1.0f;
    float dabOpacity = 1.0f;
    float flow = 1.0f;
    bool selectionCeiling = false;
    bool dither = false;
    int32_t dabIndex = 0;
};

} // namespace vesk
