// The window's share of the tool options bar: the bar's requests go to the canvas, and the
// canvas's tool, modes and edited values come back into the bar's pages.
#include "ui/mainwindow/main_window.h"

#include "canvas/canvas_widget.h"
#include "ui/panels/tool_options_panel.h"

namespace vesk {

void MainWindow::connectToolOptions() {
    ToolOptionsPanel* bar = toolOptions_;
    CanvasWidget* canvas = canvas_;
    if (!bar || !canvas)
        return;
    // The canvas reads the bar when a stroke starts or the wand clicks; it must not outlive it.
    connect(bar, &QObject::destroyed, canvas, [canvas] { canvas->setToolOptionsSource(nullptr); });

    // The page choice: the tool the canvas starts with, then every change. The mode setters
    // turn the page only when their state changes.
    bar->setTool(canvas->activeTool());
    connect(canvas, &CanvasWidget::toolChanged, bar, &ToolOptionsPanel::setTool);
    connect(canvas, &CanvasWidget::eyedropperModeChanged, bar, &ToolOptionsPanel::setEyedropperMode);

    // Type.
    connect(bar, &ToolOptionsPanel::textFontChanged, canvas, &CanvasWidget::setTextFont);
    connect(bar, &ToolOptionsPanel::textSizeChanged, canvas,
            [canvas](double px) { canvas->setTextSize(float(px)); });
    connect(bar, &ToolOptionsPanel::textBoldChanged, canvas, &CanvasWidget::setTextBold);
    connect(bar, &ToolOptionsPanel::textItalicChanged, canvas, &CanvasWidget::setTextItalic);
    connect(bar, &ToolOptionsPanel::textAlignChanged, canvas, &CanvasWidget::setTextAlign);
    connect(canvas, &CanvasWidget::textStyleChanged, bar, &ToolOptionsPanel::setTextStyle);

    // Crop.
    connect(bar, &ToolOptionsPanel::cropGeometryEdited, canvas, &CanvasWidget::setCropFrame);
    connect(bar, &ToolOptionsPanel::cropApplyRequested, canvas, &CanvasWidget::requestCrop);
    connect(bar, &ToolOptionsPanel::cropResetRequested, canvas, &CanvasWidget::cropEscape);
    connect(canvas, &CanvasWidget::cropGeometryChanged, bar, &ToolOptionsPanel::setCropGeometry);

    // Zoom.
    connect(bar, &ToolOptionsPanel::fitToScreenRequested, canvas, &CanvasWidget::zoomToFit);
    connect(bar, &ToolOptionsPanel::actualPixelsRequested, canvas, &CanvasWidget::zoomToActualSize);

    // Sample All Layers: until the colour panel owns the choice, the bar's box sets the canvas.
    bar->setSampleAllLayers(canvas->sampleAllLayersOn());
    connect(bar, &ToolOptionsPanel::sampleAllLayersChanged, canvas, &CanvasWidget::setSampleAllLayers);
}

} // namespace vesk
