#include "document/heat_map.h"

#include <algorithm>
#include <array>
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

namespace {

// The rim profile by squared distance over the radius squared, 512 steps: 1 inside 0.6 of the
// radius, then smoothstep down to 0 at the edge.
const std::array<float, 512>& dabProfile() {
    static const std::array<float, 512> profile = [] {
        std::array<float, 512> p{};
        for (int i = 0; i < 512; ++i) {
            const float t = std::sqrt(float(i) / 511.0f);
            if (t <= 0.6f) {
                p[size_t(i)] = 1.0f;
            } else {
                const float u = 1.0f - (t - 0.6f) / 0.4f;
                p[size_t(i)] = (3.0f - 2.0f * u) * u * u;
            }
        }
        return p;
    }();
    return profile;
}

} // namespace

void HeatMap::stampDab(float x, float y, float radius, float weight, bool eraser) {
    if (width <= 0 || height <= 0 || cells.size() < size_t(width) * size_t(height) || !(weight > 0.0f))
        return;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(radius))
        return;
    const std::array<float, 512>& profile = dabProfile();
    const float cx = x * scaleX;
    const float cy = y * scaleY;
    const float r = std::clamp(radius * scaleX, 0.75f, 192.0f);
    const float w = eraser ? -weight : weight;
    const float r2 = r * r;
    const double rowLo = std::max(0.0, std::floor(double(cy) - r));
    const double rowHi = std::min(double(height - 1), std::ceil(double(cy) + r));
    const double colLo = std::max(0.0, std::floor(double(cx) - r));
    const double colHi = std::min(double(width - 1), std::ceil(double(cx) + r));
    if (rowLo > rowHi || colLo > colHi)
        return;
    for (int32_t row = int32_t(rowLo); row <= int32_t(rowHi); ++row) {
        const float dy = float(row) + 0.5f - cy;
        const float rest = r2 - dy * dy;
        if (!(rest > 0.0f))
            continue;
        const float h = std::sqrt(rest);
        const int32_t c0 = int32_t(std::max(colLo, std::floor(double(cx) - h)));
        const int32_t c1 = int32_t(std::min(colHi, std::ceil(double(cx) + h)));
        int32_t core0 = 1, core1 = 0; // empty unless the row crosses the core
        const float coreRest = 0.36f * r2 - dy * dy;
        if (coreRest > 0.0f) {
            const float c = std::sqrt(coreRest);
            core0 = int32_t(std::ceil(cx - c + 0.5f));
            core1 = int32_t(std::floor(cx + c - 0.5f));
        }
        float* line = cells.data() + size_t(row) * size_t(width);
        for (int32_t col = c0; col <= c1; ++col) {
            float& cell = line[col];
            if (col >= core0 && col <= core1) {
                cell = eraser ? std::max(0.0f, cell + w) : cell + w;
                continue;
            }
            const float dx = float(col) + 0.5f - cx;
            const float d = (dx * dx + dy * dy) / r2;
            if (d < 1.0f)
                cell = std::max(0.0f, cell + profile[size_t(std::min(511, int(d * 511.0f)))] * w);
        }
    }
    if (!eraser)
        painted = true;
}

} // namespace vesk
