#pragma once

// For tests that show a reader asks only for what its input pays for: malloc and realloc of the
// whole test program, Qt's own included, pass through here and the largest single request since
// the last reset is kept. Include it in exactly one source file of a test program (it defines
// malloc and realloc). Under a sanitizer, which owns the allocator, nothing is counted and
// largestAllocationCounted() is false: a test skips there.

#include <atomic>
#include <cstddef>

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

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool largestAllocationCounted() {
    return false;
}
#else
constexpr bool largestAllocationCounted() {
    return true;
}
#endif

} // namespace vesk::test

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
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
