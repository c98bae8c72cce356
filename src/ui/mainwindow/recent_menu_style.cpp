/*
 * Draws menu items that carry an icon as tall rows with the text at the left and the icon as a
 * thumbnail at the right, and leaves all other items to the base style. An item whose text has a
 * line break is drawn as a sketchbook, with a cover, a spine and a page behind two lines of text.
 * The size and the drawing share the same icon test and matching margins, so they have to be
 * changed together.
 */
#include "ui/mainwindow/recent_menu_style.h"

#include "ui/widgets/svg_icons.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleOptionMenuItem>

namespace vesk {

namespace {

const QString kSketchbookIcon = QStringLiteral(":/resources/icons/gallery/sketchbook.svg");

// The widest of the text's lines, in the option's font.
int widestLine(const QStringList& lines, const QFont& font) {
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

} // namespace

// QProxyStyle has no constructor that takes a parent object, so the parent is set afterwards.
RecentMenuStyle::RecentMenuStyle(QObject* parent) : QProxyStyle() {
    setParent(parent);
}

QSize RecentMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                        const QWidget* widget) const {
    if (type == CT_MenuItem) {
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option); item && !item->icon.isNull()) {
            const QStringList lines = item->text.split(QLatin1Char('\n'));
            const int extra = lines.size() > 1 ? 120 : 94;
            return QSize(widestLine(lines, item->font) + extra, 46);
        }
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

void RecentMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // Without an icon the item was measured by the base style, so it is drawn by it as well.
    if (element != CE_MenuItem || !item || item->icon.isNull() || !painter) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const QRect r = item->rect;
    const int x1 = r.left();
    const int x2 = r.right();
    const int y1 = r.top();
    const int y2 = r.bottom();
    const int mid = (y1 + y2) / 2;
    // A disabled item under the pointer keeps its unselected look.
    const bool selected = (item->state & State_Selected) && (item->state & State_Enabled);
    const QStringList lines = item->text.split(QLatin1Char('\n'));
    const bool twoLines = lines.size() > 1;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QColor title;
    QColor subtitle;
    int textLeft = x1 + 12;
    if (twoLines) {
        // The spine stands 63 pixels in from the right edge: for a row from 0 to 299 it is at 236,
        // the text ends at 218 and the thumbnail is centred on 273.5.
        paintSketchbookMenuBackdrop(painter, r, x2 - 63, selected);
        title = selected ? QColor(0xff, 0xf0, 0xe4) : QColor(0xef, 0xdb, 0xcc);
        subtitle = selected ? QColor(0xdc, 0xc0, 0xac) : QColor(0xc0, 0x9a, 0x83);
        const QPixmap book = ui::tintedSvgPixmap(kSketchbookIcon, title, 18, painter->device()->devicePixelRatioF());
        if (!book.isNull())
            painter->drawPixmap(QPoint(x1 + 12, mid - 8), book);
        textLeft = x1 + 38;
    } else {
        // The base style draws a copy stripped of its text and icon, which leaves the background
        // and highlight; with them kept, both would appear twice.
        QStyleOptionMenuItem plain(*item);
        plain.text.clear();
        plain.icon = QIcon();
        plain.maxIconWidth = 0;
        QProxyStyle::drawControl(element, &plain, painter, widget);
        title = selected ? item->palette.color(QPalette::HighlightedText) : item->palette.color(QPalette::Text);
    }

    painter->setFont(item->font);
    const QFontMetrics metrics(item->font);
    const int textRight = x2 - 81;
    const int lineHeight = metrics.height();
    if (twoLines) {
        // The corners are inclusive, so the two lines meet at the middle without overlapping: with
        // a line height of 16 and the middle at 100, they take rows 84 to 99 and 100 to 115.
        const QRect top(QPoint(textLeft, mid - lineHeight), QPoint(textRight, mid - 1));
        const QRect bottom(QPoint(textLeft, mid), QPoint(textRight, mid + lineHeight - 1));
        painter->setPen(title);
        painter->drawText(top, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(lines[0], Qt::ElideRight, top.width()));
        painter->setPen(subtitle);
        painter->drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(lines[1], Qt::ElideRight, bottom.width()));
    } else {
        const QRect whole(QPoint(textLeft, y1), QPoint(textRight, y2));
        painter->setPen(title);
        painter->drawText(whole, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(item->text, Qt::ElideRight, whole.width()));
    }

    const qreal ratio = painter->device()->devicePixelRatioF();
    const QPixmap thumb = item->icon.pixmap(QSize(44, 44), ratio);
    if (!thumb.isNull()) {
        // Placed by its size in logical units, since at a ratio of 2 a 44 unit thumbnail holds 88
        // pixels a side. An icon may also give a smaller picture, which is centred in the same
        // column.
        const QSizeF logical = thumb.deviceIndependentSize();
        const qreal column = (x2 + (x2 - 51)) / 2.0;
        const QRectF place(column - logical.width() / 2.0, mid - logical.height() / 2.0, logical.width(),
                           logical.height());
        // The shadow is filled first, a little to the right and below, so that only its edge shows
        // past the thumbnail.
        if (twoLines)
            painter->fillRect(place.translated(1, 2), QColor(0, 0, 0, 45));
        painter->drawPixmap(place.topLeft(), thumb);
    }
    painter->restore();
}

// Paints from back to front, so the order matters: the cover fills the whole row, the page covers
// it from s to the right, then come the spine, its shadow and the edges. s is the spine's left
// column.
void paintSketchbookMenuBackdrop(QPainter* painter, const QRect& r, int s, bool selected) {
    const int x1 = r.left();
    const int x2 = r.right();
    const int y1 = r.top();
    const int y2 = r.bottom();
    const QColor coverBase(0x5e, 0x34, 0x1f);
    const QColor cover = selected ? coverBase : coverBase.darker(122);
    const QColor pageBase(0xfd, 0xfc, 0xf9);
    const QColor page = selected ? pageBase : pageBase.darker(110);
    const QColor spine(0x2a, 0x17, 0x0c);
    // Both corners are included, so a span from s to s + 1 is two pixels wide.
    const auto span = [](int left, int top, int right, int bottom) {
        return QRect(QPoint(left, top), QPoint(right, bottom));
    };
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->fillRect(r, cover);
    painter->fillRect(span(s, y1, x2, y2), page);
    painter->fillRect(span(s, y2 - 1, x2, y2), page.darker(112));
    painter->fillRect(span(s, y1, s + 1, y2), spine);
    // The shadow starts just right of the two-pixel spine and reaches zero alpha at s + 12, where
    // the filled area ends, so it leaves no visible edge on the page.
    QLinearGradient shadow(QPointF(s + 2, 0), QPointF(s + 12, 0));
    QColor c = spine;
    c.setAlpha(selected ? 120 : 95);
    shadow.setColorAt(0.0, c);
    c.setAlpha(selected ? 34 : 26);
    shadow.setColorAt(0.35, c);
    c.setAlpha(0);
    shadow.setColorAt(1.0, c);
    painter->fillRect(span(s + 2, y1, s + 11, y2), shadow);
    painter->fillRect(span(x1, y1, s - 1, y1), cover.lighter(128));
    painter->fillRect(span(x1, y2, s - 1, y2), cover.darker(140));
    // The selected row's marker is three pixels wide and painted last, over the cover's edge
    // lines.
    if (selected)
        painter->fillRect(span(x1, y1, x1 + 2, y2), QColor(0xd9, 0xa4, 0x41));
    painter->restore();
}

} // namespace vesk
