// The links between the brush panel and the two library docks: the textures panel owns the
// program's one texture library and lends it to the brush panel; the stamps panel shows the
// brush panel's own tip-shape library. A pick in either dock goes to the brush as a pick in the
// brush panel would.
#include "ui/mainwindow/main_window.h"

#include "brush/texture_asset.h"
#include "brush/texture_library.h"
#include "ui/brushes/brush_panel.h"
#include "ui/panels/stamps_panel.h"
#include "ui/panels/textures_panel.h"

namespace vesk {

void MainWindow::connectBrushLibraries() {
    DockPanels& p = panels_;
    if (!p.brushPanel)
        return;
    BrushPanel* brush = p.brushPanel;
    if (p.texturesPanel) {
        p.texturesPanel->setCanvas(canvas_);
        brush->setTextureLibrary(&p.texturesPanel->library());
        connect(p.texturesPanel, &TexturesPanel::textureSelected, this, &MainWindow::applyTextureToBrush);
        connect(p.texturesPanel, &TexturesPanel::libraryChanged, brush, &BrushPanel::syncTextureButtons);
    }
    if (StampsPanel* stamps = p.stampsPanel) {
        stamps->setLibrary(&brush->stampLibrary());
        stamps->setCurrentStamp(brush->currentStampPath());
        connect(stamps, &StampsPanel::stampChosen, brush, [brush](const QString& fileName) {
            if (brush->stampLibrary().indexOfFile(fileName.toStdString()) >= 0)
                brush->onStampPicked(fileName);
        });
        connect(stamps, &StampsPanel::libraryChanged, brush, [brush, stamps] {
            brush->refreshStamps();
            stamps->rebuild();
            stamps->setCurrentStamp(brush->currentStampPath());
        });
        connect(brush, &BrushPanel::currentStampChanged, stamps,
                [brush, stamps] { stamps->setCurrentStamp(brush->currentStampPath()); });
    }
}

void MainWindow::applyTextureToBrush(int index) {
    const DockPanels& p = panels_;
    if (!p.brushPanel || !p.brushPanel->textureLibrary())
        return;
    TextureLibrary& library = *p.brushPanel->textureLibrary();
    if (index < 0 || size_t(index) >= library.entries.size())
        return;
    library.ensureLoaded(index);
    const TexturePreset& entry = library.entries[size_t(index)];
    if (!entry.asset || !entry.asset->hasPixels())
        return;
    p.brushPanel->setBrushTexture(entry.asset, library.pathFor(entry));
}

} // namespace vesk
