#pragma once

#include "brush/brush_enums.h"
#include "core/blend_mode.h"

#include <QStringList>

#include <array>

// The values the controls of the brush settings' later pages hold, one field per control, in
// the controls' own units (a percent row holds percent, a choice its row). A page that has not
// been shown yet has no controls: the panel keeps these in their place, rounded and clamped as
// the controls would take them, and hands them to the controls when the page is made.
namespace vesk::brushpage {

// The range and decimals of a value row; a kept value is what such a spin box would hold.
struct RowSpec {
    double min = 0.0;
    double max = 0.0;
    int decimals = 0;
};

// What a QDoubleSpinBox of that range and decimals holds after setValue(value): the value
// rounded to the decimals, then clamped into the rounded range.
double spinHolds(double value, const RowSpec& spec);

struct JitterValues {
    double value = 0.0;
    bool perStroke = false;
};

struct ColourValues {
    JitterValues hue, saturation, value, fgBg;
    double fgBgPressure = 0.0;
    double purity = 0.0;
    bool reverse = false;
    JitterValues opacity, flow, size, angle;
    double roundnessJitter = 0.0;
    double roundnessMin = 1.0;
    double scatterRotation = 0.0;
};

struct DynamicsValues {
    int rotationMode = 0;
    double offset = 0.0;
    double scatter = 0.0;
    bool bothAxes = false;
    bool scatterPressure = false;
    int count = 1;
    double countJitter = 0.0;
    bool countPressure = false;
    bool affectsSize = true;
    bool affectsOpacity = false;
    bool affectsFlow = true;
};

struct TextureValues {
    bool on = false;
    int mode = 0;
    double scale = 100.0;
    double brightness = 0.0;
    double contrast = 0.0;
    double depth = 100.0;
    double minDepth = 0.0;
    double depthJitter = 0.0;
    bool pressureDepth = true;
    bool pressureInvert = false;
    double rotation = 0.0;
    int start = 1;
    int pin = 1;
    bool eachTip = false;
    bool invert = false;
    // Off on a fresh page although a new record says on: the page's own default rules until a
    // preset is applied.
    bool modulateAlpha = false;
    bool colourise = false;
    int colourBlend = int(BlendMode::SoftLight);
    double colourScale = 100.0;
    double colourBrightness = 0.0;
    double colourContrast = 0.0;
    double colourHue = 0.0;
    double colourSaturation = 0.0;
    double colourAmount = 100.0;
    bool pressureColour = true;
    int colourStart = 1;
    int colourPin = 1;
    bool colourEachTip = false;
    bool colourInvert = false;
};

struct DualValues {
    bool on = false;
    int tipType = 0;
    int mode = 0;
    double size = 20.0;
    bool scaleWithBrush = true;
    double hardness = 0.8;
    double spacing = 25.0;
    double scatter = 0.0;
    int count = 1;
    bool bothAxes = false;
    bool cells = false;
    bool randomAngle = false;
};

struct BlendValues {
    double blending = 0.0;
    double persistence = 0.95;
    // The row of the "Method:" combo, not the method: blendMethodOfRow maps it.
    int method = 0;
    int mixSpace = 0;
    double pickup = 0.0;
    double lead = 0.0;
    double colour = 0.0;
    double load = 1.0;
    double drain = 0.3;
    bool cloneStamp = false;
};

// The texture modes as the Texture and Dual Brush pages list them, in TextureMode's order.
const QStringList& textureModeNames();
constexpr int kLastTextureMode = int(TextureMode::Height);
// The colour role lists every mode up to Hard Overlay: One Coat needs a layer to coat.
constexpr int kLastColourBlend = int(BlendMode::HardOverlay);

// The methods in the order the "Method:" combo lists them, with their names.
struct BlendMethodRow {
    BlendMethod method;
    const char* name;
};
constexpr std::array<BlendMethodRow, 4> kBlendMethodList{{{BlendMethod::Reservoir, "Reservoir"},
                                                          {BlendMethod::Mixer, "Mixer"},
                                                          {BlendMethod::Average, "Average"},
                                                          {BlendMethod::Smudge, "Smudge"}}};
constexpr int kBlendMethodRows = int(kBlendMethodList.size());
int blendMethodOfRow(int row);
// The row of a method; -1 for a value no row holds.
int rowOfBlendMethod(int method);

} // namespace vesk::brushpage
