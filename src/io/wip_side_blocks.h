#pragma once

#include "document/heat_map.h"

#include <cstdint>

// The document's side records as documents store them. The heat map and the statistics
// write and read their own blocks; what is left here is fitting a read grid to the canvas.
namespace vesk::wipblocks {

// Empty grid: reset; stored for another canvas size: resampled; same size: kept.
void fitHeatMapToCanvas(HeatMap& map, int32_t width, int32_t height);

} // namespace vesk::wipblocks
