// The lasso preset panel's grid: the folders' headings and tile areas built from the library
// and the filter, the folder toggle, and the drag of tiles onto headings and between tiles.
#include "ui/panels/lasso_group_header.h"
#include "ui/panels/lasso_preset_panel.h"
#include "ui/panels/lasso_preset_tile.h"
#include "ui/widgets/flow_layout.h"

#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace vesk {

namespace {

// The preset's pixels as an image; null unless the buffer is exactly width x height RGBA.
QImage previewImage(const LassoPaintPreset& preset) {
    if (!preset.hasPreview())
        return QImage();
    // This image merely wraps the preset's buffer, with rows of width * 4 bytes (832 for a width
    // of 208). The copy gives the tile its own pixels, which stay valid when the preset is painted
    // again, moved or deleted.
    const QImage view(preset.previewPixels.data(), preset.previewWidth, preset.previewHeight,
                      preset.previewWidth * 4, QImage::Format_RGBA8888);
    return view.copy();
}

bool isFavourite(const LassoLibrary& library, const std::string& uuid) {
    return std::find(library.favourites.begin(), library.favourites.end(), uuid) != library.favourites.end();
}

} // namespace

// The grid's layout, box and label are null until the panel is built, hence the test. The signal
// goes out last, so its listeners find the new tiles.
void LassoPresetPanel::rebuild() {
    if (built_)
        rebuildGrid();
    emit libraryChanged();
}

// Makes the headings and tiles anew. A tile carries an index into library_.presets, so an edit
// that adds, removes or moves presets has to end in a rebuild, or clicks would reach the wrong
// preset.
void LassoPresetPanel::rebuildGrid() {
    // A rebuild can start inside a heading's own toggled signal, so the old widgets must outlive
    // this call. The two lists are emptied at once to keep hit tests off them.
    clearLayout(contentLayout_);
    tiles_.clear();
    headers_.clear();

    const bool filtering = !filterText_.isEmpty();
    int shownTotal = 0;
    for (const auto& [groupId, members] : library_.groupedPresets()) {
        // Loose presets come under an empty id and get -1: tiles without a heading. A group id
        // that matches no folder is passed over.
        const int folder = groupId.empty() ? -1 : library_.indexOfGroup(groupId);
        if (!groupId.empty() && folder < 0)
            continue;
        // Holds library indices. The filter matches any part of the name, whatever the case: "ink"
        // finds "Dry Ink".
        std::vector<int> shown;
        for (int index : members)
            if (!filtering || QString::fromStdString(library_.presets[size_t(index)].name)
                                  .contains(filterText_, Qt::CaseInsensitive))
                shown.push_back(index);
        shownTotal += int(shown.size());

        if (folder >= 0) {
            // A search drops folders without a match; otherwise an empty folder keeps its heading,
            // so it can still be renamed or take a dropped tile.
            if (filtering && shown.empty())
                continue;
            const LassoPresetGroup& group = library_.groups[size_t(folder)];
            auto* header = new LassoGroupHeader(content_);
            header->setId(QString::fromStdString(group.id));
            header->setName(QString::fromStdString(group.name));
            // Counts what the filter lets through: a folder of 7 with 2 matches shows 2.
            header->setCount(int(shown.size()));
            // A search shows every matching folder open; the stored flag returns with the list.
            header->setCollapsed(!filtering && group.collapsed);
            header->setFixedHeight(20);
            header->setCursor(Qt::PointingHandCursor);
            // Without this policy Qt would not emit customContextMenuRequested, on which the
            // folder menu depends.
            header->setContextMenuPolicy(Qt::CustomContextMenu);
            header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            connect(header, &LassoGroupHeader::toggled, this, &LassoPresetPanel::toggleFolder);
            connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint& pos) {
                showFolderMenu(header->id(), header->mapToGlobal(pos));
            });
            contentLayout_->addWidget(header);
            headers_.append(header);
            // A collapsed folder gets no tiles, so tiles() lacks its presets; its heading still
            // takes drops.
            if (header->isCollapsed())
                continue;
        } else if (shown.empty()) {
            continue;
        }

        auto* area = new QWidget(content_);
        auto* flow = new FlowLayout(area, 0, 0, 0);
        flow->mode = 1;
        flow->minCellWidth = 98;
        flow->rowHeight = 62;
        for (int index : shown) {
            const LassoPaintPreset& preset = library_.presets[size_t(index)];
            auto* tile = new LassoPresetTile(area);
            // The place in library_.presets, not in tiles_: under a search the first tile may
            // carry index 5. The click, menu and drag handlers rely on this.
            tile->setIndex(index);
            tile->setName(QString::fromStdString(preset.name));
            tile->setUuid(QString::fromStdString(preset.uuid));
            tile->setCapturesColours(preset.captureColours);
            tile->setPreview(previewImage(preset));
            tile->setFavourite(isFavourite(library_, preset.uuid));
            tile->setSelected(index == currentIndex_);
            connect(tile, &LassoPresetTile::clicked, this, &LassoPresetPanel::choosePreset);
            connect(tile, &QWidget::customContextMenuRequested, this, [this, tile](const QPoint& pos) {
                showPresetMenu(tile->index(), tile->mapToGlobal(pos));
            });
            connect(tile, &LassoPresetTile::dragBegan, this, &LassoPresetPanel::onDragBegan);
            connect(tile, &LassoPresetTile::dragMoved, this, &LassoPresetPanel::onDragMoved);
            connect(tile, &LassoPresetTile::dragEnded, this, &LassoPresetPanel::onDragEnded);
            flow->addWidget(tile);
            tiles_.append(tile);
        }
        contentLayout_->addWidget(area);
    }
    // Takes up the spare height, so the groups stay together at the top.
    contentLayout_->addStretch(1);

    const int total = int(library_.presets.size());
    // Twelve presets add "(12)", a search that matches three of them "(3 of 12)", and an empty
    // library no number.
    QString title = QStringLiteral("Lasso Paint Presets");
    if (filtering)
        title += QStringLiteral(" (%1 of %2)").arg(shownTotal).arg(total);
    else if (total > 0)
        title += QStringLiteral(" (%1)").arg(total);
    groupBox_->setTitle(title);

    // Without a search, one empty folder is enough to keep the list on show, so that the folder
    // stays within reach.
    const bool contentVisible = filtering ? shownTotal > 0 : (total > 0 || !library_.groups.empty());
    content_->setVisible(contentVisible);
    scroll_->setVisible(contentVisible);
    emptyLabel_->setVisible(!contentVisible);
    emptyLabel_->setText(
        filtering
            ? QStringLiteral("No preset matches \"%1\".").arg(filterText_)
            : QStringLiteral(
                  "No Lasso Paint presets yet.\n\nSet up things how you like it,\nthen press Save As!"));

    content_->adjustSize();
    updateButtons();
}

LassoPresetTile* LassoPresetPanel::tileAt(QPoint globalPos, int* after) const {
    ensureBuiltForAccess();
    for (LassoPresetTile* tile : tiles_) {
        const QRect r(tile->mapToGlobal(QPoint(0, 0)), tile->size());
        if (!r.contains(globalPos))
            continue;
        // A tile 98 wide at x = 100 spans 100 to 197, so the split is at 148: 147 gives 0 and 148
        // gives 1. Without a hit, after is left untouched, so callers set it beforehand.
        if (after)
            *after = globalPos.x() >= (r.left() + r.right()) / 2 ? 1 : 0;
        return tile;
    }
    return nullptr;
}

LassoGroupHeader* LassoPresetPanel::headerAt(QPoint globalPos) const {
    ensureBuiltForAccess();
    for (LassoGroupHeader* header : headers_) {
        const QRect r(header->mapToGlobal(QPoint(0, 0)), header->size());
        if (r.contains(globalPos))
            return header;
    }
    return nullptr;
}

void LassoPresetPanel::toggleFolder(const QString& id) {
    const int folder = library_.indexOfGroup(id.toStdString());
    if (folder < 0)
        return;
    LassoPresetGroup& group = library_.groups[size_t(folder)];
    // The flag is saved with the folders, and rebuildGrid reads it to leave the folder's tiles
    // out.
    group.collapsed = !group.collapsed;
    library_.saveGroups();
    rebuild();
}

void LassoPresetPanel::onDragBegan(int index) {
    draggedIndex_ = index;
}

void LassoPresetPanel::onDragMoved(QPoint globalPos) {
    if (draggedIndex_ < 0)
        return;
    int after = 0;
    LassoPresetTile* hit = tileAt(globalPos, &after);
    // Setting all tiles also wipes the mark from the one the pointer has just left. The dragged
    // tile gets no mark, as a drop on itself does nothing.
    for (LassoPresetTile* tile : tiles_)
        tile->setDropSide(tile == hit && tile->index() != draggedIndex_ ? after : -1);
    // A tile wins over a heading. When neither is hit this is null, and the loop clears the
    // highlights.
    LassoGroupHeader* hitHeader = hit ? nullptr : headerAt(globalPos);
    for (LassoGroupHeader* header : headers_)
        header->setDropHighlight(header == hitHeader);
}

// The press that began the drag chose the preset already, so a drop keeps it current by its
// uuid and announces nothing.
void LassoPresetPanel::onDragEnded(QPoint globalPos) {
    // The drag ends and its marks are cleared before the returns below, so a drop on empty space
    // leaves nothing behind.
    const int d = draggedIndex_;
    draggedIndex_ = -1;
    int after = 0;
    LassoPresetTile* hit = tileAt(globalPos, &after);
    LassoGroupHeader* hitHeader = hit ? nullptr : headerAt(globalPos);
    for (LassoPresetTile* tile : tiles_)
        tile->setDropSide(-1);
    for (LassoGroupHeader* header : headers_)
        header->setDropHighlight(false);
    if (!validIndex(d))
        return;
    const std::string uuid = library_.presets[size_t(d)].uuid;

    // A heading names a folder but no neighbour, so the group is set and no place is worked out.
    if (hitHeader) {
        library_.setPresetGroup(d, hitHeader->id().toStdString());
        currentIndex_ = library_.indexOfUuid(uuid);
        rebuild();
        return;
    }
    if (!hit || hit->index() == d || !validIndex(hit->index()))
        return;
    const int t = hit->index();
    // Both references point into library_.presets and do not survive the erase below, so the
    // folder change comes first. It is saved in the preset's file, the position in the order.
    LassoPaintPreset& dragged = library_.presets[size_t(d)];
    const std::string& targetGroup = library_.presets[size_t(t)].groupId;
    if (dragged.groupId != targetGroup) {
        dragged.groupId = targetGroup;
        library_.savePresetFile(d);
    }
    // The place counted after the dragged preset is taken out, so a move towards the end loses
    // one. Dragging 1 onto the right half of 3 gives 4, then 3; 3 onto the left half of 1 gives 1;
    // 1 onto the left half of 2 gives 2, then 1, which is no move.
    int dest = t + after;
    if (d < dest)
        --dest;
    dest = std::clamp(dest, 0, int(library_.presets.size()) - 1);
    if (dest != d) {
        LassoPaintPreset moved = std::move(library_.presets[size_t(d)]);
        library_.presets.erase(library_.presets.begin() + d);
        library_.insertPreset(dest, std::move(moved));
        library_.saveOrder();
    }
    currentIndex_ = library_.indexOfUuid(uuid);
    // Needed even when the place stayed the same, since the folder may have changed.
    rebuild();
}

} // namespace vesk
