/*
 * Lays out the items that are not empty in wrapping rows and reports the height they take. One
 * routine does both the measuring and the placing, so the height found for a width matches the
 * rows placed at that width. Captions and trailing labels are recognised purely by whether a
 * QLabel's text ends in a colon.
 */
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
    : ItemListLayout(parent), m_horizontalSpacing(horizontalSpacing), m_verticalSpacing(verticalSpacing) {}

// With apply false no item moves and only the height is worked out.
int BarFlowLayout::place(const QRect& rect, bool apply) const {
    const QMargins m = contentsMargins();
    const int x0 = rect.x() + m.left();
    const int available = rect.width() - m.left() - m.right();

    QList<QLayoutItem*> shown;
    QList<QSize> hints;
    for (QLayoutItem* item : items())
        if (!item->isEmpty()) {
            shown.append(item);
            hints.append(item->sizeHint());
        }

    int y = rect.y() + m.top();
    bool firstRow = true;
    int bottom = y;
    for (qsizetype start = 0; start < shown.size();) {
        // Take items while they fit; the first one always goes in.
        qsizetype end = start + 1;
        int used = hints[start].width();
        // With 100 available and spacing 6, widths 40 and 50 use 96; another 10 would need 112 and
        // stays out.
        while (end < shown.size() && used + m_horizontalSpacing + hints[end].width() <= available) {
            used += m_horizontalSpacing + hints[end].width();
            ++end;
        }
        // Move the break back so that captions and trailing labels stay with their control.
        while (end < shown.size() && end - start > 1) {
            // If "Size:", a spin box, "px" and "Mode:" fit but the combo box after them does not,
            // "Mode:" moves down as a caption; the next pass stops, as "px" may end a row. At
            // least one item stays, so the outer loop advances.
            if (isCaption(shown[end - 1]) || isTrailingLabel(shown[end]))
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
                shown[i]->setGeometry(QRect(QPoint(x, y + (rowHeight - hint.height()) / 2), hint));
                x += hint.width() + m_horizontalSpacing;
            }
        }
        y += rowHeight;
        bottom = y;
        start = end;
    }
    // y began below the rect's top, so the result is a pure height; with nothing shown it is the
    // two vertical margins.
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
