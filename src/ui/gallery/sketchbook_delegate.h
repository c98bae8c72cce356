#pragma once

#include <QColor>
#include <QRect>
#include <QSize>
#include <QStyledItemDelegate>
#include <QVariantList>

#include <cstdint>

class QAbstractItemModel;
class QPainterPath;

namespace vesk {

// How a book's spine looks, fixed by its id so that it keeps its colour and height across runs.
struct SpineStyle {
    int variant = 0; // 0 .. 45 pixels taller than the shortest spine
    QColor band;     // the cloth band along the spine
};

// The page sizes of a face-out book's fanned stack within an area.
struct StackGeometry {
    double pageWidth = 0;
    double pageHeight = 0;
    bool drawable = false; // both sizes at least 8
};

// Paints one cell of the sketchbook shelf: a face-out book with its first pages fanned as a
// stack (a brown cover when there is nothing to show), a shelved book as a narrow spine, or the
// "New Sketchbook" card; with the hover, selection and drop-target looks. Main thread only.
class SketchbookDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit SketchbookDelegate(QObject* parent = nullptr);

    // A face-out book's or the card's cell.
    QSize tileSize{205, 241};
    // Set by a page drag: the book it would drop onto, or the card.
    QString dropTargetId;
    bool createCardHighlighted = false;
    bool dimOthers = false;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Whether a spine next to this row keeps 6 pixels off it: true unless the row is a shelved
    // book, so spines stand back to back.
    static bool needsShelfGap(const QAbstractItemModel* model, int row);
    // Spines are 34 pixels wide plus one per page, at most 300.
    static int spineWidth(int pageCount);

    static StackGeometry stackGeometry(const QRect& area, int pageCount);
    // The stack drawn into area, back page first; nothing when it does not fit.
    static void paintPageStack(QPainter* painter, const QRect& area, const QVariantList& previews);
    // The block between the back page's and the front page's left edges, with a line per page.
    static void paintStackSide(QPainter* painter, const QRect& area, double pageWidth, double pageHeight,
                               int pageCount);
    static void paintCreateCard(QPainter* painter, const QRect& cover, const QPainterPath& outline,
                                bool hovered, bool dropTarget);
    static void paintSpine(QPainter* painter, const QRect& rect, const QString& id, const QString& name,
                           int pageCount, bool selected, bool hovered, bool dropTarget);

    // a + 0.8 (b - a) per channel, rounded half away from zero, opaque.
    static QColor blendColour(const QColor& a, const QColor& b);
    static SpineStyle spineStyle(const QString& id);
    // FNV-1a over the id's UTF-16 units, low byte first.
    static uint32_t spineHash(const QString& id);
    static SpineStyle spineStyleFromHash(uint32_t hash);
};

} // namespace vesk
