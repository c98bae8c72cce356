#include "ui/mainwindow/main_window.h"

namespace vesk {

// Recovery copies arrive with auto-backup; until then there is never anything to reopen, and
// the start-up flow goes on to the start screen.
bool MainWindow::recoverUnsavedDocuments() {
    return false;
}

} // namespace vesk
