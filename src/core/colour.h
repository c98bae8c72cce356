#pragma once

#include <cstdint>

namespace vesk {

// Four floats with straight (not premultiplied) alpha. Colour channels are
// sRGB-encoded and nominally 0..1; nothing clamps on construction or arithmetic.
struct Colour {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    // Packed form: R in bits 0-7 .. A in bits 24-31, so memory reads R, G, B, A.
    // Each byte is (int)(clamp(channel) * 255 + 0.5).
    uint32_t toRgba8() const;
    // Each byte / 255.
    static Colour fromRgba8(uint32_t packed);

    bool operator==(const Colour&) const = default;
};

} // namespace vesk
