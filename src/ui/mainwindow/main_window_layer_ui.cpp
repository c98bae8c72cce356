// The layer-facing interface in step with the current document: the refresh after every
// layer change, the active layer switch, the navigator's picture and read-outs, the history
// and navigator links of the docks, the stored-selections panel and the layer pick popup.
// Main thread only.
#include "ui/mainwindow/main_window.h"

#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/history/undo_controller.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "filters/filter.h"
#include "filters/layer_filter_stacks.h"
#include "ui/panels/layer_filter_panel.h"
#include "ui/panels/layer_panel.h"
#include "ui/panels/layer_pick_popup.h"
#include "ui/panels/navigator_panel.h"
#include "ui/panels/selection_store_panel.h"
#include "ui/panels/undo_history_panel.h"

#include <QDockWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace vesk {

namespace {

constexpr int kNavigatorWaitMs = 250;
constexpr float kNavigatorSide = 256.0f;

int channelByte(float v) {
    return int(std::clamp(v, 0.0f, 1.0f) * 255.0f);
}

// The stack as the canvas shows it when live filters are on: each visible layer with a filter
// switched on stands in as a filtered copy. The filters run on the CPU over the whole layer at
// its full size, since their settings are in canvas pixels and a filter run on the small picture
// would blur or mosaic far too much; this is the costly part of a picture with live filters,
// and it runs only after the navigator's quiet wait. Null when no layer has a filter on.
std::unique_ptr<LayerStack> filteredStack(const LayerStack& stack, const LayerFilterStacks* filters) {
    if (!filters || stack.width <= 0 || stack.height <= 0)
        return nullptr;
    std::unique_ptr<LayerStack> view;
    const Rect rect{0, 0, stack.width, stack.height};
    for (int i = 0; i < stack.count(); ++i) {
        const LayerPtr& layer = stack.layerAt(i);
        const std::vector<LayerFilterEntry>* entries = filters->stackOf(layer.get());
        if (!entries || !layer->visible || !layer->isOrdinary())
            continue;
        if (std::none_of(entries->begin(), entries->end(),
                         [](const LayerFilterEntry& e) { return e.enabled && e.filter; }))
            continue;
        QImage source = layer->pixels->copyRectToImage(rect);
        // The filters read and write 8-bit pixels; a layer held in another format is shown as it is.
        if (source.isNull() || source.format() != QImage::Format_RGBA8888)
            continue;
        QImage destination(source.size(), source.format());
        for (const LayerFilterEntry& e : *entries) {
            if (!e.enabled || !e.filter)
                continue;
            e.filter->applyCpu(source, destination);
            std::swap(source, destination);
        }
        if (!view) {
            view = std::make_unique<LayerStack>(stack.width, stack.height, stack.tileSize, stack.tileFormat);
            view->layers = stack.layers;
        }
        LayerPtr shown = layer->duplicate();
        shown->pixels->writeImage(rect, source);
        view->layers[size_t(i)] = std::move(shown);
    }
    return view;
}

} // namespace

void MainWindow::requestNavigatorThumbnail() {
    if (!navigatorThumbnailTimer_) {
        navigatorThumbnailTimer_ = new QTimer(this);
        navigatorThumbnailTimer_->setSingleShot(true);
        navigatorThumbnailTimer_->setInterval(kNavigatorWaitMs);
        connect(navigatorThumbnailTimer_, &QTimer::timeout, this, [this] {
            NavigatorPanel* navigator = panels_.navigatorPanel;
            if (!current_ || !navigator || !panels_.navigatorDock || !panels_.navigatorDock->isVisible())
                return;
            // The picture follows a stroke once it ends: a composite of the whole stack taken
            // between two of its frames is a frame late under the pen.
            if (canvas_ && canvas_->isStroking()) {
                navigatorThumbnailTimer_->start();
                return;
            }
            updateNavigatorThumbnail(navigator, *current_->layers,
                                     current_->canvasShape == CanvasShape::Round, current_->heatMap,
                                     current_->backgroundColour);
        });
    }
    navigatorThumbnailTimer_->start();
}

void MainWindow::onActiveLayerChanged(int index) {
    // A lasso paint shape still being committed lands on the layer it was drawn on.
    if (canvas_)
        canvas_->finishLassoPaintCommit();
    if (!current_)
        return;
    if (current_->layers->contains(index))
        current_->layers->setActiveIndex(index);
    refreshLayerUi();
    syncLayerFilterPanel();
    if (canvas_)
        canvas_->update();
}

// Point sampled: one composite per thumbnail pixel, whatever the canvas size.
QImage MainWindow::navigatorThumbnailImage(const LayerStack& stack, Colour background) {
    const int canvasW = stack.width, canvasH = stack.height;
    if (canvasW <= 0 || canvasH <= 0)
        return QImage();
    const float s = std::min(1.0f, kNavigatorSide / float(std::max(canvasW, canvasH)));
    const int w = std::max(1, int(float(canvasW) * s)), h = std::max(1, int(float(canvasH) * s));
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(channelByte(background.r), channelByte(background.g), channelByte(background.b)));
    const Colour paper{background.r, background.g, background.b, 1.0f};
    for (int y = 0; y < h; ++y) {
        const int sy = std::min(canvasH - 1, int(float(y) / s));
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int sx = std::min(canvasW - 1, int(float(x) / s));
            Colour c = paper;
            stack.compositeColourAt(c, 0, stack.count(), sx, sy, paper, nullptr);
            row[x] = qRgb(channelByte(c.r), channelByte(c.g), channelByte(c.b));
        }
    }
    return image;
}

void MainWindow::updateNavigatorThumbnail(NavigatorPanel* navigator, const LayerStack& stack, bool round,
                                          const HeatMap& heat, Colour background) {
    if (!navigator || stack.width <= 0 || stack.height <= 0)
        return;
    // Lifted pixels would show as a hole in the picture: it keeps the last one until the
    // edit is settled.
    if (current_ && &stack == current_->layers.get() && openEditsPending()) {
        requestNavigatorThumbnail();
        return;
    }
    navigator->setCanvasInfo(stack.width, stack.height, round);
    const std::unique_ptr<LayerStack> filtered = filteredStack(stack, filterStacks_.get());
    navigator->setThumbnail(navigatorThumbnailImage(filtered ? *filtered : stack, background), heat);
    if (current_ && &stack == current_->layers.get())
        navigatorPictureRevision_ = current_->pictureRevision();
}

QImage MainWindow::canvasSampleImage() const {
    if (!current_)
        return QImage();
    return navigatorThumbnailImage(*current_->layers, current_->backgroundColour);
}

void MainWindow::syncNavigatorView() {
    NavigatorPanel* navigator = panels_.navigatorPanel;
    if (!current_ || !canvas_ || !navigator || !panels_.navigatorDock || !panels_.navigatorDock->isVisible())
        return;
    const QRectF r = canvas_->visibleCanvasRect();
    // A mirrored view turns the other way on the picture.
    const float rotation = canvas_->isMirrored() ? -canvas_->angle() : canvas_->angle();
    navigator->setViewState(float(r.x()), float(r.y()), float(r.width()), float(r.height()), canvas_->zoom(),
                            rotation);
}

void MainWindow::syncSelectionStorePanel() {
    SelectionStorePanel* panel = panels_.selectionStorePanel;
    if (!panel)
        return;
    SelectionStore* store = current_ ? &current_->namedSelections : nullptr;
    const uint64_t revision = store ? store->revision() : 0;
    if (store != syncedSelectionStore_ || revision != syncedSelectionRevision_ || store != panel->store()) {
        syncedSelectionStore_ = store;
        syncedSelectionRevision_ = revision;
        panel->setStore(store);
        panel->refresh();
    }
    const bool quickMask = current_ && canvas_ && canvas_->isQuickMaskActive();
    const bool has = current_ && (current_->hasSelection() || quickMask);
    if (has != panel->hasSelection()) {
        panel->setHasSelection(has);
        panel->updateButtons();
    }
    panel->setQuickMaskStyle(quickMask);
}

void MainWindow::showLayerPickPopup(QPoint globalPos, int canvasX, int canvasY) {
    if (!current_)
        return;
    if (!layerPickPopup_) {
        layerPickPopup_ = new LayerPickPopup(this);
        connect(layerPickPopup_, &LayerPickPopup::layerPicked, this, &MainWindow::activateLayerFromCanvas);
    }
    layerPickPopup_->showAt(globalPos, *current_->layers, canvasX, canvasY);
}

void MainWindow::clearDocumentPanels() {
    if (panels_.layerPanel)
        panels_.layerPanel->rebuild(nullptr);
    if (panels_.historyPanel)
        panels_.historyPanel->showNoDocument();
    if (panels_.navigatorPanel)
        panels_.navigatorPanel->clearThumbnail();
    syncSelectionStorePanel();
    updateTextureSaveActions();
}

void MainWindow::connectHistoryAndNavigator() {
    if (UndoHistoryPanel* history = panels_.historyPanel) {
        connect(history, &UndoHistoryPanel::undoRequested, this, &MainWindow::onUndo);
        connect(history, &UndoHistoryPanel::redoRequested, this, &MainWindow::onRedo);
        connect(history, &UndoHistoryPanel::clearHistoryRequested, this, [this] {
            undo_->onClearHistory();
            updateWindowTitle();
        });
        // Queued: the jump replays steps that rebuild the very list whose click asked for it.
        connect(
            history, &UndoHistoryPanel::jumpToState, this,
            [this](int index) {
                undo_->onJumpToHistoryState(index);
                updateWindowTitle();
            },
            Qt::QueuedConnection);
        connect(history, &UndoHistoryPanel::liquifyJumpRequested, canvas_, &CanvasWidget::jumpLiquifyHistory);
        // Undo cancels an open transform, so its button follows the transform too.
        connect(canvas_, &CanvasWidget::transformModeChanged, this, &MainWindow::refreshHistoryPanel);
        connect(canvas_, &CanvasWidget::selectionTransformModeChanged, this,
                &MainWindow::refreshHistoryPanel);
    }
    if (NavigatorPanel* navigator = panels_.navigatorPanel) {
        connect(navigator, &NavigatorPanel::zoomChanged, canvas_, &CanvasWidget::setZoom);
        connect(navigator, &NavigatorPanel::panRequested, canvas_, &CanvasWidget::panToCanvasPoint);
        connect(navigator, &NavigatorPanel::refreshRequested, this, [this] {
            if (current_ && panels_.navigatorPanel)
                updateNavigatorThumbnail(panels_.navigatorPanel, *current_->layers,
                                         current_->canvasShape == CanvasShape::Round, current_->heatMap,
                                         current_->backgroundColour);
        });
        connect(canvas_, &CanvasWidget::viewChanged, this, &MainWindow::syncNavigatorView);
        connect(canvas_, &CanvasWidget::mirrorChanged, navigator, &NavigatorPanel::setMirrored);
    }
    connect(canvas_, &CanvasWidget::layerPickMenuRequested, this, &MainWindow::showLayerPickPopup);
}

} // namespace vesk
