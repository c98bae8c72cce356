// Quick mask, the mask preview and the mask commands of the canvas widget: the main window's
// menus, the layer panel and the canvas keys reach the painting's masks through these.
#include "canvas/canvas_widget.h"

#include "canvas/key_bindings.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/history/history_entry.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/selection/selection.h"
#include "document/selection/selection_store.h"
#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"
#include "render/gpu_tile_cache.h"

#include <QKeySequence>

#include <algorithm>

namespace vesk {

namespace {

// White in a mask means full luminance, which leaves a pixel's alpha as it is when the mask is
// applied; black takes it to zero.
const Colour kOpaqueWhite{1.0f, 1.0f, 1.0f, 1.0f};
const Colour kOpaqueBlack{0.0f, 0.0f, 0.0f, 1.0f};

// Takes ownership of tile records that must have been snapshotted before the edit, since they are
// what the step holds of the old state. The target says which canvas they belong to: a plain layer
// index for pixels, the index combined with kEditTargetMaskBit for a layer mask, or
// kEditTargetQuickMask.
void pushTileStep(Document& doc, std::vector<TileRecord> before, int32_t target, const char* label) {
    auto entry = std::make_unique<HistoryEntry>();
    entry->kind = HistoryEntryKind::TileStep;
    entry->label = label;
    entry->target = target;
    entry->tiles = std::move(before);
    doc.history->push(std::move(entry));
}

// Every tile position of the canvas as one rectangle.
Rect wholeCanvas(const TiledCanvas& canvas) {
    return Rect{0, 0, canvas.width(), canvas.height()};
}

} // namespace

Document* CanvasWidget::sourceDocument() const {
    return currentDocument ? currentDocument->source.get() : nullptr;
}

// Invalidation runs with the GL context current once GL is initialised; before that the renderer
// is called without touching a context.
void CanvasWidget::dropQuickMaskCaches() {
    if (!currentRenderer)
        return;
    if (glInitialised)
        makeCurrent();
    currentRenderer->invalidateLayer(kQuickMaskSlot);
    if (glInitialised)
        doneCurrent();
}

void CanvasWidget::invalidateLayerCaches(const void* layer) {
    invalidateCanvasCaches(layer);
}

// Saves the brush colours and the clone stamp setting, then switches to mask painting with white
// over black. Each call needs a restoreQuickMaskColours before the next one, because a second call
// would save the mask colours over the user's own.
void CanvasWidget::applyMaskPreviewColours() {
    savedCurrentColour = brushEngine.colour;
    savedForeground = brushEngine.foregroundColour;
    savedBackground = brushEngine.backgroundColour;
    savedCloneStamp = brushEngine.settings.cloneStamp ? 1 : 0;
    quickMaskColoursSaved = true;
    brushEngine.colour = kOpaqueWhite;
    brushEngine.foregroundColour = kOpaqueWhite;
    brushEngine.backgroundColour = kOpaqueBlack;
    brushEngine.settings.cloneStamp = false;
    emit quickMaskColoursChanged(true);
}

// The saved flag makes this harmless when no colours were swapped or when it runs twice: the
// second call returns before it can overwrite colours chosen since.
void CanvasWidget::restoreQuickMaskColours() {
    if (!quickMaskColoursSaved)
        return;
    brushEngine.colour = savedCurrentColour;
    brushEngine.foregroundColour = savedForeground;
    brushEngine.backgroundColour = savedBackground;
    brushEngine.settings.cloneStamp = savedCloneStamp != 0;
    quickMaskColoursSaved = false;
    emit quickMaskColoursChanged(false);
}

// Tells whether the steps pushed since quick mask was entered are limited to quick-mask tile steps
// and selection steps. The entry count must not be negative here, because it is cast to size_t;
// toggleQuickMask checks that first. With no steps since entry the answer is true.
bool CanvasWidget::quickMaskSessionOnly(const Document& doc) const {
    // Canvas Size, Image Size and Flip Canvas stay usable in quick mask; their steps are not
    // the session's to fold away.
    const auto& undo = doc.history->undoList();
    // The undo count at entry is also the index of the first step made afterwards: entered at 5
    // with 8 steps now, entries 5, 6 and 7 are examined.
    for (size_t i = size_t(quickMaskEntryUndoCount); i < undo.size(); ++i) {
        const HistoryEntry& e = *undo[i];
        const bool quickMaskTiles = e.kind == HistoryEntryKind::TileStep && e.target == kEditTargetQuickMask;
        if (!quickMaskTiles && e.kind != HistoryEntryKind::Selection)
            return false;
    }
    return true;
}

// Entering records the undo count and a copy of the selection, then swaps the brush colours.
// Leaving turns the painted mask back into the selection, tries to fold the session's steps into a
// single "Quick Mask" step, and restores the colours. Both directions end by dropping the cached
// mask tiles and telling listeners.
void CanvasWidget::toggleQuickMask() {
    Document* doc = sourceDocument();
    if (!doc)
        return;
    // Unfinished lasso, selection transform, free transform and warp work is committed before the
    // mode flips, so that it ends in the state it was begun in.
    finishLassoPaintCommit();
    if (modal.selectionTransform)
        commitSelectionTransform();
    if (modal.freeTransform || modal.warp)
        commitFreeTransform();
    quickMaskOn = !quickMaskOn;
    if (quickMaskOn) {
        // Both values are taken before enterQuickMask so that they describe the document as it
        // stood outside the session.
        quickMaskEntryUndoCount = doc->history->undoCount();
        quickMaskSavedSelection = doc->selectionMaskCopy();
        doc->enterQuickMask();
        applyMaskPreviewColours();
    } else {
        doc->quickMaskActive = false;
        const Selection& sel = *doc->selection;
        // A selection whose size differs from the document's is not flattened into.
        const bool canvasSized = sel.width() == doc->width() && sel.height() == doc->height();
        if (doc->quickMaskCanvas && canvasSized)
            doc->flattenQuickMaskToSelection();
        History& h = *doc->history;
        // The count is -1 when the mode was switched on by syncQuickMaskState, and it exceeds the
        // current undo count when the user has undone past the point of entry. In both cases there
        // is no session to fold, so history is left alone.
        if (quickMaskEntryUndoCount >= 0 && quickMaskEntryUndoCount <= h.undoCount()) {
            // The session folds into one step only when nothing else happened in it; a canvas
            // resize or flip keeps its step (and the strokes before it stay too).
            if (quickMaskSessionOnly(*doc))
                h.trimRedoStates(quickMaskEntryUndoCount);
            // The saved copy holds one byte per canvas pixel. After a resize from 100x100 to
            // 200x100 it still has 10000 bytes against the 20000 now needed, so it cannot serve as
            // the earlier selection and no step is recorded from it.
            const size_t canvasBytes = size_t(doc->width()) * size_t(doc->height());
            if (!quickMaskSavedSelection.empty() && quickMaskSavedSelection.size() == canvasBytes)
                doc->commitSelectionChange("Quick Mask", std::move(quickMaskSavedSelection));
            emit strokeCompleted();
        }
        restoreQuickMaskColours();
    }
    // The saved selection may have been moved from above, so it is explicitly emptied, and -1
    // again marks that no session is recorded.
    if (!quickMaskOn) {
        quickMaskEntryUndoCount = -1;
        quickMaskSavedSelection.clear();
    }
    dropQuickMaskCaches();
    emit selectionChanged();
    emit quickMaskChanged(quickMaskOn);
    updateCursor();
    update();
}

// Brings the widget in line with the document's own quick mask flag when the two disagree, with
// the document winning. It swaps the brush colours and notifies listeners, but records no entry
// point and folds no history; that belongs to toggleQuickMask. Having no document counts as the
// flag being off.
void CanvasWidget::syncQuickMaskState() {
    Document* doc = sourceDocument();
    const bool documentFlag = doc && doc->quickMaskActive;
    if (documentFlag != quickMaskOn) {
        quickMaskOn = documentFlag;
        if (quickMaskOn)
            applyMaskPreviewColours();
        else
            restoreQuickMaskColours();
        emit quickMaskChanged(quickMaskOn);
    }
    // A negative layer index means the preview shows the quick mask or the selection, so it ends
    // once neither exists. A preview of a layer's mask is not affected.
    if (maskPreviewOn && maskPreviewLayer < 0 && !quickMaskOn && (!doc || !doc->hasSelection())) {
        maskPreviewOn = false;
        emit maskPreviewChanged(false);
    }
}

// Switches the preview of the quick mask or selection. If a layer mask is being previewed, this
// turns that preview off rather than changing over to the selection. With nothing to show, it
// gives a hint and leaves the state and listeners untouched.
void CanvasWidget::toggleMaskPreview() {
    Document* doc = sourceDocument();
    if (!doc)
        return;
    finishLassoPaintCommit(); // a shape lands in the target it was drawn for
    if (maskPreviewOn) {
        maskPreviewOn = false;
    } else if (quickMaskOn || doc->hasSelection()) {
        maskPreviewOn = true;
    } else {
        // The hint names the key currently bound to quick mask, and uses a wording without a key
        // when the binding is empty.
        const QKeySequence key = boundKey(QStringLiteral("select.quickMask"));
        emit statusMessage(
            key.isEmpty()
                ? QStringLiteral("Nothing to preview - make a selection, or turn on Quick Mask.")
                : QStringLiteral("Nothing to preview - make a selection, or press %1 for Quick Mask.")
                      .arg(key.toString(QKeySequence::NativeText)),
            QString());
        return;
    }
    maskPreviewLayer = -1;
    emit maskPreviewChanged(maskPreviewOn);
    update();
}

// Asking for the layer already shown turns the preview off, while asking for another layer moves
// the preview there. With layer 2 shown, a call with 2 gives off and -1, and a call with 3 stays
// on and shows 3. Switching on also makes that layer active and starts mask editing; switching off
// reverses neither.
void CanvasWidget::previewLayerMask(int layerIndex) {
    Document* doc = sourceDocument();
    if (!doc || !doc->layers->contains(layerIndex))
        return;
    const LayerPtr layer = doc->layers->layerAt(layerIndex);
    if (!layer->mask) {
        emit statusMessage(QStringLiteral("That layer has no mask to preview."), QString());
        return;
    }
    if (maskPreviewOn && maskPreviewLayer == layerIndex) {
        maskPreviewOn = false;
        maskPreviewLayer = -1;
    } else {
        maskPreviewOn = true;
        maskPreviewLayer = layerIndex;
        doc->layers->activeIndex = layerIndex;
        setMaskEditing(true);
    }
    emit maskPreviewChanged(maskPreviewOn);
    update();
}

// Gives the active layer a mask made from the selection, or a white one that hides nothing if
// there is no selection. A layer that already has a mask is left as it is.
void CanvasWidget::addMaskFromSelection() {
    Document* doc = sourceDocument();
    if (!doc)
        return;
    const LayerPtr layer = doc->layers->activeLayer();
    if (!layer || layer->mask)
        return;
    const bool fromSelection = doc->hasSelection();
    if (fromSelection) {
        const std::vector<uint8_t>& bytes = doc->selection->mask();
        // This is built on a pointer into the selection's own bytes, so the selection must not
        // change until the mask has been made from it.
        const CoverageMask coverage{bytes.data(), doc->selection->width(), doc->selection->height()};
        layer->setMaskFromSelection(coverage, doc->selection->bounds());
    }
    // The mask is tested again instead of using an else branch, which also covers a selection that
    // produced no mask.
    if (!layer->mask) {
        layer->ensureMask();
        layer->mask->fill(kOpaqueWhite, false);
    }
    addStat(&doc->stats, &PaintStats::layerMasksMade);
    // The null mask and false flag stand for the state before, which the early return guarantees
    // had no mask. The snapshot is taken after the fill so that the step holds the finished mask.
    doc->history->pushMaskChange(fromSelection ? "Add Mask from Selection" : "Add Mask", layer,
                                 doc->layers->activeIndex, nullptr, false, layer->snapshotMask(),
                                 layer->editMask);
    invalidateLayerCaches(layer.get());
    doc->modified = true;
    updateCursor();
    emit maskChanged();
    update();
}

// Bakes the mask into the layer by multiplying each pixel's alpha by the luminance of the mask
// pixel at the same place, then removes the mask. Colour channels are kept, except in pixels that
// become fully transparent.
void CanvasWidget::applyLayerMask() {
    Document* doc = sourceDocument();
    if (!doc)
        return;
    const LayerPtr layer = doc->layers->activeLayer();
    if (!layer || !layer->mask)
        return;
    TiledCanvas& pixels = *layer->pixels;
    // Pixels, mask and edit flag are captured first because the loop overwrites the pixels in
    // place and dropMask discards the rest.
    std::vector<TileRecord> before = pixels.snapshotRect(wholeCanvas(pixels));
    const std::shared_ptr<TiledCanvas> maskCopy = layer->snapshotMask();
    const bool editMaskBefore = layer->editMask;
    const bool hadTiles = pixels.tileCount() > 0;
    const int32_t s = pixels.tileSize();
    pixels.forEachTile([&](const std::shared_ptr<Tile>& tile) {
        // Tiles are paired by tile coordinates, and the same x and y are used in both, so the
        // layer and its mask must share one tile grid.
        const std::shared_ptr<Tile> maskTile = layer->mask->findTile(tile->tx(), tile->ty());
        if (!maskTile || !tile->isRgba8() || !maskTile->isRgba8())
            return;
        for (int32_t y = 0; y < s; ++y) {
            for (int32_t x = 0; x < s; ++x) {
                const uint32_t p = tile->pixel(x, y);
                // Pixels are packed with alpha in the top byte and red in the lowest. A pixel that
                // is already transparent cannot lose more alpha and is skipped.
                const uint32_t a = p >> 24;
                if (a == 0)
                    continue;
                const uint32_t m = maskTile->pixel(x, y);
                // The channel weights add up to 1, so white gives 1.0 and a grey gives its own
                // level. The mask's alpha byte plays no part.
                const float luminance = (0.2126f * float(m & 0xff) + 0.7152f * float((m >> 8) & 0xff) +
                                         0.0722f * float((m >> 16) & 0xff)) /
                                        255.0f;
                // With alpha 200 and mask grey 128, luminance is about 0.502 and the new alpha
                // about 0.394, which is stored as 100 after rounding. A result under 0.001 clears
                // the whole pixel, colour included.
                const float alpha = float(a) / 255.0f * luminance;
                if (alpha < 0.001f)
                    tile->setPixel(x, y, 0);
                else
                    tile->setPixel(x, y, (p & 0x00ffffffu) | (uint32_t(alpha * 255.0f + 0.5f) << 24));
            }
        }
    });
    // The mask can go only now, since the loop above reads from it.
    layer->dropMask();
    if (hadTiles) {
        auto entry = std::make_unique<HistoryEntry>();
        entry->kind = HistoryEntryKind::MaskApplied;
        entry->label = "Apply Layer Mask";
        entry->target = doc->layers->activeIndex;
        // One step carries both the old pixels and the old mask, because applying changes the two
        // together.
        entry->layer = layer;
        entry->tiles = std::move(before);
        entry->maskBefore = maskCopy;
        entry->editMaskBefore = editMaskBefore;
        entry->maskBytes = History::canvasTileBytes(maskCopy.get());
        doc->history->push(std::move(entry));
    }
    invalidateLayerCaches(layer.get());
    doc->modified = true;
    emit strokeCompleted();
    emit maskChanged();
    update();
}

// Fills the whole mask and ignores the selection, unlike invertMask, which works within the
// selection's bounds.
void CanvasWidget::fillMask(bool white) {
    Document* doc = sourceDocument();
    if (!doc)
        return;
    const LayerPtr layer = doc->layers->activeLayer();
    if (!layer || !layer->mask)
        return;
    TiledCanvas& mask = *layer->mask;
    // The snapshot has to precede the fill, which overwrites the tiles it records.
    std::vector<TileRecord> before = mask.snapshotRect(wholeCanvas(mask));
    mask.fill(white ? kOpaqueWhite : kOpaqueBlack, false);
    if (!before.empty())
        pushTileStep(*doc, std::move(before), doc->layers->activeIndex | kEditTargetMaskBit,
                     white ? "Fill Mask White" : "Fill Mask Black");
    invalidateLayerCaches(layer.get());
    doc->modified = true;
    emit strokeCompleted();
    emit maskChanged();
    update();
}

void CanvasWidget::invertMask() {
    Document* doc = sourceDocument();
    if (!doc)
        return;
    const LayerPtr layer = doc->layers->activeLayer();
    if (!layer || !layer->mask)
        return;
    // The shared routine already records history, drops caches, marks the document modified and
    // emits strokeCompleted, which leaves just the mask signal to send.
    invertCanvasRegion(*layer->mask, doc->layers->activeIndex | kEditTargetMaskBit, "Invert Mask");
    emit maskChanged();
}

// Picks what to invert in order of precedence: the quick mask while it is on, then the active
// layer's mask if that is being edited, and otherwise the layer's pixels. A layer whose mask
// exists but is not being edited has its pixels inverted.
void CanvasWidget::invertMaskOrLayer() {
    Document* doc = sourceDocument();
    if (!doc)
        return;
    if (quickMaskOn) {
        invertQuickMask();
        return;
    }
    const LayerPtr layer = doc->layers->activeLayer();
    if (layer && layer->editMask && layer->mask) {
        invertCanvasRegion(*layer->mask, doc->layers->activeIndex | kEditTargetMaskBit, "Invert Mask");
        emit maskChanged();
        return;
    }
    invertLayerPixels();
}

// A locked layer, or one without pixels of its own, is refused with a message. A missing document
// or layer, or an expired time limit, ends the call silently.
void CanvasWidget::invertLayerPixels() {
    Document* doc = sourceDocument();
    const LayerPtr layer = doc ? doc->layers->activeLayer() : nullptr;
    if (!layer)
        return;
    if (layer->locked) {
        emit statusMessage(QStringLiteral("Layer is locked."), QString());
        return;
    }
    if (layer->isAdjustmentLayer() || layer->isTypeLayer() || layer->isFillLayer() || !layer->isOrdinary()) {
        emit statusMessage(
            QStringLiteral("Nothing to invert - this layer has no pixels of its own. Rasterise it first."),
            QString());
        return;
    }
    if (doc->limits.isTimeUp())
        return;
    invertCanvasRegion(*layer->pixels, doc->layers->activeIndex, "Invert");
}

// Inverts the colours of a layer's pixels or of a mask within the selection's bounds, and records
// the old tiles under the given target. The target must match the canvas passed in, as nothing
// here checks that they belong together.
void CanvasWidget::invertCanvasRegion(TiledCanvas& canvas, int32_t targetId, const char* label) {
    Document* doc = sourceDocument();
    if (!doc)
        return;
    const Rect region = doc->selectionBounds();
    std::vector<TileRecord> before = canvas.snapshotRect(region);
    QImage image = canvas.copyRectToImage(region);
    // Nothing has been modified at this point, so a null image leaves the canvas and history as
    // they were.
    if (image.isNull())
        return;
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            // Each pixel takes four bytes. The first three are inverted, 200 becoming 55 for
            // example, and the fourth is left alone so that transparency does not change.
            uchar* p = row + x * 4;
            p[0] = uchar(255 - p[0]);
            p[1] = uchar(255 - p[1]);
            p[2] = uchar(255 - p[2]);
        }
    }
    // The region is merely the rectangle around the selection, so the per-pixel coverage is passed
    // along too; without it, unselected pixels inside that rectangle would be overwritten as well.
    if (doc->hasSelection()) {
        const std::vector<uint8_t>& bytes = doc->selection->mask();
        const CoverageMask weight{bytes.data(), doc->selection->width(), doc->selection->height()};
        canvas.writeImage(region, image, &weight);
    } else {
        canvas.writeImage(region, image);
    }
    if (!before.empty())
        pushTileStep(*doc, std::move(before), targetId, label);
    invalidateCanvasCaches(&canvas);
    doc->modified = true;
    emit strokeCompleted();
    update();
}

// Mixes new quick-mask coverage with the old according to the selection, so that an edit made to
// the whole buffer takes effect just where something is selected. Without a selection, or if the
// buffers do not match each other and the document in size, the new coverage is left unchanged.
void CanvasWidget::restrictCoverageToSelection(const Document& doc, std::vector<uint8_t>& coverage,
                                               const std::vector<uint8_t>& old) {
    if (!doc.hasSelection() || coverage.size() != old.size())
        return;
    const Selection& sel = *doc.selection;
    const std::vector<uint8_t>& s = sel.mask();
    const int32_t w = doc.width();
    const int32_t h = doc.height();
    if (coverage.size() != size_t(w) * size_t(h))
        return;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            // The selection can be smaller than the document. Pixels beyond it get weight 0 and go
            // back to their old value, which also keeps the index within the selection's bytes.
            const bool inside = x < sel.width() && y < sel.height();
            const uint32_t weight = inside ? s[size_t(y) * size_t(sel.width()) + size_t(x)] : 0;
            if (weight == 255)
                continue;
            if (weight == 0)
                coverage[i] = old[i];
            else
                coverage[i] = uint8_t(((255 - weight) * old[i] + weight * coverage[i] + 127) / 255);
        }
    }
}

namespace {

// Whether any byte inside the rectangle differs between the two canvas-sized buffers.
bool changedInside(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int32_t width,
                   const Rect& r) {
    // Both buffers must cover the rectangle, as no bounds are checked. With width 100, x 10 and
    // rectangle width 20, row 3 compares bytes 310 to 329. An empty rectangle reports no change.
    for (int32_t y = r.y; y < r.y + r.height; ++y) {
        const size_t row = size_t(y) * size_t(width);
        if (!std::equal(a.begin() + ptrdiff_t(row + size_t(r.x)),
                        a.begin() + ptrdiff_t(row + size_t(r.x + r.width)),
                        b.begin() + ptrdiff_t(row + size_t(r.x))))
            return true;
    }
    return false;
}

} // namespace

// New quick-mask coverage within the region written as one quick-mask tile step, the renderer
// told which tiles changed.
void CanvasWidget::commitQuickMaskCoverage(Document& doc, const std::vector<uint8_t>& coverage,
                                           std::vector<TileRecord> before, const Rect& region, const char* label) {
    std::vector<TileKey> touched;
    // The earlier tiles arrive as a parameter because the caller has to snapshot them before this
    // call replaces the coverage. It also fills the list of touched tiles, so that the renderer
    // refreshes those and not the entire mask.
    doc.setQuickMaskCoverage(coverage, &touched, region);
    pushTileStep(doc, std::move(before), kEditTargetQuickMask, label);
    if (currentRenderer) {
        if (glInitialised)
            makeCurrent();
        currentRenderer->invalidateTiles(kQuickMaskSlot, touched);
        if (glInitialised)
            doneCurrent();
    }
    doc.modified = true;
    emit strokeCompleted();
    update();
}

// Inverts the coverage of the whole canvas, then lets the selection bring back the old values
// outside it. If nothing inside the region differs afterwards, no history step is made.
void CanvasWidget::invertQuickMask() {
    Document* doc = sourceDocument();
    if (!doc || !quickMaskOn || !doc->quickMaskCanvas)
        return;
    const Rect region = doc->selectionBounds();
    std::vector<TileRecord> before = doc->quickMaskCanvas->snapshotRect(region);
    // The old coverage stays unmodified because both the blend and the comparison below need it.
    const std::vector<uint8_t> old = doc->snapshotQuickMaskCoverage();
    std::vector<uint8_t> coverage = old;
    for (uint8_t& b : coverage)
        b = uint8_t(255 - b);
    restrictCoverageToSelection(*doc, coverage, old);
    if (!changedInside(coverage, old, doc->width(), region))
        return;
    commitQuickMaskCoverage(*doc, coverage, std::move(before), region, "Invert Quick Mask");
}

// Combines a stored selection with the quick mask using the given mode. Returns true only if the
// mask changed; an invalid index, a failed load or an identical result returns false and adds no
// history step.
bool CanvasWidget::loadSelectionIntoQuickMask(int storedIndex, SelectionMode mode) {
    Document* doc = sourceDocument();
    if (!doc || !quickMaskOn || !doc->quickMaskCanvas || storedIndex < 0 ||
        storedIndex >= int(doc->namedSelections.size()))
        return false;
    const Rect region = doc->selectionBounds();
    std::vector<TileRecord> before = doc->quickMaskCanvas->snapshotRect(region);
    const std::vector<uint8_t> old = doc->snapshotQuickMaskCoverage();
    // The scratch selection starts out holding the quick mask, so the mode combines the stored
    // selection with the mask instead of with the document's live selection. It also means a
    // failed load leaves the document untouched.
    Selection scratch(doc->width(), doc->height());
    // Checked before the assignment, which would otherwise give the scratch selection a buffer
    // that does not fit its dimensions.
    if (scratch.mask().size() != old.size())
        return false;
    scratch.mutableMask() = old;
    scratch.markChanged();
    if (!doc->namedSelections.loadInto(storedIndex, scratch, mode))
        return false;
    std::vector<uint8_t> coverage = scratch.mask();
    restrictCoverageToSelection(*doc, coverage, old);
    if (!changedInside(coverage, old, doc->width(), region))
        return false;
    commitQuickMaskCoverage(*doc, coverage, std::move(before), region, "Load Selection into Quick Mask");
    return true;
}

// Moves a mask, with its editing flag, from one layer to another and makes the receiving layer
// active. A mask already on the receiving layer is replaced, but it is handed to the history step.
// Nothing happens if either layer is locked or the source has no mask.
void CanvasWidget::moveMaskToLayer(int from, int to) {
    Document* doc = sourceDocument();
    if (!doc || from == to || !doc->layers->contains(from) || !doc->layers->contains(to))
        return;
    const LayerPtr source = doc->layers->layerAt(from);
    const LayerPtr target = doc->layers->layerAt(to);
    if (!source->mask || source->locked || target->locked || doc->limits.isTimeUp())
        return;
    // Masks and flags of both layers are captured before either is changed, since dropMask removes
    // the one about to be moved and restoreMask replaces the target's.
    const std::shared_ptr<TiledCanvas> sourceMask = source->snapshotMask();
    const std::shared_ptr<TiledCanvas> targetMask = target->snapshotMask();
    const bool sourceFlag = source->editMask;
    const bool targetFlag = target->editMask;
    source->dropMask();
    target->restoreMask(sourceMask, sourceFlag);
    doc->history->pushMoveLayerMask(source, target, to, sourceMask, sourceFlag, targetMask, targetFlag);
    doc->layers->activeIndex = to;
    // Both layers need fresh caches: one has lost its mask and the other has gained one.
    invalidateLayerCaches(source.get());
    invalidateLayerCaches(target.get());
    doc->modified = true;
    updateCursor();
    emit strokeCompleted();
    emit maskChanged();
    update();
}

} // namespace vesk
