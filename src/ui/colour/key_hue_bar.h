#pragma once

#include <QWidget>

namespace vesk {

// A hue strip with the span of hues around a key hue marked on it. Dragging moves the key hue;
// a press within 7 pixels of an edge of the span drags its reach instead, which then follows the
// angular distance from the key hue on either side. A key colour too grey to have a hue
// (saturation below 0.15) darkens the strip under a notice, and drags still work. The owner
// sets the four values directly and repaints. Main thread only.
class KeyHueBar : public QWidget {
    Q_OBJECT

public:
    explicit KeyHueBar(QWidget* parent = nullptr);

    float hue = 0.0f;        // degrees, 0 to 360
    float saturation = 1.0f; // of the key colour
    float value = 1.0f;      // of the key colour, kept with it for the owner
    float reach = 0.25f;     // 0 to 1: the span's half-width runs from 15 to 165 degrees

    // 0 none, 1 dragging the hue, 2 dragging the reach.
    int dragMode() const { return dragMode_; }
    // The x of a hue on the strip, in widget pixels.
    double hueX(double degrees) const;

signals:
    void hueChanged(float deg);
    void reachChanged(float reach);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int stripWidth() const { return width() - 16; }
    int stripHeight() const { return height() - 8; }
    double spanHalfWidth() const;
    void dragTo(double x);

    int dragMode_ = 0;
};

} // namespace vesk
