#include "ui/mainwindow/main_window.h"

namespace vesk {

void MainWindow::updateTabletStatus() {}

} // namespace vesk
