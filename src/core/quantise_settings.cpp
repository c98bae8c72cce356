/*
 * Reduces colours by one of three routes picked by mode: a palette lookup, one grey value or each
 * channel on its own, the last two sharing one channel rounding.
 */
#include "core/quantise_settings.h"

#include "core/limited_palette.h"

#include <algorithm>
#include <cmath>

namespace vesk {

float quantiseChannel(float x, int bits) {
    if (!(x > 0.0f))
        x = 0.0f;
    else if (x > 1.0f)
        x = 1.0f;
    // With 6 bits the step is 4, so 0.5 (127.5) falls to level 31 and gives 124 / 255; from 252 up
    // the result is 1.
    if (bits >= 8)
        return x;
    const float step = float(256 >> std::max(bits, 0));
    const float level = std::floor(x * 255.0f / step);
    if (level * step >= std::floor(255.0f / step) * step)
        return 1.0f;
    return level * step / 255.0f;
}

Colour QuantiseSettings::quantise(Colour c) const {
    // Mode 1 without a palette falls through to the bit depths.
    if (mode == 1 && palette)
        return engineRule == 1 ? palette->convert(c) : palette->nearest(c);
    if (mode == 2) {
        // An already-grey colour is taken as it is, so reducing a reduced grey changes nothing.
        const float y = (c.r == c.g && c.g == c.b) ? std::clamp(c.r, 0.0f, 1.0f)
                                                   : 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
        const float v = quantiseChannel(y, greyBits);
        return Colour{v, v, v, c.a};
    }
    return Colour{quantiseChannel(c.r, bitsR), quantiseChannel(c.g, bitsG), quantiseChannel(c.b, bitsB), c.a};
}

} // namespace vesk
