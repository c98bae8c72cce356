/*
 * Carries a colour pick from openAt through dragTo to pick, and shows it with present. The
 * picker's state lives in state_; this code feeds it the settings and decides where it is painted:
 * directly in a full-screen canvas, otherwise into an image handed to an overlay window. That one
 * window is shared by all pickers.
 */
#include "ui/colour/hud_colour_picker.h"

#include <QPainter>

#include <cmath>

#include "settings/app_settings.h"
#include "canvas/canvas_widget.h"
#include "ui/overlays/hud_colour_picker_overlay_window.h"

namespace vesk {

namespace {

// The QPointer turns null when the window is destroyed, for instance along with its parent, and
// present then creates a new one.
QPointer<HudColourPickerOverlayWindow>& overlayStore() {
    static QPointer<HudColourPickerOverlayWindow> window;
    return window;
}

// Leaves out the enabled flag, which syncQuantise compares separately.
bool sameQuantise(const QuantiseSettings& a, const QuantiseSettings& b) {
    return a.mode == b.mode && a.bitsR == b.bitsR && a.bitsG == b.bitsG && a.bitsB == b.bitsB &&
           a.greyBits == b.greyBits && a.engineRule == b.engineRule && a.palette == b.palette;
}

} // namespace

HudColourPicker::HudColourPicker() = default;

HudColourPicker::~HudColourPicker() {
    // Hidden, not deleted: the window belongs to its Qt parent.
    if (HudColourPickerOverlayWindow* w = overlayStore())
        w->hide();
}

HudColourPickerOverlayWindow* HudColourPicker::overlayWindow() { return overlayStore(); }

void HudColourPicker::syncQuantise() {
    const QuantiseSettings q = AppSettings::instance().quantiseSettings();
    const bool on = q.enabled;
    // Compared before the last settings are overwritten, so the revision rises only on a real
    // change.
    if (on != lastQuantiseOn_ || !sameQuantise(q, lastQuantise_))
        ++state_.quantiseRevision;
    lastQuantise_ = q;
    lastQuantiseOn_ = on;
    state_.quantise = q;
    state_.quantiseOn = on;
}

void HudColourPicker::openAt(float x, float y, Colour current, bool greyOnly, bool classicDisc) {
    syncQuantise();
    state_.valueOnly = greyOnly;
    state_.ringLayout = classicDisc;
    state_.fineAdjust = false;
    state_.openAt(x, y, current);
}

Colour HudColourPicker::dragTo(float x, float y) { return state_.dragTo(x, y); }

void HudColourPicker::setFineAdjust(bool on) { state_.fineAdjust = on; }

Colour HudColourPicker::pick(float* hue, float* saturation) {
    // Colour, hue and saturation are read before the state is closed. Either pointer may be null.
    const Colour c = state_.currentColour();
    if (hue)
        *hue = state_.hue;
    if (saturation)
        *saturation = state_.saturation;
    state_.close();
    hideOverlayIfClosed();
    return c;
}

void HudColourPicker::hideOverlayIfClosed() {
    HudColourPickerOverlayWindow* w = overlayStore();
    if (w && !state_.open && w->isVisible())
        w->hide();
}

void HudColourPicker::present(CanvasWidget& canvas, QPainter& painter) {
    HudColourPickerOverlayWindow* w = overlayStore();
    if (!state_.open) {
        if (w)
            w->hide();
        return;
    }
    QWidget* top = canvas.window();
    if (top->isFullScreen()) {
        // A frameless window over a full-screen one can fall behind it: paint in the canvas.
        if (w)
            w->hide();
        state_.paint(painter);
        return;
    }
    // Rounded outwards to whole pixels, so that no edge is cut off.
    const QRect bounds = state_.bounds().toAlignedRect();
    if (bounds.width() < 2 || bounds.height() < 2)
        return;
    if (!w) {
        w = new HudColourPickerOverlayWindow(top);
        overlayStore() = w;
    } else if (w->parentWidget() != top) {
        // The flags are passed on because setParent without them would make it an ordinary child
        // widget. Reparenting also hides the window, and show below brings it back.
        w->setParent(top, w->windowFlags());
    }
    w->setTarget(&canvas);
    const double ratio = canvas.devicePixelRatioF();
    // Rounded up so a fractional ratio loses nothing: 101 pixels at 1.25 need 127.
    QImage image(QSize(int(std::ceil(bounds.width() * ratio)), int(std::ceil(bounds.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        // Moves the bounds' corner to the image's origin. The block ends the painter before the
        // image is handed over.
        QPainter p(&image);
        p.translate(-bounds.topLeft());
        state_.paint(p);
    }
    w->setGeometry(QRect(canvas.mapToGlobal(bounds.topLeft()), bounds.size()));
    w->setImage(image);
    w->update();
    w->show();
    w->raise();
}

} // namespace vesk
