#pragma once

// For tests that show a reader asks only for what its input pays for: malloc and realloc of the
// whole test program, Qt's own included, pass through here and the largest single request since
// the last reset is kept. Include it in exactly one source file of a test program (it defines
// malloc and realloc). Under a sanitizer, which owns the allocator, the sanitizer's allocation
// hook counts instead, and sees calloc as well.

#include <atomic>
#include <cstddef>

#include "sanitizer_allocator_hooks.h"

namespace vesk::test {

inline std::atomic<size_t> largestAllocationSeen{0};

inline void resetLargestAllocation() {
    largestAllocationSeen.store(0, std::memory_order_relaxed);
}

inline size_t largestAllocation() {
    return largestAllocationSeen.load(std::memory_order_relaxed);
}

inline void noteAllocation(size_t n) {
    size_t seen = largestAllocationSeen.load(std::memory_order_relaxed);
    while (n > seen && !largestAllocationSeen.compare_exchange_weak(seen, n, std::memory_order_relaxed)) {
    }
}

#if defined(VESK_SANITIZER_ALLOCATOR)
inline void noteSanitizerAllocation(const volatile void*, size_t n) {
    noteAllocation(n);
}

inline void ignoreSanitizerFree(const volatile void*) {}

// Installed before main, with the program's first static objects.
inline const bool sanitizerAllocationHookInstalled =
    __sanitizer_install_malloc_and_free_hooks(noteSanitizerAllocation, ignoreSanitizerFree) != 0;

// False only where the sanitizer had no room left for the hook: nothing is counted then.
inline bool largestAllocationCounted() {
    return sanitizerAllocationHookInstalled;
}
#else
inline bool largestAllocationCounted() {
    return true;
}
#endif

} // namespace vesk::test

#if !defined(VESK_SANITIZER_ALLOCATOR)
extern "C" {
void* __libc_malloc(size_t n) noexcept;
void* __libc_realloc(void* p, size_t n) noexcept;

void* malloc(size_t n) noexcept {
    vesk::test::noteAllocation(n);
    return __libc_malloc(n);
}

void* realloc(void* p, size_t n) noexcept {
    vesk::test::noteAllocation(n);
    return __libc_realloc(p, n);
}
}
#endif
