/*
 * Decides which per-pixel fields a lasso shape needs and builds them from its mask. The distance
 * field comes first because the smoothing and bevel radii scale with its maximum; the pressure
 * field reads just the mask, the points and their pressures.
 */
#include "tools/lasso_paint_fields.h"

#include "tools/lasso_paint_geometry.h"

namespace vesk::lassoPaint {

bool needsDistanceField(const LassoPaintSettings& s) {
    return s.fade > 0.0f || s.bevel > 0.0f || s.strokeShape ||
           (s.pressure == 5 && s.pressureAmount > 0.0f && s.fade < 1.0f);
}

bool pressureShows(const LassoPaintSettings& s) {
    if (s.pressure == 0 || !(s.pressureAmount > 0.0f))
        return false;
    if (s.pressure == 2)
        return s.strokeShape;
    if (s.pressure == 4)
        return s.fill != 0;
    if (s.pressure == 5)
        return s.fade < 1.0f;
    return true;
}

void buildShapeFields(const QImage& mask, const LassoPaintSettings& s, float strokeWidth,
                      const std::vector<Point2D>& points, const std::vector<float>& pressures, int cap,
                      LassoShapeFields& out) {
    // Resetting first means a null mask leaves empty fields and pressureValid false, not the
    // results of an earlier shape.
    out = LassoShapeFields{};
    if (mask.isNull())
        return;
    const int w = mask.width(), h = mask.height();
    const uint8_t* bytes = mask.constBits();
    const int bpl = int(mask.bytesPerLine());
    if (needsDistanceField(s)) {
        distanceField(bytes, w, h, bpl, out.distance, out.maxDistance, cap);
        const int smooth = fadeSmoothRadius(s, out.maxDistance, w, h);
        if (smooth > 0) {
            // smoothFieldDown lowers distance itself and leaves its blur in out.blurred, so no
            // bevel blur follows. A bevel alone blurs into out.blurred and leaves distance
            // untouched.
            smoothFieldDown(out.distance, w, h, smooth, out.blurred, out.maxDistance, cap);
        } else if (s.bevel > 0.0f) {
            const int radius = bevelRadius(s, out.maxDistance, strokeWidth, w, h);
            if (radius > 0)
                blurField(out.distance, w, h, radius, out.blurred, cap);
        }
    }
    if (pressureShows(s) && !points.empty() && pressures.size() == points.size())
        out.pressureValid = pressureField(bytes, w, h, bpl, points, pressures, out.pressure, cap);
}

} // namespace vesk::lassoPaint
