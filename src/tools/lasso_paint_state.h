#pragma once

#include <QImage>
#include <QRectF>

#include <vector>

#include "core/core_types.h"

namespace vesk {

// What lasso paint keeps between pointer events that the canvas overlays read: the shape
// being drawn and the asynchronous preview of its result. One per canvas widget; the lasso
// paint tool fills it. Main thread only.
struct LassoPaintState {
    bool active = false;         // a shape is being drawn
    bool polygonMode = false;    // clicks place vertices
    bool hasRubberBand = false;  // the last point follows the pointer
    std::vector<Point2D> points; // canvas pixels
    bool carve = false;          // the result removes paint (or coverage)
    // The result computed in the background: straight RGBA8888 pixels and the canvas
    // rectangle they cover.
    QImage previewImage;
    QRectF previewPlacement;
    bool previewReady = false;
    bool commitPending = false; // an applied result is still being committed
};

// A floating picture handed to the quick-mask overlay: the lasso paint preview or a transform
// shown as mask. Borrowed pixels, valid while the image they come from is unchanged.
struct MaskFloatImage {
    const uchar* pixels = nullptr;
    int width = 0;
    int height = 0;
    qsizetype bytesPerLine = 0;
    QRectF placement; // canvas pixels
    quint64 cacheKey = 0;
    bool valid = false;
    bool carve = false;
};

} // namespace vesk
