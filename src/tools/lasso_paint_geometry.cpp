/*
 * Turns a lasso polygon into the data its painting needs: an antialiased mask, a distance field
 * with blurred copies, a pressure field, a texture frame and fan profile, and a sample stroke. The
 * parallel passes split rows or columns into contiguous bands through runLineJobs, and each band
 * writes its own lines alone, so the cap changes the speed and not the values. Blur radii derive
 * from the maximum that distanceField reports, so that pass must run before fadeSmoothRadius and
 * bevelRadius. No state is kept between calls.
 */
#include "tools/lasso_paint_geometry.h"

#include "core/parallel_for.h"
#include "tools/lasso_paint_math.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesk::lassoPaint {

using detail::clampUnitOrZero;
using detail::kPi;
using detail::truncToInt;

namespace {

// Pixels that justify one more job: a 256 x 256 field has 65536 pixels and gets at most 2 jobs,
// and a smaller one runs as a single job.
constexpr int64_t kPixelsPerJob = 32768;
// The distance transform's stand-in for infinity. In float, kInfinity + 1 == kInfinity, which
// the column scans rely on.
constexpr float kInfinity = 1e20f;
// A distance at or above this counts as unreached. It lies below kInfinity so that the test does
// not rest on exact equality.
constexpr float kFiniteLimit = 1e19f;

// Jobs for a pass over `lines` lines of a width x height field.
int lineJobs(int lines, int width, int height, int cap) {
    // jobCount limits the jobs by height, which is not the line count when columns are split, so
    // the count is limited again by the lines themselves.
    return std::min(std::max(1, lines), jobCount(width, height, cap));
}

// Job j of `jobs` over n lines covers [n * j / jobs, n * (j + 1) / jobs).
int64_t lineBegin(int64_t n, int64_t j, int64_t jobs) {
    // One job's end is the next one's begin, so no line is skipped or done twice: 10 lines over 3
    // jobs give [0, 3), [3, 6) and [6, 10). The 64-bit product keeps n * j from overflowing.
    return n * j / jobs;
}

// Runs body(begin, end) for each job of a pass over `lines` lines, through the one parallel
// helper (workers take job numbers from a shared counter; one job runs inline).
template <typename Body> void runLineJobs(int lines, int jobs, const Body& body) {
    parallel::forEachIndex(jobs, 0, 1, [&](int64_t j) {
        const int64_t begin = lineBegin(lines, j, jobs);
        const int64_t end = lineBegin(lines, j + 1, jobs);
        if (begin < end)
            body(static_cast<int>(j), static_cast<int>(begin), static_cast<int>(end));
    });
}

// One line of the squared Euclidean distance transform, d(x) = min over q of (x - q)^2 + f(q),
// by the lower envelope of the parabolas rooted at every q. v, g (f(v) + v^2) and z are
// scratch of at least n, n and n + 1 entries. Writes sqrt(d) into out (which may be f) and
// returns the largest value written.
float envelopeLine(const float* f, int n, int* v, double* g, double* z, float* out) {
    constexpr double kHuge = std::numeric_limits<double>::infinity();
    int k = 0;
    v[0] = 0;
    g[0] = static_cast<double>(f[0]);
    z[0] = -kHuge;
    z[1] = kHuge;
    for (int q = 1; q < n; ++q) {
        const double gq = static_cast<double>(f[q]) + static_cast<double>(q) * q;
        // Position where the parabola rooted at q crosses the last one kept. With f = 4 at 0 and 0
        // at 1, s = (1 - 4) / 2 = -1.5, so the parabola at 1 is lowest from -1.5 on and the line
        // comes out as 1, 0.
        double s = (gq - g[k]) / (2.0 * (q - v[k]));
        // A kept parabola that the new one undercuts at or before its own start is nowhere the
        // lowest, so it is dropped and the crossing is taken again with the one below it.
        while (s <= z[k] && k > 0) {
            --k;
            s = (gq - g[k]) / (2.0 * (q - v[k]));
        }
        ++k;
        v[k] = q;
        g[k] = gq;
        z[k] = s;
        z[k + 1] = kHuge;
    }
    float largest = 0.0f;
    k = 0;
    for (int x = 0; x < n; ++x) {
        // x only grows, so k never has to move back and the readout stays linear in n. The last
        // parabola ends at infinity, which stops the loop.
        while (z[k + 1] < x)
            ++k;
        const double dx = static_cast<double>(x - v[k]);
        // g holds f(v) + v^2, so taking v^2 off again gives back f(v) before the squared offset is
        // added.
        const float d = static_cast<float>(std::sqrt(dx * dx + (g[k] - static_cast<double>(v[k]) * v[k])));
        out[x] = d;
        largest = std::max(largest, d);
    }
    return largest;
}

// One line of a box filter of radius r over n values with the edge values repeated, by a
// running sum in double. out must not alias in.
void boxLine(const float* in, float* out, int n, int r) {
    const double inv = 1.0 / (2.0 * r + 1.0);
    const int last = n - 1;
    double sum = 0.0;
    // The first window is centred on index 0 with its indices clamped. For in = {3, 6, 9} and r =
    // 1 the sum is 3 + 3 + 6 = 12, and the line becomes 4, 6, 8.
    for (int k = -r; k <= r; ++k)
        sum += in[std::clamp(k, 0, last)];
    for (int i = 0; i < n; ++i) {
        out[i] = static_cast<float>(sum * inv);
        // Slides the window by one. in[i - r] is read after out[i] has been written, so a shared
        // buffer would subtract filtered values and the sum would drift.
        sum +=
            static_cast<double>(in[std::min(i + 1 + r, last)]) - static_cast<double>(in[std::max(i - r, 0)]);
    }
}

// Box filter of every row: src into dst (which may be src; each row is copied first then).
void blurRows(const float* src, float* dst, int width, int height, int r, int cap) {
    const int jobs = lineJobs(height, width, height, cap);
    runLineJobs(height, jobs, [&](int, int y0, int y1) {
        // Each job owns its line buffer, so parallel jobs do not overwrite each other's copy. It
        // stays empty when source and target differ.
        std::vector<float> line(src == dst ? static_cast<size_t>(width) : 0);
        for (int y = y0; y < y1; ++y) {
            const float* in = src + static_cast<size_t>(y) * width;
            float* out = dst + static_cast<size_t>(y) * width;
            if (src == dst) {
                std::copy(in, in + width, line.begin());
                in = line.data();
            }
            boxLine(in, out, width, r);
        }
    });
}

// Box filter of every column, in place. Columns are filtered in blocks of 16 side by side so
// that each row of the block is one cache line; each column sees exactly the arithmetic of
// boxLine.
void blurColumns(float* data, int width, int height, int r, int cap) {
    constexpr int kBlock = 16;
    const int jobs = lineJobs(width, width, height, cap);
    const double inv = 1.0 / (2.0 * r + 1.0);
    const int last = height - 1;
    runLineJobs(width, jobs, [&](int, int x0, int x1) {
        std::vector<float> block(static_cast<size_t>(height) * kBlock);
        double sums[kBlock];
        for (int bx = x0; bx < x1; bx += kBlock) {
            // The last block of a job can be narrower than 16, but the stride inside block stays
            // kBlock.
            const int bw = std::min(kBlock, x1 - bx);
            for (int y = 0; y < height; ++y) {
                const float* row = data + static_cast<size_t>(y) * width + bx;
                // The block is copied over its full height before anything is written back, so the
                // running sums subtract unfiltered values although data is overwritten row by row.
                std::copy(row, row + bw, block.begin() + static_cast<ptrdiff_t>(y) * kBlock);
            }
            auto at = [&](int y, int c) {
                return static_cast<double>(block[static_cast<size_t>(y) * kBlock + c]);
            };
            for (int c = 0; c < bw; ++c) {
                double sum = 0.0;
                for (int k = -r; k <= r; ++k)
                    sum += at(std::clamp(k, 0, last), c);
                sums[c] = sum;
            }
            for (int y = 0; y < height; ++y) {
                float* out = data + static_cast<size_t>(y) * width + bx;
                const int enter = std::min(y + 1 + r, last);
                const int leave = std::max(y - r, 0);
                for (int c = 0; c < bw; ++c) {
                    out[c] = static_cast<float>(sums[c] * inv);
                    sums[c] += at(enter, c) - at(leave, c);
                }
            }
        }
    });
}

} // namespace

QImage rasteriseMask(const std::vector<Point2D>& points, const Rect& rect) {
    if (points.size() < 3 || rect.width <= 0 || rect.height <= 0)
        return {};
    QImage mask(rect.width, rect.height, QImage::Format_Grayscale8);
    if (mask.isNull())
        return {}; // too large to allocate: nothing to paint
    // A new QImage has undefined pixels, so it must be cleared before the polygon is drawn over
    // it.
    mask.fill(0);
    QPolygonF polygon;
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const Point2D& p : points)
        polygon.append(QPointF(static_cast<double>(p.x) - rect.x, static_cast<double>(p.y) - rect.y));
    QPainter painter(&mask);
    // Antialiasing gives pixels on the outline grey values; distanceField and pressureField count
    // 128 and above as inside.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255));
    // Winding fill keeps an area that the lasso circles twice in the same direction solid, where
    // an odd-even fill would leave a hole.
    painter.drawPolygon(polygon, Qt::WindingFill);
    painter.end();
    return mask;
}

// Returns at least 1 even for a zero or negative size or cap, so a pass has a job to run and
// lineBegin does not divide by zero.
int jobCount(int width, int height, int cap) {
    const int64_t byPixels = std::max<int64_t>(1, static_cast<int64_t>(width) * height / kPixelsPerJob);
    return static_cast<int>(std::min<int64_t>({std::max(1, height), std::max(1, cap), byPixels}));
}

void distanceField(const uint8_t* mask, int width, int height, int bytesPerLine, std::vector<float>& field,
                   float& maxDistance, int cap) {
    if (width <= 0 || height <= 0 || mask == nullptr) {
        field.clear();
        maxDistance = 0.0f;
        return;
    }
    const size_t w = static_cast<size_t>(width);
    field.assign(w * static_cast<size_t>(height), 0.0f);
    float* out = field.data();
    const int64_t pixels = static_cast<int64_t>(width) * height;
    const int chunks =
        static_cast<int>(std::min<int64_t>(std::max(1, cap), std::max<int64_t>(1, pixels / kPixelsPerJob)));

    // Columns. With f only 0 (outside) or infinity (inside), the lower envelope of a column is
    // the squared distance to the nearest outside pixel along it, which two scans find exactly
    // (rows side by side, so memory is read in order); a column without outside pixels keeps
    // the infinity marker.
    const int columnJobs = std::min({width, height, chunks});
    runLineJobs(width, columnJobs, [&](int, int x0, int x1) {
        const int n = x1 - x0;
        // Starting at infinity means the border of the mask does not itself count as outside. For
        // a column that is out, in, in, in, out, the downward scan gives 0 1 2 3 0, the upward one
        // lowers it to 0 1 2 1 0, and the squares 0 1 4 1 0 are stored.
        std::vector<float> run(static_cast<size_t>(n), kInfinity);
        for (int y = 0; y < height; ++y) {
            const uint8_t* m = mask + static_cast<ptrdiff_t>(y) * bytesPerLine + x0;
            float* f = out + static_cast<size_t>(y) * w + x0;
            for (int i = 0; i < n; ++i) {
                const float above = m[i] >= 128 ? run[i] + 1.0f : 0.0f;
                run[i] = above;
                f[i] = above;
            }
        }
        std::fill(run.begin(), run.end(), kInfinity);
        for (int y = height - 1; y >= 0; --y) {
            float* f = out + static_cast<size_t>(y) * w + x0;
            for (int i = 0; i < n; ++i) {
                const float d = std::min(f[i], run[i] + 1.0f);
                run[i] = d;
                // run keeps the plain distance for the row above, while the field gets the square
                // that envelopeLine expects. The marker is stored as it is, since its square,
                // 1e40, does not fit a float.
                f[i] = d >= kFiniteLimit ? kInfinity : d * d;
            }
        }
    });

    // Rows: the full envelope over the column results, then the square root. One maximum per
    // job, combined after the join.
    const int rowJobs = std::min(height, chunks);
    // Each job writes its own slot, so the maxima need no lock. rowJobs is at least 1, so
    // max_element has an element to point to.
    std::vector<float> jobMax(static_cast<size_t>(rowJobs), 0.0f);
    runLineJobs(height, rowJobs, [&](int j, int y0, int y1) {
        std::vector<int> v(w);
        std::vector<double> g(w);
        std::vector<double> z(w + 1);
        float largest = 0.0f;
        for (int y = y0; y < y1; ++y) {
            float* row = out + static_cast<size_t>(y) * w;
            // envelopeLine reads f only while building the envelope, before it writes out, so
            // the row is its own input.
            largest = std::max(largest, envelopeLine(row, width, v.data(), g.data(), z.data(), row));
        }
        jobMax[static_cast<size_t>(j)] = largest;
    });
    maxDistance = *std::max_element(jobMax.begin(), jobMax.end());
}

void blurField(const std::vector<float>& source, int width, int height, int radius,
               std::vector<float>& target, int cap) {
    if (radius <= 0 || width <= 0 || height <= 0 || source.empty())
        return;
    if (source.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        return; // a field of another size than its rectangle: nothing defined to blur
    // Half the shorter side is the most the radius can be, with a lower bound of 1: a 100 x 40
    // field uses at most 20, whatever is asked for.
    const int r = std::min(std::max(std::min(width, height) / 2, 1), radius);
    if (&source == &target) {
        // The nested call gets a separate source, so it does not take this branch again.
        const std::vector<float> copy = source;
        blurField(copy, width, height, radius, target, cap);
        return;
    }
    target.resize(source.size());
    // Running the box twice along each axis gives tent-shaped weights that reach up to 2 * r
    // pixels each way, which is smoother than the flat weights of a single box.
    blurRows(source.data(), target.data(), width, height, r, cap);
    blurColumns(target.data(), width, height, r, cap);
    blurRows(target.data(), target.data(), width, height, r, cap);
    blurColumns(target.data(), width, height, r, cap);
}

void smoothFieldDown(std::vector<float>& field, int width, int height, int radius,
                     std::vector<float>& scratch, float& maxDistance, int cap) {
    if (radius <= 0 || width <= 0 || height <= 0 || field.empty())
        return;
    blurField(field, width, height, radius, scratch, cap);
    // A different size shows that blurField returned without making a blur, so the field and its
    // maximum stay as they were.
    if (scratch.size() != field.size())
        return;
    float largest = 0.0f;
    for (size_t i = 0; i < field.size(); ++i) {
        // Taking the smaller value means smoothing can lower a distance but not raise it. A ridge
        // of 10 whose blur is 7 sinks to 7, while an outside pixel at 0 stays 0 even if the blur
        // there is 2, so the shape does not spread.
        field[i] = std::min(field[i], scratch[i]);
        largest = std::max(largest, field[i]);
    }
    // Peaks may have sunk, so the old maximum no longer fits the field and is replaced.
    maxDistance = largest;
}

int fadeSmoothRadius(const LassoPaintSettings& settings, float maxDistance, int width, int height) {
    // The negated comparison also turns a NaN into a radius of 0.
    if (settings.strokeShape || !(settings.fadeSmooth > 0.0f))
        return 0;
    double f = clampUnitOrZero(settings.fade);
    // Pressure can widen the fade, so f moves toward 1 by the share pressure may add. Fade 0.4,
    // amount 0.5 and floor 0.2 give 0.4 + 0.6 * 0.5 * 0.8 = 0.64; with fadeSmooth 1, no bevel and
    // a maximum of 100 the radius is 22.4, cut to 22.
    if (settings.pressure == 5 && settings.pressureAmount > 0.0f && settings.fade < 1.0f)
        f += (1.0 - f) * clampUnitOrZero(settings.pressureAmount) *
             (1.0 - clampUnitOrZero(settings.pressureFloor));
    double e = std::max(f, 0.0);
    // buildShapeFields makes no second blur for the bevel when this radius is above 0, so the
    // larger of fade and bevel size decides it.
    if (settings.bevel > 0.0f)
        e = std::max(e, static_cast<double>(settings.bevelSize));
    if (!(e > 0.0))
        return 0;
    const double radius = static_cast<double>(settings.fadeSmooth) * e * maxDistance * 0.35;
    // A shape without outside pixels reports a max distance near 1e10; no blur of the rectangle
    // can use a radius beyond its larger side.
    const double limit = std::max(0, std::max(width, height));
    // Also catches a NaN, which must not reach the integer conversion.
    if (!(radius > 0.0))
        return 0;
    return truncToInt(std::min(radius, limit));
}

int bevelRadius(const LassoPaintSettings& settings, float maxDistance, float strokeWidth, int width,
                int height) {
    // Zero is returned here alone; with a bevel the result is at least 2.
    if (!(settings.bevel > 0.0f))
        return 0;
    double a = maxDistance;
    // An unfilled stroke is scaled by its own width, at least 1, and not by the depth of the whole
    // shape. Otherwise a maximum of 100 with bevelSize 0.5 and fadeSmooth 0.8 gives 100 * 0.5 *
    // 0.8 * 0.35 = 14.
    if (settings.strokeShape && !settings.fillShape)
        a = std::max(static_cast<double>(strokeWidth), 1.0);
    const double radius = a * settings.bevelSize * settings.fadeSmooth * 0.35;
    // The limit starts at 2 so that it cannot fall below the smallest radius on a tiny shape.
    const double limit = std::max(2, std::max(width, height));
    if (!(radius > 2.0))
        return 2;
    return truncToInt(std::min(radius, limit));
}

LassoPressureGrid pressureGrid(int width, int height) {
    LassoPressureGrid grid;
    // Sizes the cell so that the longer side takes about 48 of them. For 1000 x 300, cell = 1047 /
    // 48 = 21, which gives 48 columns and 15 rows. Both counts are rounded up, so the grid covers
    // the last pixels, and are at least 2.
    grid.cell = std::max(2, (std::max(width, height) + 47) / 48);
    grid.columns = std::max(2, (width + grid.cell - 1) / grid.cell);
    grid.rows = std::max(2, (height + grid.cell - 1) / grid.cell);
    return grid;
}

bool pressureField(const uint8_t* mask, int width, int height, int bytesPerLine,
                   const std::vector<Point2D>& points, const std::vector<float>& pressures,
                   std::vector<float>& field, int cap) {
    // On this and the later early return field is left untouched, and the caller must go by the
    // returned false.
    if (width < 1 || height < 1 || points.size() < 3 || pressures.size() != points.size() || mask == nullptr)
        return false;
    const LassoPressureGrid grid = pressureGrid(width, height);
    const int c = grid.cell;
    const int gw = grid.columns;
    const int gh = grid.rows;
    const size_t cells = static_cast<size_t>(gw) * static_cast<size_t>(gh);

    // Occupancy from the mask, one job per band of cell rows.
    std::vector<uint8_t> inside(cells, 0);
    // The bands follow cell rows and not pixel rows, because two jobs inside one cell row would
    // write the same cells.
    runLineJobs(gh, lineJobs(gh, width, height, cap), [&](int, int r0, int r1) {
        for (int row = r0; row < r1; ++row) {
            const int yEnd = std::min((row + 1) * c, height);
            for (int y = row * c; y < yEnd; ++y) {
                const uint8_t* m = mask + static_cast<ptrdiff_t>(y) * bytesPerLine;
                for (int x = 0; x < width; ++x) {
                    if (m[x] >= 128)
                        inside[static_cast<size_t>(row) * gw + x / c] = 1;
                }
            }
        }
    });

    // Seeds: every point adds its pressure to its cell.
    std::vector<double> sum(cells, 0.0);
    std::vector<int> count(cells, 0);
    bool anySeed = false;
    for (size_t k = 0; k < points.size(); ++k) {
        // Truncation toward zero before the division puts points between -c and 0 in cell 0.
        const int cx = truncToInt(points[k].x) / c;
        const int cy = truncToInt(points[k].y) / c;
        if (cx < 0 || cy < 0 || cx >= gw || cy >= gh)
            continue;
        const size_t i = static_cast<size_t>(cy) * gw + cx;
        sum[i] += clampUnitOrZero(pressures[k]);
        ++count[i];
        // A point can lie in a cell without a single pixel of 128 or more, as at a thin tip.
        // Marking the cell as inside lets its neighbours take its pressure during the diffusion.
        inside[i] = 1;
        anySeed = true;
    }
    if (!anySeed)
        return false;

    std::vector<float> value(cells, 0.0f);
    std::vector<float> weight(cells, 0.0f);
    double fixedSum = 0.0;
    int fixedCount = 0;
    for (size_t i = 0; i < cells; ++i) {
        if (count[i] > 0) {
            value[i] = static_cast<float>(sum[i] / count[i]);
            weight[i] = 1.0f;
            fixedSum += value[i];
            ++fixedCount;
        }
    }

    // Diffusion, each sweep from the previous one's values and weights.
    std::vector<float> nextValue(cells);
    std::vector<float> nextWeight(cells);
    // A sweep carries pressure one cell further, so twice the longer side leaves room for paths
    // that bend inside the shape. Cells still unreached keep weight 0 and get the mean below.
    const int sweeps = 2 * std::max(gw, gh);
    for (int s = 0; s < sweeps; ++s) {
        for (int y = 0; y < gh; ++y) {
            for (int x = 0; x < gw; ++x) {
                const size_t i = static_cast<size_t>(y) * gw + x;
                // Seeded cells are fixed sources: they keep their averaged pressure at full weight
                // and are not pulled toward their neighbours.
                if (count[i] > 0) {
                    nextValue[i] = value[i];
                    nextWeight[i] = 1.0f;
                    continue;
                }
                if (!inside[i]) {
                    nextValue[i] = 0.0f;
                    nextWeight[i] = 0.0f;
                    continue;
                }
                // The weight works as confidence, so cells not reached yet do not drag the mean
                // toward 0. An empty cell next to one seed of 0.8 becomes 1 * 0.8 / 1 = 0.8 after
                // one sweep, with weight 0.25.
                float W = weight[i];
                float S = weight[i] * value[i];
                auto add = [&](size_t n) {
                    if (inside[n]) {
                        W += weight[n];
                        S += weight[n] * value[n];
                    }
                };
                if (x > 0)
                    add(i - 1);
                if (x + 1 < gw)
                    add(i + 1);
                if (y > 0)
                    add(i - static_cast<size_t>(gw));
                if (y + 1 < gh)
                    add(i + static_cast<size_t>(gw));
                nextValue[i] = W > 0.0f ? S / W : 0.0f;
                nextWeight[i] = std::min(1.0f, W * 0.25f);
            }
        }
        // Both next buffers are written in full during a sweep, so swapping them in leaves no
        // stale cell behind.
        value.swap(nextValue);
        weight.swap(nextWeight);
    }

    // Averages the seeded cells, each counted once however many points fell into it, so a slow
    // stretch with crowded points does not dominate.
    const float mean = fixedCount > 0 ? static_cast<float>(fixedSum / fixedCount) : 1.0f;
    std::vector<uint8_t> known(cells, 0);
    for (size_t i = 0; i < cells; ++i) {
        if (inside[i]) {
            if (weight[i] == 0.0f)
                value[i] = mean;
            known[i] = 1;
        }
    }
    // Dilation outward from the known cells, each pass from the state at its start.
    for (int pass = 0; pass < 3; ++pass) {
        const std::vector<uint8_t> wasKnown = known;
        for (int y = 0; y < gh; ++y) {
            for (int x = 0; x < gw; ++x) {
                const size_t i = static_cast<size_t>(y) * gw + x;
                if (wasKnown[i])
                    continue;
                float total = 0.0f;
                int n = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx;
                        const int ny = y + dy;
                        if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= gw || ny >= gh)
                            continue;
                        const size_t ni = static_cast<size_t>(ny) * gw + nx;
                        if (wasKnown[ni]) {
                            total += value[ni];
                            ++n;
                        }
                    }
                }
                if (n > 0) {
                    value[i] = total / static_cast<float>(n);
                    known[i] = 1;
                }
            }
        }
    }
    for (size_t i = 0; i < cells; ++i) {
        if (!known[i])
            value[i] = mean;
    }

    // Two rounds of a 1-2-1 smoothing, across then down, edges repeated.
    std::vector<float> tmp(cells);
    for (int round = 0; round < 2; ++round) {
        for (int y = 0; y < gh; ++y) {
            const float* row = value.data() + static_cast<size_t>(y) * gw;
            for (int x = 0; x < gw; ++x)
                tmp[static_cast<size_t>(y) * gw + x] =
                    0.25f * row[std::max(x - 1, 0)] + 0.5f * row[x] + 0.25f * row[std::min(x + 1, gw - 1)];
        }
        for (int y = 0; y < gh; ++y) {
            const float* up = tmp.data() + static_cast<size_t>(std::max(y - 1, 0)) * gw;
            const float* mid = tmp.data() + static_cast<size_t>(y) * gw;
            const float* down = tmp.data() + static_cast<size_t>(std::min(y + 1, gh - 1)) * gw;
            for (int x = 0; x < gw; ++x)
                value[static_cast<size_t>(y) * gw + x] = 0.25f * up[x] + 0.5f * mid[x] + 0.25f * down[x];
        }
    }

    // Catmull-Rom upsampling: a cell's value sits at pixel (column * c, row * c).
    struct Tap {
        int index[4];
        float weight[4];
    };
    auto tapAt = [c](int pixel, int cellsAlong) {
        float g = static_cast<float>(pixel) / static_cast<float>(c);
        g = std::clamp(g, 0.0f, static_cast<float>(cellsAlong - 1));
        const int i = std::min(static_cast<int>(g), cellsAlong - 1);
        const float t = g - static_cast<float>(i);
        const float t2 = t * t;
        const float t3 = t2 * t;
        Tap tap;
        // The four weights add up to 1. At t = 0 they are 0, 1, 0, 0, so a pixel on a cell
        // position takes that cell's value; at t = 0.5 they are -0.0625, 0.5625, 0.5625, -0.0625.
        tap.weight[0] = t2 - 0.5f * t3 - 0.5f * t;
        tap.weight[1] = 1.0f + 1.5f * t3 - 2.5f * t2;
        tap.weight[2] = 0.5f * t + 2.0f * t2 - 1.5f * t3;
        tap.weight[3] = 0.5f * t3 - 0.5f * t2;
        for (int k = 0; k < 4; ++k)
            tap.index[k] = std::clamp(i - 1 + k, 0, cellsAlong - 1);
        return tap;
    };
    // The taps across are the same for every row, so they are worked out once and then just read
    // by the jobs.
    std::vector<Tap> columns(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        columns[static_cast<size_t>(x)] = tapAt(x, gw);

    field.assign(static_cast<size_t>(width) * static_cast<size_t>(height), mean);
    float* out = field.data();
    runLineJobs(height, jobCount(width, height, cap), [&](int, int y0, int y1) {
        std::vector<float> line(static_cast<size_t>(gw));
        for (int y = y0; y < y1; ++y) {
            const Tap rows = tapAt(y, gh);
            // Interpolates down the grid first, into one value per grid column, and then across. A
            // pixel then costs four products plus its share of the line, not sixteen.
            for (int x = 0; x < gw; ++x) {
                float v = 0.0f;
                for (int k = 0; k < 4; ++k)
                    v += rows.weight[k] * value[static_cast<size_t>(rows.index[k]) * gw + x];
                line[static_cast<size_t>(x)] = v;
            }
            float* row = out + static_cast<size_t>(y) * width;
            for (int x = 0; x < width; ++x) {
                const Tap& tap = columns[static_cast<size_t>(x)];
                float v = 0.0f;
                for (int k = 0; k < 4; ++k)
                    v += tap.weight[k] * line[static_cast<size_t>(tap.index[k])];
                // The negative weights can overshoot next to a steep change, so the result is
                // brought back into 0 to 1.
                row[x] = std::clamp(v, 0.0f, 1.0f);
            }
        }
    });
    return true;
}

LassoTextureFrame textureFrame(const LassoPaintSettings& settings, Point2D anchor, int textureWidth,
                               int textureHeight, float offsetFractionX, float offsetFractionY,
                               float rotationFraction, uint32_t seed, const std::vector<Point2D>& points) {
    LassoTextureFrame frame;
    frame.pivotX = anchor.x;
    frame.pivotY = anchor.y;
    frame.seed = seed;
    // The fan is measured from the same pivot that is stored in the frame. With another fill or
    // fewer than three points the pivot stays at the anchor and no profile is built.
    if (settings.fill == 2 && points.size() >= 3) {
        const Point2D pivot = settings.fanPivot == 1 ? polygonCentroid(points) : anchor;
        frame.pivotX = pivot.x;
        frame.pivotY = pivot.y;
        frame.fan = fanProfile(points, pivot);
    }
    if (settings.textureRandomRotate) {
        // The fraction is a share of a full turn: 0.25 gives 90 degrees, so cosine 0 and sine 1.
        const double angle = clampUnitOrZero(rotationFraction) * 2.0 * kPi;
        frame.rotationCos = static_cast<float>(std::cos(angle));
        frame.rotationSin = static_cast<float>(std::sin(angle));
    }
    // Keeps the tile from shrinking to nothing: a 64 pixel texture at the smallest scale would be
    // 0.64 wide and is raised to 1 below. A NaN scale ends up at 0.01 too.
    const float s = settings.textureScale > 0.01f ? settings.textureScale : 0.01f;
    frame.tileWidth = std::max(static_cast<float>(std::max(textureWidth, 1)) * s, 1.0f);
    frame.tileHeight = std::max(static_cast<float>(std::max(textureHeight, 1)) * s, 1.0f);
    float ox = 0.0f;
    float oy = 0.0f;
    // Placement 1 shifts by a share of the tile, so 0.25 of a 200 wide tile is 50. Placement 2
    // ties the pattern to the anchor, and with other values the offsets of the settings stand
    // alone.
    if (settings.placement == 1) {
        ox = frame.tileWidth * offsetFractionX;
        oy = frame.tileHeight * offsetFractionY;
    } else if (settings.placement == 2) {
        ox = anchor.x;
        oy = anchor.y;
    }
    frame.originX = settings.offsetX + ox;
    frame.originY = settings.offsetY + oy;
    return frame;
}

// Finds how far the outline reaches from the pivot in each angular bin. Each edge is tested
// against the centre rays of the bins it spans, the farthest hit is kept, and bins without a hit
// are filled from their neighbours.
LassoFanProfile fanProfile(const std::vector<Point2D>& points, Point2D pivot) {
    LassoFanProfile profile;
    profile.pivotX = pivot.x;
    profile.pivotY = pivot.y;
    if (points.empty())
        return profile;
    constexpr int kBins = LassoFanProfile::kBins;
    constexpr double D = 2.0 * kPi / kBins;
    profile.bins.assign(kBins, 0.0f);
    std::vector<double> bins(kBins, 0.0);
    const double px = pivot.x;
    const double py = pivot.y;
    const size_t count = points.size();
    for (size_t k = 0; k < count; ++k) {
        const Point2D& p0 = points[k];
        const Point2D& p1 = points[(k + 1) % count];
        const double wx = p0.x - px;
        const double wy = p0.y - py;
        const double ex = static_cast<double>(p1.x) - p0.x;
        const double ey = static_cast<double>(p1.y) - p0.y;
        const double a0 = std::atan2(wy, wx);
        const double a1 = std::atan2(static_cast<double>(p1.y) - py, static_cast<double>(p1.x) - px);
        double da = a1 - a0;
        // Takes the short way across the seam at pi. From 3.0 to -3.0 the difference is -6.0,
        // which becomes about 0.283 and not a sweep round nearly the whole circle.
        if (da > kPi)
            da -= 2.0 * kPi;
        else if (da < -kPi)
            da += 2.0 * kPi;
        // This makes each step shorter than one bin, so no bin between the two ends is skipped.
        // Visiting a bin twice does no harm because the maximum is kept.
        const int n = 2 + static_cast<int>(std::fabs(da) / D);
        for (int i = 0; i <= n; ++i) {
            const double angle = a0 + da * i / n;
            // An angle of pi lands one past the last bin, and the remainder folds it back to bin
            // 0.
            int bin = static_cast<int>(std::floor((angle + kPi) / D)) % kBins;
            if (bin < 0)
                bin += kBins;
            const double theta = (bin + 0.5) * D - kPi;
            const double dx = std::cos(theta);
            const double dy = std::sin(theta);
            // Near zero when the edge runs parallel to the ray, where there is no single crossing
            // to divide for.
            const double denom = dx * ey - dy * ex;
            if (std::fabs(denom) < 1e-9)
                continue;
            const double t = (wx * ey - wy * ex) / denom; // along the ray
            const double s = (wx * dy - wy * dx) / denom; // along the edge
            // The ray goes through the centre of the bin and not the sampled angle, so it can pass
            // beside the end of the edge. A hit at or behind the pivot does not count either.
            if (s < 0.0 || s > 1.0 || !(t > 0.0))
                continue;
            bins[static_cast<size_t>(bin)] = std::max(bins[static_cast<size_t>(bin)], t);
        }
    }
    int lastFilled = -1;
    for (int b = kBins - 1; b >= 0; --b) {
        if (bins[static_cast<size_t>(b)] > 0.0) {
            lastFilled = b;
            break;
        }
    }
    float largest = 0.0f;
    if (lastFilled >= 0) {
        // Starting from the last filled bin lets the value wrap over the seam. With six bins 0 5 0
        // 0 8 0 the carry begins at 8 and the result is 8 5 5 5 8 8.
        double carry = bins[static_cast<size_t>(lastFilled)];
        for (int k = 1; k <= kBins; ++k) {
            const size_t b = static_cast<size_t>((lastFilled + k) % kBins);
            if (bins[b] > 0.0)
                carry = bins[b];
            else
                bins[b] = carry;
        }
        for (int b = 0; b < kBins; ++b) {
            profile.bins[static_cast<size_t>(b)] = static_cast<float>(bins[static_cast<size_t>(b)]);
            largest = std::max(largest, profile.bins[static_cast<size_t>(b)]);
        }
    }
    profile.maxRadius = largest;
    return profile;
}

Point2D polygonCentroid(const std::vector<Point2D>& points) {
    if (points.empty())
        return {};
    const size_t n = points.size();
    double area2 = 0.0;
    double cx = 0.0;
    double cy = 0.0;
    double mx = 0.0;
    double my = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double x0 = points[i].x;
        const double y0 = points[i].y;
        const double x1 = points[(i + 1) % n].x;
        const double y1 = points[(i + 1) % n].y;
        // Shoelace terms: area2 becomes twice the signed area, and its sign cancels in the
        // division, so the drawing direction does not matter. The square (0,0) (2,0) (2,2) (0,2)
        // gives area2 = 8 and cx = 24, so x = 24 / (3 * 8) = 1.
        const double cross = x0 * y1 - x1 * y0;
        area2 += cross;
        cx += (x0 + x1) * cross;
        cy += (y0 + y1) * cross;
        mx += x0;
        my += y0;
    }
    // Points on one line, or loops that cancel out, have almost no net area, and dividing by it
    // would throw the centre far away. The plain mean of the points is used then.
    if (std::fabs(area2) < 1e-6)
        return {static_cast<float>(mx / n), static_cast<float>(my / n)};
    return {static_cast<float>(cx / (3.0 * area2)), static_cast<float>(cy / (3.0 * area2))};
}

std::vector<Point2D> previewStroke(int width, int height, std::vector<float>* pressures) {
    static constexpr double kControl[13][2] = {
        {0.07, 0.96}, {0.02, 0.70}, {0.04, 0.38}, {0.13, 0.11}, {0.27, 0.03}, {0.37, 0.14}, {0.43, 0.30},
        {0.56, 0.36}, {0.71, 0.31}, {0.85, 0.33}, {0.94, 0.46}, {0.96, 0.63}, {0.93, 0.83}};
    double minX = kControl[0][0];
    double maxX = minX;
    double minY = kControl[0][1];
    double maxY = minY;
    for (const auto& p : kControl) {
        minX = std::min(minX, p[0]);
        maxX = std::max(maxX, p[0]);
        minY = std::min(minY, p[1]);
        maxY = std::max(maxY, p[1]);
    }
    const double spanX = maxX - minX > 1e-4 ? maxX - minX : 1e-4;
    const double spanY = maxY - minY > 1e-4 ? maxY - minY : 1e-4;
    // The box of the control points is scaled to width - 8 by height - 16 and starts at 5, so
    // width 108 puts them between x = 5 and 105. The curve is not measured and can swing slightly
    // past that box.
    const double sx = (width - 8) / spanX;
    const double sy = (height - 16) / spanY;

    std::vector<Point2D> out;
    // 12 segments of 7 points plus the closing one make 85.
    out.reserve(85);
    if (pressures)
        pressures->clear();
    auto append = [&](double x, double y) {
        out.push_back({static_cast<float>((x - minX) * sx + 5.0), static_cast<float>((y - minY) * sy + 5.0)});
        if (pressures) {
            const double c = std::clamp(x, 0.0, 1.0);
            // Pressure falls along the unscaled x in a smooth step, from 1 at x = 0 through 0.575
            // at 0.5 to 0.15 at 1. One value is added per point, the equal count that
            // pressureField requires.
            pressures->push_back(static_cast<float>(1.0 - 0.85 * c * c * (3.0 - 2.0 * c)));
        }
    };
    for (int i = 1; i <= 12; ++i) {
        // The first and last control points stand in for the missing neighbours, so the curve
        // begins and ends exactly on them.
        const auto& p0 = kControl[std::clamp(i - 2, 0, 12)];
        const auto& p1 = kControl[i - 1];
        const auto& p2 = kControl[i];
        const auto& p3 = kControl[std::min(i + 1, 12)];
        // t stops at 6/7 because t = 1 is the first point of the next segment. The last segment
        // has none after it, so its end is appended after the loop.
        for (int j = 0; j < 7; ++j) {
            const double t = j / 7.0;
            const double t2 = t * t;
            const double t3 = t2 * t;
            double c[2];
            for (int a = 0; a < 2; ++a)
                c[a] = 0.5 * (2.0 * p1[a] + (p2[a] - p0[a]) * t +
                              (2.0 * p0[a] - 5.0 * p1[a] + 4.0 * p2[a] - p3[a]) * t2 +
                              (3.0 * p1[a] - p0[a] - 3.0 * p2[a] + p3[a]) * t3);
            append(c[0], c[1]);
        }
    }
    append(kControl[12][0], kControl[12][1]);
    return out;
}

} // namespace vesk::lassoPaint
