// Update checks: the silent one shortly after start-up and the one the user asks for. Each
// makes a dialog of its own that deletes itself when closed.
#include "ui/mainwindow/main_window.h"

#include "ui/update/update_dialog.h"

#include <QTimer>

namespace vesk {

namespace {
// Long enough for the window to settle and the first documents to open.
constexpr int kSilentCheckDelayMs = 3000;
} // namespace

void MainWindow::scheduleSilentUpdateCheck() {
    QTimer::singleShot(kSilentCheckDelayMs, this, [this] {
        auto* dialog = new UpdateDialog(this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->check(true);
    });
}

void MainWindow::onCheckForUpdates() {
    auto* dialog = new UpdateDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->check(false);
    dialog->show();
}

} // namespace vesk
