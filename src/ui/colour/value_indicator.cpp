/*
 * Draws the strip as a gradient with a thin outline, then the marker across it, and leaves the
 * painter's state as it found it.
 */
#include "ui/colour/value_indicator.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace vesk {

void paintValueIndicator(QPainter& painter, const QRectF& r, float v) {
    if (r.width() <= 0.0 || r.height() <= 0.0)
        return;
    painter.save();
    QLinearGradient ramp(r.topLeft(), r.bottomLeft());
    ramp.setColorAt(0.0, Qt::white);
    ramp.setColorAt(1.0, Qt::black);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ramp);
    painter.drawRect(r);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, 140), 1.0));
    painter.drawRect(r);
    // White is at the top, so a larger v sits higher: top 10, height 101 and v 0.25 give 10 + 0.75
    // * 100 = 85.
    const double y = r.top() + (1.0 - double(std::clamp(v, 0.0f, 1.0f))) * (r.height() - 1.0);
    // A wide dark line under a narrower white one shows up at both ends of the ramp.
    painter.setPen(QPen(QColor(0, 0, 0, 200), 3.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    painter.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    painter.restore();
}

} // namespace vesk
