#pragma once

#include "core/colour.h"

class QPainter;

namespace vesk {

class CanvasWidget;

// The heads-up colour picker as the canvas drives it. The picker itself (its state, drawing
// and the overlay window that reaches beyond the canvas) lives with the colour widgets above
// the canvas layer and is installed by the window that owns the canvas; without one a right
// click opens nothing. Main thread only.
class HudPicker {
public:
    virtual ~HudPicker() = default;
    // Opens at a widget point around the current colour.
    virtual void openAt(float x, float y, Colour current, bool greyOnly, bool classicDisc) = 0;
    virtual bool isOpen() const = 0;
    // Moves the selection to a widget point and returns the colour now selected.
    virtual Colour dragTo(float x, float y) = 0;
    // Space held with the picker open: the drag adjusts finely.
    virtual void setFineAdjust(bool on) = 0;
    // Closes and returns the selected colour with its hue (degrees) and saturation.
    virtual Colour pick(float* hue, float* saturation) = 0;
    // Every frame: shows the picker (over the canvas through painter in full screen, else in
    // its overlay window), or hides the overlay window when the picker is closed.
    virtual void present(CanvasWidget& canvas, QPainter& painter) = 0;
    // The overlay window goes when the picker is closed (the canvas's cursor refresh asks).
    virtual void hideOverlayIfClosed() = 0;
};

} // namespace vesk
