#include "filters/gaussian_blur.h"

#include "core/huge_pages.h"
#include "filters/filter_image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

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

// boxRow on four rows at once, each row through exactly its own operations: four running sums
// in flight instead of one hide the latency of the additions that chain each sum.
inline void boxRows4(const Px* const in[4], Px* const out[4], int64_t n, int r, float scale) {
    Px sum[4] = {};
    const int64_t last = n - 1;
    for (int64_t i = -r; i <= r; ++i) {
        const int64_t at = std::clamp<int64_t>(i, 0, last);
        for (int k = 0; k < 4; ++k)
            sum[k] += in[k][at];
    }
    const int64_t midBegin = std::min<int64_t>(r, n);
    const int64_t midEnd = std::max<int64_t>(midBegin, n - r - 1);
    int64_t x = 0;
    for (; x < midBegin; ++x) {
        const int64_t enter = std::min<int64_t>(x + r + 1, last);
        for (int k = 0; k < 4; ++k) {
            out[k][x] = sum[k] * scale;
            sum[k] += in[k][enter];
            sum[k] -= in[k][0];
        }
    }
    for (; x < midEnd; ++x) {
        for (int k = 0; k < 4; ++k) {
            out[k][x] = sum[k] * scale;
            sum[k] += in[k][x + r + 1];
            sum[k] -= in[k][x - r];
        }
    }
    for (; x < n; ++x) {
        const int64_t leave = std::max<int64_t>(x - r, 0);
        for (int k = 0; k < 4; ++k) {
            out[k][x] = sum[k] * scale;
            sum[k] += in[k][last];
            sum[k] -= in[k][leave];
        }
    }
}

// A source row as premultiplied floats.
inline void convertRow(const uint8_t* in, Px* out, int64_t w) {
    for (int64_t x = 0; x < w; ++x) {
        const float a = float(in[4 * x + 3]) * kInv255;
        out[x] = Px{float(in[4 * x]) * kInv255 * a, float(in[4 * x + 1]) * kInv255 * a,
                    float(in[4 * x + 2]) * kInv255 * a, a};
    }
}

// Premultiplied floats back to straight bytes; the truncation rule of the blur.
inline void writeBackRow(const Px* in, uint8_t* out, int64_t outW) {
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

// The horizontal pass over rows [y0, y1), four rows at a time; rows come from rowAt (which
// may fill a scratch row) and go to out.
template <typename RowAt>
void horizontalBand(const RowAt& rowAt, Px* out, int64_t w, int64_t y0, int64_t y1, int r, float scale) {
    int64_t y = y0;
    for (; y + 4 <= y1; y += 4) {
        const Px* in[4] = {rowAt(y, 0), rowAt(y + 1, 1), rowAt(y + 2, 2), rowAt(y + 3, 3)};
        Px* const o[4] = {out + y * w, out + (y + 1) * w, out + (y + 2) * w, out + (y + 3) * w};
        boxRows4(in, o, w, r, scale);
    }
    for (; y < y1; ++y)
        boxRow(rowAt(y, 0), out + y * w, w, r, scale);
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

} // namespace

namespace blurdetail {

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

void gaussianBlurImage(const QImage& source, QImage& destination, float sigma) {
    if (source.width() <= 0 || source.height() <= 0)
        return;
    if (!(sigma >= 0.5f)) {
        filterimage::copyInto(source, destination);
        return;
    }
    sigma = std::min(sigma, 1.0e6f);
    std::vector<int> radii;
    for (int width : blurdetail::boxWidths(sigma))
        if ((width - 1) / 2 > 0)
            radii.push_back((width - 1) / 2);
    if (radii.empty()) {
        // Every box is one pixel wide: only the round trip through floats.
        blurdetail::gaussianBlurReference(source, destination, sigma);
        return;
    }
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

} // namespace vesk
