#pragma once

#include "core/colour.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk {

// A tiling pattern: a grey plane that brushes, lasso paint and textured filters sample,
// and optionally the colour it was made from. Held by shared pointer; the texture
// library, presets, lasso paint and filters share one object, which must not change while
// a stroke using it is committed (the commit samples it from several threads).
class TextureAsset {
public:
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> greyPixels;   // width * height, row-major
    std::vector<uint8_t> colourPixels; // width * height * 4 bytes R, G, B, A, or empty
    std::string id;                    // library id; empty until the library assigns one
    std::string name;                  // display name
    std::string path;                  // file it came from or is stored in; may be empty
    // Advanced by whoever changes the planes or the size once the change has landed, so that
    // copies made of the planes (the renderer's textures) can tell they are out of date.
    uint64_t generation = 0;
    void markChanged() { ++generation; }

    // Both sizes above 0 and a grey plane that covers them.
    bool hasPixels() const;
    bool hasColour() const;

    // Grey value 0..1 at (u, v) in pattern repeats (u = 1 is one width), bilinear with
    // wrap-around. 0.5 for an asset without pixels.
    float sample(float u, float v) const;
    // The same on each channel of the colour plane; (g, g, g, 1) from the grey sample when
    // there is no colour plane.
    Colour sampleColour(float u, float v) const;
};

// A new asset from an image: grey = truncation of 0.299 R + 0.587 G + 0.114 B, with the
// colour plane kept when keepColour is set. Null for a null or empty image. Id and name
// are left empty for the library to fill.
std::shared_ptr<TextureAsset> makeTextureAsset(const QImage& image, bool keepColour);

} // namespace vesk
