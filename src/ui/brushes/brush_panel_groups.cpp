// Brush groups: making, collapsing and the header menu of a group, moving the selection into
// one, and dragging tiles between and within groups with the drop feedback and the auto-scroll.
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/brush_preset_widget.h"
#include "ui/library/library_flow_area.h"
#include "ui/library/library_group_section.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QCursor>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace vesk {

namespace {

// Takes the bytes as UTF-8 and passes the length explicitly, so the text does not depend on a
// terminating zero. bytesOf is the way back, and group names go through this pair between the
// library and the dialogs.
QString textOf(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::string bytesOf(const QString& s) {
    // The byte array needs a name of its own: constData points into it, and it must live until the
    // string has copied the bytes.
    const QByteArray utf8 = s.toUtf8();
    return std::string(utf8.constData(), size_t(utf8.size()));
}

} // namespace

// Either widget may be absent, and its wiring is then left out. The button is enabled in the same
// step that gives it a handler.
void BrushPanel::connectGroupOperations() {
    if (newGroupButton_) {
        newGroupButton_->setEnabled(true);
        connect(newGroupButton_, &QToolButton::clicked, this, &BrushPanel::onNewGroup);
    }
    if (presetScroll_)
        connect(presetScroll_, &QWidget::customContextMenuRequested, this,
                &BrushPanel::onPresetListContextMenu);
}

void BrushPanel::connectGroupSection(LibraryGroupSection* section) {
    if (!section)
        return;
    connect(section, &LibraryGroupSection::toggleCollapsed, this, &BrushPanel::onToggleGroup);
    connect(section, &LibraryGroupSection::headerContextMenu, this, &BrushPanel::onGroupHeaderContextMenu);
}

// The four drag signals drive one sequence: the start runs the auto-scroll timer, moves repaint
// the feedback, a drop files the brushes, and the finish stops the timer and clears whatever
// feedback is left.
void BrushPanel::connectPresetTile(BrushPresetWidget* tile) {
    if (!tile)
        return;
    connect(tile, &BrushPresetWidget::contextMenuRequested, this, &BrushPanel::onPresetContextMenu);
    connect(tile, &BrushPresetWidget::dragStarted, this, &BrushPanel::onPresetDragStarted);
    connect(tile, &BrushPresetWidget::dragMovedTo, this, &BrushPanel::onPresetDragMovedTo);
    connect(tile, &BrushPresetWidget::dragDroppedAt, this, &BrushPanel::onPresetDragDroppedAt);
    connect(tile, &BrushPresetWidget::dragFinished, this, &BrushPanel::onPresetDragFinished);
}

void BrushPanel::onNewGroup() {
    promptNewGroup();
}

// Returns the id of the new group, or an empty string when the dialog is cancelled or the name is
// blank, so a caller must test for empty before using it. The name is trimmed first: "  Inks "
// becomes "Inks", and three spaces create nothing.
std::string BrushPanel::promptNewGroup() {
    bool ok = false;
    const QString text =
        QInputDialog::getText(this, QStringLiteral("New Brush Group"), QStringLiteral("Group name:"),
                              QLineEdit::Normal, QStringLiteral("Group"), &ok);
    const QString name = text.trimmed();
    if (!ok || name.isEmpty())
        return std::string();
    const std::string id = library_.createGroup(bytesOf(name));
    rebuildPresetGrid();
    return id;
}

// Flips the flag on the library's own entry through a reference, then saves the layout and
// rebuilds the grid from it. An id the library does not know is ignored.
void BrushPanel::onToggleGroup(const QString& id) {
    const int index = library_.indexOfGroup(id.toStdString());
    if (index < 0)
        return;
    LibraryGroup& group = library_.groups[size_t(index)];
    group.collapsed = !group.collapsed;
    library_.saveLayout();
    rebuildPresetGrid();
}

QColor BrushPanel::randomHighlightColour() {
    QRandomGenerator* random = QRandomGenerator::global();
    // Each draw is 32 bits wide but is held in 64, so the products below cannot overflow.
    // Multiplying by n and shifting right by 32 scales a draw to 0..n-1. A draw of 0x80000000
    // gives 110 + 60 = 170 for value or saturation and 180 for hue. Value and saturation therefore
    // stay within 110..229, which avoids near-black and grey, and hue within 0..359.
    const quint64 r1 = random->generate();
    const quint64 r2 = random->generate();
    const quint64 r3 = random->generate();
    const int value = 110 + int((r1 * 120) >> 32);
    const int saturation = 110 + int((r2 * 120) >> 32);
    const int hue = int((r3 * 360) >> 32);
    return QColor::fromHsv(hue, saturation, value, 255);
}

// Zero means no highlight. Any other colour is made opaque before it is compared or stored, so
// 0x00504632 is kept as 0xFF504632. Opaque black, 0xFF000000, is not zero and so remains a colour
// instead of clearing the group.
void BrushPanel::setGroupHighlight(const std::string& groupId, uint32_t argb) {
    const uint32_t stored = argb != 0 ? (0xFF000000u | argb) : 0;
    bool members = false;
    bool changed = false;
    for (BrushPreset& preset : library_.presets) {
        if (preset.groupId != groupId)
            continue;
        // Set before the comparison below, so that clearing a group whose presets have no
        // highlight still counts it as having members.
        members = true;
        // A preset that already has this colour keeps its preview and is not saved again.
        if (preset.highlight == stored)
            continue;
        changed = true;
        preset.highlight = stored;
        // The stored stroke was drawn in the ink of the old highlight: a light tile would keep a
        // light stroke for good.
        preset.preview.clear();
        preset.previewWidth = 0;
        preset.previewHeight = 0;
        library_.savePreset(preset);
    }
    // Clearing writes the layout whenever the group has presets, a colour only when one changed.
    if (changed || (stored == 0 && members))
        library_.saveLayout();
    refreshGroupTiles(groupId);
}

// The handlers capture the group's id, not its index, and those that need a position look it up
// again when they run. The name and the count of deletable brushes are captured as they stood when
// the menu opened, and serve only for the texts shown to the user.
void BrushPanel::onGroupHeaderContextMenu(const QString& id, const QPoint& globalPos) {
    const std::string gid = id.toStdString();
    const int index = library_.indexOfGroup(gid);
    if (index < 0)
        return;
    const QString name = textOf(library_.groups[size_t(index)].name);
    int deletable = 0;
    for (const BrushPreset& preset : library_.presets)
        if (preset.groupId == gid && !isBuiltInPresetId(preset.id))
            ++deletable;

    QMenu menu(this);
    QAction* rename = menu.addAction(QStringLiteral("Rename Group..."));
    menu.addSeparator();
    QAction* colour = menu.addAction(QStringLiteral("Set Group Highlight Colour..."));
    QAction* random = menu.addAction(QStringLiteral("Random Group Highlight Colour"));
    QAction* clear = menu.addAction(QStringLiteral("Clear Group Highlights"));
    menu.addSeparator();
    QAction* up = menu.addAction(QStringLiteral("Move Group Up"));
    // The first group cannot go up and the last cannot go down: with three groups, index 0 has
    // only Down, index 2 only Up, and index 1 has both.
    up->setEnabled(index > 0);
    QAction* down = menu.addAction(QStringLiteral("Move Group Down"));
    down->setEnabled(index + 1 < int(library_.groups.size()));
    menu.addSeparator();
    QAction* exportPack = menu.addAction(QStringLiteral("Export Group as Pack..."));
    exportPack->setToolTip(QStringLiteral("Save this group as a .vpack file - brushes plus their stamp and\n"
                                          "texture files - that another Vesk Paint can import"));
    menu.addSeparator();
    QAction* deleteBrushes = menu.addAction(QStringLiteral("Delete All Brushes in Group"));
    deleteBrushes->setEnabled(deletable > 0);
    deleteBrushes->setToolTip(
        QStringLiteral("Removes every non-built-in brush in this group; the group stays"));
    QAction* deleteGroup = menu.addAction(QStringLiteral("Delete Group"));
    deleteGroup->setToolTip(QStringLiteral("Removes the group; its brushes become ungrouped"));
    QAction* restore = addRestoreDeletedAction(&menu);
    menu.setToolTipsVisible(true);

    connect(rename, &QAction::triggered, this, [this, gid, name] {
        bool ok = false;
        const QString text =
            QInputDialog::getText(this, QStringLiteral("Rename Group"), QStringLiteral("Group name:"),
                                  QLineEdit::Normal, name, &ok);
        const QString trimmed = text.trimmed();
        // Looked up after the dialog has closed, because events are still handled while it is open
        // and the group may have moved or gone by then.
        const int at = library_.indexOfGroup(gid);
        if (ok && !trimmed.isEmpty() && at >= 0) {
            library_.groups[size_t(at)].name = bytesOf(trimmed);
            library_.saveLayout();
        }
        rebuildPresetGrid();
    });
    connect(colour, &QAction::triggered, this, [this, gid] {
        const QColor chosen =
            QColorDialog::getColor(QColor(80, 70, 50), this, QStringLiteral("Group Highlight Colour"));
        // A cancelled colour dialog returns an invalid colour, which must not reach the presets as
        // if it had been chosen.
        if (chosen.isValid())
            setGroupHighlight(gid, uint32_t(chosen.rgba()));
    });
    connect(random, &QAction::triggered, this,
            [this, gid] { setGroupHighlight(gid, uint32_t(randomHighlightColour().rgba())); });
    connect(clear, &QAction::triggered, this, [this, gid] { setGroupHighlight(gid, 0); });
    connect(exportPack, &QAction::triggered, this, [this, gid] { onExportGroupPack(gid); });
    connect(up, &QAction::triggered, this, [this, gid] {
        // The position is read and tested again here, since the enabled state of the action only
        // reflects the moment the menu was built.
        const int at = library_.indexOfGroup(gid);
        if (at > 0) {
            library_.moveGroup(at, at - 1);
            rebuildPresetGrid();
        }
    });
    connect(down, &QAction::triggered, this, [this, gid] {
        const int at = library_.indexOfGroup(gid);
        if (at >= 0 && at + 1 < int(library_.groups.size())) {
            library_.moveGroup(at, at + 1);
            rebuildPresetGrid();
        }
    });
    connect(deleteBrushes, &QAction::triggered, this, [this, gid, name, deletable] {
        const QString text =
            QStringLiteral(
                "Delete %1 brush(es) from group '%2'? Built-in brushes in the group (if any) will be kept.")
                .arg(deletable)
                .arg(name);
        if (QMessageBox::question(this, QStringLiteral("Delete All Brushes in Group"), text,
                                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        // The ids are gathered before anything is removed, so the loop over the presets has ended
        // when removePresetAt starts changing the library. Each id is then turned into a fresh
        // index, because a removal can shift the presets behind it.
        std::vector<std::string> uuids;
        for (const BrushPreset& preset : library_.presets)
            if (preset.groupId == gid && !isBuiltInPresetId(preset.id))
                uuids.push_back(preset.id);
        std::vector<BrushLibraryEntry> entries;
        for (const std::string& uuid : uuids) {
            const int at = library_.indexOfUuid(uuid);
            if (at < 0)
                continue;
            // The entry must be taken before the removal: afterwards the same index may belong to
            // another preset, and there would be nothing to restore from.
            entries.push_back(libraryEntryAt(at));
            removePresetAt(at);
        }
        // Read before the vector is moved away in the next statement. It counts what was really
        // taken out, which can be less than the number in the question if an id was no longer
        // found.
        const size_t removed = entries.size();
        rememberDeleted(std::move(entries), QStringLiteral("%1 brushes from \"%2\"").arg(removed).arg(name));
        updateGroupCounts();
    });
    connect(deleteGroup, &QAction::triggered, this, [this, gid, name] {
        if (QMessageBox::question(
                this, QStringLiteral("Delete Group"),
                QStringLiteral("Delete group '%1'? Its brushes will become ungrouped.").arg(name),
                QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        library_.removeGroup(gid);
        rebuildPresetGrid();
    });
    // The restore action can be null, so it is connected only when there is one.
    if (restore)
        connect(restore, &QAction::triggered, this, &BrushPanel::restoreLastDeleted);
    menu.exec(globalPos);
}

// Moves the tiles in display order, each with an empty "before" key, which names no tile to land
// in front of. The grid is rebuilt once, after the last move.
void BrushPanel::moveSelectedToGroup(const std::string& gid) {
    for (const std::string& uuid : selectedUuidsInDisplayOrder())
        library_.movePreset(uuid, gid, std::string());
    rebuildPresetGrid();
}

void BrushPanel::onPresetDragStarted() {
    // The timer is made on the first drag and reused afterwards, so its timeout is connected only
    // once. The panel is its parent and deletes it.
    if (!dragScrollTimer_) {
        dragScrollTimer_ = new QTimer(this);
        dragScrollTimer_->setInterval(30);
        connect(dragScrollTimer_, &QTimer::timeout, this, &BrushPanel::dragScrollTick);
    }
    dragScrollTimer_->start();
}

// Gives the scroll distance for one tick from a pointer in viewport coordinates: negative is up,
// positive down, zero none. Speed grows toward the edge. In a viewport 300 high, y = 27 gives -1
// and y = 0 gives -5; y = 290 gives 1 + 18 / 6 = 4. Up to 39 pixels outside the edge the step
// stays at 5; farther out, or more than 20 pixels to either side, scrolling stops.
int BrushPanel::dragScrollStep(QPoint p, QSize viewport) {
    const int w = viewport.width();
    const int h = viewport.height();
    if (p.x() < -20 || p.x() > w + 20)
        return 0;
    const int y = p.y();
    if (y >= -39 && y <= 27)
        return -(1 + (28 - std::max(0, y)) / 6);
    // Tested after the upper band, so where the two overlap in a very low viewport, scrolling up
    // wins.
    if (y >= h - 27 && y <= h + 39)
        return 1 + (28 - std::max(0, h - y)) / 6;
    return 0;
}

void BrushPanel::dragScrollTick() {
    if (!presetScroll_)
        return;
    QWidget* viewport = presetScroll_->viewport();
    // Asks for the pointer's position now and not that of the last drag move, so the list keeps
    // scrolling while the pointer rests near an edge. The scroll bar itself limits the value to
    // its range.
    const int step = dragScrollStep(viewport->mapFromGlobal(QCursor::pos()), viewport->size());
    if (step != 0)
        presetScroll_->verticalScrollBar()->setValue(presetScroll_->verticalScrollBar()->value() + step);
}

// Climbs from the innermost widget under the pointer to its parents and stops at the first flow
// area or section of this panel. At most one of the two results is set, and both are null when
// nothing fits. Starting from the inside lets an area win over the section around it, which keeps
// the exact drop position.
void BrushPanel::findDropTarget(QPoint globalPos, LibraryFlowArea*& area,
                                LibraryGroupSection*& section) const {
    area = nullptr;
    section = nullptr;
    const auto ours = [this](const QWidget* w) {
        if (w == flowArea_)
            return true;
        for (const LibraryGroupSection* s : groupSections_)
            if (w == s || w == s->flowArea())
                return true;
        return false;
    };
    for (QWidget* w = QApplication::widgetAt(globalPos); w; w = w->parentWidget()) {
        auto* a = qobject_cast<LibraryFlowArea*>(w);
        auto* s = qobject_cast<LibraryGroupSection*>(w);
        // Another library's grid under the pointer would hand over group ids this one lacks.
        if ((!a && !s) || !ours(w))
            continue;
        area = a;
        section = s;
        return;
    }
}

// Null when the last drag move met no flow area, and after clearDropFeedback.
LibraryFlowArea* BrushPanel::dropArea() const {
    return dropArea_;
}

LibraryGroupSection* BrushPanel::dropSection() const {
    return dropSection_;
}

// Can be called repeatedly: both pointers are null after the first call, so the call from
// onPresetDragFinished that follows a drop does nothing more.
void BrushPanel::clearDropFeedback() {
    if (dropArea_)
        dropArea_->hideDropIndicator();
    if (dropSection_ && dropSection_->isHighlighted()) {
        dropSection_->setHighlighted(false);
        dropSection_->update();
    }
    dropArea_ = nullptr;
    dropSection_ = nullptr;
}

void BrushPanel::onPresetDragMovedTo(QPoint globalPos) {
    LibraryFlowArea* area = nullptr;
    LibraryGroupSection* section = nullptr;
    findDropTarget(globalPos, area, section);
    // Feedback is taken off the old target only if the pointer has left it, and before the new one
    // is stored, since nothing would point to the old one afterwards.
    if (dropArea_ && dropArea_ != area)
        dropArea_->hideDropIndicator();
    if (dropSection_ && dropSection_ != section && dropSection_->isHighlighted()) {
        dropSection_->setHighlighted(false);
        dropSection_->update();
    }
    dropArea_ = area;
    dropSection_ = section;
    if (area) {
        // The indicator follows the pointer, so it is placed again on each move. A section's
        // highlight has no position and is switched on only once.
        area->showDropIndicator(area->mapFromGlobal(globalPos));
    } else if (section && !section->isHighlighted()) {
        section->setHighlighted(true);
        section->update();
    }
}

// Finds the target again from the drop point, without relying on the last move. The feedback is
// cleared first because onBrushDropped rebuilds the grid. An area supplies the key at the pointer;
// a section supplies an empty key, so no tile is named to land before. With no target nothing is
// moved.
void BrushPanel::onPresetDragDroppedAt(const QString& uuid, QPoint globalPos) {
    LibraryFlowArea* area = nullptr;
    LibraryGroupSection* section = nullptr;
    findDropTarget(globalPos, area, section);
    clearDropFeedback();
    if (area)
        onBrushDropped(uuid, area->groupId(), area->keyAt(area->mapFromGlobal(globalPos)));
    else if (section)
        onBrushDropped(uuid, section->groupId(), QString());
}

void BrushPanel::onPresetDragFinished() {
    if (dragScrollTimer_)
        dragScrollTimer_->stop();
    clearDropFeedback();
}

// Dragging a tile of a multiple selection moves the whole selection; dragging a tile outside it
// moves that tile alone. With A and B selected, dragging B moves both, dragging C moves only C.
void BrushPanel::onBrushDropped(const QString& uuid, const QString& targetGroupId,
                                const QString& beforeUuid) {
    const std::string dragged = uuid.toStdString();
    const std::string target = targetGroupId.toStdString();
    std::vector<std::string> moving;
    if (selectedUuids_.size() > 1 && selectedUuids_.count(dragged))
        moving = selectedUuidsInDisplayOrder();
    else
        moving = {dragged};
    const auto isMoving = [&moving](const std::string& id) {
        return std::find(moving.begin(), moving.end(), id) != moving.end();
    };

    std::string before = beforeUuid.toStdString();
    if (!before.empty() && isMoving(before)) {
        // Dropped onto one of its own: land before the next tile of the group that stays put.
        const std::string old = before;
        before.clear();
        bool after = false;
        // Walks the tiles of the target group in order to find the first unmoved one after the
        // tile dropped on. In A B C D with B and C moving and the drop on B, C is passed over and
        // D becomes the anchor. If C and D move and the drop is on C, no tile is left and the key
        // stays empty.
        for (const BrushPresetWidget* tile : tiles_) {
            const BrushPreset* preset = library_.findByUuid(tile->uuid);
            if (!preset || preset->groupId != target)
                continue;
            if (after && !isMoving(tile->uuid)) {
                before = tile->uuid;
                break;
            }
            if (tile->uuid == old)
                after = true;
        }
    }
    // Each brush is placed before the same anchor, so going through them in display order keeps
    // their order: B goes before D, then C goes before D, giving B C D.
    for (const std::string& id : moving)
        library_.movePreset(id, target, before);
    // Set before the rebuild, so the new grid is built with the dragged brush as the current one.
    currentUuid_ = uuid;
    rebuildPresetGrid();
}

} // namespace vesk
