#include "tools/transform_resampler.h"

#include "core/huge_pages.h"
#include "core/parallel_for.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include <emmintrin.h>

namespace vesk {

namespace {

// One triangle of a grid cell, as the affine map from canvas space to two of its barycentric
// weights, relative to its first vertex: l1 = a (x - ax) + b (y - ay), l2 = d (x - ax) + e (y - ay),
// the first vertex's weight being 1 - l1 - l2.
struct Triangle {
    double ax = 0, ay = 0;
    double a = 0, b = 0, d = 0, e = 0;
    bool valid = false;

    void set(const QPointF& A, const QPointF& B, const QPointF& C) {
        const double bx = B.x() - A.x(), by = B.y() - A.y();
        const double cx = C.x() - A.x(), cy = C.y() - A.y();
        const double det = bx * cy - cx * by;
        valid = std::abs(det) >= 1e-12 && std::isfinite(det);
        if (!valid)
            return;
        ax = A.x();
        ay = A.y();
        a = cy / det;
        b = -cx / det;
        d = -by / det;
        e = bx / det;
    }

    // True with the two weights when the point lies inside (every weight at least -1e-9).
    bool contains(double x, double y, double& l1, double& l2) const {
        if (!valid)
            return false;
        const double dx = x - ax, dy = y - ay;
        l1 = a * dx + b * dy;
        l2 = d * dx + e * dy;
        constexpr double eps = -0.000000001;
        return l1 >= eps && l2 >= eps && 1 - l1 - l2 >= eps;
    }
};

// Cell (i, j) splits into (P00, P01, P11) and (P00, P11, P10), tried in that order. Most of a
// bin's cells miss a given point, so their bounding box (grown by a hair, so that it never
// rejects a point the barycentric test with its tolerance would take) turns them away first.
struct Cell {
    double minX = 0, minY = 0, maxX = -1, maxY = -1;
    Triangle upper;
    Triangle lower;

    bool mayContain(double x, double y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }
};

// A premultiplied colour on the 0..255 scale, lanes r, g, b, a.
struct Premul {
    __m128 v = _mm_setzero_ps();
    float alpha() const { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3))); }
};

inline __m128 loadTap(const uint8_t* p) {
    int32_t packed;
    std::memcpy(&packed, p, 4);
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_cvtsi32_si128(packed);
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
}

// Bilinear sample at (u, v) of the unit square, neighbours clamped to the image, premultiplied
// on the 0..255 scale: red, green and blue summed as weight x channel x alpha / 255, alpha as
// weight x alpha.
inline Premul sampleSourceBilinear(const uint8_t* bits, qsizetype stride, int w, int h, double u, double v) {
    const double x = w * u - 0.5, y = h * v - 0.5;
    const double fx = std::floor(x), fy = std::floor(y);
    const float wx = float(x - fx), wy = float(y - fy);
    // The point lies on the patch, so these are within a pixel or so of the image.
    const int ix = int(std::clamp(fx, -2.0, double(w) + 2.0));
    const int iy = int(std::clamp(fy, -2.0, double(h) + 2.0));
    const int x0 = std::clamp(ix, 0, w - 1), x1 = std::clamp(ix + 1, 0, w - 1);
    const int y0 = std::clamp(iy, 0, h - 1), y1 = std::clamp(iy + 1, 0, h - 1);
    const uint8_t* r0 = bits + stride * y0;
    const uint8_t* r1 = bits + stride * y1;
    const uint8_t* taps[4] = {r0 + x0 * 4, r0 + x1 * 4, r1 + x0 * 4, r1 + x1 * 4};
    const float weights[4] = {(1 - wx) * (1 - wy), wx * (1 - wy), (1 - wx) * wy, wx * wy};
    __m128 sum = _mm_setzero_ps();
    for (int k = 0; k < 4; ++k) {
        const float wa = weights[k] * taps[k][3];
        // (R, G, B, A) x (wa / 255, wa / 255, wa / 255, weight)
        const __m128 scale = _mm_setr_ps(wa * (1.0f / 255.0f), wa * (1.0f / 255.0f), wa * (1.0f / 255.0f), weights[k]);
        sum = _mm_add_ps(sum, _mm_mul_ps(loadTap(taps[k]), scale));
    }
    return {sum};
}

inline void over(Premul& acc, const Premul& s) {
    const __m128 k = _mm_set1_ps(1.0f - s.alpha() * (1.0f / 255.0f));
    acc.v = _mm_add_ps(_mm_mul_ps(acc.v, k), s.v);
}

inline uint8_t clampByte(float v) {
    return uint8_t(std::clamp(v + (1.0f / 1024.0f), 0.0f, 255.0f));
}

// Straight bytes of a premultiplied sum whose alpha is `alpha`; outAlpha is stored as alpha.
inline void storeStraight(__m128 premul, float alpha, float outAlpha, uint8_t* p) {
    alignas(16) float c[4];
    _mm_store_ps(c, _mm_mul_ps(premul, _mm_set1_ps(255.0f / alpha)));
    p[0] = clampByte(c[0]);
    p[1] = clampByte(c[1]);
    p[2] = clampByte(c[2]);
    p[3] = clampByte(outAlpha);
}

// The grid, its cells and the bins over the output, shared read-only by the workers.
struct WarpGrid {
    int n = 0;
    std::vector<Cell> cells;
    int32_t x0 = 0, y0 = 0, w = 0, h = 0;
    int32_t binSide = 4, binsX = 0, binsY = 0;
    std::vector<int32_t> binStart; // binsX * binsY + 1 prefix sums
    std::vector<int32_t> binCells; // cell indices, each bin in increasing order

    const uint8_t* src = nullptr;
    qsizetype srcStride = 0;
    int srcW = 0, srcH = 0;

    // Where a lookup of one point stands: the candidate cells (its bin's list, or a part of
    // it in the same order) and the position after the last hit.
    struct Cursor {
        const int32_t* list = nullptr;
        int32_t next = 0;
        int32_t end = 0;
    };

    Cursor startAt(double px, double py) const {
        const int bx = std::clamp(int((px - x0) / binSide), 0, binsX - 1);
        const int by = std::clamp(int((py - y0) / binSide), 0, binsY - 1);
        const size_t bin = size_t(by) * size_t(binsX) + size_t(bx);
        return {binCells.data(), binStart[bin], binStart[bin + 1]};
    }

    // The next candidate cell after the cursor that contains the point: its source position
    // in (u, v), the cursor moved past it. False when no remaining cell holds it.
    bool findCell(double px, double py, Cursor& cursor, double& u, double& v) const {
        while (cursor.next < cursor.end) {
            if (locate(cursor.list[cursor.next++], px, py, u, v))
                return true;
        }
        return false;
    }

    // The source position (u, v) of canvas point (px, py) in cell `index`; false when the
    // cell does not hold it. The one test of both the lookup and the rasteriser, so the two
    // take the same points.
    bool locate(int32_t index, double px, double py, double& u, double& v) const {
        const Cell& cell = cells[size_t(index)];
        if (!cell.mayContain(px, py))
            return false;
        const double inv = 1.0 / n;
        const int i = index / n, j = index % n;
        double l1 = 0, l2 = 0;
        if (cell.upper.contains(px, py, l1, l2)) {
            u = (j + l1 + l2) * inv; // l1 = l01, l2 = l11
            v = (i + l2) * inv;
            return true;
        }
        if (cell.lower.contains(px, py, l1, l2)) {
            u = (j + l1) * inv; // l1 = l11, l2 = l10
            v = (i + l1 + l2) * inv;
            return true;
        }
        return false;
    }

    // Every cell covering canvas point (px, py) composited over acc in hit order, so later
    // rows and columns land on top. False when none covers it.
    bool composite(double px, double py, Premul& acc) const { return composite(px, py, startAt(px, py), acc); }

    bool composite(double px, double py, Cursor cursor, Premul& acc) const {
        double u = 0, v = 0;
        bool hit = false;
        while (findCell(px, py, cursor, u, v)) {
            over(acc, sampleSourceBilinear(src, srcStride, srcW, srcH, u, v));
            hit = true;
        }
        return hit;
    }
};

bool finite(const QPointF& p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// A patch whose effective points all sit at rest is the identity of the unit square.
bool atRest(const WarpMesh& mesh) {
    const std::array<QPointF, 16> e = mesh.effectivePoints();
    for (int i = 0; i < 16; ++i) {
        const QPointF d = e[size_t(i)] - WarpMesh::restPoint(i);
        if (std::abs(d.x()) > 1e-12 || std::abs(d.y()) > 1e-12)
            return false;
    }
    return true;
}

// The canvas-to-unit mapping of a patch at rest under an affine corner mapping: the source
// position of a canvas point is one affine step away, with no grid to search.
struct AffineInverse {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

    // The same tolerance as the triangles' barycentric test.
    bool locate(double px, double py, double& u, double& v) const {
        u = m11 * px + m21 * py + dx;
        v = m12 * px + m22 * py + dy;
        constexpr double eps = 0.000000001;
        return u >= -eps && u <= 1 + eps && v >= -eps && v <= 1 + eps;
    }
};

} // namespace

void evaluateWarpPatch(const WarpMesh& mesh, int n, std::vector<QPointF>& out) {
    n = std::max(n, 1);
    const std::array<QPointF, 16> e = mesh.effectivePoints();
    const size_t side = size_t(n) + 1;
    out.resize(side * side);
    std::vector<std::array<double, 4>> bu(side);
    for (size_t j = 0; j < side; ++j)
        bernstein(double(j) / n, bu[j].data());
    for (size_t i = 0; i < side; ++i) {
        double bv[4];
        bernstein(double(i) / n, bv);
        QPointF row[4];
        for (int c = 0; c < 4; ++c) {
            row[c] = QPointF();
            for (int r = 0; r < 4; ++r)
                row[c] += bv[r] * e[size_t(r * 4 + c)];
        }
        for (size_t j = 0; j < side; ++j) {
            const std::array<double, 4>& b = bu[j];
            out[i * side + j] = b[0] * row[0] + b[1] * row[1] + b[2] * row[2] + b[3] * row[3];
        }
    }
}

QImage TransformResampler::resample(const WarpMesh& mesh, const QImage& sourceIn, const QTransform& unitToCanvas,
                                    int32_t& outX0, int32_t& outY0, const Options& options, Status* status) {
    outX0 = outY0 = 0;
    Status dummy;
    Status& result = status ? *status : dummy;
    result = Status::Empty;
    if (sourceIn.isNull() || sourceIn.width() <= 0 || sourceIn.height() <= 0)
        return {};
    const QImage source = sourceIn.format() == QImage::Format_RGBA8888
                              ? sourceIn
                              : sourceIn.convertToFormat(QImage::Format_RGBA8888);
    if (source.isNull())
        return {};

    // Grid resolution and bin side from the mapped control points.
    double cx0 = std::numeric_limits<double>::max(), cy0 = cx0;
    double cx1 = -cx0, cy1 = -cx0;
    for (const QPointF& p : mesh.effectivePoints()) {
        const QPointF q = unitToCanvas.map(p);
        if (!finite(q))
            return {};
        cx0 = std::min(cx0, q.x());
        cy0 = std::min(cy0, q.y());
        cx1 = std::max(cx1, q.x());
        cy1 = std::max(cy1, q.y());
    }
    if (!(cx1 - cx0 > 0) || !(cy1 - cy0 > 0))
        return {};
    const double extent = std::max(cx1 - cx0, cy1 - cy0);
    AffineInverse affineInverse;
    bool affine = unitToCanvas.isAffine() && atRest(mesh);
    if (affine) {
        bool invertible = false;
        const QTransform back = unitToCanvas.inverted(&invertible);
        affineInverse = {back.m11(), back.m12(), back.m21(), back.m22(), back.dx(), back.dy()};
        affine = invertible && std::isfinite(back.m11()) && std::isfinite(back.m12()) && std::isfinite(back.m21()) &&
                 std::isfinite(back.m22()) && std::isfinite(back.dx()) && std::isfinite(back.dy());
    }
    WarpGrid grid;
    grid.n = int(std::clamp(std::ceil(extent / 4), 16.0, 512.0));
    const int n = grid.n;
    grid.binSide = int(std::clamp(std::ceil(extent / n), 4.0, 64.0));

    // At rest the four corners bound the patch; otherwise the grid points do.
    std::vector<QPointF> points;
    if (affine)
        points = {QPointF(0, 0), QPointF(1, 0), QPointF(0, 1), QPointF(1, 1)};
    else
        evaluateWarpPatch(mesh, n, points);
    double gx0 = std::numeric_limits<double>::max(), gy0 = gx0;
    double gx1 = -gx0, gy1 = -gx0;
    for (QPointF& p : points) {
        p = unitToCanvas.map(p);
        if (!finite(p))
            return {};
        gx0 = std::min(gx0, p.x());
        gy0 = std::min(gy0, p.y());
        gx1 = std::max(gx1, p.x());
        gy1 = std::max(gy1, p.y());
    }

    // The output rectangle with its one-pixel margin, cut to the clip; all in doubles until
    // it is known to fit.
    double ox0 = std::floor(gx0) - 1, oy0 = std::floor(gy0) - 1;
    double ox1 = ox0 + (std::ceil(gx1) - std::floor(gx0) + 3);
    double oy1 = oy0 + (std::ceil(gy1) - std::floor(gy0) + 3);
    if (options.clip) {
        const Rect& c = *options.clip;
        ox0 = std::max(ox0, double(c.x));
        oy0 = std::max(oy0, double(c.y));
        ox1 = std::min(ox1, double(c.x) + c.width);
        oy1 = std::min(oy1, double(c.y) + c.height);
        if (!(ox1 > ox0) || !(oy1 > oy0))
            return {};
    }
    constexpr double int32Min = double(std::numeric_limits<int32_t>::min());
    constexpr double int32Max = double(std::numeric_limits<int32_t>::max());
    const double fw = ox1 - ox0, fh = oy1 - oy0;
    if (ox0 < int32Min || oy0 < int32Min || ox1 > int32Max || oy1 > int32Max || fw * fh > double(kMaxPixels)) {
        result = Status::TooLarge;
        return {};
    }
    grid.x0 = int32_t(ox0);
    grid.y0 = int32_t(oy0);
    grid.w = int32_t(fw);
    grid.h = int32_t(fh);
    const int32_t w = grid.w, h = grid.h;
    // Bins only choose which cells a pixel tries; every covering cell is in a pixel's bin
    // whatever their side, so the side never changes a result. When the clip cut the output
    // down (a corner dragged far out), cells crowd into what is left: size the bins by it.
    if (std::max(w, h) < extent)
        grid.binSide = int(std::clamp(std::ceil(double(std::max(w, h)) / n), 4.0, double(grid.binSide)));
    // The grid's bins, its cells and the bins each one touches; cells wholly outside the
    // output are left out. Not needed at rest.
    struct BinRange {
        int32_t bx0, by0, bx1, by1; // inclusive; bx1 < bx0 when the cell is left out
    };
    std::vector<BinRange> ranges;
    if (!affine) {
        const int32_t b = grid.binSide;
        grid.binsX = int32_t((int64_t(w) + b - 1) / b);
        grid.binsY = int32_t((int64_t(h) + b - 1) / b);
        const int64_t binCount = int64_t(grid.binsX) * grid.binsY;
        if (binCount > (int64_t(1) << 26)) {
            result = Status::TooLarge;
            return {};
        }

        const size_t side = size_t(n) + 1;
        grid.cells.resize(size_t(n) * size_t(n));
        ranges.resize(grid.cells.size());
        std::vector<int64_t> counts(size_t(binCount) + 1, 0);
        // The cells are independent of each other: rows of them on every thread, then the
        // bin counts in cell order on this one.
        parallel::forEachIndex(n, options.maxThreads, 8, [&](int64_t row) {
            const int i = int(row);
            for (int j = 0; j < n; ++j) {
                const size_t index = size_t(i) * size_t(n) + size_t(j);
                const QPointF& p00 = points[size_t(i) * side + size_t(j)];
                const QPointF& p01 = points[size_t(i) * side + size_t(j) + 1];
                const QPointF& p10 = points[(size_t(i) + 1) * side + size_t(j)];
                const QPointF& p11 = points[(size_t(i) + 1) * side + size_t(j) + 1];
                Cell& cell = grid.cells[index];
                cell.upper.set(p00, p01, p11);
                cell.lower.set(p00, p11, p10);
                const double cellMinX = std::min({p00.x(), p01.x(), p10.x(), p11.x()});
                const double cellMaxX = std::max({p00.x(), p01.x(), p10.x(), p11.x()});
                const double cellMinY = std::min({p00.y(), p01.y(), p10.y(), p11.y()});
                const double cellMaxY = std::max({p00.y(), p01.y(), p10.y(), p11.y()});
                const double slack = 1e-6 * (1 + (cellMaxX - cellMinX) + (cellMaxY - cellMinY));
                cell.minX = cellMinX - slack;
                cell.maxX = cellMaxX + slack;
                cell.minY = cellMinY - slack;
                cell.maxY = cellMaxY + slack;
                const double minX = cellMinX - grid.x0, maxX = cellMaxX - grid.x0;
                const double minY = cellMinY - grid.y0, maxY = cellMaxY - grid.y0;
                BinRange& r = ranges[index];
                if (maxX < 0 || maxY < 0 || minX > w || minY > h) {
                    r = {0, 0, -1, -1};
                    continue;
                }
                auto binOf = [b](double v, int32_t bins) {
                    return int32_t(std::clamp(std::floor(v / b), 0.0, double(bins - 1)));
                };
                r = {binOf(minX, grid.binsX), binOf(minY, grid.binsY), binOf(maxX, grid.binsX),
                     binOf(maxY, grid.binsY)};
            }
        });
        for (const BinRange& r : ranges)
            for (int32_t by = r.by0; by <= r.by1; ++by)
                for (int32_t bx = r.bx0; bx <= r.bx1; ++bx)
                    ++counts[size_t(by) * size_t(grid.binsX) + size_t(bx)];
        int64_t total = 0;
        for (int64_t& c : counts) {
            const int64_t here = c;
            c = total;
            total += here;
        }
        if (total > (int64_t(1) << 28)) {
            result = Status::TooLarge;
            return {};
        }
        grid.binStart.resize(counts.size());
        for (size_t k = 0; k < counts.size(); ++k)
            grid.binStart[k] = int32_t(counts[k]);
        grid.binCells.resize(size_t(total));
        {
            std::vector<int32_t> fill(grid.binStart.begin(), grid.binStart.end() - 1);
            for (size_t index = 0; index < ranges.size(); ++index) {
                const BinRange& r = ranges[index];
                for (int32_t by = r.by0; by <= r.by1; ++by)
                    for (int32_t bx = r.bx0; bx <= r.bx1; ++bx)
                        grid.binCells[size_t(fill[size_t(by) * size_t(grid.binsX) + size_t(bx)]++)] = int32_t(index);
            }
        }
        points.clear();
        points.shrink_to_fit();
    }
    QImage out(w, h, QImage::Format_RGBA8888);
    if (out.isNull()) {
        result = Status::TooLarge;
        return {};
    }
    adviseHugePages(out.bits(), size_t(out.sizeInBytes()));
    // The first pass writes every pixel and coverage byte, so neither is cleared beforehand
    // (one pass over fresh memory instead of two).
    std::unique_ptr<uint8_t[]> coverageBytes(new (std::nothrow) uint8_t[size_t(w) * size_t(h)]);
    if (!coverageBytes) {
        result = Status::TooLarge;
        return {};
    }
    uint8_t* const coverage = coverageBytes.get();
    adviseHugePages(coverage, size_t(w) * size_t(h));
    uint8_t* outBits = out.bits();
    const qsizetype outStride = out.bytesPerLine();
    grid.src = source.constBits();
    grid.srcStride = source.bytesPerLine();
    grid.srcW = source.width();
    grid.srcH = source.height();

    const int64_t tasks = std::max<int64_t>(1, std::min<int64_t>(h, 64));
    const int64_t rowsPerTask = (h + tasks - 1) / tasks;
    // Coverage is whether a pixel centre lies on the patch at all, whatever the paint's alpha
    // there: only the outline and folds are supersampled, transparency inside the paint is
    // already smooth under the bilinear taps.
    if (affine) {
        // First pass at rest: each pixel centre's source position, one affine step apart.
        const int64_t bands = std::max<int64_t>(1, std::min<int64_t>(h, 1024));
        const int64_t rowsPerBand = (h + bands - 1) / bands;
        parallel::forEachIndex(bands, options.maxThreads, 1, [&](int64_t band) {
            const int64_t rowEnd = std::min<int64_t>(h, (band + 1) * rowsPerBand);
            for (int64_t row = band * rowsPerBand; row < rowEnd; ++row) {
                uint8_t* line = outBits + outStride * row;
                uint8_t* cov = coverage + size_t(row) * size_t(w);
                const double py = grid.y0 + row + 0.5;
                for (int32_t col = 0; col < w; ++col) {
                    uint8_t* p = line + col * 4;
                    double u = 0, v = 0;
                    cov[col] = affineInverse.locate(grid.x0 + col + 0.5, py, u, v);
                    const Premul sample = cov[col] ? sampleSourceBilinear(grid.src, grid.srcStride, grid.srcW,
                                                                          grid.srcH, u, v)
                                                   : Premul{};
                    const float alpha = sample.alpha();
                    if (!(alpha > 0))
                        std::memset(p, 0, 4);
                    else
                        storeStraight(sample.v, alpha, alpha, p);
                }
            }
        });
    } else {
        // First pass: the pixel centres, one row of bins at a time. Each cell that reaches the
        // band is drawn over the pixel centres of its box in cell order, into a premultiplied
        // band buffer: every pixel meets its covering cells in the order the lookup would find
        // them, without searching the bin's list at each pixel.
        std::vector<int32_t> bandStart(size_t(grid.binsY) + 1, 0);
        for (const BinRange& r : ranges)
            for (int32_t by = r.by0; by <= r.by1 && r.bx1 >= r.bx0; ++by)
                ++bandStart[size_t(by) + 1];
        for (size_t k = 1; k < bandStart.size(); ++k)
            bandStart[k] += bandStart[k - 1];
        std::vector<int32_t> bandCells(size_t(bandStart.back()));
        {
            std::vector<int32_t> fill(bandStart.begin(), bandStart.end() - 1);
            for (size_t index = 0; index < ranges.size(); ++index) {
                const BinRange& r = ranges[index];
                for (int32_t by = r.by0; by <= r.by1 && r.bx1 >= r.bx0; ++by)
                    bandCells[size_t(fill[size_t(by)]++)] = int32_t(index);
            }
        }
        ranges.clear();
        ranges.shrink_to_fit();
        parallel::forEachIndex(grid.binsY, options.maxThreads, 1, [&](int64_t by) {
            const int32_t row0 = int32_t(by) * grid.binSide;
            const int32_t row1 = std::min(h, row0 + grid.binSide);
            if (row0 >= row1)
                return;
            thread_local std::vector<Premul> band;
            band.assign(size_t(row1 - row0) * size_t(w), Premul{});
            uint8_t* const cov0 = coverage + size_t(row0) * size_t(w);
            std::memset(cov0, 0, size_t(row1 - row0) * size_t(w));
            for (int32_t k = bandStart[size_t(by)]; k < bandStart[size_t(by) + 1]; ++k) {
                const int32_t index = bandCells[size_t(k)];
                const Cell& cell = grid.cells[size_t(index)];
                // Pixel centres inside the cell's box, a pixel wider on each side; locate() decides.
                const int32_t r0 = std::max(row0, int32_t(std::floor(cell.minY - grid.y0 - 0.5)));
                const int32_t r1 = std::min(row1 - 1, int32_t(std::ceil(cell.maxY - grid.y0 - 0.5)));
                const int32_t c0 = std::max(0, int32_t(std::floor(cell.minX - grid.x0 - 0.5)));
                const int32_t c1 = std::min(w - 1, int32_t(std::ceil(cell.maxX - grid.x0 - 0.5)));
                for (int32_t row = r0; row <= r1; ++row) {
                    const double py = grid.y0 + row + 0.5;
                    Premul* accRow = band.data() + size_t(row - row0) * size_t(w);
                    uint8_t* cov = coverage + size_t(row) * size_t(w);
                    for (int32_t col = c0; col <= c1; ++col) {
                        double u = 0, v = 0;
                        if (!grid.locate(index, grid.x0 + col + 0.5, py, u, v))
                            continue;
                        over(accRow[col], sampleSourceBilinear(grid.src, grid.srcStride, grid.srcW, grid.srcH, u, v));
                        cov[col] = 1;
                    }
                }
            }
            for (int32_t row = row0; row < row1; ++row) {
                uint8_t* line = outBits + outStride * row;
                uint8_t* cov = coverage + size_t(row) * size_t(w);
                const Premul* accRow = band.data() + size_t(row - row0) * size_t(w);
                for (int32_t col = 0; col < w; ++col) {
                    uint8_t* p = line + col * 4;
                    const float alpha = Premul{accRow[col]}.alpha();
                    if (!cov[col] || !(alpha > 0)) {
                        std::memset(p, 0, 4);
                        continue;
                    }
                    storeStraight(accRow[col].v, alpha, alpha, p);
                }
            }
        });
    }

    // Edge pixels: coverage differing from a neighbour, and covered pixels on the border. Bands
    // collect their own lists, joined in band order.
    std::vector<std::vector<int32_t>> bandEdges;
    bandEdges.resize(size_t(tasks));
    parallel::forEachIndex(tasks, options.maxThreads, 1, [&](int64_t task) {
        std::vector<int32_t>& list = bandEdges[size_t(task)];
        const int64_t rowEnd = std::min<int64_t>(h, (task + 1) * rowsPerTask);
        for (int64_t row = task * rowsPerTask; row < rowEnd; ++row) {
            const uint8_t* cov = coverage + size_t(row) * size_t(w);
            const uint8_t* up = row > 0 ? cov - w : nullptr;
            const uint8_t* down = row + 1 < h ? cov + w : nullptr;
            for (int32_t col = 0; col < w; ++col) {
                const uint8_t c = cov[col];
                bool edge = false;
                if (c && (row == 0 || row + 1 == h || col == 0 || col + 1 == w))
                    edge = true;
                else if ((col > 0 && cov[col - 1] != c) || (col + 1 < w && cov[col + 1] != c) ||
                         (up && up[col] != c) || (down && down[col] != c))
                    edge = true;
                if (edge)
                    list.push_back(int32_t(row * w + col));
            }
        }
    });
    std::vector<int32_t> edges;
    {
        size_t count = 0;
        for (const auto& list : bandEdges)
            count += list.size();
        edges.reserve(count);
        for (auto& list : bandEdges) {
            edges.insert(edges.end(), list.begin(), list.end());
            std::vector<int32_t>().swap(list);
        }
    }

    // Second pass: 4 x 4 supersampling of the edge pixels.
    const auto compositeAt = [&](double px, double py, Premul& acc) {
        if (!affine)
            return grid.composite(px, py, acc);
        double u = 0, v = 0;
        if (!affineInverse.locate(px, py, u, v))
            return false;
        over(acc, sampleSourceBilinear(grid.src, grid.srcStride, grid.srcW, grid.srcH, u, v));
        return true;
    };
    parallel::forEachIndex(int64_t(edges.size()), options.maxThreads, 256, [&](int64_t e) {
        const int32_t index = edges[size_t(e)];
        const int32_t row = index / w, col = index % w;
        __m128 sum = _mm_setzero_ps();
        bool any = false;
        for (int m = 0; m < 4; ++m) {
            const double py = grid.y0 + row + (m + 0.5) / 4;
            for (int k = 0; k < 4; ++k) {
                Premul acc;
                if (compositeAt(grid.x0 + col + (k + 0.5) / 4, py, acc)) {
                    sum = _mm_add_ps(sum, acc.v);
                    any = true;
                }
            }
        }
        uint8_t* p = outBits + outStride * row + col * 4;
        const float alpha = Premul{sum}.alpha();
        if (!any || !(alpha > 0)) {
            std::memset(p, 0, 4);
            return;
        }
        storeStraight(sum, alpha, alpha / 16.0f, p);
    });

    outX0 = grid.x0;
    outY0 = grid.y0;
    result = Status::Done;
    return out;
}

SelectionWarp TransformResampler::selectionWarp(const WarpMesh& mesh, const QTransform& unitToCanvas,
                                                const Rect* clip) {
    const bool clipped = clip != nullptr;
    const Rect clipRect = clip ? *clip : Rect{};
    return [mesh, unitToCanvas, clipped, clipRect](const QImage& source) {
        Options options;
        options.clip = clipped ? &clipRect : nullptr;
        int32_t x = 0, y = 0;
        SelectionWarpResult r;
        r.image = resample(mesh, source, unitToCanvas, x, y, options);
        r.topLeft = QPoint(x, y);
        return r;
    };
}

} // namespace vesk
