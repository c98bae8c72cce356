/*
 * Shows a borrowed tip-shape library as grouped tiles and turns clicks, buttons, menus and drags
 * into changes to it. Tiles are keyed by file name, and a key is turned into an index when one is
 * needed, since removals shift the entries. Import, rename and delete end in libraryChanged
 * without rebuilding the grid here, so the tiles follow once a listener calls rebuild() or
 * setLibrary(). Group edits take another path: a helper works on the groups, then they are saved
 * and the grid is rebuilt. rebuild() also restarts the timer that fills in missing thumbnails.
 */
#include "ui/panels/stamps_panel.h"

#include "brush/stamp_library.h"
#include "brush/stamp_swatch.h"
#include "library/image_import.h"
#include "ui/library/library_group_browser.h"
#include "ui/library/thumb_record.h"
#include "ui/panels/asset_group_commands.h"
#include "ui/panels/asset_group_menu.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <vector>

namespace vesk {

StampsPanel::StampsPanel(QWidget* parent) : QWidget(parent) {
    // A plain child widget paints no background of its own. Auto fill makes it paint the palette's
    // Window colour, so both settings are needed to get the black.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::Window, Qt::black);
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    // The stretch of 1 gives the grid the spare height, while the label and the buttons keep their
    // own.
    browser_ = new LibraryGroupBrowser(this);
    layout->addWidget(browser_, 1);

    infoLabel_ = new QLabel(this);
    infoLabel_->setWordWrap(true);
    infoLabel_->setStyleSheet(QStringLiteral("color: #909090; font-size: 10px;"));
    layout->addWidget(infoLabel_);

    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    importButton_ = new QPushButton(QStringLiteral("Import..."), this);
    importButton_->setToolTip(QStringLiteral("Add one or more images to the tip shape library"));
    deleteButton_ = new QPushButton(QStringLiteral("Delete"), this);
    deleteButton_->setToolTip(QStringLiteral("Remove the selected shape from the brush folder"));
    // Nothing to delete until there is a library and a current shape.
    deleteButton_->setEnabled(false);
    row->addWidget(importButton_);
    row->addWidget(deleteButton_);
    layout->addLayout(row);

    // The timer is set up but not started: there is nothing to build until rebuild() has a library
    // with entries.
    thumbnailTimer_ = new QTimer(this);
    thumbnailTimer_->setInterval(kThumbnailIntervalMs);
    connect(thumbnailTimer_, &QTimer::timeout, this, &StampsPanel::buildNextThumbnail);

    connect(importButton_, &QPushButton::clicked, this, &StampsPanel::importTipShapes);
    connect(deleteButton_, &QPushButton::clicked, this, &StampsPanel::deleteTipShape);
    connect(browser_, &LibraryGroupBrowser::itemClicked, this, &StampsPanel::onItemClicked);
    connect(browser_, &LibraryGroupBrowser::itemContextMenu, this, &StampsPanel::showTileContextMenu);
    connect(browser_, &LibraryGroupBrowser::groupContextMenu, this, &StampsPanel::onGroupContextMenu);
    connect(browser_, &LibraryGroupBrowser::emptyContextMenu, this, &StampsPanel::onEmptyContextMenu);
    connect(browser_, &LibraryGroupBrowser::groupToggled, this, &StampsPanel::onGroupToggled);
    connect(browser_, &LibraryGroupBrowser::itemsDropped, this, &StampsPanel::onItemsDropped);
    connect(browser_, &LibraryGroupBrowser::groupMoved, this, &StampsPanel::onGroupMoved);

    // Has to come after the label, the button and the browser exist, since it reads or writes all
    // three. Without a library it clears the line and leaves Delete disabled.
    updateUsage();
}

// The child widgets and the timer go with their QObject parent. The library isn't touched, as the
// panel doesn't own it.
StampsPanel::~StampsPanel() = default;

// Null is allowed and empties the grid.
void StampsPanel::setLibrary(StampLibrary* library) {
    library_ = library;
    rebuild();
}

void StampsPanel::rebuild() {
    // A timer still running from an earlier library is left alone here: its next tick sees the
    // null pointer and stops it.
    if (!library_) {
        browser_->rebuild({}, AssetGroupList());
        updateUsage();
        return;
    }
    // The key of a tile is the file name and its caption the display name, so two shapes may share
    // a caption and still be told apart.
    std::vector<ThumbRecord> items;
    items.reserve(library_->entries.size());
    for (const StampPreset& e : library_->entries)
        items.push_back(ThumbRecord{QString::fromStdString(e.fileName), QString::fromStdString(e.displayName),
                                    stampSwatchImage(e)});
    browser_->rebuild(items, library_->groups);
    updateUsage();
    // The old cursor counted positions in the former list, so the search begins again at 0. Shapes
    // that already have their thumbnail are skipped cheaply by the first tick.
    thumbnailCursor_ = 0;
    if (!library_->entries.empty())
        thumbnailTimer_->start();
}

// An empty name is passed on as the current key but has no tile to scroll to. The usage line comes
// last because it reads the key just set. No stampChosen is emitted here: this call follows the
// brush and doesn't change it.
void StampsPanel::setCurrentStamp(const QString& fileName) {
    browser_->setCurrentKey(fileName);
    if (!fileName.isEmpty())
        browser_->scrollToKey(fileName);
    updateUsage();
}

void StampsPanel::buildNextThumbnail() {
    if (!library_) {
        thumbnailTimer_->stop();
        return;
    }
    // The count is read anew on each tick, as the library may have changed since the last one.
    // With five shapes of which 0, 1 and 3 are done, the first tick builds 2, the second skips 3
    // and builds 4, and the third finds the cursor at 5 and stops the timer.
    const int count = int(library_->entries.size());
    // The library writes 64 x 64 thumbnails: a shape whose thumbnail has that size is done.
    while (thumbnailCursor_ < count &&
           library_->entries[size_t(thumbnailCursor_)].thumbnail.size() == StampLibrary::kThumbnailBytes)
        ++thumbnailCursor_;
    if (thumbnailCursor_ >= count) {
        thumbnailTimer_->stop();
        return;
    }
    // The cursor moves on whether or not a thumbnail comes out of it, so a shape that can't be
    // built is tried once per rebuild and doesn't hold up those after it.
    const int index = thumbnailCursor_++;
    library_->ensureThumbnail(index);
    // The entry is read after ensureThumbnail, so the tile image is made from the thumbnail just
    // built.
    const StampPreset& e = library_->entries[size_t(index)];
    browser_->setItemImage(QString::fromStdString(e.fileName), stampSwatchImage(e));
}

void StampsPanel::onItemClicked(const QString& key, Qt::KeyboardModifiers mods) {
    updateUsage();
    // Shift and Ctrl only shape the selection: picking for the brush is the plain click's.
    if (mods == Qt::NoModifier)
        emit stampChosen(key);
}

// Both sides are lower-cased, so the key "Leaf.PNG" finds the entry "leaf.png"; the first match
// wins. The index holds only until the entries change, so look it up again after an import or a
// removal.
int StampsPanel::indexOfKey(const QString& key) const {
    if (!library_ || key.isEmpty())
        return -1;
    const QString wanted = key.toLower();
    for (size_t i = 0; i < library_->entries.size(); ++i)
        if (QString::fromStdString(library_->entries[i].fileName).toLower() == wanted)
            return int(i);
    return -1;
}

// A result of 0 or more also proves that library_ is set, because indexOfKey returns -1 without
// one. updateUsage() and deleteTipShape() rely on this and don't test the pointer themselves.
int StampsPanel::currentIndex() const {
    return indexOfKey(browser_->anchorKey());
}

void StampsPanel::updateUsage() {
    const int index = currentIndex();
    if (index < 0) {
        deleteButton_->setEnabled(false);
        infoLabel_->clear();
        return;
    }
    const StampPreset& e = library_->entries[size_t(index)];
    deleteButton_->setEnabled(e.usage == 0);
    // The suffix makes the plural: a usage of 1 reads "used by 1 brush", a usage of 3 "used by 3
    // brushes".
    const QString file = QString::fromStdString(e.fileName);
    if (e.usage > 0)
        infoLabel_->setText(QStringLiteral("%1 - used by %2 brush%3")
                                .arg(file)
                                .arg(e.usage)
                                .arg(e.usage == 1 ? QString() : QStringLiteral("es")));
    else
        infoLabel_->setText(QStringLiteral("%1 - used by no brush").arg(file));
}

void StampsPanel::renameTipShape(int index) {
    if (!library_ || index < 0 || size_t(index) >= library_->entries.size())
        return;
    const QString present = QString::fromStdString(library_->entries[size_t(index)].displayName);
    bool ok = false;
    const QString answer = QInputDialog::getText(this, QStringLiteral("Rename Tip Shape"),
                                                 QStringLiteral("Name:"), QLineEdit::Normal, present, &ok)
                               .trimmed();
    // The answer is compared after trimming, so "Leaf" with a blank added at the end counts as
    // unchanged. Cancel, an empty name and the old name leave the library alone and send no
    // signal.
    if (!ok || answer.isEmpty() || answer == present)
        return;
    library_->renameStamp(index, answer.toStdString());
    emit libraryChanged();
}

void StampsPanel::importTipShapes() {
    if (!library_)
        return;
    const QString title = QStringLiteral("Import Tip Shapes");
    const QString filter = QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.tga)");
    const QStringList paths = filesPrompt_ ? filesPrompt_(this, title, filter)
                                           : QFileDialog::getOpenFileNames(this, title, QString(), filter);
    // Counting the successes covers three outcomes. Three of five copied gives the warning "2 of
    // 5" and the signal, none copied gives only the warning, and a cancelled dialog, with no
    // paths, gives neither.
    int imported = 0;
    for (const QString& path : paths) {
        // The name runs up to the first dot, not the last: "bark.v2.png" is imported as "bark".
        const QString base = QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0);
        if (ImageImport::importImage(*library_, path.toStdString(), base.toStdString()) >= 0)
            ++imported;
    }
    if (imported < paths.size())
        QMessageBox::warning(this, title,
                             QStringLiteral("%1 of %2 images couldn't be copied into the brush folder.")
                                 .arg(paths.size() - imported)
                                 .arg(paths.size()));
    if (imported > 0)
        emit libraryChanged();
}

void StampsPanel::deleteTipShape() {
    const int index = currentIndex();
    // The usage is tested again although the button and the menu entry are disabled for a used
    // shape, so the rule holds for other callers too. A negative index also covers a missing
    // library.
    if (index < 0 || library_->entries[size_t(index)].usage != 0)
        return;
    const QString name = QString::fromStdString(library_->entries[size_t(index)].displayName);
    // No is the default button, so pressing Enter straight away deletes nothing.
    if (QMessageBox::question(this, QStringLiteral("Delete Tip Shape"),
                              QStringLiteral("Delete \"%1\" from the brush folder?").arg(name),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    library_->removeStamp(index);
    emit libraryChanged();
}

void StampsPanel::deleteUnusedShapes(const QStringList& keys) {
    if (!library_)
        return;
    // Used and unknown keys are dropped before the question, so its number is what will go: five
    // selected shapes with two in use ask about three.
    QStringList unused;
    for (const QString& key : keys) {
        const int index = indexOfKey(key);
        if (index >= 0 && library_->entries[size_t(index)].usage == 0)
            unused << key;
    }
    if (unused.isEmpty())
        return;
    if (QMessageBox::question(
            this, QStringLiteral("Delete Tip Shapes"),
            QStringLiteral("Delete %1 unused shapes from the brush folder?").arg(unused.size()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    // Each removal shifts the entries after it: every key is looked up again.
    for (const QString& key : unused) {
        const int index = indexOfKey(key);
        if (index >= 0)
            library_->removeStamp(index);
    }
    // One signal covers the whole batch, so listeners refresh once and not after each removal.
    emit libraryChanged();
}

void StampsPanel::showTileContextMenu(const QString& key, QPoint globalPos) {
    if (!library_)
        return;
    const QStringList selected = browser_->selectedKeys();
    // A right click on a tile inside a selection of several acts on them all. On a tile outside
    // it, or with a single tile selected, the menu for one shape is shown.
    if (selected.size() > 1 && selected.contains(key)) {
        showMultiSelectMenu(selected, globalPos);
        return;
    }
    // Rename and Delete work on the browser's current shape, Use and Move on the clicked key. They
    // mean the same tile as long as the browser makes the clicked one current before it sends the
    // signal.
    const int index = currentIndex();
    if (index < 0)
        return;
    QMenu menu(this);
    QAction* use = menu.addAction(QStringLiteral("Use for Current Brush"));
    QAction* rename = menu.addAction(QStringLiteral("Rename..."));
    menu.addSeparator();
    QMenu* groups = buildMoveToGroupMenu(&menu, library_->groups,
                                         QString::fromStdString(library_->groups.groupOf(key.toStdString())));
    menu.addSeparator();
    QAction* remove = menu.addAction(QStringLiteral("Delete"));
    const bool unused = library_->entries[size_t(index)].usage == 0;
    remove->setEnabled(unused);
    if (!unused)
        remove->setToolTip(QStringLiteral("In use by a brush!"));
    // QMenu hides the tool tips of its actions by default; without this the reason for a disabled
    // Delete would not show.
    menu.setToolTipsVisible(true);
    QAction* chosen = menu.exec(globalPos);
    if (!chosen)
        return;
    // exec() returns the action picked, so the fixed entries are told apart by pointer. The group
    // entries belong to the submenu and are recognised by their parent.
    if (chosen == use)
        emit stampChosen(key);
    else if (chosen == rename)
        renameTipShape(index);
    else if (chosen == remove)
        deleteTipShape();
    else if (chosen->parent() == groups)
        moveToGroup({key}, chosen);
}

void StampsPanel::showMultiSelectMenu(const QStringList& keys, QPoint globalPos) {
    if (!library_)
        return;
    int unused = 0;
    for (const QString& key : keys) {
        const int index = indexOfKey(key);
        // The comparison adds 1 or 0. The index is tested first, so an unknown key adds nothing
        // and never reaches the entries.
        unused += index >= 0 && library_->entries[size_t(index)].usage == 0;
    }
    QMenu menu(this);
    QMenu* groups = buildMoveToGroupMenu(&menu, library_->groups, QString());
    groups->setTitle(QStringLiteral("Move %1 Shapes to Group").arg(keys.size()));
    menu.addSeparator();
    // With four shapes selected the caption is "Delete 4 Shapes" when none is in use, and "Delete
    // 3 Unused Shapes" when one is.
    QAction* remove =
        menu.addAction(unused == keys.size() ? QStringLiteral("Delete %1 Shapes").arg(keys.size())
                                             : QStringLiteral("Delete %1 Unused Shapes").arg(unused));
    remove->setEnabled(unused > 0);
    if (unused == 0)
        remove->setToolTip(QStringLiteral("All of them are in use by a brush!"));
    menu.setToolTipsVisible(true);
    QAction* chosen = menu.exec(globalPos);
    if (!chosen)
        return;
    if (chosen == remove)
        deleteUnusedShapes(keys);
    else if (chosen->parent() == groups)
        moveToGroup(keys, chosen);
}

// Callers must have checked library_, which is used here without a test. The groups are saved
// first, then the grid is drawn from the same groups.
void StampsPanel::saveGroupsAndRebuild() {
    library_->saveGroups();
    rebuild();
}

// The helper's result tells whether there is something to save: on false neither the stored groups
// nor the grid is touched. The library is tested first in the condition, before its groups are
// read.
void StampsPanel::moveToGroup(const QStringList& keys, const QAction* chosen) {
    if (library_ && moveKeysToGroup(this, library_->groups, keys, chosen, library_->assetIds()))
        saveGroupsAndRebuild();
}

void StampsPanel::onGroupContextMenu(const QString& groupId, QPoint globalPos) {
    if (library_ &&
        showAssetGroupMenu(this, library_->groups, groupId, globalPos, QStringLiteral("tip shapes")))
        saveGroupsAndRebuild();
}

void StampsPanel::onEmptyContextMenu(QPoint globalPos) {
    if (library_ && showEmptyGroupMenu(this, library_->groups, globalPos))
        saveGroupsAndRebuild();
}

// Folding a group is kept with the groups, so a toggle is saved like any other group edit.
void StampsPanel::onGroupToggled(const QString& groupId) {
    if (library_ && toggleGroupCollapsed(library_->groups, groupId))
        saveGroupsAndRebuild();
}

// The helper is handed the ids of the library's shapes besides the dropped keys, and the grid
// shows the new order only after the rebuild.
void StampsPanel::onItemsDropped(const QStringList& keys, const QString& targetGroupId,
                                 const QString& beforeKey) {
    if (library_ && dropKeysIntoGroup(library_->groups, keys, targetGroupId, beforeKey, library_->assetIds()))
        saveGroupsAndRebuild();
}

void StampsPanel::onGroupMoved(const QString& groupId, const QString& beforeGroupId) {
    if (library_ && moveGroupHeading(library_->groups, groupId, beforeGroupId))
        saveGroupsAndRebuild();
}

} // namespace vesk
