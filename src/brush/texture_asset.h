#pragma once

#include "core/colour.h"

#include <QIODevice>
#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk {

struct TexturePreset;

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

    // Grey only from 8-bit interleaved pixels (1 to 4 channels, rows without padding): the
    // first channel below three channels, the texture grey rule of R, G, B otherwise.
    bool setFromPixels(const uint8_t* pixels, int32_t w, int32_t h, int32_t channels);
    // Colour (grey repeated, alpha 255 where missing) and the grey made from it.
    bool setColourFromPixels(const uint8_t* pixels, int32_t w, int32_t h, int32_t channels);
    // An image file (kept in colour when it has three or four channels) or a ".vtex" file.
    // False, the asset unchanged, when it cannot be read.
    bool loadFromFile(const std::string& filePath);
    // Frees both planes; the size, name and path stay, so hasPixels() is false until loaded.
    void dropLevels();

    // ".vtex": readVtex fills the entry (id, name, thumbnail, a new asset); readVtexHeader
    // reads as far as the thumbnail, skipping the grey plane, and leaves the asset absent.
    // Sizes are checked against the bytes left before any plane is allocated.
    static bool readVtex(const std::string& filePath, TexturePreset& entry);
    static bool readVtexHeader(const std::string& filePath, TexturePreset& entry, bool& hasColour);
    static bool readVtex(QIODevice& device, const std::string& filePath, TexturePreset& entry,
                         bool headerOnly, bool* hasColour);
    // Writes version 2 durably; false, the previous file whole, when it could not, or when
    // the entry's asset has no pixels (nothing is written then).
    static bool writeVtex(const std::string& filePath, const TexturePreset& entry);
    static QByteArray vtexBytes(const TexturePreset& entry);
};

// A new asset from an image: grey = truncation of 0.299 R + 0.587 G + 0.114 B, with the
// colour plane kept when keepColour is set. Null for a null or empty image. Id and name
// are left empty for the library to fill.
std::shared_ptr<TextureAsset> makeTextureAsset(const QImage& image, bool keepColour);

} // namespace vesk
