#include "ui/mainwindow/main_window.h"

#include "canvas/canvas_widget.h"
#include "ui/overlays/overlay_manager.h"
#include "ui/overlays/overlay_toast.h"

#include <QStatusBar>

namespace vesk {

void MainWindow::createStatusBar() {
    // The read-outs (position, pressure, zoom, frame rate, tablet, size, time) join here.
    statusBar();
}

// The overlays lie on the canvas; the docks and the other fixed panels join here in their
// order as they arrive.
void MainWindow::createDockPanels() {
    overlayManager_ = new OverlayManager(canvas_);
    toast_ = new OverlayToast(QStringLiteral("toast"), canvas_);
    OverlayPanel::OverlayLayout toastLayout;
    toastLayout.edge = OverlayPanel::Top;
    toastLayout.along = 1.0f;
    toastLayout.visible = true;
    overlayManager_->add(toast_, toastLayout);
}

// Every notice reaches both the status bar and the toast on the canvas, with one hold time.
void MainWindow::showStatus(const QString& text, int holdMs, const QString& foldKey) {
    statusBar()->showMessage(text, holdMs);
    if (toast_)
        toast_->showMessage(text, holdMs, foldKey);
}

void MainWindow::updateOverlayMode(ToolType tool) {
    if (!overlayManager_)
        return;
    overlayManager_->setMode(tool == ToolType::LassoPaint ? OverlayPanel::LassoPaintMode
                                                          : OverlayPanel::BrushMode);
    // The view-state, lasso settings and slider colours follow the overlays once those panels exist.
}

void MainWindow::setInteractionProbe(std::function<bool()> probe) {
    interactionProbe_ = std::move(probe);
}

bool MainWindow::interactionActive() const {
    if (interactionProbe_)
        return interactionProbe_();
    return canvas_ && canvas_->isInteractionActive();
}

bool MainWindow::refuseWhileStroking(const QString& refusal) {
    if (!canvas_ || !interactionActive())
        return false;
    showStatus(QStringLiteral("%1 - finish the stroke first.").arg(refusal), 2500, QString());
    return true;
}

} // namespace vesk
