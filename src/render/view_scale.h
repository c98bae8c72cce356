#pragma once

#include <QMatrix4x4>

#include <cmath>

namespace vesk {

// Device pixels one canvas pixel spans on screen: the length of the canvas x axis after the
// view-projection and the viewport of w x h. Rotation leaves it unchanged, so zoom-driven
// choices (proxies, rim widths, filter radii) read the same at 0 and 90 degrees.
inline float canvasAxisDevicePixels(const QMatrix4x4& viewProjection, int w, int h)
{
    const float x = 0.5f * float(w) * viewProjection(0, 0);
    const float y = 0.5f * float(h) * viewProjection(1, 0);
    return std::sqrt(x * x + y * y);
}

} // namespace vesk
