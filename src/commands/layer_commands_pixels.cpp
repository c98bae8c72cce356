// Fill, clear, erase and flip a layer, and delete its mask.
#include "commands/layer_commands.h"

#include "document/canvas_flip.h"
#include "document/document.h"
#include "document/history/history_entry.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"

#include <unordered_set>

namespace vesk {

namespace {

// Copies the tile's bytes, so later painting on the tile can't alter the record. A null tile gives
// a record with only its key and present left unset, which means that no tile existed there.
TileRecord recordOf(const TileKey& key, const std::shared_ptr<Tile>& tile) {
    TileRecord record;
    record.key = key;
    if (tile) {
        const uint8_t* p = tile->pixelsForRead();
        record.data.assign(p, p + tile->byteSize());
        record.present = true;
    }
    return record;
}

// Every existing tile's bytes, for a step that changes the whole canvas.
std::vector<TileRecord> snapshotAllTiles(const TiledCanvas& canvas) {
    std::vector<TileRecord> records;
    records.reserve(canvas.tileCount());
    for (const auto& [key, tile] : canvas.tiles())
        records.push_back(recordOf(key, tile));
    return records;
}

// One pixel tile step; the history drops it when it holds no record.
void pushTileStep(Document& doc, const std::string& label, int32_t target, std::vector<TileRecord> records) {
    // The records hold the state before the change, though the step is pushed after it. The target
    // may carry the mask bit on top of the layer index, so the bit is masked off before the layer
    // is looked up. The quick mask belongs to no layer, so its step keeps none.
    auto entry = std::make_unique<HistoryEntry>();
    entry->kind = HistoryEntryKind::TileStep;
    entry->label = label;
    entry->target = target;
    const int32_t index = target & ~kEditTargetMaskBit;
    if (target != kEditTargetQuickMask && doc.layers->contains(index))
        entry->layer = doc.layers->layerAt(index);
    entry->tiles = std::move(records);
    doc.history->push(std::move(entry));
}

// Drops every tile, logging each key so the renderer forgets it; the records of what was there.
std::vector<TileRecord> dropAllTiles(TiledCanvas& canvas) {
    // The loop walks the copied records rather than the canvas's own tiles, because removeTile
    // changes that collection while it would be iterated.
    std::vector<TileRecord> records = snapshotAllTiles(canvas);
    for (const TileRecord& record : records)
        canvas.removeTile(record.key);
    return records;
}

} // namespace

// --- Fill

void LayerCommands::fill(bool background, bool preserve) {
    // Common path of the three fill commands. The host does the painting with the chosen colour
    // and the preserve flag; this method adds only the checks and the modified mark.
    Document* doc = begin(QStringLiteral("Can't fill"));
    if (!doc || !doc->layers->contains(doc->layers->activeIndex))
        return;
    if (doc->layers->activeLayer()->locked)
        return;
    host_.fillWithColour(background ? host_.backgroundColour() : host_.foregroundColour(), preserve);
    doc->modified = true;
}

void LayerCommands::onFillForeground() {
    fill(false, false);
}

void LayerCommands::onFillBackground() {
    fill(true, false);
}

void LayerCommands::onFillForegroundPreserve() {
    fill(false, true);
}

// --- Clear

void LayerCommands::onClearLayer() {
    // The steps of begin are written out here because the lasso check sits between them: when
    // trimLassoPaintShape returns true, the command ends there, before the stroke refusal and
    // before open canvas edits are finished.
    flushPendingEdits();
    const std::shared_ptr<Document> docPtr = host_.currentDocument();
    if (!docPtr)
        return;
    if (host_.trimLassoPaintShape())
        return;
    if (host_.refuseWhileStroking(QStringLiteral("Can't clear the layer")))
        return;
    finishCanvasEdits();
    Document& doc = *docPtr;
    if (!doc.layers->contains(doc.layers->activeIndex) || doc.layers->activeLayer()->locked)
        return;
    // A selection narrows the clear to its own pixels; without one the whole edit target is
    // emptied.
    if (doc.hasSelection()) {
        clearSelectionPixels();
        doc.modified = true;
        return;
    }
    clearActiveEditTarget();
}

// Empties whichever canvas is being edited by dropping its tiles instead of writing transparent
// pixels. It repeats the document and lock checks, so it does not depend on onClearLayer having
// made them.
void LayerCommands::clearActiveEditTarget() {
    const std::shared_ptr<Document> docPtr = host_.currentDocument();
    if (!docPtr)
        return;
    Document& doc = *docPtr;
    if (!doc.layers->contains(doc.layers->activeIndex) || doc.layers->activeLayer()->locked)
        return;
    TiledCanvas* canvas = doc.editTargetCanvas();
    if (!canvas)
        return;
    if (doc.activeLayerAlphaLocked()) {
        host_.showStatus(QStringLiteral("Transparency is locked on this layer - unlock it to clear!"), 3000);
        return;
    }
    std::vector<TileRecord> records = dropAllTiles(*canvas);
    // A canvas that had no tiles leaves no step in the history.
    if (!records.empty())
        pushTileStep(doc, "Clear Layer", doc.editTargetId(), std::move(records));
    host_.invalidateCanvas(canvas);
    host_.invalidateAll();
    doc.modified = true;
}

// Clears the edit target in proportion to the selection's strength, tile by tile within the
// selection's bounds. Pixels are erased towards transparent, while a mask is painted towards
// black.
void LayerCommands::clearSelectionPixels() {
    const std::shared_ptr<Document> docPtr = host_.currentDocument();
    if (!docPtr)
        return;
    Document& doc = *docPtr;
    TiledCanvas* canvas = doc.editTargetCanvas();
    if (!doc.hasSelection() || !canvas)
        return;
    // While the quick mask is active the target is not a layer's canvas, so a missing or locked
    // active layer does not stop the clear.
    const bool quickMask = doc.quickMaskActive;
    if (!quickMask && (!doc.layers->contains(doc.layers->activeIndex) || doc.layers->activeLayer()->locked))
        return;
    if (doc.activeLayerAlphaLocked()) {
        host_.showStatus(QStringLiteral("Transparency is locked on this layer - unlock it to erase!"), 3000);
        return;
    }
    if (doc.limits.isTimeUp())
        return;
    const bool mask = doc.targetIsMask();
    const Selection& selection = *doc.selection;
    const Rect b = selection.bounds();
    const int32_t size = canvas->tileSize();
    const uint32_t black = Colour{0.0f, 0.0f, 0.0f, 1.0f}.toRgba8();
    std::vector<TileRecord> records;
    for (const TileKey& key : canvas->tileKeysInRect(b)) {
        // The record must be taken before tileAt below, which can create the tile. Taken
        // afterwards, a new mask tile would be recorded as already present and undo would leave it
        // behind.
        records.push_back(recordOf(key, canvas->findTile(key.tx, key.ty)));
        // Clearing a mask hides, so a mask gets the tiles it lacks; clearing pixels where
        // there are none changes nothing.
        const std::shared_ptr<Tile> tile = mask ? canvas->tileAt(key.tx, key.ty) : canvas->findTile(key.tx, key.ty);
        if (!tile)
            continue;
        const int32_t ox = key.tx * size;
        const int32_t oy = key.ty * size;
        // The selection's bounds are cut to this tile, in canvas coordinates. With tiles of 256,
        // key.tx 1 starts at 256; bounds from x 300 with width 100 give x0 300 and x1 400, so
        // local columns 44 to 143 are visited. The end is exclusive.
        const int32_t x0 = std::max(b.x, ox), x1 = std::min(b.x + b.width, ox + size);
        const int32_t y0 = std::max(b.y, oy), y1 = std::min(b.y + b.height, oy + size);
        for (int32_t y = y0; y < y1; ++y) {
            for (int32_t x = x0; x < x1; ++x) {
                const uint8_t s = selection.at(x, y);
                if (s == 0)
                    continue;
                // 253 and above clear completely: a soft edge's last steps should not leave a
                // faint film.
                if (mask) {
                    // Between 1 and 252 the strength becomes an alpha: 128 gives 128 / 255, about
                    // 0.5, so a mask pixel is darkened by roughly half. From 253 up the pixel is
                    // overwritten with opaque black.
                    if (s >= 253)
                        tile->setPixel(x - ox, y - oy, black);
                    else
                        tile->blendOver(x - ox, y - oy, Colour{0.0f, 0.0f, 0.0f, float(s) / 255.0f}, 1.0f, 1.0f);
                } else if (s >= 253) {
                    tile->setPixel(x - ox, y - oy, 0u);
                } else {
                    // A partly selected pixel is weakened, not removed: a strength of 64 erases
                    // about a quarter of it.
                    tile->erasePixel(x - ox, y - oy, float(s) / 255.0f);
                }
            }
        }
    }
    if (!records.empty())
        pushTileStep(doc, "Clear Selection", doc.editTargetId(), std::move(records));
    // The loop wrote straight into the tiles, so the canvas is told of the change here, before the
    // renderer's caches are invalidated.
    canvas->touchAllTiles();
    host_.invalidateCanvas(canvas);
    host_.invalidateAll();
    doc.modified = true;
}

// --- Erase and flip

void LayerCommands::onEraseLayer(int layerIndex) {
    flushPendingEdits();
    // The index follows its layer while open edits are finished. If a blank type layer at 2 goes
    // away, index 4 becomes 3. If the given layer itself went, the result is -1 and the contains
    // check below ends the command.
    layerIndex = finishCanvasEdits(layerIndex);
    const std::shared_ptr<Document> docPtr = host_.currentDocument();
    if (!docPtr || !docPtr->layers->contains(layerIndex))
        return;
    Document& doc = *docPtr;
    TiledCanvas* canvas = doc.editTarget(layerIndex);
    if (!canvas)
        return;
    std::vector<TileRecord> records = dropAllTiles(*canvas);
    pushTileStep(doc, "Erase Layer", layerIndex, std::move(records));
    host_.invalidateCanvas(canvas);
    host_.invalidateAll();
    doc.modified = true;
}

void LayerCommands::onFlipLayer(int layerIndex, bool horizontal) {
    flushPendingEdits();
    layerIndex = finishCanvasEdits(layerIndex);
    const std::shared_ptr<Document> docPtr = host_.currentDocument();
    if (!docPtr || !docPtr->layers->contains(layerIndex))
        return;
    Document& doc = *docPtr;
    TiledCanvas* canvas = doc.editTarget(layerIndex);
    if (!canvas)
        return;
    // Mirrored tile by tile about the canvas centre line, as the canvas flip does for every
    // layer: half-float tiles and tiles beyond the edges take part, and flipping twice gives
    // back the same bytes. Keys the mirror creates are recorded as absent, so undo removes them.
    std::vector<TileRecord> records = snapshotAllTiles(*canvas);
    // These keys tell the tiles that existed before the mirror from those it creates. If a lone
    // tile at column 0 is mirrored to column 3, column 0 is recorded with its bytes and column 3
    // as absent, so undo restores the first and removes the second.
    std::unordered_set<TileKey, TileKeyHash> before;
    for (const TileRecord& record : records)
        before.insert(record.key);
    canvasflip::mirror(*canvas, horizontal);
    for (const auto& [key, tile] : canvas->tiles())
        if (!before.count(key))
            records.push_back(recordOf(key, nullptr));
    pushTileStep(doc, horizontal ? "Flip Layer Horizontal" : "Flip Layer Vertical", layerIndex, std::move(records));
    canvas->touchAllTiles();
    host_.invalidateCanvas(canvas);
    host_.invalidateAll();
    doc.modified = true;
}

// --- Delete mask

void LayerCommands::deleteLayerMask() {
    flushPendingEdits();
    finishCanvasEdits();
    const std::shared_ptr<Document> docPtr = host_.currentDocument();
    if (!docPtr || !docPtr->layers->contains(docPtr->layers->activeIndex))
        return;
    Document& doc = *docPtr;
    const LayerPtr layer = doc.layers->activeLayer();
    if (!layer->mask)
        return;
    // The mask and its editing state must both be read before dropMask. The step receives them as
    // the state before, and a null mask with editing off as the state after.
    std::shared_ptr<TiledCanvas> before = layer->snapshotMask();
    const bool wasEditing = layer->editMask;
    layer->dropMask();
    doc.history->pushMaskChange("Delete Mask", layer, doc.layers->activeIndex, std::move(before), wasEditing,
                                nullptr, false);
    host_.invalidateLayer(layer.get());
    host_.invalidateAll();
    doc.modified = true;
}

} // namespace vesk
