#pragma once

#include <QPixmap>

namespace vesk {

class TiledCanvas;

// Small pictures of a layer for the layer list, the pick popup and the layer properties
// dialog. Rendered from the live tiles on the main thread every time they are asked for;
// nothing is cached and no tile is ever created. Both return exactly width x height device
// pixels; the canvas is fitted by its aspect and sampled nearest, margins left as background.

// The layer's pixels composited over a 4 x 4 checkerboard; a canvas without any tile shows
// a dark cross instead, so an empty layer is told from a transparent-looking one.
QPixmap renderLayerThumbnail(const TiledCanvas& canvas, int width, int height);

// The mask in grey on white: a missing tile or a transparent sample reveals (white).
QPixmap renderMaskThumbnail(const TiledCanvas& mask, int width, int height);

// The badge a type layer shows in place of its pixels: "Abc" in bold, centred on the dark
// badge background.
QPixmap typeLayerThumbnail(int width, int height);

} // namespace vesk
