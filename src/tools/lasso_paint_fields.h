#pragma once

#include "core/core_types.h"
#include "tools/lasso_paint_settings.h"

#include <QImage>

#include <vector>

namespace vesk {

// The distance and pressure fields of one rasterised lasso paint shape, as its preview and its
// commit build them off the main thread. blurred holds the softened or bevel-blurred copy of
// the distance field (the bevel's height field) when one was made.
struct LassoShapeFields {
    std::vector<float> distance;
    std::vector<float> blurred;
    std::vector<float> pressure;
    float maxDistance = 0.0f;
    bool pressureValid = false;
};

namespace lassoPaint {

// The shape needs its distance field: a fade, a bevel, a stroke, or pressure driving the fade.
bool needsDistanceField(const LassoPaintSettings& settings);
// Pressure drives something this shape shows (width only with a stroke, texture strength only
// with a texture or fan, fade only when the fade is not full).
bool pressureShows(const LassoPaintSettings& settings);
// Builds the fields of mask (Grayscale8). strokeWidth is in the mask's pixels; points are
// relative to the mask's corner and carry one pressure each (the pressure field is made only
// then). Every pass takes at most cap jobs.
void buildShapeFields(const QImage& mask, const LassoPaintSettings& settings, float strokeWidth,
                      const std::vector<Point2D>& points, const std::vector<float>& pressures, int cap,
                      LassoShapeFields& out);

} // namespace lassoPaint

} // namespace vesk
