#include "document/heat_map.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

enum class Mapping { Offset, FlipX, FlipY, Scale };

struct OldGrid {
    int32_t gw, gh;
    double cw, ch;
    std::vector<float> cells;

    float at(int64_t cx, int64_t cy) const {
        if (cx < 0 || cy < 0 || cx >= gw || cy >= gh)
            return 0.0f;
        return cells[size_t(cy) * size_t(gw) + size_t(cx)];
    }
};

// Positions in double: with float, a mirrored cell centre lands a hair beside the old one and
// leaks a trace of its neighbour into it.
void resample(HeatMap& map, int32_t w, int32_t h, Mapping mapping, double a, double b) {
    if (map.width <= 0 || map.height <= 0) {
        map.reset(w, h);
        return;
    }
    OldGrid old{map.width, map.height, double(std::max(map.canvasWidth, 1)),
                double(std::max(map.canvasHeight, 1)), std::move(map.cells)};
    map.reset(w, h);
    if (map.width <= 0 || map.height <= 0)
        return;
    const double cellW = double(w) / double(map.width);
    const double cellH = double(h) / double(map.height);
    const double ux = double(old.gw) / old.cw;
    const double uy = double(old.gh) / old.ch;
    for (int32_t i = 0; i < map.height; ++i) {
        const double Y = cellH * (double(i) + 0.5);
        for (int32_t j = 0; j < map.width; ++j) {
            const double X = cellW * (double(j) + 0.5);
            double x = X, y = Y;
            switch (mapping) {
            case Mapping::Offset:
                x = X - a;
                y = Y - b;
                break;
            case Mapping::FlipX:
                x = a - X;
                break;
            case Mapping::FlipY:
                y = a - Y;
                break;
            case Mapping::Scale:
                x = a * X;
                y = b * Y;
                break;
            }
            const double u = ux * x - 0.5;
            const double v = uy * y - 0.5;
            const double fcx = std::floor(u);
            const double fcy = std::floor(v);
            const double fx = u - fcx;
            const double fy = v - fcy;
            const int64_t cx = int64_t(fcx);
            const int64_t cy = int64_t(fcy);
            const float value =
                float(old.at(cx, cy) * (1.0 - fx) * (1.0 - fy) + old.at(cx + 1, cy) * fx * (1.0 - fy) +
                      old.at(cx, cy + 1) * (1.0 - fx) * fy + old.at(cx + 1, cy + 1) * fx * fy);
            map.cells[size_t(i) * size_t(map.width) + size_t(j)] = value;
            if (value > 0.0f)
                map.painted = true;
        }
    }
}

} // namespace

void HeatMap::reset(int32_t w, int32_t h) {
    canvasWidth = w;
    canvasHeight = h;
    cells.clear();
    width = 0;
    height = 0;
    painted = false;
    if (w <= 0 || h <= 0)
        return;
    const double s = std::min(1.0, double(kMaxCells) / double(std::max(w, h)));
    width = std::max<int32_t>(1, int32_t(std::lround(double(w) * s)));
    height = std::max<int32_t>(1, int32_t(std::lround(double(h) * s)));
    cells.assign(size_t(width) * size_t(height), 0.0f);
    scaleX = float(width) / float(w);
    scaleY = float(height) / float(h);
}

void HeatMap::resizeCanvas(int32_t newWidth, int32_t newHeight, int32_t dx, int32_t dy) {
    resample(*this, newWidth, newHeight, Mapping::Offset, dx, dy);
}

void HeatMap::flipHorizontal(int32_t w, int32_t h, float axis) {
    resample(*this, w, h, Mapping::FlipX, axis, 0.0);
}

void HeatMap::flipVertical(int32_t w, int32_t h, float axis) {
    resample(*this, w, h, Mapping::FlipY, axis, 0.0);
}

void HeatMap::rescale(int32_t newWidth, int32_t newHeight, float sx, float sy) {
    resample(*this, newWidth, newHeight, Mapping::Scale, sx, sy);
}

float HeatMap::cellAt(int32_t column, int32_t row) const {
    if (column < 0 || row < 0 || column >= width || row >= height)
        return 0.0f;
    return cells[size_t(row) * size_t(width) + size_t(column)];
}

} // namespace vesk
