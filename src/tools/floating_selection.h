#pragma once

#include <QImage>

#include <cstdint>

#include "core/core_types.h"
#include "document/edit_target_ref.h"
#include "document/selection/selection.h"

namespace vesk {

class TiledCanvas;

// The move tool's floating pixels: the selected part of a canvas lifted out as an image with
// the selection bytes it was lifted with, carried by a whole-pixel offset until it is put
// down again. One per canvas widget. Main thread only.
class FloatingSelection {
public:
    QImage image;             // Format_RGBA8888, straight alpha
    Selection coverage{0, 0}; // the selection bytes of the lifted area, image-sized
    int32_t originX = 0;      // canvas position of the image's top-left when lifted
    int32_t originY = 0;
    int32_t offsetX = 0; // whole-pixel offset of the drag since then
    int32_t offsetY = 0;
    bool active = false;
    EditTargetRef source; // the canvas the pixels were lifted from, where they go down again

    // Lifts the selected pixels of `source` (within the selection's bounds) into the image,
    // weighted by the selection bytes. Cutting also takes them out of the source: a pixel
    // selected by s keeps (1 - s/255) of its alpha, and from s 253 on it is cleared outright.
    // Nothing happens for a selection without selected pixels.
    void liftFrom(TiledCanvas& source, const Selection& selection, bool cut);

    // Where the image lies now (origin plus offset, the image's size), not clipped.
    Rect placedRect() const;

    // Composites the image over `target` at its current place and empties the record. Pixels
    // outside the canvas, outside the coverage (a non-empty coverage whose byte is 0) and
    // fully transparent ones are skipped; only tiles that receive a pixel are created. Does
    // nothing when nothing floats. Returns whether anything floated.
    bool stampInto(TiledCanvas& target, int32_t canvasWidth, int32_t canvasHeight);

    // Back to nothing floating: no image, an empty coverage (its revision raised), no offset.
    void reset();
};

} // namespace vesk
