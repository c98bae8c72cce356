/*
 * Shows favourite and recent presets as tiles and turns clicks, menus and drags on them into calls
 * on the brush or lasso panel. QuickBrushSource answers for whichever panel is in use, supplying
 * uuids, tiles and changes to the favourites. A click marks nothing itself: it selects in the
 * panel, and the handlers for the panel's choice record the recent, set currentUuid_ and rebuild.
 * A rebuild replaces the whole layout, so tile pointers are good only until the next one.
 * Favourites live in the preset libraries, recents and slot counts in AppSettings.
 */
#include "ui/brushes/quick_brush_bar.h"

#include "settings/app_settings.h"
#include "settings/stored_value.h"
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/quick_brush_tile.h"
#include "ui/panels/lasso_preset_panel.h"
#include "ui/widgets/clear_layout_item.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace vesk {

namespace {

// Brush and lasso recents are kept apart because their uuids are looked up in different libraries.
constexpr const char* kBrushRecentsKey = "quickBrushes/recentUuids";
constexpr const char* kLassoRecentsKey = "quickBrushes/lassoRecentUuids";
constexpr int kSlotChoices[] = {3, 5, 7, 10, 15, 20};

QString emptySlotTip(bool lasso) {
    return lasso ? QStringLiteral("Empty favourite slot - right-click a lasso preset to favourite it")
                 : QStringLiteral("Empty favourite slot - right-click a brush to favourite it");
}

// One of the two count submenus: the usual counts, checked against the stored one, and a
// dialog for any other.
void addCountMenu(QMenu* menu, QWidget* dialogParent, const QString& title, const QString& label, int current,
                  void (AppSettings::*setter)(const int&)) {
    QMenu* sub = menu->addMenu(title);
    for (const int n : kSlotChoices) {
        QAction* action = sub->addAction(QString::number(n));
        action->setCheckable(true);
        action->setChecked(n == current);
        // The submenu is the context object, so the connection ends with it. The value is captured
        // by copy because n is gone by the time the action fires.
        QObject::connect(action, &QAction::triggered, sub,
                         [setter, n] { (AppSettings::instance().*setter)(n); });
    }
    sub->addSeparator();
    QAction* custom = sub->addAction(QStringLiteral("Custom..."));
    // The parent is held in a QPointer because it may be destroyed before the action fires; the
    // dialog then opens without a parent. The dialog starts at the count read when the menu was
    // built and accepts 1 to 100. A stored count of 12 leaves the usual choices unchecked and
    // shows up only here.
    QObject::connect(custom, &QAction::triggered, sub,
                     [parent = QPointer<QWidget>(dialogParent), title, label, current, setter] {
                         bool ok = false;
                         const int value =
                             QInputDialog::getInt(parent, title, label, current, 1, 100, 1, &ok);
                         if (ok)
                             (AppSettings::instance().*setter)(value);
                     });
}

} // namespace

// ---- QuickBrushSource ----

QString QuickBrushSource::activePresetUuid() const {
    // Lasso mode dereferences lassoPanel with no check, here and in the methods below, so
    // inLassoMode() must be true only when that panel exists. The brush panel may be null, which
    // gives an empty uuid.
    if (inLassoMode())
        return lassoPanel->currentPresetUuid();
    return brushPanel ? brushPanel->currentUuid() : QString();
}

bool QuickBrushSource::hasPreset(const std::string& uuid) const {
    if (inLassoMode())
        return lassoPanel->library().indexOfUuid(uuid) >= 0;
    return brushPanel && brushPanel->library().findByUuid(uuid) != nullptr;
}

// Returns a copy in the stored order. It can still name presets that no longer exist, so callers
// that need a real preset also ask hasPreset.
std::vector<std::string> QuickBrushSource::favourites() const {
    if (inLassoMode())
        return lassoPanel->library().favourites;
    return brushPanel ? brushPanel->library().favourites : std::vector<std::string>();
}

bool QuickBrushSource::isFavourite(const std::string& uuid) const {
    const std::vector<std::string> list = favourites();
    return std::find(list.begin(), list.end(), uuid) != list.end();
}

// Returns null when the uuid has no preset in the library in use, and the caller then skips the
// slot. Otherwise the new tile belongs to parent.
QuickBrushTile* QuickBrushSource::createTile(const std::string& uuid, bool fromRecents,
                                             QWidget* parent) const {
    if (inLassoMode()) {
        const LassoLibrary& library = lassoPanel->library();
        const int index = library.indexOfUuid(uuid);
        if (index < 0)
            return nullptr;
        return new QuickBrushTile(library.presets[size_t(index)], isFavourite(uuid), fromRecents, parent);
    }
    const BrushPreset* preset = brushPanel ? brushPanel->library().findByUuid(uuid) : nullptr;
    if (!preset)
        return nullptr;
    return new QuickBrushTile(*preset, isFavourite(uuid), fromRecents, parent);
}

void QuickBrushSource::toggleFavourite(const std::string& uuid) const {
    if (inLassoMode()) {
        LassoLibrary& library = lassoPanel->library();
        // An unknown uuid is turned away first, so the favourites cannot gain an entry that has no
        // preset behind it.
        if (library.indexOfUuid(uuid) < 0)
            return;
        std::vector<std::string>& list = library.favourites;
        const auto it = std::find(list.begin(), list.end(), uuid);
        if (it == list.end())
            list.push_back(uuid);
        else
            list.erase(it);
        // The list is saved and the panel rebuilt before the signal goes out, so listeners find
        // both already up to date.
        library.saveFavourites();
        lassoPanel->rebuild();
        emit lassoPanel->favouritesChanged();
        return;
    }
    if (brushPanel)
        brushPanel->toggleFavourite(uuid);
}

// Moves a favourite by step places, with negative steps towards the front. The lasso branch
// announces the change by signal, but the brush branch only saves, so a caller that shows the
// order must refresh itself afterwards.
void QuickBrushSource::moveFavourite(const std::string& uuid, int step) const {
    if (inLassoMode()) {
        // One place either way, as the menus ask, is a swap with the neighbour.
        lassoPanel->library().moveFavourite(uuid, step);
        emit lassoPanel->favouritesChanged();
        return;
    }
    if (!brushPanel)
        return;
    BrushPresetLibrary& library = brushPanel->library();
    std::vector<std::string>& list = library.favourites;
    const auto it = std::find(list.begin(), list.end(), uuid);
    if (it == list.end() || step == 0)
        return;
    const int from = int(it - list.begin());
    const int to = from + step;
    // A move past either end is ignored, not wrapped: step -1 on the first entry gives to = -1 and
    // leaves the list as it is.
    if (to < 0 || to >= int(list.size()))
        return;
    std::swap(list[size_t(from)], list[size_t(to)]);
    library.saveLayout();
}

// Places uuid directly before beforeUuid, or at the end when beforeUuid is empty. The signal is
// sent even when nothing moved, as when both uuids are the same.
void QuickBrushSource::dropFavourite(const std::string& uuid, const std::string& beforeUuid) const {
    if (inLassoMode()) {
        if (uuid != beforeUuid)
            lassoPanel->library().dropFavourite(uuid, beforeUuid);
        emit lassoPanel->favouritesChanged();
        return;
    }
    if (!brushPanel)
        return;
    BrushPresetLibrary& library = brushPanel->library();
    std::vector<std::string>& list = library.favourites;
    const auto it = std::find(list.begin(), list.end(), uuid);
    if (it != list.end() && uuid != beforeUuid) {
        list.erase(it);
        // The target is looked up only after the erase, which shifts the later entries and
        // invalidates iterators to them. With A B C, dropping A before C leaves B C, then gives B
        // A C.
        const auto target = beforeUuid.empty() ? list.end() : std::find(list.begin(), list.end(), beforeUuid);
        list.insert(target, uuid);
        library.saveLayout();
    }
    emit brushPanel->favouritesChanged();
}

// ---- QuickBrushBar ----

QuickBrushBar::QuickBrushBar(BrushPanel* brushPanel, LassoPresetPanel* lassoPanel, QWidget* parent)
    : QWidget(parent), brushPanel_(brushPanel), source_{brushPanel, lassoPanel, false} {
    // The current uuid must be known before the first rebuild, which compares each tile with it to
    // decide the highlight.
    currentUuid_ = source_.activePresetUuid();
    // The count and position menus only write settings, so the bar takes up their changes through
    // this signal.
    connect(&AppSettings::instance(), &AppSettings::quickBrushBarChanged, this, &QuickBrushBar::rebuild);
    rebuild();
}

QuickBrushBar::~QuickBrushBar() = default;

QStringList QuickBrushBar::recentUuids(bool lasso) {
    return AppSettings::instance()
        .settings.value(QString::fromLatin1(lasso ? kLassoRecentsKey : kBrushRecentsKey))
        .toStringList();
}

// Works out which presets fill the slots, for both drawing and selectSlot, so that a slot number
// means the tile the user sees. Uuids without a preset are passed over and take up no slot.
void QuickBrushBar::collectSlotUuids(const QuickBrushSource& source, std::vector<std::string>& favourites,
                                     std::vector<std::string>& recents) {
    favourites.clear();
    recents.clear();
    AppSettings& settings = AppSettings::instance();
    const size_t favouriteCount = size_t(settings.quickBrushFavouriteCount());
    for (const std::string& uuid : source.favourites()) {
        if (favourites.size() >= favouriteCount)
            break;
        if (source.hasPreset(uuid))
            favourites.push_back(uuid);
    }
    const size_t recentCount = size_t(settings.quickBrushRecentCount());
    for (const QString& entry : recentUuids(source.inLassoMode())) {
        if (recents.size() >= recentCount)
            break;
        const std::string uuid = entry.toStdString();
        // Only favourites that are on show are kept out of the recents; one beyond the favourite
        // count may still appear. With 3 favourite slots, favourites A B C D and recents D A E,
        // the recents row gets D and E.
        if (source.hasPreset(uuid) &&
            std::find(favourites.begin(), favourites.end(), uuid) == favourites.end())
            recents.push_back(uuid);
    }
}

// Moves uuid to the front of the stored list for its kind, without a duplicate: noting C in A B C
// gives C A B. The list is cut at kRecentLimit, not at the number of slots shown, so raising the
// slot count can bring older entries back.
void QuickBrushBar::noteRecent(const QString& uuid, bool lasso) {
    QStringList list = recentUuids(lasso);
    // A pick from the recents row leaves the row where the painter found it.
    if (suppressRecentReorder_ && list.contains(uuid))
        return;
    list.removeAll(uuid);
    list.prepend(uuid);
    if (list.size() > kRecentLimit)
        list = list.mid(0, kRecentLimit);
    storeIfChanged(AppSettings::instance().settings,
                   QString::fromLatin1(lasso ? kLassoRecentsKey : kBrushRecentsKey), list);
}

void QuickBrushBar::setLassoMode(bool on) {
    // The effective mode is compared before and after, not the flag, so setting a flag that
    // changes nothing in effect costs no rebuild.
    const bool before = source_.inLassoMode();
    source_.lassoMode = on;
    if (source_.inLassoMode() == before)
        return;
    currentUuid_ = source_.activePresetUuid();
    rebuild();
}

void QuickBrushBar::onPresetSelected(const QString& uuid) {
    // The pick is recorded even while the bar shows lasso presets, so the brush recents are right
    // when it switches back. Only the display steps are skipped.
    noteRecent(uuid, false);
    if (source_.inLassoMode())
        return;
    currentUuid_ = uuid;
    rebuild();
}

void QuickBrushBar::onLassoPresetChosen(const LassoPaintPreset& preset) {
    const QString uuid = QString::fromStdString(preset.uuid);
    // Mirrors the brush handler: a lasso choice is recorded in either mode, but touches the
    // highlight only while lasso presets are on show.
    noteRecent(uuid, true);
    if (!source_.inLassoMode())
        return;
    currentUuid_ = uuid;
    rebuild();
}

void QuickBrushBar::rebuild() {
    hideDropIndicator();
    // The old layout has to go before a new one is created on this widget, since Qt allows a
    // widget one layout at a time. On the first call, from the constructor, layout() is null.
    ui::takeDownLayout(layout());
    // These raw pointers refer to tiles of the layout just taken down, and the drag code would
    // otherwise go on reading them.
    favouriteTiles_.clear();

    AppSettings& settings = AppSettings::instance();
    const int favouriteCount = settings.quickBrushFavouriteCount();
    const bool above = settings.quickBrushFavouritesAbove();
    std::vector<std::string> favourites;
    std::vector<std::string> recents;
    collectSlotUuids(source_, favourites, recents);

    auto* favouriteRow = new QHBoxLayout;
    favouriteRow->setSpacing(3);
    auto* recentRow = new QHBoxLayout;
    recentRow->setSpacing(3);
    if (above) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(4, 4, 4, 4);
        column->setSpacing(3);
        column->addLayout(favouriteRow);
        column->addLayout(recentRow);
        // Both heights leave 40 pixels for each row: here 91 less 8 of margins and 3 of spacing is
        // 80 for two rows, and below 48 less 8 is 40 for one.
        setFixedHeight(91);
    } else {
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(4, 4, 4, 4);
        line->setSpacing(3);
        line->addLayout(favouriteRow);
        line->addSpacing(3);
        auto* separator = new QFrame(this);
        separator->setFrameShape(QFrame::VLine);
        separator->setFrameShadow(QFrame::Sunken);
        line->addWidget(separator);
        line->addSpacing(3);
        line->addLayout(recentRow);
        line->addStretch(1);
        setFixedHeight(48);
    }

    for (const std::string& uuid : favourites)
        addSlotTile(favouriteRow, uuid, false);
    // The row's count equals its number of tiles because no stretch has been added yet; a stretch
    // is a layout item too and would cost one empty slot. With 5 slots and 2 favourites this adds
    // 3. Recents get no such filler.
    for (int n = favouriteRow->count(); n < favouriteCount; ++n) {
        auto* empty = new QuickBrushTile(this, emptySlotTip(source_.inLassoMode()));
        // An empty slot answers only to a right-click; it takes no clicks and is not in
        // favouriteTiles_, so drags ignore it.
        connect(empty, &QuickBrushTile::rightClicked, this, &QuickBrushBar::onTileContextMenu);
        favouriteRow->addWidget(empty);
    }
    for (const std::string& uuid : recents)
        addSlotTile(recentRow, uuid, true);
    // In the two-row form each row needs its own stretch to keep its tiles to the left. The
    // one-line form already ends in a single stretch.
    if (above) {
        favouriteRow->addStretch(1);
        recentRow->addStretch(1);
    }
}

void QuickBrushBar::addSlotTile(QLayout* row, const std::string& uuid, bool fromRecents) {
    QuickBrushTile* tile = source_.createTile(uuid, fromRecents, this);
    if (!tile)
        return;
    // The highlight is fixed when the tile is made, so a change of currentUuid_ shows only after a
    // rebuild.
    tile->current = tile->uuid == currentUuid_;
    connect(tile, &QuickBrushTile::clicked, this, &QuickBrushBar::onTileClicked);
    connect(tile, &QuickBrushTile::rightClicked, this, &QuickBrushBar::onTileContextMenu);
    if (!fromRecents) {
        tile->draggable = true;
        connect(tile, &QuickBrushTile::dragStarted, this, &QuickBrushBar::onFavDragStarted);
        connect(tile, &QuickBrushTile::dragMovedTo, this, &QuickBrushBar::onFavDragMoved);
        connect(tile, &QuickBrushTile::dragDroppedAt, this, &QuickBrushBar::onFavDragDropped);
        connect(tile, &QuickBrushTile::dragFinished, this, &QuickBrushBar::onFavDragFinished);
        // Only favourites are collected, in row order, so an index into this list is a position
        // among the favourites shown. The drop calculations depend on that.
        favouriteTiles_.push_back(tile);
    }
    row->addWidget(tile);
}

void QuickBrushBar::onTileClicked(const QString& uuid, bool fromRecents) {
    // The panel's selection signal comes back synchronously while the flag is up.
    suppressRecentReorder_ = fromRecents;
    if (source_.inLassoMode()) {
        // The index is looked up at the time of the click, so a preset that has since left the
        // library is ignored.
        const int index = source_.lassoPanel->library().indexOfUuid(uuid.toStdString());
        if (index >= 0)
            source_.lassoPanel->choosePreset(index);
    } else if (brushPanel_) {
        brushPanel_->selectPresetByUuid(uuid.toStdString());
    }
    suppressRecentReorder_ = false;
}

// Gives callers outside the bar the same path as a click, including the rule that picks from the
// recents do not reorder them.
void QuickBrushBar::selectExternal(const QString& uuid, bool fromRecents) {
    onTileClicked(uuid, fromRecents);
}

// Selects by zero-based position. A negative slot, or one past the presets on show, does nothing,
// so an empty favourite slot is not selectable.
void QuickBrushBar::selectSlot(int slot, bool recents) {
    if (slot < 0)
        return;
    std::vector<std::string> favourites;
    std::vector<std::string> recentList;
    collectSlotUuids(source_, favourites, recentList);
    const std::vector<std::string>& list = recents ? recentList : favourites;
    // Passing recents on keeps the row's order fixed, so the same slot number picks the same
    // preset when used again.
    if (size_t(slot) < list.size())
        onTileClicked(QString::fromStdString(list[size_t(slot)]), recents);
}

void QuickBrushBar::onTileContextMenu(const QString& uuid, QPoint globalPos) {
    QMenu menu(this);
    // An empty uuid means there is no preset to act on, so the menu holds only the items for the
    // bar.
    if (!uuid.isEmpty())
        addTileMenuItems(&menu, source_, brushPanel_, uuid, false, [this] { rebuild(); });
    addBarMenuItems(this, &menu);
    // exec blocks until the menu closes, so the menu can live on the stack and its actions run
    // while this call is still active.
    menu.exec(globalPos);
}

// Adds the items for one preset; vertical changes only the wording of the moves. The actions keep
// a reference to source, so it must outlive the menu, while the uuid is copied.
void QuickBrushBar::addTileMenuItems(QMenu* menu, QuickBrushSource& source, BrushPanel* brushPanel,
                                     const QString& uuid, bool vertical, const std::function<void()>& moved) {
    const std::string id = uuid.toStdString();
    const bool favourite = source.isFavourite(id);
    QAction* toggle = menu->addAction(favourite ? QStringLiteral("Remove from Favourites")
                                                : QStringLiteral("Add to Favourites"));
    QObject::connect(toggle, &QAction::triggered, menu, [&source, id] { source.toggleFavourite(id); });
    if (favourite) {
        // The moved callback lets the caller redraw, which the brush case needs because
        // moveFavourite sends no signal there. Moves are offered at the ends of the list too,
        // where a brush favourite simply stays put.
        const auto move = [&source, id, moved](int step) {
            source.moveFavourite(id, step);
            moved();
        };
        QObject::connect(menu->addAction(vertical ? QStringLiteral("Move Up") : QStringLiteral("Move Left")),
                         &QAction::triggered, menu, [move] { move(-1); });
        QObject::connect(
            menu->addAction(vertical ? QStringLiteral("Move Down") : QStringLiteral("Move Right")),
            &QAction::triggered, menu, [move] { move(1); });
    }
    if (!source.inLassoMode())
        BrushPanel::addBrushModeMenu(menu, brushPanel, uuid);
    menu->addSeparator();
}

void QuickBrushBar::addBarMenuItems(QWidget* dialogParent, QMenu* menu) {
    populateSlotsMenu(menu, dialogParent, true);
    menu->addSeparator();
    QAction* hide = menu->addAction(QStringLiteral("Hide Quick Bar"));
    QObject::connect(hide, &QAction::triggered, menu,
                     [] { AppSettings::instance().setQuickBrushBarVisible(false); });
}

// Builds the two count menus and, if withPosition is set, the choice of layout. It needs no bar,
// so other menus can use it and leave the position out.
void QuickBrushBar::populateSlotsMenu(QMenu* menu, QWidget* dialogParent, bool withPosition) {
    AppSettings& settings = AppSettings::instance();
    addCountMenu(menu, dialogParent, QStringLiteral("Favourite Slots"),
                 QStringLiteral("Number of favourite slots:"), settings.quickBrushFavouriteCount(),
                 &AppSettings::setQuickBrushFavouriteCount);
    addCountMenu(menu, dialogParent, QStringLiteral("Recent Slots"),
                 QStringLiteral("Number of recent slots:"), settings.quickBrushRecentCount(),
                 &AppSettings::setQuickBrushRecentCount);
    if (!withPosition)
        return;
    QMenu* position = menu->addMenu(QStringLiteral("Favourites Position"));
    // The checks show the setting as it was when the menu was built; choosing an entry writes the
    // setting and does not update the other entry's check.
    const bool above = settings.quickBrushFavouritesAbove();
    QAction* left = position->addAction(QStringLiteral("Left of Recents"));
    left->setCheckable(true);
    left->setChecked(!above);
    QObject::connect(left, &QAction::triggered, position,
                     [] { AppSettings::instance().setQuickBrushFavouritesAbove(false); });
    QAction* row = position->addAction(QStringLiteral("Row Above Recents"));
    row->setCheckable(true);
    row->setChecked(above);
    QObject::connect(row, &QAction::triggered, position,
                     [] { AppSettings::instance().setQuickBrushFavouritesAbove(true); });
}

void QuickBrushBar::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    addBarMenuItems(this, &menu);
    menu.exec(event->globalPos());
    // Accepting the event stops it from going on to the parent widget, which could open a second
    // menu.
    event->accept();
}

// Returns the gap where a drop would land, from 0 to the number of favourite tiles, by counting
// the tiles whose middle lies left of the pointer. A tile spanning x 4 to 43 has its middle at 23,
// so x = 23 gives 0 and x = 24 gives 1. Only x matters, as favourites form a single row in both
// layouts.
int QuickBrushBar::insertionIndexAt(QPoint globalPos) const {
    const int x = mapFromGlobal(globalPos).x();
    int index = 0;
    for (const QuickBrushTile* tile : favouriteTiles_) {
        const QRect g = tile->geometry();
        if ((g.left() + g.right()) / 2 >= x)
            break;
        ++index;
    }
    return index;
}

// Returns a bar 2 pixels wide at the given gap, in this widget's coordinates. An index at or past
// the last tile puts it after that tile, and with no favourites the rectangle is null.
QRect QuickBrushBar::dropIndicatorRect(int index) const {
    if (favouriteTiles_.empty())
        return QRect();
    const QRect first = favouriteTiles_.front()->geometry();
    if (index <= 0)
        return QRect(first.left() - 2, first.top(), 2, first.height());
    if (size_t(index) >= favouriteTiles_.size()) {
        const QRect last = favouriteTiles_.back()->geometry();
        // QRect::right() is the last column inside the rectangle, so adding 1 starts the bar just
        // outside the tile.
        return QRect(last.right() + 1, last.top(), 2, last.height());
    }
    const QRect at = favouriteTiles_[size_t(index)]->geometry();
    return QRect(at.left() - 1, at.top(), 2, at.height());
}

void QuickBrushBar::onFavDragStarted(const QString& uuid) {
    draggedUuid_ = uuid;
}

void QuickBrushBar::onFavDragMoved(QPoint globalPos) {
    if (favouriteTiles_.empty())
        return;
    // The indicator is made at the first drag and then reused. It is not part of the layout, so a
    // rebuild only hides it.
    if (!dropIndicator_) {
        dropIndicator_ = new QWidget(this);
        // Without this the indicator would take mouse events meant for the tiles beneath it.
        dropIndicator_->setAttribute(Qt::WA_TransparentForMouseEvents);
        dropIndicator_->setStyleSheet(QStringLiteral("background-color: #78aaff;"));
    }
    dropIndicator_->setGeometry(dropIndicatorRect(insertionIndexAt(globalPos)));
    dropIndicator_->show();
    // Tiles made by a later rebuild are stacked above an existing indicator, so it has to be
    // raised again.
    dropIndicator_->raise();
}

// Turns the drop position into the uuid that the dragged tile should stand before. The source
// works with uuids because its list may also hold favourites that have no tile here.
void QuickBrushBar::onFavDragDropped(const QString& uuid, QPoint globalPos) {
    int index = insertionIndexAt(globalPos);
    std::vector<std::string> others;
    int from = -1;
    for (const QuickBrushTile* tile : favouriteTiles_) {
        if (tile->uuid == uuid)
            from = int(others.size());
        else
            others.push_back(tile->uuid.toStdString());
    }
    // The gap was counted with the dragged tile still in the row, but others lacks it, so gaps to
    // its right shift down by one. With A B C D, dropping A between B and C gives index 2, reduced
    // to 1; others is B C D, the target is C and the order becomes B A C D.
    if (from >= 0 && from < index)
        --index;
    index = std::max(index, 0);
    // Past the last remaining tile the target is empty, which dropFavourite reads as the end of
    // the list.
    const std::string target = size_t(index) < others.size() ? others[size_t(index)] : std::string();
    // The drag state is cleared before the source is told, because its change signal may lead to a
    // rebuild.
    hideDropIndicator();
    draggedUuid_.clear();
    source_.dropFavourite(uuid.toStdString(), target);
}

// Also covers a drag that ends without a drop. Running after a drop does no harm, since hiding and
// clearing twice has no further effect.
void QuickBrushBar::onFavDragFinished() {
    hideDropIndicator();
    draggedUuid_.clear();
}

void QuickBrushBar::hideDropIndicator() {
    if (dropIndicator_)
        dropIndicator_->hide();
}

} // namespace vesk
