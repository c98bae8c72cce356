#pragma once

// One-core rows beside all-thread ones: the work runs on the calling thread alone, pinned to
// one core of those the process may use, so that a peer library working on one thread meets
// ours on equal terms in the same run.
#include "core/parallel_for.h"

#include <pthread.h>
#include <sched.h>

namespace vesk::bench {

// Runs fn with every parallel loop inside it inline (a loop started from a worker runs on that
// worker), on one core. The pin is undone afterwards.
template <typename Fn> void onOneCore(Fn&& fn) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const bool pinned = pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed) == 0;
    if (pinned) {
        // The core this thread runs on now, which the scheduler picked among the allowed ones:
        // a fixed pick (the first allowed core) puts every one-core run of a shared machine on
        // the same core, where the waits for it count as our time.
        int core = sched_getcpu();
        if (core < 0 || core >= CPU_SETSIZE || !CPU_ISSET(core, &allowed)) {
            core = -1;
            for (int c = 0; c < CPU_SETSIZE && core < 0; ++c)
                if (CPU_ISSET(c, &allowed))
                    core = c;
        }
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(core, &one);
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
    }
    // Two chunks on two workers: the first, on this thread, does the work inside a worker's
    // scope; the second is empty.
    parallel::forChunks(2, 2, 1, [&](int64_t begin, int64_t) {
        if (begin == 0)
            fn();
    });
    if (pinned)
        pthread_setaffinity_np(pthread_self(), sizeof allowed, &allowed);
}

} // namespace vesk::bench
