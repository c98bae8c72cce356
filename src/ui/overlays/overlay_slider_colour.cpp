// The colour lanes of the on-canvas slider: they share one colour, show ramps of where a drag
// would lead, and keep a hue, saturation and value cache so greys and black lose nothing.
#include "ui/overlays/overlay_slider.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// NaN and both infinities become 0. The finite test has to come first, because std::clamp hands a
// NaN straight back.
float unit(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

} // namespace

// Takes the colour as it is and updates only those parts of the cache that it can define. Lane
// positions and ramps stay as they were until refreshColourRamp runs.
void OverlaySlider::setColour(const Colour& c) {
    const Colour::Hsv hsv = c.toHsv();
    colour_ = c;
    valueCache_ = hsv.v;
    // Near black the channels say nothing about saturation, so the last known one stands. After
    // hue 210, saturation 0.5, a switch to black changes only valueCache_.
    if (hsv.v > 0.0001f)
        saturationCache_ = hsv.s;
    if (hsv.s > 0.0001f && hsv.v > 0.0001f)
        hueCache_ = hsv.h;
}

// Leaves colour_ alone: the HSV lanes read this cache, while the RGB and Lab lanes go on reading
// colour_.
void OverlaySlider::setHsvCache(float hue, float saturation, float value) {
    hueCache_ = hue;
    saturationCache_ = saturation;
    valueCache_ = value;
}

// Moves each colour lane to the current colour, then rebuilds the ramps. The HSV lanes take their
// place from the cache rather than from colour_, so a grey does not throw the hue lane back to 0.
// A slider without colour lanes returns with no repaint.
void OverlaySlider::refreshColourRamp() {
    bool any = false;
    const Colour::Lab lab = colour_.toLab();
    for (Lane& lane : lanes_) {
        float t = 0.0f;
        switch (lane.attr) {
        case Hue:
            t = hueCache_ / 360.0f;
            break;
        case Saturation:
            t = saturationCache_;
            break;
        case Value:
            t = valueCache_;
            break;
        case Red:
            t = colour_.r;
            break;
        case Green:
            t = colour_.g;
            break;
        case Blue:
            t = colour_.b;
            break;
        case LabL:
            t = lab.L / 100.0f;
            break;
        // Maps -128..127 onto 0..1, so a neutral 0 sits at 128 / 255, about 0.502. colourAt holds
        // the inverse, and the two must change together.
        case LabA:
            t = (lab.a + 128.0f) / 255.0f;
            break;
        case LabB:
            t = (lab.b + 128.0f) / 255.0f;
            break;
        default:
            // Goes on to the next lane, leaving this one's position and the any flag untouched.
            continue;
        }
        lane.t = unit(t);
        any = true;
    }
    if (!any)
        return;
    // Ramps depend on the shared colour and cache, so a change in one component alters what the
    // other lanes show.
    rebuildLaneRamps();
    update();
}

// The colour a lane would give at position t with the other components held. It serves both the
// ramps and the drags of RGB and Lab lanes, so what is drawn and what is picked agree.
Colour OverlaySlider::colourAt(Attr attr, float t) const {
    switch (attr) {
    case Hue:
        // Full saturation and value keep the hue ramp readable even when the current colour is
        // grey or black.
        return Colour::fromHsv(t * 360.0f, 1.0f, 1.0f, 1.0f);
    case Saturation:
        return Colour::fromHsv(hueCache_, t, valueCache_, 1.0f);
    case Value:
        return Colour::fromHsv(hueCache_, saturationCache_, t, 1.0f);
    case Red:
        return Colour{t, colour_.g, colour_.b, 1.0f};
    case Green:
        return Colour{colour_.r, t, colour_.b, 1.0f};
    case Blue:
        return Colour{colour_.r, colour_.g, t, 1.0f};
    case LabL:
    case LabA:
    case LabB: {
        const Colour::Lab lab = colour_.toLab();
        if (attr == LabL)
            return Colour::fromLab(t * 100.0f, lab.a, lab.b, 1.0f);
        if (attr == LabA)
            return Colour::fromLab(lab.L, t * 255.0f - 128.0f, lab.b, 1.0f);
        return Colour::fromLab(lab.L, lab.a, t * 255.0f - 128.0f, 1.0f);
    }
    default:
        return colour_;
    }
}

void OverlaySlider::rebuildLaneRamps() {
    // A length of 260 gives 204 pixels. The floor of 2 keeps n - 1 from being zero in the division
    // below.
    const int n = std::max(length_ - 56, 2);
    for (Lane& lane : lanes_) {
        if (!isColourAttr(lane.attr)) {
            // A lane switched from a colour to another attribute drops its old image here.
            lane.ramp = QImage();
            continue;
        }
        // One pixel thick, since the colour varies only along the lane; painting stretches it over
        // the track's width.
        QImage ramp =
            vertical_ ? QImage(1, n, QImage::Format_RGBA8888) : QImage(n, 1, QImage::Format_RGBA8888);
        for (int j = 0; j < n; ++j) {
            float u = float(j) / float(n - 1);
            if (vertical_)
                u = 1.0f - u; // the top pixel is the lane's maximum
            const Colour c = colourAt(lane.attr, u);
            // Lab positions can land outside the RGB range, so channels are limited before they
            // are packed into bytes.
            const Colour clamped{unit(c.r), unit(c.g), unit(c.b), 1.0f};
            const uint32_t packed = clamped.toRgba8();
            // The packed value has red in its lowest byte, while QRgb keeps blue there, so the
            // channels are taken apart and put together again.
            const QRgb rgb =
                qRgba(int(packed & 0xff), int((packed >> 8) & 0xff), int((packed >> 16) & 0xff), 255);
            if (vertical_)
                ramp.setPixel(0, j, rgb);
            else
                ramp.setPixel(j, 0, rgb);
        }
        lane.ramp = std::move(ramp);
    }
}

void OverlaySlider::paintColourLane(QPainter& p, const Lane& lane, const QRect& r) const {
    if (!lane.ramp.isNull()) {
        p.setRenderHint(QPainter::Antialiasing, true);
        // The rounded clip must be undone before the marker is drawn, because its frame reaches
        // past the sides of the track.
        p.save();
        QPainterPath clip;
        clip.addRoundedRect(QRectF(r), 4, 4);
        p.setClipPath(clip);
        p.drawImage(QRectF(r), lane.ramp);
        p.restore();
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    // Kept 3 px from the ends so the frame never leaves the track.
    QRect box;
    if (vertical_) {
        // Upright lanes count from the bottom: with top 36, bottom 235 and t 0.25, int(199 * 0.25)
        // is 49 and the marker centres on 186.
        const int m =
            std::clamp(r.bottom() - int(float(r.bottom() - r.top()) * lane.t), r.top() + 3, r.bottom() - 3);
        box = QRect(QPoint(r.left() - 3, m - 4), QPoint(r.right() + 3, m + 4));
    } else {
        const int m =
            std::clamp(r.left() + int(float(r.right() - r.left()) * lane.t), r.left() + 3, r.right() - 3);
        box = QRect(QPoint(m - 4, r.top() - 3), QPoint(m + 4, r.bottom() + 3));
    }
    // A dark frame around a light one reads on any ramp colour.
    p.setPen(QPen(QColor(0, 0, 0, 130), 1));
    p.drawRect(box.adjusted(1, 1, -1, -1));
    p.setPen(QPen(QColor(255, 255, 255, 170), 1));
    p.drawRect(box.adjusted(2, 2, -2, -2));
}

// Expects lane.t to hold the dragged position already. It changes the shared colour and reports
// it, but moves no other lane; that is the work of refreshColourRamp.
void OverlaySlider::applyColourDrag(Lane& lane) {
    switch (lane.attr) {
    case Hue:
    case Saturation:
    case Value:
        // HSV lanes write the cache directly instead of deriving it from RGB again, so dragging
        // value to 0 and back returns to the same hue and saturation.
        if (lane.attr == Hue)
            hueCache_ = lane.t * 360.0f;
        else if (lane.attr == Saturation)
            saturationCache_ = lane.t;
        else
            valueCache_ = lane.t;
        // The painting colour's own alpha stays.
        colour_ = Colour::fromHsv(hueCache_, saturationCache_, valueCache_, colour_.a);
        break;
    default:
        // RGB and Lab drags define the colour first and let setColour derive the cache, which
        // keeps the old hue when the result is grey.
        setColour(colourAt(lane.attr, lane.t));
        break;
    }
    emit colourEdited(colour_);
}

} // namespace vesk
