#pragma once

#include "ui/widgets/item_list_layout.h"

namespace vesk {

// A wrapping layout with height-for-width, so scroll areas and docks can ask how tall
// the content becomes at a given width. Mode 0 flows items at their size hints, left to
// right, wrapping; mode 1 is a grid of equal cells rowHeight tall; mode 2 a grid of square
// cells with extraHeight added below each (a thumbnail and its caption). The grid modes
// need minCellWidth > 0 and fill the width exactly, with no gaps between cells.
//
// Owners set the public cell settings directly and then call invalidate().
class FlowLayout : public ItemListLayout {
public:
    FlowLayout(QWidget* parent, int margin, int horizontalSpacing, int verticalSpacing);

    int minCellWidth = -1;
    int rowHeight = -1;
    int extraHeight = 0;
    int mode = 0;

    // Kept for owners that read them back; the placement inserts no gaps.
    int horizontalSpacing() const { return m_horizontalSpacing; }
    int verticalSpacing() const { return m_verticalSpacing; }

protected:
    int place(const QRect& rect, bool apply) const override;

private:
    int m_horizontalSpacing;
    int m_verticalSpacing;
};

} // namespace vesk
