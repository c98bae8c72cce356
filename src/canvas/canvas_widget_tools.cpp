// The canvas widget's tool switching and edit modes, and the dispatch of canvas-space
// pointer samples to the running modal edit or the active tool. Main thread only.

#include "canvas/canvas_widget.h"

#include <algorithm>

#include "settings/app_settings.h"
#include "canvas/key_bindings.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"

namespace vesk {

namespace {

Document* sourceOf(const std::shared_ptr<CanvasDocument>& doc) {
    return doc ? doc->source.get() : nullptr;
}

} // namespace

void CanvasWidget::invalidateCanvasCaches(const void* canvas) {
    if (!currentRenderer)
        return;
    // Invalidation deletes textures at once, so it needs the context.
    if (glInitialised)
        makeCurrent();
    if (canvas)
        currentRenderer->invalidateCanvas(canvas);
    currentRenderer->invalidateAll();
    if (glInitialised)
        doneCurrent();
}

bool CanvasWidget::stampFloatingPixels(TiledCanvas& target) {
    const int32_t w = currentDocument ? currentDocument->width : target.width();
    const int32_t h = currentDocument ? currentDocument->height : target.height();
    return floating.stampInto(target, w, h);
}

// ---------------------------------------------------------------------------------------------
// Tool switching

void CanvasWidget::setTool(ToolType newTool) {
    if (eyedropperMode) {
        eyedropperMode = false;
        eyedropperKeyHeld = false;
        eyedropperSampled = false;
        emit eyedropperModeChanged(false);
        updateCursor();
        update();
    }
    if (modal.liquify)
        endLiquify();
    if (modal.freeTransform)
        commitFreeTransform();
    if (modal.selectionTransform)
        commitSelectionTransform();
    if (modal.typeEdit)
        commitTypeLayer();
    if (newTool == tool)
        return;

    Document* doc = sourceOf(currentDocument);
    if (tool == ToolType::Move && floating.active && doc)
        putDownFloatingPixels(*doc);
    if (doc) {
        // Only an open lasso polygon needs the mask as it was: a copy on every switch costs
        // the whole mask, a gigabyte on a large painting with everything selected.
        if (selectionTool.polygonOpen && selectionTool.polygonPoints.size() >= 3) {
            const std::vector<uint8_t> before = doc->selection->snapshot();
            doc->selection->combine(selectionTool.polygonPoints, selectionTool.polygonMode);
            // Records nothing when the bytes came back the same.
            doc->commitSelectionChange("Polygonal Lasso", before);
            emit selectionChanged();
        }
        if (selectionTool.movingSelection)
            endSelectionMove();
    }

    tool = newTool;

    selectionTool.marquee.active = false;
    selectionTool.lassoDrawing = false;
    selectionTool.lassoPoints.clear();
    selectionTool.polygonOpen = false;
    selectionTool.polygonPoints.clear();
    selectionTool.movingSelection = false;
    resetLassoPaint();
    modal.lassoPaint = false;
    modal.lassoPaintPending = false;
    modal.gradientDrag = false;
    modal.pathNodeDrag = false;
    endGradientSession();
    springTool = false;
    moveDragging = false;

    if (newTool == ToolType::Crop)
        resetCropFrame();
    else
        clearCropFrame();
    emit toolChanged(newTool);
    update();
}

void CanvasWidget::finishOpenEdits(bool keepTransforms) {
    // Each of these writes into the painting shown now and the layer it began on, so they all
    // run before the caller changes the stack, the history or the painting. A stroke or a
    // straight line still under the pen ends where it stands: dropped, it would stay drawn on
    // the layer without a history step or a modified mark.
    if (stroking)
        endStroke();
    if (lineEngaged)
        commitStraightLine(lineEndSample);
    finishLassoPaintCommit();
    if (modal.typeEdit)
        commitTypeLayer();
    if (moveDragging)
        finishMove();
    // A path session is applied to the layer it was started on, as Enter would.
    if (gradientSession.active())
        applyPathToFillLayer();
    if (keepTransforms)
        return;
    if (modal.liquify)
        endLiquify();
    if (modal.freeTransform) {
        commitFreeTransform();
        // A result too large to place leaves the transform open; it must not outlive the
        // command, so its pixels go back where they were lifted from.
        if (transformSession.isOpen()) {
            qWarning("[transform] could not place the transform before the command; put back as it was");
            cancelFreeTransform();
        }
    }
    if (modal.selectionTransform)
        commitSelectionTransform();
}

bool CanvasWidget::hasOpenEdits() const {
    // Gestures that hold no pixels (a marquee, a lasso outline, a crop frame) are not among
    // them; the readers that wait for the painter wait for those as interactions.
    return stroking || lineEngaged || modal.liquify || liquify.active || moveDragging || floating.active ||
           modal.freeTransform || transformSession.isOpen() || modal.selectionTransform ||
           lassoCommitPending || modal.lassoPaintPending || modal.typeEdit || gradientSession.active() ||
           modal.gradientDrag;
}

bool CanvasWidget::isInteractionActive() const {
    return stroking || lineEngaged || modal.liquifyStroke || moveDragging || selectionTool.movingSelection ||
           selectionTool.marquee.active || selectionTool.lassoDrawing ||
           (modal.lassoPaint && !modal.lassoPaintPending) || modal.gradientDrag || modal.pathNodeDrag ||
           modal.typeBoxDrag || modal.cropDrag;
}

void CanvasWidget::setEraserMode(bool on) {
    if (eraserMode == on)
        return;
    eraserMode = on;
    brushEngine.eraseMode = on;
    emit eraserModeChanged(on);
    update();
}

void CanvasWidget::toggleEraserMode() {
    eraserMode = !eraserMode;
    brushEngine.eraseMode = eraserMode;
    emit eraserModeChanged(eraserMode);
    update();
}

void CanvasWidget::setMaskEditing(bool on) {
    if (!currentDocument || !currentDocument->layers)
        return;
    LayerPtr layer = currentDocument->layers->activeLayer();
    if (!layer || !layer->mask)
        return;
    layer->editMask = on;
    emit maskChanged();
    update();
}

// ---------------------------------------------------------------------------------------------
// Dispatch

bool CanvasWidget::dispatchToolEvent(const TabletInput& sample, int kind) {
    Qt::KeyboardModifiers mods;
    mods.setFlag(Qt::ShiftModifier, lineArmed);
    mods.setFlag(Qt::ControlModifier, ctrlHeld);
    mods.setFlag(Qt::AltModifier, altHeld);
    const bool press = kind == 0;
    const bool move = kind == 1;
    if (modal.liquify) {
        press ? liquifyPress(sample) : move ? liquifyMove(sample) : liquifyRelease(sample);
        return true;
    }
    if (modal.freeTransform) {
        if (modal.warp)
            press ? warpPress(sample) : move ? warpMove(sample) : warpRelease(sample);
        else
            press  ? freeTransformPress(sample)
            : move ? freeTransformMove(sample)
                   : freeTransformRelease(sample);
        return true;
    }
    if (modal.selectionTransform) {
        press  ? selectionTransformPress(sample)
        : move ? selectionTransformMove(sample)
               : selectionTransformRelease(sample);
        return true;
    }
    if (modal.gradientPath) {
        press ? pathPress(sample, mods) : move ? pathMove(sample, mods) : pathRelease(sample, mods);
        return true;
    }
    if (move) {
        if (selectionTool.movingSelection) {
            dragSelection(sample);
            return true;
        }
        if (modal.textSelectionDrag) {
            typeToolDrag(sample);
            return true;
        }
    } else if (kind == 2) {
        if (selectionTool.movingSelection) {
            endSelectionMove();
            return true;
        }
        if (modal.textSelectionDrag) {
            modal.textSelectionDrag = false;
            typeTool.endDrag();
            return true;
        }
    }
    if (tool == ToolType::Crop && !press) {
        move ? cropDragMove(sample) : cropRelease(sample);
        return true;
    }
    if (move) {
        if (selectionTool.marquee.active)
            marqueeMove(sample);
        else if (selectionTool.lassoDrawing)
            lassoMove(sample);
        else if (modal.lassoPaint)
            lassoPaintMove(sample);
        else if (modal.gradientDrag)
            gradientDragMove(sample, mods);
        else if (selectionTool.polygonOpen)
            polygonalLassoMove(sample);
        else if (moveDragging)
            moveToolDrag(sample);
        else
            return false;
        return true;
    }
    if (kind == 2) {
        if (selectionTool.marquee.active)
            marqueeRelease(sample);
        else if (selectionTool.lassoDrawing)
            lassoRelease(sample);
        else if (modal.lassoPaint)
            lassoPaintRelease(sample);
        else if (modal.gradientDrag)
            gradientDragEnd(sample, mods);
        else if (moveDragging)
            finishMove();
        else
            return false;
        return true;
    }
    switch (tool) {
    case ToolType::Brush:
        return false;
    case ToolType::RectMarquee:
    case ToolType::EllipseMarquee:
        marqueePress(sample, mods);
        return true;
    case ToolType::Lasso:
        lassoPress(sample, mods);
        return true;
    case ToolType::PolygonalLasso:
        polygonalLassoPress(sample, mods);
        return true;
    case ToolType::Move:
        moveToolPress(sample);
        return true;
    case ToolType::MagicWand:
        magicWandClick(sample, mods);
        return true;
    case ToolType::Type:
        if (quickMaskOn) {
            const QKeySequence key = boundKey(QStringLiteral("select.quickMask"));
            emit statusMessage(
                key.isEmpty()
                    ? QStringLiteral("Quick Mask is on - the artwork is locked. Leave Quick Mask first.")
                    : QStringLiteral("Quick Mask is on - the artwork is locked. Press %1 to leave first.")
                          .arg(key.toString(QKeySequence::NativeText)),
                QString());
            return true;
        }
        typeToolPress(sample);
        return true;
    case ToolType::Zoom:
        return true; // the zoom drag belongs to the pointer handlers
    case ToolType::Crop:
        cropPress(sample);
        return true;
    case ToolType::LassoPaint:
        lassoPaintPress(sample);
        return true;
    case ToolType::Gradient:
        if (gradientPathShapeSelected)
            editPathNode(sample);
        else
            gradientDragBegin(sample);
        return true;
    }
    return false;
}

} // namespace vesk
