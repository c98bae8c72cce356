// The whole-tile premultiplied block rule on SSE2 (every x86-64 has it). The sums are the
// general loop's, exact in integers; only the order of the additions differs.
//
// Pixel pairs: four pixels P0..P3 are regrouped so that one pmaddwd gives, per pair,
// (R0 A0 + R1 A1, G0 A0 + G1 A1, B0 A0 + B1 A1, 255 (A0 + A1)). With alpha weighted by 255,
// colour and alpha share one rounding: round(num / (255 f^2)) = floor((num + 255 f^2 / 2) /
// (255 f^2)), taken as a shift by log2(f^2) and then a division by 255, which
// (y + 1 + (y >> 8)) >> 8 does exactly for y < 65535 (y here is at most 65152).
#include "render/proxy_block_rule.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VESK_PROXY_AVX2 1
#endif

namespace vesk::proxy_block_rule {

#if defined(__SSE2__)

namespace {

// How far ahead of its use, in row pairs, the AVX2 halving fetches a tile's bytes: a line of
// each row a step into L2 (12 KiB ahead at a 256-pixel tile), and a whole row pair at once
// into L1 at the start of each pair. The L1 bursts alone (the earlier form) measured about a
// fifth slower on one thread and on all; the L2 stream alone a little slower on one thread.
constexpr int kPairsAheadToL2 = 6;
constexpr int kPairsAheadToL1 = 4;

int log2Of(int v) {
    int k = 0;
    while ((1 << k) < v)
        ++k;
    return k;
}

struct Kernel {
    __m128i zero = _mm_setzero_si128();
    __m128i rgbLanes = _mm_set_epi32(0, -1, -1, -1);
    __m128i alphaWeight = _mm_set_epi32(0x00FF00FF, 0, 0, 0);
    __m128i one = _mm_set1_epi32(1);
    __m128i bias;
    __m128i shift;

    explicit Kernel(int factor)
        : bias(_mm_set1_epi32(int(255u * unsigned(factor) * unsigned(factor) / 2u))),
          shift(_mm_cvtsi32_si128(2 * log2Of(factor))) {}

    // Sums of the pixel pairs (P0, P1) and (P2, P3) of the four pixels at p.
    void pairSums(const uint8_t* p, __m128i& s01, __m128i& s23) const {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i x2 = _mm_shuffle_epi32(x, _MM_SHUFFLE(3, 1, 2, 0));    // P0 P2 P1 P3
        const __m128i paired = _mm_unpacklo_epi8(x2, _mm_srli_si128(x2, 8)); // R0 R1 G0 G1 ..., then P2/P3
        const __m128i v01 = _mm_unpacklo_epi8(paired, zero);
        const __m128i v23 = _mm_unpackhi_epi8(paired, zero);
        const __m128i w01 = _mm_or_si128(_mm_and_si128(_mm_shuffle_epi32(v01, 0xFF), rgbLanes), alphaWeight);
        const __m128i w23 = _mm_or_si128(_mm_and_si128(_mm_shuffle_epi32(v23, 0xFF), rgbLanes), alphaWeight);
        s01 = _mm_madd_epi16(v01, w01);
        s23 = _mm_madd_epi16(v23, w23);
    }

    // One texel's four sums to its bytes (each at most 255), in 32-bit lanes. The sums may
    // pass 2^31 at factor 256; the add and the logical shift treat them as unsigned.
    __m128i finish(__m128i sums) const {
        const __m128i y = _mm_srl_epi32(_mm_add_epi32(sums, bias), shift);
        return _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(y, one), _mm_srli_epi32(y, 8)), 8);
    }
};

void halve(const Kernel& k, const uint8_t* pixels, int n, uint8_t* out, size_t outStride) {
    const int s = n / 2;
    const size_t row = size_t(n) * 4;
    for (int oy = 0; oy < s; ++oy) {
        const uint8_t* r0 = pixels + size_t(2 * oy) * row;
        const uint8_t* r1 = r0 + row;
        uint8_t* o = out + size_t(oy) * outStride;
        int ox = 0;
        for (; ox + 4 <= s; ox += 4) {
            __m128i a01, a23, a45, a67, b01, b23, b45, b67;
            k.pairSums(r0 + size_t(ox) * 8, a01, a23);
            k.pairSums(r0 + size_t(ox) * 8 + 16, a45, a67);
            k.pairSums(r1 + size_t(ox) * 8, b01, b23);
            k.pairSums(r1 + size_t(ox) * 8 + 16, b45, b67);
            const __m128i t0 = k.finish(_mm_add_epi32(a01, b01));
            const __m128i t1 = k.finish(_mm_add_epi32(a23, b23));
            const __m128i t2 = k.finish(_mm_add_epi32(a45, b45));
            const __m128i t3 = k.finish(_mm_add_epi32(a67, b67));
            const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(t0, t1), _mm_packs_epi32(t2, t3));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + size_t(ox) * 4), bytes);
        }
        for (; ox < s; ox += 2) {
            __m128i a01, a23, b01, b23;
            k.pairSums(r0 + size_t(ox) * 8, a01, a23);
            k.pairSums(r1 + size_t(ox) * 8, b01, b23);
            const __m128i t0 = k.finish(_mm_add_epi32(a01, b01));
            const __m128i t1 = k.finish(_mm_add_epi32(a23, b23));
            const __m128i words = _mm_packs_epi32(t0, t1);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o + size_t(ox) * 4), _mm_packus_epi16(words, words));
        }
    }
}

// Factors of 4 and more: every block row is a whole number of four-pixel loads.
void reduce(const Kernel& k, const uint8_t* pixels, int n, int f, uint8_t* out, size_t outStride) {
    const int s = n / f;
    const size_t row = size_t(n) * 4;
    for (int oy = 0; oy < s; ++oy) {
        uint8_t* o = out + size_t(oy) * outStride;
        for (int ox = 0; ox < s; ++ox) {
            __m128i acc = _mm_setzero_si128();
            const uint8_t* block = pixels + size_t(oy) * size_t(f) * row + size_t(ox) * size_t(f) * 4;
            for (int y = 0; y < f; ++y) {
                const uint8_t* p = block + size_t(y) * row;
                for (int x = 0; x < f; x += 4, p += 16) {
                    __m128i s01, s23;
                    k.pairSums(p, s01, s23);
                    acc = _mm_add_epi32(acc, _mm_add_epi32(s01, s23));
                }
            }
            const __m128i t = k.finish(acc);
            const __m128i words = _mm_packs_epi32(t, t);
            const int texel = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
            __builtin_memcpy(o + size_t(ox) * 4, &texel, 4);
        }
    }
}

#if defined(VESK_PROXY_AVX2)

// Per lane of eight pixels (two rows of four): the sums of the texels of pixels 0-1 and 2-3,
// already shifted by log2(4) with the rounding bias added.
__attribute__((target("avx2"), always_inline)) inline void pairSumsAvx2(const uint8_t* p0, const uint8_t* p1,
                                                                        __m256i& low, __m256i& high) {
    constexpr char z = char(0x80);
    const __m256i pairsLow = _mm256_setr_epi8(0, z, 4, z, 1, z, 5, z, 2, z, 6, z, 3, z, 7, z, //
                                              0, z, 4, z, 1, z, 5, z, 2, z, 6, z, 3, z, 7, z);
    const __m256i pairsHigh = _mm256_setr_epi8(8, z, 12, z, 9, z, 13, z, 10, z, 14, z, 11, z, 15, z, //
                                               8, z, 12, z, 9, z, 13, z, 10, z, 14, z, 11, z, 15, z);
    const __m256i alphasLow = _mm256_setr_epi8(3, z, 7, z, 3, z, 7, z, 3, z, 7, z, z, z, z, z, //
                                               3, z, 7, z, 3, z, 7, z, 3, z, 7, z, z, z, z, z);
    const __m256i alphasHigh = _mm256_setr_epi8(11, z, 15, z, 11, z, 15, z, 11, z, 15, z, z, z, z, z, //
                                                11, z, 15, z, 11, z, 15, z, 11, z, 15, z, z, z, z, z);
    const __m256i alphaWeight = _mm256_setr_epi32(0, 0, 0, 0x00FF00FF, 0, 0, 0, 0x00FF00FF);
    const __m256i bias = _mm256_set1_epi32(510);
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p0));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p1));
    // The sixteen alphas tested once. All clear: every sum is 0, and so is every texel. All
    // opaque: every weight is 255, so the two rows are added before the one weighting.
    const __m256i alphaBits = _mm256_set1_epi32(int(0xFF000000u));
    if (_mm256_testz_si256(_mm256_or_si256(a, b), alphaBits)) {
        low = high = _mm256_setzero_si256();
        return;
    }
    if (_mm256_testc_si256(_mm256_and_si256(a, b), alphaBits)) {
        const __m256i opaqueWeight = _mm256_set1_epi16(255);
        low = _mm256_madd_epi16(
            _mm256_add_epi16(_mm256_shuffle_epi8(a, pairsLow), _mm256_shuffle_epi8(b, pairsLow)),
            opaqueWeight);
        high = _mm256_madd_epi16(
            _mm256_add_epi16(_mm256_shuffle_epi8(a, pairsHigh), _mm256_shuffle_epi8(b, pairsHigh)),
            opaqueWeight);
        low = _mm256_srli_epi32(_mm256_add_epi32(low, bias), 2);
        high = _mm256_srli_epi32(_mm256_add_epi32(high, bias), 2);
        return;
    }
    const __m256i aw0 = _mm256_or_si256(_mm256_shuffle_epi8(a, alphasLow), alphaWeight);
    const __m256i aw1 = _mm256_or_si256(_mm256_shuffle_epi8(a, alphasHigh), alphaWeight);
    const __m256i bw0 = _mm256_or_si256(_mm256_shuffle_epi8(b, alphasLow), alphaWeight);
    const __m256i bw1 = _mm256_or_si256(_mm256_shuffle_epi8(b, alphasHigh), alphaWeight);
    low = _mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(a, pairsLow), aw0),
                           _mm256_madd_epi16(_mm256_shuffle_epi8(b, pairsLow), bw0));
    high = _mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(a, pairsHigh), aw1),
                            _mm256_madd_epi16(_mm256_shuffle_epi8(b, pairsHigh), bw1));
    low = _mm256_srli_epi32(_mm256_add_epi32(low, bias), 2);
    high = _mm256_srli_epi32(_mm256_add_epi32(high, bias), 2);
}

// The row pair `ahead` pairs after pair oy of a tile of side n, running on into the following
// tile (null when there is none, or when the tile is too short for the distance).
inline const uint8_t* rowPairAhead(const uint8_t* pixels, const uint8_t* following, int n, int oy,
                                   int ahead) {
    const int pairs = n / 2;
    const size_t pairBytes = size_t(n) * 8;
    const int at = oy + ahead;
    if (at < pairs)
        return pixels + size_t(at) * pairBytes;
    if (following && at - pairs < pairs)
        return following + size_t(at - pairs) * pairBytes;
    return nullptr;
}

// Factor 2 on AVX2, chosen at run time: the pairs are gathered with one byte shuffle each
// (each 128-bit lane holds four pixels, as in the SSE2 kernel), and the division by 255 runs
// on 16-bit lanes as a multiply-high, exact for y < 66299: floor(y * 32897 / 2^23).
__attribute__((target("avx2"))) void halveAvx2(const uint8_t* pixels, int n, uint8_t* out, size_t outStride,
                                               const uint8_t* following) {
    const int s = n / 2;
    const size_t row = size_t(n) * 4;
    const __m256i by255 = _mm256_set1_epi16(short(32897));
    // The proxy buffer is written once and read back only by the upload: stores that bypass
    // the cache spare reading its lines in first. Only where every row start is aligned.
    const bool stream = (reinterpret_cast<uintptr_t>(out) % 32) == 0 && outStride % 32 == 0;
    for (int oy = 0; oy < s; ++oy) {
        const uint8_t* r0 = pixels + size_t(2 * oy) * row;
        const uint8_t* r1 = r0 + row;
        uint8_t* o = out + size_t(oy) * outStride;
        // Left to itself the core keeps too few lines in flight to feed this loop (it stalled
        // at half the read bandwidth), so the rows ahead are fetched by hand; near the end of
        // the tile, the first rows of the following one.
        const uint8_t* toL2 = rowPairAhead(pixels, following, n, oy, kPairsAheadToL2);
        if (const uint8_t* toL1 = rowPairAhead(pixels, following, n, oy, kPairsAheadToL1)) {
            for (size_t b = 0; b < 2 * row; b += 64)
                _mm_prefetch(reinterpret_cast<const char*>(toL1 + b), _MM_HINT_T0);
        }
        int ox = 0;
        for (; ox + 8 <= s; ox += 8) {
            if (toL2) {
                _mm_prefetch(reinterpret_cast<const char*>(toL2 + size_t(ox) * 8), _MM_HINT_T2);
                _mm_prefetch(reinterpret_cast<const char*>(toL2 + row + size_t(ox) * 8), _MM_HINT_T2);
            }
            __m256i t02, t13, t46, t57; // texels 0 and 2 (one a lane), 1 and 3, ...
            pairSumsAvx2(r0 + size_t(ox) * 8, r1 + size_t(ox) * 8, t02, t13);
            pairSumsAvx2(r0 + size_t(ox) * 8 + 32, r1 + size_t(ox) * 8 + 32, t46, t57);
            const __m256i y0 = _mm256_packus_epi32(t02, t13); // lanes: t0 t1 | t2 t3
            const __m256i y1 = _mm256_packus_epi32(t46, t57); // lanes: t4 t5 | t6 t7
            const __m256i q0 = _mm256_srli_epi16(_mm256_mulhi_epu16(y0, by255), 7);
            const __m256i q1 = _mm256_srli_epi16(_mm256_mulhi_epu16(y1, by255), 7);
            const __m256i bytes = _mm256_packus_epi16(q0, q1); // t0 t1 t4 t5 | t2 t3 t6 t7
            const __m256i ordered = _mm256_permute4x64_epi64(bytes, _MM_SHUFFLE(3, 1, 2, 0));
            if (stream)
                _mm256_stream_si256(reinterpret_cast<__m256i*>(o + size_t(ox) * 4), ordered);
            else
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + size_t(ox) * 4), ordered);
        }
        for (; ox < s; ox += 2) {
            // Two texels from four pixels of each row, on the low lane only.
            alignas(32) uint8_t a[32] = {}, b[32] = {};
            __builtin_memcpy(a, r0 + size_t(ox) * 8, 16);
            __builtin_memcpy(b, r1 + size_t(ox) * 8, 16);
            __m256i t0, t1;
            pairSumsAvx2(a, b, t0, t1);
            const __m256i y = _mm256_packus_epi32(t0, t1);
            const __m256i q = _mm256_srli_epi16(_mm256_mulhi_epu16(y, by255), 7);
            const __m256i bytes = _mm256_packus_epi16(q, q);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o + size_t(ox) * 4), _mm256_castsi256_si128(bytes));
        }
    }
    if (stream)
        _mm_sfence();
}

bool haveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

#endif

} // namespace

bool fastPathFor(int tileSize, int factor) {
    if (factor < 2 || factor > 256 || (factor & (factor - 1)) != 0 || tileSize <= 0 || tileSize % factor != 0)
        return false;
    return factor >= 4 || tileSize % 4 == 0;
}

void wholeTilePremultiplied(const uint8_t* pixels, int tileSize, int factor, uint8_t* out, size_t outStride,
                            const uint8_t* following) {
#if defined(VESK_PROXY_AVX2)
    if (factor == 2 && haveAvx2())
        return halveAvx2(pixels, tileSize, out, outStride, following);
#else
    (void)following;
#endif
    const Kernel k(factor);
    if (factor == 2)
        halve(k, pixels, tileSize, out, outStride);
    else
        reduce(k, pixels, tileSize, factor, out, outStride);
}

#else

bool fastPathFor(int, int) {
    return false;
}

void wholeTilePremultiplied(const uint8_t*, int, int, uint8_t*, size_t, const uint8_t*) {}

#endif

} // namespace vesk::proxy_block_rule
