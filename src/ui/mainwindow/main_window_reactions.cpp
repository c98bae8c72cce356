// Reactions of the window to its canvas, its panels, the gallery and the application object
// whose bodies are the window's own. Main thread only; each checks that what it needs exists.
#include "ui/mainwindow/main_window.h"

#include "canvas/canvas_document.h"
#include "canvas/canvas_widget.h"
#include "core/grub_palette.h"
#include "core/path_key.h"
#include "document/document.h"
#include "document/document_stats.h"
#include "document/layers/layer_stack.h"
#include "settings/app_settings.h"
#include "settings/stored_value.h"
#include "timelapse/timelapse_recorder.h"
#include "ui/colour/colour_panel.h"
#include "ui/colour/recent_colours_widget.h"
#include "ui/mainwindow/doc_tab_bar.h"

#include <QDockWidget>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace vesk {

// The brush colour joins the recent colours. The challenge status follows
// the stroke count at once, and a budget used up exports the result.
void MainWindow::onStrokeCompleted() {
    if (panels_.colourPanel && canvas_)
        panels_.colourPanel->recentColours()->addColour(canvas_->engine().colour);
    refreshLayerUi();
    updateWindowTitle();
    refreshChallengeStatus();
    autoExportChallengeResult();
}

void MainWindow::onPaneDocumentActivated(Document* doc) {
    if (!doc)
        return;
    const int index = documents_.indexOf(doc);
    if (index < 0)
        return;
    if (doc != current_.get()) {
        storeViewState();
        current_ = documents_.docs[size_t(index)];
        timeUpNoticeShown_ = false;
        challengeExportDone_ = false;
        applyHistorySettings();
        if (recorder_)
            recorder_->switchDocument(current_.get(), documents_.titleFor(current_.get()));
        loadViewState();
    }
    if (tabBar_ && index != tabBar_->currentIndex()) {
        suppressTabSignals_ = true;
        tabBar_->setCurrentIndex(index);
        suppressTabSignals_ = false;
    }
    refreshLayerUi();
    // A hidden navigator waits for no refresh: it gets this painting's picture at once.
    if (panels_.navigatorPanel && (!panels_.navigatorDock || !panels_.navigatorDock->isVisible()))
        updateNavigatorThumbnail(panels_.navigatorPanel, *current_->layers,
                                 current_->canvasShape == CanvasShape::Round, current_->heatMap,
                                 current_->backgroundColour);
    applyRestrictionsToBrushPanel();
    refreshChallengeStatus();
    updateWindowTitle();
    updateCanvasSizeLabel();
    refreshPaintTimeLabel();
    syncWrapAroundState();
    if (canvas_)
        canvas_->update();
}

// Paths compare as the file system compares them: on a file system that keeps letter case
// apart, "A.wip" and "a.wip" are two paintings, and renaming one must leave the other alone.
void MainWindow::onGalleryFileRenamed(const QString& oldPath, const QString& newPath) {
    if (oldPath.isEmpty() || newPath.isEmpty())
        return;
    for (auto& [key, slot] : pageContexts_) {
        Q_UNUSED(key);
        for (QString& page : slot.context.pages)
            if (samePath(page, oldPath))
                page = newPath;
    }
    const QString fileName = QFileInfo(newPath).fileName();
    for (int i = 0; i < documents_.count(); ++i) {
        const std::shared_ptr<Document>& doc = documents_.docs[size_t(i)];
        if (!samePath(QString::fromUtf8(doc->filePath), oldPath))
            continue;
        doc->filePath = newPath.toUtf8();
        documents_.titles[doc.get()] = fileName;
        updateTabText(i);
        // The recorder's session follows the painting's new name and file.
        if (recorder_ && doc == current_)
            recorder_->renameSession(fileName);
    }
    addRecentFile(newPath);
    refreshTabDecorations();
    updateWindowTitle();
}

// The canvas takes the settings with its colour-reduction display; the document keeps them
// unless the per-document refresh is loading the document's own settings into the panel.
void MainWindow::onQuantiseSettingsChanged(const QuantiseSettings& settings) {
    if (current_ && !settingsSyncGuard_) {
        current_->quantise = settings;
        current_->quantiseInitialised = true;
        current_->modified = true;
        updateWindowTitle();
    }
    AppSettings& app = AppSettings::instance();
    app.setQuantiseSettings(settings);
    const float brightness = std::clamp(GrubPalette::instance().gamma(), 0.5f, 1.0f);
    storeIfChanged(app.settings, AppSettings::storeKey("colour/reduceBrightness"), brightness);
}

void MainWindow::onApplicationStateChanged(Qt::ApplicationState state) {
    if (state == Qt::ApplicationInactive) {
        if (current_)
            addStat(&current_->stats, &PaintStats::focusAways);
    } else if (state == Qt::ApplicationActive) {
        idleClock_.restart();
    }
}

void MainWindow::onTilingDimChanged(float amount) {
    if (!current_)
        return;
    const float now = current_->wrapRepeatDim;
    // A NaN on either side counts as a change.
    if (!std::isnan(amount) && !std::isnan(now) && amount == now)
        return;
    current_->wrapRepeatDim = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
    current_->modified = true;
    if (const auto view = canvasViews_.find(current_.get()); view != canvasViews_.end())
        view->second->syncFromSource();
    updateWindowTitle();
    if (canvas_)
        canvas_->update();
}

} // namespace vesk
