#pragma once

#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"

#include <cstdint>

// What a stroke, fill or clear edits: the code that names it in history steps, the renderer's
// caches and the stroke state, and the canvas the pixels go to. Both answers come from one
// resolution so they cannot disagree: in quick mask the target is the quick mask, also when its
// canvas does not exist (there is then nothing to paint, rather than paint landing on a layer
// under a step named for the quick mask).
namespace vesk::edittarget {

constexpr int32_t kQuickMask = 0x4000;
constexpr int32_t kLayerMaskBit = 0x8000;

// The facts about the active layer that the resolution needs.
struct ActiveLayer {
    TiledCanvas* pixels = nullptr;
    TiledCanvas* mask = nullptr; // null when the layer has no mask
    bool editMask = false;
    // An adjustment, fill or type layer: its pixels are generated, never painted.
    bool generated = false;
};

struct Query {
    bool quickMaskActive = false;
    TiledCanvas* quickMaskCanvas = nullptr;
    int32_t activeIndex = -1;
    const ActiveLayer* layer = nullptr; // null when activeIndex names no layer
};

struct EditTarget {
    int32_t id = -1;
    TiledCanvas* canvas = nullptr; // null: nothing may be painted
};

// Quick mask: id kQuickMask and the quick-mask canvas (null when there is none). Otherwise
// the active index, with kLayerMaskBit when the layer edits a mask it has, and that mask, or
// the pixels of a layer that is not generated; an index that names no layer is returned as it
// is, with no canvas.
EditTarget resolve(const Query& query);

// The same resolution over the document's layer stack: what Document::editTargetId (the id)
// and Document::editTargetCanvas (the canvas) both return.
EditTarget resolve(bool quickMaskActive, TiledCanvas* quickMaskCanvas, const LayerStack& stack);

} // namespace vesk::edittarget
