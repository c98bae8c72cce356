// The Window > Arrange entries: the canvas split into two panes, a further pane for the
// current document, and back to one pane.
#include "ui/mainwindow/main_window.h"

#include "canvas/canvas_document.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "ui/mainwindow/menu_entry.h"

#include <QMenu>
#include <QMenuBar>

namespace vesk {

// Finds or creates the Window menu and hangs the Arrange entries on it, each of which acts on
// canvas_. The two split entries share one path: collapse the canvas, pick a partner document,
// open one pane for it. The new-pane entry skips the collapse, so it adds to the split already
// there.
void MainWindow::createArrangeMenu() {
    QMenu* window = nullptr;
    for (QAction* action : menuBar()->actions()) {
        if (action->menu() && action->text() == QStringLiteral("&Window"))
            window = action->menu();
    }
    if (!window)
        window = menuBar()->addMenu(QStringLiteral("&Window"));
    QMenu* arrange = window->addMenu(QStringLiteral("&Arrange"));
    makeEntry(arrange, QStringLiteral("2-up &Vertical"), QString(), this, [this] { arrangeTwoUp(true); });
    makeEntry(arrange, QStringLiteral("2-up &Horizontal"), QString(), this, [this] { arrangeTwoUp(false); });
    makeEntry(arrange, QStringLiteral("&New Window for Current Document"), QString(), this,
              &MainWindow::openCurrentInNewPane);
    arrange->addSeparator();
    makeEntry(arrange, QStringLiteral("&Consolidate All to Tabs"), QString(), this,
              &MainWindow::consolidateAllToTabs);
}

std::shared_ptr<Document> MainWindow::twoUpPartner() const {
    // With three documents and the last one current, (2 + 1) % 3 gives 0, so the partner wraps to
    // the first. A lone document is its own partner and shows in both panes.
    const int index = documents_.indexOf(current_.get());
    if (documents_.count() < 2 || index < 0)
        return current_;
    return documents_.at((index + 1) % documents_.count());
}

void MainWindow::arrangeTwoUp(bool vertical) {
    if (!current_ || !canvas_)
        return;
    // Collapsing first keeps the result at two panes however often the entry is chosen.
    canvas_->unsplitView();
    canvas_->openPane(canvasViewOf(twoUpPartner()), vertical ? 1 : 2);
}

void MainWindow::openCurrentInNewPane() {
    if (!current_ || !canvas_)
        return;
    canvas_->openPane(canvasViewOf(current_), 1);
}

void MainWindow::consolidateAllToTabs() {
    if (!canvas_)
        return;
    canvas_->unsplitView();
    // The zoom is reset only when a document is current.
    if (current_)
        canvas_->setZoom(1.0f);
}

} // namespace vesk
