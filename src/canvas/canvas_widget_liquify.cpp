// Liquify on the canvas: the session that lifts a window of pixels out of each target layer,
// the pointer and keys that put dabs on the GPU field, the strokes undone and replayed inside
// the session, the live preview in the renderer's floating slots, and apply and cancel. The
// pixel work lives in tools/liquify_session, the field and the warp in render/liquify_gpu.
// GUI thread only; every GL call sits between makeCurrent and doneCurrent, or inside paintGL.
#include "canvas/canvas_widget.h"

#include "settings/app_settings.h"
#include "canvas/cursor_draw.h"
#include "canvas/gpu_pane_renderer.h"
#include "canvas/key_bindings.h"
#include "document/document.h"
#include "document/document_stats.h"
#include "document/history/history.h"
#include "document/history/history_entry.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/selection/selection.h"
#include "document/tiles/tiled_canvas.h"
#include "render/liquify_gpu.h"
#include "render/view_scale.h"

#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// A code passes when it is not negative, is not the quick mask and has no mask bit.
// renderLiquifyInto goes on to use such a code as a layer index, while paintLiquifyPreview draws
// exactly the codes that fail here, so each target belongs to one of the two passes.
bool isPlainLayerCode(int32_t code) {
    return code >= 0 && code != kEditTargetQuickMask && !(code & kEditTargetMaskBit);
}

QString shortcutText(const char* id) {
    return boundKey(QString::fromLatin1(id)).toString(QKeySequence::NativeText);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Queries and settings

int CanvasWidget::liquifyHistoryCount() const {
    return liquify.active ? int(liquify.strokes.size()) : 0;
}

// The position counts the strokes in effect, not the strokes stored: after two undos in a
// five-stroke session it is 3 while liquifyHistoryCount still gives 5. A result of 0 means either
// no session or all strokes undone.
int CanvasWidget::liquifyActiveFlag() const {
    return liquify.active ? liquify.historyPosition : 0;
}

// The engine object is created on first request and then kept. Creating it does not size it for a
// window: beginLiquify calls setUp for that, so other callers test isReady as well as the pointer.
LiquifyGpu& CanvasWidget::liquifyEngine() {
    if (!liquifyGpu)
        liquifyGpu = std::make_unique<LiquifyGpu>();
    return *liquifyGpu;
}

void CanvasWidget::setLiquifyMode(uint8_t mode) {
    liquify.mode = std::min<uint8_t>(mode, 6);
    update();
}

void CanvasWidget::setLiquifyBrushSize(float size) {
    liquify.size = std::clamp(size, kLiquifyMinSize, kLiquifyMaxSize);
    update();
}

void CanvasWidget::setLiquifyStrength(float strength) {
    liquify.strength = std::clamp(strength, kLiquifyMinStrength, kLiquifyMaxStrength);
    update();
}

float CanvasWidget::liquifyViewZoom() const {
    return canvasAxisDevicePixels(viewMatrix, deviceWidth(), deviceHeight());
}

// The main target comes first and the extras follow in list order. Entries may be null when a code
// no longer resolves, so callers test each pointer. The list is built from the session's target
// codes, so it has to be taken before those are reset.
std::vector<TiledCanvas*> CanvasWidget::liquifyCanvases() const {
    std::vector<TiledCanvas*> out;
    Document* doc = sourceDocument();
    if (!doc)
        return out;
    out.push_back(doc->editTarget(liquify.targetCode));
    for (const LiquifySession& extra : liquifyExtras)
        out.push_back(doc->editTarget(extra.targetCode));
    return out;
}

// ---------------------------------------------------------------------------------------------
// Begin

void CanvasWidget::beginLiquify() {
    Document* doc = sourceDocument();
    if (!doc || liquify.active)
        return;
    // Pending edits are committed before the active layer, the selection and the targets are read,
    // because each commit can change what the session is about to lift.
    if (modal.freeTransform)
        commitFreeTransform();
    if (modal.selectionTransform)
        commitSelectionTransform();
    if (modal.typeEdit)
        commitTypeLayer();
    const LayerPtr active =
        doc->layers->contains(doc->layers->activeIndex) ? doc->layers->activeLayer() : nullptr;
    if (!active || active->locked)
        return;
    if (doc->limits.limitTime && doc->limits.secondsLeft() < 1)
        return;

    const std::vector<int32_t> targets = collectTransformTargets();
    if (targets.empty())
        return;
    TiledCanvas* first = doc->editTarget(targets.front());
    if (!first)
        return;
    const int targetCount = int(targets.size());
    // A selection decides the region even when the layers have pixels outside it. Without one, the
    // extent of the target pixels is used, and an empty region ends the attempt before any session
    // state has been touched.
    Rect region;
    if (doc->hasSelection())
        region = doc->selection->bounds();
    else
        region = targetCount > 1 ? liquifyTargetBounds(targets) : first->opaqueBounds();
    if (region.isEmpty())
        return;
    const Rect window = liquifyWindow(doc->width(), doc->height(), region, targetCount);
    if (window.isEmpty())
        return;

    const Selection* weights = doc->hasSelection() ? doc->selection.get() : nullptr;
    liquify.resetKeepingSettings();
    liquifyExtras.clear();
    liquify.targetCode = targets.front();
    // The first target is essential, so a failed snapshot abandons the session. An extra target
    // that fails below is merely left out, and the texture count is therefore taken from
    // liquifyExtras and not from targets.
    if (!liquify.takeSnapshot(*first, weights, window)) {
        liquify.resetKeepingSettings();
        return;
    }
    for (size_t i = 1; i < targets.size(); ++i) {
        TiledCanvas* canvas = doc->editTarget(targets[i]);
        if (!canvas)
            continue;
        LiquifySession extra;
        extra.targetCode = targets[i];
        if (extra.takeSnapshot(*canvas, weights, window))
            liquifyExtras.push_back(std::move(extra));
    }

    bool ready = false;
    if (glInitialised) {
        makeCurrent();
        LiquifyGpu& gpu = liquifyEngine();
        const int32_t count = int32_t(liquifyExtras.size()) + 1;
        // Textures are rebuilt only when the window size or the number of targets differs from
        // what the engine holds. Texture 0 belongs to liquify and texture i to liquifyExtras[i -
        // 1]; the preview and the read-back rely on the same numbering.
        if (!gpu.isReady() || gpu.windowWidth() != window.width || gpu.windowHeight() != window.height ||
            gpu.targetCount() != count)
            gpu.setUp(window.width, window.height, count);
        ready = gpu.isReady();
        if (ready) {
            gpu.uploadTarget(0, liquify.snapshot());
            for (size_t i = 0; i < liquifyExtras.size(); ++i)
                gpu.uploadTarget(int(i) + 1, liquifyExtras[i].snapshot());
            // The displacement starts from nothing, and the preview is rendered at once so that
            // the output textures hold an unwarped picture before the first stroke.
            gpu.clearField();
            refreshLiquifyPreview();
        }
        doneCurrent();
    }
    // The canvases are collected here because the failure branch clears the extras and the target
    // code, after which liquifyCanvases could no longer find them.
    const std::vector<TiledCanvas*> canvases = liquifyCanvases();
    if (!ready) {
        qWarning("liquify: gpu init failed - session aborted");
        // Restoring has to come before the two resets, since it walks the extras and uses the
        // pixels each session took. This branch also runs when GL was never initialised, because
        // ready then stays false.
        restoreLiquifyTargets();
        liquifyExtras.clear();
        liquify.resetKeepingSettings();
        for (TiledCanvas* canvas : canvases)
            if (canvas)
                invalidateCanvasCaches(canvas);
        invalidateCanvasCaches(nullptr);
        return;
    }
    for (TiledCanvas* canvas : canvases)
        if (canvas)
            canvas->touchAllTiles();
    if (!liquifyTimer) {
        liquifyTimer = new QTimer(this);
        liquifyTimer->setInterval(16);
        connect(liquifyTimer, &QTimer::timeout, this, &CanvasWidget::liquifyRepeatTick);
    }
    liquify.active = true;
    modal.liquify = true;
    addStat(&doc->stats, &PaintStats::liquifySessions);
    for (TiledCanvas* canvas : canvases)
        if (canvas)
            invalidateCanvasCaches(canvas);
    setFocus(Qt::OtherFocusReason);
    updateCursor();
    emit liquifyModeChanged(true);
    emit liquifyHistoryChanged();
    update();
}

// ---------------------------------------------------------------------------------------------
// Pointer

void CanvasWidget::liquifyPress(const TabletInput& sample) {
    if (!liquify.active || brushAdjustDrag)
        return;
    liquify.pointerDown = true;
    modal.liquifyStroke = true;
    liquify.lastPosition = QPointF(sample.x, sample.y);
    // A sample that reports no pressure counts as full pressure, so such a device still paints. In
    // liquifyMove a zero leaves the last positive value in place instead.
    liquify.pressure = sample.pressure > 0.0f ? sample.pressure : 1.0f;
    liquify.strokeSeed = float(QRandomGenerator::global()->generateDouble());
    liquify.startStroke();
    // Every mode but 0 acts on the spot, so the press itself puts down a dab. Mode 0 takes its
    // direction from the movement and has nothing to apply until liquifyMove; the timer runs for
    // it too, but liquifyRepeatTick returns early.
    if (liquify.mode != 0 && glInitialised) {
        makeCurrent();
        liquifyDab(liquify.lastPosition, QPointF(0, 0));
        refreshLiquifyPreview();
        doneCurrent();
    }
    if (liquifyTimer)
        liquifyTimer->start();
    update();
}

void CanvasWidget::liquifyMove(const TabletInput& sample) {
    if (!liquify.active || !liquify.pointerDown)
        return;
    const QPointF to(sample.x, sample.y);
    const QPointF delta = to - liquify.lastPosition;
    const double length = std::hypot(delta.x(), delta.y());
    // Very short moves do not change the direction, because their angle is mostly jitter. The
    // stored vector has unit length: a move of (3, 4) has length 5 and gives (0.6, 0.8).
    if (length > 0.25)
        liquify.lastDirection = delta / length;
    if (liquify.mode == 0 && length > 0.0 && glInitialised) {
        makeCurrent();
        // A long pointer move is cut into steps that depend on the brush size, and each becomes a
        // dab of its own. lastPosition is advanced only afterwards, as the steps start from the
        // old one.
        for (const LiquifyPushStep& step : liquifyPushSteps(liquify.lastPosition, to, liquify.size))
            liquifyDab(step.end, step.step);
        refreshLiquifyPreview();
        doneCurrent();
    }
    liquify.lastPosition = to;
    if (sample.pressure > 0.0f)
        liquify.pressure = sample.pressure;
    update();
}

void CanvasWidget::liquifyRelease(const TabletInput&) {
    if (!liquify.active || !liquify.pointerDown)
        return;
    liquify.pointerDown = false;
    modal.liquifyStroke = false;
    if (liquifyTimer)
        liquifyTimer->stop();
    // The timer is stopped and pointerDown cleared first, so no further dab can join the stroke
    // once it is closed.
    liquify.closeStroke();
    emit liquifyHistoryChanged();
    update();
}

// This keeps the non-push modes working while the pointer rests: about every 16 ms another dab
// lands at the last position, with the latest pressure. Each one is recorded like any other dab,
// so a replay repeats the same number of them.
void CanvasWidget::liquifyRepeatTick() {
    if (!liquify.active || !liquify.pointerDown || liquify.mode == 0 || !glInitialised)
        return;
    makeCurrent();
    liquifyDab(liquify.lastPosition, QPointF(0, 0));
    refreshLiquifyPreview();
    doneCurrent();
    update();
}

// The context is current.
void CanvasWidget::liquifyDab(QPointF canvasPoint, QPointF step) {
    if (!liquifyGpu || !liquifyGpu->isReady())
        return;
    LiquifyDab dab;
    // The state of Alt is folded into the mode here and stored with the dab. Undo and redo
    // therefore give the same result whatever keys are held when they run.
    dab.mode = liquifyShaderMode(liquify.mode, altHeld);
    const float pressure = std::clamp(liquify.pressure, 0.05f, 1.0f);
    const QPointF dir = liquify.mode == 0 ? step : liquify.lastDirection;
    // Dabs are stored relative to the session window, not the canvas. With the window at (100,
    // 50), a canvas point of (130, 80) becomes (30, 30).
    dab.centreX = float(canvasPoint.x() - liquify.window.x);
    dab.centreY = float(canvasPoint.y() - liquify.window.y);
    dab.radius = liquify.size * 0.5f;
    // Pressure scales the strength but never falls below 0.05: a touch of 0.01 at strength 0.5
    // gives 0.05 * 0.5 = 0.025.
    dab.strength = pressure * liquify.strength;
    dab.dirX = float(dir.x());
    dab.dirY = float(dir.y());
    dab.seed = liquify.strokeSeed;
    liquifyGpu->applyDab(dab.mode, dab.centreX, dab.centreY, dab.radius, dab.strength, dab.dirX, dab.dirY,
                         dab.seed);
    // Only dabs that reached the field are recorded, since the method returns early without a
    // ready engine. The list must hold everything applyDab needs, because undo rebuilds the field
    // from it.
    liquify.currentStroke.push_back(dab);
}

// ---------------------------------------------------------------------------------------------
// Preview

// The context is current.
void CanvasWidget::refreshLiquifyPreview() {
    if (!liquifyGpu || !liquifyGpu->isReady())
        return;
    // The mesh spacing follows the longer side of the window within limits: 2000 pixels give 50,
    // 400 would give 10 and is raised to 16, and 5000 would give 125 and is lowered to 96.
    const int32_t longer = std::max(liquify.window.width, liquify.window.height);
    const float spacing = std::clamp(float(longer) / 40.0f, 16.0f, 96.0f);
    const float zoom = liquifyViewZoom();
    liquifyGpu->renderWarp(liquify.showMesh, spacing, zoom);
    // The zoom used for this render is remembered, so that the paint passes can tell when a
    // visible mesh was drawn for another zoom.
    liquifyPreviewZoom = zoom;
}

// Before the renderer composites (inside paintGL): the warped targets that are visible plain
// layers take the floating slot of their index and are drawn in their layer's place.
void CanvasWidget::renderLiquifyInto() {
    auto* gpuPane = dynamic_cast<GpuPaneRenderer*>(currentRenderer);
    const Document* doc = sourceDocument();
    if (!liquify.active || !gpuPane || !doc || !liquifyGpu || !liquifyGpu->isReady())
        return;
    const float zoom = liquifyViewZoom();
    // Only a shown mesh makes the output depend on the zoom. The tolerance is relative: at zoom 2
    // a change above 0.00002 renders again, while float noise between frames does not.
    if (liquify.showMesh && std::abs(zoom - liquifyPreviewZoom) > 1e-5f * std::max(std::abs(zoom), 1e-6f))
        refreshLiquifyPreview();
    const Rect& w = liquify.window;
    for (int i = 0; i <= int(liquifyExtras.size()); ++i) {
        const int32_t code = i == 0 ? liquify.targetCode : liquifyExtras[size_t(i - 1)].targetCode;
        if (!isPlainLayerCode(code) || !doc->layers->contains(code) || !doc->layers->isShown(code))
            continue;
        gpuPane->gpu().setFloatingTexture(liquifyGpu->outputTexture(i), w.width, w.height, w.x, w.y, code,
                                          1.0f, i);
    }
}

// After the renderer composites: masks and the quick mask show their warped window over it.
void CanvasWidget::paintLiquifyPreview() {
    auto* gpuPane = dynamic_cast<GpuPaneRenderer*>(currentRenderer);
    if (!liquify.active || !gpuPane || !liquifyGpu || !liquifyGpu->isReady())
        return;
    const float zoom = liquifyViewZoom();
    // When renderLiquifyInto has already refreshed the mesh for this zoom in the same frame, the
    // test fails and the warp is not rendered twice.
    if (liquify.showMesh && std::abs(zoom - liquifyPreviewZoom) > 1e-5f * std::max(std::abs(zoom), 1e-6f))
        refreshLiquifyPreview();
    const Rect& w = liquify.window;
    for (int i = 0; i <= int(liquifyExtras.size()); ++i) {
        const int32_t code = i == 0 ? liquify.targetCode : liquifyExtras[size_t(i - 1)].targetCode;
        if (isPlainLayerCode(code))
            continue;
        gpuPane->gpu().drawFloatingQuadTexture(liquifyGpu->outputTexture(i), w.width, w.height, w.x, w.y,
                                               viewMatrix, 1.0f);
    }
    // The brush circle and its strength ring, in GL before any painter runs over the frame.
    const qreal ratio = devicePixelRatioF();
    // The stored pointer position is in widget units and is scaled to device pixels, the unit
    // liquifyViewZoom already works in. A brush that would be tiny on screen is still drawn with a
    // radius of 2.
    if ((penInProximity || pointerOverCanvas || brushAdjustDrag) && currentRenderer) {
        const float zoom = liquifyViewZoom();
        const float radius = std::max(2.0f, liquify.size * 0.5f * zoom);
        const float cx = float(lastPointerX * ratio), cy = float(lastPointerY * ratio);
        const float line = float(1.5 * ratio);
        currentRenderer->drawBrushCircle(cx, cy, std::max(0.0f, radius - line), radius, deviceWidth(),
                                         deviceHeight(), 1.0f);
        // The inner ring shows the strength as a share of the radius: strength 0.5 on a radius of
        // 100 puts it at 50. Near full strength it would run into the outer circle, so it is left
        // out.
        const float inner = radius * std::clamp(liquify.strength, 0.05f, 1.0f);
        if (radius - 2.0f * float(ratio) > inner)
            currentRenderer->drawBrushCircle(cx, cy, std::max(0.0f, inner - line), inner, deviceWidth(),
                                             deviceHeight(), 0.5f);
    }
}

// ---------------------------------------------------------------------------------------------
// History inside the session

void CanvasWidget::applyLiquifyStroke(const std::vector<LiquifyDab>& stroke) {
    for (const LiquifyDab& d : stroke)
        liquifyGpu->applyDab(d.mode, d.centreX, d.centreY, d.radius, d.strength, d.dirX, d.dirY, d.seed);
}

void CanvasWidget::replayLiquifyTo(int position) {
    if (!liquify.active)
        return;
    // The field is rebuilt from empty, because a dab is only ever added and cannot be taken out.
    // Going from position 5 to 4 clears the field and runs the first four strokes again. The later
    // strokes stay in the list, which is what redo draws on.
    const int n = std::clamp(position, 0, int(liquify.strokes.size()));
    if (glInitialised && liquifyGpu && liquifyGpu->isReady()) {
        makeCurrent();
        liquifyGpu->clearField();
        for (int i = 0; i < n; ++i)
            applyLiquifyStroke(liquify.strokes[size_t(i)]);
        refreshLiquifyPreview();
        doneCurrent();
    }
    liquify.historyPosition = n;
    emit liquifyHistoryChanged();
    update();
}

void CanvasWidget::undoLiquifyStroke() {
    if (!liquify.active || liquify.pointerDown)
        return;
    if (liquify.historyPosition > 0)
        replayLiquifyTo(liquify.historyPosition - 1);
}

void CanvasWidget::redoLiquifyStroke() {
    if (!liquify.active || liquify.pointerDown)
        return;
    const int at = liquify.historyPosition;
    if (at < 0 || at >= int(liquify.strokes.size()))
        return;
    // The field already holds the strokes before this position, so adding the next one is enough
    // and nothing needs clearing.
    if (glInitialised && liquifyGpu && liquifyGpu->isReady()) {
        makeCurrent();
        applyLiquifyStroke(liquify.strokes[size_t(at)]);
        refreshLiquifyPreview();
        doneCurrent();
    }
    liquify.historyPosition = at + 1;
    emit liquifyHistoryChanged();
    update();
}

void CanvasWidget::jumpLiquifyHistory(int position) {
    if (!liquify.active || liquify.pointerDown)
        return;
    // One step forward takes the cheap path through redo; any other change replays from the start.
    // From position 3, a jump to 4 applies one stroke, while a jump to 2 applies two to a cleared
    // field. Jumping to the current position does nothing.
    if (position == liquify.historyPosition + 1)
        redoLiquifyStroke();
    else if (position != liquify.historyPosition)
        replayLiquifyTo(position);
}

void CanvasWidget::toggleLiquifyMesh() {
    liquify.showMesh = !liquify.showMesh;
    if (liquify.active && glInitialised) {
        makeCurrent();
        refreshLiquifyPreview();
        doneCurrent();
    }
    update();
}

// ---------------------------------------------------------------------------------------------
// Apply, cancel, teardown

void CanvasWidget::endLiquify() {
    if (!liquify.active) {
        modal.liquify = false;
        return;
    }
    if (liquifyTimer)
        liquifyTimer->stop();
    liquify.pointerDown = false;
    modal.liquifyStroke = false;
    // A stroke still in progress is closed before hasEdits is asked, so applying in the middle of
    // a drag takes that stroke into account.
    liquify.closeStroke();
    Document* doc = sourceDocument();
    const bool edits = liquify.hasEdits() && liquifyGpu && liquifyGpu->isReady() && glInitialised;
    std::vector<QImage> warped;
    if (edits) {
        makeCurrent();
        // The mesh is rendered into the same output that is read back below. The warp is drawn
        // once more without it, or its lines would be written into the layers.
        if (liquify.showMesh) {
            const int32_t longer = std::max(liquify.window.width, liquify.window.height);
            liquifyGpu->renderWarp(false, std::clamp(float(longer) / 40.0f, 16.0f, 96.0f), liquifyViewZoom());
        }
        for (int i = 0; i <= int(liquifyExtras.size()); ++i)
            warped.push_back(liquifyGpu->readOutput(i));
        doneCurrent();
    }
    if (doc) {
        // With several targets, all their history entries share one group number, fetched once
        // before the loop. A single target uses 0.
        const uint32_t group = liquifyExtras.empty() ? 0 : doc->history->nextGroupId();
        for (int i = 0; i <= int(liquifyExtras.size()); ++i) {
            LiquifySession& target = i == 0 ? liquify : liquifyExtras[size_t(i - 1)];
            TiledCanvas* canvas = doc->editTarget(target.targetCode);
            if (!canvas)
                continue;
            // Testing edits first also protects the index, as warped stays empty without edits. A
            // target whose read-back gave a null image gets its old pixels back and no history
            // entry, while the others are still written.
            if (edits && !warped[size_t(i)].isNull()) {
                target.writeBack(*canvas, warped[size_t(i)]);
                doc->history->push(target.makeHistoryEntry(group));
                doc->modified = true;
            } else {
                target.restore(*canvas);
            }
            canvas->touchAllTiles();
            invalidateCanvasCaches(canvas);
        }
    }
    invalidateCanvasCaches(nullptr);
    teardownLiquify();
    emit strokeCompleted();
}

// Cancelling puts the lifted pixels back and pushes no history entry. The order matters:
// teardownLiquify drops the extras and the session's data, so restoring and invalidating the
// canvases must be finished before it runs.
void CanvasWidget::resetLiquify() {
    if (!liquify.active)
        return;
    if (liquifyTimer)
        liquifyTimer->stop();
    restoreLiquifyTargets();
    for (TiledCanvas* canvas : liquifyCanvases())
        if (canvas)
            invalidateCanvasCaches(canvas);
    invalidateCanvasCaches(nullptr);
    teardownLiquify();
}

void CanvasWidget::restoreLiquifyTargets() {
    Document* doc = sourceDocument();
    if (!doc)
        return;
    for (int i = 0; i <= int(liquifyExtras.size()); ++i) {
        LiquifySession& target = i == 0 ? liquify : liquifyExtras[size_t(i - 1)];
        if (TiledCanvas* canvas = doc->editTarget(target.targetCode)) {
            target.restore(*canvas);
            canvas->touchAllTiles();
        }
    }
}

void CanvasWidget::teardownLiquify() {
    // The flag is read before the reset below, and listeners are told of the end only if a session
    // was really running.
    const bool wasActive = liquify.active;
    if (glInitialised && liquifyGpu) {
        makeCurrent();
        liquifyGpu->release();
        doneCurrent();
    }
    liquify.resetKeepingSettings();
    liquifyExtras.clear();
    liquifyDrag = LiquifyDrag{};
    modal.liquify = false;
    modal.liquifyStroke = false;
    // The floating slots are refilled every frame; until the next one they must not point at
    // the released textures.
    if (auto* gpuPane = dynamic_cast<GpuPaneRenderer*>(currentRenderer)) {
        for (int i = 0; i < int(gpuPane->gpu().floatingSlots().size()); ++i)
            gpuPane->gpu().setFloatingTexture(0, 0, 0, 0, 0, -1, 1.0f, i);
    }
    updateCursor();
    if (wasActive)
        emit liquifyModeChanged(false);
    update();
}

// The context is current (the destructor, or the old context going away).
void CanvasWidget::releaseLiquifyGl() {
    if (liquifyGpu)
        liquifyGpu->release();
}

// ---------------------------------------------------------------------------------------------
// Keys and the Alt + right drag

void CanvasWidget::liquifyKey(bool sizeUp, bool shift) {
    if (shift)
        setLiquifyStrength(liquify.strength + (sizeUp ? 0.05f : -0.05f));
    else
        setLiquifyBrushSize(sizeUp ? liquify.size * 1.12f : liquify.size * 0.8928571f);
}

// One move of the Alt + right drag over a session, in screen pixels (the drag itself, with the
// pointer held in place, is the brush cursors'): horizontal moves scale with 1 / sqrt(zoom).
void CanvasWidget::liquifyAltDragMove(double screenDx, double screenDy) {
    // The first move of a drag fixes the starting size and strength. Later moves add to running
    // totals, and the result is always worked out from that start, so small moves lose nothing to
    // rounding. The totals also run on past a limit, so an overshoot has to be dragged back before
    // the value changes.
    if (!liquifyDrag.active) {
        liquifyDrag = LiquifyDrag{};
        liquifyDrag.active = true;
        liquifyDrag.startSize = liquify.size;
        liquifyDrag.startStrength = liquify.strength;
    }
    // At zoom 4 a horizontal move counts half, at zoom 0.25 double. The floor of 0.01 limits the
    // gain to ten times.
    const double dx = screenDx / std::sqrt(std::max(0.01f, view.zoom));
    const double dy = screenDy;
    liquifyDrag.horizontal += dx;
    liquifyDrag.vertical += dy;
    // Older movement fades by 0.7 per move, and an axis has to lead by 15 percent to take over; in
    // between, the previous choice stands and the labels do not flicker. Size and strength both
    // change whichever axis leads.
    liquifyDrag.sumHorizontal = 0.7 * liquifyDrag.sumHorizontal + std::abs(dx);
    liquifyDrag.sumVertical = 0.7 * liquifyDrag.sumVertical + std::abs(dy);
    if (liquifyDrag.sumVertical > 1.15 * liquifyDrag.sumHorizontal)
        liquifyDrag.verticalDominant = true;
    else if (liquifyDrag.sumHorizontal > 1.15 * liquifyDrag.sumVertical)
        liquifyDrag.verticalDominant = false;
    liquifyAltDrag(liquifyDrag.horizontal, liquifyDrag.vertical);
}

void CanvasWidget::liquifyAltDrag(double horizontal, double vertical) {
    const AppSettings& settings = AppSettings::instance();
    const double sizeSpeed = std::clamp(settings.altDragSizeSpeedPct(), 25, 400);
    const double rateSpeed = std::clamp(settings.altDragRateSpeedPct(), 25, 400);
    const float start = liquifyDrag.active ? liquifyDrag.startSize : liquify.size;
    const float startStrength = liquifyDrag.active ? liquifyDrag.startStrength : liquify.strength;
    // At 100 percent speed, 10 units of horizontal travel add 26 to the size, and 100 units of
    // vertical travel add 0.65 to the strength, before the limits apply.
    liquify.size = float(std::clamp(double(start) + horizontal * 2.6 * sizeSpeed / 100.0,
                                    double(kLiquifyMinSize), double(kLiquifyMaxSize)));
    liquify.strength = float(std::clamp(double(startStrength) + vertical * 0.0025 * 2.6 * rateSpeed / 100.0,
                                        double(kLiquifyMinStrength), double(kLiquifyMaxStrength)));
    update();
}

// ---------------------------------------------------------------------------------------------
// HUD

void CanvasWidget::paintLiquifyDragHud(QPainter& painter) {
    // The same read-out as the brushes' Alt + right drag, centred on the pointer (which the
    // drag keeps in place), the dominant axis lit.
    const std::vector<cursordraw::DragLabel> labels = {
        {QStringLiteral("Size: %1 px").arg(int(std::lround(liquify.size))), !liquifyDrag.verticalDominant},
        {QStringLiteral("Strength: %1%").arg(int(std::lround(liquify.strength * 100.0f))),
         liquifyDrag.verticalDominant}};
    cursordraw::paintDragHud(painter, font(), lastPointerX, lastPointerY, labels);
}

void CanvasWidget::liquifyHud() {
    if (!liquify.active)
        return;
    // The end of a drag is noticed here, on the next painted frame. Clearing the flag makes the
    // following drag start from the values in force then, not from those of the last one.
    if (!brushAdjustDrag)
        liquifyDrag.active = false;
    QPainter painter(this);
    painter.setClipRect(activePaneRect());
    painter.setRenderHint(QPainter::Antialiasing, true);
    QFont font = this->font();
    font.setPointSizeF(9.0);
    painter.setFont(font);
    const QFontMetrics fm(font);
    struct Entry {
        const char* id;
        const char* label;
        uint8_t mode;
    };
    const Entry entries[] = {{"liquify.push", "Push", 0},
                             {"liquify.twirl", "Twirl", 1},
                             {"liquify.pinch", "Pinch", 2},
                             {"liquify.expand", "Expand", 3},
                             {"liquify.reconstruct", "Erase/Reconstruct", 6}};
    std::vector<QString> texts;
    int rowWidth = 0;
    for (const Entry& e : entries) {
        texts.push_back(QStringLiteral("%1 %2").arg(shortcutText(e.id), QString::fromLatin1(e.label)));
        rowWidth += fm.horizontalAdvance(texts.back());
    }
    // The row width has to include the gaps between entries but none after the last: five entries
    // add 4 * 14 = 56. The drawing loop below advances by the same 14, so the two must change
    // together.
    rowWidth += 14 * (int(texts.size()) - 1);
    const QString down = shortcutText("paint.brushSizeDown"), up = shortcutText("paint.brushSizeUp");
    // Each arg call fills the lowest markers still left, so the order of the calls matters. The
    // pair of size keys replaces %2 and %3 in both places where they occur.
    QString hint =
        QStringLiteral("size %1 px (%2 %3 or alt+rmb drag)   strength %4% (shift+%2 %3)   alt reverses "
                       "twirl   %5 undo stroke   %6 mesh   enter apply   esc cancel")
            .arg(int(liquify.size))
            .arg(down, up)
            .arg(int(std::lround(liquify.strength * 100.0f)))
            .arg(shortcutText("edit.undo"), shortcutText("liquify.toggleMesh"));
    if (!liquifyExtras.empty())
        hint = QStringLiteral("%1 layers   ").arg(liquifyExtras.size() + 1) + hint;
    const int hintWidth = fm.horizontalAdvance(hint);
    const int lineHeight = fm.height();
    const int panelWidth = std::max(rowWidth, hintWidth) + 24;
    const QRectF panel((width() - panelWidth) / 2.0, 10.0, panelWidth, 2 * lineHeight + 14);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(20, 24, 32, 195));
    painter.drawRoundedRect(panel, 6, 6);
    double x = panel.x() + (panel.width() - rowWidth) / 2.0;
    const double baseline = fm.ascent() + 16.0;
    for (size_t i = 0; i < texts.size(); ++i) {
        const int w = fm.horizontalAdvance(texts[i]);
        // The highlight compares mode values, not positions in the row, as the last entry has mode
        // 6. Modes 4 and 5 have no entry and light up nothing.
        const bool current = entries[i].mode == liquify.mode;
        if (current) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(230, 180, 128, 60));
            painter.drawRoundedRect(QRectF(x - 4, baseline - fm.ascent() - 2, w + 8, lineHeight + 4), 3, 3);
        }
        painter.setPen(current ? QColor(230, 180, 128) : QColor(210, 210, 210, 210));
        painter.drawText(QPointF(x, baseline), texts[i]);
        x += w + 14;
    }
    painter.setPen(QColor(170, 170, 170, 200));
    painter.drawText(QPointF(panel.x() + (panel.width() - hintWidth) / 2.0, baseline + lineHeight + 4), hint);
    if (brushAdjustDrag && liquifyDrag.active)
        paintLiquifyDragHud(painter);
}

} // namespace vesk
