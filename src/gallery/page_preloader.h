#pragma once

#include "io/document_io.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vesk {

class Document;

struct PreloadRequest {
    QString key;
    QString path;
};

// One page read ahead.
struct PreloadEntry {
    QString key;  // pageKey of the path
    QString path; // as requested
    std::shared_ptr<Document> document;
    std::vector<StoredLayerFilter> filters;
    std::optional<float> paletteGamma;
    QDateTime modified; // the file's, when the load started
    int64_t size = 0;   // the file's, when the load started

    PreloadEntry() = default;
    PreloadEntry(PreloadEntry&&) = default;
    PreloadEntry& operator=(PreloadEntry&&) = default;
    PreloadEntry(const PreloadEntry&) = delete;
    PreloadEntry& operator=(const PreloadEntry&) = delete;
};

// Reads the sketchbook pages next to the one being painted, so that turning the page shows
// the new document at once. At most maxPages documents are kept; one page is read at a time on
// one background std::thread, which is joined before the next load starts and in the
// destructor; only .wip pages whose header estimate fits budgetBytes are read.
//
// Everything but the background read runs on the main thread. The read writes only the
// hand-off slot, and only before it queues onPageLoaded; the main thread reads the slot only
// there. The single load in flight and the queued call order the hand-off, so there is no
// lock.
class PagePreloader : public QObject {
    Q_OBJECT

public:
    explicit PagePreloader(QObject* parent = nullptr);
    // Joins the background thread (the last read finishes first).
    ~PagePreloader() override;

    // Written directly by the main window.
    bool enabled = true;
    int64_t budgetBytes = 0; // 0: no limit
    int32_t maxPages = 2;

    // The key a page is cached under: its canonical path when the file exists, else the path,
    // as pathKey; empty for an empty path.
    static QString pageKey(const QString& path);

    // The pages wanted now, most wanted first. Nothing while disabled.
    void schedule(const QStringList& paths);
    // Drops every entry and the queue; a load in flight is thrown away when it arrives.
    void clear();
    // The cached page, taken out of the cache, when its file still has the size and time it
    // had when the read started; else an empty result (the caller reads the file itself).
    WipReadResult take(const QString& path);
    // The cached documents of these pages, in this order; pages without an entry are skipped.
    std::vector<std::shared_ptr<Document>> preloadedDocuments(const QStringList& paths) const;
    int indexOfKey(const QString& key) const;

    // What the preloader is doing, for the window's tests.
    const std::vector<PreloadEntry>& entries() const { return entries_; }
    QString inFlightPath() const { return inFlightPath_; }
    QStringList queuedPaths() const;
    // Loads started over the preloader's life.
    int64_t loadsStarted() const { return loadsStarted_; }

    // The read on the background thread; DocumentIO::readWip unless a test replaces it. Set it
    // while no load is in flight.
    using Loader = std::function<WipReadResult(const std::string& path)>;
    void setLoader(Loader loader);

signals:
    void pageReady(const QString& path);

private:
    void startNext();
    void loadInBackground(QString key, QString path);
    void onPageLoaded(const QString& key);
    bool isCached(const QString& key) const { return indexOfKey(key) >= 0; }
    bool fitsBudget(const QString& path) const;

    std::vector<PreloadEntry> entries_; // oldest first
    std::deque<PreloadRequest> queue_;
    // The load in flight; an empty key means none.
    QString inFlightKey_;
    QString inFlightPath_;
    QDateTime inFlightModified_;
    int64_t inFlightSize_ = 0;
    std::thread thread_;
    // Filled by the background thread before it queues onPageLoaded.
    WipReadResult handOff_;
    std::vector<QString> cancelledKeys_;
    Loader loader_;
    int64_t loadsStarted_ = 0;
};

} // namespace vesk
