/*
 * Maps a point to its position t along a drawn path and its distance from that path. build()
 * flattens the nodes into segments that carry t ranges, sorts them into bins of nearby candidates
 * and, for a blurred field, solves and blurs a grid of positions. sample() then reads that grid,
 * or blends the candidates near the point when blur is off. The order inside build() matters: the
 * bins need the finished segments, and the grid needs the bins. A path that cannot be used leaves
 * the segment list empty, and sample() then returns a default result.
 */
#include "document/gradient_path_field.h"

#include "core/parallel_for.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace vesk {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Projects the point onto the segment's line and clamps to its ends; along comes back as the
// fraction from start to end. Segments of no length are never stored, so invLengthSquared is
// finite for ordinary lengths.
float segmentDistance(const GradientPathSegment& s, float x, float y, float& along) {
    along = std::clamp(((x - s.x0) * s.dx + (y - s.y0) * s.dy) * s.invLengthSquared, 0.0f, 1.0f);
    const float ex = x - (s.x0 + along * s.dx);
    const float ey = y - (s.y0 + along * s.dy);
    return std::sqrt(ex * ex + ey * ey);
}

// The segments' bounding boxes side by side, for the bin lists.
struct SegmentBoxes {
    std::vector<float> x0, x1, y0, y1;
    std::vector<uint8_t> always; // the extensions, listed in every bin

    explicit SegmentBoxes(const std::vector<GradientPathSegment>& segments) {
        for (const GradientPathSegment& s : segments) {
            x0.push_back(std::min(s.x0, s.x0 + s.dx));
            x1.push_back(std::max(s.x0, s.x0 + s.dx));
            y0.push_back(std::min(s.y0, s.y0 + s.dy));
            y1.push_back(std::max(s.y0, s.y0 + s.dy));
            always.push_back(s.extension ? 1 : 0);
        }
    }
};

// 1 for each segment a bin centred at (x, y) lists: an extension, or a box within `reach` of
// the centre. Both passes over the bins take their lists from this one function, so the
// counts and the lists always agree; returns how many it marked. (Not cloned under
// ThreadSanitizer: its instrumented ifunc resolver runs before the runtime starts and crashes
// every program at load.)
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
uint32_t markListed(const SegmentBoxes& boxes, float x, float y, float reach, uint8_t* flags) {
    const size_t n = boxes.always.size();
    const float* bx0 = boxes.x0.data();
    const float* bx1 = boxes.x1.data();
    const float* by0 = boxes.y0.data();
    const float* by1 = boxes.y1.data();
    const uint8_t* always = boxes.always.data();
    const float limit = reach * reach;
    uint32_t listed = 0;
    for (size_t k = 0; k < n; ++k) {
        // Distance from the point to the box on one axis: the larger of the two overshoots, or 0
        // inside. For a box from 10 to 20 and a point at 26 the overshoots are -16 and 6, which
        // gives 6.
        float ox = bx0[k] - x;
        ox = ox < x - bx1[k] ? x - bx1[k] : ox;
        ox = ox < 0.0f ? 0.0f : ox;
        float oy = by0[k] - y;
        oy = oy < y - by1[k] ? y - by1[k] : oy;
        oy = oy < 0.0f ? 0.0f : oy;
        const uint8_t flag = uint8_t(always[k] | uint8_t(ox * ox + oy * oy <= limit));
        flags[k] = flag;
        listed += flag;
    }
    return listed;
}

// The nearest candidate of each of n points, compared by squared distance (the same order as
// by distance, without a root per candidate); the first of equally near wins. best holds
// squared distances and must start at infinity. The loop over points is the inner one so that
// it runs in vector lanes, each candidate broadcast once; nearest() uses it for one point, so a
// grid built by whole blocks holds exactly what nearest() gives at each of its points.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void nearestOfPoints(const GradientPathSegment* segments, const uint32_t* list, size_t count, const float* xs,
                     const float* ys, size_t n, float* best, float* t) {
    for (size_t k = 0; k < count; ++k) {
        const GradientPathSegment s = segments[list[k]];
        const float span = s.t1 - s.t0;
        for (size_t i = 0; i < n; ++i) {
            float along = ((xs[i] - s.x0) * s.dx + (ys[i] - s.y0) * s.dy) * s.invLengthSquared;
            along = along < 0.0f ? 0.0f : along;
            along = 1.0f < along ? 1.0f : along;
            const float ex = xs[i] - (s.x0 + along * s.dx);
            const float ey = ys[i] - (s.y0 + along * s.dy);
            const float d = ex * ex + ey * ey;
            const bool nearer = d < best[i];
            best[i] = nearer ? d : best[i];
            t[i] = nearer ? s.t0 + span * along : t[i];
        }
    }
}

// One thread per 250000 units of work, from 1 to 8: anything under 500000 stays on one thread, and
// 1000000 gets four.
int threadsFor(double work) {
    return std::clamp(int(work / 250000.0), 1, 8);
}

// A window of 2r + 1 samples with indices clamped to the line's ends, by a running sum.
void boxBlurLine(float* line, int64_t count, int64_t stride, int r, std::vector<float>& scratch) {
    scratch.resize(size_t(count));
    // The line is overwritten as it goes, while the window still needs old values up to r samples
    // behind, so the input is copied first.
    for (int64_t i = 0; i < count; ++i)
        scratch[size_t(i)] = line[i * stride];
    const auto at = [&](int64_t i) { return scratch[size_t(std::clamp<int64_t>(i, 0, count - 1))]; };
    double sum = 0.0;
    for (int64_t i = -r; i <= r; ++i)
        sum += at(i);
    const double inv = 1.0 / double(2 * r + 1);
    for (int64_t i = 0; i < count; ++i) {
        line[i * stride] = float(sum * inv);
        sum += at(i + r + 1) - at(i - r);
    }
}

// boxBlurLine on up to kBlurBlock neighbouring columns at once, each with its own running sum
// in the same order as boxBlurLine's, so the values are its own; the block is read a row of
// columns at a time instead of one strided value per row.
constexpr int kBlurBlock = 16;
void boxBlurColumns(float* base, int64_t count, int64_t stride, int width, int r, std::vector<float>& scratch) {
    const size_t w = size_t(width);
    scratch.resize(size_t(count) * w);
    for (int64_t i = 0; i < count; ++i)
        std::memcpy(scratch.data() + size_t(i) * w, base + i * stride, w * sizeof(float));
    const auto rowAt = [&](int64_t i) { return scratch.data() + size_t(std::clamp<int64_t>(i, 0, count - 1)) * w; };
    // Fixed size, so width must not exceed kBlurBlock.
    double sum[kBlurBlock];
    for (int c = 0; c < width; ++c) {
        double s = 0.0;
        for (int64_t i = -r; i <= r; ++i)
            s += rowAt(i)[c];
        sum[c] = s;
    }
    const double inv = 1.0 / double(2 * r + 1);
    for (int64_t i = 0; i < count; ++i) {
        const float* add = rowAt(i + r + 1);
        const float* sub = rowAt(i - r);
        float* out = base + i * stride;
        for (int c = 0; c < width; ++c) {
            out[c] = float(sum[c] * inv);
            sum[c] += add[c] - sub[c];
        }
    }
}

void addSegment(std::vector<GradientPathSegment>& out, float x0, float y0, float dx, float dy, float t0,
                float t1, bool extension) {
    const float lengthSquared = dx * dx + dy * dy;
    // Written as a negation so that NaN is dropped along with zero length. Duplicate points
    // therefore add no segment, and the reciprocal below never divides by zero.
    if (!(lengthSquared > 0.0f))
        return;
    out.push_back(GradientPathSegment{x0, y0, dx, dy, 1.0f / lengthSquared, t0, t1, extension});
}

} // namespace

// Flattens the nodes into a polyline. Each span adds its start and inner points but not its end,
// which the next span adds as its own start; the last node is added after the loop. Fewer than two
// nodes give an empty result.
std::vector<Point2D> GradientPath::resample(float density) const {
    std::vector<Point2D> out;
    if (nodes.size() < 2)
        return out;
    const auto point = [&](size_t i) { return Point2D{nodes[i].x, nodes[i].y}; };
    const float d = density > 0.0f ? density : 0.0f;
    for (size_t i = 0; i + 1 < nodes.size(); ++i) {
        const Point2D p1 = point(i);
        const Point2D p2 = point(i + 1);
        // Between two corners the path is a straight line, so its start point is enough.
        if (nodes[i].corner && nodes[i + 1].corner) {
            out.push_back(p1);
            continue;
        }
        const float length = std::hypot(p2.x - p1.x, p2.y - p1.y);
        const float span = length / 10.0f;
        // About one step per 10 units of length, from 4 to 48, then scaled by density: a span of
        // 200 gives 20 steps, or 10 at density 0.5. A density of zero, below zero or NaN gives one
        // step, which is a straight line between the nodes.
        const int steps = std::isfinite(span) ? int(std::clamp(span, 4.0f, 48.0f)) : 4;
        const int count = std::max(1, int(float(steps) * d));
        if (count == 1) {
            out.push_back(p1);
            continue;
        }
        // The curve is a Catmull-Rom spline, shaped by the neighbours on either side of the span.
        // At a corner or at an end of the path the node stands in for its missing neighbour, so a
        // corner does not take its direction from the span beyond it.
        const Point2D p0 = i > 0 && !nodes[i].corner ? point(i - 1) : p1;
        const Point2D p3 = i + 2 < nodes.size() && !nodes[i + 1].corner ? point(i + 2) : p2;
        for (int k = 0; k < count; ++k) {
            const float s = float(k) / float(count);
            const float s2 = s * s, s3 = s2 * s;
            const auto curve = [&](float a0, float a1, float a2, float a3) {
                // At s = 0 this gives a1 and at s = 1 it gives a2, so the curve passes through the
                // nodes.
                return 0.5f * (2.0f * a1 + (a2 - a0) * s + (2.0f * a0 - 5.0f * a1 + 4.0f * a2 - a3) * s2 +
                               (3.0f * a1 - a0 - 3.0f * a2 + a3) * s3);
            };
            out.push_back(Point2D{curve(p0.x, p1.x, p2.x, p3.x), curve(p0.y, p1.y, p2.y, p3.y)});
        }
    }
    out.push_back(point(nodes.size() - 1));
    return out;
}

GradientPathField GradientPathField::build(const GradientPath& path, int32_t width, int32_t height,
                                           float density) {
    GradientPathField field;
    if (path.nodes.size() < 2 || width < 1 || height < 1)
        return field;
    // Values from files arrive as stored: anything non-finite gives the fallback of a path too
    // short to use, so no NaN reaches a position, a bin index or a grid size.
    if (!std::isfinite(path.blend) || !std::isfinite(path.band))
        return field;
    for (const GradientPathNode& n : path.nodes)
        if (!std::isfinite(n.x) || !std::isfinite(n.y))
            return field;
    // sample() divides by blend, so it is kept above zero.
    field.blend = path.blend > 0.01f ? path.blend : 0.01f;
    field.band = path.band > 0.0f ? path.band : 0.0f;
    field.wrap = path.wrap == 1   ? GradientWrap::Repeat
                 : path.wrap == 2 ? GradientWrap::Mirror
                                  : GradientWrap::Clamp;
    field.blur = path.blur;

    const std::vector<Point2D> points = path.resample(density);
    if (points.size() < 2)
        return field;
    // Running length up to each point; divided by the total it becomes t. Points (0,0), (30,0) and
    // (30,70) give lengths 0, 30 and 100, so the two segments cover t from 0 to 0.3 and from 0.3
    // to 1.
    std::vector<float> lengths(points.size(), 0.0f);
    for (size_t i = 1; i < points.size(); ++i)
        lengths[i] =
            lengths[i - 1] + std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    const float total = lengths.back();
    if (!(total >= 1.5f) || !std::isfinite(total))
        return field;
    field.totalLength = total;
    for (size_t i = 0; i + 1 < points.size(); ++i)
        addSegment(field.segments, points[i].x, points[i].y, points[i + 1].x - points[i].x,
                   points[i + 1].y - points[i].y, lengths[i] / total, lengths[i + 1] / total, false);
    // Counted before the extensions are added, because their great length would distort the
    // average segment length that sample() uses as a scale.
    const size_t pathSegments = field.segments.size();
    if (field.wrap != GradientWrap::Clamp) {
        const float diagonal = std::sqrt(float(width) * float(width) + float(height) * float(height));
        // Repeat and Mirror need positions below 0 and above 1, so each end is continued in a
        // straight line. The lines are at least the path length plus the canvas diagonal long:
        // total 100 and diagonal 250 give k = 4, a line of 400 on which t runs from 0 to -4.
        // Position thus advances at the same rate per pixel as on the path.
        const float k = std::ceil((total + diagonal) / total);
        const auto unit = [](Point2D from, Point2D to) {
            const float dx = to.x - from.x, dy = to.y - from.y;
            const float l = std::sqrt(dx * dx + dy * dy);
            return l > 0.0f ? Point2D{dx / l, dy / l} : Point2D{1.0f, 0.0f};
        };
        const Point2D head = unit(points[1], points[0]);
        addSegment(field.segments, points[0].x, points[0].y, head.x * total * k, head.y * total * k, 0.0f, -k,
                   true);
        const size_t n = points.size();
        const Point2D tail = unit(points[n - 2], points[n - 1]);
        addSegment(field.segments, points[n - 1].x, points[n - 1].y, tail.x * total * k, tail.y * total * k,
                   1.0f, 1.0f + k, true);
    }
    field.averageSegmentLength = total / float(std::max<size_t>(1, pathSegments));
    // The plain list of all indices, used wherever no bin covers a point.
    field.allSegments_.resize(field.segments.size());
    for (size_t i = 0; i < field.segments.size(); ++i)
        field.allSegments_[i] = uint32_t(i);

    field.buildBins(width, height);
    if (field.blur)
        field.buildGrid(width, height);
    return field;
}

// Splits the canvas into square bins and stores for each the segments that can matter to a point
// inside it. Every early return leaves binSegments empty, and candidates() then falls back to the
// full list: slower, but with the same answers.
void GradientPathField::buildBins(int32_t width, int32_t height) {
    const int64_t columns = std::max<int64_t>(1, (int64_t(width) + kBinSize - 1) / kBinSize);
    const int64_t rows = std::max<int64_t>(1, (int64_t(height) + kBinSize - 1) / kBinSize);
    const int64_t bins = columns * rows;
    if (bins > kMaxBins)
        return;
    // Without blur, sample() weighs segments up to 3 * blend farther than the nearest one, so the
    // lists must reach that far. A change to the cut-off there needs the same change here. With
    // blur only the nearest segment is wanted.
    const float margin = blur ? 0.0f : 3.0f * blend;
    // A point lies at most 0.71 bin sizes from its bin's centre. That offset counts twice, once
    // for how much farther the point's nearest segment may be and once for how far a candidate may
    // be from the centre: 1.42 in all, rounded up to 1.5. The centre's own nearest distance is
    // added per bin.
    const float reach = 1.5f * float(kBinSize) + margin;
    const int threads = threadsFor(double(segments.size()) * double(bins));
    const int chunks = int(std::min<int64_t>(std::max<int64_t>(1, rows / 8), threads));

    // First pass: each bin's nearest distance and the length of its list, so the lists are
    // allocated once, and not at all when they would be too many. The centres of one bin row
    // go through the nearest-segment search together.
    const SegmentBoxes boxes(segments);
    // The nearest search skips the extensions. That can only make the distance larger and the
    // lists longer, so no needed segment is lost, and the extensions are listed in every bin
    // anyway.
    std::vector<uint32_t> pathSegments;
    for (size_t i = 0; i < segments.size(); ++i)
        if (!segments[i].extension)
            pathSegments.push_back(uint32_t(i));
    std::vector<float> nearestOfBin(size_t(bins), 0.0f);
    std::vector<uint32_t> counts(size_t(bins), 0);
    const auto centreOf = [](int64_t index) { return (float(index) + 0.5f) * float(kBinSize); };
    parallel::forChunks(rows, chunks, 1, [&](int64_t begin, int64_t end) {
        const size_t n = static_cast<size_t>(columns);
        std::vector<float> xs(n), ys(n), best(n), t(n);
        std::vector<uint8_t> flags(segments.size());
        for (int64_t c = 0; c < columns; ++c)
            xs[size_t(c)] = centreOf(c);
        for (int64_t r = begin; r < end; ++r) {
            std::fill(ys.begin(), ys.end(), centreOf(r));
            std::fill(best.begin(), best.end(), std::numeric_limits<float>::infinity());
            nearestOfPoints(segments.data(), pathSegments.data(), pathSegments.size(), xs.data(), ys.data(),
                            n, best.data(), t.data());
            for (int64_t c = 0; c < columns; ++c) {
                const float l = std::sqrt(best[size_t(c)]);
                const uint32_t listed = markListed(boxes, xs[size_t(c)], ys[size_t(c)], reach + l, flags.data());
                nearestOfBin[size_t(r * columns + c)] = l;
                counts[size_t(r * columns + c)] = listed;
            }
        }
    });
    int64_t entries = 0;
    for (uint32_t n : counts)
        entries += n;
    if (entries > kMaxBinEntries || entries == 0)
        return;
    binColumns = int32_t(columns);
    binRows = int32_t(rows);
    // Running totals with one extra entry at the end, so that bin b owns the range from
    // binOffsets[b] to binOffsets[b + 1]. Counts 2, 3 and 1 give 0, 2, 5, 6.
    binOffsets.assign(size_t(bins) + 1, 0);
    for (int64_t b = 0; b < bins; ++b)
        binOffsets[size_t(b) + 1] = binOffsets[size_t(b)] + counts[size_t(b)];
    binSegments.assign(size_t(entries), 0);
    // Second pass: each bin writes only its own range, so the threads share the array without
    // locks. Indices go in ascending order, as in allSegments_, so when two segments are equally
    // near the same one wins with either list.
    parallel::forChunks(rows, chunks, 1, [&](int64_t begin, int64_t end) {
        std::vector<uint8_t> flags(segments.size());
        for (int64_t r = begin; r < end; ++r) {
            for (int64_t c = 0; c < columns; ++c) {
                const size_t b = size_t(r * columns + c);
                markListed(boxes, centreOf(c), centreOf(r), reach + nearestOfBin[b], flags.data());
                uint32_t* out = binSegments.data() + binOffsets[b];
                for (size_t i = 0; i < segments.size(); ++i)
                    if (flags[i])
                        *out++ = uint32_t(i);
            }
        }
    });
}

// Builds the blurred positions in three stages: the nearest position at each grid point, a blur
// along the rows, then a blur down the columns. The grid is coarser than the canvas when the blur
// is wide, and sampleAt() interpolates between its points.
void GradientPathField::buildGrid(int32_t width, int32_t height) {
    float sigma = blend;
    // Wrapped positions are averaged as directions on a circle. A blur spanning whole turns would
    // cancel them out and leave no angle to read, so its width is held to a quarter of the path.
    if (wrap != GradientWrap::Clamp)
        sigma = std::min(sigma, totalLength / 4.0f);
    float cell = std::max(sigma / 3.0f, 1.0f);
    int64_t columns = 0, rows = 0;
    for (;;) {
        // The 21 extra points form a margin of 9.5 cells before the canvas and at least 10.5 after
        // it, so the clamped edges of the blur lie outside the picture. The cell grows until the
        // grid fits the limit: a 4000 by 4000 canvas with cell 1 needs 4021 squared points, over
        // 8000000, while cell 1.5 needs 2688 squared and fits.
        columns = int64_t(std::ceil(float(width) / cell)) + 21;
        rows = int64_t(std::ceil(float(height) / cell)) + 21;
        if (columns * rows <= 8000000)
            break;
        cell *= 1.5f;
    }
    const float ratio = sigma / cell;
    // Three box blurs of radius r have a combined variance of ((2r + 1)^2 - 1) / 4; this solves
    // that for r. A ratio of 3 gives 2.54, rounded to 3.
    const int r = int(std::lround((std::sqrt(4.0f * ratio * ratio + 1.0f) - 1.0f) / 2.0f));
    // Below about 0.87 cells the radius rounds to zero and no grid is stored; sample() then keeps
    // the unblurred position if the grid is not valid.
    if (r < 1)
        return;
    GradientPathGrid g;
    g.columns = int32_t(columns);
    g.rows = int32_t(rows);
    g.cell = cell;
    g.invCell = 1.0f / cell;
    g.originX = -9.5f * cell;
    g.originY = -9.5f * cell;
    g.wrap = wrap;
    const bool circular = wrap != GradientWrap::Clamp;
    // One path length is a full turn for Repeat, which has period 1, and half a turn for Mirror,
    // which has period 2. sampleAt() must divide by the same angles.
    const float turn = wrap == GradientWrap::Repeat ? 2.0f * kPi : kPi;
    g.primary.assign(size_t(columns * rows), 0.0f);
    if (circular)
        g.secondary.assign(size_t(columns * rows), 0.0f);

    // The hard positions first, in blocks of grid points that share one bin's candidate list,
    // so that each candidate is read once per block and the points of the block run in vector
    // lanes. A point takes the same list nearest() would give it: its bin's, or every segment
    // outside the bins.
    const bool binned = !binSegments.empty();
    // Has to pick bins with the same tests and arithmetic as candidates(), or grid points near a
    // bin edge could use another list than nearest() does. -1 means outside the bins.
    const auto binIndex = [&](float v, float origin, int32_t count) -> int64_t {
        if (!binned || !(v >= 0.0f))
            return -1;
        const float f = (v - origin) * invBinSize;
        return f < float(count) ? int64_t(f) : -1;
    };
    std::vector<int64_t> binOfColumn(static_cast<size_t>(columns)), binOfRow(static_cast<size_t>(rows));
    for (int64_t j = 0; j < columns; ++j)
        binOfColumn[size_t(j)] = binIndex(g.originX + float(j) * cell, binOriginX, binColumns);
    for (int64_t i = 0; i < rows; ++i)
        binOfRow[size_t(i)] = binIndex(g.originY + float(i) * cell, binOriginY, binRows);
    // Bands of grid rows in one bin row; each row outside the bins is a band of its own.
    std::vector<std::pair<int64_t, int64_t>> bands;
    for (int64_t i = 0; i < rows;) {
        int64_t end = i + 1;
        if (binOfRow[size_t(i)] >= 0)
            while (end < rows && binOfRow[size_t(end)] == binOfRow[size_t(i)])
                ++end;
        bands.emplace_back(i, end);
        i = end;
    }
    float* positions = g.primary.data();
    const auto solve = [&](const uint32_t* list, size_t count, int64_t i0, int64_t i1, int64_t j0, int64_t j1,
                           std::vector<float>& xs, std::vector<float>& ys, std::vector<float>& best,
                           std::vector<float>& t) {
        const size_t n = size_t((i1 - i0) * (j1 - j0));
        xs.resize(n);
        ys.resize(n);
        best.assign(n, std::numeric_limits<float>::infinity());
        t.assign(n, 0.0f);
        size_t k = 0;
        for (int64_t i = i0; i < i1; ++i)
            for (int64_t j = j0; j < j1; ++j, ++k) {
                xs[k] = g.originX + float(j) * cell;
                ys[k] = g.originY + float(i) * cell;
            }
        nearestOfPoints(segments.data(), list, count, xs.data(), ys.data(), n, best.data(), t.data());
        k = 0;
        for (int64_t i = i0; i < i1; ++i)
            for (int64_t j = j0; j < j1; ++j, ++k)
                positions[i * columns + j] = t[k];
    };
    const size_t bins = binOffsets.empty() ? 0 : binOffsets.size() - 1;
    const double perLookup =
        bins > 0 ? double(binSegments.size()) / double(std::max<size_t>(1, bins)) : double(segments.size());
    // The work estimate is grid points times the average candidate list, or times all segments
    // when there are no bins.
    const int bandThreads = threadsFor(double(rows) * double(columns) * perLookup);
    parallel::forEachIndex(int64_t(bands.size()), bandThreads, 1, [&](int64_t index) {
        const auto [i0, i1] = bands[size_t(index)];
        std::vector<float> xs, ys, best, t;
        const int64_t binRow = binOfRow[size_t(i0)];
        // Splits the band into runs of columns that share a bin. Outside the bin rows every column
        // counts as -1, so the whole row is solved as one block against all segments. Bands do not
        // overlap, so threads write to separate parts of the grid.
        for (int64_t j0 = 0; j0 < columns;) {
            const int64_t binColumn = binRow >= 0 ? binOfColumn[size_t(j0)] : -1;
            int64_t j1 = j0 + 1;
            while (j1 < columns && (binRow >= 0 ? binOfColumn[size_t(j1)] : -1) == binColumn)
                ++j1;
            if (binColumn >= 0) {
                const size_t b = size_t(binRow) * size_t(binColumns) + size_t(binColumn);
                solve(binSegments.data() + binOffsets[b], binOffsets[b + 1] - binOffsets[b], i0, i1, j0, j1, xs,
                      ys, best, t);
            } else {
                solve(allSegments_.data(), allSegments_.size(), i0, i1, j0, j1, xs, ys, best, t);
            }
            j0 = j1;
        }
    });

    const int rowThreads = threadsFor(double(rows) * double(columns));
    const int rowChunks = int(std::min<int64_t>(std::max<int64_t>(1, rows / 64), rowThreads));
    parallel::forChunks(rows, rowChunks, 1, [&](int64_t begin, int64_t end) {
        std::vector<float> scratch;
        for (int64_t i = begin; i < end; ++i) {
            float* p = g.primary.data() + i * columns;
            float* q = circular ? g.secondary.data() + i * columns : nullptr;
            if (circular) {
                for (int64_t j = 0; j < columns; ++j) {
                    // Averaging raw positions would fail at the seam: for Repeat, 0.95 and 0.05
                    // are neighbours but average to 0.5. As points on the circle they average to
                    // 0. The value is copied first because p[j] is overwritten on the next line.
                    const float t = p[j];
                    p[j] = std::cos(turn * t);
                    q[j] = std::sin(turn * t);
                }
            }
            // Three box passes come close to a Gaussian. Rows and columns are blurred separately,
            // which gives the two-dimensional blur at a cost that does not grow with the radius.
            for (int pass = 0; pass < 3; ++pass) {
                boxBlurLine(p, columns, 1, r, scratch);
                if (q)
                    boxBlurLine(q, columns, 1, r, scratch);
            }
        }
    });
    const int columnThreads = threadsFor(double(rows) * double(columns));
    const int columnChunks = int(std::min<int64_t>(std::max<int64_t>(1, columns / 64), columnThreads));
    parallel::forChunks(columns, columnChunks, 1, [&](int64_t begin, int64_t end) {
        std::vector<float> scratch;
        // Columns are taken in blocks, with a narrower one at the end of a chunk. Each column
        // keeps its own sum, so where a block starts does not change the values.
        for (int64_t j = begin; j < end; j += kBlurBlock) {
            const int width = int(std::min<int64_t>(kBlurBlock, end - j));
            for (int pass = 0; pass < 3; ++pass) {
                boxBlurColumns(g.primary.data() + j, rows, columns, width, r, scratch);
                if (circular)
                    boxBlurColumns(g.secondary.data() + j, rows, columns, width, r, scratch);
            }
        }
    });
    grid = std::move(g);
}

// Returns the segments to test for a point, with their number in count. Negative and NaN
// coordinates fail the first test, so the casts to an index see no such values. The pointer leads
// into the field's own vectors and is good only while they stay unchanged.
const uint32_t* GradientPathField::candidates(float x, float y, size_t& count) const {
    if (!binSegments.empty() && x >= 0.0f && y >= 0.0f) {
        const float fc = (x - binOriginX) * invBinSize;
        const float fr = (y - binOriginY) * invBinSize;
        if (fc < float(binColumns) && fr < float(binRows)) {
            const size_t b = size_t(int64_t(fr)) * size_t(binColumns) + size_t(int64_t(fc));
            count = binOffsets[b + 1] - binOffsets[b];
            return binSegments.data() + binOffsets[b];
        }
    }
    count = allSegments_.size();
    return allSegments_.data();
}

GradientPathField::Sample GradientPathField::nearest(float x, float y) const {
    size_t count = 0;
    const uint32_t* list = candidates(x, y, count);
    if (count == 0)
        return {};
    float best = std::numeric_limits<float>::infinity();
    float t = 0.0f;
    nearestOfPoints(segments.data(), list, count, &x, &y, 1, &best, &t);
    return {t, std::sqrt(best)};
}

GradientPathField::Sample GradientPathField::sample(float x, float y) const {
    if (segments.empty())
        return {};
    if (blur) {
        // The distance stays exact; only the position is replaced by the blurred one.
        Sample s = nearest(x, y);
        if (grid.valid())
            s.t = grid.sampleAt(x, y);
        return s;
    }
    size_t count = 0;
    const uint32_t* list = candidates(x, y, count);
    // The smallest distance has to be known before any weight can be computed, hence two passes
    // over the candidates.
    float dmin = std::numeric_limits<float>::infinity();
    for (size_t k = 0; k < count; ++k) {
        float along;
        dmin = std::min(dmin, segmentDistance(segments[list[k]], x, y, along));
    }
    const float overScale = 1.0f / std::max(averageSegmentLength, 0.01f);
    double weighted = 0.0, weights = 0.0;
    for (size_t k = 0; k < count; ++k) {
        const GradientPathSegment& s = segments[list[k]];
        const float m = ((x - s.x0) * s.dx + (y - s.y0) * s.dy) * s.invLengthSquared;
        const float along = std::clamp(m, 0.0f, 1.0f);
        const float ex = x - (s.x0 + along * s.dx);
        const float ey = y - (s.y0 + along * s.dy);
        const float d = std::sqrt(ex * ex + ey * ey);
        // How far the point lies past the segment's end, measured along its line. m counts in
        // segment lengths, so it is scaled back: for a segment of length 20 and m = 1.5 this is
        // 10.
        const float over = std::fabs(m - along) / std::sqrt(s.invLengthSquared);
        // Weights fall with extra distance beyond the nearest segment and with overshoot past the
        // ends. Two segments equally near, without overshoot, at positions 0.2 and 0.4 give 0.3.
        // At the cut-off of 3 a factor is down to about 0.0001, so skipping the rest costs little.
        const float u = (d - dmin) / blend;
        if (!(u <= 3.0f))
            continue;
        const float v = over * overScale;
        if (!(v <= 3.0f))
            continue;
        const float w = std::exp(-v * v) * std::exp(-u * u);
        weighted += double(w) * double(s.t0 + (s.t1 - s.t0) * along);
        weights += double(w);
    }
    // Happens, for example, well past the end of a clamped path, where the nearest segment is
    // overshot by more than three average lengths. The position of the nearest point is used
    // instead.
    if (!(weights > 0.0))
        return {nearest(x, y).t, dmin};
    return {float(weighted / weights), dmin};
}

float GradientPathGrid::sampleAt(float x, float y) const {
    const auto axis = [](float v, int32_t n) {
        // NaN must be caught here, since clamp would let it through to the integer cast. Points
        // outside the grid take its edge values.
        return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, float(n - 1));
    };
    const float gx = axis((x - originX) * invCell, columns);
    const float gy = axis((y - originY) * invCell, rows);
    // Here i counts columns and j counts rows, the opposite of buildGrid(). At the last column or
    // row the neighbour is the point itself.
    const int32_t i0 = int32_t(gx), j0 = int32_t(gy);
    const int32_t i1 = std::min(i0 + 1, columns - 1), j1 = std::min(j0 + 1, rows - 1);
    const float fx = gx - float(i0), fy = gy - float(j0);
    // Down the two rows first, then across: a fill's row blends its two grid rows once and
    // then only interpolates across, and gives these same bytes.
    const auto bilinear = [&](const std::vector<float>& v) {
        const size_t c = size_t(columns);
        const float left = v[size_t(j0) * c + size_t(i0)] * (1.0f - fy) + v[size_t(j1) * c + size_t(i0)] * fy;
        const float right = v[size_t(j0) * c + size_t(i1)] * (1.0f - fy) + v[size_t(j1) * c + size_t(i1)] * fy;
        return left * (1.0f - fx) + right * fx;
    };
    const float px = bilinear(primary);
    const float py = secondary.empty() ? 0.0f : bilinear(secondary);
    // The angle does not depend on how far the blur has shortened the vector. The result may be
    // another turn of the same position: for Repeat 0.75 comes back as -0.25, and for Mirror 1.2
    // comes back as -0.8, which folds to 0.8 just as 1.2 does. A clamped field stores t directly
    // and needs no angle.
    switch (wrap) {
    case GradientWrap::Repeat:
        return std::atan2(py, px) / (2.0f * kPi);
    case GradientWrap::Mirror:
        return std::atan2(py, px) / kPi;
    default:
        return px;
    }
}

} // namespace vesk
