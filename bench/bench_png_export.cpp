// PNG export of a 4096 x 4096 painting beside libpng (default settings) writing the same
// flattened pixels in the same run, with both file sizes.
#include "document/document.h"
#include "document/layers/group_flatten.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "io/image_exporter.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

using namespace vesk;

namespace {

constexpr int kSide = 4096;

// Builds one fully opaque layer of smooth sine and cosine shades with slight noise. The generator
// starts from a constant and its state carries on from tile to tile, so the pixels repeat from run
// to run but depend on the order of the loops.
std::unique_ptr<Document> painting() {
    auto doc = std::make_unique<Document>(kSide, kSide, 512, uint8_t(0), CanvasShape::Rectangle);
    doc->layers->setTilePaging(false);
    Layer& layer = *doc->layers->layerAt(0);
    uint32_t state = 12345;
    for (int ty = 0; ty < kSide / 512; ++ty)
        for (int tx = 0; tx < kSide / 512; ++tx) {
            uint8_t* p = layer.pixels->tileAt(tx, ty)->pixelsForWrite();
            for (int y = 0; y < 512; ++y)
                for (int x = 0; x < 512; ++x) {
                    state = state * 1664525u + 1013904223u;
                    const int gx = tx * 512 + x, gy = ty * 512 + y;
                    const float s = std::sin(gx * 0.004f) * std::cos(gy * 0.003f);
                    // The top three bits give 0 to 7, so the grain runs from -4 to 3; the low bits
                    // of such a generator repeat after short periods.
                    const int grain = int(state >> 29) - 4;
                    uint8_t* o = p + (size_t(y) * 512 + x) * 4;
                    // With s between -1 and 1, red stays within 24 to 231: 128 - 100 - 4 up to 128
                    // + 100 + 3.
                    o[0] = uint8_t(std::clamp(int(128 + 100 * s) + grain, 0, 255));
                    o[1] = uint8_t(std::clamp(int(90 + 60 * s * s) + grain, 0, 255));
                    o[2] = uint8_t(std::clamp(60 + gx / 32 + grain, 0, 255));
                    o[3] = 255;
                }
        }
    return doc;
}

// Built on the first call, which both benchmarks make before their timed loops, and then shared,
// so the two file sizes describe the same painting.
Document& fixture() {
    static std::unique_ptr<Document> doc = painting();
    return *doc;
}

// Expects rgba to hold h rows of w * 4 bytes without padding.
bool writeWithLibpng(const char* path, const PixelBytes& rgba, int w, int h) {
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handler given, libpng reports a failure in the calls below by jumping back
    // here with a non-zero value, so cleanup for them sits in this branch.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y)
        png_write_row(png, rgba.data() + size_t(y) * size_t(w) * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what stdio still buffers, so a write that fails only then also returns
    // false.
    return std::fclose(f) == 0;
}

void BM_ExportPngOurs(benchmark::State& state) {
    Document& doc = fixture();
    QTemporaryDir dir;
    const std::string path = dir.filePath("ours.png").toStdString();
    for (auto _ : state)
        if (!ImageExporter::exportPng(doc, path, false))
            state.SkipWithError("export failed");
    // Read before dir goes out of scope, which deletes the directory and the file.
    state.counters["file_MiB"] = double(QFileInfo(QString::fromStdString(path)).size()) / (1 << 20);
}

void BM_PngLibpng(benchmark::State& state) {
    Document& doc = fixture();
    QTemporaryDir dir;
    const std::string path = dir.filePath("libpng.png").toStdString();
    for (auto _ : state) {
        // The same work as the export: flatten, then encode and write.
        const PixelBytes rgba = groupflat::flattenRegion(*doc.layers, kSide, kSide, -1, doc.backgroundColour);
        if (!writeWithLibpng(path.c_str(), rgba, kSide, kSide))
            state.SkipWithError("libpng failed");
    }
    state.counters["file_MiB"] = double(QFileInfo(QString::fromStdString(path)).size()) / (1 << 20);
}

} // namespace

// Wall time, because the default CPU time covers the main thread alone and would miss work done on
// others.
BENCHMARK(BM_ExportPngOurs)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PngLibpng)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
