#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

namespace vesk {

class Document;

// The pixel operations of the texture editor. Each takes an image and returns a new one in
// Format_RGBA8888 (straight alpha); the input is never written. When nothing changes the result
// is an implicitly shared copy of the (converted) input. Most keep the size and treat the image
// as one tile of an endless repeat, so that what leaves one edge comes back at the opposite one.
// One pass over the pixels each, on the calling thread; the editor keeps its interactive calls
// small by running them on a preview of at most 768 pixels on the longer side.

// The content moved right by dx and down by dy with wrap-around (any sign; a whole width or
// height is no move). Expects RGBA8888 (the editor keeps its images so); others are converted.
QImage offsetWrap(const QImage& image, int dx, int dy);

// Scaled about the centre with wrap-around, the size kept: 2 magnifies the middle, 0.5 shows
// four repeats. Images under 2 pixels on a side, factors of 0 or less, factors within 0.000001
// of 1 and factors that are not finite give the converted copy.
QImage scaleWrap(const QImage& image, double factor);

// Blends each edge band with the copy shifted by half the size, which is continuous across the
// opposite edge, so the result repeats without a visible seam. band is the fraction of the half
// size the blend reaches in from each edge (0.02 to 1). transparencyOnly fills only what is not
// opaque: every pixel is laid over the alpha-weighted blend of the three shifted copies. Images
// under 4 pixels on a side give the converted copy. Single precision.
QImage makeSeamlessBlend(const QImage& image, float band, bool transparencyOnly);

// Every pixel laid over matte (its 8-bit red, green and blue), truncated, alpha 255.
QImage flattenOntoMatte(const QImage& image, const QColor& matte);

// Invert colours, then invert values (mirrors the lightness, keeps hue and chroma), then
// contrast and brightness (each -1 to 1); greyscale lays the colour over matte first, so a
// greyscale result is opaque. Single precision.
QImage applyBasicAdjustments(const QImage& image, float brightness, float contrast, bool invertColours,
                             bool invertValues, bool greyscale, const QColor& matte);

// Turned about the centre with wrap-around, the size kept; a positive angle turns clockwise on
// screen and the corners fill from the neighbouring repeats. Non-finite angles and images under
// 2 pixels on a side give the converted copy.
QImage rotateWrap(const QImage& image, double degrees);

// Turned on a canvas grown to the turned bounds (new corners transparent), then fitted inside
// 4096 x 4096 with its aspect kept.
QImage rotateExpand(const QImage& image, double degrees);

// The whole-image transforms of the editor's bake steps, one place each.
QImage quarterTurn(const QImage& image, bool clockwise);
QImage flipImage(const QImage& image, bool horizontal);         // horizontal: left-right, else top-bottom
QImage resizeImage(const QImage& image, int width, int height); // aspect ignored, smooth
QImage cropImage(const QImage& image, const QRect& rect);

// The smallest rectangle holding every pixel whose alpha is not 0; QRect() when there is none.
QRect opaqueBounds(const QImage& image);

// The whole layer stack flattened at the canvas size over transparent (no paper), for a texture
// painted as a document going back to the library. Null for a canvas without pixels or when the
// flatten could not be held.
QImage flattenForTexture(const Document& document);

} // namespace vesk
