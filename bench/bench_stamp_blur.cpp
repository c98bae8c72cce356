// The blur levels of a 2048 stamp: five box blurs, each of the one before, with radii 1, 2, 4, 8
// and 16. Beside them, when Debian's OpenCV development files are there, OpenCV's box filter
// over the same chain with the same radii and replicated edges, on one thread like ours.
#include "brush/stamp_texture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#ifdef VESK_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kSide = 2048;

std::vector<uint8_t> tipPlane() {
    std::vector<uint8_t> plane(size_t(kSide) * kSide);
    std::mt19937 rng(11);
    for (uint8_t& b : plane) {
        b = uint8_t(rng() & 0xff);
    }
    return plane;
}

void StampBlurLevels(benchmark::State& state) {
    vesk::StampTexture stamp;
    stamp.size = kSide;
    const std::vector<uint8_t> level0 = tipPlane();
    for (auto _ : state) {
        // Level 0 copied in place; the blur planes of the last round are reused, as OpenCV
        // reuses its outputs below.
        stamp.levels.resize(std::max<size_t>(1, stamp.levels.size()));
        stamp.levels[0] = level0;
        stamp.buildBlurLevels();
        benchmark::DoNotOptimize(stamp.levels.back().data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide * 5);
}
BENCHMARK(StampBlurLevels)->Unit(benchmark::kMillisecond);

#ifdef VESK_HAVE_OPENCV
void OpenCvBoxFilterLevels(benchmark::State& state) {
    cv::setNumThreads(1);
    std::vector<uint8_t> level0 = tipPlane();
    const cv::Mat source(kSide, kSide, CV_8UC1, level0.data());
    std::vector<cv::Mat> levels(6);
    for (auto _ : state) {
        levels[0] = source;
        for (int i = 1; i <= 5; ++i) {
            const int r = vesk::stampBlurRadius(kSide, i);
            cv::blur(levels[size_t(i - 1)], levels[size_t(i)], cv::Size(2 * r + 1, 2 * r + 1),
                     cv::Point(-1, -1), cv::BORDER_REPLICATE);
        }
        benchmark::DoNotOptimize(levels[5].data);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide * 5);
}
BENCHMARK(OpenCvBoxFilterLevels)->Unit(benchmark::kMillisecond);
#endif

} // namespace
