// The preset list's context menus: one preset's, a multi-selection's and the empty list's,
// which only brings deleted presets back. Each lives on the stack for one opening.
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/brush_preset_widget.h"

#include <QAction>
#include <QColorDialog>
#include <QMenu>
#include <QScrollArea>

namespace vesk {

namespace {

// Presets are referred to by uuid in these menus, since indices shift while a menu or dialog runs
// its own event loop. A menu is built from the current library state, run with exec, and its
// actions call back into the panel, which changes the library and then refreshes the affected
// tile. A highlight is a packed ARGB number in which 0 means that none is set. The single and
// multiple menus share the group submenu builder and pass it a callback that performs the move.
const QColor kDefaultHighlight(80, 70, 50);

// Unpacks 0xAARRGGBB: 0xFF504632 gives red 80, green 70, blue 50 and alpha 255. QColor takes alpha
// last, so the top byte is read at the end.
QColor colourOf(uint32_t argb) {
    return QColor(int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF),
                  int((argb >> 24) & 0xFF));
}

QString textOf(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

// An empty id handed to the callback means no group. When currentGroup is null the entries carry
// no check marks; otherwise the pointer is read only while the submenu is being built, so it need
// not outlive this call.
void BrushPanel::addMoveToGroupMenu(QMenu* menu, const std::string* currentGroup,
                                    const std::function<void(const std::string&)>& move) {
    QMenu* groups = menu->addMenu(QStringLiteral("Move to Group"));
    QAction* none = groups->addAction(QStringLiteral("(none)"));
    if (currentGroup) {
        none->setCheckable(true);
        none->setChecked(currentGroup->empty());
    }
    // The callback is captured by value: callers pass a lambda that becomes a temporary
    // std::function, and that is gone before the menu is executed.
    connect(none, &QAction::triggered, this, [move] { move(std::string()); });
    if (!library_.groups.empty())
        groups->addSeparator();
    for (const LibraryGroup& group : library_.groups) {
        QAction* action = groups->addAction(textOf(group.name));
        if (currentGroup) {
            action->setCheckable(true);
            action->setChecked(*currentGroup == group.id);
        }
        // The group's id is copied into the action, so a later change to the groups vector can't
        // leave it with a dangling reference.
        connect(action, &QAction::triggered, this, [move, id = group.id] { move(id); });
    }
    groups->addSeparator();
    QAction* create = groups->addAction(QStringLiteral("New Group..."));
    connect(create, &QAction::triggered, this, [this, move] {
        // An empty id from the prompt means that no group came out of it, and the presets stay
        // where they are.
        const std::string id = promptNewGroup();
        if (!id.empty())
            move(id);
    });
}

// Drops the cached preview together with the colour, with its size set to zero to match, then
// saves the preset and the layout before the tile is refreshed. An id no longer in the library is
// ignored.
void BrushPanel::clearPresetHighlight(const std::string& uuid) {
    const int index = library_.indexOfUuid(uuid);
    if (index < 0)
        return;
    BrushPreset& preset = library_.presets[size_t(index)];
    preset.highlight = 0;
    preset.preview.clear();
    preset.previewWidth = 0;
    preset.previewHeight = 0;
    library_.savePreset(preset);
    library_.saveLayout();
    refreshPresetTile(index);
}

void BrushPanel::setPresetHighlightColour(const std::string& uuid, const QColor& colour) {
    const int index = library_.indexOfUuid(uuid);
    if (index < 0)
        return;
    // QColor::rgba() packs as 0xAARRGGBB, the layout colourOf reads back. Opaque black is
    // 0xFF000000 and so remains distinct from 0, no highlight.
    library_.setPresetHighlight(uuid, uint32_t(colour.rgba()));
    refreshPresetTile(index);
}

void BrushPanel::onPresetContextMenu(int index, const QPoint& globalPos) {
    if (index < 0 || index >= int(library_.presets.size()))
        return;
    const std::string uuid = library_.presets[size_t(index)].id;
    // The multi-selection menu opens only when the clicked preset belongs to a selection of at
    // least two. A click on a preset outside the selection gets the single menu.
    if (selectedUuids_.size() > 1 && selectedUuids_.count(uuid)) {
        multiPresetContextMenu(globalPos);
        return;
    }
    const BrushPreset& preset = library_.presets[size_t(index)];
    const bool builtIn = isBuiltInPresetId(uuid);
    // Highlight and group are copied out because the reference into the presets vector may not
    // survive what happens while the menu is open.
    const uint32_t highlight = preset.highlight;
    const std::string group = preset.groupId;

    QMenu menu(this);
    QAction* favourite = menu.addAction(library_.isFavourite(uuid) ? QStringLiteral("Remove from Favourites")
                                                                   : QStringLiteral("Add to Favourites"));
    connect(favourite, &QAction::triggered, this, [this, uuid] { toggleFavourite(uuid); });
    addBrushModeMenu(&menu, this, QString::fromStdString(uuid));
    menu.addSeparator();
    QAction* rename = menu.addAction(QStringLiteral("Rename..."));
    rename->setEnabled(!builtIn);
    // The index is looked up when the action fires. If the preset has gone by then, the lookup is
    // negative and onRenamePreset returns at once.
    connect(rename, &QAction::triggered, this, [this, uuid] { onRenamePreset(library_.indexOfUuid(uuid)); });
    QAction* duplicate = menu.addAction(QStringLiteral("Duplicate Brush"));
    connect(duplicate, &QAction::triggered, this,
            [this, uuid] { onDuplicatePreset(library_.indexOfUuid(uuid)); });
    QAction* colour = menu.addAction(QStringLiteral("Set Highlight Colour..."));
    connect(colour, &QAction::triggered, this, [this, uuid, highlight] {
        // The dialog starts from the preset's present colour, or from the default when it has
        // none.
        const QColor chosen = QColorDialog::getColor(highlight != 0 ? colourOf(highlight) : kDefaultHighlight,
                                                     this, QStringLiteral("Highlight Colour"));
        if (chosen.isValid())
            setPresetHighlightColour(uuid, chosen);
    });
    QAction* random = menu.addAction(QStringLiteral("Set Random Highlight Colour"));
    connect(random, &QAction::triggered, this,
            [this, uuid] { setPresetHighlightColour(uuid, randomHighlightColour()); });
    if (highlight != 0) {
        QAction* clear = menu.addAction(QStringLiteral("Clear Highlight"));
        connect(clear, &QAction::triggered, this, [this, uuid] { clearPresetHighlight(uuid); });
    }
    menu.addSeparator();
    // Moving through the menu takes the same route as dropping the brush on a group.
    addMoveToGroupMenu(&menu, &group, [this, uuid](const std::string& target) {
        onBrushDropped(QString::fromStdString(uuid), QString::fromStdString(target), QString());
    });
    menu.addSeparator();
    QAction* remove = menu.addAction(QStringLiteral("Delete"));
    remove->setEnabled(!builtIn);
    connect(remove, &QAction::triggered, this, &BrushPanel::onDeletePreset);
    if (QAction* restore = addRestoreDeletedAction(&menu))
        connect(restore, &QAction::triggered, this, &BrushPanel::restoreLastDeleted);
    // exec returns only once the menu has closed, so the stack menu and the actions it owns
    // outlive the choice.
    menu.exec(globalPos);
}

void BrushPanel::multiPresetContextMenu(const QPoint& globalPos) {
    // This list only supplies the count for the labels. The handlers ask for the selection again
    // when they run.
    const std::vector<std::string> selection = selectedUuidsInDisplayOrder();
    const int n = int(selection.size());

    QMenu menu(this);
    menu.addAction(QStringLiteral("%1 brushes selected").arg(n))->setEnabled(false);
    menu.addSeparator();
    // A null current group leaves the entries unticked, as the selected presets may belong to
    // different groups.
    addMoveToGroupMenu(&menu, nullptr, [this](const std::string& target) { moveSelectedToGroup(target); });
    menu.addSeparator();
    QAction* colour = menu.addAction(QStringLiteral("Set Highlight Colour..."));
    connect(colour, &QAction::triggered, this, [this] {
        const QColor chosen =
            QColorDialog::getColor(kDefaultHighlight, this, QStringLiteral("Highlight Colour"));
        if (!chosen.isValid())
            return;
        // The selection is read after the dialog closes, so it reflects whatever is selected by
        // then.
        for (const std::string& uuid : selectedUuidsInDisplayOrder())
            setPresetHighlightColour(uuid, chosen);
    });
    QAction* random = menu.addAction(QStringLiteral("Set Random Highlight Colours"));
    connect(random, &QAction::triggered, this, [this] {
        // A colour is drawn for each preset separately, rather than one for the whole selection.
        for (const std::string& uuid : selectedUuidsInDisplayOrder())
            setPresetHighlightColour(uuid, randomHighlightColour());
    });
    QAction* clear = menu.addAction(QStringLiteral("Clear Highlights"));
    connect(clear, &QAction::triggered, this, [this] {
        for (const std::string& uuid : selectedUuidsInDisplayOrder())
            clearPresetHighlight(uuid);
    });
    menu.addSeparator();
    QAction* remove = menu.addAction(QStringLiteral("Delete %1 Brushes").arg(n));
    connect(remove, &QAction::triggered, this, [this] { deleteSelectedPresets(true); });
    if (QAction* restore = addRestoreDeletedAction(&menu))
        connect(restore, &QAction::triggered, this, &BrushPanel::restoreLastDeleted);
    menu.addSeparator();
    QAction* deselect = menu.addAction(QStringLiteral("Deselect All"));
    connect(deselect, &QAction::triggered, this, [this] {
        // The current preset stays selected, because it is still the one in use. The set ends up
        // empty only when there is no current preset.
        selectedUuids_.clear();
        if (!currentUuid_.isEmpty())
            selectedUuids_.insert(currentUuid_.toStdString());
        applySelectionHighlights();
    });
    menu.exec(globalPos);
}

void BrushPanel::onPresetListContextMenu(const QPoint& pos) {
    // Without deleted batches the menu would have no entries, so it isn't opened at all.
    if (deletedStack_.empty() || !presetScroll_)
        return;
    QMenu menu(this);
    if (QAction* restore = addRestoreDeletedAction(&menu))
        connect(restore, &QAction::triggered, this, &BrushPanel::restoreLastDeleted);
    // The position is taken as relative to the scroll area's viewport, not to the panel, and is
    // mapped to the screen from there.
    menu.exec(presetScroll_->viewport()->mapToGlobal(pos));
}

} // namespace vesk
