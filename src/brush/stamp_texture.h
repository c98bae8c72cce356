#pragma once

#include <QIODevice>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vesk {

// The dab shape of stamp and textured tips: a square grey coverage mask (level 0) and
// ever more blurred copies of it at the same size. Shared by pointer between presets,
// tips and panels, and only read while strokes render, so sampling is safe from any
// number of threads. Building and dropping the levels is one thread's work at a time, and
// callers do not share a stamp texture with other threads while it loads.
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

    // Level 0 from 8-bit interleaved pixels (1 grey, 2 grey and alpha, 3 RGB, 4 RGBA; rows
    // top to bottom without padding): dark paint on a light ground and light paint on
    // transparency both become coverage, cropped to their content and fitted into the
    // smallest power-of-two square from 64 to 2048. Replaces every level; the blur levels
    // follow unless skipped. False (nothing changed) without pixels.
    bool setFromImage(const uint8_t* pixels, int width, int height, int channels, bool skipBlurLevels);
    // The same, then the tone plane: the image's own brightness over the same fit.
    bool setFromImageKeepColour(const uint8_t* pixels, int width, int height, int channels,
                                bool skipBlurLevels);
    // Appends levels 1 to 5, each a box blur of the one before.
    void buildBlurLevels();

    // The cache of an image's levels, read and written only when the image lies inside
    // cacheFolder (the brush library folder). A cache is taken only when its level 0 equals
    // the one just built from the image byte for byte, so an edited image rebuilds it.
    bool readMipCache(const std::string& imagePath);
    bool readMipCache(QIODevice& device);
    void writeMipCache(const std::string& imagePath) const;

    // Decodes the image and builds the levels (loadColourFromFile: with the tone plane),
    // taking the blurs from the image's cache file or building them and, inside cacheFolder,
    // caching them. An empty cacheFolder builds without any cache file. False when the image
    // cannot be read; the stamp texture is then unchanged.
    bool loadFromFile(const std::string& imagePath, const std::filesystem::path& cacheFolder = {});
    bool loadColourFromFile(const std::string& imagePath, const std::filesystem::path& cacheFolder = {});

    // Frees the planes; size, content size and hasTone stay, and the next user loads again.
    void dropLevels();

private:
    bool loadImpl(const std::string& imagePath, const std::filesystem::path& cacheFolder, bool keepColour);
};

// Separable box blur over a side x side plane with clamped edges, integer sums divided by
// 2 * radius + 1 and truncated; source and target may not overlap.
void boxBlur(const uint8_t* source, uint8_t* target, int side, int radius);

// The image's folder joined with its file stem and ".mipcache" (UTF-8 paths).
std::string mipCachePath(const std::string& imagePath);

// True when the image lies inside folder (both made canonical; an empty folder holds nothing).
bool isInsideFolder(const std::string& imagePath, const std::filesystem::path& folder);

// The blur radius of level i (1..5) at that stamp size.
int stampBlurRadius(int size, int level);

} // namespace vesk
