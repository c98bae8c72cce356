#pragma once

#include <QImage>

namespace vesk {

struct HeatMap;

// The pictures the navigator composes its views from. Main thread or any thread: they only
// read their arguments.

// A copy in grey: each pixel g = int(0.2126 R + 0.7152 G + 0.0722 B + 0.5), opaque RGB32.
QImage greyscaleImage(const QImage& image);

// The heat map coloured over a dark panel of w x h (32, 32, 36); the plain panel while the
// map has no grid.
QImage heatmapBackdropImage(const HeatMap& heat, int width, int height);

// The overlay soft-lit onto the base (the W3C soft-light blend), weighted by the overlay's
// alpha; opaque RGB32. The base alone when either image is null.
QImage softLightOverlay(const QImage& base, const QImage& overlay);

} // namespace vesk
