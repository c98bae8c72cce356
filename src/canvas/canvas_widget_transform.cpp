// The canvas side of Free Transform and the selection transform: the seams the dispatch and the
// keys reach, the floating previews in the renderer's slots, and the frame, handles, pivot and
// warp mesh drawn over the canvas. The session itself lives in src/tools.
#include "canvas/canvas_widget.h"

#include "settings/app_settings.h"
#include "canvas/gpu_pane_renderer.h"
#include "document/document.h"
#include "document/layers/layer_stack.h"
#include "tools/transform_resampler.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace vesk {

namespace {

// Forwards transform commands and pointer samples from the canvas to `transformSession`, then
// copies the session's state into the `modal` flags that `dispatchToolEvent` uses to choose a
// handler. Box corners and samples stay in canvas coordinates; `canvasToView` converts them when
// something is drawn or measured on screen. Each preview pass empties the renderer's floating
// slots and refills them from the session, the primary state first and the extra states after it,
// with a bent mesh where a state has a warp. Frames and handles are painted separately with
// `QPainter`. Under an active quick mask the slots get no transform, and the pixels are shown by
// `paintTransformFrame` or handed out by `transformShowsAsMask`.
const QColor kFrameDark(25, 51, 102);
const QColor kFrameLight(230, 180, 128);
const QColor kHandleFill(245, 245, 245);

QColor withAlpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

// Keeps the position only; pressure, tilt and buttons of the sample do not reach the session.
QPointF canvasPointOf(const TabletInput& sample) {
    return QPointF(sample.x, sample.y);
}

// The square handle of the frames: 8 x 8 px centred on the point.
void drawSquareHandle(QPainter& painter, QPointF centre, int size, const QColor& fill) {
    painter.setPen(QPen(withAlpha(kFrameDark, 235), 1.0));
    painter.setBrush(withAlpha(fill, 235));
    // Half the size on each side of the centre: 8 spans 4 px either way, and the 6 used for warp
    // tangents spans 3.
    const double h = size / 2.0;
    painter.drawRect(QRectF(centre.x() - h, centre.y() - h, size, size));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Operations

void CanvasWidget::syncTransformModes() {
    // The flags are read back from the session, not assumed from the call just made: a commit can
    // leave the transform open, and a flag forced to false would then send samples to the active
    // tool. Call this after any session call that may open, close or switch a mode.
    modal.freeTransform = transformSession.isOpen();
    modal.warp = transformSession.warpMode();
    modal.selectionTransform = transformSession.isSelectionTransformOpen();
}

// Does nothing without a document or when a transform is already open, so a repeated command
// cannot restart a running session.
void CanvasWidget::beginFreeTransform() {
    if (!toolHost.document() || transformSession.isOpen())
        return;
    // `dispatchToolEvent` tests `modal.liquify` before the transform flags, so a liquify left
    // running would keep taking the pen from the new transform.
    if (modal.liquify)
        endLiquify();
    transformSession.begin();
    syncTransformModes();
}

std::vector<int32_t> CanvasWidget::collectTransformTargets() const {
    const Document* doc = currentDocument ? currentDocument->source.get() : nullptr;
    // The `vesk::` prefix is needed: inside the class the bare name finds this member and not the
    // free function. `doc` may be null here and is passed on as it is.
    return vesk::collectTransformTargets(doc, transformSession.multiTargetLayers);
}

Rect CanvasWidget::liquifyTargetBounds(const std::vector<int32_t>& targets) const {
    const Document* doc = currentDocument ? currentDocument->source.get() : nullptr;
    return vesk::liquifyTargetBounds(doc, targets);
}

// May return with the session still open when the result cannot be placed; `finishOpenEdits`
// checks `isOpen()` afterwards and cancels in that case.
void CanvasWidget::commitFreeTransform() {
    transformSession.commit();
    syncTransformModes();
}

void CanvasWidget::cancelFreeTransform() {
    transformSession.cancel();
    syncTransformModes();
}

// Guarded because `nudge` is shared with the selection transform, which has its own entry in
// `nudgeSelectionTransform`.
void CanvasWidget::nudgeFreeTransform(int dx, int dy) {
    if (transformSession.isOpen())
        transformSession.nudge(dx, dy);
}

// Reaches the session whether or not a transform is open. Liquify is ended only in the second
// case, and the flags are read again afterwards because the call may have changed what is open.
void CanvasWidget::flipTransform(bool horizontal) {
    if (!transformSession.isOpen() && modal.liquify)
        endLiquify();
    transformSession.flip(horizontal);
    syncTransformModes();
}

void CanvasWidget::rotateTransform(int quarters) {
    if (!transformSession.isOpen() && modal.liquify)
        endLiquify();
    transformSession.rotate(quarters);
    syncTransformModes();
}

void CanvasWidget::transformAgain() {
    if (!transformSession.isOpen() && modal.liquify)
        endLiquify();
    transformSession.transformAgain();
    syncTransformModes();
}

bool CanvasWidget::pasteIntoQuickMask(const QImage& image, int x, int y) {
    // Liquify is ended only when there is a document in quick mask and an image to paste. With a
    // null image it keeps running, while the session is still called and decides the return value.
    if (modal.liquify && toolHost.document() && toolHost.document()->quickMaskActive && !image.isNull())
        endLiquify();
    const bool opened = transformSession.pasteIntoQuickMask(image, x, y);
    syncTransformModes();
    return opened;
}

void CanvasWidget::setQuickMaskFloatBlend(int mode) { transformSession.setQuickMaskFloatBlend(mode); }

void CanvasWidget::setWarpMode(bool on) {
    // Only switching warp on without an open transform ends liquify; switching it off leaves
    // liquify alone.
    if (on && !transformSession.isOpen() && modal.liquify)
        endLiquify();
    transformSession.setWarpMode(on);
    syncTransformModes();
}

void CanvasWidget::setWarpStrength(double strengthPct) { transformSession.setWarpStrength(strengthPct); }
void CanvasWidget::resetWarp() { transformSession.resetWarp(); }

void CanvasWidget::freeTransformPress(const TabletInput& sample) { transformSession.press(canvasPointOf(sample)); }
void CanvasWidget::freeTransformMove(const TabletInput& sample) { transformSession.move(canvasPointOf(sample)); }
void CanvasWidget::freeTransformRelease(const TabletInput& sample) {
    transformSession.release(canvasPointOf(sample));
}
// The warp handlers make the same session calls as the free transform ones, so the session itself
// has to tell the two modes apart.
void CanvasWidget::warpPress(const TabletInput& sample) { transformSession.press(canvasPointOf(sample)); }
void CanvasWidget::warpMove(const TabletInput& sample) { transformSession.move(canvasPointOf(sample)); }
void CanvasWidget::warpRelease(const TabletInput& sample) { transformSession.release(canvasPointOf(sample)); }
void CanvasWidget::updateTransformHoverHandle() { transformSession.updateHoverHandle(); }

void CanvasWidget::beginSelectionTransform() {
    if (!toolHost.document() || transformSession.isSelectionTransformOpen())
        return;
    // Free transform comes before the selection transform in `dispatchToolEvent`, so it is
    // committed first; left open, it would take the samples meant for the selection box.
    if (transformSession.isOpen())
        commitFreeTransform();
    if (modal.liquify)
        endLiquify();
    if (modal.typeEdit)
        commitTypeLayer();
    transformSession.beginSelectionTransform();
    syncTransformModes();
}

void CanvasWidget::commitSelectionTransform() {
    transformSession.commitSelectionTransform();
    syncTransformModes();
}

void CanvasWidget::cancelSelectionTransform() {
    transformSession.cancelSelectionTransform();
    syncTransformModes();
}

void CanvasWidget::nudgeSelectionTransform(int dx, int dy) {
    // The key handler redraws the mask right after through updateSelectionTransform.
    if (transformSession.isSelectionTransformOpen() && !transformSession.isOpen())
        transformSession.nudge(dx, dy);
}

void CanvasWidget::updateSelectionTransform() { transformSession.updateSelectionTransform(); }
void CanvasWidget::selectionTransformPress(const TabletInput& sample) {
    transformSession.press(canvasPointOf(sample));
}
void CanvasWidget::selectionTransformMove(const TabletInput& sample) {
    transformSession.move(canvasPointOf(sample));
}
void CanvasWidget::selectionTransformRelease(const TabletInput& sample) {
    transformSession.release(canvasPointOf(sample));
}
void CanvasWidget::setSelectionTransformPosition(double x, double y) {
    transformSession.setSelectionTransformPosition(x, y);
}
void CanvasWidget::setSelectionTransformScale(double wPercent, double hPercent) {
    transformSession.setSelectionTransformScale(wPercent, hPercent);
}

// Fills `out` only when it returns true; on false the caller's struct is untouched. The setting
// and the image test match `asMask` in `paintTransformFrame`, and the two must stay in step or the
// pixels would appear twice or not at all.
bool CanvasWidget::transformShowsAsMask(QuickMaskFloat& out) const {
    const Document* doc = currentDocument ? currentDocument->source.get() : nullptr;
    const QImage& image = transformSession.quickMaskFloatImage;
    if (!doc || !doc->quickMaskActive || !transformSession.isOpen() ||
        !AppSettings::instance().quickMaskTransformAsMask() || image.isNull())
        return false;
    // Borrowed, not copied: the pointer is good only while the session's `quickMaskFloatImage` is
    // neither changed nor replaced.
    out.pixels = image.constBits();
    out.width = image.width();
    out.height = image.height();
    out.cacheKey = image.cacheKey();
    for (int i = 0; i < 4; ++i)
        out.corners[i] = transformSession.primary.box.corners[size_t(i)];
    out.blendMode = uint32_t(transformSession.primary.floatBlendMode);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Preview in the renderer's floating slots

void CanvasWidget::renderTransformPreview() {
    auto* gpuPane = dynamic_cast<GpuPaneRenderer*>(currentRenderer);
    // Also covers having no renderer at all, as `dynamic_cast` of a null pointer gives null.
    if (!gpuPane)
        return;
    CanvasRenderer& gpu = gpuPane->gpu();
    // A slot shows only what this frame uploads: closing a transform removes its preview.
    const QPointF none[4];
    // Runs ahead of the returns below, so the slots are emptied even when no transform is open.
    for (int i = 0; i < int(gpu.floatingSlots().size()); ++i)
        gpu.setFloatingLayer(nullptr, 0, 0, 0, none, -1, 1.0f, i, false, false);
    renderLiquifyInto();
    const Document* doc = currentDocument ? currentDocument->source.get() : nullptr;
    // With quick mask active the slots stay empty of the transform, because its pixels are shown
    // by another route.
    if (!doc || !transformSession.isOpen() || transformSession.primary.sourceImage.isNull() || doc->quickMaskActive)
        return;
    // Must come before the loop, which reads `extraStates`.
    transformSession.syncExtraTransformStates();
    int slot = 0;
    uploadTransformPreview(slot, transformSession.primary);
    for (const FreeTransformState& state : transformSession.extraStates)
        uploadTransformPreview(slot, state);
}

void CanvasWidget::uploadTransformPreview(int& slot, const FreeTransformState& state) {
    // The slot is claimed before any return, so a skipped state leaves a gap and does not shift
    // the later ones: primary, hidden extra, shown extra use slots 0 and 2, and 1 stays cleared.
    const int mine = slot++;
    auto* gpuPane = dynamic_cast<GpuPaneRenderer*>(currentRenderer);
    const Document* doc = currentDocument ? currentDocument->source.get() : nullptr;
    if (!gpuPane || !doc || state.sourceImage.isNull())
        return;
    const int32_t code = state.targetId;
    // Only plain ids are looked up in the layer stack. 5 is plain; -1, 0x4000 and 0x8005 are not,
    // so they skip the visibility test and are uploaded.
    const bool plainLayer = code >= 0 && code != 0x4000 && !(code & 0x8000);
    if (plainLayer && doc->layers->contains(code) && !doc->layers->isShown(code))
        return; // hidden, or inside a hidden group
    QPointF corners[4];
    for (int i = 0; i < 4; ++i)
        corners[i] = state.box.corners[size_t(i)];
    gpuPane->gpu().setFloatingLayer(state.sourceImage.constBits(), state.sourceImage.width(),
                                    state.sourceImage.height(), quint64(state.sourceImage.cacheKey()), corners,
                                    code, 1.0f, mine, false, false);
    uploadWarpPreviewMesh(mine, state);
}

void CanvasWidget::uploadWarpPreviewMesh(int slot, const FreeTransformState& state) {
    auto* gpuPane = dynamic_cast<GpuPaneRenderer*>(currentRenderer);
    QTransform toUnit;
    // `canvasToUnit` is called for its result alone: a box for which it fails gets no mesh.
    if (!gpuPane || !state.hasWarp() || !state.box.canvasToUnit(toUnit))
        return;
    // The mesh follows the box's size on screen: small boxes stay cheap, large ones smooth.
    QPolygonF onScreen;
    for (const QPointF& c : state.box.corners)
        onScreen << canvasToView(c);
    const QRectF bb = onScreen.boundingRect();
    const double longest = std::max(bb.width(), bb.height());
    // Aims at cells of about 8 px on screen. A longest side of 300 px gives 37.5, rounded up to 38
    // cells; 100 px gives 13, raised to 16; 1000 px gives 125, cut to 64. The lower bound also
    // keeps the divisions by `n` away from zero.
    const int n = std::clamp(int(std::ceil(longest / 8.0)), 16, 64);
    std::vector<QPointF> grid;
    evaluateWarpPatch(state.warp, n, grid);
    const QTransform toCanvas = state.toQTransform();
    // Moves the points in place from the box's unit square to canvas coordinates.
    for (QPointF& p : grid)
        p = toCanvas.map(p);
    std::vector<float> vertices;
    vertices.reserve(size_t(6 * n * n * 4));
    const auto put = [&](int row, int col) {
        // The grid is row by row with `n + 1` points in each, one more than the cells: for `n` =
        // 16, row 1 column 0 is index 17.
        const QPointF& p = grid[size_t(row * (n + 1) + col)];
        vertices.push_back(float(p.x()));
        vertices.push_back(float(p.y()));
        // The last two floats are the point's place in the even, unbent grid, from 0 to 1, while
        // the first two carry the warped position.
        vertices.push_back(float(double(col) / n));
        vertices.push_back(float(double(row) / n));
    };
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < n; ++col) {
            // Two triangles per cell, sharing the diagonal from (row, col) to (row + 1, col + 1)
            // and wound the same way.
            put(row, col);
            put(row, col + 1);
            put(row + 1, col + 1);
            put(row, col);
            put(row + 1, col + 1);
            put(row + 1, col);
        }
    }
    // Four floats make one vertex, so `n` = 16 passes 6 * 16 * 16 = 1536. The vector dies when
    // this method returns, and the pointer with it.
    gpuPane->gpu().setFloatingMesh(slot, vertices.data(), int(vertices.size() / 4));
}

// ---------------------------------------------------------------------------------------------
// Frames and handles over the canvas

void CanvasWidget::paintTransformFrame() {
    const Document* doc = currentDocument ? currentDocument->source.get() : nullptr;
    // The painter lives only inside this block. `paintTransformHandles` opens its own on the same
    // widget, and Qt allows one active painter per device.
    if (doc && transformSession.isOpen()) {
        QPainter painter(this);
        // Frames, handles and HUDs stay inside their own pane, like the pixels under them.
        painter.setClipRect(activePaneRect());
        painter.setRenderHint(QPainter::Antialiasing, true);
        const FreeTransformState& primary = transformSession.primary;
        if (doc->quickMaskActive && !primary.sourceImage.isNull()) {
            const bool asMask = AppSettings::instance().quickMaskTransformAsMask() &&
                                !transformSession.quickMaskFloatImage.isNull();
            if (!asMask) {
                QPolygonF to;
                for (const QPointF& c : primary.box.corners)
                    to << canvasToView(c);
                QTransform mapping;
                // Fails when no mapping exists, for instance for a collapsed box; the image is
                // then left out but the frame is still drawn.
                if (QTransform::quadToQuad(primary.box.localRectPolygon(), to, mapping)) {
                    // The mapping replaces the painter's transform, so it is undone before the
                    // frame, whose points are already in view coordinates.
                    painter.save();
                    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
                    painter.setTransform(mapping);
                    painter.drawImage(QPointF(0, 0), primary.sourceImage);
                    painter.restore();
                }
            }
        }
        if (primary.warpMode)
            paintWarpOverlay(painter);
        else
            drawTransformBox(painter, primary.box, transformSession.hoversPivot);
    }
    // Outside the block above, so the selection box is drawn without a free transform too.
    paintTransformHandles();
}

void CanvasWidget::paintTransformHandles() {
    if (!transformSession.isSelectionTransformOpen() || !currentDocument || !currentDocument->source)
        return;
    QPainter painter(this);
    painter.setClipRect(activePaneRect());
    painter.setRenderHint(QPainter::Antialiasing, true);
    drawTransformBox(painter, transformSession.selection.box, transformSession.selection.hoversPivot);
}

// Only the points go through `canvasToView`; pen widths and handle sizes are fixed, so they look
// the same at any zoom.
void CanvasWidget::drawTransformBox(QPainter& painter, const TransformBox& box, bool hoversPivot) const {
    QPolygonF outline;
    for (const QPointF& c : box.corners)
        outline << canvasToView(c);
    painter.setBrush(Qt::NoBrush);
    QPen dark(withAlpha(kFrameDark, 220), 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(dark);
    painter.drawPolygon(outline);
    QPen light(withAlpha(kFrameLight, 220), 1.0);
    // Dashes over the solid dark line keep the outline visible on light and dark pixels. Dash
    // lengths count in pen widths: 4 px here, 6 px with the 1.5 pen in `paintWarpOverlay`.
    light.setDashPattern({4.0, 4.0});
    painter.setPen(light);
    painter.drawPolygon(outline);

    for (const QPointF& c : outline)
        drawSquareHandle(painter, c, 8, kHandleFill);
    for (const QPointF& m : box.edgeMidpoints())
        drawSquareHandle(painter, canvasToView(m), 8, kHandleFill);

    const QPointF pivot = canvasToView(box.pivotPoint());
    // `B` is the ring's radius and `F` how far the cross arms reach beyond it. At rest the left
    // arm runs from `cx` - 7.5 to `cx` - 3.5, overlapping the ring by 1 px inwards so that no gap
    // shows; hovered, it reaches out to 10.5.
    const double B = hoversPivot ? 6.5 : 4.5;
    const double F = hoversPivot ? 4.0 : 3.0;
    const int alpha = hoversPivot ? 255 : 235;
    const double cx = pivot.x(), cy = pivot.y();
    painter.setBrush(Qt::NoBrush);
    // A wider light ring goes under the dark one and shows as a halo on both sides of it.
    painter.setPen(QPen(withAlpha(kHandleFill, alpha), hoversPivot ? 3.0 : 2.5));
    painter.drawEllipse(pivot, B, B);
    const QPen ring(withAlpha(kFrameDark, alpha), hoversPivot ? 1.5 : 1.2);
    painter.setPen(ring);
    painter.drawEllipse(pivot, B, B);
    painter.drawLine(QPointF(cx - B - F, cy), QPointF(cx - B + 1, cy));
    painter.drawLine(QPointF(cx + B - 1, cy), QPointF(cx + B + F, cy));
    painter.drawLine(QPointF(cx, cy - B - F), QPointF(cx, cy - B + 1));
    painter.drawLine(QPointF(cx, cy + B - 1), QPointF(cx, cy + B + F));
}

// Samples the patch with one parameter held at `t`: `alongU` runs the first one from 0 to 1,
// otherwise the second. The result is in view coordinates.
QPolygonF CanvasWidget::warpIsoCurve(bool alongU, double t) const {
    const FreeTransformState& primary = transformSession.primary;
    const QTransform toCanvas = primary.toQTransform();
    QPolygonF curve;
    // 49 points for 48 steps, so both ends are hit exactly and neighbouring sides meet in the same
    // corner.
    for (int i = 0; i <= 48; ++i) {
        const double s = i / 48.0;
        const QPointF unit = alongU ? primary.warp.evaluate(s, t) : primary.warp.evaluate(t, s);
        curve << canvasToView(toCanvas.map(unit));
    }
    return curve;
}

void CanvasWidget::paintWarpOverlay(QPainter& painter) const {
    const FreeTransformState& primary = transformSession.primary;
    QTransform toUnit;
    if (!primary.box.canvasToUnit(toUnit))
        return;
    painter.setBrush(Qt::NoBrush);
    QPen grid(withAlpha(kFrameLight, 140), 1.0, Qt::DotLine);
    painter.setPen(grid);
    for (const double t : {1.0 / 3.0, 2.0 / 3.0}) {
        painter.drawPolyline(warpIsoCurve(true, t));
        painter.drawPolyline(warpIsoCurve(false, t));
    }

    QPainterPath outline;
    const QPolygonF top = warpIsoCurve(true, 0.0);
    const QPolygonF right = warpIsoCurve(false, 1.0);
    QPolygonF bottom = warpIsoCurve(true, 1.0);
    QPolygonF left = warpIsoCurve(false, 0.0);
    // Top runs left to right and right runs downwards in the patch's own directions. Bottom and
    // left are reversed to carry on round the loop; otherwise the outline would jump across the
    // patch.
    std::reverse(bottom.begin(), bottom.end());
    std::reverse(left.begin(), left.end());
    outline.moveTo(top.front());
    for (const QPolygonF* side : std::array<const QPolygonF*, 4>{&top, &right, &bottom, &left})
        for (const QPointF& p : *side)
            outline.lineTo(p);
    outline.closeSubpath();
    painter.setPen(QPen(withAlpha(kFrameDark, 220), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(outline);
    QPen dashed(withAlpha(kFrameLight, 220), 1.5, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    dashed.setDashPattern({4.0, 4.0});
    painter.setPen(dashed);
    painter.drawPath(outline);

    const std::vector<WarpHandle> handles = transformSession.warpHandlesInCanvas();
    // Looks a handle up by its `index`, not by its position in the vector. An index that is not in
    // the list gives the view's origin.
    const auto viewOf = [&](int index) {
        for (const WarpHandle& h : handles)
            if (h.index == index)
                return canvasToView(h.canvas);
        return QPointF();
    };
    painter.setPen(QPen(withAlpha(kHandleFill, 150), 1.0));
    // Each row is a corner followed by its two neighbours in a 4 x 4 grid numbered row by row:
    // corner 3 joins 2 beside it and 7 below it. The inner points 5, 6, 9 and 10 have no line.
    static const int kTangents[4][3] = {{0, 1, 4}, {3, 2, 7}, {15, 11, 14}, {12, 8, 13}};
    for (const auto& t : kTangents) {
        const QPointF corner = viewOf(t[0]);
        painter.drawLine(corner, viewOf(t[1]));
        painter.drawLine(corner, viewOf(t[2]));
    }
    // Drawn after the tangent lines, so the handles cover the line ends.
    for (const WarpHandle& h : handles) {
        const QPointF p = canvasToView(h.canvas);
        if (h.kind == WarpHandleKind::Corner) {
            drawSquareHandle(painter, p, 8, kHandleFill);
        } else if (h.kind == WarpHandleKind::Tangent) {
            drawSquareHandle(painter, p, 6, kFrameLight);
        } else if (h.kind == WarpHandleKind::Interior) {
            // Set again for each circle, because `drawSquareHandle` leaves its own pen and brush
            // on the painter.
            painter.setPen(QPen(withAlpha(kFrameDark, 235), 1.0));
            painter.setBrush(withAlpha(kHandleFill, 235));
            painter.drawEllipse(p, 3.5, 3.5);
        }
    }
}

} // namespace vesk
