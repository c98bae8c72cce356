#include "document/layers/flatten_row_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "core/colour.h"
#include "core/colour_math.h"
#include "core/compositing.h"
#include "core/shader_constants.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VESK_FLATTEN_AVX2 1
#endif

namespace vesk::groupflat {

namespace {

constexpr float kLayerBand = shaderconst::kOneCoatDefaultBand;

inline void scalarPixel(BlendMode mode, uint8_t* d, const uint8_t* s, float opacity) {
    uint32_t sv, dv;
    std::memcpy(&sv, s, 4);
    std::memcpy(&dv, d, 4);
    const uint32_t out =
        compositePixel(mode, Colour::fromRgba8(sv), Colour::fromRgba8(dv), opacity, 0.0f, kLayerBand)
            .toRgba8();
    std::memcpy(d, &out, 4);
}

void scalarRow(BlendMode mode, uint8_t* d, const uint8_t* s, int64_t n, float opacity) {
    for (int64_t i = 0; i < n; ++i) {
        if (s[i * 4 + 3] != 0)
            scalarPixel(mode, d + i * 4, s + i * 4, opacity);
    }
}

#if defined(__SSE2__)

// The channel rules of blendColour, one vector of four channels at a time. _mm_min_ps(a, b)
// is a < b ? a : b, so std::min(s, d) (d < s ? d : s) is _mm_min_ps(d, s), and likewise for
// max; clampUnit on values that are not NaN is max(min(v, 1), 0).
struct Ops {
    static __m128 one() { return _mm_set1_ps(1.0f); }
    static __m128 zero() { return _mm_setzero_ps(); }
    static __m128 clampUnit(__m128 v) { return _mm_max_ps(_mm_min_ps(v, one()), zero()); }
};

struct NormalRule {
    static constexpr bool kNormal = true;
};
template <BlendMode M> struct SeparableRule : Ops {
    static constexpr bool kNormal = false;
    static __m128 blend(__m128 s, __m128 d) {
        if constexpr (M == BlendMode::Multiply)
            return _mm_mul_ps(s, d);
        else if constexpr (M == BlendMode::Screen)
            return _mm_sub_ps(_mm_add_ps(s, d), _mm_mul_ps(s, d));
        else if constexpr (M == BlendMode::Darken)
            return _mm_min_ps(d, s);
        else if constexpr (M == BlendMode::Lighten)
            return _mm_max_ps(d, s);
        else if constexpr (M == BlendMode::LinearBurn)
            return _mm_max_ps(_mm_sub_ps(_mm_add_ps(s, d), one()), zero());
        else if constexpr (M == BlendMode::LinearDodge)
            return _mm_min_ps(_mm_add_ps(s, d), one());
        else if constexpr (M == BlendMode::Difference)
            return _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_sub_ps(s, d));
        else if constexpr (M == BlendMode::Exclusion)
            return _mm_sub_ps(_mm_add_ps(s, d), _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(2.0f), s), d));
        else if constexpr (M == BlendMode::Subtract)
            return _mm_max_ps(_mm_sub_ps(d, s), zero());
        else if constexpr (M == BlendMode::Allanon)
            return _mm_div_ps(_mm_add_ps(s, d), _mm_set1_ps(2.0f));
        else if constexpr (M == BlendMode::GrainExtract)
            return clampUnit(_mm_add_ps(_mm_sub_ps(d, s), _mm_set1_ps(0.5f)));
        else if constexpr (M == BlendMode::GrainMerge)
            return clampUnit(_mm_sub_ps(_mm_add_ps(d, s), _mm_set1_ps(0.5f)));
        else if constexpr (M == BlendMode::LinearLight)
            return clampUnit(_mm_sub_ps(_mm_add_ps(d, _mm_mul_ps(_mm_set1_ps(2.0f), s)), one()));
        else
            static_assert(M == BlendMode::Multiply, "no vector rule for this mode");
    }
};

// byte / 255 for every byte, the same floats as Colour::fromRgba8. Looking them up beats
// converting and dividing here (the divider is the slowest unit the kernel uses).
struct UnitTable {
    float v[256];
    UnitTable() {
        for (int i = 0; i < 256; ++i)
            v[i] = float(i) / 255.0f;
    }
};

const float* unitTable() {
    static const UnitTable table; // thread-safe first use
    return table.v;
}

// Channel c of four pixels given by address, as floats from the table.
inline __m128 channelOf(const uint8_t* const p[4], int c, const float* T) {
    return _mm_setr_ps(T[p[0][c]], T[p[1][c]], T[p[2][c]], T[p[3][c]]);
}

// toByte on four lanes: clamp, scale, add one half and truncate, as Colour::toRgba8 does.
inline __m128i toBytes(__m128 v) {
    const __m128 c = _mm_max_ps(_mm_min_ps(v, _mm_set1_ps(1.0f)), _mm_setzero_ps());
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
}

inline uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// compositePixel's branches for Normal and for a separable mode on four pixels given by
// address (repeats allowed: they compute the same bytes from the same inputs; kAdjacent:
// the four follow each other from sp[0] and dp[0]):
//   sa = src.a * opacity, outA = sa + dA (1 - sa), rest = 1 - sa,
//   Normal:    c = (s sa + d dA rest) / outA
//   separable: b = s + (B(s, d) - s) dA, c = (b sa + d dA rest) / outA.
// A NaN cannot arise: every input is in 0..1 and outA > 0 wherever the result is kept.
// Lanes with sa <= 0 keep their destination bytes, as compositePixel returns dst.
// The unrounded results: r, g, b (before clamping) and outA, one vector each, and sa.
struct FourResults {
    __m128 c[4];
    __m128 sa;
};

template <class Rule>
inline FourResults blendMath(const uint8_t* const sp[4], const uint8_t* const dp[4], __m128 vop,
                             const float* T) {
    const __m128 one = _mm_set1_ps(1.0f);
    FourResults out;
    out.sa = _mm_mul_ps(channelOf(sp, 3, T), vop);
    const __m128 sa = out.sa;
    const __m128 dA = channelOf(dp, 3, T);
    const __m128 rest = _mm_sub_ps(one, sa);
    const __m128 outA = _mm_add_ps(sa, _mm_mul_ps(dA, rest));
    for (int c = 0; c < 3; ++c) {
        const __m128 sc = channelOf(sp, c, T);
        const __m128 dc = channelOf(dp, c, T);
        __m128 top = sc;
        if constexpr (!Rule::kNormal)
            top = _mm_add_ps(sc, _mm_mul_ps(_mm_sub_ps(Rule::blend(sc, dc), sc), dA));
        const __m128 num = _mm_add_ps(_mm_mul_ps(top, sa), _mm_mul_ps(_mm_mul_ps(dc, dA), rest));
        out.c[c] = _mm_div_ps(num, outA);
    }
    out.c[3] = outA;
    return out;
}

template <class Rule, bool kAdjacent>
inline void blendFour(const uint8_t* const sp[4], uint8_t* const dp[4], __m128 vop, const float* T) {
    const uint8_t* const dr[4] = {dp[0], dp[1], dp[2], dp[3]};
    const __m128i dv = kAdjacent ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp[0]))
                                 : _mm_setr_epi32(int(load32(dp[0])), int(load32(dp[1])), int(load32(dp[2])),
                                                  int(load32(dp[3])));
    const FourResults f = blendMath<Rule>(sp, dr, vop, T);
    const __m128 sa = f.sa;
    const __m128i r = toBytes(f.c[0]);
    const __m128i g = toBytes(f.c[1]);
    const __m128i b = toBytes(f.c[2]);
    const __m128i a = toBytes(f.c[3]);
    const __m128i px = _mm_or_si128(_mm_or_si128(r, _mm_slli_epi32(g, 8)),
                                    _mm_or_si128(_mm_slli_epi32(b, 16), _mm_slli_epi32(a, 24)));
    const __m128i touched = _mm_castps_si128(_mm_cmpgt_ps(sa, _mm_setzero_ps()));
    const __m128i result = _mm_or_si128(_mm_and_si128(touched, px), _mm_andnot_si128(touched, dv));
    if constexpr (kAdjacent) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dp[0]), result);
    } else {
        alignas(16) uint32_t out[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(out), result);
        for (int l = 0; l < 4; ++l)
            std::memcpy(dp[l], &out[l], 4);
    }
}

// The row in chunks. Normal at full opacity: a first pass copies opaque pixels (exact) and
// skips empty ones, a second pass blends the rest four at a time, so the arithmetic runs
// only where it changes something. Otherwise the arithmetic runs on every group of four
// that is not wholly empty. The last pixels of a row that ends off the group grid are
// blended as a group with repeats.
template <class Rule> void vectorRow(BlendMode mode, uint8_t* d, const uint8_t* s, int64_t n, float opacity) {
    const float* T = unitTable();
    const float opc = colourmath::clampUnitOrZero(opacity);
    if (!(T[1] * opc > 0.0f)) {
        // So small an opacity that some sa may round to 0: leave it to the scalar rule.
        scalarRow(mode, d, s, n, opacity);
        return;
    }
    const bool copyOpaque = Rule::kNormal && opc >= 1.0f; // sa is then exactly 1 where alpha is 255
    const __m128 vop = _mm_set1_ps(opc);
    const __m128i zeroi = _mm_setzero_si128();
    const __m128i alphaBits = _mm_set1_epi32(int(0xFF000000u));
    constexpr int kChunk = 64;
    uint32_t work[kChunk + 4];
    for (int64_t base = 0; base < n; base += kChunk) {
        const int m = int(std::min<int64_t>(kChunk, n - base));
        const uint8_t* sb = s + base * 4;
        uint8_t* db = d + base * 4;
        int k = 0;
        int j = 0;
        for (; j + 4 <= m; j += 4) {
            const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sb + j * 4));
            const __m128i sa8 = _mm_and_si128(sv, alphaBits);
            const int empty = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(sa8, zeroi)));
            if (!copyOpaque) {
                // Most pixels need the arithmetic: blend the four in place unless all are empty.
                if (empty != 0xF) {
                    const uint8_t* const sp[4] = {sb + j * 4, sb + j * 4 + 4, sb + j * 4 + 8,
                                                  sb + j * 4 + 12};
                    uint8_t* const dp[4] = {db + j * 4, db + j * 4 + 4, db + j * 4 + 8, db + j * 4 + 12};
                    blendFour<Rule, true>(sp, dp, vop, T);
                }
                continue;
            }
            int opaque = 0;
            {
                const __m128i om = _mm_cmpeq_epi32(sa8, alphaBits);
                opaque = _mm_movemask_ps(_mm_castsi128_ps(om));
                if (opaque == 0xF) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(db + j * 4), sv);
                } else if (opaque != 0) {
                    __m128i* dq = reinterpret_cast<__m128i*>(db + j * 4);
                    const __m128i dv = _mm_loadu_si128(dq);
                    _mm_storeu_si128(dq, _mm_or_si128(_mm_and_si128(om, sv), _mm_andnot_si128(om, dv)));
                }
            }
            const int rest = ~(empty | opaque);
            work[k] = uint32_t(j);
            k += rest & 1;
            work[k] = uint32_t(j + 1);
            k += (rest >> 1) & 1;
            work[k] = uint32_t(j + 2);
            k += (rest >> 2) & 1;
            work[k] = uint32_t(j + 3);
            k += (rest >> 3) & 1;
        }
        for (; j < m; ++j) {
            const uint8_t a = sb[j * 4 + 3];
            if (a == 0)
                continue;
            if (copyOpaque && a == 255) {
                std::memcpy(db + j * 4, sb + j * 4, 4);
                continue;
            }
            work[k++] = uint32_t(j);
        }
        if (k == 0)
            continue;
        while (k % 4 != 0) {
            work[k] = work[k - 1];
            ++k;
        }
        for (int q = 0; q < k; q += 4) {
            const uint8_t* const sp[4] = {sb + work[q] * 4, sb + work[q + 1] * 4, sb + work[q + 2] * 4,
                                          sb + work[q + 3] * 4};
            uint8_t* const dp[4] = {db + work[q] * 4, db + work[q + 1] * 4, db + work[q + 2] * 4,
                                    db + work[q + 3] * 4};
            blendFour<Rule, false>(sp, dp, vop, T);
        }
    }
}

template <class Rule>
void vectorFloats(float* out, const uint8_t* d, const uint8_t* s, int64_t n, float opacity) {
    const float* T = unitTable();
    const __m128 vop = _mm_set1_ps(colourmath::clampUnitOrZero(opacity));
    for (int64_t i = 0; i + 4 <= n; i += 4) {
        const uint8_t* const sp[4] = {s + i * 4, s + i * 4 + 4, s + i * 4 + 8, s + i * 4 + 12};
        const uint8_t* const dp[4] = {d + i * 4, d + i * 4 + 4, d + i * 4 + 8, d + i * 4 + 12};
        const FourResults f = blendMath<Rule>(sp, dp, vop, T);
        alignas(16) float lanes[4][4];
        for (int c = 0; c < 4; ++c)
            _mm_store_ps(lanes[c], f.c[c]);
        for (int l = 0; l < 4; ++l)
            for (int c = 0; c < 4; ++c)
                out[(i + l) * 4 + c] = lanes[c][l];
    }
}

#endif

#if defined(VESK_FLATTEN_AVX2)

// Normal on AVX2, eight pixels a vector, chosen at run time. Below full opacity the float rule
// runs lane by lane, in the scalar rule's order; the only additions:
// - byte / 255 computed, not looked up: x * (1 / 255) refined by one fused Newton step gives
//   the correctly rounded quotient, the value Colour::fromRgba8 divides out, for all 256
//   bytes (the row kernel tests check every one);
// - where the result alpha is exactly 1 in all eight lanes (an opaque destination always
//   gives that), the division by it, which returns its dividend unchanged, is left out.
// At full opacity the bytes come from exact integer and rational forms of the same rule (see
// normalRowOpaqueAvx2), the float rule taking only the close calls.
// Fused operations appear nowhere else: products and sums round one at a time as in the
// scalar code.

// C++ lets the compiler fuse a product and a sum where the target has FMA; here that would
// change the bytes, so it is switched off for these functions. Nor may it vectorise the scalar
// tails on its own.
#pragma GCC push_options
#pragma GCC optimize("fp-contract=off", "no-tree-vectorize")

__attribute__((target("avx2,fma"))) inline __m256 unitOf(__m256i bytes) {
    const __m256 x = _mm256_cvtepi32_ps(bytes);
    const __m256 c = _mm256_set1_ps(1.0f / 255.0f);
    const __m256 q = _mm256_mul_ps(x, c);
    const __m256 r = _mm256_fnmadd_ps(q, _mm256_set1_ps(255.0f), x); // exact: x - q * 255
    return _mm256_fmadd_ps(r, c, q);
}

__attribute__((target("avx2,fma"))) inline __m256i bytesOf(__m256 v) {
    const __m256 c = _mm256_max_ps(_mm256_min_ps(v, _mm256_set1_ps(1.0f)), _mm256_setzero_ps());
    return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(c, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
}

// Eight source-over results, unrounded: r, g, b, outA (all lanes must have sa > 0).
struct EightResults {
    __m256 c[4];
};

// kOpaqueBackdrop: every destination alpha is 255, so dA is exactly 1 and the products by it
// return their other factor unchanged; they are left out.
template <bool kOpaqueBackdrop>
__attribute__((target("avx2,fma"))) inline EightResults normalEight(__m256i sv, __m256i dv, __m256 vop) {
    const __m256i low = _mm256_set1_epi32(0xFF);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 sa = _mm256_mul_ps(unitOf(_mm256_srli_epi32(sv, 24)), vop);
    const __m256 rest = _mm256_sub_ps(one, sa);
    __m256 dA = one;
    __m256 outA;
    if constexpr (kOpaqueBackdrop) {
        outA = _mm256_add_ps(sa, rest);
    } else {
        dA = unitOf(_mm256_srli_epi32(dv, 24));
        outA = _mm256_add_ps(sa, _mm256_mul_ps(dA, rest));
    }
    const bool unitAlpha = _mm256_movemask_ps(_mm256_cmp_ps(outA, one, _CMP_EQ_OQ)) == 0xFF;
    EightResults out;
    for (int c = 0; c < 3; ++c) {
        const __m256 sc = unitOf(_mm256_and_si256(_mm256_srli_epi32(sv, 8 * c), low));
        const __m256 dc = unitOf(_mm256_and_si256(_mm256_srli_epi32(dv, 8 * c), low));
        const __m256 back =
            kOpaqueBackdrop ? _mm256_mul_ps(dc, rest) : _mm256_mul_ps(_mm256_mul_ps(dc, dA), rest);
        const __m256 num = _mm256_add_ps(_mm256_mul_ps(sc, sa), back);
        out.c[c] = unitAlpha ? num : _mm256_div_ps(num, outA);
    }
    out.c[3] = outA;
    return out;
}

__attribute__((target("avx2,fma"))) inline EightResults normalEightAny(__m256i sv, __m256i dv, __m256 vop) {
    const __m256i alphaBits = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i dOpaque = _mm256_cmpeq_epi32(_mm256_and_si256(dv, alphaBits), alphaBits);
    if (_mm256_movemask_ps(_mm256_castsi256_ps(dOpaque)) == 0xFF)
        return normalEight<true>(sv, dv, vop);
    return normalEight<false>(sv, dv, vop);
}

__attribute__((target("avx2,fma"))) inline __m256i packPixels(const EightResults& f) {
    return _mm256_or_si256(
        _mm256_or_si256(bytesOf(f.c[0]), _mm256_slli_epi32(bytesOf(f.c[1]), 8)),
        _mm256_or_si256(_mm256_slli_epi32(bytesOf(f.c[2]), 16), _mm256_slli_epi32(bytesOf(f.c[3]), 24)));
}

// Normal at full opacity over an opaque backdrop in integers. There sa = A / 255 and dA = 1, and
// the float rule's byte equals (S A + D (255 - A) + 127) / 255 for every source byte S,
// destination byte D and source alpha A (the row kernel tests walk all 256^3), with result
// alpha 255. A = 0 gives D and A = 255 gives S, so empty and opaque lanes need no blend of
// their own. The weighted sum is one multiply-add of byte pairs: (S - 128) A + (D - 128)
// (255 - A) lies in -32640..32385, a signed 16-bit lane without saturation, and adding
// 128 * 255 + 127 makes it the sum above, at most 65152, unsigned. x / 255 is
// (x * 0x8081) >> 23 for every 16-bit x.
//
// One half of it: eight byte pairs weighted and divided. A function of its own, not a lambda,
// so that every compiler builds it for AVX2 (clang does not hand a function's target on to the
// lambdas inside it).
__attribute__((target("avx2"))) inline __m256i overOpaqueBackdropHalf(__m256i weights, __m256i values) {
    const __m256i bias = _mm256_set1_epi16(32767);
    const __m256i inverse = _mm256_set1_epi16(short(0x8081));
    const __m256i x = _mm256_add_epi16(_mm256_maddubs_epi16(weights, values), bias);
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, inverse), 7);
}

__attribute__((target("avx2"))) inline __m256i overOpaqueBackdrop(__m256i sv, __m256i dv) {
    const __m256i flip = _mm256_set1_epi8(char(0x80));
    const __m256i alphaOfPixel = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3,
                                                  3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
    const __m256i a = _mm256_shuffle_epi8(sv, alphaOfPixel);
    const __m256i rest = _mm256_xor_si256(a, _mm256_set1_epi8(char(0xFF))); // 255 - A
    const __m256i sc = _mm256_xor_si256(sv, flip);
    const __m256i dc = _mm256_xor_si256(dv, flip);
    const __m256i lo = overOpaqueBackdropHalf(_mm256_unpacklo_epi8(a, rest), _mm256_unpacklo_epi8(sc, dc));
    const __m256i hi = overOpaqueBackdropHalf(_mm256_unpackhi_epi8(a, rest), _mm256_unpackhi_epi8(sc, dc));
    return _mm256_or_si256(_mm256_packus_epi16(lo, hi), _mm256_set1_epi32(int(0xFF000000u)));
}

// normalEight<true> straight to pixels, for any opacity. Over an opaque backdrop the result
// alpha is exactly 1 (sa + (1 - sa) rounds to 1 for every sa in 0..1), so there is nothing to
// divide and the alpha byte is 255; and each channel, sc sa + dc rest with sc and dc at most 1,
// rounds to at most sa + rest = 1 and is never negative, so toByte's clamp changes nothing and
// is left out.
__attribute__((target("avx2,fma"))) inline __m256i normalOverOpaqueBytes(__m256i sv, __m256i dv, __m256 vop) {
    const __m256 sa = _mm256_mul_ps(unitOf(_mm256_srli_epi32(sv, 24)), vop);
    const __m256 rest = _mm256_sub_ps(_mm256_set1_ps(1.0f), sa);
    const __m256 scale = _mm256_set1_ps(255.0f);
    const __m256 half = _mm256_set1_ps(0.5f);
    // Byte c of each pixel, alone in its 32-bit lane.
    const __m256i pick[3] = {_mm256_setr_epi8(0, -1, -1, -1, 4, -1, -1, -1, 8, -1, -1, -1, 12, -1, -1, -1, 0,
                                              -1, -1, -1, 4, -1, -1, -1, 8, -1, -1, -1, 12, -1, -1, -1),
                             _mm256_setr_epi8(1, -1, -1, -1, 5, -1, -1, -1, 9, -1, -1, -1, 13, -1, -1, -1, 1,
                                              -1, -1, -1, 5, -1, -1, -1, 9, -1, -1, -1, 13, -1, -1, -1),
                             _mm256_setr_epi8(2, -1, -1, -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1, 2,
                                              -1, -1, -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1)};
    __m256i px = _mm256_set1_epi32(int(0xFF000000u));
    for (int c = 0; c < 3; ++c) {
        const __m256 sc = unitOf(_mm256_shuffle_epi8(sv, pick[c]));
        const __m256 dc = unitOf(_mm256_shuffle_epi8(dv, pick[c]));
        const __m256 v = _mm256_add_ps(_mm256_mul_ps(sc, sa), _mm256_mul_ps(dc, rest));
        const __m256i b = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(v, scale), half));
        px = _mm256_or_si256(px, _mm256_slli_epi32(b, 8 * c));
    }
    return px;
}

// normalOverOpaqueBytes in integers, where they give its bytes. Over an opaque backdrop each
// channel of the float rule is x = S sa + D (1 - sa) in byte units, and the float rule's byte
// is floor(x + 1/2) except where x + 1/2 lies within 9e-5 of an integer: its six roundings
// (S / 255, D / 255, 1 - sa, two products, their sum, the scale by 255) move x by at most
// 7.6e-5, and the sum with one half by 7.6e-6 more. Here x + 1/2 is (S W + D (2^24 - W) +
// 2^23) / 2^24 with W = sa 2^24 rounded, off by at most 255 * 2^-25 = 7.6e-6; the sum is below
// 2^32, so 32-bit lanes hold it whatever the products' wrap, and the byte is its top byte.
// Where the fraction of some lane's sum lies within kTieMargin / 2^24 = 1.2e-4 of an integer,
// which takes in both error bounds (9.2e-5) with room, the rounding could go either way: false, and
// the caller takes the float rule for the eight. The margin is added to the sum before its top
// byte is read, which changes no byte of a lane that keeps the margin. An empty source lane
// (W = 0) gives D and alpha 255, the backdrop's own bytes.
constexpr int32_t kTieMargin = 2048;

// How a row below full opacity over an opaque backdrop is blended at one opacity.
enum class TieRoad {
    Clear,   // integers, unchecked: no lane can come within the margin at this opacity
    Checked, // integers, the rare close call through the float rule
    Float,   // the float rule: close calls are common at this opacity
};

// The road for opacity opc. A lane's fraction is that of (S - D) W + 2^23 (its D 2^24 is
// whole), so whether it comes within the margin depends only on the source alpha (through W)
// and S - D: all 255 alphas by all 511 differences settle it, in the integers the vector code
// computes. Most opacities keep clear or nearly so; at one where many products land on a half
// (0.5, 0.25, 0.3: an opaque pixel's S op + D (1 - op) is a tie for every tenth difference or
// more), an eight with an opaque pixel would mostly fail the check and pay for both forms.
TieRoad tieRoadFor(float opc) {
    const float* T = unitTable();
    int64_t close = 0;
    int64_t closeOpaque = 0;
    for (int a = 1; a < 256; ++a) {
        const float sa = T[a] * opc;
        const auto w = int64_t(std::nearbyint(sa * 16777216.0f));
        for (int64_t diff = -255; diff <= 255; ++diff) {
            const int64_t fraction = (diff * w + (1 << 23) + kTieMargin) & 0xFFFFFF;
            if (fraction < 2 * kTieMargin) {
                ++close;
                closeOpaque += a == 255;
            }
        }
    }
    if (close == 0)
        return TieRoad::Clear;
    // At most about one difference in sixty for an opaque source, and one in a thousand over all.
    if (closeOpaque <= 8 && close * 1000 <= 255 * 511)
        return TieRoad::Checked;
    return TieRoad::Float;
}

// tieRoadFor, worked out once per opacity in the process (a fifth of a millisecond each): the
// last opacities asked on this thread first, as a flatten asks once per layer and row with a
// handful of them, then those any thread has worked out.
TieRoad tieRoadCached(float opc) {
    struct Entry {
        float opacity = -1.0f;
        TieRoad road = TieRoad::Float;
    };
    thread_local Entry recent[4];
    thread_local int next = 0;
    for (const Entry& e : recent)
        if (e.opacity == opc)
            return e.road;
    static std::mutex sharedLock;
    static Entry shared[64];
    static int sharedNext = 0;
    Entry found{opc, TieRoad::Float};
    bool known = false;
    {
        const std::lock_guard<std::mutex> hold(sharedLock);
        for (const Entry& e : shared) {
            if (e.opacity == opc) {
                found = e;
                known = true;
                break;
            }
        }
    }
    if (!known) {
        found.road = tieRoadFor(opc);
        const std::lock_guard<std::mutex> hold(sharedLock);
        shared[sharedNext] = found;
        sharedNext = (sharedNext + 1) % 64;
    }
    recent[next] = found;
    next = (next + 1) % 4;
    return found.road;
}

struct OverOpaqueMasks {
    alignas(32) int8_t pick[3][32];  // byte c of each pixel, alone in its 32-bit lane
    alignas(32) int8_t place[3][32]; // the top byte of each 32-bit lane to byte c
    alignas(32) int8_t high[3][32];  // byte c of each pixel to the top of its lane, D 2^24
    constexpr OverOpaqueMasks() : pick{}, place{}, high{} {
        for (int c = 0; c < 3; ++c) {
            for (int i = 0; i < 32; ++i) {
                pick[c][i] = i % 4 == 0 ? int8_t((i & 15) + c) : int8_t(-1);
                place[c][i] = i % 4 == c ? int8_t((i & 15) - c + 3) : int8_t(-1);
                high[c][i] = i % 4 == 3 ? int8_t((i & 15) - 3 + c) : int8_t(-1);
            }
        }
    }
};

constexpr OverOpaqueMasks kOverOpaqueMasks{};

// The constants of the integer form, made once a row and kept in registers: left to itself
// the compiler builds several of them again in every group.
struct OverOpaqueLanes {
    __m256i pick[3];
    __m256i place[3];
    __m256i high[3];
    __m256i alphaBits;
    __m256i bias;       // one half and the margin
    __m256 weightScale; // 2^24
    __m256 inverse255;
    __m256 k255;
};

__attribute__((target("avx2"))) inline OverOpaqueLanes overOpaqueLanes() {
    OverOpaqueLanes l;
    for (int c = 0; c < 3; ++c) {
        l.pick[c] = _mm256_load_si256(reinterpret_cast<const __m256i*>(kOverOpaqueMasks.pick[c]));
        l.place[c] = _mm256_load_si256(reinterpret_cast<const __m256i*>(kOverOpaqueMasks.place[c]));
        l.high[c] = _mm256_load_si256(reinterpret_cast<const __m256i*>(kOverOpaqueMasks.high[c]));
    }
    l.alphaBits = _mm256_set1_epi32(int(0xFF000000u));
    l.bias = _mm256_set1_epi32((1 << 23) + kTieMargin);
    l.weightScale = _mm256_set1_ps(16777216.0f);
    l.inverse255 = _mm256_set1_ps(1.0f / 255.0f);
    l.k255 = _mm256_set1_ps(255.0f);
    // Values the compiler cannot see through, so that it keeps them rather than rebuilding.
    for (int c = 0; c < 3; ++c)
        asm("" : "+x"(l.pick[c]), "+x"(l.place[c]), "+x"(l.high[c]));
    asm("" : "+x"(l.alphaBits), "+x"(l.bias));
    asm("" : "+x"(l.weightScale), "+x"(l.inverse255), "+x"(l.k255));
    return l;
}

// kCheck false: the caller knows that no lane's fraction can come within the margin at this
// opacity (tieRoadFor), so the check is left out.
template <bool kCheck>
__attribute__((target("avx2,fma"))) inline bool
normalOverOpaqueInteger(__m256i sv, __m256i dv, __m256 vop, const OverOpaqueLanes& lanes, __m256i& px) {
    // unitOf with the row's constants.
    const __m256 x = _mm256_cvtepi32_ps(_mm256_srli_epi32(sv, 24));
    const __m256 q = _mm256_mul_ps(x, lanes.inverse255);
    const __m256 unit = _mm256_fmadd_ps(_mm256_fnmadd_ps(q, lanes.k255, x), lanes.inverse255, q);
    const __m256 sa = _mm256_mul_ps(unit, vop);
    const __m256i w = _mm256_cvtps_epi32(_mm256_mul_ps(sa, lanes.weightScale));
    // The least of ((fraction + margin) mod 2^24) << 8 over the channels, unsigned: at least
    // 2 margin << 8 where every fraction keeps the margin from both integers.
    __m256i nearest = _mm256_set1_epi32(-1);
    __m256i out = lanes.alphaBits;
    for (int c = 0; c < 3; ++c) {
        // S W + D (2^24 - W) as D 2^24 + (S - D) W: one product in place of two.
        const __m256i diff =
            _mm256_sub_epi32(_mm256_shuffle_epi8(sv, lanes.pick[c]), _mm256_shuffle_epi8(dv, lanes.pick[c]));
        const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(diff, w), lanes.bias),
                                             _mm256_shuffle_epi8(dv, lanes.high[c]));
        if constexpr (kCheck)
            nearest = _mm256_min_epu32(nearest, _mm256_slli_epi32(sum, 8));
        out = _mm256_or_si256(out, _mm256_shuffle_epi8(sum, lanes.place[c]));
    }
    px = out;
    if constexpr (!kCheck)
        return true;
    const __m256i least = _mm256_set1_epi32(2 * kTieMargin << 8);
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_max_epu32(nearest, least), nearest)) == -1;
}

// Eight pixels below full opacity, blended where they lie (empty lanes compute what is
// dropped): over a backdrop opaque throughout in integers, or in the float rule's shorter form
// where a rounding is too close to call; otherwise the float rule.
template <TieRoad kRoad>
__attribute__((target("avx2,fma"))) inline __m256i normalEightTranslucent(__m256i sv, __m256i dv, __m256 vop,
                                                                          const OverOpaqueLanes& lanes) {
    if (_mm256_testc_si256(dv, lanes.alphaBits)) { // every backdrop alpha 255
        if constexpr (kRoad != TieRoad::Float) {
            __m256i px;
            if (normalOverOpaqueInteger<kRoad == TieRoad::Checked>(sv, dv, vop, lanes, px))
                return px;
        }
    }
    const __m256i sEmpty = _mm256_cmpeq_epi32(_mm256_and_si256(sv, lanes.alphaBits), _mm256_setzero_si256());
    if (_mm256_testc_si256(dv, lanes.alphaBits))
        return _mm256_blendv_epi8(normalOverOpaqueBytes(sv, dv, vop), dv, sEmpty);
    return _mm256_blendv_epi8(packPixels(normalEight<false>(sv, dv, vop)), dv, sEmpty);
}

// Normal below full opacity: every pixel that is not empty needs the arithmetic, so there is
// nothing to pack; groups of eight wholly empty source pixels are skipped. The row's last
// pixels go through the same eight-lane rule with empty source lanes after them.
template <TieRoad kRoad>
__attribute__((target("avx2,fma"))) void normalRowTranslucentAvx2(uint8_t* d, const uint8_t* s, int64_t n,
                                                                  float opc, const OverOpaqueLanes& lanes) {
    const __m256 vop = _mm256_set1_ps(opc);
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i * 4));
        if (_mm256_testz_si256(sv, lanes.alphaBits))
            continue;
        __m256i* dq = reinterpret_cast<__m256i*>(d + i * 4);
        _mm256_storeu_si256(dq, normalEightTranslucent<kRoad>(sv, _mm256_loadu_si256(dq), vop, lanes));
    }
    if (i < n) {
        const int rest = int(n - i);
        alignas(32) uint32_t sp[8] = {}, dp[8] = {};
        std::memcpy(sp, s + i * 4, size_t(rest) * 4);
        std::memcpy(dp, d + i * 4, size_t(rest) * 4);
        for (int l = rest; l < 8; ++l)
            dp[l] = dp[0]; // a backdrop like the row's; the empty source lanes leave it
        const __m256i px = normalEightTranslucent<kRoad>(
            _mm256_load_si256(reinterpret_cast<const __m256i*>(sp)),
            _mm256_load_si256(reinterpret_cast<const __m256i*>(dp)), vop, lanes);
        _mm256_store_si256(reinterpret_cast<__m256i*>(dp), px);
        std::memcpy(d + i * 4, dp, size_t(rest) * 4);
    }
}

// Normal at full opacity for a translucent source pixel over a backdrop pixel that is not empty.
// There sa = A / 255 and dA = B / 255 for the alpha bytes A and B, and the float rule's channel
// is, in exact arithmetic, x = (255 S A + D B (255 - A)) / (255 A + B (255 - A)) in byte units:
// num / den, both sums of products of integers below 2^24, which floats hold exactly. The float
// rule's byte is floor(x + 1/2) except where x + 1/2 lies within 6.3e-5 of an integer (its
// largest error over all 256^4 inputs at full opacity, as measured against x in double
// precision). Here x + 1/2 is num (2^16 / den) + 2^15 in units of 2^-16, off by at most 3.1e-5
// (the quotient, the fused product and sum, the conversion each round once), so the byte is the
// lane's third byte; where some lane's fraction lies within kRationalMargin / 2^16 = 2.4e-4 of
// an integer, more than both errors together with room, the float rule takes the eight. The
// alpha byte is den / 255 rounded, whose fraction never comes within 1 / 510 of a half. The
// same form holds for an opaque source (x = S) or backdrop (x = k / 255, never a close call).
constexpr int32_t kRationalMargin = 16;

struct RationalMasks {
    alignas(32) int8_t pick[3][32];  // byte c of each pixel, alone in its 32-bit lane
    alignas(32) int8_t place[3][32]; // the third byte of each 32-bit lane to byte c
    constexpr RationalMasks() : pick{}, place{} {
        for (int c = 0; c < 3; ++c) {
            for (int i = 0; i < 32; ++i) {
                pick[c][i] = i % 4 == 0 ? int8_t((i & 15) + c) : int8_t(-1);
                place[c][i] = i % 4 == c ? int8_t((i & 15) - c + 2) : int8_t(-1);
            }
        }
    }
};

constexpr RationalMasks kRationalMasks{};

// Eight pixels through the rational form (every source alpha above 0); false where a lane
// comes within the margin of a rounding tie, px then not to be used. Its constants are plain
// loads and broadcasts the compiler folds into the instructions that use them: held in
// registers beside the sorting pass's they were spilled and reloaded, an instruction each.
__attribute__((target("avx2,fma"))) inline bool normalRational(__m256i sv, __m256i dv, __m256i& px) {
    const __m256 k255 = _mm256_set1_ps(255.0f);
    const __m256 a = _mm256_cvtepi32_ps(_mm256_srli_epi32(sv, 24));
    const __m256 b = _mm256_cvtepi32_ps(_mm256_srli_epi32(dv, 24));
    const __m256 w1 = _mm256_mul_ps(a, k255);
    const __m256 w2 = _mm256_mul_ps(b, _mm256_sub_ps(k255, a));
    const __m256 den = _mm256_add_ps(w1, w2);
    const __m256 scale = _mm256_div_ps(_mm256_set1_ps(65536.0f), den);
    __m256i out = _mm256_slli_epi32(
        _mm256_cvttps_epi32(_mm256_fmadd_ps(den, _mm256_set1_ps(1.0f / 255.0f), _mm256_set1_ps(0.5f))), 24);
    // Each channel's fraction plus the margin, mod 2^16, in the low half of its lane: below
    // twice the margin where the rounding is a close call.
    __m256i nearest = _mm256_set1_epi32(-1);
    for (int c = 0; c < 3; ++c) {
        const __m256i pick = _mm256_load_si256(reinterpret_cast<const __m256i*>(kRationalMasks.pick[c]));
        const __m256 sc = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(sv, pick));
        const __m256 dc = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(dv, pick));
        const __m256 num = _mm256_fmadd_ps(sc, w1, _mm256_mul_ps(dc, w2)); // exact
        const __m256i x = _mm256_cvtps_epi32(_mm256_fmadd_ps(num, scale, _mm256_set1_ps(32768.0f)));
        nearest = _mm256_min_epu16(nearest, _mm256_add_epi16(x, _mm256_set1_epi16(short(kRationalMargin))));
        out = _mm256_or_si256(out, _mm256_shuffle_epi8(x, _mm256_load_si256(reinterpret_cast<const __m256i*>(
                                                              kRationalMasks.place[c]))));
    }
    px = out;
    const __m256i closeCall = _mm256_set1_epi16(short(2 * kRationalMargin - 1));
    const __m256i close = _mm256_cmpeq_epi16(_mm256_min_epu16(nearest, closeCall), nearest);
    return (_mm256_movemask_epi8(close) & 0x33333333) == 0;
}

// normalRational where it holds, the float rule for the eight where it does not.
__attribute__((target("avx2,fma"))) inline __m256i normalTranslucentPairs(__m256i sv, __m256i dv) {
    __m256i px;
    if (!normalRational(sv, dv, px)) [[unlikely]]
        px = packPixels(normalEightAny(sv, dv, _mm256_set1_ps(1.0f)));
    return px;
}

// The lane moves that pack the lanes clear in an 8-bit mask to the front, for vpermd, and how
// many they are: indexed by the lanes left where they are, the mask the sorting pass reads
// straight off its compares.
struct PackTable {
    alignas(32) int32_t lanes[256][8];
    uint8_t count[256];
    PackTable() {
        for (int m = 0; m < 256; ++m) {
            int k = 0;
            for (int l = 0; l < 8; ++l)
                if (!(m & (1 << l)))
                    lanes[m][k++] = l;
            count[m] = uint8_t(k);
            for (; k < 8; ++k)
                lanes[m][k] = 0;
        }
    }
};

const PackTable& packTable() {
    static const PackTable table; // thread-safe first use
    return table;
}

// The packed pixels of a chunk blended and each written back to its position in d, eight at a time,
// lane by lane from the register. The last, partly filled eight is padded with copies of its first
// pixel, position included, written in one store each past the end, so that it takes the same
// road: its copies give that pixel's bytes again and write them where the pixel went, after it.
// (Padding and writing back lane by lane, a loop of its own each, cost two mispredicted loop ends
// a chunk.) The arrays hold eight past the chunk for this.
__attribute__((target("avx2,fma"))) inline void blendPacked(uint32_t* ps, uint32_t* pd, int32_t* at, int64_t k,
                                                            uint8_t* d) {
    auto put = [d](int32_t position, int value) { std::memcpy(d + size_t(position) * 4, &value, 4); };
    const int64_t whole = k & ~int64_t(7);
    if (whole < k) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(ps + k), _mm256_set1_epi32(int(ps[whole])));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pd + k), _mm256_set1_epi32(int(pd[whole])));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + k), _mm256_set1_epi32(at[whole]));
    }
    for (int64_t q = 0; q < k; q += 8) {
        const __m256i px =
            normalTranslucentPairs(_mm256_load_si256(reinterpret_cast<const __m256i*>(ps + q)),
                                   _mm256_load_si256(reinterpret_cast<const __m256i*>(pd + q)));
        const __m128i lo = _mm256_castsi256_si128(px);
        const __m128i hi = _mm256_extracti128_si256(px, 1);
        const int32_t* p = at + q;
        put(p[0], _mm_cvtsi128_si32(lo));
        put(p[1], _mm_extract_epi32(lo, 1));
        put(p[2], _mm_extract_epi32(lo, 2));
        put(p[3], _mm_extract_epi32(lo, 3));
        put(p[4], _mm_cvtsi128_si32(hi));
        put(p[5], _mm_extract_epi32(hi, 1));
        put(p[6], _mm_extract_epi32(hi, 2));
        put(p[7], _mm_extract_epi32(hi, 3));
    }
}

// One eight of the sorting pass below (the eight at position in the chunk, its pixels sv and dv
// already read): k is the count of packed pixels so far. kWhole: eights of empty source pixels
// are skipped and eights over a backdrop opaque throughout blended in integers, each counted in
// whole; without it every eight takes the general road, which gives the same bytes.
template <bool kWhole>
__attribute__((target("avx2,fma"))) inline void sortEight(__m256i sv, __m256i dv, uint8_t* dq,
                                                          __m256i position, const PackTable& pack,
                                                          uint32_t* ps, uint32_t* pd, int32_t* at,
                                                          int64_t& k, int64_t& whole) {
    if constexpr (kWhole) {
        const __m256i alphaBits = _mm256_set1_epi32(int(0xFF000000u));
        if (_mm256_testz_si256(sv, alphaBits)) {
            ++whole;
            return;
        }
        if (_mm256_testc_si256(dv, alphaBits)) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dq), overOpaqueBackdrop(sv, dv));
            ++whole;
            return;
        }
    } else {
        (void)whole;
    }
    // Byte compares in place of masking the alpha bytes first: the lane blend and the lane mask
    // read only each lane's sign bit, which is its alpha byte's compare.
    const __m256i zero = _mm256_setzero_si256();
    const __m256i sEmpty = _mm256_cmpeq_epi8(sv, zero);
    const __m256i sOpaque = _mm256_cmpeq_epi8(sv, _mm256_cmpeq_epi8(zero, zero));
    const __m256i dEmpty = _mm256_cmpeq_epi8(dv, zero);
    const __m256i copy = _mm256_or_si256(sOpaque, _mm256_andnot_si256(sEmpty, dEmpty));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dq),
                        _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(dv), _mm256_castsi256_ps(sv),
                                                             _mm256_castsi256_ps(copy))));
    const auto kept = unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_or_si256(sEmpty, copy))));
    const __m256i move = _mm256_load_si256(reinterpret_cast<const __m256i*>(pack.lanes[kept]));
    const __m256i packedS = _mm256_permutevar8x32_epi32(sv, move);
    const __m256i packedD = _mm256_permutevar8x32_epi32(dv, move);
    // The pack table's lane numbers are the picked lanes' places in the eight: added to the
    // eight's start they are the positions, without a third shuffle.
    const __m256i positions = _mm256_add_epi32(position, move);
    // Stores bound this pass more than arithmetic: an eight of a painted pair of layers rarely
    // has more than four pixels to pack (a fifth of its pixels), so the first four go in stores
    // of half the width and the other four only where there are more.
    const int64_t count = pack.count[kept];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(ps + k), _mm256_castsi256_si128(packedS));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pd + k), _mm256_castsi256_si128(packedD));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at + k), _mm256_castsi256_si128(positions));
    if (count > 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ps + k + 4), _mm256_extracti128_si256(packedS, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pd + k + 4), _mm256_extracti128_si256(packedD, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + k + 4), _mm256_extracti128_si256(positions, 1));
    }
    k += count;
}

// The sorting pass over the m pixels of a chunk at sb and db, its whole eights through sortEight
// and the pixels after them one at a time; returns the count of packed pixels and adds to whole
// the eights taken in whole.
// kAheadBytes: how far ahead of the eights it sorts the pass asks for the rows, a line of each
// row every two eights, so that they come in while the chunk's packed pixels are blended (which
// read nothing of the rows) and the sorting pass after finds them near. Only lines of the run,
// which ends runBytes from sb: a row of a flatten, shorter than the distance, asks for none
// (the flatten asks for its next rows itself).
constexpr int64_t kAheadBytes = 4096;

template <bool kWhole>
__attribute__((target("avx2,fma"))) inline int64_t sortChunk(const uint8_t* sb, uint8_t* db, int64_t m,
                                                             int64_t runBytes, const PackTable& pack,
                                                             uint32_t* ps, uint32_t* pd, int32_t* at,
                                                             int64_t& whole) {
    const __m256i eight = _mm256_set1_epi32(8);
    // 64-bit counts: as int they were sign-extended again for every address made from them.
    int64_t k = 0;
    int64_t j = 0;
    __m256i position = _mm256_setzero_si256(); // the start of the eight, in every lane
    // Each eight's pixels are read one eight ahead, before the stores of the eight before
    // them, so the loads the next eight waits on are not queued behind those stores (a few per
    // cent on rows already in the cache). The last eight, with none after it, is taken on its own.
    if (m >= 8) {
        const int64_t last = (m & ~int64_t(7)) - 8; // where the last whole eight starts
        __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sb));
        __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(db));
        // Two eights a turn, so that the eight read ahead needs no register copy of its own.
        for (; j + 8 < last; j += 16) {
            if (j * 4 + kAheadBytes < runBytes) {
                __builtin_prefetch(sb + j * 4 + kAheadBytes, 0, 3);
                __builtin_prefetch(db + j * 4 + kAheadBytes, 1, 3);
            }
            const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sb + j * 4 + 32));
            const __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(db + j * 4 + 32));
            sortEight<kWhole>(sv, dv, db + j * 4, position, pack, ps, pd, at, k, whole);
            position = _mm256_add_epi32(position, eight);
            sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sb + j * 4 + 64));
            dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(db + j * 4 + 64));
            sortEight<kWhole>(s1, d1, db + j * 4 + 32, position, pack, ps, pd, at, k, whole);
            position = _mm256_add_epi32(position, eight);
        }
        for (; j < last; j += 8) {
            const __m256i sNext = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sb + j * 4 + 32));
            const __m256i dNext = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(db + j * 4 + 32));
            sortEight<kWhole>(sv, dv, db + j * 4, position, pack, ps, pd, at, k, whole);
            position = _mm256_add_epi32(position, eight);
            sv = sNext;
            dv = dNext;
        }
        sortEight<kWhole>(sv, dv, db + j * 4, position, pack, ps, pd, at, k, whole);
        j += 8;
    }
    for (; j < m; ++j) {
        const uint32_t sv = load32(sb + j * 4);
        const uint32_t dv = load32(db + j * 4);
        if ((sv >> 24) == 0)
            continue;
        if ((sv >> 24) == 255 || (dv >> 24) == 0) {
            std::memcpy(db + j * 4, &sv, 4);
            continue;
        }
        ps[k] = sv;
        pd[k] = dv;
        at[k] = int32_t(j);
        ++k;
    }
    return k;
}

// Normal at full opacity. Per chunk of a row, a first pass skips groups of eight empty source
// pixels, blends a group over a backdrop opaque throughout in integers, and otherwise copies the
// pixels whose result is the source's bytes (an opaque source, an empty backdrop), keeps those
// whose source is empty, and packs the rest, with their backdrop pixels and positions, into short
// arrays (a shuffle per eight picked by the lane mask); a second pass blends the packed pixels
// eight at a time through the rational form and writes each back to its position.
//
// The two whole-eight cases are what a flatten meets (a layer over an opaque backdrop, wide empty
// areas); a painted pair of layers, pixels of every kind side by side, almost never gives one, and
// there their tests cost about a tenth of the pass. So a chunk where fewer than one eight in
// sixteen was taken in whole leaves them out for the next chunks, and every fourth chunk tries
// them again: the bytes are the same either way.
__attribute__((target("avx2,fma"))) void normalRowOpaqueAvx2(uint8_t* d, const uint8_t* s, int64_t n) {
    const PackTable& pack = packTable();
    // Each chunk ends in a partly filled eight of packed pixels and a loop start: a chunk of
    // 1024 pixels pays that a quarter as often as one of 256, and with its three short arrays
    // (13 KB) still stays in the first-level cache beside the rows it blends.
    constexpr int kChunk = 1024;
    alignas(32) uint32_t ps[kChunk + 8];
    alignas(32) uint32_t pd[kChunk + 8];
    alignas(32) int32_t at[kChunk + 8];
    bool tryWhole = true;
    int64_t chunk = 0;
    for (int64_t base = 0; base < n; base += kChunk, ++chunk) {
        const int64_t m = std::min<int64_t>(kChunk, n - base);
        const uint8_t* sb = s + base * 4;
        uint8_t* db = d + base * 4;
        int64_t k = 0;
        const int64_t runBytes = (n - base) * 4; // from this chunk to the row's end
        if (tryWhole || chunk % 4 == 0) {
            int64_t whole = 0;
            k = sortChunk<true>(sb, db, m, runBytes, pack, ps, pd, at, whole);
            tryWhole = whole * 16 * 8 >= m;
        } else {
            int64_t none = 0;
            k = sortChunk<false>(sb, db, m, runBytes, pack, ps, pd, at, none);
        }
        blendPacked(ps, pd, at, k, db);
    }
}

__attribute__((target("avx2,fma"))) void normalFloatsAvx2(float* out, const uint8_t* d, const uint8_t* s,
                                                          int64_t n, float opc) {
    const __m256 vop = _mm256_set1_ps(opc);
    for (int64_t i = 0; i < n; i += 8) {
        // The last group padded with copies of its first pixel, as the row kernel pads.
        const int lanes = int(std::min<int64_t>(8, n - i));
        alignas(32) uint32_t sp[8], dp[8];
        for (int l = 0; l < 8; ++l) {
            sp[l] = load32(s + (i + (l < lanes ? l : 0)) * 4);
            dp[l] = load32(d + (i + (l < lanes ? l : 0)) * 4);
        }
        const EightResults f = normalEightAny(_mm256_load_si256(reinterpret_cast<const __m256i*>(sp)),
                                              _mm256_load_si256(reinterpret_cast<const __m256i*>(dp)), vop);
        alignas(32) float v[4][8];
        for (int c = 0; c < 4; ++c)
            _mm256_store_ps(v[c], f.c[c]);
        for (int l = 0; l < lanes; ++l)
            for (int c = 0; c < 4; ++c)
                out[(i + l) * 4 + c] = v[c][l];
    }
}

// GCC 12 takes the undefined vectors its AVX-512 headers pass for unused merge operands for
// uninitialised reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The same road sixteen pixels a vector on AVX-512, where the packing is one compress
// instruction.
__attribute__((target("avx512f"))) inline __m512 unitOf16(__m512i bytes) {
    const __m512 x = _mm512_cvtepi32_ps(bytes);
    const __m512 c = _mm512_set1_ps(1.0f / 255.0f);
    const __m512 q = _mm512_mul_ps(x, c);
    const __m512 r = _mm512_fnmadd_ps(q, _mm512_set1_ps(255.0f), x); // exact: x - q * 255
    return _mm512_fmadd_ps(r, c, q);
}

struct SixteenResults {
    __m512 c[4];
};

// kOpaqueBackdrop: every destination alpha is 255, so dA is exactly 1 and the products by it
// return their other factor unchanged; they are left out.
template <bool kOpaqueBackdrop>
__attribute__((target("avx512f"))) inline SixteenResults normalSixteen(__m512i sv, __m512i dv, __m512 vop,
                                                                       bool& unitAlpha) {
    const __m512i low = _mm512_set1_epi32(0xFF);
    const __m512 one = _mm512_set1_ps(1.0f);
    const __m512 sa = _mm512_mul_ps(unitOf16(_mm512_srli_epi32(sv, 24)), vop);
    const __m512 rest = _mm512_sub_ps(one, sa);
    __m512 dA = one;
    __m512 outA;
    if constexpr (kOpaqueBackdrop) {
        outA = _mm512_add_ps(sa, rest);
    } else {
        dA = unitOf16(_mm512_srli_epi32(dv, 24));
        outA = _mm512_add_ps(sa, _mm512_mul_ps(dA, rest));
    }
    unitAlpha = _mm512_cmp_ps_mask(outA, one, _CMP_EQ_OQ) == 0xFFFF;
    SixteenResults out;
    for (int c = 0; c < 3; ++c) {
        const __m512 sc = unitOf16(_mm512_and_si512(_mm512_srli_epi32(sv, unsigned(8 * c)), low));
        const __m512 dc = unitOf16(_mm512_and_si512(_mm512_srli_epi32(dv, unsigned(8 * c)), low));
        const __m512 back =
            kOpaqueBackdrop ? _mm512_mul_ps(dc, rest) : _mm512_mul_ps(_mm512_mul_ps(dc, dA), rest);
        const __m512 num = _mm512_add_ps(_mm512_mul_ps(sc, sa), back);
        out.c[c] = unitAlpha ? num : _mm512_div_ps(num, outA);
    }
    out.c[3] = outA;
    return out;
}

// Results to pixels. Every result is at least 0 (sums, products and quotients of numbers that
// are), so only the upper clamp is needed; a result alpha of exactly 1 is the byte 255.
__attribute__((target("avx512f"))) inline __m512i byteOf16(__m512 v) {
    const __m512 c = _mm512_min_ps(v, _mm512_set1_ps(1.0f));
    return _mm512_cvttps_epi32(_mm512_add_ps(_mm512_mul_ps(c, _mm512_set1_ps(255.0f)), _mm512_set1_ps(0.5f)));
}

__attribute__((target("avx512f"))) inline __m512i packPixels16(const SixteenResults& f, bool unitAlpha) {
    const __m512i a =
        unitAlpha ? _mm512_set1_epi32(int(0xFF000000u)) : _mm512_slli_epi32(byteOf16(f.c[3]), 24);
    return _mm512_or_si512(_mm512_or_si512(byteOf16(f.c[0]), _mm512_slli_epi32(byteOf16(f.c[1]), 8)),
                           _mm512_or_si512(_mm512_slli_epi32(byteOf16(f.c[2]), 16), a));
}

// Sixteen packed pixels through the rule above, picking the opaque-backdrop form when it
// applies.
__attribute__((target("avx512f"))) inline SixteenResults normalSixteenAny(__m512i sv, __m512i dv, __m512 vop,
                                                                          bool& unitAlpha) {
    const __m512i alphaBits = _mm512_set1_epi32(int(0xFF000000u));
    if (_mm512_cmpeq_epi32_mask(_mm512_and_si512(dv, alphaBits), alphaBits) == 0xFFFF)
        return normalSixteen<true>(sv, dv, vop, unitAlpha);
    return normalSixteen<false>(sv, dv, vop, unitAlpha);
}

__attribute__((target("avx512f"))) void normalRowAvx512(uint8_t* d, const uint8_t* s, int64_t n, float opc) {
    const bool copyOpaque = opc >= 1.0f;
    const __m512 vop = _mm512_set1_ps(opc);
    const __m512i alphaBits = _mm512_set1_epi32(int(0xFF000000u));
    // At full opacity the pixels to blend are packed first: opaque and empty ones, most of a
    // painted layer, then cost no arithmetic. (Blending dense groups where they lie instead
    // measured slower on a stack of 30 % translucent pixels.) The results go back with one
    // expand and one masked store a group; a row's last group is read and written under a
    // mask, its lanes past the row reading as empty.
    constexpr int kChunk = 256;
    constexpr int kGroups = kChunk / 16;
    alignas(64) uint32_t ps[kChunk + 16];
    alignas(64) uint32_t pd[kChunk + 16];
    alignas(64) uint32_t results[kChunk + 16];
    __mmask16 restOf[kGroups];
    int groupAt[kGroups];
    for (int64_t base = 0; base < n; base += kChunk) {
        const int m = int(std::min<int64_t>(kChunk, n - base));
        const uint8_t* sb = s + base * 4;
        uint8_t* db = d + base * 4;
        int k = 0;
        int groups = 0;
        for (int j = 0; j < m; j += 16) {
            const __mmask16 inRow = m - j >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (m - j)) - 1u);
            const __m512i sv = _mm512_maskz_loadu_epi32(inRow, sb + j * 4);
            const __m512i sa8 = _mm512_and_si512(sv, alphaBits);
            const __mmask16 empty = _mm512_cmpeq_epi32_mask(sa8, _mm512_setzero_si512());
            if (empty == 0xFFFF)
                continue;
            uint8_t* dq = db + j * 4;
            const __m512i dv = _mm512_maskz_loadu_epi32(inRow, dq);
            if (!copyOpaque) {
                // Below full opacity every pixel that is not empty needs the arithmetic: the
                // sixteen are blended where they lie (empty lanes compute what is dropped).
                bool unitAlpha = false;
                const __m512i px = packPixels16(normalSixteenAny(sv, dv, vop, unitAlpha), unitAlpha);
                _mm512_mask_storeu_epi32(dq, __mmask16(~empty), px);
                continue;
            }
            const __mmask16 opaque = _mm512_cmpeq_epi32_mask(sa8, alphaBits);
            if (opaque != 0)
                _mm512_mask_storeu_epi32(dq, opaque, sv);
            const __mmask16 rest = __mmask16(~(empty | opaque));
            if (rest == 0)
                continue;
            _mm512_storeu_si512(ps + k, _mm512_maskz_compress_epi32(rest, sv));
            _mm512_storeu_si512(pd + k, _mm512_maskz_compress_epi32(rest, dv));
            restOf[groups] = rest;
            groupAt[groups] = j;
            ++groups;
            k += __builtin_popcount(unsigned(rest));
        }
        for (int q = 0; q < k; q += 16) {
            const int lanes = std::min(16, k - q);
            for (int l = lanes; l < 16; ++l) {
                ps[q + l] = ps[q];
                pd[q + l] = pd[q];
            }
            bool unitAlpha = false;
            const SixteenResults f =
                normalSixteenAny(_mm512_load_si512(ps + q), _mm512_load_si512(pd + q), vop, unitAlpha);
            _mm512_store_si512(results + q, packPixels16(f, unitAlpha));
        }
        int taken = 0;
        for (int g = 0; g < groups; ++g) {
            const __mmask16 rest = restOf[g];
            const __m512i packed = _mm512_loadu_si512(results + taken);
            _mm512_mask_storeu_epi32(db + groupAt[g] * 4, rest, _mm512_maskz_expand_epi32(rest, packed));
            taken += __builtin_popcount(unsigned(rest));
        }
    }
}

__attribute__((target("avx512f"))) void normalFloatsAvx512(float* out, const uint8_t* d, const uint8_t* s,
                                                           int64_t n, float opc) {
    const __m512 vop = _mm512_set1_ps(opc);
    for (int64_t i = 0; i < n; i += 16) {
        const int lanes = int(std::min<int64_t>(16, n - i));
        alignas(64) uint32_t sp[16], dp[16];
        for (int l = 0; l < 16; ++l) {
            sp[l] = load32(s + (i + (l < lanes ? l : 0)) * 4);
            dp[l] = load32(d + (i + (l < lanes ? l : 0)) * 4);
        }
        bool unitAlpha = false;
        const SixteenResults f =
            normalSixteenAny(_mm512_load_si512(sp), _mm512_load_si512(dp), vop, unitAlpha);
        alignas(64) float v[4][16];
        for (int c = 0; c < 4; ++c)
            _mm512_store_ps(v[c], f.c[c]);
        for (int l = 0; l < lanes; ++l)
            for (int c = 0; c < 4; ++c)
                out[(i + l) * 4 + c] = v[c][l];
    }
}

#pragma GCC diagnostic pop
#pragma GCC pop_options

// The best vector road this processor runs for Normal: 2 AVX-512, 1 AVX2 with FMA, 0 the
// SSE2 baseline every x86-64 has.
int bestRoad() {
    static const int road = __builtin_cpu_supports("avx512f")                                 ? 2
                            : __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? 1
                                                                                              : 0;
    return road;
}
#endif

// A block of rows: the same run of pixels in each, at byte strides of their own, and where the
// source rows that follow the block begin (for prefetching; may be null).
struct Rows {
    uint8_t* d;
    int64_t dStride;
    const uint8_t* s;
    int64_t sStride;
    int64_t count;
    const uint8_t* after;
};

// fn(d, s) for each row of the block, with the source row two ahead asked for first: the rows
// of a tile a band meets are short runs the processor's own prefetch hardly ramps up on.
template <typename Fn> inline void eachRow(const Rows& rows, int64_t n, Fn&& fn) {
    for (int64_t y = 0; y < rows.count; ++y) {
        const uint8_t* ahead = y + 2 < rows.count ? rows.s + (y + 2) * rows.sStride
                               : rows.after       ? rows.after + (y + 2 - rows.count) * rows.sStride
                                                  : nullptr;
        if (ahead)
            for (int64_t b = 0; b < n * 4; b += 64)
                __builtin_prefetch(ahead + b);
        fn(rows.d + y * rows.dStride, rows.s + y * rows.sStride);
    }
}

void normalRowsOn(int road, const Rows& rows, int64_t n, float opacity) {
    if (n <= 0 || rows.count <= 0)
        return;
#if defined(VESK_FLATTEN_AVX2)
    road = std::min(road, bestRoad());
    if (road > 0) {
        const float opc = colourmath::clampUnitOrZero(opacity);
        // So small an opacity that some sa may round to 0: the scalar rule's. At full opacity
        // the AVX2 road serves AVX-512 too: its integer form over an opaque backdrop, which
        // is what a flatten meets, does less than sixteen lanes of the float rule.
        if (!(unitTable()[1] * opc > 0.0f)) {
            eachRow(rows, n,
                    [&](uint8_t* d, const uint8_t* s) { scalarRow(BlendMode::Normal, d, s, n, opacity); });
        } else if (road >= 2 && opc < 1.0f) {
            eachRow(rows, n, [&](uint8_t* d, const uint8_t* s) { normalRowAvx512(d, s, n, opc); });
        } else if (opc < 1.0f) {
            const OverOpaqueLanes lanes = overOpaqueLanes();
            switch (tieRoadCached(opc)) {
            case TieRoad::Clear:
                eachRow(rows, n, [&](uint8_t* d, const uint8_t* s) {
                    normalRowTranslucentAvx2<TieRoad::Clear>(d, s, n, opc, lanes);
                });
                break;
            case TieRoad::Checked:
                eachRow(rows, n, [&](uint8_t* d, const uint8_t* s) {
                    normalRowTranslucentAvx2<TieRoad::Checked>(d, s, n, opc, lanes);
                });
                break;
            case TieRoad::Float:
                eachRow(rows, n, [&](uint8_t* d, const uint8_t* s) {
                    normalRowTranslucentAvx2<TieRoad::Float>(d, s, n, opc, lanes);
                });
                break;
            }
        } else {
            // Rows that follow each other without a gap in both (a whole tile's width, as a
            // merge gives) are one run: each row of its own paid its set-up and its last, partly
            // filled eight of packed pixels, again for every row of 256 pixels a tile has.
            if (rows.count > 1 && rows.dStride == n * 4 && rows.sStride == n * 4)
                normalRowOpaqueAvx2(rows.d, rows.s, n * rows.count);
            else
                eachRow(rows, n, [&](uint8_t* d, const uint8_t* s) { normalRowOpaqueAvx2(d, s, n); });
        }
        return;
    }
#else
    (void)road;
#endif
#if defined(__SSE2__)
    eachRow(rows, n, [&](uint8_t* d, const uint8_t* s) {
        vectorRow<NormalRule>(BlendMode::Normal, d, s, n, opacity);
    });
#else
    eachRow(rows, n, [&](uint8_t* d, const uint8_t* s) { scalarRow(BlendMode::Normal, d, s, n, opacity); });
#endif
}

} // namespace

bool rowKernelCovers(BlendMode mode, float hueBlend) {
    if (mode == BlendMode::Normal)
        return !(hueBlend > shaderconst::kHueBlendOff);
    return hasRowKernel(mode);
}

bool hasRowKernel(BlendMode mode) {
    switch (mode) {
    case BlendMode::Normal:
    case BlendMode::Multiply:
    case BlendMode::Screen:
    case BlendMode::Darken:
    case BlendMode::Lighten:
    case BlendMode::LinearBurn:
    case BlendMode::LinearDodge:
    case BlendMode::Difference:
    case BlendMode::Exclusion:
    case BlendMode::Subtract:
    case BlendMode::Allanon:
    case BlendMode::GrainExtract:
    case BlendMode::GrainMerge:
    case BlendMode::LinearLight:
        return true;
    default:
        return false;
    }
}

int bestRowKernelRoad() {
#if defined(VESK_FLATTEN_AVX2)
    return bestRoad();
#else
    return 0;
#endif
}

void normalRowOn(int road, uint8_t* d, const uint8_t* s, int64_t n, float opacity) {
    normalRowsOn(road, Rows{d, 0, s, 0, 1, nullptr}, n, opacity);
}

bool normalFloatsOn(int road, float* out, const uint8_t* d, const uint8_t* s, int64_t n, float opacity) {
#if defined(VESK_FLATTEN_AVX2)
    road = std::min(road, bestRoad());
    if (road >= 2) {
        normalFloatsAvx512(out, d, s, n, colourmath::clampUnitOrZero(opacity));
        return true;
    }
    if (road == 1) {
        normalFloatsAvx2(out, d, s, n, colourmath::clampUnitOrZero(opacity));
        return true;
    }
#else
    (void)road;
#endif
#if defined(__SSE2__)
    vectorFloats<NormalRule>(out, d, s, n, opacity);
    return true;
#else
    (void)out, (void)d, (void)s, (void)n, (void)opacity;
    return false;
#endif
}

// The separable modes with a vector row, for the two switches below.
#define VESK_SEPARABLE_ROW_MODES(X)                                                                          \
    X(Multiply)                                                                                              \
    X(Screen)                                                                                                \
    X(Darken)                                                                                                \
    X(Lighten)                                                                                               \
    X(LinearBurn)                                                                                            \
    X(LinearDodge)                                                                                           \
    X(Difference)                                                                                            \
    X(Exclusion)                                                                                             \
    X(Subtract)                                                                                              \
    X(Allanon)                                                                                               \
    X(GrainExtract)                                                                                          \
    X(GrainMerge)                                                                                            \
    X(LinearLight)

void blendRows(BlendMode mode, uint8_t* d, int64_t dStride, const uint8_t* s, int64_t sStride, int64_t rows,
               int64_t n, float opacity, const uint8_t* after) {
    const Rows block{d, dStride, s, sStride, rows, after};
#if defined(__SSE2__)
    switch (mode) {
#define VESK_ROW_CASE(M)                                                                                     \
    case BlendMode::M:                                                                                       \
        eachRow(block, n, [&](uint8_t* dr, const uint8_t* sr) {                                              \
            vectorRow<SeparableRule<BlendMode::M>>(mode, dr, sr, n, opacity);                                \
        });                                                                                                  \
        return;
    case BlendMode::Normal:
        normalRowsOn(bestRowKernelRoad(), block, n, opacity);
        return;
        VESK_SEPARABLE_ROW_MODES(VESK_ROW_CASE)
#undef VESK_ROW_CASE
    default:
        break;
    }
#endif
    eachRow(block, n, [&](uint8_t* dr, const uint8_t* sr) { scalarRow(mode, dr, sr, n, opacity); });
}

void blendRow(BlendMode mode, uint8_t* d, const uint8_t* s, int64_t n, float opacity) {
    blendRows(mode, d, 0, s, 0, 1, n, opacity);
}

bool blendRowFloats(BlendMode mode, float* out, const uint8_t* d, const uint8_t* s, int64_t n,
                    float opacity) {
#if defined(__SSE2__)
    switch (mode) {
#define VESK_ROW_CASE(M)                                                                                     \
    case BlendMode::M:                                                                                       \
        vectorFloats<SeparableRule<BlendMode::M>>(out, d, s, n, opacity);                                    \
        return true;
    case BlendMode::Normal:
        return normalFloatsOn(bestRowKernelRoad(), out, d, s, n, opacity);
        VESK_SEPARABLE_ROW_MODES(VESK_ROW_CASE)
#undef VESK_ROW_CASE
    default:
        break;
    }
#endif
    (void)out, (void)d, (void)s, (void)n, (void)opacity;
    return false;
}

#undef VESK_SEPARABLE_ROW_MODES

void blendRowReference(BlendMode mode, uint8_t* d, const uint8_t* s, int64_t n, float opacity) {
    scalarRow(mode, d, s, n, opacity);
}

} // namespace vesk::groupflat
