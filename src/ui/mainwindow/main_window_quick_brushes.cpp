// Brushes under the pointer: the brush popup the canvas's right click opens, and the quick
// brush bar of favourite and recent slots at the foot of the central column.
#include "ui/mainwindow/main_window.h"

#include "settings/app_settings.h"
#include "canvas/canvas_widget.h"
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/brush_popup.h"
#include "ui/brushes/quick_brush_bar.h"
#include "ui/overlays/overlay_brush_strip.h"
#include "ui/overlays/overlay_manager.h"
#include "ui/panels/lasso_preset_panel.h"

#include <QBoxLayout>

namespace vesk {

// Connects the brush and lasso panels to three views of them: a popup, a docked bar and a strip
// over the canvas. Changes in the panels' favourites or libraries rebuild the bar and the strip,
// each through its own connections. The strip is handed the bar's pointer, so createQuickBrushBar
// has to run before createBrushStrip for that pointer to be set.
void MainWindow::showBrushPopup(QPoint globalPos) {
    if (!panels_.brushPanel)
        return;
    // Built on the first request and reused after that; the window is its parent and deletes it.
    if (!brushPopup_)
        brushPopup_ = new BrushPopup(panels_.brushPanel, this);
    brushPopup_->showAt(globalPos);
}

void MainWindow::createQuickBrushBar() {
    DockPanels& p = panels_;
    if (!p.brushPanel)
        return;
    auto* bar = new QuickBrushBar(p.brushPanel, p.lassoPresetPanel, this);
    p.quickBrushBar = bar;
    // The cast gives null when the central widget has no box layout; the bar then stays a plain
    // child of the window, outside any layout.
    if (auto* column = centralWidget() ? qobject_cast<QBoxLayout*>(centralWidget()->layout()) : nullptr)
        column->addWidget(bar);
    bar->setVisible(AppSettings::instance().quickBrushBarVisible());

    connect(p.brushPanel, &BrushPanel::favouritesChanged, bar, &QuickBrushBar::rebuild);
    connect(p.brushPanel, &BrushPanel::libraryChanged, bar, &QuickBrushBar::rebuild);
    // The lasso panel is optional: without it the bar still works from the brush panel's signals.
    if (LassoPresetPanel* lasso = p.lassoPresetPanel) {
        connect(lasso, &LassoPresetPanel::presetChosen, bar, &QuickBrushBar::onLassoPresetChosen);
        connect(lasso, &LassoPresetPanel::favouritesChanged, bar, &QuickBrushBar::rebuild);
        connect(lasso, &LassoPresetPanel::libraryChanged, bar, &QuickBrushBar::rebuild);
    }
    // These connections sit behind the brush panel check above, so without that panel the canvas's
    // requests for a slot or the popup reach nothing here. A second call would connect everything
    // twice.
    if (canvas_) {
        connect(canvas_, &CanvasWidget::quickBrushSlotRequested, bar, &QuickBrushBar::selectSlot);
        connect(canvas_, &CanvasWidget::brushPopupRequested, this, &MainWindow::showBrushPopup);
    }
}

void MainWindow::createBrushStrip() {
    DockPanels& p = panels_;
    // Unlike the bar, the strip also needs the canvas and the overlay manager, so both must exist
    // before this call.
    if (!p.brushPanel || !overlayManager_ || !canvas_)
        return;
    brushStrip_ = new OverlayBrushStrip(p.brushPanel, p.lassoPresetPanel, p.quickBrushBar, canvas_);
    OverlayPanel::OverlayLayout defaults;
    defaults.edge = OverlayPanel::Bottom;
    defaults.along = 0.35f;
    defaults.visible = true;
    // Second in the registry, after the toast, as if it had been made with it.
    overlayManager_->add(brushStrip_, defaults, 1);

    connect(p.brushPanel, &BrushPanel::favouritesChanged, brushStrip_, &OverlayBrushStrip::rebuild);
    connect(p.brushPanel, &BrushPanel::libraryChanged, brushStrip_, &OverlayBrushStrip::rebuild);
    if (LassoPresetPanel* lasso = p.lassoPresetPanel) {
        // A chosen preset goes to its own handler, while changed favourites or libraries cause a
        // full rebuild.
        connect(lasso, &LassoPresetPanel::presetChosen, brushStrip_, &OverlayBrushStrip::onLassoPresetChosen);
        connect(lasso, &LassoPresetPanel::favouritesChanged, brushStrip_, &OverlayBrushStrip::rebuild);
        connect(lasso, &LassoPresetPanel::libraryChanged, brushStrip_, &OverlayBrushStrip::rebuild);
    }
}

} // namespace vesk
