#pragma once

#include <cstdint>

namespace vesk {

// A rectangle in canvas pixels. The empty rectangle is all zero.
struct Rect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool isEmpty() const { return width <= 0 || height <= 0; }
    int32_t right() const { return x + width; }   // one past the last column
    int32_t bottom() const { return y + height; } // one past the last row
    bool contains(const Rect& r) const {
        return r.x >= x && r.y >= y && r.right() <= right() && r.bottom() <= bottom();
    }
    bool operator==(const Rect&) const = default;
};

struct Point2D {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const Point2D&) const = default;
};

// Stored as a byte in files and as an int in settings.
enum class CanvasShape : uint8_t {
    Rectangle = 0,
    Round = 1, // the ellipse inscribed in the canvas
};

} // namespace vesk
