// The panels' callbacks into the canvas, the brush change statistics and the canvas's context
// menus for a selection and a Free Transform.
#include "brush/brush_engine.h"
#include "brush/brush_preset.h"
#include "canvas/canvas_widget.h"
#include "canvas/clone_source_status.h"
#include "document/document.h"
#include "document/document_stats.h"
#include "library/brush_preset_library.h"
#include "ui/brushes/brush_panel.h"
#include "ui/mainwindow/main_window.h"
#include "ui/panels/clone_source_panel.h"
#include "ui/panels/textures_panel.h"
#include "ui/panels/tool_options_panel.h"
#include "ui/panels/tool_panel.h"

#include <QDockWidget>
#include <QMenu>

#include <algorithm>
#include <cstring>

namespace vesk {

namespace {

// A deep copy of the clone sample as the panel shows it: the shifted copy while a shift is
// active and it matches the plain pixels' size, else the plain pixels.
QImage cloneSampleImage(const PickupCache& cache) {
    // An invalid or empty cache gives a null image. The sides are tested for their sign before the
    // casts to size_t, where a negative side would wrap round to a huge count.
    if (!cache.valid || cache.width <= 0 || cache.height <= 0)
        return QImage();
    // Counted in size_t because int would overflow on a large sample: 20000 x 30000 pixels at four
    // bytes each are 2,400,000,000 bytes.
    const size_t bytes = size_t(cache.width) * size_t(cache.height) * 4;
    const std::vector<uint8_t>& pixels = cache.activePixels();
    // A buffer shorter than its stated size is refused here, since the row copies below would read
    // past its end.
    if (pixels.size() < bytes)
        return QImage();
    QImage image(cache.width, cache.height, QImage::Format_RGBA8888);
    if (image.isNull())
        return QImage();
    const size_t row = size_t(cache.width) * 4;
    // Copying row by row into the image's own scan lines leaves the row layout to QImage, and the
    // result stays unchanged when the cache is sampled or shifted again.
    for (int y = 0; y < cache.height; ++y)
        std::memcpy(image.scanLine(y), pixels.data() + size_t(y) * row, row);
    return image;
}

} // namespace

// The callbacks capture the window and read canvas_ when they run, not now, so each tests it again
// and answers with an empty or default result while there is no canvas.
void MainWindow::installPanelCallbacks() {
    if (BrushPanel* brushes = panels_.brushPanel) {
        if (brushes->strokePreview())
            brushes->setPreviewBackdropSource([this] { return canvasSampleImage(); });
        // The preview gets the colours once, as they are at this moment; colourSource reads the
        // engine anew on each call.
        if (canvas_) {
            const BrushEngine& engine = canvas_->engine();
            brushes->setPreviewColours(engine.foregroundColour, engine.backgroundColour);
        }
        // The colours strokes are painted with, which Save and Update store with a preset.
        brushes->colourSource = [this] {
            // Without a canvas the pair is opaque black over opaque white. Both returns spell out
            // the pair's type because the lambda's return type is deduced and has to be the same
            // in each.
            if (!canvas_)
                return std::pair<Colour, Colour>{Colour{0.0f, 0.0f, 0.0f, 1.0f},
                                                 Colour{1.0f, 1.0f, 1.0f, 1.0f}};
            const BrushEngine& engine = canvas_->engine();
            return std::pair<Colour, Colour>{engine.foregroundColour, engine.backgroundColour};
        };
    }

    CloneSourcePanel* clone = panels_.cloneSourcePanel;
    // The rest of the method belongs to the clone panel, so a callback for another panel has to be
    // installed above this return or it would depend on the clone panel being there.
    if (!clone)
        return;
    clone->fetchSample = [this] {
        return canvas_ ? cloneSampleImage(canvas_->engine().cloneCache) : QImage();
    };
    clone->fetchStatus = [this] { return cloneSourceStatusText(canvas_); };
    clone->fetchOverlay = [this] {
        CloneSourceOverlay overlay;
        if (!canvas_)
            return overlay;
        const BrushEngine& engine = canvas_->engine();
        const PickupCache& cache = engine.cloneCache;
        // The marker needs both a valid sample, whose origin it is measured from, and a source
        // point that has been set; lacking either, the overlay goes back as it was constructed.
        if (!cache.valid || !engine.cloneSourceSet)
            return overlay;
        overlay.valid = 1;
        overlay.wholeSample = engine.cloneFit ? 1 : 0;
        // The panel works in the sample's own coordinates, so the cache's origin is taken off: a
        // source at x 340 in a cache starting at 300 is shown at 40. The radius is half the brush
        // size, 25 for a size of 50.
        overlay.x = engine.cloneSource.x - float(cache.x);
        overlay.y = engine.cloneSource.y - float(cache.y);
        overlay.radius = engine.settings.size * 0.5f;
        return overlay;
    };
    clone->view()->pickAt = [this](float x, float y) {
        if (!canvas_)
            return;
        const PickupCache& cache = canvas_->engine().cloneCache;
        if (!cache.valid)
            return;
        // The reverse of the overlay's conversion: the position is cut to a whole pixel and the
        // cache's origin added, so x 12.7 in a cache starting at 300 reads column 312.
        Colour colour = cache.colourAt(int32_t(x) + cache.x, int32_t(y) + cache.y);
        // A pixel that is all but transparent picks nothing and keeps the current colour. Any
        // other is made opaque first, so a pixel with alpha 0.3 gives its colour at alpha 1.
        if (colour.a <= 0.01f)
            return;
        colour.a = 1.0f;
        onColourChanged(colour);
    };
    clone->applyHsb = [this](float hue, float saturation, float brightness) {
        if (!canvas_)
            return;
        BrushEngine& engine = canvas_->engine();
        PickupCache& cache = engine.cloneCache;
        cache.hueShift = hue;
        cache.saturationShift = saturation;
        cache.valueShift = brightness;
        // A new generation makes the cursor's clone preview read the shifted colours; the
        // engine keeps the cache as its own when it was.
        const bool own = engine.cacheGeneration == cache.generation;
        // Ownership is compared before this step, as the numbers would no longer agree after it.
        // With both at 7, both become 8; with the engine at 6 and the cache at 7, the cache
        // becomes 8 and the engine stays at 6.
        ++cache.generation;
        if (own)
            engine.cacheGeneration = cache.generation;
        // Refreshes from row 0 to the last row, after the three shifts are stored. The lower bound
        // keeps the last row at 0 rather than -1 when the cache has no height.
        cache.refreshAdjusted(0, std::max(cache.height - 1, 0));
        canvas_->update();
    };
    clone->resample = [this] {
        if (canvas_)
            canvas_->sampleCloneSource();
    };
    clone->setFit = [this](bool on) {
        if (canvas_) {
            canvas_->engine().cloneFit = on;
            canvas_->update();
        }
    };
    clone->setSourceAlpha = [this](bool on) {
        if (canvas_) {
            canvas_->engine().cloneSourceAlpha = on;
            canvas_->update();
        }
    };
}

// Turns the uuid into the preset's name for the statistics. A uuid the library does not know is
// ignored, and count passes through to tell a real change from merely naming the brush.
void MainWindow::noteBrushChange(const QString& uuid, bool count) {
    BrushPanel* brushes = panels_.brushPanel;
    if (!brushes)
        return;
    const BrushPreset* preset = brushes->library().findByUuid(uuid.toStdString());
    if (!preset)
        return;
    StatsStore& store = StatsStore::instance();
    // The open painting's own statistics go along with the call; with no painting open the pointer
    // is null.
    store.brushActivated(QString::fromStdString(preset->name), count, current_ ? &current_->stats : nullptr);
}

void MainWindow::showSelectionContextMenu(QPoint globalPos) {
    if (!current_ || !canvas_)
        return;
    const CommandMenuActions& actions = commandActions_;
    auto* menu = new QMenu(this);
    // popup returns at once, so the menu has to outlive this method and deletes itself on closing.
    // The actions added to it are not owned by it and survive.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (actions.transformSelection) {
        // The action is shared with the rest of the window, so its enabled state is brought up to
        // date at each opening.
        actions.transformSelection->setEnabled(current_->hasSelection());
        menu->addAction(actions.transformSelection);
    }
    menu->addSeparator();
    if (actions.inverse)
        menu->addAction(actions.inverse);
    if (actions.deselect)
        menu->addAction(actions.deselect);
    menu->popup(globalPos);
}

void MainWindow::showTransformContextMenu(QPoint globalPos) {
    if (!canvas_ || !canvas_->transformState().isOpen())
        return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The actions of the existing transform menu are reused, so both menus run the same commands
    // and show the same states.
    if (actions_.transformMenu)
        for (QAction* action : actions_.transformMenu->actions())
            menu->addAction(action);
    menu->addSeparator();
    // The handlers hold the canvas the menu was opened for and use it as the connection's context,
    // so they are dropped if it is destroyed.
    CanvasWidget* canvas = canvas_;
    QAction* commit = menu->addAction(tr("Commit (Enter)"));
    // The state is asked again on the click, because the session may have ended or given way to a
    // selection transform while the menu was up. With neither open, nothing happens.
    connect(commit, &QAction::triggered, canvas, [canvas] {
        if (canvas->transformState().isOpen())
            canvas->commitFreeTransform();
        else if (canvas->transformState().isSelectionTransformOpen())
            canvas->commitSelectionTransform();
    });
    QAction* cancel = menu->addAction(tr("Cancel (Esc)"));
    connect(cancel, &QAction::triggered, canvas, [canvas] {
        if (canvas->transformState().isOpen())
            canvas->cancelFreeTransform();
        else if (canvas->transformState().isSelectionTransformOpen())
            canvas->cancelSelectionTransform();
    });
    menu->popup(globalPos);
}

// Connects the panels and the canvas to each other. Direct slots of one signal run in the order
// they were connected, so moving a line here changes the order of the reactions. Call it once: a
// second call would connect every row again and run each slot twice.
void MainWindow::connectPanelRows() {
    DockPanels& p = panels_;
    if (p.toolPanel) {
        connect(p.toolPanel, &ToolPanel::toolChanged, this, &MainWindow::onToolChanged);
        connect(p.toolPanel, &ToolPanel::galleryRequested, this, &MainWindow::showGallery);
    }
    // A tool the canvas chose (keys, modes) reaches the strip, the bar's page, the overlays and
    // the tool's docks, in that order; the docks follow in createDockPanels.
    if (canvas_) {
        if (p.toolPanel)
            connect(canvas_, &CanvasWidget::toolChanged, p.toolPanel, &ToolPanel::setCurrentTool);
        if (toolOptions_)
            connect(canvas_, &CanvasWidget::toolChanged, toolOptions_, &ToolOptionsPanel::setTool);
        connect(canvas_, &CanvasWidget::toolChanged, this, &MainWindow::updateOverlayMode);
        // Quick mask: the overlay buttons (restoreUserOverlays), the bar's Mask View, then the
        // chrome and the selection store (connectModeReactions, connectStoredSelections).
        if (toolOptions_)
            connect(canvas_, &CanvasWidget::quickMaskChanged, toolOptions_,
                    &ToolOptionsPanel::setQuickMaskActive);
    }
    if (p.brushPanel && p.stampsDock)
        connect(p.brushPanel, &BrushPanel::manageStampsRequested, this, [this] {
            // show alone can leave a tabbed dock behind its neighbours; raise brings it to the
            // front.
            panels_.stampsDock->show();
            panels_.stampsDock->raise();
        });
    if (p.brushPanel && p.texturesPanel)
        connect(p.brushPanel, &BrushPanel::texturesImported, this, [this] {
            // The panel is rebuilt before the signal goes out, so its receivers find the imported
            // textures already listed.
            panels_.texturesPanel->rebuild();
            emit panels_.texturesPanel->libraryChanged();
        });
    if (canvas_) {
        connect(canvas_, &CanvasWidget::selectionContextMenuRequested, this,
                &MainWindow::showSelectionContextMenu);
        connect(canvas_, &CanvasWidget::transformContextMenuRequested, this,
                &MainWindow::showTransformContextMenu);
    }
    // The brush in hand at start-up becomes the last brush name without counting a change.
    if (BrushPanel* brushes = panels_.brushPanel)
        noteBrushChange(brushes->currentUuid(), false);
}

// Works the mode out from the current state each time instead of from a signal's argument, so
// different signals can share it. The eraser comes first: while it is on the strip gets 1,
// whatever the brush type; otherwise it gets the type's number, or 0 without a brush panel.
void MainWindow::syncToolPanelBrushMode() {
    ToolPanel* strip = panels_.toolPanel;
    if (!strip || !canvas_)
        return;
    if (canvas_->isEraserMode())
        strip->setBrushMode(1);
    else if (panels_.brushPanel)
        strip->setBrushMode(uint8_t(panels_.brushPanel->settingsFromControls().brushType));
    else
        strip->setBrushMode(0);
}

void MainWindow::connectBrushModeRows() {
    if (!panels_.toolPanel)
        return;
    // A chosen preset reaches the button among its other receivers (reactToPresetSelected).
    if (BrushPanel* brushes = panels_.brushPanel)
        connect(brushes, &BrushPanel::brushTypeChanged, this, &MainWindow::syncToolPanelBrushMode);
    if (canvas_)
        connect(canvas_, &CanvasWidget::eraserModeChanged, this, &MainWindow::syncToolPanelBrushMode);
    // The signals report changes only, so this call gives the strip its starting mode.
    syncToolPanelBrushMode();
}

} // namespace vesk
