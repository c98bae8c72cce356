#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vesk {

// Floor division of a pixel coordinate by the tile size, without floating point:
// -1 lies in tile -1 and -size in tile -1, -size - 1 in tile -2. size must be positive.
constexpr int32_t tileIndexOf(int32_t p, int32_t size) {
    return (p < 0 ? p - size + 1 : p) / size;
}

// A tile's column and row in its canvas.
struct TileKey {
    int32_t tx = 0;
    int32_t ty = 0;

    bool operator==(const TileKey&) const = default;
};

// tx in the upper 32 bits, ty (as unsigned) in the lower, through the splitmix64 finaliser.
constexpr uint64_t hashTileKey(TileKey key) {
    uint64_t x = (static_cast<uint64_t>(static_cast<uint32_t>(key.tx)) << 32) | static_cast<uint32_t>(key.ty);
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

struct TileKeyHash {
    size_t operator()(TileKey key) const { return static_cast<size_t>(hashTileKey(key)); }
};

} // namespace vesk
