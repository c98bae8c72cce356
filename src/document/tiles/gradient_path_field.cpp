#include "document/tiles/gradient_path_field.h"

#include "core/cpu_clones.h"
#include "core/parallel_for.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace vesk {

namespace {

constexpr float kPi = 3.14159265358979323846f;

float segmentDistance(const GradientPathSegment& s, float x, float y, float& along) {
    along = std::clamp(((x - s.x0) * s.dx + (y - s.y0) * s.dy) * s.invLengthSquared, 0.0f, 1.0f);
    const float ex = x - (s.x0 + along * s.dx);
    const float ey = y - (s.y0 + along * s.dy);
    return std::sqrt(ex * ex + ey * ey);
}

// The squared distance from (x, y) to a box, 0 inside it. Float rounding is monotonic, so a
// box inside another never comes out nearer than the outer one: a run of boxes can be passed
// over by the box around them with no effect on the result.
inline float boxDistanceSquared(float x0, float x1, float y0, float y1, float x, float y) {
    float ox = x0 - x;
    ox = ox < x - x1 ? x - x1 : ox;
    ox = ox < 0.0f ? 0.0f : ox;
    float oy = y0 - y;
    oy = oy < y - y1 ? y - y1 : oy;
    oy = oy < 0.0f ? 0.0f : oy;
    return ox * ox + oy * oy;
}

// Segments taken kRun at a time in index order, with the box around each run's boxes.
constexpr size_t kRun = 8;
struct RunBoxes {
    std::vector<float> x0, x1, y0, y1;
    std::vector<uint8_t> always; // a run holding an extension is never passed over

    void add(size_t run, float bx0, float bx1, float by0, float by1, uint8_t a) {
        if (run == x0.size()) {
            x0.push_back(bx0);
            x1.push_back(bx1);
            y0.push_back(by0);
            y1.push_back(by1);
            always.push_back(a);
            return;
        }
        x0[run] = std::min(x0[run], bx0);
        x1[run] = std::max(x1[run], bx1);
        y0[run] = std::min(y0[run], by0);
        y1[run] = std::max(y1[run], by1);
        always[run] |= a;
    }
};

// The segments' bounding boxes side by side, for the bin lists, with the boxes of runs of all
// segments and of the path's own segments (the extensions left out) in the order of `path`.
// The arrays are padded to whole runs with boxes of NaN, which no comparison lists.
struct SegmentBoxes {
    std::vector<float> x0, x1, y0, y1;
    std::vector<uint8_t> always; // the extensions, listed in every bin
    RunBoxes runs, pathRuns;

    SegmentBoxes(const std::vector<GradientPathSegment>& segments, const std::vector<uint32_t>& path) {
        for (const GradientPathSegment& s : segments) {
            x0.push_back(std::min(s.x0, s.x0 + s.dx));
            x1.push_back(std::max(s.x0, s.x0 + s.dx));
            y0.push_back(std::min(s.y0, s.y0 + s.dy));
            y1.push_back(std::max(s.y0, s.y0 + s.dy));
            always.push_back(s.extension ? 1 : 0);
            const size_t k = x0.size() - 1;
            runs.add(k / kRun, x0[k], x1[k], y0[k], y1[k], always[k]);
        }
        for (size_t k = 0; k < path.size(); ++k) {
            const size_t i = path[k];
            pathRuns.add(k / kRun, x0[i], x1[i], y0[i], y1[i], 0);
        }
        const size_t padded = runs.x0.size() * kRun;
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (std::vector<float>* v : {&x0, &x1, &y0, &y1})
            v->resize(padded, nan);
        always.resize(padded, 0);
    }
    // Flags for markListed: whole runs.
    size_t flagCount() const { return always.size(); }
};

// 1 for each segment a bin centred at (x, y) lists: an extension, or a box within `reach` of
// the centre; returns how many it marked. flags has room for whole runs. Runs whose box lies
// beyond reach are passed over (see boxDistanceSquared), the others marked eight boxes at a
// time. Every list, counted or written, is made by this one function, so the counts and the
// lists always agree. near is scratch of one entry per run.
VESK_AVX2_CLONES
uint32_t
markListed(const SegmentBoxes& boxes, float x, float y, float reach, uint8_t* flags, uint32_t* near) {
    const RunBoxes& runs = boxes.runs;
    const size_t count = runs.x0.size();
    const float limit = reach * reach;
    std::memset(flags, 0, count * kRun);
    size_t kept = 0;
    for (size_t run = 0; run < count; ++run) {
        const float d = boxDistanceSquared(runs.x0[run], runs.x1[run], runs.y0[run], runs.y1[run], x, y);
        near[kept] = uint32_t(run);
        kept += size_t(runs.always[run] | uint8_t(d <= limit));
    }
    uint32_t listed = 0;
    for (size_t r = 0; r < kept; ++r) {
        const size_t base = size_t(near[r]) * kRun;
        uint32_t n = 0;
        for (size_t k = 0; k < kRun; ++k) {
            const size_t i = base + k;
            const float d = boxDistanceSquared(boxes.x0[i], boxes.x1[i], boxes.y0[i], boxes.y1[i], x, y);
            const uint8_t flag = uint8_t(boxes.always[i] | uint8_t(d <= limit));
            flags[i] = flag;
            n += flag;
        }
        listed += n;
    }
    return listed;
}

// The nearest candidate of each of n points, compared by squared distance (the same order as
// by distance, without a root per candidate); the first of equally near wins. best holds
// squared distances and must start at infinity. The loop over points is the inner one so that
// it runs in vector lanes, each candidate broadcast once. nearest() uses it for one point;
// nearestOfGroups repeats its arithmetic step for step, so the grid and the bins, built by
// whole groups of points, hold exactly what nearest() gives at each of their points.
VESK_AVX2_CLONES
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

// nearestOfPoints for many points at once, kPointLanes at a time: the group's best distances
// and positions stay in vector registers while the candidates go by. Each lane does
// nearestOfPoints' arithmetic in its order, so a point gets what nearest() gives it.
constexpr size_t kPointLanes = 8;
typedef float PointLanes __attribute__((vector_size(kPointLanes * sizeof(float))));
VESK_AVX2_CLONES
void nearestOfGroups(const GradientPathSegment* segments, const uint32_t* list, size_t count, const float* xs,
                     const float* ys, size_t groups, float* best, float* t) {
    const PointLanes zero = {}, one = zero + 1.0f;
    for (size_t g = 0; g < groups; ++g) {
        PointLanes x, y, b, at;
        std::memcpy(&x, xs + g * kPointLanes, sizeof x);
        std::memcpy(&y, ys + g * kPointLanes, sizeof y);
        std::memcpy(&b, best + g * kPointLanes, sizeof b);
        std::memcpy(&at, t + g * kPointLanes, sizeof at);
        for (size_t k = 0; k < count; ++k) {
            const GradientPathSegment& s = segments[list[k]];
            const float span = s.t1 - s.t0;
            PointLanes along = ((x - s.x0) * s.dx + (y - s.y0) * s.dy) * s.invLengthSquared;
            along = along < zero ? zero : along;
            along = one < along ? one : along;
            const PointLanes ex = x - (s.x0 + along * s.dx);
            const PointLanes ey = y - (s.y0 + along * s.dy);
            const PointLanes d = ex * ex + ey * ey;
            const auto nearer = d < b;
            b = nearer ? d : b;
            at = nearer ? s.t0 + span * along : at;
        }
        std::memcpy(best + g * kPointLanes, &b, sizeof b);
        std::memcpy(t + g * kPointLanes, &at, sizeof at);
    }
}

// Points for nearestOfGroups, padded to whole groups with copies of the last one.
struct PointBatch {
    std::vector<float> xs, ys, best, t;
    size_t n = 0;

    // Room for count points, set through xs and ys; the arrays only grow.
    void reset(size_t count) {
        n = count;
        const size_t padded = (count + kPointLanes - 1) / kPointLanes * kPointLanes;
        if (xs.size() < padded) {
            xs.resize(padded);
            ys.resize(padded);
            best.resize(padded);
            t.resize(padded);
        }
    }
    // Afterwards best[i] is point i's squared distance to its nearest candidate and t[i] its
    // position (infinity and 0 with no candidates).
    void solve(const GradientPathSegment* segments, const uint32_t* list, size_t count) {
        if (n == 0)
            return;
        const size_t padded = (n + kPointLanes - 1) / kPointLanes * kPointLanes;
        for (size_t i = n; i < padded; ++i) {
            xs[i] = xs[n - 1];
            ys[i] = ys[n - 1];
        }
        std::fill_n(best.data(), padded, std::numeric_limits<float>::infinity());
        std::fill_n(t.data(), padded, 0.0f);
        nearestOfGroups(segments, list, count, xs.data(), ys.data(), padded / kPointLanes, best.data(),
                        t.data());
    }
};

// Whether single-precision distances among these segments and points are good to well under
// a pixel: the segments' boxes and the points (no farther out than farX and farY) all within a
// million pixels of the origin.
bool modestExtent(const SegmentBoxes& boxes, const std::vector<uint32_t>& path, float farX, float farY) {
    constexpr float kModest = 1.0e6f;
    if (!(farX <= kModest && farY <= kModest))
        return false;
    for (uint32_t i : path)
        if (!(std::fabs(boxes.x0[i]) <= kModest && std::fabs(boxes.x1[i]) <= kModest &&
              std::fabs(boxes.y0[i]) <= kModest && std::fabs(boxes.y1[i]) <= kModest))
            return false;
    return true;
}

// The squared distance from every point of the batch to its nearest path segment (`path`, the
// extensions left out), into points.best; positions are not wanted. With `prune`, each group
// of points first takes the run of segments whose box lies nearest to the group's box, then
// only the runs whose box lies within the farthest of the group's distances so far plus two
// pixels: a run farther away cannot hold a nearer segment, the two pixels covering the
// rounding of single-precision distances over a modest extent. A minimum does not depend on
// the order its candidates come in, so the result is that of a scan of every segment.
void nearestPathDistances(const GradientPathSegment* segments, const std::vector<uint32_t>& path,
                          const RunBoxes& pathRuns, PointBatch& points, bool prune,
                          std::vector<uint32_t>& list) {
    if (!prune) {
        points.solve(segments, path.data(), path.size());
        return;
    }
    if (points.n == 0)
        return;
    constexpr float kSpare = 2.0f;
    const size_t runs = pathRuns.x0.size();
    std::vector<float> lower(runs);
    points.solve(segments, nullptr, 0); // pads the groups, best at infinity
    const size_t groups = (points.n + kPointLanes - 1) / kPointLanes;
    for (size_t g = 0; g < groups; ++g) {
        const float* xs = points.xs.data() + g * kPointLanes;
        const float* ys = points.ys.data() + g * kPointLanes;
        float* best = points.best.data() + g * kPointLanes;
        float* t = points.t.data() + g * kPointLanes;
        float gx0 = xs[0], gx1 = xs[0], gy0 = ys[0], gy1 = ys[0];
        for (size_t k = 1; k < kPointLanes; ++k) {
            gx0 = std::min(gx0, xs[k]);
            gx1 = std::max(gx1, xs[k]);
            gy0 = std::min(gy0, ys[k]);
            gy1 = std::max(gy1, ys[k]);
        }
        size_t seed = 0;
        for (size_t r = 0; r < runs; ++r) {
            float ox = pathRuns.x0[r] - gx1;
            ox = ox < gx0 - pathRuns.x1[r] ? gx0 - pathRuns.x1[r] : ox;
            ox = ox < 0.0f ? 0.0f : ox;
            float oy = pathRuns.y0[r] - gy1;
            oy = oy < gy0 - pathRuns.y1[r] ? gy0 - pathRuns.y1[r] : oy;
            oy = oy < 0.0f ? 0.0f : oy;
            lower[r] = ox * ox + oy * oy;
            seed = lower[r] < lower[seed] ? r : seed;
        }
        const auto members = [&](size_t r) { return std::min(kRun, path.size() - r * kRun); };
        nearestOfGroups(segments, path.data() + seed * kRun, members(seed), xs, ys, 1, best, t);
        float farthest = best[0];
        for (size_t k = 1; k < kPointLanes; ++k)
            farthest = std::max(farthest, best[k]);
        const float bound = std::sqrt(farthest) + kSpare;
        const bool all = !(bound < std::numeric_limits<float>::infinity());
        list.clear();
        for (size_t r = 0; r < runs; ++r)
            if (r != seed && (all || lower[r] <= bound * bound))
                list.insert(list.end(), path.begin() + ptrdiff_t(r * kRun),
                            path.begin() + ptrdiff_t(r * kRun + members(r)));
        nearestOfGroups(segments, list.data(), list.size(), xs, ys, 1, best, t);
    }
}

int threadsFor(double work) {
    return std::clamp(int(work / 250000.0), 1, 8);
}

// Marks of one bin as bits, 64 to a word: flags holds words * 64 bytes of 0 or 1 (zero past
// the segments). Eight flags at a time: the multiply gathers byte i's low bit into bit 56 + i,
// and no two partial products share a bit, so nothing carries.
void packFlags(const uint8_t* flags, size_t words, uint64_t* out) {
    for (size_t w = 0; w < words; ++w) {
        uint64_t bits = 0;
        for (int part = 0; part < 8; ++part) {
            uint64_t v;
            std::memcpy(&v, flags + w * 64 + size_t(part) * 8, 8);
            bits |= ((v * 0x0102040810204080ull) >> 56) << (part * 8);
        }
        out[w] = bits;
    }
}

// The indices of the set bits, in increasing order.
void unpackMarks(const uint64_t* marks, size_t words, uint32_t* out) {
    for (size_t w = 0; w < words; ++w) {
        for (uint64_t bits = marks[w]; bits != 0; bits &= bits - 1)
            *out++ = uint32_t(w * 64 + size_t(std::countr_zero(bits)));
    }
}

// The indices of the flagged segments, in increasing order. out has room for the flagged ones
// only, so the loop without branches stops before the last of them, which is written apart.
void compactFlags(const uint8_t* flags, size_t count, uint32_t* out) {
    size_t end = count;
    while (end > 0 && flags[end - 1] == 0)
        --end;
    if (end == 0)
        return;
    size_t n = 0;
    for (size_t i = 0; i + 1 < end; ++i) {
        out[n] = uint32_t(i);
        n += flags[i];
    }
    out[n] = uint32_t(end - 1);
}

// The box blur of a line is a window of 2r + 1 samples with indices clamped to the line's
// ends, by a running sum in double. Lines are blurred kBlurLanes at a time, side by side: lane
// k of sample i at lanes[i * kBlurLanes + k], each lane with its own running sum taken in the
// line's own order, so a lane holds what blurring its line alone gives, while the lanes of one
// sample go through vector registers together.
constexpr int kBlurLanes = 16;
VESK_AVX2_CLONES
void boxBlurLine(float* lanes, int64_t count, int r, std::vector<float>& scratch) {
    typedef float Floats __attribute__((vector_size(4 * sizeof(float))));
    typedef double Sums __attribute__((vector_size(4 * sizeof(double))));
    constexpr size_t w = kBlurLanes, quads = kBlurLanes / 4;
    scratch.assign(lanes, lanes + size_t(count) * w);
    const auto at = [&](int64_t i) {
        return scratch.data() + size_t(std::clamp<int64_t>(i, 0, count - 1)) * w;
    };
    const auto load = [](const float* p) {
        Floats v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    Sums sum[quads] = {};
    for (int64_t i = -r; i <= r; ++i) {
        const float* v = at(i);
        for (size_t q = 0; q < quads; ++q)
            sum[q] += __builtin_convertvector(load(v + 4 * q), Sums);
    }
    const double inv = 1.0 / double(2 * r + 1);
    for (int64_t i = 0; i < count; ++i) {
        const float* add = at(i + r + 1);
        const float* sub = at(i - r);
        float* out = lanes + size_t(i) * w;
        for (size_t q = 0; q < quads; ++q) {
            const Floats mean = __builtin_convertvector(sum[q] * inv, Floats);
            std::memcpy(out + 4 * q, &mean, sizeof mean);
            const Floats step = load(add + 4 * q) - load(sub + 4 * q);
            sum[q] += __builtin_convertvector(step, Sums);
        }
    }
}

// Three blurs of `lines` lines of `count` samples: line k's sample i at base[k * lineStride +
// i * sampleStride]. Lanes past the lines are zeros and are not written back.
void blurLines(float* base, int64_t count, int64_t sampleStride, int lines, int64_t lineStride, int r,
               std::vector<float>& lanes, std::vector<float>& scratch) {
    lanes.assign(size_t(count) * kBlurLanes, 0.0f);
    for (int64_t i = 0; i < count; ++i)
        for (int k = 0; k < lines; ++k)
            lanes[size_t(i) * kBlurLanes + size_t(k)] = base[k * lineStride + i * sampleStride];
    for (int pass = 0; pass < 3; ++pass)
        boxBlurLine(lanes.data(), count, r, scratch);
    for (int64_t i = 0; i < count; ++i)
        for (int k = 0; k < lines; ++k)
            base[k * lineStride + i * sampleStride] = lanes[size_t(i) * kBlurLanes + size_t(k)];
}

void addSegment(std::vector<GradientPathSegment>& out, float x0, float y0, float dx, float dy, float t0,
                float t1, bool extension) {
    const float lengthSquared = dx * dx + dy * dy;
    if (!(lengthSquared > 0.0f))
        return;
    out.push_back(GradientPathSegment{x0, y0, dx, dy, 1.0f / lengthSquared, t0, t1, extension});
}

} // namespace

std::vector<Point2D> GradientPath::resample(float density) const {
    std::vector<Point2D> out;
    if (nodes.size() < 2)
        return out;
    const auto point = [&](size_t i) { return Point2D{nodes[i].x, nodes[i].y}; };
    const float d = density > 0.0f ? density : 0.0f;
    for (size_t i = 0; i + 1 < nodes.size(); ++i) {
        const Point2D p1 = point(i);
        const Point2D p2 = point(i + 1);
        if (nodes[i].corner && nodes[i + 1].corner) {
            out.push_back(p1);
            continue;
        }
        const float length = std::hypot(p2.x - p1.x, p2.y - p1.y);
        const float span = length / 10.0f;
        const int steps = std::isfinite(span) ? int(std::clamp(span, 4.0f, 48.0f)) : 4;
        const int count = std::max(1, int(float(steps) * d));
        if (count == 1) {
            out.push_back(p1);
            continue;
        }
        const Point2D p0 = i > 0 && !nodes[i].corner ? point(i - 1) : p1;
        const Point2D p3 = i + 2 < nodes.size() && !nodes[i + 1].corner ? point(i + 2) : p2;
        for (int k = 0; k < count; ++k) {
            const float s = float(k) / float(count);
            const float s2 = s * s, s3 = s2 * s;
            const auto curve = [&](float a0, float a1, float a2, float a3) {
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
    field.blend = path.blend > 0.01f ? path.blend : 0.01f;
    field.band = path.band > 0.0f ? path.band : 0.0f;
    field.wrap = path.wrap == 1   ? GradientWrap::Repeat
                 : path.wrap == 2 ? GradientWrap::Mirror
                                  : GradientWrap::Clamp;
    field.blur = path.blur;

    const std::vector<Point2D> points = path.resample(density);
    if (points.size() < 2)
        return field;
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
    const size_t pathSegments = field.segments.size();
    if (field.wrap != GradientWrap::Clamp) {
        const float diagonal = std::sqrt(float(width) * float(width) + float(height) * float(height));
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
    field.allSegments_.resize(field.segments.size());
    for (size_t i = 0; i < field.segments.size(); ++i)
        field.allSegments_[i] = uint32_t(i);

    field.buildBins(width, height);
    if (field.blur)
        field.buildGrid(width, height);
    return field;
}

void GradientPathField::buildBins(int32_t width, int32_t height) {
    const int64_t columns = std::max<int64_t>(1, (int64_t(width) + kBinSize - 1) / kBinSize);
    const int64_t rows = std::max<int64_t>(1, (int64_t(height) + kBinSize - 1) / kBinSize);
    const int64_t bins = columns * rows;
    if (bins > kMaxBins)
        return;
    const float reach = listReach();
    const int threads = threadsFor(double(segments.size()) * double(bins));
    const int chunks = int(std::min<int64_t>(std::max<int64_t>(1, rows / 8), threads));

    // First pass: each bin's nearest distance and the length of its list, so the lists are
    // allocated once, and not at all when they would be too many. The centres of one bin row
    // go through the nearest-segment search together. While the marks fit in a few megabytes
    // they are kept as bits, and the second pass only turns them into indices.
    std::vector<uint32_t> pathSegments;
    for (size_t i = 0; i < segments.size(); ++i)
        if (!segments[i].extension)
            pathSegments.push_back(uint32_t(i));
    const SegmentBoxes boxes(segments, pathSegments);
    const bool prune = modestExtent(boxes, pathSegments, float(width), float(height));
    const size_t words = (segments.size() + 63) / 64;
    const bool keepMarks = double(bins) * double(words) * 8.0 <= double(kMaxMarkBytes);
    std::vector<uint64_t> marks(keepMarks ? size_t(bins) * words : 0);
    std::vector<float> nearestOfBin(size_t(bins), 0.0f);
    std::vector<uint32_t> counts(size_t(bins), 0);
    const auto centreOf = [](int64_t index) { return (float(index) + 0.5f) * float(kBinSize); };
    parallel::forChunks(rows, chunks, 1, [&](int64_t begin, int64_t end) {
        PointBatch centres;
        std::vector<uint32_t> list;
        std::vector<uint8_t> flags(words * 64, 0);
        std::vector<uint32_t> near(boxes.runs.x0.size());
        for (int64_t r = begin; r < end; ++r) {
            centres.reset(size_t(columns));
            for (int64_t c = 0; c < columns; ++c) {
                centres.xs[size_t(c)] = centreOf(c);
                centres.ys[size_t(c)] = centreOf(r);
            }
            nearestPathDistances(segments.data(), pathSegments, boxes.pathRuns, centres, prune, list);
            for (int64_t c = 0; c < columns; ++c) {
                const size_t b = size_t(r * columns + c);
                const float l = std::sqrt(centres.best[size_t(c)]);
                counts[b] = markListed(boxes, centreOf(c), centreOf(r), reach + l, flags.data(), near.data());
                nearestOfBin[b] = l;
                if (keepMarks)
                    packFlags(flags.data(), words, marks.data() + b * words);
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
    binOffsets.assign(size_t(bins) + 1, 0);
    for (int64_t b = 0; b < bins; ++b)
        binOffsets[size_t(b) + 1] = binOffsets[size_t(b)] + counts[size_t(b)];
    binSegments.assign(size_t(entries), 0);
    parallel::forChunks(rows, chunks, 1, [&](int64_t begin, int64_t end) {
        std::vector<uint8_t> flags(keepMarks ? 0 : boxes.flagCount());
        std::vector<uint32_t> near(boxes.runs.x0.size());
        for (int64_t r = begin; r < end; ++r) {
            for (int64_t c = 0; c < columns; ++c) {
                const size_t b = size_t(r * columns + c);
                uint32_t* out = binSegments.data() + binOffsets[b];
                if (keepMarks) {
                    unpackMarks(marks.data() + b * words, words, out);
                } else {
                    markListed(boxes, centreOf(c), centreOf(r), reach + nearestOfBin[b], flags.data(),
                               near.data());
                    compactFlags(flags.data(), segments.size(), out);
                }
            }
        }
    });
}

float GradientPathField::listReach() const {
    return 1.5f * float(kBinSize) + (blur ? 0.0f : 3.0f * blend);
}

void GradientPathField::nearestAtNodes(int64_t columns, int64_t rows, float originX, float originY,
                                       float cell, float* out) const {
    if (columns < 1 || rows < 1)
        return;
    // Nodes are solved in blocks that share one candidate list, each candidate read once per
    // block and the block's points in vector lanes. A node in the bin table takes its bin's
    // list, as nearest() does. A node outside it would scan every segment; where the grid is
    // fine enough for a bin to hold several nodes, it takes instead the list of a bin of the
    // same size and the same rule placed where it lies, outside the table. Such a list holds
    // every segment that can be nearest anywhere in its bin (the rule's reach leaves two
    // pixels to spare over the bin's diagonal), in segment order, so the first of the nearest
    // is the one the scan finds. The spare two pixels need distances good to well under a
    // pixel, which single precision gives while the path stays within a million pixels.
    const bool binned = !binSegments.empty();
    std::vector<uint32_t> pathSegments;
    for (size_t k = 0; k < segments.size(); ++k)
        if (!segments[k].extension)
            pathSegments.push_back(uint32_t(k));
    const SegmentBoxes boxes(segments, pathSegments);
    const float farX = std::max(std::fabs(originX), std::fabs(originX + float(columns) * cell));
    const float farY = std::max(std::fabs(originY), std::fabs(originY + float(rows) * cell));
    const bool modest = modestExtent(boxes, pathSegments, farX, farY);
    const bool extended = binned && cell <= 0.5f * float(kBinSize) && modest;
    // Per row and per column of nodes: inside the table as candidates() decides, and the bin it
    // falls in, of the table or outside it (-1 for every outside one when they scan instead).
    struct Axis {
        std::vector<int64_t> bin;
        std::vector<uint8_t> inside;
    };
    const auto axisOf = [&](int64_t count, float origin, float binOrigin, int32_t bins) {
        Axis a;
        a.bin.resize(size_t(count));
        a.inside.resize(size_t(count));
        for (int64_t k = 0; k < count; ++k) {
            const float v = origin + float(k) * cell;
            const float f = (v - binOrigin) * invBinSize;
            const bool in = binned && v >= 0.0f && f < float(bins);
            a.inside[size_t(k)] = in;
            a.bin[size_t(k)] = in ? int64_t(f) : extended ? int64_t(std::floor(f)) : -1;
        }
        return a;
    };
    const Axis across = axisOf(columns, originX, binOriginX, binColumns);
    const Axis down = axisOf(rows, originY, binOriginY, binRows);
    // Bands of node rows in one bin row, and runs of node columns in one bin column; without
    // the outside bins each outside row is a band of its own, scanning every segment.
    const auto spans = [&](const Axis& a, bool splitOutside) {
        std::vector<std::pair<int64_t, int64_t>> out;
        const int64_t count = int64_t(a.bin.size());
        for (int64_t k = 0; k < count;) {
            int64_t end = k + 1;
            if (!splitOutside || a.bin[size_t(k)] >= 0 || a.inside[size_t(k)])
                while (end < count && a.bin[size_t(end)] == a.bin[size_t(k)] &&
                       a.inside[size_t(end)] == a.inside[size_t(k)])
                    ++end;
            out.emplace_back(k, end);
            k = end;
        }
        return out;
    };
    const std::vector<std::pair<int64_t, int64_t>> bands = spans(down, !extended);
    const std::vector<std::pair<int64_t, int64_t>> runs = spans(across, false);

    // The lists of the outside bins the blocks fall in, made before the blocks are solved.
    std::vector<int64_t> listOfBlock; // per band and run: index into outsideOffsets, or -1
    std::vector<uint32_t> outsideOffsets, outsideSegments;
    if (extended) {
        listOfBlock.assign(bands.size() * runs.size(), -1);
        std::vector<float> cxs, cys;
        std::vector<size_t> blocks;
        for (size_t band = 0; band < bands.size(); ++band) {
            const size_t i = size_t(bands[band].first);
            for (size_t run = 0; run < runs.size(); ++run) {
                const size_t j = size_t(runs[run].first);
                if (down.inside[i] && across.inside[j])
                    continue;
                listOfBlock[band * runs.size() + run] = int64_t(blocks.size());
                blocks.push_back(band * runs.size() + run);
                cxs.push_back((float(across.bin[j]) + 0.5f) * float(kBinSize));
                cys.push_back((float(down.bin[i]) + 0.5f) * float(kBinSize));
            }
        }
        const size_t n = blocks.size();
        PointBatch centres;
        centres.reset(n);
        std::copy(cxs.begin(), cxs.end(), centres.xs.begin());
        std::copy(cys.begin(), cys.end(), centres.ys.begin());
        std::vector<uint32_t> list;
        nearestPathDistances(segments.data(), pathSegments, boxes.pathRuns, centres, true, list);
        const float reach = listReach();
        std::vector<std::vector<uint32_t>> lists(n);
        const int threads = threadsFor(double(n) * double(segments.size()));
        parallel::forChunks(int64_t(n), threads, 1, [&](int64_t begin, int64_t end) {
            std::vector<uint8_t> flags(boxes.flagCount());
            std::vector<uint32_t> near(boxes.runs.x0.size());
            for (size_t k = size_t(begin); k < size_t(end); ++k) {
                const float l = std::sqrt(centres.best[k]);
                const uint32_t listed =
                    markListed(boxes, centres.xs[k], centres.ys[k], reach + l, flags.data(), near.data());
                lists[k].resize(listed);
                compactFlags(flags.data(), segments.size(), lists[k].data());
            }
        });
        outsideOffsets.assign(n + 1, 0);
        for (size_t k = 0; k < n; ++k)
            outsideOffsets[k + 1] = outsideOffsets[k] + uint32_t(lists[k].size());
        outsideSegments.resize(outsideOffsets[n]);
        for (size_t k = 0; k < n; ++k)
            std::copy(lists[k].begin(), lists[k].end(), outsideSegments.begin() + outsideOffsets[k]);
    }

    std::vector<float> nodeX(static_cast<size_t>(columns)), nodeY(static_cast<size_t>(rows));
    for (int64_t j = 0; j < columns; ++j)
        nodeX[size_t(j)] = originX + float(j) * cell;
    for (int64_t i = 0; i < rows; ++i)
        nodeY[size_t(i)] = originY + float(i) * cell;
    const auto solve = [&](const uint32_t* list, size_t count, int64_t i0, int64_t i1, int64_t j0, int64_t j1,
                           PointBatch& nodes) {
        const size_t w = size_t(j1 - j0);
        nodes.reset(size_t(i1 - i0) * w);
        for (int64_t i = i0; i < i1; ++i) {
            float* xs = nodes.xs.data() + size_t(i - i0) * w;
            float* ys = nodes.ys.data() + size_t(i - i0) * w;
            std::copy(nodeX.begin() + j0, nodeX.begin() + j1, xs);
            std::fill_n(ys, w, nodeY[size_t(i)]);
        }
        nodes.solve(segments.data(), list, count);
        for (int64_t i = i0; i < i1; ++i)
            std::copy_n(nodes.t.data() + size_t(i - i0) * w, w, out + i * columns + j0);
    };
    const size_t bins = binOffsets.empty() ? 0 : binOffsets.size() - 1;
    const double perLookup =
        bins > 0 ? double(binSegments.size()) / double(std::max<size_t>(1, bins)) : double(segments.size());
    const int bandThreads = threadsFor(double(rows) * double(columns) * perLookup);
    parallel::forEachIndex(int64_t(bands.size()), bandThreads, 1, [&](int64_t band) {
        const auto [i0, i1] = bands[size_t(band)];
        PointBatch nodes;
        for (size_t run = 0; run < runs.size(); ++run) {
            const auto [j0, j1] = runs[run];
            if (down.inside[size_t(i0)] && across.inside[size_t(j0)]) {
                const size_t b =
                    size_t(down.bin[size_t(i0)]) * size_t(binColumns) + size_t(across.bin[size_t(j0)]);
                solve(binSegments.data() + binOffsets[b], binOffsets[b + 1] - binOffsets[b], i0, i1, j0, j1,
                      nodes);
            } else if (extended) {
                const size_t k = size_t(listOfBlock[size_t(band) * runs.size() + run]);
                solve(outsideSegments.data() + outsideOffsets[k], outsideOffsets[k + 1] - outsideOffsets[k],
                      i0, i1, j0, j1, nodes);
            } else {
                solve(allSegments_.data(), allSegments_.size(), i0, i1, j0, j1, nodes);
            }
        }
    });
}

void GradientPathField::buildGrid(int32_t width, int32_t height) {
    float sigma = blend;
    if (wrap != GradientWrap::Clamp)
        sigma = std::min(sigma, totalLength / 4.0f);
    float cell = std::max(sigma / 3.0f, 1.0f);
    int64_t columns = 0, rows = 0;
    for (;;) {
        columns = int64_t(std::ceil(float(width) / cell)) + 21;
        rows = int64_t(std::ceil(float(height) / cell)) + 21;
        if (columns * rows <= 8000000)
            break;
        cell *= 1.5f;
    }
    const float ratio = sigma / cell;
    const int r = int(std::lround((std::sqrt(4.0f * ratio * ratio + 1.0f) - 1.0f) / 2.0f));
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
    const float turn = wrap == GradientWrap::Repeat ? 2.0f * kPi : kPi;
    g.primary.assign(size_t(columns * rows), 0.0f);
    if (circular)
        g.secondary.assign(size_t(columns * rows), 0.0f);

    nearestAtNodes(columns, rows, g.originX, g.originY, cell, g.primary.data());

    const int rowThreads = threadsFor(double(rows) * double(columns));
    const int rowChunks = int(std::min<int64_t>(std::max<int64_t>(1, rows / 64), rowThreads));
    parallel::forChunks(rows, rowChunks, 1, [&](int64_t begin, int64_t end) {
        std::vector<float> lanes, scratch;
        if (circular) {
            for (int64_t i = begin; i < end; ++i) {
                float* p = g.primary.data() + i * columns;
                float* q = g.secondary.data() + i * columns;
                for (int64_t j = 0; j < columns; ++j) {
                    const float t = p[j];
                    p[j] = std::cos(turn * t);
                    q[j] = std::sin(turn * t);
                }
            }
        }
        for (int64_t i = begin; i < end; i += kBlurLanes) {
            const int lines = int(std::min<int64_t>(kBlurLanes, end - i));
            blurLines(g.primary.data() + i * columns, columns, 1, lines, columns, r, lanes, scratch);
            if (circular)
                blurLines(g.secondary.data() + i * columns, columns, 1, lines, columns, r, lanes, scratch);
        }
    });
    const int columnThreads = threadsFor(double(rows) * double(columns));
    const int columnChunks = int(std::min<int64_t>(std::max<int64_t>(1, columns / 64), columnThreads));
    parallel::forChunks(columns, columnChunks, 1, [&](int64_t begin, int64_t end) {
        std::vector<float> lanes, scratch;
        for (int64_t j = begin; j < end; j += kBlurLanes) {
            const int lines = int(std::min<int64_t>(kBlurLanes, end - j));
            blurLines(g.primary.data() + j, rows, columns, lines, 1, r, lanes, scratch);
            if (circular)
                blurLines(g.secondary.data() + j, rows, columns, lines, 1, r, lanes, scratch);
        }
    });
    grid = std::move(g);
}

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
        Sample s = nearest(x, y);
        if (grid.valid())
            s.t = grid.sampleAt(x, y);
        return s;
    }
    size_t count = 0;
    const uint32_t* list = candidates(x, y, count);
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
        const float over = std::fabs(m - along) / std::sqrt(s.invLengthSquared);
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
    if (!(weights > 0.0))
        return {nearest(x, y).t, dmin};
    return {float(weighted / weights), dmin};
}

float GradientPathGrid::sampleAt(float x, float y) const {
    const auto axis = [](float v, int32_t n) {
        return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, float(n - 1));
    };
    const float gx = axis((x - originX) * invCell, columns);
    const float gy = axis((y - originY) * invCell, rows);
    const int32_t i0 = int32_t(gx), j0 = int32_t(gy);
    const int32_t i1 = std::min(i0 + 1, columns - 1), j1 = std::min(j0 + 1, rows - 1);
    const float fx = gx - float(i0), fy = gy - float(j0);
    // Down the two rows first, then across: a fill's row blends its two grid rows once and
    // then only interpolates across, and gives these same bytes.
    const auto bilinear = [&](const std::vector<float>& v) {
        const size_t c = size_t(columns);
        const float left = v[size_t(j0) * c + size_t(i0)] * (1.0f - fy) + v[size_t(j1) * c + size_t(i0)] * fy;
        const float right =
            v[size_t(j0) * c + size_t(i1)] * (1.0f - fy) + v[size_t(j1) * c + size_t(i1)] * fy;
        return left * (1.0f - fx) + right * fx;
    };
    const float px = bilinear(primary);
    const float py = secondary.empty() ? 0.0f : bilinear(secondary);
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
