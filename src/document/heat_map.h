#pragma once

#include <cstdint>
#include <vector>

namespace vesk {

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
    bool painted = false;     // some cell has received paint
    std::vector<float> cells; // width x height, row-major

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
};

} // namespace vesk
