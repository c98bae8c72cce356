#include "core/colour.h"

namespace vesk {

namespace {
// Tests "above 1" first, then "below 0", so a NaN passes through unchanged; the
// packing below turns it into a byte without undefined behaviour.
inline float clampUnit(float v) {
    if (v > 1.0f)
        return 1.0f;
    if (v < 0.0f)
        return 0.0f;
    return v;
}
inline uint32_t toByte(float v) {
    const float c = clampUnit(v);
    if (!(c == c))
        return 0;
    return uint32_t(int(c * 255.0f + 0.5f));
}
} // namespace

uint32_t Colour::toRgba8() const { return toByte(r) | (toByte(g) << 8) | (toByte(b) << 16) | (toByte(a) << 24); }

Colour Colour::fromRgba8(uint32_t p) {
    return Colour{float(p & 0xffu) / 255.0f, float((p >> 8) & 0xffu) / 255.0f, float((p >> 16) & 0xffu) / 255.0f,
                  float((p >> 24) & 0xffu) / 255.0f};
}

} // namespace vesk
