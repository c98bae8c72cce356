/*
 * Draws each cell from the item's model roles in one of three ways: paint() passes shelved books
 * to paintSpine() and the card to paintCreateCard(), and draws other books itself, handing their
 * previews to paintPageStack(). stackGeometry() sizes the pages both for the stack and for the
 * ring around its front page, so the two stay aligned. sizeHint() and paint() both ask
 * needsShelfGap(), so a spine's cell width depends on its neighbours as well as on its own pages.
 * A spine's colour and height are not cached but worked out from the book id at every paint.
 */
#include "ui/gallery/sketchbook_delegate.h"

#include "ui/gallery/gallery_model.h"
#include "ui/gallery/shelf_palette.h"

#include <QAbstractItemModel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace pal = shelfpalette;

namespace {

QPainterPath roundedPath(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Works on a copy, so the caller's font keeps its size. Qt accepts only sizes above zero, and
// pointSize() is -1 for a font set in pixels, which is why callers that derive a size from another
// font floor it at 7.
QFont withPoints(QFont font, int points) {
    font.setPointSize(points);
    return font;
}

QString pagesText(int count) {
    return QStringLiteral("%1 page%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

// One step of a 32-bit xorshift generator. Zero maps to zero, so a sequence must start from a
// nonzero value.
uint32_t xorshift(uint32_t s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

} // namespace

SketchbookDelegate::SketchbookDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

bool SketchbookDelegate::needsShelfGap(const QAbstractItemModel* model, int row) {
    // Rows just outside the model count as a gap, so callers can pass row - 1 and row + 1
    // unchecked and the first and last spines still get their margin.
    if (!model || row < 0 || row >= model->rowCount())
        return true;
    return !model->index(row, 0).data(SketchbookModel::ShelvedRole).toBool();
}

int SketchbookDelegate::spineWidth(int pageCount) {
    // A negative count is taken as 0. For example, 20 pages give 54 pixels, and from 266 pages on
    // the width stays at 300.
    return std::min(300, 34 + std::max(0, pageCount));
}

QSize SketchbookDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    if (!index.data(SketchbookModel::ShelvedRole).toBool())
        return tileSize;
    const QAbstractItemModel* model = index.model();
    const int row = index.row();
    // The cell is the spine plus 6 pixels on each side that has no shelved neighbour: a 20-page
    // book standing alone gets 54 + 12 = 66. paint() takes the same gaps off again, so the two
    // must change together. Shelving or unshelving a row also changes the hint of the rows beside
    // it.
    const int width = spineWidth(index.data(SketchbookModel::PageCountRole).toInt()) +
                      (needsShelfGap(model, row - 1) ? 6 : 0) + (needsShelfGap(model, row + 1) ? 6 : 0);
    return QSize(width, tileSize.height());
}

void SketchbookDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    // The view's painter is shared between cells, so every way out of this method has to restore
    // it; otherwise the opacity set below would carry over to the next cell.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect r = option.rect;
    // The top 51 pixels are left for the name and the page count. The stack area starts 13 pixels
    // higher than the body but ends on the same bottom row, giving the back pages room to rise. In
    // a 205 x 241 cell at the origin the body is 193 x 190 from y = 51, and the stack area 193 x
    // 203 from y = 38.
    const QRect body(r.x() + 6, r.y() + 51, r.width() - 12, std::max(1, r.height() - 51));
    const QRect stackArea(r.x() + 6, r.y() + 38, r.width() - 12,
                          std::max(1, body.bottom() - (r.y() + 38) + 1));
    const QRect cover = body.adjusted(11, 11, -11, -3);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool card = index.data(SketchbookModel::CreateCardRole).toBool();
    const QString id = index.data(SketchbookModel::BookIdRole).toString();
    // An empty dropTargetId means that no book is targeted, so it must not match a book whose id
    // is empty too.
    const bool dropTarget = card ? createCardHighlighted : !dropTargetId.isEmpty() && dropTargetId == id;
    if (dimOthers && !dropTarget)
        painter->setOpacity(0.35);
    const int pages = index.data(SketchbookModel::PageCountRole).toInt();

    if (index.data(SketchbookModel::ShelvedRole).toBool()) {
        // Undoes the margins that sizeHint() added, using the same test on the same neighbours, so
        // that adjoining shelved spines touch.
        QRect spine = r;
        if (needsShelfGap(index.model(), index.row() - 1))
            spine.setLeft(spine.left() + 6);
        if (needsShelfGap(index.model(), index.row() + 1))
            spine.setRight(spine.right() - 6);
        spine.setWidth(std::max(1, spine.width()));
        paintSpine(painter, spine, id, index.data(Qt::DisplayRole).toString(), pages, selected, hovered,
                   dropTarget);
        painter->restore();
        return;
    }

    const QPainterPath outline = roundedPath(QRectF(cover), 3.0);
    if (card) {
        paintCreateCard(painter, cover, outline, hovered, dropTarget);
        painter->restore();
        return;
    }

    const QVariantList previews = index.data(SketchbookModel::PreviewsRole).toList();
    if (previews.isEmpty()) {
        const QColor fill = dropTarget ? pal::kEmptyCover.lighter(150)
                            : hovered  ? pal::kEmptyCover.lighter(118)
                                       : pal::kEmptyCover;
        painter->setBrush(fill);
        painter->setPen(QPen(pal::kEmptyCover.darker(160), 1));
        painter->drawPath(outline);
        painter->setFont(withPoints(painter->font(), 9));
        painter->setPen(pal::kEmptyText);
        painter->drawText(cover, Qt::AlignCenter, QStringLiteral("Empty"));
    } else {
        paintPageStack(painter, stackArea, previews);
    }

    if (dropTarget || selected) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(pal::kOutline, 2));
        if (previews.isEmpty()) {
            painter->drawPath(outline);
        } else {
            // Must give the rectangle paintPageStack() uses for page 0, so it takes the same area
            // and the number of previews, not the book's page count.
            const StackGeometry g = stackGeometry(stackArea, int(previews.size()));
            // A stack too small to draw has no front page to outline.
            if (g.drawable)
                painter->drawRoundedRect(QRectF(stackArea.right() - g.pageWidth - 2,
                                                stackArea.bottom() - g.pageHeight - 3, g.pageWidth,
                                                g.pageHeight),
                                         2, 2);
        }
    }

    QFont nameFont = withPoints(option.font, std::max(7, option.font.pointSize()));
    nameFont.setWeight(hovered ? QFont::Bold : QFont::Normal);
    painter->setFont(nameFont);
    painter->setPen(pal::kBookName);
    // Measured with the font that is drawn: hovering makes the name bold and wider, so it may be
    // shortened more than at rest.
    const QString name = QFontMetrics(nameFont).elidedText(index.data(Qt::DisplayRole).toString(),
                                                           Qt::ElideMiddle, r.width() - 12);
    painter->drawText(QRect(QPoint(r.x() + 6, r.y() + 6), QPoint(r.right() - 6, r.y() + 22)),
                      Qt::AlignHCenter | Qt::AlignTop, name);

    QFont countFont = withPoints(option.font, std::max(7, option.font.pointSize() + 1));
    countFont.setWeight(QFont::Normal);
    painter->setFont(countFont);
    painter->setPen(pal::kPageCount);
    painter->drawText(QRect(QPoint(r.x() + 6, r.y() + 22), QPoint(r.right() - 6, r.y() + 39)),
                      Qt::AlignHCenter | Qt::AlignTop, pagesText(pages));
    painter->restore();
}

StackGeometry SketchbookDelegate::stackGeometry(const QRect& area, int pageCount) {
    StackGeometry g;
    if (pageCount <= 0)
        return g;
    // Each page behind the front one shifts 9 pixels left and 11 up and is slanted by a further
    // 0.04, so the front page gives up that room. The slant's rise depends on the page width, so
    // the width comes first. With a 193 x 203 area and 5 pages, d = 4, the width is 193 - 2 - 36 =
    // 155 and the height 203 - 3 - 44 - 24.8 = 131.2.
    const int d = pageCount - 1;
    g.pageWidth = double(area.width()) - 2 - 9.0 * d;
    g.pageHeight = double(area.height()) - 3 - 11.0 * d - 0.04 * d * g.pageWidth;
    g.drawable = g.pageWidth >= 8 && g.pageHeight >= 8;
    return g;
}

void SketchbookDelegate::paintPageStack(QPainter* painter, const QRect& area, const QVariantList& previews) {
    const int n = int(previews.size());
    const StackGeometry g = stackGeometry(area, n);
    if (!g.drawable)
        return;
    const double w = g.pageWidth;
    const double h = g.pageHeight;
    const QPainterPath page = roundedPath(QRectF(0, 0, w, h), 2);
    // Back to front, so that nearer pages cover farther ones. The side block goes in just before
    // page 0: it hides the left strips of the back pages, and the front page is then drawn over
    // its edge.
    for (int k = n - 1; k >= 0; --k) {
        if (k == 0 && n >= 2)
            paintStackSide(painter, area, w, h, n);
        const QVariant& entry = previews[k];
        // An entry that holds no pixmap still takes its place in the stack, as a blank page.
        const QPixmap pixmap = entry.typeId() == QMetaType::QPixmap ? entry.value<QPixmap>() : QPixmap();

        painter->save();
        QTransform t;
        t.translate(area.right() - w - 2 - 9.0 * k, area.bottom() - h - 3 - 11.0 * k);
        // Qt applies the latest operation to the points first, so the page is slanted about its
        // own top left corner and then moved. Its left edge stays vertical, which lets
        // paintStackSide() draw it with plain offsets.
        t.shear(0, -0.04 * k);
        painter->setTransform(t, true);
        painter->setPen(Qt::NoPen);
        painter->setBrush(pal::kDropShadow);
        painter->drawPath(roundedPath(QRectF(2, 3, w, h), 2));
        painter->setBrush(pixmap.isNull() ? pal::kBlankPage : pal::kPageUnder);
        painter->drawPath(page);
        if (!pixmap.isNull()) {
            painter->save();
            painter->setClipPath(page, Qt::IntersectClip);
            // The larger ratio fills the page completely, and the clip cuts off the excess equally
            // on both sides. A 400 x 200 picture on a 155 x 131.2 page is scaled by 0.656 to 262.4
            // x 131.2.
            const double s = std::max(w / pixmap.width(), h / pixmap.height());
            const QSizeF size(pixmap.width() * s, pixmap.height() * s);
            painter->drawPixmap(QRectF(QPointF(w / 2 - size.width() / 2, h / 2 - size.height() / 2), size),
                                pixmap, QRectF(pixmap.rect()));
            painter->restore();
        }
        if (k != 0) {
            painter->setBrush(pal::kPageVeil);
            painter->drawPath(page);
        }
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(pal::kPageOutline, 1));
        painter->drawPath(page);
        painter->restore();
    }
}

void SketchbookDelegate::paintStackSide(QPainter* painter, const QRect& area, double pageWidth,
                                        double pageHeight, int pageCount) {
    // The front page's top left corner, followed by the back page's; these offsets must match the
    // translation in paintPageStack(), or the block comes away from the pages.
    const double fx = area.right() - pageWidth - 2;
    const double fy = area.bottom() - pageHeight - 3;
    const double bx = fx - 9.0 * (pageCount - 1);
    const double by = fy - 11.0 * (pageCount - 1);
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(pal::kStackSide);
    const QPolygonF side(
        {QPointF(fx, fy), QPointF(bx, by), QPointF(bx, by + pageHeight), QPointF(fx, fy + pageHeight)});
    painter->drawPolygon(side, Qt::OddEvenFill);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(pal::kStackEdges, 1));
    // Starts at 1 because the front page draws its own left edge; the last line falls on the back
    // page's edge.
    for (int i = 1; i < pageCount; ++i)
        painter->drawLine(QPointF(fx - 9.0 * i, fy - 11.0 * i),
                          QPointF(fx - 9.0 * i, fy - 11.0 * i + pageHeight));
    painter->restore();
}

void SketchbookDelegate::paintCreateCard(QPainter* painter, const QRect& cover, const QPainterPath& outline,
                                         bool hovered, bool dropTarget) {
    painter->save();
    QColor fill = pal::kEmptyCover;
    fill.setAlpha(dropTarget ? 165 : hovered ? 110 : 55);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawPath(outline);

    const bool lit = hovered || dropTarget;
    QPen border(lit ? QColor(217, 164, 65) : pal::kEmptyCover.lighter(160),
                dropTarget ? 2.4
                : hovered  ? 2.0
                           : 1.4,
                dropTarget ? Qt::SolidLine : Qt::DashLine);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(border);
    painter->drawPath(outline);

    const QColor ink = lit ? QColor(243, 214, 168) : QColor(194, 162, 142);
    QPen plus(ink, 2.2);
    plus.setCapStyle(Qt::RoundCap);
    painter->setPen(plus);
    const int arm = std::max(7, cover.width() / 9);
    const int cx = (cover.left() + cover.right()) / 2;
    // Slightly above the middle, to leave room for the two lines of text below. For a cover 176
    // pixels high with its rows from 62 to 237, this is 149 - 14.08 = 134.92.
    const double cy = (cover.top() + cover.bottom()) / 2 - 0.08 * cover.height();
    painter->drawLine(QPointF(cx - arm, cy), QPointF(cx + arm, cy));
    painter->drawLine(QPointF(cx, cy - arm), QPointF(cx, cy + arm));

    QFont font = withPoints(painter->font(), std::max(7, painter->font().pointSize()));
    font.setWeight(QFont::Bold);
    painter->setFont(font);
    painter->setPen(ink);
    painter->drawText(
        QRect(QPoint(cover.left() + 4, int(cy) + arm + 6), QPoint(cover.right() - 4, cover.bottom() - 3)),
        Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("New\nSketchbook"));
    painter->restore();
}

void SketchbookDelegate::paintSpine(QPainter* painter, const QRect& rect, const QString& id,
                                    const QString& name, int pageCount, bool selected, bool hovered,
                                    bool dropTarget) {
    const SpineStyle style = spineStyle(id);
    // The variant raises the top and adds the same amount to the height, so spines differ at the
    // top but share a foot line. In a 241-pixel cell at y = 0, variant 0 spans 51 to 238 and
    // variant 45 spans 6 to 238.
    const QRectF spine(rect.x(), rect.y() + 51 - style.variant, rect.width(),
                       std::max(8, (rect.bottom() + 1) - (rect.y() + 51) + style.variant - 3));
    const double hs = spine.height();
    const double ws = spine.width();
    const QPainterPath outline = roundedPath(spine, 2.5);

    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(pal::kDropShadow);
    painter->drawPath(roundedPath(spine.translated(2, 3), 2.5));

    // A percentage for lighter(), where 100 changes nothing. Body and band use the same one, so
    // the whole spine brightens together.
    const int light = dropTarget ? 145 : hovered ? 120 : 100;
    const QColor base = pal::kSpineBase.lighter(light);
    const QColor shade = pal::kSpineShade.lighter(light);
    QLinearGradient bodyShade(spine.left(), 0, spine.right(), 0);
    bodyShade.setColorAt(0, blendColour(base, shade));
    bodyShade.setColorAt(0.17, base);
    bodyShade.setColorAt(0.83, blendColour(base, base.darker(112)));
    bodyShade.setColorAt(1, blendColour(base, shade.darker(115)));
    painter->setBrush(bodyShade);
    painter->drawPath(outline);

    // Heights of the bare strips above and below the cloth band; the lower one holds the page
    // count. At a height of 187 both minimums apply, 7 and 15, leaving a band of 165.
    const double t = std::max(7.0, 0.035 * hs);
    const double u = std::max(15.0, 0.068 * hs);
    const QRectF band(spine.x() + 1, spine.y() + t, ws - 2, std::max(4.0, hs - t - u));
    const QColor cloth = style.band.lighter(light);
    QLinearGradient bandShade(band.left(), 0, band.right(), 0);
    bandShade.setColorAt(0, blendColour(cloth, cloth.darker(140)));
    bandShade.setColorAt(0.17, cloth);
    bandShade.setColorAt(0.83, blendColour(cloth, cloth.darker(110)));
    bandShade.setColorAt(1, blendColour(cloth, cloth.darker(148)));
    painter->fillRect(band, bandShade);

    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(pal::kSpineOutline, 1));
    painter->drawPath(outline);

    painter->setPen(QPen(pal::kSpineRules, 1));
    const double bandBottom = band.top() + band.height();
    for (const double y : {band.top() + 3, band.top() + 6, bandBottom - 6, bandBottom - 3})
        painter->drawLine(QPointF(spine.x() + 4, y), QPointF(spine.x() + ws - 4, y));

    if (dropTarget || selected) {
        painter->setPen(QPen(pal::kOutline, 2));
        painter->drawPath(outline);
    }

    // Along the spine, reading downward.
    painter->translate(spine.center());
    // From here x runs down the spine and y to the left, with the origin at its centre: the head
    // is at -hs / 2, the foot at hs / 2, and ws is the height of a text line.
    painter->rotate(90);
    const QFont font = withPoints(painter->font(), std::max(7, painter->font().pointSize() - 1));
    painter->setFont(font);
    if (pageCount > 0) {
        painter->setPen(pal::kSpineCount);
        painter->drawText(QRectF(hs / 2 - u, -ws / 2, u - 2, ws), Qt::AlignCenter,
                          QString::number(pageCount));
    }
    const QFont nameFont = withPoints(font, font.pointSize() + 3);
    painter->setFont(nameFont);
    painter->setPen(hovered || selected ? pal::kBookName : pal::kSpineNameQuiet);
    // The band's length less 10 pixels at each end, so a long name stays clear of the rules; 145
    // for a spine 187 high.
    const double available = std::max(10.0, hs - t - u - 20);
    const QString shown = QFontMetrics(nameFont).elidedText(name, Qt::ElideMiddle, int(available));
    painter->drawText(QRectF(t - hs / 2 + 10, -ws / 2, available, ws), Qt::AlignCenter, shown);
    painter->restore();
}

QColor SketchbookDelegate::blendColour(const QColor& a, const QColor& b) {
    // The differences are signed, so it works in both directions: from 200 to 100 gives 120.
    const auto mix = [](int x, int y) { return int(std::lround(x + 0.8 * (y - x))); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), 255);
}

uint32_t SketchbookDelegate::spineHash(const QString& id) {
    // Written out rather than left to qHash(), whose seed can vary between runs. Any change to the
    // constants or the byte order gives existing books new colours and heights.
    uint32_t h = 0x811c9dc5u;
    for (const QChar unit : id) {
        const uint16_t u = unit.unicode();
        h = (h ^ uint32_t(u & 0xff)) * 16777619u;
        h = (h ^ uint32_t(u >> 8)) * 16777619u;
    }
    return h;
}

SpineStyle SketchbookDelegate::spineStyleFromHash(uint32_t hash) {
    // A zero state would stay zero through every xorshift step, so a zero hash is swapped for a
    // fixed nonzero one.
    uint32_t s = hash != 0 ? hash : 0x9e3779b9u;
    s = xorshift(s);
    SpineStyle style;
    style.variant = int(s % 46);
    // Each property draws on its own step of the sequence, so adding, dropping or reordering a
    // step alters the look of existing books.
    const uint32_t s2 = s = xorshift(s);
    const uint32_t s3 = s = xorshift(s);
    const uint32_t s4 = s = xorshift(s);
    const uint32_t s5 = xorshift(s);
    // Six spines in ten are reddish brown to orange; the rest take any hue.
    const int hue = s2 % 100 >= 40 ? int(s3 % 31 + 6) : int(s3 % 360);
    // The ranges keep the cloth fairly saturated and dark: hue 6 to 36 or 0 to 359, saturation 132
    // to 219 and value 72 to 119.
    style.band = QColor::fromHsv(hue, int(s4 % 88 + 132), int(s5 % 48 + 72), 255);
    return style;
}

SpineStyle SketchbookDelegate::spineStyle(const QString& id) {
    return spineStyleFromHash(spineHash(id));
}

} // namespace vesk
