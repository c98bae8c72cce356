/*
 * Stores undo and redo steps and keeps their memory and scratch file totals within limits. A push
 * empties the redo list, charges the new entry, hands it to the compression worker and then
 * enforces the budget, which spills old steps to disk before evicting them. While an entry's
 * queued flag is set, its tile records may be in the worker's hands, so the main thread either
 * skips the entry or reclaims it through takeFromCompressionQueue. Byte totals rest on the charge
 * stored in each entry, which has to be refreshed whenever its records shrink, leave or return.
 */
#include "document/history/history.h"

#include "settings/app_settings.h"
#include "document/history/history_scratch_file.h"
#include "document/tiles/tiled_canvas.h"

#include <QDebug>

#include <algorithm>
#include <system_error>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace vesk {

namespace {

// The compression worker's nice value (the main thread keeps 0).
[[maybe_unused]] constexpr int kCompressionNice = 10;

// Stops at 0 instead of wrapping: 5 minus 8 gives 0. A wrapped total would look hugely over budget
// and evict steps.
uint64_t minusSaturating(uint64_t a, uint64_t b) {
    return a - std::min(a, b);
}

} // namespace

HistorySettings HistorySettings::fromAppSettings() {
    const AppSettings& s = AppSettings::instance();
    HistorySettings h;
    h.compressionEnabled = s.undoCompression();
    h.scratchFolder = s.historyScratchDirectory();
    // Negative settings become 0, and widening before the shift avoids 32-bit overflow: 8 gives
    // 8589934592 bytes.
    h.scratchMax = uint64_t(std::max(s.historyScratchMaxGB(), 0)) << 30;
    h.scratchEnabled = s.historyScratchEnabled();
    h.budget = uint64_t(std::max(s.undoMemoryBudgetMB(), 0)) << 20;
    return h;
}

History::History(uint64_t budget) : budget_(budget) {}

History::~History() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so the worker cannot test its wait condition, miss the change and
        // then sleep through the notification.
        stopping_ = true;
    }
    workAvailable_.notify_all();
    if (worker_.joinable())
        worker_.join();
    // Going away is no change anyone is told of; the listener may be gone already.
    changeNotice_ = nullptr;
    // Runs after the join, so no thread still holds a pointer to the entries it frees.
    clear();
}

bool History::workerStarted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return worker_.joinable();
}

// --- Charges

void History::charge(HistoryEntry& entry) {
    // The measured size is stored so that uncharge later gives back exactly what was added, even
    // if the entry has been compressed since.
    entry.residentBytes = entry.measureResidentBytes();
    bytesInMemory_ += entry.residentBytes;
}

void History::uncharge(const HistoryEntry& entry) {
    bytesInMemory_ = minusSaturating(bytesInMemory_, entry.residentBytes);
}

void History::remeasure(HistoryEntry& entry) {
    // The entry must be off the queue, because measuring reads records the worker may be
    // replacing.
    const uint64_t now = entry.measureResidentBytes();
    if (now == entry.residentBytes)
        return;
    uncharge(entry);
    entry.residentBytes = now;
    bytesInMemory_ += now;
}

bool History::bringBack(HistoryEntry& entry) {
    // The worker has to be finished before the records are used. After a failed load the entry is
    // still recounted, now without records, and the damaged flag makes the result false, on later
    // calls too.
    takeFromCompressionQueue(&entry);
    if (entry.spilled) {
        loadFromScratch(&entry);
        remeasure(entry);
    }
    return !entry.damaged;
}

void History::releaseEntry(HistoryEntry& entry) {
    // Comes first because the queue holds raw pointers: an entry destroyed while queued would
    // leave the worker with a dangling one.
    takeFromCompressionQueue(&entry);
    uncharge(entry);
    discardScratch(&entry);
}

// --- Recording

void History::push(HistoryEntryPtr entry) {
    if (!entry)
        return;
    if (entry->kind == HistoryEntryKind::TileStep && entry->tiles.empty())
        return;
    dropAllRedo();
    HistoryEntry* raw = entry.get();
    charge(*raw);
    // Worked out before enforceBudget, which can evict even the new entry through its group or the
    // scratch limit and leave raw dangling.
    const DocumentChanges changes = changesOfEntry(*raw) | DocumentChange::History;
    undoList_.push_back(std::move(entry));
    ++pushCount_;
    // From here the records may be changing on the worker, so the charge above had to be taken
    // first.
    queueForCompression(raw);
    enforceBudget();
    postChange(changes);
}

void History::enforceBudget() {
    for (auto* list : {&undoList_, &redoList_}) {
        for (HistoryEntryPtr& e : *list) {
            // Queued entries keep their earlier, uncompressed charge; what the worker saved is
            // counted by a later pass.
            if (!e->queued.load(std::memory_order_acquire))
                remeasure(*e);
        }
    }
    if (scratchEnabled_) {
        // Spills from the oldest step on and stops as soon as the total fits. Redo steps count
        // towards the total but are not spilled here.
        for (size_t i = 0; bytesInMemory_ > budget_ && i < undoList_.size(); ++i) {
            HistoryEntry& e = *undoList_[i];
            if (e.queued.load(std::memory_order_acquire))
                continue;
            // A result of 0 means nothing was moved, so the charge stands and the next step is
            // tried.
            if (spillToScratch(&e) != 0) {
                uncharge(e);
                charge(e);
            }
        }
    }
    // Taken once: an old spilled step is worth keeping while newer steps still shrink.
    const bool anyQueued = std::any_of(undoList_.begin(), undoList_.end(), [](const HistoryEntryPtr& e) {
        return e->queued.load(std::memory_order_acquire);
    });
    // With a budget of 100 and steps of 60, 50 and 30, dropping the first leaves 80 and the loop
    // ends. A lone oversized step is kept, though a newest step sharing the oldest one's group
    // goes with it.
    while (bytesInMemory_ > budget_ && undoList_.size() > 1) {
        const HistoryEntry& oldest = *undoList_.front();
        // Its final size is not known yet, and evicting it would mean waiting for the worker.
        if (oldest.queued.load(std::memory_order_acquire))
            break;
        if (scratchEnabled_ && oldest.spilled && anyQueued)
            break;
        evictOldestGroup();
    }
    while (scratchBytes_ > scratchMax_ && !undoList_.empty()) {
        // Dropping a step that is still in memory would free no scratch space.
        if (!undoList_.front()->spilled)
            break;
        evictOldestGroup();
    }
}

void History::evictOldestGroup() {
    // Copied first, since popOldest destroys the entry. Id 0 marks a step without a group; with
    // ids 3, 3, 0 the first two steps go together, so no partial group stays behind.
    const uint32_t group = undoList_.front()->groupId;
    popOldest();
    if (group == 0)
        return;
    while (!undoList_.empty() && undoList_.front()->groupId == group)
        popOldest();
}

void History::clear() {
    {
        // Emptying the queue and waiting for inFlight_ under one lock leaves the worker nothing to
        // pick up, so the entries can be destroyed below.
        std::unique_lock<std::mutex> lock(mutex_);
        for (HistoryEntry* e : compressionQueue_)
            e->queued.store(false, std::memory_order_release);
        compressionQueue_.clear();
        workDone_.wait(lock, [this] { return inFlight_ == nullptr; });
    }
    for (auto* list : {&undoList_, &redoList_}) {
        for (HistoryEntryPtr& e : *list)
            discardScratch(e.get());
    }
    undoList_.clear();
    redoList_.clear();
    dropped_.clear();
    pendingEntry_.reset();
    bytesInMemory_ = 0;
    earlierDiscarded_ = true;
    postChange(DocumentChange::History);
}

void History::trimRedoStates(int count) {
    const size_t keep = size_t(std::max(count, 0));
    // Removes from the newest end: a count of 2 on five steps keeps the two oldest. The redo steps
    // build on the removed ones and go as well.
    while (undoList_.size() > keep) {
        releaseEntry(*undoList_.back());
        undoList_.pop_back();
    }
    dropAllRedo();
    postChange(DocumentChange::History);
}

bool History::dropNewestUndo() {
    if (undoList_.empty())
        return false;
    releaseEntry(*undoList_.back());
    undoList_.pop_back();
    postChange(DocumentChange::History);
    return true;
}

void History::popOldest() {
    if (undoList_.empty())
        return;
    releaseEntry(*undoList_.front());
    undoList_.pop_front();
    earlierDiscarded_ = true;
    postChange(DocumentChange::History);
}

int History::dropNewestUndoWithOlder() {
    const int n = int(undoList_.size());
    // Empties the whole undo list, newest first.
    while (!undoList_.empty()) {
        releaseEntry(*undoList_.back());
        undoList_.pop_back();
    }
    if (n > 0) {
        earlierDiscarded_ = true;
        postChange(DocumentChange::History);
    }
    return n;
}

int History::dropAllRedo() {
    const int n = int(redoList_.size());
    // Frees the previous batch, so at most one batch of dropped steps waits at a time.
    if (n > 0)
        releaseDroppedSteps();
    for (HistoryEntryPtr& e : redoList_) {
        // Charge, queue place and scratch file are given up at once; only the freeing of the
        // memory waits, and bytesInMemory_ no longer includes it.
        releaseEntry(*e);
        dropped_.push_back(std::move(e));
    }
    redoList_.clear();
    if (n > 0)
        postChange(DocumentChange::History);
    return n;
}

void History::releaseDroppedSteps() {
    dropped_.clear();
}

void History::beginPendingStep(const std::string& label, int32_t target, TiledCanvas& canvas,
                               const std::vector<TileKey>& keys) {
    auto entry = std::make_unique<HistoryEntry>();
    entry->kind = HistoryEntryKind::TileStep;
    entry->label = label;
    entry->target = target;
    entry->tiles.reserve(keys.size());
    // Copies the pixels as they are now, so this must run before the canvas is changed. A key
    // without a tile still gets a record, which lets the step remember that the tile was missing.
    // The pending entry is not charged until it is pushed.
    for (const TileKey& key : keys) {
        TileRecord record;
        record.key = key;
        if (std::shared_ptr<Tile> tile = canvas.findTile(key.tx, key.ty)) {
            const uint8_t* p = tile->pixelsForRead(); // stamps the last use and pages in
            record.data.assign(p, p + tile->byteSize());
            record.present = true;
        }
        entry->tiles.push_back(std::move(record));
    }
    pendingEntry_ = std::move(entry);
}

QStringList History::undoLabels() const {
    QStringList labels;
    labels.reserve(qsizetype(undoList_.size()));
    for (const HistoryEntryPtr& e : undoList_)
        labels.append(QString::fromStdString(e->label));
    return labels;
}

QStringList History::redoLabels() const {
    QStringList labels;
    labels.reserve(qsizetype(redoList_.size()));
    for (const HistoryEntryPtr& e : redoList_)
        labels.append(QString::fromStdString(e->label));
    return labels;
}

// --- Compression worker

void History::queueForCompression(HistoryEntry* entry) {
    if (!compressionEnabled_ || !entry || !entry->hasSpillableTiles() || entry->tiles.empty())
        return;
    // Must be set before the worker can see the entry. Set afterwards, it could overwrite the
    // worker's reset and stay true, and takeFromCompressionQueue would then wait forever.
    entry->queued.store(true, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!worker_.joinable()) {
            try {
                worker_ = std::thread([this] { compressionWorker(); });
            } catch (const std::system_error& e) {
                // No worker: the entry stays raw; compression is only a saving.
                qWarning().noquote() << QStringLiteral("history: no compression thread: %1").arg(e.what());
                // Without this reset, a later takeFromCompressionQueue would wait for a worker
                // that does not exist.
                entry->queued.store(false, std::memory_order_release);
                return;
            }
        }
        compressionQueue_.push_back(entry);
    }
    workAvailable_.notify_one();
}

void History::compressionWorker() {
#ifdef __linux__
    // Packing old steps can always wait. At the default priority the worker, woken by the push
    // that ends every stroke, often took the core of the thread that woke it, and the release
    // of a stroke stalled for milliseconds before the next frame.
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), kCompressionNice);
#endif
    for (;;) {
        HistoryEntry* entry = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            workAvailable_.wait(lock, [this] { return stopping_ || !compressionQueue_.empty(); });
            // Stopping wins over waiting entries, so closing a document does not wait for the rest
            // of the queue to be packed.
            if (stopping_)
                return;
            entry = compressionQueue_.front();
            compressionQueue_.pop_front();
            // Changed under the same lock as the pop, so other threads find the entry either in
            // the queue or in flight, with no gap between.
            inFlight_ = entry;
        }
        try {
            // Runs without the lock, so the main thread can keep queueing steps meanwhile.
            entry->compressTiles();
        } catch (...) {
            // Out of memory while packing: the records that were not packed stay raw.
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            inFlight_ = nullptr;
            // The release store pairs with the acquire loads elsewhere, making the packed records
            // visible to whoever sees false. Holding the mutex keeps a waiter from missing the
            // change just before it sleeps.
            entry->queued.store(false, std::memory_order_release);
        }
        workDone_.notify_all();
    }
}

void History::takeFromCompressionQueue(HistoryEntry* entry) {
    if (!entry || !entry->queued.load(std::memory_order_acquire))
        return;
    std::unique_lock<std::mutex> lock(mutex_);
    // Still waiting: once erased, the entry is out of the worker's reach and can be packed here
    // with the lock released.
    auto it = std::find(compressionQueue_.begin(), compressionQueue_.end(), entry);
    if (it != compressionQueue_.end()) {
        compressionQueue_.erase(it);
        lock.unlock();
        try {
            entry->compressTiles();
        } catch (...) {
            // As on the worker: what could not be packed stays raw.
        }
        entry->queued.store(false, std::memory_order_release);
        return;
    }
    // Flagged but not in the queue means the worker is packing it now.
    workDone_.wait(lock, [entry] { return !entry->queued.load(std::memory_order_acquire); });
}

// --- Scratch files

QString History::scratchPath() {
    const QString folder = historyscratch::folderFor(scratchFolder_);
    return folder.isEmpty() ? QString() : historyscratch::nextPath(folder);
}

uint64_t History::spillToScratch(HistoryEntry* entry) {
    if (!entry || entry->spilled || !entry->hasSpillableTiles() || entry->tiles.empty())
        return 0;
    takeFromCompressionQueue(entry);
    const QString path = scratchPath();
    if (path.isEmpty()) {
        qWarning() << "history: no private temporary folder for scratch files";
        return 0;
    }
    uint64_t size = 0;
    QString error;
    // Nothing in the entry changes until the write has succeeded, so a failure leaves the step
    // usable in memory.
    if (!historyscratch::write(path, entry->tiles, &size, &error)) {
        qWarning().noquote()
            << QStringLiteral("history: could not write the scratch file %1: %2").arg(path, error);
        return 0;
    }
    const uint64_t freed = historytiles::recordBytes(entry->tiles);
    entry->scratchRecordCount = uint32_t(entry->tiles.size());
    // Swapping with an empty vector releases the capacity too, which clear() would not promise.
    // The freed size and record count had to be read before this.
    std::vector<TileRecord>().swap(entry->tiles);
    entry->spilled = true;
    entry->scratchPath = path.toStdString();
    entry->scratchBytes = size;
    scratchBytes_ += size;
    return freed;
}

bool History::loadFromScratch(HistoryEntry* entry) {
    if (!entry || !entry->spilled)
        return true;
    const QString path = QString::fromStdString(entry->scratchPath);
    std::vector<TileRecord> records;
    QString error;
    // Count and size noted at spill time are handed over for the read. bytesInMemory_ is not
    // touched here; callers recount.
    const bool ok =
        historyscratch::read(path, entry->scratchRecordCount, entry->scratchBytes, records, &error);
    if (ok) {
        entry->tiles = std::move(records);
    } else {
        qWarning().noquote() << QStringLiteral(
                                    "history: the scratch file %1 of \"%2\" could not be read back: %3")
                                    .arg(path, QString::fromStdString(entry->label), error);
        entry->tiles.clear();
        entry->damaged = true;
    }
    // The file goes whether or not the read worked, so a damaged entry is not retried.
    discardScratch(entry);
    return ok;
}

void History::discardScratch(HistoryEntry* entry) {
    if (!entry || !entry->spilled)
        return;
    const QString path = QString::fromStdString(entry->scratchPath);
    if (!historyscratch::remove(path))
        qWarning().noquote() << QStringLiteral("history: could not delete the scratch file %1").arg(path);
    // The space is taken off the total even when the file could not be deleted.
    scratchBytes_ = minusSaturating(scratchBytes_, entry->scratchBytes);
    entry->spilled = false;
    entry->scratchPath.clear();
    entry->scratchBytes = 0;
    entry->scratchRecordCount = 0;
}

// --- Settings

void History::setScratchMax(uint64_t bytes) {
    scratchMax_ = bytes;
    enforceBudget();
}

void History::setScratchEnabled(bool on) {
    scratchEnabled_ = on;
    if (on)
        return;
    for (auto* list : {&undoList_, &redoList_}) {
        for (HistoryEntryPtr& e : *list)
            loadFromScratch(e.get());
    }
    // Loading leaves the charges as they were, so the total is rebuilt from zero. A queued entry
    // contributes its stored charge because its records cannot be measured yet.
    bytesInMemory_ = 0;
    for (auto* list : {&undoList_, &redoList_}) {
        for (HistoryEntryPtr& e : *list) {
            if (!e->queued.load(std::memory_order_acquire))
                e->residentBytes = e->measureResidentBytes();
            bytesInMemory_ += e->residentBytes;
        }
    }
    // With spilling now off, being over budget leads straight to eviction.
    enforceBudget();
}

void History::setBudget(uint64_t bytes) {
    budget_ = bytes;
    enforceBudget();
}

void History::applySettings(const HistorySettings& settings) {
    setCompressionEnabled(settings.compressionEnabled);
    // Set before the limits, whose setters enforce the budget and may write scratch files to this
    // folder.
    setScratchFolder(settings.scratchFolder);
    setScratchMax(settings.scratchMax);
    setScratchEnabled(settings.scratchEnabled);
    setBudget(settings.budget);
}

} // namespace vesk
