#pragma once

#include "io/wip_filter_entry.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <thread>

namespace vesk {

class Document;
class WipSnapshot;

// One pending background save. The request keeps its document alive until its job is done.
struct SaveRequest {
    std::shared_ptr<Document> document;
    QString path;
    std::function<void()> onStarted;      // main thread, once the snapshot is built; may be empty
    std::function<void(bool)> onFinished; // main thread, with the write result; may be empty
};

// What the queue needs of the window that owns it. Main thread.
class SaveQueueHost {
public:
    virtual ~SaveQueueHost() = default;
    // The filter stacks to store with `document`, asked for when its snapshot is built; null
    // writes the file without filters. The queue itself makes no distinction between the
    // current document and the others: the main window gives every document its stacks, so a
    // background save of a painting that is no longer current keeps its filters too.
    virtual const WipFilterProvider* filterProviderFor(const Document& document) = 0;
    // After every finished job (the window restarts its page-preload timer here).
    virtual void saveJobFinished() {}
    // The document holds an open edit (pixels lifted out of a layer, a result not in it yet):
    // a snapshot built now would miss it, so the request waits at the front of the queue.
    virtual bool snapshotMustWait(const Document& /*document*/) { return false; }
};

// Background saving of native documents, one job at a time: the main thread builds the
// snapshot (tiles copy-on-write), one save thread encodes and writes it, and a queued call
// back on the main thread finishes the job, reports it and starts the next request.
//
// Everything here runs on the main thread except the save thread's body, which reads only
// its job's snapshot, writes only its job's result and posts one queued call. The result is
// read after the thread is joined, which orders the two.
class SaveQueue : public QObject {
    Q_OBJECT

public:
    explicit SaveQueue(SaveQueueHost* host = nullptr, QObject* parent = nullptr);
    // Drains: every queued save is written first.
    ~SaveQueue() override;

    // Appends a request and starts it when nothing runs. Without a document or a path nothing
    // is queued and onFinished (false) is called at once.
    void enqueueSave(std::shared_ptr<Document> document, const QString& path, std::function<void()> onStarted,
                     std::function<void(bool)> onFinished);
    // For callers that build their own request; the same rule applies.
    void append(SaveRequest request);
    void startNextSaveJob();
    // The queued call from a save thread: finishes the running job when the id matches and
    // ignores any other id.
    void finishSaveJob(uint64_t id);
    // Returns once the queue is empty and no job runs, every request written and reported. A
    // request whose document still holds an open edit cannot wait for the painter here: it
    // ends unwritten, reported as a failed write.
    void waitForAllSaveJobs();

    bool isRunning() const { return bool(current_); }
    size_t queuedCount() const { return queue_.size(); }
    uint64_t runningJobId() const;

    // The body of the save thread; DocumentIO::writeSegments unless a test replaces it.
    using Writer = std::function<bool(WipSnapshot&)>;
    void setWriter(Writer writer);

private:
    struct Job;
    void runSaveThread(Job* job);

    SaveQueueHost* host_;
    std::deque<std::unique_ptr<SaveRequest>> queue_;
    std::unique_ptr<Job> current_;
    uint64_t nextJobId_ = 0;
    Writer writer_;
    bool retryPending_ = false; // a request waits for an open edit; a retry is on the timer
};

} // namespace vesk
