#pragma once

#include "core/colour.h"
#include "core/core_types.h"
#include "core/pixel_bytes.h"
#include "document/tiles/tile_key.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vesk {

class Layer;

// One tile of the last stroke: its bytes before the stroke (empty when the tile did not
// exist) and right after it.
struct LastStrokeTile {
    TileKey key;
    std::vector<uint8_t> before;
    std::vector<uint8_t> after;
    bool existed = false;
};

// What the last pixel stroke into a layer did, tile by tile, for Fade and Extract Stroke.
// Made by the stroke lifecycle and by lasso paint; the document replaces or resets it
// whenever it would no longer describe the layer (another stroke, a Fade, an extraction, a
// canvas flip or resize). Move-only: assigning frees the previous tiles and stroke layer.
struct LastStroke {
    bool valid = false;
    bool erase = false;        // an eraser or carve stroke: cannot be extracted
    bool singleColour = false; // every laid pixel is `colour` at some coverage
    Colour colour{0.0f, 0.0f, 0.0f, 1.0f};
    // The layer painted, found again in the stack by address; never dereferenced before
    // that lookup succeeds, so a deleted layer is harmless.
    const Layer* layer = nullptr;
    int32_t tileSize = 0;
    std::vector<LastStrokeTile> tiles;
    Rect rect; // union of the recorded tiles' rectangles
    // The stroke alone (a buffered brush stroke's buffer, or lasso paint's own layer).
    std::unique_ptr<Layer> strokeLayer;
    float strokeOpacity = 1.0f; // at which strokeLayer was composited into layer

    LastStroke();
    ~LastStroke();
    LastStroke(LastStroke&&) noexcept;
    LastStroke& operator=(LastStroke&&) noexcept;
    LastStroke(const LastStroke&) = delete;
    LastStroke& operator=(const LastStroke&) = delete;
};

// A tile's bytes before a stroke or a lasso-paint edit, as the recorder hands them over.
struct StrokeTileBefore {
    TileKey key;
    PixelBytes bytes; // empty when the tile did not exist
    bool existed = false;
};

} // namespace vesk
