#pragma once

#include "core/colour.h"

namespace vesk {
class BrushRandom;
}

// The colour jitters of the brush: each draws one value from the engine's generator and
// moves one HSV component by up to the amount either way (hue in degrees, wrapped into
// 0..360; saturation and value clamped to 0..1). Alpha is kept. An amount below 0.001
// returns the colour unchanged and draws nothing.
namespace vesk::colourjitter {

Colour hue(Colour c, float amount, BrushRandom& random);
Colour saturation(Colour c, float amount, BrushRandom& random);
Colour value(Colour c, float amount, BrushRandom& random);

} // namespace vesk::colourjitter
