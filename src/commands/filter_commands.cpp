/*
 * Runs destructive filters on the document's edit target, adds filters to a layer's editable
 * stack, and repeats the last destructive one. A dialog run goes from runFilterDialog to the host
 * and comes back through finishDestructiveFilter, which either puts the filter on the active
 * layer's stack or keeps it as lastFilter_ together with its alpha choice. onLastFilterRedo later
 * feeds that pair to applyFilter, which does the pixel work.
 */
#include "commands/filter_commands.h"

#include "commands/filter_row_plan.h"
#include "commands/luma_greyscale.h"
#include "commands/pixel_step.h"
#include "core/huge_pages.h"
#include "core/parallel_for.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "filters/filter.h"
#include "filters/layer_filter_history.h"
#include "filters/layer_filter_stacks.h"
#include "filters/limited_palette_filter.h"

#include <algorithm>

namespace vesk {

// The default answers as a cancelled dialog would, but still hands the filter back to the caller.
// It is defined here because destroying a unique_ptr<Filter> needs the complete Filter type, which
// the header only forward-declares.
FilterDialogOutcome LayerCommandHost::runFilterDialog(FilterDialogRequest request) {
    FilterDialogOutcome outcome;
    outcome.filter = std::move(request.filter);
    return outcome;
}

FilterCommands::FilterCommands(LayerCommandHost& host) : host_(host) {}

FilterCommands::~FilterCommands() = default;

bool FilterCommands::refuseLockedLayer(const Document& doc) {
    // In quick mask the edits go to the mask, so the layer's lock doesn't matter and a missing
    // active layer is no obstacle.
    if (host_.quickMaskActive())
        return false;
    const LayerStack& stack = *doc.layers;
    if (stack.contains(stack.activeIndex) && !stack.activeLayer()->locked)
        return false;
    host_.showStatus(QStringLiteral("Layer is locked."), 2500);
    return true;
}

void FilterCommands::runFilterDialog(std::unique_ptr<Filter> filter) {
    const std::shared_ptr<Document> doc = host_.currentDocument();
    if (!doc || !filter)
        return;
    if (refuseLockedLayer(*doc) || doc->limits.isTimeUp())
        return;
    FilterDialogRequest request;
    request.document = doc;
    request.filter = std::move(filter);
    request.target = doc->layers->contains(doc->layers->activeIndex) ? doc->layers->activeLayer() : nullptr;
    request.offerLayerFilter = host_.filterStacks() != nullptr && !host_.quickMaskActive();
    FilterDialogOutcome outcome = host_.runFilterDialog(std::move(request));
    finishDestructiveFilter(outcome, outcome.accepted);
}

void FilterCommands::finishDestructiveFilter(FilterDialogOutcome& outcome, bool ok) {
    const std::shared_ptr<Document> doc = host_.currentDocument();
    if (!doc || !ok || !outcome.filter)
        return;
    if (outcome.addAsLayerFilter) {
        std::unique_ptr<Filter> filter = std::move(outcome.filter);
        LayerFilterStacks* stacks = host_.filterStacks();
        LayerStack& stack = *doc->layers;
        if (stacks && stack.contains(stack.activeIndex)) {
            const LayerPtr layer = stack.activeLayer();
            // The name and the stack's earlier state are both read before add takes the filter;
            // the step is built from the stack as it was and as it is afterwards.
            const std::string label = "Add Filter: " + filter->name().toStdString();
            HistoryFilterStack before = historyFilterStackOf(*stacks, layer.get());
            stacks->add(layer.get(), std::move(filter));
            doc->history->pushFilterChange(label, layer, stack.activeIndex, std::move(before),
                                           historyFilterStackOf(*stacks, layer.get()));
            doc->modified = true;
            host_.showStatus(QStringLiteral("Added as a layer filter - its settings stay editable."), 3000);
        } else {
            // Its GPU objects, if any, go with the canvas's context current.
            host_.withGlContext([&filter] { filter.reset(); });
        }
    } else {
        // Only this branch replaces the last filter: a cancelled dialog and a layer filter both
        // leave it as it was.
        lastFilter_ = std::shared_ptr<Filter>(std::move(outcome.filter));
        lastFilterKeepsAlpha_ = outcome.preserveTransparency;
        host_.lastFilterChanged(lastFilter_);
    }
}

void FilterCommands::addQuantiseAsLayerFilter(const QuantiseSettings& settings) {
    const std::shared_ptr<Document> doc = host_.currentDocument();
    LayerFilterStacks* stacks = host_.filterStacks();
    if (!doc || !stacks)
        return;
    LayerStack& stack = *doc->layers;
    if (!stack.contains(stack.activeIndex)) {
        host_.showStatus(QStringLiteral("No layer selected."), 2500);
        return;
    }
    const LayerPtr layer = stack.activeLayer();
    if (layer->locked) {
        host_.showStatus(QStringLiteral("That layer is locked."), 2500);
        return;
    }
    auto filter = std::make_unique<LimitedPaletteFilter>();
    QuantiseSettings own = settings;
    // Without a chosen palette there is nothing to match against: reduce by bit depth.
    if (own.mode == 1 && !settings.palette)
        own.mode = 0;
    filter->adoptSettings(own);
    // The palette is rebuilt only when the clamped gamma differs: a shared gamma of 0.3 becomes
    // 0.5, and a filter already at 0.5 keeps its palette.
    const float gamma = std::clamp(GrubPalette::instance().gamma(), 0.5f, 1.0f);
    if (gamma != filter->palette().gamma())
        filter->rebuildPalette(gamma);
    const QString name = filter->name();
    HistoryFilterStack before = historyFilterStackOf(*stacks, layer.get());
    stacks->add(layer.get(), std::move(filter));
    doc->history->pushFilterChange("Add Filter: " + name.toStdString(), layer, doc->editTargetId(),
                                   std::move(before), historyFilterStackOf(*stacks, layer.get()));
    doc->modified = true;
    host_.showStatus(name + QStringLiteral(" added as a layer filter."), 3000);
}

void FilterCommands::onLastFilterRedo() {
    const std::shared_ptr<Document> doc = host_.currentDocument();
    if (!doc || !lastFilter_)
        return;
    if (refuseLockedLayer(*doc) || doc->limits.isTimeUp())
        return;
    TiledCanvas* canvas = doc->editTargetCanvas();
    if (!canvas)
        return;
    // The filter is held for the run: nothing below replaces it, but a copy of the pointer
    // keeps that true whatever the host does.
    const std::shared_ptr<Filter> filter = lastFilter_;
    const QString label = QStringLiteral("Applying %1...").arg(filter->name());
    if (!applyFilter(*doc, *filter, lastFilterKeepsAlpha_, hardwareThreads_,
                     [this, &label](const std::function<void()>& pass) { host_.runOnWorker(label, pass); }))
        return;
    // The renderer sees the written tiles by their revisions; only the layer's proxy is
    // rebuilt whole. Dropping every cache would upload every layer of the painting again.
    host_.invalidateCanvas(canvas);
    host_.showStatus(QStringLiteral("Applied %1").arg(filter->name()), 2000);
}

void FilterCommands::onLastFilterWithSettings() {
    // The dialog edits a clone rather than the stored filter, which stays available for a plain
    // repeat if the dialog is cancelled.
    if (lastFilter_)
        runFilterDialog(lastFilter_->clone());
}

// Works on copies: the rectangle is copied out, filtered into a second image and written back.
// Each early return comes before the write, so a false result means the canvas is untouched.
bool FilterCommands::applyFilter(Document& document, const Filter& filter, bool keepAlpha,
                                 int hardwareThreads, const PassRunner& runPass) {
    TiledCanvas* canvas = document.editTargetCanvas();
    if (!canvas)
        return false;
    const bool quickMask = document.quickMaskActive;
    const Rect rect = document.selectionBounds();
    if (rect.width <= 0 || rect.height <= 0)
        return false;
    // Taken before writeImage overwrites the tiles; this is what undo goes back to.
    std::vector<TileRecord> before = canvas->snapshotRect(rect);
    QImage image = canvas->copyRectToImage(rect);
    if (image.isNull())
        return false;
    if (quickMask)
        lumaGreyscaleInPlace(image);
    // Written whole by the pass; a full-size image's fresh pages are better had as huge ones.
    QImage out(image.size(), QImage::Format_RGBA8888);
    if (out.isNull())
        return false;
    adviseHugePages(out.bits(), size_t(out.sizeInBytes()));
    // Resolved here, so the row plan's own fallback of 4 threads applies only if the machine's
    // count is unknown too.
    if (hardwareThreads <= 0)
        hardwareThreads = parallel::hardwareThreads();
    // The lambda captures locals by reference, so a runner that returned before the pass had
    // finished would leave it working on dead images. Quick mask takes precedence over keepAlpha:
    // the result is made grey and the source alpha isn't copied back.
    const auto pass = [&] {
        filter.applyCpu(image, out);
        if (quickMask)
            lumaGreyscaleInPlace(out);
        else if (keepAlpha)
            parallelForFilterRows(image, out, hardwareThreads);
    };
    if (runPass)
        runPass(pass);
    else
        pass();
    // The mask points into the selection's own buffer and weights the write pixel by pixel;
    // without a selection the whole rectangle is replaced.
    if (document.hasSelection()) {
        const Selection& sel = *document.selection;
        const CoverageMask mask{sel.mask().data(), sel.width(), sel.height()};
        canvas->writeImage(rect, out, &mask);
    } else {
        canvas->writeImage(rect, out);
    }
    pushPixelStep(document, filter.name().toStdString(), document.editTargetId(), std::move(before));
    canvas->touchAllTiles();
    document.modified = true;
    return true;
}

} // namespace vesk
