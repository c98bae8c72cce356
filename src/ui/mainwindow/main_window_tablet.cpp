#include "ui/mainwindow/main_window.h"

#include "canvas/canvas_widget.h"
#include "platform/pen_interface_status.h"

#include <QDebug>
#include <QLabel>

namespace vesk {

// The process-wide text says why there is no pen driver context, for the settings dialog and
// the diagnostics; the status bar shows the interface alone.
void MainWindow::updateTabletStatus() {
    if (!canvas_)
        return;
    const TabletManager& tablet = canvas_->tabletManager();
    QString status = tablet.apiName();
    if (!tablet.context)
        status += tablet.loaded ? QStringLiteral(" (wintab present, no context)")
                                : QStringLiteral(" (no wintab driver)");
    tabletApiInUse() = status;
    qInfo().noquote() << "Tablet:" << status;
    if (tabletLabel_)
        tabletLabel_->setText(QStringLiteral("Tablet: ") + tablet.apiName());
}

} // namespace vesk
