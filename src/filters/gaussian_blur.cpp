#include "filters/gaussian_blur.h"

#include "core/cpu_clones.h"
#include "core/huge_pages.h"
#include "core/parallel_for.h"
#include "filters/filter_image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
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

// boxRow on N rows at once, each row through exactly its own operations: N running sums in
// flight instead of one hide the latency of the additions that chain each sum.
template <int N> inline void boxRows(const Px* const in[N], Px* const out[N], int64_t n, int r, float scale) {
    Px sum[N] = {};
    const int64_t last = n - 1;
    for (int64_t i = -r; i <= r; ++i) {
        const int64_t at = std::clamp<int64_t>(i, 0, last);
        for (int k = 0; k < N; ++k)
            sum[k] += in[k][at];
    }
    const int64_t midBegin = std::min<int64_t>(r, n);
    const int64_t midEnd = std::max<int64_t>(midBegin, n - r - 1);
    int64_t x = 0;
    for (; x < midBegin; ++x) {
        const int64_t enter = std::min<int64_t>(x + r + 1, last);
        for (int k = 0; k < N; ++k) {
            out[k][x] = sum[k] * scale;
            sum[k] += in[k][enter];
            sum[k] -= in[k][0];
        }
    }
    for (; x < midEnd; ++x) {
        for (int k = 0; k < N; ++k) {
            out[k][x] = sum[k] * scale;
            sum[k] += in[k][x + r + 1];
            sum[k] -= in[k][x - r];
        }
    }
    for (; x < n; ++x) {
        const int64_t leave = std::max<int64_t>(x - r, 0);
        for (int k = 0; k < N; ++k) {
            out[k][x] = sum[k] * scale;
            sum[k] += in[k][last];
            sum[k] -= in[k][leave];
        }
    }
}

// The running-sum passes built twice, the AVX2 build's three-operand forms sparing the
// register copies (the same operations, so the same floats).
VESK_AVX2_CLONES void boxRowsFour(const Px* const in[4], Px* const out[4], int64_t n, int r, float scale) {
    boxRows<4>(in, out, n, r, scale);
}

VESK_AVX2_CLONES void boxRowOne(const Px* in, Px* out, int64_t n, int r, float scale) {
    boxRow(in, out, n, r, scale);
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
            out[4 * x] = filterimage::truncByte(p[0] / a * 255.0f);
            out[4 * x + 1] = filterimage::truncByte(p[1] / a * 255.0f);
            out[4 * x + 2] = filterimage::truncByte(p[2] / a * 255.0f);
        } else {
            out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = 0;
        }
        out[4 * x + 3] = filterimage::truncByte(a * 255.0f);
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

// Four pixels a step. truncByte is max(x, 0) (which gives 0 for NaN, maxps returning its
// second operand then), min(x, 255) and a truncating conversion; colours of pixels whose alpha
// is not above 0.0001 are masked to 0 after the division.
inline void writeBackRowSse(const Px* in, uint8_t* out, int64_t outW) {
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
            v = _mm_min_ps(_mm_max_ps(v, zero), k255);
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

__attribute__((target("avx2"))) void writeBackRowAvx2(const Px* in, uint8_t* out, int64_t outW) {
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
            v = _mm256_min_ps(_mm256_max_ps(v, zero), k255);
            q[k] = _mm256_cvttps_epi32(v);
        }
        const __m256i packed =
            _mm256_packus_epi16(_mm256_packs_epi32(q[0], q[1]), _mm256_packs_epi32(q[2], q[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x),
                            _mm256_permutevar8x32_epi32(packed, order));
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

inline void writeBackRow(const Px* in, uint8_t* out, int64_t outW) {
    if (useAvx2)
        writeBackRowAvx2(in, out, outW);
    else
        writeBackRowSse(in, out, outW);
}
#else
inline void convertRow(const uint8_t* in, Px* out, int64_t w) {
    convertPixels(in, out, 0, w);
}
inline void writeBackRow(const Px* in, uint8_t* out, int64_t outW) {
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
        boxRowsFour(in, o, w, r, scale);
    }
    for (; y < y1; ++y)
        boxRowOne(rowAt(y, 0), out + y * w, w, r, scale);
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
// faulted in. The running sums along a row or down a column are chains that cannot be split,
// so this road runs on one thread.
class StreamedBlur {
public:
    // Rows made and taken at a time: four running sums along four rows in flight, and each
    // column's vertical sum kept in a register over four rows (eight spilled registers and
    // were slower).
    static constexpr int kBatch = 4;
    static_assert(kBatch == 4, "the horizontal pass runs four rows at a time");

    StreamedBlur(const QImage& src, const std::vector<int>& radii)
        : src_(src), w_(src.width()), h_(src.height()) {
        for (int r : radii) {
            Pass p;
            p.r = r;
            p.scale = 1.0f / float(2 * r + 1);
            // The vertical sums of rows y .. y + kBatch - 1 read rows y - r .. y + kBatch + r,
            // and rows are made a batch at a time, up to kBatch - 1 past the one asked for.
            p.ringRows = std::min<int64_t>(2 * int64_t(r) + 2 * kBatch, h_);
            passes_.push_back(std::move(p));
        }
    }

    bool allocate() {
        for (Pass& p : passes_) {
            p.ring.reset(new (std::nothrow) Px[size_t(p.ringRows * pitch_)]);
            p.sums.reset(new (std::nothrow) Px[size_t(w_)]);
            p.input.reset(new (std::nothrow) Px[size_t(kBatch * pitch_)]);
            if (!p.ring || !p.sums || !p.input)
                return false;
        }
        out_.reset(new (std::nothrow) Px[size_t(kBatch * pitch_)]);
        return bool(out_);
    }

    void run(uint8_t* bytes, qsizetype stride, int64_t outW, int64_t outH) {
        const size_t last = passes_.size() - 1;
        for (int64_t y = 0; y < outH; y += kBatch) {
            const int rows = int(std::min<int64_t>(kBatch, h_ - y));
            nextVerticalRows(last, out_.get(), rows);
            for (int i = 0; i < rows && y + i < outH; ++i)
                writeBackRow(out_.get() + i * pitch_, bytes + (y + i) * stride, outW);
        }
    }

private:
    struct Pass {
        int r = 0;
        float scale = 1.0f;
        int64_t ringRows = 0;
        std::unique_ptr<Px[]> ring;  // horizontal rows, row y at y % ringRows
        std::unique_ptr<Px[]> sums;  // the vertical running sums, one a column
        std::unique_ptr<Px[]> input; // the rows the horizontal pass reads
        int64_t madeRows = 0;        // horizontal rows made so far
        int64_t nextRow = 0;         // the vertical row given next
    };

    Px* ringRow(Pass& p, int64_t y) { return p.ring.get() + (y % p.ringRows) * pitch_; }

    // The next (up to) kBatch rows of pass k's horizontal box, from the converted source or
    // from the previous pass's vertical rows.
    void makeHorizontalRows(size_t k) {
        Pass& p = passes_[k];
        const int64_t y0 = p.madeRows;
        const int rows = int(std::min<int64_t>(kBatch, h_ - y0));
        if (k == 0) {
            for (int i = 0; i < rows; ++i)
                convertRow(src_.constScanLine(int(y0 + i)), p.input.get() + i * pitch_, w_);
        } else {
            nextVerticalRows(k - 1, p.input.get(), rows);
        }
        if (rows == kBatch) {
            const Px* in[kBatch];
            Px* out[kBatch];
            for (int i = 0; i < kBatch; ++i) {
                in[i] = p.input.get() + i * pitch_;
                out[i] = ringRow(p, y0 + i);
            }
            boxRowsFour(in, out, w_, p.r, p.scale);
        } else {
            for (int i = 0; i < rows; ++i)
                boxRowOne(p.input.get() + i * pitch_, ringRow(p, y0 + i), w_, p.r, p.scale);
        }
        p.madeRows += rows;
    }

    // Rows nextRow .. nextRow + rows - 1 of pass k's vertical box into out (rows pitch_ apart).
    void nextVerticalRows(size_t k, Px* out, int rows) {
        Pass& p = passes_[k];
        const int64_t y = p.nextRow;
        const int64_t lastRow = h_ - 1;
        const int64_t need = std::min<int64_t>(y + rows + p.r, lastRow);
        while (p.madeRows <= need)
            makeHorizontalRows(k);
        float* sums = reinterpret_cast<float*>(p.sums.get());
        const int64_t n = 4 * w_;
        if (y == 0) {
            std::fill(sums, sums + n, 0.0f);
            for (int64_t i = -p.r; i <= p.r; ++i)
                addRow(sums, reinterpret_cast<const float*>(ringRow(p, std::clamp<int64_t>(i, 0, lastRow))),
                       n);
        }
        Rows rowsOf;
        for (int i = 0; i < rows; ++i) {
            rowsOf.out[i] = reinterpret_cast<float*>(out + i * pitch_);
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
    // The distance between the rows of the rings and row buffers: one cache line more than a
    // row, so that the dozen rows a step reads and writes together do not all fall into the
    // same cache sets when a row is a power of two (4096 pixels are exactly 64 KiB).
    const int64_t pitch_ = w_ + 4;
    std::vector<Pass> passes_;
    std::unique_ptr<Px[]> out_;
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
                    out[4 * x] = filterimage::truncByte(p[0] / a * 255.0f);
                    out[4 * x + 1] = filterimage::truncByte(p[1] / a * 255.0f);
                    out[4 * x + 2] = filterimage::truncByte(p[2] / a * 255.0f);
                } else {
                    out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = 0;
                }
                out[4 * x + 3] = filterimage::truncByte(a * 255.0f);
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
        rows += std::min<int64_t>(2 * int64_t(r) + 2 * StreamedBlur::kBatch, h);
    return rows;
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
    std::vector<int> radii;
    if (!needsBoxes(source, destination, sigma, radii))
        return;
    const QImage src = filterimage::prepare(source, destination);
    if (destination.isNull())
        return;
    StreamedBlur blur(src, radii);
    if (!blur.allocate()) {
        filterimage::copyInto(source, destination);
        return;
    }
    blur.run(destination.bits(), destination.bytesPerLine(),
             std::min<int64_t>(destination.width(), src.width()),
             std::min<int64_t>(destination.height(), src.height()));
}

} // namespace blurdetail

void gaussianBlurImage(const QImage& source, QImage& destination, float sigma) {
    // On one thread the streamed road is the quicker at every sigma measured (bench_filters,
    // BM_VeskGaussianRoad, sigma 1 to 400); it is left to the banded road only where its rings
    // would hold more rows than the banded road's one working image. With threads to spare it
    // is still taken for small boxes, where its rings are a small part of the image: the banded
    // road's every pass goes through a fresh float image four times the size of the painting,
    // and at sigma 2 to 10 all threads of it took longer than this road on one. (Spreading this
    // road over threads, a wave of rows at a time, measured slower still: every wave's rows
    // pass between the cores twice a box.)
    const bool oneThread =
        parallel::insideParallelWorker() || parallel::workerCount(source.height(), 0, 64) <= 1;
    std::vector<int> radii;
    if (sigma >= 0.5f)
        radii = boxRadii(std::min(sigma, 1.0e6f));
    const int64_t ringRows = streamedRingRows(radii, source.height());
    const bool smallBoxes = !radii.empty() && ringRows * 16 <= source.height();
    if ((oneThread && ringRows <= source.height()) || smallBoxes)
        blurdetail::gaussianBlurStreamed(source, destination, sigma);
    else
        blurdetail::gaussianBlurBanded(source, destination, sigma);
}

} // namespace vesk
