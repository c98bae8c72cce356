#include "render/proxy_workers.h"

#include "core/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vesk::proxy_workers {

namespace {

// How long a kept thread looks for the next call before it sleeps: long enough for calls
// made one after another (a layer's masks and pixels, a batch of warm-ups), short enough
// that threads left waiting take nothing noticeable from the rest of the machine.
constexpr auto kLookFor = std::chrono::microseconds(200);

// Set on the kept threads, and on a caller for the length of its call: a call made from
// inside one runs inline (the pool's lock is not one a thread may take twice).
thread_local bool tInsideCall = false;

inline void pause() {
#if defined(__SSE2__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

class Pool {
public:
    // False when another call holds the pool or the threads could not be started.
    bool tryRun(int workers, const std::function<void(int)>& body);

private:
    void serve(int index, uint64_t seen);
    uint64_t nextCall(uint64_t seen);

    std::mutex callLock_;              // one call at a time
    std::vector<std::thread> threads_; // thread i serves worker i + 1; grown under callLock_

    // The call: its sequence number times 2^16 plus the number of kept threads it takes.
    std::atomic<uint64_t> call_{0};
    uint64_t sequence_ = 0;
    const std::function<void(int)>* body_ = nullptr;
    std::atomic<int> remaining_{0}; // kept threads still in the call's body

    // Bumped after each call is stored: the word the sleeping threads wait on.
    std::atomic<uint32_t> wakes_{0};

    std::mutex errorLock_;
    std::exception_ptr error_;
};

uint64_t Pool::nextCall(uint64_t seen) {
    const auto until = std::chrono::steady_clock::now() + kLookFor;
    for (int turn = 1;; ++turn) {
        const uint64_t now = call_.load(std::memory_order_acquire);
        if (now != seen)
            return now;
        pause();
        if (turn % 64 == 0 && std::chrono::steady_clock::now() >= until)
            break;
    }
    // Asleep until the next call. The caller stores the call and then bumps wakes_; this
    // thread reads wakes_ and then the call (all sequentially consistent), so either it sees
    // the call, or the bump comes after its read and the wait returns at once.
    for (;;) {
        const uint32_t wakes = wakes_.load();
        const uint64_t now = call_.load();
        if (now != seen)
            return now;
        wakes_.wait(wakes);
    }
}

void Pool::serve(int index, uint64_t seen) {
    tInsideCall = true;
    for (;;) {
        seen = nextCall(seen);
        // A call that takes fewer threads leaves this one out; the next call cannot be made
        // before every thread this one takes is done, so body_ stays the call's meanwhile.
        if (index > int(seen & 0xFFFF))
            continue;
        try {
            (*body_)(index);
        } catch (...) {
            std::lock_guard guard(errorLock_);
            if (!error_)
                error_ = std::current_exception();
        }
        if (remaining_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            remaining_.notify_one();
    }
}

bool Pool::tryRun(int workers, const std::function<void(int)>& body) {
    std::unique_lock call(callLock_, std::try_to_lock);
    if (!call.owns_lock())
        return false;
    const int helpers = std::min(workers - 1, 0xFFFF);
    while (int(threads_.size()) < helpers) {
        const int index = int(threads_.size()) + 1;
        try {
            threads_.emplace_back([this, index, seen = call_.load()] { serve(index, seen); });
        } catch (const std::system_error&) {
            return false; // the threads started so far stay for later calls
        }
    }
    tInsideCall = true;
    body_ = &body;
    error_ = nullptr;
    remaining_.store(helpers, std::memory_order_relaxed);
    call_.store(++sequence_ << 16 | uint64_t(helpers));
    wakes_.fetch_add(1);
    wakes_.notify_all();
    std::exception_ptr callerError;
    try {
        body(0);
    } catch (...) {
        callerError = std::current_exception();
    }
    // The kept threads end their last pieces of work; a while of looking, then asleep.
    for (int turn = 0; remaining_.load(std::memory_order_acquire) != 0 && turn < 4096; ++turn)
        pause();
    for (int left; (left = remaining_.load(std::memory_order_acquire)) != 0;)
        remaining_.wait(left, std::memory_order_acquire);
    body_ = nullptr;
    tInsideCall = false;
    if (callerError)
        std::rethrow_exception(callerError);
    if (error_)
        std::rethrow_exception(error_);
    return true;
}

// Never destroyed: its threads wait for calls until the process ends.
Pool& pool() {
    static Pool* const p = new Pool;
    return *p;
}

} // namespace

void run(int workers, const std::function<void(int)>& body) {
    if (workers <= 1 || tInsideCall) {
        for (int w = 0; w < std::max(workers, 1); ++w)
            body(w);
        return;
    }
    if (pool().tryRun(workers, body))
        return;
    parallel::forChunks(workers, workers, 1, [&](int64_t begin, int64_t end) {
        for (int64_t w = begin; w < end; ++w)
            body(int(w));
    });
}

} // namespace vesk::proxy_workers
