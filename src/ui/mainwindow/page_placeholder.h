#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>

namespace vesk {

struct WipThumbnail;

// Where a page's stored thumbnail is drawn while the page itself is read: over the place the
// painting will take when it is fitted into the pane. GUI thread (pure geometry).
struct PagePlaceholderRects {
    QRectF fitted; // the canvas fitted into the pane, widget pixels
    QRectF image;  // where the picture is drawn
    QRectF frame;  // the round canvas's rim, a little outside the picture; else the fitted rectangle
};

// The size the .wip writer gives the thumbnail of a width x height canvas: one sample every
// `step` canvas pixels, halved once more when a side still passes 256. Zero for an empty canvas.
struct WriterThumbnailSize {
    int width = 0;
    int height = 0;
    int step = 1;
    bool halved = false;
};
WriterThumbnailSize writerThumbnailSize(int canvasWidth, int canvasHeight);

// canvas: the page's size (empty: unknown, the whole pane is used); round: a round canvas;
// picture: the decoded thumbnail's size; pane: the active pane, inclusive edges. A picture of
// exactly the writer's size is placed so that each of its pixels lies over the canvas pixels
// it was sampled from; any other picture is stretched over the fitted rectangle.
PagePlaceholderRects pagePlaceholderRects(QSize canvas, bool round, QSize picture, const QRect& pane);

// The stored PNG decoded; null when there is none, or when the PNG's own header disagrees with
// the size the trailer gives (a crafted trailer must not make the window decode a huge picture).
QImage decodeWipThumbnail(const WipThumbnail& thumbnail);

} // namespace vesk
