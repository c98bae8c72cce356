/*
 * Runs selection commands on the host's current document in one pattern: copy the selection, edit
 * it in place, then commit with that copy. The history's push count is compared around the commit,
 * and if it did not move, the change notification is posted here. Menu commands go through
 * runMenuCommand, which first lets the host refuse; loads from stored selections, layers and masks
 * end in finishLoad.
 */
#include "commands/selection_commands.h"

#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/selection/selection_store.h"

namespace vesk {

namespace {

const std::string kLoadSelection = "Load Selection";

} // namespace

void SelectionCommands::onSelectAll() {
    runMenuCommand(QStringLiteral("Can't select all"), "Select All", WholeMask::All);
}

void SelectionCommands::onDeselect() {
    runMenuCommand(QStringLiteral("Can't deselect"), "Deselect", WholeMask::None);
}

void SelectionCommands::onSelectInverse() {
    runMenuCommand(QStringLiteral("Can't invert the selection"), "Select Inverse", WholeMask::Inverse);
}

void SelectionCommands::runMenuCommand(const QString& refusal, const std::string& label, WholeMask rule) {
    const std::shared_ptr<Document> doc = host_.currentDocument();
    if (!doc || !doc->selection)
        return;
    // Asked before the copy and the edit, so a refused command leaves the selection untouched.
    if (host_.refuseWhileStroking(refusal))
        return;
    Selection& sel = *doc->selection;
    const SelectionCopy before = sel.compactCopy();
    switch (rule) {
    case WholeMask::All:
        sel.selectAll();
        break;
    case WholeMask::None:
        sel.clear();
        break;
    case WholeMask::Inverse:
        sel.invert();
        break;
    }
    // Read right before the commit, so a different count afterwards means the commit recorded a
    // step.
    const uint64_t pushes = doc->history->pushCount();
    doc->commitSelectionCopy(label, before);
    // Listeners follow even when nothing was recorded (an unchanged mask).
    if (doc->history->pushCount() == pushes)
        doc->postChange(DocumentChange::Selection);
}

void SelectionCommands::finishLoad(Document& doc, const SelectionCopy& before) {
    const uint64_t pushes = doc.history->pushCount();
    doc.commitSelectionCopy(kLoadSelection, before);
    if (doc.history->pushCount() == pushes)
        doc.postChange(DocumentChange::Selection);
}

void SelectionCommands::applyStoredSelection(int index, SelectionMode mode) {
    const std::shared_ptr<Document> doc = host_.currentDocument();
    if (!doc || !doc->selection)
        return;
    const SelectionCopy before = doc->selection->compactCopy();
    // loadInto edits the selection in place, so the copy has to exist already. When the load
    // fails, the copy is dropped and nothing is committed.
    if (!doc->namedSelections.loadInto(index, *doc->selection, mode))
        return;
    finishLoad(*doc, before);
}

void SelectionCommands::onSelectLayerAlpha(int layerIndex, SelectionMode mode) {
    const std::shared_ptr<Document> doc = host_.currentDocument();
    if (!doc || !doc->selection || !doc->layers->contains(layerIndex))
        return;
    const LayerPtr layer = doc->layers->layerAt(layerIndex);
    if (!layer || !layer->isOrdinary() || !doc->selection->hasBytes())
        return;
    Selection& sel = *doc->selection;
    if (!layer->isAdjustmentLayer()) {
        const SelectionCopy before = sel.compactCopy();
        sel.loadFromCanvas(*layer->pixels, false, 0, mode);
        finishLoad(*doc, before);
        return;
    }
    if (layer->mask) {
        // onSelectLayerMask looks the layer up again and commits on its own, so nothing may be
        // committed here as well.
        onSelectLayerMask(layerIndex, mode);
        return;
    }
    // An adjustment layer without a mask covers the whole canvas.
    if (mode == SelectionMode::Intersect)
        return;
    const SelectionCopy before = sel.compactCopy();
    // The source counts as fully selected: subtracting it leaves nothing, and the remaining modes
    // leave everything. Intersecting would change nothing, which is why that mode has already
    // returned.
    if (mode == SelectionMode::Subtract)
        sel.clear();
    else
        sel.selectAll();
    finishLoad(*doc, before);
}

void SelectionCommands::onSelectLayerMask(int layerIndex, SelectionMode mode) {
    const std::shared_ptr<Document> doc = host_.currentDocument();
    if (!doc || !doc->selection || !doc->layers->contains(layerIndex))
        return;
    const LayerPtr layer = doc->layers->layerAt(layerIndex);
    if (!layer || !layer->mask || !doc->selection->hasBytes())
        return;
    const SelectionCopy before = doc->selection->compactCopy();
    // The 255 makes positions without a mask tile count as selected; the load from layer pixels
    // passes 0 there.
    doc->selection->loadFromCanvas(*layer->mask, true, 255, mode);
    finishLoad(*doc, before);
}

} // namespace vesk
