// The two screen modes that strip the window down to the canvas and back, and the brush docks
// that show their lasso paint pages while the lasso paint tool is in hand.
#include "ui/mainwindow/main_window.h"

#include "settings/app_settings.h"
#include "canvas/canvas_widget.h"
#include "ui/brushes/quick_brush_bar.h"
#include "ui/gallery/start_screen.h"
#include "ui/overlays/overlay_brush_strip.h"
#include "ui/panels/tool_options_panel.h"

#include <QDockWidget>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStatusBar>

#include <utility>
#include <vector>

namespace vesk {

void MainWindow::cycleScreenMode() {
    if (screenMode_ == 0) {
        wasMaximised_ = isMaximized();
        setScreenModeLayout(1, saveState(0), saveGeometry());
        // Floating docks, the navigator among them, stay where the painter put them.
        for (QDockWidget* dock : findChildren<QDockWidget*>())
            if (!dock->isFloating())
                dock->hide();
    } else if (screenMode_ == 1) {
        menuBar()->hide();
        statusBar()->hide();
        if (toolOptions_)
            toolOptions_->hide();
        if (panels_.quickBrushBar)
            panels_.quickBrushBar->hide();
        savedNormalRect_ = geometry();
        setScreenModeLayout(2, savedDockState_, savedGeometry_);
        if (AppSettings::instance().osFullscreen())
            showFullScreen();
        else if (!isMaximized())
            showMaximized();
    } else {
        const QByteArray dockState = savedDockState_;
        restoreStandardChrome();
        if (!dockState.isEmpty()) {
            // Restoring the state would put the floating docks back where mode 1 found them.
            std::vector<std::pair<QDockWidget*, QRect>> floating;
            for (QDockWidget* dock : findChildren<QDockWidget*>())
                if (dock->isFloating() && !dock->isHidden())
                    floating.emplace_back(dock, dock->geometry());
            restoreState(dockState, 0);
            for (const auto& [dock, rect] : floating)
                if (dock->isFloating())
                    dock->setGeometry(rect);
        }
    }
    if (canvas_)
        canvas_->setFocus();
}

void MainWindow::restoreStandardChrome() {
    if (screenMode_ == 2) {
        menuBar()->show();
        statusBar()->show();
        // The start screen has no tool to set up.
        if (toolOptions_)
            toolOptions_->setVisible(!centralStack_ || centralStack_->currentWidget() != startScreen_);
        if (panels_.quickBrushBar)
            panels_.quickBrushBar->setVisible(AppSettings::instance().quickBrushBarVisible());
        if (wasMaximised_) {
            showMaximized();
        } else {
            showNormal();
            if (savedNormalRect_.width() != 0 || savedNormalRect_.height() != 0)
                setGeometry(savedNormalRect_);
        }
    }
    // The states taken at mode 1 stay for the caller, which restores the docks right after.
    setScreenModeLayout(0, savedDockState_, savedGeometry_);
}

void MainWindow::updateToolScopedDocks(ToolType tool) {
    const bool lasso = tool == ToolType::LassoPaint;
    const DockPanels& p = panels_;
    if (p.quickBrushBar)
        p.quickBrushBar->setLassoMode(lasso);
    if (brushStrip_)
        brushStrip_->setLassoMode(lasso);
    if (p.brushesStack && p.brushSettingsStack) {
        const int page = lasso ? 1 : 0;
        for (QStackedWidget* stack : {p.brushesStack, p.brushSettingsStack})
            if (stack->currentIndex() != page)
                stack->setCurrentIndex(page);
    }
    if (p.brushesDock)
        p.brushesDock->setWindowTitle(lasso ? QStringLiteral("Lasso Presets") : QStringLiteral("Brushes"));
    if (p.brushSettingsDock)
        p.brushSettingsDock->setWindowTitle(lasso ? QStringLiteral("Lasso Paint Settings")
                                                  : QStringLiteral("Brush Settings"));
    if (lasso && p.brushesDock)
        p.brushesDock->raise();
}

} // namespace vesk
