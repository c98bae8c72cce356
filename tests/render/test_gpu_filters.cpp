// The two GPU filter runners against the CPU: the filter dialog's runner (FilterGpu) on random
// images with transparent and half-transparent areas, and the renderer's live pass (blur,
// copy and the limited palette) on half-float images.
//
// Tolerance. Images are compared premultiplied, within one level: a pixel of alpha 1/255 may
// carry a coarse colour after the GPU blur (its middle image is 8-bit), which premultiplied
// shows as at most one level. Sobel and the copy are held to the filters' own applyCpu. The
// GPU blur is a sampled Gaussian to ceil(3 sigma) with clamped edges and 8-bit rounding
// between its passes, so Blur, Sharpen and High Pass are held to a CPU model of that kernel.
// The CPU's blur is the same Gaussian up to sigma 6 (in floats throughout, truncated at the
// end), so there the preview and the applied result lie within two levels; above it the CPU
// takes three box passes, and the largest difference is logged.
#include "render/filter_compute_program.h"
#include "render/filter_gpu.h"
#include "render/renderer_filter_pass.h"

#include "core/grub_palette.h"
#include "document/document.h"
#include "document/layers/layer_stack.h"
#include "filters/filter.h"
#include "filters/gaussian_blur.h"
#include "filters/layer_filter_stacks.h"
#include "filters/limited_palette_filter.h"
#include "render_test_support.h"
#include "support/image_compare.h"
#include "support/test_settings.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace vesk;
using vesk::test::GlTestContext;
using vesk::test::MessageLog;
using vesk::test::RenderTarget;

namespace {

std::unique_ptr<Filter> make(const QString& id) {
    for (const FilterEntry& entry : kernelFilterRegistry())
        if (entry.id == id)
            return entry.create();
    return nullptr;
}

std::unique_ptr<Filter> make(const QString& id, const QList<float>& values) {
    std::unique_ptr<Filter> filter = make(id);
    for (int i = 0; i < values.size(); ++i)
        filter->setParameter(int32_t(i), values[i]);
    return filter;
}

// Random colours in three bands: fully transparent (with colour bytes left in them), a band
// of random alpha that includes 1/255, and opaque; then some hard-edged blocks.
QImage randomImage(int w, int h, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    QImage image(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const bool block = ((x / 9) + (y / 7)) % 3 == 0;
            for (int c = 0; c < 3; ++c)
                row[4 * x + c] = uchar(block ? (c == 1 ? 230 : 20) : byte(rng));
            int a = 255;
            if (x < w / 3)
                a = 0;
            else if (x < 2 * w / 3)
                a = (x + y) % 11 == 0 ? 1 : byte(rng);
            row[4 * x + 3] = uchar(a);
        }
    }
    return image;
}

// Each channel times alpha, so that colour under no coverage does not count.
QImage premultipliedBytes(const QImage& image) {
    QImage out = image.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < out.height(); ++y) {
        uchar* row = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x) {
            const int a = row[4 * x + 3];
            for (int c = 0; c < 3; ++c)
                row[4 * x + c] = uchar(std::lround(row[4 * x + c] * a / 255.0));
        }
    }
    return out;
}

int maxPremultipliedDifference(const QImage& a, const QImage& b) {
    const QImage pa = premultipliedBytes(a);
    const QImage pb = premultipliedBytes(b);
    int worst = 0;
    for (int y = 0; y < pa.height(); ++y)
        for (int x = 0; x < pa.width() * 4; ++x)
            worst = std::max(worst, std::abs(int(pa.constScanLine(y)[x]) - int(pb.constScanLine(y)[x])));
    return worst;
}

uchar unorm8(float v) {
    return uchar(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// The sampled Gaussian of the GPU blur, -radius..radius, and the sum of its weights.
std::vector<float> gaussianWeights(float sigma, float* total) {
    const int r = filtercompute::gaussianRadius(sigma);
    std::vector<float> weights;
    *total = 0.0f;
    for (int i = -r; i <= r; ++i) {
        weights.push_back(std::exp(-float(i * i) / (2.0f * sigma * sigma)));
        *total += weights.back();
    }
    return weights;
}

// The GPU blur as the CPU would compute it: premultiplied weights across, an 8-bit middle
// image holding premultiplied colour, the same weights down, back to straight colour.
QImage gaussianModel(const QImage& source, float sigma) {
    if (sigma < 0.5f)
        return source.copy();
    const int w = source.width(), h = source.height();
    const int r = filtercompute::gaussianRadius(sigma);
    float total = 0.0f;
    const std::vector<float> weights = gaussianWeights(sigma, &total);
    QImage middle(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float sum[4] = {};
            for (int i = -r; i <= r; ++i) {
                const uchar* p = source.constScanLine(y) + 4 * std::clamp(x + i, 0, w - 1);
                const float a = p[3] / 255.0f;
                for (int c = 0; c < 3; ++c)
                    sum[c] += weights[size_t(i + r)] * p[c] / 255.0f * a;
                sum[3] += weights[size_t(i + r)] * a;
            }
            for (int c = 0; c < 4; ++c)
                middle.scanLine(y)[4 * x + c] = unorm8(sum[c] / total);
        }
    QImage out(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float sum[4] = {};
            for (int i = -r; i <= r; ++i) {
                const uchar* p = middle.constScanLine(std::clamp(y + i, 0, h - 1)) + 4 * x;
                for (int c = 0; c < 4; ++c)
                    sum[c] += weights[size_t(i + r)] * p[c] / 255.0f;
            }
            const float a = sum[3] / total;
            uchar* o = out.scanLine(y) + 4 * x;
            for (int c = 0; c < 3; ++c)
                o[c] = a > 1e-4f ? unorm8(sum[c] / total / a) : 0;
            o[3] = unorm8(a);
        }
    return out;
}

// A two-input program over the source and the model blur: rgb from (s, b), source alpha.
template <typename Combine>
QImage combineModel(const QImage& source, const QImage& blurred, Combine combine) {
    QImage out(source.size(), QImage::Format_RGBA8888);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width() * 4; x += 4) {
            const uchar* s = source.constScanLine(y) + x;
            const uchar* b = blurred.constScanLine(y) + x;
            uchar* o = out.scanLine(y) + x;
            for (int c = 0; c < 3; ++c)
                o[c] = unorm8(combine(s[c] / 255.0f, b[c] / 255.0f));
            o[3] = s[3];
        }
    return out;
}

QImage cpuResult(const Filter& filter, const QImage& source) {
    QImage out(source.size(), QImage::Format_RGBA8888);
    filter.applyCpu(source, out);
    return out;
}

// --- half-float images of the live pass

GLuint halfImage(QOpenGLFunctions_4_5_Core& gl, int w, int h, const std::vector<float>& rgba) {
    GLuint texture = 0;
    gl.glCreateTextures(GL_TEXTURE_2D, 1, &texture);
    gl.glTextureStorage2D(texture, 1, GL_RGBA16F, w, h);
    gl.glTextureSubImage2D(texture, 0, 0, 0, w, h, GL_RGBA, GL_FLOAT, rgba.data());
    return texture;
}

std::vector<float> readHalf(QOpenGLFunctions_4_5_Core& gl, GLuint texture, int w, int h) {
    std::vector<float> out(size_t(w) * size_t(h) * 4);
    gl.glMemoryBarrier(GL_TEXTURE_UPDATE_BARRIER_BIT);
    gl.glGetTextureImage(texture, 0, GL_RGBA, GL_FLOAT, GLsizei(out.size() * sizeof(float)), out.data());
    return out;
}

// Every grey, then a dense lattice of colours whose steps come in pairs one level apart, so
// that many neighbouring pairs straddle a cell boundary of the palette.
std::vector<uint32_t> paletteSamples() {
    std::vector<int> levels;
    for (int v = 0; v < 256; v += 9) {
        levels.push_back(v);
        if (v + 1 < 256)
            levels.push_back(v + 1);
    }
    levels.push_back(255);
    std::vector<uint32_t> keys;
    for (int g = 0; g < 256; ++g)
        keys.push_back(uint32_t(g) * 0x010101u);
    for (int r : levels)
        for (int g : levels)
            for (int b : levels)
                keys.push_back(uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b));
    return keys;
}

} // namespace

class TestGpuFilters : public QObject {
    Q_OBJECT

private slots:
    void radiusRule_data() {
        QTest::addColumn<float>("sigma");
        QTest::addColumn<int>("radius");
        QTest::newRow("0.5") << 0.5f << 2;
        QTest::newRow("1") << 1.0f << 3;
        QTest::newRow("2.5") << 2.5f << 8;
        QTest::newRow("10") << 10.0f << 30;
    }

    void radiusRule() {
        QFETCH(float, sigma);
        QTEST(filtercompute::gaussianRadius(sigma), "radius");
    }

    void everyProgramBuilds() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        MessageLog log;
        FilterGpu runner;
        QVERIFY(runner.build(40, 30));
        QVERIFY(runner.ready());
        for (int p = 0; p < 6; ++p)
            QVERIFY(runner.program(FilterGpuProgram(p)) != 0);
        for (int t = 0; t < 4; ++t)
            QVERIFY(runner.texture(FilterGpuImage(t)) != 0);
        // Building again at the same size keeps everything; another size rebuilds.
        const GLuint source = runner.texture(FilterGpuImage::Source);
        QVERIFY(runner.build(40, 30));
        QCOMPARE(runner.texture(FilterGpuImage::Source), source);
        QVERIFY(runner.build(20, 10));
        QCOMPARE(runner.width(), 20);

        RendererFilterPass pass;
        QVERIFY(pass.build(40, 30));
        for (LiveFilterProgram p : {LiveFilterProgram::BlurHorizontal, LiveFilterProgram::BlurVertical,
                                    LiveFilterProgram::Copy, LiveFilterProgram::LimitedPalette})
            QVERIFY(pass.program(p) != 0);
        QVERIFY(pass.textureA() && pass.textureB());
        pass.release();
        QVERIFY(!pass.ready());
        QVERIFY(log.warnings.isEmpty());
        runner.release();
        QVERIFY(!runner.ready());
        QCOMPARE(runner.texture(FilterGpuImage::Source), 0u);
    }

    // A broken program leaves the runner unbuilt with one warning per failed program and the
    // driver's log; the preview then comes through the CPU.
    void brokenSourceFallsBackToCpu() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        const QImage source = randomImage(33, 21, 5);
        const std::unique_ptr<Filter> sobel = make("sobel", {0.8f});
        FilterGpu runner;
        {
            MessageLog log; // one log at a time: the logs chain to the handler before them
            runner.shaderSources().setOverride("filter_sobel.comp",
                                               "#version 450 core\nvoid main() { nonsense; }\n");
            runner.shaderSources().setOverride("filter_high_pass.comp", "#version 450 core\nbroken(\n");
            QVERIFY(!runner.build(33, 21));
            QVERIFY(!runner.ready());
            QCOMPARE(runner.program(FilterGpuProgram::Copy), 0u);
            QCOMPARE(runner.texture(FilterGpuImage::Source), 0u);
            QCOMPARE(log.warnings.count(), 2);
            for (const QString& w : log.warnings) {
                QVERIFY2(w.startsWith("filter compute shader compile failed:\n"), qPrintable(w));
                QVERIFY2(w.size() > int(strlen("filter compute shader compile failed:\n")), "no driver log");
            }
            QVERIFY(!sobel->applyGpu(runner));
            QVERIFY(!runner.uploadSource(source));
            const QImage preview = previewFilter(*sobel, source, &runner);
            QCOMPARE(preview, cpuResult(*sobel, source));
            QCOMPARE(previewFilter(*sobel, source, nullptr), preview);
        }

        // The live pass: a missing palette program only turns the palette pass off; a broken
        // copy leaves the pass unready, and the next build tries again.
        MessageLog passLog;
        RendererFilterPass pass;
        pass.shaderSources().setOverride("live_palette.comp", "#version 450 core\nnope\n");
        QVERIFY(pass.build(8, 8));
        QCOMPARE(passLog.warnings.count(), 1);
        QVERIFY(passLog.warnings[0].startsWith("renderer filter shader compile failed:\n"));
        const std::unique_ptr<Filter> palette = make("limitedpal");
        QVERIFY(!pass.runPalettePass(static_cast<const LimitedPaletteFilter&>(*palette), pass.textureA(),
                                     pass.textureB()));
        pass.release();
        RendererFilterPass broken;
        broken.shaderSources().setOverride("filter_copy.comp", "#version 450 core\nnope\n");
        QVERIFY(!broken.build(8, 8));
        QVERIFY(!broken.initialised());
        broken.shaderSources().clearOverrides();
        QVERIFY(broken.build(8, 8));
        broken.release();
    }

    void gpuAgainstCpu_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QList<float>>("values");
        QTest::addColumn<bool>("againstApplyCpu");
        QTest::newRow("sobel 1") << "sobel" << QList<float>{1.0f} << true;
        QTest::newRow("sobel 0.35") << "sobel" << QList<float>{0.35f} << true;
        QTest::newRow("blur 0.4 copies") << "blur" << QList<float>{0.4f} << true;
        QTest::newRow("blur 0.5") << "blur" << QList<float>{0.5f} << false;
        QTest::newRow("blur 2.5") << "blur" << QList<float>{2.5f} << false;
        QTest::newRow("blur 10") << "blur" << QList<float>{10.0f} << false;
        QTest::newRow("sharpen 1, 2") << "sharpen" << QList<float>{1.0f, 2.0f} << false;
        QTest::newRow("sharpen 0 returns the source") << "sharpen" << QList<float>{0.0f, 3.0f} << false;
        QTest::newRow("high pass 3") << "highpass" << QList<float>{3.0f} << false;
        QTest::newRow("high pass 0.7") << "highpass" << QList<float>{0.7f} << false;
    }

    void gpuAgainstCpu() {
        QFETCH(QString, id);
        QFETCH(QList<float>, values);
        QFETCH(bool, againstApplyCpu);
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        const int w = 53, h = 37; // partial work groups on both axes
        const QImage source = randomImage(w, h, 17);
        const std::unique_ptr<Filter> filter = make(id, values);
        FilterGpu runner;
        QVERIFY(runner.build(w, h));
        QVERIFY(runner.uploadSource(source));
        QVERIFY(filter->applyGpu(runner));
        const QImage gpu = runner.readDestination();
        QCOMPARE(gpu.size(), source.size());

        QImage expected;
        if (againstApplyCpu) {
            expected = cpuResult(*filter, source);
        } else if (id == "blur") {
            expected = gaussianModel(source, values[0]);
        } else if (id == "sharpen") {
            const float amount = values[0];
            expected = combineModel(source, gaussianModel(source, values[1]),
                                    [amount](float s, float b) { return s + amount * (s - b); });
            if (amount == 0.0f)
                QCOMPARE(gpu, source);
        } else {
            expected = combineModel(source, gaussianModel(source, values[0]),
                                    [](float s, float b) { return s - b + 0.5f; });
        }
        VESK_COMPARE_IMAGES(premultipliedBytes(gpu), premultipliedBytes(expected), 1, 0,
                            QStringLiteral("gpu_filter_") + QTest::currentDataTag());
        if (!againstApplyCpu) {
            const int difference = maxPremultipliedDifference(gpu, cpuResult(*filter, source));
            const float sigma = id == "sharpen" ? values[1] : values[0];
            if (sigma <= blurdetail::kSampledSigmaLimit)
                QVERIFY2(difference <= 2,
                         qPrintable(QStringLiteral("%1 levels from applyCpu").arg(difference)));
            else
                qInfo("%s: largest premultiplied difference to applyCpu (box blur): %d levels",
                      QTest::currentDataTag(), difference);
        }

        // Transparent pixels out of the kernel's reach of any coverage keep colour 0.
        if (id == "blur" && values[0] >= 0.5f && values[0] <= 2.5f) {
            const uchar* row = gpu.constScanLine(h / 2);
            for (int x = 0; x < 4; ++x)
                QCOMPARE(qRgba(row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]),
                         qRgba(0, 0, 0, 0));
        }
    }

    // The live blur on premultiplied half floats: the sampled Gaussian of the stored values,
    // edges clamped; below sigma 0.5 a copy. The intermediate is a scratch image, so a blur
    // from texture A into texture B still has one.
    void liveBlurAndCopy() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        QOpenGLFunctions_4_5_Core gl;
        QVERIFY(gl.initializeOpenGLFunctions());
        const int w = 37, h = 29;
        std::vector<float> pixels(size_t(w * h * 4));
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            const float a = (i / 4) % 5 == 0 ? 0.0f : unit(rng);
            for (int c = 0; c < 3; ++c)
                pixels[i + size_t(c)] = unit(rng) * a;
            pixels[i + 3] = a;
        }
        RendererFilterPass pass;
        QVERIFY(pass.build(w, h));
        const GLuint input = halfImage(gl, w, h, pixels);
        const std::vector<float> stored = readHalf(gl, input, w, h);

        pass.copyImage(input, pass.textureB());
        QCOMPARE(readHalf(gl, pass.textureB(), w, h), stored);
        pass.gaussianBlur(input, pass.textureA(), 0.4f);
        QCOMPARE(readHalf(gl, pass.textureA(), w, h), stored);

        const float sigma = 1.7f;
        const int r = filtercompute::gaussianRadius(sigma);
        float total = 0.0f;
        const std::vector<float> weights = gaussianWeights(sigma, &total);
        std::vector<float> across(stored.size()), expected(stored.size());
        for (int pass2 = 0; pass2 < 2; ++pass2) {
            const std::vector<float>& from = pass2 == 0 ? stored : across;
            std::vector<float>& to = pass2 == 0 ? across : expected;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < 4; ++c) {
                        float sum = 0.0f;
                        for (int i = -r; i <= r; ++i) {
                            const int sx = pass2 == 0 ? std::clamp(x + i, 0, w - 1) : x;
                            const int sy = pass2 == 0 ? y : std::clamp(y + i, 0, h - 1);
                            sum += weights[size_t(i + r)] * from[size_t((sy * w + sx) * 4 + c)];
                        }
                        to[size_t((y * w + x) * 4 + c)] = sum / total;
                    }
        }
        // Texture A as the source and B as the output leaves no scratch of the two free.
        pass.copyImage(input, pass.textureA());
        pass.gaussianBlur(pass.textureA(), pass.textureB(), sigma);
        const std::vector<float> gpu = readHalf(gl, pass.textureB(), w, h);
        float worst = 0.0f;
        for (size_t i = 0; i < gpu.size(); ++i)
            worst = std::max(worst, std::abs(gpu[i] - expected[i]));
        // Two half-float roundings (the middle image and the output) of values up to 1.
        QVERIFY2(worst <= 2.0f / 1024.0f, qPrintable(QString("worst %1").arg(double(worst))));
        gl.glDeleteTextures(1, &input);
        pass.release();
    }

    // The palette pass against the CPU mapping, byte for byte on opaque pixels; transparent
    // texels pass unchanged; the table is filled again only for a new brightness curve.
    void livePaletteMatchesCpu_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("engine");
        QTest::addColumn<float>("curve");
        QTest::addColumn<QList<float>>("bits"); // R, G, B, grey
        QTest::newRow("palette nearest") << 1 << 0 << 0.95f << QList<float>{6, 6, 6, 1};
        QTest::newRow("palette convert") << 1 << 1 << 0.95f << QList<float>{6, 6, 6, 1};
        QTest::newRow("palette nearest, curve 0.62") << 1 << 0 << 0.62f << QList<float>{6, 6, 6, 1};
        QTest::newRow("palette convert, curve 0.5") << 1 << 1 << 0.5f << QList<float>{6, 6, 6, 1};
        QTest::newRow("bit depth 1-3-5") << 0 << 0 << 0.95f << QList<float>{1, 3, 5, 1};
        QTest::newRow("bit depth 8-7-2") << 0 << 1 << 0.95f << QList<float>{8, 7, 2, 1};
        QTest::newRow("greyscale 1") << 2 << 0 << 0.95f << QList<float>{6, 6, 6, 1};
        QTest::newRow("greyscale 3") << 2 << 1 << 0.95f << QList<float>{6, 6, 6, 3};
        QTest::newRow("greyscale 8") << 2 << 0 << 0.95f << QList<float>{6, 6, 6, 8};
    }

    void livePaletteMatchesCpu() {
        QFETCH(int, mode);
        QFETCH(int, engine);
        QFETCH(float, curve);
        QFETCH(QList<float>, bits);
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        QOpenGLFunctions_4_5_Core gl;
        QVERIFY(gl.initializeOpenGLFunctions());

        const std::unique_ptr<Filter> filter =
            make("limitedpal", {float(engine), curve, float(mode), bits[0], bits[1], bits[2], bits[3]});
        const auto& palette = static_cast<const LimitedPaletteFilter&>(*filter);
        const std::vector<uint32_t> keys = paletteSamples();
        const int w = 1024;
        const int opaqueRows = int((keys.size() + w - 1) / w);
        const int h = opaqueRows + 1; // the last row: transparent texels
        QImage source(w, h, QImage::Format_RGBA8888);
        source.fill(Qt::transparent);
        std::vector<float> texels(size_t(w * h * 4), 0.0f);
        for (size_t i = 0; i < size_t(w * opaqueRows); ++i) {
            const uint32_t key = keys[std::min(i, keys.size() - 1)];
            uchar* p = source.scanLine(int(i / w)) + 4 * (i % w);
            p[0] = uchar(key >> 16);
            p[1] = uchar(key >> 8);
            p[2] = uchar(key);
            p[3] = 255;
            for (int c = 0; c < 3; ++c)
                texels[4 * i + size_t(c)] = p[c] / 255.0f;
            texels[4 * i + 3] = 1.0f;
        }
        // Transparent texels with colour left in them, and one with a NaN.
        for (int x = 0; x < w; ++x) {
            float* t = &texels[size_t(((h - 1) * w + x) * 4)];
            t[0] = x == 7 ? std::nanf("") : float(x % 13) / 13.0f;
            t[1] = 0.25f;
            t[2] = 0.75f;
            t[3] = 0.0f;
        }
        const QImage expected = cpuResult(*filter, source);

        RendererFilterPass pass;
        QVERIFY(pass.build(w, h));
        const GLuint input = halfImage(gl, w, h, texels);
        const std::vector<float> stored = readHalf(gl, input, w, h);
        QVERIFY(pass.runPalettePass(palette, input, pass.textureB()));
        const std::vector<float> out = readHalf(gl, pass.textureB(), w, h);

        int mismatches = 0;
        QString first;
        for (size_t i = 0; i < size_t(w * opaqueRows); ++i) {
            const uchar* e = expected.constScanLine(int(i / w)) + 4 * (i % w);
            for (int c = 0; c < 3; ++c) {
                const long got = std::lround(out[4 * i + size_t(c)] * 255.0f);
                if (got != e[c] && mismatches++ == 0)
                    first = QString("colour %1: channel %2 is %3, the CPU gives %4")
                                .arg(keys[std::min(i, keys.size() - 1)], 6, 16, QChar('0'))
                                .arg(c)
                                .arg(got)
                                .arg(e[c]);
            }
            QCOMPARE(out[4 * i + 3], 1.0f);
        }
        QVERIFY2(mismatches == 0, qPrintable(QString("%1 mismatches; %2").arg(mismatches).arg(first)));
        for (int x = 0; x < w; ++x) {
            const size_t at = size_t(((h - 1) * w + x) * 4);
            for (int c = 0; c < 4; ++c) {
                if (std::isnan(stored[at + size_t(c)]))
                    QVERIFY(std::isnan(out[at + size_t(c)]));
                else
                    QCOMPARE(out[at + size_t(c)], stored[at + size_t(c)]);
            }
        }
        gl.glDeleteTextures(1, &input);
        pass.release();
    }

    // A layer with a filter switched on takes the frame onto the composite road; a switched
    // off one, or no stacks at all, leave a plain stack on the direct road.
    void liveFilterNeedsTheCompositeRoad() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        vesk::test::ScopedSettingsStore settings;
        Document doc(64, 48, 64, 0, CanvasShape::Rectangle);
        doc.layers->addLayer("Top");
        const Layer* top = doc.layers->layerAt(1).get();
        CanvasRenderer renderer;
        renderer.initialise();
        RenderTarget target(64, 48);
        target.bind();
        const FrameView view =
            vesk::test::viewOf(64, 48, target.framebuffer(), Colour{1.0f, 1.0f, 1.0f, 1.0f});
        LayerFilterStacks stacks;
        stacks.add(top, make("blur"));
        stacks.add(top, make("sobel"));

        renderer.render(*doc.layers, view);
        QVERIFY(!renderer.layerHasLiveFilter(top));
        QCOMPARE(renderer.lastFrameRoad(), FrameRoad::Direct);

        renderer.setLayerFilterStacks(&stacks);
        QVERIFY(renderer.layerHasLiveFilter(top));
        QVERIFY(!renderer.layerHasLiveFilter(doc.layers->layerAt(0).get()));
        renderer.render(*doc.layers, view);
        QVERIFY(renderer.lastFrameNeededComposite());
        QCOMPARE(renderer.lastFrameRoad(), FrameRoad::Composite);

        stacks.setEnabled(top, 0, false);
        QVERIFY(renderer.layerHasLiveFilter(top)); // the second one is still on
        stacks.setEnabled(top, 1, false);
        QVERIFY(!renderer.layerHasLiveFilter(top));
        renderer.render(*doc.layers, view);
        QCOMPARE(renderer.lastFrameRoad(), FrameRoad::Direct);

        // A hidden layer's filters do not count.
        stacks.setEnabled(top, 1, true);
        doc.layers->layerAt(1)->visible = false;
        renderer.render(*doc.layers, view);
        QCOMPARE(renderer.lastFrameRoad(), FrameRoad::Direct);
        renderer.releaseGlResources();
    }

    void paletteTableFilledOnlyForANewCurve() {
        GlTestContext ctx;
        VESK_RENDER_REQUIRE_GL(ctx);
        RendererFilterPass pass;
        QVERIFY(pass.build(16, 16));
        const std::unique_ptr<Filter> filter = make("limitedpal");
        const auto& palette = static_cast<const LimitedPaletteFilter&>(*filter);
        QCOMPARE(pass.paletteTableFills(), 0);
        QVERIFY(pass.runPalettePass(palette, pass.textureA(), pass.textureB()));
        QVERIFY(pass.runPalettePass(palette, pass.textureA(), pass.textureB()));
        QCOMPARE(pass.paletteTableFills(), 1);
        // Other settings leave the table as it is.
        filter->setParameter(0, 1.0f);
        filter->setParameter(2, 0.0f);
        QVERIFY(pass.runPalettePass(palette, pass.textureA(), pass.textureB()));
        QCOMPARE(pass.paletteTableFills(), 1);
        // A clone with the same curve shares the table; a new curve fills it again, once.
        const std::unique_ptr<Filter> copy = filter->clone();
        QVERIFY(pass.runPalettePass(static_cast<const LimitedPaletteFilter&>(*copy), pass.textureA(),
                                    pass.textureB()));
        QCOMPARE(pass.paletteTableFills(), 1);
        filter->setParameter(1, 0.7f);
        QVERIFY(pass.runPalettePass(palette, pass.textureA(), pass.textureB()));
        QVERIFY(pass.runPalettePass(palette, pass.textureA(), pass.textureB()));
        QCOMPARE(pass.paletteTableFills(), 2);
        QVERIFY(pass.runPalettePass(static_cast<const LimitedPaletteFilter&>(*copy), pass.textureA(),
                                    pass.textureB()));
        QCOMPARE(pass.paletteTableFills(), 3);
        pass.release();
    }
};

QTEST_MAIN(TestGpuFilters)
#include "test_gpu_filters.moc"
