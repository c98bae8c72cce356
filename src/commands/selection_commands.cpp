#include "commands/selection_commands.h"

#include "document/document.h"
#include "document/layer.h"
#include "document/layer_stack.h"
#include "document/selection_store.h"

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
    if (host_.refuseWhileStroking(refusal))
        return;
    Selection& sel = *doc->selection;
    std::vector<uint8_t> before = sel.snapshot();
    switch (rule) {
    case WholeMask::All:
        sel.selectAll();
        break;
    case WholeMask::None:
        sel.clear();
        break;
    case WholeMask::Inverse:
        if (sel.hasBytes()) {
            for (uint8_t& b : sel.mutableMask())
                b = uint8_t(255 - b);
            sel.applyShapeClip(0, 0, sel.width(), sel.height());
            sel.markChanged();
        }
        break;
    }
    doc->commitSelectionChange(label, std::move(before));
    // Listeners follow even when nothing was recorded (an unchanged mask).
    host_.repaint();
    host_.selectionChanged();
}

void SelectionCommands::finishLoad(Document& doc, std::vector<uint8_t> before) {
    doc.commitSelectionChange(kLoadSelection, std::move(before));
    host_.repaint();
    host_.selectionChanged();
}

void SelectionCommands::applyStoredSelection(int index, SelectionMode mode) {
    const std::shared_ptr<Document> doc = host_.currentDocument();
    if (!doc || !doc->selection)
        return;
    std::vector<uint8_t> before = doc->selection->snapshot();
    if (!doc->namedSelections.loadInto(index, *doc->selection, mode))
        return;
    finishLoad(*doc, std::move(before));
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
        std::vector<uint8_t> before = sel.snapshot();
        sel.loadFromCanvas(*layer->pixels, false, 0, mode);
        finishLoad(*doc, std::move(before));
        return;
    }
    if (layer->mask) {
        onSelectLayerMask(layerIndex, mode);
        return;
    }
    // An adjustment layer without a mask covers the whole canvas.
    if (mode == SelectionMode::Intersect)
        return;
    std::vector<uint8_t> before = sel.snapshot();
    if (mode == SelectionMode::Subtract)
        sel.clear();
    else
        sel.selectAll();
    finishLoad(*doc, std::move(before));
}

void SelectionCommands::onSelectLayerMask(int layerIndex, SelectionMode mode) {
    const std::shared_ptr<Document> doc = host_.currentDocument();
    if (!doc || !doc->selection || !doc->layers->contains(layerIndex))
        return;
    const LayerPtr layer = doc->layers->layerAt(layerIndex);
    if (!layer || !layer->mask || !doc->selection->hasBytes())
        return;
    std::vector<uint8_t> before = doc->selection->snapshot();
    doc->selection->loadFromCanvas(*layer->mask, true, 255, mode);
    finishLoad(*doc, std::move(before));
}

} // namespace vesk
