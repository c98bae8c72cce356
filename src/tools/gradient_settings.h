#pragma once

#include "document/layers/fill_data.h"
#include "document/tiles/gradient_ramp.h"

#include <cstdint>
#include <vector>

namespace vesk {

class GradientToolOptions;

// Everything the gradient tool draws with, as the tool options hand it over. A plain value.
struct GradientSettings {
    uint8_t preset = 0; // 0 foreground to background, 1 foreground to transparent, 2 custom stops
    uint8_t isPath = 0;
    uint8_t pathWrap = 0; // 0 clamp, 1 repeat, 2 mirror
    float pathBand = 0.0f;
    float pathBlend = 12.0f;
    uint8_t pathBlur = 1;
    uint8_t pathAsFillLayer = 0;
    std::vector<GradientStop> stops{GradientStop{0.0f, Colour{0.0f, 0.0f, 0.0f, 1.0f}, 0.5f},
                                    GradientStop{1.0f, Colour{1.0f, 1.0f, 1.0f, 1.0f}, 0.5f}};
    uint8_t style = 0; // 0 linear, 1 radial; 0 whenever isPath is set
    uint8_t reverse = 0;
    uint8_t dither = 1;
    uint8_t transparency = 1;
    float opacity = 1.0f;

    // The ramp between the current foreground and background: the custom stops normalised, or
    // two stops made of the two colours (foreground to its own colour at alpha 0 for source 1).
    GradientRamp resolveRamp(Colour foreground, Colour background) const;

    // The panel's settings, read afresh on every use; the defaults above without a panel.
    static GradientSettings fromToolOptions(const GradientToolOptions* panel);
};

// The tool options panel as the gradient tool reads it. Implemented by the panel; main
// thread only.
class GradientToolOptions {
public:
    virtual ~GradientToolOptions() = default;
    virtual GradientSettings gradientSettings() const = 0;
};

} // namespace vesk
