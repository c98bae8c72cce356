/*
 * Turns a drag position into a place among the tiles of a flow layout. insertIndexAt makes the
 * choice, and both keyAt and the indicator rectangle build on it, so the bar and the reported key
 * agree. Positions come from the current tile geometry, so the layout must have been applied
 * first.
 */
#include "ui/library/library_flow_area.h"

#include "ui/library/library_tile.h"
#include "ui/widgets/flow_layout.h"

namespace vesk {

LibraryFlowArea::LibraryFlowArea(const QString& groupId, QWidget* parent)
    : QWidget(parent), groupId_(groupId), flowLayout_(new FlowLayout(this, 0, 0, 0)) {}

void LibraryFlowArea::useLibraryGrid() {
    flowLayout_->minCellWidth = 52;
    flowLayout_->rowHeight = 64;
    flowLayout_->extraHeight = 12;
    flowLayout_->mode = 2;
    // The fields above are set directly, so the layout has to be told that its cached sizes are
    // stale.
    flowLayout_->invalidate();
}

QRect LibraryFlowArea::itemRect(int index) const {
    QLayoutItem* item = flowLayout_->itemAt(index);
    if (!item)
        return {};
    return item->widget() ? item->widget()->geometry() : item->geometry();
}

int LibraryFlowArea::insertIndexAt(QPoint p) const {
    const int n = flowLayout_->count();
    for (int i = 0; i < n; ++i) {
        const QRect r = itemRect(i);
        // Rows above the point fail the first test. For a tile spanning x 0 to 51 the middle is
        // 25, so x = 20 inserts before it and x = 30 moves on; right of a row's last tile, the
        // next row's first tile matches by lying below.
        if (p.y() <= r.bottom() && (p.y() < r.top() || p.x() < (r.left() + r.right()) / 2))
            return i;
    }
    return n;
}

QString LibraryFlowArea::keyAt(QPoint p) const {
    const int i = insertIndexAt(p);
    if (i >= flowLayout_->count())
        return {};
    QLayoutItem* item = flowLayout_->itemAt(i);
    const auto* tile = item ? dynamic_cast<const LibraryTile*>(item->widget()) : nullptr;
    return tile ? tile->key() : QString();
}

QRect LibraryFlowArea::dropIndicatorRect(QPoint p) const {
    const int n = flowLayout_->count();
    if (n == 0)
        return QRect(QPoint(2, 2), QPoint(3, 41));
    const int i = insertIndexAt(p);
    if (i < n) {
        const QRect r = itemRect(i);
        return QRect(QPoint(r.left() - 1, r.top()), QPoint(r.left(), r.bottom()));
    }
    const QRect last = itemRect(n - 1);
    return QRect(QPoint(last.right() + 1, last.top()), QPoint(last.right() + 2, last.bottom()));
}

void LibraryFlowArea::showDropIndicator(QPoint p) {
    if (!dropIndicator_) {
        // A child of the area but never added to the layout, so it does not count as a tile in the
        // indices.
        dropIndicator_ = new QWidget(this);
        dropIndicator_->setAttribute(Qt::WA_TransparentForMouseEvents);
        dropIndicator_->setStyleSheet(QStringLiteral("background-color: #78aaff;"));
    }
    dropIndicator_->setGeometry(dropIndicatorRect(p));
    dropIndicator_->show();
    dropIndicator_->raise();
}

void LibraryFlowArea::hideDropIndicator() {
    if (dropIndicator_)
        dropIndicator_->hide();
}

} // namespace vesk
