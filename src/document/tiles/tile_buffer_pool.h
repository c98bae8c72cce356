#pragma once

#include "core/pixel_bytes.h"

#include <cstddef>

// Tile-sized pixel buffers kept after their tile went, for the next tile to take: their pages
// are already faulted in, so a stroke that reaches new tiles, the before-image of a tile and a
// paged-in tile cost a copy or a fill of warm memory, not a page fault per 4 KiB. The pool
// holds a few tens of MiB at most; beyond that buffers are freed as before. Any thread.
namespace vesk::tilebuffers {

// A buffer of exactly n bytes whose contents are unspecified: the caller writes every byte.
PixelBytes take(size_t n);
// A buffer of exactly n zero bytes.
PixelBytes takeZeroed(size_t n);
// Keeps the buffer for a later take when the pool has room; frees it otherwise.
void give(PixelBytes&& buffer);
// Frees every kept buffer (the program going idle with memory to give back, and tests).
void clear();
// Bytes held now.
size_t heldBytes();

} // namespace vesk::tilebuffers

namespace vesk {

inline PixelBytes takeZeroedTileBuffer(size_t n) {
    return tilebuffers::takeZeroed(n);
}
inline void returnTileBuffer(PixelBytes&& buffer) {
    tilebuffers::give(std::move(buffer));
}

} // namespace vesk
