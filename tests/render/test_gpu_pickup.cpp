// The colour pickup of the GPU dab pass: the deferred pickup (one colour per dab, taken at
// the flush from what the dabs before it painted) against the CPU road for every mixing
// method, direct and through the stroke buffer, from one layer and from every layer; and the
// per-pixel pickup, which only the GPU has, by its own rules: Smudge over nothing lays
// nothing, Mixer over nothing lays the brush colour, paint is dragged along the stroke, a
// stroke starts with a clean brush, the layers below and the layer under a buffer are picked
// up, the image side is clamped, and flushing often gives what one flush gives.
#include "render_test_support.h"

#include "brush/brush_engine.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "support/image_compare.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

using namespace vesk;
using namespace vesk::test;

namespace {

constexpr int kW = 150;
constexpr int kH = 110;
constexpr int kTile = 64;
constexpr int kBufferSlot = 0x2000;

struct StrokePoint {
    float x, y, pressure;
};

const StrokePoint kPath[] = {{14, 20, 0.7f}, {40, 34, 1.0f},  {70, 60, 0.4f},
                             {96, 44, 0.9f}, {120, 80, 0.6f}, {140, 98, 1.0f}};

// Red on the left, a translucent blue band, a missing tile, and clear elsewhere.
void paintBackdrop(TiledCanvas& canvas) {
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            if (x >= 128 && y < 64)
                continue;
            if (x < 60)
                canvas.setPixel(x, y, Colour{0.9f, 0.15f + float(y) / kH * 0.5f, 0.1f, 1.0f});
            else if (y < 64)
                canvas.setPixel(x, y, Colour{0.1f, 0.3f, 0.9f, 0.5f});
        }
    }
}

QImage imageOf(const TiledCanvas& canvas) {
    QImage image(kW, kH, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    canvas.readRect(0, 0, kW, kH, image.bits(), image.bytesPerLine());
    return image;
}

// A painting for one road: with allLayers the backdrop lies on a layer below the active
// one, which holds a little paint of its own.
std::shared_ptr<Document> makePainting(bool allLayers) {
    auto doc = std::make_shared<Document>(kW, kH, kTile, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
    paintBackdrop(*doc->layers->layerAt(0)->pixels);
    if (allLayers) {
        doc->layers->addLayer("top");
        doc->layers->activeIndex = 1;
        TiledCanvas& top = *doc->layers->layerAt(1)->pixels;
        for (int y = 70; y < 100; ++y)
            for (int x = 80; x < 110; ++x)
                top.setPixel(x, y, Colour{0.2f, 0.8f, 0.3f, 0.8f});
    }
    return doc;
}

} // namespace

class TestGpuPickup : public QObject {
    Q_OBJECT

    GlTestContext ctx_;
    std::unique_ptr<CanvasRenderer> renderer_;

    // One stroke through the document on the CPU road, or on the GPU road (flushed after
    // every `flushEvery` samples, and at the end).
    void strokeThrough(Document& doc, BrushEngine& e, bool gpu, bool allLayers, int flushEvery) {
        Document* d = &doc;
        e.sampler = [d, allLayers](int32_t x, int32_t y) { return d->sampleColour(x, y, allLayers, false); };
        e.setGpuDabPassAvailable(gpu);
        e.gpuAll = gpu;
        e.cpuOnly = !gpu;
        e.gpuPickupAllowed = false; // one colour per dab: the road with a CPU twin
        e.gpuPickupDeferred = gpu;
        auto flush = [&] {
            if (!gpu)
                return;
            if (doc.buffered && doc.strokeBuffer)
                renderer_->flushGpuDabs(e, *doc.strokeBuffer->pixels, kBufferSlot);
            else
                renderer_->flushGpuDabs(e, *doc.editTargetCanvas(), doc.editTargetId());
        };
        TabletInput in;
        in.x = kPath[0].x;
        in.y = kPath[0].y;
        in.pressure = kPath[0].pressure;
        doc.beginStroke(e, in);
        int samples = 0;
        for (size_t i = 1; i < sizeof kPath / sizeof kPath[0]; ++i) {
            in.x = kPath[i].x;
            in.y = kPath[i].y;
            in.pressure = kPath[i].pressure;
            doc.continueStroke(e, in, 1.0f);
            if (flushEvery > 0 && ++samples % flushEvery == 0)
                flush();
        }
        flush();
        QVERIFY(e.gpuQueue().empty());
        if (gpu) {
            renderer_->drainReadbacks();
            QVERIFY(renderer_->pendingReadbacks().empty());
        }
        doc.commitStrokeBuffer();
        doc.endStroke(e);
        e.sampler = nullptr;
        renderer_->invalidateAllTiles();
    }

    // A per-pixel pickup stroke straight into `canvas` (no document), flushed after every
    // `flushEvery` samples and at the end; the stroke's path is given.
    void perPixelStroke(BrushEngine& e, TiledCanvas& canvas, const std::vector<StrokePoint>& path,
                        int flushEvery = 0) {
        e.setGpuDabPassAvailable(true);
        e.gpuAll = true;
        e.gpuPickupAllowed = true;
        e.gpuPickupDeferred = false;
        QVERIFY(e.gpuPickupActive());
        TabletInput in;
        in.x = path[0].x;
        in.y = path[0].y;
        in.pressure = path[0].pressure;
        e.beginStroke(in, canvas);
        int samples = 0;
        for (size_t i = 1; i < path.size(); ++i) {
            in.x = path[i].x;
            in.y = path[i].y;
            in.pressure = path[i].pressure;
            e.continueStroke(in, canvas);
            if (flushEvery > 0 && ++samples % flushEvery == 0)
                renderer_->flushGpuDabs(e, canvas, 3);
        }
        renderer_->flushGpuDabs(e, canvas, 3);
        QVERIFY(e.gpuQueue().empty());
        renderer_->drainReadbacks();
        e.endStroke();
    }

    static void mixingBrush(BrushEngine& e, BlendMethod method) {
        e.settings.size = 22.0f;
        e.settings.spacing = 0.15f;
        e.settings.setTipEdgeWidth(1.5f);
        e.settings.setTipHardness(0.4f);
        e.settings.blending = 0.7f;
        e.settings.blendMethod = method;
        e.settings.persistence = 0.6f;
        e.settings.colourInject = 0.3f;
        e.settings.load = 0.8f;
        e.settings.drain = 0.2f;
        e.colour = e.foregroundColour = Colour{0.1f, 0.2f, 0.95f, 1.0f};
    }

private slots:
    void initTestCase() {
        VESK_RENDER_REQUIRE_GL(ctx_);
        renderer_ = std::make_unique<CanvasRenderer>();
        renderer_->initialise();
        QVERIFY(renderer_->gpuBrushAvailable());
    }
    void cleanupTestCase() {
        if (renderer_)
            renderer_->releaseGlResources();
        renderer_.reset();
    }

    void deferredPickupMatchesCpu_data() {
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("buffered");
        QTest::addColumn<bool>("allLayers");
        QTest::addColumn<int>("mixSpace");
        QTest::addColumn<float>("pickupSize");
        QTest::addColumn<float>("lead");
        QTest::addColumn<int>("flushEvery");
        const struct {
            const char* name;
            BlendMethod method;
            bool buffered, allLayers;
            MixSpace space;
            float pickupSize, lead;
            int flushEvery;
        } rows[] = {
            {"smudge_direct_one_layer", BlendMethod::Smudge, false, false, MixSpace::Straight, 0.5f, 0.0f, 0},
            {"smudge_buffered_one_layer", BlendMethod::Smudge, true, false, MixSpace::Linear, 0.5f, 0.3f, 0},
            {"smudge_direct_all_layers", BlendMethod::Smudge, false, true, MixSpace::Linear, 0.0f, 0.0f, 1},
            {"smudge_buffered_all_layers", BlendMethod::Smudge, true, true, MixSpace::Straight, 0.6f, 0.5f,
             2},
            {"mixer_direct_one_layer", BlendMethod::Mixer, false, false, MixSpace::Linear, 0.5f, 0.0f, 0},
            {"mixer_buffered_one_layer", BlendMethod::Mixer, true, false, MixSpace::Subtractive, 0.4f, 0.0f,
             1},
            {"mixer_direct_all_layers", BlendMethod::Mixer, false, true, MixSpace::Straight, 0.5f, -0.4f, 0},
            {"mixer_buffered_all_layers", BlendMethod::Mixer, true, true, MixSpace::Linear, 0.7f, 0.2f, 0},
            {"average_direct", BlendMethod::Average, false, false, MixSpace::Straight, 0.5f, 0.0f, 0},
            {"reservoir_buffered_all_layers", BlendMethod::Reservoir, true, true, MixSpace::Linear, 0.5f,
             0.0f, 2},
        };
        for (const auto& r : rows)
            QTest::newRow(r.name) << int(r.method) << r.buffered << r.allLayers << int(r.space)
                                  << r.pickupSize << r.lead << r.flushEvery;
    }
    // Each dab's colour is taken from the pixels the dabs before it painted, as on the CPU,
    // through the same sampler (the buffer over the layer, or every layer).
    void deferredPickupMatchesCpu() {
        QFETCH(int, method);
        QFETCH(bool, buffered);
        QFETCH(bool, allLayers);
        QFETCH(int, mixSpace);
        QFETCH(float, pickupSize);
        QFETCH(float, lead);
        QFETCH(int, flushEvery);
        // Road 0 the CPU, 1 the GPU, 2 the CPU without pickup (to show the pickup mattered).
        QImage images[3];
        for (int road = 0; road < 3; ++road) {
            auto doc = makePainting(allLayers);
            BrushEngine e(4321u);
            mixingBrush(e, BlendMethod(method));
            if (road == 2)
                e.settings.blending = 0.0f;
            e.settings.mixSpace = MixSpace(mixSpace);
            e.settings.pickupSize = pickupSize;
            e.settings.lead = lead;
            e.settings.opacity = buffered ? 0.8f : 1.0f;
            e.settings.hueJitter = 0.1f; // the generator's draws stay in step on both roads
            strokeThrough(*doc, e, road == 1, allLayers, flushEvery);
            if (QTest::currentTestFailed())
                return;
            images[road] = imageOf(*doc->layers->activeLayer()->pixels);
            if (road == 1) {
                QCOMPARE(renderer_->lastDabProgram(), RendererProgram::Brush);
            }
        }
        QString message;
        QVERIFY2(compareImages(images[1], images[0], 1, 4,
                               QStringLiteral("gpu_pickup_%1").arg(QTest::currentDataTag()), &message),
                 qPrintable(message));
        int changed = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const QColor a = images[0].pixelColor(x, y), b = images[2].pixelColor(x, y);
                const int d = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                        std::abs(a.blue() - b.blue()), std::abs(a.alpha() - b.alpha())});
                changed += d > 8 ? 1 : 0;
            }
        }
        QVERIFY2(changed > 200, qPrintable(QString::number(changed)));
    }

    void perPixelRules_data() {
        QTest::addColumn<int>("rule");
        QTest::newRow("smudge_over_empty_lays_nothing") << 0;
        QTest::newRow("mixer_over_empty_lays_the_brush_colour") << 1;
        QTest::newRow("smudge_drags_paint_along") << 2;
        QTest::newRow("each_stroke_starts_unwritten") << 3;
    }
    void perPixelRules() {
        QFETCH(int, rule);
        TiledCanvas canvas(kW, kH, kTile, 0);
        BrushEngine e(99u);
        mixingBrush(e, rule == 1 ? BlendMethod::Mixer : BlendMethod::Smudge);
        const std::vector<StrokePoint> across = {
            {20, 50, 1.0f}, {60, 52, 1.0f}, {100, 54, 1.0f}, {130, 55, 1.0f}};
        if (rule == 0 || rule == 1) {
            perPixelStroke(e, canvas, across);
            int painted = 0;
            for (int y = 0; y < kH; ++y) {
                for (int x = 0; x < kW; ++x) {
                    const Colour p = canvas.pixelAt(x, y);
                    if (p.a <= 0.0f)
                        continue;
                    ++painted;
                    if (rule == 1) {
                        QVERIFY2(std::fabs(p.r - 0.1f) <= 1.5f / 255 && std::fabs(p.g - 0.2f) <= 1.5f / 255 &&
                                     std::fabs(p.b - 0.95f) <= 1.5f / 255,
                                 qPrintable(QStringLiteral("(%1, %2): %3 %4 %5")
                                                .arg(x)
                                                .arg(y)
                                                .arg(p.r)
                                                .arg(p.g)
                                                .arg(p.b)));
                    }
                }
            }
            if (rule == 0)
                QCOMPARE(painted, 0);
            else
                QVERIFY2(painted > 1000, qPrintable(QString::number(painted)));
            QCOMPARE(renderer_->lastDabProgram(), RendererProgram::Brush);
            QCOMPARE(renderer_->pickupImageSideNow(), CanvasRenderer::pickupImageSide(22.0f));
            return;
        }
        // A red block on the left.
        for (int y = 30; y < 75; ++y)
            for (int x = 0; x < 50; ++x)
                canvas.setPixel(x, y, Colour{0.9f, 0.1f, 0.1f, 1.0f});
        if (rule == 2) {
            perPixelStroke(e, canvas, across);
            // Red carried out of the block onto the clear canvas, fading as it goes.
            const Colour near = canvas.pixelAt(62, 52);
            const Colour far = canvas.pixelAt(125, 55);
            QVERIFY2(
                near.a > 0.2f && near.r > 0.6f && near.b < 0.3f,
                qPrintable(QStringLiteral("%1 %2 %3 %4").arg(near.r).arg(near.g).arg(near.b).arg(near.a)));
            QVERIFY2(far.a < near.a, qPrintable(QStringLiteral("%1 %2").arg(far.a).arg(near.a)));
            QCOMPARE(canvas.pixelAt(60, 90).a, 0.0f);
            return;
        }
        // Rule 3: a stroke that loaded the brush with red, then one over clear canvas only.
        perPixelStroke(e, canvas, {{10, 50, 1.0f}, {45, 50, 1.0f}});
        QVERIFY(renderer_->pickupFlushCount() > 0);
        perPixelStroke(e, canvas, {{90, 95, 1.0f}, {140, 96, 1.0f}});
        for (int y = 80; y < kH; ++y)
            for (int x = 70; x < kW; ++x)
                QCOMPARE(canvas.pixelAt(x, y).a, 0.0f);
    }

    // The per-pixel pickup sees the layers below through the backdrop, and under a buffered
    // stroke the active layer through the surface; without them Smudge over the empty
    // active canvas lays nothing.
    void perPixelSeesBackdropAndSurface_data() {
        QTest::addColumn<int>("source");
        QTest::newRow("layers_below") << 0;
        QTest::newRow("layer_under_the_buffer") << 1;
        QTest::newRow("neither") << 2;
    }
    void perPixelSeesBackdropAndSurface() {
        QFETCH(int, source);
        LayerStack stack(kW, kH, kTile, uint8_t(TileFormat::Rgba8));
        stack.addLayer("below");
        stack.addLayer("active");
        QCOMPARE(stack.count(), 2);
        TiledCanvas& below = *stack.layerAt(0)->pixels;
        TiledCanvas& active = *stack.layerAt(1)->pixels;
        TiledCanvas& red = source == 1 ? active : below;
        for (int y = 30; y < 75; ++y)
            for (int x = 0; x < 50; ++x)
                red.setPixel(x, y, Colour{0.9f, 0.1f, 0.1f, 1.0f});
        TiledCanvas buffer(kW, kH, kTile, 0);
        TiledCanvas& target = source == 1 ? buffer : active;
        renderer_->setStrokeContext(source == 0 ? &stack : nullptr, 1, Colour{1, 1, 1, 1}, false);
        renderer_->setPickupSurfaceSource(source == 1 ? &active : nullptr, 1);
        renderer_->setPickupBufferAlpha(source == 1 ? 0.9f : 1.0f);
        BrushEngine e(5u);
        mixingBrush(e, BlendMethod::Smudge);
        if (source == 1) {
            e.strokeHasBuffer = true;
            e.bufferedPickupAllowed = true;
        }
        // Starts inside the block: the brush loads red there and lays it beyond.
        perPixelStroke(e, target, {{30, 52, 1.0f}, {70, 52, 1.0f}, {100, 53, 1.0f}});
        const Colour beyond = target.pixelAt(66, 52);
        if (source == 2) {
            QCOMPARE(beyond.a, 0.0f);
        } else {
            QVERIFY2(
                beyond.a > 0.2f && beyond.r > 0.6f,
                qPrintable(
                    QStringLiteral("%1 %2 %3 %4").arg(beyond.r).arg(beyond.g).arg(beyond.b).arg(beyond.a)));
        }
        if (source == 0)
            QVERIFY(renderer_->pickupBackdropCount() > 0);
        renderer_->setStrokeContext(nullptr, 0, Colour{1, 1, 1, 1}, false);
        renderer_->setPickupSurfaceSource(nullptr, -1);
        renderer_->setPickupBufferAlpha(1.0f);
        QCOMPARE(renderer_->pickupBackdropCount(), size_t(0));
        renderer_->invalidateAllTiles();
    }

    // The paint cycle flushes once per repaint: many flushes of a stroke give what one does.
    void perPixelManyFlushesMatchOne() {
        const std::vector<StrokePoint> path = {
            {10, 40, 0.8f}, {40, 50, 1.0f}, {70, 62, 0.7f}, {100, 50, 1.0f}, {135, 70, 0.9f}};
        QImage images[2];
        for (int run = 0; run < 2; ++run) {
            TiledCanvas canvas(kW, kH, kTile, 0);
            paintBackdrop(canvas);
            BrushEngine e(31u);
            mixingBrush(e, BlendMethod::Mixer);
            e.settings.mixSpace = MixSpace::Linear;
            e.hueBlend = 0.5f;
            perPixelStroke(e, canvas, path, run == 0 ? 0 : 1);
            images[run] = imageOf(canvas);
            renderer_->invalidateAllTiles();
        }
        QString message;
        QVERIFY2(
            compareImages(images[1], images[0], 1, 4, QStringLiteral("gpu_pickup_many_flushes"), &message),
            qPrintable(message));
    }

    void pickupImageSideIsClamped_data() {
        QTest::addColumn<float>("size");
        QTest::addColumn<int>("side");
        QTest::newRow("tiny") << 0.0f << 4;
        QTest::newRow("small") << 10.0f << 19;
        QTest::newRow("largest_pickup_brush") << 4020.0f << 5690;
        QTest::newRow("beyond") << 6000.0f << 5690;
    }
    void pickupImageSideIsClamped() {
        QFETCH(float, size);
        QFETCH(int, side);
        QCOMPARE(CanvasRenderer::pickupImageSide(size), side);
    }

    // A request above the largest side gets the largest side, and a new stroke clears it.
    void pickupImageRequestAboveTheLimit() {
        QVERIFY(renderer_->ensurePickupImage(9000, 77u) != 0);
        QCOMPARE(renderer_->pickupImageSideNow(), 5690);
        QVERIFY(!renderer_->pickupImageFailed());
        QVERIFY(renderer_->ensurePickupImage(16, 78u) != 0); // back to a small one
        QCOMPARE(renderer_->pickupImageSideNow(), 16);
    }
};

QTEST_MAIN(TestGpuPickup)
#include "test_gpu_pickup.moc"
