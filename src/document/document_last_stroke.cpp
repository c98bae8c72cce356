/*
 * Keeps the tiles of the last brush stroke as they were before and after it, so that the stroke
 * can be weakened or lifted onto a layer of its own. recordLastStroke fills the record, or leaves
 * it reset when the stroke does not qualify. previewFade may then run repeatedly, and commitFade
 * or extractLastStroke ends the record's life by pushing one undo step and resetting it. The later
 * methods find the layer again through lastStrokeLayerIndex and stop when that gives -1.
 */
#include "document/document.h"

#include "core/parallel_for.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Fade and Extract Stroke over the record of the last stroke. Main thread only.
namespace vesk {

LastStroke::LastStroke() = default;
LastStroke::~LastStroke() = default;
// Moving hands over the tile buffers instead of copying them, which recordLastStroke relies on to
// reuse their memory.
LastStroke::LastStroke(LastStroke&&) noexcept = default;
LastStroke& LastStroke::operator=(LastStroke&&) noexcept = default;

namespace {

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// Rounds to the nearest byte: 0.5 becomes 127.5 + 0.5, so 128.
uint8_t toByte(float v) {
    return uint8_t(int(clamp01(v) * 255.0f + 0.5f));
}

// Writes `bytes` into the tile when the sizes agree; records the write either way it wrote.
bool writeWhole(Tile& tile, const std::vector<uint8_t>& bytes) {
    if (int64_t(bytes.size()) != tile.byteSize())
        return false;
    std::memcpy(tile.pixelsForWrite(), bytes.data(), bytes.size());
    tile.recordWrite();
    return true;
}

} // namespace

void Document::resetLastStroke() {
    lastStroke = LastStroke{};
}

void Document::recordLastStroke(int32_t target, const std::vector<StrokeTileBefore>& tiles, bool erase,
                                Colour colour, bool singleColour, std::unique_ptr<Layer> strokeLayer) {
    // The record being replaced lends its byte buffers to the new one: a big stroke's tiles
    // are then copied into memory already mapped instead of freshly faulted-in pages.
    LastStroke previous = std::move(lastStroke);
    // Done ahead of the checks, so that an early return leaves no stale stroke behind.
    resetLastStroke();
    lastStrokeLayer.reset();
    lastStrokeOpacity = 1.0f;
    // Only strokes on a layer's own pixels are kept, not those on a mask or the quick mask.
    if ((target & kEditTargetMaskBit) != 0 || target == kEditTargetQuickMask || target < 0)
        return;
    // The fade and unblend code reads four bytes per pixel, which half-float tiles do not have.
    if (layers->tileFormat == uint8_t(TileFormat::RgbaHalf) || tiles.empty() || !layers->contains(target))
        return;
    const LayerPtr layer = layers->layerAt(target);
    if (layer->isAdjustmentLayer() || layer->isTypeLayer())
        return;
    int64_t total = 0;
    // Doubled in the test below because the record holds each tile twice, before and after.
    for (const StrokeTileBefore& t : tiles)
        total += int64_t(t.bytes.size());
    if (2 * total > kLastStrokeCap)
        return;

    LastStroke record;
    record.erase = erase;
    record.colour = colour;
    // An erasing stroke lays no paint, so it never counts as single-coloured.
    record.singleColour = singleColour && !erase;
    record.layer = layer.get();
    record.tileSize = tileSize;
    record.strokeOpacity = 1.0f;
    const int32_t s = layer->pixels->tileSize();
    int64_t rx0 = 0, ry0 = 0, rx1 = 0, ry1 = 0;
    // The tiles are chosen and paged in here; their bytes, two copies of a big stroke's worth,
    // are copied in parallel below (the release of a stroke waits for them).
    struct Copy {
        const PixelBytes* before;
        const uint8_t* now;
        size_t length;
    };
    std::vector<Copy> copies;
    std::vector<std::vector<uint8_t>> spare;
    spare.reserve(previous.tiles.size() * 2);
    for (LastStrokeTile& t : previous.tiles) {
        for (std::vector<uint8_t>* bytes : {&t.before, &t.after}) {
            if (bytes->capacity() > 0)
                spare.push_back(std::move(*bytes));
        }
    }
    previous = LastStroke{};
    // Only the last spare buffer is looked at. If it is too small it stays in the list and an
    // empty vector is returned, which grows when the bytes are assigned. A lent buffer's old
    // contents do not matter for the same reason.
    auto lend = [&spare](size_t length) {
        std::vector<uint8_t> bytes;
        if (length > 0 && !spare.empty() && spare.back().capacity() >= length) {
            bytes = std::move(spare.back());
            spare.pop_back();
        }
        return bytes;
    };
    for (const StrokeTileBefore& before : tiles) {
        const std::shared_ptr<Tile> tile = layer->pixels->findTile(before.key.tx, before.key.ty);
        if (!tile)
            continue;
        // Empty before bytes pass this test: they stand for a tile without earlier pixels, which
        // the fade treats as transparent.
        if (!before.bytes.empty() && int64_t(before.bytes.size()) != tile->byteSize())
            continue;
        LastStrokeTile entry;
        entry.key = before.key;
        entry.existed = before.existed;
        entry.before = lend(before.bytes.size());
        entry.after = lend(size_t(tile->byteSize()));
        // Tile keys count tiles, so key 2 with s = 64 starts at pixel 128. The union of keys 0 and
        // 2 then spans 0 to 192, including the untouched tile between them.
        const int64_t x0 = int64_t(before.key.tx) * s, y0 = int64_t(before.key.ty) * s;
        if (record.tiles.empty()) {
            rx0 = x0, ry0 = y0, rx1 = x0 + s, ry1 = y0 + s;
        } else {
            rx0 = std::min(rx0, x0), ry0 = std::min(ry0, y0);
            rx1 = std::max(rx1, x0 + s), ry1 = std::max(ry1, y0 + s);
        }
        record.tiles.push_back(std::move(entry));
        // Pushed together with the entry, so copies[i] always belongs to record.tiles[i]. It
        // points into the caller's list and the live tile, which must both stay unchanged until
        // the parallel loop ends.
        copies.push_back(Copy{&before.bytes, tile->pixelsForRead(), size_t(tile->byteSize())});
    }
    if (record.tiles.empty())
        return; // strokeLayer is deleted on return
    const int64_t n = int64_t(record.tiles.size());
    // One thread for every four tiles begun, capped by the hardware: 9 tiles ask for 3. Each index
    // writes only its own entry, so no lock is needed.
    parallel::forEachIndex(n, std::max(1, std::min(parallel::hardwareThreads(), int((n + 3) / 4))), 1,
                           [&](int64_t i) {
                               LastStrokeTile& entry = record.tiles[size_t(i)];
                               const Copy& copy = copies[size_t(i)];
                               entry.before.assign(copy.before->begin(), copy.before->end());
                               entry.after.assign(copy.now, copy.now + copy.length);
                           });
    record.rect = Rect{int32_t(rx0), int32_t(ry0), int32_t(rx1 - rx0), int32_t(ry1 - ry0)};
    record.strokeLayer = std::move(strokeLayer);
    record.valid = true;
    lastStroke = std::move(record);
}

// The index is looked up afresh each time because the layer may have moved in the stack since the
// stroke. The stored pointer serves only to identify it.
int32_t Document::lastStrokeLayerIndex() const {
    if (!lastStroke.valid || !lastStroke.layer)
        return -1;
    return layers->indexOf(lastStroke.layer);
}

// Compares every recorded tile byte for byte with the canvas, so an edit that changed those pixels
// makes this false. A running fade preview does so too.
bool Document::lastStrokeStillValid() const {
    const int32_t index = lastStrokeLayerIndex();
    if (index < 0)
        return false;
    const TiledCanvas& canvas = *layers->layerAt(index)->pixels;
    for (const LastStrokeTile& t : lastStroke.tiles) {
        const std::shared_ptr<Tile> tile = canvas.findTile(t.key.tx, t.key.ty);
        if (!tile || tile->byteSize() != int64_t(t.after.size()))
            return false;
        if (std::memcmp(tile->pixelsForRead(), t.after.data(), t.after.size()) != 0)
            return false;
    }
    return true;
}

// Computes from the recorded bytes and never from the tile's present pixels, so repeated calls
// with different amounts do not build up.
void Document::applyFadeToTile(TiledCanvas& canvas, const LastStrokeTile& record, float amount) {
    const std::shared_ptr<Tile> tile = canvas.tileAt(record.key.tx, record.key.ty);
    if (tile->byteSize() != int64_t(record.after.size()))
        return;
    uint8_t* out = tile->pixelsForWrite();
    const bool hasBefore = record.before.size() == record.after.size();
    const size_t n = record.after.size();
    for (size_t i = 0; i + 3 < n; i += 4) {
        const uint8_t* f = record.after.data() + i;
        static const uint8_t kNone[4] = {0, 0, 0, 0};
        const uint8_t* b = hasBefore ? record.before.data() + i : kNone;
        // Pixels the stroke left alone are copied exactly, which spares them the rounding of the
        // blend.
        if (std::memcmp(b, f, 4) == 0) {
            std::memcpy(out + i, f, 4);
            continue;
        }
        const float ba = b[3] / 255.0f, fa = f[3] / 255.0f;
        // Alpha is interpolated directly, colour weighted by alpha and then divided by the result.
        // A transparent pixel painted opaque red at amount 0.5 gives A = 0.5 and red 0.5 / 0.5 =
        // 1, so it stays pure red with alpha 128. Mixing the straight channels would darken it.
        const float A = ba + (fa - ba) * amount;
        for (int k = 0; k < 3; ++k) {
            float v = 0.0f;
            if (A > 0.000001f) {
                const float bc = b[k] / 255.0f, fc = f[k] / 255.0f;
                v = clamp01((ba * bc + amount * (fa * fc - ba * bc)) / A);
            }
            out[i + size_t(k)] = uint8_t(int(v * 255.0f + 0.5f));
        }
        out[i + 3] = toByte(A);
    }
    tile->recordWrite();
}

// Writes to the tiles without a history step. The keys in touched tell the caller which tiles were
// rewritten.
bool Document::previewFade(float amount, std::vector<TileKey>& touched) {
    touched.clear();
    const int32_t index = lastStrokeLayerIndex();
    if (index < 0)
        return false;
    TiledCanvas& canvas = *layers->layerAt(index)->pixels;
    const float a = clamp01(amount);
    for (const LastStrokeTile& t : lastStroke.tiles) {
        applyFadeToTile(canvas, t, a);
        touched.push_back(t.key);
    }
    modified = true;
    return true;
}

int32_t Document::commitFade(float amount, std::vector<TileKey>& touched) {
    const int32_t index = lastStrokeLayerIndex();
    if (index < 0)
        return -1;
    TiledCanvas& canvas = *layers->layerAt(index)->pixels;
    // Undo returns to the full-strength stroke, whatever the preview left in the tiles.
    std::vector<TileKey> keys;
    for (const LastStrokeTile& t : lastStroke.tiles) {
        writeWhole(*canvas.tileAt(t.key.tx, t.key.ty), t.after);
        keys.push_back(t.key);
    }
    // Begun after the full stroke is back in the tiles and before the fade is written, since those
    // tiles are the state undo returns to.
    history->beginPendingStep("Fade", index, canvas, keys);
    const float a = clamp01(amount);
    touched.clear();
    for (const LastStrokeTile& t : lastStroke.tiles) {
        applyFadeToTile(canvas, t, a);
        touched.push_back(t.key);
    }
    history->push(history->takePendingStep());
    modified = true;
    // The faded tiles no longer match the recorded after bytes, so the record cannot serve a
    // second fade.
    resetLastStroke();
    return index;
}

// Solves normal blending backwards: given backdrop b and result f, it finds the paint that was
// laid between them. With a known colour K only the coverage u is missing.
Colour Document::unblendStrokePixel(Colour b, Colour f) const {
    if (lastStroke.singleColour) {
        const Colour K = lastStroke.colour;
        const float a = b.a;
        float dA = 1.0f - a;
        float nA = f.a - a;
        if (dA == 0.0f)
            nA = 0.0f;
        // Alpha and each premultiplied channel give an equation of the form n = u * d. Black over
        // opaque white that ended as 0.75 grey has d = 0 - 1 and n = 0.75 - 1 in each colour
        // channel, so u = 0.25.
        const float d[4] = {dA, K.r - a * b.r, K.g - a * b.g, K.b - a * b.b};
        const float n[4] = {nA, f.a * f.r - a * b.r, f.a * f.g - a * b.g, f.a * f.b - a * b.b};
        int best = 0;
        for (int k = 1; k < 4; ++k) {
            if (std::fabs(d[k]) > std::fabs(d[best]))
                best = k;
        }
        // The largest divisor suffers least from byte rounding. If all are close to zero, the
        // paint equals an opaque backdrop and left no trace to measure, so the coverage is 0.
        const float u = std::fabs(d[best]) > 0.001f ? clamp01(n[best] / d[best]) : 0.0f;
        return Colour{K.r, K.g, K.b, u};
    }
    const float a = b.a;
    const float dA = 1.0f - a;
    // Without a known colour, coverage comes from the gain in alpha: from 0.5 to 0.75 gives 0.25 /
    // 0.5 = 0.5. Over a nearly opaque backdrop that gain says too little, so full coverage is
    // assumed and the visible colour is taken as the paint.
    const float c = dA < 10.0f / 255.0f ? 1.0f : clamp01((f.a - a) / dA);
    if (c <= 0.0f)
        return Colour{0.0f, 0.0f, 0.0f, 0.0f};
    auto channel = [&](float fk, float bk) { return clamp01((f.a * fk - a * bk * (1.0f - c)) / c); };
    return Colour{channel(f.r, b.r), channel(f.g, b.g), channel(f.b, b.b), c};
}

// The new layer is returned without being added to the stack, and the pushed step covers only the
// change to the painted layer. An erasing stroke has no paint to lift, so it gives null.
LayerPtr Document::extractLastStroke(std::vector<TileKey>& touched, int32_t& layerIndex) {
    const int32_t index = lastStrokeLayerIndex();
    layerIndex = index;
    if (index < 0 || lastStroke.erase)
        return nullptr;
    const LayerPtr painted = layers->layerAt(index);
    TiledCanvas& canvas = *painted->pixels;
    auto stroke = std::make_shared<Layer>("Stroke", width(), height(), tileSize, layers->tileFormat);
    TiledCanvas& out = *stroke->pixels;

    if (lastStroke.strokeLayer) {
        // The stroke's own buffer holds exactly what was laid: copy it tile by tile.
        const float a = clamp01(lastStroke.strokeOpacity);
        for (const auto& [key, t] : lastStroke.strokeLayer->pixels->tiles()) {
            // An all-zero tile that is not resident is skipped before its pixels are asked for.
            if (!t->isRgba8() || (!t->isResident() && t->allZero()))
                continue;
            const uint8_t* src = t->pixelsForRead();
            if (tileBytesAllZero(src, size_t(t->byteSize())))
                continue;
            const std::shared_ptr<Tile> dst = out.tileAt(key.tx, key.ty);
            if (dst->byteSize() != t->byteSize())
                continue;
            uint8_t* d = dst->pixelsForWrite();
            std::memcpy(d, src, size_t(t->byteSize()));
            // Only the alpha byte is scaled, as the tiles hold straight colour: alpha 200 at
            // opacity 0.5 becomes 100.
            if (a < 0.999f) {
                for (int64_t i = 3; i < t->byteSize(); i += 4)
                    d[i] = uint8_t(int(float(d[i]) * a + 0.5f));
            }
            dst->recordWrite();
        }
    } else {
        const int32_t s = canvas.tileSize();
        for (const LastStrokeTile& t : lastStroke.tiles) {
            const bool hasBefore = t.before.size() == t.after.size();
            for (int32_t py = 0; py < s; ++py) {
                // Edge tiles reach past the canvas. With s = 64 and a height of 200, tile row 3
                // covers 192 to 255 and only the rows up to 199 are used.
                const int64_t cy = int64_t(t.key.ty) * s + py;
                if (cy < 0 || cy >= height())
                    continue;
                for (int32_t px = 0; px < s; ++px) {
                    const int64_t cx = int64_t(t.key.tx) * s + px;
                    if (cx < 0 || cx >= width())
                        continue;
                    const size_t i = (size_t(py) * size_t(s) + size_t(px)) * 4;
                    if (i + 4 > t.after.size())
                        continue;
                    uint32_t fp = 0, bp = 0;
                    std::memcpy(&fp, t.after.data() + i, 4);
                    if (hasBefore)
                        std::memcpy(&bp, t.before.data() + i, 4);
                    // Equal pixels were not changed by the stroke. Unblending them over an opaque
                    // backdrop would give full coverage and copy the backdrop into the new layer.
                    if (fp == bp)
                        continue;
                    const Colour c = unblendStrokePixel(Colour::fromRgba8(bp), Colour::fromRgba8(fp));
                    if (c.a > 0.0f)
                        out.setPixel(int32_t(cx), int32_t(cy), c);
                }
            }
        }
    }
    out.touchAllTiles();

    // Put the painted layer back as it was before the stroke, as one undo step.
    std::vector<TileKey> keys;
    for (const LastStrokeTile& t : lastStroke.tiles)
        keys.push_back(t.key);
    // Begun while the stroke is still in the tiles, so that undo brings it back to the painted
    // layer.
    history->beginPendingStep("Extract Stroke", index, canvas, keys);
    touched.clear();
    for (const LastStrokeTile& t : lastStroke.tiles) {
        const std::shared_ptr<Tile> tile = canvas.tileAt(t.key.tx, t.key.ty);
        // No saved bytes means there was nothing in the tile to put back, so it is emptied.
        if (!t.before.empty()) {
            writeWhole(*tile, t.before);
        } else {
            tile->clear();
        }
        touched.push_back(t.key);
    }
    history->push(history->takePendingStep());
    modified = true;
    resetLastStroke();
    return stroke;
}

} // namespace vesk
