// Applying history steps: tile steps (capturing the current tiles into a counterpart and
// writing the stored ones back), selection steps, filter stacks and layer structure.

#include "document/history/history.h"

#include "core/parallel_for.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/selection/selection.h"
#include "document/tiles/tiled_canvas.h"

#include <algorithm>
#include <cstring>

namespace vesk {

// Undo and redo take the newest entry from undoList_ or redoList_ and put one on the other list.
// Tile, applied-mask, filter and selection steps work by exchange: the present state goes into a
// counterpart, the stored state is written back, and the counterpart joins the opposite list, so
// one routine serves both directions. Structure steps hold what both directions need, so the same
// entry moves across and is replayed forwards or backwards. A newest entry of another kind gives
// WrongKind, and stored tile or selection bytes that cannot be read give Unreadable before the
// canvas or selection is touched.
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
        // A position with no tile right now is captured as a record without pixels, so the
        // opposite step removes the tile that this step brings back.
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
    // One whole byte per unpack job, because workers write neighbouring results at the same time
    // and the packed bits of a vector<bool> would clash.
    std::vector<uint8_t> unpacked(unpackJobs.size(), 1);
    if (jobs > 0) {
        // One thread per four jobs, rounded up and capped by the hardware: 9 jobs ask for (9 + 3)
        // / 4 = 3 threads.
        const int threads = int(std::min<int64_t>(parallel::hardwareThreads(), (jobs + 3) / 4));
        parallel::forEachIndex(jobs, threads, 1, [&](int64_t job) {
            // Job numbers cover the copies first and the unpacks after them: with 5 copies, job 7
            // is unpack 7 - 5 = 2. A job writes just its own record and result byte, so no lock is
            // needed.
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

    // From here on the canvas changes and the stored pixels are moved out of entry, so it cannot
    // be applied a second time. The counterpart is already complete and holds the way back.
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

// Detaches the newest entry and passes ownership to the caller; the list must not be empty. The
// entry is returned even when its data could not be loaded or is damaged, and loaded is how the
// caller learns of that.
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

// The raw pointer is taken before the move and stays good afterwards, since moving the owner does
// not move the entry. The compression queue gets that bare pointer, which is why code that takes
// an entry off a list also has to take it off the queue.
void History::appendCounterpart(std::deque<HistoryEntryPtr>& list, HistoryEntryPtr entry, bool queue) {
    HistoryEntry* raw = entry.get();
    charge(*raw);
    list.push_back(std::move(entry));
    if (queue)
        queueForCompression(raw);
}

// Shared by undo and redo of tile and applied-mask steps; the caller picks the direction by the
// order of the two lists. WrongKind leaves the out parameters untouched, while target is already
// filled in when the result is Unreadable.
HistoryStepResult History::applyTileStep(std::deque<HistoryEntryPtr>& from, std::deque<HistoryEntryPtr>& to,
                                         TiledCanvas& canvas, int32_t* target, std::vector<TileKey>* keys,
                                         HistoryEntryKind kind, HistoryEntryPtr* applied) {
    if (from.empty() || from.back()->kind != kind)
        return HistoryStepResult::WrongKind;
    HistoryEntry& entry = *from.back();
    if (target)
        *target = entry.target;
    // The stored tiles must be back in memory before the exchange; a failure here leaves both
    // lists as they were.
    if (!bringBack(entry))
        return HistoryStepResult::Unreadable;

    auto counterpart = std::make_unique<HistoryEntry>();
    counterpart->kind = kind;
    counterpart->label = entry.label;
    counterpart->target = entry.target;
    counterpart->groupId = entry.groupId;
    counterpart->selectionDx = entry.selectionDx;
    counterpart->selectionDy = entry.selectionDy;
    // The counterpart carries the layer and mask details along unchanged, so they survive repeated
    // trips between undo and redo.
    if (kind == HistoryEntryKind::MaskApplied) {
        counterpart->layer = entry.layer;
        counterpart->maskBefore = entry.maskBefore;
        counterpart->editMaskBefore = entry.editMaskBefore;
        counterpart->maskBytes = entry.maskBytes;
    }
    if (swapTiles(canvas, entry, *counterpart, keys) == HistoryStepResult::Unreadable) {
        // The entry stays the newest in its list, marked as damaged. Other records may have been
        // unpacked before the bad one was noticed, so its size is measured again.
        entry.damaged = true;
        remeasure(entry);
        return HistoryStepResult::Unreadable;
    }
    // The spent entry is kept alive in done, because the applied-mask callers read its layer and
    // mask fields after it has left the list.
    HistoryEntryPtr done = std::move(from.back());
    from.pop_back();
    uncharge(*done);
    appendCounterpart(to, std::move(counterpart), kind == HistoryEntryKind::TileStep);
    if (applied)
        *applied = std::move(done);
    return HistoryStepResult::Applied;
}

// Moves the entry itself without building a counterpart or touching its charge, leaving the state
// change to the caller. The returned pointer is borrowed from the receiving list; an empty source
// list gives null.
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
    return applyTileStep(undoList_, redoList_, canvas, target, keys, HistoryEntryKind::TileStep, nullptr);
}

HistoryStepResult History::redoTileStep(TiledCanvas& canvas, int32_t* target, std::vector<TileKey>* keys) {
    return applyTileStep(redoList_, undoList_, canvas, target, keys, HistoryEntryKind::TileStep, nullptr);
}

// layer, mask and editMask are written only when the step was applied. The entry refers to its
// layer weakly, so layer comes back null if nothing else kept that layer alive.
HistoryStepResult History::undoApplyMaskStep(TiledCanvas& canvas, std::shared_ptr<Layer>* layer,
                                             std::shared_ptr<TiledCanvas>* mask, bool* editMask,
                                             int32_t* target, std::vector<TileKey>* keys) {
    HistoryEntryPtr applied;
    const HistoryStepResult r =
        applyTileStep(undoList_, redoList_, canvas, target, keys, HistoryEntryKind::MaskApplied, &applied);
    if (r == HistoryStepResult::Applied) {
        if (layer)
            *layer = applied->layer.lock();
        if (mask)
            *mask = applied->maskBefore;
        if (editMask)
            *editMask = applied->editMaskBefore;
    }
    return r;
}

// Mirrors the undo but hands back no mask: going forward the tiles hold the applied result, and
// the caller needs just the layer and target.
HistoryStepResult History::redoApplyMaskStep(TiledCanvas& canvas, std::shared_ptr<Layer>* layer,
                                             int32_t* target, std::vector<TileKey>* keys) {
    HistoryEntryPtr applied;
    const HistoryStepResult r =
        applyTileStep(redoList_, undoList_, canvas, target, keys, HistoryEntryKind::MaskApplied, &applied);
    if (r == HistoryStepResult::Applied && layer)
        *layer = applied->layer.lock();
    return r;
}

// Nothing can fail after the kind check, so the entry is taken off its list at once. If its layer
// is gone, or no stacks are given, no filter stack is set, yet the step still crosses to the other
// list and reports Applied.
HistoryStepResult History::applyFilterStep(std::deque<HistoryEntryPtr>& from, std::deque<HistoryEntryPtr>& to,
                                           HistoryFilterStacks* stacks, std::shared_ptr<Layer>* layer,
                                           int32_t* target) {
    if (from.empty() || from.back()->kind != HistoryEntryKind::FilterStack)
        return HistoryStepResult::WrongKind;
    HistoryEntryPtr entry = std::move(from.back());
    from.pop_back();
    uncharge(*entry);
    std::shared_ptr<Layer> owner = entry->layer.lock();
    if (layer)
        *layer = owner;
    if (target)
        *target = entry->target;
    auto counterpart = std::make_unique<HistoryEntry>();
    counterpart->kind = HistoryEntryKind::FilterStack;
    counterpart->label = entry->label;
    counterpart->target = entry->target;
    counterpart->layer = entry->layer;
    // Before and after trade places so that this routine can restore filtersBefore in both
    // directions. Undoing a change from A to B sets A and stores before = B, after = A; the redo
    // then sets B.
    counterpart->filtersBefore = entry->filtersAfter; // deep copies
    counterpart->filtersAfter = entry->filtersBefore;
    if (owner && stacks)
        stacks->setStack(owner.get(), entry->filtersBefore);
    appendCounterpart(to, std::move(counterpart), false);
    return HistoryStepResult::Applied;
}

HistoryStepResult History::undoFilterStep(HistoryFilterStacks* stacks, std::shared_ptr<Layer>* layer,
                                          int32_t* target) {
    return applyFilterStep(undoList_, redoList_, stacks, layer, target);
}

HistoryStepResult History::redoFilterStep(HistoryFilterStacks* stacks, std::shared_ptr<Layer>* layer,
                                          int32_t* target) {
    return applyFilterStep(redoList_, undoList_, stacks, layer, target);
}

// Restores the stored mask and keeps the present one for the way back. When the selection is null,
// has no bytes or differs in size, nothing is restored, but the step still crosses over and
// reports Applied.
HistoryStepResult History::swapSelectionStep(Selection* selection, bool fromUndo) {
    std::deque<HistoryEntryPtr>& from = fromUndo ? undoList_ : redoList_;
    std::deque<HistoryEntryPtr>& to = fromUndo ? redoList_ : undoList_;
    if (from.empty() || from.back()->kind != HistoryEntryKind::Selection)
        return HistoryStepResult::WrongKind;
    HistoryEntry& entry = *from.back();
    if (!bringBack(entry))
        return HistoryStepResult::Unreadable;

    const bool hasBytes = selection && selection->hasBytes();
    // A step with no records holds the one value every byte read.
    const bool whole = entry.tiles.empty() && entry.selectionWholeValue >= 0;
    const bool fits = hasBytes && selection->width() == entry.selectionWidth &&
                      selection->height() == entry.selectionHeight && (whole || !entry.tiles.empty());
    if (fits && !whole) {
        // Every chunk is unpacked and the lengths checked before a byte is written: chunks
        // that do not add up to the mask would restore a mix of two selections.
        bool intact = true;
        uint64_t total = 0;
        for (TileRecord& record : entry.tiles) {
            // The call stands before the && so that the remaining records are still unpacked after
            // one has failed.
            intact = historytiles::decompressRecord(record) && intact;
            total += record.data.size();
        }
        // The sum guards the copy below: a 300 by 200 mask needs exactly 60000 bytes across its
        // chunks. On a mismatch the entry stays in its list as damaged, and is measured again
        // because its records are now raw.
        if (!intact || total != uint64_t(selection->width()) * uint64_t(selection->height())) {
            entry.damaged = true;
            remeasure(entry);
            return HistoryStepResult::Unreadable;
        }
    }

    auto counterpart = std::make_unique<HistoryEntry>();
    counterpart->kind = HistoryEntryKind::Selection;
    counterpart->label = entry.label;
    counterpart->target = -1;
    counterpart->selectionWidth = selection ? selection->width() : 0;
    counterpart->selectionHeight = selection ? selection->height() : 0;
    // A mask whose bytes were not made is kept as its single value instead of chunks. This has to
    // run before the restore below overwrites the present selection.
    if (hasBytes && !selection->bytesMade())
        counterpart->selectionWholeValue = selection->wholeValue();
    else if (hasBytes)
        counterpart->tiles = Selection::snapshotChunks(selection->mask());
    if (fits && whole) {
        selection->restoreWhole(uint8_t(entry.selectionWholeValue));
    } else if (fits) {
        std::vector<uint8_t>& mask = selection->mutableMask();
        // Chunks are laid end to end in list order and their keys are not consulted, so the order
        // of the records must be kept.
        size_t offset = 0;
        for (const TileRecord& record : entry.tiles) {
            if (record.data.empty())
                continue;
            std::memcpy(mask.data() + offset, record.data.data(), record.data.size());
            offset += record.data.size();
        }
        selection->markChanged();
    }

    HistoryEntryPtr done = std::move(from.back());
    from.pop_back();
    uncharge(*done);
    appendCounterpart(to, std::move(counterpart), true);
    return HistoryStepResult::Applied;
}

namespace {

// A fresh deep copy of a stored layer, made pageable by the stack when it pages tiles.
void insertCopy(LayerStack& stack, int32_t index, const std::shared_ptr<Layer>& stored) {
    // The entry goes back and forth between the lists, so its stored layer must stay as it was
    // while the inserted copy is edited. A missing layer inserts nothing.
    if (stored)
        stack.insertLayerPtr(index, stored->duplicate());
}

// Pairs the restored layer with its filters for the caller to put back. It has to run right after
// the insertion, while index still points at that layer; empty stacks are not reported.
void noteFilters(History::RestoredFilters* out, LayerStack& stack, int32_t index,
                 const HistoryFilterStack& filters) {
    if (out && !filters.empty() && stack.contains(index))
        out->emplace_back(stack.layerAt(index), filters);
}

} // namespace

// Replays the recorded operation forwards. The indices of an operation refer to the stack as it
// stands at that point of the replay, so the order of calls within a case matters.
HistoryStepResult History::redoStructureStep(LayerStack& stack) {
    if (redoList_.empty() || redoList_.back()->kind != HistoryEntryKind::Structure)
        return HistoryStepResult::WrongKind;
    HistoryEntry& e = *redoList_.back();
    switch (e.structureOp) {
    case StructureOp::Insert:
        insertCopy(stack, e.index, e.layerA);
        break;
    case StructureOp::Remove:
        stack.removeAt(e.index);
        break;
    case StructureOp::MoveBlock:
        stack.reorderBlock(e.index, e.blockCount, e.index2);
        break;
    case StructureOp::MergeDown:
        // The merge is computed again from the layers now in the stack; no stored result is used.
        stack.mergeDown(e.index);
        break;
    case StructureOp::GroupLayers:
        // index2 counts the layer just inserted at index, so these two calls cannot trade places.
        // The undo removes them in the opposite order.
        insertCopy(stack, e.index, e.layerA);
        insertCopy(stack, e.index2, e.layerB);
        break;
    case StructureOp::DissolveGroup:
        stack.removeAt(e.index2);
        stack.removeAt(e.index);
        break;
    case StructureOp::RemoveBlock:
        stack.eraseRange(e.index, e.blockCount);
        break;
    case StructureOp::DuplicateBlock:
        stack.insertLayers(e.index, e.layers);
        break;
    case StructureOp::MultiMove:
        for (const LayerBlockMove& m : e.moves)
            stack.reorderBlock(m.from, m.count, m.to);
        break;
    case StructureOp::MergeSelected:
        // Removing from the back keeps the earlier indices valid, given that they are stored in
        // ascending order: for 1, 3, 4 the layers go as 4, 3, 1. The merged layer goes in
        // afterwards, at an index counted without them.
        for (auto it = e.indices.rbegin(); it != e.indices.rend(); ++it)
            stack.removeAt(*it);
        insertCopy(stack, e.index, e.layerA);
        break;
    }
    // Set last, because the index refers to the finished layout.
    stack.setActiveIndex(e.activeAfter);
    undoList_.push_back(std::move(redoList_.back()));
    redoList_.pop_back();
    return HistoryStepResult::Applied;
}

// Plays the operation backwards from the layers saved in the entry. The layers put back are listed
// in filters together with their saved stacks, when there are some.
HistoryStepResult History::undoStructureStep(LayerStack& stack, RestoredFilters* filters) {
    if (undoList_.empty() || undoList_.back()->kind != HistoryEntryKind::Structure)
        return HistoryStepResult::WrongKind;
    HistoryEntry& e = *undoList_.back();
    switch (e.structureOp) {
    case StructureOp::Insert:
        stack.removeAt(e.index);
        break;
    case StructureOp::Remove:
        insertCopy(stack, e.index, e.layerA);
        noteFilters(filters, stack, e.index, e.filtersA);
        break;
    case StructureOp::MoveBlock:
        stack.reorderBlock(e.index2, e.blockCount, e.index);
        break;
    case StructureOp::MergeDown:
        // The merged layer sits one below index. For index 3 it is removed from 2, layerB returns
        // to 2 and layerA to 3.
        if (stack.contains(e.index - 1) && e.layerB) {
            stack.removeAt(e.index - 1);
            insertCopy(stack, e.index - 1, e.layerB);
            noteFilters(filters, stack, e.index - 1, e.filtersB);
        }
        insertCopy(stack, e.index, e.layerA);
        noteFilters(filters, stack, e.index, e.filtersA);
        break;
    case StructureOp::GroupLayers:
        stack.removeAt(e.index2);
        stack.removeAt(e.index);
        break;
    case StructureOp::DissolveGroup:
        insertCopy(stack, e.index, e.layerA);
        insertCopy(stack, e.index2, e.layerB);
        noteFilters(filters, stack, e.index2, e.filtersB);
        break;
    case StructureOp::RemoveBlock:
        stack.insertLayers(e.index, e.layers);
        // Stack i belongs to the i-th layer of the block: with index 4, i = 2 is reported for
        // layer 6.
        for (size_t i = 0; i < e.layerFilters.size(); ++i)
            noteFilters(filters, stack, e.index + int32_t(i), e.layerFilters[i]);
        break;
    case StructureOp::DuplicateBlock:
        stack.eraseRange(e.index, e.blockCount);
        break;
    case StructureOp::MultiMove:
        // Later moves were made on the layout left by earlier ones, so they are reversed last to
        // first, with from and to exchanged.
        for (auto it = e.moves.rbegin(); it != e.moves.rend(); ++it)
            stack.reorderBlock(it->to, it->count, it->from);
        break;
    case StructureOp::MergeSelected:
        stack.removeAt(e.index);
        // Goes in ascending order, so an index is already the layer's final place: 1, 3, 4 are
        // filled in that order, once the merged layer is out.
        for (size_t i = 0; i < e.layers.size() && i < e.indices.size(); ++i) {
            insertCopy(stack, e.indices[i], e.layers[i]);
            if (i < e.layerFilters.size())
                noteFilters(filters, stack, e.indices[i], e.layerFilters[i]);
        }
        break;
    }
    stack.setActiveIndex(e.activeBefore);
    redoList_.push_back(std::move(undoList_.back()));
    undoList_.pop_back();
    return HistoryStepResult::Applied;
}

} // namespace vesk
