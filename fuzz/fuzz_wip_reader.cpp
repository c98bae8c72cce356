// libFuzzer target for the native document reader: any bytes must give a document or nothing,
// never a crash, a hang or an unbounded allocation.
//
// Nothing is skipped, however large a canvas the header names. A file within the format's
// limits may still describe more than a machine holds (a 65536 x 65536 canvas whose tile
// records each stand for a whole tile), and the reader must then fail cleanly rather than
// take the program down. So every run gets a fixed memory budget: past it operator new throws
// std::bad_alloc, as it does on a machine that is out of memory, and the reader has to turn
// that into an empty result with everything released.
#include "document/document.h"
#include "io/document_io.h"

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// Live bytes from operator new (the reader's tiles, selections and buffers all come from it);
// kept well under libFuzzer's RSS limit, the sanitizers' red zones and quarantine counted.
constexpr size_t kBudget = size_t(768) << 20;
std::atomic<size_t> liveBytes{0};

} // namespace

// Every plain form is replaced, so that no block is taken by one allocator and given back to
// another; the aligned forms stay the sanitizer's own, in pairs.
namespace {

void* allocate(size_t n) noexcept {
    if (liveBytes.load(std::memory_order_relaxed) + n > kBudget)
        return nullptr;
    void* p = std::malloc(n ? n : 1);
    if (p)
        liveBytes.fetch_add(malloc_usable_size(p), std::memory_order_relaxed);
    return p;
}

void release(void* p) noexcept {
    if (!p)
        return;
    liveBytes.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}

void* allocateOrThrow(size_t n) {
    if (void* p = allocate(n))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(size_t n) {
    return allocateOrThrow(n);
}
void* operator new[](size_t n) {
    return allocateOrThrow(n);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    return allocate(n);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    return allocate(n);
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, size_t) noexcept {
    release(p);
}
void operator delete[](void* p, size_t) noexcept {
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vesk::WipReadResult r = vesk::DocumentIO::readWipBytes(data, size, "fuzz.wip");
    if (r.document)
        (void)r.document->layers->count();
    return 0;
}
