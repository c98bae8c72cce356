// The canvas widget's brush stroke driver: canvas-space samples from the pen and mouse
// handlers become one stroke of the current document. Main thread only; the GL context is
// made current around the end-of-stroke flush, drain and commit.

#include "canvas/canvas_widget.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"
#include "platform/gpu_adapters.h"
#include "platform/stroke_road.h"
#include "render/gpu_tile_cache.h"
#include "settings/app_settings.h"

namespace vesk {

namespace {

const char* const kLockedText = "Layer is locked - unlock it to paint.";
const char* const kGroupText = "Groups have no pixels to paint on - pick a layer inside it.";
const char* const kTypeLayerText = "Text layers are edited with the type tool - to paint, add a new layer or "
                                   "merge the text down first.";
const char* const kAdjustmentLayerText =
    "Adjustment layers have no pixels to paint on - paint on its mask or pick another layer.";
const char* const kFillLayerText =
    "Fill layers are drawn from their fill - rasterise the fill layer first to paint on it.";
const char* const kNothingPaintableText = "This layer has nothing to paint on - pick another layer.";
const char* const kHalfFloatText =
    "This painting holds half-float pixels, which the brushes can't paint yet.";
const char* const kSimulatedTipText =
    "This brush uses a simulated tip that Vesk Paint can't paint with yet - its "
    "settings are kept, but pick another brush to paint.";

Layer* activeLayerOf(const CanvasDocument& doc) {
    if (!doc.layers)
        return nullptr;
    const LayerStack& stack = *doc.layers;
    if (stack.activeIndex < 0 || stack.activeIndex >= stack.count())
        return nullptr;
    return stack.layerAt(stack.activeIndex).get();
}

// The canvas a stroke of this document paints: the attached document's edit target, else
// the active layer's mask while it is edited, else its pixels.
TiledCanvas* strokeTargetOf(const CanvasDocument& doc) {
    if (doc.source)
        return doc.source->editTargetCanvas();
    Layer* layer = activeLayerOf(doc);
    if (!layer)
        return nullptr;
    if (layer->editMask && layer->mask)
        return layer->mask.get();
    return layer->pixels.get();
}

// One later sample of the stroke: through the attached document, else straight into the
// target canvas.
void continueStrokeOn(CanvasDocument& doc, BrushEngine& engine, const TabletInput& sample, float zoom) {
    if (doc.source)
        doc.source->continueStroke(engine, sample, zoom);
    else if (TiledCanvas* target = strokeTargetOf(doc))
        engine.continueStroke(sample, *target);
}

// Why a press finds nothing to paint, in the words of the layer's kind.
QString nothingPaintableText(const Layer* layer, bool quickMask) {
    if (!quickMask && layer) {
        if (layer->isTypeLayer())
            return QString::fromUtf8(kTypeLayerText);
        if (layer->isAdjustmentLayer())
            return QString::fromUtf8(kAdjustmentLayerText);
        if (layer->isFillLayer())
            return QString::fromUtf8(kFillLayerText);
    }
    return QString::fromUtf8(kNothingPaintableText);
}

} // namespace

float applyPressureCurve(const AppSettings& settings, float pressure) {
    const float gamma = settings.pressureCurveGamma();
    if (std::fabs(gamma - 1.0f) <= 0.001f)
        return pressure;
    return std::pow(std::clamp(pressure, 0.0f, 1.0f), gamma);
}

void CanvasWidget::setBrushSmoothing(float amount) {
    strokeSmoothing = std::clamp(amount, 0.0f, 0.95f);
}

PickupSampler CanvasWidget::pickupSamplerFor(const CanvasDocument& doc) const {
    // Without a painting behind the view the pickup reads the stroke's target canvas.
    if (brushEngine.settings.blending <= 0.001f || !doc.source)
        return nullptr;
    std::shared_ptr<const Document> document = doc.source;
    const bool merged = sampleAllLayers;
    const bool overWhite = AppSettings::instance().blendSamplesBackground();
    const bool round = doc.shape == CanvasShape::Round;
    const float hw = float(doc.width) * 0.5f;
    const float hh = float(doc.height) * 0.5f;
    return [document, merged, overWhite, round, hw, hh](int32_t x, int32_t y) {
        if (round && hw > 0.0f && hh > 0.0f) {
            const float u = (float(x) - hw) / hw;
            const float v = (float(y) - hh) / hh;
            if (u * u + v * v > 1.0f)
                return Colour{0.0f, 0.0f, 0.0f, 0.0f};
        }
        return document->sampleColour(x, y, merged, overWhite);
    };
}

void CanvasWidget::startStabiliser(Stabiliser& stabiliser, const TabletInput& first) {
    const StabiliserOptions o = toolOptionsSource
                                    ? toolOptionsSource->stabiliserOptions()
                                    : stabiliserOptions.value_or(StabiliserOptions{0, 40.0f, 8, true});
    stabiliser.setMode(StabiliserMode(o.mode));
    stabiliser.setStringLength(std::max(o.stringLength, 1.0f));
    stabiliser.setWindow(std::clamp(o.window, 1, Stabiliser::kMaxWindow));
    stabiliser.setCatchUp(o.catchUp);
    stabiliser.begin(first);
    stabiliser.push(first);
}

void CanvasWidget::handlePointerPress(const TabletInput& sample) {
    CanvasDocument* doc = currentDocument.get();
    if (!doc)
        return;
    if (dispatchToolEvent(sample, 0))
        return;
    Layer* layer = activeLayerOf(*doc);
    if (!quickMaskOn) {
        if (!layer)
            return;
        if (layer->locked) {
            emit statusMessage(QString::fromUtf8(kLockedText), QString());
            return;
        }
        if ((layer->isGroupFolder() || layer->isGroupEnd()) && !(layer->editMask && layer->mask)) {
            emit statusMessage(QString::fromUtf8(kGroupText), QString());
            return;
        }
    }
    if (brushEngine.settings.simulatedTip != 0) {
        emit statusMessage(QString::fromUtf8(kSimulatedTipText), QString());
        return;
    }
    if (doc->limitedMode().isTimeUp() || doc->limitedMode().strokesUsedUp())
        return; // the challenge display says why

    TiledCanvas* target = strokeTargetOf(*doc);
    if (!target) {
        // A straight line would find nothing to paint either: the same refusal.
        emit statusMessage(nothingPaintableText(layer, quickMaskOn), QString());
        return;
    }
    if (target && target->format() == uint8_t(TileFormat::RgbaHalf)) {
        // Neither road paints such tiles: say so rather than paint nothing.
        emit statusMessage(QString::fromUtf8(kHalfFloatText), QString());
        return;
    }
    stroking = true;
    lastSample = sample;

    // The stroke context.
    RoundCanvasClip clip;
    if (doc->shape == CanvasShape::Round) {
        clip.on = true;
        clip.cx = doc->width * 0.5f;
        clip.cy = doc->height * 0.5f;
        clip.rx = doc->width * 0.5f;
        clip.ry = doc->height * 0.5f;
    }
    brushEngine.roundClip = clip;
    brushEngine.sampler = pickupSamplerFor(*doc);
    // A clone stroke with Sample All Layers reads the visible layers (the document installs
    // the stack reader at its stroke start).
    brushEngine.sampleAllLayers = sampleAllLayers && brushEngine.settings.cloneStamp && doc->source;
    brushEngine.cloneCache.fillBackground = AppSettings::instance().cloneSampleBackground();
    brushEngine.cloneCache.background = doc->source ? doc->source->backgroundColour : doc->paper;
    brushEngine.eraseMode = eraserMode;
    brushEngine.wrapAround = doc->seamless;
    // The whole stroke goes to the GPU when the dab pass paints this brush as the CPU does;
    // no dab of it is rasterised, so no tile has pixels on both sides at once. On a software
    // rasteriser the dab pass is far slower than the CPU road, which then paints and the
    // renderer only composites.
    const bool gpu = gpu::chooseStrokeRoad(glRendererName()).gpu() && currentRenderer &&
                     currentRenderer->gpuBrushAvailable() && currentRenderer->dabPassServes(brushEngine);
    brushEngine.setGpuDabPassAvailable(gpu);
    brushEngine.gpuAll = gpu;
    // The colour pickup of a GPU stroke: per pixel from the brush's own paint where the
    // renderer can (Mixer and Smudge on the active layer's pixels, or any target painted
    // directly), else one colour per dab taken at the flush from the painted pixels.
    const BrushSettings& brush = brushEngine.settings;
    const bool maskEdited = layer && layer->editMask && layer->mask;
    const bool plainPixelTarget = !quickMaskOn && layer && !maskEdited && !layer->isAdjustmentLayer() &&
                                  !layer->isTypeLayer() && !eraserMode;
    brushEngine.gpuPickupAllowed = gpu && !currentRenderer->pickupImageFailed();
    brushEngine.bufferedPickupAllowed = plainPixelTarget;
    brushEngine.gpuPickupDeferred = gpu && brush.blending > 0.001f && !brush.cloneStamp;
    brushEngine.strokeHasBuffer = false; // the document says otherwise at its stroke start

    if (lineArmed) {
        stroking = false;
        lineEngaged = true;
        lineAnchor[0] = lineEnd[0] = lineSnapped[0] = sample.x;
        lineAnchor[1] = lineEnd[1] = lineSnapped[1] = sample.y;
        lineStartSample = sample;
        lineEndSample = sample;
        lineMoved = false;
        linePointer = QPointF(sample.x, sample.y);
        update();
        return;
    }

    startStabiliser(brushStabiliser, sample);
    if (doc->source)
        doc->source->beginStroke(brushEngine, sample); // sets its own clip, wrap and selection
    else
        brushEngine.beginStroke(sample, *target);
    beginGpuStroke();
    lastSample = sample;
    if (brushEngine.settings.buildUp) {
        if (!buildUpTimer) {
            buildUpTimer = new QTimer(this);
            buildUpTimer->setInterval(16);
            connect(buildUpTimer, &QTimer::timeout, this, &CanvasWidget::buildUpTick);
        }
        buildUpPosition[0] = sample.x;
        buildUpPosition[1] = sample.y;
        buildUpTimer->start();
    }
    update();
}

void CanvasWidget::buildUpTick() {
    CanvasDocument* doc = currentDocument.get();
    if (!stroking || !doc) {
        if (buildUpTimer)
            buildUpTimer->stop();
        return;
    }
    // A moving pointer lays its own dabs; only a resting one is re-stamped.
    const float dx = lastSample.x - buildUpPosition[0];
    const float dy = lastSample.y - buildUpPosition[1];
    if (dx * dx + dy * dy > 1e-4f) {
        buildUpPosition[0] = lastSample.x;
        buildUpPosition[1] = lastSample.y;
        return;
    }
    TiledCanvas* target = strokeTargetOf(*doc);
    if (!target)
        return;
    if (Document* document = doc->source.get()) {
        const BrushSettings& s = brushEngine.settings;
        const double r = double(s.size) * s.scatter + double(s.size) * 0.5 + 1.0;
        const double side = std::ceil(2.0 * r) + 1.0;
        document->touchRectWrapped(*target,
                                   Rect{int32_t(std::floor(lastSample.x - r)),
                                        int32_t(std::floor(lastSample.y - r)), int32_t(side), int32_t(side)});
        if (document->buffered && document->strokeBuffer)
            target = document->strokeBuffer->pixels.get();
    }
    brushEngine.scatterDab(lastSample, 0.0f, 0.0f, *target);
    update();
}

void CanvasWidget::handlePointerMove(const TabletInput& sample) {
    CanvasDocument* doc = currentDocument.get();
    if (!doc)
        return;
    if (lineEngaged) {
        updateStraightLine(sample);
        return;
    }
    if (dispatchToolEvent(sample, 1) || !stroking)
        return;
    TabletInput out = sample;
    const StabiliserMode mode = brushStabiliser.mode();
    if (mode != StabiliserMode::Off) {
        // The stabiliser works in screen pixels: its string length shrinks on the canvas as the
        // view zooms in.
        const StabiliserResult r = brushStabiliser.step(sample, 1.0f / std::max(view.zoom, 0.0001f));
        if (!r.hasOutput) {
            update();
            return;
        }
        out = r.sample;
    } else if (strokeSmoothing > 0.0f) {
        const float s = strokeSmoothing;
        out.x = s * lastSample.x + (1.0f - s) * sample.x;
        out.y = s * lastSample.y + (1.0f - s) * sample.y;
        out.pressure = s * lastSample.pressure + (1.0f - s) * sample.pressure;
    }
    continueStrokeOn(*doc, brushEngine, out, view.zoom);
    lastSample = out;
    requestStrokeFrame();
}

void CanvasWidget::handlePointerRelease(const TabletInput& sample) {
    CanvasDocument* doc = currentDocument.get();
    if (!doc)
        return;
    if (dispatchToolEvent(sample, 2))
        return;
    if (lineEngaged) {
        commitStraightLine(sample);
        return;
    }
    if (!stroking)
        return;
    stroking = false;
    if (buildUpTimer)
        buildUpTimer->stop();
    if (brushStabiliser.mode() != StabiliserMode::Off) {
        for (const TabletInput& s : brushStabiliser.finish(sample, 1.0f / std::max(view.zoom, 0.0001f))) {
            continueStrokeOn(*doc, brushEngine, s, view.zoom);
            lastSample = s;
        }
    } else {
        // Smoothing trails every sample behind the pen, and a release may come from further on
        // than the last move the system delivered (it merges moves on a busy machine): without
        // this tail the stroke would end short of the pen. The release itself often carries no pressure (a
        // mouse's always, a pen's as it lifts), so the tail keeps the pressure the stroke has reached and the
        // engine ramps towards it as along any segment.
        const float dx = sample.x - lastSample.x;
        const float dy = sample.y - lastSample.y;
        if (dx * dx + dy * dy > 1e-6f) {
            TabletInput tail = sample;
            tail.pressure = lastSample.pressure;
            continueStrokeOn(*doc, brushEngine, tail, view.zoom);
            lastSample = tail;
        }
    }
    endStroke();
}

void CanvasWidget::endStroke() {
    stroking = false;
    if (buildUpTimer)
        buildUpTimer->stop();
    Document* document = currentDocument ? currentDocument->source.get() : nullptr;
    settleAndCommitStroke();
    if (document)
        document->endStroke(brushEngine); // one "Brush Stroke" entry when a pixel changed
    else
        brushEngine.endStroke();
    brushEngine.sampler = nullptr;
    lastStrokeEndX = lastSample.x;
    lastStrokeEndY = lastSample.y;
    lastStrokeEndValid = true;
    emit strokeCompleted();
    update();
}

void CanvasWidget::settleAndCommitStroke() {
    const bool gl = glInitialised;
    if (gl) {
        makeCurrent();
        flushGpuDabs();
        if (currentRenderer)
            currentRenderer->drainReadbacks();
    }
    commitStroke();
    if (gl)
        doneCurrent();
}

void CanvasWidget::beginGpuStroke() {
    if (!currentDocument || !currentRenderer)
        return;
    CanvasDocument& doc = *currentDocument;
    Document* document = doc.source.get();
    // The document has decided on its buffer by now, so the engine knows where the pickup
    // runs: per pixel on the GPU, or deferred to one colour per dab.
    const bool gpuPickup = brushEngine.gpuDabPassAvailable() && brushEngine.gpuPickupActive();
    const bool buffered = gpuPickup && document && document->buffered;
    brushEngine.gpuPickupDeferred = brushEngine.gpuPickupDeferred && !gpuPickup;
    const LayerStack* stack = doc.layers.get();
    const int active = stack ? stack->activeIndex : -1;
    const Colour background = document ? document->backgroundColour : doc.paper;
    currentRenderer->setStrokeContext(gpuPickup && sampleAllLayers ? stack : nullptr, active, background,
                                      AppSettings::instance().blendSamplesBackground());
    Layer* layer = activeLayerOf(doc);
    currentRenderer->setPickupSurfaceSource(buffered && layer ? layer->pixels.get() : nullptr, active);
    currentRenderer->setPickupBufferAlpha(buffered ? document->commitOpacity : 1.0f);
}

void CanvasWidget::flushGpuDabs() {
    CanvasDocument* doc = currentDocument.get();
    if (!doc || !currentRenderer || brushEngine.gpuQueue().empty())
        return;
    TiledCanvas* target = nullptr;
    int slot = 0;
    if (Document* document = doc->source.get()) {
        if (document->buffered && document->strokeBuffer) {
            target = document->strokeBuffer->pixels.get();
            slot = kStrokeBufferSlot;
        } else {
            target = document->editTargetCanvas();
            slot = document->editTargetId();
        }
    } else {
        target = strokeTargetOf(*doc);
        Layer* layer = activeLayerOf(*doc);
        slot = doc->layers ? doc->layers->activeIndex : 0;
        if (layer && layer->editMask && layer->mask)
            slot |= kMaskSlotBit;
    }
    if (target)
        currentRenderer->flushGpuDabs(brushEngine, *target, slot);
    else
        brushEngine.gpuQueue().clear();
}

void CanvasWidget::commitStroke() {
    Document* document = currentDocument ? currentDocument->source.get() : nullptr;
    if (document && document->buffered) {
        const bool quickMask = document->quickMaskTarget;
        document->commitStrokeBuffer();
        // The quick mask is drawn from its own slot; the layer tiles the commit wrote have
        // moved on in revision, which the tile cache notices by itself.
        if (quickMask && currentRenderer)
            currentRenderer->invalidateTiles(kQuickMaskSlot, document->quickMaskChanged);
    }
    if (!currentRenderer)
        return;
    currentRenderer->invalidateLayer(kStrokeBufferSlot);
    currentRenderer->resetStrokeOverlay();
}

} // namespace vesk
