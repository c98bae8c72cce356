// The CPU filters on a 4096 x 4096 painted image. Gaussian Blur at radius 8 and 64 runs beside
// two references on the same pixels and thread count: ImageMagick's separable Gaussian (the
// "-blur" of its tools, through MagickCore, when Debian's libmagickcore-6.q16-dev is there)
// and a plain separable float Gaussian cut at 3 sigma written here. The goal: ahead of both
// at radius 8, at least 5x ahead at 64, and radius 64 within 1.2x of radius 8. Median at
// radius 15 and the limited palette run for the record.
//
// Small sigmas and the square median beside OpenCV (when its core and imgproc are there) on
// the same pixels, on one thread and on all. The blur races OpenCV doing the same job:
// premultiplied (cvtColor to mRGBA), GaussianBlur at the same sigma (its own kernel size for
// 8-bit pixels, 2 * ceil(3 sigma) + 1 taps as ours), edges repeated, and back to straight
// colour; in 8 bits, where ours is in floats. Its blur alone on the straight bytes is there for
// the record: it is not the same result (colour under low alpha bleeds into its neighbours).
// medianBlur runs at the same square window on the straight bytes, as ours does. Rows are
// named by their argument pairs (sigma or radius, threads; 0: all hardware threads); their
// CPU column is the whole process's, which on a busy machine says more than the wall clock.

#include "bench_in_turn.h"
#include "bench_one_core.h"
#include "core/parallel_for.h"
#include "filters/filter.h"
#include "filters/gaussian_blur.h"
#include "filters/median_filter.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#ifdef VESK_HAVE_MAGICKCORE
#include <magick/MagickCore.h>
#endif
#ifdef VESK_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

using namespace vesk;

namespace {

constexpr int kSize = 4096;

// Soft ramps, hard-edged blocks and a few thousand colours, with varying alpha.
const QImage& paintedImage() {
    static const QImage image = [] {
        QImage img(kSize, kSize, QImage::Format_RGBA8888);
        for (int y = 0; y < kSize; ++y) {
            uint8_t* p = img.scanLine(y);
            for (int x = 0; x < kSize; ++x) {
                const bool block = ((x / 301) + (y / 173)) % 4 == 0;
                p[4 * x] = uint8_t(block ? 210 : (x >> 4) & 0xFF);
                p[4 * x + 1] = uint8_t(block ? 50 : (y >> 4) & 0xFF);
                p[4 * x + 2] = uint8_t(((x + y) >> 5) & 0xFF);
                p[4 * x + 3] = uint8_t(block ? 255 : 160 + ((x ^ y) & 0x3F));
            }
        }
        return img;
    }();
    return image;
}

std::unique_ptr<Filter> makeFilter(const char* id) {
    for (const FilterEntry& entry : kernelFilterRegistry())
        if (entry.id == QLatin1String(id))
            return entry.create();
    return nullptr;
}

void BM_VeskGaussianBlur(benchmark::State& state) {
    const QImage& src = paintedImage();
    QImage dst(src.size(), QImage::Format_RGBA8888);
    for (auto _ : state) {
        gaussianBlurImage(src, dst, float(state.range(0)));
        benchmark::DoNotOptimize(dst.constBits());
    }
    state.counters["threads"] = parallel::hardwareThreads();
}

// The textbook separable Gaussian on premultiplied floats: a kernel cut at ceil(3 sigma),
// horizontal then vertical, rows spread over the same parallel-for.
void plainGaussian(const QImage& src, QImage& dst, float sigma) {
    const int w = src.width(), h = src.height();
    const int radius = int(std::ceil(3.0f * sigma));
    std::vector<float> kernel(size_t(2 * radius + 1));
    float total = 0.0f;
    for (int i = -radius; i <= radius; ++i)
        total += kernel[size_t(i + radius)] = std::exp(-float(i * i) / (2.0f * sigma * sigma));
    for (float& k : kernel)
        k /= total;
    std::vector<float> a(size_t(w) * h * 4), b(size_t(w) * h * 4);
    parallel::forChunks(h, 0, 64, [&](int64_t y0, int64_t y1) {
        for (int64_t y = y0; y < y1; ++y) {
            const uint8_t* p = src.constScanLine(int(y));
            float* o = a.data() + size_t(y) * w * 4;
            for (int x = 0; x < w; ++x) {
                const float al = p[4 * x + 3] / 255.0f;
                o[4 * x] = p[4 * x] / 255.0f * al;
                o[4 * x + 1] = p[4 * x + 1] / 255.0f * al;
                o[4 * x + 2] = p[4 * x + 2] / 255.0f * al;
                o[4 * x + 3] = al;
            }
        }
    });
    parallel::forChunks(h, 0, 64, [&](int64_t y0, int64_t y1) {
        for (int64_t y = y0; y < y1; ++y) {
            const float* in = a.data() + size_t(y) * w * 4;
            float* o = b.data() + size_t(y) * w * 4;
            for (int x = 0; x < w; ++x) {
                float s[4] = {0, 0, 0, 0};
                for (int i = -radius; i <= radius; ++i) {
                    const float* q = in + 4 * std::clamp(x + i, 0, w - 1);
                    const float k = kernel[size_t(i + radius)];
                    for (int c = 0; c < 4; ++c)
                        s[c] += q[c] * k;
                }
                std::copy(s, s + 4, o + 4 * x);
            }
        }
    });
    parallel::forChunks(h, 0, 64, [&](int64_t y0, int64_t y1) {
        std::vector<float> row(size_t(w) * 4);
        for (int64_t y = y0; y < y1; ++y) {
            std::fill(row.begin(), row.end(), 0.0f);
            for (int i = -radius; i <= radius; ++i) {
                const float* in = b.data() + size_t(std::clamp<int64_t>(y + i, 0, h - 1)) * w * 4;
                const float k = kernel[size_t(i + radius)];
                for (size_t j = 0; j < row.size(); ++j)
                    row[j] += in[j] * k;
            }
            uint8_t* o = dst.scanLine(int(y));
            for (int x = 0; x < w; ++x) {
                const float al = row[4 * size_t(x) + 3];
                for (int c = 0; c < 3; ++c)
                    o[4 * x + c] =
                        al > 1e-4f ? uint8_t(std::clamp(row[4 * size_t(x) + c] / al * 255.0f, 0.0f, 255.0f))
                                   : 0;
                o[4 * x + 3] = uint8_t(std::clamp(al * 255.0f, 0.0f, 255.0f));
            }
        }
    });
}

void BM_PlainSeparableGaussian(benchmark::State& state) {
    const QImage& src = paintedImage();
    QImage dst(src.size(), QImage::Format_RGBA8888);
    dst.bits(); // detached before the workers write rows
    for (auto _ : state) {
        plainGaussian(src, dst, float(state.range(0)));
        benchmark::DoNotOptimize(dst.constBits());
    }
}

#ifdef VESK_HAVE_MAGICKCORE
void BM_MagickCoreBlur(benchmark::State& state) {
    static const bool started = [] {
        MagickCoreGenesis(nullptr, MagickFalse);
        return true;
    }();
    (void)started;
    SetMagickResourceLimit(ThreadResource, MagickSizeType(parallel::hardwareThreads()));
    const QImage& src = paintedImage();
    ExceptionInfo* exception = AcquireExceptionInfo();
    Image* image = ConstituteImage(size_t(src.width()), size_t(src.height()), "RGBA", CharPixel,
                                   src.constBits(), exception);
    if (!image) {
        state.SkipWithError("ConstituteImage failed");
        DestroyExceptionInfo(exception);
        return;
    }
    for (auto _ : state) {
        Image* blurred = BlurImage(image, 0.0, double(state.range(0)), exception);
        benchmark::DoNotOptimize(blurred);
        if (blurred)
            DestroyImage(blurred);
    }
    state.counters["threads"] = double(GetMagickResourceLimit(ThreadResource));
    DestroyImage(image);
    DestroyExceptionInfo(exception);
}
#endif

void BM_Filter(benchmark::State& state, const char* id, int index, float value) {
    std::unique_ptr<Filter> filter = makeFilter(id);
    filter->setParameter(index, value);
    const QImage& src = paintedImage();
    QImage dst(src.size(), QImage::Format_RGBA8888);
    for (auto _ : state) {
        filter->applyCpu(src, dst);
        benchmark::DoNotOptimize(dst.constBits());
    }
}

// body on this thread alone (threads 1: every parallel loop inside it runs inline), or spread
// over all hardware threads (threads 0).
template <typename Body> void onThreads(int threads, const Body& body) {
    if (threads == 1)
        parallel::forEachIndex(2, 2, 1, [&](int64_t i) {
            if (i == 0)
                body();
        });
    else
        body();
}

void BM_VeskGaussianSmall(benchmark::State& state) {
    const QImage& src = paintedImage();
    QImage dst(src.size(), QImage::Format_RGBA8888);
    const int threads = int(state.range(1));
    for (auto _ : state) {
        onThreads(threads, [&] { gaussianBlurImage(src, dst, float(state.range(0))); });
        benchmark::DoNotOptimize(dst.constBits());
    }
    state.counters["threads"] = threads == 1 ? 1 : parallel::hardwareThreads();
}

// The blur's roads on one thread, sigma by sigma (road 0: banded boxes, 1: streamed boxes,
// 2: the sampled Gaussian): where the streamed road stops winning over the banded one, and
// what the sampled kernel costs against the boxes near its limit.
void BM_VeskGaussianRoad(benchmark::State& state) {
    const QImage& src = paintedImage();
    QImage dst(src.size(), QImage::Format_RGBA8888);
    const float sigma = float(state.range(0));
    const int64_t road = state.range(1);
    for (auto _ : state) {
        onThreads(1, [&] {
            if (road == 2)
                blurdetail::gaussianBlurSampled(src, dst, sigma);
            else if (road == 1)
                blurdetail::gaussianBlurStreamed(src, dst, sigma);
            else
                blurdetail::gaussianBlurBanded(src, dst, sigma);
        });
        benchmark::DoNotOptimize(dst.constBits());
    }
}

// The box roads on all threads, sigma by sigma: the streamed road in a given number of
// stripes side by side (stripes 0: the banded road), where the stripes stop winning over the
// banded road and how many of them pay.
void BM_VeskGaussianStripes(benchmark::State& state) {
    const QImage& src = paintedImage();
    QImage dst(src.size(), QImage::Format_RGBA8888);
    const float sigma = float(state.range(0));
    const int stripes = int(state.range(1));
    for (auto _ : state) {
        if (stripes == 0)
            blurdetail::gaussianBlurBanded(src, dst, sigma);
        else
            blurdetail::gaussianBlurStriped(src, dst, sigma, stripes);
        benchmark::DoNotOptimize(dst.constBits());
    }
}

void BM_VeskSquareMedian(benchmark::State& state) {
    std::unique_ptr<Filter> filter = makeFilter("median");
    filter->setParameter(0, float(state.range(0)));
    filter->setParameter(1, 0.0f); // roundness 0: the square
    const QImage& src = paintedImage();
    QImage dst(src.size(), QImage::Format_RGBA8888);
    const int threads = int(state.range(1));
    for (auto _ : state) {
        onThreads(threads, [&] { filter->applyCpu(src, dst); });
        benchmark::DoNotOptimize(dst.constBits());
    }
    state.counters["threads"] = threads == 1 ? 1 : parallel::hardwareThreads();
}

// The square median's strips on one thread, by width: the columns' histograms of a strip
// (2 KiB a column) against a core's own caches.
void BM_VeskSquareMedianStrip(benchmark::State& state) {
    const QImage& src = paintedImage();
    QImage dst(src.size(), QImage::Format_RGBA8888);
    for (auto _ : state) {
        onThreads(1,
                  [&] { mediandetail::squareMedian(src, dst, int(state.range(0)), 0, int(state.range(1))); });
        benchmark::DoNotOptimize(dst.constBits());
    }
}

#ifdef VESK_HAVE_OPENCV
cv::Mat openCvImage() {
    const QImage& src = paintedImage();
    return cv::Mat(src.height(), src.width(), CV_8UC4, const_cast<uchar*>(src.constBits()),
                   size_t(src.bytesPerLine()))
        .clone();
}

int openCvThreads(int threads) {
    cv::setNumThreads(threads == 1 ? 1 : parallel::hardwareThreads());
    return cv::getNumThreads();
}

void BM_OpenCvGaussianBlur(benchmark::State& state) {
    const cv::Mat image = openCvImage();
    cv::Mat premultiplied, blurred, out;
    const double sigma = double(state.range(0));
    const int threads = openCvThreads(int(state.range(1)));
    for (auto _ : state) {
        cv::cvtColor(image, premultiplied, cv::COLOR_RGBA2mRGBA);
        cv::GaussianBlur(premultiplied, blurred, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
        cv::cvtColor(blurred, out, cv::COLOR_mRGBA2RGBA);
        benchmark::DoNotOptimize(out.data);
    }
    state.counters["threads"] = threads;
}

void BM_OpenCvGaussianBlurStraight(benchmark::State& state) {
    const cv::Mat image = openCvImage();
    cv::Mat out;
    const double sigma = double(state.range(0));
    const int threads = openCvThreads(int(state.range(1)));
    for (auto _ : state) {
        cv::GaussianBlur(image, out, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(out.data);
    }
    state.counters["threads"] = threads;
}

void BM_OpenCvMedianBlur(benchmark::State& state) {
    const cv::Mat image = openCvImage();
    cv::Mat out;
    const int window = 2 * int(state.range(0)) + 1;
    const int threads = openCvThreads(int(state.range(1)));
    for (auto _ : state) {
        cv::medianBlur(image, out, window);
        benchmark::DoNotOptimize(out.data);
    }
    state.counters["threads"] = threads;
}

// The square median and medianBlur on one core, in turn within each iteration (the order
// swapped every other one): a single second-long run of each, minutes apart, met a host
// whose other tenants moved either by a fifth.
void BM_SquareMedianBesideOpenCvOneCore(benchmark::State& state) {
    std::unique_ptr<Filter> filter = makeFilter("median");
    const int radius = int(state.range(0));
    filter->setParameter(0, float(radius));
    filter->setParameter(1, 0.0f); // roundness 0: the square
    const QImage& src = paintedImage();
    QImage dst(src.size(), QImage::Format_RGBA8888);
    const cv::Mat image = openCvImage();
    cv::Mat out;
    openCvThreads(1);
    bench::InTurn turns;
    for (auto _ : state) {
        const double ours = turns.run(
            [&] { return bench::secondsOf([&] { bench::onOneCore([&] { filter->applyCpu(src, dst); }); }); },
            [&] {
                return bench::secondsOf(
                    [&] { bench::onOneCore([&] { cv::medianBlur(image, out, 2 * radius + 1); }); });
            });
        benchmark::DoNotOptimize(dst.constBits());
        benchmark::DoNotOptimize(out.data);
        state.SetIterationTime(ours);
    }
    turns.report(state, bench::InTurn::Stat::Median);
}
#endif

void smallSigmas(benchmark::internal::Benchmark* b) {
    b->ArgNames({"sigma", "threads"})->ArgsProduct({{2, 5, 10, 50}, {1, 0}});
}

void medianRadii(benchmark::internal::Benchmark* b) {
    b->ArgNames({"radius", "threads"})->ArgsProduct({{5, 15}, {1, 0}});
}

} // namespace

BENCHMARK(BM_VeskGaussianBlur)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef VESK_HAVE_MAGICKCORE
BENCHMARK(BM_MagickCoreBlur)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
#endif
BENCHMARK(BM_PlainSeparableGaussian)
    ->Arg(8)
    ->Arg(64)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_Filter, median_radius_15, "median", 0, 15.0f)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Filter, limited_palette_grub, "limitedpal", 2, 1.0f)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK(BM_VeskGaussianSmall)
    ->Apply(smallSigmas)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_VeskGaussianRoad)
    ->ArgNames({"sigma", "road"})
    ->ArgsProduct({{1, 2, 3, 5, 6, 7, 10, 20, 50, 100, 200, 400}, {0, 1}})
    ->ArgsProduct({{1, 2, 3, 5, 6}, {2}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_VeskGaussianStripes)
    ->ArgNames({"sigma", "stripes"})
    ->ArgsProduct({{7, 10, 20, 50, 100, 200, 400}, {0, 2, 4, 8, 13}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
#ifdef VESK_HAVE_OPENCV
BENCHMARK(BM_OpenCvGaussianBlur)
    ->Apply(smallSigmas)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_OpenCvGaussianBlurStraight)
    ->Apply(smallSigmas)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
#endif
BENCHMARK(BM_VeskSquareMedianStrip)
    ->ArgNames({"radius", "strip"})
    ->ArgsProduct({{5, 15}, {96, 192, 384}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_VeskSquareMedian)
    ->Apply(medianRadii)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
#ifdef VESK_HAVE_OPENCV
BENCHMARK(BM_OpenCvMedianBlur)
    ->Apply(medianRadii)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_SquareMedianBesideOpenCvOneCore)
    ->ArgName("radius")
    ->Arg(5)
    ->Arg(15)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(4);
#endif
