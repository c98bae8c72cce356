#include "ui/mainwindow/main_window.h"

#include "canvas/canvas_widget.h"

#include <QStatusBar>

namespace vesk {

void MainWindow::createStatusBar() {
    // The read-outs (position, pressure, zoom, frame rate, tablet, size, time) join here.
    statusBar();
}

// The on-canvas toast arrives with the overlays; until then the status bar alone shows the
// text, and the fold key has nothing to fold.
void MainWindow::showStatus(const QString& text, int holdMs, const QString& foldKey) {
    Q_UNUSED(foldKey);
    statusBar()->showMessage(text, holdMs);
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
