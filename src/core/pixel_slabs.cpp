#include "core/pixel_slabs.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vesk::pixelslabs {

namespace {

constexpr size_t kSlabBytes = size_t(2) << 20;
constexpr size_t kLeastBlock = size_t(128) << 10;
constexpr int kClasses = 4; // 128 KiB, 256 KiB, 512 KiB, 1 MiB

int classOf(size_t n) {
    for (int c = 0; c < kClasses; ++c)
        if (n == kLeastBlock << c)
            return c;
    return -1;
}

struct Slab {
    uintptr_t base = 0;
    int cls = 0;
    uint32_t used = 0;    // a bit per block handed out
    uint32_t touched = 0; // a bit per block ever handed out: no longer known to be zero
    int partialAt = -1;   // its place in its class's list of slabs with a free block
};

struct SizeClass {
    std::vector<Slab*> partial; // slabs with a block in use and a block free
    Slab* spare = nullptr;      // an empty slab kept mapped
};

struct State {
    std::mutex lock;
    std::unordered_map<uintptr_t, Slab*> byBase;
    SizeClass classes[kClasses];
    size_t mapped = 0;
};

// Never destroyed: buffers of static objects are released after the statics of this file.
State& state() {
    static State* const s = new State;
    return *s;
}

uint32_t fullMask(int cls) {
    const int blocks = int(kSlabBytes / (kLeastBlock << cls));
    return blocks >= 32 ? ~uint32_t(0) : (uint32_t(1) << blocks) - 1;
}

Slab* mapSlab(State& s, int cls) {
#if defined(__linux__)
    // Twice the size, then the ends outside one aligned slab given back.
    void* p = mmap(nullptr, 2 * kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(p);
    const uintptr_t base = (start + kSlabBytes - 1) & ~(kSlabBytes - 1);
    if (base > start)
        munmap(p, base - start);
    if (start + 2 * kSlabBytes > base + kSlabBytes)
        munmap(reinterpret_cast<void*>(base + kSlabBytes), start + 2 * kSlabBytes - (base + kSlabBytes));
#if defined(MADV_HUGEPAGE)
    madvise(reinterpret_cast<void*>(base), kSlabBytes, MADV_HUGEPAGE);
#endif
    auto* slab = new Slab;
    slab->base = base;
    slab->cls = cls;
    s.byBase.emplace(base, slab);
    s.mapped += kSlabBytes;
    return slab;
#else
    (void)s;
    (void)cls;
    return nullptr;
#endif
}

void addPartial(SizeClass& c, Slab* slab) {
    slab->partialAt = int(c.partial.size());
    c.partial.push_back(slab);
}

void removePartial(SizeClass& c, Slab* slab) {
    Slab* last = c.partial.back();
    c.partial[size_t(slab->partialAt)] = last;
    last->partialAt = slab->partialAt;
    c.partial.pop_back();
    slab->partialAt = -1;
}

} // namespace

bool covers(size_t n) {
    return classOf(n) >= 0;
}

void* allocate(size_t n, bool zeroed) {
    const int cls = classOf(n);
    if (cls < 0)
        return nullptr;
    State& s = state();
    void* block = nullptr;
    bool clear = false;
    {
        std::lock_guard guard(s.lock);
        SizeClass& c = s.classes[cls];
        // The most recently freed-into slab first: new tiles fill the holes of the slabs in
        // use before a fresh slab is mapped.
        Slab* slab = nullptr;
        if (!c.partial.empty()) {
            slab = c.partial.back();
        } else if (c.spare) {
            slab = std::exchange(c.spare, nullptr);
        } else {
            slab = mapSlab(s, cls);
            if (!slab)
                return nullptr;
        }
        const uint32_t full = fullMask(cls);
        const int index = __builtin_ctz(~slab->used & full);
        const uint32_t bit = uint32_t(1) << index;
        const bool wasEmpty = slab->used == 0;
        slab->used |= bit;
        clear = zeroed && (slab->touched & bit) != 0;
        slab->touched |= bit;
        if (slab->used == full) {
            if (slab->partialAt >= 0)
                removePartial(c, slab);
        } else if (wasEmpty) {
            addPartial(c, slab);
        }
        block = reinterpret_cast<void*>(slab->base + size_t(index) * n);
    }
    // Untouched blocks are fresh pages, zero already.
    if (clear)
        std::memset(block, 0, n);
    return block;
}

bool release(void* p, size_t n) {
    const int cls = classOf(n);
    if (cls < 0 || !p)
        return false;
    const auto address = reinterpret_cast<uintptr_t>(p);
    const uintptr_t base = address & ~(kSlabBytes - 1);
    State& s = state();
    Slab* gone = nullptr;
    {
        std::lock_guard guard(s.lock);
        auto it = s.byBase.find(base);
        if (it == s.byBase.end())
            return false;
        Slab* slab = it->second;
        const uint32_t bit = uint32_t(1) << ((address - base) / (kLeastBlock << slab->cls));
        SizeClass& c = s.classes[slab->cls];
        const bool wasFull = slab->used == fullMask(slab->cls);
        slab->used &= ~bit;
        if (slab->used == 0) {
            if (slab->partialAt >= 0)
                removePartial(c, slab);
            if (!c.spare)
                c.spare = slab;
            else
                gone = slab;
        } else if (wasFull) {
            addPartial(c, slab);
        }
        if (gone) {
            s.byBase.erase(gone->base);
            s.mapped -= kSlabBytes;
        }
    }
    // Unmapped outside the lock: other threads' buffers need not wait for it.
    if (gone) {
#if defined(__linux__)
        munmap(reinterpret_cast<void*>(gone->base), kSlabBytes);
#endif
        delete gone;
    }
    return true;
}

size_t mappedBytes() {
    State& s = state();
    std::lock_guard guard(s.lock);
    return s.mapped;
}

} // namespace vesk::pixelslabs
