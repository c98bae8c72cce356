// The Help menu, the last of the menu bar.
#include "ui/mainwindow/main_window.h"

#include "ui/mainwindow/menu_entry.h"

#include <QMenu>
#include <QMenuBar>

namespace vesk {

void MainWindow::createHelpMenu() {
    QMenu* m = menuBar()->addMenu(QStringLiteral("&Help"));
    m->setObjectName(QStringLiteral("HelpMenu"));
    commandActions_.helpMenu = m;
    commandActions_.checkForUpdates = makeEntry(m, QStringLiteral("Check for &Updates..."), QString(), this,
                                                &MainWindow::onCheckForUpdates);
    m->addSeparator();
    QMenu* developer = m->addMenu(QStringLiteral("&Developer"));
    // The colour mixing inspector arrives with the colour editors.
    commandActions_.mixInspector =
        pendingCommand(makeEntry(developer, QStringLiteral("Colour &Mixing Inspector...")));
    m->addSeparator();
    commandActions_.about =
        makeEntry(m, QStringLiteral("&About Vesk Paint"), QString(), this, &MainWindow::onAbout);
}

} // namespace vesk
