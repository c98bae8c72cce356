// The window between its two ends: the application-wide event filter and the settings
// command with the restart it can ask for. Closing and the stored layout are beside it
// (main_window_documents.cpp, main_window_layout.cpp).
#include "ui/mainwindow/main_window.h"

#include "ui/brushes/brush_panel.h"
#include "ui/settings/cursor_mode_grid.h"
#include "ui/settings/settings_dialog.h"
#include "ui/timelapse/recording_indicator.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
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
    case QEvent::KeyPress:
        idleClock_.restart();
        if (filterBrushLibraryEvent(watched, event))
            return true;
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TabletMove:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        idleClock_.restart();
        break;
    case QEvent::ShortcutOverride:
        filterBrushLibraryEvent(watched, event);
        break;
    case QEvent::WindowBlocked:
        // A dialog took the keyboard: when it closes, focus comes back to the brush list, but
        // the painter's last act there is no longer the last act, and F2 and Delete are the
        // window's again until the list is clicked.
        if (watched == this && panels_.brushPanel)
            panels_.brushPanel->setLibraryFocus(false);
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

bool MainWindow::filterBrushLibraryEvent(QObject* watched, QEvent* event) {
    BrushPanel* panel = panels_.brushPanel;
    if (!panel || QApplication::activeModalWidget())
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        // A press a child ignored reaches its parents too; the widget under the pointer is the
        // one pressed, so the parents' turns do not undo the child's.
        if (watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            QWidget* pressed = widget->childAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            panel->setLibraryFocus(panel->isPresetListWidget(pressed ? pressed : widget));
        }
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (!isPresetBrowserKey(key) || !panel->wantsLibraryShortcut())
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepted, the key comes as a key press instead of firing a window shortcut.
        key->accept();
        return false;
    }
    if (key->isAutoRepeat())
        return false;
    const int index = panel->currentIndex();
    if (index < 0 || index >= int(panel->library().presets.size()))
        return false;
    if (key->key() == Qt::Key_Delete) {
        const bool confirm = !(key->modifiers() & Qt::ShiftModifier);
        if (panel->selectedUuids().size() < 2)
            panel->deleteCurrentPreset(confirm);
        else
            panel->deleteSelectedPresets(confirm);
    } else {
        panel->onRenamePreset(index);
    }
    key->accept();
    return true;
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
