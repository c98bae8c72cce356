// The window's share of lasso paint presets: the preset panel gets the libraries it borrows and
// the bar's live settings, and its requests land here: a new preset from the bar's settings, a
// chosen preset into the bar (and its colours into the palette), a preset overwritten.
#include "ui/mainwindow/main_window.h"

#include "brush/brush_engine.h"
#include "brush/texture_library.h"
#include "canvas/canvas_widget.h"
#include "document/document_stats.h"
#include "tools/lasso_paint_settings.h"
#include "ui/brushes/brush_panel.h"
#include "ui/colour/colour_panel.h"
#include "ui/panels/lasso_preset_panel.h"
#include "ui/panels/textures_panel.h"
#include "ui/panels/tool_options_panel.h"
#include "ui/panels/tool_panel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

namespace {

// The bar's record as a preset stores it: carving is a per-shape state, never kept in files.
LassoPaintSettings storableSettings(const ToolOptionsPanel& bar) {
    // A copy, so clearing the carve flag leaves the bar's live record as it is.
    LassoPaintSettings settings = bar.lassoPaintSettings();
    settings.carve = false;
    return settings;
}

} // namespace

// Hands the panel its libraries and a first copy of the live settings before connecting its
// requests. Each source is optional: a missing brush panel, textures panel or option bar skips
// just its own part.
void MainWindow::connectLassoPresetPanel() {
    DockPanels& p = panels_;
    LassoPresetPanel* panel = p.lassoPresetPanel;
    if (!panel)
        return;
    // Handed over by address: the library still belongs to the brush panel, so the preset panel
    // must not use it once that panel is gone.
    if (p.brushPanel)
        panel->setBrushLibrary(&p.brushPanel->library());
    if (p.texturesPanel) {
        panel->setTextureLibrary(&p.texturesPanel->library());
        // Comes after setTextureLibrary, so that the previews are drawn with the library already
        // in place.
        panel->regeneratePreviews();
    }
    if (toolOptions_) {
        // The lambda fetches the whole record from the bar at the moment of the signal. With the
        // panel as context object, the connection ends when the panel is destroyed.
        connect(toolOptions_, &ToolOptionsPanel::lassoPaintSettingsChanged, panel,
                [this, panel] { panel->setLiveSettings(toolOptions_->lassoPaintSettings()); });
        // The signal covers later changes only, so the panel gets its starting record here.
        panel->setLiveSettings(toolOptions_->lassoPaintSettings());
    }
    connect(panel, &LassoPresetPanel::presetChosen, this, &MainWindow::onLassoPresetChosen);
    connect(panel, &LassoPresetPanel::saveRequested, this, &MainWindow::onSaveLassoPreset);
    connect(panel, &LassoPresetPanel::overwriteRequested, this, &MainWindow::overwriteLassoPreset);
}

void MainWindow::onSaveLassoPreset() {
    LassoPresetPanel* panel = panels_.lassoPresetPanel;
    if (!panel || !toolOptions_)
        return;
    // Lives on the stack and owns the widgets below, so nameEdit and colours can still be read
    // after the dialog closes, but not after this function returns.
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Save Lasso Paint Preset"));
    auto* column = new QVBoxLayout(&dialog);
    column->addWidget(new QLabel(QStringLiteral("Preset name:"), &dialog));
    auto* nameEdit = new QLineEdit(QStringLiteral("Lasso Preset"), &dialog);
    nameEdit->selectAll();
    column->addWidget(nameEdit);
    auto* colours = new QCheckBox(QStringLiteral("Also save the foreground and background colours"), &dialog);
    colours->setToolTip(
        QStringLiteral("Off: the preset uses whatever colour you'd selected when you choose "
                       "it.\nOn: applying the preset also sets the palette back to these colours"));
    column->addWidget(colours);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    column->addWidget(buttons);
    // When the prompt function is set it stands in for exec(): it gets the finished dialog, may
    // change its fields, and its result counts as Save or Cancel. The fields are read after it
    // either way.
    const bool accepted =
        saveLassoPresetPrompt_ ? saveLassoPresetPrompt_(dialog) : dialog.exec() == QDialog::Accepted;
    if (!accepted)
        return;

    // Outer blanks are dropped, so "  Sky " is saved as "Sky"; a name of blanks alone ends up
    // empty and falls back to the default.
    QString name = nameEdit->text().trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Lasso Preset");
    LassoPaintPreset preset;
    preset.name = name.toStdString();
    preset.settings = storableSettings(*toolOptions_);
    preset.captureColours = colours->isChecked();
    // Kept either way, so that turning the capture on later has colours to restore.
    if (canvas_) {
        preset.foreground = canvas_->engine().foregroundColour;
        preset.background = canvas_->engine().backgroundColour;
    }
    // Must come before the move below, after which the local preset no longer holds dependable
    // contents. The status text uses the separate name for the same reason.
    panel->renderPresetPreview(preset);
    bool written = false;
    const int index = panel->library().appendPreset(std::move(preset), &written);
    // appendPreset gives the index of the new entry, which is made current before the rebuild.
    panel->setCurrentIndex(index);
    panel->rebuild();
    // The preset stays in the panel for this session either way; only a written file outlives it.
    showStatus((written ? QStringLiteral("Saved Lasso Paint preset: ")
                        : QStringLiteral("Could not save Lasso Paint preset: ")) +
                   name,
               2500);
}

// Takes the preset by value, so this copy stays intact whatever the calls below do to the library
// or the panel. Settings go in first, then the colours if the preset captures them, and the tool
// is switched last.
void MainWindow::onLassoPresetChosen(LassoPaintPreset preset) {
    if (!toolOptions_)
        return;
    StatsStore::instance().lassoPresetChosen(QString::fromStdString(preset.name));
    toolOptions_->setLassoPaintSettings(preset.settings, false, false);
    // With capture off the palette is left alone, even though the preset carries a stored pair of
    // colours.
    if (preset.captureColours && canvas_) {
        BrushEngine& engine = canvas_->engine();
        engine.foregroundColour = preset.foreground;
        engine.backgroundColour = preset.background;
        // A field of its own in the engine; setting only the foreground would leave the previous
        // colour here.
        engine.colour = preset.foreground;
        // The engine's colours are set by plain assignment, so the colour panel and the brush
        // previews have to be told separately.
        if (ColourPanel* colour = panels_.colourPanel) {
            colour->setColour(preset.foreground, false);
            colour->setForegroundBackground(preset.foreground, preset.background);
        }
        if (panels_.brushPanel)
            panels_.brushPanel->setPreviewColours(preset.foreground, preset.background);
    }
    if (ToolPanel* tools = panels_.toolPanel) {
        // Skips the switch when lasso paint is already checked. A missing button group counts as
        // not checked, so the switch is then made.
        const QButtonGroup* group = tools->toolGroup();
        if (!group || group->checkedId() != int(ToolType::LassoPaint))
            onToolChanged(ToolType::LassoPaint);
    }
}

// Replaces the settings and colours of a stored preset in place; its name and its choice about
// capturing colours stay as they were.
void MainWindow::overwriteLassoPreset(int index) {
    LassoPresetPanel* panel = panels_.lassoPresetPanel;
    if (!panel || !toolOptions_)
        return;
    LassoLibrary& library = panel->library();
    // The index must name an existing entry: with three presets 0 to 2 pass, while -1 and 3 are
    // refused.
    if (index < 0 || index >= int(library.presets.size()))
        return;
    // A reference into the library, so the assignments below change the stored preset itself. It
    // must not be used after anything that adds or removes presets.
    LassoPaintPreset& preset = library.presets[size_t(index)];
    preset.settings = storableSettings(*toolOptions_);
    // Refreshed even with capture off, as when saving a new preset. Without a canvas the stored
    // pair is kept.
    if (canvas_) {
        preset.foreground = canvas_->engine().foregroundColour;
        preset.background = canvas_->engine().backgroundColour;
    }
    // Drawn from the updated record, before the file is saved and the list rebuilt.
    panel->renderPresetPreview(preset);
    library.savePresetFile(index);
    panel->rebuild();
}

} // namespace vesk
