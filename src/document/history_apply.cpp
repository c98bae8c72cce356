// Applying tile steps of the history: capturing the current tiles into a counterpart and
// writing the stored ones back.

#include "document/history.h"

#include "core/parallel_for.h"
#include "document/tiled_canvas.h"

#include <algorithm>
#include <cstring>

namespace vesk {

HistoryStepResult History::swapTiles(TiledCanvas& canvas, HistoryEntry& entry, HistoryEntry& counterpart,
                                     std::vector<TileKey>* keys) {
    const size_t n = entry.tiles.size();
    counterpart.tiles.clear();
    counterpart.tiles.resize(n);
    if (keys) {
        keys->clear();
        keys->reserve(n);
    }
    // Capture first, on the main thread: the read gate stamps the last use and pages in, so
    // the parallel jobs below only copy resident bytes.
    std::vector<const uint8_t*> sources(n, nullptr);
    std::vector<size_t> copyJobs;
    std::vector<size_t> unpackJobs;
    copyJobs.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const TileRecord& stored = entry.tiles[i];
        TileRecord& captured = counterpart.tiles[i];
        captured.key = stored.key;
        if (keys)
            keys->push_back(stored.key);
        if (std::shared_ptr<Tile> tile = canvas.findTile(stored.key.tx, stored.key.ty)) {
            captured.present = true;
            captured.data.resize(size_t(tile->byteSize()));
            sources[i] = tile->pixelsForRead();
            copyJobs.push_back(i);
        }
        if (stored.present && stored.compressed)
            unpackJobs.push_back(i);
    }
    const int64_t jobs = int64_t(copyJobs.size() + unpackJobs.size());
    std::vector<uint8_t> unpacked(unpackJobs.size(), 1);
    if (jobs > 0) {
        const int threads = int(std::min<int64_t>(parallel::hardwareThreads(), (jobs + 3) / 4));
        parallel::forEachIndex(jobs, threads, 1, [&](int64_t job) {
            if (size_t(job) < copyJobs.size()) {
                const size_t i = copyJobs[size_t(job)];
                TileRecord& captured = counterpart.tiles[i];
                std::memcpy(captured.data.data(), sources[i], captured.data.size());
            } else {
                const size_t u = size_t(job) - copyJobs.size();
                unpacked[u] = historytiles::decompressRecord(entry.tiles[unpackJobs[u]]) ? 1 : 0;
            }
        });
    }
    // A stream that no longer unpacks would write zeros over the canvas: write nothing.
    if (std::find(unpacked.begin(), unpacked.end(), uint8_t(0)) != unpacked.end())
        return HistoryStepResult::Unreadable;

    for (size_t i = 0; i < n; ++i) {
        TileRecord& stored = entry.tiles[i];
        if (!stored.present) {
            canvas.removeTile(stored.key);
            continue;
        }
        std::shared_ptr<Tile> tile = canvas.tileAt(stored.key.tx, stored.key.ty);
        // adoptData settles a save snapshot's hand-off, forgets a packed or paged copy,
        // and records the write; a record of another size leaves the tile as it is.
        if (int64_t(stored.data.size()) == tile->byteSize())
            tile->adoptData(std::move(stored.data));
    }
    return HistoryStepResult::Applied;
}

HistoryEntryPtr History::takeNewest(std::deque<HistoryEntryPtr>& list, bool* loaded) {
    HistoryEntryPtr entry = std::move(list.back());
    list.pop_back();
    takeFromCompressionQueue(entry.get());
    uncharge(*entry);
    const bool ok = loadFromScratch(entry.get());
    if (loaded)
        *loaded = ok && !entry->damaged;
    return entry;
}

void History::appendCounterpart(std::deque<HistoryEntryPtr>& list, HistoryEntryPtr entry, bool queue) {
    HistoryEntry* raw = entry.get();
    charge(*raw);
    list.push_back(std::move(entry));
    if (queue)
        queueForCompression(raw);
}

HistoryStepResult History::applyTileStep(std::deque<HistoryEntryPtr>& from, std::deque<HistoryEntryPtr>& to,
                                         TiledCanvas& canvas, int32_t* target, std::vector<TileKey>* keys) {
    if (from.empty() || from.back()->kind != HistoryEntryKind::TileStep)
        return HistoryStepResult::WrongKind;
    HistoryEntry& entry = *from.back();
    if (target)
        *target = entry.target;
    // The entry stays in its list until it has been applied, so that one which cannot be
    // read back is still there for the caller to drop with the steps that depend on it.
    takeFromCompressionQueue(&entry);
    if (entry.spilled)
        loadFromScratch(&entry);
    if (entry.damaged)
        return HistoryStepResult::Unreadable;

    auto counterpart = std::make_unique<HistoryEntry>();
    counterpart->kind = HistoryEntryKind::TileStep;
    counterpart->label = entry.label;
    counterpart->target = entry.target;
    counterpart->groupId = entry.groupId;
    counterpart->selectionDx = entry.selectionDx;
    counterpart->selectionDy = entry.selectionDy;
    if (swapTiles(canvas, entry, *counterpart, keys) == HistoryStepResult::Unreadable) {
        entry.damaged = true;
        remeasure(entry);
        return HistoryStepResult::Unreadable;
    }
    HistoryEntryPtr applied = std::move(from.back());
    from.pop_back();
    uncharge(*applied);
    appendCounterpart(to, std::move(counterpart), true);
    return HistoryStepResult::Applied;
}

HistoryEntry* History::moveNewest(bool fromUndo) {
    std::deque<HistoryEntryPtr>& from = fromUndo ? undoList_ : redoList_;
    std::deque<HistoryEntryPtr>& to = fromUndo ? redoList_ : undoList_;
    if (from.empty())
        return nullptr;
    takeFromCompressionQueue(from.back().get());
    to.push_back(std::move(from.back()));
    from.pop_back();
    return to.back().get();
}

HistoryStepResult History::undoTileStep(TiledCanvas& canvas, int32_t* target, std::vector<TileKey>* keys) {
    return applyTileStep(undoList_, redoList_, canvas, target, keys);
}

HistoryStepResult History::redoTileStep(TiledCanvas& canvas, int32_t* target, std::vector<TileKey>* keys) {
    return applyTileStep(redoList_, undoList_, canvas, target, keys);
}

} // namespace vesk
