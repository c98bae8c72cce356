// The window's share of tool and brush state: what follows a tool change, the live brush
// colour, and the brush size remembered per brush mode (brush, eraser, smudge).
#include "ui/mainwindow/main_window.h"

#include "brush/brush_engine.h"
#include "brush/brush_settings.h"
#include "canvas/canvas_widget.h"
#include "settings/app_settings.h"
#include "settings/stored_value.h"
#include "ui/brushes/brush_panel.h"
#include "ui/colour/colour_panel.h"
#include "ui/panels/tool_options_panel.h"

#include <QDoubleSpinBox>

#include <QLabel>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vesk {

namespace {

// Limits sizes both when they are stored and when they are read back, so a larger stored value is
// cut to this.
constexpr float kMaxBrushSize = 3000.0f;

} // namespace

// The table is indexed by the number of the tool, so its order must match ToolType. A tool beyond
// the end gives an empty text, and onToolChanged then leaves the label as it was.
QString MainWindow::toolLabelText(ToolType tool) {
    static const char* const names[] = {"Brush",
                                        "Rect Marquee",
                                        "Ellipse Marquee",
                                        "Lasso",
                                        "Polygonal Lasso",
                                        "Move",
                                        "Magic Wand",
                                        "Type",
                                        "Zoom",
                                        "Crop",
                                        "Lasso Paint",
                                        "Gradient"};
    const int i = int(tool);
    if (i < 0 || i >= int(std::size(names)))
        return QString();
    return QStringLiteral("Tool: ") + QLatin1String(names[i]);
}

void MainWindow::onToolChanged(ToolType tool) {
    if (canvas_)
        canvas_->setTool(tool);
    if (toolOptions_)
        toolOptions_->setTool(tool);
    updateOverlayMode(tool);
    if (toolLabel_) {
        const QString text = toolLabelText(tool);
        if (!text.isEmpty())
            toolLabel_->setText(text);
    }
    updateToolScopedDocks(tool);
}

// The colour panel and the brush panel's stroke preview follow the colour in hand.
void MainWindow::onColourChanged(const Colour& colour) {
    if (!canvas_)
        return;
    BrushEngine& engine = canvas_->engine();
    // The colour in hand is also the foreground colour, so both are set; the background stays and
    // is only passed on to the panels.
    engine.colour = colour;
    engine.foregroundColour = colour;
    if (panels_.colourPanel)
        panels_.colourPanel->setForegroundBackground(engine.foregroundColour, engine.backgroundColour);
    if (panels_.brushPanel)
        panels_.brushPanel->setPreviewColours(engine.foregroundColour, engine.backgroundColour);
}

// Quick mask paints a mask, not pixels: a clone stamp there would copy the mask onto itself.
void MainWindow::onBrushSettingsChanged() {
    BrushPanel* panel = panels_.brushPanel;
    if (!canvas_ || !panel)
        return;
    BrushSettings settings = panel->settingsFromControls();
    // Only this copy loses the clone stamp. The panel's controls are not touched, so the next call
    // outside quick mask brings it back.
    if (canvas_->isQuickMaskActive())
        settings.cloneStamp = false;
    canvas_->engine().settings = std::move(settings);
    if (QDoubleSpinBox* smoothing = panel->tipControls().smoothing)
        canvas_->setBrushSmoothing(float(smoothing->value()));
    // A size that comes from a preset being applied is not stored, so it does not replace the one
    // remembered for the mode.
    if (!panel->applyingPreset())
        rememberBrushSize();
}

// Modes 0, 1 and 2 are brush, eraser and smudge. Any other gives an empty key, which
// rememberBrushSize takes as a reason to store nothing.
QString MainWindow::brushSizeKey(int mode) {
    switch (mode) {
    case 0:
        return QStringLiteral("brush/sizeBrush");
    case 1:
        return QStringLiteral("brush/sizeEraser");
    case 2:
        return QStringLiteral("brush/sizeSmudge");
    default:
        return QString();
    }
}

void MainWindow::rememberBrushSize() {
    if (!canvas_)
        return;
    const QString key = brushSizeKey(brushMode_);
    if (key.isEmpty())
        return;
    const float size = std::clamp(canvas_->engine().settings.size, 0.0f, kMaxBrushSize);
    storeIfChanged(AppSettings::instance().settings, key, double(size));
}

// Returns true only when it has changed the settings; with false the caller can drop its copy.
bool MainWindow::applyRememberedBrushSize(BrushSettings& settings, float remembered) {
    remembered = std::clamp(remembered, 0.0f, kMaxBrushSize);
    // Zero means that no size is remembered. Written as a negation, the test also turns away NaN,
    // which passes through the clamp.
    if (!(remembered > 0.0f))
        return false;
    const double current = settings.size;
    // The current size is a divisor below, so it must be above zero.
    if (!(current > 0.0))
        return false;
    // Equal within a relative 1e-5: the size the user sees is the one remembered.
    if (std::abs(current - double(remembered)) * 100000.0 <= std::min(std::abs(current), double(remembered)))
        return false;
    const float size = std::clamp(remembered, 1.0f, kMaxBrushSize);
    // The minimum size keeps its share of the size: with size 40, minimum 10 and a remembered 100,
    // the minimum becomes 25.
    settings.minSizePx = std::clamp(float(double(settings.minSizePx) / current * double(size)), 0.0f, size);
    settings.size = size;
    settings.applyLimits();
    return true;
}

// Numbers other than 1 and 2 count as the brush. The mode is set before the canvas is tested and
// before the key is built, so from here on sizes are read and stored under the new mode.
void MainWindow::setBrushMode(int mode) {
    brushMode_ = (mode == 1 || mode == 2) ? mode : 0;
    if (!canvas_)
        return;
    const float remembered = std::clamp(
        AppSettings::instance().settings.value(brushSizeKey(brushMode_), 0.0).toFloat(), 0.0f, kMaxBrushSize);
    // The work is done on a copy, so the engine keeps its settings when there is nothing to apply.
    BrushSettings settings = canvas_->engine().settings;
    if (!applyRememberedBrushSize(settings, remembered))
        return;
    canvas_->engine().settings = std::move(settings);
    if (panels_.brushPanel)
        panels_.brushPanel->syncQuickControls(canvas_->engine().settings);
    syncOverlaySliders();
    canvas_->update();
    // Stores the size as applied: a remembered 0.4 was raised to 1, and applyLimits has had its
    // say too.
    rememberBrushSize();
}

} // namespace vesk
