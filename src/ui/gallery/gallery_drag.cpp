// Organising sketchbooks with the mouse inside the gallery's two views, without Qt's drag and
// drop: pages dragged onto a book, the "New Sketchbook" card, the back button, another page or
// between pages, and books dragged along the shelf; and the clicks on the two creation cards.
// Members of GalleryView, fed by its event filter on the grid's and the shelf's viewports.
// Main thread, inside mouse event handling.
#include "ui/gallery/gallery_view.h"

#include "core/path_key.h"
#include "ui/gallery/gallery_delegate.h"
#include "ui/gallery/gallery_model.h"
#include "ui/gallery/shelf_view.h"
#include "ui/gallery/sketchbook_delegate.h"
#include "ui/widgets/drag_ghost.h"

#include <QApplication>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesk {

namespace {

// Turns a coordinate into an int without overflow. NaN is caught first because clamping would let
// it through, and the clamp comes before the rounding because an out-of-range conversion has no
// defined result. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int roundedCoordinate(double v) {
    constexpr double lo = double(std::numeric_limits<int>::min());
    constexpr double hi = double(std::numeric_limits<int>::max());
    if (!(v == v))
        return 0;
    return int(std::lround(std::clamp(v, lo, hi)));
}

QPoint rounded(const QPointF& p) {
    return QPoint(roundedCoordinate(p.x()), roundedCoordinate(p.y()));
}

// Sum of the horizontal and vertical distances, the measure Qt uses with startDragDistance: a move
// of 3 across and 4 down counts as 7.
int manhattan(const QPoint& a, const QPoint& b) {
    return std::abs(a.x() - b.x()) + std::abs(a.y() - b.y());
}

// Compares with samePath rather than ==, as indexOfPath does, so both agree on when two paths mean
// the same page.
bool holdsPath(const QStringList& list, const QString& path) {
    return std::any_of(list.begin(), list.end(), [&](const QString& p) { return samePath(p, path); });
}

int indexOfPath(const QStringList& list, const QString& path) {
    for (int i = 0; i < list.size(); ++i)
        if (samePath(list[i], path))
            return i;
    return -1;
}

} // namespace

// Returning true consumes the event; false lets the view handle it as well. The mouse's back
// button is tested before the views are told apart, so it closes an open book from either one.
// Grid events go through three stages: a press arms, a move past the threshold starts the drag,
// and the release drops or counts as a click.
bool GalleryView::dragDropFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                       type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick;
    if (!mouse)
        return false;
    auto* e = static_cast<QMouseEvent*>(event);
    // 1.
    if (type == QEvent::MouseButtonPress && e->button() == Qt::BackButton && !openBookId_.isEmpty()) {
        openBook(QString());
        return true;
    }
    // 2.
    if (watched == shelf_->viewport())
        return shelfEventFilter(event);
    // 3.
    if (watched != pageGrid_->viewport() || mode_ != 1)
        return false;

    const QPoint local = rounded(e->position());
    const QPoint global = rounded(e->globalPosition());
    if (type == QEvent::MouseButtonPress && e->button() == Qt::LeftButton) {
        const QModelIndex index = pageGrid_->indexAt(local);
        pressedOnCreateCard_ = index.isValid() && index.data(GalleryModel::CreateCardRole).toBool();
        // Shift and Ctrl presses stay unarmed, which leaves the grid free to extend or toggle its
        // selection.
        pageDragArmed_ = index.isValid() && !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) &&
                         !pressedOnCreateCard_;
        pressRow_ = pageDragArmed_ ? index.row() : -1;
        pageDragging_ = false;
        pressedPath_ = pageDragArmed_ ? index.data(GalleryModel::PathRole).toString() : QString();
        // Collected before the grid sees this press, since its own handling may reduce the
        // selection to the pressed page and a drag of several pages would shrink to one.
        draggedPaths_ = pageDragArmed_ ? dragPathsFor(index) : QStringList();
        pagePressPos_ = global;
        return false; // the grid selects as usual
    }
    if (type == QEvent::MouseMove && (e->buttons() & Qt::LeftButton)) {
        // The event that crosses the threshold also runs updatePageDrag below, so the ghost is
        // positioned at once.
        if (pageDragArmed_ && !pageDragging_ && !pressedPath_.isEmpty() &&
            manhattan(global, pagePressPos_) >= QApplication::startDragDistance())
            showDragGhost();
        if (pageDragging_) {
            updatePageDrag(global);
            return true;
        }
        // While the press waits for the threshold the grid neither rubber-bands nor selects.
        return pageDragArmed_;
    }
    if (type == QEvent::MouseButtonRelease && e->button() == Qt::LeftButton) {
        if (pageDragging_) {
            finishPageDrag(global);
            return true;
        }
        pageDragArmed_ = false;
        const QModelIndex index = pageGrid_->indexAt(local);
        const bool onCard = index.isValid() && index.data(GalleryModel::CreateCardRole).toBool();
        // Press and release must both fall on the creation card, with a book open. The flag is
        // cleared right after, so the second release of a double click, which has no press event
        // of its own, asks for no second page.
        const bool addPage = pressedOnCreateCard_ && onCard && !openBookId_.isEmpty();
        pressedOnCreateCard_ = false;
        if (addPage) {
            // After the click has been handled: the receiver may rebuild the grid.
            const QString id = openBookId_;
            // The id is captured by value because another book may be open by the time this runs.
            // Passing the view as context drops the call if the view is destroyed first.
            QTimer::singleShot(0, this, [this, id] { emit addPageRequested(id); });
            return true;
        }
    }
    return false;
}

// With A, B and C selected, dragging B takes all three, while dragging an unselected D takes D
// alone. A page without a path yields an empty list.
QStringList GalleryView::dragPathsFor(const QModelIndex& index) const {
    const QString path = index.data(GalleryModel::PathRole).toString();
    if (path.isEmpty())
        return {};
    const QStringList selected = selectedPaths();
    return holdsPath(selected, path) ? selected : QStringList{path};
}

// Starts the visible part of the drag. The ghost is created once, owned by the view and reused; it
// lets mouse events through, so it never gets in the way of what lies under it. Needs pressRow_
// and draggedPaths_ from the press.
void GalleryView::showDragGhost() {
    pageDragging_ = true;
    if (!dragGhost_) {
        dragGhost_ = new DragGhost(this);
        dragGhost_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        dragGhost_->setFocusPolicy(Qt::NoFocus);
        dragGhost_->hide();
    }
    dragGhost_->setPixmap(pageModel_->index(pressRow_).data(Qt::DecorationRole).value<QPixmap>());
    dragGhost_->setCount(std::max<int>(1, int(draggedPaths_.size())));
    const int cell =
        pageGrid_->gridSize().isValid() ? pageGrid_->gridSize().width() : pageDelegate_->tileSize.width();
    // For a cell 168 wide the ghost is 131 pixels square; narrow cells stop at 64.
    const int side = std::max(64, int(0.78 * cell));
    dragGhost_->resize(side, side);
    dragGhost_->raise();
    dragGhost_->show();
    pageDelegate_->dimOthers = true;
    shelfDelegate_->dimOthers = true;
}

// Shows on each move what a release here would do. Targets are tried in the same order as in
// finishPageDrag: back button, new book card, book, then page. Change both together, or the
// highlight will promise a different drop from the one carried out.
void GalleryView::updatePageDrag(const QPoint& global) {
    // 1.
    if (dragGhost_) {
        const QPoint at = mapFromGlobal(global);
        dragGhost_->move(at.x() - dragGhost_->width() / 2, at.y() - dragGhost_->height() / 2);
        dragGhost_->show();
    }
    // 2.
    const bool overBack = isOverBackButton(global);
    setBackButtonDropHighlight(overBack);
    // Leaves createCardHighlighted alone; each branch sets that itself.
    const auto clearTargets = [this] {
        shelfDelegate_->dropTargetId.clear();
        pageDelegate_->highlightRow = -1;
        if (pageDropIndicator_)
            pageDropIndicator_->hide();
    };
    if (!overBack && isOverNewBookCard(global)) {
        // 3.
        shelfDelegate_->createCardHighlighted = true;
        clearTargets();
    } else if (overBack) {
        // 4.
        shelfDelegate_->createCardHighlighted = false;
        clearTargets();
    } else {
        // 5.
        shelfDelegate_->createCardHighlighted = false;
        shelfDelegate_->dropTargetId = bookAt(global);
        pageDelegate_->highlightRow = -1;
        bool bar = false;
        int barRow = -1;
        if (shelfDelegate_->dropTargetId.isEmpty()) {
            const PageDropTarget target = pageDropTarget(global);
            // Dropping onto a page makes a new book only while none is open. Inside an open book
            // the same spot shows the bar at that page's row, matching the insertion before it in
            // finishPageDrag.
            if (target.kind == OntoPage && openBookId_.isEmpty())
                pageDelegate_->highlightRow = target.row;
            else if (target.kind != NoPageTarget) {
                bar = true;
                barRow = target.row;
            }
        }
        if (bar)
            showPageDropIndicator(barRow);
        else if (pageDropIndicator_)
            pageDropIndicator_->hide();
    }
    // The delegates' fields are plain data, so both viewports must be told to repaint.
    pageGrid_->viewport()->update();
    shelf_->viewport()->update();
}

// Splits a page into an outer quarter on each side, meaning between pages, and a middle, meaning
// onto it. On row 3 with a width of 168, x = 30 gives BetweenPages 3, x = 130 gives BetweenPages 4
// and x = 84 gives OntoPage 3. The edges are tested first, so a dragged page still counts there.
GalleryView::PageDropTarget GalleryView::pageDropTarget(const QPoint& global) const {
    const QPoint at = pageGrid_->viewport()->mapFromGlobal(global);
    if (!pageGrid_->viewport()->rect().contains(at))
        return {};
    const QModelIndex index = pageGrid_->indexAt(at);
    if (index.isValid()) {
        const QRect item = pageGrid_->visualRect(index);
        const double f = item.width() > 0 ? double(at.x() - item.left()) / item.width() : 0.5;
        if (f <= 0.25 || f >= 0.75)
            return {BetweenPages, index.row() + (f >= 0.75 ? 1 : 0)};
        // A page is no target for itself.
        if (holdsPath(draggedPaths_, index.data(GalleryModel::PathRole).toString()))
            return {};
        return {OntoPage, index.row()};
    }
    // A spot inside the viewport with no item under it means the end of the list; an empty grid
    // has no target.
    const int rows = pageModel_->rowCount();
    if (rows > 0)
        return {BetweenPages, rows};
    return {};
}

// Carries out the drop. Everything that depends on drag state is worked out before endPageDrag,
// which clears draggedPaths_, and the store is changed only after the drag has ended. Several
// pages are handled in one loop followed by a single reloadBooks.
void GalleryView::finishPageDrag(const QPoint& global) {
    const QStringList dragged = draggedPaths_;
    // 1.
    if (isOverBackButton(global)) {
        // isOverBackButton is true only with a book open, so this id names the book the pages are
        // taken out of.
        const QString id = openBookId_;
        endPageDrag();
        if (!dragged.isEmpty()) {
            for (const QString& path : dragged)
                store_.removePage(id, path);
            reloadBooks();
        }
        return;
    }
    // 2.
    if (isOverNewBookCard(global)) {
        endPageDrag();
        if (!dragged.isEmpty()) {
            store_.create(store_.uniqueName(), dragged);
            reloadBooks();
        }
        return;
    }
    // 3.
    const QString bookId = bookAt(global);
    PageDropTarget target;
    if (bookId.isEmpty()) {
        target = pageDropTarget(global);
        if (target.kind == OntoPage && !openBookId_.isEmpty())
            target.kind = BetweenPages; // onto a page inside a book: before it
    }
    // The row is turned into a path now, because rows can shift once pages move. A row past the
    // last one gives an empty path, which the reordering inside a book reads as the end.
    const QString targetPath = target.row >= 0 && target.row < pageModel_->rowCount()
                                   ? pageModel_->index(target.row).data(GalleryModel::PathRole).toString()
                                   : QString();
    endPageDrag();
    if (dragged.isEmpty())
        return;
    if (!bookId.isEmpty()) {
        for (const QString& path : dragged)
            store_.addPage(bookId, path);
        reloadBooks();
    } else if (target.kind == OntoPage) {
        if (!targetPath.isEmpty() && !holdsPath(dragged, targetPath)) {
            // The page dropped onto comes first: dragging B and C onto A makes a book of A, B, C.
            store_.create(store_.uniqueName(), QStringList{targetPath} + dragged);
            reloadBooks();
        }
    } else if (target.kind == BetweenPages && !openBookId_.isEmpty()) {
        // A dragged page can't serve as the anchor for its own move, so the order stays as it is.
        if (!targetPath.isEmpty() && holdsPath(dragged, targetPath)) {
            reloadBooks();
            return;
        }
        for (const QString& path : dragged) {
            // Looked up afresh for each page, since the previous move has changed the positions
            // and a kept pointer might no longer hold.
            const Sketchbook* book = store_.find(openBookId_);
            if (!book)
                break;
            const int v = indexOfPath(book->items, path);
            const int found = targetPath.isEmpty() ? -1 : indexOfPath(book->items, targetPath);
            const int u = found >= 0 ? found : int(book->items.size());
            // The index passed allows for the page leaving its old place. In A, B, C, D, moving A
            // before D has v = 0 and u = 3 and passes 2; moving D before B has v = 3 and u = 1 and
            // passes 1. Without a found anchor u is the size, so the page goes last. Pages not in
            // the book are skipped.
            if (v >= 0)
                store_.movePage(openBookId_, path, v < u ? u - 1 : u);
        }
        reloadBooks();
    } else if (target.kind == BetweenPages) {
        reorderPages(dragged, targetPath);
        reloadBooks();
    }
}

// Returns the flags, paths and highlights of a page drag to rest. The ghost and the bar are
// checked for null because a drag may end before they have been created.
void GalleryView::endPageDrag() {
    pageDragging_ = false;
    pressRow_ = -1;
    pageDragArmed_ = false;
    pressedPath_.clear();
    draggedPaths_.clear();
    if (dragGhost_)
        dragGhost_->hide();
    if (pageDropIndicator_)
        pageDropIndicator_->hide();
    setBackButtonDropHighlight(false);
    pageDelegate_->dimOthers = false;
    pageDelegate_->highlightRow = -1;
    shelfDelegate_->dimOthers = false;
    shelfDelegate_->dropTargetId.clear();
    shelfDelegate_->createCardHighlighted = false;
    pageGrid_->viewport()->update();
    shelf_->viewport()->update();
}

bool GalleryView::isOverBackButton(const QPoint& global) const {
    if (openBookId_.isEmpty() || backButton_->isHidden())
        return false;
    return backButton_->rect().contains(backButton_->mapFromGlobal(global));
}

// During a page drag the mouse stays with the grid, so the point may lie anywhere on screen. It is
// therefore checked against the shelf's visible area before an item is looked up.
bool GalleryView::isOverNewBookCard(const QPoint& global) const {
    if (shelf_->isHidden())
        return false;
    const QPoint at = shelf_->viewport()->mapFromGlobal(global);
    if (!shelf_->viewport()->rect().contains(at))
        return false;
    const QModelIndex index = shelf_->indexAt(at);
    return index.isValid() && index.data(SketchbookModel::CreateCardRole).toBool();
}

// Between books the index is invalid and its data turns into an empty string, meaning no book.
// Both callers rule out the new book card first.
QString GalleryView::bookAt(const QPoint& global) const {
    if (shelf_->isHidden())
        return QString();
    const QPoint at = shelf_->viewport()->mapFromGlobal(global);
    if (!shelf_->viewport()->rect().contains(at))
        return QString();
    return shelf_->indexAt(at).data(SketchbookModel::BookIdRole).toString();
}

void GalleryView::setBackButtonDropHighlight(bool on) {
    // Called on every move of a drag; leaving early spares the button a new style sheet each time.
    if (on == backButtonHighlighted_)
        return;
    backButtonHighlighted_ = on;
    backButton_->setStyleSheet(
        on ? QStringLiteral("QPushButton { border: 2px solid #e8b25c; color: #f3d6a8; }") : QString());
}

// Handles book drags and the click on the new book card. Unlike in the grid, moves below the drag
// threshold still reach the shelf.
bool GalleryView::shelfEventFilter(QEvent* event) {
    auto* e = static_cast<QMouseEvent*>(event);
    const QPoint local = rounded(e->position());
    const QPoint global = rounded(e->globalPosition());
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        if (e->button() != Qt::LeftButton)
            return false;
        const QModelIndex index = shelf_->indexAt(local);
        pressedOnNewBookCard_ = index.isValid() && index.data(SketchbookModel::CreateCardRole).toBool();
        pressedBookId_ = index.isValid() && !pressedOnNewBookCard_
                             ? index.data(SketchbookModel::BookIdRole).toString()
                             : QString();
        // A press on the creation card or on empty space leaves the id empty, so no drag can start
        // from there.
        shelfDragArmed_ = !pressedBookId_.isEmpty();
        shelfDragging_ = false;
        shelfPressPos_ = global;
        return false; // the shelf selects and activates as usual
    }
    case QEvent::MouseMove:
        if (!(e->buttons() & Qt::LeftButton))
            return false;
        if (shelfDragArmed_ && !shelfDragging_ &&
            manhattan(global, shelfPressPos_) >= QApplication::startDragDistance())
            shelfDragging_ = true;
        if (!shelfDragging_)
            return false;
        showShelfDropIndicator(shelfInsertIndexAt(global));
        return true;
    case QEvent::MouseButtonRelease: {
        if (e->button() != Qt::LeftButton)
            return false;
        if (shelfDragging_) {
            const int index = shelfInsertIndexAt(global);
            // Copied because endShelfDrag clears pressedBookId_. A release outside the shelf gives
            // index -1 and the order stays as it was.
            const QString id = pressedBookId_;
            endShelfDrag();
            if (index >= 0 && store_.moveBook(id, index))
                reloadBooks();
            return true;
        }
        const QModelIndex index = shelf_->indexAt(local);
        // Must be worked out before endShelfDrag, which resets pressedOnNewBookCard_.
        const bool onCard =
            index.isValid() && index.data(SketchbookModel::CreateCardRole).toBool() && pressedOnNewBookCard_;
        endShelfDrag();
        if (onCard) {
            // Deferred until this mouse event is finished, so the shelf isn't rebuilt while still
            // handling it.
            QTimer::singleShot(0, this, &GalleryView::newSketchbook);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

// Returns the position before the first book whose centre lies right of the cursor, or -1 outside
// the shelf. With books at 0-99, 100-199 and 200-299 the centres are 49, 149 and 249, so x = 120
// gives 1 and x = 260 gives 3. The dragged book is counted as still in its place.
int GalleryView::shelfInsertIndexAt(const QPoint& global) const {
    const QPoint at = shelf_->viewport()->mapFromGlobal(global);
    if (!shelf_->viewport()->rect().contains(at))
        return -1;
    // Counted from the store, so the creation card is left out. This relies on book i being row i
    // of the shelf model.
    const int books = int(store_.books().size());
    for (int i = 0; i < books; ++i) {
        const QRect item = shelf_->visualRect(shelfModel_->index(i));
        if ((item.left() + item.right()) / 2 > at.x())
            return i;
    }
    return books;
}

// Runs after a plain click as well as a drag, so nothing from one press carries over to the next.
void GalleryView::endShelfDrag() {
    shelfDragArmed_ = false;
    shelfDragging_ = false;
    pressedOnNewBookCard_ = false;
    pressedBookId_.clear();
    if (shelfDropIndicator_)
        shelfDropIndicator_->hide();
}

} // namespace vesk
