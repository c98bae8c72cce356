#pragma once

#include "core/colour.h"
#include "core/core_types.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vesk {

class TiledCanvas;

// Reads the composite of the visible layers over a canvas rectangle into 8-bit RGBA rows of
// `stride` bytes (out[0] is pixel (x, y)); pixels outside the canvas are left alone. The
// layer stack's sampling read is installed here by the stroke's owner.
using LayerRegionReader =
    std::function<void(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* out, int64_t stride)>;

// The clone stamp's snapshot of the pixels around its source: an 8-bit RGBA copy of a
// canvas rectangle (of one canvas or of the visible layers), optionally flattened onto the
// background colour, with a hue/saturation/value-shifted copy while a shift is set. The
// clone branch of the rasteriser reads only this, so a clone stroke never reads its own
// fresh dabs. A fill increments `generation`, so an engine can tell its own fills from
// another owner's.
//
// Owned by one brush engine and used on its thread; only refreshAdjusted over a large
// rectangle fans out to worker threads, which it joins before returning.
class PickupCache {
public:
    std::vector<uint8_t> pixels;   // width * height * 4 bytes R, G, B, A, straight alpha
    std::vector<uint8_t> adjusted; // the shifted copy; empty while no shift is active
    int32_t x = 0;                 // canvas position of pixels[0]
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool valid = false;
    bool fillBackground = false; // flatten transparent pixels onto `background`
    Colour background{1.0f, 1.0f, 1.0f, 1.0f};
    float hueShift = 0.0f;        // degrees
    float saturationShift = 0.0f; // added to saturation (0..1)
    float valueShift = 0.0f;      // added to value (0..1)
    uint64_t generation = 0;      // + 1 on every fill

    // |hue| > 0.01 or |saturation| > 0.001 or |value| > 0.001.
    bool adjustmentActive() const;
    Rect rect() const { return {x, y, width, height}; }
    // The rectangle lies inside the cached one (an empty rectangle always does).
    bool covers(int32_t rx, int32_t ry, int32_t rw, int32_t rh) const;

    // Fill from scratch: the rectangle (zero-filled, then read from the canvas or the
    // layers), the background flattening, generation + 1, valid, and the shifted copy.
    // A rectangle of zero size gives a valid, empty snapshot. False, leaving the cache as it
    // was, when the rectangle is negative or too large to hold.
    static bool sampleLayer(PickupCache& cache, const TiledCanvas& canvas, int32_t x, int32_t y, int32_t w,
                            int32_t h);
    static bool sampleAllLayers(PickupCache& cache, const LayerRegionReader& layers, int32_t x, int32_t y,
                                int32_t w, int32_t h);

    // Makes the cache hold the rectangle: an invalid cache is filled from scratch; a valid
    // one that does not cover it grows to the union of both grown by 256 px on every side
    // (past the canvas edges too, where it holds zeros), read afresh, with every pixel it held before copied
    // back over the new read so that cached pixels keep their first snapshot.
    bool extendFromLayer(const TiledCanvas& canvas, int32_t rx, int32_t ry, int32_t rw, int32_t rh);
    bool extendFromLayers(const LayerRegionReader& layers, int32_t rx, int32_t ry, int32_t rw, int32_t rh);

    // With fillBackground, every pixel with alpha below 255 becomes
    // ((255 - a) x bg + c x a + 127) / 255 per channel with alpha 255.
    void blendBackground();

    // Rebuilds rows r0..r1 of the shifted copy (all rows when its size no longer matches),
    // or frees it when no shift is active. Parallel above 262,143 pixels, in 64-row chunks.
    void refreshAdjusted(int32_t r0, int32_t r1);

    // The snapshot's pixel at a canvas position, from the shifted copy while a shift is
    // active; transparent black outside the rectangle or while invalid.
    Colour colourAt(int32_t cx, int32_t cy) const;
    // The bytes colourAt reads: the shifted copy while a shift is active and the copy has
    // the plain pixels' size, else the plain pixels.
    const std::vector<uint8_t>& activePixels() const;

    // The pixel ceiling of one snapshot, in pixels (a 16384 x 16384 rectangle).
    static constexpr int64_t kMaxPixels = int64_t(16384) * 16384;

private:
    using Reader = std::function<void(int32_t, int32_t, int32_t, int32_t, uint8_t*, int64_t)>;
    static bool fill(PickupCache& cache, const Reader& read, int32_t x, int32_t y, int32_t w, int32_t h);
    bool extend(const Reader& read, int32_t rx, int32_t ry, int32_t rw, int32_t rh);
    void finishFill();
};

namespace strokeengine {

// The shift of one row of a cache's pixels into its shifted copy (which must be sized).
void hsvShiftRows(PickupCache& cache, int32_t row);

} // namespace strokeengine

} // namespace vesk
