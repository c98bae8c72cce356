/*
 * Turns the gradient tool's option values into an unbaked ramp, and fetches those values from the
 * options panel when there is one.
 */
#include "tools/gradient_settings.h"

#include "document/tiles/gradient_stops.h"

namespace vesk {

GradientRamp GradientSettings::resolveRamp(Colour foreground, Colour background) const {
    GradientRamp ramp;
    if (preset == uint8_t(GradientSource::Custom)) {
        ramp.stops = normaliseGradientStops(stops);
    } else if (preset == uint8_t(GradientSource::ForegroundToTransparent)) {
        // Only alpha drops to zero; keeping the foreground's red, green and blue stops the fade
        // from drifting towards another colour.
        Colour clear = foreground;
        clear.a = 0.0f;
        ramp.stops = twoStopGradient(foreground, clear);
    } else {
        ramp.stops = twoStopGradient(foreground, background);
    }
    ramp.style = style == 1 ? GradientStyle::Radial : GradientStyle::Linear;
    ramp.reverse = reverse != 0;
    ramp.dither = dither != 0;
    ramp.transparency = transparency != 0;
    ramp.opacity = opacity;
    return ramp;
}

GradientSettings GradientSettings::fromToolOptions(const GradientToolOptions* panel) {
    return panel ? panel->gradientSettings() : GradientSettings{};
}

} // namespace vesk
