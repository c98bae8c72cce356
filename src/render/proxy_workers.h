#pragma once

#include <functional>

// Worker threads kept for the proxy downsample between its calls. Each call used to start
// its threads and join them at the end: on a loaded machine the last of thirteen started a
// millisecond or more after the first, on calls of 5 to 10 ms. The threads here wait for the
// next call instead, looking for it for a short while and then asleep on a futex, so they
// cost nothing while no proxies are built. On 2, 8 and 13 threads they measured 2 to 7 %
// faster than threads started for the call (load 7 to 8; on 4 threads level). Only the
// downsample uses them: the program's other parallel loops keep their own threads
// (core/parallel_for.h).
namespace vesk::proxy_workers {

// Runs body(w) once for each w in [0, workers): w = 0 on the calling thread, the others on
// kept threads, and returns when every one has returned. The body may use anything the
// caller owns. A call made while another thread's call runs, or one whose threads cannot
// all be had, starts threads of its own through core/parallel_for.h as before; one made
// from inside a body runs its workers one after another on the calling thread. The first
// exception a body throws is rethrown on the caller once all have returned.
void run(int workers, const std::function<void(int worker)>& body);

} // namespace vesk::proxy_workers
