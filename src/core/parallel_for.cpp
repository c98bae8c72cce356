#include "core/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace vesk::parallel {

namespace {

thread_local bool tInsideWorker = false;

// Marks the calling thread as a worker for the duration of a loop body.
class WorkerScope {
public:
    WorkerScope() : previous_(tInsideWorker) { tInsideWorker = true; }
    ~WorkerScope() { tInsideWorker = previous_; }
    WorkerScope(const WorkerScope&) = delete;
    WorkerScope& operator=(const WorkerScope&) = delete;

private:
    bool previous_;
};

// Keeps the first exception any worker raised.
class FirstError {
public:
    void capture() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!error_)
            error_ = std::current_exception();
    }
    void rethrowIfAny() {
        if (error_)
            std::rethrow_exception(error_);
    }

private:
    std::mutex mutex_;
    std::exception_ptr error_;
};

// Runs worker(w) for w in [0, workers): w = 0 on the calling thread, the others on threads
// of their own, all joined before returning. A thread that cannot be started is replaced by
// running its share on the calling thread after the others have been launched.
void runWorkers(int workers, const std::function<void(int)>& worker) {
    FirstError error;
    auto guarded = [&](int w) {
        WorkerScope scope;
        try {
            worker(w);
        } catch (...) {
            error.capture();
        }
    };
    std::vector<std::thread> threads;
    std::vector<int> notStarted;
    threads.reserve(static_cast<size_t>(workers - 1));
    for (int w = 1; w < workers; ++w) {
        try {
            threads.emplace_back(guarded, w);
        } catch (const std::system_error&) {
            notStarted.push_back(w);
        }
    }
    guarded(0);
    for (int w : notStarted)
        guarded(w);
    for (std::thread& t : threads)
        t.join();
    error.rethrowIfAny();
}

} // namespace

int hardwareThreads() {
    // The processors this process may run on: hardware_concurrency counts every processor
    // online, and a process held to fewer (taskset, a container's share) would otherwise run
    // more workers than it has cores, each loop then waiting on its preempted workers.
    static const int count = [] {
        unsigned n = std::thread::hardware_concurrency();
#ifdef __linux__
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0 && CPU_COUNT(&allowed) > 0)
            n = unsigned(CPU_COUNT(&allowed));
#endif
        return std::clamp(int(n), 1, 1024);
    }();
    return count;
}

int workerCount(int64_t count, int maxThreads, int64_t minItemsPerWorker) {
    if (count <= 1 || tInsideWorker)
        return 1;
    const int hw = hardwareThreads();
    int64_t limit = maxThreads <= 0 ? hw : std::min(maxThreads, hw);
    const int64_t perWorker = std::max<int64_t>(minItemsPerWorker, 1);
    limit = std::min(limit, count / perWorker);
    return static_cast<int>(std::max<int64_t>(limit, 1));
}

bool insideParallelWorker() {
    return tInsideWorker;
}

void forChunks(int64_t count, int maxThreads, int64_t minItemsPerWorker,
               const std::function<void(int64_t, int64_t)>& body) {
    if (count <= 0)
        return;
    const int workers = workerCount(count, maxThreads, minItemsPerWorker);
    if (workers <= 1) {
        body(0, count);
        return;
    }
    const int64_t base = count / workers;
    const int64_t extra = count % workers;
    runWorkers(workers, [&](int w) {
        const int64_t begin = w * base + std::min<int64_t>(w, extra);
        const int64_t end = begin + base + (w < extra ? 1 : 0);
        if (begin < end)
            body(begin, end);
    });
}

void forEachIndex(int64_t count, int maxThreads, int64_t minItemsPerWorker,
                  const std::function<void(int64_t)>& body) {
    if (count <= 0)
        return;
    const int workers = workerCount(count, maxThreads, minItemsPerWorker);
    if (workers <= 1) {
        for (int64_t i = 0; i < count; ++i)
            body(i);
        return;
    }
    std::atomic<int64_t> next{0};
    runWorkers(workers, [&](int) {
        for (;;) {
            const int64_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count)
                return;
            body(i);
        }
    });
}

} // namespace vesk::parallel
