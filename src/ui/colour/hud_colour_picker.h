#pragma once

#include <QPointer>

#include "canvas/hud_picker.h"
#include "ui/colour/hud_colour_picker_state.h"

namespace vesk {

class HudColourPickerOverlayWindow;

// The heads-up colour picker the main window installs on its canvas: the picker's state and
// drawing, shown in the one overlay window of the program (which may reach beyond the canvas
// and the window), or painted straight over the canvas while the window is full screen.
// Colours pass through the colour reduction of the settings while it is on. Main thread only.
class HudColourPicker : public HudPicker {
public:
    HudColourPicker();
    ~HudColourPicker() override;

    void openAt(float x, float y, Colour current, bool greyOnly, bool classicDisc) override;
    bool isOpen() const override { return state_.open; }
    Colour dragTo(float x, float y) override;
    void setFineAdjust(bool on) override;
    Colour pick(float* hue, float* saturation) override;
    void present(CanvasWidget& canvas, QPainter& painter) override;
    void hideOverlayIfClosed() override;

    // The side of the saturation/value square, and the disc layout (0 square with a hue bar,
    // 1 hue/saturation disc, 2 hue/value disc) the colour panel chooses.
    void setPickerSize(float side) { state_.size = side; }
    void setDiscLayout(int layout) { state_.discLayout = layout; }

    HudColourPickerState& state() { return state_; }
    // The program's overlay window, null before the picker was first shown outside full screen.
    static HudColourPickerOverlayWindow* overlayWindow();

private:
    void syncQuantise();

    HudColourPickerState state_;
    QuantiseSettings lastQuantise_;
    bool lastQuantiseOn_ = false;
};

} // namespace vesk
