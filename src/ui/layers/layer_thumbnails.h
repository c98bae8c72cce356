#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <cstdint>

class QWidget;

namespace vesk {

class TiledCanvas;
enum class AdjustmentType : uint8_t;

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

// The badge of an adjustment layer: its kind's short name ("LVL", "CRV" ...), "ADJ" for a kind
// this program does not know, in the type badge's font on the same background.
QPixmap adjustmentLayerThumbnail(AdjustmentType type, int width, int height);

// The badge of a group folder: a folder outline, open or closed, in the badge's warm pen.
QPixmap groupLayerThumbnail(bool open, int width, int height);

// An icon of one pixmap: the SVG at size x size logical pixels for the widget's device pixel
// ratio (the device size rounded half away from zero). Transparent when the SVG does not load.
// Rendered afresh on every call: the rows are rebuilt after every change, and a screen move
// changes the ratio.
QIcon layerIconFromSvg(const QWidget* widget, const QString& resourcePath, int size);

} // namespace vesk
