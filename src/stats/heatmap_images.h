#pragma once

#include <QImage>

namespace vesk {

class Document;
struct HeatMap;

// The q-quantile (q clamped to 0..1) of the grid's cells above 0, found by selection; 0 when
// no cell is above 0.
float heatmapPeak(const HeatMap& heat, float q);
// The grid as a 16-bit greyscale height image (cells over the 0.995 peak), scaled smoothly to
// width x height ignoring the aspect ratio; null for an empty grid or a side below 1.
QImage heatmapToImage(const HeatMap& heat, int width, int height);

namespace heatmap {

// The heat through the colour ramp (dark blue, blue, green, yellow, orange, white), faded out
// below 15 % of the peak, scaled smoothly to width x height; null for an empty grid or a side
// below 1. Not premultiplied ARGB32.
QImage colourise(const HeatMap& heat, int width, int height);
// The painting as its luminance over white, with the colourised heat soft-lit on top; opaque.
// A null picture is returned as it is.
QImage greyscaleSoftLight(const HeatMap& heat, const QImage& picture);
// greyscaleSoftLight of the document's heat map and its painting flattened over the canvas
// colour; null for an empty canvas. Main thread (reads the document's tiles).
QImage renderGreyscaleComposite(const Document& document);

} // namespace heatmap
} // namespace vesk
