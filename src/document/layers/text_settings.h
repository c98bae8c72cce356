#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/colour.h"

namespace vesk {

// What a type layer is rendered from. A plain value: the layer keeps its rendered result
// in its pixel canvas, and the type tool re-renders from this record (Layer::rerenderText).
struct TextSettings {
    std::string text; // UTF-8; "\n" separates lines
    std::string fontFamily = "Sans Serif";
    float size = 48.0f; // font pixel size; rendered at the rounded value, at least 1
    Colour colour{0.0f, 0.0f, 0.0f, 1.0f};
    bool bold = false; // weight 700 instead of 400
    bool italic = false;
    bool underline = false;
    float tracking = 0.0f;    // extra spacing between letters in thousandths of size; 0 keeps the font's
    float lineSpacing = 0.0f; // baseline to baseline in pixels; 0 or less uses the font's
    uint8_t alignment = 0;    // 0 left, 1 centre, 2 right, 3 justify (laid out and drawn as left)
    uint8_t antialias = 4;    // anything but 0 renders antialiased
    bool boxed = false;         // laid out in a box and wrapped
    float boxWidth = 0.0f;      // wrap width; lines wrap only when boxed and > 0
    float boxHeight = 0.0f;
    float x = 0.0f; // position of the text block in canvas pixels
    float y = 0.0f;
    std::array<double, 6> transform{1.0, 0.0, 0.0, 1.0, 0.0, 0.0}; // affine, identity by default

    bool rendersAntialiased() const { return antialias != 0; }
    // Every field alike; the type tool records an edit only when the record changed.
    bool operator==(const TextSettings&) const = default;
};

} // namespace vesk
