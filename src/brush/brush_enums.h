#pragma once

#include <cstdint>

// The brush enumerations. Each is stored in preset files and settings as the integer
// value shown; a fixed underlying type lets a reader keep a value it does not know.

namespace vesk {

enum class BrushType : uint8_t {
    Brush = 0, // paints normally
    Eraser = 1,
    Smudge = 2,
};

// How a pattern or a second tip bites into coverage (the formulas are in texture_blend.h).
enum class TextureMode : uint8_t {
    Multiply = 0,
    Subtract = 1,
    Darken = 2,
    Overlay = 3,
    ColourDodge = 4,
    ColourBurn = 5,
    LinearBurn = 6,
    HardMix = 7,
    LinearHeight = 8,
    Height = 9,
};

// Value 1 exists in old files but is not offered by the panel.
enum class BlendMethod : int32_t {
    Reservoir = 0, // one wet colour for the whole brush
    Mixer = 2,     // per-pixel pickup with a paint load that drains
    Average = 3,
    Smudge = 4, // drags paint, imparts no colour
};

enum class MixSpace : int32_t {
    Straight = 0,    // mix stored values
    Linear = 1,      // mix in a gamma-2 linearised space
    Subtractive = 2, // geometric mean of reflectances
};

enum class RotationMode : int32_t {
    Off = 0, // axis-aligned; the rotation offset gives a fixed angle
    PenTilt = 1,
    Direction = 2,
    InitialDirection = 3,
    PenRotation = 4,
};

// Where a pattern's tiling begins each stroke.
enum class TextureStart : uint8_t {
    Canvas = 0, // pinned to the canvas
    Random = 1,
    Aligned = 2, // the pattern's centre under the cursor on press
};

// With per-dab texturing, what the pattern is anchored to.
enum class TexturePin : uint8_t {
    Canvas = 0, // builds up under overlapping dabs
    Tip = 1,    // every dab carries its own copy
};

// Second-tip kinds: a computed round tip or a sampled stamp.
enum class DualTipType : int32_t {
    Round = 0,
    Sampled = 2,
};

} // namespace vesk
