/*
 * Creates fill layers, records edits to them and turns them into plain pixels, acting on whatever
 * document the host reports as current. A fill travels as a FillData value: newFill builds it from
 * the host's colours and insertFillLayer puts it on a new layer. Inserting, editing and
 * rasterising each push their step to the document's history and set its modified flag; without a
 * current document they do nothing.
 */
#include "commands/fill_layer_commands.h"

#include "commands/layer_command_host.h"
#include "document/document.h"
#include "document/document_stats.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"

namespace vesk {

QString FillLayerCommands::kindName(FillKind kind) {
    switch (kind) {
    case FillKind::Solid:
        return QStringLiteral("Colour Fill");
    case FillKind::Gradient:
        return QStringLiteral("Gradient Fill");
    default:
        return QStringLiteral("Fill");
    }
}

FillData FillLayerCommands::newFill(FillKind kind) const {
    FillData fd;
    fd.kind = kind;
    if (kind == FillKind::Solid)
        fd.colour = host_.foregroundColour();
    else
        fd.stops = {GradientStop{0.0f, host_.foregroundColour(), 0.5f},
                    GradientStop{1.0f, host_.backgroundColour(), 0.5f}};
    return fd;
}

std::shared_ptr<Layer> FillLayerCommands::insertFillLayer(const FillData& fd) {
    const std::shared_ptr<Document> doc = host_.currentDocument();
    if (!doc)
        return nullptr;
    LayerStack& stack = *doc->layers;
    // Read before addFillLayer moves the active index: the history step stores both the old and
    // the new active layer.
    const int activeBefore = stack.activeIndex;
    const LayerPtr layer = stack.addFillLayer(fd, std::string());
    const QString label = kindName(fd.kind) + QStringLiteral(" Layer");
    doc->history->pushLayerInsert(label.toStdString(), stack.activeIndex, layer->duplicate(), activeBefore,
                                  stack.activeIndex);
    addStat(&doc->stats, &PaintStats::layersCreated);
    // Any kind other than Gradient is counted as a colour fill.
    addStat(&doc->stats,
            fd.kind == FillKind::Gradient ? &PaintStats::gradientFillLayers : &PaintStats::colourFillLayers);
    doc->noteLayerCount(stack.count());
    host_.invalidateLayer(layer.get());
    host_.invalidateAll();
    doc->modified = true;
    return layer;
}

bool FillLayerCommands::recordFillEdit(const std::shared_ptr<Layer>& layer, int layerIndex,
                                       const FillData& before, const FillData& after) {
    const std::shared_ptr<Document> doc = host_.currentDocument();
    // Equal fills push no step, so an edit that ends where it began leaves the history and the
    // modified flag alone.
    if (!doc || !layer || before == after)
        return false;
    const QString label = QStringLiteral("Edit ") + kindName(after.kind);
    doc->history->pushFillEdit(layer, layerIndex, label.toStdString(), before, after);
    doc->modified = true;
    return true;
}

void FillLayerCommands::rasteriseFill() {
    const std::shared_ptr<Document> doc = host_.currentDocument();
    if (!doc)
        return;
    if (host_.refuseWhileStroking(QStringLiteral("Can't rasterise")))
        return;
    LayerStack& stack = *doc->layers;
    const LayerPtr layer = stack.contains(stack.activeIndex) ? stack.layerAt(stack.activeIndex) : nullptr;
    if (!layer || layer->fill.kind == FillKind::None) {
        host_.showStatus(QStringLiteral("Select a fill layer first."), 2500);
        return;
    }
    // Copied before clearFill, because both the label and the undo side of the step need the fill
    // the layer had; afterwards layer->fill holds only the cleared state.
    const FillData before = layer->fill;
    layer->clearFill();
    const QString label = QStringLiteral("Rasterise ") + kindName(before.kind);
    doc->history->pushFillEdit(layer, stack.activeIndex, label.toStdString(), before, layer->fill);
    doc->modified = true;
    host_.showStatus(QStringLiteral("Fill layer rasterised: it's ordinary pixels now."), 2500);
}

} // namespace vesk
