#pragma once

#include "document/history/undo_controller.h"

namespace vesk {

class Document;

// The document as the undo commands see it: its history, its edit targets, the challenge
// record that may block undo, the selection that moves with tile steps, the flip step, the
// canvas-wide calls of resize steps and the undo statistics. Owned by its document (Document::undoTarget), so
// the undo chain it counts lasts as long as the painting. Main thread only.
class DocumentUndo final : public UndoDocument {
public:
    explicit DocumentUndo(Document& document) : doc_(document) {}

    History& history() override;
    void postChange(DocumentChanges changes) override;
    TiledCanvas* editTarget(int32_t code) override;
    void markModified() override;
    bool undoRedoBlocked() const override;
    bool timeLimitExhausted() const override;
    bool hasSelection() const override;
    void translateSelection(int32_t dx, int32_t dy) override;
    void flattenQuickMaskToSelection() override;
    void countUndo(uint64_t chainLength) override;
    void countRedo() override;
    bool applyFlipStep(bool undo) override;
    LayerStack* layerStack() override;
    // Selection steps and the selection of resize steps; the saved bytes are written back by
    // UndoDocument::restoreSelectionFromStep through these two.
    Selection* selection() override;
    void reapplySelectionClip() override;
    // Resize steps.
    void resizeCanvas(int32_t width, int32_t height, int32_t dx, int32_t dy, CanvasShape shape) override;
    bool resampleLayers(int32_t width, int32_t height, int mode,
                        const std::function<bool(int done, int total)>& progress) override;
    void resizeSideData(int32_t width, int32_t height, int mode) override;
    void setBackgroundColour(const Colour& colour) override;

private:
    Document& doc_;
};

} // namespace vesk
