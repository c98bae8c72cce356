#include "brush/dab_span.h"

#include "brush/brush_tip.h"
#include "brush/dab_pixel.h"
#include "brush/exp_lanes.h"
#include "core/parallel_for.h"
#include "document/tiles/tiled_canvas.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

// VESK_DAB_SCALAR builds the scalar kernels on x86-64 too, to test them.
#if defined(__SSE2__) && !defined(VESK_DAB_SCALAR)
#include <emmintrin.h>
#define VESK_DAB_SSE2 1
// The source-over kernels also come eight pixels wide, built for AVX2 beside the baseline
// and chosen at run time (AVX2 brings no fused multiply-add, so nothing is contracted).
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VESK_DAB_AVX2 1
#define VESK_DAB_AVX2_TARGET __attribute__((target("avx2")))
#endif
#endif

namespace vesk::dabspan {

namespace {

// The pixel a dab leaves where its strength is 1: the colour itself at full alpha, capped.
[[maybe_unused]] uint32_t solidPixel(const Colour& c, float ceiling) {
    return uint32_t(dabpixel::toByte(c.r)) | uint32_t(dabpixel::toByte(c.g)) << 8 |
           uint32_t(dabpixel::toByte(c.b)) << 16 |
           uint32_t(dabpixel::toByte(1.0f < ceiling ? 1.0f : ceiling)) << 24;
}

void zeroPad(float* cov, int n) {
    for (int i = n, np = paddedLength(n); i < np; ++i)
        cov[i] = 0.0f;
}

#if VESK_DAB_SSE2
// Runs group(q, i) on every group of four pixels. A last, partial group works in place
// when the buffer has room for the whole group (its extra pixels have coverage 0 and are
// written back as they were), on a copy otherwise, so the kernels never touch memory past
// `room` pixels.
template <typename Group> inline void forGroups(uint8_t* p, int n, int room, Group&& group) {
    const int np = paddedLength(n);
    const int whole = room >= np ? np : (n & ~3);
    for (int i = 0; i < whole; i += 4)
        group(p + size_t(i) * 4, i);
    if (whole < n) {
        // The lanes past the row read as opaque: the source-over kernel chooses its form by
        // whether a whole group is opaque, and that must not hang on what the stack held.
        uint8_t tail[16];
        std::memset(tail, 0xff, sizeof tail);
        const size_t bytes = size_t(n - whole) * 4;
        std::memcpy(tail, p + size_t(whole) * 4, bytes);
        group(tail, whole);
        std::memcpy(p + size_t(whole) * 4, tail, bytes);
    }
}

inline __m128 channel(__m128i v, int shift) {
    return _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(v, shift), _mm_set1_epi32(0xff)));
}

// x already scaled to 0..255: clamped, + 0.5, truncated, as toByte packs a channel.
inline __m128i toBytes255(__m128 x) {
    x = _mm_min_ps(_mm_max_ps(x, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    return _mm_cvttps_epi32(_mm_add_ps(x, _mm_set1_ps(0.5f)));
}

inline __m128i packRgba(__m128i r, __m128i g, __m128i b, __m128i a) {
    return _mm_or_si128(_mm_or_si128(r, _mm_slli_epi32(g, 8)),
                        _mm_or_si128(_mm_slli_epi32(b, 16), _mm_slli_epi32(a, 24)));
}

inline __m128i select(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}
#endif

} // namespace

namespace {

// The lowest non-negative float x with pred(x), for a predicate that is false below some
// point and true from there on, found by galloping out from a guess and then halving.
// pred(limit) must hold. Floats of one sign are ordered as their bit patterns.
template <typename Pred> float lowestWhere(Pred pred, float guess, float limit) {
    auto at = [](int64_t b) { return std::bit_cast<float>(uint32_t(b)); };
    const int64_t top = std::bit_cast<uint32_t>(limit);
    int64_t lo, hi; // !pred(lo) (or lo is -1, below every float), pred(hi)
    int64_t step = 1;
    const int64_t g = std::min<int64_t>(std::bit_cast<uint32_t>(guess), top);
    if (pred(at(g))) {
        hi = g;
        lo = hi - step;
        while (lo >= 0 && pred(at(lo))) {
            hi = lo;
            step *= 2;
            lo = hi - step;
        }
        lo = std::max<int64_t>(lo, -1);
    } else {
        lo = g;
        hi = lo + step;
        while (hi < top && !pred(at(hi))) {
            lo = hi;
            step *= 2;
            hi = lo + step;
        }
        hi = std::min(hi, top);
    }
    while (hi - lo > 1) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (pred(at(mid)))
            hi = mid;
        else
            lo = mid;
    }
    return at(hi);
}

} // namespace

RoundProfile roundProfile(float hardness, float falloff) {
    RoundProfile p;
    p.hardness = hardness;
    p.falloff = falloff;
    p.h = std::clamp(hardness, 0.0f, 1.0f);
    p.exponential = p.h < 1.0f && std::clamp(falloff, 0.0f, 1.0f) > 0.001f;
    p.rampScale = p.h < 1.0f ? 1.0f / (1.0f - p.h) : 0.0f;
    // The profile falls with the distance and the distance grows with d2, so both sets are
    // a run of d2 from 0: found once, they turn two square roots and a division per pixel
    // into two comparisons that agree with the tips' own arithmetic bit for bit.
    // A bent ramp is evaluated pixel by pixel; its bound is only the rim.
    p.touchBelow =
        p.exponential
            ? lowestWhere([](float x) { return !(std::sqrt(x) <= 1.0f); }, 1.0f, 2.0f)
            : lowestWhere([&](float x) { return !(tipFalloff(std::sqrt(x), hardness, falloff) > 0.0f); },
                          1.0f, 2.0f);
    p.coreBelow = p.h >= 1.0f ? p.touchBelow
                              : lowestWhere([&](float x) { return !(std::sqrt(x) < p.h); }, p.h * p.h, 2.0f);
    if (p.exponential) {
        p.k = 8.0f * std::clamp(falloff, 0.0f, 1.0f);
        p.expK = std::exp(-p.k);
        p.expDenom = 1.0f - p.expK;
    }
    return p;
}

namespace {

// The ceiling mode leaves a pixel as it is where its alpha is already at or above the target
// (target > byte / 255 fails, so alpha stays) and its colour bytes are the dab's: the stored
// alpha byte reads back as the same byte (b / 255 x 255 + 0.5 truncates to b for every b).
// Where every pixel of a group is so, the coverage passes give the group coverage 0, which
// leaves it as it is too, without its square roots and exponentials: under a stroke at full
// opacity most of each new dab lies on pixels the dabs before it have already raised.
struct RaisedAlready {
    const uint8_t* row = nullptr; // the row's pixels, n of them readable
    uint32_t colourBytes = 0;
    float target = 1.0f;
};

// The bent ramp of roundCoverage in lanes: each lane takes the float operations of the
// pixel-by-pixel loop below in the same order (IEEE square root and division are exact at
// any width, and nothing is contracted), and e^x comes from explanes, which gives
// std::exp's bits. Lanes the ramp does not reach take e^0, whose value is then dropped.
#if VESK_DAB_SSE2
bool bentCoverage4(const float* dx, int n, float dy2, const RoundProfile& prof, float* cov,
                   const RaisedAlready* raised = nullptr) {
    const __m128 vdy2 = _mm_set1_ps(dy2);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 zero = _mm_setzero_ps();
    const __m128 vh = _mm_set1_ps(prof.h);
    const __m128 ramp = _mm_set1_ps(1.0f - prof.h);
    const __m128 negK = _mm_set1_ps(-prof.k);
    const __m128 expK = _mm_set1_ps(prof.expK);
    const __m128 expDenom = _mm_set1_ps(prof.expDenom);
    const __m128 touchBelow = _mm_set1_ps(prof.touchBelow);
    const __m128i lane = _mm_set_epi32(3, 2, 1, 0);
    int seen = 0;
    for (int i = 0, np = paddedLength(n); i < np; i += 4) {
        const __m128 x = _mm_loadu_ps(dx + i);
        const __m128 d2 = _mm_add_ps(_mm_mul_ps(x, x), vdy2);
        const __m128 touched = _mm_and_ps(_mm_cmplt_ps(d2, touchBelow),
                                          _mm_castsi128_ps(_mm_cmplt_epi32(lane, _mm_set1_epi32(n - i))));
        if (_mm_movemask_ps(touched) == 0) {
            _mm_storeu_ps(cov + i, zero);
            continue;
        }
        if (raised && i + 4 <= n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raised->row + size_t(i) * 4));
            const __m128 h = _mm_div_ps(_mm_cvtepi32_ps(_mm_srli_epi32(v, 24)), _mm_set1_ps(255.0f));
            const __m128i sameColour = _mm_cmpeq_epi32(_mm_and_si128(v, _mm_set1_epi32(0x00ffffff)),
                                                       _mm_set1_epi32(int(raised->colourBytes)));
            const __m128 rises = _mm_cmpgt_ps(_mm_set1_ps(raised->target), h);
            if (_mm_movemask_ps(_mm_andnot_ps(rises, _mm_castsi128_ps(sameColour))) == 15) {
                _mm_storeu_ps(cov + i, zero);
                continue;
            }
        }
        const __m128 d = _mm_sqrt_ps(d2);
        const __m128 core = _mm_cmplt_ps(d, vh);
        const __m128 bent = _mm_andnot_ps(core, touched);
        __m128 c = one;
        if (_mm_movemask_ps(bent) != 0) {
            const __m128 t = _mm_div_ps(_mm_sub_ps(d, vh), ramp);
            const __m128 e = explanes::exp4(_mm_and_ps(bent, _mm_mul_ps(negK, t)));
            const __m128 f = _mm_min_ps(_mm_max_ps(_mm_div_ps(_mm_sub_ps(e, expK), expDenom), zero), one);
            c = _mm_or_ps(_mm_and_ps(core, one), _mm_andnot_ps(core, f));
        }
        c = _mm_and_ps(touched, c);
        const __m128 positive = _mm_cmpgt_ps(c, zero);
        seen |= _mm_movemask_ps(positive);
        _mm_storeu_ps(cov + i, _mm_and_ps(positive, c));
    }
    return seen != 0;
}
#endif

#if VESK_DAB_AVX2
VESK_DAB_AVX2_TARGET bool bentCoverage8(const float* dx, int n, float dy2, const RoundProfile& prof,
                                        float* cov, const RaisedAlready* raised = nullptr) {
    const __m256 vdy2 = _mm256_set1_ps(dy2);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 vh = _mm256_set1_ps(prof.h);
    const __m256 ramp = _mm256_set1_ps(1.0f - prof.h);
    const __m256 negK = _mm256_set1_ps(-prof.k);
    const __m256 expK = _mm256_set1_ps(prof.expK);
    const __m256 expDenom = _mm256_set1_ps(prof.expDenom);
    const __m256 touchBelow = _mm256_set1_ps(prof.touchBelow);
    const __m256i lane = _mm256_set_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    const int np = paddedLength(n);
    int seen = 0;
    int i = 0;
    for (; i + 8 <= np; i += 8) {
        const __m256 x = _mm256_loadu_ps(dx + i);
        const __m256 d2 = _mm256_add_ps(_mm256_mul_ps(x, x), vdy2);
        const __m256 touched =
            _mm256_and_ps(_mm256_cmp_ps(d2, touchBelow, _CMP_LT_OQ),
                          _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), lane)));
        if (_mm256_movemask_ps(touched) == 0) {
            _mm256_storeu_ps(cov + i, zero);
            continue;
        }
        if (raised && i + 8 <= n) {
            const __m256i v =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(raised->row + size_t(i) * 4));
            const __m256 h =
                _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(v, 24)), _mm256_set1_ps(255.0f));
            const __m256i sameColour = _mm256_cmpeq_epi32(_mm256_and_si256(v, _mm256_set1_epi32(0x00ffffff)),
                                                          _mm256_set1_epi32(int(raised->colourBytes)));
            const __m256 rises = _mm256_cmp_ps(_mm256_set1_ps(raised->target), h, _CMP_GT_OQ);
            if (_mm256_movemask_ps(_mm256_andnot_ps(rises, _mm256_castsi256_ps(sameColour))) == 0xff) {
                _mm256_storeu_ps(cov + i, zero);
                continue;
            }
        }
        const __m256 d = _mm256_sqrt_ps(d2);
        const __m256 core = _mm256_cmp_ps(d, vh, _CMP_LT_OQ);
        const __m256 bent = _mm256_andnot_ps(core, touched);
        __m256 c = one;
        if (_mm256_movemask_ps(bent) != 0) {
            const __m256 t = _mm256_div_ps(_mm256_sub_ps(d, vh), ramp);
            const __m256 e = explanes::exp8(_mm256_and_ps(bent, _mm256_mul_ps(negK, t)));
            const __m256 f =
                _mm256_min_ps(_mm256_max_ps(_mm256_div_ps(_mm256_sub_ps(e, expK), expDenom), zero), one);
            c = _mm256_or_ps(_mm256_and_ps(core, one), _mm256_andnot_ps(core, f));
        }
        c = _mm256_and_ps(touched, c);
        const __m256 positive = _mm256_cmp_ps(c, zero, _CMP_GT_OQ);
        seen |= _mm256_movemask_ps(positive);
        _mm256_storeu_ps(cov + i, _mm256_and_ps(positive, c));
    }
    // The last group of four, where the padded row is not a whole number of eights.
    if (i < np) {
        RaisedAlready rest;
        if (raised) {
            rest = *raised;
            rest.row += size_t(i) * 4;
        }
        seen |= int(bentCoverage4(dx + i, n - i, dy2, prof, cov + i, raised ? &rest : nullptr));
    }
    return seen != 0;
}
#endif

} // namespace

bool roundCoverage(const float* dx, int n, float dy, const RoundProfile& prof, float* cov) {
    const float dy2 = dy * dy;
    const float h = prof.h;
    bool any = false;
    if (prof.exponential) {
#if VESK_DAB_AVX2
        if (wideKernelsAvailable())
            return bentCoverage8(dx, n, dy2, prof, cov);
#endif
#if VESK_DAB_SSE2
        return bentCoverage4(dx, n, dy2, prof, cov);
#endif
        // The exponential ramp, pixel by pixel, as tipFalloff computes it (below touchBelow the
        // distance is at most 1 and the ramp is bent) but with its two constant exponentials
        // taken once: one exp a pixel instead of three, the same bits.
        for (int i = 0; i < n; ++i) {
            const float d2 = dx[i] * dx[i] + dy2;
            float c = 0.0f;
            if (d2 < prof.touchBelow) {
                const float d = std::sqrt(d2);
                if (d < h) {
                    c = 1.0f;
                } else {
                    const float t = (d - h) / (1.0f - h);
                    c = std::clamp((std::exp(-prof.k * t) - prof.expK) / prof.expDenom, 0.0f, 1.0f);
                }
            }
            cov[i] = c > 0.0f ? c : 0.0f;
            any = any || c > 0.0f;
        }
        zeroPad(cov, n);
        return any;
    }
    const int np = paddedLength(n);
#if VESK_DAB_SSE2
    const __m128 vdy2 = _mm_set1_ps(dy2);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 zero = _mm_setzero_ps();
    const __m128 vh = _mm_set1_ps(h);
    const __m128 ramp = _mm_set1_ps(1.0f - h);
    const __m128 touchBelow = _mm_set1_ps(prof.touchBelow);
    const __m128 coreBelow = _mm_set1_ps(prof.coreBelow);
    const __m128i lane = _mm_set_epi32(3, 2, 1, 0);
    int seen = 0;
    for (int i = 0; i < np; i += 4) {
        const __m128 x = _mm_loadu_ps(dx + i);
        const __m128 d2 = _mm_add_ps(_mm_mul_ps(x, x), vdy2);
        // Touched and inside the row (the last group may hang over its end).
        const __m128 touched = _mm_and_ps(_mm_cmplt_ps(d2, touchBelow),
                                          _mm_castsi128_ps(_mm_cmplt_epi32(lane, _mm_set1_epi32(n - i))));
        const int lanes = _mm_movemask_ps(touched);
        if (lanes == 0) {
            _mm_storeu_ps(cov + i, zero);
            continue;
        }
        seen |= lanes;
        const __m128 core = _mm_cmplt_ps(d2, coreBelow);
        __m128 c = one;
        if (_mm_movemask_ps(core) != 15) {
            const __m128 t = _mm_div_ps(_mm_sub_ps(_mm_sqrt_ps(d2), vh), ramp);
            const __m128 f = _mm_min_ps(_mm_max_ps(_mm_sub_ps(one, t), zero), one);
            c = _mm_or_ps(_mm_and_ps(core, one), _mm_andnot_ps(core, f));
        }
        _mm_storeu_ps(cov + i, _mm_and_ps(touched, c));
    }
    return seen != 0;
#else
    for (int i = 0; i < n; ++i) {
        const float d2 = dx[i] * dx[i] + dy2;
        float c = 0.0f;
        if (d2 < prof.touchBelow)
            c = d2 < prof.coreBelow ? 1.0f : std::clamp(1.0f - (std::sqrt(d2) - h) / (1.0f - h), 0.0f, 1.0f);
        cov[i] = c;
        any = any || c > 0.0f;
    }
    for (int i = n; i < np; ++i)
        cov[i] = 0.0f;
    return any;
#endif
}

void over(uint8_t* p, int n, int room, const float* cov, const float* amount, const Colour& c,
          float ceiling) {
#if VESK_DAB_SSE2
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 k = _mm_set1_ps(1.0f / 255.0f);
    const __m128 k255 = _mm_set1_ps(255.0f);
    const __m128 ca = _mm_set1_ps(c.a);
    const __m128 cr = _mm_set1_ps(c.r);
    const __m128 cg = _mm_set1_ps(c.g);
    const __m128 cb = _mm_set1_ps(c.b);
    const __m128 cap = _mm_set1_ps(ceiling);
    // Where s = amount x c.a is exactly 1 the formula gives the colour itself at full alpha
    // (capped), whatever was there.
    const __m128i vsolid = _mm_set1_epi32(int(solidPixel(c, ceiling)));
    forGroups(p, n, room, [&](uint8_t* q, int i) {
        const __m128 touched = _mm_cmpgt_ps(_mm_loadu_ps(cov + i), zero);
        const int lanes = _mm_movemask_ps(touched);
        if (lanes == 0)
            return;
        const __m128 s = _mm_mul_ps(_mm_loadu_ps(amount + i), ca);
        if (lanes == 15 && _mm_movemask_ps(_mm_cmpeq_ps(s, one)) == 15) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(q), vsolid);
            return;
        }
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const __m128 da = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(v, 24)), k);
        const __m128 t = _mm_sub_ps(one, s);
        const __m128 a = _mm_add_ps(_mm_mul_ps(t, da), s);
        const __m128 write = _mm_and_ps(touched, _mm_cmpgt_ps(a, zero));
        const __m128 inv = _mm_div_ps(k255, a);
        const __m128 keep = _mm_mul_ps(_mm_mul_ps(da, t), k); // the destination's share per byte
        const __m128i r =
            toBytes255(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(keep, channel(v, 0)), _mm_mul_ps(s, cr)), inv));
        const __m128i g =
            toBytes255(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(keep, channel(v, 8)), _mm_mul_ps(s, cg)), inv));
        const __m128i b =
            toBytes255(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(keep, channel(v, 16)), _mm_mul_ps(s, cb)), inv));
        const __m128i al = toBytes255(_mm_mul_ps(_mm_min_ps(a, cap), k255));
        const __m128i out = select(_mm_castps_si128(write), packRgba(r, g, b, al), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q), out);
    });
#else
    (void)room;
    for (int i = 0; i < n; ++i) {
        if (cov[i] > 0.0f)
            dabpixel::blendOver(p + size_t(i) * 4, c, amount[i], ceiling);
    }
#endif
}

void erase(uint8_t* p, int n, int room, const float* cov, const float* amount) {
#if VESK_DAB_SSE2
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 k255 = _mm_set1_ps(255.0f);
    const __m128 clear = _mm_set1_ps(0.001f);
    const __m128i colourBytes = _mm_set1_epi32(0x00ffffff);
    forGroups(p, n, room, [&](uint8_t* q, int i) {
        const __m128 touched = _mm_cmpgt_ps(_mm_loadu_ps(cov + i), zero);
        if (_mm_movemask_ps(touched) == 0)
            return;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        // Exact: byte / 255 as the tile reads it, then the tile's own operations.
        const __m128 da = _mm_div_ps(_mm_cvtepi32_ps(_mm_srli_epi32(v, 24)), k255);
        const __m128 a = _mm_mul_ps(da, _mm_sub_ps(one, _mm_loadu_ps(amount + i)));
        const __m128i al = toBytes255(_mm_mul_ps(_mm_min_ps(_mm_max_ps(a, zero), one), k255));
        __m128i out = _mm_or_si128(_mm_and_si128(v, colourBytes), _mm_slli_epi32(al, 24));
        out = _mm_andnot_si128(_mm_castps_si128(_mm_cmplt_ps(a, clear)), out);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q), select(_mm_castps_si128(touched), out, v));
    });
#else
    (void)room;
    for (int i = 0; i < n; ++i) {
        if (cov[i] > 0.0f)
            dabpixel::erase(p + size_t(i) * 4, amount[i]);
    }
#endif
}

void tint(uint8_t* p, int n, int room, const float* cov, const float* amount, const Colour& c) {
#if VESK_DAB_SSE2
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 k = _mm_set1_ps(1.0f / 255.0f);
    const __m128 k255 = _mm_set1_ps(255.0f);
    const __m128 ca = _mm_set1_ps(c.a);
    const __m128 cr = _mm_set1_ps(c.r);
    const __m128 cg = _mm_set1_ps(c.g);
    const __m128 cb = _mm_set1_ps(c.b);
    const __m128i alphaByte = _mm_set1_epi32(int(0xff000000u));
    forGroups(p, n, room, [&](uint8_t* q, int i) {
        const __m128 touched = _mm_cmpgt_ps(_mm_loadu_ps(cov + i), zero);
        if (_mm_movemask_ps(touched) == 0)
            return;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const __m128i opaque = _mm_andnot_si128(
            _mm_cmpeq_epi32(_mm_and_si128(v, alphaByte), _mm_setzero_si128()), _mm_castps_si128(touched));
        const __m128 m = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(amount + i), ca), zero), one);
        auto mix = [&](__m128 target, int shift) {
            const __m128 d = _mm_mul_ps(channel(v, shift), k);
            return toBytes255(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(target, d), m), d), k255));
        };
        const __m128i out = _mm_or_si128(packRgba(mix(cr, 0), mix(cg, 8), mix(cb, 16), _mm_setzero_si128()),
                                         _mm_and_si128(v, alphaByte));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q), select(opaque, out, v));
    });
#else
    (void)room;
    for (int i = 0; i < n; ++i) {
        if (cov[i] > 0.0f)
            dabpixel::tint(p + size_t(i) * 4, c, amount[i]);
    }
#endif
}

#if VESK_DAB_SSE2
namespace {

// The low 32 bits of each lane's product, which SSE2 has only for unsigned pairs.
inline __m128i mulLow32(__m128i a, __m128i b) {
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// dabpixel::ditherOffset of pixels x .. x + 3 of row y.
inline __m128 ditherOffsets(int32_t x, int32_t y, int32_t dabIndex) {
    using namespace shaderconst;
    const uint32_t rowTerm =
        uint32_t(y) * kBrushHashC - uint32_t(dabIndex) * kBrushDabIndexMul - kBrushDabDitherBias;
    const __m128i xs = _mm_add_epi32(_mm_set1_epi32(x), _mm_set_epi32(3, 2, 1, 0));
    __m128i h = _mm_add_epi32(mulLow32(xs, _mm_set1_epi32(int(kBrushHashK))), _mm_set1_epi32(int(rowTerm)));
    h = _mm_xor_si128(h, _mm_srli_epi32(h, 13));
    h = mulLow32(h, _mm_set1_epi32(int(kBrushHashMul)));
    h = _mm_xor_si128(h, _mm_srli_epi32(h, 16));
    const __m128 unit = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(h, _mm_set1_epi32(int(kBrushHashMask)))),
                                   _mm_set1_ps(kBrushHashUnit));
    return _mm_mul_ps(_mm_sub_ps(unit, _mm_set1_ps(0.5f)), _mm_set1_ps(kBrushDitherScale));
}

} // namespace
#endif

void raise(uint8_t* p, int n, int room, const float* cov, const Colour& c, float target, float flow,
           int32_t x, int32_t y, int32_t dabIndex) {
#if VESK_DAB_SSE2
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 k255 = _mm_set1_ps(255.0f);
    const __m128 vtarget = _mm_set1_ps(target);
    const __m128 vflow = _mm_set1_ps(flow);
    const uint32_t colourBytes = uint32_t(dabpixel::toByte(c.r)) | uint32_t(dabpixel::toByte(c.g)) << 8 |
                                 uint32_t(dabpixel::toByte(c.b)) << 16;
    const __m128i vcolour = _mm_set1_epi32(int(colourBytes));
    forGroups(p, n, room, [&](uint8_t* q, int i) {
        const __m128 cv = _mm_loadu_ps(cov + i);
        const __m128 touched = _mm_cmpgt_ps(cv, zero);
        if (_mm_movemask_ps(touched) == 0)
            return;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        // byte / 255 as the table reads it, then raiseAlphaToward's operations in its order.
        const __m128 h = _mm_div_ps(_mm_cvtepi32_ps(_mm_srli_epi32(v, 24)), k255);
        const __m128 rate = _mm_mul_ps(cv, vflow);
        const __m128 l = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(vtarget, h), rate), h),
                                    ditherOffsets(x + i, y, dabIndex));
        const __m128 raised = _mm_min_ps(vtarget, _mm_max_ps(l, h));
        const __m128 rises = _mm_cmpgt_ps(vtarget, h);
        const __m128 a = _mm_or_ps(_mm_and_ps(rises, raised), _mm_andnot_ps(rises, h));
        const __m128i al = toBytes255(_mm_mul_ps(_mm_min_ps(_mm_max_ps(a, zero), one), k255));
        const __m128i out = _mm_or_si128(vcolour, _mm_slli_epi32(al, 24));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q), select(_mm_castps_si128(touched), out, v));
    });
#else
    (void)room;
    for (int i = 0; i < n; ++i) {
        if (cov[i] > 0.0f)
            dabpixel::raiseAlphaToward(p + size_t(i) * 4, c, target, cov[i] * flow,
                                       dabpixel::ditherOffset(x + i, y, dabIndex));
    }
#endif
}

namespace {

#if VESK_DAB_SSE2
// Coverage and source-over in one pass, for the straight ramp without dither at ceiling 1.
// Which pixels are touched and which lie in the flat core is decided exactly (by the
// profile's bounds); the ramp's value and the blend use a multiplication by 1 / (1 - h) and
// the approximate reciprocal of rcpps where the tile's formulas divide. A pixel the exact ramp touches
// keeps at least the smallest coverage the exact ramp can give, so that it is still painted.
// What the fused kernel reads of one dab, splatted once per dab.
struct OverDab {
    __m128 h, scale, touchBelow, coreBelow; // the profile
    __m128 strengthAlpha;                   // strength x colour alpha
    __m128 r, g, b;                         // colour x 255
    __m128i solid;                          // the pixel where s is 1
    OverDab(const RoundProfile& prof, float strength, const Colour& c)
        : h(_mm_set1_ps(prof.h)), scale(_mm_set1_ps(prof.rampScale)),
          touchBelow(_mm_set1_ps(prof.touchBelow)), coreBelow(_mm_set1_ps(prof.coreBelow)),
          strengthAlpha(_mm_set1_ps(strength * c.a)), r(_mm_set1_ps(c.r * 255.0f)),
          g(_mm_set1_ps(c.g * 255.0f)), b(_mm_set1_ps(c.b * 255.0f)),
          solid(_mm_set1_epi32(int(solidPixel(c, 1.0f)))) {}
};

// Narrow dabs take it without the early outs (Branches false): their few groups per row
// switch between touched and not, core and ramp too irregularly for those branches to be
// predicted.
template <bool Branches>
inline void overRound(uint8_t* p, int n, int room, const float* dx, float dy, const OverDab& dab) {
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 k = _mm_set1_ps(1.0f / 255.0f);
    const __m128 k255 = _mm_set1_ps(255.0f);
    const __m128 least = _mm_set1_ps(0x1p-24f);
    const __m128 vdy2 = _mm_set1_ps(dy * dy);
    const __m128 vh = dab.h;
    const __m128 scale = dab.scale;
    const __m128 touchBelow = dab.touchBelow;
    const __m128 coreBelow = dab.coreBelow;
    const __m128 strengthAlpha = dab.strengthAlpha;
    const __m128 cr = dab.r;
    const __m128 cg = dab.g;
    const __m128 cb = dab.b;
    const __m128i solid = dab.solid;
    const __m128i alphaBits = _mm_set1_epi32(int(0xff000000u));
    const __m128i lane = _mm_set_epi32(3, 2, 1, 0);
    forGroups(p, n, room, [&](uint8_t* q, int i) {
        const __m128 x = _mm_loadu_ps(dx + i);
        const __m128 d2 = _mm_add_ps(_mm_mul_ps(x, x), vdy2);
        __m128 touched = _mm_cmplt_ps(d2, touchBelow);
        if (i + 4 > n)
            touched = _mm_and_ps(touched, _mm_castsi128_ps(_mm_cmplt_epi32(lane, _mm_set1_epi32(n - i))));
        const int lanes = _mm_movemask_ps(touched);
        if (Branches && lanes == 0)
            return;
        // In the core d < h, so the ramp's formula exceeds 1 there and the clamp gives the
        // core's 1 by itself; with h = 1 the scale is 0 and it gives 1 everywhere.
        __m128 cov = one;
        if (!Branches || _mm_movemask_ps(_mm_cmplt_ps(d2, coreBelow)) != 15) {
            const __m128 f = _mm_sub_ps(one, _mm_mul_ps(_mm_sub_ps(_mm_sqrt_ps(d2), vh), scale));
            cov = _mm_min_ps(_mm_max_ps(f, least), one);
        }
        // s is at most 1: the caller keeps strength x alpha and the colour within 0..1.
        const __m128 s = _mm_mul_ps(cov, strengthAlpha);
        if (Branches && lanes == 15 && _mm_movemask_ps(_mm_cmpeq_ps(s, one)) == 15) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(q), solid);
            return;
        }
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const __m128 t = _mm_sub_ps(one, s);
        // out = keep x destination byte + give x colour x 255, with keep = da t / a and
        // give = s / a; over an opaque destination a is 1.
        __m128 keep, give;
        __m128i alpha;
        __m128 write = touched;
        const __m128i va = _mm_and_si128(v, alphaBits);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(va, alphaBits)) == 0xffff) {
            keep = t;
            give = s;
            alpha = alphaBits;
        } else {
            const __m128 da = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(v, 24)), k);
            const __m128 a = _mm_add_ps(_mm_mul_ps(t, da), s);
            write = _mm_and_ps(touched, _mm_cmpgt_ps(a, zero));
            // rcpps is within 1.5 x 2^-12 of 1 / a: at most a tenth of a step on a byte.
            const __m128 inv = _mm_rcp_ps(a);
            keep = _mm_mul_ps(_mm_mul_ps(da, t), inv);
            give = _mm_mul_ps(s, inv);
            alpha = _mm_slli_epi32(_mm_cvtps_epi32(_mm_mul_ps(a, k255)), 24);
        }
        const __m128i mask = _mm_set1_epi32(0xff);
        const __m128i r = _mm_cvtps_epi32(
            _mm_add_ps(_mm_mul_ps(keep, _mm_cvtepi32_ps(_mm_and_si128(v, mask))), _mm_mul_ps(give, cr)));
        const __m128i g = _mm_cvtps_epi32(
            _mm_add_ps(_mm_mul_ps(keep, _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(v, 8), mask))),
                       _mm_mul_ps(give, cg)));
        const __m128i b = _mm_cvtps_epi32(
            _mm_add_ps(_mm_mul_ps(keep, _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(v, 16), mask))),
                       _mm_mul_ps(give, cb)));
        const __m128i out =
            _mm_or_si128(_mm_or_si128(r, _mm_slli_epi32(g, 8)), _mm_or_si128(_mm_slli_epi32(b, 16), alpha));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q), select(_mm_castps_si128(write), out, v));
    });
}
#endif

#if VESK_DAB_AVX2
// Lane masks that pick whole fours: index bit 0 the low four, bit 1 the high four.
alignas(32) const int32_t kFours[4][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {-1, -1, -1, -1, 0, 0, 0, 0},
    {0, 0, 0, 0, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1, -1, -1, -1},
};

VESK_DAB_AVX2_TARGET inline __m256 fours(int low, int high) {
    return _mm256_load_ps(reinterpret_cast<const float*>(kFours[low | high << 1]));
}

// An OverDab splatted to eight lanes, with the kernel's constants, made once per call of
// the eight-wide roads rather than once per row.
struct OverDab8 {
    const OverDab& four; // for the groups of four at a row's end
    __m256 h, scale, touchBelow, coreBelow, strengthAlpha, r, g, b;
    __m256i solid;
    __m256 zero, one, k, k255, least;
    __m256i alphaBits, mask, lane;
    VESK_DAB_AVX2_TARGET explicit OverDab8(const OverDab& d)
        : four(d), h(_mm256_broadcast_ps(&d.h)), scale(_mm256_broadcast_ps(&d.scale)),
          touchBelow(_mm256_broadcast_ps(&d.touchBelow)), coreBelow(_mm256_broadcast_ps(&d.coreBelow)),
          strengthAlpha(_mm256_broadcast_ps(&d.strengthAlpha)), r(_mm256_broadcast_ps(&d.r)),
          g(_mm256_broadcast_ps(&d.g)), b(_mm256_broadcast_ps(&d.b)),
          solid(_mm256_broadcastsi128_si256(d.solid)), zero(_mm256_setzero_ps()), one(_mm256_set1_ps(1.0f)),
          k(_mm256_set1_ps(1.0f / 255.0f)), k255(_mm256_set1_ps(255.0f)), least(_mm256_set1_ps(0x1p-24f)),
          alphaBits(_mm256_set1_epi32(int(0xff000000u))), mask(_mm256_set1_epi32(0xff)),
          lane(_mm256_set_epi32(7, 6, 5, 4, 3, 2, 1, 0)) {}
};

// The fused source-over eight pixels a step (overGroup8 one group, overRound8 a row). Lane
// for lane it runs overRound's operations in the same order, and what overRound decides
// per group of four (the solid store, the opaque destination's form) is still decided per
// four, so the bytes are the same. rcpps answers from one table whatever the width (the
// span test compares the two).
//
// One group of eight at q with its d2; with `partial`, only the lanes of inRow lie inside
// the row.
template <bool Branches>
VESK_DAB_AVX2_TARGET inline __attribute__((always_inline)) void
overGroup8(uint8_t* q, __m256 d2, bool partial, __m256 inRow, const OverDab8& c) {
    __m256 touched = _mm256_cmp_ps(d2, c.touchBelow, _CMP_LT_OS);
    if (partial)
        touched = _mm256_and_ps(touched, inRow);
    const int lanes = _mm256_movemask_ps(touched);
    if (Branches && lanes == 0)
        return;
    __m256 cov = c.one;
    if (!Branches || _mm256_movemask_ps(_mm256_cmp_ps(d2, c.coreBelow, _CMP_LT_OS)) != 0xff) {
        const __m256 f = _mm256_sub_ps(c.one, _mm256_mul_ps(_mm256_sub_ps(_mm256_sqrt_ps(d2), c.h), c.scale));
        cov = _mm256_min_ps(_mm256_max_ps(f, c.least), c.one);
    }
    const __m256 s = _mm256_mul_ps(cov, c.strengthAlpha);
    // A four whose lanes are all touched at s = 1 takes the solid pixel.
    int solidLow = 0, solidHigh = 0;
    if (Branches) {
        const int full = _mm256_movemask_ps(_mm256_and_ps(touched, _mm256_cmp_ps(s, c.one, _CMP_EQ_OQ)));
        solidLow = (full & 0xf) == 0xf;
        solidHigh = (full >> 4) == 0xf;
        if (solidLow && solidHigh) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(q), c.solid);
            return;
        }
    }
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
    const __m256 t = _mm256_sub_ps(c.one, s);
    __m256 keep, give;
    __m256i alpha;
    __m256 write = touched;
    // Lanes whose destination is opaque, then the fours that are opaque throughout.
    const __m256i opaque = _mm256_cmpeq_epi32(_mm256_and_si256(v, c.alphaBits), c.alphaBits);
    if (_mm256_movemask_epi8(opaque) == -1) {
        keep = t;
        give = s;
        alpha = c.alphaBits;
    } else {
        const __m256 da = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(v, 24)), c.k);
        const __m256 a = _mm256_add_ps(_mm256_mul_ps(t, da), s);
        write = _mm256_and_ps(touched, _mm256_cmp_ps(a, c.zero, _CMP_GT_OS));
        const __m256 inv = _mm256_rcp_ps(a);
        keep = _mm256_mul_ps(_mm256_mul_ps(da, t), inv);
        give = _mm256_mul_ps(s, inv);
        alpha = _mm256_slli_epi32(_mm256_cvtps_epi32(_mm256_mul_ps(a, c.k255)), 24);
        const __m256i pairs = _mm256_and_si256(opaque, _mm256_shuffle_epi32(opaque, _MM_SHUFFLE(2, 3, 0, 1)));
        const __m256 o = _mm256_castsi256_ps(
            _mm256_and_si256(pairs, _mm256_shuffle_epi32(pairs, _MM_SHUFFLE(1, 0, 3, 2))));
        keep = _mm256_blendv_ps(keep, t, o);
        give = _mm256_blendv_ps(give, s, o);
        alpha = _mm256_castps_si256(
            _mm256_blendv_ps(_mm256_castsi256_ps(alpha), _mm256_castsi256_ps(c.alphaBits), o));
        write = _mm256_blendv_ps(write, touched, o);
    }
    const __m256i r = _mm256_cvtps_epi32(_mm256_add_ps(
        _mm256_mul_ps(keep, _mm256_cvtepi32_ps(_mm256_and_si256(v, c.mask))), _mm256_mul_ps(give, c.r)));
    const __m256i g = _mm256_cvtps_epi32(_mm256_add_ps(
        _mm256_mul_ps(keep, _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 8), c.mask))),
        _mm256_mul_ps(give, c.g)));
    const __m256i b = _mm256_cvtps_epi32(_mm256_add_ps(
        _mm256_mul_ps(keep, _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 16), c.mask))),
        _mm256_mul_ps(give, c.b)));
    const __m256i out = _mm256_or_si256(_mm256_or_si256(r, _mm256_slli_epi32(g, 8)),
                                        _mm256_or_si256(_mm256_slli_epi32(b, 16), alpha));
    __m256 result = _mm256_blendv_ps(_mm256_castsi256_ps(v), _mm256_castsi256_ps(out), write);
    if (Branches && (solidLow || solidHigh))
        result = _mm256_blendv_ps(result, _mm256_castsi256_ps(c.solid), fours(solidLow, solidHigh));
    _mm256_storeu_ps(reinterpret_cast<float*>(q), result);
}

// The lanes below `count` (0..8).
VESK_DAB_AVX2_TARGET inline __m256 lanesBelow(int count, const OverDab8& c) {
    return _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(count), c.lane));
}

// A row; the groups of four left at its end go to overRound itself.
template <bool Branches>
VESK_DAB_AVX2_TARGET inline void overRound8(uint8_t* p, int n, int room, const float* dx, float dy,
                                            const OverDab8& c) {
    const int np = paddedLength(n);
    const int whole = room >= np ? np : (n & ~3);
    const __m256 vdy2 = _mm256_set1_ps(dy * dy);
    int i = 0;
    for (; i + 8 <= whole; i += 8) {
        const __m256 x = _mm256_loadu_ps(dx + i);
        const __m256 d2 = _mm256_add_ps(_mm256_mul_ps(x, x), vdy2);
        const bool partial = i + 8 > n;
        overGroup8<Branches>(p + size_t(i) * 4, d2, partial, partial ? lanesBelow(n - i, c) : c.one, c);
    }
    if (i < n)
        overRound<Branches>(p + size_t(i) * 4, n - i, room - i, dx + i, dy, c.four);
}

// One row of a wide dab (the row-cut road).
VESK_DAB_AVX2_TARGET void overRow8(uint8_t* p, int n, int room, const float* dx, float dy,
                                   const OverDab& dab) {
    overRound8<true>(p, n, room, dx, dy, OverDab8(dab));
}
#endif

#if VESK_DAB_SSE2
// The rows of a narrow dab inside one tile, each the same span of n columns.
struct NarrowRows {
    uint8_t* bytes = nullptr; // the tile's
    size_t offset = 0;        // pixel offset of the first row's first column
    size_t stride = 0;        // pixels from row to row
    size_t tileArea = 0;
    int n = 0;
    const float* dx = nullptr; // of the span's columns
    const float* dy = nullptr; // of the rows, count of them
    int count = 0;
    float leastDx2 = 0.0f; // rows with leastDx2 + dy^2 below touchBelow are touched
    float touchBelow = 0.0f;
};

void overNarrowRows(const NarrowRows& rows, const OverDab& dab) {
    size_t offset = rows.offset;
    for (int j = 0; j < rows.count; ++j, offset += rows.stride) {
        const float dy = rows.dy[j];
        if (rows.leastDx2 + dy * dy < rows.touchBelow)
            overRound<false>(rows.bytes + offset * 4, rows.n,
                             int(std::min(rows.tileArea - offset, size_t(INT32_MAX))), rows.dx, dy, dab);
    }
}
#endif

#if VESK_DAB_AVX2
VESK_DAB_AVX2_TARGET void overNarrowRows8(const NarrowRows& rows, const OverDab& dab) {
    const OverDab8 c(dab);
    size_t offset = rows.offset;
    if (paddedLength(rows.n) == 8) {
        // One group a row, the most common small dab: x^2 and the row's lanes are the same
        // for every row.
        const __m256 x = _mm256_loadu_ps(rows.dx);
        const __m256 xx = _mm256_mul_ps(x, x);
        const bool partial = rows.n < 8;
        const __m256 inRow = lanesBelow(rows.n, c);
        for (int j = 0; j < rows.count; ++j, offset += rows.stride) {
            const float dy = rows.dy[j];
            if (!(rows.leastDx2 + dy * dy < rows.touchBelow))
                continue;
            uint8_t* q = rows.bytes + offset * 4;
            if (rows.tileArea - offset >= 8)
                overGroup8<false>(q, _mm256_add_ps(xx, _mm256_set1_ps(dy * dy)), partial, inRow, c);
            else
                overRound<false>(q, rows.n, int(rows.tileArea - offset), rows.dx, dy, dab);
        }
        return;
    }
    for (int j = 0; j < rows.count; ++j, offset += rows.stride) {
        const float dy = rows.dy[j];
        if (rows.leastDx2 + dy * dy < rows.touchBelow)
            overRound8<false>(rows.bytes + offset * 4, rows.n,
                              int(std::min(rows.tileArea - offset, size_t(INT32_MAX))), rows.dx, dy, c);
    }
}
#endif

#if VESK_DAB_AVX2
// toBytes255 and channel eight lanes wide.
VESK_DAB_AVX2_TARGET inline __m256i toBytes255x8(__m256 x) {
    x = _mm256_min_ps(_mm256_max_ps(x, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
    return _mm256_cvttps_epi32(_mm256_add_ps(x, _mm256_set1_ps(0.5f)));
}

template <int Shift> VESK_DAB_AVX2_TARGET inline __m256 channel8(__m256i v) {
    return _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, Shift), _mm256_set1_epi32(0xff)));
}

// over() eight pixels a step: lane for lane the same operations in the same order, and the
// solid store still decided per group of four, so the bytes are over()'s. The last pixels of
// a row that make no whole eight go to over() itself.
VESK_DAB_AVX2_TARGET void over8(uint8_t* p, int n, int room, const float* cov, const float* amount,
                                const Colour& c, float ceiling) {
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 k = _mm256_set1_ps(1.0f / 255.0f);
    const __m256 k255 = _mm256_set1_ps(255.0f);
    const __m256 ca = _mm256_set1_ps(c.a);
    const __m256 cr = _mm256_set1_ps(c.r);
    const __m256 cg = _mm256_set1_ps(c.g);
    const __m256 cb = _mm256_set1_ps(c.b);
    const __m256 cap = _mm256_set1_ps(ceiling);
    const __m256i solid = _mm256_set1_epi32(int(solidPixel(c, ceiling)));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint8_t* q = p + size_t(i) * 4;
        const __m256 touched = _mm256_cmp_ps(_mm256_loadu_ps(cov + i), zero, _CMP_GT_OQ);
        const int lanes = _mm256_movemask_ps(touched);
        if (lanes == 0)
            continue;
        const __m256 s = _mm256_mul_ps(_mm256_loadu_ps(amount + i), ca);
        const int full = _mm256_movemask_ps(_mm256_and_ps(touched, _mm256_cmp_ps(s, one, _CMP_EQ_OQ)));
        const int solidLow = (full & 0xf) == 0xf;
        const int solidHigh = (full >> 4) == 0xf;
        if (solidLow && solidHigh) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(q), solid);
            continue;
        }
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
        const __m256 da = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(v, 24)), k);
        const __m256 t = _mm256_sub_ps(one, s);
        const __m256 a = _mm256_add_ps(_mm256_mul_ps(t, da), s);
        const __m256 write = _mm256_and_ps(touched, _mm256_cmp_ps(a, zero, _CMP_GT_OQ));
        const __m256 inv = _mm256_div_ps(k255, a);
        const __m256 keep = _mm256_mul_ps(_mm256_mul_ps(da, t), k);
        const __m256i r = toBytes255x8(
            _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(keep, channel8<0>(v)), _mm256_mul_ps(s, cr)), inv));
        const __m256i g = toBytes255x8(
            _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(keep, channel8<8>(v)), _mm256_mul_ps(s, cg)), inv));
        const __m256i b = toBytes255x8(
            _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(keep, channel8<16>(v)), _mm256_mul_ps(s, cb)), inv));
        const __m256i al = toBytes255x8(_mm256_mul_ps(_mm256_min_ps(a, cap), k255));
        const __m256i out =
            _mm256_or_si256(_mm256_or_si256(r, _mm256_slli_epi32(g, 8)),
                            _mm256_or_si256(_mm256_slli_epi32(b, 16), _mm256_slli_epi32(al, 24)));
        __m256 result = _mm256_blendv_ps(_mm256_castsi256_ps(v), _mm256_castsi256_ps(out), write);
        if (solidLow || solidHigh)
            result = _mm256_blendv_ps(result, _mm256_castsi256_ps(solid), fours(solidLow, solidHigh));
        _mm256_storeu_ps(reinterpret_cast<float*>(q), result);
    }
    if (i < n)
        over(p + size_t(i) * 4, n - i, room - i, cov + i, amount + i, c, ceiling);
}
#endif

#if VESK_DAB_AVX2
// raise() eight pixels a step, lane for lane the same operations; the last pixels of a row
// that make no whole eight go to raise() itself.
VESK_DAB_AVX2_TARGET void raise8(uint8_t* p, int n, int room, const float* cov, const Colour& c, float target,
                                 float flow, int32_t x, int32_t y, int32_t dabIndex) {
    using namespace shaderconst;
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 k255 = _mm256_set1_ps(255.0f);
    const __m256 vtarget = _mm256_set1_ps(target);
    const __m256 vflow = _mm256_set1_ps(flow);
    const uint32_t colourBytes = uint32_t(dabpixel::toByte(c.r)) | uint32_t(dabpixel::toByte(c.g)) << 8 |
                                 uint32_t(dabpixel::toByte(c.b)) << 16;
    const __m256i vcolour = _mm256_set1_epi32(int(colourBytes));
    const uint32_t rowTerm =
        uint32_t(y) * kBrushHashC - uint32_t(dabIndex) * kBrushDabIndexMul - kBrushDabDitherBias;
    const __m256i lane = _mm256_set_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint8_t* q = p + size_t(i) * 4;
        const __m256 cv = _mm256_loadu_ps(cov + i);
        const __m256 touched = _mm256_cmp_ps(cv, zero, _CMP_GT_OQ);
        if (_mm256_movemask_ps(touched) == 0)
            continue;
        const __m256i xs = _mm256_add_epi32(_mm256_set1_epi32(x + i), lane);
        __m256i hash = _mm256_add_epi32(_mm256_mullo_epi32(xs, _mm256_set1_epi32(int(kBrushHashK))),
                                        _mm256_set1_epi32(int(rowTerm)));
        hash = _mm256_xor_si256(hash, _mm256_srli_epi32(hash, 13));
        hash = _mm256_mullo_epi32(hash, _mm256_set1_epi32(int(kBrushHashMul)));
        hash = _mm256_xor_si256(hash, _mm256_srli_epi32(hash, 16));
        const __m256 offset =
            _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(
                                                          hash, _mm256_set1_epi32(int(kBrushHashMask)))),
                                                      _mm256_set1_ps(kBrushHashUnit)),
                                        _mm256_set1_ps(0.5f)),
                          _mm256_set1_ps(kBrushDitherScale));
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
        const __m256 h = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(v, 24)), k255);
        const __m256 rate = _mm256_mul_ps(cv, vflow);
        const __m256 l =
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(vtarget, h), rate), h), offset);
        const __m256 raised = _mm256_min_ps(vtarget, _mm256_max_ps(l, h));
        const __m256 a = _mm256_blendv_ps(h, raised, _mm256_cmp_ps(vtarget, h, _CMP_GT_OQ));
        const __m256i al = toBytes255x8(_mm256_mul_ps(_mm256_min_ps(_mm256_max_ps(a, zero), one), k255));
        const __m256i out = _mm256_or_si256(vcolour, _mm256_slli_epi32(al, 24));
        _mm256_storeu_ps(reinterpret_cast<float*>(q),
                         _mm256_blendv_ps(_mm256_castsi256_ps(v), _mm256_castsi256_ps(out), touched));
    }
    if (i < n)
        raise(p + size_t(i) * 4, n - i, room - i, cov + i, c, target, flow, x + i, y, dabIndex);
}
#endif

// out[i] = (first + i + 0.5 - centre) / r for i < count (a multiple of 4), with the
// float operations of the per-pixel road.
void offsets(float* out, int count, int32_t first, float centre, float r) {
#if VESK_DAB_SSE2
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 c = _mm_set1_ps(centre);
    const __m128 vr = _mm_set1_ps(r);
    __m128i index = _mm_add_epi32(_mm_set1_epi32(first), _mm_set_epi32(3, 2, 1, 0));
    for (int i = 0; i < count; i += 4) {
        _mm_storeu_ps(out + i, _mm_div_ps(_mm_sub_ps(_mm_add_ps(_mm_cvtepi32_ps(index), half), c), vr));
        index = _mm_add_epi32(index, _mm_set1_epi32(4));
    }
#else
    for (int i = 0; i < count; ++i)
        out[i] = (float(first + i) + 0.5f - centre) / r;
#endif
}

#if VESK_DAB_AVX2
// offsets eight at a time: division is exact at any width, so the values are the same.
VESK_DAB_AVX2_TARGET void offsets8(float* out, int count, int32_t first, float centre, float r) {
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 c = _mm256_set1_ps(centre);
    const __m256 vr = _mm256_set1_ps(r);
    __m256i index = _mm256_add_epi32(_mm256_set1_epi32(first), _mm256_set_epi32(7, 6, 5, 4, 3, 2, 1, 0));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        _mm256_storeu_ps(out + i,
                         _mm256_div_ps(_mm256_sub_ps(_mm256_add_ps(_mm256_cvtepi32_ps(index), half), c), vr));
        index = _mm256_add_epi32(index, _mm256_set1_epi32(8));
    }
    if (i < count) {
        const __m128 x = _mm_add_ps(_mm_cvtepi32_ps(_mm256_castsi256_si128(index)), _mm_set1_ps(0.5f));
        _mm_storeu_ps(out + i, _mm_div_ps(_mm_sub_ps(x, _mm_set1_ps(centre)), _mm_set1_ps(r)));
    }
}
#endif

// The least dx[i]^2 over a..b, given that dx rises with i and turns non-negative at
// `turn` (clamped to the box): the least lies at a, at b, or beside the turn.
float leastSquare(const float* dx, int a, int b, int turn) {
    auto sq = [dx](int i) { return dx[i] * dx[i]; };
    if (turn <= a)
        return sq(a);
    if (turn > b)
        return sq(b);
    return std::min(sq(turn), sq(turn - 1));
}

// The tile at (tx, ty), created if missing. The canvas keeps it alive for the whole call:
// nothing else runs on the canvas meanwhile, so no reference is taken.
Tile* tileFor(TiledCanvas& target, int32_t tx, int32_t ty) {
    const auto it = target.tiles().find(TileKey{tx, ty});
    if (it != target.tiles().end())
        return it->second.get();
    return target.tileAt(tx, ty).get();
}

// The profile of the last hardness and falloff seen on this thread: a stroke keeps them.
const RoundProfile& cachedProfile(float hardness, float falloff) {
    thread_local RoundProfile last = roundProfile(1.0f, 0.0f);
    if (!(last.hardness == hardness && last.falloff == falloff))
        last = roundProfile(hardness, falloff);
    return last;
}

} // namespace

bool wideKernelsAvailable() {
#if VESK_DAB_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

namespace {

// What a dab's pieces share: its dx per column and dy per row (in the caller's arena, by
// offset, so that the arena may grow), its profile and the box cut to what it touches.
struct PreparedDab {
    RoundDab dab;
    RoundProfile prof;
    size_t dxAt = 0, dyAt = 0;
    int32_t nearCentre = 0;
    int32_t bx0 = 0, bx1 = -1, by0 = 0, by1 = -1;
    int32_t tx0 = 0, tx1 = -1, ty0 = 0, ty1 = -1;
    bool cutRows = false;
    bool fused = false;
    bool eightWide = false;
};

struct TileGrid {
    int32_t ts = 0;
    bool pow2 = false;
    int shift = 0;
    explicit TileGrid(int32_t size)
        : ts(size), pow2((size & (size - 1)) == 0), shift(std::countr_zero(uint32_t(size))) {}
    // Tile sizes are powers of two in practice: a shift floors negative values too.
    int32_t floorDiv(int32_t v) const {
        if (pow2)
            return v >> shift;
        return v >= 0 ? v / ts : -((-v + ts - 1) / ts);
    }
};

// False when the dab touches nothing.
bool prepare(const RoundDab& dab, const TileGrid& grid, Kernels kernels, std::vector<float>& arena,
             PreparedDab& out) {
    const int32_t w = dab.x1 - dab.x0 + 1;
    if (grid.ts < 1 || w < 1 || dab.y1 < dab.y0)
        return false;
    out.dab = dab;
    // dx of every column and dy of every row of the box (with room for the last group's
    // overhang).
    const int32_t h = dab.y1 - dab.y0 + 1;
    const size_t dxLength = size_t(paddedLength(w)) + 4;
    const size_t dyLength = size_t(paddedLength(h));
    out.dxAt = arena.size();
    out.dyAt = out.dxAt + dxLength;
    arena.resize(out.dyAt + dyLength);
    float* dx = arena.data() + out.dxAt;
    float* dyOf = arena.data() + out.dyAt;
#if VESK_DAB_AVX2
    out.eightWide = kernels == Kernels::Widest && wideKernelsAvailable();
    if (out.eightWide) {
        offsets8(dx, int(dxLength), dab.x0, dab.x, dab.r);
        offsets8(dyOf, int(dyLength), dab.y0, dab.y, dab.r);
    } else
#else
    (void)kernels;
#endif
    {
        offsets(dx, int(dxLength), dab.x0, dab.x, dab.r);
        offsets(dyOf, int(dyLength), dab.y0, dab.y, dab.r);
    }
    out.prof = cachedProfile(dab.hardness, dab.falloff);
    const RoundProfile& prof = out.prof;
#if VESK_DAB_SSE2
    // The fused kernel skips the clamps of the byte packing, which needs every term in 0..1.
    auto unit = [](float v) { return v >= 0.0f && v <= 1.0f; };
    out.fused = dab.op == RoundDab::Op::Over && !dab.dither && !prof.exponential && unit(dab.strength) &&
                unit(dab.colour.r) && unit(dab.colour.g) && unit(dab.colour.b) && unit(dab.colour.a);
#endif
    // The first column whose dx is not negative: |dx| falls toward it and rises after it.
    auto firstAtOrAfter = [](float c, int32_t lo, int32_t hi) {
        // ceil(c - 0.5), exact in double, without a call (the box bounds any overflow).
        const double v = std::clamp(double(c) - 0.5, double(lo) - 1.0, double(hi) + 1.0);
        const int32_t t = int32_t(v);
        return std::clamp(t + int32_t(double(t) < v), lo, hi);
    };
    out.nearCentre = firstAtOrAfter(dab.x, dab.x0, dab.x1);
    const int32_t nearMiddle = firstAtOrAfter(dab.y, dab.y0, dab.y1);
    // The box cut to the columns and rows the dab touches at all: a column is touched in
    // some row exactly when it is in the row of the least dy^2, and a row likewise. The
    // box is a pixel wider than the disc, which for a narrow dab is a group of four more.
    const float leastDy2 = leastSquare(dyOf, 0, h - 1, nearMiddle - dab.y0);
    const float leastBoxDx2 = leastSquare(dx, 0, w - 1, out.nearCentre - dab.x0);
    auto columnTouched = [&](int32_t px) {
        const float v = dx[px - dab.x0];
        return v * v + leastDy2 < prof.touchBelow;
    };
    auto rowTouched = [&](int32_t py) {
        const float v = dyOf[py - dab.y0];
        return leastBoxDx2 + v * v < prof.touchBelow;
    };
    int32_t bx0 = dab.x0, bx1 = dab.x1, by0 = dab.y0, by1 = dab.y1;
    while (bx0 <= bx1 && !columnTouched(bx0))
        ++bx0;
    while (by0 <= by1 && !rowTouched(by0))
        ++by0;
    if (bx0 > bx1 || by0 > by1)
        return false;
    while (!columnTouched(bx1))
        --bx1;
    while (!rowTouched(by1))
        --by1;
    out.bx0 = bx0;
    out.bx1 = bx1;
    out.by0 = by0;
    out.by1 = by1;
    // Narrow dabs are cheaper evaluated over the whole box than cut row by row, and take
    // the kernel's branch-free form.
    out.cutRows = bx1 - bx0 + 1 > 24;
    out.tx0 = grid.floorDiv(bx0);
    out.tx1 = grid.floorDiv(bx1);
    out.ty0 = grid.floorDiv(by0);
    out.ty1 = grid.floorDiv(by1);
    return true;
}

// One dab's part in one tile. Deciding (bytes null) answers whether the dab paints the tile
// at all: exactly where painting fetches the tile, so that the same tiles are created.
// Painting (bytes of an 8-bit tile) paints the rows from rowLo to rowHi (canvas rows) of
// the part; parts of disjoint rows may be painted on several threads at once.
bool piece(const PreparedDab& p, const float* arena, int32_t ts, int32_t tx, int32_t ty, uint8_t* bytes,
           int32_t rowLo = INT32_MIN, int32_t rowHi = INT32_MAX) {
    using Op = RoundDab::Op;
    const RoundDab& dab = p.dab;
    const RoundProfile& prof = p.prof;
    const float* dx = arena + p.dxAt;
    const float* dyOf = arena + p.dyAt;
    const bool deciding = bytes == nullptr;
    const int32_t ry0 = std::max({p.by0, ty * ts, deciding ? INT32_MIN : rowLo});
    const int32_t ry1 = std::min({p.by1, ty * ts + ts - 1, deciding ? INT32_MAX : rowHi});
    const int32_t rx0 = std::max(p.bx0, tx * ts);
    const int32_t rx1 = std::min(p.bx1, tx * ts + ts - 1);
    if (ry0 > ry1 || rx0 > rx1)
        return false;
    const size_t tileArea = size_t(ts) * size_t(ts);
    // d2 grows with dx^2, so a row is touched at all exactly when its smallest dx^2
    // touches: rows (and whole tiles) the disc misses cost one comparison.
    const float leastDx2 = leastSquare(dx, rx0 - dab.x0, rx1 - dab.x0, p.nearCentre - dab.x0);
#if VESK_DAB_SSE2
    const OverDab overDab(prof, dab.strength, dab.colour);
    if (p.fused && !p.cutRows) {
        // A narrow dab: its rows in one tight loop over the whole width.
        auto touches = [&](int32_t py) {
            const float dy = dyOf[py - dab.y0];
            return leastDx2 + dy * dy < prof.touchBelow;
        };
        int32_t first = ry0;
        while (first <= ry1 && !touches(first))
            ++first;
        if (first > ry1)
            return false;
        if (deciding)
            return true;
        NarrowRows rows;
        rows.bytes = bytes;
        rows.offset = size_t(first - ty * ts) * size_t(ts) + size_t(rx0 - tx * ts);
        rows.stride = size_t(ts);
        rows.tileArea = tileArea;
        rows.n = rx1 - rx0 + 1;
        rows.dx = dx + (rx0 - dab.x0);
        rows.dy = dyOf + (first - dab.y0);
        rows.count = ry1 - first + 1;
        rows.leastDx2 = leastDx2;
        rows.touchBelow = prof.touchBelow;
#if VESK_DAB_AVX2
        if (p.eightWide)
            overNarrowRows8(rows, overDab);
        else
#endif
            overNarrowRows(rows, overDab);
        return true;
    }
#endif
    // One coverage and one amount row as long as a tile: on the stack for the usual tile
    // sizes, so that the batch's short-lived workers allocate nothing (each thread that
    // allocates would get a heap arena of its own, kept after it ends).
    const size_t rowLength = size_t(paddedLength(std::min(dab.x1 - dab.x0 + 1, ts)));
    constexpr size_t kStackRow = 1024;
    float stackRows[2 * kStackRow];
    std::vector<float> heapRows;
    float* cov = stackRows;
    if (rowLength > kStackRow) {
        heapRows.resize(2 * rowLength);
        cov = heapRows.data();
    }
    float* amount = cov + rowLength;
    bool wrote = false;
    for (int32_t py = ry0; py <= ry1; ++py) {
        const float dy = dyOf[py - dab.y0];
        if (!(leastDx2 + dy * dy < prof.touchBelow))
            continue;
        int32_t sx0 = rx0, sx1 = rx1;
        if (p.cutRows) {
            // The span of the row the unit disc can reach, one pixel of slack either side.
            const float rest = 1.0f - dy * dy;
            const float half = std::sqrt(std::max(rest, 0.0f)) * dab.r;
            sx0 = std::max(rx0, int32_t(std::floor(dab.x - half)) - 1);
            sx1 = std::min(rx1, int32_t(std::ceil(dab.x + half)) + 1);
            if (sx0 > sx1)
                continue;
        }
        const int n = sx1 - sx0 + 1;
        const float* rowDx = dx + (sx0 - dab.x0);
#if VESK_DAB_SSE2
        if (!p.fused) {
#endif
            bool any = false;
#if VESK_DAB_SSE2
            if (!deciding && dab.op == Op::Raise && prof.exponential) {
                RaisedAlready raised;
                raised.row = bytes + (size_t(py - ty * ts) * size_t(ts) + size_t(sx0 - tx * ts)) * 4;
                raised.colourBytes = uint32_t(dabpixel::toByte(dab.colour.r)) |
                                     uint32_t(dabpixel::toByte(dab.colour.g)) << 8 |
                                     uint32_t(dabpixel::toByte(dab.colour.b)) << 16;
                raised.target = dab.dabOpacity;
#if VESK_DAB_AVX2
                if (p.eightWide)
                    any = bentCoverage8(rowDx, n, dy * dy, prof, cov, &raised);
                else
#endif
                    any = bentCoverage4(rowDx, n, dy * dy, prof, cov, &raised);
            } else
#endif
                any = roundCoverage(rowDx, n, dy, prof, cov);
            if (!any)
                continue;
            if (deciding)
                return true;
            const int np = paddedLength(n);
            for (int i = 0; i < np; ++i)
                amount[i] = cov[i] * dab.strength;
            if (dab.dither && dab.op != Op::Raise) {
                for (int i = 0; i < n; ++i)
                    amount[i] = dabpixel::ditherAmount(true, amount[i], sx0 + i, py, dab.dabIndex);
            }
#if VESK_DAB_SSE2
        } else if (deciding) {
            return true;
        }
#endif
        const size_t offset = size_t(py - ty * ts) * size_t(ts) + size_t(sx0 - tx * ts);
        uint8_t* row = bytes + offset * 4;
        const int room = int(std::min(tileArea - offset, size_t(INT32_MAX)));
        wrote = true;
#if VESK_DAB_SSE2
        if (p.fused) {
#if VESK_DAB_AVX2
            if (p.eightWide)
                overRow8(row, n, room, rowDx, dy, overDab);
            else
#endif
                overRound<true>(row, n, room, rowDx, dy, overDab);
            continue;
        }
#endif
        switch (dab.op) {
        case Op::Over:
#if VESK_DAB_AVX2
            if (p.eightWide) {
                over8(row, n, room, cov, amount, dab.colour, 1.0f);
                break;
            }
#endif
            over(row, n, room, cov, amount, dab.colour, 1.0f);
            break;
        case Op::Erase:
            erase(row, n, room, cov, amount);
            break;
        case Op::Tint:
            tint(row, n, room, cov, amount, dab.colour);
            break;
        case Op::Raise:
#if VESK_DAB_AVX2
            if (p.eightWide) {
                raise8(row, n, room, cov, dab.colour, dab.dabOpacity, dab.flow, sx0, py, dab.dabIndex);
                break;
            }
#endif
            raise(row, n, room, cov, dab.colour, dab.dabOpacity, dab.flow, sx0, py, dab.dabIndex);
            break;
        }
    }
    return wrote;
}

} // namespace

void paint(const RoundDab& dab, TiledCanvas& target, Kernels kernels) {
    const TileGrid grid(target.tileSize());
    thread_local std::vector<float> arena;
    arena.clear();
    PreparedDab p;
    if (!prepare(dab, grid, kernels, arena, p))
        return;
    for (int32_t ty = p.ty0; ty <= p.ty1; ++ty) {
        for (int32_t tx = p.tx0; tx <= p.tx1; ++tx) {
            if (!piece(p, arena.data(), grid.ts, tx, ty, nullptr))
                continue;
            Tile* tile = tileFor(target, tx, ty);
            if (!tile->isRgba8())
                continue; // half-float tiles are left alone
            piece(p, arena.data(), grid.ts, tx, ty, tile->pixelsForWrite());
            tile->recordWrite();
        }
    }
}

void paintBatch(const std::vector<RoundDab>& dabs, TiledCanvas& target, int maxThreads, Kernels kernels) {
    const TileGrid grid(target.tileSize());
    if (dabs.empty() || grid.ts < 1)
        return;
    std::vector<float> arena;
    std::vector<PreparedDab> prepared;
    prepared.reserve(dabs.size());
    int64_t area = 0;
    for (const RoundDab& dab : dabs) {
        PreparedDab p;
        if (!prepare(dab, grid, kernels, arena, p))
            continue;
        area += int64_t(p.bx1 - p.bx0 + 1) * int64_t(p.by1 - p.by0 + 1);
        prepared.push_back(p);
    }
    // Every tile the dabs paint, fetched (and created) here on the canvas's thread in the
    // order painting them one by one would, with the dabs that paint it in their order.
    struct TilePart {
        Tile* tile = nullptr;
        uint8_t* bytes = nullptr;
        int32_t tx = 0, ty = 0;
        std::vector<uint32_t> dabs;
    };
    std::vector<TilePart> tiles;
    std::unordered_map<TileKey, size_t, TileKeyHash> tileOf;
    std::vector<size_t> writes; // the tile of every dab's part, in painting order
    for (size_t d = 0; d < prepared.size(); ++d) {
        const PreparedDab& p = prepared[d];
        for (int32_t ty = p.ty0; ty <= p.ty1; ++ty) {
            for (int32_t tx = p.tx0; tx <= p.tx1; ++tx) {
                if (!piece(p, arena.data(), grid.ts, tx, ty, nullptr))
                    continue;
                Tile* tile = tileFor(target, tx, ty);
                if (!tile->isRgba8())
                    continue; // half-float tiles are left alone
                const auto [it, added] = tileOf.try_emplace(TileKey{tx, ty}, tiles.size());
                if (added) {
                    TilePart part;
                    part.tile = tile;
                    part.bytes = tile->pixelsForWrite();
                    part.tx = tx;
                    part.ty = ty;
                    tiles.push_back(std::move(part));
                }
                tiles[it->second].dabs.push_back(uint32_t(d));
                writes.push_back(it->second);
            }
        }
    }
    // Each tile's rows in bands: a band takes every dab in order, and no two bands share a
    // pixel, so the bytes are those of the dabs painted one by one. A row's last group may
    // read a few pixels past the row's end and write them back unchanged (the kernels' room),
    // which reaches the first row of the band below: the even bands are painted first and
    // the odd ones after, so that a band never runs beside the band it reaches into.
    constexpr int32_t kBandRows = 32;
    const int32_t bands = std::max<int32_t>(1, (grid.ts + kBandRows - 1) / kBandRows);
    // Below a few small dabs' worth of pixels the threads would cost more than they save.
    // Above, the loop starts its threads afresh for each of the two phases, one after the
    // other on this thread (some tens of microseconds each), while the work shrinks with
    // their number: the best count grows with the square root of the work, about
    // sqrt(area / 10^4) for these kernels (two threads for a 250 px dab, ten for sixteen).
    const int most = maxThreads > 0 ? maxThreads : parallel::hardwareThreads();
    const int threads =
        area < (int64_t(1) << 16) ? 1 : std::clamp(int(std::sqrt(double(area) / 1e4)), 1, std::max(1, most));
    for (int32_t parity = 0; parity < std::min<int32_t>(bands, 2); ++parity) {
        const int32_t phaseBands = (bands - parity + 1) / 2;
        const int64_t jobs = int64_t(tiles.size()) * phaseBands;
        parallel::forEachIndex(jobs, threads, 1, [&](int64_t job) {
            const TilePart& part = tiles[size_t(job / phaseBands)];
            const int32_t band = parity + 2 * int32_t(job % phaseBands);
            const int32_t lo = part.ty * grid.ts + band * kBandRows;
            const int32_t hi = lo + kBandRows - 1;
            for (const uint32_t d : part.dabs)
                piece(prepared[d], arena.data(), grid.ts, part.tx, part.ty, part.bytes, lo, hi);
        });
    }
    for (const size_t s : writes)
        tiles[s].tile->recordWrite();
}

} // namespace vesk::dabspan
