// The filter dialog's filter-stack steps in the layer modes: the one step of a modal OK, the
// stack at opening put back by Cancel, and the live rhythm of an attached dialog, which records
// each burst of changes as one step when its commit timer runs out or on flush.
#include "ui/filters/filter_dialog.h"

#include "document/document.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "filters/layer_filter_history.h"

#include <QDialogButtonBox>
#include <QTimer>

namespace vesk {

namespace {

constexpr int kCommitDelayMs = 700;

// Fresh clones of a stored stack's entries; none for an empty handle.
std::vector<LayerFilterEntry> entriesOf(const HistoryFilterStack& stack) {
    const auto* content = dynamic_cast<const LayerFilterHistoryContent*>(stack.content());
    return content ? content->cloneEntries() : std::vector<LayerFilterEntry>();
}

} // namespace

void FilterDialog::attach(std::shared_ptr<Layer> layerPtr, bool modal) {
    if (attached_)
        return;
    if (mode_ == FilterDialogMode::Destructive && !modal)
        return;
    attached_ = true;
    live_ = !modal;
    panelState_ = std::move(layerPtr);
    setWindowFlags(Qt::Widget);
    if (!modal && buttonBox_)
        buttonBox_->hide();
    if (live_) {
        baselineStack_ = stackAtOpen_;
        commitTimer_ = new QTimer(this);
        commitTimer_->setSingleShot(true);
        commitTimer_->setInterval(kCommitDelayMs);
        connect(commitTimer_, &QTimer::timeout, this, &FilterDialog::pushStackHistory);
    }
}

void FilterDialog::flush() {
    if (!live_)
        return;
    if (commitTimer_)
        commitTimer_->stop();
    pushStackHistory();
}

void FilterDialog::pushStackHistory() {
    if (!live_ || cannotOpen_ || !pendingCommit_ || !document_ || !stacks_ || !layer_)
        return;
    // The repaint a stopped preview still owed is done now, so the painting shows the state
    // the step records.
    if (previewTimer_->isActive()) {
        previewTimer_->stop();
        repaintCanvas();
    }
    const bool adding = mode_ == FilterDialogMode::AddLayerFilter && !committedOnce_;
    std::string label = adding ? "Add Filter" : "Edit Filter";
    if (filter_)
        label += ": " + filter_->name().toStdString();
    HistoryFilterStack after = historyFilterStackOf(*stacks_, layer_);
    document_->history->pushFilterChange(label, layerOwner(), document_->editTargetId(), baselineStack_,
                                         after);
    baselineStack_ = std::move(after);
    pendingCommit_ = false;
    committedOnce_ = true;
    document_->modified = true;
    emit historyChanged();
}

std::shared_ptr<Layer> FilterDialog::layerOwner() const {
    if (panelState_ && panelState_.get() == layer_)
        return panelState_;
    if (document_)
        for (const LayerPtr& l : document_->layers->layers)
            if (l.get() == layer_)
                return l;
    return nullptr;
}

void FilterDialog::restoreStackAtOpen() {
    if (!stacks_ || !layer_)
        return;
    stacks_->setStack(layer_, entriesOf(stackAtOpen_));
    repaintCanvas();
}

void FilterDialog::pushLayerStackStep() {
    if (!document_ || !stacks_ || !layer_)
        return;
    std::string label = mode_ == FilterDialogMode::AddLayerFilter ? "Add Filter" : "Edit Filter";
    if (filter_)
        label += ": " + filter_->name().toStdString();
    document_->history->pushFilterChange(label, layerOwner(), document_->editTargetId(), stackAtOpen_,
                                         historyFilterStackOf(*stacks_, layer_));
}

} // namespace vesk
