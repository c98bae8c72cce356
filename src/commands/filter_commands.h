#pragma once

#include "commands/filter_dialog_run.h"
#include "commands/layer_command_host.h"
#include "core/quantise_settings.h"

#include <functional>
#include <memory>

namespace vesk {

class Document;
class Filter;

// The Filter menu's commands: a filter dialog on the active layer (its result kept as a
// layer filter or as the new last filter), Last Filter and Last Filter with Settings. The
// last filter belongs to the window, not to a document: it survives document switches and
// is replaced only by an accepted destructive run. Main thread only.
class FilterCommands {
public:
    explicit FilterCommands(LayerCommandHost& host);
    ~FilterCommands();

    // The entry of each filter kind, and Last Filter with Settings with a copy of the last.
    void runFilterDialog(std::unique_ptr<Filter> filter);
    // After the dialog closed; ok when it was accepted.
    void finishDestructiveFilter(FilterDialogOutcome& outcome, bool ok);
    void onLastFilterRedo();
    void onLastFilterWithSettings();
    // The colour panel's reduction as a limited-palette filter appended to the active layer's
    // stack, one undoable step.
    void addQuantiseAsLayerFilter(const QuantiseSettings& settings);

    const std::shared_ptr<Filter>& lastFilter() const { return lastFilter_; }
    bool lastFilterKeepsAlpha() const { return lastFilterKeepsAlpha_; }
    // The thread count the alpha copy plans with; 0 or less asks the machine.
    void setHardwareThreads(int threads) { hardwareThreads_ = threads; }

    // The pixel step of a destructive filter run on the document's edit target: the filter
    // over the selection's bounds, written back weighted by the selection, keeping the source
    // alpha when asked; in quick mask the grey coverage goes in and comes out grey. One step
    // labelled with the filter's name. False, changing nothing, without an edit target canvas
    // (adjustment, type and fill layers).
    // The pass itself (the filter, the kept alpha, the quick mask's grey) goes through
    // runPass, when given, which must run it and return once it is done; the canvas is read
    // and written on the calling thread.
    using PassRunner = std::function<void(const std::function<void()>& pass)>;
    static bool applyFilter(Document& document, const Filter& filter, bool keepAlpha, int hardwareThreads,
                            const PassRunner& runPass = {});

private:
    // "Layer is locked." for a missing or locked active layer outside quick mask.
    bool refuseLockedLayer(const Document& doc);

    LayerCommandHost& host_;
    std::shared_ptr<Filter> lastFilter_;
    bool lastFilterKeepsAlpha_ = false;
    int hardwareThreads_ = 0;
};

} // namespace vesk
