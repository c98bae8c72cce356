/*
 * Raises or lowers the values of a grid of cells laid over the canvas, with scaleX and scaleY
 * turning canvas pixels into cells. One method asks a coverage function once per cell, at the
 * cell's centre; the other averages the bytes of a mask over each cell. Both leave the grid alone
 * on unusable input, clamp the rectangle to the grid, keep lowered cells at 0 or above, and set
 * painted only when adding.
 */
#include "document/heat_map.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vesk {

void HeatMap::addCoverage(int32_t x, int32_t y, int32_t w, int32_t h, float amount, bool erase,
                          const std::function<float(int32_t, int32_t)>& coverageAt) {
    // The negated comparisons also turn away NaN, which a plain <= 0 test would let through. The
    // size check keeps the index arithmetic below inside cells.
    if (width <= 0 || height <= 0 || cells.size() != size_t(width) * size_t(height) || w <= 0 || h <= 0 ||
        !(amount > 0.0f) || !(scaleX > 0.0f) || !(scaleY > 0.0f) || !coverageAt)
        return;
    // Rounding outwards covers partly touched cells: with scaleX 0.25, x 10 and w 8, the columns
    // run from floor(2.5) = 2 to ceil(4.5) = 5. The centre of column 5 is canvas x 22, past the
    // rectangle's end at 18, so coverageAt must cope with points outside it.
    const int32_t c0 = std::max(0, int32_t(std::floor(double(x) * scaleX)));
    const int32_t c1 = std::min(int32_t(std::ceil((double(x) + w) * scaleX)), width - 1);
    const int32_t r0 = std::max(0, int32_t(std::floor(double(y) * scaleY)));
    const int32_t r1 = std::min(int32_t(std::ceil((double(y) + h) * scaleY)), height - 1);
    for (int32_t row = r0; row <= r1; ++row) {
        const int32_t py = int32_t((double(row) + 0.5) / scaleY);
        for (int32_t column = c0; column <= c1; ++column) {
            const float coverage = coverageAt(int32_t((double(column) + 0.5) / scaleX), py);
            if (!(coverage > 0.0f))
                continue;
            float& cell = cells[size_t(row) * size_t(width) + size_t(column)];
            // Coverage is capped at 1, so one call moves a cell by at most amount * 50: coverage
            // 0.8 at amount 0.5 gives 20. Erasing stops at 0, while adding has no upper limit
            // here.
            const float add = std::min(coverage, 1.0f) * amount * 50.0f;
            cell = erase ? std::max(0.0f, cell - add) : cell + add;
            if (!erase)
                painted = true;
        }
    }
}

void HeatMap::addMask(const uint8_t* mask, int32_t w, int32_t h, int32_t bytesPerLine, int32_t x, int32_t y,
                      float strength, bool carve) {
    if (width <= 0 || height <= 0 || cells.size() != size_t(width) * size_t(height) || !mask || w <= 0 ||
        h <= 0 || bytesPerLine <= 0 || !(strength > 0.0f) || !(scaleX > 0.0f) || !(scaleY > 0.0f))
        return;
    const int64_t c0 = std::max<int64_t>(0, int64_t(std::floor(double(x) * scaleX)));
    const int64_t c1 = std::min<int64_t>(int64_t(std::ceil((double(x) + w) * scaleX)), width - 1);
    const int64_t r0 = std::max<int64_t>(0, int64_t(std::floor(double(y) * scaleY)));
    const int64_t r1 = std::min<int64_t>(int64_t(std::ceil((double(y) + h) * scaleY)), height - 1);
    if (c1 < c0 || r1 < r0)
        return;
    const int64_t area = int64_t(w) * int64_t(h);
    int64_t step = 1;
    // Thins large masks to roughly a million samples. A 4096 x 4096 mask has 16777216 pixels; step
    // 3 still leaves 1864135, step 4 leaves 1048576 and ends the loop.
    if (area >= 1048577) {
        step = 2;
        while (area / (step * step) > 1048576)
            ++step;
    }
    const size_t columns = size_t(c1 - c0 + 1);
    std::vector<float> sum(columns * size_t(r1 - r0 + 1), 0.0f);
    // Tells a cell no sample reached from one whose samples were all 0.
    std::vector<uint32_t> count(sum.size(), 0u);
    // Only the mask rows and columns that land on the canvas are read: a shape reaching past
    // an edge, or a wrap-around copy, would otherwise address cells outside the grid.
    for (int64_t row = 0; row < h; row += step) {
        const int64_t py = int64_t(y) + row;
        if (py < 0 || py >= canvasHeight)
            continue;
        const int64_t cy = int64_t(double(py) * scaleY);
        if (cy < r0 || cy > r1)
            continue;
        const uint8_t* line = mask + row * int64_t(bytesPerLine);
        for (int64_t column = 0; column < w; column += step) {
            const int64_t px = int64_t(x) + column;
            if (px < 0 || px >= canvasWidth)
                continue;
            const int64_t cx = int64_t(double(px) * scaleX);
            if (cx < c0 || cx > c1)
                continue;
            const size_t at = size_t(cy - r0) * columns + size_t(cx - c0);
            sum[at] += float(line[column]) / 255.0f;
            ++count[at];
        }
    }
    const float gain = strength * 50.0f * (carve ? -1.0f : 1.0f);
    bool changed = false;
    for (int64_t row = r0; row <= r1; ++row) {
        for (int64_t column = c0; column <= c1; ++column) {
            const size_t at = size_t(row - r0) * columns + size_t(column - c0);
            if (count[at] == 0)
                continue;
            // The mean keeps the result independent of how many pixels were sampled per cell.
            // Samples of 51 give 0.2, which at strength 0.5 adds 5.
            const float mean = sum[at] / float(count[at]);
            if (!(mean > 0.0f))
                continue;
            float& cell = cells[size_t(row) * size_t(width) + size_t(column)];
            const float next = std::max(0.0f, cell + mean * gain);
            // Carving a cell already at 0, or adding too little to alter the float, does not count
            // as a change.
            if (next != cell)
                changed = true;
            cell = next;
        }
    }
    if (changed && !carve)
        painted = true;
}

} // namespace vesk
