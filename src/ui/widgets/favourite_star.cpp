/*
 * Traces ten points around a centre, alternately on an outer and an inner radius, and draws the
 * closed path with a fill and a thin dark outline.
 */
#include "ui/widgets/favourite_star.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace vesk::ui {

void drawFavouriteStar(QPainter& painter, const QRectF& r) {
    const double outer = r.width() / 2.0;
    const QPointF centre(r.x() + outer, r.y() + r.height() / 2.0);
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        // A rectangle 20 wide gives radii of 10 and 4.5.
        const double radius = i % 2 == 0 ? outer : 0.45 * outer;
        // Points are 36 degrees apart; y grows downwards, so starting at minus 90 degrees puts the
        // first one at the top.
        const double a = i * std::numbers::pi / 5.0 - std::numbers::pi / 2.0;
        const QPointF point = centre + QPointF(std::cos(a), std::sin(a)) * radius;
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(55, 42, 8), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(QColor(242, 192, 60));
    painter.drawPath(path);
    painter.restore();
}

} // namespace vesk::ui
