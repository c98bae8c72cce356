/*
 * Shifts one HSV component by a symmetric random offset and rebuilds the colour. The functions
 * advance the caller's generator, so the order of calls decides which random value each gets, and
 * a jitter that is off does not shift the sequence for the next.
 */
#include "brush/colour_jitter.h"

#include "brush/brush_random.h"
#include "core/shader_constants.h"

#include <algorithm>
#include <cmath>

namespace vesk::colourjitter {

using namespace shaderconst;

namespace {
float draw(BrushRandom& r) {
    return static_cast<float>(r.next());
}
} // namespace

Colour hue(Colour c, float amount, BrushRandom& random) {
    if (amount < kBrushOff)
        return c;
    const Colour::Hsv hsv = c.toHsv();
    // With amount 30 a draw of 0.25 gives 15 - 30 = -15 degrees. The added 360 keeps a slightly
    // negative hue positive, because fmod keeps the sign of its input.
    const float h = std::fmod(hsv.h + (2.0f * draw(random) * amount - amount) + 360.0f, 360.0f);
    return Colour::fromHsv(h < 0.0f ? h + 360.0f : h, hsv.s, hsv.v, c.a);
}

Colour saturation(Colour c, float amount, BrushRandom& random) {
    if (amount < kBrushOff)
        return c;
    const Colour::Hsv hsv = c.toHsv();
    const float s = std::clamp(hsv.s + 2.0f * draw(random) * amount - amount, 0.0f, 1.0f);
    return Colour::fromHsv(hsv.h, s, hsv.v, c.a);
}

Colour value(Colour c, float amount, BrushRandom& random) {
    if (amount < kBrushOff)
        return c;
    const Colour::Hsv hsv = c.toHsv();
    const float v = std::clamp(hsv.v + 2.0f * draw(random) * amount - amount, 0.0f, 1.0f);
    return Colour::fromHsv(hsv.h, hsv.s, v, c.a);
}

} // namespace vesk::colourjitter
