// The View menu and the window's reactions to the keys the canvas handles itself (brush by
// mode, layer pick and duplicate for the move tool, keyed opacity) and to the pen input and
// number-key settings.
#include "ui/mainwindow/main_window.h"

#include "settings/app_settings.h"
#include "canvas/canvas_document.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/layers/layer_stack.h"
#include "ui/brushes/brush_panel.h"
#include "ui/mainwindow/menu_entry.h"
#include "ui/overlays/overlay_toast.h"

#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QStatusBar>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {
constexpr float kZoomStep = 1.25f;
constexpr int kWrapMessageMs = 4000;
constexpr int kNumberKeyMessageMs = 1500;
} // namespace

void MainWindow::createViewMenu() {
    QMenu* m = menuBar()->addMenu(QStringLiteral("&View"));
    m->setObjectName(QStringLiteral("ViewMenu"));
    commandActions_.viewMenu = m;
    commandActions_.fitWindow =
        makeEntry(m, QStringLiteral("&Fit to Window"), QStringLiteral("view.fitWindow"), canvas_,
                  &CanvasWidget::zoomToFit);
    commandActions_.actualPixels =
        makeEntry(m, QStringLiteral("&Actual Pixels"), QStringLiteral("view.actualPixels"), canvas_,
                  &CanvasWidget::zoomToActualSize);
    commandActions_.zoomIn = makeEntry(m, QStringLiteral("Zoom &In"), QStringLiteral("view.zoomIn"), this,
                                       &MainWindow::zoomInStep);
    commandActions_.zoomOut = makeEntry(m, QStringLiteral("Zoom &Out"), QStringLiteral("view.zoomOut"), this,
                                        &MainWindow::zoomOutStep);
    m->addSeparator();

    QAction* wrap = makeEntry(m, QStringLiteral("&Wrap Around (Tiling)"));
    wrap->setCheckable(true);
    wrap->setChecked(false);
    wrap->setStatusTip(QStringLiteral("Paint this document as a seamless tiling image - strokes carry over "
                                      "the edges and come back the other side"));
    connect(wrap, &QAction::toggled, this, &MainWindow::setWrapAround);
    commandActions_.wrapAround = wrap;

    QAction* mirror = makeEntry(m, QStringLiteral("&Mirror View"), QStringLiteral("view.mirror"));
    mirror->setCheckable(true);
    mirror->setChecked(false);
    connect(mirror, &QAction::triggered, this, [this] {
        if (!canvas_)
            return;
        canvas_->setMirrored(!canvas_->isMirrored());
        // A refused flip (challenge) leaves the entry showing the view as it is.
        commandActions_.mirrorView->setChecked(canvas_->isMirrored());
    });
    connect(canvas_, &CanvasWidget::mirrorChanged, mirror, &QAction::setChecked);
    commandActions_.mirrorView = mirror;

    commandActions_.resetRotation =
        makeEntry(m, QStringLiteral("Reset &Rotation"), QStringLiteral("view.resetRotation"), this, [this] {
            if (canvas_)
                canvas_->setRotation(0.0f);
        });
    m->addSeparator();
    commandActions_.screenMode =
        makeEntry(m, QStringLiteral("Cycle &Fullscreen Mode"), QStringLiteral("view.screenMode"), this,
                  &MainWindow::cycleScreenMode);
    addAction(commandActions_.screenMode);
    commandActions_.greyscaleProof =
        makeEntry(m, QStringLiteral("&Greyscale Proof"), QStringLiteral("view.greyscaleProof"), this,
                  &MainWindow::toggleGreyscaleProof);
    commandActions_.greyscaleProof->setCheckable(true);
    commandActions_.greyscaleProof->setChecked(false);
    m->addSeparator();
    commandActions_.gigaCrosshair =
        makeEntry(m, QStringLiteral("&Giga Crosshair"), QStringLiteral("view.gigaCrosshair"));
    commandActions_.gigaCrosshair->setCheckable(true);
    commandActions_.gigaCrosshair->setChecked(false);
    addAction(commandActions_.gigaCrosshair);
    createCursorFeatures();
    commandActions_.screencastKeys = makeEntry(m, QStringLiteral("Screencast &Keys"));
    commandActions_.screencastKeys->setCheckable(true);
    commandActions_.screencastKeys->setChecked(false);
    connect(commandActions_.screencastKeys, &QAction::toggled, this, &MainWindow::setScreencastShown);
    commandActions_.screencastKeys->setStatusTip(QStringLiteral(
        "Show what keys and actions you're pressing in corner of the canvas for streaming/recording stuff"));
    m->addSeparator();
    // Reminders of the camera keys, never commands.
    makeEntry(m, QStringLiteral("Save Camera (Alt+1..5, Camera number mode)"))->setEnabled(false);
    makeEntry(m, QStringLiteral("Recall Camera (1..5, Camera number mode)"))->setEnabled(false);
    // The entry's states come from the current document each time the menu opens.
    connect(m, &QMenu::aboutToShow, this, &MainWindow::syncWrapAroundAction);
    syncWrapAroundAction();
}

void MainWindow::zoomInStep() {
    if (canvas_)
        canvas_->setZoom(canvas_->zoom() * kZoomStep);
}

void MainWindow::zoomOutStep() {
    if (canvas_)
        canvas_->setZoom(canvas_->zoom() / kZoomStep);
}

void MainWindow::setWrapAround(bool on) {
    if (!current_ || on == current_->wrapAround)
        return;
    current_->wrapAround = on;
    current_->modified = true;
    // The canvas's view of the painting tiles its strokes from the next one on.
    if (const std::shared_ptr<CanvasDocument> view = canvasViewOf(current_))
        view->seamless = on;
    updateWindowTitle();
    if (canvas_)
        canvas_->update();
    syncWrapAroundAction();
    syncWrapAroundState();
    showStatus(
        on ? QStringLiteral("Wrap around on - strokes tile across the edges. Zoom out to see the repeats, "
                            "and use the Tiling slider to dim them.")
           : QStringLiteral("Wrap around off"),
        kWrapMessageMs);
}

void MainWindow::syncWrapAroundAction() {
    QAction* wrap = commandActions_.wrapAround;
    if (!wrap)
        return;
    const QSignalBlocker block(wrap);
    wrap->setEnabled(current_ != nullptr);
    wrap->setChecked(current_ && current_->wrapAround);
}

void MainWindow::connectCanvasKeyReactions() {
    if (!canvas_)
        return;
    // The move tool: Alt-drag duplicates the layer (the layer commands connect it when they
    // arrive); a click on a pixel picks its layer (connected with the status bar).
    connect(canvas_, &CanvasWidget::selectEraserBrushRequested, this, &MainWindow::selectEraserBrush);
    connect(canvas_, &CanvasWidget::selectSmudgeBrushRequested, this, &MainWindow::selectSmudgeBrush);
    connect(canvas_, &CanvasWidget::selectLastBrushRequested, this, &MainWindow::selectInitialBrush);
    connect(canvas_, &CanvasWidget::layerOpacityKeyed, this, &MainWindow::onLayerOpacityKeyed);
    // The canvas's own brush changes (the clone key, the size keys, Alt-drag) go back into the
    // brush panel; the panel is made after the menus, so it is looked up when they come.
    connect(canvas_, &CanvasWidget::cloneStampToggled, this, [this] {
        if (BrushPanel* panel = panels_.brushPanel; panel && panel->blendControls().cloneStamp)
            panel->blendControls().cloneStamp->toggle();
    });
    connect(canvas_, &CanvasWidget::brushSettingsChanged, this, [this] {
        if (panels_.brushPanel)
            panels_.brushPanel->syncQuickControls(canvas_->engine().settings);
        canvas_->update();
        rememberBrushSize();
    });
    AppSettings& settings = AppSettings::instance();
    connect(&settings, &AppSettings::penInputModeChanged, this, &MainWindow::onPenInputModeChanged);
    connect(&settings, &AppSettings::numberKeyModeChanged, this, &MainWindow::onNumberKeyModeChanged);
}

void MainWindow::onPenInputModeChanged(int mode) {
    if (!canvas_)
        return;
    TabletManager& tablet = canvas_->tabletManager();
    if (mode == 2) {
        if (tablet.context)
            tablet.closeContext();
    } else if (tablet.loaded && !tablet.context) {
        tablet.open(uintptr_t(winId()));
    }
    updateTabletStatus();
}

void MainWindow::onNumberKeyModeChanged(int mode) {
    const QString name = mode == 1   ? QStringLiteral("Brushes")
                         : mode == 2 ? QStringLiteral("Camera")
                                     : QStringLiteral("Opacity");
    // A passing note: the status bar only, no toast.
    statusBar()->showMessage(QStringLiteral("Number keys: %1").arg(name), kNumberKeyMessageMs);
}

int MainWindow::keyedOpacityPercent(float opacity) {
    return std::clamp(int(opacity * 100.0f + 0.5f), 0, 100);
}

// The layer panel's slider takes keyedOpacityPercent (and through its own path the layer);
// without a document or the panel nothing happens, and the panel is not in this build yet.
void MainWindow::onLayerOpacityKeyed(float opacity) {
    Q_UNUSED(opacity);
}

void MainWindow::selectInitialBrush() {
    selectBrushForMode(0);
}

void MainWindow::selectEraserBrush() {
    selectBrushForMode(1);
}

void MainWindow::selectSmudgeBrush() {
    selectBrushForMode(2);
}

// The remembered preset of the mode, else the first preset of its type, is chosen in the
// brush panel while the mode's stored slot is restored, so a brush left with unsaved edits
// comes back with them.
void MainWindow::selectBrushForMode(int mode) {
    storeBrushInToolPreset();
    BrushPanel* panel = panels_.brushPanel;
    if (!panel)
        return;
    restoringBrushMode_ = true;
    const auto restored = qScopeGuard([this] { restoringBrushMode_ = false; });
    const QString& remembered = mode == 1 ? lastEraserUuid_ : mode == 2 ? lastSmudgeUuid_ : lastBrushUuid_;
    if (!remembered.isEmpty() && panel->selectPresetByUuid(remembered.toStdString()))
        return;
    const BrushType type = mode == 1 ? BrushType::Eraser : mode == 2 ? BrushType::Smudge : BrushType::Brush;
    if (panel->selectFirstPresetOfType(type))
        return;
    if (mode != 2) {
        if (!panel->library().presets.empty())
            panel->onPresetClicked(0, Qt::NoModifier);
    } else if (toast_) {
        toast_->showMessage(QStringLiteral("No smudge brush yet - set a brush's Type to Smudge"), 4500,
                            QString());
    }
}

QString MainWindow::brushModeActionId(int mode) {
    switch (mode) {
    case 1:
        return QStringLiteral("paint.selectEraserBrush");
    case 2:
        return QStringLiteral("paint.selectSmudgeBrush");
    default:
        return QStringLiteral("tool.brush");
    }
}

} // namespace vesk
