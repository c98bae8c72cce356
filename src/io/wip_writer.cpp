#include "core/durable_save_file.h"
#include "core/limited_palette.h"
#include "core/parallel_for.h"
#include "document/document.h"
#include "document/tiles/tile.h"
#include "io/document_io.h"
#include "io/wip_format.h"
#include "io/wip_layer_codec.h"
#include "io/wip_side_blocks.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <future>
#include <mutex>
#include <thread>

#ifdef __unix__
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vesk::DocumentIO {

namespace {

std::atomic<float> storedPaletteGamma{1.0f};

void writeLayerHead(wip::ByteWriter& out, const Layer& layer) {
    out.string(layer.name);
    out.f32(layer.opacity);
    out.i32(int32_t(layer.blendMode));
    out.boolean(layer.visible);
    out.boolean(layer.locked);
    out.i32(int32_t(layer.kind));
    out.boolean(layer.groupOpen);
    out.boolean(layer.passThrough);
    out.boolean(layer.clipped);
    out.f32(layer.hueBlend);
    out.boolean(layer.alphaLock);
    for (const BlendIfRange& r : layer.blendIf.thisLayer)
        for (uint8_t b : {r.blackLow, r.blackHigh, r.whiteLow, r.whiteHigh})
            out.u8(b);
    for (const BlendIfRange& r : layer.blendIf.underlying)
        for (uint8_t b : {r.blackLow, r.blackHigh, r.whiteLow, r.whiteHigh})
            out.u8(b);
    wipcodec::writeAdjustment(out, layer.adjustment);
}

void writeFilters(wip::ByteWriter& out, const Layer& layer, const WipFilterProvider* filters) {
    if (!filters || !*filters) {
        out.i32(0);
        return;
    }
    const std::vector<WipFilterEntry> entries = (*filters)(layer);
    out.i32(int32_t(entries.size()));
    for (const WipFilterEntry& e : entries) {
        out.boolean(e.enabled);
        if (!e.hasFilter) {
            out.string({});
            out.i32(0);
            out.string({});
            out.boolean(true);
            continue;
        }
        out.string(e.id);
        out.i32(int32_t(e.parameters.size()));
        for (const auto& [label, value] : e.parameters) {
            out.string(label);
            out.f32(value);
        }
        out.string(e.texturePath);
        out.boolean(e.followsCanvasRotation);
    }
}

EncodedTile encodeBytes(const WipSegment& segment, const uint8_t* bytes, size_t n) {
    const Tile& tile = *segment.tile;
    if (!segment.isMask)
        return encodePixelTile(bytes, n, tile.format());
    const size_t pixels = size_t(tile.size()) * size_t(tile.size());
    if (n < pixels * 4)
        return compressTileBytes(std::vector<uint8_t>(pixels, 255).data(), pixels, 1);
    return encodeMaskTile(bytes, pixels * 4);
}

void appendRecord(std::vector<uint8_t>& out, const WipSegment& segment, const EncodedTile& encoded) {
    wip::ByteWriter w(out);
    const Tile& tile = *segment.tile;
    w.i32(tile.tx());
    w.i32(tile.ty());
    w.i32(encoded.kind);
    if (encoded.kind == int32_t(wip::TileKind::Empty))
        return;
    w.i32(segment.isMask ? tile.size() * tile.size() : int32_t(tile.byteSize()));
    if (encoded.kind == int32_t(wip::TileKind::Compressed))
        w.i32(int32_t(encoded.payload.size()));
    w.raw(encoded.payload.data(), encoded.payload.size());
}

// Replacing a file in the rename frees the old file's blocks inside the call, tens of
// milliseconds for a painting of a hundred megabytes. The old file is held open over the rename
// and let go on a thread of its own, so the save is done once the new file is in place; after a
// crash the system frees the unlinked file itself. (Not blocking: a pipe at that name must not
// hold the save up.)
bool commitKeepingOldFileAside(DurableSaveFile& file, const std::string& path) {
#ifdef __unix__
    const int old = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    const bool committed = file.commit();
    if (old >= 0) {
        try {
            std::thread([old] { ::close(old); }).detach();
        } catch (...) {
            ::close(old);
        }
    }
    return committed;
#else
    (void)path;
    return file.commit();
#endif
}

} // namespace

float paletteGamma() {
    return storedPaletteGamma.load();
}

void setPaletteGamma(float gamma) {
    storedPaletteGamma.store(gamma);
}

std::unique_ptr<WipSnapshot> buildWipSnapshot(Document& document, const std::string& path,
                                              const WipFilterProvider* filters) {
    // A file the reader would reject must not replace the previous one: refuse instead.
    const LayerStack& layers = *document.layers;
    if (layers.count() < 1 || layers.count() > wip::kMaxLayers)
        return nullptr;
    for (const LayerPtr& layer : layers.layers)
        if (layer->name.size() > wip::kMaxNameBytes)
            return nullptr;
    auto snapshot = std::make_unique<WipSnapshot>(path);
    wip::ByteWriter out(snapshot->buffer());
    const LayerStack& stack = *document.layers;

    out.raw(wip::kMagic, 4);
    out.i32(wip::kVersion);
    out.i32(stack.width);
    out.i32(stack.height);
    out.i32(document.tileSize);
    out.i32(stack.tileFormat);
    out.i32(stack.count());
    out.i32(int32_t(document.canvasShape));
    for (const ViewBookmark& b : document.viewBookmarks) {
        out.f32(b.panX);
        out.f32(b.panY);
        out.f32(b.zoom);
        out.f32(b.rotation);
        out.boolean(b.mirrored);
        out.boolean(b.set);
    }
    const Colour& bg = document.backgroundColour;
    for (float v : {bg.r, bg.g, bg.b, bg.a})
        out.f32(v);

    for (int32_t i = 0; i < stack.count(); ++i) {
        const LayerPtr layer = stack.layerAt(i);
        writeLayerHead(out, *layer);
        out.i32(int32_t(layer->pixels->tileCount()));
        layer->pixels->forEachTile(
            [&](const std::shared_ptr<Tile>& tile) { snapshot->addTile(tile, false); });
        out.boolean(bool(layer->mask));
        if (layer->mask) {
            out.boolean(layer->maskEnabled);
            out.i32(int32_t(layer->mask->tileCount()));
            layer->mask->forEachTile(
                [&](const std::shared_ptr<Tile>& tile) { snapshot->addTile(tile, true); });
        }
        writeFilters(out, *layer, filters);
        out.boolean(layer->isText);
        if (layer->isText)
            wipcodec::writeText(out, layer->text);
        out.i32(int32_t(layer->fill.kind));
        if (layer->fill.kind == FillKind::Solid || layer->fill.kind == FillKind::Gradient)
            wipcodec::writeFill(out, layer->fill);
    }

    const QByteArray heat = document.heatMap.serialise();
    out.blob(heat.constData(), size_t(heat.size()));
    const QByteArray stats = document.stats.toJsonBytes();
    out.blob(stats.constData(), size_t(stats.size()));
    const QByteArray selections = document.namedSelections.serialise();
    out.blob(selections.constData(), size_t(selections.size()));

    out.i32(stack.activeIndex);
    out.boolean(document.wrapAround);
    out.f32(document.wrapRepeatDim);
    out.i32(document.recording ? (*document.recording ? 1 : 0) : -1);
    const QuantiseSettings& q = document.quantise;
    out.boolean(q.enabled);
    out.boolean(q.show);
    out.i32(q.bitsR);
    out.i32(q.bitsG);
    out.i32(q.bitsB);
    out.i32(q.mode);
    out.i32(q.engineRule);
    const char* paletteId = q.palette ? q.palette->id() : "";
    out.blob(paletteId, std::strlen(paletteId));
    out.f32(paletteGamma());
    out.i32(q.greyBits);

    const std::vector<uint8_t> trailer = appendThumbnailTrailer(renderThumbnail(document, kThumbnailSide));
    out.raw(trailer.data(), trailer.size());
    snapshot->flushBlob();
    return snapshot;
}

EncodedTile encodeSegmentTile(const WipSegment& segment) {
    if (!segment.ownsHandOff)
        return encodeBytes(segment, segment.copy.data(), segment.copy.size());
    EncodedTile result;
    std::exception_ptr error;
    // The exception is carried past readForSave so that the tile still ends Saved and no
    // writer waits on it for ever.
    segment.tile->readForSave([&](const uint8_t* bytes, size_t n) {
        try {
            result = encodeBytes(segment, bytes, n);
        } catch (...) {
            error = std::current_exception();
        }
    });
    if (error)
        std::rethrow_exception(error);
    return result;
}

bool writeSegments(WipSnapshot& snapshot) {
    DurableSaveFile file(QString::fromStdString(snapshot.path()));
    if (!file.open())
        return false;
    const std::vector<WipSegment>& segments = snapshot.segments();

    // Blobs, and runs of tile segments of one kind cut into batches. One parallel loop encodes
    // every tile in file order on every hardware thread while this thread writes each batch as
    // soon as its last tile is done, so neither waits for the other: the encoders only stop
    // when they are kAhead batches ahead of the file, which bounds what is held at once.
    struct Item {
        size_t begin = 0;
        size_t end = 0;       // begin + 1 for a blob
        size_t firstTile = 0; // the ordinal of its first tile among all tiles
        bool tiles = false;
    };
    // The first batches are short, so that the disk starts on the file while the encoders
    // are still on their first tiles: the sync at the end can only be as early as the disk
    // allows, and a shared disk writes a large painting slower than every core encodes it.
    constexpr size_t kFirstBatch = 16;
    constexpr size_t kBatch = 128;
    constexpr size_t kAhead = 6;
    size_t batchTiles = kFirstBatch;
    std::vector<Item> items;
    std::vector<size_t> tileSegment;   // segment index of each tile, in file order
    std::vector<uint32_t> batchOfTile; // the tile batch (counted among tile items only)
    uint32_t batches = 0;
    for (size_t i = 0; i < segments.size();) {
        Item item;
        item.begin = i;
        item.tiles = bool(segments[i].tile);
        item.firstTile = tileSegment.size();
        size_t end = i + 1;
        if (item.tiles)
            while (end < segments.size() && end - i < batchTiles && segments[end].tile &&
                   segments[end].isMask == segments[i].isMask)
                ++end;
        item.end = end;
        if (item.tiles) {
            for (size_t t = i; t < end; ++t) {
                tileSegment.push_back(t);
                batchOfTile.push_back(batches);
            }
            ++batches;
            batchTiles = std::min(kBatch, batchTiles * 2);
        }
        items.push_back(item);
        i = end;
    }

    struct Shared {
        std::mutex lock;
        std::condition_variable batchDone; // this thread waits for a batch
        std::condition_variable room;      // the encoders wait for the file to catch up
        std::vector<uint32_t> remaining;   // tiles of each batch not yet encoded
        uint32_t written = 0;              // batches written to the file
        bool stop = false;
        std::exception_ptr error;
    } shared;
    std::vector<EncodedTile> encoded(tileSegment.size());
    shared.remaining.assign(batches, 0);
    for (uint32_t b : batchOfTile)
        ++shared.remaining[b];

    std::future<void> encoding;
    if (!tileSegment.empty()) {
        encoding = std::async(std::launch::async, [&] {
            parallel::forEachIndex(int64_t(tileSegment.size()), 0, 1, [&](int64_t t) {
                const uint32_t batch = batchOfTile[size_t(t)];
                {
                    std::unique_lock<std::mutex> hold(shared.lock);
                    shared.room.wait(hold, [&] { return shared.stop || batch < shared.written + kAhead; });
                    if (shared.stop)
                        return;
                }
                // A tile left out after a failure ends its hand-off with the snapshot.
                std::exception_ptr error;
                try {
                    encoded[size_t(t)] = encodeSegmentTile(segments[tileSegment[size_t(t)]]);
                } catch (...) {
                    error = std::current_exception();
                }
                const std::lock_guard<std::mutex> hold(shared.lock);
                if (error && !shared.error)
                    shared.error = error;
                if (--shared.remaining[batch] == 0 || error)
                    shared.batchDone.notify_one();
            });
        });
    }
    // Stops the encoders and waits for them, whatever happens to the write.
    struct Join {
        Shared& shared;
        std::future<void>& encoding;
        ~Join() {
            {
                const std::lock_guard<std::mutex> hold(shared.lock);
                shared.stop = true;
            }
            shared.room.notify_all();
            if (encoding.valid())
                encoding.wait();
        }
    } join{shared, encoding};

    std::vector<uint8_t> records;
    uint32_t batch = 0;
    for (const Item& item : items) {
        if (!item.tiles) {
            const std::vector<uint8_t>& blob = segments[item.begin].blob;
            if (!file.write(blob.data(), blob.size()))
                return false;
            continue;
        }
        {
            std::unique_lock<std::mutex> hold(shared.lock);
            shared.batchDone.wait(hold, [&] { return shared.remaining[batch] == 0 || shared.error; });
            if (shared.error) {
                const std::exception_ptr error = shared.error;
                hold.unlock();
                std::rethrow_exception(error); // what the encoding threw; join stops the rest
            }
        }
        records.clear();
        for (size_t t = item.begin; t < item.end; ++t) {
            EncodedTile& e = encoded[item.firstTile + (t - item.begin)];
            appendRecord(records, segments[t], e);
            EncodedTile().payload.swap(e.payload);
        }
        if (!file.write(records.data(), records.size()))
            return false;
        // The kernel starts writing this batch out now, while the next ones are encoded, so the
        // commit's sync waits only for the last batch.
        file.startWriteback();
        {
            const std::lock_guard<std::mutex> hold(shared.lock);
            ++shared.written;
        }
        shared.room.notify_all();
        ++batch;
    }
    return commitKeepingOldFileAside(file, snapshot.path());
}

bool saveWip(Document& document, const std::string& path, const WipFilterProvider* filters) {
    std::unique_ptr<WipSnapshot> snapshot = buildWipSnapshot(document, path, filters);
    if (!snapshot)
        return false;
    return writeSegments(*snapshot);
}

} // namespace vesk::DocumentIO
