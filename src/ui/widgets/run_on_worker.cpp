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
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        done.store(true, std::memory_order_release);
    });
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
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
