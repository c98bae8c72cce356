// What the window does when a brush preset is chosen in the browser: the brush mode and its
// remembered preset, the switch to the brush tool, the preset's own colours, and stepping
// through the presets from the canvas.
#include "ui/mainwindow/main_window.h"

#include "brush/brush_engine.h"
#include "canvas/canvas_widget.h"
#include "settings/stored_value.h"
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/quick_brush_bar.h"
#include "ui/overlays/overlay_brush_strip.h"
#include "ui/panels/lasso_preset_panel.h"
#include "ui/panels/tool_panel.h"

#include <QComboBox>
#include <QSettings>

namespace vesk {

void MainWindow::connectBrushPresetReactions() {
    BrushPanel* panel = panels_.brushPanel;
    if (!panel)
        return;
    connect(panel, &BrushPanel::presetSelected, this,
            [this](const QString& uuid) { reactToPresetSelected(uuid); });
    connect(panel, &BrushPanel::presetActivated, this, &MainWindow::switchToBrushForPreset);
    connect(panel, &BrushPanel::presetActivated, this, &MainWindow::applyPresetColours);
    if (canvas_)
        connect(canvas_, &CanvasWidget::toolPresetStepRequested, this, &MainWindow::stepToolPreset);
}

// One place keeps the order: the quick bar notes the brush among its recents first; the sliders
// reload only after the type's memory has put the remembered size on the canvas.
void MainWindow::reactToPresetSelected(const QString& uuid, const std::function<void()>& afterEach) {
    const auto done = [&afterEach] {
        if (afterEach)
            afterEach();
    };
    if (panels_.quickBrushBar)
        panels_.quickBrushBar->onPresetSelected(uuid);
    done();
    onBrushPresetSelected(uuid);
    done();
    syncOverlaySliders();
    done();
    if (brushStrip_)
        brushStrip_->onPresetSelected(uuid);
    done();
    noteBrushChange(uuid, true);
    done();
    syncToolPanelBrushMode();
    done();
}

MainWindow::BrushModeSlot& MainWindow::brushModeSlot(int mode) {
    return brushModeSlots_[size_t(mode == 1 || mode == 2 ? mode : 0)];
}

void MainWindow::onBrushPresetSelected(const QString& uuid) {
    BrushPanel* panel = panels_.brushPanel;
    if (!panel)
        return;
    int mode = 0;
    if (const QComboBox* type = panel->tipControls().type) {
        const int row = type->currentIndex();
        mode = (row == 1 || row == 2) ? row : 0;
    }
    if (canvas_)
        canvas_->setEraserMode(mode == 1);

    QString key;
    if (mode == 1) {
        lastEraserUuid_ = uuid;
        key = QStringLiteral("brush/lastEraserUuid");
    } else if (mode == 2) {
        lastSmudgeUuid_ = uuid;
        key = QStringLiteral("brush/lastSmudgeUuid");
    } else {
        lastBrushUuid_ = uuid;
        key = QStringLiteral("brush/lastBrushUuid");
    }
    QSettings store(QStringLiteral("Quorrin Studios"), QStringLiteral("Vesk Paint"));
    storeIfChanged(store, key, uuid);

    BrushModeSlot& slot = brushModeSlot(mode);
    if (restoringBrushMode_ && slot.valid && slot.uuid == uuid) {
        panel->applyPresetToControls(slot.preset);
        if (slot.modified != panel->unsavedEdits())
            panel->setUnsavedEdits(slot.modified);
    } else {
        slot = BrushModeSlot{};
    }
    setBrushMode(mode);
}

void MainWindow::storeBrushInToolPreset() {
    BrushPanel* panel = panels_.brushPanel;
    if (!panel || panel->currentUuid().isEmpty())
        return;
    BrushModeSlot& slot = brushModeSlot(brushMode_);
    slot.uuid = panel->currentUuid();
    slot.preset = panel->presetFromControls();
    slot.modified = panel->unsavedEdits();
    slot.valid = true;
}

// A preset picked while another tool is in hand means the painter wants to paint, unless an
// edit is open on the canvas that a tool change would cut short.
void MainWindow::switchToBrushForPreset() {
    if (!canvas_ || canvas_->activeTool() == ToolType::Brush)
        return;
    const CanvasWidget::ModalEdits& modal = canvas_->modalEdits();
    if (canvas_->transformState().isOpen() || modal.freeTransform || modal.selectionTransform ||
        canvas_->cropFrameState().present || canvas_->isLiquifyActive() || modal.liquify || modal.typeEdit)
        return;
    if (panels_.toolPanel)
        panels_.toolPanel->setCurrentTool(ToolType::Brush);
    onToolChanged(ToolType::Brush);
}

void MainWindow::applyPresetColours(const QString& uuid) {
    BrushPanel* panel = panels_.brushPanel;
    if (!canvas_ || !panel)
        return;
    const BrushPreset* preset = panel->library().findByUuid(uuid.toStdString());
    if (!preset || !preset->saveColours)
        return;
    BrushEngine& engine = canvas_->engine();
    engine.foregroundColour = preset->foreground;
    engine.backgroundColour = preset->background;
    engine.colour = preset->foreground;
    panel->setPreviewColours(engine.foregroundColour, engine.backgroundColour);
}

void MainWindow::stepToolPreset(int step) {
    if (!canvas_)
        return;
    QString name;
    if (canvas_->activeTool() == ToolType::LassoPaint) {
        if (!panels_.lassoPresetPanel)
            return;
        name = panels_.lassoPresetPanel->stepPreset(step);
    } else {
        if (!panels_.brushPanel)
            return;
        name = panels_.brushPanel->stepPreset(step);
    }
    if (!name.isEmpty())
        showStatus(name, 1500, QStringLiteral("toolPreset"));
}

} // namespace vesk
