#pragma once

#include "core/colour.h"

#include <QImage>
#include <QWidget>

#include <functional>

namespace vesk {

// An integer slider whose track is a ramp drawn from a colour function: the hue, saturation,
// lightness or opacity of one colour, say. The ramp is cached as an image one pixel per column
// and rebuilt on resize, on a new colour function or checkerboard switch, and when the owner
// asks (its colour function reads state the slider cannot see). Main thread only.
class GradientSlider : public QWidget {
    Q_OBJECT

public:
    using ColourFunction = std::function<Colour(float t)>;

    explicit GradientSlider(QWidget* parent = nullptr);

    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    int value() const { return m_value; }
    // Stores the range and repaints; the value is not clamped until the next setValue.
    void setRange(int minimum, int maximum);

    // Clamped to the range; emits valueChanged only when the value changes.
    void setValue(int value);
    // The value under a pointer x in widget pixels; nothing on a track of 1 pixel or less.
    void setValueFromPosition(double x);

    void setColourFunction(ColourFunction function);
    // Shows the colours' alpha over a checkerboard (an opacity track); rebuilds the ramp.
    void setCheckerboard(bool on);
    bool checkerboard() const { return m_checkerboard; }
    // Drawn at 22 % opacity; repaints only when the flag changes.
    void setDimmed(bool on);
    bool isDimmed() const { return m_dimmed; }

    void rebuildRamp();
    // The cached track: one row, or one row per inner pixel row with the checkerboard.
    const QImage& ramp() const { return m_ramp; }

signals:
    void valueChanged(int value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int m_minimum = 0;
    int m_maximum = 255;
    int m_value = 0;
    ColourFunction m_colourFunction;
    QImage m_ramp;
    bool m_dimmed = false;
    bool m_checkerboard = false;
};

} // namespace vesk
