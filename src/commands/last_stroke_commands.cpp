/*
 * Fades the last stroke or lifts it onto its own layer, both working from the document's
 * lastStroke record and stopping when it no longer holds. The document does the tile work and
 * fills a list of touched tiles, which these methods pass to the host so that the renderer uploads
 * them again.
 */
#include "commands/last_stroke_commands.h"

#include "document/document.h"
#include "document/document_stats.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"

#include <vector>

namespace vesk {

void LastStrokeCommands::onFadeLastStroke() {
    const std::shared_ptr<Document> docPtr = host_.currentDocument();
    if (!docPtr || docPtr->limits.isTimeUp() || host_.liquifyActive())
        return;
    Document& doc = *docPtr;
    if (!doc.lastStroke.valid || !doc.lastStrokeStillValid()) {
        host_.showStatus(QStringLiteral("Nothing to fade - paint a stroke first."), kMessageMs);
        return;
    }
    const int layerIndex = doc.lastStrokeLayerIndex();
    if (layerIndex < 0)
        return;
    std::vector<TileKey> tiles;
    // The dialog is modal, but the document is held here so that a preview never outlives it.
    const auto preview = [this, docPtr, layerIndex, &tiles](int percent) {
        if (docPtr->previewFade(float(percent) / 100.0f, tiles)) {
            host_.invalidateTiles(layerIndex, tiles);
            docPtr->postChange(DocumentChange::Pixels);
        }
    };
    // Starts at full strength, so a dialog accepted with this value unchanged counts as no fade.
    int percent = 100;
    const bool accepted = host_.runFadeDialog(preview, percent);
    if (accepted && percent < 100) {
        const int index = doc.commitFade(float(percent) / 100.0f, tiles);
        if (index >= 0) {
            host_.invalidateTiles(index, tiles);
        }
        return;
    }
    // Reached on cancel and on acceptance at 100: a preview may have left the stroke at, say, 40
    // percent, so it is shown at full strength again and no step is recorded.
    if (doc.previewFade(1.0f, tiles)) {
        host_.invalidateTiles(layerIndex, tiles);
        doc.postChange(DocumentChange::Pixels);
    }
}

void LastStrokeCommands::onExtractLastStroke() {
    const std::shared_ptr<Document> docPtr = host_.currentDocument();
    if (!docPtr || docPtr->limits.blockNewLayers || docPtr->limits.isTimeUp() || host_.liquifyActive())
        return;
    Document& doc = *docPtr;
    // An erase stroke is turned away here too, although onFadeLastStroke accepts one.
    if (!doc.lastStroke.valid || doc.lastStroke.erase || !doc.lastStrokeStillValid()) {
        host_.showStatus(QStringLiteral("Nothing to extract - paint a stroke first."), kMessageMs);
        return;
    }
    LayerStack& stack = *doc.layers;
    const int activeBefore = stack.activeIndex;
    std::vector<TileKey> tiles;
    int32_t index = -1;
    const LayerPtr stroke = doc.extractLastStroke(tiles, index);
    if (!stroke || index < 0) {
        host_.showStatus(QStringLiteral("Nothing to extract."), kMessageMs);
        return;
    }
    host_.invalidateTiles(index, tiles);
    // The new layer goes directly above the painted one: a stroke painted on layer 2 lands at 3
    // and becomes active. The step keeps activeBefore so that undo can select the earlier layer.
    stack.insertLayerPtr(index + 1, stroke);
    stack.setActiveIndex(index + 1);
    doc.history->pushLayerInsert("Extract Stroke", index + 1, stroke->duplicate(), activeBefore, index + 1);
    addStat(&doc.stats, &PaintStats::layersCreated);
    doc.noteLayerCount(stack.count());
    doc.modified = true;
    host_.invalidateAll();
    host_.showStatus(QStringLiteral("Stroke extracted to a new layer."), kMessageMs);
}

} // namespace vesk
