#pragma once

#include "core/core_types.h"
#include "tools/lasso_paint_settings.h"

#include <QImage>

#include <cstdint>
#include <vector>

namespace vesk {

// The outline of a lasso shape seen from the fan's pivot: bin b holds the farthest distance at
// which the ray through the centre of the directions b * D - pi .. (b + 1) * D - pi
// (D = 2 pi / kBins) crosses the outline. Empty bins until built.
struct LassoFanProfile {
    static constexpr int kBins = 4096;
    float pivotX = 0.0f;
    float pivotY = 0.0f;
    std::vector<float> bins; // kBins entries, or empty
    float maxRadius = 0.0f;  // the largest bin; 0 when empty
};

// Where a shape's textures and fan sit, built once per shape and read by every pixel of it.
struct LassoTextureFrame {
    float originX = 0.0f; // target pixels where texture coordinate (0, 0) lies
    float originY = 0.0f;
    float tileWidth = 1.0f; // one texture repeat, pixels, at least 1
    float tileHeight = 1.0f;
    float rotationCos = 1.0f;
    float rotationSin = 0.0f;
    float pivotX = 0.0f; // the centre of the fan
    float pivotY = 0.0f;
    uint32_t seed = 0; // mixed into every per-pixel hash of the shape
    LassoFanProfile fan;
};

// Per-pixel fields of one lasso shape over its working rectangle (the polygon's bounds grown by
// one pixel and clipped to the target). Fields are row-major float lists, index y * width + x.
// Every function is pure and may be called from any thread. Field passes are cut into at most
// `cap` jobs (and no more than one per 32768 pixels), run through parallel::forEachIndex; each
// job writes lines of its own, so the results do not depend on the cap.
namespace lassoPaint {

// The shape mask of rect (target pixels): Grayscale8, 0 outside and 255 inside with antialiased
// edges, non-zero winding. Null with fewer than 3 points or a rectangle without area. A byte
// of 128 or more counts as inside.
QImage rasteriseMask(const std::vector<Point2D>& points, const Rect& rect);

// Jobs for a field pass: min(max(1, height), max(1, cap), max(1, width * height / 32768)).
int jobCount(int width, int height, int cap);

// Exact Euclidean distance from each inside pixel's centre to the nearest outside pixel's centre
// (0 outside), and its maximum. Without any outside pixel the values are about 1e10 (the square
// root of the infinity marker). A size of 0 or less (or no mask) empties the field.
void distanceField(const uint8_t* mask, int width, int height, int bytesPerLine, std::vector<float>& field,
                   float& maxDistance, int cap);

// Two rounds of a separable box filter of radius min(max(min(width, height) / 2, 1), radius),
// edges repeated. target is resized to source's length. Nothing for a radius or size of 0 or
// less, or an empty source.
void blurField(const std::vector<float>& source, int width, int height, int radius,
               std::vector<float>& target, int cap);

// Blurs field into scratch and lowers every value of field to the smaller of itself and its
// blurred value; maxDistance becomes the new maximum. Nothing for a radius or size of 0 or
// less, or an empty field.
void smoothFieldDown(std::vector<float>& field, int width, int height, int radius,
                     std::vector<float>& scratch, float& maxDistance, int cap);

// Blur radius that softens the fade; 0 for none. The radius never exceeds the larger side of the
// width x height working rectangle (a shape without outside pixels has a max distance of about
// 1e10, far beyond any integer).
int fadeSmoothRadius(const LassoPaintSettings& settings, float maxDistance, int width, int height);

// Blur radius of the bevel height field: 0 without a bevel, else at least 2 and at most the larger
// of 2 and the rectangle's larger side. strokeWidth is in the rectangle's pixels.
int bevelRadius(const LassoPaintSettings& settings, float maxDistance, float strokeWidth, int width,
                int height);

// The cell grid of the pressure field of a width x height rectangle: cell size
// max(2, (max(width, height) + 47) / 48) and at least 2 x 2 cells.
struct LassoPressureGrid {
    int cell = 2;
    int columns = 2;
    int rows = 2;
};
LassoPressureGrid pressureGrid(int width, int height);

// Spreads the per-point pen pressures over the shape: a coarse grid of at most about 48 x 48 cells
// is seeded, diffused, filled and smoothed, then upsampled (Catmull-Rom) to width x height values
// in 0..1. Points are relative to the rectangle's corner. False, leaving field untouched, for a
// size below 1, fewer than 3 points, a pressure list of another length or no point in the grid.
bool pressureField(const uint8_t* mask, int width, int height, int bytesPerLine,
                   const std::vector<Point2D>& points, const std::vector<float>& pressures,
                   std::vector<float>& field, int cap);

// The placement of one shape: anchor is its first point, the texture size that of the fill
// texture (1 x 1 without one), the fractions (0..1) and the seed the shape's random draws.
LassoTextureFrame textureFrame(const LassoPaintSettings& settings, Point2D anchor, int textureWidth,
                               int textureHeight, float offsetFractionX, float offsetFractionY,
                               float rotationFraction, uint32_t seed, const std::vector<Point2D>& points);

// The fan profile of the closed polygon around pivot; bins missed by every edge take the value
// of the nearest filled bin before them, going round.
LassoFanProfile fanProfile(const std::vector<Point2D>& points, Point2D pivot);

// Area centroid (shoelace, double precision); the mean of the points for a polygon without area,
// (0, 0) for no points.
Point2D polygonCentroid(const std::vector<Point2D>& points);

// The 85-point sample stroke that preset previews are drawn with, mapped into a width x height
// image with margins of 5 left and top, 3 right and 11 bottom. When pressures is given it is
// replaced by one pressure per point, full on the left and thinning toward 0.15 on the right.
std::vector<Point2D> previewStroke(int width, int height, std::vector<float>* pressures = nullptr);

} // namespace lassoPaint

} // namespace vesk
