#pragma once

#include "core/blend_if_data.h"
#include "core/blend_mode.h"
#include "core/colour.h"
#include "core/core_types.h"

#include <QMatrix4x4>

#include <cstdint>
#include <memory>
#include <vector>

namespace vesk {

class TiledCanvas;
struct AdjustmentData;

// What the renderer reads of one layer of the stack. The renderer never owns or changes
// the canvases; they must outlive the frame that draws them.
struct RenderLayer {
    enum Kind : uint8_t {
        Pixels = 0,      // an ordinary layer
        GroupFolder = 1, // the top of a group block
        GroupEnd = 2,    // the bottom of a group block
    };

    const void* identity = nullptr; // the layer's address: the key of its proxy entry
    // The layer itself, for its proxy entry to notice when another layer takes its address;
    // layers without one are always drawn from their tiles.
    std::weak_ptr<const void> owner;
    TiledCanvas* pixels = nullptr;
    TiledCanvas* mask = nullptr;
    bool maskEnabled = false;
    float opacity = 1.0f;
    BlendMode blendMode = BlendMode::Normal;
    float hueBlend = 0.0f;
    bool blendIfDefault = true;
    // The layer's blend-if ranges (null: all default). Not owned; outlives the frame.
    const BlendIfData* blendIf = nullptr;
    uint8_t kind = Pixels;
    // The layer and every group folder around it are visible.
    bool effectivelyVisible = true;
    bool clipped = false;
    // For a group folder: it must be composited in a level of its own.
    bool isolatedGroup = false;
    // For a group folder: its contents composite straight into what lies below.
    bool passThrough = true;
    bool adjustment = false;
    // For an adjustment layer: its record (not owned; outlives the frame).
    const AdjustmentData* adjustmentData = nullptr;
    bool liveFilter = false;
};

// The layer stack as the renderer sees it: layers bottom to top; a layer's index is its
// tile-cache slot.
struct RenderStack {
    int32_t width = 0;
    int32_t height = 0;
    int32_t tileSize = 256;
    uint8_t tileFormat = 0; // 0 RGBA8, 1 half-float RGBA
    std::vector<RenderLayer> layers;
};

// One frame of one view pane.
struct FrameView {
    QMatrix4x4 viewProjection; // canvas pixels to the pane's normalised device coordinates
    int viewportWidth = 0;     // device pixels
    int viewportHeight = 0;
    Rect visibleRect; // canvas pixels that can appear; tiles outside are not drawn
    CanvasShape shape = CanvasShape::Rectangle;
    Colour paperColour{1.0f, 1.0f, 1.0f, 1.0f}; // straight alpha
    unsigned targetFramebuffer = 0;             // where the composite road presents
    // The layer the painter works on (-1: none). What the frame draws under it (workspace,
    // shadow, paper and the layers below) is kept between frames and copied in while nothing
    // it shows has changed.
    int activeLayer = -1;
};

} // namespace vesk
