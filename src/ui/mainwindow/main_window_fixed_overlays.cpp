// The fixed panels on the canvas after the toast: the tiling panel of the wrap-around view, the
// screencast keys and the modifier panel that hosts editors, with the window's side of each.
#include "ui/mainwindow/main_window.h"

#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "ui/overlays/overlay_manager.h"
#include "ui/overlays/overlay_modifier_panel.h"
#include "ui/overlays/overlay_screencast.h"
#include "ui/overlays/overlay_seamless_panel.h"

#include <QAction>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// Milliseconds, so the warning in setScreencastShown stays for five seconds.
constexpr int kScreencastWarningMs = 5000;

// Builds the default placement from an edge, a position along it and a visible flag. Fields not
// set here keep the defaults of OverlayLayout.
OverlayPanel::OverlayLayout docked(int edge, float along, bool visible) {
    OverlayPanel::OverlayLayout l;
    l.edge = edge;
    l.along = along;
    l.visible = visible;
    return l;
}

} // namespace

// In their fixed order after the toast and the brush strip; the manager loads any stored
// placement over these defaults.
void MainWindow::createFixedOverlays() {
    // Leaving here creates no panels, which is why syncWrapAroundState and setScreencastShown test
    // their panel pointer before using it.
    if (!overlayManager_ || !canvas_)
        return;
    seamlessPanel_ = new OverlaySeamlessPanel(QStringLiteral("seamless"), canvas_);
    overlayManager_->add(seamlessPanel_, docked(OverlayPanel::Top, 0.0f, true));
    screencast_ = new OverlayScreencast(QStringLiteral("screencast"), canvas_);
    // The one panel of the three that is hidden by default; setScreencastShown turns it on.
    overlayManager_->add(screencast_, docked(OverlayPanel::Bottom, 0.0f, false));
    modifierPanel_ = new OverlayModifierPanel(QStringLiteral("modifier"), canvas_);
    overlayManager_->add(modifierPanel_, docked(OverlayPanel::Bottom, 0.0f, true));

    connect(canvas_, &CanvasWidget::cursorPositionChanged, screencast_,
            [this](float, float, float pressure) { screencast_->notePressure(pressure); });
    connect(canvas_, &CanvasWidget::penProximityChanged, screencast_, &OverlayScreencast::noteProximity);
    connect(canvas_, &CanvasWidget::penBarrelStateChanged, screencast_, &OverlayScreencast::noteBarrel);

    const auto syncScreencastEntry = [this] {
        if (QAction* entry = commandActions_.screencastKeys) {
            // The check mark only mirrors the layout. Without the blocker setChecked would emit
            // toggled, and anything listening would take the sync for a click by the user.
            const QSignalBlocker block(entry);
            entry->setChecked(screencast_->layout.visible);
        }
    };
    // Called once by hand: add() may already have loaded a stored visibility, and the connection
    // below only reports later edits.
    syncScreencastEntry();
    connect(screencast_, &OverlayPanel::layoutEdited, this, syncScreencastEntry);

    connect(seamlessPanel_, &OverlaySeamlessPanel::dimChanged, this, &MainWindow::onTilingDimChanged);
    syncWrapAroundState();
}

void MainWindow::syncWrapAroundState() {
    if (!seamlessPanel_)
        return;
    if (current_) {
        const float dim = current_->wrapRepeatDim;
        // Rounds to the nearest percent: 0.256 becomes 25.6, then 26.1 with the half added, and is
        // cut to 26. A value of 1.4 is held at 100. NaN and infinity give 0, since converting them
        // to int is undefined.
        const int percent = std::isfinite(dim) ? std::clamp(int(dim * 100.0f + 0.5f), 0, 100) : 0;
        // The flag is up just around setValue, to mark the slider move as coming from the document
        // and not from the user.
        seamlessPanel_->syncing = true;
        seamlessPanel_->slider()->setValue(percent);
        seamlessPanel_->syncing = false;
    }
    // Without a document this is false, so the panel goes inactive while its slider keeps the last
    // value.
    const bool active = current_ && current_->wrapAround;
    if (active != seamlessPanel_->active) {
        seamlessPanel_->active = active;
        seamlessPanel_->updateVisibleForMode();
    }
}

void MainWindow::setScreencastShown(bool on) {
    if (!screencast_ || on == screencast_->layout.visible)
        return;
    screencast_->layout.visible = on;
    screencast_->updateVisibleForMode();
    // The layout was changed directly, so the signal is sent by hand; it runs syncScreencastEntry,
    // which brings the menu's check mark into line.
    emit screencast_->layoutEdited();
    if (on && overlayManager_ && !overlayManager_->enabled())
        showStatus(
            QStringLiteral("Screencast keys are on, but canvas overlays are switched off!  see: Window > "
                           "Canvas Overlays > Enabled"),
            kScreencastWarningMs);
}

} // namespace vesk
