#pragma once

#include <cstdint>
#include <functional>

// The one helper every parallel loop of the program goes through. Work is split over
// short-lived std::thread workers (never more than the hardware thread count, the calling
// thread counted as one of them) and every worker is joined before the call returns, so the
// body may use anything the caller owns. When one thread suffices, when the job is smaller
// than two workers' worth of items, or when the call is made from inside another parallel
// loop, the body runs inline on the calling thread.
//
// Exceptions thrown by the body are caught on the worker; once all workers have been joined
// the first one is rethrown on the calling thread. If a worker thread cannot be started, the
// work it would have done is done by the threads that did start.
namespace vesk::parallel {

// The processors the process may run on (std::thread::hardware_concurrency, fewer where the
// process is held to fewer; taken at the first call), at least 1.
int hardwareThreads();

// Number of workers a loop over `count` items would use: at most maxThreads (0 or less
// means the hardware thread count; never more than it), and no more than one worker per
// minItemsPerWorker items. 1 means the loop runs inline.
int workerCount(int64_t count, int maxThreads, int64_t minItemsPerWorker);

// Fixed chunks: the range [0, count) is cut into one contiguous chunk per worker, of sizes
// differing by at most one, and body(begin, end) runs once per chunk. Suits work of even
// cost per item (rows of an image).
void forChunks(int64_t count, int maxThreads, int64_t minItemsPerWorker,
               const std::function<void(int64_t begin, int64_t end)>& body);

// Shared atomic index: every worker takes the next index from one counter until all are
// taken, and body(index) runs once per index. Suits work of uneven cost (tiles).
void forEachIndex(int64_t count, int maxThreads, int64_t minItemsPerWorker,
                  const std::function<void(int64_t index)>& body);

// True while the calling thread runs the body of a parallel loop with more than one
// worker (nested loops run inline).
bool insideParallelWorker();

} // namespace vesk::parallel
