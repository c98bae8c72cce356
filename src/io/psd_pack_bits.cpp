#include "io/psd_pack_bits.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vesk::psdpack {

void equalNextMask(const uint8_t* row, int64_t n, uint64_t* mask) {
    int64_t j = 0;
#if defined(__SSE2__)
    // Each block compares row[j .. j + 63] with row[j + 1 .. j + 64], so it needs j + 64 < n.
    for (; j + 64 < n; j += 64) {
        uint64_t m = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j + 16 * k));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j + 16 * k + 1));
            m |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)))) << (16 * k);
        }
        mask[j >> 6] = m;
    }
#endif
    for (; j < n; j += 64) {
        uint64_t m = 0;
        const int64_t end = std::min<int64_t>(n - 1, j + 64);
        for (int64_t k = j; k < end; ++k)
            m |= uint64_t(row[k] == row[k + 1]) << (k - j);
        mask[j >> 6] = m;
    }
}

uint64_t codedSizeLowerBound(const uint64_t* mask, int64_t n) {
    if (n <= 0)
        return 0;
    // Bytes fall into groups of equal neighbours. A group of two or more costs at least one
    // run (2 bytes); the single bytes between groups form literal stretches, each costing its
    // bytes and at least one header. With p the set bits, g the groups (rising edges of the
    // mask) and s the stretches (rising edges of the single-byte mask), the cost is at least
    // 2g + (n - p - g) + s.
    const size_t words = maskWords(n);
    uint64_t set = 0, groups = 0, stretches = 0;
    uint64_t prevTop = 0, prevSingleTop = 0;
    for (size_t w = 0; w < words; ++w) {
        const uint64_t e = mask[w];
        const uint64_t before = (e << 1) | prevTop; // bit j: the mask at j - 1
        uint64_t single = ~e & ~before;
        const int64_t valid = n - int64_t(w) * 64;
        if (valid < 64)
            single &= (uint64_t(1) << valid) - 1;
        const uint64_t singleBefore = (single << 1) | prevSingleTop;
        set += uint64_t(std::popcount(e));
        groups += uint64_t(std::popcount(e & ~before));
        stretches += uint64_t(std::popcount(single & ~singleBefore));
        prevTop = e >> 63;
        prevSingleTop = single >> 63;
    }
    return uint64_t(n) - set + groups + stretches;
}

namespace {

inline bool bitAt(const uint64_t* mask, int64_t j) {
    return (mask[j >> 6] >> (j & 63)) & 1;
}

// Set bits from j on, stopping at the first clear one or at limit.
inline int64_t onesFrom(const uint64_t* mask, int64_t j, int64_t limit) {
    int64_t count = 0;
    while (count < limit) {
        const int64_t p = j + count;
        const int shift = int(p & 63);
        const uint64_t clear = ~(mask[p >> 6] >> shift);
        const int64_t avail = 64 - shift;
        const int64_t z = clear == 0 ? 64 : std::countr_zero(clear);
        if (z < avail)
            return std::min(limit, count + z);
        count += avail;
    }
    return limit;
}

// The first set bit in [from, end), or end.
inline int64_t nextSet(const uint64_t* mask, int64_t from, int64_t end) {
    int64_t p = from;
    while (p < end) {
        const uint64_t w = mask[p >> 6] >> (p & 63);
        if (w != 0)
            return std::min(end, p + std::countr_zero(w));
        p = (p | 63) + 1;
    }
    return end;
}

} // namespace

namespace {

template <bool Padded> size_t codeRowImpl(const uint8_t* row, int64_t n, const uint64_t* mask, uint8_t* out) {
    uint8_t* o = out;
    int64_t i = 0;
    while (i < n) {
        if (bitAt(mask, i)) {
            // The last byte of a row never has its bit set, so the count stays inside the row.
            const int64_t run = 1 + onesFrom(mask, i, 127);
            *o++ = uint8_t(int8_t(1 - run));
            *o++ = row[i];
            i += run;
            continue;
        }
        const int64_t end = nextSet(mask, i + 1, std::min<int64_t>(n, i + 128));
        const size_t length = size_t(end - i);
        *o++ = uint8_t(length - 1);
#if defined(__SSE2__)
        if constexpr (Padded) {
            for (size_t k = 0; k < length; k += 16)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + k),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i + k)));
        } else {
            std::memcpy(o, row + i, length);
        }
#else
        std::memcpy(o, row + i, length);
#endif
        o += length;
        i = end;
    }
    return size_t(o - out);
}

} // namespace

size_t codeRow(const uint8_t* row, int64_t n, const uint64_t* mask, uint8_t* out) {
    return codeRowImpl<false>(row, n, mask, out);
}

size_t codeRowPadded(const uint8_t* row, int64_t n, const uint64_t* mask, uint8_t* out) {
    return codeRowImpl<true>(row, n, mask, out);
}

} // namespace vesk::psdpack
