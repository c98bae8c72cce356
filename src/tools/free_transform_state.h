#pragma once

#include "core/blend_mode.h"
#include "core/core_types.h"
#include "document/edit_target_ref.h"
#include "document/tiles/tile_key.h"
#include "document/tiles/tile_record.h"
#include "tools/transform_box.h"
#include "tools/warp_mesh.h"

#include <QImage>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace vesk {

class Selection;
class TiledCanvas;
struct HistoryEntry;

// One canvas under a Free Transform: the box, the lifted pixels, the warp, and the tiles saved
// before the lift and the write-back touched them, which make cancel and undo exact.
//
// The pixel work reads and writes 8-bit tiles only; half-float tiles are saved and restored
// but neither lifted nor written. Every direct write to tile bytes goes through the tile's
// write gate (save hand-off settled) and every read through its read gate (paged in).
//
// Copies and moves go member by member; the saved tiles move with the state. Main thread only.
struct FreeTransformState {
    TransformBox box;
    bool active = false;
    int32_t targetId = 0; // edit-target code of the canvas, brought up to date at commit
    // The canvas by identity: commit and cancel write only into it, wherever its layer went.
    EditTargetRef target;
    bool liftedThroughSelection = false;
    std::string name = "Free Transform"; // history label of the commit
    // How a float over the quick mask is composited; Normal for ordinary canvases.
    BlendMode floatBlendMode = BlendMode::Normal;
    QImage sourceImage; // Format_RGBA8888, straight alpha, the size of the source rectangle
    WarpMesh warp;
    bool warpMode = false;
    std::vector<TileRecord> savedTiles;
    std::unordered_set<TileKey, TileKeyHash> savedKeys;

    // The unit square onto the box corners; the identity when the quad admits no mapping.
    QTransform toQTransform() const { return box.unitToCanvas(); }
    bool hasWarp() const { return warp.isWarped(); }

    // Cuts the pixels of bounds out of the canvas into sourceImage, through the selection's
    // coverage when one is given (coverage 253 and above clears the canvas pixel, less leaves
    // the rest of its alpha behind), and saves every tile under bounds first. False, with
    // nothing changed, when bounds are empty or the image cannot be made.
    bool captureSource(TiledCanvas& canvas, const Selection* selection, const Rect& bounds);

    // Writes the transformed pixels over what stayed behind: through the warp resampler when
    // there is a warp, else through one smooth painter pass. The working image is cut to the
    // canvas grown by one canvas size on each side. False when it still cannot be made (the
    // canvas is then unchanged by this call); a degenerate quad renders nothing and succeeds.
    bool renderInto(TiledCanvas& canvas);

    // Composites a straight-alpha image with its top-left pixel at (x, y): source-over for a
    // Normal float, the grey blend of floatBlendMode for a float over the quick mask. Tiles
    // are made where something lands; call saveTilesUnder for the rectangle first.
    void compositeImage(TiledCanvas& canvas, const QImage& image, int32_t x, int32_t y);

    // Saves every tile under rect that is not saved yet, as it is now.
    void saveTilesUnder(TiledCanvas& canvas, const Rect& rect);
    // Puts every saved tile back byte for byte and removes those that did not exist. The
    // records stay, so a restore can be repeated.
    void restoreSavedTiles(TiledCanvas& canvas);

    // One-shot write-backs of the lifted pixels: mirrored in place, or turned by quarter turns
    // clockwise about the source rectangle's centre (exact pixel moves, no interpolation).
    void flipInto(TiledCanvas& canvas, bool horizontal);
    void rotateInto(TiledCanvas& canvas, int quarters);

    // A pixel-tile history entry for targetId that takes over the saved tiles (the state's
    // list is left empty).
    std::unique_ptr<HistoryEntry> makeHistoryEntry(const std::string& label);

    // The canvas grown by one canvas size on each side: where a working image may reach.
    static Rect workingArea(const TiledCanvas& canvas);
};

} // namespace vesk
