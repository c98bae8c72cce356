#include "filters/gaussian_blur.h"

#include "core/cpu_clones.h"
#include "core/huge_pages.h"
#include "core/parallel_for.h"
#include "filters/filter_image.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <immintrin.h>
#endif

namespace vesk {

namespace {

// Four lanes R, G, B, A; plain IEEE float per lane, so the result does not depend on how the
// compiler packs the operations.
typedef float Px __attribute__((vector_size(16)));

constexpr float kInv255 = 0.003921569f;

// Added to every result (in levels) before it is truncated: a flat area's sums come out a few
// units in the last place either side of its value, and truncated as they were, most flat
// colours turned a level darker or more transparent (alpha 1 vanished). 1/1024 of a level
// covers that and moves no other byte further than it moves the truncation.
constexpr float kWriteBias = 1.0f / 1024.0f;

// One running-sum box pass along a row of n pixels. The window reads clamped positions, so
// edge pixels repeat; the loop is split where the clamps stop and start mattering.
inline void boxRow(const Px* in, Px* out, int64_t n, int r, float scale) {
    Px sum = {0.0f, 0.0f, 0.0f, 0.0f};
    const int64_t last = n - 1;
    for (int64_t i = -r; i <= r; ++i)
        sum += in[std::clamp<int64_t>(i, 0, last)];
    const int64_t midBegin = std::min<int64_t>(r, n);
    const int64_t midEnd = std::max<int64_t>(midBegin, n - r - 1);
    int64_t x = 0;
    for (; x < midBegin; ++x) {
        out[x] = sum * scale;
        sum += in[std::min<int64_t>(x + r + 1, last)];
        sum -= in[0];
    }
    for (; x < midEnd; ++x) {
        out[x] = sum * scale;
        sum += in[x + r + 1];
        sum -= in[x - r];
    }
    for (; x < n; ++x) {
        out[x] = sum * scale;
        sum += in[last];
        sum -= in[std::max<int64_t>(x - r, 0)];
    }
}

// The same pass down the columns [c0, c1) of a w x h buffer, all columns of the band at once
// so that every step walks rows in memory order. Each column sees exactly the additions and
// subtractions boxLine would give it.
void boxColumns(const Px* in, Px* out, int64_t w, int64_t h, int64_t c0, int64_t c1, int r, float scale) {
    const int64_t n = c1 - c0;
    std::vector<Px> sums(size_t(n), Px{0.0f, 0.0f, 0.0f, 0.0f});
    const int64_t last = h - 1;
    for (int64_t i = -r; i <= r; ++i) {
        const Px* row = in + std::clamp<int64_t>(i, 0, last) * w + c0;
        for (int64_t c = 0; c < n; ++c)
            sums[size_t(c)] += row[c];
    }
    for (int64_t y = 0; y < h; ++y) {
        Px* dst = out + y * w + c0;
        const Px* enter = in + std::min<int64_t>(y + r + 1, last) * w + c0;
        const Px* leave = in + std::max<int64_t>(y - r, 0) * w + c0;
        for (int64_t c = 0; c < n; ++c) {
            Px s = sums[size_t(c)];
            dst[c] = s * scale;
            s += enter[c];
            s -= leave[c];
            sums[size_t(c)] = s;
        }
    }
}

// A row's running sum where it begins: the window around column 0, edge pixels repeated
// (in[i] is column inLo + i; last is the image's last column).
inline Px edgeSum(const Px* in, int64_t inLo, int64_t last, int r) {
    Px sum = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int64_t i = -r; i <= r; ++i)
        sum += in[std::clamp<int64_t>(i, 0, last) - inLo];
    return sum;
}

// boxRow over the columns [x0, x1) of N rows, resuming the running sums in sums: in[k][i] is
// column inLo + i of row k's input, out[k][i] column outLo + i of its output, and last the
// image's last column. Each column gets exactly the operations boxRow gives it; the loop is
// split where the clamps stop and start mattering. N sums in flight instead of one hide the
// latency of the additions that chain each sum.
template <int N>
inline void boxSpan(const Px* const in[N], int64_t inLo, Px* const out[N], int64_t outLo, Px sums[N],
                    int64_t x0, int64_t x1, int64_t last, int r, float scale) {
    // The sums in registers: the stores to out could otherwise alias them.
    Px sum[N];
    for (int k = 0; k < N; ++k)
        sum[k] = sums[k];
    const int64_t aEnd = std::clamp<int64_t>(r, x0, x1);
    const int64_t bEnd = std::clamp<int64_t>(last - r, aEnd, x1);
    int64_t x = x0;
    for (; x < aEnd; ++x) {
        const int64_t enter = std::min<int64_t>(x + r + 1, last) - inLo;
        for (int k = 0; k < N; ++k) {
            out[k][x - outLo] = sum[k] * scale;
            sum[k] += in[k][enter];
            sum[k] -= in[k][-inLo];
        }
    }
    for (; x < bEnd; ++x) {
        for (int k = 0; k < N; ++k) {
            out[k][x - outLo] = sum[k] * scale;
            sum[k] += in[k][x + r + 1 - inLo];
            sum[k] -= in[k][x - r - inLo];
        }
    }
    for (; x < x1; ++x) {
        const int64_t leave = std::max<int64_t>(x - r, 0) - inLo;
        for (int k = 0; k < N; ++k) {
            out[k][x - outLo] = sum[k] * scale;
            sum[k] += in[k][last - inLo];
            sum[k] -= in[k][leave];
        }
    }
    for (int k = 0; k < N; ++k)
        sums[k] = sum[k];
}

// The running-sum passes built twice, the AVX2 build's three-operand forms sparing the
// register copies (the same operations, so the same floats).
VESK_AVX2_CLONES void boxSpanFour(const Px* const in[4], int64_t inLo, Px* const out[4], int64_t outLo,
                                  Px sum[4], int64_t x0, int64_t x1, int64_t last, int r, float scale) {
    boxSpan<4>(in, inLo, out, outLo, sum, x0, x1, last, r, scale);
}

VESK_AVX2_CLONES void boxSpanOne(const Px* in, int64_t inLo, Px* out, int64_t outLo, Px* sum, int64_t x0,
                                 int64_t x1, int64_t last, int r, float scale) {
    boxSpan<1>(&in, inLo, &out, outLo, sum, x0, x1, last, r, scale);
}

// A source row as premultiplied floats.
inline void convertPixels(const uint8_t* in, Px* out, int64_t from, int64_t to) {
    for (int64_t x = from; x < to; ++x) {
        const float a = float(in[4 * x + 3]) * kInv255;
        out[x] = Px{float(in[4 * x]) * kInv255 * a, float(in[4 * x + 1]) * kInv255 * a,
                    float(in[4 * x + 2]) * kInv255 * a, a};
    }
}

// Premultiplied floats back to straight bytes; the truncation rule of the blur.
inline void writeBackPixels(const Px* in, uint8_t* out, int64_t from, int64_t to) {
    for (int64_t x = from; x < to; ++x) {
        const Px p = in[x];
        const float a = p[3];
        if (a > 0.0001f) {
            out[4 * x] = filterimage::truncByte(p[0] / a * 255.0f + kWriteBias);
            out[4 * x + 1] = filterimage::truncByte(p[1] / a * 255.0f + kWriteBias);
            out[4 * x + 2] = filterimage::truncByte(p[2] / a * 255.0f + kWriteBias);
        } else {
            out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = 0;
        }
        out[4 * x + 3] = filterimage::truncByte(a * 255.0f + kWriteBias);
    }
}

#ifdef __SSE2__
// Four pixels a step, each lane through the scalar operations in their order: (c / 255) * a
// for a colour and a / 255 for alpha (a times exactly 1).
inline void convertRowSse(const uint8_t* in, Px* out, int64_t w) {
    const __m128 inv = _mm_set1_ps(kInv255);
    const __m128 alphaLane = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128i zero = _mm_setzero_si128();
    int64_t x = 0;
    for (; x + 4 <= w; x += 4) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x));
        const __m128i lo = _mm_unpacklo_epi8(bytes, zero);
        const __m128i hi = _mm_unpackhi_epi8(bytes, zero);
        const __m128i words[4] = {_mm_unpacklo_epi16(lo, zero), _mm_unpackhi_epi16(lo, zero),
                                  _mm_unpacklo_epi16(hi, zero), _mm_unpackhi_epi16(hi, zero)};
        for (int k = 0; k < 4; ++k) {
            const __m128 v = _mm_mul_ps(_mm_cvtepi32_ps(words[k]), inv);
            const __m128 a = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
            const __m128 m = _mm_or_ps(_mm_andnot_ps(alphaLane, a), _mm_and_ps(alphaLane, one));
            _mm_store_ps(reinterpret_cast<float*>(out + x + k), _mm_mul_ps(v, m));
        }
    }
    convertPixels(in, out, x, w);
}

// Four pixels a step. truncByte of x + kWriteBias is max(x + kWriteBias, 0) (which gives 0 for
// NaN, maxps returning its second operand then), min(x, 255) and a truncating conversion;
// colours of pixels whose alpha is not above 0.0001 are masked to 0 after the division.
inline void writeBackRowSse(const Px* in, uint8_t* out, int64_t outW) {
    const __m128 add = _mm_set1_ps(kWriteBias);
    const __m128 zero = _mm_setzero_ps();
    const __m128 k255 = _mm_set1_ps(255.0f);
    const __m128 minAlpha = _mm_set1_ps(0.0001f);
    const __m128 alphaLane = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
    int64_t x = 0;
    for (; x + 4 <= outW; x += 4) {
        __m128i q[4];
        for (int k = 0; k < 4; ++k) {
            const __m128 p = _mm_load_ps(reinterpret_cast<const float*>(in + x + k));
            const __m128 a = _mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3));
            const __m128 colour = _mm_and_ps(_mm_mul_ps(_mm_div_ps(p, a), k255), _mm_cmpgt_ps(a, minAlpha));
            __m128 v =
                _mm_or_ps(_mm_andnot_ps(alphaLane, colour), _mm_and_ps(alphaLane, _mm_mul_ps(a, k255)));
            v = _mm_min_ps(_mm_max_ps(_mm_add_ps(v, add), zero), k255);
            q[k] = _mm_cvttps_epi32(v);
        }
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(q[0], q[1]), _mm_packs_epi32(q[2], q[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), packed);
    }
    writeBackPixels(in, out, x, outW);
}
// The same two on AVX2, two pixels a vector (no fused multiply-add: the same operations).
__attribute__((target("avx2"))) void convertRowAvx2(const uint8_t* in, Px* out, int64_t w) {
    const __m256 inv = _mm256_set1_ps(kInv255);
    const __m256 one = _mm256_set1_ps(1.0f);
    int64_t x = 0;
    for (; x + 2 <= w; x += 2) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 4 * x));
        const __m256 v = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes)), inv);
        const __m256 a = _mm256_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
        _mm256_storeu_ps(reinterpret_cast<float*>(out + x), _mm256_mul_ps(v, _mm256_blend_ps(a, one, 0x88)));
    }
    convertPixels(in, out, x, w);
}

// stream: past the caches where out allows (a result larger than the caches; the caller
// fences).
__attribute__((target("avx2"))) void writeBackRowAvx2(const Px* in, uint8_t* out, int64_t outW,
                                                      bool stream = false) {
    stream = stream && reinterpret_cast<uintptr_t>(out) % 32 == 0;
    const __m256 add = _mm256_set1_ps(kWriteBias);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 k255 = _mm256_set1_ps(255.0f);
    const __m256 minAlpha = _mm256_set1_ps(0.0001f);
    // packs and packus work within 128-bit halves: pixels come out 0 2 4 6 | 1 3 5 7.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int64_t x = 0;
    for (; x + 8 <= outW; x += 8) {
        __m256i q[4];
        for (int k = 0; k < 4; ++k) {
            const __m256 p = _mm256_loadu_ps(reinterpret_cast<const float*>(in + x + 2 * k));
            const __m256 a = _mm256_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3));
            const __m256 colour = _mm256_and_ps(_mm256_mul_ps(_mm256_div_ps(p, a), k255),
                                                _mm256_cmp_ps(a, minAlpha, _CMP_GT_OQ));
            __m256 v = _mm256_blend_ps(colour, _mm256_mul_ps(a, k255), 0x88);
            v = _mm256_min_ps(_mm256_max_ps(_mm256_add_ps(v, add), zero), k255);
            q[k] = _mm256_cvttps_epi32(v);
        }
        const __m256i packed =
            _mm256_packus_epi16(_mm256_packs_epi32(q[0], q[1]), _mm256_packs_epi32(q[2], q[3]));
        const __m256i bytes = _mm256_permutevar8x32_epi32(packed, order);
        if (stream)
            _mm256_stream_si256(reinterpret_cast<__m256i*>(out + 4 * x), bytes);
        else
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), bytes);
    }
    writeBackRowSse(in + x, out + 4 * x, outW - x);
}

// Cleared by tests to run the SSE2 road on a processor with AVX2.
bool useAvx2 = __builtin_cpu_supports("avx2");

inline void convertRow(const uint8_t* in, Px* out, int64_t w) {
    if (useAvx2)
        convertRowAvx2(in, out, w);
    else
        convertRowSse(in, out, w);
}

inline void writeBackRow(const Px* in, uint8_t* out, int64_t outW, bool stream = false) {
    if (useAvx2)
        writeBackRowAvx2(in, out, outW, stream);
    else
        writeBackRowSse(in, out, outW);
}
#else
inline void convertRow(const uint8_t* in, Px* out, int64_t w) {
    convertPixels(in, out, 0, w);
}
inline void writeBackRow(const Px* in, uint8_t* out, int64_t outW, bool = false) {
    writeBackPixels(in, out, 0, outW);
}
#endif

// The horizontal pass over rows [y0, y1), four rows at a time; rows come from rowAt (which
// may fill a scratch row) and go to out.
template <typename RowAt>
void horizontalBand(const RowAt& rowAt, Px* out, int64_t w, int64_t y0, int64_t y1, int r, float scale) {
    int64_t y = y0;
    for (; y + 4 <= y1; y += 4) {
        const Px* in[4] = {rowAt(y, 0), rowAt(y + 1, 1), rowAt(y + 2, 2), rowAt(y + 3, 3)};
        Px* const o[4] = {out + y * w, out + (y + 1) * w, out + (y + 2) * w, out + (y + 3) * w};
        Px sum[4];
        for (int k = 0; k < 4; ++k)
            sum[k] = edgeSum(in[k], 0, w - 1, r);
        boxSpanFour(in, 0, o, 0, sum, 0, w, w - 1, r, scale);
    }
    for (; y < y1; ++y) {
        const Px* in = rowAt(y, 0);
        Px sum = edgeSum(in, 0, w - 1, r);
        boxSpanOne(in, 0, out + y * w, 0, &sum, 0, w, w - 1, r, scale);
    }
}

// boxColumns in blocks of columns narrow enough that the block's running sums stay in the
// first-level cache while the rows stream past; each column sees the same operations in the
// same order. In place on data (w x h): the rows a column's sum still has to take out are kept
// as they were in a ring of the last r + 1 rows (at most h). With bytes given, each finished
// row is written back as bytes there (rows stride bytes apart, outW columns kept) and data is
// only read.
constexpr int64_t kColumnBlock = 512;

void verticalBand(Px* data, int64_t w, int64_t h, int64_t c0, int64_t c1, int r, float scale, uint8_t* bytes,
                  qsizetype stride, int64_t outW, int64_t outH) {
    Px sums[kColumnBlock];
    Px row[kColumnBlock];
    const int64_t last = h - 1;
    const int64_t ringRows = bytes ? 0 : std::min<int64_t>(int64_t(r) + 1, h);
    std::vector<Px> ring(size_t(ringRows) * size_t(std::min(kColumnBlock, std::max<int64_t>(c1 - c0, 0))));
    for (int64_t b0 = c0; b0 < c1; b0 += kColumnBlock) {
        const int64_t n = std::min(kColumnBlock, c1 - b0);
        for (int64_t c = 0; c < n; ++c)
            sums[c] = Px{0.0f, 0.0f, 0.0f, 0.0f};
        for (int64_t i = -r; i <= r; ++i) {
            const Px* src = data + std::clamp<int64_t>(i, 0, last) * w + b0;
            for (int64_t c = 0; c < n; ++c)
                sums[c] += src[c];
        }
        const int64_t kept = bytes ? std::clamp<int64_t>(outW - b0, 0, n) : 0;
        for (int64_t y = 0; y < h; ++y) {
            Px* const here = data + y * w + b0;
            const int64_t e = std::min<int64_t>(y + r + 1, last);
            const int64_t l = std::max<int64_t>(y - r, 0);
            const Px* enter = data + e * w + b0;
            const Px* leave = data + l * w + b0;
            Px* dst = row;
            if (!bytes) {
                // Row y as it was, before this step overwrites it; rows before y are only in
                // the ring any more.
                std::copy(here, here + n, ring.data() + (y % ringRows) * n);
                if (e <= y)
                    enter = ring.data() + (e % ringRows) * n;
                leave = ring.data() + (l % ringRows) * n;
                dst = here;
            }
            for (int64_t c = 0; c < n; ++c) {
                Px s = sums[c];
                dst[c] = s * scale;
                s += enter[c];
                s -= leave[c];
                sums[c] = s;
            }
            if (bytes && y < outH && kept > 0)
                writeBackRow(row, bytes + y * stride + b0 * 4, kept);
        }
    }
}

// The streamed road: the same passes and the same operations on every value as the banded
// road, but the image goes through all of them a few rows at a time, top to bottom. Each
// horizontal pass keeps only the rows its vertical pass still has to read, in a ring, so the
// working set is a few dozen rows (for small boxes well inside the caches) instead of a whole
// floating-point image streamed from memory six times, and no fresh image-sized memory is
// faulted in.
//
// It runs in stripes of columns, one thread each, side by side. A column's vertical sums are
// its own, so a stripe makes them for its columns. A row's horizontal sum is one chain from
// the left edge, so a stripe does not start it afresh: the stripe to its left hands over the
// sum where this stripe's columns of that pass begin, row by row, and the stripe resumes the
// chain from there with the same operations. Each pass of a stripe spans a margin more
// columns than the next pass reads (its box's reach), so every value a stripe reads it made
// itself, and every value two stripes both make comes out the same in both. The stripes run
// one behind the other down the image, each a few rows after its left neighbour; their
// working sets are a stripe wide and stay in each core's own caches, and what passes between
// cores is one sum per row and pass.
constexpr int kMaxBoxes = 3;

// What a stripe hands the stripe to its right: per pass and row the running sum where the
// right stripe's columns of that pass begin, and per pass how many rows of those are there.
struct StripeLink {
    StripeLink(int64_t h, size_t passes) : carry(new (std::nothrow) Px[size_t(h) * passes]) {}
    std::unique_ptr<Px[]> carry; // pass k, row y at k * h + y
    struct alignas(64) Count {
        std::atomic<int> rows{0};
    };
    std::array<Count, kMaxBoxes> made;
};

// Waits until at least rows rows are made: a short spin (the left stripe is mostly a batch
// ahead), then asleep on the count.
void awaitRows(const std::atomic<int>& made, int rows) {
    for (int spin = 0; spin < 4096; ++spin) {
        if (made.load(std::memory_order_acquire) >= rows)
            return;
#ifdef __SSE2__
        _mm_pause();
#endif
    }
    for (int seen = made.load(std::memory_order_acquire); seen < rows;
         seen = made.load(std::memory_order_acquire))
        made.wait(seen, std::memory_order_acquire);
}

class BoxStripe {
public:
    // Rows made and taken at a time: four running sums along four rows in flight, and each
    // column's vertical sum kept in a register over four rows (eight spilled registers and
    // were slower).
    static constexpr int kBatch = 4;
    static_assert(kBatch == 4, "the horizontal pass runs four rows at a time");

    // The columns a pass spans for a stripe whose output begins (or ends) at column c: the
    // last pass spans the stripe's own columns, each earlier one its next pass's reach more.
    struct Span {
        int64_t lo = 0;
        int64_t hi = 0;
        int64_t width() const { return hi - lo; }
    };
    static std::vector<Span> spans(const std::vector<int>& radii, int64_t c0, int64_t c1, int64_t w) {
        // spans[k + 1] for pass k; spans[0] is the converted source the first pass reads.
        std::vector<Span> s(radii.size() + 1);
        s.back() = Span{c0, c1};
        for (size_t k = radii.size(); k-- > 0;)
            s[k] = Span{std::max<int64_t>(s[k + 1].lo - radii[k], 0),
                        std::min<int64_t>(s[k + 1].hi + radii[k] + 1, w)};
        return s;
    }

    // The stripe of output columns [c0, c1); left is what the stripe to the left hands over
    // (none for the first), right what this one hands to the stripe beginning at c1 (none for
    // the last).
    BoxStripe(const QImage& src, const std::vector<int>& radii, int64_t c0, int64_t c1,
              const StripeLink* left, StripeLink* right)
        : src_(src), w_(src.width()), h_(src.height()), c0_(c0), c1_(c1), left_(left), right_(right) {
        const std::vector<Span> mine = spans(radii, c0, c1, w_);
        const std::vector<Span> next = spans(radii, c1, c1, w_);
        source_ = mine[0];
        for (size_t k = 0; k < radii.size(); ++k) {
            Pass p;
            p.r = radii[k];
            p.scale = 1.0f / float(2 * p.r + 1);
            p.in = mine[k];
            p.out = mine[k + 1];
            p.inPitch = pitchOf(p.in);
            p.pitch = pitchOf(p.out);
            // The vertical sums of rows y .. y + kBatch - 1 read rows y - r .. y + kBatch + r,
            // and rows are made a batch at a time, up to kBatch - 1 past the one asked for.
            p.ringRows = std::min<int64_t>(2 * int64_t(p.r) + 2 * kBatch, h_);
            p.fromLeft = left_ && p.out.lo > 0;
            p.handAt = right_ ? next[k + 1].lo : -1;
            passes_.push_back(std::move(p));
        }
    }

    bool allocate() {
        for (Pass& p : passes_) {
            p.ring.reset(new (std::nothrow) Px[size_t(p.ringRows * p.pitch)]);
            p.sums.reset(new (std::nothrow) Px[size_t(p.out.width())]);
            p.input.reset(new (std::nothrow) Px[size_t(kBatch * p.inPitch)]);
            if (!p.ring || !p.sums || !p.input)
                return false;
        }
        out_.reset(new (std::nothrow) Px[size_t(kBatch * passes_.back().pitch)]);
        return bool(out_);
    }

    // Rows [0, outH) of the stripe's columns below outW, as bytes rows stride apart.
    void run(uint8_t* bytes, qsizetype stride, int64_t outW, int64_t outH) {
        const size_t last = passes_.size() - 1;
        const int64_t x1 = std::min(c1_, outW);
        for (int64_t y = 0; y < outH; y += kBatch) {
            const int rows = int(std::min<int64_t>(kBatch, h_ - y));
            nextVerticalRows(last, out_.get(), rows);
            if (x1 <= c0_)
                continue;
            for (int i = 0; i < rows && y + i < outH; ++i)
                writeBackRow(out_.get() + i * passes_.back().pitch, bytes + (y + i) * stride + c0_ * 4,
                             x1 - c0_);
        }
    }

private:
    struct Pass {
        int r = 0;
        float scale = 1.0f;
        Span in;  // the columns the horizontal pass reads
        Span out; // the columns both passes make
        int64_t inPitch = 0;
        int64_t pitch = 0;
        int64_t ringRows = 0;
        bool fromLeft = false;       // the row sums start from the left stripe's
        int64_t handAt = -1;         // the column whose sums go to the right stripe
        std::unique_ptr<Px[]> ring;  // horizontal rows, row y at y % ringRows
        std::unique_ptr<Px[]> sums;  // the vertical running sums, one a column
        std::unique_ptr<Px[]> input; // the rows the horizontal pass reads
        int64_t madeRows = 0;        // horizontal rows made so far
        int64_t nextRow = 0;         // the vertical row given next
    };

    // The distance between the rows of the rings and row buffers: one cache line more than a
    // row, so that the dozen rows a step reads and writes together do not all fall into the
    // same cache sets when a row is a power of two (4096 pixels are exactly 64 KiB).
    static int64_t pitchOf(const Span& s) { return s.width() + 4; }

    Px* ringRow(Pass& p, int64_t y) { return p.ring.get() + (y % p.ringRows) * p.pitch; }

    // The next (up to) kBatch rows of pass k's horizontal box, from the converted source or
    // from the previous pass's vertical rows.
    void makeHorizontalRows(size_t k) {
        Pass& p = passes_[k];
        const int64_t y0 = p.madeRows;
        const int rows = int(std::min<int64_t>(kBatch, h_ - y0));
        if (k == 0) {
            for (int i = 0; i < rows; ++i)
                convertRow(src_.constScanLine(int(y0 + i)) + source_.lo * 4, p.input.get() + i * p.inPitch,
                           source_.width());
        } else {
            nextVerticalRows(k - 1, p.input.get(), rows);
        }
        Px sum[kBatch] = {};
        const Px* in[kBatch];
        Px* out[kBatch];
        for (int i = 0; i < rows; ++i) {
            in[i] = p.input.get() + i * p.inPitch;
            out[i] = ringRow(p, y0 + i);
        }
        const int64_t last = w_ - 1;
        if (p.fromLeft) {
            awaitRows(left_->made[k].rows, int(y0 + rows));
            for (int i = 0; i < rows; ++i)
                sum[i] = left_->carry[size_t(k * h_ + y0 + i)];
        } else {
            for (int i = 0; i < rows; ++i)
                sum[i] = edgeSum(in[i], p.in.lo, last, p.r);
        }
        // Up to the column handed over, the sums kept there, then the rest of the columns.
        const int64_t handAt = p.handAt >= 0 ? p.handAt : p.out.hi;
        rowsOver(p, in, out, sum, rows, p.out.lo, handAt);
        if (right_) {
            for (int i = 0; i < rows; ++i)
                right_->carry[size_t(k * h_ + y0 + i)] = sum[i];
            right_->made[k].rows.store(int(y0 + rows), std::memory_order_release);
            right_->made[k].rows.notify_all();
        }
        rowsOver(p, in, out, sum, rows, handAt, p.out.hi);
        p.madeRows += rows;
    }

    void rowsOver(const Pass& p, const Px* const in[kBatch], Px* const out[kBatch], Px sum[kBatch], int rows,
                  int64_t x0, int64_t x1) const {
        if (x0 >= x1)
            return;
        if (rows == kBatch) {
            boxSpanFour(in, p.in.lo, out, p.out.lo, sum, x0, x1, w_ - 1, p.r, p.scale);
        } else {
            for (int i = 0; i < rows; ++i)
                boxSpanOne(in[i], p.in.lo, out[i], p.out.lo, sum + i, x0, x1, w_ - 1, p.r, p.scale);
        }
    }

    // Rows nextRow .. nextRow + rows - 1 of pass k's vertical box into out (rows of the pass's
    // columns, its pitch apart).
    void nextVerticalRows(size_t k, Px* out, int rows) {
        Pass& p = passes_[k];
        const int64_t y = p.nextRow;
        const int64_t lastRow = h_ - 1;
        const int64_t need = std::min<int64_t>(y + rows + p.r, lastRow);
        while (p.madeRows <= need)
            makeHorizontalRows(k);
        float* sums = reinterpret_cast<float*>(p.sums.get());
        const int64_t n = 4 * p.out.width();
        if (y == 0) {
            std::fill(sums, sums + n, 0.0f);
            for (int64_t i = -p.r; i <= p.r; ++i)
                addRow(sums, reinterpret_cast<const float*>(ringRow(p, std::clamp<int64_t>(i, 0, lastRow))),
                       n);
        }
        Rows rowsOf;
        for (int i = 0; i < rows; ++i) {
            rowsOf.out[i] = reinterpret_cast<float*>(out + i * p.pitch);
            rowsOf.enter[i] =
                reinterpret_cast<const float*>(ringRow(p, std::min<int64_t>(y + i + p.r + 1, lastRow)));
            rowsOf.leave[i] = reinterpret_cast<const float*>(ringRow(p, std::max<int64_t>(y + i - p.r, 0)));
        }
        if (rows == kBatch) {
            stepRows(sums, rowsOf, n, p.scale);
        } else {
            for (int i = 0; i < rows; ++i)
                stepRow(sums, rowsOf.out[i], rowsOf.enter[i], rowsOf.leave[i], n, p.scale);
        }
        p.nextRow += rows;
    }

    struct Rows {
        float* out[kBatch];
        const float* enter[kBatch];
        const float* leave[kBatch];
    };

    VESK_AVX2_CLONES static void addRow(float* __restrict sums, const float* __restrict row, int64_t n) {
        for (int64_t i = 0; i < n; ++i)
            sums[i] += row[i];
    }

    // One step of the vertical running sums, each float through boxColumns's operations.
    VESK_AVX2_CLONES static void stepRow(float* __restrict sums, float* __restrict out, const float* enter,
                                         const float* leave, int64_t n, float scale) {
        for (int64_t i = 0; i < n; ++i) {
            float s = sums[i];
            out[i] = s * scale;
            s += enter[i];
            s -= leave[i];
            sums[i] = s;
        }
    }

    // kBatch steps, the sum held between them. The output rows are other memory than the
    // rows read.
    VESK_AVX2_CLONES static void stepRows(float* __restrict sums, const Rows& rows, int64_t n, float scale) {
        float* out[kBatch];
        const float* enter[kBatch];
        const float* leave[kBatch];
        for (int j = 0; j < kBatch; ++j) {
            out[j] = rows.out[j];
            enter[j] = rows.enter[j];
            leave[j] = rows.leave[j];
        }
#pragma GCC ivdep
        for (int64_t i = 0; i < n; ++i) {
            float s = sums[i];
#pragma GCC unroll 8
            for (int j = 0; j < kBatch; ++j) {
                out[j][i] = s * scale;
                s += enter[j][i];
                s -= leave[j][i];
            }
            sums[i] = s;
        }
    }

    const QImage& src_;
    const int64_t w_;
    const int64_t h_;
    const int64_t c0_;
    const int64_t c1_;
    const StripeLink* const left_;
    StripeLink* const right_;
    Span source_;
    std::vector<Pass> passes_;
    std::unique_ptr<Px[]> out_;
};

// The sampled Gaussian of small blurs. Its sums are not running sums: every output float is
// its own sum of taps, so a pixel's value does not depend on where a band or strip begins,
// and the image is cut into bands of rows and strips of columns, each done whole in the
// caches by one worker (its horizontal rows in a ring of 2R + 4, the vertical sums of four
// rows at a time made from the ring and written back as bytes at once).

// The widest kernel the sampled road's tap pointers hold: 2 * 63 + 1 taps.
constexpr int kSampledMaxTaps = 64;
static_assert(3.0f * blurdetail::kSampledSigmaLimit < float(kSampledMaxTaps - 1));

// out[j] = c[j] * k[0], then for i = 1 .. R: out[j] = out[j] + (lo[i][j] + hi[i][j]) * k[i],
// over the floats [from, n): the plain road's operations in its order (no fused multiply-add,
// so that every processor's road gives the same floats).
inline void tapFloats(const float* const* lo, const float* const* hi, const float* c, float* out,
                      int64_t from, int64_t n, const float* k, int r) {
    for (int64_t j = from; j < n; ++j) {
        float s = c[j] * k[0];
        for (int i = 1; i <= r; ++i)
            s = s + (lo[i][j] + hi[i][j]) * k[i];
        out[j] = s;
    }
}

// The vector taps for a radius known when compiled, eight vectors in flight (so that the
// sums' chains do not wait on the latency of their additions); with the taps unrolled, a
// vector two taps share is loaded once. Written once for AVX2 and once for SSE2 (L lanes).
#define VESK_HORIZONTAL_TAPS(V, L, load, store, set1, add, mul)                                              \
    int64_t j = 0;                                                                                           \
    for (; j + 8 * (L) <= n; j += 8 * (L)) {                                                                 \
        V a[8];                                                                                              \
        const V k0 = set1(k[0]);                                                                             \
        _Pragma("GCC unroll 8") for (int u = 0; u < 8; ++u) a[u] = mul(load(c + j + (L)*u), k0);             \
        _Pragma("GCC unroll 64") for (int i = 1; i <= R; ++i) {                                              \
            const V ki = set1(k[i]);                                                                         \
            _Pragma("GCC unroll 8") for (int u = 0; u < 8; ++u) a[u] =                                       \
                add(a[u], mul(add(load(c + j + (L)*u - 4 * i), load(c + j + (L)*u + 4 * i)), ki));           \
        }                                                                                                    \
        _Pragma("GCC unroll 8") for (int u = 0; u < 8; ++u) store(out + j + (L)*u, a[u]);                    \
    }                                                                                                        \
    const float* lo[kSampledMaxTaps];                                                                        \
    const float* hi[kSampledMaxTaps];                                                                        \
    for (int i = 1; i <= R; ++i) {                                                                           \
        lo[i] = c - 4 * i;                                                                                   \
        hi[i] = c + 4 * i;                                                                                   \
    }                                                                                                        \
    tapFloats(lo, hi, c, out, j, n, k, R);

// Four output rows of the vertical taps: rows[m] is input row y - R + m (m < 2R + 4), out[u]
// row y + u. Two vectors of each of the four rows in flight: a row's piece is read once for
// the four.
#define VESK_VERTICAL_TAPS_FOUR(V, L, load, store, set1, add, mul)                                           \
    int64_t j = 0;                                                                                           \
    for (; j + 2 * (L) <= n; j += 2 * (L)) {                                                                 \
        V a[4][2];                                                                                           \
        const V k0 = set1(k[0]);                                                                             \
        _Pragma("GCC unroll 4") for (int u = 0; u < 4; ++u)                                                  \
            _Pragma("GCC unroll 2") for (int v = 0; v < 2; ++v) a[u][v] =                                    \
                mul(load(rows[R + u] + j + (L)*v), k0);                                                      \
        _Pragma("GCC unroll 64") for (int i = 1; i <= R; ++i) {                                              \
            const V ki = set1(k[i]);                                                                         \
            _Pragma("GCC unroll 4") for (int u = 0; u < 4; ++u)                                              \
                _Pragma("GCC unroll 2") for (int v = 0; v < 2; ++v) a[u][v] =                                \
                    add(a[u][v],                                                                             \
                        mul(add(load(rows[R + u - i] + j + (L)*v), load(rows[R + u + i] + j + (L)*v)), ki)); \
        }                                                                                                    \
        _Pragma("GCC unroll 4") for (int u = 0; u < 4; ++u)                                                  \
            _Pragma("GCC unroll 2") for (int v = 0; v < 2; ++v) store(out[u] + j + (L)*v, a[u][v]);          \
    }                                                                                                        \
    for (int u = 0; u < 4; ++u) {                                                                            \
        const float* lo[kSampledMaxTaps];                                                                    \
        const float* hi[kSampledMaxTaps];                                                                    \
        for (int i = 1; i <= R; ++i) {                                                                       \
            lo[i] = rows[R + u - i];                                                                         \
            hi[i] = rows[R + u + i];                                                                         \
        }                                                                                                    \
        tapFloats(lo, hi, rows[R + u], out[u], j, n, k, R);                                                  \
    }

using HorizontalTaps = void (*)(const float*, float*, int64_t, const float*);
using VerticalTapsFour = void (*)(const float* const*, float* const*, int64_t, const float*);

#ifdef __SSE2__
template <int R> void horizontalTapsSse(const float* c, float* out, int64_t n, const float* k) {
    VESK_HORIZONTAL_TAPS(__m128, 4, _mm_loadu_ps, _mm_storeu_ps, _mm_set1_ps, _mm_add_ps, _mm_mul_ps)
}
template <int R>
void verticalTapsFourSse(const float* const* rows, float* const* out, int64_t n, const float* k) {
    VESK_VERTICAL_TAPS_FOUR(__m128, 4, _mm_loadu_ps, _mm_storeu_ps, _mm_set1_ps, _mm_add_ps, _mm_mul_ps)
}
template <int R>
__attribute__((target("avx2"))) void horizontalTapsAvx2(const float* c, float* out, int64_t n,
                                                        const float* k) {
    VESK_HORIZONTAL_TAPS(__m256, 8, _mm256_loadu_ps, _mm256_storeu_ps, _mm256_set1_ps, _mm256_add_ps,
                         _mm256_mul_ps)
}
template <int R>
__attribute__((target("avx2"))) void verticalTapsFourAvx2(const float* const* rows, float* const* out,
                                                          int64_t n, const float* k) {
    VESK_VERTICAL_TAPS_FOUR(__m256, 8, _mm256_loadu_ps, _mm256_storeu_ps, _mm256_set1_ps, _mm256_add_ps,
                            _mm256_mul_ps)
}
#undef VESK_HORIZONTAL_TAPS
#undef VESK_VERTICAL_TAPS_FOUR

// The unrolled kernels cover the sampled road's radii; wider ones (tests) take the plain loop.
constexpr int kUnrolledRadii = 18;
static_assert(3.0f * blurdetail::kSampledSigmaLimit <= float(kUnrolledRadii));

template <int... I> constexpr auto horizontalTable(bool avx2, std::integer_sequence<int, I...>) {
    return avx2 ? std::array<HorizontalTaps, sizeof...(I)>{horizontalTapsAvx2<I + 1>...}
                : std::array<HorizontalTaps, sizeof...(I)>{horizontalTapsSse<I + 1>...};
}
template <int... I> constexpr auto verticalTable(bool avx2, std::integer_sequence<int, I...>) {
    return avx2 ? std::array<VerticalTapsFour, sizeof...(I)>{verticalTapsFourAvx2<I + 1>...}
                : std::array<VerticalTapsFour, sizeof...(I)>{verticalTapsFourSse<I + 1>...};
}
constexpr auto kHorizontalAvx2 = horizontalTable(true, std::make_integer_sequence<int, kUnrolledRadii>());
constexpr auto kHorizontalSse = horizontalTable(false, std::make_integer_sequence<int, kUnrolledRadii>());
constexpr auto kVerticalAvx2 = verticalTable(true, std::make_integer_sequence<int, kUnrolledRadii>());
constexpr auto kVerticalSse = verticalTable(false, std::make_integer_sequence<int, kUnrolledRadii>());
#endif

// Row taps over n floats around c (a pixel's neighbours 4 floats apart).
inline void horizontalTaps(const float* c, float* out, int64_t n, const float* k, int r) {
#ifdef __SSE2__
    if (r <= kUnrolledRadii) {
        (useAvx2 ? kHorizontalAvx2 : kHorizontalSse)[size_t(r - 1)](c, out, n, k);
        return;
    }
#endif
    const float* lo[kSampledMaxTaps];
    const float* hi[kSampledMaxTaps];
    for (int i = 1; i <= r; ++i) {
        lo[i] = c - 4 * i;
        hi[i] = c + 4 * i;
    }
    tapFloats(lo, hi, c, out, 0, n, k, r);
}

// Column taps of one output row (lo[i], hi[i]: the rows i above and below).
inline void verticalTaps(const float* const* lo, const float* const* hi, const float* c, float* out,
                         int64_t n, const float* k, int r) {
    tapFloats(lo, hi, c, out, 0, n, k, r);
}

inline void verticalTapsFour(const float* const* rows, float* const* out, int64_t n, const float* k, int r) {
#ifdef __SSE2__
    if (r <= kUnrolledRadii) {
        (useAvx2 ? kVerticalAvx2 : kVerticalSse)[size_t(r - 1)](rows, out, n, k);
        return;
    }
#endif
    for (int u = 0; u < 4; ++u) {
        const float* lo[kSampledMaxTaps];
        const float* hi[kSampledMaxTaps];
        for (int i = 1; i <= r; ++i) {
            lo[i] = rows[r + u - i];
            hi[i] = rows[r + u + i];
        }
        tapFloats(lo, hi, rows[r + u], out[u], 0, n, k, r);
    }
}

class SampledBlur {
public:
    SampledBlur(const QImage& src, uint8_t* bytes, qsizetype stride, int64_t outW, int64_t outH, float sigma)
        : src_(src), bytes_(bytes), stride_(stride), w_(outW), h_(outH), r_(blurdetail::sampledRadius(sigma)),
          k_(blurdetail::sampledWeights(sigma)),
          // A result larger than the last-level cache would only push the rings out of it.
          stream_(outH * stride > (int64_t(32) << 20)) {}

    // Bands of bandRows and strips of about stripColumns (0: whole rows, and bands as the
    // threads suit); false when a worker's buffers could not be had.
    bool run(int64_t bandRows, int64_t stripColumns) {
        const int64_t ringRows = std::min<int64_t>(2 * int64_t(r_) + 4, src_.height());
        // Whole rows unless told (tests): strips of 512 to 2048 pixels, which keep the ring in
        // a core's own cache, measured no quicker at 4096 pixels (bench_filters), the source
        // and destination then streaming from memory in pieces. Rows wider than 8192 pixels
        // are cut all the same, so that a worker's ring stays within a few megabytes.
        if (stripColumns <= 0)
            stripColumns = std::min<int64_t>(w_, 8192);
        const int64_t strips = std::max<int64_t>(1, (w_ + stripColumns - 1) / stripColumns);
        stripW_ = (w_ + strips - 1) / strips;
        const bool oneThread = parallel::insideParallelWorker() || parallel::hardwareThreads() <= 1;
        if (bandRows <= 0)
            // Each band's horizontal pass repeats 2R rows of its neighbours': bands eight times
            // that keep the repeat small, and enough bands to share out among busy cores.
            bandRows = oneThread ? h_ : std::max<int64_t>(128, 8 * int64_t(r_));
        bandRows_ = bandRows;
        const int64_t bands = (h_ + bandRows - 1) / bandRows;
        const int64_t tasks = bands * strips;
        const int workers = oneThread ? 1 : parallel::workerCount(tasks, 0, 1);
        std::atomic<int64_t> next{0};
        std::atomic<bool> failed{false};
        parallel::forChunks(workers, workers, 1, [&](int64_t, int64_t) {
            Buffers buffers;
            if (!buffers.allocate(ringRows, stripW_ + 4, stripW_ + 2 * int64_t(r_))) {
                failed = true;
                return;
            }
            for (int64_t t = next++; t < tasks && !failed; t = next++)
                runTask(buffers, t / strips, t % strips);
        });
        return !failed;
    }

private:
    struct Buffers {
        int64_t ringRows = 0;
        int64_t pitch = 0;
        std::unique_ptr<Px[]> ring;    // horizontal rows of the strip, row y at y % ringRows
        std::unique_ptr<Px[]> scratch; // a source row's strip and its margins as floats
        std::unique_ptr<Px[]> rows;    // the vertical sums of four output rows
        bool allocate(int64_t ringCount, int64_t rowPitch, int64_t scratchPixels) {
            ringRows = ringCount;
            pitch = rowPitch;
            ring.reset(new (std::nothrow) Px[size_t(ringCount * rowPitch)]);
            scratch.reset(new (std::nothrow) Px[size_t(scratchPixels)]);
            rows.reset(new (std::nothrow) Px[size_t(4 * rowPitch)]);
            return ring && scratch && rows;
        }
        float* ringRow(int64_t y) const {
            return reinterpret_cast<float*>(ring.get() + (y % ringRows) * pitch);
        }
    };

    // Row y's horizontal taps over the strip [x0, x0 + sw), its margins clamped to the image.
    void horizontalRow(const Buffers& b, int64_t y, int64_t x0, int64_t sw) const {
        const int64_t r = r_;
        const int64_t from = std::max<int64_t>(x0 - r, 0);
        const int64_t to = std::min<int64_t>(x0 + sw + r, src_.width());
        Px* scratch = b.scratch.get();
        const int64_t at = from - (x0 - r);
        convertRow(src_.constScanLine(int(y)) + 4 * from, scratch + at, to - from);
        std::fill(scratch, scratch + at, scratch[at]);
        std::fill(scratch + at + (to - from), scratch + sw + 2 * r, scratch[at + (to - from) - 1]);
        horizontalTaps(reinterpret_cast<const float*>(scratch + r), b.ringRow(y), 4 * sw, k_.data(), r_);
    }

    void runTask(const Buffers& b, int64_t band, int64_t strip) const {
        const int64_t x0 = strip * stripW_;
        const int64_t sw = std::min(stripW_, w_ - x0);
        const int64_t y0 = band * bandRows_;
        const int64_t y1 = std::min(y0 + bandRows_, h_);
        if (sw <= 0 || y0 >= y1)
            return;
        const int64_t last = src_.height() - 1;
        int64_t made = std::max<int64_t>(y0 - r_, 0);
        const float* rows[2 * kSampledMaxTaps + 4];
        float* out[4];
        for (int u = 0; u < 4; ++u)
            out[u] = reinterpret_cast<float*>(b.rows.get() + u * b.pitch);
        for (int64_t y = y0; y < y1; y += 4) {
            const int64_t count = std::min<int64_t>(4, y1 - y);
            for (const int64_t need = std::min<int64_t>(y + count - 1 + r_, last); made <= need; ++made)
                horizontalRow(b, made, x0, sw);
            if (count == 4) {
                for (int m = 0; m < 2 * r_ + 4; ++m)
                    rows[m] = b.ringRow(std::clamp<int64_t>(y - r_ + m, 0, last));
                verticalTapsFour(rows, out, 4 * sw, k_.data(), r_);
            } else {
                for (int64_t u = 0; u < count; ++u) {
                    const float* lo[kSampledMaxTaps];
                    const float* hi[kSampledMaxTaps];
                    for (int i = 1; i <= r_; ++i) {
                        lo[i] = b.ringRow(std::max<int64_t>(y + u - i, 0));
                        hi[i] = b.ringRow(std::min<int64_t>(y + u + i, last));
                    }
                    verticalTaps(lo, hi, b.ringRow(y + u), out[u], 4 * sw, k_.data(), r_);
                }
            }
            for (int64_t u = 0; u < count; ++u)
                writeBackRow(b.rows.get() + u * b.pitch, bytes_ + (y + u) * stride_ + 4 * x0, sw, stream_);
        }
#ifdef __SSE2__
        _mm_sfence();
#endif
    }

    const QImage& src_;
    uint8_t* const bytes_;
    const qsizetype stride_;
    const int64_t w_;
    const int64_t h_;
    const int r_;
    const std::vector<float> k_;
    const bool stream_;
    int64_t stripW_ = 0;
    int64_t bandRows_ = 0;
};

} // namespace

namespace blurdetail {

bool setVectorRoadForTests(bool avx2) {
#ifdef __SSE2__
    const bool was = useAvx2;
    useAvx2 = avx2 && __builtin_cpu_supports("avx2");
    return was;
#else
    (void)avx2;
    return false;
#endif
}

std::array<int, 3> boxWidths(float sigma) {
    const double s = sigma;
    const double ideal = std::sqrt(12.0 * s * s / 3.0 + 1.0);
    int wl = int(std::floor(ideal));
    if (wl % 2 == 0)
        --wl;
    wl = std::max(wl, 1);
    const int wu = wl + 2;
    const double m = std::round((12.0 * s * s - 3.0 * wl * wl - 12.0 * wl - 9.0) / (-4.0 * wl - 4.0));
    std::array<int, 3> widths{};
    for (int i = 0; i < 3; ++i)
        widths[size_t(i)] = i < m ? wl : wu;
    return widths;
}

int sampledRadius(float sigma) {
    return std::max(1, int(std::ceil(3.0f * sigma)));
}

std::vector<float> sampledWeights(float sigma) {
    const int r = sampledRadius(sigma);
    std::vector<double> w(size_t(r) + 1);
    double total = 0.0;
    for (int i = 0; i <= r; ++i) {
        w[size_t(i)] = std::exp(-double(i) * double(i) / (2.0 * double(sigma) * double(sigma)));
        total += i == 0 ? w[0] : 2.0 * w[size_t(i)];
    }
    std::vector<float> k(w.size());
    for (size_t i = 0; i < w.size(); ++i)
        k[i] = float(w[i] / total);
    return k;
}

bool takesSampledRoad(float sigma) {
    return sigma >= 0.5f && sigma <= kSampledSigmaLimit;
}

void sampledGaussianReference(const QImage& source, QImage& destination, float sigma) {
    if (source.width() <= 0 || source.height() <= 0)
        return;
    if (!(sigma >= 0.5f)) {
        filterimage::copyInto(source, destination);
        return;
    }
    const QImage src = filterimage::prepare(source, destination);
    if (destination.isNull())
        return;
    const int64_t w = src.width();
    const int64_t h = src.height();
    const int r = sampledRadius(sigma);
    const std::vector<float> k = sampledWeights(sigma);
    std::unique_ptr<Px[]> work(new (std::nothrow) Px[size_t(w * h)]);
    std::unique_ptr<Px[]> temp(new (std::nothrow) Px[size_t(w * h)]);
    if (!work || !temp) {
        filterimage::copyInto(source, destination);
        return;
    }
    for (int64_t y = 0; y < h; ++y)
        convertPixels(src.constScanLine(int(y)), work.get() + y * w, 0, w);
    const auto at = [](int64_t i, int64_t n) { return std::clamp<int64_t>(i, 0, n - 1); };
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x) {
            const Px* row = work.get() + y * w;
            Px s = row[x] * k[0];
            for (int i = 1; i <= r; ++i)
                s = s + (row[at(x - i, w)] + row[at(x + i, w)]) * k[size_t(i)];
            temp[size_t(y * w + x)] = s;
        }
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x) {
            Px s = temp[size_t(y * w + x)] * k[0];
            for (int i = 1; i <= r; ++i)
                s = s +
                    (temp[size_t(at(y - i, h) * w + x)] + temp[size_t(at(y + i, h) * w + x)]) * k[size_t(i)];
            work[size_t(y * w + x)] = s;
        }
    for (int64_t y = 0; y < std::min<int64_t>(destination.height(), h); ++y)
        writeBackPixels(work.get() + y * w, destination.scanLine(int(y)), 0,
                        std::min<int64_t>(destination.width(), w));
}

void gaussianBlurSampled(const QImage& source, QImage& destination, float sigma, int bandRows,
                         int stripColumns) {
    if (source.width() <= 0 || source.height() <= 0)
        return;
    if (!(sigma >= 0.5f)) {
        filterimage::copyInto(source, destination);
        return;
    }
    if (sampledRadius(sigma) >= kSampledMaxTaps) {
        sampledGaussianReference(source, destination, sigma);
        return;
    }
    const QImage src = filterimage::prepare(source, destination);
    if (destination.isNull())
        return;
    SampledBlur blur(src, destination.bits(), destination.bytesPerLine(),
                     std::min<int64_t>(destination.width(), src.width()),
                     std::min<int64_t>(destination.height(), src.height()), sigma);
    if (!blur.run(bandRows, stripColumns))
        filterimage::copyInto(source, destination);
}

} // namespace blurdetail

namespace blurdetail {

void gaussianBlurReference(const QImage& source, QImage& destination, float sigma) {
    if (source.width() <= 0 || source.height() <= 0)
        return;
    if (!(sigma >= 0.5f)) {
        filterimage::copyInto(source, destination);
        return;
    }
    // Beyond this every box already spans any image a QImage can hold.
    sigma = std::min(sigma, 1.0e6f);
    const QImage src = filterimage::prepare(source, destination);
    if (destination.isNull())
        return;
    const int64_t w = src.width();
    const int64_t h = src.height();
    // Both buffers are written in full before they are read.
    std::unique_ptr<Px[]> work(new (std::nothrow) Px[size_t(w * h)]);
    std::unique_ptr<Px[]> temp(new (std::nothrow) Px[size_t(w * h)]);
    if (!work || !temp) {
        filterimage::copyInto(source, destination);
        return;
    }

    filterimage::forRowBands(h, [&](int64_t y0, int64_t y1) {
        for (int64_t y = y0; y < y1; ++y) {
            const uint8_t* in = src.constScanLine(int(y));
            Px* out = work.get() + y * w;
            for (int64_t x = 0; x < w; ++x) {
                const float a = float(in[4 * x + 3]) * kInv255;
                out[x] = Px{float(in[4 * x]) * kInv255 * a, float(in[4 * x + 1]) * kInv255 * a,
                            float(in[4 * x + 2]) * kInv255 * a, a};
            }
        }
    });

    for (int width : blurdetail::boxWidths(sigma)) {
        const int r = (width - 1) / 2;
        if (r <= 0)
            continue;
        const float scale = 1.0f / float(2 * r + 1);
        filterimage::forRowBands(h, [&](int64_t y0, int64_t y1) {
            for (int64_t y = y0; y < y1; ++y)
                boxRow(work.get() + y * w, temp.get() + y * w, w, r, scale);
        });
        filterimage::forRowBands(
            w, [&](int64_t c0, int64_t c1) { boxColumns(temp.get(), work.get(), w, h, c0, c1, r, scale); });
    }

    const int64_t outW = std::min<int64_t>(destination.width(), w);
    const int64_t outH = std::min<int64_t>(destination.height(), h);
    uint8_t* const dstBits = destination.bits();
    const qsizetype dstStride = destination.bytesPerLine();
    filterimage::forRowBands(outH, [&](int64_t y0, int64_t y1) {
        for (int64_t y = y0; y < y1; ++y) {
            const Px* in = work.get() + y * w;
            uint8_t* out = dstBits + y * dstStride;
            for (int64_t x = 0; x < outW; ++x) {
                const Px p = in[x];
                const float a = p[3];
                if (a > 0.0001f) {
                    out[4 * x] = filterimage::truncByte(p[0] / a * 255.0f + kWriteBias);
                    out[4 * x + 1] = filterimage::truncByte(p[1] / a * 255.0f + kWriteBias);
                    out[4 * x + 2] = filterimage::truncByte(p[2] / a * 255.0f + kWriteBias);
                } else {
                    out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = 0;
                }
                out[4 * x + 3] = filterimage::truncByte(a * 255.0f + kWriteBias);
            }
        }
    });
}

} // namespace blurdetail

namespace {

// The box radii of sigma's three passes, one-pixel boxes left out.
std::vector<int> boxRadii(float sigma) {
    std::vector<int> radii;
    for (int width : blurdetail::boxWidths(sigma))
        if ((width - 1) / 2 > 0)
            radii.push_back((width - 1) / 2);
    return radii;
}

// The cases every road handles alike; false when they settled the destination.
bool needsBoxes(const QImage& source, QImage& destination, float& sigma, std::vector<int>& radii) {
    if (source.width() <= 0 || source.height() <= 0)
        return false;
    if (!(sigma >= 0.5f)) {
        filterimage::copyInto(source, destination);
        return false;
    }
    sigma = std::min(sigma, 1.0e6f);
    radii = boxRadii(sigma);
    if (radii.empty()) {
        // Every box is one pixel wide: only the round trip through floats.
        blurdetail::gaussianBlurReference(source, destination, sigma);
        return false;
    }
    return true;
}

// The rows the streamed road keeps in its rings for an image h rows high.
int64_t streamedRingRows(const std::vector<int>& radii, int64_t h) {
    int64_t rows = 0;
    for (int r : radii)
        rows += std::min<int64_t>(2 * int64_t(r) + 2 * BoxStripe::kBatch, h);
    return rows;
}

// The stripes an image w wide is blurred in: one per thread, each at least twice as wide as the
// margin its passes add on either side (narrower ones spend more on their margins than they
// save; bench_filters, BM_VeskGaussianStripes).
int stripeCount(const std::vector<int>& radii, int64_t w) {
    int64_t reach = 0;
    for (int r : radii)
        reach += r + 1;
    return parallel::workerCount(w, 0, std::max<int64_t>(32, 2 * reach));
}

// The first column of each of n stripes over w columns, and w after them: on 16-pixel steps
// where the stripes are that wide, so that no two stripes write into one cache line of a row.
std::vector<int64_t> stripeBounds(int64_t w, int n) {
    std::vector<int64_t> bounds(size_t(n) + 1);
    const int64_t step = w >= 16 * int64_t(n) ? 16 : 1;
    for (int i = 0; i <= n; ++i)
        bounds[size_t(i)] = i == n ? w : (w * i / n) / step * step;
    return bounds;
}

} // namespace

namespace blurdetail {

void gaussianBlurBanded(const QImage& source, QImage& destination, float sigma) {
    std::vector<int> radii;
    if (!needsBoxes(source, destination, sigma, radii))
        return;
    const QImage src = filterimage::prepare(source, destination);
    if (destination.isNull())
        return;
    const int64_t w = src.width();
    const int64_t h = src.height();
    // One working image, every pass in place (the reference has two): fresh memory costs its
    // page faults on first touch, and the smaller footprint stays closer in the caches.
    std::unique_ptr<Px[]> work(new (std::nothrow) Px[size_t(w * h)]);
    if (!work) {
        filterimage::copyInto(source, destination);
        return;
    }
    adviseHugePages(work.get(), size_t(w * h) * sizeof(Px));
    const int64_t outW = std::min<int64_t>(destination.width(), w);
    const int64_t outH = std::min<int64_t>(destination.height(), h);
    uint8_t* const dstBits = destination.bits();
    const qsizetype dstStride = destination.bytesPerLine();

    // The reference's passes in its order (horizontal, then vertical, per box), with the
    // conversion folded into the first horizontal pass and the write-back into the last
    // vertical one, so neither takes a pass of its own over the whole image.
    for (size_t pass = 0; pass < radii.size(); ++pass) {
        const int r = radii[pass];
        const float scale = 1.0f / float(2 * r + 1);
        filterimage::forRowBands(h, [&](int64_t y0, int64_t y1) {
            // The rows the pass reads, copied out first: the source's converted, or the
            // working image's own, which the pass then overwrites.
            std::unique_ptr<Px[]> rows(new Px[size_t(4 * w)]);
            const auto rowAt = [&](int64_t y, int slot) -> const Px* {
                Px* row = rows.get() + slot * w;
                if (pass == 0)
                    convertRow(src.constScanLine(int(y)), row, w);
                else
                    std::copy(work.get() + y * w, work.get() + (y + 1) * w, row);
                return row;
            };
            horizontalBand(rowAt, work.get(), w, y0, y1, r, scale);
        });
        const bool lastPass = pass + 1 == radii.size();
        filterimage::forRowBands(w, [&](int64_t c0, int64_t c1) {
            verticalBand(work.get(), w, h, c0, c1, r, scale, lastPass ? dstBits : nullptr, dstStride, outW,
                         outH);
        });
    }
}

void gaussianBlurStreamed(const QImage& source, QImage& destination, float sigma) {
    gaussianBlurStriped(source, destination, sigma, 1);
}

void gaussianBlurStriped(const QImage& source, QImage& destination, float sigma, int stripes) {
    std::vector<int> radii;
    if (!needsBoxes(source, destination, sigma, radii))
        return;
    const QImage src = filterimage::prepare(source, destination);
    if (destination.isNull())
        return;
    const int64_t w = src.width();
    const int64_t h = src.height();
    const int n = int(std::clamp<int64_t>(stripes > 0 ? stripes : stripeCount(radii, w), 1, w));
    const std::vector<int64_t> bounds = stripeBounds(w, n);
    std::vector<std::unique_ptr<StripeLink>> links;
    std::vector<std::unique_ptr<BoxStripe>> parts;
    bool ready = true;
    for (int i = 0; i + 1 < n && ready; ++i) {
        links.push_back(std::make_unique<StripeLink>(h, radii.size()));
        ready = bool(links.back()->carry);
    }
    for (int i = 0; i < n && ready; ++i) {
        parts.push_back(std::make_unique<BoxStripe>(src, radii, bounds[size_t(i)], bounds[size_t(i) + 1],
                                                    i > 0 ? links[size_t(i) - 1].get() : nullptr,
                                                    i + 1 < n ? links[size_t(i)].get() : nullptr));
        ready = parts.back()->allocate();
    }
    if (!ready) {
        filterimage::copyInto(source, destination);
        return;
    }
    uint8_t* const bits = destination.bits();
    const qsizetype stride = destination.bytesPerLine();
    const int64_t outW = std::min<int64_t>(destination.width(), w);
    const int64_t outH = std::min<int64_t>(destination.height(), h);
    // Stripes are taken in order, so a stripe's left neighbour is always running or done
    // before it starts waiting on it, whatever the number of threads.
    parallel::forEachIndex(n, n, 1, [&](int64_t i) { parts[size_t(i)]->run(bits, stride, outW, outH); });
}

} // namespace blurdetail

void gaussianBlurImage(const QImage& source, QImage& destination, float sigma) {
    // Small blurs are the Gaussian itself: its taps are few, and with no running sums it
    // spreads over the threads in bands that never meet.
    if (blurdetail::takesSampledRoad(sigma)) {
        blurdetail::gaussianBlurSampled(source, destination, sigma);
        return;
    }
    // Above it the streamed road, in stripes side by side: on one thread it is the quicker at
    // every sigma measured (bench_filters, BM_VeskGaussianRoad, sigma 1 to 400), and on all
    // threads in stripes of a thread each up to sigma 100 on a 4096-pixel-wide image
    // (BM_VeskGaussianStripes). It is left to the banded road where its rings would hold more
    // rows than the banded road's one working image, and where the boxes reach so far that
    // the image makes fewer stripes than the threads (or eight) that the banded road keeps
    // busy.
    std::vector<int> radii;
    if (sigma >= 0.5f)
        radii = boxRadii(std::min(sigma, 1.0e6f));
    const bool ringsFit = streamedRingRows(radii, source.height()) <= source.height();
    const int threads = parallel::workerCount(source.width(), 0, 32);
    const int stripes = radii.empty() ? 1 : stripeCount(radii, source.width());
    const bool oneThread = threads <= 1;
    if (ringsFit && (oneThread || stripes >= std::min(threads, 8)))
        blurdetail::gaussianBlurStriped(source, destination, sigma, oneThread ? 1 : stripes);
    else
        blurdetail::gaussianBlurBanded(source, destination, sigma);
}

} // namespace vesk
