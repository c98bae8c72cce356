/*
 * Works out how strongly a layer shows at a pixel: colours become channel values, each value
 * passes through a range shaped like a trapezoid, and the factors are multiplied. blendIfWeight
 * drives this, taking the four built-in channels first and the custom ones after, and stops as
 * soon as the product reaches zero. No state is kept between calls.
 */
#include "core/blend_if_data.h"

#include <cmath>

#include "core/colour_math.h"

namespace vesk {

using namespace shaderconst;

bool BlendIfData::isDefault() const {
    for (int i = 0; i < 4; ++i) {
        if (!thisLayer[i].isDefault() || !underlying[i].isDefault())
            return false;
    }
    for (const CustomBlendIfChannel& c : custom) {
        if (!c.thisLayer.isDefault() || !c.underlying.isDefault())
            return false;
    }
    return true;
}

// With limits 50, 100, 200 and 250, v = 75 gives 25 / 50 = 0.5, v = 150 gives 1 and v = 225 gives
// 1 - 25 / 50 = 0.5.
float blendIfRangeFactor(const BlendIfRange& range, float v) {
    if (v > kBlendIfScale)
        v = kBlendIfScale;
    else if (v < 0.0f)
        v = 0.0f;
    const float b0 = range.blackLow;
    const float b1 = range.blackHigh;
    const float w0 = range.whiteLow;
    const float w1 = range.whiteHigh;
    // Strictly below blackLow: "at or below" would drop pure black under a range
    // whose black side was never moved. Each ramp is reached only with a positive
    // width, so there is no division by zero even for crossed limits.
    if (v < b0)
        return 0.0f;
    if (v < b1)
        return (v - b0) / (b1 - b0);
    if (v <= w0)
        return 1.0f;
    if (v < w1)
        return 1.0f - (v - w0) / (w1 - w0);
    return 0.0f; // also a NaN value, which fails every test above
}

float blendIfGreyValue(Colour c) {
    return kBlendIfScale * (kLumaR * c.r + kLumaG * c.g + kLumaB * c.b);
}

float blendIfCustomValue(Colour c, Colour target) {
    const float dr = c.r - target.r;
    const float dg = c.g - target.g;
    const float db = c.b - target.b;
    const float dist = std::sqrt(dr * dr + dg * dg + db * db);
    // The target itself has distance 0 and gets the full scale. The clamp stops distances beyond
    // kBlendIfMaxDistance from turning the value negative.
    return kBlendIfScale * (1.0f - colourmath::clampUnit(dist / kBlendIfMaxDistance));
}

namespace {
inline float channelValue(int channel, Colour c) {
    switch (channel) {
    case BlendIfData::Grey:
        return blendIfGreyValue(c);
    case BlendIfData::Red:
        return kBlendIfScale * c.r;
    case BlendIfData::Green:
        return kBlendIfScale * c.g;
    // blendIfWeight passes 0 to 3, so this case is Blue.
    default:
        return kBlendIfScale * c.b;
    }
}
} // namespace

float blendIfWeight(const BlendIfData& data, Colour thisColour, Colour under) {
    float w = 1.0f;
    for (int i = 0; i < 4; ++i) {
        // Skipping a default range also affects the result: for a NaN channel even a default range
        // would return 0 and hide the pixel.
        if (!data.thisLayer[i].isDefault())
            w *= blendIfRangeFactor(data.thisLayer[i], channelValue(i, thisColour));
        if (!data.underlying[i].isDefault())
            w *= blendIfRangeFactor(data.underlying[i], channelValue(i, under));
        if (w <= 0.0f)
            return 0.0f;
    }
    for (const CustomBlendIfChannel& c : data.custom) {
        const bool thisOn = !c.thisLayer.isDefault();
        const bool underOn = !c.underlying.isDefault();
        if (!thisOn && !underOn)
            continue;
        if (thisOn)
            w *= blendIfRangeFactor(c.thisLayer, blendIfCustomValue(thisColour, c.target));
        if (underOn)
            w *= blendIfRangeFactor(c.underlying, blendIfCustomValue(under, c.target));
        if (w <= 0.0f)
            return 0.0f;
    }
    return w;
}

} // namespace vesk
