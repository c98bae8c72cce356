#include "ui/widgets/run_on_worker.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <exception>
#include <memory>
#include <thread>

namespace vesk::ui {

namespace {

int& runningWorkers() {
    static int count = 0;
    return count;
}

struct Running {
    Running() { ++runningWorkers(); }
    ~Running() { --runningWorkers(); }
};

// The work on its own thread while a loop on this one runs the events flags allow, calling
// onPoll, when given, every 10 ms with the time so far.
void runWhileLooping(const std::function<void()>& work, QEventLoop::ProcessEventsFlags flags,
                     const std::function<void(qint64 elapsedMs)>& onPoll) {
    const Running running;
    std::atomic<bool> done{false};
    std::exception_ptr error;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        done.store(true, std::memory_order_release);
        // The loop ends as soon as its thread takes this, not at the next poll: the caller's
        // result (a filter's OK, a resample) waits on it. Posted after done, so a loop that
        // has not started yet sees done and never runs; the loop outlives this thread (joined
        // below), and a call still queued when it goes is dropped with it.
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done.load(std::memory_order_acquire)) {
            loop.quit();
            return;
        }
        if (onPoll)
            onPoll(clock.elapsed());
    });
    poll.start();
    if (!done.load(std::memory_order_acquire))
        loop.exec(flags);
    poll.stop();
    worker.join();
    if (error)
        std::rethrow_exception(error);
}

} // namespace

bool workerRunning() {
    return runningWorkers() > 0;
}

void waitForWorker(const std::function<void()>& work) {
    runWhileLooping(work, QEventLoop::AllEvents, {});
}

void runOnWorker(QWidget* parent, const QString& label, const std::function<void()>& work) {
    std::unique_ptr<QProgressDialog> progress;
    runWhileLooping(work, QEventLoop::ExcludeUserInputEvents, [&](qint64 elapsedMs) {
        if (!progress && elapsedMs >= kProgressAfterMs) {
            // No range: the work reports no steps, and the bar shows it is going on.
            progress = std::make_unique<QProgressDialog>(label, QString(), 0, 0, parent);
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(0);
            progress->setCancelButton(nullptr);
            progress->show();
        }
    });
}

} // namespace vesk::ui
