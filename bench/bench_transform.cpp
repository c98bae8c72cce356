// Committing a Free Transform of a 4096 x 4096 painted layer rotated by 17 degrees and scaled by
// 1.3: the warp resampler at rest and with a real warp (all threads, and one), beside pixman's
// bilinear transform of the same image and mapping (one thread, premultiplied source) and
// QImage::transformed with smooth transformation, in the same run; and the plain road of
// FreeTransformState::renderInto (one painter pass and the composite into tiles) for the record.
// Items are output pixels; "Mpx/s" is output megapixels per second.

#include <benchmark/benchmark.h>

#include <pixman.h>

#include <QImage>
#include <QTransform>

#include <cmath>
#include <vector>

#include "document/tiles/tiled_canvas.h"
#include "tools/free_transform_state.h"
#include "tools/transform_resampler.h"

using namespace vesk;

namespace {

constexpr int kSide = 4096;
constexpr double kScale = 1.3;
constexpr double kDegrees = 17.0;

const QImage& paintedLayer() {
    static const QImage image = [] {
        QImage img(kSide, kSide, QImage::Format_RGBA8888);
        for (int y = 0; y < kSide; ++y) {
            uint8_t* p = img.scanLine(y);
            for (int x = 0; x < kSide; ++x, p += 4) {
                p[0] = uint8_t(x >> 4);
                p[1] = uint8_t(y >> 4);
                p[2] = uint8_t((x ^ y) & 0xff);
                // Strokes of paint with soft edges and some bare canvas between them.
                const int band = (x + 2 * y) % 512;
                p[3] = band < 400 ? 255 : uint8_t(std::max(0, 255 - (band - 400) * 4));
            }
        }
        return img;
    }();
    return image;
}

// The unit square onto the canvas: rotated and scaled about the layer's centre.
QTransform unitMapping() {
    QTransform t;
    t.translate(kSide / 2.0, kSide / 2.0);
    t.rotate(kDegrees);
    t.scale(kSide * kScale, kSide * kScale);
    t.translate(-0.5, -0.5);
    return t;
}

WarpMesh realWarp() {
    WarpMesh mesh;
    mesh.points[5] += QPointF(0.12, 0.05);
    mesh.points[10] += QPointF(-0.08, 0.1);
    mesh.points[3] += QPointF(0.05, -0.06);
    mesh.points[13] += QPointF(-0.04, 0.03);
    return mesh;
}

void setRate(benchmark::State& state, int64_t pixels) {
    state.SetItemsProcessed(state.iterations() * pixels);
    state.counters["Mpx/s"] =
        benchmark::Counter(double(pixels) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void resampler(benchmark::State& state, bool warped, int threads) {
    const QImage& source = paintedLayer();
    const WarpMesh mesh = warped ? realWarp() : WarpMesh();
    const QTransform mapping = unitMapping();
    TransformResampler::Options options;
    options.maxThreads = threads;
    int64_t pixels = 0;
    for (auto _ : state) {
        int32_t x = 0, y = 0;
        const QImage out = TransformResampler::resample(mesh, source, mapping, x, y, options);
        pixels = int64_t(out.width()) * out.height();
        benchmark::DoNotOptimize(out.constBits());
    }
    setRate(state, pixels);
}

void pixmanBilinear(benchmark::State& state) {
    const QImage source = paintedLayer().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const QTransform toCanvas = QTransform::fromScale(1.0 / kSide, 1.0 / kSide) * unitMapping();
    const QRectF bounds = toCanvas.mapRect(QRectF(0, 0, kSide, kSide));
    const int x0 = int(std::floor(bounds.left())) - 1, y0 = int(std::floor(bounds.top())) - 1;
    const int w = int(std::ceil(bounds.right())) - x0 + 2, h = int(std::ceil(bounds.bottom())) - y0 + 2;
    // pixman maps destination pixels back to the source.
    const QTransform back = (toCanvas * QTransform::fromTranslate(-x0, -y0)).inverted();
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    t.matrix[0][0] = pixman_double_to_fixed(back.m11());
    t.matrix[0][1] = pixman_double_to_fixed(back.m21());
    t.matrix[0][2] = pixman_double_to_fixed(back.m31());
    t.matrix[1][0] = pixman_double_to_fixed(back.m12());
    t.matrix[1][1] = pixman_double_to_fixed(back.m22());
    t.matrix[1][2] = pixman_double_to_fixed(back.m32());
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8b8g8r8, kSide, kSide,
                                                   const_cast<uint32_t*>(reinterpret_cast<const uint32_t*>(source.constBits())),
                                                   int(source.bytesPerLine()));
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_NONE);
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8b8g8r8, w, h, pixels.data(), w * 4);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, w, h);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(dst);
    pixman_image_unref(src);
    setRate(state, int64_t(w) * h);
}

void qimageTransformed(benchmark::State& state) {
    const QImage& source = paintedLayer();
    QTransform t;
    t.rotate(kDegrees);
    t.scale(kScale, kScale);
    int64_t pixels = 0;
    for (auto _ : state) {
        const QImage out = source.transformed(t, Qt::SmoothTransformation);
        pixels = int64_t(out.width()) * out.height();
        benchmark::DoNotOptimize(out.constBits());
    }
    setRate(state, pixels);
}

// The plain road into a canvas that holds the layer's tiles; each pass composites again.
void renderIntoPlain(benchmark::State& state) {
    TiledCanvas canvas(kSide, kSide, 256, uint8_t(TileFormat::Rgba8));
    FreeTransformState ft;
    ft.sourceImage = paintedLayer();
    ft.box.setSourceRect(QRectF(0, 0, kSide, kSide));
    const QTransform mapping = unitMapping();
    ft.box.corners = {mapping.map(QPointF(0, 0)), mapping.map(QPointF(1, 0)), mapping.map(QPointF(1, 1)),
                      mapping.map(QPointF(0, 1))};
    const QRectF bounds = ft.box.cornerPolygon().boundingRect();
    for (auto _ : state) {
        const bool ok = ft.renderInto(canvas);
        benchmark::DoNotOptimize(ok);
    }
    setRate(state, int64_t(std::ceil(bounds.width()) + 1) * int64_t(std::ceil(bounds.height()) + 1));
}

} // namespace

BENCHMARK_CAPTURE(resampler, Rest, false, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(resampler, Warp, true, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(resampler, RestOneThread, false, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(resampler, WarpOneThread, true, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(pixmanBilinear)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(qimageTransformed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(renderIntoPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
