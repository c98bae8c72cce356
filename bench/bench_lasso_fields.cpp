// The lasso paint commit's field build on a shape filling most of a 4096 x 4096 canvas: mask,
// distance field, fade softening and pressure field at the commit's cap of 8 jobs. The distance
// field alone runs beside OpenCV's exact Euclidean transform (cv::distanceTransform, DIST_L2 with
// the precise mask, when Debian's libopencv-imgproc-dev is there) on the same mask and thread
// count (one thread, and the commit's cap of 8). The goal: our distance field at least as fast
// as OpenCV's at both.

#include "core/parallel_for.h"
#include "tools/lasso_paint_geometry.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

#ifdef VESK_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

using namespace vesk;

namespace {

constexpr int kSize = 4096;
constexpr int kCap = 8;
constexpr double kPi = 3.14159265358979323846;

// A wobbly closed outline of 600 points reaching close to the canvas edges, with a pressure per
// point.
struct Shape {
    std::vector<Point2D> points;
    std::vector<float> pressures;
    Rect rect;
};

const Shape& shape() {
    static const Shape s = [] {
        Shape out;
        for (int k = 0; k < 600; ++k) {
            const double a = 2 * kPi * k / 600;
            const double r = 1900 + 120 * std::sin(7 * a) + 60 * std::cos(13 * a);
            out.points.push_back({float(2048 + r * std::cos(a)), float(2048 + 0.98 * r * std::sin(a))});
            out.pressures.push_back(float(0.6 + 0.4 * std::sin(3 * a)));
        }
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (const Point2D& p : out.points) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
        const int left = std::max(int(std::floor(minX)) - 1, 0);
        const int top = std::max(int(std::floor(minY)) - 1, 0);
        const int right = std::min(int(std::ceil(maxX)) + 1, kSize);
        const int bottom = std::min(int(std::ceil(maxY)) + 1, kSize);
        out.rect = Rect{left, top, right - left, bottom - top};
        return out;
    }();
    return s;
}

const QImage& mask() {
    static const QImage m = lassoPaint::rasteriseMask(shape().points, shape().rect);
    return m;
}

void BM_LassoCommitFields(benchmark::State& state) {
    const Shape& s = shape();
    LassoPaintSettings settings;
    settings.fade = 0.5f;
    settings.pressure = 5;
    std::vector<float> distance, scratch, pressure;
    std::vector<Point2D> relative = s.points;
    for (Point2D& p : relative) {
        p.x -= float(s.rect.x);
        p.y -= float(s.rect.y);
    }
    for (auto _ : state) {
        const QImage m = lassoPaint::rasteriseMask(s.points, s.rect);
        float maxDistance = 0.0f;
        lassoPaint::distanceField(m.constBits(), m.width(), m.height(), int(m.bytesPerLine()), distance,
                                  maxDistance, kCap);
        const int radius = lassoPaint::fadeSmoothRadius(settings, maxDistance, m.width(), m.height());
        lassoPaint::smoothFieldDown(distance, m.width(), m.height(), radius, scratch, maxDistance, kCap);
        lassoPaint::pressureField(m.constBits(), m.width(), m.height(), int(m.bytesPerLine()), relative,
                                  s.pressures, pressure, kCap);
        benchmark::DoNotOptimize(pressure.data());
        state.counters["softenRadius"] = radius;
    }
    state.counters["pixels"] = double(s.rect.width) * s.rect.height;
}

void BM_LassoMask(benchmark::State& state) {
    for (auto _ : state) {
        const QImage m = lassoPaint::rasteriseMask(shape().points, shape().rect);
        benchmark::DoNotOptimize(m.constBits());
    }
}

void BM_LassoDistanceField(benchmark::State& state) {
    const QImage& m = mask();
    std::vector<float> field;
    for (auto _ : state) {
        float maxDistance = 0.0f;
        lassoPaint::distanceField(m.constBits(), m.width(), m.height(), int(m.bytesPerLine()), field,
                                  maxDistance, int(state.range(0)));
        benchmark::DoNotOptimize(field.data());
    }
    state.counters["threads"] = std::min(int(state.range(0)), parallel::hardwareThreads());
}

// The softening and pressure passes alone, for the record.
void BM_LassoSoften(benchmark::State& state) {
    const QImage& m = mask();
    std::vector<float> base, field, scratch;
    float maxDistance = 0.0f;
    lassoPaint::distanceField(m.constBits(), m.width(), m.height(), int(m.bytesPerLine()), base, maxDistance,
                              kCap);
    for (auto _ : state) {
        field = base;
        float lowered = maxDistance;
        lassoPaint::smoothFieldDown(field, m.width(), m.height(), 524, scratch, lowered, kCap);
        benchmark::DoNotOptimize(field.data());
    }
}

void BM_LassoPressureField(benchmark::State& state) {
    const QImage& m = mask();
    std::vector<Point2D> relative = shape().points;
    for (Point2D& p : relative) {
        p.x -= float(shape().rect.x);
        p.y -= float(shape().rect.y);
    }
    std::vector<float> field;
    for (auto _ : state) {
        lassoPaint::pressureField(m.constBits(), m.width(), m.height(), int(m.bytesPerLine()), relative,
                                  shape().pressures, field, kCap);
        benchmark::DoNotOptimize(field.data());
    }
}

#ifdef VESK_HAVE_OPENCV
void BM_OpenCvDistanceTransform(benchmark::State& state) {
    const QImage& m = mask();
    // The same inside test as ours: a byte of 128 or more is inside (non-zero for OpenCV).
    cv::Mat binary(m.height(), m.width(), CV_8UC1);
    for (int y = 0; y < m.height(); ++y) {
        const uint8_t* src = m.constScanLine(y);
        uint8_t* dst = binary.ptr<uint8_t>(y);
        for (int x = 0; x < m.width(); ++x)
            dst[x] = src[x] >= 128 ? 255 : 0;
    }
    const int threads = std::min(int(state.range(0)), parallel::hardwareThreads());
    cv::setNumThreads(threads);
    cv::Mat out;
    for (auto _ : state) {
        cv::distanceTransform(binary, out, cv::DIST_L2, cv::DIST_MASK_PRECISE, CV_32F);
        benchmark::DoNotOptimize(out.data);
    }
    state.counters["threads"] = threads;
}
BENCHMARK(BM_OpenCvDistanceTransform)->Arg(1)->Arg(kCap)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

} // namespace

BENCHMARK(BM_LassoCommitFields)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LassoMask)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LassoDistanceField)->Arg(1)->Arg(kCap)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LassoSoften)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LassoPressureField)->Unit(benchmark::kMillisecond)->UseRealTime();
