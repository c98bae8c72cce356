#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

namespace vesk {

class FlowLayout;

// The tiles of one library group (or of the items in no group) in a wrapping grid, and the
// 2-pixel bar that marks where a dragged item would land. The bar ignores the mouse, so the
// widget under the pointer is still found through it.
class LibraryFlowArea : public QWidget {
    Q_OBJECT

public:
    LibraryFlowArea(const QString& groupId, QWidget* parent);

    QString groupId() const { return groupId_; }
    FlowLayout* flowLayout() const { return flowLayout_; }
    // The grid every library browser uses: cells at least 52 wide, as tall as wide plus 12.
    void useLibraryGrid();

    // Insertion position in reading order for a point in area coordinates: the first tile the
    // point lies above or in the left half of; the tile count past the last.
    int insertIndexAt(QPoint p) const;
    // The key of the tile at insertIndexAt(p); empty past the last tile.
    QString keyAt(QPoint p) const;
    void showDropIndicator(QPoint p);
    void hideDropIndicator();
    // The bar, absent until first shown.
    QWidget* dropIndicator() const { return dropIndicator_; }
    // Where showDropIndicator(p) puts the bar.
    QRect dropIndicatorRect(QPoint p) const;

private:
    QRect itemRect(int index) const;

    QString groupId_;
    FlowLayout* flowLayout_ = nullptr;
    QWidget* dropIndicator_ = nullptr;
};

} // namespace vesk
