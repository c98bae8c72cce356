/*
 * Draws gallery tiles from the tile rectangle, the model's roles and two public drag fields,
 * highlightRow and dimOthers. paint derives the card with cardRect, hands the creation card to
 * paintCreateCard and returns early, and otherwise layers background, picture or placeholder,
 * badge, outline and name. Later layers cover earlier ones, so their order matters. Changing the
 * drag fields repaints nothing by itself; the code that sets them has to update the viewport.
 */
#include "ui/gallery/gallery_delegate.h"

#include "ui/gallery/gallery_model.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace vesk {

namespace {

const QColor kOutlineAmber(232, 178, 92);

// Pictures this much wider or taller than the card are shown whole rather than cropped.
constexpr double kCropAspectLimit = 2.2;

// Fill, clip and outline share this one path, so the picture's corners end exactly where the
// card's do.
QPainterPath roundedCard(const QRect& card) {
    QPainterPath path;
    path.addRoundedRect(QRectF(card), 2.5, 2.5);
    return path;
}

QFont sizedFont(QFont font, int points, int weight) {
    font.setPointSize(points);
    font.setWeight(QFont::Weight(weight));
    return font;
}

} // namespace

GalleryDelegate::GalleryDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QSize GalleryDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return tileSize;
}

// A default 168 x 202 tile at (0, 0) gives a 156 x 156 card at (6, 6). The height never falls
// below 1, so paint can divide by it for a very low tile.
QRect GalleryDelegate::cardRect(const QRect& tile) {
    return QRect(tile.x() + 6, tile.y() + 6, tile.width() - 12, std::max(1, tile.height() - 46));
}

void GalleryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QFont painterFont = painter->font();
    const QRect card = cardRect(option.rect);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    // The test for >= 0 keeps the "none" value -1 from matching the row of an invalid index, which
    // is also -1.
    const bool dropTarget = highlightRow >= 0 && highlightRow == index.row();
    // Set before the creation card branches off, so that card fades too. The restore on either way
    // out ends the fading.
    if (dimOthers && !dropTarget)
        painter->setOpacity(0.32);

    if (index.data(GalleryModel::CreateCardRole).toBool()) {
        paintCreateCard(painter, card, hovered);
        painter->restore();
        return;
    }

    const QPainterPath outline = roundedCard(card);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(255, 255, 255, dropTarget ? 60 : hovered ? 26 : 14));
    painter->drawPath(outline);

    const QVariant decoration = index.data(Qt::DecorationRole);
    // A decoration of another type, or none, counts as no picture and leads to the placeholder.
    const QPixmap pixmap =
        decoration.typeId() == QMetaType::QPixmap ? decoration.value<QPixmap>() : QPixmap();
    if (pixmap.isNull()) {
        // A finished load without a picture shows the file's extension, such as "PDF"; an
        // unfinished one shows dots.
        const bool loaded = index.data(GalleryModel::ThumbnailLoadedRole).toBool();
        painter->setPen(QColor(150, 150, 150, loaded ? 200 : 120));
        painter->setFont(sizedFont(painterFont, 15, QFont::Bold));
        const QString text = loaded
                                 ? QFileInfo(index.data(GalleryModel::PathRole).toString()).suffix().toUpper()
                                 : QStringLiteral("...");
        painter->drawText(card, Qt::AlignCenter, text);
        painter->setFont(painterFont);
    } else {
        const double imageAspect =
            pixmap.height() < 1 ? 1.0 : double(pixmap.width()) / double(pixmap.height());
        const double cardAspect = card.height() <= 0 ? 1.0 : double(card.width()) / double(card.height());
        // Taking the larger of the two quotients treats wide and tall pictures alike. On a 156 x
        // 156 card, a 300 x 200 picture has ratio 1.5 and grows to 234 x 156, losing 39 pixels
        // left and right. A 300 x 100 picture has ratio 3 and shrinks to 156 x 52, shown whole.
        const double ratio = std::max(imageAspect / cardAspect, cardAspect / imageAspect);
        const QSize scaled = pixmap.size().scaled(
            card.size(), ratio <= kCropAspectLimit ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
        const QRect target(card.x() + (card.width() - scaled.width()) / 2,
                           card.y() + (card.height() - scaled.height()) / 2, scaled.width(), scaled.height());
        // The inner save and restore confine the clip to the picture; otherwise it would cut off
        // the outer half of the outline and the whole name.
        painter->save();
        painter->setClipPath(outline, Qt::ReplaceClip);
        painter->drawPixmap(target, pixmap);
        painter->restore();
        paintBadge(painter, card, index.data(GalleryModel::BadgeRole).toString());
    }

    if (selected || dropTarget) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(kOutlineAmber, 2));
        painter->drawPath(outline);
    }

    const QRect label(card.x(), card.bottom() + 4, card.width(), 30);
    // A font sized in pixels reports a point size of -1, and the lower bound of 7 covers that too.
    const QFont nameFont =
        sizedFont(option.font, std::max(7, option.font.pointSize() - 1), option.font.weight());
    painter->setFont(nameFont);
    painter->setPen(selected ? QColor(245, 245, 245) : QColor(190, 190, 190));
    // Measured with the font it is drawn in, or the shortened name could miss the label's width.
    // Cutting the middle keeps both ends readable.
    const QString name = QFontMetrics(nameFont).elidedText(index.data(Qt::DisplayRole).toString(),
                                                           Qt::ElideMiddle, label.width());
    painter->drawText(label, Qt::AlignHCenter | Qt::AlignTop, name);
    painter->restore();
}

void GalleryDelegate::paintBadge(QPainter* painter, const QRect& card, const QString& text) {
    if (text.isEmpty())
        return;
    painter->save();
    const QFont font = sizedFont(painter->font(), 8, QFont::Bold);
    const QFontMetrics metrics(font);
    const int w = metrics.horizontalAdvance(text);
    const int h = metrics.height();
    // Placed from the bottom right corner: with right and bottom at 161, text 20 wide and 12 high
    // gives a 30 x 14 badge at (127, 143).
    const QRect badge(card.right() - (w + 10) - 4, card.bottom() - (h + 2) - 4, w + 10, h + 2);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 175));
    painter->drawRoundedRect(QRectF(badge), 3, 3);
    painter->setFont(font);
    painter->setPen(QColor(226, 226, 226));
    painter->drawText(badge, Qt::AlignCenter, text);
    painter->restore();
}

void GalleryDelegate::paintCreateCard(QPainter* painter, const QRect& card, bool hovered) {
    painter->save();
    const QPainterPath outline = roundedCard(card);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(255, 255, 255, hovered ? 26 : 12));
    painter->drawPath(outline);

    QPen border(hovered ? kOutlineAmber : QColor(140, 122, 100), hovered ? 2.0 : 1.4, Qt::DashLine);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(border);
    painter->drawPath(outline);

    const QColor ink = hovered ? QColor(243, 214, 168) : QColor(178, 166, 152);
    QPen plus(ink, 2.2);
    plus.setCapStyle(Qt::RoundCap);
    painter->setPen(plus);
    const int arm = std::max(8, card.width() / 9);
    const int cx = (card.left() + card.right()) / 2;
    // The plus sits a tenth of the card above the middle to make room for the caption. For a 156 x
    // 156 card at (6, 6), arm is 17, cy is 67.4 and the caption starts at 92.
    const double cy = (card.top() + card.bottom()) / 2 - 0.1 * card.height();
    painter->drawLine(QPointF(cx - arm, cy), QPointF(cx + arm, cy));
    painter->drawLine(QPointF(cx, cy - arm), QPointF(cx, cy + arm));

    const QFont font = sizedFont(painter->font(), std::max(7, painter->font().pointSize()), QFont::Bold);
    painter->setFont(font);
    painter->setPen(ink);
    const int top = int(cy) + arm + 8;
    const QRect caption(card.left() + 4, top, card.width() - 8, std::max(12, card.bottom() - top - 4));
    painter->drawText(caption, Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("New Page"));
    painter->restore();
}

} // namespace vesk
