/*
 * Reads coverage out of the blur levels at a tip-relative point. sample() has lookup() check the
 * point and turn it into four neighbours and two fractions, then passes these to
 * sampleLevelBilinear() for one or two levels. The same lookup serves both because every level has
 * the same side.
 */
#include "brush/stamp_texture.h"

#include <algorithm>
#include <cmath>

namespace vesk {

bool StampTexture::hasLevels() const {
    if (size <= 0 || levels.empty()) {
        return false;
    }
    return levels.front().size() >= static_cast<size_t>(size) * static_cast<size_t>(size);
}

int StampTexture::completeLevels() const {
    if (size <= 0)
        return 0;
    const size_t plane = static_cast<size_t>(size) * static_cast<size_t>(size);
    int n = 0;
    while (n < static_cast<int>(levels.size()) && levels[static_cast<size_t>(n)].size() >= plane)
        ++n;
    return n;
}

bool StampTexture::lookup(float u, float v, Lookup& out) const {
    if (!hasLevels()) {
        return false;
    }
    // Written as a negated range test so that NaN coordinates fall outside too.
    if (!(u >= -1.0f && u <= 1.0f && v >= -1.0f && v <= 1.0f)) {
        return false;
    }
    // The range -1..1 spans pixel centres 0 to size - 1: at size 64, u = 0 gives x = 31.5, so
    // columns 31 and 32 with fx 0.5. At u = 1, x0 is 63 and the clamp keeps x1 there too.
    const int m = size - 1;
    const float x = (u + 1.0f) * 0.5f * static_cast<float>(m);
    const float y = (v + 1.0f) * 0.5f * static_cast<float>(m);
    const float fx0 = std::floor(x);
    const float fy0 = std::floor(y);
    const int x0 = static_cast<int>(fx0);
    const int y0 = static_cast<int>(fy0);
    out.x0 = std::clamp(x0, 0, m);
    out.x1 = std::clamp(x0 + 1, 0, m);
    out.y0 = std::clamp(y0, 0, m);
    out.y1 = std::clamp(y0 + 1, 0, m);
    out.fx = x - fx0;
    out.fy = y - fy0;
    return true;
}

float StampTexture::sampleLevelBilinear(int level, int x0, int x1, int y0, int y1, float fx, float fy) const {
    const uint8_t* p = levels[static_cast<size_t>(level)].data();
    const size_t s = static_cast<size_t>(size);
    auto b = [&](int x, int y) { return static_cast<float>(p[static_cast<size_t>(y) * s + x]) / 255.0f; };
    return (b(x0, y0) * (1.0f - fx) + b(x1, y0) * fx) * (1.0f - fy) +
           (b(x0, y1) * (1.0f - fx) + b(x1, y1) * fx) * fy;
}

float StampTexture::sample(float u, float v, float hardness) const {
    Lookup at;
    if (!lookup(u, v, at)) {
        return 0.0f;
    }
    // Only levels with a full plane take part; a short cache file may leave fewer than six.
    const size_t plane = static_cast<size_t>(size) * static_cast<size_t>(size);
    // lookup() succeeded, so level 0 is full and n ends at 1 or more, keeping n - 1 a valid index.
    int n = 0;
    while (n < static_cast<int>(levels.size()) && levels[static_cast<size_t>(n)].size() >= plane) {
        ++n;
    }
    // NaN hardness counts as 0 (the blurriest level) rather than reaching the cast below.
    const float h = hardness >= 0.0f ? std::min(hardness, 1.0f) : 0.0f;
    // With six levels, hardness 0.75 gives e = 1.25: level 1 moved a quarter of the way to level
    // 2.
    const float e = (1.0f - h) * static_cast<float>(n - 1);
    const int i = std::min(static_cast<int>(e), n - 1);
    const float f = e - static_cast<float>(i);
    const float a = sampleLevelBilinear(i, at.x0, at.x1, at.y0, at.y1, at.fx, at.fy);
    // Hardness 0 or 1, or a single level, needs just one read.
    if (f == 0.0f) {
        return a;
    }
    const int j = std::min(i + 1, n - 1);
    const float b = sampleLevelBilinear(j, at.x0, at.x1, at.y0, at.y1, at.fx, at.fy);
    return a + (b - a) * f;
}

} // namespace vesk
