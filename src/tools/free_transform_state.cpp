/*
 * Keeps a copy of each tile from before the transform first touches it. The same list serves both
 * ways out: cancel writes the copies back, and commit hands them to a history entry and starts
 * over with an empty list.
 */
#include "tools/free_transform_state.h"

#include "document/history/history_entry.h"
#include "document/layers/layer_canvas_ops.h"
#include "document/tiles/tiled_canvas.h"

#include <algorithm>
#include <limits>

namespace vesk {

void FreeTransformState::saveTilesUnder(TiledCanvas& canvas, const Rect& rect) {
    if (rect.isEmpty())
        return;
    for (const TileKey& key : canvas.tileKeysInRect(rect)) {
        // Only the first save of a key counts. The write-back calls this again for tiles the lift
        // has already changed, and a second copy would replace the true earlier state.
        if (!savedKeys.insert(key).second)
            continue;
        TileRecord record;
        record.key = key;
        if (const std::shared_ptr<Tile> tile = canvas.findTile(key.tx, key.ty)) {
            const uint8_t* bytes = tile->pixelsForRead(); // stamps and pages in
            record.data.assign(bytes, bytes + tile->byteSize());
            record.present = true;
        }
        savedTiles.push_back(std::move(record));
    }
}

void FreeTransformState::restoreSavedTiles(TiledCanvas& canvas) {
    restoreTileSnapshots(canvas, savedTiles);
}

std::unique_ptr<HistoryEntry> FreeTransformState::makeHistoryEntry(const std::string& label) {
    auto entry = std::make_unique<HistoryEntry>();
    entry->kind = HistoryEntryKind::TileStep;
    entry->label = label;
    entry->target = targetId;
    entry->tiles = std::move(savedTiles);
    savedTiles.clear();
    savedKeys.clear();
    return entry;
}

Rect FreeTransformState::workingArea(const TiledCanvas& canvas) {
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    // Computed in 64 bits, as twice the width may not fit an int32. A canvas 1000 wide gives x
    // from -1000 and a width of 3000.
    const int64_t w = std::max<int64_t>(canvas.width(), 0), h = std::max<int64_t>(canvas.height(), 0);
    const int64_t x0 = std::max(-w, lo), y0 = std::max(-h, lo);
    const int64_t x1 = std::min(2 * w, hi), y1 = std::min(2 * h, hi);
    return Rect{int32_t(x0), int32_t(y0), int32_t(std::min(x1 - x0, hi)), int32_t(std::min(y1 - y0, hi))};
}

} // namespace vesk
