// Opening an 8000 x 8000 PNG as a painting, the way File > Open does (the file is read,
// then the image becomes tiles of the first layer). Goal: the whole open faster than the
// earlier build's on the same file. Its read races Qt's decode of the same file (the road the
// earlier build took, and a reader a user would pick): readImageFile reads plain 8-bit PNGs in
// one pass. The file is generated once per run: a painting-like colour field, a quarter of it
// transparent.
//
// Our part after the read runs on all threads and on one core (`_one_core`), in the same run.
#include "bench_one_core.h"
#include "document/document.h"
#include "io/image_import.h"

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

using namespace vesk;

namespace {

constexpr int kSide = 8000;

struct Fixture {
    QTemporaryDir dir;
    QString path;
    bool ok = false;

    Fixture() {
        QImage image(kSide, kSide, QImage::Format_ARGB32);
        uint32_t state = 12345;
        for (int y = 0; y < kSide; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
            for (int x = 0; x < kSide; ++x) {
                state = state * 1664525u + 1013904223u;
                const float s = std::sin(x * 0.003f) * std::cos(y * 0.002f);
                const int grain = int(state >> 29) - 4;
                const int r = std::clamp(int(128 + 100 * s) + grain, 0, 255);
                const int g = std::clamp(int(90 + 60 * s * s) + grain, 0, 255);
                const int b = std::clamp(60 + x / 64 + grain, 0, 255);
                // The lower right quarter is clear: those tiles are never made.
                const int a = (x >= kSide / 2 && y >= kSide / 2) ? 0 : 255;
                row[x] = a ? (uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b)) : 0;
            }
        }
        path = dir.filePath("large.png");
        // Quick compression: the file is made once, and the decode costs about the same.
        ok = image.save(path, "PNG", 80);
        if (!ok)
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    }
};

Fixture& fixture() {
    // The settings store reads the tile size and paper colour; never the user's own.
    static bool testMode = [] {
        QStandardPaths::setTestModeEnabled(true);
        return true;
    }();
    (void)testMode;
    static int argc = 1;
    static char name[] = "bench_image_open";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    QImageReader::setAllocationLimit(8192); // as the program sets it
    static Fixture f;
    return f;
}

// The open as File > Open does it: decode, then the painting.
void BM_OpenPng(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("no file");
        return;
    }
    for (auto _ : state) {
        std::shared_ptr<Document> doc = documentFromImage(readImageFile(f.path));
        if (!doc)
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(doc.get());
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenPng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The read alone, as the open does it.
void BM_ReadPng(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("no file");
        return;
    }
    for (auto _ : state) {
        QImage image = readImageFile(f.path);
        if (image.isNull())
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ReadPng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The peer: Qt's decode of the same file, and the conversion to the bytes a layer takes.
void BM_DecodePngQt(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("no file");
        return;
    }
    for (auto _ : state) {
        QImageReader reader(f.path);
        const QImage image = reader.read().convertToFormat(QImage::Format_RGBA8888);
        if (image.isNull())
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DecodePngQt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Our part: the decoded image to a painting.
void imageToPainting(benchmark::State& state, bool oneCore) {
    Fixture& f = fixture();
    const QImage image = f.ok ? readImageFile(f.path) : QImage();
    if (image.isNull()) {
        state.SkipWithError("decode failed");
        return;
    }
    for (auto _ : state) {
        std::shared_ptr<Document> doc;
        if (oneCore)
            bench::onOneCore([&] { doc = documentFromImage(image); });
        else
            doc = documentFromImage(image);
        if (!doc)
            state.SkipWithError("no painting");
        benchmark::DoNotOptimize(doc.get());
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK_CAPTURE(imageToPainting, threads, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(imageToPainting, one_core, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

} // namespace
