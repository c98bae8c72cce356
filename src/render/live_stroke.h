#pragma once

#include "core/blend_mode.h"

#include <cstdint>
#include <memory>
#include <span>

namespace vesk {

class StampTexture;
class TextureAsset;
class TiledCanvas;

// The buffered stroke in progress, as the renderer shows it merged into its target layer:
// the dabs so far in the hidden stroke buffer plus every stroke-level pass the commit runs
// on the CPU (texture overlay, dual tip, wet edges, blend mode, One Coat), so the picture
// does not change when the pen lifts.
//
// The canvas view fills one from the document's stroke state before every frame
// (CanvasRenderer::setLiveStroke) and resets it between strokes. Nothing here is owned: the
// canvases, assets and the dual dab list must outlive the frame. GUI thread.
struct LiveStroke {
    TiledCanvas* canvas = nullptr; // the stroke buffer's pixels; null: no live stroke
    int targetLayer = -1;          // stack index of the layer the stroke paints into
    float opacity = 1.0f;
    bool erase = false;
    bool alphaLock = false;  // the target layer's alpha lock
    bool paintsMask = false; // the stroke paints the target's mask
    BlendMode blendMode = BlendMode::Normal;
    float oneCoatBand = 0.04f;

    bool wetEdges = false;
    float wetRimRadius = 0.0f; // canvas pixels; the renderer scales it by the view zoom
    float wetFill = 0.0f;

    struct Texture {
        bool on = false;
        std::shared_ptr<const TextureAsset> asset;
        float tileX = 1.0f; // one repeat, canvas pixels
        float tileY = 1.0f;
        float phaseX = 0.0f; // the stroke's start phase, in repeats
        float phaseY = 0.0f;
        float offsetX = 0.0f; // canvas-space anchor of the pattern
        float offsetY = 0.0f;
        float rotation = 0.0f; // degrees
        float brightness = 0.0f;
        float contrast = 0.0f;
        bool invert = false;
        uint8_t mode = 0; // TextureMode
        float depth = 1.0f;
    } texture;

    struct Dual {
        bool on = false;
        int tipKind = 0; // 0 round; 2 sampled stamp
        std::shared_ptr<const StampTexture> stamp;
        float hardness = 0.8f;
        float size = 20.0f; // diameter, canvas pixels
        uint8_t mode = 0;   // TextureMode of the combination
        bool combineMax = false;
        // Per second-tip dab: canvas x, y and angle (radians). Borrowed from the brush engine.
        std::span<const float> dabs;
    } dual;
};

} // namespace vesk
