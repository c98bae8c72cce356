#pragma once

#include <QLayout>
#include <QList>

namespace vesk {

// A wrapping layout with height-for-width, so scroll areas and docks can ask how tall
// the content becomes at a given width. Mode 0 flows items at their size hints, left to
// right, wrapping; mode 1 is a grid of equal cells rowHeight tall; mode 2 a grid of square
// cells with extraHeight added below each (a thumbnail and its caption). The grid modes
// need minCellWidth > 0 and fill the width exactly, with no gaps between cells.
//
// Owners set the public cell settings directly and then call invalidate().
class FlowLayout : public QLayout {
public:
    FlowLayout(QWidget* parent, int margin, int horizontalSpacing, int verticalSpacing);
    ~FlowLayout() override;

    int minCellWidth = -1;
    int rowHeight = -1;
    int extraHeight = 0;
    int mode = 0;

    // Kept for owners that read them back; the placement inserts no gaps.
    int horizontalSpacing() const { return m_horizontalSpacing; }
    int verticalSpacing() const { return m_verticalSpacing; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int place(const QRect& rect, bool testOnly) const;

    QList<QLayoutItem*> m_items;
    int m_horizontalSpacing;
    int m_verticalSpacing;
};

} // namespace vesk
