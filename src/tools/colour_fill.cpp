/*
 * Fills the document's edit target with one colour and records the change for undo. The entry
 * point first deals with the refusals, then settles the colour and the alpha rule for a mask or a
 * layer, and hands over to either the selection fill or the whole-canvas fill. Both of these
 * append the old tiles to a shared list before they change a pixel. That list then becomes a
 * single history entry.
 */
#include "tools/colour_fill.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/document.h"
#include "document/history/history.h"
#include "document/history/history_entry.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/selection/selection.h"
#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"

namespace vesk::colourfill {

namespace {

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// Copies the tile's bytes as they are at this moment, so it has to run before the tile is written.
// A null tile gives a record that holds its key and no pixel data.
TileRecord recordOf(const TileKey& key, const std::shared_ptr<Tile>& tile) {
    TileRecord record;
    record.key = key;
    if (tile) {
        tile->touch();
        const uint8_t* p = tile->pixelsForRead(); // pages a paged-out tile in
        record.data.assign(p, p + tile->byteSize());
        record.present = true;
    }
    return record;
}

// Moves the colour channels toward the fill by t, the alpha kept.
uint32_t tintKeepingAlpha(uint32_t old, const Colour& fill, float t) {
    Colour c = Colour::fromRgba8(old);
    // With t at 0.5, a channel at 0.2 moves to 0.4 for a fill of 0.6; t at 1 gives the fill
    // itself.
    c.r += t * (fill.r - c.r);
    c.g += t * (fill.g - c.g);
    c.b += t * (fill.b - c.b);
    // The old alpha byte is put back bit for bit, so the trip through floats cannot shift it.
    const uint32_t alpha = old & 0xff000000u;
    return (c.toRgba8() & 0x00ffffffu) | alpha;
}

// Blends straight-alpha colours: each is weighted by its own coverage, and the sum is divided by
// the resulting alpha m. With an old alpha of 0.5 and k at 0.5, m is 0.75, the old colour weighs
// 0.25 and the fill 0.5, so the result is one third old and two thirds fill.
uint32_t compositeOver(uint32_t old, const Colour& fill, float k) {
    const Colour c = Colour::fromRgba8(old);
    const float a = c.a;
    const float m = k + a * (1.0f - k);
    // Both sides are fully transparent here, and the divisions below would be by zero.
    if (m <= 0.0f)
        return old;
    Colour out;
    out.r = (c.r * a * (1.0f - k) + fill.r * k) / m;
    out.g = (c.g * a * (1.0f - k) + fill.g * k) / m;
    out.b = (c.b * a * (1.0f - k) + fill.b * k) / m;
    out.a = std::min(m, 1.0f);
    return out.toRgba8();
}

void fillSelection(Document& doc, TiledCanvas& target, const Colour& colour, bool keepAlpha,
                   std::vector<TileRecord>& records) {
    const Selection& sel = *doc.selection;
    const Rect bounds = sel.bounds();
    const std::vector<TileKey> keys = target.tileKeysInRect(bounds);
    // The whole list is recorded before the painting loop starts, while the pixels are still the
    // old ones.
    for (const TileKey& key : keys)
        records.push_back(recordOf(key, target.findTile(key.tx, key.ty)));

    const std::vector<uint8_t>& mask = sel.mask();
    const uint32_t packed = colour.toRgba8();
    const int32_t s = target.tileSize();
    // The mask is indexed by canvas position, so the bounds are cut to the selection's own size; a
    // negative or too large coordinate would read outside it.
    const int32_t x0 = std::max(bounds.x, 0), y0 = std::max(bounds.y, 0);
    const int32_t x1 = std::min(bounds.right(), sel.width()), y1 = std::min(bounds.bottom(), sel.height());
    for (const TileKey& key : keys) {
        std::shared_ptr<Tile> tile = target.tileAt(key.tx, key.ty);
        if (!tile || !tile->isRgba8())
            continue; // half-float tiles are left as they are
        // The part of this tile inside the cut bounds. With s at 256, key.tx 1 covers x from 256
        // up to, but not including, 512.
        const int32_t tx0 = std::max(x0, key.tx * s), tx1 = std::min(x1, (key.tx + 1) * s);
        const int32_t ty0 = std::max(y0, key.ty * s), ty1 = std::min(y1, (key.ty + 1) * s);
        for (int32_t y = ty0; y < ty1; ++y) {
            for (int32_t x = tx0; x < tx1; ++x) {
                const uint8_t sb = mask[size_t(y) * size_t(sel.width()) + size_t(x)];
                if (sb == 0)
                    continue;
                const int lx = x - key.tx * s, ly = y - key.ty * s;
                if (keepAlpha) {
                    const uint32_t old = tile->pixel(lx, ly);
                    // An empty pixel has to keep its zero alpha, so there is nothing visible to
                    // tint.
                    if ((old >> 24) == 0)
                        continue;
                    // Mask coverage and the colour's own alpha multiply: sb 128 with an alpha of
                    // 0.5 gives t of about 0.25.
                    tile->setPixel(lx, ly,
                                   tintKeepingAlpha(old, colour, clamp01(float(sb) / 255.0f * colour.a)));
                } else if (sb < 253) {
                    const uint32_t old = tile->pixel(lx, ly);
                    const uint32_t out = compositeOver(old, colour, float(sb) / 255.0f * colour.a);
                    // Skips the write when the blend rounds back to the same pixel.
                    if (out != old)
                        tile->setPixel(lx, ly, out);
                } else {
                    tile->setPixel(lx, ly, packed);
                }
            }
        }
    }
}

void fillWhole(TiledCanvas& target, const Colour& colour, bool keepAlpha, std::vector<TileRecord>& records) {
    std::unordered_set<TileKey, TileKeyHash> seen;
    std::vector<std::shared_ptr<Tile>> existing;
    // Collects three things in one pass: the undo records, the keys already covered and the tiles
    // that the tint loop will visit.
    target.forEachTile([&](const std::shared_ptr<Tile>& tile) {
        const TileKey key{tile->tx(), tile->ty()};
        records.push_back(recordOf(key, tile));
        seen.insert(key);
        existing.push_back(tile);
    });
    const int32_t s = target.tileSize();
    // Rounds up so that a partly used last row counts: a height of 1000 with s at 256 gives 4
    // rows.
    const int32_t rows = (target.height() + s - 1) / s;
    const int32_t columns = (target.width() + s - 1) / s;
    // Grid positions without a tile get a record too, so the history entry covers the whole canvas
    // and not just the tiles that existed.
    for (int32_t ty = 0; ty < rows; ++ty)
        for (int32_t tx = 0; tx < columns; ++tx)
            if (!seen.count(TileKey{tx, ty}))
                records.push_back(recordOf(TileKey{tx, ty}, nullptr));

    if (!keepAlpha) {
        target.fill(colour, false);
        return;
    }
    // Missing tiles hold no opaque pixel to tint: they stay missing.
    const float t = clamp01(colour.a);
    for (const std::shared_ptr<Tile>& tile : existing) {
        if (!tile->isRgba8())
            continue;
        for (int32_t y = 0; y < s; ++y) {
            for (int32_t x = 0; x < s; ++x) {
                const uint32_t old = tile->pixel(x, y);
                if ((old >> 24) != 0)
                    tile->setPixel(x, y, tintKeepingAlpha(old, colour, t));
            }
        }
    }
}

} // namespace

Colour maskGrey(Colour c) {
    // The weights add up to 1, so white stays 1 and pure red becomes 0.2126. The input's alpha
    // plays no part.
    const float grey = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
    return Colour{grey, grey, grey, 1.0f};
}

Result fill(Document& doc, const Colour& colour, bool preserveTransparency, int64_t nowMs) {
    Result result;
    TiledCanvas* target = doc.editTargetCanvas();
    if (!target)
        return result;
    const LayerPtr layer = doc.layers->activeLayer();
    // In quick mask the layer does not matter, so neither a locked layer nor the lack of one
    // refuses the fill.
    if (!doc.quickMaskActive && (!layer || layer->locked))
        return result;
    if (doc.limits.isTimeUp(nowMs))
        return result;

    const int32_t targetId = doc.editTargetId();
    const bool quickMask = targetId == 0x4000;
    // Quick mask is matched by the whole id, a layer mask by one bit of it. The result selects the
    // grey colour, the alpha rule and the label.
    const bool maskTarget = quickMask || (targetId & 0x8000) != 0;
    const Colour fillColour = maskTarget ? maskGrey(colour) : colour;
    const bool keepAlpha = doc.activeLayerAlphaLocked() || (preserveTransparency && !maskTarget);

    std::vector<TileRecord> records;
    const bool withSelection = doc.hasSelection();
    if (withSelection)
        fillSelection(doc, *target, fillColour, keepAlpha, records);
    else
        fillWhole(*target, fillColour, keepAlpha, records);

    // Without recorded tiles there is nothing to step back to, so no empty entry is pushed.
    if (!records.empty()) {
        auto entry = std::make_unique<HistoryEntry>();
        entry->kind = HistoryEntryKind::TileStep;
        entry->label = withSelection ? "Fill Selection" : maskTarget ? "Fill Mask" : "Fill Layer";
        entry->target = targetId;
        // The records are moved, not copied, so the local list must not be used after this.
        entry->tiles = std::move(records);
        doc.history->push(std::move(entry));
    }
    target->touchAllTiles();
    doc.modified = true;
    result.filled = true;
    result.maskTarget = maskTarget;
    result.target = target;
    return result;
}

} // namespace vesk::colourfill
