/*
 * Draws a strip of hues and turns mouse positions on it into a key hue or a reach. A press chooses
 * between the two and applies its own position at once; moves then continue in that mode until the
 * release clears it. Painting and hit testing share hueX() and spanHalfWidth(), so the edges that
 * can be grabbed are the ones drawn. Each drag step updates the field before it emits the matching
 * signal.
 */
#include "ui/colour/key_hue_bar.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// The strip's fully saturated hue, truncated to whole levels as the strip is drawn.
QColor stripColour(double g) {
    // The one channel that ramps within each 60 degree sector: at 90 degrees it is half of 255,
    // truncated to 127, giving (127, 255, 0).
    const int f = int((1.0 - std::abs(std::fmod(g / 60.0, 2.0) - 1.0)) * 255.0);
    if (g < 60.0)
        return QColor(255, f, 0);
    if (g < 120.0)
        return QColor(f, 255, 0);
    if (g < 180.0)
        return QColor(0, 255, f);
    if (g < 240.0)
        return QColor(0, f, 255);
    if (g < 300.0)
        return QColor(f, 0, 255);
    return QColor(255, 0, f);
}

// fmod keeps the sign, so -30 needs the added 360 to become 330.
double wrapDegrees(double d) {
    d = std::fmod(d, 360.0);
    return d < 0.0 ? d + 360.0 : d;
}

} // namespace

KeyHueBar::KeyHueBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(26);
    setMinimumWidth(180);
    setMouseTracking(true);
}

double KeyHueBar::hueX(double degrees) const {
    return 8.0 + degrees / 360.0 * stripWidth();
}

double KeyHueBar::spanHalfWidth() const {
    // A reach of 0.25 gives 52.5 degrees.
    return std::clamp(double(reach), 0.0, 1.0) * 150.0 + 15.0;
}

void KeyHueBar::paintEvent(QPaintEvent*) {
    const int w = stripWidth();
    const int h = stripHeight();
    const QRectF strip(8, 4, w, h);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // One pixel column a hue: a line centred on the column's edge would smear over two.
    for (int i = 0; i < w; ++i)
        p.fillRect(QRectF(8 + i, 4, 1, h), stripColour(double(i) / w * 360.0));

    const double r = spanHalfWidth();
    const double lo = hue - r;
    const double hi = hue + r;
    const auto veil = [&](double from, double to) {
        p.fillRect(QRectF(QPointF(hueX(from), strip.top()), QPointF(hueX(to), strip.bottom())),
                   QColor(255, 255, 255, 60));
    };
    // A span crossing either end is drawn in two pieces: hue 20 with half-width 52.5 covers 0 to
    // 72.5 and 327.5 to 360. Being at most 330 degrees wide, it cannot cross both ends.
    if (lo < 0.0) {
        veil(0.0, hi);
        veil(lo + 360.0, 360.0);
    } else if (hi > 360.0) {
        veil(lo, 360.0);
        veil(0.0, hi - 360.0);
    } else {
        veil(lo, hi);
    }

    const double x = hueX(hue);
    p.setPen(QPen(QColor(20, 20, 20), 2.0));
    p.drawLine(QPointF(x, strip.top()), QPointF(x, strip.bottom()));
    p.setPen(QPen(Qt::white, 1.0));
    p.drawLine(QPointF(x, strip.top()), QPointF(x, strip.bottom()));

    if (saturation < 0.15f) {
        p.fillRect(strip, QColor(40, 40, 46, 180));
        QFont font = p.font();
        font.setPointSize(8);
        p.setFont(font);
        p.setPen(QColor(200, 200, 210));
        // The wording is still to be settled; the text stands until then.
        p.drawText(strip, Qt::AlignCenter, tr("colourless key TODO: THINK OF BETTER TEXT"));
    }
}

void KeyHueBar::mousePressEvent(QMouseEvent* event) {
    const double x = event->position().x();
    const double r = spanHalfWidth();
    // Edges are wrapped as in painting, so one that has passed an end is grabbed where it appears.
    const double lo = wrapDegrees(hue - r + 360.0);
    const double hi = wrapDegrees(hue + r);
    dragMode_ = (std::abs(x - hueX(lo)) < 7.0 || std::abs(x - hueX(hi)) < 7.0) ? 2 : 1;
    dragTo(x);
}

void KeyHueBar::mouseReleaseEvent(QMouseEvent*) {
    dragMode_ = 0;
}

void KeyHueBar::mouseMoveEvent(QMouseEvent* event) {
    // Tracking delivers moves without a button as well; they only act during a drag.
    if (dragMode_ != 0)
        dragTo(event->position().x());
}

void KeyHueBar::dragTo(double x) {
    const double t = std::clamp((x - 8.0) / stripWidth(), 0.0, 1.0);
    if (dragMode_ == 1) {
        hue = float(t * 360.0);
        update();
        emit hueChanged(hue);
    } else if (dragMode_ == 2) {
        double d = std::abs(t * 360.0 - hue);
        // Takes the shorter way round: from hue 20 to a pointer at 350 is 30 degrees, not 330,
        // giving a reach of 0.1.
        if (d > 180.0)
            d = 360.0 - d;
        d = std::clamp(d, 1.0, 180.0);
        reach = float(std::clamp((d - 15.0) / 150.0, 0.0, 1.0));
        update();
        emit reachChanged(reach);
    }
}

} // namespace vesk
