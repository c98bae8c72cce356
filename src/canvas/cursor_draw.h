#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPixmap>
#include <QPointF>
#include <QString>

#include <vector>

class QPainter;

namespace vesk::cursordraw {

// The painters of the on-canvas cursors. Each draws with a painter its caller opened (on the
// canvas widget, an image, or a preview tile of the settings' cursor grid) and leaves the
// painter's state as it found it. Widget pixels throughout; main thread only (the hatch
// pixmap is built on first use).

// How a brush outline is shaped: a stamp path in units of the dab diameter about the dab
// centre (-0.5..0.5), else a square or a circle; the path turns by angle (degrees) and is
// mirrored left to right on a mirrored view.
struct OutlineShape {
    QPainterPath path;
    bool square = false;
    float angle = 0.0f;
    bool mirror = false;
};

// The brush outline with a one-pixel drop shadow. Nothing below radius 1; a stamp path needs
// radius 3, below that the ring stands in. A second ring at outerRadius when that is more
// than 2 px beyond radius.
void drawBrushOutline(QPainter& painter, float centreX, float centreY, float radius, float outerRadius,
                      bool inverted, const OutlineShape& shape);

// One coordinate moved onto the centre of the device pixel holding it (ratio <= 0 counts as 1).
double snapToDevicePixel(double v, double ratio);

// The pointer cross (half length in logical pixels; 0 draws no cross) and its optional centre
// dot, snapped to device pixel centres so that its lines stay sharp at any ratio.
void drawPointerCursor(QPainter& painter, float x, float y, float halfLength, bool showDot, float opacity,
                       bool thinOnly, double devicePixelRatio);

// The filled dab footprint (square or disc) with a dark rim; nothing below radius 2.
void drawFootprint(QPainter& painter, float centreX, float centreY, float radius, bool square,
                   const QColor& fill, float opacity);

// The 8 x 8 diagonal stripes of the eraser cursors, built once.
const QPixmap& hatchPixmap();
// The same tile as an image, for painters that work on images off the GUI pixmap cache.
QImage hatchTile();

// The hatched footprint of the eraser: the shape filled with the hatch (its origin at the
// widget's), a dark and a light rim. Nothing below radius 2.
void drawHatchedFootprint(QPainter& painter, float centreX, float centreY, float radius, bool square,
                          float opacity);

// The brush ring pair of the eraser and the alt-drag HUD: the inner disc hatched when asked,
// an outer ring at R when R > r + 2 and the ring at r; nothing at opacity 0 or less.
void drawBrushRing(QPainter& painter, float x, float y, float r, float outerR, float opacity, bool hatched);

// One pass of the gap crosshair: four 8-pixel arms from 4 to 12 px out, and a 6-pixel circle.
void gapCrosshairPass(QPainter& painter, QPointF centre, const QColor& colour, double width);
// The gap crosshair, dark then light (the heads-up picker's fine adjust marks the pointer).
void paintGapCrosshair(QPainter& painter, float x, float y);

// The labels of an on-canvas drag adjustment, centred on (x, y). A single label is always
// drawn highlighted. The font is the caller's widget font; it is drawn at 8 points bold.
struct DragLabel {
    QString text;
    bool highlighted = false;
};
void paintDragHud(QPainter& painter, const QFont& widgetFont, float x, float y, const std::vector<DragLabel>& labels);

// Where the eyedropper's swatch pair starts (left edge): side 0 left of the pointer, 1 right,
// 2 centred; the two outer sides flip to the other side at the widget's edges.
float eyedropperSwatchLeft(int side, float x, float size, float distance, int widgetWidth);
// The sampled colour above the current one beside the pointer, and a dot at the pointer.
void paintEyedropperSwatch(QPainter& painter, float x, float y, int side, float size, float distance,
                           int widgetWidth, const QColor& sampled, const QColor& current);

// A grey or alpha mask tinted with an opaque colour (alpha = mask), mirrored when asked; the
// stamp preview of the brush cursor. Null for an empty mask.
QImage tintedMask(const QImage& mask, const QColor& colour, bool mirror);

// The side of the scratch image a rotated stamp preview of radius r is drawn into.
int stampScratchSide(float r);
// The stamp's alpha image (mirrored when asked) drawn rotated into a transparent scratch
// square of stampScratchSide(r) about its centre, then filled with the hatch, whose origin is
// brushOrigin in scratch coordinates (so the stripes stay fixed to the widget).
QImage hatchedStampImage(const QImage& alpha, float r, bool mirror, float angle, QPointF brushOrigin);

} // namespace vesk::cursordraw
