// File > "Painting Statistics...": the statistics dialog over the painting in the current tab,
// with the libraries only the main window can see. Main thread.
#include "ui/mainwindow/main_window.h"

#include "document/document.h"
#include "ui/mainwindow/stats_library_info.h"
#include "ui/stats/stats_dialog.h"

#include <QPointer>

namespace vesk {

void MainWindow::onShowStats() {
    const StatsDialog::LibraryInfo library =
        statsLibraryInfo(panels_.brushPanel, panels_.lassoPresetPanel, startScreen_);
    // The document is kept alive for the dialog's whole run, whatever happens to its tab.
    const std::shared_ptr<Document> document = current_;
    // On the heap behind a guard: should the window go away inside exec, the dialog goes with
    // it and is not deleted twice.
    QPointer<StatsDialog> dialog = new StatsDialog(document.get(), this, library);
    dialog->exec();
    delete dialog.data();
}

} // namespace vesk
