/*
 * Paints one layer entry of the pick popup from a data record fixed at construction. The hover
 * flag, set from outside through setHovered(), is the only state that changes and triggers a
 * repaint. paintEvent() works from back to front: colour tag, tint, thumbnails, texts and finally
 * the active outline.
 */
#include "ui/panels/layer_pick_row.h"

#include <QPainter>

#include <algorithm>

namespace vesk {

namespace {

constexpr int kRowHeight = 32;
constexpr int kThumb = 32;

// Weighs the channels by perceived brightness to choose black or pale text. Pure yellow gives
// 0.886 and counts as light, pure red gives 0.299 and does not; a missing tag counts as dark.
bool isLightTag(const QColor& c) {
    return c.isValid() && 0.299 * c.redF() + 0.587 * c.greenF() + 0.114 * c.blueF() > 0.55;
}

QFont sizedFont(const QFont& base, int points, int weight) {
    QFont f = base;
    f.setPointSize(points);
    f.setWeight(QFont::Weight(weight));
    return f;
}

} // namespace

LayerPickRow::LayerPickRow(LayerPickRowData data, QWidget* parent) : QWidget(parent), data_(std::move(data)) {
    setFixedHeight(kRowHeight);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool LayerPickRow::setHovered(bool hovered) {
    // The popup calls this for all its rows on each mouse move, so unchanged rows must return
    // without a repaint.
    if (hovered == hovered_)
        return false;
    hovered_ = hovered;
    update();
    return true;
}

void LayerPickRow::drawThumbnail(QPainter& painter, const QPixmap& image, int x) {
    if (!image.isNull())
        painter.drawPixmap(x, 0, image);
    painter.setPen(QPen(QColor(0x44, 0x44, 0x44), 1));
    painter.setBrush(Qt::NoBrush);
    // A 1-pixel outline covers one pixel more than the given size, hence the minus 1 to stay
    // within the 32 pixels.
    painter.drawRect(x, 0, kThumb - 1, kThumb - 1);
}

void LayerPickRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width();
    if (data_.colourTag.isValid())
        p.fillRect(rect(), data_.colourTag);
    if (data_.active || hovered_) {
        QColor tint = palette().color(QPalette::Highlight);
        // The tint is translucent so the colour tag shows through; on an active row under the
        // pointer the stronger hover tint wins.
        tint.setAlpha(hovered_ ? 80 : 46);
        p.fillRect(rect(), tint);
    }
    const bool hasMask = !data_.maskThumbnail.isNull();
    drawThumbnail(p, data_.thumbnail, 0);
    if (hasMask)
        drawThumbnail(p, data_.maskThumbnail, kThumb);

    const bool light = isLightTag(data_.colourTag);
    const int left = 38 + (hasMask ? kThumb : 0);
    // In a row 190 wide with a mask the text starts at 70 and gets 116 pixels. The floor of 10
    // keeps the width positive in a very narrow row; longer texts are elided.
    const int column = std::max(10, w - left - 4);

    const QFont nameFont = sizedFont(font(), 10, data_.active ? 700 : 400);
    p.setFont(nameFont);
    p.setPen(light ? QColor(Qt::black) : QColor(0xdd, 0xdd, 0xdd));
    p.drawText(QRect(left, 2, column, 15), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(nameFont).elidedText(data_.name, Qt::ElideRight, column));

    const QFont modeFont = sizedFont(font(), 9, 400);
    p.setFont(modeFont);
    QColor modeColour = light ? QColor(Qt::black) : QColor(Qt::white);
    modeColour.setAlpha(data_.blendModeName == QStringLiteral("Normal") ? 150 : 235);
    p.setPen(modeColour);
    p.drawText(QRect(left, 16, column, 14), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(modeFont).elidedText(data_.blendModeName, Qt::ElideRight, column));

    if (data_.active) {
        p.setPen(QPen(QColor(230, 180, 128), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(0, 0, w - 1, kRowHeight - 1);
    }
}

} // namespace vesk
