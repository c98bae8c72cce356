// The layer filter panel's undoable changes of a stack (enable, reorder, remove) and the bake
// that renders the enabled filters into the layer's pixels.
#include "ui/panels/layer_filter_panel.h"

#include "canvas/canvas_widget.h"
#include "canvas/pane_renderer.h"
#include "commands/pixel_step.h"
#include "document/document.h"
#include "document/document_stats.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"
#include "filters/filter.h"
#include "filters/layer_filter_history.h"
#include "filters/layer_filter_stacks.h"

#include <utility>

namespace vesk {

namespace {

// Filters may hold GL objects of the canvas's context, so they are made and dropped with it
// current.
void withCanvasContext(CanvasWidget* canvas, const std::function<void()>& work) {
    const bool gl = canvas && canvas->isGlInitialised();
    if (gl)
        canvas->makeCurrent();
    work();
    if (gl)
        canvas->doneCurrent();
}

bool holdsHalfFloat(const TiledCanvas& canvas) {
    if (canvas.format() == uint8_t(TileFormat::RgbaHalf))
        return true;
    bool half = false;
    canvas.visitTilesInRect(Rect{0, 0, canvas.width(), canvas.height()},
                            [&half](const std::shared_ptr<Tile>& tile) {
                                if (tile && !tile->isRgba8())
                                    half = true;
                            });
    return half;
}

} // namespace

void LayerFilterPanel::finishEdit() {
    document_->modified = true;
    repaintCanvas();
    rebuild();
    emit changed();
}

void LayerFilterPanel::editStack(const QString& label, const std::function<void()>& edit) {
    if (!layer_ || !document_ || !stacks_)
        return;
    closeEditor();
    withCanvasContext(canvas_, [&] {
        HistoryFilterStack before = historyFilterStackOf(*stacks_, layer_);
        edit();
        HistoryFilterStack after = historyFilterStackOf(*stacks_, layer_);
        document_->history->pushFilterChange(label.toStdString(), layerOwner(),
                                             document_->layers->indexOf(layer_), std::move(before),
                                             std::move(after));
    });
    addStat(&document_->stats, &PaintStats::filterEdits);
    finishEdit();
}

void LayerFilterPanel::onSetEnabled(int index, bool enabled) {
    if (!stacks_ || enabled == stacks_->isEnabled(layer_, index))
        return;
    editStack(enabled ? QStringLiteral("Enable Filter") : QStringLiteral("Disable Filter"),
              [this, index, enabled] { stacks_->setEnabled(layer_, index, enabled); });
}

void LayerFilterPanel::onMove(int from, int to) {
    if (from == to)
        return;
    // A move past either end still records its (empty) step.
    editStack(QStringLiteral("Reorder Filters"), [this, from, to] {
        const std::vector<LayerFilterEntry>* list = stacks_->stackOf(layer_);
        const int count = list ? int(list->size()) : 0;
        if (from < 0 || from >= count || to < 0 || to >= count)
            return;
        std::vector<LayerFilterEntry> entries;
        entries.reserve(size_t(count));
        for (const LayerFilterEntry& e : *list)
            entries.push_back({e.filter ? e.filter->clone() : nullptr, e.enabled});
        LayerFilterEntry moved = std::move(entries[size_t(from)]);
        entries.erase(entries.begin() + from);
        entries.insert(entries.begin() + to, std::move(moved));
        stacks_->setStack(layer_, std::move(entries));
    });
}

void LayerFilterPanel::onRemove(int index) {
    editStack(QStringLiteral("Remove Filter"), [this, index] { stacks_->remove(layer_, index); });
}

bool LayerFilterPanel::layerTakesBake() const {
    if (!layer_ || layer_->locked || !layer_->pixels)
        return false;
    // A type layer's pixels are drawn again from its text, so baked filters would vanish at
    // its next edit while their entries were gone; folders, end markers, adjustment and fill
    // layers have no pixels of their own to bake into.
    if (!layer_->isOrdinary() || layer_->isAdjustmentLayer() || layer_->isTypeLayer() ||
        layer_->isFillLayer())
        return false;
    // Half-float tiles neither give an image nor take one: the bake would drop the filters and
    // write nothing.
    return !holdsHalfFloat(*layer_->pixels);
}

void LayerFilterPanel::bake() {
    if (!document_ || !layer_ || !stacks_ || !layerTakesBake())
        return;
    const std::vector<LayerFilterEntry>* list = stacks_->stackOf(layer_);
    if (!list)
        return;
    bool anyEnabled = false;
    for (const LayerFilterEntry& e : *list)
        anyEnabled = anyEnabled || (e.enabled && e.filter);
    if (!anyEnabled)
        return;
    const Rect rect{0, 0, document_->width(), document_->height()};
    if (rect.width <= 0 || rect.height <= 0)
        return;
    closeEditor();

    TiledCanvas& pixels = *layer_->pixels;
    std::vector<TileRecord> snapshot = pixels.snapshotRect(rect);
    QImage source = pixels.copyRectToImage(rect);
    QImage destination(source.size(), source.format());
    if (source.isNull() || destination.isNull())
        return;
    for (const LayerFilterEntry& e : *stacks_->stackOf(layer_)) {
        if (!e.enabled || !e.filter)
            continue;
        e.filter->applyCpu(source, destination);
        std::swap(source, destination);
    }
    pixels.writeImage(rect, source);
    pixels.touchAllTiles();
    withCanvasContext(canvas_, [&] {
        if (canvas_)
            for (int i = 0; i < canvas_->paneCount(); ++i)
                if (PaneRenderer* renderer = canvas_->pane(i).renderer.get()) {
                    renderer->invalidateCanvasRefs(&pixels);
                    renderer->invalidateAll();
                }
    });

    const int32_t target = document_->layers->indexOf(layer_);
    withCanvasContext(canvas_, [&] {
        HistoryFilterStack before = historyFilterStackOf(*stacks_, layer_);
        for (int i = stacks_->count(layer_) - 1; i >= 0; --i)
            if (stacks_->isEnabled(layer_, i))
                stacks_->remove(layer_, i);
        HistoryFilterStack after = historyFilterStackOf(*stacks_, layer_);
        document_->history->pushFilterChange("Bake Filters", layerOwner(), target, std::move(before),
                                             std::move(after));
    });
    // Always for the whole canvas: the snapshot lists every tile position, absent ones too, so
    // undo also takes away the tiles the bake made.
    pushPixelStep(*document_, "Bake Filters", target, std::move(snapshot));
    finishEdit();
}

} // namespace vesk
