#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <vector>

#include "core/pixel_slabs.h"

namespace vesk {

// The allocator of pixel buffers that are written whole right after they are made: growing
// the vector leaves the new bytes as they come from the allocator instead of zeroing them, so
// a tile decoded, copied or rendered into is written once, not twice. A buffer that must start
// out zero asks for it (zeroedPixelBytes): calloc or a slab hands fresh pages over untouched,
// and they fault in on the first write of whoever fills them rather than in a memset here.
template <typename T> struct PixelAllocator {
    using value_type = T;
    using is_always_equal = std::true_type; // both ways of allocating free alike
    using propagate_on_container_move_assignment = std::true_type;

    bool zeroed = false;

    PixelAllocator() noexcept = default;
    explicit PixelAllocator(bool zero) noexcept : zeroed(zero) {}
    template <typename U> PixelAllocator(const PixelAllocator<U>& other) noexcept : zeroed(other.zeroed) {}

    T* allocate(size_t n) {
        // Tile-sized buffers from the huge-page slabs, the rest from the heap.
        if (void* p = pixelslabs::allocate(n * sizeof(T), zeroed))
            return static_cast<T*>(p);
        void* p = zeroed ? std::calloc(n, sizeof(T)) : std::malloc(n * sizeof(T));
        if (!p && n != 0)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) noexcept {
        if (pixelslabs::release(p, n * sizeof(T)))
            return;
        std::free(p);
    }

    // Default-initialised (for bytes: left as they are); anything with a value is constructed.
    template <typename U> void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    // Copies of a container start in the plain mode: only a fresh zeroed buffer asks for calloc.
    PixelAllocator select_on_container_copy_construction() const { return PixelAllocator(); }

    template <typename U> bool operator==(const PixelAllocator<U>&) const noexcept { return true; }
};

// Tile pixels and the buffers that become them. `resize` and the size constructor leave new
// bytes unspecified; `assign(n, 0)`, `resize(n, 0)` and zeroedPixelBytes give zeros.
using PixelBytes = std::vector<uint8_t, PixelAllocator<uint8_t>>;

// n zero bytes without a pass over them: the allocator's zeroed pages stand for the fill.
inline PixelBytes zeroedPixelBytes(size_t n) {
    return PixelBytes(n, PixelAllocator<uint8_t>(true));
}

} // namespace vesk
