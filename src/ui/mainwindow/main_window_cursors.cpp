// The window's share of the canvas cursors: the heads-up colour picker installed on the canvas
// and the crosshair overlay behind View > Giga Crosshair. GUI thread.
#include "ui/mainwindow/main_window.h"

#include <QAction>

#include "canvas/canvas_widget.h"
#include "ui/colour/hud_colour_picker.h"
#include "ui/overlays/crosshair_overlay.h"

namespace vesk {

void MainWindow::createCursorFeatures() {
    crosshairOverlay_ = new CrosshairOverlay(this);
    if (QAction* action = commandActions_.gigaCrosshair)
        connect(action, &QAction::toggled, this, &MainWindow::setGigaCrosshair);
    hudColourPicker_ = std::make_shared<HudColourPicker>();
    if (canvas_)
        canvas_->setHudColourPicker(hudColourPicker_);
}

void MainWindow::setGigaCrosshair(bool on) {
    if (crosshairOverlay_)
        crosshairOverlay_->setCrosshairActive(on);
}

} // namespace vesk
