#pragma once

#include <QSize>
#include <QStyledItemDelegate>

namespace vesk {

// Paints one tile of the page grid: a rounded card with the thumbnail (or a placeholder while
// it loads or when there is none), a file-type badge, the selection and drop-target looks and
// the name below; and the trailing "New Page" card. Main thread only.
class GalleryDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit GalleryDelegate(QObject* parent = nullptr);

    // Kept equal to the grid's cell size by the gallery.
    QSize tileSize{168, 202};
    // The row a page drag would drop onto; -1 for none.
    int highlightRow = -1;
    // While a page drag runs, everything but the drop target fades.
    bool dimOthers = false;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The card of a tile: the tile less 6 on every side and the 34 pixels of the name below.
    static QRect cardRect(const QRect& tile);
    // The file kind in the card's bottom right corner; nothing for native documents.
    static void paintBadge(QPainter* painter, const QRect& card, const QString& text);
    static void paintCreateCard(QPainter* painter, const QRect& card, bool hovered);
};

} // namespace vesk
