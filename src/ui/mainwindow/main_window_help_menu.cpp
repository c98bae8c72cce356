// The Help menu, the last of the menu bar.
#include "ui/mainwindow/main_window.h"

#include "ui/mainwindow/menu_entry.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace vesk {

void MainWindow::createHelpMenu() {
    QMenu* m = menuBar()->addMenu(QStringLiteral("&Help"));
    m->setObjectName(QStringLiteral("HelpMenu"));
    commandActions_.helpMenu = m;
    commandActions_.checkForUpdates = makeEntry(m, QStringLiteral("Check for &Updates..."), QString(), this,
                                                &MainWindow::onCheckForUpdates);
    // The colour mixing inspector arrives with the colour editors; until then its entry stays
    // out of the menu (it goes to a "&Developer" submenu here) rather than showing disabled.
    commandActions_.mixInspector =
        pendingCommand(new QAction(QStringLiteral("Colour &Mixing Inspector..."), this));
    m->addSeparator();
    commandActions_.about =
        makeEntry(m, QStringLiteral("&About Vesk Paint"), QString(), this, &MainWindow::onAbout);
}

} // namespace vesk
