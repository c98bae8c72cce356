/*
 * Paints the cursors drawn over the canvas (brush outlines, pointer cross, eraser hatch, drag
 * labels, eyedropper swatches) and builds the tinted and hatched stamp images. Lines are commonly
 * laid down dark and then light, so that they show on any paint, and the order of those passes
 * matters. The small helpers drawShape, drawCross and gapCrosshairPass work with or change the
 * painter's pen and brush without saving them, so their callers do the save and restore. The
 * stripes all come from hatchTile, which hatchPixmap caches for drawing on the widget.
 */
#include "canvas/cursor_draw.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace vesk::cursordraw {

namespace {

// An alpha outside 0..255 is a fully transparent colour, not a clamped one: an opacity past
// the painter's range must not turn a faint cross solid.
QColor alphaOrClear(int r, int g, int b, int alpha) {
    if (alpha < 0 || alpha > 255)
        return QColor(r, g, b, 0);
    return QColor(r, g, b, alpha);
}

// Unlike alphaOrClear, an opacity past 1 saturates here: 255 * 1.5 becomes 255, not clear.
int clampedAlpha(double v) { return std::clamp(int(v), 0, 255); }

void drawShape(QPainter& painter, const QRectF& rect, bool square) {
    if (square)
        painter.drawRect(rect);
    else
        painter.drawEllipse(rect);
}

// The pen width of a pointer cross: whole device pixels, odd so that a line centred on a
// pixel centre covers whole pixels.
double crossPenWidth(double width, double ratio) {
    // A width of 2.5 at ratio 1 rounds to 3 device pixels. A width of 1 at ratio 2 gives 2, is
    // raised to 3 and returns as 1.5 logical pixels.
    long n = std::lround(width * ratio);
    if (n < 1)
        n = 1;
    if (n % 2 == 0)
        ++n;
    return double(n) / ratio;
}

void drawCross(QPainter& painter, double px, double py, double half, const QColor& colour, double width,
               double ratio) {
    // The flat cap ends each arm exactly at half; a square cap would add half the pen width.
    QPen pen(colour, crossPenWidth(width, ratio), Qt::SolidLine, Qt::FlatCap);
    painter.setPen(pen);
    painter.drawLine(QPointF(px - half, py), QPointF(px + half, py));
    painter.drawLine(QPointF(px, py - half), QPointF(px, py + half));
}

} // namespace

void drawBrushOutline(QPainter& painter, float centreX, float centreY, float radius, float outerRadius,
                      bool inverted, const OutlineShape& shape) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    // The first pass lies one pixel lower and is the shadow; the second covers it at the true
    // place. Inverting swaps the two colours, not the order.
    const QColor first = inverted ? QColor(255, 255, 255, 92) : QColor(0, 0, 0, 92);
    const QColor second = inverted ? QColor(0, 0, 0, 77) : QColor(255, 255, 255, 77);
    const struct {
        QColor colour;
        float offset;
    } passes[2] = {{first, 1.0f}, {second, 0.0f}};

    if (!shape.path.isEmpty() && radius >= 3.0f) {
        // The path is one dab diameter wide, so it scales by the diameter. The pen is divided by
        // the same factor: at radius 20, s is 40 and a pen of 1/40 comes out one pixel wide.
        const double s = 2.0 * double(radius);
        for (const auto& pass : passes) {
            painter.save();
            // Painter transforms reach the points in reverse order of the calls: the path is
            // scaled, mirrored, turned and only then moved. With the offset in this outermost
            // step, the shadow falls straight down at any angle.
            painter.translate(centreX, centreY + pass.offset);
            painter.rotate(shape.angle);
            if (shape.mirror)
                painter.scale(-1.0, 1.0);
            painter.scale(s, s);
            painter.setPen(QPen(pass.colour, 1.0 / s, Qt::SolidLine));
            painter.drawPath(shape.path);
            painter.restore();
        }
        // Pairs with the outer save before this early return.
        painter.restore();
        return;
    }
    if (radius >= 1.0f) {
        auto ring = [&](float r) {
            for (const auto& pass : passes) {
                painter.setPen(QPen(pass.colour, 1.0, Qt::SolidLine));
                drawShape(painter, QRectF(centreX - r, centreY + pass.offset - r, 2.0 * r, 2.0 * r), shape.square);
            }
        };
        ring(radius);
        if (outerRadius > radius + 2.0f && outerRadius >= 1.0f)
            ring(outerRadius);
    }
    painter.restore();
}

double snapToDevicePixel(double v, double ratio) {
    const double r = ratio > 0.0 ? ratio : 1.0;
    // At ratio 2, 10.3 lies in device pixel 20, whose centre is 20.5, or 10.25 in logical pixels.
    return (std::floor(v * r) + 0.5) / r;
}

void drawPointerCursor(QPainter& painter, float x, float y, float halfLength, bool showDot, float opacity,
                       bool thinOnly, double devicePixelRatio) {
    const double r = devicePixelRatio > 0.0 ? devicePixelRatio : 1.0;
    const double px = snapToDevicePixel(x, r);
    const double py = snapToDevicePixel(y, r);
    // The extra half pixel puts the arm ends on pixel edges. At ratio 1, a half length of 10 about
    // 50.5 runs from 40 to 61, which is 21 whole pixels.
    const double half = (double(std::lround(double(halfLength) * r)) + 0.5) / r;
    // At opacity 1 the alphas are 200 and 230. At 1.25 the dark one is 250, while the light one
    // passes 255 and turns clear.
    const QColor dark = alphaOrClear(0, 0, 0, int(opacity * 200.0f));
    const QColor light = alphaOrClear(255, 255, 255, int(opacity * 230.0f));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Tests halfLength rather than half, which is at least half a device pixel even when no cross
    // is wanted.
    if (halfLength > 0.0f) {
        if (thinOnly) {
            drawCross(painter, px, py, half, dark, 1.0, r);
        } else {
            // At ratio 1 the dark cross is 3 pixels wide and the light one 1, leaving a dark pixel
            // on either side.
            drawCross(painter, px, py, half, dark, 2.5, r);
            drawCross(painter, px, py, half, light, 1.0, r);
        }
    }
    if (showDot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(dark);
        painter.drawEllipse(QPointF(px, py), 2.0, 2.0);
        painter.setBrush(light);
        painter.drawEllipse(QPointF(px, py), 1.0, 1.0);
        painter.setBrush(Qt::NoBrush);
    }
    painter.restore();
}

void drawFootprint(QPainter& painter, float centreX, float centreY, float radius, bool square,
                   const QColor& fill, float opacity) {
    if (radius < 2.0f)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Applies to the rim as well as the fill, unlike in drawHatchedFootprint.
    painter.setOpacity(std::clamp(double(opacity), 0.0, 1.0));
    painter.setBrush(fill);
    painter.setPen(QPen(QColor(0, 0, 0, 150), 1.5));
    drawShape(painter, QRectF(centreX - radius, centreY - radius, 2.0 * radius, 2.0 * radius), square);
    painter.restore();
}

// Stripes along x + y = c repeat every 8, the tile's side, so they join up when the tile is laid
// edge to edge. Dark lines at 0 and 16 cut through two opposite corners and are completed by the
// neighbouring tiles. Light lines at -4 and 20 are not needed: they would pass 2.8 pixels from the
// nearest corner, beyond the pen's half width of 1.5.
QImage hatchTile() {
    QImage tile(8, 8, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing, true);
    auto diagonal = [&p](int c, const QColor& colour) {
        p.setPen(QPen(colour, 3.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        // The line x + y = c, long enough to cross the whole tile.
        p.drawLine(QPointF(c + 4.0, -4.0), QPointF(-4.0, c + 4.0));
    };
    for (int c : {0, 8, 16})
        diagonal(c, QColor(40, 40, 40, 46));
    for (int c : {4, 12})
        diagonal(c, QColor(255, 255, 255, 36));
    // The painter must let go of the image before it is handed out.
    p.end();
    return tile;
}

const QPixmap& hatchPixmap() {
    // A QPixmap needs the GUI application, so the first call must come after that has been
    // created.
    static const QPixmap pixmap = QPixmap::fromImage(hatchTile());
    return pixmap;
}

void drawHatchedFootprint(QPainter& painter, float centreX, float centreY, float radius, bool square,
                          float opacity) {
    if (radius < 2.0f)
        return;
    const QRectF rect(centreX - radius, centreY - radius, 2.0 * radius, 2.0 * radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Pinning the pattern to the painter's origin keeps the stripes still while the cursor moves
    // over them.
    painter.setBrushOrigin(0, 0);
    painter.setOpacity(std::clamp(double(opacity), 0.0, 1.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(hatchPixmap()));
    drawShape(painter, rect, square);
    // Only the hatch fades with opacity; the two rims keep their own fixed alphas.
    painter.setOpacity(1.0);
    painter.setBrush(Qt::NoBrush);
    QPen dark(QColor(0, 0, 0, 140), 1.5);
    // A cosmetic pen keeps its width when the painter is scaled.
    dark.setCosmetic(true);
    painter.setPen(dark);
    drawShape(painter, rect, square);
    QPen light(QColor(255, 255, 255, 120), 1.0);
    light.setCosmetic(true);
    painter.setPen(light);
    drawShape(painter, rect, square);
    painter.restore();
}

void drawBrushRing(QPainter& painter, float x, float y, float r, float outerR, float opacity, bool hatched) {
    if (opacity <= 0.0f)
        return;
    const double o = opacity;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPointF c(x, y);
    if (hatched) {
        painter.setOpacity(std::min(o, 1.0));
        painter.setBrushOrigin(0, 0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(hatchPixmap()));
        painter.drawEllipse(c, r, r);
        // The ring colours already carry the opacity in their alpha. Left at 0.5, the painter
        // would apply it a second time and the light ring's 127 would show at about half that.
        painter.setOpacity(1.0);
    }
    painter.setBrush(Qt::NoBrush);
    auto ring = [&](double radius, const QColor& colour, double width) {
        QPen pen(colour, width);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.drawEllipse(c, radius, radius);
    };
    if (outerR > r + 2.0f) {
        ring(outerR, QColor(0, 0, 0, clampedAlpha(60.0 * o)), 4.5);
        ring(outerR, QColor(255, 255, 255, clampedAlpha(110.0 * o)), 2.5);
    }
    // The light ring is 2 pixels narrower than the dark one beneath it, which leaves a dark edge
    // of 1 pixel inside and outside. The outer pair, 4.5 and 2.5, keeps the same margin.
    ring(r, QColor(0, 0, 0, clampedAlpha(130.0 * o)), 6.0);
    ring(r, QColor(255, 255, 255, clampedAlpha(255.0 * o)), 4.0);
    painter.restore();
}

// Leaves its pen and brush set on the painter; paintGapCrosshair saves and restores around both
// passes.
void gapCrosshairPass(QPainter& painter, QPointF centre, const QColor& colour, double width) {
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    const double x = centre.x();
    const double y = centre.y();
    painter.drawLine(QPointF(x - 12.0, y), QPointF(x - 4.0, y));
    painter.drawLine(QPointF(x + 4.0, y), QPointF(x + 12.0, y));
    painter.drawLine(QPointF(x, y - 12.0), QPointF(x, y - 4.0));
    painter.drawLine(QPointF(x, y + 4.0), QPointF(x, y + 12.0));
    painter.drawEllipse(centre, 3.0, 3.0);
}

void paintGapCrosshair(QPainter& painter, float x, float y) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    gapCrosshairPass(painter, QPointF(x, y), QColor(0, 0, 0, 200), 2.5);
    gapCrosshairPass(painter, QPointF(x, y), QColor(255, 255, 255, 220), 1.0);
    painter.restore();
}

void paintDragHud(QPainter& painter, const QFont& widgetFont, float x, float y, const std::vector<DragLabel>& labels) {
    if (labels.empty())
        return;
    QFont font = widgetFont;
    font.setPointSizeF(8.0);
    font.setWeight(QFont::Bold);
    // Measured with the changed font, not the widget's, or the box would not fit the text.
    const QFontMetricsF metrics(font);
    double w = 0.0;
    for (const DragLabel& l : labels)
        w = std::max(w, metrics.horizontalAdvance(l.text));
    const double h = metrics.height();
    const double n = double(labels.size());
    // Lines of height h with one pixel between them: three labels of 13 make 41, the box with its
    // padding is 47 high, and the lines start at 0, 14 and 28 within the block.
    const double block = n * h + n - 1.0;
    const QRectF box(x - w / 2.0 - 7.0, y - block / 2.0 - 3.0, w + 14.0, block + 6.0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 50));
    painter.drawRoundedRect(box, 4.0, 4.0);
    painter.setFont(font);
    painter.setBrush(Qt::NoBrush);
    for (size_t k = 0; k < labels.size(); ++k) {
        const bool lit = labels.size() == 1 || labels[k].highlighted;
        const QRectF line(box.left(), y - block / 2.0 + double(k) * (h + 1.0), box.width(), h);
        painter.setPen(QColor(255, 255, 255, lit ? 165 : 40));
        painter.drawText(line, Qt::AlignCenter, labels[k].text);
    }
    painter.restore();
}

// A side other than 1 or 2 counts as left. With size 40, distance 20 and a widget 1000 wide, a
// right-hand swatch at x = 950 would end at 1010, past the limit of 998, so it starts at 890
// instead. A left-hand one at x = 50 would start at -10, short of the 2 pixel margin, and moves to
// 70.
float eyedropperSwatchLeft(int side, float x, float size, float distance, int widgetWidth) {
    if (side == 2)
        return x - size / 2.0f;
    if (side == 1) {
        if (x + distance + size > float(widgetWidth) - 2.0f)
            return x - distance - size;
        return x + distance;
    }
    const float left = x - distance - size;
    return left < 2.0f ? x + distance : left;
}

void paintEyedropperSwatch(QPainter& painter, float x, float y, int side, float size, float distance,
                           int widgetWidth, const QColor& sampled, const QColor& current) {
    const float left = eyedropperSwatchLeft(side, x, size, distance, widgetWidth);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    QColor top = sampled;
    // Both colours are made opaque so that the canvas beneath does not mix into the comparison.
    // The pointer's y is the seam between the two squares.
    top.setAlpha(255);
    QColor bottom = current;
    bottom.setAlpha(255);
    painter.fillRect(QRectF(left, y - size, size, size), top);
    painter.fillRect(QRectF(left, y, size, size), bottom);
    QPen outline(QColor(0, 0, 0, 100), 1.0);
    outline.setCosmetic(true);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(left, y - size, size, 2.0 * size));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 200));
    painter.drawEllipse(QPointF(x, y), 2.0, 2.0);
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.drawEllipse(QPointF(x, y), 1.0, 1.0);
    painter.restore();
}

QImage tintedMask(const QImage& mask, const QColor& colour, bool mirror) {
    if (mask.width() <= 0 || mask.height() <= 0)
        return QImage();
    // The mask's bytes read as alpha: a grey image shares its bits with an Alpha8 view.
    QImage alpha = mask.format() == QImage::Format_Grayscale8
                       ? QImage(mask.constBits(), mask.width(), mask.height(), int(mask.bytesPerLine()),
                                QImage::Format_Alpha8)
                       : mask.convertToFormat(QImage::Format_Alpha8);
    QImage out(mask.size(), QImage::Format_ARGB32_Premultiplied);
    // An image that could not be allocated is null, and painting on it would fail.
    if (out.isNull())
        return QImage();
    QColor opaque = colour;
    opaque.setAlpha(255);
    out.fill(opaque);
    QPainter p(&out);
    // Multiplies the solid fill by the mask's alpha, so a mask value of 128 leaves the colour
    // about half opaque. The tint's own alpha has been dropped, leaving the mask alone to decide
    // coverage.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, alpha);
    p.end();
    return mirror ? out.mirrored(true, false) : out;
}

// A turned square needs up to its side times the square root of 2, and 1.45 is a little more. For
// r = 12 the stamp's diagonal is 33.9, and the scratch side is 35 + 2 = 37.
int stampScratchSide(float r) { return int(std::ceil(2.0 * double(r) * 1.45)) + 2; }

QImage hatchedStampImage(const QImage& alpha, float r, bool mirror, float angle, QPointF brushOrigin) {
    const int side = stampScratchSide(r);
    QImage scratch(side, side, QImage::Format_ARGB32_Premultiplied);
    if (scratch.isNull() || alpha.isNull())
        return QImage();
    scratch.fill(Qt::transparent);
    // Mirrored before the turn, the same order in which drawBrushOutline treats its path, so stamp
    // and outline agree.
    const QImage shape = mirror ? alpha.mirrored(true, false) : alpha;
    QPainter p(&scratch);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(side / 2.0, side / 2.0);
    p.rotate(angle);
    p.drawImage(QRectF(-r, -r, 2.0 * r, 2.0 * r), shape);
    // The hatch must not turn with the stamp, and brushOrigin is meant in unrotated scratch
    // coordinates.
    p.resetTransform();
    // From here the fill keeps the hatch only in proportion to the alpha already drawn; pixels
    // outside the stamp stay transparent although the whole square is filled.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.setBrushOrigin(brushOrigin);
    p.fillRect(scratch.rect(), QBrush(hatchTile()));
    p.end();
    return scratch;
}

} // namespace vesk::cursordraw
