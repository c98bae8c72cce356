// The crop tool's request: the canvas cut (or grown) to the kept rectangle in one "Crop" step.

#include "ui/mainwindow/main_window.h"

#include "canvas/canvas_widget.h"
#include "document/document.h"

namespace vesk {

void MainWindow::onCropRequested(int x, int y, int w, int h) {
    if (!beginCanvasWideCommand(QStringLiteral("Can't crop")))
        return;
    if (w < 1 || h < 1)
        return;
    const int oldWidth = current_->width();
    const int oldHeight = current_->height();
    if (x == 0 && y == 0 && w == oldWidth && h == oldHeight)
        return;
    // A rectangle reaching past the canvas grows it there; what falls outside stays in the
    // tiles, so undo brings it back.
    current_->applyCanvasResize(w, h, -x, -y, current_->canvasShape, "Crop");
    refreshAfterCanvasChange(oldWidth, oldHeight, current_->width(), current_->height(), false);
}

} // namespace vesk
