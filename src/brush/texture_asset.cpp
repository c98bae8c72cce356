/*
 * Holds tiling patterns as byte planes, samples them with wrap-around, and moves them between
 * images, raw pixels and the binary .vtex format. Every route that loads colour derives the grey
 * plane from it with one integer rule, so the two planes agree. Sampling checks the planes first
 * and then reads them without changing anything. Routes that replace or free planes finish by
 * advancing the generation counter, which is how copies held elsewhere learn that they are stale.
 */
#include "brush/texture_asset.h"

#include "brush/asset_stream.h"
#include "brush/image_file.h"
#include "brush/texture_library.h"
#include "brush/texture_parallel_for.h"
#include "core/durable_save_file.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace vesk {

namespace {

// Neighbour columns (or rows) and the weight of the second one for one axis of a
// wrapped bilinear lookup at pattern coordinate t over n pixels.
struct Axis {
    int32_t i0 = 0;
    int32_t i1 = 0;
    float f = 0.0f;
};

// Integer weights per mille give the exact truncation of 0.299 R + 0.587 G + 0.114 B. In
// floating point, colours whose sum is a whole number (0, 72, 24 is exactly 45) can land a
// hair below it and truncate one step too dark.
inline uint8_t greyOf(uint8_t r, uint8_t g, uint8_t b) {
    // The weights add up to 1000, so equal channels come back unchanged: 90, 90, 90 gives 90000 /
    // 1000 = 90.
    return static_cast<uint8_t>(std::min<uint32_t>((299u * r + 587u * g + 114u * b) / 1000u, 255u));
}

// Limits on what a file header may claim. At the largest side a plane has 16384 x 16384 =
// 268435456 pixels, which is why byte counts are kept in 64 bits.
constexpr int32_t kMaxVtexSide = 16384;
constexpr uint32_t kMaxVtexId = 64;
constexpr uint32_t kMaxVtexName = 1024;
// Thumbnail length in bytes. It is fixed and not stored in the file, so reader and writer must
// both use this constant.
constexpr int64_t kVtexThumbnail = 4096;

// Grey from the colour plane (R, G, B, A per pixel), as every colour load makes it.
void greyFromColour(const uint8_t* colour, uint8_t* grey, int64_t count) {
    // Each index writes only its own grey byte, so the ranges can run at the same time without
    // locking.
    texture::parallelForRows(int64_t{0}, count, [colour, grey](int64_t begin, int64_t end) {
        for (int64_t i = begin; i < end; ++i) {
            const uint8_t* p = colour + i * 4;
            grey[i] = greyOf(p[0], p[1], p[2]);
        }
    });
}

// Needs n of at least 1, which callers ensure through hasPixels. Pixel centres lie at half steps,
// hence the 0.5: with n = 4 and t = 0, p is -0.5, so f is 0.5, i0 wraps from -1 to 3 and i1 is 0,
// an even mix of the last and first pixels across the seam.
Axis wrapAxis(float t, int32_t n) {
    float p = static_cast<float>(n) * t - 0.5f;
    if (!std::isfinite(p)) {
        p = 0.0f; // a broken coordinate samples somewhere defined rather than indexing wildly
    }
    const float p0 = std::floor(p);
    Axis a;
    a.f = p - p0;
    // The modulo runs in double so that coordinates far from the origin neither overflow
    // an integer nor land outside 0..n - 1.
    const double nd = static_cast<double>(n);
    double w = std::fmod(static_cast<double>(p0), nd);
    if (w < 0.0) {
        // fmod keeps the sign of its first argument, so positions left of the origin need one more
        // period.
        w += nd;
    }
    a.i0 = std::clamp(static_cast<int32_t>(w), 0, n - 1);
    // With a single pixel both neighbours are index 0, and the blend returns that pixel.
    a.i1 = a.i0 + 1 == n ? 0 : a.i0 + 1;
    return a;
}

} // namespace

bool TextureAsset::hasPixels() const {
    // The factors are widened before multiplying so that large sizes do not overflow 32 bits. A
    // longer plane than needed also passes.
    return width > 0 && height > 0 &&
           greyPixels.size() >= static_cast<size_t>(width) * static_cast<size_t>(height);
}

bool TextureAsset::hasColour() const {
    // Requires the grey plane as well, so a colour plane alone does not count.
    return hasPixels() && colourPixels.size() >= static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
}

float TextureAsset::sample(float u, float v) const {
    if (!hasPixels()) {
        return 0.5f;
    }
    const Axis ax = wrapAxis(u, width);
    const Axis ay = wrapAxis(v, height);
    const size_t w = static_cast<size_t>(width);
    auto b = [&](int32_t x, int32_t y) {
        return static_cast<float>(greyPixels[static_cast<size_t>(y) * w + static_cast<size_t>(x)]) / 255.0f;
    };
    // Blends along x in both rows, then between the rows along y.
    const float top = b(ax.i0, ay.i0) + (b(ax.i1, ay.i0) - b(ax.i0, ay.i0)) * ax.f;
    const float bottom = b(ax.i0, ay.i1) + (b(ax.i1, ay.i1) - b(ax.i0, ay.i1)) * ax.f;
    return top + (bottom - top) * ay.f;
}

Colour TextureAsset::sampleColour(float u, float v) const {
    // An asset without any pixels ends up here too and yields opaque mid grey, since sample
    // returns 0.5 for it.
    if (!hasColour()) {
        const float g = sample(u, v);
        return Colour{g, g, g, 1.0f};
    }
    const Axis ax = wrapAxis(u, width);
    const Axis ay = wrapAxis(v, height);
    const size_t w = static_cast<size_t>(width);
    float out[4];
    // The four channels are blended independently; colour is not weighted by alpha.
    for (int c = 0; c < 4; ++c) {
        auto b = [&](int32_t x, int32_t y) {
            const size_t at =
                (static_cast<size_t>(y) * w + static_cast<size_t>(x)) * 4 + static_cast<size_t>(c);
            return static_cast<float>(colourPixels[at]) / 255.0f;
        };
        const float top = b(ax.i0, ay.i0) + (b(ax.i1, ay.i0) - b(ax.i0, ay.i0)) * ax.f;
        const float bottom = b(ax.i0, ay.i1) + (b(ax.i1, ay.i1) - b(ax.i0, ay.i1)) * ax.f;
        out[c] = top + (bottom - top) * ay.f;
    }
    return Colour{out[0], out[1], out[2], out[3]};
}

std::shared_ptr<TextureAsset> makeTextureAsset(const QImage& image, bool keepColour) {
    if (image.isNull()) {
        return nullptr;
    }
    // Fixes the byte order to R, G, B, A, which both the grey rule and the colour plane rely on.
    const QImage rgba =
        image.format() == QImage::Format_RGBA8888 ? image : image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull() || rgba.width() <= 0 || rgba.height() <= 0) {
        return nullptr; // an empty image, or a conversion that ran out of memory
    }
    const int32_t width = rgba.width();
    const int32_t height = rgba.height();
    const int64_t count = static_cast<int64_t>(width) * height;

    // Rows of a QImage are padded to 32 bits; repack them tightly first.
    std::vector<uint8_t> packed(static_cast<size_t>(count) * 4);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int32_t y = 0; y < height; ++y) {
        std::memcpy(packed.data() + static_cast<size_t>(y) * rowBytes, rgba.constScanLine(y), rowBytes);
    }

    auto asset = std::make_shared<TextureAsset>();
    asset->width = width;
    asset->height = height;
    asset->greyPixels.resize(static_cast<size_t>(count));
    uint8_t* grey = asset->greyPixels.data();
    const uint8_t* src = packed.data();
    // Has to run before the move below, because src points into the packed buffer.
    greyFromColour(src, grey, count);
    if (keepColour) {
        asset->colourPixels = std::move(packed);
    }
    asset->markChanged();
    return asset;
}

// The input must not point into this asset's own planes: they are freed or resized before the
// pixels are read.
bool TextureAsset::setFromPixels(const uint8_t* pixels, int32_t w, int32_t h, int32_t channels) {
    if (!pixels || w < 1 || h < 1 || channels < 1 || channels > 4) {
        return false;
    }
    const int64_t count = int64_t(w) * h;
    width = w;
    height = h;
    // Swapping with an empty vector releases the memory at once and makes hasColour false, so no
    // colour from an earlier pattern outlives the new grey.
    std::vector<uint8_t>().swap(colourPixels);
    greyPixels.resize(size_t(count));
    uint8_t* grey = greyPixels.data();
    texture::parallelForRows(int64_t{0}, count, [=](int64_t begin, int64_t end) {
        for (int64_t i = begin; i < end; ++i) {
            const uint8_t* p = pixels + i * channels;
            grey[i] = channels < 3 ? p[0] : greyOf(p[0], p[1], p[2]);
        }
    });
    markChanged();
    return true;
}

// As with setFromPixels, the input must not alias the asset's planes. Arguments are checked before
// anything is modified, so a refusal leaves the asset as it was.
bool TextureAsset::setColourFromPixels(const uint8_t* pixels, int32_t w, int32_t h, int32_t channels) {
    if (!pixels || w < 1 || h < 1 || channels < 1 || channels > 4) {
        return false;
    }
    const int64_t count = int64_t(w) * h;
    width = w;
    height = h;
    colourPixels.resize(size_t(count) * 4);
    greyPixels.resize(size_t(count));
    uint8_t* colour = colourPixels.data();
    uint8_t* grey = greyPixels.data();
    texture::parallelForRows(int64_t{0}, count, [=](int64_t begin, int64_t end) {
        for (int64_t i = begin; i < end; ++i) {
            const uint8_t* p = pixels + i * channels;
            uint8_t* c = colour + i * 4;
            c[0] = p[0];
            c[1] = channels >= 2 ? p[1] : p[0];
            c[2] = channels >= 3 ? p[2] : p[0];
            c[3] = channels >= 4 ? p[3] : 255;
            // Computed from the expanded colour rather than the input, so a one-channel source
            // keeps its exact values as grey.
            grey[i] = greyOf(c[0], c[1], c[2]);
        }
    });
    markChanged();
    return true;
}

bool TextureAsset::loadFromFile(const std::string& filePath) {
    const std::filesystem::path p(filePath);
    if (p.extension().string() != ".vtex") {
        int w = 0, h = 0, c = 0;
        DecodedPixels pixels = decodeImageFile(filePath, w, h, c, 0);
        if (!pixels) {
            return false;
        }
        const bool ok =
            c <= 2 ? setFromPixels(pixels.get(), w, h, c) : setColourFromPixels(pixels.get(), w, h, c);
        if (!ok) {
            return false;
        }
        // Set only after the pixels were accepted, so a failed load keeps the old path and name.
        // The id is left alone on this route.
        path = filePath;
        name = p.stem().string();
        return true;
    }
    TexturePreset entry;
    if (!readVtex(filePath, entry) || !entry.asset) {
        return false;
    }
    // The move also brings over the new asset's own counter, which is 1 after reading and could
    // match a count that a copy has already seen. Restoring the old one and advancing it keeps the
    // count rising: 7 becomes 8.
    const uint64_t before = generation;
    *this = std::move(*entry.asset);
    generation = before;
    markChanged();
    return true;
}

void TextureAsset::dropLevels() {
    // clear() would keep the capacity allocated; the swap gives it back.
    std::vector<uint8_t>().swap(greyPixels);
    std::vector<uint8_t>().swap(colourPixels);
    markChanged();
}

// Everything is read into a local entry that is moved out only at the end, so a failure part way
// leaves the caller's entry untouched. The reads must follow the field order that vtexBytes
// writes.
bool TextureAsset::readVtex(QIODevice& device, const std::string& filePath, TexturePreset& entry,
                            bool headerOnly, bool* hasColour) {
    AssetReader in(device);
    uint32_t version = 0;
    TexturePreset read;
    int32_t w = 0, h = 0;
    if (!in.readMagic("VTEX") || !in.readU32(version) || (version != 1 && version != 2) ||
        !in.readText(read.id, kMaxVtexId) || !in.readText(read.name, kMaxVtexName) || !in.readI32(w) ||
        !in.readI32(h) || w < 1 || h < 1 || w > kMaxVtexSide || h > kMaxVtexSide) {
        return false;
    }
    const int64_t count = int64_t(w) * h;
    std::vector<uint8_t> grey;
    // The grey plane sits before the thumbnail, so a header read has to step over it to get there.
    if (headerOnly ? !in.skip(count) : !in.readBytes(grey, count)) {
        return false;
    }
    if (!in.readBytes(read.thumbnail, kVtexThumbnail)) {
        return false;
    }
    uint8_t colourFlag = 0;
    // Version 1 ends with the thumbnail, so its colour flag stays 0.
    if (version == 2 && in.remaining() > 0) {
        in.readU8(colourFlag);
    }
    if (headerOnly) {
        if (hasColour) {
            *hasColour = colourFlag != 0;
        }
        // Here the answer rests on the flag alone; the colour bytes are not read. A full read asks
        // the loaded asset instead.
        read.hasColour = colourFlag != 0;
        entry = std::move(read);
        return true;
    }
    auto asset = std::make_shared<TextureAsset>();
    asset->width = w;
    asset->height = h;
    if (colourFlag != 0) {
        // Checked against what is left before the plane is allocated.
        if (!in.readBytes(asset->colourPixels, count * 4)) {
            return false;
        }
        // The grey plane stored in the file is overwritten with one made from the colour, so a
        // coloured pattern samples as if freshly imported.
        grey.resize(size_t(count));
        greyFromColour(asset->colourPixels.data(), grey.data(), count);
    }
    asset->greyPixels = std::move(grey);
    asset->name = read.name;
    asset->id = read.id;
    asset->path = filePath;
    asset->markChanged();
    read.hasColour = asset->hasColour();
    read.asset = std::move(asset);
    if (hasColour) {
        *hasColour = read.hasColour;
    }
    entry = std::move(read);
    return true;
}

bool TextureAsset::readVtex(const std::string& filePath, TexturePreset& entry) {
    QFile file(QString::fromStdString(filePath));
    return file.open(QIODevice::ReadOnly) && readVtex(file, filePath, entry, false, nullptr);
}

bool TextureAsset::readVtexHeader(const std::string& filePath, TexturePreset& entry, bool& hasColour) {
    QFile file(QString::fromStdString(filePath));
    return file.open(QIODevice::ReadOnly) && readVtex(file, filePath, entry, true, &hasColour);
}

// An empty result means that there is nothing to save; a real file has at least its four-byte tag,
// so writeVtex can tell the two apart.
QByteArray TextureAsset::vtexBytes(const TexturePreset& entry) {
    const TextureAsset* asset = entry.asset.get();
    if (!asset || !asset->hasPixels()) {
        return {};
    }
    const size_t count = size_t(asset->width) * size_t(asset->height);
    AssetWriter out;
    out.raw("VTEX", 4);
    out.u32(2);
    out.text(entry.id);
    out.text(entry.name);
    out.i32(asset->width);
    out.i32(asset->height);
    // Writes exactly width x height bytes even if the plane is longer, because the reader works
    // out the length from the size.
    out.raw(asset->greyPixels.data(), count);
    std::vector<uint8_t> thumb = entry.thumbnail;
    // Pads a short or absent thumbnail with zeros and cuts a long one, since the reader takes
    // exactly 4096 bytes and looks for the colour flag right after them.
    thumb.resize(size_t(kVtexThumbnail), 0);
    out.raw(thumb.data(), thumb.size());
    const bool colour = asset->hasColour();
    out.u8(colour ? 1 : 0);
    if (colour) {
        out.raw(asset->colourPixels.data(), count * 4);
    }
    return out.bytes();
}

bool TextureAsset::writeVtex(const std::string& filePath, const TexturePreset& entry) {
    const QByteArray bytes = vtexBytes(entry);
    return !bytes.isEmpty() && saveFileDurably(QString::fromStdString(filePath), bytes);
}

} // namespace vesk
