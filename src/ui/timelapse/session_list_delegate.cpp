/*
 * Draws a list row as a card of two text lines, working only from the item's role data and the
 * view's option. The row background comes first, then the title, then the count or a pill placed
 * by the measured width of that title, and last the grey line built by metaLine. The vertical
 * offsets in paint and the height from sizeHint both come from font heights, so a change to one
 * needs a matching change to the other.
 */
#include "ui/timelapse/session_list_delegate.h"

#include <QPainter>

#include <algorithm>

namespace vesk {

namespace {

struct PillLook {
    QColor outline;
    QColor fill;
    QColor text;
};

const PillLook kNoFramesPill{QColor(80, 80, 85), QColor(46, 46, 49), QColor(154, 154, 159)};
const PillLook kRecordingPill{QColor(168, 59, 59), QColor(110, 39, 39), QColor(255, 217, 214)};

// Half the height as radius gives fully round ends. The painter's pen and brush stay changed
// afterwards; paint restores them at its end.
void drawPill(QPainter* painter, const QRectF& rect, const QString& word, const PillLook& look) {
    const qreal radius = rect.height() / 2.0;
    painter->setPen(QPen(look.outline, 1));
    painter->setBrush(look.fill);
    painter->drawRoundedRect(rect, radius, radius);
    painter->setPen(look.text);
    painter->drawText(rect, Qt::AlignCenter, word);
}

} // namespace

QString SessionListDelegate::metaLine(const QString& date, const QString& size, const QString& streams) {
    const QString separator = QStringLiteral("   ") + QChar(0x00B7) + QStringLiteral("   ");
    QString line = date;
    // The separator goes in only when the line already has text, so an empty date with size "12
    // MB" gives "12 MB" with no leading dot.
    for (const QString& part : {size, streams}) {
        if (part.isEmpty())
            continue;
        if (!line.isEmpty())
            line += separator;
        line += part;
    }
    return line;
}

QSize SessionListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // Two lines of the view's font plus 14 pixels of padding: a font 16 pixels high gives a row of
    // 46.
    return QSize(240, QFontMetrics(option.font).height() * 2 + 14);
}

void SessionListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    const QRect& r = option.rect;
    const int left = r.left(), top = r.top(), right = r.right();
    const bool selected = option.state & QStyle::State_Selected;
    if (selected)
        painter->fillRect(r, option.palette.brush(QPalette::Highlight));
    else if (option.state & QStyle::State_MouseOver)
        painter->fillRect(r, QColor(48, 48, 51));
    else if (index.row() % 2 == 1)
        painter->fillRect(r, QColor(33, 33, 35));

    const int frames = index.data(SessionFramesRole).toInt();
    const bool recording = index.data(SessionRecordingRole).toBool();
    const QColor titleColour =
        selected ? QColor(255, 255, 255) : (frames > 0 ? QColor(239, 239, 240) : QColor(140, 140, 140));
    const QColor countColour = selected ? QColor(255, 240, 220) : QColor(224, 164, 88);
    const QColor metaColour = selected ? QColor(242, 221, 196) : QColor(134, 134, 138);

    QFont titleFont = option.font;
    titleFont.setWeight(QFont::Bold);
    QFont smallFont = option.font;
    // One point smaller than the list's font but not below 6.5: 9 becomes 8, and 7 becomes 6.5.
    smallFont.setPointSizeF(std::max(6.5, option.font.pointSizeF() - 1.0));
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics smallMetrics(smallFont);

    // Leaves 110 pixels for the margins and what follows the title. With right - left at 339 the
    // title may take 229; a very narrow row still gives it 40.
    const QString title = titleMetrics.elidedText(index.data(SessionTitleRole).toString(), Qt::ElideMiddle,
                                                  std::max(40, right - left - 110));
    const int baseline = top + 6 + titleMetrics.ascent();
    painter->setFont(titleFont);
    painter->setPen(titleColour);
    painter->drawText(QPoint(left + 10, baseline), title);

    const int x = left + 18 + titleMetrics.horizontalAdvance(title);
    painter->setFont(smallFont);
    const qreal pillHeight = smallMetrics.height() + 2;
    if (frames > 0) {
        painter->setPen(countColour);
        painter->drawText(
            QPoint(x, baseline),
            QStringLiteral("%1 frame%2").arg(frames).arg(frames == 1 ? QString() : QStringLiteral("s")));
    } else {
        const QString word = QStringLiteral("NO FRAMES");
        // The half-pixel offsets put the one-pixel outline on pixel centres, which keeps it crisp
        // under antialiasing.
        drawPill(painter, QRectF(x + 0.5, top + 6.5, smallMetrics.horizontalAdvance(word) + 14, pillHeight),
                 word, kNoFramesPill);
    }
    if (recording) {
        const QString word = QStringLiteral("RECORDING");
        const int advance = smallMetrics.horizontalAdvance(word);
        // Laid out from the right edge: 14 is the padding around the word and 10 the margin, so
        // the pill's place doesn't depend on the title.
        drawPill(painter, QRectF(right - 10 - advance - 14 + 0.5, top + 6.5, advance + 14, pillHeight), word,
                 kRecordingPill);
    }

    const QString meta =
        metaLine(index.data(SessionDateRole).toString(), index.data(SessionSizeRole).toString(),
                 index.data(SessionStreamsRole).toString());
    painter->setPen(metaColour);
    painter->drawText(QPoint(left + 10, top + titleMetrics.height() + smallMetrics.ascent() + 8),
                      smallMetrics.elidedText(meta, Qt::ElideRight, right - left - 30));
    painter->restore();
}

} // namespace vesk
