// The window's share of the colour panel: the panel's choices reach the canvas, and the colours
// the canvas picks, samples and swaps come back into the panel without being announced again.
// GUI thread.
#include "ui/mainwindow/main_window.h"

#include <QCheckBox>
#include <QSlider>

#include <algorithm>

#include "settings/app_settings.h"
#include "brush/brush_engine.h"
#include "canvas/canvas_widget.h"
#include "core/grub_palette.h"
#include "document/document.h"
#include "document/document_stats.h"
#include "ui/colour/colour_panel.h"
#include "ui/colour/hud_colour_picker.h"
#include "ui/colour/limited_palette_widget.h"
#include "ui/colour/quantise_dialog.h"
#include "ui/colour/recent_colours_widget.h"
#include "ui/panels/tool_options_panel.h"

namespace vesk {

void MainWindow::connectColourPanel() {
    ColourPanel* panel = panels_.colourPanel;
    CanvasWidget* canvas = canvas_;
    if (!panel || !canvas)
        return;
    connect(panel, &ColourPanel::colourChanged, this, &MainWindow::onColourChanged);
    connect(panel, &ColourPanel::addQuantiseAsLayerFilter, this, &MainWindow::addQuantiseAsLayerFilter);

    // Colours the canvas chose itself: shown in the panel, never sent back as a new choice.
    connect(canvas, &CanvasWidget::quickMaskColoursChanged, panel, [panel, canvas](bool greyscaleOnly) {
        if (greyscaleOnly != panel->maskGreyscale()) {
            panel->setMaskGreyscale(greyscaleOnly);
            panel->setGreyscaleOnly(greyscaleOnly || panel->quantiseGreyscale());
        }
        const BrushEngine& engine = canvas->engine();
        panel->setColour(engine.foregroundColour, false);
        panel->setForegroundBackground(engine.foregroundColour, engine.backgroundColour);
    });
    connect(canvas, &CanvasWidget::hudColourPicked, panel,
            [panel](Colour colour, float hue, float saturation) {
                panel->setColour(colour, false);
                // Black and greys carry no hue of their own: the picker's hue and saturation stay.
                if (!panel->isSyncing()) {
                    if (panel->value() <= 0.0001f)
                        panel->setHsv(hue, saturation, panel->value(), false);
                    else if (panel->saturation() <= 0.0001f)
                        panel->setHsv(hue, panel->saturation(), panel->value(), false);
                }
                panel->recentColours()->addColour(colour);
            });
    connect(canvas, &CanvasWidget::colourPreview, panel,
            [panel](Colour colour) { panel->setColour(colour, false); });
    for (auto sampled : {&CanvasWidget::colourSampled, &CanvasWidget::colourSampledFinal})
        connect(canvas, sampled, panel, [panel](Colour colour) {
            panel->setColour(colour, false);
            panel->recentColours()->addColour(colour);
        });
    connect(canvas, &CanvasWidget::fgBgChanged, panel, &ColourPanel::setForegroundBackground);

    const auto setPickerSize = [this](float size) {
        if (hudColourPicker_)
            hudColourPicker_->setPickerSize(std::clamp(size, 100.0f, 1200.0f));
    };
    connect(panel, &ColourPanel::hudPickerSizeChanged, this, setPickerSize);
    // The panel starts its row at its default without a signal; the picker shows that size too.
    setPickerSize(float(panel->hudSizeSlider()->value()));
    connect(panel, &ColourPanel::quantiseSettingsChanged, this, &MainWindow::onQuantiseSettingsChanged);
    // addQuantiseAsLayerFilter reaches the layer filters once their command is in this build.
    connect(panel, &ColourPanel::popupWheelModeChanged, this, [this](int mode, bool sync) {
        if (!hudColourPicker_)
            return;
        hudColourPicker_->setDiscLayout(sync && (mode == 1 || mode == 2) ? mode : 0);
        if (canvas_ && hudColourPicker_->isOpen())
            canvas_->update();
    });
    connect(panel, &ColourPanel::hueBlendChanged, canvas,
            [canvas](float amount) { canvas->engine().hueBlend = std::clamp(amount, 0.0f, 1.0f); });
    canvas->engine().hueBlend = std::clamp(float(panel->hueBlendSlider()->value()) / 100.0f, 0.0f, 1.0f);
    connect(panel, &ColourPanel::sampleAllLayersChanged, this, [this](bool enabled) {
        if (canvas_)
            canvas_->setSampleAllLayers(enabled);
        // The bar's own guard keeps it from reporting the change back.
        if (toolOptions_)
            toolOptions_->setSampleAllLayers(enabled);
    });

    // The panel's box is the one choice; the bar's box mirrors it and changes it.
    const bool sampleAll = panel->sampleAllLayersBox()->isChecked();
    canvas->setSampleAllLayers(sampleAll);
    if (toolOptions_) {
        toolOptions_->setSampleAllLayers(sampleAll);
        connect(toolOptions_, &ToolOptionsPanel::sampleAllLayersChanged, panel->sampleAllLayersBox(),
                &QCheckBox::setChecked);
    }

    panel->setColour(canvas->engine().colour, false);
}

void MainWindow::loadDocumentQuantise() {
    ColourPanel* panel = panels_.colourPanel;
    if (!panel || !current_)
        return;
    // The panel reports the settings it is given; the guard keeps them out of the document.
    const bool wasGuarded = settingsSyncGuard_;
    settingsSyncGuard_ = true;
    if (!current_->quantiseInitialised) {
        AppSettings& app = AppSettings::instance();
        const float brightness =
            app.settings.value(AppSettings::storeKey("colour/reduceBrightness"), 0.95).toFloat();
        GrubPalette::instance().setGamma(std::clamp(brightness, 0.5f, 1.0f));
        current_->quantise = app.quantiseSettings();
        current_->quantiseInitialised = true;
    }
    panel->quantiseSettings() = current_->quantise;
    if (QuantiseDialog* dialog = panel->quantiseDialog(); dialog && dialog->isVisible()) {
        dialog->setCurrentColour(Colour::fromHsv(panel->hue(), panel->saturation(), panel->value(), 1.0f));
        dialog->refreshSummary();
    }
    panel->onQuantiseChanged();
    settingsSyncGuard_ = wasGuarded;
}

void MainWindow::applyPaletteRestriction() {
    ColourPanel* panel = panels_.colourPanel;
    if (!panel || !current_)
        return;
    const LimitedMode& limits = current_->limits;
    LimitedPaletteWidget* strip = panel->limitedPalette();
    if (limits.limitColours && !limits.palette.empty()) {
        strip->colours = limits.palette;
        strip->update();
        strip->show();
        panel->body()->hide();
        // The brush follows: the first strokes of a palette challenge are in a palette colour.
        panel->setColour(limits.palette.front(), true);
        return;
    }
    strip->hide();
    panel->body()->show();
}

} // namespace vesk
