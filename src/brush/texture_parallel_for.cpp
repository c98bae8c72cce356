/*
 * Splits a long pixel range among threads and returns once the parts are done. Both overloads go
 * through one template, which asks parallelRangeCount for the number of parts, starts threads for
 * the later parts and works on the first itself.
 */
#include "brush/texture_parallel_for.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace vesk::texture {

namespace {

constexpr int64_t kInlineItems = 65535;
constexpr int64_t kMaxRanges = 8;

template <typename Index> void run(Index first, Index end, const std::function<void(Index, Index)>& body) {
    if (end <= first) {
        return;
    }
    // Widened before subtracting, since an int32_t range from a negative first to a large end
    // could overflow.
    const int64_t items = static_cast<int64_t>(end) - static_cast<int64_t>(first);
    const int64_t ranges = parallelRangeCount(items, std::thread::hardware_concurrency());
    if (ranges <= 1) {
        body(first, end);
        return;
    }
    // Rounded up so that the parts cover the range: 65,537 items in 8 parts give chunks of 8,193,
    // the last part holding 8,186.
    const int64_t chunk = (items + ranges - 1) / ranges;
    std::vector<std::thread> workers;
    workers.reserve(static_cast<size_t>(ranges - 1));
    for (int64_t r = 1; r < ranges; ++r) {
        const int64_t b = static_cast<int64_t>(first) + r * chunk;
        const int64_t e = std::min(b + chunk, static_cast<int64_t>(end));
        if (b >= e) {
            break;
        }
        try {
            workers.emplace_back([&body, b, e] { body(static_cast<Index>(b), static_cast<Index>(e)); });
        } catch (const std::system_error&) {
            // No thread to be had: the range still has to be done, so do it here.
            body(static_cast<Index>(b), static_cast<Index>(e));
        }
    }
    // Comes after the threads have started, so the calling thread works alongside them instead of
    // ahead of them.
    body(first, static_cast<Index>(std::min(static_cast<int64_t>(first) + chunk, static_cast<int64_t>(end))));
    for (std::thread& t : workers) {
        t.join();
    }
}

} // namespace

int64_t parallelRangeCount(int64_t items, unsigned hardwareThreads) {
    const int64_t threads = std::max<int64_t>(1, hardwareThreads);
    if (items <= kInlineItems || threads == 1) {
        return 1;
    }
    return std::min({kMaxRanges, threads, items});
}

void parallelForRows(int32_t first, int32_t end, const std::function<void(int32_t, int32_t)>& body) {
    run<int32_t>(first, end, body);
}

void parallelForRows(int64_t first, int64_t end, const std::function<void(int64_t, int64_t)>& body) {
    run<int64_t>(first, end, body);
}

} // namespace vesk::texture
