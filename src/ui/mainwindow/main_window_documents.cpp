#include "ui/mainwindow/main_window.h"

#include "canvas/canvas_document.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/document_stats.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tile.h"
#include "settings/app_settings.h"
#include "settings/startup_facts.h"
#include "timelapse/timelapse_recorder.h"
#include "ui/commands/new_canvas_form.h"
#include "ui/gallery/gallery_view.h"
#include "ui/gallery/start_screen.h"
#include "ui/mainwindow/doc_tab_bar.h"
#include "ui/panels/layer_filter_panel.h"
#include "ui/panels/tool_options_panel.h"
#include "ui/widgets/run_on_worker.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDockWidget>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>

namespace vesk {

QWidget* MainWindow::startScreen() const {
    return startScreen_;
}

std::shared_ptr<Document> MainWindow::makeBlankDocument(int width, int height) {
    const AppSettings& settings = AppSettings::instance();
    return std::make_shared<Document>(width, height, settings.tileSize(), uint8_t(TileFormat::Rgba8),
                                      settings.defaultCanvasShape());
}

std::shared_ptr<CanvasDocument> MainWindow::canvasViewOf(const std::shared_ptr<Document>& doc) {
    if (!doc)
        return nullptr;
    auto& view = canvasViews_[doc.get()];
    if (!view)
        view = canvasDocumentFor(doc);
    return view;
}

void MainWindow::setUnsavedPrompt(UnsavedPrompt prompt) {
    unsavedPrompt_ = std::move(prompt);
}

int MainWindow::addDocument(std::shared_ptr<Document> doc, const QString& title, bool activate) {
    if (!doc)
        return -1;
    documents_.docs.push_back(doc);
    if (!title.isEmpty())
        documents_.titles[doc.get()] = title;
    const int index = documents_.count() - 1;
    suppressTabSignals_ = true;
    tabBar_->insertTab(index, documents_.titleFor(doc.get()));
    suppressTabSignals_ = false;
    updateTabBarVisibility();
    if (activate)
        refreshForCurrentDocument(index);
    updateStartScreen();
    return index;
}

// Panels, the recorder, the colour reduction and the read-outs join this re-pointing as they
// arrive; the order of the steps is fixed.
void MainWindow::refreshForCurrentDocument(int index) {
    if (index < 0 || index >= documents_.count())
        return;
    flushPendingLayerEdits();
    // An open edit (a stroke under the pen too) lands in the painting it began on before
    // another one is shown.
    if (canvas_ && current_ && current_ != documents_.docs[size_t(index)])
        settleOpenEdits();
    if (galleryOverDocuments_) {
        galleryOverDocuments_ = false;
        updateStartScreen();
    }
    const std::shared_ptr<Document> next = documents_.docs[size_t(index)];
    if (current_ && current_ != next && documents_.indexOf(current_.get()) >= 0) {
        viewStates_[current_.get()] = canvas_->viewState();
        storeViewState();
    }
    current_ = next;
    timeUpNoticeShown_ = false;
    challengeExportDone_ = false;
    applyHistorySettings();
    loadDocumentQuantise();
    if (recorder_)
        recorder_->switchDocument(current_.get(), documents_.titleFor(current_.get()));

    const std::shared_ptr<CanvasDocument> view = canvasViewOf(current_);
    // A pane already showing it becomes the active one.
    const bool showing = canvas_->isShowingDocument(view.get());
    if (!showing) {
        canvas_->setDocument(view);
        const auto saved = viewStates_.find(current_.get());
        if (saved != viewStates_.end() && saved->second.valid) {
            canvas_->restoreViewState(saved->second);
        } else {
            // A painting shown for the first time is fitted once the widget has its size.
            QPointer<MainWindow> self(this);
            const Document* shown = current_.get();
            QTimer::singleShot(0, this, [self, shown] {
                if (self && self->current_.get() == shown && self->canvas_ &&
                    self->viewStates_.find(shown) == self->viewStates_.end())
                    self->canvas_->zoomToFit();
            });
        }
    }
    // A large painting is drawn zoomed out from its proxies: the missing ones are built now.
    canvas_->warmProxies(view.get(), 400);
    loadViewState();
    if (index != tabBar_->currentIndex()) {
        suppressTabSignals_ = true;
        tabBar_->setCurrentIndex(index);
        suppressTabSignals_ = false;
    }
    refreshLayerUi();
    // A hidden navigator waits for no refresh: it gets the new painting's picture at once.
    if (panels_.navigatorPanel && (!panels_.navigatorDock || !panels_.navigatorDock->isVisible()))
        updateNavigatorThumbnail(panels_.navigatorPanel, *current_->layers,
                                 current_->canvasShape == CanvasShape::Round, current_->heatMap,
                                 current_->backgroundColour);
    // The challenge mode of the painting now current decides Undo, Redo and the new-layer entries.
    applyRestrictionsToBrushPanel();
    refreshChallengeStatus();
    updateWindowTitle();
    refreshTabDecorations();
    updateCanvasSizeLabel();
    refreshPaintTimeLabel();
    syncWrapAroundState();
    updateTextureSaveActions();
    preloadTimer_->start();
    canvas_->update();
}

void MainWindow::onTabCurrentChanged(int index) {
    if (!suppressTabSignals_ && index >= 0)
        refreshForCurrentDocument(index);
}

void MainWindow::onTabBarClicked(int index) {
    if (index >= 0 && galleryOverDocuments_ && index == tabBar_->currentIndex())
        refreshForCurrentDocument(index);
}

void MainWindow::onTabCloseRequested(int index) {
    closeDocumentAt(index, true);
}

void MainWindow::onTabMoved(int from, int to) {
    const int n = documents_.count();
    if (from < 0 || from >= n || to < 0 || to >= n)
        return;
    std::shared_ptr<Document> moved = documents_.docs[size_t(from)];
    documents_.docs.erase(documents_.docs.begin() + from);
    documents_.docs.insert(documents_.docs.begin() + to, std::move(moved));
}

bool MainWindow::closeDocumentAt(int index, bool ask) {
    if (index < 0 || index >= documents_.count())
        return false;
    flushPendingLayerEdits();
    // The painting closes with its open edit applied, and the question counts that change.
    if (canvas_ && documents_.docs[size_t(index)] == current_)
        settleOpenEdits();
    if (ask && !confirmCloseUnsaved(index))
        return false;
    const std::shared_ptr<Document> closing = documents_.docs[size_t(index)];
    if (!drainSavesForClose({closing}))
        return false;
    discardRecoveryCopy(*closing);
    const bool wasCurrent = closing == current_;
    if (recorder_)
        recorder_->forgetDocument(closing.get());
    if (const auto shown = canvasViews_.find(closing.get()); shown != canvasViews_.end())
        canvas_->closePanesOfDocument(shown->second.get());
    canvasViews_.erase(closing.get());
    viewStates_.erase(closing.get());
    // The filter panel lets go of the closing painting (and of an editor on one of its
    // layers) before that painting's stacks go.
    if (panels_.layerFilterPanel && panels_.layerFilterPanel->document() == closing)
        panels_.layerFilterPanel->setDocument(nullptr);
    // Stacks are keyed by layer address: a later layer at the same address must not inherit them.
    forgetFilterStacksOf(*closing);

    suppressTabSignals_ = true;
    tabBar_->removeTab(index);
    suppressTabSignals_ = false;
    documents_.titles.erase(closing.get());
    documents_.docs.erase(documents_.docs.begin() + index);
    updateTabBarVisibility();

    if (documents_.empty()) {
        current_.reset();
        canvas_->setDocument(nullptr);
        clearDocumentPanels();
        updateWindowTitle();
        updateCanvasSizeLabel();
        refreshPaintTimeLabel();
        syncWrapAroundState();
        canvas_->update();
        updateStartScreen();
    } else if (wasCurrent) {
        current_.reset();
        refreshForCurrentDocument(std::min(index, documents_.count() - 1));
    } else {
        suppressTabSignals_ = true;
        tabBar_->setCurrentIndex(documents_.indexOf(current_.get()));
        suppressTabSignals_ = false;
    }
    return true;
}

bool MainWindow::drainSavesForClose(const std::vector<std::shared_ptr<Document>>& closing) {
    // A save snapshot clears the modified mark when it is taken, so a question asked before
    // the drain cannot know whether the write will succeed. A failed write marks the document
    // modified again (and says "Save Failed"); such a document must not be closed.
    std::vector<bool> wasModified;
    wasModified.reserve(closing.size());
    for (const std::shared_ptr<Document>& doc : closing)
        wasModified.push_back(doc->modified);
    waitForAllSaveJobs();
    for (size_t i = 0; i < closing.size(); ++i)
        if (closing[i]->modified && !wasModified[i])
            return false;
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The window manager's close reaches the window while an OK's pass runs on a worker; the
    // command that waits for it lower on this stack still holds the painting part-way. The
    // close is kept for when the pass is done, not dropped.
    if (ui::workerRunning()) {
        event->ignore();
        QTimer::singleShot(50, this, [this] { close(); });
        return;
    }
    for (int i = documents_.count() - 1; i >= 0; --i) {
        if (!confirmCloseUnsaved(i)) {
            event->ignore();
            return;
        }
    }
    if (!drainSavesForClose(documents_.docs)) {
        event->ignore();
        return;
    }
    noteCloseStep(QStringLiteral("saves drained"));
    for (const std::shared_ptr<Document>& doc : documents_.docs)
        discardRecoveryCopy(*doc);
    noteCloseStep(QStringLiteral("recovery copies discarded"));
    // Floating docks hidden by the start screen belong to the layout the user keeps.
    restoreFloatingDocks();
    saveWindowLayout();
    noteCloseStep(QStringLiteral("layout saved"));
    StatsStore::instance().save();
    noteCloseStep(QStringLiteral("statistics saved"));
    event->accept();
}

bool MainWindow::restartApplication() {
    QStringList paths;
    for (const std::shared_ptr<Document>& doc : documents_.docs)
        if (!doc->filePath.isEmpty())
            paths << QString::fromUtf8(doc->filePath);
    if (!close())
        return false;
    relaunchPaths = paths;
    relaunchRequested = true;
    return true;
}

void MainWindow::onCloseAll() {
    while (!documents_.empty())
        if (!closeDocumentAt(documents_.count() - 1, true))
            return;
}

bool MainWindow::confirmCloseUnsaved(int index) {
    const std::shared_ptr<Document> doc = documents_.at(index);
    // An open edit counts for the question: a clean painting with a transform open is asked.
    if (doc && doc == current_)
        settleOpenEdits();
    if (!doc || !doc->modified)
        return true;
    if (doc != current_) {
        refreshForCurrentDocument(index);
    } else if (galleryOverDocuments_) {
        galleryOverDocuments_ = false;
        updateStartScreen();
    }
    const QString title = QStringLiteral("Unsaved Changes");
    const QString text =
        doc->textureUuid.isEmpty()
            ? QStringLiteral("Save changes to \"%1\" before closing?").arg(documents_.titleFor(doc.get()))
            : QStringLiteral("Save changes to the texture \"%1\" before closing?\n\nYes writes it "
                             "back to the texture library.")
                  .arg(QString::fromUtf8(doc->textureName));
    UnsavedAnswer answer = UnsavedAnswer::Cancel;
    if (unsavedPrompt_) {
        answer = unsavedPrompt_(title, text);
    } else {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, this);
        QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::AcceptRole);
        QPushButton* nope = box.addButton(QStringLiteral("&Nope"), QMessageBox::DestructiveRole);
        QPushButton* cancel = box.addButton(QStringLiteral("&Cancel"), QMessageBox::RejectRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == yes)
            answer = UnsavedAnswer::Yes;
        else if (box.clickedButton() == nope)
            answer = UnsavedAnswer::Nope;
    }
    switch (answer) {
    case UnsavedAnswer::Cancel:
        return false;
    case UnsavedAnswer::Nope:
        return true;
    case UnsavedAnswer::Yes:
        break;
    }
    if (doc != current_)
        refreshForCurrentDocument(documents_.indexOf(doc.get()));
    onSave();
    waitForAllSaveJobs();
    // A save that was cancelled or failed keeps the document open.
    return !doc->modified;
}

void MainWindow::showGallery() {
    if (!centralStack_ || !startScreen_)
        return;
    settleOpenEdits(); // hidden behind the start screen, an open edit would wait unseen
    galleryOverDocuments_ = true;
    updateStartScreen();
}

void MainWindow::updateStartScreen() {
    if (!centralStack_ || !startScreen_)
        return;
    if (galleryOverDocuments_ && documents_.empty())
        galleryOverDocuments_ = false;
    if (documents_.empty() || galleryOverDocuments_) {
        GalleryView* gallery = startScreen_->gallery();
        gallery->setRecentFiles(galleryRecentFiles_);
        gallery->rescan();
        NewCanvasForm* form = startScreen_->form();
        if (form->autoNameBox() && form->autoNameBox()->isChecked())
            form->refreshAutoName();
        // Typing a name is the first thing a new painting asks for.
        form->nameEdit()->setFocus(Qt::OtherFocusReason);
        form->nameEdit()->selectAll();
        startScreen_->refreshNewButton();
        centralStack_->setCurrentWidget(startScreen_);
        if (toolOptions_)
            toolOptions_->hide();
        // A second call while the start screen shows leaves what the first one did.
        if (hiddenFloatingDocks_.empty())
            hideFloatingDocks();
        if (dimmedPanels_.empty())
            dimDockedPanels();
    } else {
        centralStack_->setCurrentWidget(canvas_);
        if (toolOptions_ && screenMode_ != 2) // the full-screen mode keeps it hidden
            toolOptions_->show();
        undimDockedPanels();
        restoreFloatingDocks();
    }
    updateTabBarVisibility();
    setDocumentActionLock(!current_ || galleryOverDocuments_);
    refreshRecordingIndicator();
}

} // namespace vesk
