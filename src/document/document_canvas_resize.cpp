/*
 * Changes a painting as a whole, by mirroring it or giving it a new canvas or image size, while
 * the selection, quick mask, heat map and last-stroke record follow the layers. Each recorded
 * operation changes the layers first, then the side data, and pushes its HistoryEntry only once
 * both are done. Whatever undo needs from the old state has to be read before that state is
 * overwritten. Flips are replayed here from the stored direction, while resize steps are undone
 * and redone by the resizestep functions working on undoTarget().
 */
#include "document/canvas_flip.h"
#include "document/document.h"
#include "document/history/document_undo.h"
#include "document/image_resize.h"

#include <algorithm>

// The canvas-wide operations of a document: flip, canvas size and image size, and applying
// their history steps. Main thread only.
namespace vesk {

// --- Flip

void Document::flipCanvas(bool horizontal) {
    // Only the data beside the layers is mirrored here, so both callers run layers->flipAll first.
    // A selection without bytes has no mask to turn round.
    if (selection->hasBytes()) {
        std::vector<uint8_t>& mask = selection->mutableMask();
        const size_t w = size_t(selection->width());
        const size_t h = size_t(selection->height());
        if (horizontal) {
            // The mask is row-major with one byte per pixel, so each row is reversed within its
            // own range; with w = 4, row 2 is bytes 8 to 11.
            for (size_t y = 0; y < h; ++y)
                std::reverse(mask.begin() + ptrdiff_t(y * w), mask.begin() + ptrdiff_t((y + 1) * w));
        } else {
            // Stopping at h / 2 matters, as going on would swap the rows back. With h = 5, rows 0
            // and 4 and rows 1 and 3 trade places and row 2 stays.
            for (size_t y = 0; y < h / 2; ++y)
                std::swap_ranges(mask.begin() + ptrdiff_t(y * w), mask.begin() + ptrdiff_t((y + 1) * w),
                                 mask.begin() + ptrdiff_t((h - 1 - y) * w));
        }
    }
    selection->markChanged();
    selection->setShapeClip(roundCanvasClip());
    if (quickMaskCanvas && quickMaskCanvas->tileCount() > 0)
        canvasflip::mirror(*quickMaskCanvas, horizontal);
    if (heatMap.width > 0 && heatMap.height > 0) {
        if (horizontal)
            heatMap.flipHorizontal(heatMap.canvasWidth, heatMap.canvasHeight, float(heatMap.canvasWidth));
        else
            heatMap.flipVertical(heatMap.canvasWidth, heatMap.canvasHeight, float(heatMap.canvasHeight));
    }
    // The record's tile keys and bytes describe the painting before the mirror, so a later fade
    // would write them in the wrong places.
    resetLastStroke();
}

// The step stores the direction and no pixels, because mirroring twice along the same axis gives
// the old picture back.
void Document::recordCanvasFlip(bool horizontal, const std::string& label) {
    layers->flipAll(horizontal);
    flipCanvas(horizontal);
    auto step = std::make_unique<HistoryEntry>();
    step->kind = HistoryEntryKind::CanvasFlip;
    step->label = label;
    step->target = -1;
    step->horizontal = horizontal;
    history->push(std::move(step));
    modified = true;
}

// Undo and redo do the same work, since a flip is its own inverse. When the newest entry is of
// another kind, or there is none, this returns false with nothing changed.
bool Document::replayFlipStep(bool undo) {
    const HistoryEntry* top = undo ? history->undoTop() : history->redoTop();
    if (!top || top->kind != HistoryEntryKind::CanvasFlip)
        return false;
    // Copied out while the entry is still in its list; the entry itself is moved between the lists
    // only after the mirroring.
    const bool horizontal = top->horizontal;
    layers->flipAll(horizontal);
    flipCanvas(horizontal);
    modified = true;
    history->moveNewest(undo);
    return true;
}

// --- Canvas size

void Document::applyCanvasResize(int32_t newWidth, int32_t newHeight, int32_t dx, int32_t dy,
                                 CanvasShape newShape, const std::string& label,
                                 const std::optional<Colour>& colour) {
    const Colour c = colour.value_or(backgroundColour);
    // A request that changes nothing leaves no history step. The colour is compared too, so a new
    // background alone still makes one.
    if (newWidth == width() && newHeight == height() && dx == 0 && dy == 0 && newShape == canvasShape &&
        c == backgroundColour)
        return;
    auto step = std::make_unique<HistoryEntry>();
    step->label = label;
    step->oldWidth = width();
    step->oldHeight = height();
    step->newWidth = newWidth;
    step->newHeight = newHeight;
    step->offsetX = dx;
    step->offsetY = dy;
    step->resample = false;
    step->shapeBefore = canvasShape;
    step->shapeAfter = newShape;
    step->backgroundBefore = backgroundColour;
    step->backgroundAfter = c;
    // Has to come before resizeCanvas, which changes the selection's size and bytes.
    captureSelectionForResize(*step);
    resizeCanvas(newWidth, newHeight, dx, dy, newShape);
    backgroundColour = c;
    history->pushResizeStep(std::move(step));
    addStat(&stats, &PaintStats::documentResizes);
    modified = true;
}

// With no selection the step's selection fields stay untouched. A selection that has no bytes
// records its size alone, without tiles.
void Document::captureSelectionForResize(HistoryEntry& step) const {
    if (!hasSelection())
        return;
    step.selectionWidth = selection->width();
    step.selectionHeight = selection->height();
    if (selection->hasBytes())
        step.tiles = Selection::snapshotChunks(selection->mask());
}

void Document::resizeCanvas(int32_t newWidth, int32_t newHeight, int32_t dx, int32_t dy,
                            CanvasShape newShape) {
    // Every layer and mask is shifted while it still has its old size; the new size follows in a
    // second pass.
    for (const LayerPtr& layer : layers->layers) {
        if (dx != 0 || dy != 0) {
            layer->pixels->translate(dx, dy);
            if (layer->mask)
                layer->mask->translate(dx, dy);
        }
    }
    layers->width = newWidth;
    layers->height = newHeight;
    for (const LayerPtr& layer : layers->layers) {
        layer->pixels->setSize(newWidth, newHeight);
        if (layer->mask)
            layer->mask->setSize(newWidth, newHeight);
        // Fill layers cover the canvas: render them again over the new size.
        if (layer->isFillLayer())
            layer->refreshFillContent();
    }
    // The shape and the layer size are both set before roundCanvasClip() is asked for a clip, as
    // it takes no arguments and can only go by the document's state.
    canvasShape = newShape;
    selection->resizeCanvas(newWidth, newHeight, dx, dy);
    selection->setShapeClip(roundCanvasClip());
    // A quick mask in use follows the canvas. One that is not in use is dropped rather than
    // resized.
    if (quickMaskCanvas) {
        if (quickMaskActive) {
            quickMaskCanvas->translate(dx, dy);
            quickMaskCanvas->setSize(newWidth, newHeight);
        } else {
            quickMaskCanvas.reset();
        }
    }
    heatMap.resizeCanvas(newWidth, newHeight, dx, dy);
    resetLastStroke();
}

// --- Image size

bool Document::resizeImage(int32_t newWidth, int32_t newHeight, int mode, const ResampleProgress& progress,
                           const ResamplePass& runPass) {
    const int32_t oldWidth = width(), oldHeight = height();
    // The step keeps the canvases' own tiles from before: the resample loads fresh ones and
    // never writes the old, so they need neither a copy first nor freeing after.
    std::vector<imageresize::CanvasRollback> before;
    // A failed resample returns before any step is made, so the history, side data and modified
    // mark stay as they were.
    if (!layers->resampleCanvas(newWidth, newHeight, mode, progress, runPass, &before))
        return false;
    std::vector<LayerPtr> copies;
    copies.reserve(layers->layers.size());
    for (const LayerPtr& layer : layers->layers) {
        LayerPtr copy = layer->duplicateWithoutPixels();
        // Each saved canvas is matched by address to the layer's pixels or mask, and its old tiles
        // are moved into the same place in the copy. Canvases of other layers give null and are
        // passed over.
        for (imageresize::CanvasRollback& old : before) {
            TiledCanvas* into = old.canvas == layer->pixels.get()                ? copy->pixels.get()
                                : layer->mask && old.canvas == layer->mask.get() ? copy->mask.get()
                                                                                 : nullptr;
            if (into)
                into->restoreTiles(std::move(old.tiles), old.width, old.height);
        }
        copies.push_back(std::move(copy));
    }
    auto step = std::make_unique<HistoryEntry>();
    step->label = "Image Size";
    step->resample = true;
    step->oldWidth = oldWidth;
    step->oldHeight = oldHeight;
    step->newWidth = newWidth;
    step->newHeight = newHeight;
    step->resampleMode = mode;
    // Resampling changes neither shape nor background, so both sides of the step hold the same
    // values.
    step->shapeBefore = step->shapeAfter = canvasShape;
    step->backgroundBefore = step->backgroundAfter = backgroundColour;
    uint64_t bytes = 0;
    for (const LayerPtr& copy : copies)
        bytes += History::canvasTileBytes(copy->pixels.get()) + History::canvasTileBytes(copy->mask.get());
    step->savedLayers = std::move(copies);
    step->savedBytes = bytes;
    // The selection as it still is, before its own scaling below.
    captureSelectionForResize(*step);
    resizeSideData(newWidth, newHeight, mode);
    history->pushResizeStep(std::move(step));
    addStat(&stats, &PaintStats::documentResizes);
    modified = true;
    return true;
}

// Counterpart of the tail of resizeCanvas for a scaled picture: the side data is stretched to the
// new size instead of shifted.
void Document::resizeSideData(int32_t newWidth, int32_t newHeight, int mode) {
    selection->resize(newWidth, newHeight, mode);
    selection->setShapeClip(roundCanvasClip());
    if (quickMaskCanvas) {
        if (!quickMaskActive) {
            quickMaskCanvas.reset();
        } else if (quickMaskCanvas->tileCount() > 0) {
            // The aspect ratio is ignored so that the mask fills exactly the new size. Mode 0
            // scales without smoothing, which keeps hard mask edges hard.
            const QImage scaled = quickMaskCanvas->toImage().scaled(
                newWidth, newHeight, Qt::IgnoreAspectRatio,
                mode == 0 ? Qt::FastTransformation : Qt::SmoothTransformation);
            quickMaskCanvas->loadFromImage(scaled);
        } else {
            quickMaskCanvas->resetEmpty(newWidth, newHeight);
        }
    }
    if (heatMap.canvasWidth > 0 && heatMap.canvasHeight > 0) {
        // The factors are old size over new, so going from 200 to 100 pixels wide passes 2.0. The
        // lower bound of 1 keeps the division defined for a zero size.
        heatMap.rescale(newWidth, newHeight, float(heatMap.canvasWidth) / float(std::max(newWidth, 1)),
                        float(heatMap.canvasHeight) / float(std::max(newHeight, 1)));
    } else {
        heatMap.reset(newWidth, newHeight);
    }
    resetLastStroke();
}

// --- Applying resize steps

void Document::restoreSelectionFromStep(HistoryEntry& step) {
    // One rule for the undo commands and the document: the clip goes in before the saved bytes.
    undoTarget().restoreSelectionFromStep(step);
}

// Any result other than Applied is reported as false.
bool Document::undoResizeStep() {
    return resizestep::undo(undoTarget()) == resizestep::UndoResult::Applied;
}

bool Document::redoResizeStep(const ResampleProgress& progress) {
    return resizestep::redo(undoTarget(), progress);
}

} // namespace vesk
