// The kinds of open edit this window has, registered with its one settling place: the canvas's
// sessions (transforms, warp, floating pixels, liquify, lasso paint, the gradient path, type,
// a stroke or line under the pen), the layer editors that preview into a layer and an OK whose
// pass runs on a worker.
#include "ui/mainwindow/main_window.h"

#include "canvas/canvas_widget.h"
#include "ui/overlays/modifier_panel_content.h"
#include "ui/widgets/run_on_worker.h"

#include <QApplication>

namespace vesk {

void MainWindow::setUpOpenEdits() {
    openEdits_ = std::make_unique<OpenEditSettler>();
    openEdits_->addSession({QStringLiteral("canvas edit"),
                            [this] { return canvas_ && canvas_->hasOpenEdits(); },
                            [this] {
                                if (canvas_)
                                    canvas_->finishOpenEdits();
                            }});
    // A layer editor run modally writes its preview into the layer and takes it back on
    // Cancel: until it closes the layer holds no settled state, and only the editor can settle
    // it. One kept in the modifier panel has written its edit already; its undo step is pushed.
    openEdits_->addSession(
        {QStringLiteral("editor preview"),
         [] { return dynamic_cast<ModifierPanelContent*>(QApplication::activeModalWidget()) != nullptr; },
         [this] { flushPendingLayerEdits(); }});
    // An OK whose pass runs on a worker (a filter, an adjustment, Last Filter, Image Size) has
    // taken the painting part-way: it writes the result and pushes its step once the pass is
    // done. Nothing can commit it sooner, as the command waits lower on this thread's stack:
    // readers that settle come by input, which waits for the pass, and the ticks that read
    // the painting wait while this is open.
    openEdits_->addSession({QStringLiteral("running OK"), [] { return ui::workerRunning(); }, {}});
    // A click in another pane switches the painting from inside the canvas.
    if (canvas_)
        canvas_->setPaneSettle([this] { settleOpenEdits(); });
}

bool MainWindow::snapshotMustWait(const Document& document) {
    // Only the painting shown can have an edit open: a switch settles the one it leaves.
    return &document == current_.get() && openEditsPending();
}

} // namespace vesk
