// Canvas-wide commands of the Image and Edit menus: Flip Canvas Horizontal and Transform Again.

#include "ui/mainwindow/main_window.h"

#include "canvas/canvas_widget.h"
#include "document/document.h"

namespace vesk {

void MainWindow::onFlipCanvasHorizontal() {
    if (!beginCanvasWideCommand(QStringLiteral("Can't flip the canvas")))
        return;
    // Every layer and mask, then the selection and the quick mask, with one step that undo
    // and redo replay by flipping again.
    current_->recordCanvasFlip(true, "Flip Canvas Horizontal");
    current_->modified = true;
    refreshAfterCanvasChange(current_->width(), current_->height(), current_->width(), current_->height(), false);
    showStatus(QStringLiteral("Canvas flipped horizontally"), 2500, QString());
}

// Silent in every stop: the entry is only a repeat of what the user just did.
void MainWindow::onTransformAgain(bool copied) {
    if (!current_ || !canvas_)
        return;
    // A repeat through a selection would move only part of the layer by a motion recorded
    // for another shape.
    if (current_->hasSelection())
        return;
    if (canvas_->transformState().isOpen())
        return;
    if (copied) {
        canvas_->finishActiveEdits();
        if (!canvas_->transformState().repeat.available())
            return;
        const LimitedMode& limits = current_->limits;
        if (limits.blockNewLayers || limits.isTimeUp())
            return;
        onDuplicateLayer();
    }
    canvas_->transformAgain();
}

} // namespace vesk
