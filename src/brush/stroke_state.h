#pragma once

#include "brush/stroke_dual.h"
#include "brush/stroke_texture.h"
#include "brush/tablet_input.h"
#include "document/tiles/tiled_canvas.h"

#include <unordered_set>
#include <vector>

namespace vesk {

// What a document keeps of its stroke in flight that needs brush types (Document::strokeState;
// the document header only forward-declares it). The pass states are fixed at pen press;
// the canvas hands them, with the document's strokeBuffer and commit settings, to the
// renderer's live view of a buffered stroke. Main thread.
struct StrokeState {
    stroketex::State textureState;             // texture pass, start phase included
    strokedual::State dualState;               // second-tip pass
    std::vector<strokedual::Stamp> dualStamps; // the engine's second-tip trail so far
    TabletInput lastInput;                     // previous sample
    CoverageMask selection; // what the engine clips to; points into the document's selection
    // Edit-canvas tiles the pixel commit wrote. Nothing but the commit writes the edit canvas
    // of a buffered stroke, so once it ran, a touched tile changed exactly when it is listed
    // here, and the undo capture needs no byte comparison.
    std::unordered_set<TileKey, TileKeyHash> committedTiles;
    bool pixelCommitDone = false;
    bool active = false; // between beginStroke and endStroke or cancelStroke
};

} // namespace vesk
