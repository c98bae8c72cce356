#pragma once

#include "core/pixel_bytes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Tile bytes as documents store them: byte-delta coded, then a zlib stream in qCompress's
// layout (a 4-byte big-endian length of the plain bytes, then the stream), or raw, or empty.
// Every function is safe on any thread; each thread keeps its own compressor.
namespace vesk::DocumentIO {

struct EncodedTile {
    int32_t kind = 0; // wip::TileKind
    std::vector<uint8_t> payload;
};

// Delta with `stride`, compressed (libdeflate level 1 when the build has it, else qCompress); Compressed when
// that plus 8 is smaller than n, else Raw with a copy of the plain bytes.
EncodedTile compressTileBytes(const uint8_t* bytes, size_t n, int stride);
// Empty when every byte is zero; else compressTileBytes with the pixel size as stride.
EncodedTile encodePixelTile(const uint8_t* bytes, size_t n, uint8_t tileFormat);
// One luma byte per 8-bit RGBA pixel: 0.299 R + 0.587 G + 0.114 B, rounded.
void maskTileToLuma(const uint8_t* rgba, size_t pixels, uint8_t* luma);
// A mask tile: luma, then compressTileBytes with stride 1 (never Empty).
EncodedTile encodeMaskTile(const uint8_t* rgba, size_t n);

// Inflates a payload in qCompress's layout into exactly `expected` bytes. The length prefix
// is checked against `expected` before anything is allocated; false for any other length, a
// damaged stream or a stream of another length.
bool inflateTilePayload(const uint8_t* payload, size_t length, size_t expected, std::vector<uint8_t>& out);
// The PixelBytes form sizes out as sizeForFreshWrite does, with prefault.
bool inflateTilePayload(const uint8_t* payload, size_t length, size_t expected, PixelBytes& out,
                        bool prefault = false);
// out sized to n bytes of unspecified value, about to be written whole. With prefault, a new
// buffer's pages are faulted in by one call rather than one fault a page as the writes reach
// them: opening a painting fills hundreds of megabytes of new memory, and on one thread the
// faults alone were a third of the open. Only for a caller that is the one thread filling
// buffers: the call holds the address space's lock, which every other thread's allocation
// then waits for (on thirteen threads the open took twice as long with it).
void sizeForFreshWrite(PixelBytes& out, size_t n, bool prefault);
// Undoes the byte delta in place.
void undoByteDelta(uint8_t* bytes, size_t n, int stride);

} // namespace vesk::DocumentIO
