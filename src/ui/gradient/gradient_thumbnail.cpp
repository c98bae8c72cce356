/*
 * Renders a gradient into a small pixmap by sampling its stops once per column and blending each
 * colour over black.
 */
#include "ui/gradient/gradient_thumbnail.h"

#include "document/tiles/gradient_stops.h"

#include <QPainter>

#include <algorithm>

namespace vesk {

QPixmap renderGradientThumbnail(const std::vector<GradientStop>& stops, int width, int height) {
    QPixmap pixmap(std::max(width, 1), std::max(height, 1));
    pixmap.fill(Qt::black);
    QPainter p(&pixmap);
    const auto c01 = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    for (int i = 0; i < width; ++i) {
        // The last column lands exactly on 1: a width of 5 samples 0, 0.25, 0.5, 0.75 and 1. A
        // width of 1 would divide by zero, so it takes the start.
        const float t = width < 2 ? 0.0f : float(i) / float(width - 1);
        const Colour c = sampleGradientStops(stops, t);
        p.fillRect(QRect(i, 0, 1, height), QColor::fromRgbF(c01(c.r), c01(c.g), c01(c.b), c01(c.a)));
    }
    // Aliased, so the outline covers the border pixels 0 .. width - 1 and 0 .. height - 1.
    p.setPen(QColor(110, 110, 118));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(0, 0), QPoint(width - 2, height - 2)));
    return pixmap;
}

} // namespace vesk
