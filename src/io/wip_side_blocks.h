#pragma once

#include "document/document_stats.h"
#include "document/fill_data.h"
#include "document/heat_map.h"

#include <QByteArray>

#include <vector>

// The document's side records as documents store them. Debt: the heat-map and statistics
// blocks belong to the statistics subsystem; they live here until it lands and keep the
// stored layout, so files written now stay readable then.
namespace vesk::wipblocks {

// "VHM1", version 1, columns, rows, canvas width and height (a big-endian QDataStream), then
// the cells as little-endian floats, qCompress level 6, as a QDataStream byte array.
QByteArray serialiseHeatMap(const HeatMap& map);
// False, leaving the map as it was, for anything but a whole version-1 block whose cells
// inflate to exactly columns x rows floats (the length prefix is checked before inflating).
bool deserialiseHeatMap(HeatMap& map, const QByteArray& block);
// Empty grid: reset; stored for another canvas size: resampled; same size: kept.
void fitHeatMapToCanvas(HeatMap& map, int32_t width, int32_t height);

// Compact JSON of the statistics, one key per counter.
QByteArray statsToJson(const PaintStats& stats);
// False, leaving the record as it was, unless the bytes are a JSON object; missing keys keep
// their value.
bool statsFromJson(PaintStats& stats, const QByteArray& json);

} // namespace vesk::wipblocks
