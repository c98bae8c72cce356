#pragma once

#include "document/document_change.h"
#include "document/history/history_entry.h"
#include "document/tiles/tile_key.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vesk {

class Layer;
class LayerStack;
class Selection;
struct SelectionCopy;
class TiledCanvas;

// The history's settings as plain values; the main window fills them from the settings
// object (fromAppSettings) and applies them to the current document's history.
struct HistorySettings {
    bool compressionEnabled = true;
    QString scratchFolder;
    uint64_t scratchMax = 8ull << 30;
    bool scratchEnabled = false;
    uint64_t budget = 512ull << 20;

    // "performance/undoCompression", "historyScratchDirectory", "historyScratchMaxGB" x 1 GiB,
    // "historyScratchEnabled" and "general/undoMemoryBudgetMB" x 1 MiB.
    static HistorySettings fromAppSettings();
};

// How applying one history step went.
enum class HistoryStepResult {
    Applied,
    WrongKind,  // the list was empty or its newest entry is of another kind; nothing changed
    Unreadable, // the entry's saved data could not be read back; nothing changed, entry kept
};

// One document's undo store: an undo list and a redo list of owned entries, kept under a
// memory budget by compressing new tile records on a worker thread, spilling old ones to
// scratch files and, when that is not enough, evicting the oldest steps (whole groups).
//
// Threads: every member is called on the main thread. The compression worker (one thread,
// started on the first queued entry, joined by the destructor) touches only the tile records
// of the one entry in inFlight_, and the main thread calls takeFromCompressionQueue before
// it uses, moves, spills or drops an entry that may be queued. mutex_ guards the queue,
// inFlight_, stopping_ and the worker's start; an entry's `queued` flag is atomic.
class History {
public:
    static constexpr uint64_t kDefaultBudget = 512ull << 20;
    // A tile-step group is undone or redone as one command of at most this many entries.
    static constexpr int kMaxGroupSteps = 512;

    explicit History(uint64_t budget = kDefaultBudget);
    ~History();
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    // --- The change notice
    // Called on the main thread after every push, clear and drop, and by the undo commands
    // after every undo, redo and jump, with what the step changed; the document posts it to
    // its views. Empty by default (a history of its own, a test).
    using ChangeNotice = std::function<void(DocumentChanges)>;
    void setChangeNotice(ChangeNotice notice) { changeNotice_ = std::move(notice); }
    void postChange(DocumentChanges changes) const {
        if (changeNotice_)
            changeNotice_(changes);
    }

    // --- Recording
    // Takes ownership and records the entry as the newest undo step. A tile step without
    // records is dropped (the redo list survives); anything else empties the redo list.
    void push(HistoryEntryPtr entry);
    // Spills, then evicts the oldest steps, until bytesInMemory fits the budget as far as it can.
    void enforceBudget();
    // Drops every step, waiting for an entry the worker is compressing; sets earlierDiscarded.
    void clear();
    // Keeps the oldest `count` undo entries (negative counts as 0) and drops the rest and
    // every redo entry; does not set earlierDiscarded.
    void trimRedoStates(int count);
    bool dropNewestUndo();
    // Drops the oldest undo entry and sets earlierDiscarded; the undo list must not be empty.
    void popOldest();
    // Drops the newest undo entry and every older one (they can no longer be reached once
    // that entry cannot be undone); sets earlierDiscarded. Returns how many went.
    int dropNewestUndoWithOlder();
    // Drops every redo entry (the next one could not be redone, so none after it can). Their
    // bytes are freed later (releaseDroppedSteps): the steps a new step replaces can hold a
    // resize's or a filter's tiles, hundreds of MiB whose freeing would hold up the new step's
    // first frame. A drop frees the earlier drop's steps first, if nobody has yet.
    int dropAllRedo();
    // Whether dropped steps wait to be freed, and frees them (the window does once it has
    // drawn; clear and the history's end do too).
    bool hasDroppedSteps() const { return !dropped_.empty(); }
    void releaseDroppedSteps();

    // A kind-0 step over the given tiles of `canvas`, captured now and pushed later by the
    // command that changes them (takePendingStep). Replaces an earlier pending step.
    void beginPendingStep(const std::string& label, int32_t target, TiledCanvas& canvas,
                          const std::vector<TileKey>& keys);
    HistoryEntry* pendingStep() const { return pendingEntry_.get(); }
    HistoryEntryPtr takePendingStep() { return std::move(pendingEntry_); }

    // --- Building and pushing steps (history_push.cpp). Shared pointers and vectors given
    // here are moved into the entry; layers named by weak reference are only identified.
    void pushLayerProperties(const std::string& label, const std::shared_ptr<Layer>& layer, int32_t target,
                             const LayerProperties& before, const LayerProperties& after);
    // One step over several layers: the first change is the entry's own, the rest ride along.
    // Nothing for an empty list.
    void pushLayerProperties(const std::string& label, std::vector<HistoryEntry::LayerPropsChange> changes);
    void pushMaskChange(const std::string& label, const std::shared_ptr<Layer>& layer, int32_t target,
                        std::shared_ptr<TiledCanvas> maskBefore, bool editMaskBefore,
                        std::shared_ptr<TiledCanvas> maskAfter, bool editMaskAfter);
    void pushMoveLayerMask(const std::shared_ptr<Layer>& sourceLayer,
                           const std::shared_ptr<Layer>& targetLayer, int32_t target,
                           std::shared_ptr<TiledCanvas> sourceMask, bool sourceEditMask,
                           std::shared_ptr<TiledCanvas> targetMask, bool targetEditMask);
    // Nothing for (0, 0). A mergeable move of the same target as the newest undo entry (a
    // mergeable move, with nothing to redo) is added into it; when the sum is (0, 0) that
    // entry goes. A merge is not a push.
    void pushLayerMove(int32_t target, int32_t dx, int32_t dy, const std::string& label, bool mergeable);
    // The selection's bytes before, cut into 4 MiB records; nothing for no bytes.
    void pushSelectionChange(const std::string& label, const std::vector<uint8_t>& bytesBefore, int32_t width,
                             int32_t height);
    // The same from a compact copy: a whole value is kept as that value alone.
    void pushSelectionCopy(const std::string& label, const SelectionCopy& before, int32_t width,
                           int32_t height);
    void pushAdjustment(const std::shared_ptr<Layer>& layer, int32_t target, const AdjustmentData& before,
                        const AdjustmentData& after, BlendMode blendBefore, BlendMode blendAfter);
    void pushTextEdit(const std::shared_ptr<Layer>& layer, int32_t target, const TextSettings& before,
                      const TextSettings& after);
    void pushFillEdit(const std::shared_ptr<Layer>& layer, int32_t target, const std::string& label,
                      const FillData& before, const FillData& after);
    void pushFilterChange(const std::string& label, const std::shared_ptr<Layer>& layer, int32_t target,
                          HistoryFilterStack before, HistoryFilterStack after);
    // Layer structure. Stored layers are kept as given (the commands hand over their own
    // copies); applying the step inserts fresh copies of them.
    void pushLayerInsert(const std::string& label, int32_t index, std::shared_ptr<Layer> layer,
                         int32_t activeBefore, int32_t activeAfter);
    void pushRemoveLayer(const std::string& label, int32_t index, std::shared_ptr<Layer> layer,
                         int32_t activeBefore, int32_t activeAfter, HistoryFilterStack filters);
    void pushMergeDown(const std::string& label, int32_t index, std::shared_ptr<Layer> upper,
                       std::shared_ptr<Layer> lower, int32_t activeBefore, int32_t activeAfter,
                       HistoryFilterStack upperFilters, HistoryFilterStack lowerFilters);
    void pushGroupLayers(const std::string& label, int32_t endIndex, int32_t folderIndex,
                         std::shared_ptr<Layer> endMarker, std::shared_ptr<Layer> folder,
                         int32_t activeBefore, int32_t activeAfter);
    // The folder's filter stack is kept with the step and put back with the folder on undo.
    void pushDissolveGroup(const std::string& label, int32_t endIndex, int32_t folderIndex,
                           std::shared_ptr<Layer> endMarker, std::shared_ptr<Layer> folder,
                           int32_t activeBefore, int32_t activeAfter, HistoryFilterStack folderFilters = {});
    void pushRemoveLayers(const std::string& label, int32_t index, std::vector<std::shared_ptr<Layer>> layers,
                          std::vector<HistoryFilterStack> filters, int32_t activeBefore, int32_t activeAfter);
    void pushDuplicateLayers(const std::string& label, int32_t index,
                             std::vector<std::shared_ptr<Layer>> layers, int32_t activeBefore,
                             int32_t activeAfter);
    void pushReorder(const std::string& label, std::vector<LayerBlockMove> moves, int32_t activeBefore,
                     int32_t activeAfter);
    void pushMergeSelected(const std::string& label, int32_t index, std::vector<int32_t> indices,
                           std::vector<std::shared_ptr<Layer>> layers,
                           std::vector<HistoryFilterStack> filters, std::shared_ptr<Layer> result,
                           int32_t activeBefore, int32_t activeAfter);
    // An entry prepared by the canvas-size or image-size command.
    void pushResizeStep(HistoryEntryPtr entry);
    // The bytes of every tile of a canvas (0 for none): what a stored canvas keeps alive.
    static uint64_t canvasTileBytes(const TiledCanvas* canvas);
    // The tile bytes of a layer's pixels and mask (0 for none).
    static uint64_t layerTileBytes(const Layer* layer);

    // --- Compression worker
    void queueForCompression(HistoryEntry* entry);
    // Returns once the worker is done with the entry; an entry still waiting is taken out
    // of the queue and compressed on the calling thread.
    void takeFromCompressionQueue(HistoryEntry* entry);

    // --- Scratch files
    // Writes the entry's tile records to a new scratch file and frees them; returns the
    // record bytes freed (0 when nothing was spilled).
    uint64_t spillToScratch(HistoryEntry* entry);
    // Brings a spilled entry's records back and deletes its file. False when the file was
    // missing or did not hold what was written: the entry is then marked damaged and holds no
    // records. True when the entry was not spilled.
    bool loadFromScratch(HistoryEntry* entry);
    void discardScratch(HistoryEntry* entry);
    // Before an entry is applied: off the compression queue and back from its scratch file.
    // False when its records cannot be read back (the entry stays in its list, for the
    // caller to drop with the steps that depend on it).
    bool bringBack(HistoryEntry& entry);
    QString scratchPath();

    // --- Applying tile steps (history_apply.cpp)
    // Captures `canvas`'s tiles at the entry's keys into the counterpart, then writes the
    // entry's records into the canvas. `keys` receives every record's key. Unreadable (and
    // nothing written) when a record does not unpack.
    HistoryStepResult swapTiles(TiledCanvas& canvas, HistoryEntry& entry, HistoryEntry& counterpart,
                                std::vector<TileKey>* keys);
    // Kind 0 in either direction. The target code is read first through the top accessors.
    HistoryStepResult undoTileStep(TiledCanvas& canvas, int32_t* target, std::vector<TileKey>* keys);
    HistoryStepResult redoTileStep(TiledCanvas& canvas, int32_t* target, std::vector<TileKey>* keys);

    // Kind 8: the pixels before a mask was applied, swapped like a tile step. Undo hands back
    // the layer, the applied mask and its editMask flag for the caller to give back; the
    // counterpart is not compressed.
    HistoryStepResult undoApplyMaskStep(TiledCanvas& canvas, std::shared_ptr<Layer>* layer,
                                        std::shared_ptr<TiledCanvas>* mask, bool* editMask, int32_t* target,
                                        std::vector<TileKey>* keys);
    HistoryStepResult redoApplyMaskStep(TiledCanvas& canvas, std::shared_ptr<Layer>* layer, int32_t* target,
                                        std::vector<TileKey>* keys);
    // Kind 1: installs a copy of the entry's stack on its layer (through `stacks`, which may be
    // null) and puts the counterpart on the other list.
    HistoryStepResult undoFilterStep(HistoryFilterStacks* stacks, std::shared_ptr<Layer>* layer,
                                     int32_t* target);
    HistoryStepResult redoFilterStep(HistoryFilterStacks* stacks, std::shared_ptr<Layer>* layer,
                                     int32_t* target);
    // Kind 11, from the undo list to the redo list (fromUndo) or back: the counterpart keeps
    // the selection as it is now, then the entry's bytes are written into it when the sizes
    // still agree (otherwise the selection stays as it is and the step only moves). A null
    // selection counts as one without bytes. Unreadable, with nothing written and the entry
    // kept, when the saved bytes cannot be read back.
    HistoryStepResult swapSelectionStep(Selection* selection, bool fromUndo);
    // Kind 5: performs (redo) or inverts (undo) the entry's structure operation on the stack,
    // inserting fresh copies of the stored layers, and moves the entry. Undo lists each
    // re-inserted layer whose stored filter stack is not empty, with a copy of that stack.
    using RestoredFilters = std::vector<std::pair<std::shared_ptr<Layer>, HistoryFilterStack>>;
    HistoryStepResult undoStructureStep(LayerStack& stack, RestoredFilters* filters);
    HistoryStepResult redoStructureStep(LayerStack& stack);

    // Moves the newest entry of the undo list (fromUndo) or the redo list to the other one,
    // keeping its charge, and returns it; null when the list is empty. For the kinds that hold
    // both states (moved entries), whose values the caller then applies.
    HistoryEntry* moveNewest(bool fromUndo);
    // The newest entry of the undo list (fromUndo) or the redo list when it is a resize step
    // (kind 12), out of the compression queue and loaded back with its charge recounted when
    // it was spilled; null otherwise. The entry stays in its list.
    HistoryEntry* takeResizeStep(bool fromUndo);

    // --- Reading
    const std::deque<HistoryEntryPtr>& undoList() const { return undoList_; }
    const std::deque<HistoryEntryPtr>& redoList() const { return redoList_; }
    int undoCount() const { return int(undoList_.size()); }
    int redoCount() const { return int(redoList_.size()); }
    HistoryEntry* undoTop() const { return undoList_.empty() ? nullptr : undoList_.back().get(); }
    HistoryEntry* redoTop() const { return redoList_.empty() ? nullptr : redoList_.back().get(); }
    uint32_t undoTopKind() const { return undoList_.empty() ? 0 : uint32_t(undoList_.back()->kind); }
    uint32_t undoTopGroup() const { return undoList_.empty() ? 0 : undoList_.back()->groupId; }
    int32_t undoTopTarget() const { return undoList_.empty() ? -1 : undoList_.back()->target; }
    uint32_t redoTopKind() const { return redoList_.empty() ? 0 : uint32_t(redoList_.back()->kind); }
    uint32_t redoTopGroup() const { return redoList_.empty() ? 0 : redoList_.back()->groupId; }
    int32_t redoTopTarget() const { return redoList_.empty() ? -1 : redoList_.back()->target; }
    // Front to back; the next step to redo comes last.
    QStringList undoLabels() const;
    QStringList redoLabels() const;

    uint64_t bytesInMemory() const { return bytesInMemory_; }
    uint64_t budget() const { return budget_; }
    bool earlierDiscarded() const { return earlierDiscarded_; }
    uint64_t pushCount() const { return pushCount_; }
    uint32_t groupCounter() const { return groupCounter_; }
    void setGroupCounter(uint32_t value) { groupCounter_ = value; }
    // The next group id for a command over several layers.
    uint32_t nextGroupId() { return ++groupCounter_; }
    uint64_t scratchBytes() const { return scratchBytes_; }

    // --- Settings
    bool compressionEnabled() const { return compressionEnabled_; }
    bool scratchEnabled() const { return scratchEnabled_; }
    const QString& scratchFolder() const { return scratchFolder_; }
    uint64_t scratchMax() const { return scratchMax_; }
    void setCompressionEnabled(bool on) { compressionEnabled_ = on; }
    void setScratchFolder(const QString& folder) { scratchFolder_ = folder; }
    // These three enforce the budget afterwards; turning spilling off loads every spilled
    // step back and recounts first.
    void setScratchMax(uint64_t bytes);
    void setScratchEnabled(bool on);
    void setBudget(uint64_t bytes);
    // Applies every field in the order the settings depend on each other.
    void applySettings(const HistorySettings& settings);

    // True while the worker thread exists (from the first queued entry on).
    bool workerStarted() const;

private:
    friend class HistoryTestAccess;

    void compressionWorker();
    // Gives back an entry's charge and scratch file; the entry is about to be destroyed.
    void releaseEntry(HistoryEntry& entry);
    void charge(HistoryEntry& entry);
    void uncharge(const HistoryEntry& entry);
    void remeasure(HistoryEntry& entry);
    // Evicts the oldest undo entry and, when it has a group id, every following one of it.
    void evictOldestGroup();
    // Removes and returns the newest entry of a list, out of the queue, charge given back,
    // loaded back when spilled (Unreadable in *loaded when that failed).
    HistoryEntryPtr takeNewest(std::deque<HistoryEntryPtr>& list, bool* loaded);
    // Appends a counterpart to a list, charged and queued for compression.
    void appendCounterpart(std::deque<HistoryEntryPtr>& list, HistoryEntryPtr entry, bool queue);
    HistoryStepResult applyTileStep(std::deque<HistoryEntryPtr>& from, std::deque<HistoryEntryPtr>& to,
                                    TiledCanvas& canvas, int32_t* target, std::vector<TileKey>* keys,
                                    HistoryEntryKind kind, HistoryEntryPtr* applied);
    HistoryStepResult applyFilterStep(std::deque<HistoryEntryPtr>& from, std::deque<HistoryEntryPtr>& to,
                                      HistoryFilterStacks* stacks, std::shared_ptr<Layer>* layer,
                                      int32_t* target);
    void pushStructure(HistoryEntryPtr entry);

    std::deque<HistoryEntryPtr> undoList_;
    std::deque<HistoryEntryPtr> redoList_;
    // Dropped redo steps, uncharged and out of the compression queue, waiting to be freed.
    std::vector<HistoryEntryPtr> dropped_;
    HistoryEntryPtr pendingEntry_;
    ChangeNotice changeNotice_;
    uint64_t budget_;
    uint64_t bytesInMemory_ = 0;
    uint32_t groupCounter_ = 0;
    bool earlierDiscarded_ = false;
    uint64_t pushCount_ = 0;
    bool compressionEnabled_ = true;
    bool scratchEnabled_ = false;
    QString scratchFolder_;
    uint64_t scratchMax_ = 8ull << 30;
    uint64_t scratchBytes_ = 0;

    std::thread worker_;
    mutable std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable workDone_;
    std::deque<HistoryEntry*> compressionQueue_;
    HistoryEntry* inFlight_ = nullptr;
    bool stopping_ = false;
};

} // namespace vesk
