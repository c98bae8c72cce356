// The lasso preset panel's commands: the menus of a tile and of a folder heading, new folders,
// renaming and duplicating, favourites, and deleting presets onto the session's undo stack.
// Each ends with a rebuild, which announces the library change.
#include "document/document_stats.h"
#include "document/unique_ids.h"
#include "ui/panels/lasso_preset_panel.h"

#include <QAction>
#include <QFile>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>

#include <algorithm>

namespace vesk {

namespace {

// The trimmed answer of a one-line input dialog; empty when cancelled or blank.
QString askName(QWidget* parent, const QString& title, const QString& label, const QString& text) {
    // A cancel and a blank answer both come back empty, so callers need one test: an answer of
    // three spaces is trimmed to nothing and counts as a cancel.
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
    return ok ? answer.trimmed() : QString();
}

} // namespace

// Runs the menu and hands the choice to the method that does the work. Applying and overwriting
// end in signals, because the window holds the settings; the other entries edit library_ from
// here.
void LassoPresetPanel::showPresetMenu(int index, QPoint globalPos) {
    if (!validIndex(index))
        return;
    const LassoPaintPreset& preset = library_.presets[size_t(index)];
    // Copied because menu.exec runs an event loop: if the presets vector changes meanwhile, the
    // reference above may dangle, while the copied uuid still names the preset.
    const std::string uuid = preset.uuid;
    const bool favourite =
        std::find(library_.favourites.begin(), library_.favourites.end(), uuid) != library_.favourites.end();

    QMenu menu(this);
    QAction* apply = menu.addAction(QStringLiteral("Apply"));
    QAction* overwrite = menu.addAction(QStringLiteral("Overwrite with Current Settings"));
    menu.addSeparator();
    QAction* favouriteAction = menu.addAction(favourite ? QStringLiteral("Remove from Favourites")
                                                        : QStringLiteral("Add to Favourites"));
    menu.addSeparator();
    QMenu* move = menu.addMenu(QStringLiteral("Move to Folder"));
    QAction* topLevel = move->addAction(QStringLiteral("(top level)"));
    // Pairs a folder's action with its id. The choice is matched by pointer, so two folders of the
    // same name stay apart.
    QList<QPair<QAction*, std::string>> folders;
    for (const LassoPresetGroup& group : library_.groups)
        folders.append({move->addAction(QString::fromStdString(group.name)), group.id});
    menu.addSeparator();
    QAction* rename = menu.addAction(QStringLiteral("Rename..."));
    QAction* duplicate = menu.addAction(QStringLiteral("Duplicate"));
    menu.addSeparator();
    QAction* remove = menu.addAction(QStringLiteral("Delete"));
    // Null when no deleted preset is kept, hence the extra test before the comparison below.
    QAction* restore = addRestoreAction(&menu);

    // Blocks until an entry is picked or the menu is dismissed, which gives null.
    QAction* chosen = menu.exec(globalPos);
    if (!chosen)
        return;
    // The menu's own loop may have let the library change; the index is checked again.
    if (chosen == apply) {
        choosePreset(index);
    } else if (chosen == overwrite) {
        emit overwriteRequested(index);
    } else if (chosen == favouriteAction) {
        toggleFavourite(uuid);
    } else if (chosen == topLevel) {
        library_.setPresetGroup(index, std::string());
        rebuild();
    } else if (chosen == rename) {
        renamePreset(index);
    } else if (chosen == duplicate) {
        duplicatePreset(index);
    } else if (chosen == remove) {
        deletePreset(index);
    } else if (restore && chosen == restore) {
        restoreDeletedPreset();
    } else {
        for (const auto& [action, id] : folders)
            if (chosen == action) {
                library_.setPresetGroup(index, id);
                rebuild();
            }
    }
}

// Favourites are a list of uuids apart from the presets, so a toggle edits and saves that list and
// leaves the preset alone. A new favourite goes to the end. Listeners hear libraryChanged from the
// rebuild first, then favouritesChanged.
void LassoPresetPanel::toggleFavourite(const std::string& uuid) {
    if (library_.indexOfUuid(uuid) < 0)
        return;
    auto& favourites = library_.favourites;
    const auto it = std::find(favourites.begin(), favourites.end(), uuid);
    if (it == favourites.end())
        favourites.push_back(uuid);
    else
        favourites.erase(it);
    library_.saveFavourites();
    rebuild();
    emit favouritesChanged();
}

void LassoPresetPanel::renamePreset(int index) {
    if (!validIndex(index))
        return;
    const QString oldName = QString::fromStdString(library_.presets[size_t(index)].name);
    const QString name = askName(this, QStringLiteral("Rename Preset"), QStringLiteral("Name:"), oldName);
    // The dialog ran an event loop, so the index is tested again before it is used.
    if (name.isEmpty() || !validIndex(index))
        return;
    // An unnamed preset or an unchanged name gives the statistics nothing to carry over; the file
    // is still written and the list rebuilt.
    if (!oldName.isEmpty() && oldName != name)
        StatsStore::instance().lassoPresetRenamed(oldName, name);
    library_.presets[size_t(index)].name = name.toStdString();
    library_.savePresetFile(index);
    rebuild();
}

// The copy keeps its source's folder, settings and preview. Names may repeat: duplicating "Wash"
// twice gives two presets called "Wash copy".
void LassoPresetPanel::duplicatePreset(int index) {
    if (!validIndex(index))
        return;
    LassoPaintPreset copy = library_.presets[size_t(index)];
    copy.name += " copy";
    // Preset files are found by uuid, so with the old one the copy would share its source's file.
    copy.uuid = makeUuid();
    library_.presets.push_back(std::move(copy));
    const int at = int(library_.presets.size()) - 1;
    library_.savePresetFile(at);
    library_.saveOrder();
    // With 5 presets before, the copy is at index 5. It becomes current without presetChosen being
    // emitted.
    currentIndex_ = at;
    rebuild();
}

void LassoPresetPanel::showFolderMenu(const QString& id, QPoint globalPos) {
    if (library_.indexOfGroup(id.toStdString()) < 0)
        return;
    QMenu menu(this);
    QAction* rename = menu.addAction(QStringLiteral("Rename Folder..."));
    QAction* exportPack = menu.addAction(QStringLiteral("Export Folder as Pack..."));
    menu.addSeparator();
    QAction* remove = menu.addAction(QStringLiteral("Delete Folder"));
    QAction* chosen = menu.exec(globalPos);
    // A dismissed menu gives null, which equals none of the three actions, so nothing runs.
    if (chosen == rename)
        renameFolder(id);
    else if (chosen == exportPack)
        exportFolderAsPack(id);
    else if (chosen == remove)
        deleteFolder(id);
}

void LassoPresetPanel::renameFolder(const QString& id) {
    const int folder = library_.indexOfGroup(id.toStdString());
    if (folder < 0)
        return;
    const QString name = askName(this, QStringLiteral("Rename Folder"), QStringLiteral("Folder name:"),
                                 QString::fromStdString(library_.groups[size_t(folder)].name));
    if (name.isEmpty())
        return;
    // Looked up again by id, since the folders may have changed while the dialog was open. If this
    // one is gone, the new name is dropped and the rebuild alone follows.
    const int still = library_.indexOfGroup(id.toStdString());
    if (still >= 0) {
        library_.groups[size_t(still)].name = name.toStdString();
        library_.saveGroups();
    }
    rebuild();
}

void LassoPresetPanel::deleteFolder(const QString& id) {
    const int folder = library_.indexOfGroup(id.toStdString());
    if (folder < 0)
        return;
    const QString name = QString::fromStdString(library_.groups[size_t(folder)].name);
    // No is the default button, so a stray Enter keeps the folder. Unlike a preset, a deleted
    // folder does not go onto deleted_, so the panel's menu cannot bring it back.
    const auto answer = QMessageBox::question(
        this, QStringLiteral("Delete Folder"),
        QStringLiteral("Delete the folder \"%1\"?").arg(name) +
            QStringLiteral(
                "\n\nThe presets in it are kept - they move back out to the top with other loose items"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    library_.removeGroup(id.toStdString());
    rebuild();
}

// The field starts as "Folder", so Enter at once makes a folder of that name. The name is not
// compared with existing ones here.
void LassoPresetPanel::newFolder() {
    const QString name =
        askName(this, QStringLiteral("New Folder"), QStringLiteral("Folder name:"), QStringLiteral("Folder"));
    if (name.isEmpty())
        return;
    library_.createFolder(name.toStdString());
    rebuild();
}

// The file goes first; the undo entry, favourites, list and order change once it is gone. A failed
// delete therefore leaves all four as they were.
void LassoPresetPanel::deletePreset(int index) {
    if (!validIndex(index))
        return;
    const QString name = QString::fromStdString(library_.presets[size_t(index)].name);
    const auto answer = QMessageBox::question(this, QStringLiteral("Delete Preset"),
                                              QStringLiteral("Delete \"%1\"?").arg(name),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes || !validIndex(index))
        return;
    // Taken before the erase, because later indices then shift down by one: with preset 4 current,
    // deleting preset 2 makes it 3, and the uuid finds it there.
    const std::string keep = currentPresetUuid().toStdString();
    const LassoPaintPreset preset = library_.presets[size_t(index)];

    // The library reads every file of its folder at the next start, whatever the order file
    // says: a file that stays would bring the preset back, so the delete stops here.
    const QString path = library_.presetFilePath(preset.uuid);
    // The result is not used: a file that was missing already must not block the delete, so the
    // test for existence decides.
    QFile::remove(path);
    if (QFile::exists(path)) {
        QMessageBox::warning(
            this, QStringLiteral("Delete Preset"),
            QStringLiteral("Could not delete the file of \"%1\"; the preset was kept.").arg(name));
        return;
    }
    rememberDeletedPreset(preset, index);
    auto& favourites = library_.favourites;
    const auto it = std::find(favourites.begin(), favourites.end(), preset.uuid);
    if (it != favourites.end()) {
        favourites.erase(it);
        library_.saveFavourites();
    }
    library_.presets.erase(library_.presets.begin() + index);
    library_.saveOrder();

    const int kept = keep.empty() ? -1 : library_.indexOfUuid(keep);
    // If the deleted preset was current, or none was, the one that takes its place becomes
    // current, or else the last. Deleting index 5 of 6 gives min(5, 4) = 4; deleting the sole
    // preset gives min(0, -1) = -1, which means none.
    currentIndex_ = kept >= 0 ? kept : std::min(index, int(library_.presets.size()) - 1);
    rebuild();
}

// Takes the newest entry off the end, so repeated calls walk back through the deletions.
void LassoPresetPanel::restoreDeletedPreset() {
    if (deleted_.empty())
        return;
    DeletedPreset entry = std::move(deleted_.back());
    deleted_.pop_back();
    // The stored position dates from the delete and the list may have changed since, so the index
    // addPreset returns becomes current, not entry.position.
    currentIndex_ = library_.addPreset(std::move(entry.preset), entry.position);
    rebuild();
}

} // namespace vesk
