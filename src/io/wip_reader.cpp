#include "core/limited_palette.h"
#include "core/parallel_for.h"
#include "document/document.h"
#include "document/tiles/tile.h"
#include "io/document_io.h"
#include "io/wip_byte_reader.h"
#include "io/wip_format.h"
#include "io/wip_layer_codec.h"
#include "io/wip_side_blocks.h"
#include "platform/memory_status.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <unordered_set>

namespace vesk::DocumentIO {

namespace {

// One tile record read but not decoded yet; the payload points into the file's bytes.
struct PendingTile {
    int32_t tx = 0;
    int32_t ty = 0;
    int32_t kind = 0;
    int32_t rawSize = 0;
    const uint8_t* payload = nullptr;
    size_t length = 0;
    PixelBytes decoded; // every byte written before it becomes a tile
    bool empty = false;
    bool ok = true;
};

float clamp01(float v, float fallback) {
    return std::isnan(v) ? fallback : std::clamp(v, 0.0f, 1.0f);
}

bool insideGrid(const TiledCanvas& canvas, int32_t tx, int32_t ty) {
    const int32_t s = canvas.tileSize();
    return tx >= 0 && ty >= 0 && tx < (canvas.width() + s - 1) / s && ty < (canvas.height() + s - 1) / s;
}

// What the tiles of one read may take. A record of twelve bytes can stand for a whole tile
// (an all-zero record inside the canvas), so a file of a few kilobytes within every limit can
// name gigabytes of tiles; on a system that promises memory it does not have, allocating them
// would not fail but bring the program down. So every tile is counted before it is made, and
// a read that would take more than its share of the free memory fails like a damaged file.
class TileMemory {
public:
    explicit TileMemory(uint64_t limit) : left_(limit) {}
    bool fits(uint64_t n) const { return n <= left_; }
    void take(uint64_t n) { left_ -= std::min(n, left_); }

private:
    uint64_t left_;
};

// Counts what flushing `pending` makes: the decoded bytes of every record that gives a tile
// its bytes (compressed, or raw of `storedBytes`; the new tiles adopt them) and, for masks, a
// tile for every new position inside the canvas that an empty record fills. False when that
// is more than is left; otherwise the new tiles are taken.
bool chargeBatch(const std::vector<PendingTile>& pending, const TiledCanvas& canvas, size_t storedBytes,
                 size_t decodedBytes, bool zeroTilesMade, TileMemory& memory) {
    const uint64_t tileBytes = uint64_t(Tile::byteSizeFor(canvas.tileSize(), canvas.format()));
    std::unordered_set<TileKey, TileKeyHash> fresh;
    uint64_t peak = 0;
    for (const PendingTile& t : pending) {
        const bool payload = t.kind == int32_t(wip::TileKind::Compressed) ||
                             (t.kind == int32_t(wip::TileKind::Raw) && size_t(t.rawSize) == storedBytes &&
                              t.length == storedBytes);
        if (payload)
            peak += decodedBytes;
        else if (!t.empty || !zeroTilesMade || !insideGrid(canvas, t.tx, t.ty))
            continue; // makes no tile
        if (!canvas.findTile(t.tx, t.ty) && fresh.insert(TileKey{t.tx, t.ty}).second && !payload)
            peak += tileBytes;
    }
    const uint64_t made = uint64_t(fresh.size()) * tileBytes;
    if (!memory.fits(std::max(peak, made)))
        return false;
    memory.take(made);
    return true;
}

// The same for one old-style record that fills a whole tile.
bool chargeTile(const TiledCanvas& canvas, int32_t tx, int32_t ty, TileMemory& memory) {
    if (canvas.findTile(tx, ty))
        return true;
    const uint64_t tileBytes = uint64_t(Tile::byteSizeFor(canvas.tileSize(), canvas.format()));
    if (!memory.fits(tileBytes))
        return false;
    memory.take(tileBytes);
    return true;
}

// Reads one version-14 record into `t`; false for a fatal fault.
bool readPendingRecord(WipByteReader& in, PendingTile& t) {
    t.tx = in.readInt32();
    t.ty = in.readInt32();
    t.kind = in.readInt32();
    if (t.kind == int32_t(wip::TileKind::Empty)) {
        t.empty = true;
        return in.ok();
    }
    if (t.kind != int32_t(wip::TileKind::Raw) && t.kind != int32_t(wip::TileKind::Compressed))
        return false;
    t.rawSize = in.readInt32();
    if (t.rawSize < 0 || t.rawSize > wip::kMaxRawTileBytes)
        return false;
    int64_t length = t.rawSize;
    if (t.kind == int32_t(wip::TileKind::Compressed)) {
        const int32_t comp = in.readInt32();
        if (comp < 0 || comp > int64_t(t.rawSize) + wip::kCompSlack)
            return false;
        length = comp;
    }
    t.payload = in.take(size_t(length));
    t.length = size_t(length);
    return in.ok();
}

// Grey value v as the packed opaque pixel (v, v, v, 255) of an 8-bit tile.
const std::array<uint32_t, 256> greyTable = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t v = 0; v < 256; ++v) {
        const float g = float(v) / 255.0f;
        table[v] = Colour{g, g, g, 1.0f}.toRgba8();
    }
    return table;
}();

// Decodes one pixel record on a worker: it touches only its own record.
void decodePixelTile(PendingTile& t, size_t expected, int bpp, bool prefault) {
    if (t.empty)
        return;
    if (t.kind == int32_t(wip::TileKind::Raw)) {
        if (size_t(t.rawSize) == expected && t.length == expected) {
            sizeForFreshWrite(t.decoded, expected, prefault);
            std::memcpy(t.decoded.data(), t.payload, expected);
        }
        return;
    }
    if (size_t(t.rawSize) != expected ||
        !inflateTilePayload(t.payload, t.length, expected, t.decoded, prefault)) {
        t.ok = false;
        return;
    }
    undoByteDelta(t.decoded.data(), t.decoded.size(), bpp);
}

// The same for a mask record (grey bytes, expanded to opaque grey pixels).
void decodeMaskTile(PendingTile& t, const TiledCanvas& canvas, bool prefault) {
    const size_t luma = size_t(canvas.tileSize()) * size_t(canvas.tileSize());
    const int64_t tileBytes = Tile::byteSizeFor(canvas.tileSize(), canvas.format());
    if (t.empty && !insideGrid(canvas, t.tx, t.ty)) {
        // As with pixel records: a record without bytes outside the tile grid is not made,
        // so that a few bytes of file cannot ask for a whole tile each.
        return;
    }
    if (int64_t(luma) * 4 != tileBytes) {
        // Expanded mask tiles are 8-bit: a half-float mask canvas takes none, but a record
        // that does not decode still fails the read.
        std::vector<uint8_t> grey;
        if (!t.empty && t.kind == int32_t(wip::TileKind::Compressed) &&
            (size_t(t.rawSize) != luma || !inflateTilePayload(t.payload, t.length, luma, grey)))
            t.ok = false;
        return;
    }
    PixelBytes grey;
    if (t.empty) {
        // All zero: opaque black throughout, written a pixel at a time.
        sizeForFreshWrite(t.decoded, luma * 4, prefault);
        auto* out = reinterpret_cast<uint32_t*>(t.decoded.data());
        std::fill(out, out + luma, Colour{0.0f, 0.0f, 0.0f, 1.0f}.toRgba8());
        return;
    }
    if (t.kind == int32_t(wip::TileKind::Compressed)) {
        if (size_t(t.rawSize) != luma || !inflateTilePayload(t.payload, t.length, luma, grey)) {
            t.ok = false;
            return;
        }
        undoByteDelta(grey.data(), grey.size(), 1);
    } else if (size_t(t.rawSize) == luma && t.length == luma) {
        grey.assign(t.payload, t.payload + t.length);
    } else {
        return;
    }
    sizeForFreshWrite(t.decoded, luma * 4, prefault);
    auto* out = reinterpret_cast<uint32_t*>(t.decoded.data());
    for (size_t i = 0; i < luma; ++i)
        out[i] = greyTable[grey[i]];
}

// The tile records of every canvas read so far and not decoded yet, in file order. They are
// decoded in one parallel pass for all canvases together rather than one pass per canvas: a
// painting of many layers with a few hundred tiles each paid for starting and joining the
// workers once a layer, and for each layer's slowest tile, which on a busy machine cost more
// than the decoding. Flushed when kFlushEvery records wait and at the end of the tiles.
class PendingTiles {
public:
    explicit PendingTiles(TileMemory& memory) : memory_(memory) {}

    // Queues one record of canvas; false when a flush it set off failed.
    bool add(TiledCanvas& canvas, bool mask, PendingTile&& t) {
        if (groups_.empty() || groups_.back().canvas != &canvas || groups_.back().mask != mask)
            groups_.push_back(Group{&canvas, mask, {}});
        groups_.back().tiles.push_back(std::move(t));
        return ++count_ < wip::kFlushEvery || flush();
    }

    // Charges, decodes and stores every queued record; false for a record that does not
    // decode or for tiles beyond the memory left (the read then fails whole).
    bool flush() {
        for (const Group& g : groups_) {
            const TiledCanvas& c = *g.canvas;
            const size_t tileBytes = size_t(Tile::byteSizeFor(c.tileSize(), c.format()));
            const size_t luma = size_t(c.tileSize()) * size_t(c.tileSize());
            // Mask records decode to their grey bytes and the expansion of those.
            const bool fits = g.mask ? chargeBatch(g.tiles, c, luma, luma * 5, true, memory_)
                                     : chargeBatch(g.tiles, c, tileBytes, tileBytes, false, memory_);
            if (!fits)
                return false;
        }
        std::vector<std::pair<const Group*, PendingTile*>> work;
        work.reserve(count_);
        for (Group& g : groups_)
            for (PendingTile& t : g.tiles)
                work.emplace_back(&g, &t);
        // New tile memory is faulted in ahead only by a decode on one thread (see
        // sizeForFreshWrite).
        const int workers = parallel::workerCount(int64_t(work.size()), 0, 1);
        const bool prefault = workers == 1;
        parallel::forEachIndex(int64_t(work.size()), workers, 1, [&](int64_t i) {
            const auto& [g, t] = work[size_t(i)];
            const TiledCanvas& c = *g->canvas;
            if (g->mask) {
                decodeMaskTile(*t, c, prefault);
            } else {
                const int bpp = c.format() == uint8_t(TileFormat::RgbaHalf) ? 8 : 4;
                decodePixelTile(*t, size_t(bpp) * size_t(c.tileSize()) * size_t(c.tileSize()), bpp, prefault);
            }
        });
        for (Group& g : groups_) {
            for (PendingTile& t : g.tiles) {
                if (!t.ok)
                    return false;
                // An all-zero pixel record, or a raw one of the wrong size, stands for a
                // transparent tile, which is what a position without a tile shows: none is
                // made, so that twelve bytes of file cannot ask for a whole tile of memory each.
                if (!t.decoded.empty())
                    g.canvas->tileForLoad(t.tx, t.ty, std::move(t.decoded));
            }
        }
        groups_.clear();
        count_ = 0;
        return true;
    }

private:
    struct Group {
        TiledCanvas* canvas = nullptr;
        bool mask = false;
        std::vector<PendingTile> tiles;
    };
    TileMemory& memory_;
    std::vector<Group> groups_;
    size_t count_ = 0;
};

bool readLegacyPixelTiles(WipByteReader& in, int32_t count, TiledCanvas& canvas, TileMemory& memory) {
    for (int32_t i = 0; i < count && in.ok(); ++i) {
        const int32_t tx = in.readInt32();
        const int32_t ty = in.readInt32();
        const uint32_t n = in.readUInt32();
        if (n > in.remaining())
            return false;
        const uint8_t* bytes = in.take(n);
        if (!bytes)
            return false;
        // A record of the wrong size is passed over; its position stays transparent.
        if (int64_t(n) != Tile::byteSizeFor(canvas.tileSize(), canvas.format()))
            continue;
        if (!chargeTile(canvas, tx, ty, memory))
            return false;
        std::shared_ptr<Tile> tile = canvas.tileAt(tx, ty);
        std::memcpy(tile->pixelsForWrite(), bytes, n);
        tile->markDirty(true);
    }
    return in.ok();
}

bool readLegacyMaskTiles(WipByteReader& in, int32_t count, TiledCanvas& canvas, TileMemory& memory) {
    const int64_t luma = int64_t(canvas.tileSize()) * canvas.tileSize();
    for (int32_t i = 0; i < count && in.ok(); ++i) {
        const int32_t tx = in.readInt32();
        const int32_t ty = in.readInt32();
        const uint32_t n = in.readUInt32();
        const uint8_t* bytes = in.take(n);
        if (!bytes)
            return false;
        if (int64_t(n) != luma)
            continue;
        if (!chargeTile(canvas, tx, ty, memory))
            return false;
        std::shared_ptr<Tile> tile = canvas.tileAt(tx, ty);
        if (!tile->isRgba8())
            continue;
        auto* p = reinterpret_cast<uint32_t*>(tile->pixelsForWrite());
        for (int64_t k = 0; k < luma; ++k)
            p[k] = Colour{bytes[k] / 255.0f, bytes[k] / 255.0f, bytes[k] / 255.0f, 1.0f}.toRgba8();
        tile->markDirty(true);
    }
    return in.ok();
}

// Reads one canvas's tile records: version-14 ones are queued on pending (decoded with those
// of the canvases around it), older ones stored at once.
bool readTileRecords(WipByteReader& in, int32_t version, TiledCanvas& canvas, bool mask, TileMemory& memory,
                     PendingTiles& pending) {
    const int32_t count = in.readInt32();
    // Every record takes at least 12 bytes: a count the rest of the file cannot hold fails
    // before anything is made for it.
    if (count < 0 || count > wip::kMaxTilesPerCanvas || size_t(count) > in.remaining() / 12)
        return false;
    if (version <= 13)
        return mask ? readLegacyMaskTiles(in, count, canvas, memory)
                    : readLegacyPixelTiles(in, count, canvas, memory);
    for (int32_t i = 0; i < count; ++i) {
        PendingTile t;
        if (!readPendingRecord(in, t) || !pending.add(canvas, mask, std::move(t)))
            return false;
    }
    return true;
}

bool readFilters(WipByteReader& in, int32_t version, const LayerPtr& layer,
                 std::vector<StoredLayerFilter>& out) {
    const int32_t count = in.readInt32();
    if (count < 0 || count > wip::kMaxFilterEntries)
        return false;
    for (int32_t i = 0; i < count && in.ok(); ++i) {
        StoredLayerFilter f;
        f.layer = layer;
        f.enabled = in.readBool();
        f.id = in.readString(wip::kMaxStringBytes);
        const int32_t params = in.readInt32();
        if (params < 0 || params > wip::kMaxFilterParams)
            return false;
        for (int32_t k = 0; k < params && in.ok(); ++k) {
            std::string label = in.readString(wip::kMaxStringBytes);
            const float value = in.readFloat();
            f.parameters.push_back(FilterPresetParam{std::move(label), value});
        }
        f.texturePath = in.readString(wip::kMaxStringBytes);
        if (version >= 10)
            f.followsCanvasRotation = in.readBool();
        out.push_back(std::move(f));
    }
    return in.ok();
}

bool readLayer(WipByteReader& in, int32_t version, Document& doc, int32_t index, WipReadResult& result,
               TileMemory& memory, PendingTiles& pending) {
    bool tooLong = false;
    std::string name = in.readString(wip::kMaxNameBytes, &tooLong);
    if (tooLong || !in.ok())
        return false;
    LayerStack& stack = *doc.layers;
    LayerPtr layer = index == 0 ? stack.layerAt(0) : stack.addLayer(name);
    layer->name = std::move(name);
    layer->opacity = clamp01(in.readFloat(), 1.0f);
    const int32_t blend = in.readInt32();
    if (version <= 3) {
        layer->blendMode = wip::legacyBlendMode(blend);
    } else {
        // An unknown mode keeps Normal rather than reaching the compositor.
        const uint8_t low = uint8_t(blend);
        if (low <= uint8_t(BlendMode::HardOverlay) + 1)
            layer->blendMode = BlendMode(low);
    }
    layer->visible = in.readBool();
    layer->locked = in.readBool();
    if (version >= 13) {
        const int32_t kind = in.readInt32();
        if (kind >= 0 && kind <= 2)
            layer->kind = LayerKind(kind);
        layer->groupOpen = in.readBool();
        layer->passThrough = in.readBool();
        layer->clipped = in.readBool();
    }
    if (version >= 19)
        layer->hueBlend = clamp01(in.readFloat(), 0.0f);
    if (version >= 21)
        layer->alphaLock = in.readBool();
    if (version >= 5) {
        for (BlendIfRange& r : layer->blendIf.thisLayer)
            r = in.readBlendIfRange();
        for (BlendIfRange& r : layer->blendIf.underlying)
            r = in.readBlendIfRange();
    }
    if (version >= 7 && !wipcodec::readAdjustment(in, version, layer->adjustment))
        return false;
    if (!in.ok() || !readTileRecords(in, version, *layer->pixels, false, memory, pending))
        return false;
    if (version >= 6 && in.readBool()) {
        layer->ensureMask();
        layer->editMask = false;
        if (version >= 16)
            layer->maskEnabled = in.readBool();
        // A position without a mask tile reveals fully, exactly as the opaque white the
        // format gives it, so the positions the file left out are not filled: a mask costs
        // the tiles it stores, not the canvas area.
        if (!in.ok() || !readTileRecords(in, version, *layer->mask, true, memory, pending))
            return false;
    }
    if (version >= 9 && !readFilters(in, version, layer, result.filters))
        return false;
    if (version >= 24 && in.readBool()) {
        layer->text = wipcodec::readText(in);
        layer->isText = true;
    }
    if (version >= 25) {
        const int32_t kind = in.readInt32();
        if (kind == 1 || kind == 2)
            layer->fill = wipcodec::readFill(in, FillKind(kind));
    }
    return in.ok();
}

void readSettings(WipByteReader& in, int32_t version, Document& doc, int32_t& activeIndex,
                  WipReadResult& result) {
    if (version >= 20)
        activeIndex = in.readInt32();
    if (version >= 22) {
        doc.wrapAround = in.readBool();
        doc.wrapRepeatDim = clamp01(in.readFloat(), 0.0f);
    }
    if (version >= 23) {
        const int32_t rec = in.readInt32();
        if (rec == 0 || rec == 1)
            doc.recording = rec == 1;
    }
    if (version >= 26) {
        QuantiseSettings q = doc.quantise;
        q.enabled = in.readBool();
        q.show = in.readBool();
        q.bitsR = std::clamp(in.readInt32(), 1, 8);
        q.bitsG = std::clamp(in.readInt32(), 1, 8);
        q.bitsB = std::clamp(in.readInt32(), 1, 8);
        const int32_t mode = in.readInt32();
        q.mode = uint8_t(mode >= 0 && mode <= 2 ? mode : 0);
        q.engineRule = in.readInt32() == 1 ? 1 : 0;
        const std::vector<uint8_t> id = in.readBlob(wip::kMaxBlobBytes);
        q.palette = nullptr;
        if (!id.empty()) {
            const std::string wanted(id.begin(), id.end());
            for (const LimitedPalette* p : limitedPalettes())
                if (wanted == p->id())
                    q.palette = p;
        }
        const float gamma = in.readFloat();
        if (gamma >= 0.5f && gamma <= 1.0f)
            result.paletteGamma = gamma;
        q.greyBits = version >= 27 ? std::clamp(in.readInt32(), 1, 8) : 1;
        if (q.mode == 1 && !q.palette)
            q.mode = 0;
        doc.quantise = q;
        doc.quantiseInitialised = true;
    }
}

WipReadResult readWipChecked(const uint8_t* data, size_t size, const std::string& path, uint64_t tileMemory) {
    WipByteReader in(data, size);
    char magic[4];
    in.readBytes(magic, 4);
    const int32_t version = in.readInt32();
    const int32_t width = in.readInt32();
    const int32_t height = in.readInt32();
    const int32_t tileSize = in.readInt32();
    const uint8_t tileFormat = uint8_t(in.readInt32());
    const int32_t layerCount = in.readInt32();
    if (!in.ok() || std::memcmp(magic, wip::kMagic, 4) != 0 || version < wip::kMinVersion ||
        version > wip::kVersion || width < 1 || width > wip::kMaxSide || height < 1 ||
        height > wip::kMaxSide || tileSize < 1 || tileSize > wip::kMaxTileSize || layerCount < 1 ||
        layerCount > wip::kMaxLayers)
        return {};
    const uint8_t shape = version >= 2 ? uint8_t(in.readInt32()) : 0;
    std::array<ViewBookmark, Document::kViewBookmarks> bookmarks{};
    if (version >= 3) {
        for (ViewBookmark& b : bookmarks) {
            b.panX = in.readFloat();
            b.panY = in.readFloat();
            b.zoom = in.readFloat();
            b.rotation = in.readFloat();
            b.mirrored = in.readBool();
            b.set = in.readBool();
        }
    }
    Colour background{1.0f, 1.0f, 1.0f, 1.0f};
    if (version >= 11) {
        background.r = in.readFloat();
        background.g = in.readFloat();
        background.b = in.readFloat();
        background.a = in.readFloat();
    }
    if (!in.ok())
        return {};

    WipReadResult result;
    auto doc = std::make_shared<Document>(width, height, tileSize, tileFormat,
                                          shape == 1 ? CanvasShape::Round : CanvasShape::Rectangle);
    doc->layers->setTilePaging(false);
    doc->viewBookmarks = bookmarks;
    doc->backgroundColour = background;
    doc->modified = true;
    TileMemory memory(tileMemory);
    PendingTiles pending(memory);
    for (int32_t i = 0; i < layerCount; ++i)
        if (!readLayer(in, version, *doc, i, result, memory, pending))
            return {};
    if (!pending.flush())
        return {};
    if (version >= 15) {
        const std::vector<uint8_t> heat = in.readBlob(wip::kMaxBlobBytes);
        const std::vector<uint8_t> stats = in.readBlob(wip::kMaxBlobBytes);
        if (!heat.empty())
            doc->heatMap.readBlock(
                QByteArray::fromRawData(reinterpret_cast<const char*>(heat.data()), qsizetype(heat.size())));
        if (!stats.empty())
            doc->stats.loadFromJson(QByteArray::fromRawData(reinterpret_cast<const char*>(stats.data()),
                                                            qsizetype(stats.size())));
        wipblocks::fitHeatMapToCanvas(doc->heatMap, width, height);
    }
    if (version >= 18) {
        const std::vector<uint8_t> sel = in.readBlob(wip::kMaxBlobBytes);
        doc->namedSelections.deserialise(
            QByteArray(reinterpret_cast<const char*>(sel.data()), qsizetype(sel.size())));
    }
    int32_t activeIndex = -1;
    readSettings(in, version, *doc, activeIndex, result);
    if (!in.ok())
        return {};

    LayerStack& stack = *doc->layers;
    stack.repairGroupMarkers();
    stack.continueDefaultNumbers();
    stack.setActiveIndex(stack.count() - 1);
    if (stack.contains(activeIndex) && !stack.layerAt(activeIndex)->isGroupEnd())
        stack.setActiveIndex(activeIndex);
    doc->filePath = QByteArray::fromStdString(path);
    doc->modified = false;
    result.document = std::move(doc);
    return result;
}

} // namespace

WipReadResult readWipBytes(const uint8_t* data, size_t size, const std::string& path) {
    // Every count and size is checked before anything is made for it, but a file within the
    // limits can still describe more than this machine holds (a huge canvas full of tiles).
    // Running out of memory is then a failed read like any other: what was built so far is
    // released on the way out and the caller shows its usual failure.
    const platform::MemoryStatus status = platform::queryMemoryStatus();
    // Half of what is free: a painting that took all of it would leave the program no room
    // to work with it (its history, the renderer's copies, a save's snapshot).
    const uint64_t tileMemory = status.ok ? status.availableBytes / 2 : std::numeric_limits<uint64_t>::max();
    try {
        return readWipChecked(data, size, path, tileMemory);
    } catch (const std::bad_alloc&) {
        return {};
    } catch (const std::length_error&) {
        return {};
    }
}

WipReadResult readWip(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    if (size <= 0)
        return {};
    if (uchar* mapped = file.map(0, size)) {
        WipReadResult result = readWipBytes(mapped, size_t(size), path);
        file.unmap(mapped);
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() != size)
        return {};
    return readWipBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), path);
}

WipReadResult openWip(const std::string& path) {
    return finishWipOpen(readWip(path));
}

WipReadResult finishWipOpen(WipReadResult result) {
    if (result.document) {
        result.document->layers->setTilePaging(true);
        if (result.paletteGamma)
            setPaletteGamma(*result.paletteGamma);
    }
    return result;
}

WipProbe probeWip(const std::string& path) {
    WipProbe probe;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return probe;
    uint8_t head[28];
    if (file.read(reinterpret_cast<char*>(head), 28) != 28)
        return probe;
    WipByteReader in(head, 28);
    char magic[4];
    in.readBytes(magic, 4);
    probe.version = in.readInt32();
    probe.width = in.readInt32();
    probe.height = in.readInt32();
    probe.tileSize = in.readInt32();
    probe.tileFormat = uint8_t(in.readInt32());
    probe.layerCount = in.readInt32();
    probe.ok = std::memcmp(magic, wip::kMagic, 4) == 0 && probe.version >= wip::kMinVersion &&
               probe.version <= wip::kVersion && probe.width >= 1 && probe.width <= wip::kMaxSide &&
               probe.height >= 1 && probe.height <= wip::kMaxSide && probe.tileSize >= 1 &&
               probe.tileSize <= wip::kMaxTileSize && probe.layerCount >= 1 &&
               probe.layerCount <= wip::kMaxLayers;
    if (!probe.ok)
        return probe;
    if (probe.version >= 2) {
        uint8_t b[4];
        if (file.read(reinterpret_cast<char*>(b), 4) == 4) {
            WipByteReader s(b, 4);
            const int32_t shape = s.readInt32();
            probe.shape = shape == 1 ? 1 : 0;
        }
    }
    if (probe.version >= 11 && file.skip(wip::kBookmarkBytes) == wip::kBookmarkBytes) {
        uint8_t b[16];
        if (file.read(reinterpret_cast<char*>(b), 16) == 16) {
            WipByteReader s(b, 16);
            probe.background = Colour{s.readFloat(), s.readFloat(), s.readFloat(), s.readFloat()};
        }
    }
    return probe;
}

} // namespace vesk::DocumentIO
