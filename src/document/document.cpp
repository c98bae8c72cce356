/*
 * Sets up a painting and carries out its smaller operations: change notices, edit-target lookup,
 * quick-mask coverage, selection steps and statistics. Much of the work is handed to helpers that
 * get the layer stack, selection or quick-mask canvas passed in, while the document decides when a
 * step is recorded and counted. History changes come back through postChange, which raises the
 * picture revision and then calls the listeners. Selection edits are committed afterwards, against
 * a copy taken before the edit.
 */
#include "document/document.h"

#include "document/history/document_undo.h"
#include "document/selection/magic_wand_layers.h"
#include "document/selection/quick_mask.h"
#include "document/selection/quick_mask_edit_target.h"
#include "document/selection/selection_shape_clip.h"

#include <algorithm>

namespace vesk {

namespace {

// One resolution for both answers, shared with the rest of the program, so the id and the
// canvas never disagree.
edittarget::EditTarget resolveEditTarget(const Document& doc) {
    return edittarget::resolve(doc.quickMaskActive, doc.quickMaskCanvas.get(), *doc.layers);
}

} // namespace

Document::Document(int32_t width, int32_t height, int32_t tileSizeArg, uint8_t tileFormat, CanvasShape shape)
    : layers(std::make_unique<LayerStack>(width, height, tileSizeArg, tileFormat)),
      history(std::make_unique<History>(kInitialHistoryBudget)),
      selection(std::make_unique<Selection>(width, height)), tileSize(tileSizeArg), canvasShape(shape) {
    // Every layer of an open painting may be paged out; the stack hands that on to each
    // layer it takes in.
    layers->setTilePaging(true);
    // The white paper is backgroundColour, not pixels: the first layer stays transparent.
    layers->addLayer("Background");
    viewBookmarks.fill(ViewBookmark{});
    heatMap.reset(width, height);
    unsavedTimer.start();
    // Built with the selection's bytes when it is first written, not here: a document read
    // from a file of a few hundred bytes may name a canvas of 65536 x 65536 pixels.
    selection->setShapeClipFor(canvasShape);
    undoTarget_ = std::make_unique<DocumentUndo>(*this);
    // The callback and the undo target both keep hold of this document, which works because a
    // Document can be neither copied nor moved. Hooked up last, so the setup above sends no notice
    // through the history.
    history->setChangeNotice([this](DocumentChanges changes) { postChange(changes); });
}

// Defined here because the header only forward-declares DocumentUndo, and unique_ptr needs the
// complete type to delete it.
Document::~Document() = default;

int Document::addChangeListener(ChangeListener listener) {
    // Incremented before use, so the first id is 1 and a caller can keep 0 for no listener.
    const int id = ++nextChangeListener_;
    changeListeners_.emplace_back(id, std::move(listener));
    return id;
}

void Document::removeChangeListener(int id) {
    std::erase_if(changeListeners_, [id](const auto& entry) { return entry.first == id; });
}

// A copy is walked: a listener may add or remove listeners while it runs.
void Document::postChange(DocumentChanges changes) {
    // Raised before the listeners run, and even when there are none, so a listener that reads
    // pictureRevision already gets the new value.
    if (changes & (DocumentChange::Pixels | DocumentChange::LayerProperties | DocumentChange::LayerStructure))
        ++pictureRevision_;
    if (changeListeners_.empty() || !changes)
        return;
    // A listener removed during the walk is still called in this round if its turn was yet to
    // come, so what it captured must live until the notice ends. One added during the walk first
    // hears the next notice.
    const auto listeners = changeListeners_;
    for (const auto& [id, listener] : listeners)
        listener(*this, changes);
}

// --- Small queries and edits

bool Document::activeLayerAlphaLocked() const {
    if (quickMaskActive)
        return false;
    const LayerPtr layer = layers->activeLayer();
    if (!layer)
        return false;
    if (layer->editMask && layer->mask)
        return false;
    return layer->alphaLock;
}

bool Document::targetIsMask() const {
    const int32_t id = editTargetId();
    // The quick mask needs its own test: its code 0x4000 does not contain the mask bit 0x8000.
    return (id & kEditTargetMaskBit) != 0 || id == kEditTargetQuickMask;
}

std::vector<uint8_t> Document::selectionMaskCopy() const {
    if (!selection || !selection->hasBytes())
        return {};
    return selection->mask();
}

void Document::setQuickMaskCoverage(const std::vector<uint8_t>& coverage, std::vector<TileKey>* touched,
                                    const std::optional<Rect>& rect) {
    const int32_t w = width(), h = height();
    if (!quickMaskCanvas || w <= 0 || h <= 0 || coverage.size() != size_t(w) * size_t(h))
        return;
    const int32_t s = tileSize > 0 ? tileSize : quickMaskCanvas->tileSize();
    // Rounded up so that a partial tile at the edge counts: 1000 pixels in tiles of 256 give 1255
    // / 256 = 4 columns.
    const int32_t columns = (w + s - 1) / s;
    const int32_t rows = (h + s - 1) / s;
    int32_t c0 = 0, c1 = columns, r0 = 0, r1 = rows;
    // The rect is clipped to the canvas, then widened to whole tiles. With width 1000 and tiles of
    // 256, x = 300 and width 300 give columns 1 and 2, pixels 256 to 767. Coverage must therefore
    // be right for the whole of each tile met, not just inside the rect.
    if (rect) {
        const int32_t x0 = rect->x >= 1 ? rect->x : 0;
        const int32_t x1 = int32_t(std::min<int64_t>(int64_t(rect->x) + rect->width, w));
        const int32_t y0 = rect->y >= 1 ? rect->y : 0;
        const int32_t y1 = int32_t(std::min<int64_t>(int64_t(rect->y) + rect->height, h));
        if (x0 >= x1 || y0 >= y1)
            return;
        c0 = x0 / s;
        c1 = std::min(columns, (x1 + s - 1) / s);
        r0 = y0 / s;
        r1 = std::min(rows, (y1 + s - 1) / s);
    }
    for (int32_t ty = r0; ty < r1; ++ty) {
        for (int32_t tx = c0; tx < c1; ++tx) {
            const int32_t px0 = tx * s, px1 = std::min(w, px0 + s);
            const int32_t py0 = ty * s, py1 = std::min(h, py0 + s);
            std::shared_ptr<Tile> tile = quickMaskCanvas->findTile(tx, ty);
            // Only a missing tile may be skipped for zero coverage. An existing one is still
            // written, or its old grey would stay where the coverage is now 0.
            if (!tile) {
                bool any = false;
                for (int32_t y = py0; y < py1 && !any; ++y) {
                    const uint8_t* row = coverage.data() + size_t(y) * size_t(w);
                    any = std::any_of(row + px0, row + px1, [](uint8_t c) { return c != 0; });
                }
                if (!any)
                    continue;
                tile = quickMaskCanvas->tileAt(tx, ty);
            }
            if (tile->isRgba8() && tile->size() == s) {
                auto* pixels = reinterpret_cast<uint32_t*>(tile->pixelsForWrite());
                for (int32_t y = py0; y < py1; ++y) {
                    const uint8_t* row = coverage.data() + size_t(y) * size_t(w);
                    // Rows are a full tile size apart even in an edge tile, where the loop stops
                    // at the canvas side and leaves the pixels beyond it alone.
                    uint32_t* out = pixels + size_t(y - py0) * size_t(s);
                    for (int32_t x = px0; x < px1; ++x) {
                        const uint32_t c = row[x];
                        // Coverage 0x80 becomes 0xff808080, and 0 becomes opaque black rather than
                        // transparent.
                        out[x - px0] = c | (c << 8) | (c << 16) | 0xff000000u;
                    }
                }
            }
            tile->recordWrite();
            if (touched)
                touched->push_back(tile->key());
        }
    }
}

Selection Document::quickMaskToSelection() const {
    Selection result(width(), height());
    std::vector<uint8_t> coverage = snapshotQuickMaskCoverage();
    // Coverage of another size is not taken over, since the selection's mask must keep one byte
    // per canvas pixel; the result then stays as constructed.
    if (quickMaskCanvas && coverage.size() == result.mask().size())
        result.mutableMask() = std::move(coverage);
    result.markChanged();
    return result;
}

void Document::resetSaveTarget() {
    textureUuid.clear();
    textureName.clear();
    textureColour = true;
}

void Document::foldUnsavedStats() {
    // Clamped at 0 because a negative time cast to unsigned would become a huge record that no
    // later stretch could beat. Neither the timer nor the stroke count is reset here, so the
    // stretch goes on.
    const uint64_t ms = unsavedTimer.isValid() ? uint64_t(std::max<int64_t>(0, unsavedTimer.elapsed())) : 0;
    raiseStat(&stats, &PaintStats::longestUnsavedStrokes, unsavedStrokes);
    raiseStat(&stats, &PaintStats::longestUnsavedMs, ms);
}

void Document::noteLayerCount(int n) {
    if (n > 0)
        raiseStat(&stats, &PaintStats::maxLayers, uint64_t(n));
}

// --- Edit target and quick mask

TiledCanvas* Document::editTargetCanvas() const {
    return resolveEditTarget(*this).canvas;
}

int32_t Document::editTargetId() const {
    return resolveEditTarget(*this).id;
}

TiledCanvas* Document::editTarget(int32_t code) const {
    // Compared first, as 0x4000 would otherwise be read as layer index 16384. For other codes the
    // mask bit is split off: 0x8002 names the mask of layer 2, and 2 its pixels. The index is
    // looked up anew on each call, so a stored code follows the position in the stack, not a
    // particular layer.
    if (code == kEditTargetQuickMask)
        return quickMaskCanvas.get();
    if (code < 0)
        return nullptr;
    const bool mask = (code & kEditTargetMaskBit) != 0;
    const int32_t index = code & ~kEditTargetMaskBit;
    if (!layers->contains(index))
        return nullptr;
    const LayerPtr layer = layers->layerAt(index);
    return mask ? layer->mask.get() : layer->pixels.get();
}

void Document::enterQuickMask() {
    addStat(&stats, &PaintStats::quickMasksMade);
    quickmask::enter(quickMaskCanvas, *selection, width(), height(), tileSize, layers->tileFormat);
    // Set only after enter has returned, so edits do not resolve to the quick mask before it has
    // been prepared.
    quickMaskActive = true;
}

std::vector<uint8_t> Document::snapshotQuickMaskCoverage() const {
    return quickmask::snapshotCoverage(quickMaskCanvas.get(), width(), height());
}

void Document::flattenQuickMaskToSelection() {
    quickmask::flattenToSelection(quickMaskCanvas.get(), *selection);
}

// --- Selection

bool Document::hasSelection() const {
    return selectionHasPixels(selection.get());
}

Rect Document::selectionBounds() const {
    return selectionBoundsInCanvas(selection.get(), width(), height());
}

void Document::commitSelectionChange(const std::string& label, std::vector<uint8_t> before) {
    if (!selection || !selection->differsFrom(before))
        return;
    // The step takes the selection's size as it is now, so an edit has to be committed before the
    // canvas changes size.
    history->pushSelectionChange(label, before, selection->width(), selection->height());
    addStat(&stats, &PaintStats::selectionsMade);
}

void Document::commitSelectionCopy(const std::string& label, const SelectionCopy& before) {
    if (!selection || !selection->differsFromCopy(before))
        return;
    history->pushSelectionCopy(label, before, selection->width(), selection->height());
    addStat(&stats, &PaintStats::selectionsMade);
}

void Document::reapplySelectionClip() {
    // Built from the present size and shape, so it has to be called again after either changes;
    // the selection would otherwise keep the clip of the old canvas.
    selection->setShapeClip(roundCanvasClip());
}

bool Document::magicWandSelect(float x, float y, int tolerance, int range, bool contiguous,
                               bool sampleAllLayers, SelectionMode mode) {
    // The history is not passed on, so no undo step comes from here; the caller needs a copy of
    // the selection from before the call to commit one. The round clip is worked out afresh for
    // each call.
    return magicwand::selectOnStack(*layers, *selection, roundCanvasClip(), x, y, tolerance, range,
                                    contiguous, sampleAllLayers, mode);
}

std::vector<uint8_t> Document::roundCanvasClip() const {
    return selectionclip::forCanvas(width(), height(), canvasShape);
}

} // namespace vesk
