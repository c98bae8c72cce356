// Image > Canvas Size and Image Size: the two size dialogs and what their answers do to the
// current painting. Each size change is one step; Image Size records a changed paper colour as
// a step of its own first, so a cancelled resample keeps it.

#include "ui/mainwindow/main_window.h"

#include "canvas/canvas_widget.h"
#include "canvas/pane_renderer.h"
#include "document/canvas_anchor.h"
#include "document/document.h"
#include "ui/dialogs/resize_canvas_dialog.h"
#include "ui/dialogs/resize_image_dialog.h"
#include "ui/widgets/run_on_worker.h"

#include <optional>

namespace vesk {

namespace {
Colour opaquePaper(const QColor& c) {
    return Colour{float(c.redF()), float(c.greenF()), float(c.blueF()), 1.0f};
}
} // namespace

void MainWindow::onResizeCanvas() {
    if (!beginCanvasWideCommand(QStringLiteral("Can't resize the canvas")))
        return;
    const int oldWidth = current_->width();
    const int oldHeight = current_->height();
    const Colour paper = current_->backgroundColour;
    ResizeCanvasDialog dialog(oldWidth, oldHeight, int(current_->canvasShape), &paper, this);
    if (runDialog(dialog) != QDialog::Accepted || !current_)
        return;
    const int newWidth = dialog.newWidth();
    const int newHeight = dialog.newHeight();
    const CanvasAnchorOffset offset =
        canvasAnchorOffset(dialog.anchor(), oldWidth, oldHeight, newWidth, newHeight);
    const CanvasShape shape = dialog.shapeIndex() == 1 ? CanvasShape::Round : CanvasShape::Rectangle;
    std::optional<Colour> colour;
    if (dialog.paperRow().changed())
        colour = opaquePaper(dialog.paperRow().colour);
    current_->applyCanvasResize(newWidth, newHeight, offset.dx, offset.dy, shape, "Canvas Size", colour);
    refreshAfterCanvasChange(oldWidth, oldHeight, current_->width(), current_->height(), false);
}

void MainWindow::onResizeImage() {
    if (!beginCanvasWideCommand(QStringLiteral("Can't resize the image")))
        return;
    const int oldWidth = current_->width();
    const int oldHeight = current_->height();
    const Colour paper = current_->backgroundColour;
    ResizeImageDialog dialog(oldWidth, oldHeight, &paper, this);
    if (runDialog(dialog) != QDialog::Accepted || !current_)
        return;
    // The document may not change while the resample below processes events.
    const std::shared_ptr<Document> doc = current_;
    const bool colourChanged = dialog.paperRow().changed();
    if (colourChanged) {
        doc->applyCanvasResize(oldWidth, oldHeight, 0, 0, doc->canvasShape, "Paper Colour",
                               opaquePaper(dialog.paperRow().colour));
        if (canvas_)
            canvas_->update();
    }
    const int newWidth = dialog.newWidth();
    const int newHeight = dialog.newHeight();
    if (newWidth != oldWidth || newHeight != oldHeight) {
        const int mode = dialog.resampleIndex() == 0 ? 0 : 1;
        const bool done = runWithProgress(
            QStringLiteral("Resize Image"), QStringLiteral("Resampling layers..."),
            [&](const ProgressReporter& report) {
                // The window draws while the layers' pixels are scaled.
                return doc->resizeImage(newWidth, newHeight, mode, report,
                                        [](const std::function<void()>& pass) { ui::waitForWorker(pass); });
            });
        if (done) {
            refreshAfterCanvasChange(oldWidth, oldHeight, newWidth, newHeight, true);
        } else {
            withCanvasRenderer([](PaneRenderer& r) { r.invalidateAllTiles(); });
        }
        return;
    }
    if (colourChanged) {
        doc->modified = true;
        updateWindowTitle();
        refreshLayerUi();
    }
}

} // namespace vesk
