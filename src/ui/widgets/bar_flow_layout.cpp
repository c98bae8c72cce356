#include "ui/widgets/bar_flow_layout.h"

#include <QLabel>
#include <QWidget>

#include <algorithm>

namespace vesk {

namespace {

const QLabel* labelOf(const QLayoutItem* item) {
    return item ? qobject_cast<const QLabel*>(item->widget()) : nullptr;
}

bool isCaption(const QLayoutItem* item) {
    const QLabel* label = labelOf(item);
    return label && label->text().endsWith(QLatin1Char(':'));
}

// A value or unit label belongs to the control before it.
bool isTrailingLabel(const QLayoutItem* item) {
    const QLabel* label = labelOf(item);
    return label && !label->text().endsWith(QLatin1Char(':'));
}

} // namespace

BarFlowLayout::BarFlowLayout(int horizontalSpacing, int verticalSpacing, QWidget* parent)
    : QLayout(parent), m_horizontalSpacing(horizontalSpacing), m_verticalSpacing(verticalSpacing) {}

BarFlowLayout::~BarFlowLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void BarFlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

int BarFlowLayout::count() const {
    return int(m_items.size());
}

QLayoutItem* BarFlowLayout::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* BarFlowLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations BarFlowLayout::expandingDirections() const {
    return {};
}

bool BarFlowLayout::hasHeightForWidth() const {
    return true;
}

int BarFlowLayout::heightForWidth(int width) const {
    return place(QRect(0, 0, width, 0), false);
}

QSize BarFlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize BarFlowLayout::sizeHint() const {
    return minimumSize();
}

void BarFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

int BarFlowLayout::place(const QRect& rect, bool apply) const {
    const QMargins m = contentsMargins();
    const int x0 = rect.x() + m.left();
    const int available = rect.width() - m.left() - m.right();

    QList<QLayoutItem*> items;
    QList<QSize> hints;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty()) {
            items.append(item);
            hints.append(item->sizeHint());
        }

    int y = rect.y() + m.top();
    bool firstRow = true;
    int bottom = y;
    for (qsizetype start = 0; start < items.size();) {
        // Take items while they fit; the first one always goes in.
        qsizetype end = start + 1;
        int used = hints[start].width();
        while (end < items.size() && used + m_horizontalSpacing + hints[end].width() <= available) {
            used += m_horizontalSpacing + hints[end].width();
            ++end;
        }
        // Move the break back so that captions and trailing labels stay with their control.
        while (end < items.size() && end - start > 1) {
            if (isCaption(items[end - 1]) || isTrailingLabel(items[end]))
                --end;
            else
                break;
        }

        if (!firstRow)
            y += m_verticalSpacing;
        firstRow = false;
        int rowHeight = 0;
        for (qsizetype i = start; i < end; ++i)
            rowHeight = std::max(rowHeight, hints[i].height());
        if (apply) {
            int x = x0;
            for (qsizetype i = start; i < end; ++i) {
                const QSize hint = hints[i];
                items[i]->setGeometry(QRect(QPoint(x, y + (rowHeight - hint.height()) / 2), hint));
                x += hint.width() + m_horizontalSpacing;
            }
        }
        y += rowHeight;
        bottom = y;
        start = end;
    }
    return bottom + m.bottom() - rect.y();
}

namespace ui {

BarFlowLayout* makeBarFlowLayout(QWidget* widget, int horizontalSpacing) {
    auto* layout = new BarFlowLayout(horizontalSpacing, 4, widget);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

} // namespace ui

} // namespace vesk
