// The preset grid: tiles rebuilt from the library, the search filter, the current preset and
// the multi-selection, and stepping through the presets from the canvas.
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/brush_preset_widget.h"
#include "ui/library/library_flow_area.h"
#include "ui/library/library_group_section.h"
#include "ui/widgets/flow_layout.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace vesk {

// Gives a value from 0 to 3 even before the combo exists or when it has no current item (-1
// becomes 0), so callers need no check of their own.
int BrushPanel::viewMode() const {
    return viewModeCombo_ ? std::clamp(viewModeCombo_->currentIndex(), 0, 3) : 0;
}

// One table of cell settings for the ungrouped area and every section alike.
void BrushPanel::applyGridMetrics(LibraryFlowArea* area) const {
    if (!area || !area->flowLayout())
        return;
    FlowLayout* layout = area->flowLayout();
    switch (viewMode()) {
    case 0:
        layout->mode = 2;
        layout->minCellWidth = 52;
        layout->rowHeight = 64;
        layout->extraHeight = 12;
        break;
    // Both stroke modes share one geometry; what differs between them is left to the tile, which
    // gets the mode itself in createPresetWidget().
    case 1:
    case 2:
        layout->mode = 1;
        layout->minCellWidth = 98;
        layout->rowHeight = 46;
        layout->extraHeight = 0;
        break;
    default:
        layout->mode = 1;
        layout->minCellWidth = 196;
        layout->rowHeight = 22;
        layout->extraHeight = 0;
        break;
    }
    // The settings above are plain fields, so the layout has to be told that its cached geometry
    // is out of date.
    layout->invalidate();
}

// During a search a section opens expanded, so that matches are not hidden in a collapsed group;
// the group's stored collapsed flag is not touched. The caller still has to put the section into
// the content layout and into groupSections_.
LibraryGroupSection* BrushPanel::makeGroupSection(const LibraryGroup& group, bool filtering) {
    auto* section =
        new LibraryGroupSection(QString::fromStdString(group.id), QString::fromStdString(group.name),
                                filtering ? false : group.collapsed, presetContent_);
    applyGridMetrics(section->flowArea());
    connectGroupSection(section);
    return section;
}

// Adds the section for a group that is already in library_.groups, without rebuilding the grid.
// The section starts empty: tiles follow through addPresetTile(), and the real count through
// updateGroupCounts().
LibraryGroupSection* BrushPanel::insertGroupSection(int index) {
    if (index < 0 || index >= int(library_.groups.size()) || !presetContentLayout_)
        return nullptr;
    LibraryGroupSection* section = makeGroupSection(library_.groups[size_t(index)], !searchFilter_.isEmpty());
    // Position 0 of the content layout is the ungrouped area.
    presetContentLayout_->insertWidget(std::min(index + 1, presetContentLayout_->count() - 1), section);
    // Keeps groupSections_ in the order of library_.groups; the bound avoids an iterator past the
    // end when fewer sections than groups exist.
    groupSections_.insert(groupSections_.begin() + std::min<size_t>(size_t(index), groupSections_.size()),
                          section);
    section->setCount(0);
    section->show();
    return section;
}

// Returns a tile without a parent, in no layout and not in tiles_; the caller does all three. The
// tile remembers its index into library_.presets, so it is valid only until presets are removed or
// reordered, after which the grid must be rebuilt.
BrushPresetWidget* BrushPanel::createPresetWidget(int index) {
    if (index < 0 || index >= int(library_.presets.size()))
        return nullptr;
    const BrushPreset& preset = library_.presets[size_t(index)];
    auto* tile = new BrushPresetWidget(preset, index);
    tile->viewMode = viewMode();
    tile->applySizeMode();
    tile->elideName();
    tile->prepareImages();
    if (preset.highlight != 0) {
        // The colour is packed as alpha, red, green, blue from the high byte down, and 0 stands
        // for no highlight. For example 0x80FF4000 gives red 255, green 64, blue 0 and alpha 128.
        const uint32_t c = preset.highlight;
        tile->highlight =
            QColor(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF), int((c >> 24) & 0xFF));
        // The ink of the tinted images depends on the highlight's lightness.
        tile->prepareImages();
    }
    tile->favourite = std::find(library_.favourites.begin(), library_.favourites.end(), preset.id) !=
                      library_.favourites.end();
    tile->selected = selectedUuids_.count(preset.id) > 0 || QString::fromStdString(preset.id) == currentUuid_;
    connect(tile, &BrushPresetWidget::clicked, this,
            qOverload<int, Qt::KeyboardModifiers>(&BrushPanel::onPresetClicked));
    connect(tile, &BrushPresetWidget::strokeNeeded, this, &BrushPanel::queueStrokePreview);
    connectPresetTile(tile);
    tile->update();
    return tile;
}

// Appends one tile without rebuilding: neither the search filter nor the preset's order value is
// applied until the next rebuildPresetGrid(). A grouped preset needs its section to exist first,
// otherwise no tile is made and null is returned.
BrushPresetWidget* BrushPanel::addPresetTile(int index) {
    if (index < 0 || index >= int(library_.presets.size()))
        return nullptr;
    const std::string& groupId = library_.presets[size_t(index)].groupId;
    LibraryFlowArea* area = nullptr;
    if (groupId.empty()) {
        area = flowArea_;
    } else {
        for (LibraryGroupSection* section : groupSections_)
            if (section->groupId().toStdString() == groupId) {
                area = section->flowArea();
                break;
            }
    }
    if (!area)
        return nullptr;
    BrushPresetWidget* tile = createPresetWidget(index);
    if (!tile)
        return nullptr;
    area->flowLayout()->addWidget(tile);
    // setParent() hides a widget, so show() has to follow it. The parent chain set here, tile to
    // flow area to section, is what stepPreset() climbs to find collapsed groups.
    tile->setParent(area);
    tile->show();
    tiles_.push_back(tile);
    return tile;
}

// Throws away all tiles and sections and builds them again from library_, searchFilter_ and the
// view mode. Selection survives because it is kept as preset ids, not as tiles or indices. Both
// ways out emit libraryChanged.
void BrushPanel::rebuildPresetGrid() {
    // Read before the tiles go, since the scroll bar's range can shrink with the content and take
    // the value down with it.
    const int scrollValue = presetScroll_ ? presetScroll_->verticalScrollBar()->value() : 0;

    pendingStrokePreviews_.clear();
    if (strokePreviewTimer_)
        strokePreviewTimer_->stop();
    // A drag's scrolling ends with the tiles it was over.
    if (dragScrollTimer_)
        dragScrollTimer_->stop();

    // Deferred deletion: the tile whose click started this rebuild is still in its handler.
    for (BrushPresetWidget* tile : tiles_) {
        tile->hide();
        // Detaching takes the tile out of the grid at once, while the object lives on until
        // control returns to the event loop.
        tile->setParent(nullptr);
        tile->deleteLater();
    }
    tiles_.clear();
    for (LibraryGroupSection* section : groupSections_) {
        if (presetContentLayout_)
            presetContentLayout_->removeWidget(section);
        section->hide();
        section->setParent(nullptr);
        section->deleteLater();
    }
    groupSections_.clear();

    if (!flowArea_ || !presetContentLayout_) {
        emit libraryChanged();
        return;
    }
    applyGridMetrics(flowArea_);
    const bool filtering = !searchFilter_.isEmpty();

    std::map<std::string, LibraryFlowArea*> areas;
    for (const LibraryGroup& group : library_.groups) {
        LibraryGroupSection* section = makeGroupSection(group, filtering);
        // Inserting before the trailing stretch each time leaves the sections in library order.
        presetContentLayout_->insertWidget(presetContentLayout_->count() - 1, section);
        groupSections_.push_back(section);
        areas[group.id] = section->flowArea();
    }

    // Maps a group id, empty for ungrouped, to pairs of preset index and order value.
    std::map<std::string, std::vector<std::pair<int, int32_t>>> buckets;
    for (size_t i = 0; i < library_.presets.size(); ++i) {
        const BrushPreset& preset = library_.presets[i];
        // A case-insensitive substring match on the name alone: "ink" finds "Dry Ink 2".
        if (filtering && !QString::fromUtf8(preset.name.data(), qsizetype(preset.name.size()))
                              .contains(searchFilter_, Qt::CaseInsensitive))
            continue;
        buckets[preset.groupId].emplace_back(int(i), preset.order);
    }
    // Stability matters because order values may repeat, and ties then keep their library order.
    // Presets 4, 5 and 6 with orders 2, 0 and 0 come out as 5, 6, 4.
    for (auto& [id, bucket] : buckets)
        std::stable_sort(bucket.begin(), bucket.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });

    const auto fill = [this](const std::vector<std::pair<int, int32_t>>& bucket, LibraryFlowArea* area) {
        for (const auto& entry : bucket) {
            BrushPresetWidget* tile = createPresetWidget(entry.first);
            if (!tile)
                continue;
            // The index is found again from the id, since the current preset may have moved within
            // the library since the last build.
            if (library_.presets[size_t(entry.first)].id == currentUuid_.toStdString())
                currentIndex_ = entry.first;
            area->flowLayout()->addWidget(tile);
            tile->setParent(area);
            tile->show();
            tiles_.push_back(tile);
        }
    };
    // Ungrouped tiles first, then groups in library order, so that tiles_ runs as the grid reads
    // from top to bottom. Range selection and stepping depend on that. A preset whose group id
    // matches no group gets no tile.
    if (auto it = buckets.find(std::string()); it != buckets.end())
        fill(it->second, flowArea_);
    for (const LibraryGroup& group : library_.groups)
        if (auto it = buckets.find(group.id); it != buckets.end())
            fill(it->second, areas[group.id]);

    updateGroupCounts();
    if (presetContent_)
        presetContent_->adjustSize();

    if (presetScroll_) {
        // The scroll range is only right once the new content has been laid out, and a value set
        // now could be cut to the old range. The QPointer covers the scroll area being destroyed
        // before the timer fires.
        QPointer<QScrollArea> scroll(presetScroll_);
        QTimer::singleShot(0, this, [scroll, scrollValue] {
            if (scroll)
                scroll->verticalScrollBar()->setValue(scrollValue);
        });
    }
    emit libraryChanged();
}

// During a search the numbers come from tiles_, which holds just the matches, so this must run
// after the tiles are in place. Otherwise they come from the whole library.
void BrushPanel::updateGroupCounts() {
    const bool filtering = !searchFilter_.isEmpty();
    std::map<std::string, int> counts;
    if (filtering) {
        for (const BrushPresetWidget* tile : tiles_)
            if (tile->index >= 0 && tile->index < int(library_.presets.size()))
                ++counts[library_.presets[size_t(tile->index)].groupId];
    } else {
        for (const BrushPreset& preset : library_.presets)
            ++counts[preset.groupId];
    }
    for (LibraryGroupSection* section : groupSections_) {
        const auto it = counts.find(section->groupId().toStdString());
        const int count = it == counts.end() ? 0 : it->second;
        section->setCount(count);
        // An empty group stays visible normally, but disappears while a search finds nothing in
        // it.
        section->setVisible(!(filtering && count < 1));
        section->update();
    }
    if (flowArea_)
        flowArea_->setVisible(counts.count(std::string()) > 0);
}

void BrushPanel::onPresetClicked(int index) {
    onPresetClicked(index, Qt::NoModifier);
}

// Shift is tested before Ctrl, so holding both extends the range. Those two paths change the
// selection, while a plain click also makes the preset current and loads it into the controls. The
// one exception is a range without a visible starting tile, which falls back to a plain click.
void BrushPanel::onPresetClicked(int index, Qt::KeyboardModifiers mods) {
    libraryFocus_ = true;
    if (presetScroll_ && presetScroll_->viewport())
        presetScroll_->viewport()->setFocus(Qt::MouseFocusReason);
    else if (presetBrowser_)
        presetBrowser_->setFocus(Qt::MouseFocusReason);

    if (mods & Qt::ShiftModifier) {
        extendSelectionTo(index);
        return;
    }
    if (mods & Qt::ControlModifier) {
        toggleMultiSelect(index);
        return;
    }

    const bool valid = index >= 0 && index < int(library_.presets.size());
    // A plain click replaces any multi-selection. With an invalid index the set ends up empty but
    // currentUuid_ stays, so the current preset's tile keeps its highlight.
    selectedUuids_.clear();
    if (valid) {
        selectedUuids_.insert(library_.presets[size_t(index)].id);
        currentUuid_ = QString::fromStdString(library_.presets[size_t(index)].id);
    }
    // Runs after currentUuid_ is set, because the highlight is worked out from it as well as from
    // the set.
    applySelectionHighlights();
    currentIndex_ = index;
    if (!valid)
        return;

    BrushPreset& preset = library_.presets[size_t(index)];
    // Done before the preset goes to the controls and before the signals announce it.
    preset.ensureStampLoaded(library_.folder);
    currentUuid_ = QString::fromStdString(preset.id);
    applyPresetToControls(preset);
    emit presetSelected(currentUuid_);
    emit presetActivated(currentUuid_);
}

// Selects everything between the current preset and the clicked tile, counted by position in
// tiles_, not by library index. The current preset stays the fixed end: with it at position 3, a
// click at 6 selects 3 to 6, and a further click at 1 selects 1 to 3.
void BrushPanel::extendSelectionTo(int index) {
    const std::string current = currentUuid_.toStdString();
    int a = -1;
    int b = -1;
    for (size_t i = 0; i < tiles_.size(); ++i) {
        if (tiles_[i]->index == index)
            a = int(i);
        if (!current.empty() && tiles_[i]->uuid == current)
            b = int(i);
    }
    if (a < 0)
        return;
    // The current preset may be unset or filtered out, which leaves no starting point. Passing
    // NoModifier keeps the call from coming straight back here.
    if (b < 0) {
        onPresetClicked(index, Qt::NoModifier);
        return;
    }
    selectedUuids_.clear();
    for (int i = std::min(a, b); i <= std::max(a, b); ++i)
        selectedUuids_.insert(tiles_[size_t(i)]->uuid);
    applySelectionHighlights();
}

void BrushPanel::toggleMultiSelect(int index) {
    if (index < 0 || index >= int(library_.presets.size()))
        return;
    const std::string& id = library_.presets[size_t(index)].id;
    // erase() returns how many ids it removed, so 0 means the preset was not selected and has to
    // be added. The current preset does not change, and its tile stays highlighted even when its
    // id leaves the set.
    if (!selectedUuids_.erase(id))
        selectedUuids_.insert(id);
    applySelectionHighlights();
}

void BrushPanel::applySelectionHighlights() {
    const std::string current = currentUuid_.toStdString();
    for (BrushPresetWidget* tile : tiles_) {
        // The check for an empty id keeps a tile without an id from counting as current when there
        // is no current preset.
        tile->selected = selectedUuids_.count(tile->uuid) > 0 || (!current.empty() && tile->uuid == current);
        tile->update();
    }
}

// Walking the tiles instead of the set gives the grid's order, and leaves out selected presets
// that have no tile, such as those hidden by the search.
std::vector<std::string> BrushPanel::selectedUuidsInDisplayOrder() const {
    std::vector<std::string> out;
    for (const BrushPresetWidget* tile : tiles_)
        if (selectedUuids_.count(tile->uuid))
            out.push_back(tile->uuid);
    return out;
}

BrushPresetWidget* BrushPanel::tileForIndex(int index) const {
    for (BrushPresetWidget* tile : tiles_)
        if (tile->index == index)
            return tile;
    return nullptr;
}

// Searches the library, not the tiles, so a preset hidden by the filter can be selected too; it
// returns true and just has nothing to scroll to.
bool BrushPanel::selectPresetByUuid(const std::string& uuid) {
    int index = -1;
    for (size_t i = 0; i < library_.presets.size(); ++i)
        if (library_.presets[i].id == uuid) {
            index = int(i);
            break;
        }
    if (index < 0)
        return false;
    onPresetClicked(index);
    if (presetScroll_) {
        QPointer<QScrollArea> scroll(presetScroll_);
        // Scrolling waits for pending layout work. The tile is looked up when the timer fires, not
        // captured, because a rebuild in between would have replaced it.
        QTimer::singleShot(0, this, [this, scroll, index] {
            if (!scroll)
                return;
            if (BrushPresetWidget* tile = tileForIndex(index))
                scroll->ensureWidgetVisible(tile, 50, 50);
        });
    }
    return true;
}

float BrushPanel::currentPresetSize() const {
    if (currentUuid_.isEmpty())
        return -1.0f;
    const BrushPreset* preset = library_.findByUuid(currentUuid_.toStdString());
    return preset ? preset->size : -1.0f;
}

// Moves through the tiles of uncollapsed groups, wrapping at both ends, and returns the new
// preset's name. The result is empty when the step is 0 or there is nothing to step through.
QString BrushPanel::stepPreset(int step) {
    std::vector<BrushPresetWidget*> candidates;
    for (BrushPresetWidget* tile : tiles_) {
        // For an ungrouped tile the grandparent is the content widget, so the cast gives null and
        // the tile stays a candidate.
        const auto* section = qobject_cast<LibraryGroupSection*>(
            tile->parentWidget() ? tile->parentWidget()->parentWidget() : nullptr);
        if (section && section->isCollapsed())
            continue;
        candidates.push_back(tile);
    }
    if (candidates.empty() || step == 0)
        return QString();
    const int n = int(candidates.size());
    int pos = -1;
    const std::string current = currentUuid_.toStdString();
    for (int i = 0; i < n; ++i)
        if (!current.empty() && candidates[size_t(i)]->uuid == current) {
            pos = i;
            break;
        }
    int next;
    if (pos < 0)
        next = step > 0 ? 0 : n - 1;
    else
        next = ((pos + step) % n + n) % n;
    BrushPresetWidget* tile = candidates[size_t(next)];
    const int index = tile->index;
    // A step from the canvas must leave the keyboard with the canvas.
    QPointer<QWidget> focused(QApplication::focusWidget());
    onPresetClicked(index);
    if (focused)
        focused->setFocus(Qt::OtherFocusReason);
    if (presetScroll_)
        presetScroll_->ensureWidgetVisible(tile, 50, 50);
    if (index < 0 || index >= int(library_.presets.size()))
        return QString();
    return QString::fromStdString(library_.presets[size_t(index)].name);
}

} // namespace vesk
