// The view panes of the canvas: opening, closing and activating them. Each pane shows a
// document through its own view and its own renderer; the active pane's view lives in the
// widget's view transform, the others keep theirs in their pane record.
#include "canvas/canvas_widget.h"

#include "canvas/canvas_document.h"
#include "canvas/tool_type.h"

#include <algorithm>

namespace vesk {

namespace {

constexpr int kMaxPanes = 4;

} // namespace

// Work runs even before GL is initialised, just without a context, so it has to check
// glInitialised itself before any GL call, as removePane does.
void CanvasWidget::withContext(const std::function<void()>& work) {
    if (glInitialised)
        makeCurrent();
    work();
    if (glInitialised)
        doneCurrent();
}

// Returns the new pane's index, or -1 without a document or with four panes open. The pane goes in
// right after the active one, which stays active and keeps its index.
int CanvasWidget::openPane(std::shared_ptr<CanvasDocument> document, int orientation) {
    if (!document || int(panes.size()) >= kMaxPanes)
        return -1;
    splitOrientation = orientation;
    ViewPane pane;
    pane.document = std::move(document);
    pane.weight = 1.0f;
    pane.renderer = makePaneRenderer();
    if (pane.renderer) {
        if (currentRenderer)
            pane.renderer->adoptPaneSettingsFrom(*currentRenderer);
        if (glInitialised) {
            makeCurrent();
            pane.renderer->initialise();
            doneCurrent();
        }
    }
    const int index = activePane + 1;
    panes.insert(panes.begin() + index, std::move(pane));
    // Every pane gets an equal share, a third each for three, which discards sizes set by dragging
    // the dividers.
    const float weight = 1.0f / float(panes.size());
    for (ViewPane& p : panes)
        p.weight = weight;
    // The layout has to come first, because fitting the view needs the new pane's rectangle.
    layoutPanes();
    ViewPane& opened = panes[size_t(index)];
    opened.savedView = fitViewState(opened.rect, opened.document.get());
    update();
    return index;
}

void CanvasWidget::removePane(int index) {
    if (panes.size() < 2 || index < 0 || index >= int(panes.size()))
        return;
    // The active pane hands over to a neighbour before it goes, so open edits are finished while
    // its document and renderer still exist.
    if (index == activePane)
        activatePane(index == 0 ? 1 : index - 1, false);
    withContext([&] {
        ViewPane& gone = panes[size_t(index)];
        // The GL objects have to be released while the context is current and before erase
        // destroys their renderer.
        if (gone.renderer && glInitialised)
            gone.renderer->releaseGlResources();
        panes.erase(panes.begin() + index);
    });
    // Panes after the removed one move down: with pane 2 active, removing pane 0 makes it pane 1.
    if (index < activePane)
        --activePane;
    currentRenderer = panes[size_t(activePane)].renderer.get();
    const float weight = 1.0f / float(panes.size());
    for (ViewPane& p : panes)
        p.weight = weight;
    layoutPanes();
    update();
}

void CanvasWidget::unsplitView() {
    while (panes.size() > 1)
        removePane(activePane == 0 ? 1 : 0);
    panes.front().weight = 1.0f;
    layoutPanes();
    update();
}

void CanvasWidget::closePanesOfDocument(const CanvasDocument* document) {
    if (!document)
        return;
    // Counting down, a removal shifts only panes that were already looked at.
    for (int i = int(panes.size()) - 1; i >= 0; --i) {
        if (panes[size_t(i)].document.get() != document)
            continue;
        if (i == activePane && panes.size() == 1)
            continue; // the only pane keeps showing it
        removePane(i);
    }
    update();
}

void CanvasWidget::activatePane(int index, bool emitSignal) {
    if (index == activePane || index < 0 || index >= int(panes.size()))
        return;
    // Edits are finished while the document, renderer and view are still those of the outgoing
    // pane; its view is saved next, before restoreViewState overwrites it.
    finishPaneEdits();
    ViewPane& outgoing = panes[size_t(activePane)];
    outgoing.document = currentDocument;
    outgoing.savedView = viewState();
    if (outgoing.renderer)
        outgoing.renderer->resetStrokeOverlay();

    activePane = index;
    ViewPane& incoming = panes[size_t(index)];
    currentDocument = incoming.document;
    currentRenderer = incoming.renderer.get();
    if (incoming.savedView.valid)
        restoreViewState(incoming.savedView);
    else if (currentDocument)
        restoreViewState(fitViewState(incoming.rect, currentDocument.get()));
    resetToolStateForDocument();
    syncQuickMaskState();
    if (emitSignal)
        emit paneDocumentActivated(currentDocument.get());
    update();
}

// More than a query: when another pane shows the document, that pane is activated, without the
// signal.
bool CanvasWidget::isShowingDocument(const CanvasDocument* document) {
    if (!document)
        return false;
    if (document == currentDocument.get())
        return true;
    for (int i = 0; i < int(panes.size()); ++i) {
        if (i != activePane && panes[size_t(i)].document.get() == document) {
            activatePane(i, false);
            return true;
        }
    }
    return false;
}

void CanvasWidget::finishPaneEdits() {
    // A paneSettle callback, when set, replaces finishOpenEdits; the lasso paint is cancelled in
    // both cases.
    if (paneSettle)
        paneSettle();
    else
        finishOpenEdits();
    cancelLassoPaint();
}

void CanvasWidget::resetToolStateForDocument() {
    if (!currentDocument)
        return;
    // The selection overlay uploads its mask from the document on the next frame.
    selectionTool.polygonOpen = false;
    selectionTool.polygonPoints.clear();
    selectionTool.movingSelection = false;
    // A Shift-click must not join a stroke of another painting.
    lastStrokeEndValid = false;
    lineEngaged = false;
    if (tool == ToolType::Crop)
        resetCropFrame();
}

} // namespace vesk
