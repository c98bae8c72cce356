/*
 * Paints a horizontal slider over a cached colour ramp and turns presses and left-button drags
 * into integer values. Mouse input goes through setValueFromPosition to setValue, which clamps,
 * stores, repaints and then signals. Painting only scales the cached image and draws the marker,
 * so whatever alters the ramp's colours or size has to go through rebuildRamp first.
 */
#include "ui/gradient/gradient_slider.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vesk {

GradientSlider::GradientSlider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(18);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void GradientSlider::setRange(int minimum, int maximum) {
    m_minimum = minimum;
    m_maximum = maximum;
    update();
}

// The new value is stored before the signal goes out, so a slot that reads value() sees it.
// Setting the same value again is silent, which stops two controls that update each other from
// looping.
void GradientSlider::setValue(int value) {
    // Not std::clamp: an owner may set a range whose maximum lies below its minimum.
    value = std::min(std::max(value, m_minimum), m_maximum);
    if (value == m_value)
        return;
    m_value = value;
    update();
    emit valueChanged(value);
}

void GradientSlider::setValueFromPosition(double x) {
    const int track = std::max(width() - 2, 0);
    if (track <= 1)
        return;
    // The pixel columns 1 to width - 2 map onto the whole range. In a widget 102 wide the track is
    // 100, so x = 1 gives the minimum and x = 100 the maximum; with 0 to 255, x = 50 gives 49 / 99
    // of the range, or 126.
    const double f = std::clamp((x - 1.0) / double(track - 1), 0.0, 1.0);
    setValue(m_minimum + int(std::lround(double(m_maximum - m_minimum) * f)));
}

void GradientSlider::setColourFunction(ColourFunction function) {
    m_colourFunction = std::move(function);
    rebuildRamp();
}

void GradientSlider::setCheckerboard(bool on) {
    if (on == m_checkerboard)
        return;
    m_checkerboard = on;
    rebuildRamp();
}

void GradientSlider::setDimmed(bool on) {
    if (on == m_dimmed)
        return;
    m_dimmed = on;
    update();
}

void GradientSlider::rebuildRamp() {
    const int n = std::max(width() - 2, 0);
    if (n == 0 || !m_colourFunction) {
        m_ramp = QImage();
        update();
        return;
    }
    // Without the checkerboard each column is a single colour, so one row is enough and paintEvent
    // stretches it.
    const int rows = m_checkerboard ? std::max(height() - 2, 1) : 1;
    m_ramp = QImage(n, rows, QImage::Format_RGBA8888);
    const auto clamp01 = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    for (int i = 0; i < n; ++i) {
        const float t = n == 1 ? 0.0f : float(i) / float(n - 1);
        const Colour c = m_colourFunction(t);
        const float a = clamp01(c.a);
        for (int j = 0; j < rows; ++j) {
            Colour out = c;
            if (m_checkerboard) {
                // Cells are 5 pixels square. The alpha is mixed in here, so the stored pixel is
                // opaque.
                const float g = ((i / 5 + j / 5) % 2) ? 58.0f / 255.0f : 82.0f / 255.0f;
                out.r = c.r * a + g * (1.0f - a);
                out.g = c.g * a + g * (1.0f - a);
                out.b = c.b * a + g * (1.0f - a);
            }
            m_ramp.setPixelColor(i, j,
                                 QColor::fromRgbF(clamp01(out.r), clamp01(out.g), clamp01(out.b), 1.0f));
        }
    }
    update();
}

void GradientSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_dimmed)
        p.setOpacity(0.22);
    const int w = width();
    const int h = height();
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    if (m_ramp.isNull())
        p.fillRect(inner, QColor(40, 40, 40));
    else
        p.drawImage(inner, m_ramp);

    // An empty or reversed range puts the marker at the start instead of dividing by zero or less.
    // After setRange the value may still lie outside the range and f outside 0 to 1; the limits on
    // left below keep the marker on the track.
    const double f =
        m_maximum > m_minimum ? double(m_value - m_minimum) / double(m_maximum - m_minimum) : 0.0;
    const int c = 1 + int(std::lround(double(w - 3) * f));
    int left = std::max(c - 4, 1);
    left = std::min(left, w - 10);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    // An aliased 1-pixel outline covers its rectangle plus one pixel right and down, so these
    // cover the columns left + 1 .. left + 7 and the rows 1 .. h - 2.
    p.setPen(QColor(0, 0, 0, 100));
    p.drawRect(QRect(left + 1, 1, 6, h - 3));
    p.setPen(QColor(255, 255, 255, 100));
    p.drawRect(QRect(left + 2, 2, 4, h - 5));
}

void GradientSlider::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    rebuildRamp();
}

void GradientSlider::mousePressEvent(QMouseEvent* event) {
    setValueFromPosition(event->position().x());
}

void GradientSlider::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        setValueFromPosition(event->position().x());
}

} // namespace vesk
