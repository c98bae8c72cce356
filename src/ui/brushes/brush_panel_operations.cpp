// The operations that change the preset library from the interface: Save, Update, Delete with
// the in-memory undo of deleted batches, Rename, Duplicate, favourites and brush modes, and the
// two questions the main window asks before it routes Delete and F2 to the library.
#include "document/document_stats.h"
#include "document/unique_ids.h"
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/brush_preset_widget.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace vesk {

namespace {

// Changes go to the library first and to the tiles after it, followed where needed by new group
// counts and a signal to the rest of the interface. Tiles, the current preset and the queue of
// pending previews all hold positions in the library's preset vector, so a removal has to shift
// every one of them together. Built-in presets are refused by Update, Delete and Rename. Deleted
// presets are captured as entries before removal and pushed as one batch, which restoring pops
// again, newest first. Where a dialog has run in between, the target is checked or looked up again
// before it is touched.
QString nameOf(const BrushPreset& preset) {
    return QString::fromUtf8(preset.name.data(), qsizetype(preset.name.size()));
}

// Below this the smudge brush would pick up nothing, which reads as a broken brush.
constexpr float kNoBlending = 0.0001f;

} // namespace

// Any of the buttons may be null and is then skipped. Call this once per set of buttons: the
// connections aren't unique, so a second call would make each click run its operation twice.
void BrushPanel::connectPresetOperations() {
    for (QPushButton* button : {importButton_, updateButton_, saveAsButton_, deleteButton_})
        if (button)
            button->setEnabled(true);
    if (importButton_)
        connect(importButton_, &QPushButton::clicked, this, &BrushPanel::onImportStamp);
    if (updateButton_)
        connect(updateButton_, &QPushButton::clicked, this, &BrushPanel::onUpdatePreset);
    if (saveAsButton_)
        connect(saveAsButton_, &QPushButton::clicked, this, &BrushPanel::onSavePreset);
    if (deleteButton_)
        connect(deleteButton_, &QPushButton::clicked, this, &BrushPanel::onDeletePreset);
}

// Builds a new preset from the current brush controls under a fresh id. Cancelling, or entering a
// name that is empty after trimming, leaves the library untouched.
void BrushPanel::onSavePreset() {
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Save Brush Preset"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Name:"), &dialog));
    auto* nameEdit = new QLineEdit(QStringLiteral("New Brush"), &dialog);
    nameEdit->selectAll();
    nameRow->addWidget(nameEdit);
    layout->addLayout(nameRow);
    auto* colours = new QCheckBox(QStringLiteral("Also save the foreground and background colours"), &dialog);
    colours->setChecked(false);
    colours->setToolTip(
        QStringLiteral("Off: the brush paints in whichever colour you'd selected when you choose it.\n"
                       "On: choosing the brush also sets the palette back to these colours"));
    layout->addWidget(colours);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* save = new QPushButton(QStringLiteral("Save"), &dialog);
    save->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    nameEdit->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Trimming comes before the empty test, so a name made only of spaces counts as no name.
    const QString name = nameEdit->text().trimmed();
    if (name.isEmpty())
        return;

    BrushPreset preset = presetFromControls();
    preset.id = makeUuidV4();
    const QByteArray utf8 = name.toUtf8();
    preset.name.assign(utf8.constData(), size_t(utf8.size()));
    preset.saveColours = colours->isChecked();
    // The colours are kept even unticked, so ticking the box later on has colours to bring.
    if (colourSource) {
        const auto [foreground, background] = colourSource();
        preset.foreground = foreground;
        preset.background = background;
    } else {
        // Without a colour source there is nothing to store, so the flag is forced off whatever
        // the box says.
        preset.saveColours = false;
    }
    // Thumbnails are rendered before the preset is added, so the library's copy and the new tile
    // have them from the start.
    preset.renderThumbnails();
    library_.addPreset(preset);
    // The new preset sits at the end of the vector: with 12 presets after the addition, its tile
    // gets index 11.
    addPresetTile(int(library_.presets.size()) - 1);
    updateGroupCounts();
    if (unsavedEdits_)
        setUnsavedEdits(false);
}

// Overwrites the current preset with the state of the controls, while its identity stays as it
// was.
void BrushPanel::onUpdatePreset() {
    if (currentIndex_ < 0 || currentIndex_ >= int(library_.presets.size())) {
        QMessageBox::information(this, QStringLiteral("No Preset Selected"),
                                 QStringLiteral("Select a preset first, then click Update to overwrite it."));
        return;
    }
    const BrushPreset& stored = library_.presets[size_t(currentIndex_)];
    if (isBuiltInPresetId(stored.id)) {
        QMessageBox::information(
            this, QStringLiteral("Cannot Update"),
            QStringLiteral("Built-in presets cannot be updated. Use Save to create a copy."));
        return;
    }
    // The controls describe the brush, not which preset it is, so id, name and the choice to save
    // colours are carried over from the stored one. Keeping the id makes this an overwrite rather
    // than a second preset.
    BrushPreset preset = presetFromControls();
    preset.id = stored.id;
    preset.name = stored.name;
    preset.saveColours = stored.saveColours;
    if (colourSource) {
        const auto [foreground, background] = colourSource();
        preset.foreground = foreground;
        preset.background = background;
    } else {
        preset.saveColours = false;
    }
    preset.renderThumbnails();
    library_.updatePreset(currentIndex_, preset);

    if (BrushPresetWidget* tile = tileForIndex(currentIndex_)) {
        tile->reloadFromPreset(library_.presets[size_t(currentIndex_)]);
        const int mode = viewMode();
        // Only these view modes have the tile's preview rendered again; in the others reloading
        // the tile is enough.
        if (mode == 1 || mode == 2)
            renderPresetPreview(tile, currentIndex_);
        emit libraryChanged();
    }
    if (unsavedEdits_)
        setUnsavedEdits(false);
}

// With fewer than two presets selected, the current preset is the target, not the selection, so
// this works with an empty selection too.
void BrushPanel::onDeletePreset() {
    if (selectedUuids_.size() < 2)
        deleteCurrentPreset(true);
    else
        deleteSelectedPresets(true);
}

// Pass false to delete without asking. The refusal of built-in presets applies either way.
void BrushPanel::deleteCurrentPreset(bool confirm) {
    if (currentIndex_ < 0 || currentIndex_ >= int(library_.presets.size()))
        return;
    const BrushPreset& preset = library_.presets[size_t(currentIndex_)];
    if (isBuiltInPresetId(preset.id)) {
        QMessageBox::information(this, QStringLiteral("Cannot Delete"),
                                 QStringLiteral("Built-in presets cannot be deleted."));
        return;
    }
    // The name is copied because the reference to the preset may be stale once the question has
    // been answered, and the undo label still needs it.
    const QString name = nameOf(preset);
    if (confirm && QMessageBox::question(this, QStringLiteral("Delete Preset"),
                                         QStringLiteral("Delete preset '%1'?").arg(name),
                                         QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // The question ran an event loop: the current preset is looked up again.
    if (currentIndex_ < 0 || currentIndex_ >= int(library_.presets.size()))
        return;
    // The entry must be taken before the removal: afterwards the same index names the following
    // preset, or none.
    std::vector<BrushLibraryEntry> entries{libraryEntryAt(currentIndex_)};
    removePresetAt(currentIndex_);
    rememberDeleted(std::move(entries), QStringLiteral("\"%1\"").arg(name));
    updateGroupCounts();
    emit libraryChanged();
}

// Deletes the selected presets that aren't built in and stores them as a single batch, so one undo
// brings them all back. If only built-in presets are selected, it says so and changes nothing.
void BrushPanel::deleteSelectedPresets(bool confirm) {
    const std::vector<std::string> ordered = selectedUuidsInDisplayOrder();
    std::vector<std::string> deletable;
    for (const std::string& uuid : ordered)
        if (!isBuiltInPresetId(uuid))
            deletable.push_back(uuid);
    if (deletable.empty()) {
        QMessageBox::information(this, QStringLiteral("Cannot Delete"),
                                 QStringLiteral("Built-in presets cannot be deleted."));
        return;
    }
    if (confirm) {
        QString text = QStringLiteral("Delete %1 presets?").arg(deletable.size());
        // With five selected and two of them built in, the question asks about 3 presets and adds
        // that 2 will be skipped.
        const size_t skipped = ordered.size() - deletable.size();
        if (skipped > 0)
            text += QStringLiteral("\n(%1 built-in presets will be skipped.)").arg(skipped);
        if (QMessageBox::question(this, QStringLiteral("Delete Presets"), text,
                                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
    }
    std::vector<BrushLibraryEntry> entries;
    for (const std::string& uuid : deletable) {
        // The index is looked up afresh for each id because every removal shifts the later presets
        // down. When presets 2 and 5 are deleted in that order, the second is found at 4. An id
        // that vanished during the question is passed over.
        const int index = library_.indexOfUuid(uuid);
        if (index < 0)
            continue;
        entries.push_back(libraryEntryAt(index));
        removePresetAt(index);
    }
    rememberDeleted(std::move(entries), QStringLiteral("%1 brushes").arg(deletable.size()));
    updateGroupCounts();
    emit libraryChanged();
}

// Takes one preset out of the selection, the tiles, the current index, the library and the preview
// queue. It doesn't record an undo entry, refresh group counts or emit signals; callers do that
// once, after their last removal.
void BrushPanel::removePresetAt(int index) {
    if (index < 0 || index >= int(library_.presets.size()))
        return;
    // This has to come before the library removal, while the index still leads to the right id.
    selectedUuids_.erase(library_.presets[size_t(index)].id);
    const auto it = std::find_if(tiles_.begin(), tiles_.end(),
                                 [index](const BrushPresetWidget* tile) { return tile->index == index; });
    if (it != tiles_.end()) {
        BrushPresetWidget* tile = *it;
        tile->hide();
        tile->setParent(nullptr);
        // The tile may be the one whose menu or key started this.
        tile->deleteLater();
        tiles_.erase(it);
    }
    // Removing the current preset leaves none current. Removing an earlier one only moves it:
    // current 5 becomes 4 when 3 is removed, and the uuid stays valid.
    if (currentIndex_ == index) {
        currentIndex_ = -1;
        currentUuid_.clear();
    } else if (currentIndex_ > index) {
        --currentIndex_;
    }
    library_.removePreset(index);
    // Tiles behind the gap move down by one, so each index again names the preset that the tile
    // shows.
    for (BrushPresetWidget* tile : tiles_)
        if (tile->index > index)
            --tile->index;
    // Previews waiting for a tile follow it to its new index; the removed one's is dropped.
    pendingStrokePreviews_.erase(
        std::remove(pendingStrokePreviews_.begin(), pendingStrokePreviews_.end(), index),
        pendingStrokePreviews_.end());
    // The removed index has already been erased from the queue, so no two entries collapse into
    // one here: 3 and 5 with 4 removed become 3 and 4.
    for (int& pending : pendingStrokePreviews_)
        if (pending > index)
            --pending;
}

BrushLibraryEntry BrushPanel::libraryEntryAt(int index) const {
    return BrushLibraryEntry::fromLibrary(library_, index);
}

// An empty batch isn't stored, so an undo can't turn out to restore nothing.
void BrushPanel::rememberDeleted(std::vector<BrushLibraryEntry> entries, const QString& label) {
    if (entries.empty())
        return;
    deletedStack_.push_back(DeletedPresetBatch{label, std::move(entries)});
    // The stack grows by one batch per call, so dropping the oldest, at the front, is enough to
    // keep it within the limit.
    if (deletedStack_.size() > kMaxDeletedBatches)
        deletedStack_.erase(deletedStack_.begin());
}

// Puts the newest batch back, including favourite status and place among the favourites where the
// entry recorded them. The batch leaves the stack first, so the next call gets the one before it.
void BrushPanel::restoreLastDeleted() {
    if (deletedStack_.empty())
        return;
    DeletedPresetBatch batch = std::move(deletedStack_.back());
    deletedStack_.pop_back();

    for (BrushLibraryEntry& entry : batch.entries) {
        // The id is copied first because the preset may be moved out of the entry below, while the
        // favourite steps still need it.
        const std::string uuid = entry.preset.id;
        // If the id is already in the library the preset isn't added twice, but its favourite
        // state is still restored.
        if (library_.indexOfUuid(uuid) < 0) {
            BrushPreset preset = std::move(entry.preset);
            // A group deleted in the meantime can't take the preset back, so it returns ungrouped
            // instead of pointing at a missing group.
            if (!preset.groupId.empty() && library_.indexOfGroup(preset.groupId) < 0)
                preset.groupId.clear();
            library_.presets.push_back(std::move(preset));
            // The local preset has been moved from, so the copy now in the vector is the one to
            // save.
            library_.savePreset(library_.presets.back());
            library_.saveLayout();
        }
        if (!entry.wasFavourite)
            continue;
        std::vector<std::string>& favourites = library_.favourites;
        // The preset is first appended to the favourites if it is missing, and the steps below
        // then move it into place.
        if (!library_.isFavourite(uuid) && library_.indexOfUuid(uuid) >= 0) {
            favourites.push_back(uuid);
            library_.saveLayout();
        }
        const auto at = std::find(favourites.begin(), favourites.end(), uuid);
        // An entry naming itself as its successor is left where it is: once erased it couldn't be
        // found as an anchor.
        if (at == favourites.end() || uuid == entry.nextFavouriteId)
            continue;
        favourites.erase(at);
        // The successor is searched for after the erase, since erasing invalidates iterators.
        // Favourites A, C, B with successor C become A, C and then A, B, C. With no successor, or
        // one that is no longer a favourite, the preset goes to the end.
        const auto before = entry.nextFavouriteId.empty()
                                ? favourites.end()
                                : std::find(favourites.begin(), favourites.end(), entry.nextFavouriteId);
        favourites.insert(before, uuid);
        library_.saveLayout();
    }
    // The whole grid is rebuilt rather than single tiles added, as restored presets needn't belong
    // at its end.
    rebuildPresetGrid();
    updateGroupCounts();
    emit libraryChanged();
}

// Returns null and leaves the menu alone when there is nothing to restore. The caller connects the
// returned action, which is why this can be const.
QAction* BrushPanel::addRestoreDeletedAction(QMenu* menu) const {
    if (!menu || deletedStack_.empty())
        return nullptr;
    const QList<QAction*> actions = menu->actions();
    // The separator is added only below a visible entry, so a menu holding just this action
    // doesn't start with a line.
    if (std::any_of(actions.begin(), actions.end(),
                    [](const QAction* action) { return action->isVisible() && !action->isSeparator(); }))
        menu->addSeparator();
    const DeletedPresetBatch& newest = deletedStack_.back();
    // The plural follows the newest batch, while the number counts batches, not brushes: one brush
    // on top of two older batches reads "Undo Deleted Brush (3)".
    QAction* action = menu->addAction(QStringLiteral("Undo Deleted Brush%1 (%2)")
                                          .arg(newest.entries.size() < 2 ? QString() : QStringLiteral("es"))
                                          .arg(deletedStack_.size()));
    action->setToolTip(QStringLiteral("Restore %1").arg(newest.label));
    return action;
}

void BrushPanel::onRenamePreset(int index) {
    if (index < 0 || index >= int(library_.presets.size()))
        return;
    if (isBuiltInPresetId(library_.presets[size_t(index)].id)) {
        QMessageBox::information(this, QStringLiteral("Cannot Rename"),
                                 QStringLiteral("Built-in presets can't be renamed. Save a copy first."));
        return;
    }
    // Both id and old name are kept by value, because the index may name another preset after the
    // dialog.
    const std::string uuid = library_.presets[size_t(index)].id;
    const QString oldName = nameOf(library_.presets[size_t(index)]);
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("Rename Brush Preset"),
                                               QStringLiteral("New name:"), QLineEdit::Normal, oldName, &ok);
    if (!ok)
        return;
    const QString newName = text.trimmed();
    if (newName.isEmpty() || newName == oldName)
        return;
    // The dialog ran an event loop: the preset is found again by its id.
    index = library_.indexOfUuid(uuid);
    if (index < 0)
        return;
    // A full copy is edited, so everything apart from the name reaches updatePreset unchanged.
    BrushPreset renamed = library_.presets[size_t(index)];
    const QByteArray utf8 = newName.toUtf8();
    renamed.name.assign(utf8.constData(), size_t(utf8.size()));
    // The statistics are told both names, so that they can follow the rename.
    StatsStore::instance().brushRenamed(oldName, newName);
    library_.updatePreset(index, renamed);
    rebuildPresetGrid();
    onPresetClicked(index, Qt::NoModifier);
}

void BrushPanel::onDuplicatePreset(int index) {
    if (index < 0 || index >= int(library_.presets.size()))
        return;
    // Copied by value on purpose: adding the duplicate may reallocate the vector, and the source's
    // order and group are read after that.
    const BrushPreset source = library_.presets[size_t(index)];
    BrushPreset copy = source;
    copy.id = makeUuidV4();
    copy.name = uniqueDuplicateName(source.name);
    library_.addPreset(copy);

    // The copy goes right after its source: before the next preset of the source's group.
    const BrushPreset* successor = nullptr;
    // Finds the lowest order above the source's within its group. With the source at 2 and others
    // at 1, 3 and 5, the one at 3 is chosen. The copy itself is excluded, as it mustn't be its own
    // successor.
    for (const BrushPreset& other : library_.presets) {
        if (other.id == source.id || other.id == copy.id || other.groupId != source.groupId ||
            other.order <= source.order)
            continue;
        if (!successor || other.order < successor->order)
            successor = &other;
    }
    // An empty successor id means that the source was the last of its group.
    library_.movePreset(copy.id, source.groupId, successor ? successor->id : std::string());
    rebuildPresetGrid();
    updateGroupCounts();
    // The copy is found by id, since its position may have changed with the move.
    onPresetClicked(library_.indexOfUuid(copy.id), Qt::NoModifier);
}

// Compares exact names across the whole library, regardless of group. "Round" gives "Round copy",
// then "Round copy 2"; duplicating "Round copy" itself gives "Round copy copy".
std::string BrushPanel::uniqueDuplicateName(const std::string& base) const {
    const auto taken = [this](const std::string& name) {
        return std::any_of(library_.presets.begin(), library_.presets.end(),
                           [&name](const BrushPreset& preset) { return preset.name == name; });
    };
    std::string candidate = base + " copy";
    for (int n = 2; taken(candidate) && n < INT_MAX; ++n)
        candidate = base + " copy " + std::to_string(n);
    return candidate;
}

void BrushPanel::toggleFavourite(const std::string& uuid) {
    const bool on = !library_.isFavourite(uuid);
    library_.setFavourite(uuid, on);
    const int index = library_.indexOfUuid(uuid);
    // A preset may have no tile at the moment; the library is changed regardless, and a tile is
    // repainted only if its mark differs.
    if (BrushPresetWidget* tile = index >= 0 ? tileForIndex(index) : nullptr)
        if (tile->favourite != on) {
            tile->favourite = on;
            tile->update();
        }
    emit favouritesChanged();
}

// Changes the type in place and saves it. Choosing the type a preset already has does nothing,
// apart from the smudge repair below.
void BrushPanel::setPresetBrushType(const std::string& uuid, BrushType type) {
    const int index = library_.indexOfUuid(uuid);
    if (index < 0)
        return;
    BrushPreset& preset = library_.presets[size_t(index)];
    if (type == preset.brushType) {
        // Choosing Smudge again mends a smudge brush that picks up nothing.
        if (type != BrushType::Smudge || preset.blending > kNoBlending)
            return;
        preset.blending = 1.0f;
    } else {
        preset.brushType = type;
        // A brush turned into a smudge brush with blending 0 is raised to 1, while one at 0.4
        // keeps its value.
        if (type == BrushType::Smudge && preset.blending <= kNoBlending)
            preset.blending = 1.0f;
    }
    library_.savePreset(preset);
    library_.saveLayout();
    if (BrushPresetWidget* tile = tileForIndex(index))
        tile->reloadFromPreset(preset);
    // If this preset is the one in use, the controls are loaded from it again; otherwise they
    // would go on showing the old mode.
    if (QString::fromStdString(uuid) == currentUuid_) {
        applyPresetToControls(library_.presets[size_t(index)]);
        emit presetSelected(currentUuid_);
    }
    emit libraryChanged();
}

// Works through the panel argument alone. If the panel is null, or the id is empty or unknown, no
// submenu is added.
void BrushPanel::addBrushModeMenu(QMenu* menu, BrushPanel* panel, const QString& uuid) {
    if (!menu || !panel || uuid.isEmpty())
        return;
    const std::string id = uuid.toStdString();
    const BrushPreset* preset = panel->library().findByUuid(id);
    if (!preset)
        return;
    QMenu* modes = menu->addMenu(QStringLiteral("Set Brush Mode"));
    const std::pair<const char*, BrushType> entries[] = {
        {"Brush", BrushType::Brush}, {"Eraser", BrushType::Eraser}, {"Smudge", BrushType::Smudge}};
    for (const auto& [label, type] : entries) {
        QAction* action = modes->addAction(QString::fromLatin1(label));
        action->setCheckable(true);
        action->setChecked(preset->brushType == type);
        // The guarded pointer turns null if the panel is destroyed, so the action never calls into
        // a dead one. The type gets its own capture because C++17 lambdas can't capture a
        // structured binding directly.
        QPointer<BrushPanel> target(panel);
        QObject::connect(action, &QAction::triggered, panel, [target, id, type = type] {
            if (target)
                target->setPresetBrushType(id, type);
        });
    }
}

// Searches in the library's vector order, which needn't be the order on screen, and selects the
// match like a plain click. False means there is no such preset and the selection is unchanged.
bool BrushPanel::selectFirstPresetOfType(BrushType type) {
    for (size_t i = 0; i < library_.presets.size(); ++i)
        if (library_.presets[i].brushType == type) {
            onPresetClicked(int(i), Qt::NoModifier);
            return true;
        }
    return false;
}

// True only with a valid current preset and a visible browser, and either library focus or the
// mouse over the preset list. Focus in the search field overrides both, so that Delete there edits
// the text instead of removing a brush.
bool BrushPanel::wantsLibraryShortcut() const {
    if (currentIndex_ < 0 || currentIndex_ >= int(library_.presets.size()))
        return false;
    if (!presetBrowser_ || !presetBrowser_->isVisible())
        return false;
    if (searchEdit_ && searchEdit_->hasFocus())
        return false;
    return libraryFocus_ || isPresetListWidget(QApplication::widgetAt(QCursor::pos()));
}

// Accepts the scroll area, its viewport and anything inside them, tiles included. Null is a normal
// input: widgetAt returns it when the cursor is over none of the application's widgets.
bool BrushPanel::isPresetListWidget(const QWidget* widget) const {
    if (!presetScroll_ || !widget)
        return false;
    return widget == presetScroll_ || widget == presetScroll_->viewport() ||
           presetScroll_->isAncestorOf(widget);
}

} // namespace vesk
