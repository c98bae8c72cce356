#include "ui/widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace vesk {

FlowLayout::FlowLayout(QWidget* parent, int margin, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), m_horizontalSpacing(horizontalSpacing), m_verticalSpacing(verticalSpacing) {
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

int FlowLayout::count() const {
    return int(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const {
    return {};
}

bool FlowLayout::hasHeightForWidth() const {
    return true;
}

int FlowLayout::heightForWidth(int width) const {
    return place(QRect(0, 0, width, 0), true);
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    return minimumSize();
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect, false);
}

int FlowLayout::place(const QRect& rect, bool testOnly) const {
    const QMargins m = contentsMargins();
    const int x0 = rect.x() + m.left();
    int y = rect.y() + m.top();
    const int right = rect.right() - m.right();
    const int width = right - x0 + 1;

    if (mode != 0 && minCellWidth > 0) {
        if (m_items.isEmpty())
            return m.top() + m.bottom();
        const int columns = std::max(width / minCellWidth, 1);
        const int cellWidth = width / columns;
        const int remainder = width - cellWidth * columns;
        int x = x0;
        int rowTallest = 0;
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            const int column = int(i % columns);
            if (column == 0 && i > 0) {
                y += rowTallest;
                rowTallest = 0;
                x = x0;
            }
            const int w = cellWidth + (column < remainder ? 1 : 0);
            const int h = mode == 2 ? w + extraHeight : rowHeight;
            if (!testOnly)
                m_items[i]->setGeometry(QRect(x, y, w, h));
            x += w;
            rowTallest = std::max(rowTallest, h);
        }
        y += rowTallest;
        return y - rect.y() + m.bottom();
    }

    int x = x0;
    int rowTallest = 0;
    for (QLayoutItem* item : m_items) {
        const QSize hint = item->sizeHint();
        if (x + hint.width() > right && rowTallest > 0) {
            x = x0;
            y += rowTallest;
            rowTallest = 0;
        }
        if (!testOnly)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width();
        rowTallest = std::max(rowTallest, hint.height());
    }
    return y + rowTallest - rect.y() + m.bottom();
}

} // namespace vesk
