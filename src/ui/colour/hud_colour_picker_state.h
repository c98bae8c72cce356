#pragma once

#include <QImage>
#include <QRectF>

#include <cstdint>

#include "core/colour.h"
#include "core/quantise_settings.h"

class QPainter;

namespace vesk {

// The heads-up colour picker that the right button or the barrel opens at the pointer over
// the canvas: where it sits, what it selects as the pointer moves, and how it looks. Four
// layouts: a saturation/value square with a hue bar beside it (the default), the square inside
// a hue ring (the classic layout), a hue disc with saturation or value outwards and a slider
// for the other, and a single value ramp when only greys may be picked. Widget pixels; hue in
// degrees clockwise from straight up. Plain state with cached images; main thread only.
class HudColourPickerState {
public:
    bool open = false;
    bool fineAdjust = false; // Space held: the drag adjusts finely
    bool ringLayout = false;
    float size = 200.0f; // side of the saturation/value square
    float anchorX = 0.0f;
    float anchorY = 0.0f;
    float hue = 0.0f;
    float saturation = 0.0f;
    float value = 0.0f;
    Colour openColour{0.0f, 0.0f, 0.0f, 1.0f};
    int dragTarget = -1; // -1 undecided, 0 square or disc, 1 hue bar or ring
    int discLayout = 0;  // 0 off, 1 hue/saturation disc with a value slider, 2 hue/value disc
    int discZone = 0;    // 0 undecided, 1 disc, 2 slider
    bool valueOnly = false;
    bool fineStart = false;
    float fineStartY = 0.0f;
    float fineStartValue = 0.0f;
    // The colour reduction in force (quantising on), and a counter that changes with it.
    bool quantiseOn = false;
    QuantiseSettings quantise;
    uint64_t quantiseRevision = 0;
    float lastPointerX = 0.0f;
    float lastPointerY = 0.0f;

    // Opens around a colour at a widget point, placing the picker so that the colour's own
    // spot lies under the pointer. Black and greys keep the previous hue and saturation.
    void openAt(float x, float y, Colour current);
    void close();

    // The radius of the hue ring (and of the disc) and the length of the value strip.
    float ringRadius() const;
    float stripLength() const;
    float barWidth() const;
    // The outer diameter of the ring in device pixels, at least 2.
    int outerDiameter(double ratio) const;

    // Moves the selection to a widget point and returns the colour now selected.
    Colour dragTo(float x, float y);
    void dragDisc(float x, float y);
    void dragRing(float x, float y);
    // fromHsv of the selection, reduced when a quantisation is in force.
    Colour currentColour() const;
    // The reduction of one colour when a quantisation is in force, else the colour.
    Colour reduce(Colour c) const;

    // The widget-pixel area the picker covers (its shadow excluded).
    QRectF bounds() const;

    // The cached images, rebuilt only when what they show changed.
    const QImage& squareImage(double ratio);
    const QImage& hueBarImage(double ratio);
    const QImage& discImage(double ratio);
    const QImage& sliderImage(double ratio);

    // Draws the picker in widget coordinates.
    void paint(QPainter& painter);
    void paintDisc(QPainter& painter);

private:
    float sliderQuantity() const { return discLayout == 1 ? value : saturation; }
    float discQuantity() const { return discLayout == 1 ? saturation : value; }

    QImage square_;
    float squareHue_ = -1000.0f;
    uint64_t squareRevision_ = ~uint64_t(0);
    QImage bar_;
    uint64_t barRevision_ = ~uint64_t(0);
    QImage disc_;
    float discSlider_ = -1000.0f;
    uint64_t discRevision_ = ~uint64_t(0);
    QImage slider_;
    float sliderHue_ = -1000.0f;
    float sliderDisc_ = -1000.0f;
    uint64_t sliderRevision_ = ~uint64_t(0);
};

// The angle of (dx, dy) measured clockwise from straight up, 0 up to 360 degrees.
float clockwiseAngleFromUp(double dx, double dy);

} // namespace vesk
