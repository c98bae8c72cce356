// The layer filter dock: made below Layers, fed the current document and its active layer,
// and its live editors hosted in the on-canvas modifier panel.
#include "ui/mainwindow/main_window.h"

#include "document/document.h"
#include "document/layers/layer_stack.h"
#include "ui/filters/filter_dialog.h"
#include "ui/overlays/overlay_modifier_panel.h"
#include "ui/panels/layer_filter_panel.h"
#include "ui/panels/textures_panel.h"

#include <QDockWidget>

namespace vesk {

void MainWindow::createLayerFilterDock() {
    DockPanels& p = panels_;
    p.layerFiltersDock = addPanelDock(QStringLiteral("Layer Filters"), QStringLiteral("LayerFiltersDock"),
                                      nullptr, Qt::RightDockWidgetArea);
    p.layerFilterPanel = new LayerFilterPanel(filterStacks_.get(), canvas_, p.layerFiltersDock);
    p.layerFiltersDock->setWidget(p.layerFilterPanel);
    splitDockWidget(p.layersDock, p.layerFiltersDock, Qt::Vertical);
    followFloating(p.layerFiltersDock);
}

// Made once the textures panel exists, whose library the editors' textured filters read.
void MainWindow::connectLayerFilterPanel() {
    LayerFilterPanel* panel = panels_.layerFilterPanel;
    if (!panel)
        return;
    if (panels_.texturesPanel)
        panel->setTextureLibrary(&panels_.texturesPanel->library());
    connect(panel, &LayerFilterPanel::filterEditorReady, this,
            [this](FilterDialog* editor, const QString& heading) {
                if (!modifierPanel_)
                    return;
                // Each live step the editor records shows in the history and the title at once.
                connect(editor, &FilterDialog::historyChanged, this, [this] {
                    refreshHistoryPanel();
                    updateWindowTitle();
                });
                modifierPanel_->setContent(editor, heading);
            });
    connect(panel, &LayerFilterPanel::filterEditorClosed, this, [this](FilterDialog* editor) {
        if (modifierPanel_ && modifierPanel_->content() == editor)
            modifierPanel_->clearContent();
    });
    connect(panel, &LayerFilterPanel::changed, this, [this] {
        refreshLayerUi();
        updateWindowTitle();
    });
}

void MainWindow::syncLayerFilterPanel() {
    LayerFilterPanel* panel = panels_.layerFilterPanel;
    if (!panel)
        return;
    Layer* layer = nullptr;
    if (current_ && current_->layers->contains(current_->layers->activeIndex))
        layer = current_->layers->activeLayer().get();
    panel->setLayer(layer);
}

} // namespace vesk
