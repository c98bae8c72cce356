#pragma once

#include <cmath>
#include <cstdint>

// e^x for several floats at once, with the bits std::exp gives for each.
//
// The soft round tip's bent ramp takes one exponential a pixel, and the painted bytes hang on
// its last bit, so an approximation will not do. Each lane is evaluated in double precision
// (x = (32n + j) ln 2 / 32 + r, a table of 2^(j/32) and a polynomial in r, relative error
// near 2e-15) and rounded to float:
// that is the correctly rounded result, which the library's expf also returns unless the
// exact value lies within a few thousandths of a float step of a rounding midpoint. Lanes
// whose double lies within 1/128 step of a midpoint (one in sixty-four) and lanes outside
// [kLowest, kHighest] call std::exp itself, so every lane agrees with it bit for bit.
// (tests/brush/test_dab_span.cpp walks the tip's whole argument range against std::exp.)
//
// VESK_DAB_SCALAR builds the plain loop on x86-64 too, as dab_span does.
#if defined(__SSE2__) && !defined(VESK_DAB_SCALAR)
#include <emmintrin.h>
#define VESK_EXP_SSE2 1
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VESK_EXP_AVX2 1
#define VESK_EXP_AVX2_TARGET __attribute__((target("avx2")))
#endif
#endif

namespace vesk::explanes {

inline constexpr float kLowest = -80.0f; // e^-80 is still a normal float
inline constexpr float kHighest = 80.0f;

// out[i] = std::exp(x[i]) for i < n, bit for bit; x and out may be the same array.
void exp(const float* x, int n, float* out);

namespace detail {

// 2^(j/32) for j = 0..31, filled before main.
extern const double kExp2Steps[32];

inline constexpr double k32OverLn2 = 46.166241308446828; // 32 / ln 2
// ln 2 / 32 split so that m x kStepHi is exact for every m this range gives.
inline constexpr double kStepHi = 6.93147180369123816490e-01 / 32.0;
inline constexpr double kStepLo = 1.90821492927058770002e-10 / 32.0;
// Adding 1.5 x 2^52 rounds a double of this range to an integer, which then sits in the low
// bits of the sum.
inline constexpr double kShift = 6755399441055744.0;
// Taylor's terms to r^5: for |r| <= ln 2 / 64 the first term left out is below 2e-15.
inline constexpr double kC2 = 1.0 / 2.0, kC3 = 1.0 / 6.0, kC4 = 1.0 / 24.0, kC5 = 1.0 / 120.0;

// The low 29 bits of a double's mantissa are what rounding to float drops; a midpoint lies at
// 2^28, and "near" is within 2^22 of it (1/128 of a float step).
inline constexpr int32_t kNearFrom = (1 << 28) - (1 << 22);
inline constexpr int32_t kNearSpan = 1 << 23;

// The lanes of `redo` (bit i for lane i) taken again by std::exp itself: those too near a
// float midpoint for the lanes' rounding to be sure of, and those outside the range.
inline void redoWithStdExp(const float* xs, float* ys, int lanes, int redo) {
    for (int i = 0; i < lanes; ++i) {
        if (redo & (1 << i))
            ys[i] = std::exp(xs[i]);
    }
}

} // namespace detail

#if VESK_EXP_SSE2
namespace detail {

// e^x of two doubles from floats inside [kLowest, kHighest]; nearMask gets bit 0 / bit 2 set
// for a lane whose result sits near a float rounding midpoint.
inline __m128d exp2d(__m128d x, int& nearMask) {
    const __m128d shifted = _mm_add_pd(_mm_mul_pd(x, _mm_set1_pd(k32OverLn2)), _mm_set1_pd(kShift));
    const __m128d m = _mm_sub_pd(shifted, _mm_set1_pd(kShift));
    const __m128d r =
        _mm_sub_pd(_mm_sub_pd(x, _mm_mul_pd(m, _mm_set1_pd(kStepHi))), _mm_mul_pd(m, _mm_set1_pd(kStepLo)));
    const __m128i bits = _mm_castpd_si128(shifted);
    const __m128i j = _mm_and_si128(bits, _mm_set1_epi64x(31));
    const int j0 = _mm_cvtsi128_si32(j), j1 = _mm_cvtsi128_si32(_mm_srli_si128(j, 8));
    const __m128d step = _mm_loadh_pd(_mm_load_sd(kExp2Steps + j0), kExp2Steps + j1);
    // 2^n with n = (m - j) / 32 goes into the exponent field of 2^(j/32).
    const __m128i scale =
        _mm_add_epi64(_mm_castpd_si128(step), _mm_slli_epi64(_mm_sub_epi64(bits, j), 52 - 5));
    __m128d p = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(kC5), r), _mm_set1_pd(kC4));
    p = _mm_add_pd(_mm_mul_pd(p, r), _mm_set1_pd(kC3));
    p = _mm_add_pd(_mm_mul_pd(p, r), _mm_set1_pd(kC2));
    p = _mm_add_pd(_mm_mul_pd(p, r), _mm_set1_pd(1.0));
    p = _mm_add_pd(_mm_mul_pd(p, r), _mm_set1_pd(1.0));
    const __m128d y = _mm_mul_pd(p, _mm_castsi128_pd(scale));
    const __m128i low = _mm_and_si128(_mm_castpd_si128(y), _mm_set1_epi64x((int64_t(1) << 29) - 1));
    const __m128i off = _mm_sub_epi32(low, _mm_set1_epi32(kNearFrom));
    const __m128i near = _mm_and_si128(_mm_cmpgt_epi32(off, _mm_set1_epi32(-1)),
                                       _mm_cmplt_epi32(off, _mm_set1_epi32(kNearSpan)));
    nearMask = _mm_movemask_ps(_mm_castsi128_ps(near)) & 5;
    return y;
}

} // namespace detail

// e^x of four floats, std::exp's bits.
inline __m128 exp4(__m128 x) {
    using namespace detail;
    const __m128 inRange =
        _mm_and_ps(_mm_cmpge_ps(x, _mm_set1_ps(kLowest)), _mm_cmple_ps(x, _mm_set1_ps(kHighest)));
    int redo = _mm_movemask_ps(inRange) ^ 15;
    const __m128 safe = _mm_and_ps(inRange, x);
    int nearLo = 0, nearHi = 0;
    const __m128d lo = exp2d(_mm_cvtps_pd(safe), nearLo);
    const __m128d hi = exp2d(_mm_cvtps_pd(_mm_movehl_ps(safe, safe)), nearHi);
    redo |= (nearLo & 1) | (nearLo >> 1) | (nearHi & 1) << 2 | (nearHi >> 1) << 2;
    __m128 y = _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
    if (redo != 0) {
        alignas(16) float xs[4];
        alignas(16) float ys[4];
        _mm_store_ps(xs, x);
        _mm_store_ps(ys, y);
        redoWithStdExp(xs, ys, 4, redo);
        y = _mm_load_ps(ys);
    }
    return y;
}
#endif

#if VESK_EXP_AVX2
namespace detail {

VESK_EXP_AVX2_TARGET inline __m256d exp4d(__m256d x, int& nearMask) {
    const __m256d shifted =
        _mm256_add_pd(_mm256_mul_pd(x, _mm256_set1_pd(k32OverLn2)), _mm256_set1_pd(kShift));
    const __m256d m = _mm256_sub_pd(shifted, _mm256_set1_pd(kShift));
    const __m256d r = _mm256_sub_pd(_mm256_sub_pd(x, _mm256_mul_pd(m, _mm256_set1_pd(kStepHi))),
                                    _mm256_mul_pd(m, _mm256_set1_pd(kStepLo)));
    const __m256i bits = _mm256_castpd_si256(shifted);
    const __m256i j = _mm256_and_si256(bits, _mm256_set1_epi64x(31));
    const __m256d step = _mm256_i64gather_pd(kExp2Steps, j, 8);
    const __m256i scale =
        _mm256_add_epi64(_mm256_castpd_si256(step), _mm256_slli_epi64(_mm256_sub_epi64(bits, j), 52 - 5));
    __m256d p = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(kC5), r), _mm256_set1_pd(kC4));
    p = _mm256_add_pd(_mm256_mul_pd(p, r), _mm256_set1_pd(kC3));
    p = _mm256_add_pd(_mm256_mul_pd(p, r), _mm256_set1_pd(kC2));
    p = _mm256_add_pd(_mm256_mul_pd(p, r), _mm256_set1_pd(1.0));
    p = _mm256_add_pd(_mm256_mul_pd(p, r), _mm256_set1_pd(1.0));
    const __m256d y = _mm256_mul_pd(p, _mm256_castsi256_pd(scale));
    const __m256i low = _mm256_and_si256(_mm256_castpd_si256(y), _mm256_set1_epi64x((int64_t(1) << 29) - 1));
    const __m256i off = _mm256_sub_epi32(low, _mm256_set1_epi32(kNearFrom));
    const __m256i near = _mm256_and_si256(_mm256_cmpgt_epi32(off, _mm256_set1_epi32(-1)),
                                          _mm256_cmpgt_epi32(_mm256_set1_epi32(kNearSpan), off));
    nearMask = _mm256_movemask_ps(_mm256_castsi256_ps(near)) & 0x55;
    return y;
}

} // namespace detail

// e^x of eight floats, std::exp's bits.
VESK_EXP_AVX2_TARGET inline __m256 exp8(__m256 x) {
    using namespace detail;
    const __m256 inRange = _mm256_and_ps(_mm256_cmp_ps(x, _mm256_set1_ps(kLowest), _CMP_GE_OQ),
                                         _mm256_cmp_ps(x, _mm256_set1_ps(kHighest), _CMP_LE_OQ));
    int redo = _mm256_movemask_ps(inRange) ^ 255;
    const __m256 safe = _mm256_and_ps(inRange, x);
    int nearLo = 0, nearHi = 0;
    const __m256d lo = exp4d(_mm256_cvtps_pd(_mm256_castps256_ps128(safe)), nearLo);
    const __m256d hi = exp4d(_mm256_cvtps_pd(_mm256_extractf128_ps(safe, 1)), nearHi);
    if ((nearLo | nearHi) != 0) {
        for (int i = 0; i < 4; ++i) {
            redo |= ((nearLo >> (2 * i)) & 1) << i;
            redo |= ((nearHi >> (2 * i)) & 1) << (i + 4);
        }
    }
    __m256 y = _mm256_set_m128(_mm256_cvtpd_ps(hi), _mm256_cvtpd_ps(lo));
    if (redo != 0) {
        alignas(32) float xs[8];
        alignas(32) float ys[8];
        _mm256_store_ps(xs, x);
        _mm256_store_ps(ys, y);
        redoWithStdExp(xs, ys, 8, redo);
        y = _mm256_load_ps(ys);
    }
    return y;
}
#endif

} // namespace vesk::explanes
