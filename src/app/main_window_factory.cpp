#include "app/main_window_factory.h"

#include "ui/mainwindow/main_window.h"

namespace vesk {

// Until the stored-layout chain and the start-up document flow exist, a fresh start opens
// one blank painting so the canvas shows at once.
std::unique_ptr<QWidget> createMainWindow() {
    auto window = std::make_unique<MainWindow>();
    window->addDocument(MainWindow::makeBlankDocument(), QString(), true);
    return window;
}

bool openFileInMainWindow(QWidget* mainWindow, const QString& path) {
    auto* window = qobject_cast<MainWindow*>(mainWindow);
    return window && window->openFile(path);
}

} // namespace vesk
