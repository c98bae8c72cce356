/*
 * One routine both measures and places, so the height reported for a width comes from the same
 * steps that later set the geometry. It either fills a grid row by row or flows items at their own
 * sizes, and returns the height used, margins included.
 */
#include "ui/widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace vesk {

FlowLayout::FlowLayout(QWidget* parent, int margin, int horizontalSpacing, int verticalSpacing)
    : ItemListLayout(parent), m_horizontalSpacing(horizontalSpacing), m_verticalSpacing(verticalSpacing) {
    setContentsMargins(margin, margin, margin, margin);
}

int FlowLayout::place(const QRect& rect, bool apply) const {
    const QMargins m = contentsMargins();
    const int x0 = rect.x() + m.left();
    int y = rect.y() + m.top();
    const int right = rect.right() - m.right();
    // QRect::right() is the last column inside the rectangle, hence the added 1.
    const int width = right - x0 + 1;

    const QList<QLayoutItem*>& list = items();
    if (mode != 0 && minCellWidth > 0) {
        if (list.isEmpty())
            return m.top() + m.bottom();
        const int columns = std::max(width / minCellWidth, 1);
        // A width of 100 with cells of at least 30 gives 3 columns of 33 and a remainder of 1; the
        // first column takes that pixel, so 34 + 33 + 33 fills the row.
        const int cellWidth = width / columns;
        const int remainder = width - cellWidth * columns;
        int x = x0;
        int rowTallest = 0;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const int column = int(i % columns);
            if (column == 0 && i > 0) {
                y += rowTallest;
                rowTallest = 0;
                x = x0;
            }
            const int w = cellWidth + (column < remainder ? 1 : 0);
            const int h = mode == 2 ? w + extraHeight : rowHeight;
            if (apply)
                list[i]->setGeometry(QRect(x, y, w, h));
            x += w;
            rowTallest = std::max(rowTallest, h);
        }
        y += rowTallest;
        return y - rect.y() + m.bottom();
    }

    int x = x0;
    int rowTallest = 0;
    for (QLayoutItem* item : list) {
        const QSize hint = item->sizeHint();
        // A row that is still empty never wraps, so an item wider than the layout is placed and
        // not pushed down.
        if (x + hint.width() > right && rowTallest > 0) {
            x = x0;
            y += rowTallest;
            rowTallest = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width();
        rowTallest = std::max(rowTallest, hint.height());
    }
    return y + rowTallest - rect.y() + m.bottom();
}

} // namespace vesk
