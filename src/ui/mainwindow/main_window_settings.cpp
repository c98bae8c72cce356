#include "ui/mainwindow/main_window.h"

#include "app/settings/app_settings.h"
#include "document/document.h"
#include "document/tile_pager.h"

namespace vesk {

// The backup timer, the painting-time read-out, the renderer's cache size and the canvas
// appearance join these connections as their parts arrive.
void MainWindow::connectSettingsSignals() {
    AppSettings& settings = AppSettings::instance();
    connect(&settings, &AppSettings::undoMemoryBudgetChanged, this, [this] { applyHistorySettings(); });
    connect(&settings, &AppSettings::historySettingsChanged, this, &MainWindow::applyHistorySettings);
    connect(&settings, &AppSettings::tilePagingSettingsChanged, this, &MainWindow::applyTilePagingSettings);
}

void MainWindow::applyHistorySettings() {
    if (!current_)
        return;
    current_->history->applySettings(HistorySettings::fromAppSettings());
}

void MainWindow::applyTilePagingSettings() {
    const AppSettings& s = AppSettings::instance();
    TilePager::instance().configure(
        TilePagerConfig::fromSettingValues(s.tileRamBudgetMB(), s.tileScratchEnabled(), s.tileScratchMaxGB(),
                                           s.historyScratchDirectory(), s.tilePagingEnabled()));
}

} // namespace vesk
