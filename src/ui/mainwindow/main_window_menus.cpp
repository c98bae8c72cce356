/*
 * Builds the File and Edit menus, starts the building of the others, and keeps two lists that
 * decide when an entry may be used. pendingCommands_ holds entries that stay disabled, and
 * documentActions_ holds those the document lock must take in addition to the menus it walks by
 * itself. Entries that other code has to reach are kept in actions_, where the locks and
 * refreshers find them. The File menu recomputes part of its state each time it opens, while Edit
 * entries change through the locks and the canvas's signals. Shortcuts can be promoted to the
 * window only after the menus have been built.
 */
#include "ui/mainwindow/main_window.h"

#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "io/document_paths.h"
#include "ui/mainwindow/doc_tab_bar.h"
#include "ui/mainwindow/menu_entry.h"
#include "ui/mainwindow/recent_menu_style.h"

#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace vesk {

// Disables the action and records it, so that setLockedActionEnabled and refreshFileMenu refuse to
// enable it later. Hands the same pointer back, so a call can wrap the expression that creates the
// entry. The action must not be null.
QAction* MainWindow::pendingCommand(QAction* action) {
    action->setEnabled(false);
    pendingCommands_.emplace_back(action);
    return action;
}

// Compares by identity through QPointer, which turns null when its action is destroyed, so a new
// action at a reused address is not mistaken for an old one. A null argument would match such a
// cleared entry, which is why callers test for null first.
bool MainWindow::isPendingCommand(const QAction* action) const {
    return std::any_of(pendingCommands_.begin(), pendingCommands_.end(),
                       [action](const QPointer<QAction>& a) { return a == action; });
}

// The document lock walks Edit, Select, Layer, Image and Filter but not File. A File entry that
// needs an open painting therefore has to pass through here, or it stays enabled when there is
// none.
QAction* MainWindow::addDocumentAction(QAction* action) {
    documentActions_.push_back(action);
    return action;
}

// File and Edit append themselves to the menu bar, so the order of these calls is their order on
// screen.
void MainWindow::createMenus() {
    createFileMenu();
    createEditMenu();
    createSelectMenu();
    createLayerMenu();
    createImageMenu();
    createFilterMenu();
    createViewMenu();
    createArrangeMenu();
    connectCanvasKeyReactions();
}

// New, Open, Open Recent, Gallery and Exit are deliberately not wrapped in addDocumentAction,
// since they must work with no painting open.
void MainWindow::createFileMenu() {
    QMenu* m = menuBar()->addMenu(QStringLiteral("&File"));
    m->setObjectName(QStringLiteral("FileMenu"));
    fileMenu_ = m;
    actions_.newDocument =
        makeEntry(m, QStringLiteral("&New..."), QStringLiteral("file.new"), this, &MainWindow::onNewDocument);
    // The clipboard and the recent list arrive with their commands.
    actions_.open =
        makeEntry(m, QStringLiteral("&Open..."), QStringLiteral("file.open"), this, &MainWindow::onOpen);
    makeEntry(m, QStringLiteral("New From Clip&board"), QString(), this, &MainWindow::onNewFromClipboard);
    actions_.close =
        addDocumentAction(makeEntry(m, QStringLiteral("&Close"), QStringLiteral("file.close"), this, [this] {
            // The tab is looked up when the entry is triggered, not when the menu is built. An
            // index below zero means no tab is current, and then nothing is closed.
            if (tabBar_ && tabBar_->currentIndex() >= 0)
                closeDocumentAt(tabBar_->currentIndex(), true);
        }));
    actions_.closeAll = addDocumentAction(makeEntry(
        m, QStringLiteral("Close A&ll"), QStringLiteral("file.closeAll"), this, &MainWindow::onCloseAll));
    actions_.recentMenu = m->addMenu(QStringLiteral("Open &Recent"));
    actions_.recentMenu->setStyle(new RecentMenuStyle(actions_.recentMenu));
    // The lists are loaded once, but the menu is rebuilt at each opening, so files added during
    // the session show up. The icons come after the rebuild because it renews the entries they
    // belong to.
    loadRecentLists();
    rebuildRecentMenu();
    connect(actions_.recentMenu, &QMenu::aboutToShow, this, [this] {
        rebuildRecentMenu();
        updateRecentMenuIcons();
    });
    actions_.gallery = makeEntry(m, QStringLiteral("&Gallery"), QString(), this, &MainWindow::showGallery);
    actions_.gallery->setToolTip(QStringLiteral(
        "Browse your sketchbooks and recent paintings. Everything you have open will stay open!"));
    m->addSeparator();
    actions_.save = addDocumentAction(
        makeEntry(m, QStringLiteral("&Save"), QStringLiteral("file.save"), this, &MainWindow::onSave));
    actions_.saveAsNewTexture =
        addDocumentAction(makeEntry(m, QStringLiteral("Save as Ne&w Texture..."), QString(), this,
                                    &MainWindow::onSaveAsNewTexture));
    actions_.saveAsNewTexture->setToolTip(
        QStringLiteral("File this as a new texture in the library, leaving the original as it was"));
    actions_.saveAsNewTexture->setVisible(false);
    actions_.saveAs = addDocumentAction(makeEntry(
        m, QStringLiteral("Save &As..."), QStringLiteral("file.saveAs"), this, &MainWindow::onSaveAs));
    actions_.revert = addDocumentAction(
        makeEntry(m, QStringLiteral("Re&vert"), QStringLiteral("file.revert"), this, &MainWindow::onRevert));
    actions_.revert->setToolTip(
        QStringLiteral("Reload the file from disk, discarding all changes since last save"));
    m->addSeparator();
    addDocumentAction(makeEntry(m, QStringLiteral("Export &PNG..."), QStringLiteral("file.exportPNG"), this,
                                &MainWindow::onExportPNG));
    QAction* transparent =
        addDocumentAction(makeEntry(m, QStringLiteral("Export PNG (T&ransparent)..."),
                                    QStringLiteral("file.exportPNGTransparent"), this, &MainWindow::onExportPNGTransparent));
    transparent->setToolTip(QStringLiteral("Export the composite with the bg paper colour as transparent"));
    addDocumentAction(makeEntry(m, QStringLiteral("Export &JPG..."), QStringLiteral("file.exportJPG"), this,
                                &MainWindow::onExportJPG));
    addDocumentAction(
        makeEntry(m, QStringLiteral("Export &Layers as PNG..."), QString(), this, &MainWindow::onExportLayersPNG));
    addDocumentAction(makeEntry(m, QStringLiteral("Export PS&D..."), QString(), this, &MainWindow::onExportPSD));
    // Not a document action: having a painting open is not enough for it. psdInspectorApplies also
    // covers the case of no painting, so the lock has nothing to add.
    actions_.psdInspector =
        makeEntry(m, QStringLiteral("PSD &Inspector..."), QString(), this, &MainWindow::onPsdInspector);
    actions_.psdInspector->setToolTip(
        QStringLiteral("Mostly a dev tool.  Shows the on-disk structure of the opened .psd file, while i go "
                       "through and add more features to be loaded/saved to .psd's"));
    m->addSeparator();
    addDocumentAction(
        makeEntry(m, QStringLiteral("Export Heat&map..."), QString(), this, &MainWindow::onExportHeatmap));
    makeEntry(m, QStringLiteral("Pain&ting Statistics..."), QStringLiteral("file.stats"), this,
              &MainWindow::onShowStats);
    m->addSeparator();
    // Quitting is closing the window: its close asks about every unsaved painting first.
    actions_.exit =
        makeEntry(m, QStringLiteral("E&xit"), QStringLiteral("file.exit"), this, [this] { close(); });
    // aboutToShow fires before the menu appears, so the entries are already right when the user
    // sees them.
    connect(m, &QMenu::aboutToShow, this, &MainWindow::refreshFileMenu);
}

// All three locks walk this menu through editMenu_, submenus included. A new entry is therefore
// disabled without a document, during liquify and in quick mask, unless the lock in question
// exempts it by name. Copy Merged, for example, is locked in quick mask, while Cut, Copy and Paste
// are exempt.
void MainWindow::createEditMenu() {
    QMenu* m = menuBar()->addMenu(QStringLiteral("&Edit"));
    m->setObjectName(QStringLiteral("EditMenu"));
    editMenu_ = m;
    actions_.undo =
        makeEntry(m, QStringLiteral("&Undo"), QStringLiteral("edit.undo"), this, &MainWindow::onUndo);
    actions_.redo =
        makeEntry(m, QStringLiteral("&Redo"), QStringLiteral("edit.redo"), this, &MainWindow::onRedo);
    m->addSeparator();
    // The clipboard, textures, transforms and fade arrive with their parts; their entries wait
    // disabled.
    actions_.cut = makeEntry(m, QStringLiteral("Cu&t"), QStringLiteral("edit.cut"), this, &MainWindow::onCut);
    actions_.cut->setStatusTip(QStringLiteral("Copy the selected pixels to the clipboard and clear them"));
    actions_.copy = makeEntry(m, QStringLiteral("&Copy"), QStringLiteral("edit.copy"), this, &MainWindow::onCopy);
    actions_.copy->setStatusTip(QStringLiteral("Copy the active layer's selected pixels to the clipboard"));
    QAction* merged = makeEntry(m, QStringLiteral("Copy &Merged"), QStringLiteral("edit.copyMerged"), this,
                                &MainWindow::onCopyMerged);
    merged->setStatusTip(QStringLiteral("Copy the selected area of all visible layers combined"));
    // The locks collect the entries inside a submenu, not the submenu's own action, so under a
    // lock this one still opens and shows both entries disabled.
    QMenu* texture = m->addMenu(QStringLiteral("Define &Texture from Selection"));
    texture->menuAction()->setStatusTip(QStringLiteral("Capture the selected area as a texture for brushes"));
    connect(makeEntry(texture, QStringLiteral("From Current &Layer")), &QAction::triggered, this,
            [this] { onCaptureTextureFromSelection(false); });
    connect(makeEntry(texture, QStringLiteral("From All &Visible Layers")), &QAction::triggered, this,
            [this] { onCaptureTextureFromSelection(true); });
    actions_.paste = makeEntry(m, QStringLiteral("&Paste"), QStringLiteral("edit.paste"), this, &MainWindow::onPaste);
    actions_.paste->setStatusTip(QStringLiteral("Paste clipboard image as a new layer"));
    m->addSeparator();
    // Free Transform, Transform Again, the quarter turns, the flips and Warp act on the canvas.
    actions_.freeTransform =
        makeEntry(m, QStringLiteral("Free &Transform"), QStringLiteral("edit.freeTransform"), this, [this] {
            if (canvas_)
                canvas_->beginFreeTransform();
        });
    actions_.transformAgain = makeEntry(m, QStringLiteral("Transform &Again"), QStringLiteral("edit.transformAgain"),
                                        this, [this] { onTransformAgain(false); });
    // Both repeat entries start disabled and are given the same state later: a repeatable
    // transform enables them only while the selection is empty.
    actions_.transformAgain->setEnabled(false);
    actions_.transformAgain->setStatusTip(QStringLiteral("Repeat the last transform on the active layer"));
    // The canvas's repeat report reaches both entries through updateTransformAgainActions,
    // which also weighs the selection and the locks.
    actions_.transformAgainCopy = makeEntry(m, QStringLiteral("Transform Again Cop&ied"),
                                            QStringLiteral("edit.transformAgainCopy"), this,
                                            [this] { onTransformAgain(true); });
    actions_.transformAgainCopy->setEnabled(false);
    actions_.transformAgainCopy->setStatusTip(
        QStringLiteral("Duplicate the active layer, then repeat the last transform on the copy"));
    actions_.fadeStroke = makeEntry(m, QStringLiteral("&Fade Stroke..."), QStringLiteral("edit.fadeStroke"),
                                    this, &MainWindow::onFadeLastStroke);
    QMenu* transform = m->addMenu(QStringLiteral("Trans&form"));
    actions_.transformMenu = transform;
    // Turns a call on the canvas into a slot. The inner lambda copies both captures because it
    // outlives this function, and it reads canvas_ at each trigger, so without a canvas the entry
    // does nothing.
    const auto onCanvas = [this](auto call) {
        return [this, call] {
            if (canvas_)
                call(*canvas_);
        };
    };
    // The argument counts clockwise quarter turns: 1 is 90 degrees, 2 is 180, and 3 is 270, which
    // equals 90 counterclockwise.
    makeEntry(transform, QStringLiteral("Rotate 90 &CW"), QStringLiteral("edit.rotate90CW"), this,
              onCanvas([](CanvasWidget& c) { c.rotateTransform(1); }));
    makeEntry(transform, QStringLiteral("Rotate &180"), QStringLiteral("edit.rotate180"), this,
              onCanvas([](CanvasWidget& c) { c.rotateTransform(2); }));
    makeEntry(transform, QStringLiteral("Rotate 90 CC&W"), QStringLiteral("edit.rotate90CCW"), this,
              onCanvas([](CanvasWidget& c) { c.rotateTransform(3); }));
    transform->addSeparator();
    makeEntry(transform, QStringLiteral("Flip &Horizontal"), QStringLiteral("edit.flipHorizontal"), this,
              onCanvas([](CanvasWidget& c) { c.flipTransform(true); }));
    makeEntry(transform, QStringLiteral("Flip &Vertical"), QStringLiteral("edit.flipVertical"), this,
              onCanvas([](CanvasWidget& c) { c.flipTransform(false); }));
    transform->addSeparator();
    actions_.warp = makeEntry(transform, QStringLiteral("&Warp"), QStringLiteral("edit.warp"));
    actions_.warp->setCheckable(true);
    actions_.warp->setChecked(false);
    actions_.warp->setStatusTip(QStringLiteral("Warp the thing!"));
    // Listens to triggered and not toggled: triggered comes only from activating the entry, never
    // from setChecked, so the canvas's own reports cannot loop back into setWarpMode. By then the
    // check has already flipped, so checked is the wanted mode.
    connect(actions_.warp, &QAction::triggered, this, [this](bool checked) {
        if (canvas_)
            canvas_->setWarpMode(checked);
    });
    // The mirror sets the check without a word from the action.
    if (canvas_)
        connect(canvas_, &CanvasWidget::warpModeChanged, actions_.warp, [warp = actions_.warp](bool on) {
            // Silences toggled and changed too, so their listeners are not told of a switch that
            // began on the canvas. The action is the connection's context object, so the captured
            // pointer is not used after the action is gone. The canvas must exist before this menu
            // is built, or the mirror is not connected.
            const QSignalBlocker quiet(warp);
            warp->setChecked(on);
        });
    m->addSeparator();
    // The document lock drops this entry from its candidates, so it works with no painting open.
    // Liquify and quick mask do not exempt it.
    actions_.preferences = makeEntry(m, QStringLiteral("&Preferences..."), QStringLiteral("edit.preferences"),
                                     this, &MainWindow::onOpenSettings);
    m->addSeparator();
    // Enabled by the challenge refresh while the current painting is restricted.
    actions_.unlockRestrictions = makeEntry(m, QStringLiteral("Unlock Restrictions..."), QString(), this,
                                            &MainWindow::onUnlockRestrictions);
    actions_.unlockRestrictions->setEnabled(false);
}

bool MainWindow::psdInspectorApplies() const {
    if (!current_ || galleryOverDocuments_)
        return false;
    // filePath holds UTF-8 bytes, so it is decoded as such; another decoding would garble names
    // outside ASCII.
    return isPsdPath(QString::fromUtf8(current_->filePath));
}

void MainWindow::refreshFileMenu() {
    // Sets the action directly because none of the locks takes this entry, so there is no held
    // state to respect. The pending test has to be repeated here, since setLockedActionEnabled is
    // bypassed.
    if (actions_.psdInspector && !isPendingCommand(actions_.psdInspector))
        actions_.psdInspector->setEnabled(psdInspectorApplies());
    updateTextureSaveActions();
}

// Keys keep working while the menu bar is hidden.
void MainWindow::promoteMenuShortcutsToWindow() {
    // A std::function, so that the lambda can call itself for submenus. Only entries that have a
    // shortcut at this moment are added, so this must run after the menus are built and the keys
    // assigned. The window receives the same action, not a copy: a disabled entry's key stays
    // dead, and running this twice adds nothing twice.
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->menu())
                walk(a->menu());
            else if (!a->shortcut().isEmpty())
                addAction(a);
        }
    };
    // Top-level actions without a menu are passed over, along with any shortcut of their own.
    for (QAction* top : menuBar()->actions())
        if (top->menu())
            walk(top->menu());
}

} // namespace vesk
