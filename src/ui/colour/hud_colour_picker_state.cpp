/*
 * Keeps a selection as hue, saturation and value, and converts in both directions between that
 * selection and points on the picker. openAt() starts from a colour and solves for the anchor, the
 * centre of the square, disc or strip. dragTo() goes the other way, from a pointer position to new
 * values, and does nothing to them until the picker is open. paint() draws around the same anchor
 * with the same geometry, so a change to a formula or margin in one place has to be matched in the
 * others. The layouts are tested in a fixed order: grey strip, disc, ring, then square with bar.
 * Images are cached and compared with quantiseRevision, which therefore has to change whenever the
 * reduction does.
 */
#include "ui/colour/hud_colour_picker_state.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

#include "canvas/cursor_draw.h"
#include "ui/colour/value_indicator.h"

namespace vesk {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Adding 0.5 before the cast rounds to the nearest level, so 0.5 becomes 128 and not 127. The
// clamp comes first because a channel outside 0 to 1 would not fit its byte.
QRgb toRgb(const Colour& c) {
    return qRgb(int(std::clamp(c.r, 0.0f, 1.0f) * 255.0f + 0.5f), int(std::clamp(c.g, 0.0f, 1.0f) * 255.0f + 0.5f),
                int(std::clamp(c.b, 0.0f, 1.0f) * 255.0f + 0.5f));
}

QColor toQColor(const Colour& c) { return QColor(toRgb(c)); }

float fract(float v) { return v - std::floor(v); }

} // namespace

// Widget y grows downwards, so atan2 gets (dx, -dy) to put zero at the top and turn clockwise: a
// point to the right gives 90, one to the left gives -90 and then 270.
float clockwiseAngleFromUp(double dx, double dy) {
    double a = std::atan2(dx, -dy) * 180.0 / kPi;
    if (a < 0.0)
        a += 360.0;
    // A tiny negative angle plus 360 rounds to exactly 360 in double; this brings it back to 0.
    if (a >= 360.0)
        a -= 360.0;
    return float(a);
}

// Half the square's diagonal, a gap of 6 and the ring's thickness, which is at least 12. For a
// size of 200 that is 141.4 + 6 + 16 = 163.4. paint() and dragRing() work out the inner edge
// separately as 0.707 * size + 6, so the two have to stay in step.
float HudColourPickerState::ringRadius() const { return std::max(12.0f, 0.08f * size) + size * 0.5f * 1.414f + 6.0f; }

float HudColourPickerState::stripLength() const { return 0.84f * ringRadius(); }

// A size of 200 would give 12 and is raised to 16; a size of 500 gives 30.
float HudColourPickerState::barWidth() const { return std::clamp(0.06f * size, 16.0f, 44.0f); }

// Truncates to whole device pixels: a radius of 163.4 at ratio 1 gives 326. The result is the side
// of the disc image.
int HudColourPickerState::outerDiameter(double ratio) const {
    return std::max(2, int(2.0 * double(ringRadius()) * ratio));
}

// Clears what the last drag had latched (target, zone, fine start), then places the anchor by
// inverting the drag formulas, so that the first dragTo() at the same point does not make the
// selection jump.
void HudColourPickerState::openAt(float x, float y, Colour current) {
    open = true;
    dragTarget = -1;
    discZone = 0;
    fineStart = false;
    openColour = current;
    const Colour::Hsv hsv = current.toHsv();
    value = hsv.v;
    // Black has no meaningful saturation, and black or grey no meaningful hue. Keeping the earlier
    // ones lets the user return to the former hue after passing through a grey.
    if (hsv.v > 0.0001f)
        saturation = hsv.s;
    if (hsv.s > 0.0001f && hsv.v > 0.0001f)
        hue = hsv.h;
    lastPointerX = x;
    lastPointerY = y;
    if (valueOnly) {
        // The strip is white at its top and black at its bottom, as drawn and dragged: the
        // pointer goes (1 - value) of its length down from the top.
        const float l = stripLength();
        anchorX = x;
        anchorY = y + l / 2.0f - l * (1.0f - value);
    } else if (discLayout == 1 || discLayout == 2) {
        // The pointer lies l * r from the centre in the direction of the hue, so the centre is
        // that far back from it. With hue 90, l 0.5 and r 163.4, the anchor lands 81.7 to the left
        // of the pointer at the same height.
        const float r = ringRadius();
        const double a = double(hue) * kPi / 180.0;
        const float l = discLayout == 1 ? saturation : value;
        anchorX = float(x - std::sin(a) * l * r);
        anchorY = float(y + std::cos(a) * l * r);
    } else {
        // With size 200, saturation 0.75 and value 0.5, the anchor is 50 left of the pointer and
        // level with it; dragTo() then reads (100 + 50) / 200 = 0.75 again.
        anchorX = x + size / 2.0f - size * saturation;
        anchorY = y + size / 2.0f - size * (1.0f - value);
    }
}

void HudColourPickerState::close() {
    open = false;
    fineAdjust = false;
    fineStart = false;
}

Colour HudColourPickerState::reduce(Colour c) const { return quantiseOn ? quantise.quantise(c) : c; }

Colour HudColourPickerState::currentColour() const { return reduce(Colour::fromHsv(hue, saturation, value, 1.0f)); }

// The returned colour has not been through the reduction; currentColour() gives the reduced one.
// While closed, the selection is returned unchanged.
Colour HudColourPickerState::dragTo(float x, float y) {
    if (open) {
        lastPointerX = x;
        lastPointerY = y;
        // Ending fine adjustment drops its reference point, so the next one starts from where the
        // pointer is then.
        if (!fineAdjust && fineStart)
            fineStart = false;
        if (valueOnly) {
            saturation = 0.0f;
            // The strip the picker shows and opened on: its top is value 1, its bottom 0.
            if (!fineAdjust) {
                const float l = stripLength();
                // Dividing by l - 1 makes the ramp reach 0 one pixel before the strip's end, and
                // the lower bound of 1 avoids dividing by zero on a tiny strip.
                value = std::clamp(1.0f - (y - (anchorY - l / 2.0f)) / std::max(l - 1.0f, 1.0f), 0.0f, 1.0f);
            }
        } else if (discLayout == 1 || discLayout == 2) {
            dragDisc(x, y);
        } else if (ringLayout) {
            dragRing(x, y);
        } else {
            const float half = size / 2.0f;
            const float barLeft = anchorX + half + 12.0f;
            const float w = barWidth();
            // The 6 pixel margin makes the narrow bar easier to hit. It stays clear of the square,
            // which ends 12 pixels before the bar.
            const bool onBar = x >= barLeft - 6.0f && x <= barLeft + w + 6.0f && y >= anchorY - half - 6.0f &&
                               y <= anchorY + half + 6.0f;
            const float dx = x - anchorX;
            const float dy = y - anchorY;
            const bool inSquare = std::fabs(dx) <= half && std::fabs(dy) <= half;
            if (fineAdjust) {
                // The first fine move only records the pointer and the hue, so switching to fine
                // adjustment does not shift the colour.
                if (!fineStart) {
                    fineStart = true;
                    fineStartY = y;
                    fineStartValue = hue / 360.0f;
                } else {
                    // Moving by the square's side turns the hue once round, and fract() wraps it
                    // at either end. From hue 350, 20 pixels down at size 200 gives 0.972 + 0.1 =
                    // 1.072, which wraps to 0.072, or hue 26.
                    hue = 360.0f * fract((y - fineStartY) / std::max(size, 1.0f) + fineStartValue);
                }
            } else {
                // The first move decides what the drag controls. A drag on the bar passes to the
                // square once it enters it, but a drag on the square never passes to the bar, so
                // overshooting the square's edge leaves the hue alone.
                if (dragTarget < 0)
                    dragTarget = onBar && !inSquare ? 1 : 0;
                else if (dragTarget == 1 && inSquare)
                    dragTarget = 0;
                if (dragTarget == 1) {
                    hue = 360.0f * std::clamp((y - (anchorY - half)) / std::max(size, 1.0f), 0.0f, 1.0f);
                } else {
                    // Clamping before the division pins a pointer beyond the square to its nearest
                    // edge.
                    saturation = std::clamp(half + dx, 0.0f, size) / size;
                    value = 1.0f - std::clamp(half + dy, 0.0f, size) / size;
                }
            }
        }
    }
    return Colour::fromHsv(hue, saturation, value, 1.0f);
}

// Handles both disc layouts. The zone first touched stays in charge until openAt() clears it;
// while the pointer has touched neither, the selection stays as it is.
void HudColourPickerState::dragDisc(float x, float y) {
    const float r = ringRadius();
    const float sliderLeft = anchorX + r + 12.0f;
    const float w = barWidth();
    // These references swap roles with the layout, so the code below writes the right member
    // without testing the layout again.
    float& sliderValue = discLayout == 1 ? value : saturation;
    float& discValue = discLayout == 1 ? saturation : value;
    if (fineAdjust) {
        if (!fineStart) {
            fineStart = true;
            fineStartY = y;
            fineStartValue = sliderValue;
        } else {
            // Upwards raises the quantity, relative to the recorded start: from 0.5, 20 pixels up
            // at size 200 gives 0.6. Unlike the hue, it stops at 0 and 1 and does not wrap.
            sliderValue = std::clamp(fineStartValue + (fineStartY - y) / std::max(size, 1.0f), 0.0f, 1.0f);
        }
        return;
    }
    fineStart = false;
    const bool onSlider = x >= sliderLeft - 6.0f && x <= sliderLeft + w + 6.0f && y >= anchorY - r - 6.0f &&
                          y <= anchorY + r + 6.0f;
    const double dx = x - anchorX;
    const double dy = y - anchorY;
    const double d = std::hypot(dx, dy);
    if (discZone == 2 || (discZone == 0 && onSlider)) {
        discZone = 2;
        // The slider is as tall as the disc, with 1 at the top and 0 at the bottom.
        sliderValue = std::clamp((anchorY + r - y) / (2.0f * r), 0.0f, 1.0f);
    } else if (discZone == 1 || (discZone == 0 && d <= r)) {
        discZone = 1;
        hue = clockwiseAngleFromUp(dx, dy);
        // Once the disc is latched the pointer may leave it: the quantity then stays at 1 while
        // the hue keeps following the angle.
        discValue = std::clamp(float(d / r), 0.0f, 1.0f);
    }
}

void HudColourPickerState::dragRing(float x, float y) {
    // Fine adjustment freezes the selection in this layout. dragTo() has already stored the
    // pointer, so the crosshair drawn by paint() still follows it.
    if (fineAdjust)
        return;
    const float half = size / 2.0f;
    const float inner = 0.707f * size + 6.0f;
    // The ring accepts the pointer up to 10 pixels beyond its drawn outer edge: for a size of 200,
    // distances from 147.4 to 173.4, although it is drawn to 163.4.
    const float outer = inner + std::max(12.0f, 0.08f * size) + 10.0f;
    const double dx = x - anchorX;
    const double dy = y - anchorY;
    const double d = std::hypot(dx, dy);
    const bool inSquare = std::fabs(dx) <= half && std::fabs(dy) <= half;
    const bool onRing = d >= inner && d <= outer;
    if (dragTarget < 0)
        dragTarget = onRing && !inSquare ? 1 : 0;
    else if (dragTarget == 1 && inSquare)
        dragTarget = 0;
    if (dragTarget == 1) {
        hue = clockwiseAngleFromUp(dx, dy);
    } else {
        saturation = std::clamp(half + float(dx), 0.0f, size) / size;
        value = 1.0f - std::clamp(half + float(dy), 0.0f, size) / size;
    }
}

// Follows the layout order of paint(). The bar or slider is widened by 44 pixels on each side,
// which leaves room for marker lines that stick out past it.
QRectF HudColourPickerState::bounds() const {
    const float half = size / 2.0f;
    const float r = ringRadius();
    if (valueOnly) {
        const float l = stripLength();
        return QRectF(anchorX - l / 2.0f, anchorY - l / 2.0f, l, l);
    }
    QRectF body;
    if (discLayout == 1 || discLayout == 2) {
        body = QRectF(anchorX - r, anchorY - r, 2.0f * r, 2.0f * r);
        body |= QRectF(anchorX + r + 12.0f - 44.0f, anchorY - r - 44.0f, barWidth() + 88.0f, 2.0f * r + 88.0f);
    } else if (ringLayout) {
        body = QRectF(anchorX - r, anchorY - r, 2.0f * r, 2.0f * r);
        if (fineAdjust)
            body |= QRectF(lastPointerX - 24.0f, lastPointerY - 24.0f, 48.0f, 48.0f);
    } else {
        body = QRectF(anchorX - half, anchorY - half, size, size);
        body |= QRectF(anchorX + half + 12.0f - 44.0f, anchorY - half - 44.0f, barWidth() + 88.0f, size + 88.0f);
    }
    return body;
}

// Built in device pixels so that it stays sharp on scaled screens: size 200 at ratio 1.5 gives 300
// pixels a side. Saturation and value need no check, since they only move the marker.
const QImage& HudColourPickerState::squareImage(double ratio) {
    const int n = std::max(2, int(size * ratio));
    if (square_.isNull() || square_.width() != n || std::fabs(squareHue_ - hue) > 0.01f ||
        squareRevision_ != quantiseRevision) {
        QImage img(n, n, QImage::Format_RGB32);
        for (int y = 0; y < n; ++y) {
            auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
            // Dividing by n - 1 makes the first and last rows exactly 1 and 0; the minimum of 2
            // for n keeps that divisor above zero.
            const float v = 1.0f - float(y) / float(n - 1);
            for (int x = 0; x < n; ++x)
                row[x] = toRgb(reduce(Colour::fromHsv(hue, float(x) / float(n - 1), v, 1.0f)));
        }
        square_ = img;
        squareHue_ = hue;
        squareRevision_ = quantiseRevision;
    }
    return square_;
}

const QImage& HudColourPickerState::hueBarImage(double ratio) {
    const int w = std::max(1, int(barWidth() * ratio));
    const int h = std::max(2, int(size * ratio));
    // The bar shows all hues at full saturation and value, so the current selection does not
    // matter here.
    if (bar_.isNull() || bar_.width() != w || bar_.height() != h || barRevision_ != quantiseRevision) {
        QImage img(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y) {
            const QRgb c = toRgb(reduce(Colour::fromHsv(360.0f * float(y) / float(h - 1), 1.0f, 1.0f, 1.0f)));
            std::fill_n(reinterpret_cast<QRgb*>(img.scanLine(y)), w, c);
        }
        bar_ = img;
        barRevision_ = quantiseRevision;
    }
    return bar_;
}

const QImage& HudColourPickerState::discImage(double ratio) {
    const int n = outerDiameter(ratio);
    const float slider = sliderQuantity();
    if (disc_.isNull() || disc_.width() != n || std::fabs(discSlider_ - slider) > 0.001f ||
        discRevision_ != quantiseRevision) {
        QImage img(n, n, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        const double c = n / 2.0;
        for (int y = 0; y < n; ++y) {
            auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < n; ++x) {
                // Samples at the pixel's centre, which keeps the disc symmetrical about c. Pixels
                // farther out than the radius keep the transparent fill.
                const double dx = x + 0.5 - c;
                const double dy = y + 0.5 - c;
                const double d = std::hypot(dx, dy) / c;
                if (d > 1.0)
                    continue;
                const float h = clockwiseAngleFromUp(dx, dy);
                const float q = float(d);
                const Colour col = discLayout == 1 ? Colour::fromHsv(h, q, slider, 1.0f)
                                                   : Colour::fromHsv(h, slider, q, 1.0f);
                row[x] = toRgb(reduce(col));
            }
        }
        disc_ = img;
        discSlider_ = slider;
        discRevision_ = quantiseRevision;
    }
    return disc_;
}

const QImage& HudColourPickerState::sliderImage(double ratio) {
    const float r = ringRadius();
    const int w = std::max(1, int(barWidth() * ratio));
    const int h = std::max(2, int(2.0f * r * ratio));
    const float disc = discQuantity();
    if (slider_.isNull() || slider_.width() != w || slider_.height() != h || std::fabs(sliderHue_ - hue) > 0.01f ||
        std::fabs(sliderDisc_ - disc) > 0.001f || sliderRevision_ != quantiseRevision) {
        QImage img(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y) {
            // The top row is 1 and the bottom row 0, the same direction as the slider drag in
            // dragDisc().
            const float q = 1.0f - float(y) / float(h - 1);
            const Colour col = discLayout == 1 ? Colour::fromHsv(hue, disc, q, 1.0f) : Colour::fromHsv(hue, q, disc, 1.0f);
            std::fill_n(reinterpret_cast<QRgb*>(img.scanLine(y)), w, toRgb(reduce(col)));
        }
        slider_ = img;
        sliderHue_ = hue;
        sliderDisc_ = disc;
        sliderRevision_ = quantiseRevision;
    }
    return slider_;
}

void HudColourPickerState::paintDisc(QPainter& painter) {
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const float r = ringRadius();
    const QRectF discRect(anchorX - r, anchorY - r, 2.0f * r, 2.0f * r);
    painter.drawImage(discRect, discImage(ratio));
    const QRectF sliderRect(anchorX + r + 12.0f, anchorY - r, barWidth(), 2.0f * r);
    painter.drawImage(sliderRect, sliderImage(ratio));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, 120), 1.0));
    painter.drawEllipse(discRect);
    painter.setPen(QPen(QColor(0, 0, 0, 150), 1.0));
    painter.drawRect(sliderRect);
    // The ring marker at the hue and the disc quantity.
    const double a = double(hue) * kPi / 180.0;
    const double d = double(discQuantity()) * r;
    const QPointF m(anchorX + std::sin(a) * d, anchorY - std::cos(a) * d);
    // A wide dark outline under a thin light one keeps the marker visible on both bright and dark
    // colours.
    painter.setPen(QPen(QColor(0, 0, 0, 200), 2.0));
    painter.drawEllipse(m, 6.0, 6.0);
    painter.setPen(QPen(QColor(255, 255, 255, 230), 1.0));
    painter.drawEllipse(m, 6.0, 6.0);
    // The marker line on the slider.
    const double sy = anchorY + r - double(sliderQuantity()) * 2.0 * r;
    painter.setPen(QPen(QColor(0, 0, 0, 200), 1.0));
    painter.drawLine(QPointF(sliderRect.left() - 2.0, sy - 2.0), QPointF(sliderRect.right() + 2.0, sy - 2.0));
    painter.drawLine(QPointF(sliderRect.left() - 2.0, sy + 2.0), QPointF(sliderRect.right() + 2.0, sy + 2.0));
    painter.setPen(QPen(QColor(255, 255, 255, 230), 2.0));
    painter.drawLine(QPointF(sliderRect.left() - 2.0, sy), QPointF(sliderRect.right() + 2.0, sy));
}

void HudColourPickerState::paint(QPainter& painter) {
    if (!open)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const float half = size / 2.0f;
    const float r = ringRadius();
    const float inner = 0.707f * size + 6.0f;
    const bool squareLayout = !valueOnly && !ringLayout && discLayout == 0;
    const bool disc = !valueOnly && (discLayout == 1 || discLayout == 2);
    const QRectF squareRect(anchorX - half, anchorY - half, size, size);
    const QRectF barRect(anchorX + half + 12.0f, anchorY - half, barWidth(), size);

    // 1. Shadow.
    painter.setPen(Qt::NoPen);
    if (squareLayout) {
        const QRectF u = squareRect | barRect;
        painter.setBrush(QColor(0, 0, 0, 1));
        // Ten almost transparent layers add up to a soft edge: a point 2.5 pixels outside lies
        // under eight of them, one 9.5 pixels outside under a single one.
        for (int g = 10; g >= 1; --g)
            painter.drawRoundedRect(u.adjusted(-g, -g, g, g), 0.35 * g + 8.0, 0.35 * g + 8.0);
    } else {
        // The gradient reaches full transparency exactly where the ellipse ends, so the shadow has
        // no visible rim.
        QRadialGradient shade(QPointF(anchorX, anchorY), r + 30.0f);
        shade.setColorAt(0.0, QColor(0, 0, 0, 80));
        shade.setColorAt(1.0, QColor(0, 0, 0, 0));
        painter.setBrush(shade);
        painter.drawEllipse(QPointF(anchorX, anchorY), r + 30.0f, r + 30.0f);
    }

    // 2. The layout's body.
    if (valueOnly) {
        const float l = stripLength();
        paintValueIndicator(painter, QRectF(anchorX - l / 2.0f, anchorY - l / 2.0f, l, l), value);
        // Each early return needs its own restore() to balance the save() above.
        painter.restore();
        return;
    }
    if (disc) {
        paintDisc(painter);
        painter.restore();
        return;
    }
    if (ringLayout) {
        QConicalGradient ring(QPointF(anchorX, anchorY), 90.0);
        // The gradient blends between its stops, which would smooth away the steps of reduced
        // colours; closer stops keep those blends narrow.
        const int step = quantiseOn ? 2 : 10;
        for (int h = 0; h <= 360; h += step) {
            // Qt's conical gradient runs counter-clockwise; the hue runs clockwise from the top.
            ring.setColorAt(1.0 - h / 360.0, toQColor(reduce(Colour::fromHsv(float(h % 360), 1.0f, 1.0f, 1.0f))));
        }
        QPainterPath band;
        band.addEllipse(QPointF(anchorX, anchorY), r, r);
        band.addEllipse(QPointF(anchorX, anchorY), inner, inner);
        // Odd-even filling leaves the inner circle empty, so the two ellipses form a band.
        band.setFillRule(Qt::OddEvenFill);
        painter.setBrush(ring);
        painter.drawPath(band);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(0, 0, 0, 120), 1.0));
        painter.drawEllipse(QPointF(anchorX, anchorY), r, r);
        painter.drawEllipse(QPointF(anchorX, anchorY), inner, inner);
    } else {
        painter.drawImage(barRect, hueBarImage(ratio));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(0, 0, 0, 150), 1.0));
        painter.drawRect(barRect);
    }

    // 3. The square and its marker.
    painter.drawImage(squareRect, squareImage(ratio));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, 160), 1.0));
    painter.drawRect(squareRect);
    // The inverse of the square drag: saturation 0.75 and value 0.5 at size 200 put the marker 50
    // right of the centre and level with it.
    const QPointF m(anchorX - half + saturation * size, anchorY - half + (1.0f - value) * size);
    QPainterPath ringMarker;
    ringMarker.addEllipse(m, 6.2, 6.2);
    ringMarker.addEllipse(m, 4.0, 4.0);
    ringMarker.setFillRule(Qt::OddEvenFill);
    painter.save();
    painter.setPen(Qt::NoPen);
    // The clip splits the marker in two: the upper half shows the colour the picker opened with,
    // the lower half a neutral grey. The second setClipRect() replaces the first, and the
    // restore() removes the clip before the hue marker is drawn.
    painter.setClipRect(QRectF(m.x() - 7.0, m.y() - 7.0, 14.0, 7.0));
    painter.setBrush(toQColor(openColour));
    painter.drawPath(ringMarker);
    painter.setClipRect(QRectF(m.x() - 7.0, m.y(), 14.0, 7.0));
    painter.setBrush(QColor(127, 127, 127));
    painter.drawPath(ringMarker);
    painter.restore();

    // 4. The hue marker.
    if (ringLayout) {
        const double a = double(hue) * kPi / 180.0;
        // Halfway between the ring's edges, 155.4 from the centre for a size of 200.
        const double mid = (inner + r) / 2.0;
        const QPointF c(anchorX + std::sin(a) * mid, anchorY - std::cos(a) * mid);
        QPainterPath hollow;
        hollow.addEllipse(c, 24.0, 24.0);
        hollow.addEllipse(c, 17.5, 17.5);
        hollow.setFillRule(Qt::OddEvenFill);
        painter.setBrush(QColor(127, 127, 127));
        painter.setPen(QPen(QColor(0, 0, 0, 200), 0.75));
        painter.drawPath(hollow);
    } else {
        const double y = anchorY - half + hue / 360.0f * size;
        painter.setPen(QPen(QColor(0, 0, 0, 200), 1.0));
        painter.drawLine(QPointF(barRect.left() - 2.0, y - 2.0), QPointF(barRect.right() + 2.0, y - 2.0));
        painter.drawLine(QPointF(barRect.left() - 2.0, y + 2.0), QPointF(barRect.right() + 2.0, y + 2.0));
        painter.setPen(QPen(QColor(255, 255, 255, 230), 2.0));
        painter.drawLine(QPointF(barRect.left() - 2.0, y), QPointF(barRect.right() + 2.0, y));
    }

    // 5. Fine adjust on the ring marks the pointer.
    if (fineAdjust && ringLayout)
        cursordraw::paintGapCrosshair(painter, lastPointerX, lastPointerY);
    painter.restore();
}

} // namespace vesk
