#pragma once

#include <cstddef>

// Buffers of the sizes tiles come in (128 KiB to 1 MiB: 128 or 256 px a side, 8-bit or half
// floats, and 512 px in 8 bits), carved from 2 MiB-aligned slabs advised as huge pages. A
// layer is a few hundred such buffers; in pages of 4 KiB every pass over it (a merge, a
// flatten, a save) walks the page tables once per 4 KiB of each image it reads or writes,
// in 2 MiB pages once per eight tiles, and the first touch of a slab is one fault, not 512.
// Where the system offers no huge pages the slabs are ordinary memory. Any thread.
namespace vesk::pixelslabs {

// True when n bytes is a slab size.
bool covers(size_t n);

// A buffer of n bytes, zero throughout when zeroed; null where n is not a slab size or no slab
// could be mapped, and the caller allocates it another way.
void* allocate(size_t n, bool zeroed);

// Gives back a buffer of n bytes; false when p is not a slab buffer (the caller frees it the
// way it was made). A slab with no buffer left in use is unmapped, but for one of each size
// kept for the next buffer.
bool release(void* p, size_t n);

// Bytes of slabs mapped now, in use or kept (for tests and diagnostics).
size_t mappedBytes();

} // namespace vesk::pixelslabs
