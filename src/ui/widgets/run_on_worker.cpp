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

void runOnWorker(QWidget* parent, const QString& label, const std::function<void()>& work) {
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
    std::unique_ptr<QProgressDialog> progress;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done.load(std::memory_order_acquire)) {
            loop.quit();
            return;
        }
        if (!progress && clock.elapsed() >= kProgressAfterMs) {
            // No range: the work reports no steps, and the bar shows it is going on.
            progress = std::make_unique<QProgressDialog>(label, QString(), 0, 0, parent);
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(0);
            progress->setCancelButton(nullptr);
            progress->show();
        }
    });
    poll.start();
    // Paint, timers and the window system's own events go on; clicks and keys wait.
    if (!done.load(std::memory_order_acquire))
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    poll.stop();
    worker.join();
    progress.reset();
    if (error)
        std::rethrow_exception(error);
}

} // namespace vesk::ui
