/*
 * Hands out the main window as a plain QWidget and casts it back to open documents; any other
 * widget is ignored.
 */
#include "app/main_window_factory.h"

#include "ui/mainwindow/main_window.h"

namespace vesk {

std::unique_ptr<QWidget> createMainWindow() {
    return std::make_unique<MainWindow>();
}

void openStartupDocuments(QWidget* mainWindow, const QStringList& paths) {
    auto* window = qobject_cast<MainWindow*>(mainWindow);
    if (!window)
        return;
    window->openStartupFiles(paths);
}

} // namespace vesk
