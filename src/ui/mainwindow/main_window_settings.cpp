#include "ui/mainwindow/main_window.h"

#include "settings/app_settings.h"
#include "canvas/canvas_widget.h"
#include "canvas/gpu_pane_renderer.h"
#include "document/document.h"
#include "document/tiles/tile_pager.h"

#include <QDebug>
#include <QTimer>

namespace vesk {

// Every connection ends with the window: the window is the receiving context of each.
void MainWindow::connectSettingsSignals() {
    AppSettings& settings = AppSettings::instance();
    connect(&settings, &AppSettings::backupIntervalChanged, this,
            [this](int minutes) { setBackupInterval(minutes); });
    const auto followBackupFlags = [this] {
        if (!backupTimer_)
            return;
        if (backupTimerWanted())
            backupTimer_->start(); // a running timer counts its interval again
        else
            backupTimer_->stop();
    };
    connect(&settings, &AppSettings::autoBackupEnabledChanged, this, followBackupFlags);
    connect(&settings, &AppSettings::unsavedRecoveryEnabledChanged, this, followBackupFlags);
    connect(&settings, &AppSettings::saveReminderEnabledChanged, this, followBackupFlags);
    connect(&settings, &AppSettings::paintTimerVisibleChanged, this, [this] { refreshPaintTimeLabel(); });
    connect(&settings, &AppSettings::paintTimerFormatChanged, this, [this] { refreshPaintTimeLabel(); });
    connect(&settings, &AppSettings::undoMemoryBudgetChanged, this, [this] { applyHistorySettings(); });
    connect(&settings, &AppSettings::historySettingsChanged, this, &MainWindow::applyHistorySettings);
    connect(&settings, &AppSettings::tilePagingSettingsChanged, this, &MainWindow::applyTilePagingSettings);
    connect(&settings, &AppSettings::brushBatchingChanged, this, &MainWindow::applyTilePagingSettings);
    connect(&settings, &AppSettings::vsyncChanged, this, [](bool on) { logVsyncChange(on); });
    const auto repaintCanvas = [this] {
        if (canvas_)
            canvas_->update();
    };
    connect(&settings, &AppSettings::workspaceBackgroundChanged, this, repaintCanvas);
    connect(&settings, &AppSettings::canvasShadowChanged, this, repaintCanvas);
    connect(&settings, &AppSettings::canvasBorderChanged, this, repaintCanvas);
    connect(&settings, &AppSettings::greyscaleProofModeChanged, this, repaintCanvas);
}

bool MainWindow::backupTimerWanted() {
    const AppSettings& s = AppSettings::instance();
    return s.autoBackupEnabled() || s.unsavedRecoveryEnabled() || s.saveReminderEnabled();
}

// Never starts a stopped timer: whether it runs is the three flags' business.
void MainWindow::setBackupInterval(int minutes) {
    if (!backupTimer_)
        return;
    backupTimer_->setInterval(minutes * 60000);
    qDebug().noquote() << "[Settings] Backup interval changed to" << minutes << "min";
}

void MainWindow::logVsyncChange(bool on) {
    qDebug().noquote() << "[Settings] VSync" << (on ? "enabled" : "disabled") << "(restart for full effect)";
}

// Documents that are not current keep their settings until they become current again.
void MainWindow::applyHistorySettings() {
    if (!current_)
        return;
    current_->history->applySettings(HistorySettings::fromAppSettings());
}

// The getters clamp every value; the floors below guard values that reach the store by other
// roads (an edited file, an older version).
void MainWindow::applyTilePagingSettings() {
    const AppSettings& s = AppSettings::instance();
    TilePager::instance().configure(
        TilePagerConfig::fromSettingValues(s.tileRamBudgetMB(), s.tileScratchEnabled(), s.tileScratchMaxGB(),
                                           s.historyScratchDirectory(), s.tilePagingEnabled()));
    // The first pane's renderer is the main one; further panes copy it when they open.
    if (!canvas_ || canvas_->paneCount() == 0)
        return;
    if (PaneRenderer* renderer = canvas_->pane(0).renderer.get()) {
        renderer->setTileCacheBudget(GpuPaneRenderer::tileCacheBudgetBytes(s.gpuTileCacheMB()));
        renderer->setDabBatching(s.brushDabBatching());
    }
}

} // namespace vesk
