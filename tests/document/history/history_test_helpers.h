#pragma once

#include "document/history/history.h"
#include "document/tiles/tiled_canvas.h"

#include <QCryptographicHash>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vesk::test {

constexpr uint8_t kRgba8Format = uint8_t(TileFormat::Rgba8);

// Tile bytes from a plain vector.
inline PixelBytes px(const std::vector<uint8_t>& v) {
    return PixelBytes(v.begin(), v.end());
}

inline std::vector<uint8_t> noiseBytes(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    std::mt19937 rng(seed);
    for (auto& b : v)
        b = uint8_t(rng());
    return v;
}

// Soft content that packs well.
inline std::vector<uint8_t> softBytes(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t((i / 97 + seed) & 0xFF);
    return v;
}

// A tile step whose records hold these byte counts (raw, present), keys (i, 0).
inline HistoryEntryPtr tileStep(const std::string& label, const std::vector<size_t>& sizes,
                                uint32_t group = 0, uint32_t seed = 1) {
    auto e = std::make_unique<HistoryEntry>();
    e->kind = HistoryEntryKind::TileStep;
    e->label = label;
    e->groupId = group;
    for (size_t i = 0; i < sizes.size(); ++i) {
        TileRecord r;
        r.key = TileKey{int32_t(i), 0};
        r.present = true;
        r.data = px(noiseBytes(sizes[i], seed + uint32_t(i)));
        e->tiles.push_back(std::move(r));
    }
    return e;
}

// A hash of every tile of a canvas (keys and bytes, in key order) and its size.
inline QByteArray canvasFingerprint(const TiledCanvas& canvas) {
    std::vector<TileKey> keys;
    for (const auto& [key, tile] : canvas.tiles())
        keys.push_back(key);
    std::sort(keys.begin(), keys.end(),
              [](TileKey a, TileKey b) { return a.ty != b.ty ? a.ty < b.ty : a.tx < b.tx; });
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const int32_t dims[2] = {canvas.width(), canvas.height()};
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(dims), sizeof dims));
    for (TileKey key : keys) {
        std::shared_ptr<Tile> tile = canvas.findTile(key.tx, key.ty);
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&key), sizeof key));
        const uint8_t* p = tile->pixelsForRead();
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(p), qsizetype(tile->byteSize())));
    }
    return hash.result();
}

// Records the tiles at keys as they are now (a tile step's "before").
inline HistoryEntryPtr captureStep(const std::string& label, int32_t target, TiledCanvas& canvas,
                                   const std::vector<TileKey>& keys, uint32_t group = 0) {
    History scratch(0);
    scratch.beginPendingStep(label, target, canvas, keys);
    HistoryEntryPtr e = scratch.takePendingStep();
    e->groupId = group;
    return e;
}

// Paints a pseudo-random pattern into the tile at (tx, ty), creating it when missing.
inline void paintTile(TiledCanvas& canvas, int32_t tx, int32_t ty, uint32_t seed) {
    std::shared_ptr<Tile> tile = canvas.tileAt(tx, ty);
    std::vector<uint8_t> bytes = softBytes(size_t(tile->byteSize()), seed);
    tile->adoptData(px(bytes));
}

} // namespace vesk::test
