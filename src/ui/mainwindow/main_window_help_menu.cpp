// The Help menu, the last of the menu bar.
#include "ui/mainwindow/main_window.h"

#include "brush/brush_engine.h"
#include "canvas/canvas_widget.h"
#include "ui/colour/mix_inspector_dialog.h"
#include "ui/mainwindow/menu_entry.h"

#include <QMenu>
#include <QMenuBar>

namespace vesk {

// Entries appear in the order of these calls. An ampersand marks the letter that serves as the
// keyboard mnemonic.
void MainWindow::createHelpMenu() {
    QMenu* m = menuBar()->addMenu(QStringLiteral("&Help"));
    m->setObjectName(QStringLiteral("HelpMenu"));
    commandActions_.helpMenu = m;
    commandActions_.checkForUpdates = makeEntry(m, QStringLiteral("Check for &Updates..."), QString(), this,
                                                &MainWindow::onCheckForUpdates);
    m->addSeparator();
    QMenu* developer = m->addMenu(QStringLiteral("&Developer"));
    commandActions_.mixInspector = makeEntry(developer, QStringLiteral("Colour &Mixing Inspector..."),
                                             QString(), this, &MainWindow::showMixInspector);
    m->addSeparator();
    commandActions_.about =
        makeEntry(m, QStringLiteral("&About Vesk Paint"), QString(), this, &MainWindow::onAbout);
}

// The sources read the painter's colours when asked, not when the dialog was made.
void MainWindow::showMixInspector() {
    // Built on first use and kept, so later calls bring back the same dialog with its sources in
    // place. The window is its parent and deletes it.
    if (!mixInspector_) {
        mixInspector_ = new MixInspectorDialog(this);
        mixInspector_->setColourSources(
            [this] {
                // canvas_ is tested on each call, since the dialog may ask long after this
                // function has returned; with no canvas the foreground is opaque black.
                return canvas_ ? canvas_->engine().foregroundColour : Colour{0.0f, 0.0f, 0.0f, 1.0f};
            },
            [this] {
                // The matching fallback for the background is opaque white.
                return canvas_ ? canvas_->engine().backgroundColour : Colour{1.0f, 1.0f, 1.0f, 1.0f};
            });
    }
    mixInspector_->show();
    // show() does nothing for a dialog that is already visible, so raising and activating it
    // brings it out from behind other windows.
    mixInspector_->raise();
    mixInspector_->activateWindow();
}

} // namespace vesk
