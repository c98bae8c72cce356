/*
 * Reads wanted pages ahead of time, one after another, and keeps the finished documents until they
 * are taken or no longer wanted. schedule() trims the cache, rebuilds the queue and calls
 * startNext(), which starts a thread for the first suitable request. The thread leaves its result
 * in handOff_ and queues onPageLoaded(), which caches or discards it and calls startNext() again,
 * so the chain runs until the queue is empty. A running read is never interrupted; cancelling only
 * marks its key so that the result is thrown away.
 */
#include "gallery/page_preloader.h"

#include "core/path_key.h"
#include "document/document.h"
#include "document/layers/layer_stack.h"

#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>

namespace vesk {

PagePreloader::PagePreloader(QObject* parent)
    : QObject(parent), loader_([](const std::string& path) { return DocumentIO::readWip(path); }) {}

PagePreloader::~PagePreloader() {
    // The thread uses loader_ and handOff_, so it must end before the members are destroyed. An
    // onPageLoaded call still queued by then is dropped by QObject along with its receiver.
    if (thread_.joinable())
        thread_.join();
}

QString PagePreloader::pageKey(const QString& path) {
    if (path.isEmpty())
        return QString();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return pathKey(canonical.isEmpty() ? path : canonical);
}

void PagePreloader::setLoader(Loader loader) {
    // An empty loader restores the default, so loader_ can always be called.
    loader_ = loader ? std::move(loader)
                     : Loader([](const std::string& path) { return DocumentIO::readWip(path); });
}

int PagePreloader::indexOfKey(const QString& key) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].key == key)
            return int(i);
    return -1;
}

QStringList PagePreloader::queuedPaths() const {
    QStringList paths;
    for (const PreloadRequest& r : queue_)
        paths.append(r.path);
    return paths;
}

void PagePreloader::schedule(const QStringList& paths) {
    if (!enabled)
        return;
    std::vector<PreloadRequest> requests;
    for (const QString& path : paths)
        if (!path.isEmpty())
            requests.push_back({pageKey(path), path});
    const auto requested = [&](const QString& key) {
        return std::any_of(requests.begin(), requests.end(),
                           [&](const PreloadRequest& r) { return r.key == key; });
    };
    // Unwanted entries go before the queue is built. With A and B cached and C being read, a
    // request for B and D drops A, marks C as cancelled and queues D, which starts once C has
    // arrived.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const PreloadEntry& e) { return !requested(e.key); }),
                   entries_.end());
    if (!inFlightKey_.isEmpty()) {
        if (!requested(inFlightKey_))
            cancelledKeys_.push_back(inFlightKey_);
        else
            cancelledKeys_.erase(std::remove(cancelledKeys_.begin(), cancelledKeys_.end(), inFlightKey_),
                                 cancelledKeys_.end());
    }
    queue_.clear();
    // A path listed twice is queued twice; startNext() skips the second if the first is cached by
    // then.
    for (PreloadRequest& r : requests)
        if (!isCached(r.key) && r.key != inFlightKey_)
            queue_.push_back(std::move(r));
    startNext();
}

void PagePreloader::clear() {
    entries_.clear();
    queue_.clear();
    if (!inFlightKey_.isEmpty())
        cancelledKeys_.push_back(inFlightKey_);
}

bool PagePreloader::fitsBudget(const QString& path) const {
    if (budgetBytes <= 0)
        return true;
    const WipProbe probe = DocumentIO::probeWip(path.toStdString());
    // A page whose header cannot be probed counts as too large. The limit itself still fits.
    return probe.ok && probe.estimatedBytes() <= uint64_t(budgetBytes);
}

void PagePreloader::startNext() {
    // An occupied flight is no loss: onPageLoaded() calls this again when the read is over.
    if (!enabled || !inFlightKey_.isEmpty())
        return;
    while (!queue_.empty()) {
        PreloadRequest request = std::move(queue_.front());
        queue_.pop_front();
        // The cache is checked again because a page may have been stored since the request was
        // queued.
        if (isCached(request.key) || !request.path.endsWith(QLatin1String(".wip"), Qt::CaseInsensitive))
            continue;
        const QFileInfo info(request.path);
        if (!info.exists() || !info.isFile() || !fitsBudget(request.path))
            continue;
        inFlightKey_ = request.key;
        inFlightPath_ = request.path;
        // Time and size are noted before the read begins, so a file rewritten during the read no
        // longer matches them when take() compares.
        inFlightModified_ = info.lastModified();
        inFlightSize_ = info.size();
        // The previous read has already reported (nothing is in flight), so this is quick.
        if (thread_.joinable())
            thread_.join();
        ++loadsStarted_;
        // The thread gets its own copies of key and path, since the request ends with this
        // function.
        thread_ = std::thread(&PagePreloader::loadInBackground, this, request.key, request.path);
        return;
    }
}

// On the preloader's thread.
void PagePreloader::loadInBackground(QString key, QString path) {
    WipReadResult result;
    // An exception that left a std::thread's function would end the whole program. An empty result
    // also lets onPageLoaded() run, without which the flight would stay occupied and no further
    // page would load.
    try {
        result = loader_(path.toStdString());
    } catch (...) {
        // Out of memory included: the page is simply not cached.
        result = WipReadResult();
    }
    // The slot must be filled before the call is queued, because the main thread may run
    // onPageLoaded() straight away.
    handOff_ = std::move(result);
    QMetaObject::invokeMethod(
        this, [this, key] { onPageLoaded(key); }, Qt::QueuedConnection);
}

void PagePreloader::onPageLoaded(const QString& key) {
    // The slot and the flight are emptied first, whatever becomes of the result; startNext() does
    // nothing while inFlightKey_ is set.
    WipReadResult result = std::move(handOff_);
    handOff_ = WipReadResult();
    const QString loadedKey = std::move(inFlightKey_);
    const QString loadedPath = std::move(inFlightPath_);
    inFlightKey_.clear();
    inFlightPath_.clear();
    const bool cancelled =
        std::find(cancelledKeys_.begin(), cancelledKeys_.end(), key) != cancelledKeys_.end();
    // Disabling the preloader during a read also discards that read's result.
    if (enabled && key == loadedKey && result.document && !cancelled) {
        // Pageable, so the waiting page counts against the tile budget instead of pinning memory.
        result.document->layers->setTilePaging(true);
        PreloadEntry entry;
        entry.key = loadedKey;
        entry.path = loadedPath;
        entry.document = std::move(result.document);
        entry.filters = std::move(result.filters);
        entry.paletteGamma = result.paletteGamma;
        entry.modified = inFlightModified_;
        entry.size = inFlightSize_;
        entries_.push_back(std::move(entry));
        // New entries join at the back, so the oldest go first: with maxPages 2, adding C to A and
        // B leaves B and C.
        while (int(entries_.size()) > maxPages)
            entries_.erase(entries_.begin());
        emit pageReady(loadedPath);
    }
    // With one read at a time the marks concerned the read that has just ended. Left in place,
    // they would discard a later read of the same page.
    cancelledKeys_.clear();
    startNext();
}

WipReadResult PagePreloader::take(const QString& path) {
    const int at = indexOfKey(pageKey(path));
    if (at < 0)
        return WipReadResult();
    // The entry leaves the cache before its file is checked, so a stale page is gone either way
    // and can be read afresh by a later schedule().
    PreloadEntry entry = std::move(entries_[size_t(at)]);
    entries_.erase(entries_.begin() + at);
    const QFileInfo info(entry.path);
    if (!info.exists() || info.size() != entry.size || info.lastModified() != entry.modified)
        return WipReadResult(); // changed on disk since it was read: the stale copy goes
    WipReadResult result;
    result.document = std::move(entry.document);
    result.filters = std::move(entry.filters);
    result.paletteGamma = entry.paletteGamma;
    return result;
}

std::vector<std::shared_ptr<Document>> PagePreloader::preloadedDocuments(const QStringList& paths) const {
    std::vector<std::shared_ptr<Document>> documents;
    for (const QString& path : paths) {
        const int at = indexOfKey(pageKey(path));
        // The documents are shared with the cache, and their entries stay there, unlike with
        // take(). Files are not checked for changes here.
        if (at >= 0)
            documents.push_back(entries_[size_t(at)].document);
    }
    return documents;
}

} // namespace vesk
