// The window's share of the tool options bar: the bar's requests go to the canvas, and the
// canvas's tool, modes and edited values come back into the bar's pages.
#include "ui/mainwindow/main_window.h"

#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "ui/panels/tool_options_panel.h"

namespace vesk {

void MainWindow::connectToolOptions() {
    ToolOptionsPanel* bar = toolOptions_;
    CanvasWidget* canvas = canvas_;
    if (!bar || !canvas)
        return;
    // The canvas reads the bar when a stroke starts or the wand clicks; it must not outlive it.
    connect(bar, &QObject::destroyed, canvas, [canvas] { canvas->setToolOptionsSource(nullptr); });

    // The page choice: the tool the canvas starts with; every change follows the tool strip
    // (connectPanelRows). The mode setters turn the page only when their state changes.
    bar->setTool(canvas->activeTool());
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

    // Sample All Layers: the colour panel's box owns the choice; the bar mirrors it once the
    // panel exists (main_window_colour.cpp).
    bar->setSampleAllLayers(canvas->sampleAllLayersOn());

    // The gradient tool reads the bar's record at every press, preview and commit; a change
    // re-renders a gradient being edited at once.
    canvas->setGradientToolOptions(bar);
    connect(bar, &QObject::destroyed, canvas, [canvas] { canvas->setGradientToolOptions(nullptr); });
    connect(bar, &ToolOptionsPanel::gradientSettingsChanged, canvas, &CanvasWidget::refreshGradientPreview);

    // Lasso paint: the canvas reads the bar's record itself; the Outline choice repaints the
    // preview, and the number keys set the bar's opacity as a user's edit would.
    connect(bar, &ToolOptionsPanel::lassoPaintOutlineChanged, canvas, [canvas] { canvas->update(); });
    connect(canvas, &CanvasWidget::lassoPaintOpacityKeyed, bar,
            [bar](int percent) { bar->setLassoControlValue(0, float(percent) / 100.0f); });

    // The transform pages follow the canvas's transforms. The mode setters act only on a change.
    connect(canvas, &CanvasWidget::transformModeChanged, bar, &ToolOptionsPanel::setTransformMode);
    // Transform Again in the menu and on the bar follows the transforms and the selection.
    connect(canvas, &CanvasWidget::transformModeChanged, this, &MainWindow::updateTransformAgainActions);
    connect(canvas, &CanvasWidget::selectionChanged, this, &MainWindow::updateTransformAgainActions);
    connect(canvas, &CanvasWidget::selectionTransformModeChanged, bar,
            &ToolOptionsPanel::setSelectionTransformMode);
    connect(canvas, &CanvasWidget::warpModeChanged, bar, &ToolOptionsPanel::setWarpMode);
    connect(canvas, &CanvasWidget::warpStateChanged, bar, &ToolOptionsPanel::setWarpStrength);
    // Quick mask shows the bar's Mask View after the overlay buttons follow it (connectPanelRows).
    connect(canvas, &CanvasWidget::quickMaskFloatBlendAvailable, bar,
            &ToolOptionsPanel::setQuickMaskFloatBlend);
    connect(canvas, &CanvasWidget::selectionTransformGeometryChanged, bar,
            &ToolOptionsPanel::setSelectionTransformGeometry);

    connect(bar, &ToolOptionsPanel::transformRotateRequested, canvas, &CanvasWidget::rotateTransform);
    connect(bar, &ToolOptionsPanel::transformFlipRequested, canvas, &CanvasWidget::flipTransform);
    connect(bar, &ToolOptionsPanel::transformAgainRequested, this, &MainWindow::onTransformAgain);
    connect(bar, &ToolOptionsPanel::warpModeToggled, canvas, &CanvasWidget::setWarpMode);
    connect(bar, &ToolOptionsPanel::warpStrengthEdited, canvas, &CanvasWidget::setWarpStrength);
    connect(bar, &ToolOptionsPanel::warpResetRequested, canvas, &CanvasWidget::resetWarp);
    connect(bar, &ToolOptionsPanel::transformPreviewModeChanged, canvas, [canvas] { canvas->update(); });
    connect(bar, &ToolOptionsPanel::quickMaskFloatBlendEdited, canvas, &CanvasWidget::setQuickMaskFloatBlend);
    connect(bar, &ToolOptionsPanel::selectionTransformPositionEdited, canvas,
            &CanvasWidget::setSelectionTransformPosition);
    connect(bar, &ToolOptionsPanel::selectionTransformScaleEdited, canvas,
            &CanvasWidget::setSelectionTransformScale);
    // Commit and Cancel end the Free Transform when one is open, else the selection transform.
    connect(bar, &ToolOptionsPanel::transformCommitRequested, canvas, [canvas] {
        if (canvas->transformState().isOpen())
            canvas->commitFreeTransform();
        else if (canvas->transformState().isSelectionTransformOpen())
            canvas->commitSelectionTransform();
    });
    connect(bar, &ToolOptionsPanel::transformCancelRequested, canvas, [canvas] {
        if (canvas->transformState().isOpen())
            canvas->cancelFreeTransform();
        else if (canvas->transformState().isSelectionTransformOpen())
            canvas->cancelSelectionTransform();
    });
    refreshTransformRepeatState();
}

// Transform Again refuses while a Free Transform is open; the bar then hides the buttons.
void MainWindow::refreshTransformRepeatState() {
    if (!toolOptions_ || !canvas_)
        return;
    const TransformSession& state = canvas_->transformState();
    toolOptions_->setTransformRepeatState(state.repeat.available(), state.repeat.label,
                                          current_ && current_->hasSelection(), state.isOpen());
}

} // namespace vesk
