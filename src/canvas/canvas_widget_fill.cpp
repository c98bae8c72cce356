// The canvas widget's colour in and out: the eyedropper and its swatch, the clone stamp's
// frozen source block, and filling the edit target with one colour. Main thread only.

#include "canvas/canvas_widget.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "settings/app_settings.h"
#include "document/document.h"
#include "document/layers/layer_stack.h"
#include "tools/colour_fill.h"
#include "tools/eyedropper_size.h"

namespace vesk {

namespace {

// Maps a widget position to a canvas pixel and reads the colour there, either handing it to the
// brush or returning it for the swatch. A pick in clone mode first records the source point and
// caches a block of pixels around it, then still picks the colour. The clone methods share two
// document references, one for the source and one for the cached block, and a background resample
// runs only while both name the same living document. The fill leaves the pixels to colourfill,
// then refreshes the view.
const Colour kMidGrey{0.5f, 0.5f, 0.5f, 1.0f};

// Tests against the ellipse that touches the canvas edges, so a canvas of unequal sides works too.
// On 100 by 50, pixel (0, 25) gives exactly 1 and is inside, while (99, 49) gives about 1.88 and
// is outside. Both sides must be above zero; the caller's range check ensures that.
bool insideRoundCanvas(int x, int y, int w, int h) {
    const double hx = w / 2.0, hy = h / 2.0;
    const double nx = (x - hx) / hx, ny = (y - hy) / hy;
    return nx * nx + ny * ny <= 1.0;
}

} // namespace

int CanvasWidget::snappedSampleSize() const {
    return eyedropper::snapSampleSize(AppSettings::instance().eyedropperSampleSize());
}

void CanvasWidget::sampleColourAt(float x, float y, bool preview) {
    Document* doc = currentDocument ? currentDocument->source.get() : nullptr;
    if (!doc)
        return;
    const LimitedMode& limits = currentDocument->limitedMode();
    if (limits.blockColourSampler)
        return;
    // A start of 0 skips the time check; otherwise picking stops once less than one whole second
    // is left.
    if (limits.limitTime && limits.timerStartMs != 0 && limits.secondsLeft(challengeClockMs()) < 1)
        return;
    const QPointF c = unprojectToCanvas(QPointF(x, y));
    int px = 0, py = 0;
    if (!canvasPixelAt(float(c.x()), float(c.y()), &px, &py))
        return;
    const int w = doc->width(), h = doc->height();
    if (px < 0 || py < 0 || px >= w || py >= h)
        return;
    if (doc->canvasShape == CanvasShape::Round && !insideRoundCanvas(px, py, w, h))
        return;

    // The point and its flag must be set before the call, which returns at once without the flag.
    if (brushEngine.settings.cloneStamp) {
        cloneSourceDocument = currentDocument->source;
        cloneSampledDocument = currentDocument->source;
        brushEngine.cloneSource = Point2D{float(px), float(py)};
        brushEngine.cloneSourceSet = true;
        sampleCloneSource();
    }

    const BakedAdjustmentList baked = doc->layers->bakeAdjustments();
    Colour colour{0.0f, 0.0f, 0.0f, 1.0f};
    if (!doc->sampleEyedropperArea(px, py, snappedSampleSize(), sampleAllLayers, &baked, colour))
        return;
    const QuantiseSettings q = AppSettings::instance().quantiseSettings();
    if (q.enabled)
        colour = q.quantise(colour);
    brushEngine.colour = colour;
    brushEngine.foregroundColour = colour;
    emit fgBgChanged(brushEngine.foregroundColour, brushEngine.backgroundColour);
    // A preview has already changed the brush colour by here; it differs only in its signal and in
    // not counting as a pick.
    if (preview) {
        emit colourPreview(colour);
    } else {
        emit colourSampled(colour);
        addStat(&currentDocument->statistics(), &PaintStats::colourPicks);
    }
    update();
}

Colour CanvasWidget::eyedropperSwatchSample(float x, float y) const {
    const Document* doc = currentDocument ? currentDocument->source.get() : nullptr;
    if (!doc)
        return kMidGrey;
    const QPointF c = unprojectToCanvas(QPointF(x, y));
    int px = 0, py = 0;
    if (!canvasPixelAt(float(c.x()), float(c.y()), &px, &py))
        return kMidGrey;
    const BakedAdjustmentList baked = doc->layers->bakeAdjustments();
    Colour colour{0.0f, 0.0f, 0.0f, 1.0f};
    if (!doc->sampleEyedropperArea(px, py, snappedSampleSize(), sampleAllLayers, &baked, colour))
        return kMidGrey;
    return colour;
}

void CanvasWidget::sampleCloneSource() {
    Document* doc = currentDocument ? currentDocument->source.get() : nullptr;
    if (!doc || !brushEngine.cloneSourceSet)
        return;
    cloneFromComposite = sampleAllLayers;
    PickupCache& cache = brushEngine.cloneCache;
    cache.fillBackground = AppSettings::instance().cloneSampleBackground();
    cache.background = doc->backgroundColour;
    // A resample always reads the painting on screen.
    cloneSourceDocument = currentDocument->source;
    TiledCanvas* target = doc->editTargetCanvas();
    if (!target)
        return;
    // The reach is at least 256 pixels each way, then clipped to the canvas. A size of 40 with the
    // source at (100, 300) on 1000 by 1000 gives x 0 to 356 and y 44 to 556, a block of 356 by
    // 512.
    const float r = std::max(brushEngine.settings.size, 256.0f);
    const float sx = brushEngine.cloneSource.x, sy = brushEngine.cloneSource.y;
    const int32_t left = std::max(int32_t(std::floor(sx - r)), 0);
    const int32_t top = std::max(int32_t(std::floor(sy - r)), 0);
    const int32_t right = std::min(int32_t(std::ceil(sx + r)), doc->width());
    const int32_t bottom = std::min(int32_t(std::ceil(sy + r)), doc->height());
    const int32_t w = right - left, h = bottom - top;
    if (w <= 0 || h <= 0)
        return;
    bool filled = false;
    if (cloneFromComposite) {
        const LayerStack* stack = doc->layers.get();
        // The gather works on tightly packed rows, while the output has its own stride in bytes,
        // so rows are copied across one by one. Copying the output in first means pixels the
        // gather leaves alone return unchanged.
        const LayerRegionReader reader = [stack](int32_t x, int32_t y, int32_t rw, int32_t rh, uint8_t* out,
                                                 int64_t stride) {
            std::vector<uint32_t> rows(size_t(rw) * size_t(rh));
            for (int32_t row = 0; row < rh; ++row)
                std::memcpy(rows.data() + size_t(row) * size_t(rw), out + int64_t(row) * stride,
                            size_t(rw) * 4);
            stack->gatherVisibleForSampling(x, y, rw, rh, rows, rw);
            for (int32_t row = 0; row < rh; ++row)
                std::memcpy(out + int64_t(row) * stride, rows.data() + size_t(row) * size_t(rw),
                            size_t(rw) * 4);
        };
        filled = PickupCache::sampleAllLayers(cache, reader, left, top, w, h);
    } else {
        filled = PickupCache::sampleLayer(cache, *target, left, top, w, h);
    }
    if (filled)
        cloneSampledDocument = cloneSourceDocument;
}

void CanvasWidget::resampleCloneSourceForBackground() {
    // The null test matters: two expired references would both lock to null and compare equal.
    const std::shared_ptr<Document> source = cloneSourceDocument.lock();
    if (source && source == cloneSampledDocument.lock())
        sampleCloneSource();
}

void CanvasWidget::fillWithColour(const Colour& colour, bool preserveTransparency) {
    Document* doc = currentDocument ? currentDocument->source.get() : nullptr;
    if (!doc)
        return;
    const colourfill::Result r = colourfill::fill(*doc, colour, preserveTransparency, challengeClockMs());
    // A refused fill leaves caches and view alone.
    if (!r.filled)
        return;
    invalidateCanvasCaches(r.target);
    if (r.maskTarget)
        emit maskChanged();
    update();
}

} // namespace vesk
