/*
 * Edits one four-limit range with the mouse and paints it as a trapezoid over a gradient. A press
 * picks a handle into dragHandle_, moves turn the pointer's x into a level and clamp it against
 * the neighbouring limits, and a release clears the handle. levelX is the one mapping from level
 * to pixel, shared by painting and hit testing, and the move handler inverts it. Whether a pair is
 * joined is not stored: it is read from the equality of its two limits wherever it matters.
 */
#include "ui/adjust/blend_if_bar.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// The limits are bytes, but every step below is worked out in int and only then stored: a
// sum like 250 + 10 must clamp to 255, not wrap to 4.
uint8_t toLevel(int v) {
    return uint8_t(std::clamp(v, 0, 255));
}

// The bright end of the gradient, which starts at black. Channel 0 and values above 3 take white,
// giving the grey ramp.
QColor channelEnd(uint8_t channel) {
    switch (channel) {
    case 1:
        return QColor(255, 0, 0);
    case 2:
        return QColor(0, 255, 0);
    case 3:
        return QColor(0, 0, 255);
    default:
        return QColor(255, 255, 255);
    }
}

} // namespace

BlendIfBar::BlendIfBar(const QString& label, QWidget* parent) : QWidget(parent), label_(label) {
    setFixedHeight(47);
    setMinimumWidth(280);
    setMouseTracking(true);
}

// Also leaves custom mode, so a bar showing a custom colour returns to the channel gradient; the
// custom colour itself is kept.
void BlendIfBar::setChannel(uint8_t channel) {
    channel_ = channel;
    customMode_ = false;
    update();
}

void BlendIfBar::setCustomColour(Colour colour) {
    customColour_ = colour;
    customMode_ = true;
    update();
}

// The limits are stored as given, without sorting. The clamps in mouseMoveEvent and the painted
// profile count on them being in order already.
void BlendIfBar::setRange(const BlendIfRange& range) {
    range_ = range;
    update();
}

// The track is inset by 8 pixels on both sides, which leaves room for a handle at either end. In a
// 526 pixel wide bar the track is 510 long, so level 100 lies at 208.
double BlendIfBar::levelX(int level) const {
    return level / 255.0 * trackLength() + 8.0;
}

int BlendIfBar::handleLevel(int handle) const {
    switch (handle) {
    case 0:
        return range_.blackLow;
    case 1:
        return range_.blackHigh;
    case 2:
        return range_.whiteLow;
    default:
        return range_.whiteHigh;
    }
}

// Distance is measured to the middle of each pair, not to its handles. A split stops at the end of
// the scale or at the other pair, so it can be lopsided: black joined at 5 with whiteLow 200
// becomes 0 and 15, and black joined at 100 with whiteLow 104 becomes 90 and 104. A split pair of
// 90 and 111 joins at 100, as the halved sum rounds down.
void BlendIfBar::toggleNearestPair(double x) {
    BlendIfRange& r = range_;
    const int blackMid = (int(r.blackLow) + int(r.blackHigh)) >> 1;
    const int whiteMid = (int(r.whiteLow) + int(r.whiteHigh)) >> 1;
    // A press exactly between the two acts on the black pair.
    if (std::abs(x - levelX(blackMid)) <= std::abs(x - levelX(whiteMid))) {
        if (r.blackLow == r.blackHigh) {
            const int low = int(r.blackLow);
            r.blackLow = low - 10 > 0 ? toLevel(low - 10) : 0;
            r.blackHigh = toLevel(std::min(low + 10, int(r.whiteLow)));
        } else {
            r.blackLow = r.blackHigh = toLevel(blackMid);
        }
    } else {
        if (r.whiteLow == r.whiteHigh) {
            const int low = int(r.whiteLow);
            r.whiteLow = toLevel(std::max(low - 10, int(r.blackHigh)));
            r.whiteHigh = low + 10 < 255 ? toLevel(low + 10) : 255;
        } else {
            r.whiteLow = r.whiteHigh = toLevel(whiteMid);
        }
    }
}

// Gives the nearest handle within 14 pixels, or -1. A joined pair is offered through its outer
// handle alone, 0 for black and 3 for white, because those are the two that mouseMoveEvent moves
// together with their partner.
int BlendIfBar::handleAt(double x) const {
    const bool blackSplit = range_.blackLow != range_.blackHigh;
    const bool whiteSplit = range_.whiteLow != range_.whiteHigh;
    int best = -1;
    double bestDistance = 0.0;
    for (int handle = 0; handle < 4; ++handle) {
        if ((handle == 1 && !blackSplit) || (handle == 2 && !whiteSplit))
            continue;
        const double d = std::abs(x - levelX(handleLevel(handle)));
        // A later handle takes over only when strictly nearer, so the first of two on one
        // spot wins.
        if (d <= 14.0 && (best < 0 || d < bestDistance)) {
            best = handle;
            bestDistance = d;
        }
    }
    return best;
}

void BlendIfBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF pos = event->position();
    // Alt acts at any height in the bar and starts no drag.
    if (event->modifiers() & Qt::AltModifier) {
        toggleNearestPair(pos.x());
        emit rangeChanged(range_);
        update();
        return;
    }
    // The handles are painted between y 35 and 45, so a press well above them, on the caption or
    // most of the gradient, picks nothing.
    if (pos.y() < 31.0 || pos.y() > 49.0)
        return;
    dragHandle_ = handleAt(pos.x());
    update();
}

void BlendIfBar::mouseMoveEvent(QMouseEvent* event) {
    // Mouse tracking is on, so moves arrive with no button held as well.
    if (dragHandle_ < 0)
        return;
    const double length = std::max(1.0, trackLength());
    // The inverse of levelX, rounded to the nearest level: with a track of 510, x 208 gives 200 /
    // 510 * 255 = 100. A pointer beyond the track's ends is held at 0 or 255.
    const int v = std::clamp(int(std::lround((event->position().x() - 8.0) / length * 255.0)), 0, 255);
    BlendIfRange& r = range_;
    // A limit stops at its neighbour and does not push it. The joined test runs on each move, so
    // an outer limit dragged onto its partner takes the partner along from the next move on, while
    // handles 1 and 2 move alone.
    switch (dragHandle_) {
    case 0:
        if (r.blackLow == r.blackHigh)
            r.blackLow = r.blackHigh = toLevel(std::min(v, int(r.whiteLow)));
        else
            r.blackLow = toLevel(std::min(v, int(r.blackHigh)));
        break;
    case 1:
        r.blackHigh = toLevel(std::min(std::max(v, int(r.blackLow)), int(r.whiteLow)));
        break;
    case 2:
        r.whiteLow = toLevel(std::min(std::max(v, int(r.blackHigh)), int(r.whiteHigh)));
        break;
    default:
        if (r.whiteLow == r.whiteHigh)
            r.whiteLow = r.whiteHigh = toLevel(std::max(v, int(r.blackHigh)));
        else
            r.whiteHigh = toLevel(std::max(v, int(r.whiteLow)));
        break;
    }
    emit rangeChanged(range_);
    update();
}

void BlendIfBar::mouseReleaseEvent(QMouseEvent*) {
    dragHandle_ = -1;
    update();
}

void BlendIfBar::paintEvent(QPaintEvent*) {
    const int w = width();
    const double length = trackLength();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    QFont captionFont = font();
    captionFont.setPointSize(8);
    p.setFont(captionFont);
    p.setPen(QColor(180, 180, 180));
    p.drawText(QRect(QPoint(0, 0), QPoint(w - 1, 11)), Qt::AlignCenter, label_ + QLatin1Char(':'));

    QLinearGradient gradient(8.0, 0.0, w - 8.0, 0.0);
    gradient.setColorAt(0.0, QColor(0, 0, 0));
    if (customMode_)
        gradient.setColorAt(1.0, QColor(int(std::clamp(customColour_.r, 0.0f, 1.0f) * 255.0f),
                                        int(std::clamp(customColour_.g, 0.0f, 1.0f) * 255.0f),
                                        int(std::clamp(customColour_.b, 0.0f, 1.0f) * 255.0f)));
    else
        gradient.setColorAt(1.0, channelEnd(channel_));
    // QRect includes both corner points, so this covers w - 16 by 20 pixels, the same area as the
    // track rectangle below.
    const QRect gradientRect(QPoint(8, 13), QPoint(w - 9, 32));
    p.fillRect(gradientRect, gradient);

    const BlendIfRange& r = range_;
    const double xBlackLow = levelX(r.blackLow);
    const double xBlackHigh = r.blackLow == r.blackHigh ? xBlackLow : levelX(r.blackHigh);
    const double xWhiteLow = levelX(r.whiteLow);
    const double xWhiteHigh = r.whiteLow == r.whiteHigh ? xWhiteLow : levelX(r.whiteHigh);
    // Height stands for the blend: 31.5 is none, 14.5 is full. The line climbs between the black
    // limits and falls between the white ones; a joined pair shares one x and so gives a vertical
    // edge.
    QPainterPath profile(QPointF(8.0, 31.5));
    profile.lineTo(xBlackLow, 31.5);
    profile.lineTo(xBlackHigh, 14.5);
    profile.lineTo(xWhiteLow, 14.5);
    profile.lineTo(xWhiteHigh, 31.5);
    profile.lineTo(w - 8.0, 31.5);

    // Everything above the profile is not fully blended: darken and hatch it.
    QPainterPath excluded = profile;
    excluded.lineTo(w - 8.0, 13.0);
    excluded.lineTo(8.0, 13.0);
    excluded.closeSubpath();
    QPainterPath track;
    track.addRect(QRectF(8.0, 13.0, length, 20.0));
    // The clip must end with the hatching, or it would cut off the outline and the handles painted
    // later.
    p.save();
    p.setClipPath(excluded.intersected(track));
    p.fillRect(gradientRect, QColor(0, 0, 0, 130));
    QPen hatch(QColor(255, 255, 255, 35), 1.0);
    hatch.setCosmetic(true);
    p.setPen(hatch);
    // Each line runs 20 pixels right over the 20 pixel height; starting far to the left covers the
    // track's left edge too, and the clip drops the excess.
    for (int x0 = -w - 4; x0 < w + 4; x0 += 10)
        p.drawLine(QPointF(x0 + 8, 13), QPointF(x0 + 28, 33));
    p.restore();

    QPen profilePen(QColor(220, 220, 220, 200), 1.5);
    profilePen.setCosmetic(true);
    p.setPen(profilePen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(profile);

    p.setPen(QPen(QColor(60, 60, 60), 1.0));
    p.drawRect(gradientRect);

    p.setPen(QPen(QColor(100, 100, 100), 1.0));
    const auto triangle = [&](double x, double left, double right) {
        const QPointF points[3] = {QPointF(x, 35.0), QPointF(left, 45.0), QPointF(right, 45.0)};
        p.drawPolygon(points, 3);
    };
    // A split pair shows the two halves of the joined triangle, each with its upright edge exactly
    // on its limit.
    const auto pair = [&](double lowX, double highX, bool joined, const QColor& fill) {
        p.setBrush(fill);
        if (joined) {
            triangle(lowX, lowX - 5.0, lowX + 5.0);
        } else {
            triangle(lowX, lowX - 5.0, lowX);
            triangle(highX, highX, highX + 5.0);
        }
    };
    pair(xBlackLow, xBlackHigh, r.blackLow == r.blackHigh, QColor(20, 20, 20));
    pair(xWhiteLow, xWhiteHigh, r.whiteLow == r.whiteHigh, QColor(230, 230, 230));

    if (dragHandle_ >= 0) {
        const double x = levelX(handleLevel(dragHandle_));
        p.setPen(QPen(QColor(0, 160, 255), 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(x - 7.0, 33.0, 14.0, 14.0));
    }
}

} // namespace vesk
