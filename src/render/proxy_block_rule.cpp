// The whole-tile premultiplied block rule on SSE2 (every x86-64 has it). The sums are the
// general loop's, exact in integers; only the order of the additions differs.
//
// Pixel pairs: four pixels P0..P3 are regrouped so that one pmaddwd gives, per pair,
// (R0 A0 + R1 A1, G0 A0 + G1 A1, B0 A0 + B1 A1, 255 (A0 + A1)). With alpha weighted by 255,
// colour and alpha share one rounding: round(num / (255 f^2)) = floor((num + 255 f^2 / 2) /
// (255 f^2)), taken as a shift by log2(f^2) and then a division by 255, which
// (y + 1 + (y >> 8)) >> 8 does exactly for y < 65535 (y here is at most 65152).
#include "render/proxy_block_rule.h"

#include <algorithm>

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

// How far ahead of its use, in row pairs, the AVX2 halving fetches a tile's bytes towards L2
// (6 KiB at a 256-pixel tile). Distances of 2 to 12 KiB measured alike on one thread; none at
// all, or bursts of a whole pair into L1 at once, measured a third slower.
constexpr int kPairsAhead = 3;
// Texels a step of the AVX2 halving's row buffer (a 256-pixel tile's rows are one step).
constexpr int kSpan = 128;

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

// Factor 1: each texel is its pixel premultiplied, round(C A / 255) halves up, which is
// floor((C A + 127) / 255) since C A + 127.5 is never a whole number; alpha passes as it is.
inline void premultiplyPixel(const uint8_t* p, uint8_t* o) {
    const unsigned a = p[3];
    for (int c = 0; c < 3; ++c)
        o[c] = uint8_t((unsigned(p[c]) * a + 127u) / 255u);
    o[3] = uint8_t(a);
}

// Four pixels on 16-bit lanes: each channel times its pixel's alpha (alpha times 255), plus
// 127, divided by 255 as the multiply-high floor(y * 32897 / 2^23), exact for y < 66299.
inline __m128i premultiplyFour(__m128i x) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i rgbWords = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i alphaTimes = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i half = _mm_set1_epi16(127);
    const __m128i by255 = _mm_set1_epi16(short(32897));
    __m128i words[2] = {_mm_unpacklo_epi8(x, zero), _mm_unpackhi_epi8(x, zero)};
    for (__m128i& v : words) {
        const __m128i alphas = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF);
        const __m128i weights = _mm_or_si128(_mm_and_si128(alphas, rgbWords), alphaTimes);
        const __m128i y = _mm_add_epi16(_mm_mullo_epi16(v, weights), half);
        v = _mm_srli_epi16(_mm_mulhi_epu16(y, by255), 7);
    }
    return _mm_packus_epi16(words[0], words[1]);
}

void premultiplyRow(const uint8_t* p, int n, uint8_t* o) {
    int x = 0;
    for (; x + 4 <= n; x += 4)
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(o + size_t(x) * 4),
            premultiplyFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + size_t(x) * 4))));
    for (; x < n; ++x)
        premultiplyPixel(p + size_t(x) * 4, o + size_t(x) * 4);
}

void premultiplyTile(const uint8_t* pixels, int n, uint8_t* out, size_t outStride) {
    for (int y = 0; y < n; ++y)
        premultiplyRow(pixels + size_t(y) * size_t(n) * 4, n, out + size_t(y) * outStride);
}

#if defined(VESK_PROXY_AVX2)

// The channels of the eight pixels in a (one row) side by side with their pair's, as 16-bit
// lanes for a multiply-add: pairs 0-1 and 4-5 in low (one a 128-bit lane), 2-3 and 6-7 in high.
__attribute__((target("avx2"), always_inline)) inline void channelPairsAvx2(__m256i a, __m256i& low,
                                                                            __m256i& high) {
    constexpr char z = char(0x80);
    const __m256i pairsLow = _mm256_setr_epi8(0, z, 4, z, 1, z, 5, z, 2, z, 6, z, 3, z, 7, z, //
                                              0, z, 4, z, 1, z, 5, z, 2, z, 6, z, 3, z, 7, z);
    const __m256i pairsHigh = _mm256_setr_epi8(8, z, 12, z, 9, z, 13, z, 10, z, 14, z, 11, z, 15, z, //
                                               8, z, 12, z, 9, z, 13, z, 10, z, 14, z, 11, z, 15, z);
    low = _mm256_shuffle_epi8(a, pairsLow);
    high = _mm256_shuffle_epi8(a, pairsHigh);
}

// The eight pixels in a as the sums (R A, G A, B A, 255 A) of their pixel pairs, laid out as
// channelPairsAvx2 lays them, whatever the alphas. The weights come from the pixels with every
// colour byte set to 255, so that one shuffle puts each pixel's alpha under its colours and a
// 255 under its alpha.
__attribute__((target("avx2"), always_inline)) inline void pairSumsAvx2(__m256i a, __m256i& low,
                                                                        __m256i& high) {
    constexpr char z = char(0x80);
    const __m256i weightsLow = _mm256_setr_epi8(3, z, 7, z, 3, z, 7, z, 3, z, 7, z, 0, z, 4, z, //
                                                3, z, 7, z, 3, z, 7, z, 3, z, 7, z, 0, z, 4, z);
    const __m256i weightsHigh = _mm256_setr_epi8(11, z, 15, z, 11, z, 15, z, 11, z, 15, z, 8, z, 12, z, //
                                                 11, z, 15, z, 11, z, 15, z, 11, z, 15, z, 8, z, 12, z);
    const __m256i w = _mm256_or_si256(a, _mm256_set1_epi32(0x00FFFFFF));
    __m256i channelsLow, channelsHigh;
    channelPairsAvx2(a, channelsLow, channelsHigh);
    low = _mm256_madd_epi16(channelsLow, _mm256_shuffle_epi8(w, weightsLow));
    high = _mm256_madd_epi16(channelsHigh, _mm256_shuffle_epi8(w, weightsHigh));
}

// All opaque: every channel weighed by 255, without gathering the alphas.
__attribute__((target("avx2"), always_inline)) inline void opaquePairSumsAvx2(__m256i a, __m256i& low,
                                                                              __m256i& high) {
    const __m256i opaqueWeight = _mm256_set1_epi16(255);
    __m256i channelsLow, channelsHigh;
    channelPairsAvx2(a, channelsLow, channelsHigh);
    low = _mm256_madd_epi16(channelsLow, opaqueWeight);
    high = _mm256_madd_epi16(channelsHigh, opaqueWeight);
}

// pairSumsAvx2 of the eight pixels at p, their alphas tested once: all clear gives zeros.
__attribute__((target("avx2"), always_inline)) inline void rowPairSumsAvx2(const uint8_t* p, __m256i& low,
                                                                           __m256i& high) {
    const __m256i alphaBits = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    if (_mm256_testz_si256(a, alphaBits)) {
        low = high = _mm256_setzero_si256();
        return;
    }
    if (_mm256_testc_si256(a, alphaBits))
        return opaquePairSumsAvx2(a, low, high);
    pairSumsAvx2(a, low, high);
}

// The sixteen pixels at p (one row), as rowPairSumsAvx2 gives each eight, in s[0..3]: the
// alphas of all sixteen tested at once.
__attribute__((target("avx2"), always_inline)) inline void rowPairSums16Avx2(const uint8_t* p, __m256i* s) {
    const __m256i alphaBits = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    if (_mm256_testz_si256(_mm256_or_si256(a, b), alphaBits)) {
        s[0] = s[1] = s[2] = s[3] = _mm256_setzero_si256();
        return;
    }
    if (_mm256_testc_si256(_mm256_and_si256(a, b), alphaBits)) {
        opaquePairSumsAvx2(a, s[0], s[1]);
        opaquePairSumsAvx2(b, s[2], s[3]);
        return;
    }
    pairSumsAvx2(a, s[0], s[1]);
    pairSumsAvx2(b, s[2], s[3]);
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

// floor((sum + 510) / 4): the bias of 255 f^2 / 2 and the division by f^2 at factor 2. The
// division by 255 that follows runs on 16-bit lanes as a multiply-high, exact for y < 66299:
// floor(y * 32897 / 2^23).
__attribute__((target("avx2"), always_inline)) inline __m256i texelSums(__m256i sums) {
    return _mm256_srli_epi32(_mm256_add_epi32(sums, _mm256_set1_epi32(510)), 2);
}

// The texels of up to kSpan of one texel row, from the first row's sums in partial and the
// second row at r1, into o: eight at a time, then two (the row's remainder, on the low lane).
__attribute__((target("avx2"), always_inline)) inline void
finishSpanAvx2(const __m256i* partial, const uint8_t* r1, int texels, uint8_t* o, bool stream) {
    const __m256i by255 = _mm256_set1_epi16(short(32897));
    int ox = 0;
    for (; ox + 8 <= texels; ox += 8, partial += 4) {
        __m256i r[4];
        rowPairSums16Avx2(r1 + size_t(ox) * 8, r);
        const __m256i t02 = texelSums(_mm256_add_epi32(r[0], partial[0])); // texels 0 and 2, one a lane
        const __m256i t13 = texelSums(_mm256_add_epi32(r[1], partial[1]));
        const __m256i t46 = texelSums(_mm256_add_epi32(r[2], partial[2]));
        const __m256i t57 = texelSums(_mm256_add_epi32(r[3], partial[3]));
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
    for (; ox < texels; ox += 2, partial += 2) {
        alignas(32) uint8_t b[32] = {};
        __builtin_memcpy(b, r1 + size_t(ox) * 8, 16);
        __m256i l, h;
        rowPairSumsAvx2(b, l, h);
        const __m256i y = _mm256_packus_epi32(texelSums(_mm256_add_epi32(l, partial[0])),
                                              texelSums(_mm256_add_epi32(h, partial[1])));
        const __m256i q = _mm256_srli_epi16(_mm256_mulhi_epu16(y, by255), 7);
        const __m256i bytes = _mm256_packus_epi16(q, q);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + size_t(ox) * 4), _mm256_castsi256_si128(bytes));
    }
}

// One texel row of a tile at factor 2 from the pixel rows r0 and r0 + 8 s (s texels a row),
// into o. The first row's pair sums go to partial (kSpan / 2 + 8 entries) and the second
// row adds its own and finishes; ahead, when not null, is fetched towards L2 meanwhile.
__attribute__((target("avx2"), always_inline)) inline void
halveRowPairAvx2(const uint8_t* r0, int s, uint8_t* o, bool stream, const uint8_t* ahead, __m256i* partial) {
    const uint8_t* r1 = r0 + size_t(s) * 8;
    for (int x0 = 0; x0 < s; x0 += kSpan) {
        const int texels = std::min(kSpan, s - x0);
        __m256i* p = partial;
        int ox = 0;
        for (; ox + 8 <= texels; ox += 8, p += 4) {
            const size_t at = size_t(x0 + ox) * 8;
            if (ahead) {
                _mm_prefetch(reinterpret_cast<const char*>(ahead + 2 * at), _MM_HINT_T2);
                _mm_prefetch(reinterpret_cast<const char*>(ahead + 2 * at + 64), _MM_HINT_T2);
            }
            rowPairSums16Avx2(r0 + at, p);
        }
        for (; ox < texels; ox += 2, p += 2) {
            alignas(32) uint8_t a[32] = {};
            __builtin_memcpy(a, r0 + size_t(x0 + ox) * 8, 16);
            rowPairSumsAvx2(a, p[0], p[1]);
        }
        finishSpanAvx2(partial, r1 + size_t(x0) * 8, texels, o + size_t(x0) * 4, stream);
    }
}

// The proxy buffer is written once and read back only by the upload: stores that bypass the
// cache spare reading its lines in first. Only where every row start is aligned.
inline bool streamsInto(const uint8_t* out, size_t outStride) {
    return (reinterpret_cast<uintptr_t>(out) % 32) == 0 && outStride % 32 == 0;
}

// Factor 2 on AVX2, chosen at run time. A texel row takes its two pixel rows one after the
// other rather than side by side: the first row's pair sums go to a small buffer in L1, the
// second row adds its own and finishes. So a tile is read front to back in one stream, which
// the core's own prefetchers follow; two rows read side by side were two streams of one row
// each, broken at every row, and left to themselves they fetched at half the speed. Spans of
// kSpan texels keep the buffer small for large tiles.
__attribute__((target("avx2"))) void halveAvx2(const uint8_t* pixels, int n, uint8_t* out, size_t outStride,
                                               const uint8_t* following) {
    // Four sums a step of eight texels, two a step of two: a span that ends in steps of two
    // (at most three of them) takes up to six more than kSpan / 2.
    alignas(32) __m256i partial[kSpan / 2 + 8];
    const int s = n / 2;
    const bool stream = streamsInto(out, outStride);
    for (int oy = 0; oy < s; ++oy) {
        // The row pair kPairsAhead on (at the end of the tile, the following tile's first
        // ones), fetched front to back while the first row is summed, two lines a step: the
        // core's prefetchers stop at the end of a tile and take a while to start on the next,
        // and fetches in address order kept up where a line of each row a step did not.
        const uint8_t* ahead = rowPairAhead(pixels, following, n, oy, kPairsAhead);
        halveRowPairAvx2(pixels + size_t(oy) * size_t(n) * 8, s, out + size_t(oy) * outStride, stream, ahead,
                         partial);
    }
    if (stream)
        _mm_sfence();
}

// Several tiles at factor 2, their texel rows in turn: the first of each tile, then the second
// of each, and so on. Each tile's bytes are those halveAvx2 gives it. On one core, two tiles
// read side by side measured a tenth faster than one after the other: the core's prefetchers
// follow two streams at once, and a single one left its memory bandwidth unused. Each tile's
// look-ahead runs on into its counterpart in the caller's next group.
// halveAvx2 is this loop for one tile, kept as its own function: halveAvx2 made a call of this
// one with a count of one measured a tenth slower on two threads, pairs and all.
__attribute__((target("avx2"))) void halveGroupAvx2(const uint8_t* const* pixels, uint8_t* const* outs,
                                                    int count, int n, size_t outStride,
                                                    const uint8_t* const* following) {
    alignas(32) __m256i partial[kSpan / 2 + 8];
    const int s = n / 2;
    bool stream[kMostTilesAtOnce];
    bool anyStream = false;
    for (int j = 0; j < count; ++j)
        anyStream |= stream[j] = streamsInto(outs[j], outStride);
    for (int oy = 0; oy < s; ++oy) {
        for (int j = 0; j < count; ++j) {
            const uint8_t* ahead =
                rowPairAhead(pixels[j], following ? following[j] : nullptr, n, oy, kPairsAhead);
            halveRowPairAvx2(pixels[j] + size_t(oy) * size_t(n) * 8, s, outs[j] + size_t(oy) * outStride,
                             stream[j], ahead, partial);
        }
    }
    if (anyStream)
        _mm_sfence();
}

// premultiplyFour on eight pixels a step. All opaque (the common case of a painted layer)
// is the pixels themselves and all clear is zeros, with one test of the eight alphas.
__attribute__((target("avx2"))) void premultiplyTileAvx2(const uint8_t* pixels, int n, uint8_t* out,
                                                         size_t outStride) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaBits = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i rgbWords = _mm256_set1_epi64x(0x0000FFFFFFFFFFFFll);
    const __m256i alphaTimes = _mm256_set1_epi64x(0x00FF000000000000ll);
    const __m256i half = _mm256_set1_epi16(127);
    const __m256i by255 = _mm256_set1_epi16(short(32897));
    const bool stream = (reinterpret_cast<uintptr_t>(out) % 32) == 0 && outStride % 32 == 0;
    for (int y = 0; y < n; ++y) {
        const uint8_t* p = pixels + size_t(y) * size_t(n) * 4;
        uint8_t* o = out + size_t(y) * outStride;
        int x = 0;
        for (; x + 8 <= n; x += 8) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + size_t(x) * 4));
            __m256i texels;
            if (_mm256_testc_si256(a, alphaBits)) {
                texels = a;
            } else if (_mm256_testz_si256(a, alphaBits)) {
                texels = zero;
            } else {
                // Lane-wise unpacks and pack keep the pixels in their order.
                __m256i lo = _mm256_unpacklo_epi8(a, zero);
                __m256i hi = _mm256_unpackhi_epi8(a, zero);
                for (__m256i* v : {&lo, &hi}) {
                    const __m256i alphas = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(*v, 0xFF), 0xFF);
                    const __m256i weights = _mm256_or_si256(_mm256_and_si256(alphas, rgbWords), alphaTimes);
                    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(*v, weights), half);
                    *v = _mm256_srli_epi16(_mm256_mulhi_epu16(t, by255), 7);
                }
                texels = _mm256_packus_epi16(lo, hi);
            }
            if (stream)
                _mm256_stream_si256(reinterpret_cast<__m256i*>(o + size_t(x) * 4), texels);
            else
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + size_t(x) * 4), texels);
        }
        premultiplyRow(p + size_t(x) * 4, n - x, o + size_t(x) * 4);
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
    if (factor == 1)
        return tileSize > 0;
    if (factor < 2 || factor > 256 || (factor & (factor - 1)) != 0 || tileSize <= 0 || tileSize % factor != 0)
        return false;
    return factor >= 4 || tileSize % 4 == 0;
}

void wholeTilePremultiplied(const uint8_t* pixels, int tileSize, int factor, uint8_t* out, size_t outStride,
                            const uint8_t* following) {
#if defined(VESK_PROXY_AVX2)
    if (factor == 1 && haveAvx2())
        return premultiplyTileAvx2(pixels, tileSize, out, outStride);
    if (factor == 2 && haveAvx2())
        return halveAvx2(pixels, tileSize, out, outStride, following);
#else
    (void)following;
#endif
    if (factor == 1)
        return premultiplyTile(pixels, tileSize, out, outStride);
    const Kernel k(factor);
    if (factor == 2)
        halve(k, pixels, tileSize, out, outStride);
    else
        reduce(k, pixels, tileSize, factor, out, outStride);
}

void wholeTilesPremultiplied(const uint8_t* const* pixels, uint8_t* const* outs, int count, int tileSize,
                             int factor, size_t outStride, const uint8_t* const* following) {
#if defined(VESK_PROXY_AVX2)
    if (factor == 2 && count > 1 && count <= kMostTilesAtOnce && haveAvx2())
        return halveGroupAvx2(pixels, outs, count, tileSize, outStride, following);
#endif
    for (int j = 0; j < count; ++j)
        wholeTilePremultiplied(pixels[j], tileSize, factor, outs[j], outStride,
                               j + 1 < count ? pixels[j + 1]
                               : following   ? following[0]
                                             : nullptr);
}

#else

bool fastPathFor(int, int) {
    return false;
}

void wholeTilePremultiplied(const uint8_t*, int, int, uint8_t*, size_t, const uint8_t*) {}

void wholeTilesPremultiplied(const uint8_t* const*, uint8_t* const*, int, int, int, size_t,
                             const uint8_t* const*) {}

#endif

} // namespace vesk::proxy_block_rule
