#include "document/heat_map.h"

#include <algorithm>
#include <cmath>

namespace vesk {

void HeatMap::addCoverage(int32_t x, int32_t y, int32_t w, int32_t h, float amount, bool erase,
                          const std::function<float(int32_t, int32_t)>& coverageAt) {
    if (width <= 0 || height <= 0 || cells.size() != size_t(width) * size_t(height) || w <= 0 || h <= 0 ||
        !(amount > 0.0f) || !(scaleX > 0.0f) || !(scaleY > 0.0f) || !coverageAt)
        return;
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
            const float add = std::min(coverage, 1.0f) * amount * 50.0f;
            cell = erase ? std::max(0.0f, cell - add) : cell + add;
            if (!erase)
                painted = true;
        }
    }
}

} // namespace vesk
