#pragma once

#include <cmath>
#include <cstdint>

namespace vesk {

// One pointer sample in canvas pixels, as the pen and mouse handlers hand it to the
// stabiliser and the stroke engine. A plain record copied by value.
struct TabletInput {
    float x = 0.0f;
    float y = 0.0f;
    float pressure = 1.0f; // 0..1; 1 when the device reports none
    float tiltX = 0.0f;    // degrees
    float tiltY = 0.0f;    // degrees
    float rotation = 0.0f; // barrel rotation in degrees
    int64_t timestamp = 0;
    uint32_t buttons = 0; // bit 0 tip or left, bit 1 first barrel or right, bit 2 second barrel
    bool isPen = false;
    bool hasScreenPos = false;
    float screenX = 0.0f; // valid when hasScreenPos
    float screenY = 0.0f;

    // The direction the pen leans, 0..360 degrees; 0 for a pen held (nearly) upright.
    float tiltAzimuth() const {
        if (std::fabs(tiltX) < 0.1f && std::fabs(tiltY) < 0.1f)
            return 0.0f;
        float a = std::atan2(-tiltX, tiltY) * 57.295776f;
        if (a < 0.0f)
            a += 360.0f;
        return a;
    }
};

} // namespace vesk
