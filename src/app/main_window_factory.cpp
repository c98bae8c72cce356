#include "app/main_window_factory.h"

#include <QMainWindow>

namespace vesk {

std::unique_ptr<QWidget> createMainWindow() {
    auto window = std::make_unique<QMainWindow>();
    window->setWindowTitle(QStringLiteral("Vesk Paint"));
    window->resize(1280, 800);
    return window;
}

bool openFileInMainWindow(QWidget* mainWindow, const QString& path) {
    Q_UNUSED(mainWindow);
    Q_UNUSED(path);
    return false;
}

} // namespace vesk
