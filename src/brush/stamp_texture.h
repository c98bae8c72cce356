#pragma once

#include <cstdint>
#include <vector>

namespace vesk {

// The dab shape of stamp and textured tips: a square grey coverage mask (level 0) and
// ever more blurred copies of it at the same size. Shared by pointer between presets,
// tips and panels, and only read while strokes render, so sampling is safe from any
// number of threads. Building the levels from an image and their cache file live with
// the tip-shape library; this holds the planes and the samplers.
class StampTexture {
public:
    int32_t size = 0;         // side of every plane
    int32_t contentWidth = 0; // source pixels of the cropped image fitted into the square
    int32_t contentHeight = 0;
    std::vector<std::vector<uint8_t>> levels; // each size * size bytes, rows top to bottom
    bool hasTone = false;
    std::vector<uint8_t> tone; // the tip image's own brightness (textured tips); 128 neutral
    // Advanced by whoever changes levels or tone once the change has landed, so that copies
    // made of the planes (the renderer's textures) can tell they are out of date.
    uint64_t generation = 0;
    void markChanged() { ++generation; }

    // At least one level whose plane holds size * size bytes.
    bool hasLevels() const;
    // How many levels from the first hold size * size bytes each (a short plane ends them).
    int completeLevels() const;

    // Coverage at a tip-relative point (-1..1 on both axes), bilinear, blending the two
    // blur levels picked by (1 - hardness) * (level count - 1). 0 outside the square.
    float sample(float u, float v, float hardness) const;

    // Bilinear value of one level with neighbours and fractions prepared by the caller
    // (indices already clamped to 0..size - 1). The level must exist.
    float sampleLevelBilinear(int level, int x0, int x1, int y0, int y1, float fx, float fy) const;

    // The neighbours and fractions of a tip-relative point, as sample() and the second
    // tip use them. False outside -1..1 or without levels.
    struct Lookup {
        int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        float fx = 0.0f, fy = 0.0f;
    };
    bool lookup(float u, float v, Lookup& out) const;
};

} // namespace vesk
