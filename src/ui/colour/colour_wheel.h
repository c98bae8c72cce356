#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>

#include <functional>

#include "core/colour.h"

namespace vesk {

// The colour panel's picker of hue, saturation and value in three layouts: a hue ring around a
// saturation/value square, a hue/saturation disc beside a value bar, and a hue/value disc beside
// a saturation bar. Hue is in degrees, 0 at the top and growing clockwise. The ring, and in the
// disc layouts the whole picture, are rendered pixel by pixel into a cache at the screen's device
// pixel ratio and re-rendered only when what they show changes; the mode-0 square is small and
// rendered at every paint. Under the greyscale lock the wheel is drawn faded with a value strip
// in its middle that picks greys. Every pick emits colourChanged; setHsv emits nothing.
// Main thread only.
class ColourWheel : public QWidget {
    Q_OBJECT

public:
    enum Mode : int { RingSquare = 0, HueSaturationDisc = 1, HueValueDisc = 2 };
    Q_ENUM(Mode)
    using DisplayTransform = std::function<Colour(const Colour&)>;

    explicit ColourWheel(QWidget* parent = nullptr);

    float hue() const { return hue_; }
    float saturation() const { return saturation_; }
    float value() const { return value_; }
    Mode mode() const { return mode_; }
    bool greyscale() const { return greyscale_; }

    // Stores the components without a signal and re-renders only the cached parts that show a
    // component that moved by more than 1e-4.
    void setHsv(float h, float s, float v);
    // 0 -> 1 -> 2 -> 0, with the cache rendered for the new mode; emits modeChanged.
    void cycleMode();
    void setGreyscale(bool on);
    // Every colour the wheel renders passes through the transform (an empty one clears it).
    void setDisplayTransform(DisplayTransform transform);

    // The cached picture as last rendered (null when the widget was too small to render).
    const QImage& cacheImage() const { return cache_; }

signals:
    void colourChanged(vesk::Colour colour);
    void modeChanged(vesk::ColourWheel::Mode mode);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum DragTarget : int { None = 0, Ring = 1, Square = 2, Disc = 3, Bar = 4, GreyStrip = 5 };

    // The mode's cache: the ring in mode 0, disc and bar otherwise.
    void renderCache();
    void renderRing();
    void renderDiscAndBar();
    // The bar over the existing cache (modes 1 and 2).
    void renderBar();
    void layoutRingGeometry();
    QImage renderSquare(double dpr) const;
    QRgb renderedPixel(float h, float s, float v) const;
    void pickAt(QPointF pos);

    // The grey strip of the greyscale lock, in widget pixels.
    QRectF greyStripRect() const;
    // Disc and bar geometry of modes 1 and 2, in widget pixels.
    QPointF discCentre() const;
    float discRadius() const;
    QRectF barRect() const;

    Mode mode_ = RingSquare;
    float hue_ = 0.0f;
    float saturation_ = 0.0f;
    float value_ = 0.0f;
    QImage cache_;
    double cacheDpr_ = 1.0;
    QRectF squareRect_;
    float outerRadius_ = 0.0f;
    float innerRadius_ = 0.0f;
    int dragTarget_ = None;
    bool greyscale_ = false;
    DisplayTransform displayTransform_;
};

} // namespace vesk
