#pragma once

#include "settings/quantise_settings.h"
#include "core/colour.h"
#include "core/core_types.h"
#include "document/document_change.h"
#include "document/document_stats.h"
#include "document/heat_map.h"
#include "document/history/history.h"
#include "document/last_stroke.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/selection/selection.h"
#include "document/selection/selection_store.h"
#include "document/tiles/tile_key.h"
#include "document/tiles/tiled_canvas.h"
#include "document/view_bookmark.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace vesk {

class BrushEngine;
class DocumentUndo;
struct StrokeState;
struct TabletInput;

// (done, total) before each batch of an image resample and once at the end; false cancels.
using ResampleProgress = std::function<bool(int done, int total)>;
// Runs an image resample's scaling pass (over copies of the pixels, touching no canvas) and
// returns once it is done; a window runs it on a worker and goes on drawing.
using ResamplePass = std::function<void(const std::function<void()>& pass)>;

// One open painting: its layers, undo history, selection and quick mask, the last stroke
// for Fade and Extract, its file identity, the per-painting settings and records that travel
// with the file, and the statistics gathered while it is painted.
//
// Held by shared pointer (the main window's tabs, save and recording jobs). The layer stack,
// history and selection are owned exclusively. The stroke state and the stroke calls
// (beginStroke and its kin) are defined with the brush engine; this header only forward-
// declares what they need.
//
// Main thread only. The save thread works on a snapshot, the recorder on its own mirror;
// the canvas-wide operations start parallel workers that only touch images and the tiles
// they were handed, and join them before returning.
class Document {
public:
    static constexpr uint64_t kInitialHistoryBudget = 512ull << 20;
    // A stroke whose before-images, doubled, pass this is not kept for Fade and Extract.
    static constexpr int64_t kLastStrokeCap = 512ll << 20;
    static constexpr int kViewBookmarks = 5;

    Document(int32_t width, int32_t height, int32_t tileSize, uint8_t tileFormat, CanvasShape shape);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Members in declaration order; the destructor takes them down in reverse.
    std::unique_ptr<LayerStack> layers;
    std::unique_ptr<History> history;
    std::unique_ptr<Selection> selection;
    std::unique_ptr<TiledCanvas> quickMaskCanvas; // null until quick mask is first entered
    bool quickMaskActive = false;
    bool wrapAround = false; // strokes tile across the edges (a seamless texture)
    QuantiseSettings quantise;
    bool quantiseInitialised = false;
    float wrapRepeatDim = 0.0f;    // dimming of the repeats around a wrap-around canvas, 0 to 1
    std::optional<bool> recording; // timelapse on or off for this painting; absent until chosen
    QByteArray filePath;           // UTF-8; empty for a painting never saved
    QByteArray backupPath;         // auto-backup copy of an unsaved painting
    QByteArray textureUuid;        // set while the document edits a texture of the library
    QByteArray textureName;
    bool textureColour = true; // that texture keeps its colour plane
    bool modified = false;
    int32_t tileSize = 256;
    CanvasShape canvasShape = CanvasShape::Rectangle;
    Colour backgroundColour{1.0f, 1.0f, 1.0f, 1.0f}; // the paper beneath every layer
    LastStroke lastStroke;
    std::unique_ptr<Layer> lastStrokeLayer; // buffer of the last buffered stroke
    float lastStrokeOpacity = 1.0f;
    std::array<ViewBookmark, kViewBookmarks> viewBookmarks{};
    LimitedMode limits;
    HeatMap heatMap;
    PaintStats stats;
    QElapsedTimer strokeTimer;
    SelectionStore namedSelections;
    uint64_t unsavedStrokes = 0; // strokes since the last save, load or creation
    QElapsedTimer unsavedTimer;  // started by the constructor and after every save
    float lastStrokeSize = 0.0f;
    StrokeTally strokeStartTally[2]; // this record and the lifetime aggregate at stroke start

    // --- The brush stroke in flight (the stroke calls below own these; the renderer reads
    // strokeBuffer and the commit settings to show a buffered stroke live)
    std::unique_ptr<Layer> strokeBuffer; // hidden layer "__stroke__", the document's size
    bool buffered = false;               // the stroke paints into strokeBuffer
    bool bufferErase = false;            // ... and the commit takes alpha away
    bool perDabOpacity = false;          // the buffer carries the opacity; commitOpacity is 1
    bool maskTarget = false;             // the stroke edits the active layer's mask
    bool quickMaskTarget = false;        // the stroke edits the quick mask
    float commitOpacity = 1.0f;
    bool wetEdgesOn = false;
    uint8_t commitBlendMode = 0; // BlendMode of the commit
    float oneCoatBand = 0.04f;
    float wetEdgeWidthPx = 0.0f;
    float wetFill = 150.0f / 255.0f;
    int32_t commitTarget = 0;                  // layer index of the commit, or 0x4000 for the quick mask
    std::vector<TileKey> quickMaskChanged;     // quick-mask tiles the last commit wrote
    std::vector<StrokeTileBefore> strokeTiles; // before-images of the edit canvas, in touch order
    std::unordered_set<TileKey, TileKeyHash> touchedTiles;
    int64_t beforeBytes = 0;
    int32_t strokeTargetId = 0; // undo target of the stroke (an edit-target code)
    // Brush-side state of the stroke (pass settings, second-tip stamps, the last sample);
    // made by the first stroke.
    std::shared_ptr<StrokeState> strokeState;

    int32_t width() const { return layers->width; }
    int32_t height() const { return layers->height; }

    // --- Small queries and edits
    // False in quick mask, without an active layer and while the active layer paints its
    // mask; otherwise the active layer's alpha lock.
    bool activeLayerAlphaLocked() const;
    // The edit target is a layer mask or the quick mask.
    bool targetIsMask() const;
    // The selection's bytes, empty when it has none.
    std::vector<uint8_t> selectionMaskCopy() const;
    // width x height coverage bytes into the quick mask as opaque grey, tile by tile within
    // rect (the whole canvas without one); positions whose coverage is all 0 get no new tile.
    // Nothing without a quick-mask canvas or when the buffer is not width x height.
    void setQuickMaskCoverage(const std::vector<uint8_t>& coverage, std::vector<TileKey>* touched = nullptr,
                              const std::optional<Rect>& rect = std::nullopt);
    // A selection of the canvas size holding the quick mask's coverage, marked changed.
    Selection quickMaskToSelection() const;
    // Makes a texture document an ordinary painting again (before "Save As").
    void resetSaveTarget();
    // Folds the stretch since the last save into the longest-unsaved statistics of the
    // painting and of the lifetime; asking twice changes nothing more.
    void foldUnsavedStats();
    // Raises the painting's and the lifetime's most layers to n; nothing for n <= 0.
    void noteLayerCount(int n);
    // Replaces the challenge record whole (counters, timer start and palette included).
    // The challenge record decides what undo may do, which the history's views show.
    void setLimitedMode(const LimitedMode& mode) {
        limits = mode;
        postChange(DocumentChange::History);
    }

    // --- Edit target and quick mask
    // What strokes, fills and clears edit: the quick mask, the active layer's mask, or its
    // pixels (null for generated layers and when nothing resolves).
    TiledCanvas* editTargetCanvas() const;
    // The code of it: 0x4000 in quick mask, else the active index, with 0x8000 for its mask.
    int32_t editTargetId() const;
    // The canvas a stored edit-target code names now (undo and the renderer): the quick
    // mask, a layer's mask or a layer's pixels; null when it no longer resolves.
    TiledCanvas* editTarget(int32_t code) const;
    void enterQuickMask();
    std::vector<uint8_t> snapshotQuickMaskCoverage() const;
    void flattenQuickMaskToSelection();

    // The colour the eyedropper and the brush pickup see at a canvas pixel: the whole stack
    // (merged; adjustment layers take no part) or the edit target's pixel, over opaque white
    // with overWhite, else over transparent; transparent outside the canvas. While a buffered
    // stroke runs, its buffer at the stroke opacity lies over that, as the commit will put it.
    Colour sampleColour(int32_t x, int32_t y, bool merged, bool overWhite) const;
    // The eyedropper's colour at a canvas pixel, alpha 1: the composite over the paper
    // (adjustment layers through `baked`) or the edit target's stored colour, the paper where
    // that is transparent. Seamless paintings wrap the pixel into the canvas. False, leaving
    // `out` alone, off the canvas, outside a round canvas, or without an edit target canvas.
    bool sampleEyedropperPoint(int32_t x, int32_t y, bool composite, const BakedAdjustmentList* baked,
                               Colour& out) const;
    // The mean of a square of side `size` centred on the pixel, read on a grid of at most 31
    // x 31 pixels; pixels off the canvas are left out. Fails as the centre's point sample does.
    bool sampleEyedropperArea(int32_t x, int32_t y, int32_t size, bool composite,
                              const BakedAdjustmentList* baked, Colour& out) const;

    // --- Selection
    bool hasSelection() const;
    // The selected bounds met with the canvas; the whole canvas without selected pixels.
    Rect selectionBounds() const;
    // Records one selection step from the bytes before an edit, when the edit changed them,
    // and counts it. `before` is moved from.
    void commitSelectionChange(const std::string& label, std::vector<uint8_t> before);
    // The same from a compact copy (Selection::compactCopy).
    void commitSelectionCopy(const std::string& label, const SelectionCopy& before);
    // The inscribed ellipse on a round canvas, no clip otherwise.
    void reapplySelectionClip();
    // The magic wand at a canvas point, combined into the selection by mode. False when the
    // point lies outside the canvas or there is no active layer.
    bool magicWandSelect(float x, float y, int tolerance, int range, bool contiguous, bool sampleAllLayers,
                         SelectionMode mode);

    // --- Last stroke (Fade and Extract Stroke)
    void resetLastStroke();
    // Keeps a lasso-paint edit of a layer's pixels for Fade and Extract. `tiles` are the
    // before-images; strokeLayer is consumed (kept in the record or deleted).
    void recordLastStroke(int32_t target, const std::vector<StrokeTileBefore>& tiles, bool erase,
                          Colour colour, bool singleColour, std::unique_ptr<Layer> strokeLayer);
    int32_t lastStrokeLayerIndex() const;
    // The recorded layer still holds exactly what the stroke left.
    bool lastStrokeStillValid() const;
    // Live preview of a fade (no undo step); 1 restores the full stroke.
    bool previewFade(float amount, std::vector<TileKey>& touched);
    // The fade with one undo step "Fade"; the layer index, or -1.
    int32_t commitFade(float amount, std::vector<TileKey>& touched);
    // The stroke moved out into a new layer "Stroke" (not inserted; the caller does that with
    // its own step), the painted layer put back with one step "Extract Stroke". Null, with
    // layerIndex -1 or the index, when there is nothing to extract.
    LayerPtr extractLastStroke(std::vector<TileKey>& touched, int32_t& layerIndex);
    void applyFadeToTile(TiledCanvas& canvas, const LastStrokeTile& tile, float amount);
    Colour unblendStrokePixel(Colour before, Colour after) const;

    // --- Canvas flip and canvas size
    // The side data of a flip: selection, its clip, quick mask, heat map; the last stroke
    // goes. The layers are flipped by LayerStack::flipAll first.
    void flipCanvas(bool horizontal);
    // The flip command: every layer, then the side data, and one flip step with `label`
    // ("Flip Canvas Horizontal"); marks the document modified.
    void recordCanvasFlip(bool horizontal, const std::string& label);
    // Undo (true) or redo of the newest flip step; false, changing nothing, when the newest
    // entry of that list is not one.
    bool replayFlipStep(bool undo);
    // The canvas-size command core: one resize step around resizeCanvas, nothing when
    // nothing would change. Counts "documentResizes" and marks the document modified.
    void applyCanvasResize(int32_t newWidth, int32_t newHeight, int32_t dx, int32_t dy, CanvasShape newShape,
                           const std::string& label, const std::optional<Colour>& colour = std::nullopt);
    // The change itself: content moves by (dx, dy) and nothing is cropped (it stays in tiles
    // beyond the edges), so translating back restores it.
    void resizeCanvas(int32_t newWidth, int32_t newHeight, int32_t dx, int32_t dy, CanvasShape newShape);
    void captureSelectionForResize(HistoryEntry& step) const;
    std::vector<uint8_t> roundCanvasClip() const;

    // --- Image size
    // Scales every layer, then the side data, and records one "Image Size" step holding
    // copies of the layers as they were. False when cancelled: nothing changed or recorded.
    bool resizeImage(int32_t newWidth, int32_t newHeight, int mode, const ResampleProgress& progress = {},
                     const ResamplePass& runPass = {});
    // Selection, quick mask and heat map to a new size; the last stroke goes.
    void resizeSideData(int32_t newWidth, int32_t newHeight, int mode);

    // --- Applying resize steps (undo and redo)
    // Writes a resize step's saved selection back when it fits the selection as it is now.
    void restoreSelectionFromStep(HistoryEntry& step);
    // Undo of the newest resize step. False when there is none, or (with its warning) when an
    // image-size step no longer matches the layers and was dropped.
    bool undoResizeStep();
    // Redo of the newest redo step when it is a resize step; an image-size step resamples
    // with progress and stays in the redo list when cancelled (false).
    bool redoResizeStep(const ResampleProgress& progress = {});

    // --- Brush strokes (defined with the brush engine, src/brush/document_stroke.cpp)
    // The canvas widget's four calls, main thread only: begin on press (chooses the target
    // and the buffering; nothing without an edit canvas), continue for every later sample,
    // commit after the last dab was laid and the GPU dabs read back (passes and composite;
    // buffered strokes only), end (statistics, last stroke, one undo entry when a pixel
    // changed). commitStrokeBuffer must come before endStroke.
    void beginStroke(BrushEngine& engine, const TabletInput& input);
    void continueStroke(BrushEngine& engine, const TabletInput& input, float zoom);
    void commitStrokeBuffer();
    void commitStrokeBufferToQuickMask();
    void endStroke(BrushEngine& engine);
    // Abandons the stroke in flight instead of committing it: the buffer is emptied unseen,
    // dabs laid straight into the edit canvas are taken back from the before-images, and no
    // entry, statistic or last stroke is recorded.
    void cancelStroke(BrushEngine& engine);
    bool strokeInProgress() const;
    // Before-images of the edit canvas's tiles meeting rect, once per tile per stroke; the
    // wrapped form also touches the copies across the edges of a wrap-around document.
    void touchRect(TiledCanvas& canvas, const Rect& rect);
    void touchRectWrapped(TiledCanvas& canvas, const Rect& rect);
    // Drops the before-images of tiles the stroke left as they were.
    void captureStrokeUndo();
    void recordBrushLastStroke(BrushEngine& engine);
    void applyWetEdgesToBuffer();
    void accumulatePressureStats(const TabletInput& input);

    // The document as the undo commands see it (owned by the document).
    DocumentUndo& undoTarget() { return *undoTarget_; }

    // --- The change notice: the one road from a change of this painting to its views. The
    // history posts it for every push, clear, undo, redo and jump; the few writes that make no
    // step (the active layer picked, the modified mark set or cleared, quick mask switched)
    // post it themselves. Listeners run at once, on the main thread, in the order they were
    // added; a listener that wants to fold a burst queues its own work.
    using ChangeListener = std::function<void(Document&, DocumentChanges)>;
    // An id for removeChangeListener, never 0.
    int addChangeListener(ChangeListener listener);
    void removeChangeListener(int id);
    void postChange(DocumentChanges changes);
    // Raised by every notice that changes what the painting looks like (pixels, a layer's
    // record, the layer structure); a view keeps the revision it last drew.
    uint64_t pictureRevision() const { return pictureRevision_; }

private:
    std::unique_ptr<DocumentUndo> undoTarget_;
    std::vector<std::pair<int, ChangeListener>> changeListeners_;
    int nextChangeListener_ = 0;
    uint64_t pictureRevision_ = 0;
};

using DocumentPtr = std::shared_ptr<Document>;

} // namespace vesk
