// The window between its two ends: the application-wide event filter and the settings
// command with the restart it can ask for. Closing and the stored layout are beside it
// (main_window_documents.cpp, main_window_layout.cpp).
#include "ui/mainwindow/main_window.h"

#include "ui/settings/cursor_mode_grid.h"
#include "ui/settings/settings_dialog.h"
#include "ui/timelapse/recording_indicator.h"

#include <QEvent>
#include <QKeyEvent>
#include <QTabWidget>

namespace vesk {

bool MainWindow::isPresetBrowserKey(const QKeyEvent* event) {
    if (!event)
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Delete)
        return mods == Qt::NoModifier || mods == Qt::ShiftModifier;
    return event->key() == Qt::Key_F2 && mods == Qt::NoModifier;
}

// Every event of every object passes here first, so this stays cheap. The recording
// indicator's placement and the brush library's keys join here with their objects.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::TabletMove:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        idleClock_.restart();
        break;
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::LayoutRequest:
        if (recordingIndicator_ && watched == recordingIndicator_->parent())
            placeRecordingIndicator();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// The dialog stores each change as it is made, so only a restart is left to do here. The
// restart closes this window while the dialog object still exists, which is fine: it is
// destroyed on the way out.
void MainWindow::onOpenSettings() {
    runSettingsDialog(false);
}

void MainWindow::runSettingsDialog(bool timelapsePage) {
    SettingsDialog dialog(this);
    // The cursor previews show the brush tip that is current on the canvas.
    if (canvas_) {
        const CanvasWidget::TipPreview tip = canvas_->currentTipPreview();
        if (CursorModeGrid* grid = dialog.brushCursorGrid())
            grid->setTipPreview(tip);
        if (CursorModeGrid* grid = dialog.lassoCursorGrid())
            grid->setTipPreview(tip);
    }
    // Over the page the dialog would reopen on.
    if (timelapsePage && dialog.timelapseTabIndex() >= 0 && dialog.tabWidget())
        dialog.tabWidget()->setCurrentIndex(dialog.timelapseTabIndex());
    dialog.exec();
    if (dialog.restartRequested())
        restartApplication();
}

} // namespace vesk
