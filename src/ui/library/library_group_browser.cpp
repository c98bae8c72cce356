/*
 * Builds the tiles and group sections of a library grid and turns clicks and drags on them into
 * signals that carry item keys and group ids. rebuild sorts the items into one list per group and
 * fills tiles_ in display order, which range selection, selectedKeys and the search for a landing
 * place then rely on. A drag arrives as a start, moves, a drop and a finish; meanwhile a timer
 * scrolls the grid and a mark shows where the drop would land. A drop moves no widget here: it is
 * emitted, and a new order shows only after the next rebuild. The selection is stored as keys, so
 * it does not depend on the lifetime of the tiles.
 */
#include "ui/library/library_group_browser.h"

#include "brush/asset_group_list.h"
#include "ui/library/library_flow_area.h"
#include "ui/library/library_group_section.h"
#include "ui/library/library_swatch_tile.h"
#include "ui/widgets/flow_layout.h"

#include <QApplication>
#include <QCursor>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <utility>

namespace vesk {

namespace {

// Neither style names a selector, so each also reaches the children of the widget it is set on.
const QString kBlack = QStringLiteral("background-color: #000000;");
const QString kDropColour = QStringLiteral("background-color: #78aaff;");

} // namespace

LibraryGroupBrowser::LibraryGroupBrowser(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    scrollArea_ = new QScrollArea(this);
    // The content takes the width of the viewport, which is why the horizontal bar can stay off.
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setStyleSheet(kBlack);

    content_ = new QWidget;
    content_->setStyleSheet(kBlack);
    content_->setContextMenuPolicy(Qt::CustomContextMenu);
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    contentLayout_->setSpacing(2);
    // The empty id stands for "no group", the same empty key under which rebuild collects the
    // ungrouped items.
    ungroupedArea_ = new LibraryFlowArea(QString(), content_);
    ungroupedArea_->useLibraryGrid();
    ungroupedArea_->hide(); // shown once a rebuild gives it tiles
    contentLayout_->addWidget(ungroupedArea_);
    // The stretch takes the spare height, so the sections stay packed at the top. It has to remain
    // the last item, because rebuild inserts the sections relative to it.
    contentLayout_->addStretch(1);
    scrollArea_->setWidget(content_);
    layout->addWidget(scrollArea_);

    // The position comes in content_ coordinates, while the signal promises a global one.
    connect(content_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { emit emptyContextMenu(content_->mapToGlobal(pos)); });
}

LibraryGroupBrowser::~LibraryGroupBrowser() = default;

// Takes back the marks of an item drag. Both pointers are QPointers and become null when their
// widget is destroyed, so a call after a rebuild, or a second call in a row, does nothing.
void LibraryGroupBrowser::clearDropMarks() {
    if (dropArea_)
        dropArea_->hideDropIndicator();
    if (dropHeader_)
        dropHeader_->setHighlighted(false);
    dropArea_ = nullptr;
    dropHeader_ = nullptr;
}

void LibraryGroupBrowser::rebuild(const std::vector<ThumbRecord>& items, const AssetGroupList& groups) {
    // A rebuild during a drag removes the dragged widget, whose finish signal may then not come,
    // so the timer and the marks are ended here.
    if (autoScrollTimer_)
        autoScrollTimer_->stop();
    clearDropMarks();
    if (groupDropIndicator_)
        groupDropIndicator_->hide();

    // Read before the teardown, since the range of the bar shrinks with the content and would take
    // the value with it.
    const int scrollValue = scrollArea_->verticalScrollBar()->value();

    // Tiles are detached one by one because ungroupedArea_ outlives the rebuild and would
    // otherwise keep its old ones.
    for (LibrarySwatchTile* tile : tiles_) {
        tile->hide();
        tile->setParent(nullptr);
        tile->deleteLater();
    }
    tiles_.clear();
    for (LibraryGroupSection* section : sections_) {
        contentLayout_->removeWidget(section);
        section->hide();
        section->setParent(nullptr);
        section->deleteLater();
    }
    sections_.clear();

    // Doubles as the record of which group ids have a section; the check on each item's membership
    // below uses it.
    std::map<QString, LibraryFlowArea*> areaOf;
    for (const LibraryGroup& group : groups.groups) {
        const QString id = QString::fromStdString(group.id);
        auto* section =
            new LibraryGroupSection(id, QString::fromStdString(group.name), group.collapsed, content_);
        connect(section, &LibraryGroupSection::toggleCollapsed, this, &LibraryGroupBrowser::groupToggled);
        connect(section, &LibraryGroupSection::headerContextMenu, this,
                &LibraryGroupBrowser::groupContextMenu);
        connect(section, &LibraryGroupSection::headerDragStarted, this, [this] { startAutoScroll(); });
        connect(section, &LibraryGroupSection::headerDragMovedTo, this,
                &LibraryGroupBrowser::onGroupDragMovedTo);
        connect(section, &LibraryGroupSection::headerDragDroppedAt, this,
                &LibraryGroupBrowser::onGroupDragDroppedAt);
        connect(section, &LibraryGroupSection::headerDragFinished, this,
                &LibraryGroupBrowser::onGroupDragFinished);
        section->flowArea()->useLibraryGrid();
        // Inserted just before the trailing stretch. With only the ungrouped area and the stretch,
        // count() is 2 and the first section goes to index 1; the next finds 3 and goes to index
        // 2.
        contentLayout_->insertWidget(contentLayout_->count() - 1, section);
        sections_.push_back(section);
        areaOf.emplace(id, section->flowArea());
    }

    // Each group's items with their order; a key without membership, or whose group has no
    // section, counts as ungrouped.
    std::map<QString, std::vector<std::pair<const ThumbRecord*, int>>> lists;
    // The lists hold pointers into items, which stay valid because items is not changed during
    // this call.
    for (const ThumbRecord& item : items) {
        QString groupId;
        int order = 0;
        const auto it = groups.membership.find(item.key.toStdString());
        if (it != groups.membership.end()) {
            groupId = QString::fromStdString(it->second.groupId);
            order = it->second.order;
        }
        if (!groupId.isEmpty() && !areaOf.count(groupId))
            groupId.clear();
        lists[groupId].emplace_back(&item, order);
    }
    // The sort is stable, so equal orders keep the sequence of items: X, Y, Z with orders 2, 1, 1
    // come out as Y, Z, X. Items without membership have order 0 and so keep the sequence they
    // came in.
    for (auto& [id, list] : lists)
        std::stable_sort(list.begin(), list.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });

    // Appends to tiles_ as it goes, so the calls must follow the order on screen: the ungrouped
    // area first, then the sections from top to bottom. A group without items has no list and gets
    // no tiles.
    auto makeTiles = [this, &lists](const QString& groupId, LibraryFlowArea* area) {
        const auto it = lists.find(groupId);
        if (it == lists.end())
            return;
        for (const auto& [item, order] : it->second) {
            auto* tile = new LibrarySwatchTile(item->key, item->name, item->image);
            tile->setMinimumSize(52, 64);
            tile->setToolTip(item->name);
            // Selected keys get their mark back on the new tiles. A key whose item is gone stays
            // in selection_ but has no tile to show it.
            tile->setSelected(selection_.contains(item->key));
            connect(tile, &LibrarySwatchTile::clicked, this, &LibraryGroupBrowser::onTileClicked);
            connect(tile, &LibrarySwatchTile::doubleClicked, this, &LibraryGroupBrowser::itemDoubleClicked);
            connect(tile, &LibrarySwatchTile::contextMenuRequested, this,
                    &LibraryGroupBrowser::itemContextMenu);
            connect(tile, &LibrarySwatchTile::dragStarted, this, [this] { startAutoScroll(); });
            connect(tile, &LibrarySwatchTile::dragMovedTo, this, &LibraryGroupBrowser::onItemDragMovedTo);
            connect(tile, &LibrarySwatchTile::dragDroppedAt, this, &LibraryGroupBrowser::onItemDragDroppedAt);
            connect(tile, &LibrarySwatchTile::dragFinished, this, &LibraryGroupBrowser::onItemDragFinished);
            area->flowLayout()->addWidget(tile);
            tiles_.push_back(tile);
        }
    };
    makeTiles(QString(), ungroupedArea_);
    // Collapsed sections get their tiles too; only their flow area is hidden.
    for (LibraryGroupSection* section : sections_)
        makeTiles(section->groupId(), section->flowArea());

    // Sections start with a count of -1, which shows no number, so an empty group is set to 0
    // explicitly and reads "(0)".
    for (LibraryGroupSection* section : sections_) {
        const auto it = lists.find(section->groupId());
        section->setCount(it == lists.end() ? 0 : int(it->second.size()));
    }
    const auto loose = lists.find(QString());
    ungroupedArea_->setVisible(loose != lists.end() && !loose->second.empty());

    content_->adjustSize();
    // The bar limits the value to its range, so if the new content is shorter the view ends at its
    // bottom. With this as context, the call is dropped if the browser is destroyed first.
    QTimer::singleShot(0, this,
                       [this, scrollValue] { scrollArea_->verticalScrollBar()->setValue(scrollValue); });
}

// Ctrl is tested first and so wins when Shift is held as well. The signal goes out last, so a
// receiver that asks for the selection sees the result of the click.
void LibraryGroupBrowser::onTileClicked(const QString& key, Qt::KeyboardModifiers mods) {
    if (mods & Qt::ControlModifier) {
        // remove() returns false when the key was not in the set, which makes this a toggle. The
        // anchor moves to the key even when the click deselected it.
        if (!selection_.remove(key))
            selection_.insert(key);
        anchorKey_ = key;
        applySelection();
    } else if (mods & Qt::ShiftModifier) {
        extendSelectionTo(key);
    } else {
        setCurrentKey(key);
    }
    emit itemClicked(key, mods);
}

// Emits nothing, so an owner can call it freely after a rebuild. The key need not have a tile; an
// empty one also clears the anchor, and the next Shift-click then starts a new range.
void LibraryGroupBrowser::setCurrentKey(const QString& key) {
    anchorKey_ = key;
    selection_.clear();
    if (!key.isEmpty())
        selection_.insert(key);
    applySelection();
}

// Finds the tiles of the key and of the anchor and replaces the selection with the range between
// them, in either direction. With the anchor at index 5, a Shift-click on 2 selects 2 to 5. The
// anchor stays, so a following Shift-click on 7 selects 5 to 7. Tiles inside collapsed groups that
// lie between the two are included.
void LibraryGroupBrowser::extendSelectionTo(const QString& key) {
    if (tiles_.empty())
        return;
    int a = -1;
    int b = -1;
    for (int i = 0; i < int(tiles_.size()); ++i) {
        const QString k = tiles_[size_t(i)]->key();
        if (k == key)
            a = i;
        if (k == anchorKey_)
            b = i;
    }
    // A key without a tile leaves selection and anchor as they were.
    if (a < 0)
        return;
    // The anchor is empty or no longer has a tile, so the clicked key becomes a new anchor and the
    // whole selection.
    if (b < 0) {
        anchorKey_ = key;
        selection_ = {key};
    } else {
        selection_.clear();
        for (int i = std::min(a, b); i <= std::max(a, b); ++i)
            selection_.insert(tiles_[size_t(i)]->key());
    }
    applySelection();
}

void LibraryGroupBrowser::applySelection() {
    for (LibrarySwatchTile* tile : tiles_)
        tile->setSelected(selection_.contains(tile->key()));
}

// Walks the tiles rather than the set, because a QSet has no order and the result must be in
// display order. Keys without a tile drop out.
QStringList LibraryGroupBrowser::selectedKeys() const {
    QStringList keys;
    for (const LibrarySwatchTile* tile : tiles_)
        if (selection_.contains(tile->key()))
            keys.append(tile->key());
    return keys;
}

void LibraryGroupBrowser::scrollToKey(const QString& key) {
    for (LibrarySwatchTile* tile : tiles_)
        if (tile->key() == key) {
            scrollArea_->ensureWidgetVisible(tile, 50, 50);
            return;
        }
}

// Does nothing for a key without a tile. The next rebuild takes the images from its items again,
// so the image set here lasts no longer than this tile.
void LibraryGroupBrowser::setItemImage(const QString& key, const QImage& image) {
    for (LibrarySwatchTile* tile : tiles_)
        if (tile->key() == key) {
            tile->setImage(image);
            return;
        }
}

// A timer is needed because a cursor held still at the edge sends no move events. Calling this
// while it runs merely restarts the interval.
void LibraryGroupBrowser::startAutoScroll() {
    if (!autoScrollTimer_) {
        autoScrollTimer_ = new QTimer(this);
        autoScrollTimer_->setInterval(30);
        connect(autoScrollTimer_, &QTimer::timeout, this, &LibraryGroupBrowser::autoScrollStep);
    }
    autoScrollTimer_->start();
}

void LibraryGroupBrowser::autoScrollStep() {
    QWidget* viewport = scrollArea_->viewport();
    const QPoint p = viewport->mapFromGlobal(QCursor::pos());
    const int w = viewport->width();
    const int h = viewport->height();
    // A cursor more than 20 pixels to the side of the viewport does not scroll.
    if (p.x() < -20 || p.x() > w + 20)
        return;
    QScrollBar* bar = scrollArea_->verticalScrollBar();
    const int y = p.y();
    // The step grows towards the edge: 27 pixels inside it is 1 + 1 / 6 = 1, at the edge 1 + 28 /
    // 6 = 5, and it stays 5 for up to 39 pixels outside. The lower edge mirrors this with h - y.
    if (y >= -39 && y <= 27)
        bar->setValue(bar->value() - (1 + (28 - std::max(0, y)) / 6));
    else if (y >= h - 27 && y <= h + 39)
        bar->setValue(bar->value() + (1 + (28 - std::max(0, h - y)) / 6));
}

void LibraryGroupBrowser::findDropTarget(QPoint globalPos, LibraryFlowArea*& area,
                                         LibraryGroupSection*& section) const {
    area = nullptr;
    section = nullptr;
    // Walks up from the innermost widget. A flow area lies inside its section and is met first, so
    // section is set only over the parts the area does not cover, such as the header. That is also
    // how a collapsed group takes a drop.
    for (QWidget* w = QApplication::widgetAt(globalPos); w; w = w->parentWidget()) {
        if (auto* a = qobject_cast<LibraryFlowArea*>(w)) {
            area = a;
            break;
        }
        if (auto* s = qobject_cast<LibraryGroupSection*>(w)) {
            section = s;
            break;
        }
    }
    // Only this grid's own places take a drop: another library's grid under the pointer would
    // be handed group ids this library does not know.
    if (area && !content_->isAncestorOf(area))
        area = nullptr;
    if (section && !content_->isAncestorOf(section))
        section = nullptr;
}

void LibraryGroupBrowser::onItemDragMovedTo(QPoint globalPos) {
    LibraryFlowArea* area = nullptr;
    LibraryGroupSection* section = nullptr;
    findDropTarget(globalPos, area, section);
    // The old marks go before the new target is stored, as the pointers are the only record of
    // what is marked. An area that stays the target keeps its indicator, which just moves.
    if (dropArea_ && dropArea_ != area)
        dropArea_->hideDropIndicator();
    if (dropHeader_ && dropHeader_ != section && dropHeader_->isHighlighted())
        dropHeader_->setHighlighted(false);
    dropArea_ = area;
    dropHeader_ = section;
    if (area)
        area->showDropIndicator(area->mapFromGlobal(globalPos));
    else if (section && !section->isHighlighted())
        section->setHighlighted(true);
}

void LibraryGroupBrowser::onItemDragDroppedAt(const QString& key, QPoint globalPos) {
    LibraryFlowArea* area = nullptr;
    LibraryGroupSection* section = nullptr;
    findDropTarget(globalPos, area, section);
    // Cleared before the signal, whose receiver may rebuild the grid, and also when the drop hit
    // no target.
    clearDropMarks();
    if (!area && !section)
        return;

    // Dragging a tile of a multiple selection moves the whole selection; dragging an unselected
    // tile moves that one alone and leaves the selection as it is.
    const QStringList keys =
        selection_.size() > 1 && selection_.contains(key) ? selectedKeys() : QStringList{key};
    // A drop on a header names the group but no item to land before, so before stays empty.
    const QString target = area ? area->groupId() : section->groupId();
    QString before = area ? area->keyAt(area->mapFromGlobal(globalPos)) : QString();
    if (!before.isEmpty() && keys.contains(before)) {
        // Dropped onto one of its own: land before the next item of that group that stays put.
        const auto from = std::find_if(tiles_.begin(), tiles_.end(),
                                       [&before](const LibrarySwatchTile* t) { return t->key() == before; });
        before.clear();
        // With tiles A, B, C, D in the group and B and C dragged onto B, the scan passes C, which
        // moves too, and stops at D. If no staying item follows, before is left empty. The owner
        // check is needed because tiles_ runs on into the next groups.
        for (auto it = from == tiles_.end() ? from : from + 1; it != tiles_.end(); ++it) {
            const auto* owner = qobject_cast<const LibraryFlowArea*>((*it)->parentWidget());
            if (!keys.contains((*it)->key()) && owner && owner->groupId() == target) {
                before = (*it)->key();
                break;
            }
        }
    }
    emit itemsDropped(keys, target, before);
}

void LibraryGroupBrowser::onItemDragFinished() {
    if (autoScrollTimer_)
        autoScrollTimer_->stop();
    clearDropMarks();
}

int LibraryGroupBrowser::groupDropIndex(QPoint globalPos) const {
    const int y = content_->mapFromGlobal(globalPos).y();
    for (size_t i = 0; i < sections_.size(); ++i) {
        const QRect g = sections_[i]->geometry();
        // With sections at 0 to 99 and 102 to 201 the middles are 49 and 151: y = 30 gives 0, y =
        // 60 gives 1 and y = 180 gives 2, the end.
        if ((g.top() + g.bottom()) / 2 > y)
            return int(i);
    }
    return int(sections_.size());
}

void LibraryGroupBrowser::onGroupDragMovedTo(QPoint globalPos) {
    if (sections_.empty())
        return;
    const int i = groupDropIndex(globalPos);
    if (!groupDropIndicator_) {
        // Kept out of the layout, so it can lie across the sections. rebuild only hides it, and it
        // is reused by later drags.
        groupDropIndicator_ = new QWidget(content_);
        groupDropIndicator_->setAttribute(Qt::WA_TransparentForMouseEvents);
        groupDropIndicator_->setStyleSheet(kDropColour);
    }
    const int y = i < int(sections_.size()) ? sections_[size_t(i)]->geometry().top() - 1
                                            : sections_.back()->geometry().bottom() + 1;
    // A QRect made from two points includes both, so the line is two pixels high.
    groupDropIndicator_->setGeometry(QRect(QPoint(0, y), QPoint(content_->width() - 1, y + 1)));
    groupDropIndicator_->show();
    // Sections created since the last drag would otherwise be stacked above it.
    groupDropIndicator_->raise();
}

void LibraryGroupBrowser::onGroupDragDroppedAt(const QString& id, QPoint globalPos) {
    const int i = groupDropIndex(globalPos);
    if (groupDropIndicator_)
        groupDropIndicator_->hide();
    // The index after the last section becomes an empty id, meaning the end of the list.
    const QString before = i < int(sections_.size()) ? sections_[size_t(i)]->groupId() : QString();
    // The drop point is still in front of the dragged group itself, so nothing changes.
    if (before == id)
        return;
    emit groupMoved(id, before);
}

void LibraryGroupBrowser::onGroupDragFinished() {
    if (autoScrollTimer_)
        autoScrollTimer_->stop();
    if (groupDropIndicator_)
        groupDropIndicator_->hide();
}

} // namespace vesk
