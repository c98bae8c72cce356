/*
 * Makes a stored heat map agree with the canvas size, resampling its cells where it can and
 * otherwise starting a new grid.
 */
#include "io/wip_side_blocks.h"

#include <algorithm>

namespace vesk::wipblocks {

void fitHeatMapToCanvas(HeatMap& map, int32_t width, int32_t height) {
    if (map.cells.empty() || map.width < 1 || map.height < 1) {
        map.reset(width, height);
        return;
    }
    if (map.canvasWidth == width && map.canvasHeight == height)
        return;
    // Factors are old size over new: 2000 to 1000 gives 2.0.
    if (map.canvasWidth > 0 && map.canvasHeight > 0)
        map.rescale(width, height, float(map.canvasWidth) / float(std::max(width, 1)),
                    float(map.canvasHeight) / float(std::max(height, 1)));
    else
        map.reset(width, height);
}

} // namespace vesk::wipblocks
