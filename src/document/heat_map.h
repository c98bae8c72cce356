#pragma once

#include "core/pixel_bytes.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <functional>
#include <vector>

namespace vesk {

class Document;

// Where on the canvas a painting has been worked: a coarse grid of float weights, at most
// 1024 cells on its longer side, that strokes add to and the statistics dialog shows. It
// follows the canvas through flips and resizes by re-sampling, so the values move with
// the paint; the sum over the grid is not kept.
//
// A plain value on the main thread.
struct HeatMap {
    static constexpr int32_t kMaxCells = 1024;

    int32_t width = 0; // grid size in cells; 0 x 0 before the first reset
    int32_t height = 0;
    int32_t canvasWidth = 0; // canvas size the grid was made for
    int32_t canvasHeight = 0;
    float scaleX = 0.0f; // cells per canvas pixel
    float scaleY = 0.0f;
    bool painted = false; // some cell has received paint
    // width x height, row-major. A fresh grid's zeros are the allocator's untouched pages, so a
    // painting holds memory for its grid only where strokes have reached.
    std::vector<float, PixelAllocator<float>> cells;

    // A zeroed grid for a canvas of w x h: the canvas scaled down to fit kMaxCells, at least
    // one cell each way. A size that is not positive leaves an empty grid (the scales kept).
    void reset(int32_t w, int32_t h);

    // Re-sampling of the grid onto a canvas of another size or orientation. Each maps the
    // centre of every new cell to a position on the old canvas and mixes the four old cells
    // around it bilinearly (cells outside the old grid count as 0). An empty old grid only
    // resets to the new size.
    void resizeCanvas(int32_t newWidth, int32_t newHeight, int32_t dx, int32_t dy); // old = new - (dx, dy)
    void flipHorizontal(int32_t w, int32_t h, float axis);                          // old x = axis - x
    void flipVertical(int32_t w, int32_t h, float axis);                            // old y = axis - y
    void rescale(int32_t newWidth, int32_t newHeight, float sx, float sy);          // old = (sx x, sy y)

    float cellAt(int32_t column, int32_t row) const;

    // One dab of a stroke at canvas (x, y) with radius and weight in pixels: a flat core out
    // to 60 % of the radius and a smooth rim beyond; an erasing dab takes weight away (never
    // below 0). Nothing on an empty grid or for a weight of 0 or less.
    void stampDab(float x, float y, float radius, float weight, bool eraser);

    // An area filled at once (a gradient): every cell meeting the canvas area x, y, w, h reads
    // coverageAt at the canvas pixel under its centre and adds min(coverage, 1) x amount x 50
    // (takes it away with erase, never below 0). Coverage of 0 or less leaves a cell alone.
    // Nothing on an empty grid or area or for an amount of 0 or less.
    void addCoverage(int32_t x, int32_t y, int32_t w, int32_t h, float amount, bool erase,
                     const std::function<float(int32_t canvasX, int32_t canvasY)>& coverageAt);

    // A shape painted at once (lasso paint): the w x h mask bytes (bytesPerLine apart) lie with
    // their corner at canvas (x, y), which may be off the canvas. Every cell the mask meets
    // takes the mean of the mask bytes / 255 over the samples that fall in it, times strength
    // x 50 (taken away with carve, never below 0); masks above 1048576 pixels are read on a
    // coarser grid. Samples whose pixel lies off the canvas count nowhere. Nothing on an
    // empty grid, without a mask or a size, or for a strength of 0 or less.
    void addMask(const uint8_t* mask, int32_t w, int32_t h, int32_t bytesPerLine, int32_t x, int32_t y,
                 float strength, bool carve);

    // The "VHM1" block of the .wip file: tag, version 1, grid and canvas sizes (big-endian
    // QDataStream, Qt 6.0), then the cells as little-endian floats through qCompress level 6.
    QByteArray serialise() const;
    // Takes a whole version-1 block whose grid sides lie in 1..8192 and whose cells inflate to
    // exactly the grid; anything else returns false and leaves the map as it was. The length
    // prefix is checked before inflating, so a crafted one allocates nothing.
    bool readBlock(const QByteArray& block);
};

// The q-quantile (0..1) of the positive cells; 0 when none is positive.
float heatmapPeak(const HeatMap& map, float q);

// The grid as a 16-bit greyscale height image (cells over the 99.5 % peak), scaled to
// width x height; null for an empty grid or a side below 1.
QImage heatmapToImage(const HeatMap& map, int width, int height);

namespace heatmap {

// The heat through the colour ramp (dark blue, cyan, green, yellow, orange, white), faint
// below 15 % of the peak, as straight-alpha ARGB scaled to width x height; null for an empty
// grid or a side below 1.
QImage colourise(const HeatMap& map, int width, int height);

// The painting as luminance over white with the heat soft-lit on top, opaque; a null
// painting is returned as it is.
QImage greyscaleSoftLight(const HeatMap& map, const QImage& painting);

// greyscaleSoftLight of the document flattened over its canvas colour; null when it has
// nothing to flatten.
QImage renderGreyscaleComposite(const Document& document);

} // namespace heatmap

} // namespace vesk
