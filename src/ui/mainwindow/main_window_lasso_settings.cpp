// The lasso settings dock and the option bar: the bar's lasso page holds the one live record,
// the dock edits a copy of it. An edit in the dock goes to the bar as a whole record; the bar
// saves and announces it, and the dock takes the bar's record back, so a value the bar cannot
// hold comes back as the bar holds it.
#include "ui/mainwindow/main_window.h"

#include "brush/texture_library.h"
#include "document/document_stats.h"
#include "ui/panels/lasso_settings_panel.h"
#include "ui/panels/textures_panel.h"
#include "ui/panels/tool_options_panel.h"

namespace vesk {

void MainWindow::connectLassoSettingsPanel() {
    LassoSettingsPanel* panel = panels_.lassoSettingsPanel;
    ToolOptionsPanel* bar = toolOptions_;
    if (!panel || !bar)
        return;
    if (TexturesPanel* textures = panels_.texturesPanel) {
        TextureLibrary* library = &textures->library();
        bar->setTextureLibrary(library);
        panel->setTextureLibrary(library);
        panel->refreshTextureCombos();
        connect(textures, &TexturesPanel::libraryChanged, this, [bar, panel] {
            bar->refillTextureCombos();
            panel->refreshTextureCombos();
        });
    }
    connect(panel, &LassoSettingsPanel::settingsEdited, this,
            [bar](const LassoPaintSettings& s, bool fanSourceSwitched) {
                // An edit by hand leaves the preset applied last behind.
                StatsStore::instance().lassoSettingsEdited();
                bar->setLassoPaintSettings(s, fanSourceSwitched, true);
            });
    // The overlays take the new settings first, then the dock and the preset panel reload.
    connect(bar, &ToolOptionsPanel::lassoPaintSettingsChanged, this,
            &MainWindow::syncLassoSettingsToOverlays);
    connect(bar, &ToolOptionsPanel::lassoPaintSettingsChanged, panel,
            [bar, panel] { panel->setSettings(bar->lassoPaintSettings()); });
    panel->setSettings(bar->lassoPaintSettings());
}

} // namespace vesk
