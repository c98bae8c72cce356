#pragma once

#include <cstddef>
#include <cstdint>

// The PackBits row coder of the PSD writer, driven by a bit mask of the positions whose byte
// equals the next one. The mask is made sixteen bytes at a time; the coder then jumps from
// one run or literal boundary to the next with bit scans instead of testing every byte, and
// the same mask gives a cheap lower bound on the coded size, so that a plane bound to be
// stored raw is never coded at all.
namespace vesk::psdpack {

// 64-bit words of the mask of a row of n bytes.
inline size_t maskWords(int64_t n) {
    return n <= 0 ? 0 : size_t((n + 63) / 64);
}

// Bit j (word j / 64, bit j % 64) is set when j + 1 < n and row[j] == row[j + 1]. Fills
// maskWords(n) words.
void equalNextMask(const uint8_t* row, int64_t n, uint64_t* mask);

// The bytes the PackBits coding of the row (runs of 2 to 128 equal bytes, literals of up to
// 128 otherwise, each literal ending before a pair of equal bytes) occupies, never more than
// the coded row. Exact unless a literal passes 128 bytes or a run 128.
uint64_t codedSizeLowerBound(const uint64_t* mask, int64_t n);

// Codes the row into out, which holds at least PsdWriter::packBitsBound(n) bytes; the bytes
// written. mask is equalNextMask of the row.
size_t codeRow(const uint8_t* row, int64_t n, const uint64_t* mask, uint8_t* out);
// As codeRow, with literals copied sixteen bytes at a time: row must be readable, and out
// writable, kCodePadding bytes past where codeRow would stop.
constexpr size_t kCodePadding = 16;
size_t codeRowPadded(const uint8_t* row, int64_t n, const uint64_t* mask, uint8_t* out);

} // namespace vesk::psdpack
