/*
 * Runs saves one after another in the order they were appended. A request leaves the queue once
 * its snapshot may be built and becomes current_, whose thread writes it and posts the job's id
 * back; finishSaveJob then joins, reports and starts the next. current_ doubles as the busy flag,
 * so startNextSaveJob does nothing while a job runs. waitForAllSaveJobs drives the same steps in a
 * loop without waiting for posted calls.
 */
#include "io/save_queue.h"

#include "document/document.h"
#include "io/document_io.h"

#include <QMetaObject>
#include <QTimer>

namespace vesk {

namespace {

constexpr int kOpenEditRetryMs = 250;

} // namespace

struct SaveQueue::Job {
    std::unique_ptr<WipSnapshot> snapshot;
    std::thread thread;
    bool result = false; // written by the save thread, read after the join
    uint64_t id = 0;
    std::shared_ptr<Document> document;
    std::function<void(bool)> onFinished;
};

SaveQueue::SaveQueue(SaveQueueHost* host, QObject* parent)
    : QObject(parent), host_(host), writer_([](WipSnapshot& s) { return DocumentIO::writeSegments(s); }) {}

SaveQueue::~SaveQueue() {
    waitForAllSaveJobs();
}

void SaveQueue::setWriter(Writer writer) {
    writer_ = std::move(writer);
}

uint64_t SaveQueue::runningJobId() const {
    return current_ ? current_->id : 0;
}

void SaveQueue::enqueueSave(std::shared_ptr<Document> document, const QString& path,
                            std::function<void()> onStarted, std::function<void(bool)> onFinished) {
    append(SaveRequest{std::move(document), path, std::move(onStarted), std::move(onFinished)});
}

void SaveQueue::append(SaveRequest request) {
    if (!request.document || request.path.isEmpty()) {
        if (request.onFinished)
            request.onFinished(false);
        return;
    }
    queue_.push_back(std::make_unique<SaveRequest>(std::move(request)));
    startNextSaveJob();
}

void SaveQueue::startNextSaveJob() {
    if (current_ || queue_.empty())
        return;
    // A waiting request also holds back those behind it, which keeps the saves in order.
    // retryPending_ stops repeated calls from stacking timers, and with this as its context the
    // timer's call is dropped when the queue is destroyed.
    if (host_ && host_->snapshotMustWait(*queue_.front()->document)) {
        if (!retryPending_) {
            retryPending_ = true;
            QTimer::singleShot(kOpenEditRetryMs, this, [this] {
                retryPending_ = false;
                startNextSaveJob();
            });
        }
        return;
    }
    std::unique_ptr<SaveRequest> request = std::move(queue_.front());
    queue_.pop_front();
    const WipFilterProvider* filters = host_ ? host_->filterProviderFor(*request->document) : nullptr;

    auto job = std::make_unique<Job>();
    job->id = ++nextJobId_;
    job->document = request->document;
    job->onFinished = request->onFinished;
    try {
        job->snapshot =
            DocumentIO::buildWipSnapshot(*request->document, request->path.toStdString(), filters);
    } catch (...) {
        job->snapshot.reset();
    }
    // A request without a snapshot never becomes current_: it is reported as failed without
    // onStarted, and the next one is tried at once.
    if (!job->snapshot) {
        std::function<void(bool)> done = std::move(job->onFinished);
        job.reset();
        if (done)
            done(false);
        startNextSaveJob();
        return;
    }
    if (request->onStarted)
        request->onStarted();
    // Must be set before the thread is made: when std::thread throws, finishSaveJob finds the job
    // through current_.
    current_ = std::move(job);
    Job* running = current_.get();
    try {
        running->thread = std::thread([this, running] { runSaveThread(running); });
    } catch (...) {
        // No thread for it: the job ends failed, like a failed write.
        running->result = false;
        finishSaveJob(running->id);
    }
}

void SaveQueue::runSaveThread(Job* job) {
    bool result = false;
    // An exception that left the thread's function would end the process, so a throwing writer
    // counts as a failed write.
    try {
        result = writer_(*job->snapshot);
    } catch (...) {
        result = false;
    }
    job->result = result;
    // The id is posted, not the pointer, because waitForAllSaveJobs may have finished and freed
    // the job before the call is delivered. Ids only grow, so such a late call matches no newer
    // job.
    const uint64_t id = job->id;
    QMetaObject::invokeMethod(
        this, [this, id] { finishSaveJob(id); }, Qt::QueuedConnection);
}

void SaveQueue::finishSaveJob(uint64_t id) {
    if (!current_ || current_->id != id)
        return;
    // Taken out of current_ before the callback runs, so a callback that enqueues another save can
    // start it; the startNextSaveJob below then returns at once.
    std::unique_ptr<Job> job = std::move(current_);
    // Not joinable when the thread could not be started.
    if (job->thread.joinable())
        job->thread.join();
    const bool result = job->result;
    std::function<void(bool)> done = std::move(job->onFinished);
    job->snapshot.reset(); // ends the tiles' hand-off; the last one lets the pager work again
    job->document.reset();
    job.reset();
    if (done)
        done(result);
    startNextSaveJob();
    if (host_)
        host_->saveJobFinished();
}

void SaveQueue::waitForAllSaveJobs() {
    while (true) {
        if (!current_) {
            if (queue_.empty())
                return;
            startNextSaveJob();
        }
        if (!current_) {
            if (!queue_.empty() && host_ && host_->snapshotMustWait(*queue_.front()->document)) {
                std::unique_ptr<SaveRequest> waiting = std::move(queue_.front());
                queue_.pop_front();
                if (waiting->onFinished)
                    waiting->onFinished(false);
            }
            continue; // that request failed at once; the loop looks at the next
        }
        // Joins the thread directly and so blocks until the write ends; the job's posted call
        // arrives later and is ignored.
        finishSaveJob(current_->id);
    }
}

} // namespace vesk
