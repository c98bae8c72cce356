/*
 * Shows preset tiles in a row or column: favourites, empty slots up to the set count, then
 * recents. Changes of settings, selection, mode or orientation all lead to rebuild, which discards
 * the tiles and makes new ones from source_. A dragged favourite is turned into an insertion
 * index, then into the uuid it should land before, and handed to source_. Painting derives the
 * tabs and the recents' background from the geometry of the tiles, so it follows whatever rebuild
 * has placed.
 */
#include "ui/overlays/overlay_brush_strip.h"

#include "settings/app_settings.h"
#include "settings/stored_value.h"
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/quick_brush_tile.h"
#include "ui/panels/lasso_preset_panel.h"
#include "ui/widgets/clear_layout_item.h"

#include <QBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QSettings>

#include <algorithm>

namespace vesk {

namespace {

QString emptySlotTip(bool lasso) {
    return lasso ? QStringLiteral("Empty favourite slot - right-click a lasso preset to favourite it")
                 : QStringLiteral("Empty favourite slot - right-click a brush to favourite it");
}

// The integer mean of a span's first and last pixel, rounded toward zero.
int centreOf(int first, int last) {
    // A span from 10 to 19 gives 29 / 2 = 14.
    return (first + last) / 2;
}

// The tiles of a group lie in one line, so its two ends are enough. A null rectangle means the
// group is empty, which the painting code tests for.
QRect unitedBounds(const QWidget* first, const QWidget* last) {
    if (!first || !last)
        return QRect();
    return first->geometry().united(last->geometry());
}

} // namespace

OverlayBrushStrip::OverlayBrushStrip(BrushPanel* brushPanel, LassoPresetPanel* lassoPanel,
                                     QuickBrushBar* quickBar, QWidget* parent)
    : OverlayPanel(QStringLiteral("brushStrip"), QStringLiteral("Quick Bar"), parent),
      brushPanel_(brushPanel), quickBar_(quickBar), source_{brushPanel, lassoPanel, false} {
    // Needed before rebuild, which marks the tile whose uuid equals currentUuid_.
    currentUuid_ = source_.activePresetUuid();
    connect(&AppSettings::instance(), &AppSettings::quickBrushBarChanged, this, &OverlayBrushStrip::rebuild);
    rebuild();
}

OverlayBrushStrip::~OverlayBrushStrip() = default;

void OverlayBrushStrip::setLassoMode(bool on) {
    const bool before = source_.inLassoMode();
    // The flag is stored in any case, but what counts is whether inLassoMode() now answers
    // differently; if not, the tiles stay as they are.
    source_.lassoMode = on;
    if (source_.inLassoMode() == before)
        return;
    currentUuid_ = source_.activePresetUuid();
    rebuild();
}

QRect OverlayBrushStrip::favouritesRect() const {
    return unitedBounds(firstFavourite_, lastFavourite_);
}

QRect OverlayBrushStrip::recentsRect() const {
    return unitedBounds(firstRecent_, lastRecent_);
}

void OverlayBrushStrip::rebuild() {
    // Makes fitToParent return at once, so that a call arriving while the strip is resized and
    // laid out cannot start a second rebuild inside this one.
    rebuilding_ = true;
    firstFavourite_ = lastFavourite_ = firstRecent_ = lastRecent_ = nullptr;
    favouriteTiles_.clear();
    hideDropIndicator();
    // The qualified name is needed because the panel's own member called layout hides QWidget's
    // function. The old layout has to go first, as a widget accepts only one.
    ui::takeDownLayout(QWidget::layout());

    const int count = AppSettings::instance().quickBrushFavouriteCount();
    std::vector<std::string> favourites;
    std::vector<std::string> recents;
    QuickBrushBar::collectSlotUuids(source_, favourites, recents);

    auto* box = new QBoxLayout(vertical_ ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    box->setSpacing(3);
    // The 22 pixel margin is on the side of the tabs and the 18 pixel one on the side of the grip:
    // top and left for a row, right or left and top for a column.
    if (!vertical_)
        box->setContentsMargins(18, 22, 10, 7);
    else if (tabsRight_)
        box->setContentsMargins(7, 18, 22, 10);
    else
        box->setContentsMargins(22, 18, 7, 10);

    const auto extend = [](QPointer<QWidget>& first, QPointer<QWidget>& last, QWidget* tile) {
        // The first tile of a group becomes both its ends; later ones move only the last.
        if (!first)
            first = tile;
        last = tile;
    };
    for (const std::string& uuid : favourites)
        if (QuickBrushTile* tile = makeTile(uuid, false)) {
            box->addWidget(tile);
            extend(firstFavourite_, lastFavourite_, tile);
        }
    // With 3 favourites and a count of 5, two empty slots follow. More favourites than the count
    // add none and are all kept.
    for (int n = int(favourites.size()); n < count; ++n) {
        auto* empty = new QuickBrushTile(this, emptySlotTip(source_.inLassoMode()));
        connect(empty, &QuickBrushTile::rightClicked, this, &OverlayBrushStrip::onTileContextMenu);
        box->addWidget(empty);
        extend(firstFavourite_, lastFavourite_, empty);
    }
    if (!recents.empty()) {
        box->addSpacing(9);
        for (const std::string& uuid : recents) {
            // Recent tiles get the click and menu connections but no drag ones, and stay out of
            // favouriteTiles_, over which drop positions are counted.
            QuickBrushTile* tile = source_.createTile(uuid, true, this);
            if (!tile)
                continue;
            tile->current = tile->uuid == currentUuid_;
            connect(tile, &QuickBrushTile::clicked, this, &OverlayBrushStrip::onTileClicked);
            connect(tile, &QuickBrushTile::rightClicked, this, &OverlayBrushStrip::onTileContextMenu);
            box->addWidget(tile);
            extend(firstRecent_, lastRecent_, tile);
        }
    }

    // Children added to a parent that is already visible do not appear at once by themselves. They
    // are shown before the size is taken, because a box layout leaves hidden widgets out.
    for (int i = 0; i < box->count(); ++i)
        if (QWidget* widget = box->itemAt(i)->widget())
            widget->show();
    box->activate();
    resize(box->sizeHint());
    applyLayout();
    rebuilding_ = false;
    update();
}

QuickBrushTile* OverlayBrushStrip::makeTile(const std::string& uuid, bool fromRecents) {
    QuickBrushTile* tile = source_.createTile(uuid, fromRecents, this);
    if (!tile)
        return nullptr;
    tile->current = tile->uuid == currentUuid_;
    connect(tile, &QuickBrushTile::clicked, this, &OverlayBrushStrip::onTileClicked);
    connect(tile, &QuickBrushTile::rightClicked, this, &OverlayBrushStrip::onTileContextMenu);
    if (!fromRecents) {
        tile->draggable = true;
        connect(tile, &QuickBrushTile::dragStarted, this, &OverlayBrushStrip::onFavDragStarted);
        connect(tile, &QuickBrushTile::dragMovedTo, this, &OverlayBrushStrip::onFavDragMoved);
        connect(tile, &QuickBrushTile::dragDroppedAt, this, &OverlayBrushStrip::onFavDragDropped);
        connect(tile, &QuickBrushTile::dragFinished, this, &OverlayBrushStrip::onFavDragFinished);
        // Appended in display order, which dropIndexAt and showDropIndicator rely on.
        favouriteTiles_.push_back(tile);
    }
    return tile;
}

void OverlayBrushStrip::onTileClicked(const QString& uuid, bool fromRecents) {
    // Through the docked bar when there is one: it keeps the recents in place for a pick from them.
    if (quickBar_)
        quickBar_->onTileClicked(uuid, fromRecents);
    else if (brushPanel_)
        brushPanel_->selectPresetByUuid(uuid.toStdString());
    emit tileActivated(uuid);
}

void OverlayBrushStrip::onPresetSelected(const QString& uuid) {
    // A brush picked while lasso presets are shown must not move the mark. setLassoMode reads the
    // active uuid again when the mode changes back.
    if (source_.inLassoMode())
        return;
    currentUuid_ = uuid;
    rebuild();
}

void OverlayBrushStrip::onLassoPresetChosen(const LassoPaintPreset& preset) {
    if (!source_.inLassoMode())
        return;
    currentUuid_ = QString::fromStdString(preset.uuid);
    rebuild();
}

void OverlayBrushStrip::onTileContextMenu(const QString& uuid, QPoint globalPos) {
    QMenu menu(this);
    // An empty uuid, as from a slot without a preset, leaves out the entries that act on a preset
    // and keeps those for the whole strip.
    if (!uuid.isEmpty())
        QuickBrushBar::addTileMenuItems(&menu, source_, brushPanel_, uuid, vertical_, [this] { rebuild(); });
    QuickBrushBar::populateSlotsMenu(&menu, this, false);
    menu.addSeparator();
    QAction* hideEntry = menu.addAction(QStringLiteral("Hide ") + title);
    connect(hideEntry, &QAction::triggered, this, [this] {
        layout.visible = false;
        hide();
        emit layoutEdited();
    });
    menu.exec(globalPos);
}

void OverlayBrushStrip::onFavDragStarted(const QString& uuid) {
    dragUuid_ = uuid;
}

void OverlayBrushStrip::onFavDragMoved(QPoint globalPos) {
    showDropIndicator(dropIndexAt(mapFromGlobal(globalPos)));
}

void OverlayBrushStrip::onFavDragDropped(const QString& uuid, QPoint globalPos) {
    // The anchor is worked out while the tiles still stand where the painter saw them. The change
    // to the favourites comes last, when the drag state is already cleared.
    const QString anchor = dropTargetUuid(dropIndexAt(mapFromGlobal(globalPos)), uuid);
    hideDropIndicator();
    dragUuid_.clear();
    source_.dropFavourite(uuid.toStdString(), anchor.toStdString());
}

void OverlayBrushStrip::onFavDragFinished() {
    // Covers a drag that ends without a drop; after a drop it only repeats the cleanup.
    hideDropIndicator();
    dragUuid_.clear();
}

// Counts the favourites whose centre lies before the point, so the result runs from 0 to their
// number, the latter meaning behind the last. With centres at 20, 60 and 100, a point at 70 gives
// 2. A point exactly on a centre falls before that tile. Empty slots and recents do not count.
int OverlayBrushStrip::dropIndexAt(QPoint point) const {
    const int along = vertical_ ? point.y() : point.x();
    int index = 0;
    for (const QuickBrushTile* tile : favouriteTiles_) {
        const QRect g = tile->geometry();
        const int centre = vertical_ ? centreOf(g.top(), g.bottom()) : centreOf(g.left(), g.right());
        if (centre >= along)
            break;
        ++index;
    }
    return index;
}

// Gives the uuid of the tile the dragged one should land before, or an empty string for the end.
// Taking the dragged tile out moves those behind it up by one, so an index past its old place is
// lowered. With A, B, C and D, dragging A to index 3 gives 2 among B, C and D, which is D; index 4
// gives 3, which is past the end.
QString OverlayBrushStrip::dropTargetUuid(int index, const QString& draggedUuid) const {
    std::vector<QString> others;
    int dragged = -1;
    for (size_t i = 0; i < favouriteTiles_.size(); ++i) {
        if (favouriteTiles_[i]->uuid == draggedUuid)
            dragged = int(i);
        else
            others.push_back(favouriteTiles_[i]->uuid);
    }
    int target = dragged >= 0 && dragged < index ? index - 1 : index;
    target = std::max(target, 0);
    return size_t(target) < others.size() ? others[size_t(target)] : QString();
}

void OverlayBrushStrip::showDropIndicator(int index) {
    // Without a favourite there is no tile to measure the bar against.
    if (favouriteTiles_.empty())
        return;
    if (!dropIndicator_) {
        dropIndicator_ = new QWidget(this);
        dropIndicator_->setAttribute(Qt::WA_TransparentForMouseEvents);
        dropIndicator_->setStyleSheet(QStringLiteral("background-color: #78aaff;"));
    }
    QRect bar;
    if (index <= 0) {
        const QRect t = favouriteTiles_.front()->geometry();
        bar = vertical_ ? QRect(t.left(), t.top() - 2, t.width(), 2)
                        : QRect(t.left() - 2, t.top(), 2, t.height());
    } else if (size_t(index) >= favouriteTiles_.size()) {
        // QRect::right() and bottom() name the last pixel inside, so adding 1 starts the bar just
        // behind the tile.
        const QRect t = favouriteTiles_.back()->geometry();
        bar = vertical_ ? QRect(t.left(), t.bottom() + 1, t.width(), 2)
                        : QRect(t.right() + 1, t.top(), 2, t.height());
    } else {
        // Between tiles the bar straddles the edge: for a tile starting at x 50 it covers 49, the
        // last pixel of the gap, and 50.
        const QRect t = favouriteTiles_[size_t(index)]->geometry();
        bar = vertical_ ? QRect(t.left(), t.top() - 1, t.width(), 2)
                        : QRect(t.left() - 1, t.top(), 2, t.height());
    }
    dropIndicator_->setGeometry(bar);
    dropIndicator_->show();
    // rebuild creates tiles later than the bar, and newer siblings lie on top, so the bar must be
    // raised each time.
    dropIndicator_->raise();
}

void OverlayBrushStrip::hideDropIndicator() {
    if (dropIndicator_)
        dropIndicator_->hide();
}

// The grip lies at the start of the strip's length: the top of a column, the left end of a row.
bool OverlayBrushStrip::isDragHandle(const QPoint& point) const {
    return (vertical_ ? point.y() : point.x()) < kGripBand;
}

void OverlayBrushStrip::setOrientation(bool vertical, bool tabsRight) {
    // fitToParent calls this with the orientation it works out each time, so without the
    // comparison each call would replace all the tiles.
    if (vertical == vertical_ && tabsRight == tabsRight_)
        return;
    vertical_ = vertical;
    tabsRight_ = tabsRight;
    rebuild();
}

// A side edge makes a column and the top or bottom edge a row; away from these the strip keeps
// what it has. The tabs go to the right only at the left edge, so that they face inwards.
void OverlayBrushStrip::fitToParent(const QSize&) {
    if (rebuilding_)
        return;
    bool vertical = vertical_;
    if (layout.edge == Left || layout.edge == Right)
        vertical = true;
    else if (layout.edge == Top || layout.edge == Bottom)
        vertical = false;
    setOrientation(vertical, layout.edge == Left);
}

// Answers without turning the strip: a row of 300 x 60 is reported as 60 x 300 for a side edge.
// The margins add up to 28 along and 29 across in both orientations, so swapping the sides carries
// them over.
QSize OverlayBrushStrip::sizeForEdge(int edge) const {
    bool vertical = vertical_;
    if (edge == Left || edge == Right)
        vertical = true;
    else if (edge == Top || edge == Bottom)
        vertical = false;
    return vertical == vertical_ ? size() : size().transposed();
}

void OverlayBrushStrip::saveExtra(QSettings& store) {
    storeIfChanged(store, key + QStringLiteral("/vertical"), vertical_);
    storeIfChanged(store, key + QStringLiteral("/tabsRight"), tabsRight_);
}

void OverlayBrushStrip::loadExtra(QSettings& store) {
    // The present values are the defaults, so a store without these keys changes nothing and
    // causes no rebuild.
    setOrientation(store.value(key + QStringLiteral("/vertical"), vertical_).toBool(),
                   store.value(key + QStringLiteral("/tabsRight"), tabsRight_).toBool());
}

void OverlayBrushStrip::addContextMenuItems(QMenu* menu, const QPoint&) {
    QuickBrushBar::populateSlotsMenu(menu, this, false);
}

// The tab is centred on its group and at most 50 long. A group from x 20 to 119 has its centre at
// 69, so its tab runs from 44 to 94. On the right side it starts at width() - 26, which leaves the
// same one pixel to the edge as on the left.
QPainterPath OverlayBrushStrip::tabPath(const QRect& group) const {
    QPainterPath path;
    if (group.isNull())
        return path;
    if (!vertical_) {
        const int length = std::min(group.width(), 50);
        const int centre = centreOf(group.left(), group.right());
        path.addRoundedRect(QRectF(centre - length / 2.0, 1, length, 25), 6, 6);
    } else {
        const int length = std::min(group.height(), 50);
        const int centre = centreOf(group.top(), group.bottom());
        path.addRoundedRect(QRectF(tabsRight_ ? width() - 26 : 1, centre - length / 2.0, 25, length), 6, 6);
    }
    return path;
}

void OverlayBrushStrip::drawTabLabel(QPainter& painter, const QRect& group, const QString& text) const {
    QFont font = painter.font();
    font.setBold(true);
    font.setPointSizeF(7);
    painter.setFont(font);
    QColor colour = palette().color(QPalette::WindowText);
    colour.setAlpha(215);
    painter.setPen(colour);
    if (!vertical_) {
        const int length = std::min(group.width(), 50);
        const int centre = centreOf(group.left(), group.right());
        painter.drawText(QRectF(centre - length / 2.0, 1, length, 15), Qt::AlignCenter, text);
        return;
    }
    const int length = std::min(group.height(), 50);
    const int centre = centreOf(group.top(), group.bottom());
    painter.save();
    // The origin moves to the middle of the label, so the text can be turned and drawn around (0,
    // 0). It reads downwards on the right and upwards on the left. 8.5 is the middle of the same
    // band from 1 to 16 that the label of a row uses.
    painter.translate(tabsRight_ ? width() - 8.5 : 8.5, centre);
    painter.rotate(tabsRight_ ? 90 : -90);
    painter.drawText(QRectF(-length / 2.0, -7.5, length, 15), Qt::AlignCenter, text);
    painter.restore();
}

void OverlayBrushStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const int w = width();
    const int h = height();
    const double radius = AppSettings::instance().overlayCornerRadius();

    QRectF body(0, 0, w, h);
    if (!vertical_)
        body.setTop(kTabBand);
    else if (tabsRight_)
        body.setRight(w - kTabBand);
    else
        body.setLeft(kTabBand);
    // Half a pixel inwards puts the one pixel border on whole pixels and keeps it inside the
    // widget.
    body.adjust(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(body, radius, radius);

    const QRect favourites = favouritesRect();
    const QRect recents = recentsRect();
    // The tabs are merged into the body's path rather than painted over it: the fill is
    // translucent, so overlaps would show darker, and the border would run between tab and body.
    if (!favourites.isNull())
        outline = outline.united(tabPath(favourites));
    if (!recents.isNull())
        outline = outline.united(tabPath(recents));
    QColor fill = pal.color(QPalette::Window).darker(125);
    fill.setAlpha(235);
    p.fillPath(outline, fill);

    // Painted after the fill and before the border, so that the grey covers the strip's colour
    // while the outline stays visible over it.
    if (!recents.isNull()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(168, 168, 174, 115));
        p.drawRoundedRect(QRectF(recents.adjusted(-4, -4, 4, 4)), 7, 7);
        p.fillPath(tabPath(recents), QColor(168, 168, 174, 205));
    }

    QColor line = pal.color(QPalette::WindowText);
    line.setAlpha(34);
    p.setPen(QPen(line, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);

    if (!favourites.isNull())
        drawTabLabel(p, favourites, QStringLiteral("Favs"));
    if (!recents.isNull())
        drawTabLabel(p, recents, QStringLiteral("Last"));

    // The grip spans the strip's width but leaves out 15 pixels on the side of the tabs. Both
    // corner points belong to the rectangle, so it is 14 pixels thick, from 2 to 15.
    if (vertical_ && tabsRight_)
        paintGrip(p, QRect(QPoint(0, 2), QPoint(w - 16, 15)), true, pal);
    else if (vertical_)
        paintGrip(p, QRect(QPoint(15, 2), QPoint(w - 1, 15)), true, pal);
    else
        paintGrip(p, QRect(QPoint(2, 15), QPoint(15, h - 1)), false, pal);
}

} // namespace vesk
