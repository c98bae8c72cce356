#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/colour.h"
#include "core/core_types.h"
#include "document/layers/adjustment_data.h"
#include "document/layers/baked_adjustment.h"
#include "document/layers/fill_data.h"
#include "document/layers/layer.h"

namespace vesk {

namespace imageresize {
struct CanvasRollback;
}

// A run of stack entries [first, first + count).
struct LayerBlock {
    int32_t first = 0;
    int32_t count = 0;
    bool operator==(const LayerBlock&) const = default;
};

// One compiled adjustment per stack entry, null for entries that are not adjustment layers.
using BakedAdjustmentList = std::vector<std::shared_ptr<const BakedAdjustment>>;

// The ordered layers of a document, bottom (index 0) to top, with the canvas geometry they
// share, the active entry and the counters that name new layers.
//
// Groups are blocks [end marker, members, folder]; blocks nest and are matched by counting
// (walking up from an end marker, every further end marker opens a level and every folder
// closes one). An entry is shown when it and every enclosing folder are visible.
//
// Operations never raise errors: out-of-range indices are clamped or ignored as each says,
// and refusals come back as false or -1. After every operation except eraseLayer and
// insertLayers (whose callers set it) activeIndex names an entry, or is 0 when empty.
//
// Main thread only. The point samplers and the flattener only read the stack and may run on
// workers while nothing edits it; mergeDown joins its own workers before returning.
class LayerStack {
public:
    LayerStack(int32_t width, int32_t height, int32_t tileSize, uint8_t tileFormat);

    std::vector<LayerPtr> layers;
    int32_t activeIndex = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t tileSize = 256;
    uint8_t tileFormat = 0;
    int32_t nextLayerNumber = 0; // only grows: a deleted layer's number is not reused
    int32_t nextGroupNumber = 0;
    bool tilePaging = false;

    int32_t count() const { return int32_t(layers.size()); }
    bool contains(int32_t index) const { return index >= 0 && index < count(); }

    // --- Creation and naming
    std::string nextLayerName(); // "Layer N", N one past the last used
    // Raises nextLayerNumber and nextGroupNumber to the highest "Layer N" and "Group N" among
    // the entries, so that a stack read from a file never gives a new layer a name it holds.
    // Every reader calls it once the stack is built.
    void continueDefaultNumbers();
    LayerPtr addLayer(const std::string& name);
    LayerPtr insertLayer(int32_t index, const std::string& name);
    LayerPtr insertLayerPtr(int32_t index, LayerPtr layer);
    // Deep copies, as one block; activeIndex is left to the caller.
    void insertLayers(int32_t index, const std::vector<LayerPtr>& block);
    LayerPtr addAdjustmentLayer(AdjustmentType type, const std::string& name);
    LayerPtr addFillLayer(const FillData& fill, const std::string& name);
    std::vector<LayerPtr> duplicateBlock(int32_t index, int32_t count) const;
    // Wraps [first, first + count) in a group: an end marker at first, a folder on top
    // (named "Group N" when name is empty), which becomes active. -1 when the block is not
    // inside the stack; otherwise the folder's index.
    int32_t groupLayers(int32_t first, int32_t count, const std::string& name);
    // The Duplicate command's copy of one ordinary layer, inserted directly above it and made
    // active: named with " copy" appended, its pixels copied tile by tile, its mask copied,
    // unlocked, without alpha lock, its mask enabled. Null for an invalid index.
    // (layer_stack_duplicate.cpp)
    LayerPtr duplicateLayer(int32_t index);
    // Copies a whole group above itself; only the copied folder gets " copy" and is unlocked.
    // The copied folder becomes active; its index, or -1 unless index is a folder with a
    // matching end marker.
    int32_t duplicateGroup(int32_t folderIndex);
    void setTilePaging(bool flag);

    // --- Removal and order
    void removeLayer(int32_t index); // never removes the last entry
    void removeAt(int32_t index);    // may empty the stack
    void eraseRange(int32_t first, int32_t count);
    void eraseLayer(int32_t index); // leaves activeIndex alone
    void reorderBlock(int32_t first, int32_t count, int32_t to);
    std::vector<LayerBlock> childIndicesForReverse(int32_t scope) const;

    // --- Access
    void setActiveIndex(int32_t index);
    LayerPtr activeLayer() const;
    LayerPtr layerAt(int32_t index) const { return layers[size_t(index)]; } // index must be valid
    int32_t indexOf(const Layer* layer) const;
    void forEachLayer(const std::function<void(const LayerPtr&, int32_t)>& callback) const;
    int32_t countOrdinaryLayers() const;
    // The folder matching the end marker at index (scanning up), -1 when there is none.
    int32_t groupFolderOfEndMarker(int32_t endMarker) const;
    int32_t groupEndMarkerOf(int32_t folder) const;
    int32_t groupFolderOf(int32_t index) const;
    LayerBlock blockRange(int32_t index) const;
    // The entry and every enclosing folder are visible.
    bool isShown(int32_t index) const;
    // A layer the canvas leaves out of its picture while something drawn over it stands in
    // for it (a fill layer whose path is being edited). Only the view reads it: the layer's
    // own visibility, and with it files, exports and copies, stay as they are. Compared,
    // never dereferenced.
    const Layer* hiddenInView = nullptr;
    std::vector<int32_t> layersAtPoint(int32_t x, int32_t y) const;
    BakedAdjustmentList bakeAdjustments() const;
    // Makes every end marker and folder match: unmatched ones become ordinary layers.
    void repairGroupMarkers();

    // --- Merges (CPU compositing)
    bool mergeDown(int32_t index);
    LayerPtr mergeVisibleToNewLayer();
    int32_t mergeSelected(std::vector<int32_t> indices);

    // --- Point sampling (reentrant; reads tiles)
    // A folder whose group composites as one unit instead of straight into its parent.
    bool isIsolatedGroup(int32_t index) const;
    // Composites entries [from, to) at canvas pixel (x, y) onto background, with groups,
    // clipping, masks and blend-if; adjustment layers take part only through baked.
    void compositeColourAt(Colour& acc, int32_t from, int32_t to, int32_t x, int32_t y, Colour background,
                           const BakedAdjustmentList* baked) const;
    // The whole stack at (x, y): over (background.rgb, 1) with useBackground, else over
    // transparent; transparent outside the canvas.
    Colour sampleMergedAt(int32_t x, int32_t y, bool useBackground, Colour background,
                          const BakedAdjustmentList* baked) const;
    // The brush pickup cache: straight-alpha source-over of every visible layer's pixels at
    // its opacity (no modes, masks, clipping, groups or blend-if) for the canvas rectangle
    // into dst, pixel (cx, cy) at (cy - y) * rowLength + (cx - x). Written only where some
    // layer has a tile; dst must hold the rectangle.
    void gatherVisibleForSampling(int32_t x, int32_t y, int32_t w, int32_t h, std::vector<uint32_t>& dst,
                                  int32_t rowLength) const;

    // --- Canvas-wide operations (layer_stack_resize.cpp)
    // Mirrors every layer's pixels and mask about the canvas centre line, tiles beyond the
    // edges included, and moves type layers' text boxes to the mirrored place (the text
    // itself reads the right way round when it is rendered again).
    void flipAll(bool horizontal);
    // Scales every layer's pixels and mask to the new size in memory-limited batches, asking
    // progress (first layer of the batch, layer count) before each batch and (count, count)
    // at the end. A cancel puts every canvas already done back as it was (the same tile
    // objects) and returns false; otherwise the stack takes the new size. Mode 0 is nearest
    // neighbour, anything else smooth. runPass, when given, runs each batch's scaling (a pass
    // over copies of the pixels that touches no canvas) and returns once it is done. before,
    // when given, takes each canvas's tiles and size from before a completed resample: no
    // canvas holds those tiles any more.
    bool resampleCanvas(int32_t newWidth, int32_t newHeight, int mode,
                        const std::function<bool(int done, int total)>& progress = {},
                        const std::function<void(const std::function<void()>& pass)>& runPass = {},
                        std::vector<imageresize::CanvasRollback>* before = nullptr);
    // Copies the pixels and masks of saved layers into the layers at the same indices and
    // sets the size; false, changing nothing, when the counts differ.
    bool restoreCanvases(const std::vector<LayerPtr>& saved, int32_t newWidth, int32_t newHeight);

    // The box (canvas pixels) a type layer's text is drawn in; false when nothing is drawn.
    // The type tool installs the text rasteriser's answer; without one the box is the opaque
    // bounds of the layer's pixels, which is where the rendered text lies.
    using TextBoxProvider = std::function<bool(const Layer& layer, Rect& box)>;
    static void setTextBoxProvider(TextBoxProvider provider);

private:
    // Walks up from `from` (bottom to top) and returns the first group folder met at nesting
    // `depth` 0, each end marker on the way opening one level and each folder closing one;
    // -1 when none.
    int32_t folderAbove(int32_t from, int32_t depth) const;
    LayerPtr makeLayer(const std::string& name) const;
    void adoptPaging(Layer& layer) const;
    void clampActive();
};

} // namespace vesk
