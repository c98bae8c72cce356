/*
 * Turns hue, saturation and value into a cached picture, and mouse positions back into those three
 * components. A setter or pickAt stores the new components, re-renders the cached part that shows
 * them and asks for a repaint; paintEvent then draws the cache with outlines and markers computed
 * from the current fields. Painting and picking use the same geometry, so a marker lands where the
 * pointer was: ring and square sizes are kept in fields by layoutRingGeometry, disc, bar and strip
 * are derived from the widget's size on demand. A drag stays with the region it first hit, held in
 * dragTarget_, until the next press or release.
 */
#include "ui/colour/colour_wheel.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "ui/colour/hud_colour_picker_state.h"
#include "ui/colour/value_indicator.h"

namespace vesk {

namespace {

constexpr double kPi = 3.14159265358979323846;
// In widget pixels. renderRing scales it by the device pixel ratio, while layoutRingGeometry uses
// it as it is for hit tests and outlines.
constexpr float kRingWidth = 20.0f;
constexpr float kHsvTolerance = 1e-4f;

// The ratios the cache was rendered at and is shown at count as one unless they differ in
// about the twelfth digit: a screen change, not rounding noise.
bool ratioDiffers(double a, double b) {
    // Multiplying instead of dividing avoids a division by zero. Ratios 1.0 and 1.25 give 2.5e11
    // against 1 and differ; a gap of 1e-15 gives 0.001 and does not.
    return std::abs(a - b) * 1e12 > std::min(std::abs(a), std::abs(b));
}

QPointF atHueAngle(QPointF centre, float hue, double distance) {
    // The quarter turn moves zero from the right to the top, and y growing downwards makes the
    // angle run clockwise: hue 0 gives (0, -1), hue 90 gives (1, 0).
    const double a = double(hue) * kPi / 180.0 - kPi / 2.0;
    return centre + QPointF(std::cos(a), std::sin(a)) * distance;
}

// Writes the bytes in the memory order of Format_RGBA8888. A QRgb packs its channels as
// 0xAARRGGBB, so storing it whole would swap red and blue on a little-endian machine. The caller
// keeps x inside the line.
void writePixel(uchar* line, int x, QRgb c) {
    uchar* p = line + 4 * x;
    p[0] = uchar(qRed(c));
    p[1] = uchar(qGreen(c));
    p[2] = uchar(qBlue(c));
    p[3] = uchar(qAlpha(c));
}

// A white circle inside a black one stays visible on both light and dark colours.
void drawPickMarker(QPainter& p, QPointF at) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 2.0));
    p.drawEllipse(at, 5.0, 5.0);
    p.setPen(QPen(Qt::black, 1.0));
    p.drawEllipse(at, 6.0, 6.0);
}

QPen outlinePen(double width, bool cosmetic) {
    QPen pen(QColor(0, 0, 0, 120), width);
    pen.setCosmetic(cosmetic);
    return pen;
}

} // namespace

ColourWheel::ColourWheel(QWidget* parent) : QWidget(parent) {
    setMinimumSize(140, 140);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layoutRingGeometry();
    renderCache();
}

// Mode 0 has no branch below because the cached ring is drawn at full saturation and value and
// depends on none of the three; its square picks them up at the repaint.
void ColourWheel::setHsv(float h, float s, float v) {
    // The comparisons need the old components, so they come before the assignments.
    const bool hueMoved = std::abs(h - hue_) > kHsvTolerance;
    const bool saturationMoved = std::abs(s - saturation_) > kHsvTolerance;
    const bool valueMoved = std::abs(v - value_) > kHsvTolerance;
    hue_ = h;
    saturation_ = s;
    value_ = v;
    // The disc shows the bar's component at every pixel, the bar only the disc's point.
    if (mode_ == HueSaturationDisc) {
        if (valueMoved)
            renderDiscAndBar();
        else if (hueMoved || saturationMoved)
            renderBar();
    } else if (mode_ == HueValueDisc) {
        if (saturationMoved)
            renderDiscAndBar();
        else if (hueMoved || valueMoved)
            renderBar();
    }
    update();
}

void ColourWheel::cycleMode() {
    // Relies on the modes being numbered 0 to 2 without gaps; a further mode needs a larger
    // modulus. The cache is rendered before the signal, so a slot that reads cacheImage gets the
    // new layout.
    mode_ = Mode((int(mode_) + 1) % 3);
    renderCache();
    update();
    emit modeChanged(mode_);
}

void ColourWheel::setGreyscale(bool on) {
    if (on == greyscale_)
        return;
    // No re-render is needed: the lock changes only the opacity and the strip, both applied while
    // painting.
    greyscale_ = on;
    update();
}

void ColourWheel::setDisplayTransform(DisplayTransform transform) {
    // Two std::function objects cannot be compared, so every call renders the cache anew.
    displayTransform_ = std::move(transform);
    renderCache();
    update();
}

QRectF ColourWheel::greyStripRect() const {
    // The strip is centred on the widget, not on the disc, whose centre lies 14 pixels further
    // left.
    const double g = std::min(width(), height()) * 0.42;
    return QRectF((width() - g) / 2.0, (height() - g) / 2.0, g, g);
}

QPointF ColourWheel::discCentre() const {
    // The 28 pixels kept free on the right hold the 20-pixel bar and a gap. They recur in
    // discRadius, and the 20 in barRect, so these must change together. At 200 by 200 the centre
    // is (86, 100), the radius 84, and the bar starts at x = 180.
    return QPointF((width() - 28) / 2.0, height() / 2.0);
}

float ColourWheel::discRadius() const {
    return float(std::min(height(), width() - 28)) / 2.0f - 2.0f;
}

QRectF ColourWheel::barRect() const {
    return QRectF(width() - 20, 6, 20, height() - 12);
}

void ColourWheel::layoutRingGeometry() {
    const int side = std::min(width(), height());
    outerRadius_ = float(side) / 2.0f - 2.0f;
    innerRadius_ = outerRadius_ - kRingWidth;
    // A square with its corners on the inner circle has a side of sqrt(2) times the radius; 0.9
    // pulls them clear of the ring. For a 200-pixel widget the radii are 98 and 78, the side about
    // 99.3, and the corners lie 70.2 from the centre, so ring and square never overlap.
    const double s = std::sqrt(2.0) * double(innerRadius_) * 0.9;
    // A whole-pixel centre, the one the mouse measures from.
    const double cx = width() / 2;
    const double cy = height() / 2;
    squareRect_ = QRectF(cx - s / 2.0, cy - s / 2.0, s, s);
}

// Ring, disc, bar and square all take their pixels from here, so the display transform reaches
// each of them. The colour emitted by pickAt does not pass through it.
QRgb ColourWheel::renderedPixel(float h, float s, float v) const {
    Colour c = Colour::fromHsv(h, s, v, 1.0f);
    if (displayTransform_)
        c = displayTransform_(c);
    // A transform may step outside 0..1, where fromRgbF would give an extended colour.
    const auto unit = [](float f) { return std::clamp(double(f), 0.0, 1.0); };
    return QColor::fromRgbF(unit(c.r), unit(c.g), unit(c.b), unit(c.a)).rgba();
}

void ColourWheel::renderCache() {
    if (mode_ == RingSquare)
        renderRing();
    else
        renderDiscAndBar();
}

void ColourWheel::renderRing() {
    const int side = std::min(width(), height());
    // A null cache tells paintEvent and renderBar that there is nothing to draw on.
    if (side < 10) {
        cache_ = QImage();
        return;
    }
    const double dpr = devicePixelRatio();
    // Kept so that paintEvent can notice a change of screen and renderBar can address this image
    // at the scale it was made for.
    cacheDpr_ = dpr;
    const int n = int(std::lround(side * dpr));
    cache_ = QImage(n, n, QImage::Format_RGBA8888);
    cache_.fill(Qt::transparent);
    cache_.setDevicePixelRatio(dpr);
    // The radii of layoutRingGeometry in device pixels; the two formulas must stay in step. With
    // side 200 at ratio 1.5 the image is 300 pixels wide and the ring runs from 117 to 147 around
    // 150.
    const double ro = (side / 2.0 - 2.0) * dpr;
    const double ri = ro - kRingWidth * dpr;
    const double c = n / 2.0;
    for (int y = 0; y < n; ++y) {
        uchar* line = cache_.scanLine(y);
        const double dy = y - c;
        for (int x = 0; x < n; ++x) {
            const double dx = x - c;
            const double d = std::sqrt(dx * dx + dy * dy);
            // Pixels off the band keep the transparent fill. The band's edge is hard, and
            // paintEvent draws its outlines over it.
            if (d >= ri && d <= ro)
                writePixel(line, x, renderedPixel(clockwiseAngleFromUp(dx, dy), 1.0f, 1.0f));
        }
    }
}

void ColourWheel::renderDiscAndBar() {
    if (width() < 10 || height() < 10) {
        cache_ = QImage();
        return;
    }
    const double dpr = devicePixelRatio();
    cacheDpr_ = dpr;
    cache_ =
        QImage(int(std::lround(width() * dpr)), int(std::lround(height() * dpr)), QImage::Format_RGBA8888);
    cache_.fill(Qt::transparent);
    cache_.setDevicePixelRatio(dpr);
    const QPointF centre = discCentre() * dpr;
    const double radius = double(discRadius()) * dpr;
    // The box around the disc with a pixel to spare, clamped to the image so that scanLine and
    // writePixel stay in bounds. At 200 by 200 and ratio 1 it covers rows 15 to 185 and columns 1
    // to 171.
    const int y0 = std::max(0, int(std::floor(centre.y() - radius - 1.0)));
    const int y1 = std::min(cache_.height() - 1, int(std::ceil(centre.y() + radius + 1.0)));
    const int x0 = std::max(0, int(std::floor(centre.x() - radius - 1.0)));
    const int x1 = std::min(cache_.width() - 1, int(std::ceil(centre.x() + radius + 1.0)));
    for (int y = y0; y <= y1; ++y) {
        uchar* line = cache_.scanLine(y);
        const double dy = y - centre.y();
        for (int x = x0; x <= x1; ++x) {
            const double dx = x - centre.x();
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d > radius)
                continue;
            const float h = clockwiseAngleFromUp(dx, dy);
            // With a radius of zero the centre pixel still passes the test above, and the guard
            // avoids 0 / 0.
            const float r = radius > 0.0 ? float(std::min(1.0, d / radius)) : 0.0f;
            const QRgb c =
                mode_ == HueSaturationDisc ? renderedPixel(h, r, value_) : renderedPixel(h, saturation_, r);
            writePixel(line, x, c);
        }
    }
    // The image was replaced above, so the bar has to be drawn again as well.
    renderBar();
}

void ColourWheel::renderBar() {
    if (cache_.isNull())
        return;
    const QRectF b = barRect();
    // Scaled by the ratio of the existing image, as the screen's may have changed since. The
    // intersection keeps all writes inside the image.
    const QRect bar =
        QRectF(b.x() * cacheDpr_, b.y() * cacheDpr_, b.width() * cacheDpr_, b.height() * cacheDpr_).toRect() &
        cache_.rect();
    // A single row would make the divisor below zero.
    if (bar.height() < 2 || bar.width() < 1)
        return;
    for (int row = bar.top(); row <= bar.bottom(); ++row) {
        // QRect's bottom is its last row, so the top row gets exactly 1 and the bottom row exactly
        // 0.
        const float t = std::clamp(float(bar.bottom() - row) / float(bar.bottom() - bar.top()), 0.0f, 1.0f);
        const QRgb c =
            mode_ == HueSaturationDisc ? renderedPixel(hue_, saturation_, t) : renderedPixel(hue_, t, value_);
        uchar* line = cache_.scanLine(row);
        for (int x = bar.left(); x <= bar.right(); ++x)
            writePixel(line, x, c);
    }
}

QImage ColourWheel::renderSquare(double dpr) const {
    // At least one pixel, so that the image is valid and the divisions by m are defined. Every
    // pixel is written, which makes a fill unnecessary.
    const int m = std::max(1, int(std::lround(squareRect_.width() * dpr)));
    QImage image(m, m, QImage::Format_RGBA8888);
    for (int y = 0; y < m; ++y) {
        uchar* line = image.scanLine(y);
        const float v = 1.0f - float(y) / float(m);
        for (int x = 0; x < m; ++x)
            writePixel(line, x, renderedPixel(hue_, float(x) / float(m), v));
    }
    return image;
}

void ColourWheel::paintEvent(QPaintEvent*) {
    const double dpr = devicePixelRatio();
    // A move to another screen can change the ratio without a resize, so it is checked at each
    // paint. A null cache is left alone, since only a larger size can help it.
    if (!cache_.isNull() && ratioDiffers(cacheDpr_, dpr))
        renderCache();

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (greyscale_)
        p.setOpacity(0.22);

    if (mode_ == RingSquare) {
        layoutRingGeometry();
        if (!cache_.isNull()) {
            // Rounding can make the image slightly larger than the side: 201 at ratio 1.5 gives
            // 302 pixels, or 201.33 logical ones. Centring splits the excess evenly.
            const QSizeF logical = QSizeF(cache_.size()) / cache_.devicePixelRatio();
            p.drawImage(QPointF((width() - logical.width()) / 2.0, (height() - logical.height()) / 2.0),
                        cache_);
        }
        const QPointF centre(width() / 2, height() / 2);
        p.setPen(outlinePen(1.5, true));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(centre, outerRadius_, outerRadius_);
        p.drawEllipse(centre, innerRadius_, innerRadius_);

        p.drawImage(squareRect_, renderSquare(dpr));

        p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        p.drawEllipse(atHueAngle(centre, hue_, (innerRadius_ + outerRadius_) / 2.0), 6.0, 6.0);

        const double side = squareRect_.width();
        // Saturation grows to the right and value upwards, the inverse of the square branch in
        // pickAt.
        drawPickMarker(
            p, QPointF(squareRect_.left() + side * saturation_, squareRect_.top() + (1.0 - value_) * side));
    } else {
        if (!cache_.isNull())
            p.drawImage(QPointF(0, 0), cache_);
        const QPointF centre = discCentre();
        const double radius = discRadius();
        p.setPen(outlinePen(1.5, true));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(centre, radius, radius);

        const float r = mode_ == HueSaturationDisc ? saturation_ : value_;
        drawPickMarker(p, atHueAngle(centre, hue_, r * radius));

        const QRectF b = barRect();
        p.setBrush(Qt::NoBrush);
        p.setPen(outlinePen(1.0, false));
        p.drawRect(b);
        const float t = mode_ == HueSaturationDisc ? value_ : saturation_;
        // The inverse of the bar branch in pickAt. With top 6 and height 188, t = 1 lands on y = 7
        // and t = 0 on y = 194.
        const double y = b.top() + b.height() - t * (b.height() - 1.0);
        p.setPen(QPen(Qt::white, 2.0));
        p.drawLine(QPointF(b.left(), y), QPointF(b.right(), y));
        p.setPen(QPen(Qt::black, 1.0));
        p.drawLine(QPointF(b.left(), y - 2.0), QPointF(b.right(), y - 2.0));
        p.drawLine(QPointF(b.left(), y + 2.0), QPointF(b.right(), y + 2.0));
    }

    if (greyscale_) {
        // The fading applies to everything drawn so far; the strip must show its greys at full
        // strength.
        p.setOpacity(1.0);
        paintValueIndicator(p, greyStripRect(), value_);
    }
}

void ColourWheel::resizeEvent(QResizeEvent*) {
    layoutRingGeometry();
    renderCache();
}

void ColourWheel::mousePressEvent(QMouseEvent* event) {
    // Cleared first so that each press chooses its region anew. A press that hits nothing leaves
    // None, and a later move with the button held can then enter a region and start the drag
    // there.
    dragTarget_ = None;
    if (event->buttons() & Qt::LeftButton)
        pickAt(event->position());
}

void ColourWheel::mouseReleaseEvent(QMouseEvent*) {
    dragTarget_ = None;
}

void ColourWheel::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        pickAt(event->position());
}

// Each branch either returns with nothing changed or stores components and reaches the signal at
// the end. Once a target is locked the position is no longer tested but clamped, so a drag may
// leave its region.
void ColourWheel::pickAt(QPointF pos) {
    if (greyscale_) {
        const QRectF strip = greyStripRect();
        if (dragTarget_ != GreyStrip && !strip.contains(pos))
            return;
        dragTarget_ = GreyStrip;
        // The top row gives 1 and the last row 0: for a strip 84 high, an offset of 83 gives 1 -
        // 83 / 83. The height check avoids dividing by zero.
        const double v = strip.height() <= 1.0 ? 1.0 : 1.0 - (pos.y() - strip.top()) / (strip.height() - 1.0);
        saturation_ = 0.0f;
        value_ = float(std::clamp(v, 0.0, 1.0));
        // The disc shows the value (mode 1) or the saturation (mode 2) the strip just set, and the
        // bar both: without this they would keep the colour picked before the lock.
        if (mode_ != RingSquare)
            renderDiscAndBar();
    } else if (mode_ == RingSquare) {
        const double dx = pos.x() - width() / 2;
        const double dy = pos.y() - height() / 2;
        const double d = std::sqrt(dx * dx + dy * dy);
        // While the ring is held only the angle counts, so the pointer may cross the square
        // without changing saturation or value.
        if (dragTarget_ == Ring || (dragTarget_ == None && innerRadius_ < d && d < outerRadius_)) {
            dragTarget_ = Ring;
            hue_ = clockwiseAngleFromUp(dx, dy);
        } else {
            if (dragTarget_ != Square && !squareRect_.contains(pos))
                return;
            dragTarget_ = Square;
            const double side = squareRect_.width();
            saturation_ = float(std::clamp((pos.x() - squareRect_.left()) / side, 0.0, 1.0));
            value_ = float(std::clamp(1.0 - (pos.y() - squareRect_.top()) / side, 0.0, 1.0));
        }
    } else {
        const QRectF bar = barRect();
        const QPointF centre = discCentre();
        const double radius = discRadius();
        const double dx = pos.x() - centre.x();
        const double dy = pos.y() - centre.y();
        const double d = std::sqrt(dx * dx + dy * dy);
        // The two extra pixels make the narrow bar easier to hit; the disc ends at least 10 pixels
        // to its left, so they cannot reach it.
        if (dragTarget_ == Bar || (dragTarget_ == None && bar.adjusted(-2, -2, 2, 2).contains(pos))) {
            dragTarget_ = Bar;
            const float t =
                float(std::clamp((bar.top() + bar.height() - pos.y()) / (bar.height() - 1.0), 0.0, 1.0));
            if (mode_ == HueSaturationDisc)
                value_ = t;
            else
                saturation_ = t;
            // The bar's component colours every disc pixel, so both are rendered. A disc drag
            // changes only what the bar shows and gets by with renderBar.
            renderDiscAndBar();
        } else if (dragTarget_ == Disc || (dragTarget_ == None && d <= radius)) {
            dragTarget_ = Disc;
            hue_ = clockwiseAngleFromUp(dx, dy);
            // Past the rim the radius stays at 1 while the hue still follows the angle.
            const float r = radius > 0.0 ? float(std::clamp(d / radius, 0.0, 1.0)) : 0.0f;
            if (mode_ == HueSaturationDisc)
                saturation_ = r;
            else
                value_ = r;
            renderBar();
        } else {
            return;
        }
    }
    // Components and cache are already up to date here, so a slot may read them.
    emit colourChanged(Colour::fromHsv(hue_, saturation_, value_, 1.0f));
    update();
}

} // namespace vesk
