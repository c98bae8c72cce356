/*
 * Turns pointer positions into values and values into positions, and paints the result. Press and
 * drag go through setFromX, the inverse of xOfValue, which clamps, stores and emits; a double
 * click stores the default and emits too, while setValue stays silent. Painting places the knob,
 * the fill and the zero mark through xOfValue, so they share one scale with the pointer.
 */
#include "ui/widgets/scrub_slider.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// The inset leaves room for the knob, which reaches 6 pixels to either side of its centre, at both
// ends of the track.
constexpr int kTrackX = 8;
constexpr int kTrackY = 18;
constexpr int kTrackHeight = 8;

// Opaque, each channel clamped and truncated (not rounded) to 8 bits.
QColor toQColor(const Colour& c) {
    auto channel = [](float v) { return int(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return QColor(channel(c.r), channel(c.g), channel(c.b));
}

QColor hsvColour(float h, float s, float v) {
    return toQColor(Colour::fromHsv(h, s, v, 1.0f));
}

} // namespace

ScrubSlider::ScrubSlider(const QString& label, float minimum, float maximum, float defaultValue,
                         bool centredOnZero, int decimals, QWidget* parent)
    : QWidget(parent), m_label(label), m_minimum(minimum), m_maximum(maximum), m_defaultValue(defaultValue),
      m_value(defaultValue), m_centredOnZero(centredOnZero), m_decimals(decimals) {
    setFixedHeight(30);
    setMinimumWidth(132);
    setMouseTracking(true);
    setCursor(Qt::SplitHCursor);
}

float ScrubSlider::trackLength() const {
    return float(width() - 2 * kTrackX);
}

float ScrubSlider::xOfValue(float v) const {
    const float range = m_maximum - m_minimum;
    // An empty range would divide by zero; it puts the knob at the left end instead.
    const float t = range != 0.0f ? (v - m_minimum) / range : 0.0f;
    return t * trackLength() + kTrackX;
}

void ScrubSlider::setValue(float v) {
    // std::clamp needs its low bound first, so the limits are ordered here and a reversed range
    // such as 10 to 0 works as well.
    v = std::clamp(v, std::min(m_minimum, m_maximum), std::max(m_minimum, m_maximum));
    if (v == m_value)
        return;
    m_value = v;
    update();
}

void ScrubSlider::setFromX(int x) {
    const float length = trackLength();
    // At a width of 132 the track is 116 long, so x = 66 gives t = 58 / 116 = 0.5, which is 50 on
    // a range of 0 to 100. A pointer dragged beyond either end stays at that end.
    const float t = length > 0.0f ? std::clamp((float(x) - kTrackX) / length, 0.0f, 1.0f) : 0.0f;
    float v = m_minimum + (m_maximum - m_minimum) * t;
    if (m_decimals == 0)
        v = std::round(v);
    // Rounding can leave the range: with a maximum of 2.5 the right end rounds to 3 and is brought
    // back to 2.5.
    v = std::clamp(v, std::min(m_minimum, m_maximum), std::max(m_minimum, m_maximum));
    if (v != m_value) {
        m_value = v;
        update();
    }
    emit valueChanged(m_value);
}

QString ScrubSlider::valueText() const {
    // For -0.04 at one decimal the text is "-0.0": its two zeros equal 4 - 1 - 1, so the sign
    // goes. "-0.5" has one zero against two and keeps it.
    QString text = QString::number(double(m_value), 'f', std::max(m_decimals, 0));
    // A value just below zero rounds to "-0" (or "-0.0"): show it as the zero it reads as.
    if (text.startsWith(QLatin1Char('-')) &&
        text.count(QLatin1Char('0')) == text.size() - 1 - text.count('.'))
        text.remove(0, 1);
    if (m_centredOnZero && m_value > 0.0f)
        text.prepend(QLatin1Char('+'));
    return text;
}

void ScrubSlider::mousePressEvent(QMouseEvent* event) {
    m_dragging = true;
    setFromX(qRound(event->position().x()));
    event->accept();
}

void ScrubSlider::mouseMoveEvent(QMouseEvent* event) {
    // Mouse tracking also delivers moves with no button held; without the flag, hovering would
    // change the value.
    if (m_dragging)
        setFromX(qRound(event->position().x()));
    event->accept();
}

void ScrubSlider::mouseReleaseEvent(QMouseEvent* event) {
    m_dragging = false;
    event->accept();
}

void ScrubSlider::mouseDoubleClickEvent(QMouseEvent* event) {
    // The first press of the double click has already moved the value to the pointer and emitted,
    // so this replaces it. The drag flag stays off, so moving during the second press does not
    // scrub. The constructor stores the default unclamped, hence the clamp.
    const float v =
        std::clamp(m_defaultValue, std::min(m_minimum, m_maximum), std::max(m_minimum, m_maximum));
    if (v != m_value) {
        m_value = v;
        update();
    }
    emit valueChanged(m_value);
    event->accept();
}

void ScrubSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const float length = trackLength();
    const QRectF track(kTrackX, kTrackY, length, kTrackHeight);
    const float px = xOfValue(m_value);

    p.setPen(Qt::NoPen);
    if (trackKind == 0) {
        p.setBrush(QColor(0x22, 0x22, 0x2a));
        p.drawRoundedRect(track, 4, 4);
        p.setBrush(fillColour);
        if (m_centredOnZero) {
            // xOfValue does not clamp, so the range must contain zero for the mark to fall on the
            // track: -50 to 100 puts it a third of the way along.
            const float z = xOfValue(0.0f);
            const float left = std::min(px, z);
            const float right = std::max(px, z);
            if (right > left)
                p.drawRoundedRect(QRectF(left, kTrackY, right - left, kTrackHeight), 4, 4);
            p.setPen(QPen(QColor(0x6e, 0x6e, 0x7a), 1));
            p.drawLine(QPointF(z, 16), QPointF(z, 28));
            p.setPen(Qt::NoPen);
        } else {
            const float w = std::max(px - kTrackX, 0.0f);
            if (w > 0.0f)
                p.drawRoundedRect(QRectF(kTrackX, kTrackY, w, kTrackHeight), 4, 4);
        }
    } else {
        const Colour::Hsv base = baseColour.toHsv();
        QLinearGradient gradient(track.left(), 0, track.right(), 0);
        if (trackKind == 1) {
            for (int i = 0; i <= 12; ++i) {
                // Puts the base hue at mid-track: for a base of 30, i = 6 gives 750 mod 360 = 30
                // and i = 0 gives 570 mod 360 = 210. Adding 720 keeps the argument positive, as
                // fmod keeps the sign of its input.
                const float hue = std::fmod((float(i) / 12.0f - 0.5f) * 360.0f + base.h + 720.0f, 360.0f);
                gradient.setColorAt(double(i) / 12.0, hsvColour(hue, 1.0f, 1.0f));
            }
        } else if (trackKind == 2) {
            gradient.setColorAt(0.0, hsvColour(base.h, 0.0f, base.v));
            gradient.setColorAt(0.5, toQColor(baseColour));
            gradient.setColorAt(1.0, hsvColour(base.h, 1.0f, base.v));
        } else {
            gradient.setColorAt(0.0, Qt::black);
            gradient.setColorAt(0.5, toQColor(baseColour));
            gradient.setColorAt(1.0, Qt::white);
        }
        p.setBrush(gradient);
        p.drawRoundedRect(track, 4, 4);
        const float cx = track.center().x();
        p.setPen(QPen(QColor(0x14, 0x14, 0x14, 160), 1));
        p.drawLine(QPointF(cx, kTrackY - 2), QPointF(cx, kTrackY + kTrackHeight + 2));
    }

    p.setPen(QPen(QColor(0x12, 0x12, 0x16), 1));
    p.setBrush(QColor(0xe4, 0xe4, 0xee));
    p.drawEllipse(QRectF(px - 6, 16, 12, 12));

    QFont font = p.font();
    font.setPointSize(8);
    p.setFont(font);
    p.setPen(QColor(0xac, 0xac, 0xb8));
    const QRectF textRect(kTrackX, 0, length, 14);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, m_label);
    p.drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, valueText());
}

} // namespace vesk
