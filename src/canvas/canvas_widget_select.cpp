// The canvas widget's side of the selection tools: the marquees, the lassos, the magic wand
// and dragging the selection outline. The logic lives in SelectionTools (src/tools); these
// turn the dispatch's canvas-space samples into its calls and add what belongs to the
// widget (the lasso stabiliser, the spring-loaded tool, the double click). Main thread only.

#include "canvas/canvas_widget.h"

#include <QMouseEvent>

#include <algorithm>

namespace vesk {

namespace {

Point2D pointOf(const TabletInput& s) {
    return Point2D{s.x, s.y};
}

} // namespace

bool CanvasWidget::isInsideSelection(float x, float y) const {
    return selectionDriver.isInsideSelection(x, y);
}

void CanvasWidget::beginSelectionMove(const TabletInput& sample) {
    selectionDriver.beginMove(pointOf(sample));
}

void CanvasWidget::dragSelection(const TabletInput& sample) {
    selectionDriver.dragMove(pointOf(sample));
}

void CanvasWidget::endSelectionMove() {
    selectionDriver.endMove();
}

// ---------------------------------------------------------------------------------------------
// Marquee

void CanvasWidget::marqueePress(const TabletInput& sample, Qt::KeyboardModifiers mods) {
    selectionDriver.marqueePress(pointOf(sample), mods);
}

void CanvasWidget::marqueeMove(const TabletInput& sample) {
    selectionDriver.marqueeMove(pointOf(sample));
}

void CanvasWidget::marqueeRelease(const TabletInput&) {
    selectionDriver.marqueeRelease(tool == ToolType::EllipseMarquee);
}

// ---------------------------------------------------------------------------------------------
// Freehand lasso

void CanvasWidget::lassoPress(const TabletInput& sample, Qt::KeyboardModifiers mods) {
    if (selectionDriver.lassoPress(pointOf(sample), mods))
        startStabiliser(lassoStabiliser, sample);
}

void CanvasWidget::lassoMove(const TabletInput& sample) {
    if (selectionTool.movingSelection) {
        dragSelection(sample);
        return;
    }
    TabletInput s = sample;
    if (lassoStabiliser.mode() != StabiliserMode::Off) {
        const StabiliserResult r = lassoStabiliser.step(sample, 1.0f / std::max(view.zoom, 0.0001f));
        if (!r.hasOutput) {
            update();
            return;
        }
        s = r.sample;
    }
    selectionDriver.lassoAddPoint(pointOf(s));
}

void CanvasWidget::lassoRelease(const TabletInput& sample) {
    if (selectionTool.movingSelection) {
        endSelectionMove();
        return;
    }
    if (!currentDocument || !currentDocument->source)
        return;
    if (lassoStabiliser.mode() != StabiliserMode::Off) {
        for (const TabletInput& s : lassoStabiliser.finish(sample, 1.0f / std::max(view.zoom, 0.0001f)))
            LassoStroke::addPoint(selectionTool.lassoPoints, pointOf(s));
    }
    selectionDriver.lassoFinish();
    restoreSpringLoadedTool();
}

// ---------------------------------------------------------------------------------------------
// Polygonal lasso

void CanvasWidget::polygonalLassoPress(const TabletInput& sample, Qt::KeyboardModifiers mods) {
    selectionDriver.polygonalPress(pointOf(sample), mods);
}

void CanvasWidget::polygonalLassoMove(const TabletInput& sample) {
    selectionDriver.polygonalMove(pointOf(sample));
}

void CanvasWidget::polygonalLassoDoubleClick(const TabletInput&) {
    if (selectionDriver.polygonalDoubleClick())
        restoreSpringLoadedTool();
}

void CanvasWidget::commitPolygonalLasso() {
    if (selectionDriver.commitPolygonal())
        restoreSpringLoadedTool();
}

// ---------------------------------------------------------------------------------------------
// Magic wand

void CanvasWidget::magicWandClick(const TabletInput& sample, Qt::KeyboardModifiers mods) {
    const MagicWandOptions options = toolOptionsSource ? toolOptionsSource->magicWandOptions()
                                                       : magicWandOptions.value_or(MagicWandOptions{});
    selectionDriver.magicWandClick(pointOf(sample), mods, options, sampleAllLayers);
}

// ---------------------------------------------------------------------------------------------
// Double click

void CanvasWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends the second press of a double click here instead of to mousePressEvent.
    mousePressEvent(event);
    if (event->button() != Qt::LeftButton || penEngaged)
        return;
    if (selectionTool.polygonOpen) {
        TabletInput s;
        const QPointF c = unprojectToCanvas(event->position());
        s.x = float(c.x());
        s.y = float(c.y());
        polygonalLassoDoubleClick(s);
    } else if (tool == ToolType::Crop) {
        cropDoubleClick();
    } else if (modal.lassoPaintPending) {
        finishLassoPaintShape(true); // the press above placed a corner the double click repeats
    }
}

} // namespace vesk
