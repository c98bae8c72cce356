/*
 * Paints two channel histograms side by side: each setter stores its record and asks for a
 * repaint, and paintEvent draws whichever records have arrived, so the two may be given in either
 * order.
 */
#include "ui/adjust/before_after_histogram.h"

#include <QPainter>

namespace vesk {

BeforeAfterHistogram::BeforeAfterHistogram(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(84);
}

void BeforeAfterHistogram::setBefore(const ChannelHistogram& histogram) {
    before_ = histogram;
    hasBefore_ = true;
    update();
}

void BeforeAfterHistogram::setAfter(const ChannelHistogram& histogram) {
    after_ = histogram;
    hasAfter_ = true;
    update();
}

void BeforeAfterHistogram::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(18, 18, 18));
    const double innerW = width() - 2;
    const double innerH = height() - 2;
    // One pixel stays free at the left and right edges and 6 between the panes. A width of 408
    // gives hw 200: the left pane spans 1 to 201, the right one 207 to 407, and the divider falls
    // midway in the gap at 204.
    const float hw = float((innerW - 6) * 0.5);
    const double leftX = 1.0;
    const double rightX = 1.0 + double(hw) + 6.0;

    QFont font = p.font();
    font.setPointSize(8);
    p.setFont(font);
    p.setPen(QColor(150, 150, 160));
    p.drawText(QRectF(leftX, 1, hw, 14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Before"));
    p.drawText(QRectF(rightX, 1, hw, 14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("After"));

    const QRectF leftPane(leftX, 15, hw, innerH - 14);
    const QRectF rightPane(rightX, 15, hw, innerH - 14);
    p.fillRect(leftPane, QColor(12, 12, 12));
    p.fillRect(rightPane, QColor(12, 12, 12));
    if (hasBefore_)
        drawChannelHistogram(p, leftPane.adjusted(1, 1, -1, -1), before_, false, -1);
    if (hasAfter_)
        drawChannelHistogram(p, rightPane.adjusted(1, 1, -1, -1), after_, false, -1);

    const float dividerX = 1.0f + hw + 3.0f;
    p.setPen(QColor(40, 40, 46));
    p.drawLine(QPointF(dividerX, 1), QPointF(dividerX, 1 + innerH));
}

} // namespace vesk
