/*
 * Stores the items and answers Qt's layout queries, leaving the arrangement to the subclass's
 * place(): heightForWidth() calls it to measure, setGeometry() to move the items.
 */
#include "ui/widgets/item_list_layout.h"

namespace vesk {

ItemListLayout::~ItemListLayout() {
    // takeAt() returns null on an empty list, which ends the loop. The layout items are deleted
    // here, not the widgets they refer to.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void ItemListLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

int ItemListLayout::count() const {
    return int(m_items.size());
}

QLayoutItem* ItemListLayout::itemAt(int index) const {
    // An index out of range must give null, since Qt walks a layout by counting up until it gets
    // one.
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* ItemListLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations ItemListLayout::expandingDirections() const {
    return {};
}

bool ItemListLayout::hasHeightForWidth() const {
    return true;
}

int ItemListLayout::heightForWidth(int width) const {
    // The rectangle's height is 0 because only its width matters when measuring.
    return place(QRect(0, 0, width, 0), false);
}

QSize ItemListLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : m_items)
        if (!skipsHiddenItems() || !item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize ItemListLayout::sizeHint() const {
    return minimumSize();
}

void ItemListLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

} // namespace vesk
