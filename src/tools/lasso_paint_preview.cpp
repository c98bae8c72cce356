/*
 * Shades the live preview of a lasso shape pixel by pixel into a premultiplied image. previewTask
 * allocates the result and builds the distance, blur and pressure fields first, because
 * previewRowWorker only reads them. For each pixel the worker maps back to the canvas and
 * multiplies one coverage value through mask, opacity, selection, underlying alpha, shape and
 * pressure, leaving the pixel transparent once it reaches zero. Only then is the colour worked
 * out: fill, bevel and layer blend, in that order.
 */
#include "tools/lasso_paint_preview.h"

#include "brush/texture_asset.h"
#include "core/blend_mode.h"
#include "tools/lasso_paint_math.h"
#include "tools/lasso_paint_shading.h"

#include <algorithm>
#include <cmath>

namespace vesk::lassoPaint {

namespace {

using detail::clampUnitOrZero;
using detail::floorToInt;
using detail::truncToInt;

// Mixes red, green and blue only and leaves c.a as it was: 0.2 moved toward 1.0 with k = 0.5 gives
// 0.6.
void moveToward(Colour& c, const Colour& to, float k) {
    c.r += (to.r - c.r) * k;
    c.g += (to.g - c.g) * k;
    c.b += (to.b - c.b) * k;
}

uint8_t toByte(float v) {
    return uint8_t(std::lround(clampUnitOrZero(v) * 255.0f));
}

// The length of the column step is the number of canvas pixels per preview pixel, whatever the
// view rotation. A stroke of 10 at a step of 2 is 5 preview pixels wide. A step near zero would
// blow up the division, so the width is then used unscaled.
float strokeWidthInPreview(const LassoPaintPreviewJob& job) {
    const double step = std::hypot(job.columnStepX, job.columnStepY);
    return step > 1e-9 ? float(job.settings.strokeWidth / step) : job.settings.strokeWidth;
}

} // namespace

void previewTask(LassoPaintPreviewJob& job) {
    job.result = QImage(std::max(1, job.width), std::max(1, job.height), QImage::Format_RGBA8888_Premultiplied);
    if (job.result.isNull())
        return; // too large to allocate: nothing is shown
    job.result.fill(Qt::transparent);
    buildShapeFields(job.mask, job.settings, strokeWidthInPreview(job), job.pressurePoints, job.pressures, 1,
                     job.fields);
    const int jobs = jobCount(job.width, job.height, 1);
    // Neighbouring bands share their limit, so no row is skipped or shaded twice: 10 rows in 3
    // jobs would give 0-3, 3-6 and 6-10. The 64-bit product keeps k * height from overflowing.
    for (int k = 0; k < jobs; ++k)
        previewRowWorker(job, int(int64_t(k) * job.height / jobs), int(int64_t(k + 1) * job.height / jobs));
    job.result.setDevicePixelRatio(job.devicePixelRatio);
}

void previewRowWorker(LassoPaintPreviewJob& job, int rowBegin, int rowEnd) {
    if (job.result.isNull() || job.mask.isNull())
        return;
    const LassoPaintSettings& s = job.settings;
    const int w = job.width;
    const size_t fieldLength = size_t(w) * size_t(job.height);
    const float strokeWidth = strokeWidthInPreview(job);
    // A field whose length does not match the preview counts as absent, which keeps the index used
    // below in range. Without distances the shape coverage and the bevel are skipped.
    const float* distance = job.fields.distance.size() == fieldLength ? job.fields.distance.data() : nullptr;
    const float* pressure =
        job.fields.pressureValid && job.fields.pressure.size() == fieldLength ? job.fields.pressure.data() : nullptr;
    const bool bevelOn = s.bevel > 0.0f && !s.carve && distance;
    // The bevel reads the unblurred distances when there is no blurred field.
    const float* bevelHeight =
        job.fields.blurred.size() == fieldLength && !job.fields.blurred.empty() ? job.fields.blurred.data() : distance;
    const Point2D light = lightDirection(s);
    const float bevelW = bevelWidth(s, job.fields.maxDistance, strokeWidth);
    const LassoTextures textures{job.fillTexture.get(), job.alphaTexture.get()};
    const bool underColours = job.underColours.size() == fieldLength;
    const bool underAlphas = job.underAlphas.size() == fieldLength;
    const Rect& b = job.shapeBounds;
    const Rect& sr = job.selectionRect;
    const bool selected = !job.selection.empty() && job.selection.size() == size_t(sr.width) * size_t(sr.height);

    for (int row = rowBegin; row < rowEnd; ++row) {
        const uint8_t* maskLine = job.mask.constScanLine(row);
        uchar* out = job.result.scanLine(row);
        for (int column = 0; column < w; ++column) {
            // Written as a negated comparison so that a NaN opacity also skips the pixel.
            float f = float(maskLine[column]) * s.opacity / 255.0f;
            if (!(f > 0.0f))
                continue;
            // Rounding down matters at the canvas edge: -0.3 becomes -1 and is rejected below,
            // while truncation would turn it into column 0.
            const int32_t x = floorToInt(job.originX + column * job.columnStepX + row * job.rowStepX);
            const int32_t y = floorToInt(job.originY + column * job.columnStepY + row * job.rowStepY);
            if (x < 0 || y < 0 || x >= job.canvasWidth || y >= job.canvasHeight)
                continue;
            int32_t tx = x, ty = y;
            // With repeated copies the pixel is shifted back into the original shape, so each copy
            // carries the same piece of texture. For an offset of 100 and bounds from 10 to 50,
            // canvas column 120 reads the texture at 20. Where bounds of copies overlap, the first
            // matching offset wins; without a match the pixel's own position is used.
            if (job.offsets.size() >= 2) {
                for (const Point2D& o : job.offsets) {
                    const int32_t sx = x - truncToInt(o.x), sy = y - truncToInt(o.y);
                    if (sx >= b.x && sy >= b.y && sx < b.right() && sy < b.bottom()) {
                        tx = sx;
                        ty = sy;
                        break;
                    }
                }
            }
            if (selected) {
                if (x < sr.x || y < sr.y || x >= sr.right() || y >= sr.bottom())
                    continue;
                const uint8_t sb = job.selection[size_t(y - sr.y) * size_t(sr.width) + size_t(x - sr.x)];
                if (sb == 0)
                    continue;
                f *= float(sb) / 255.0f;
            }
            const size_t at = size_t(row) * size_t(w) + size_t(column);
            Colour under = underColours ? Colour::fromRgba8(job.underColours[at]) : Colour{0.0f, 0.0f, 0.0f, 1.0f};
            if (underAlphas) {
                const float a = float(job.underAlphas[at]) / 255.0f;
                // Behind mode paints into what is still transparent: an underlying alpha of 0.25
                // leaves 0.75 of the coverage. Otherwise paint is held to the existing alpha, so
                // empty pixels stay empty.
                if (s.behind) {
                    f *= 1.0f - a;
                    if (!(f > 0.0f))
                        continue;
                } else {
                    if (job.underAlphas[at] == 0)
                        continue;
                    f *= a;
                }
            }
            // The same factor serves several modes: it scales coverage in mode 1, mixes in the
            // background in mode 3 and goes to the fill in mode 4. It is 1, without effect, when
            // there is no pressure field.
            const float e = pressure ? pressureFactor(s, pressure[at]) : 1.0f;
            float strokeFactor = 0.0f;
            if (distance) {
                f *= shapeCoverage(s, distance[at], job.fields.maxDistance, strokeWidth, &strokeFactor, e);
                if (!(f > 0.0f))
                    continue;
            }
            if (s.pressure == 1) {
                f *= e;
                if (!(f > 0.0f))
                    continue;
            }
            uchar* px = out + size_t(column) * 4;
            // A carving shape shows its coverage as black, so fill, bevel and blending are not
            // needed.
            if (s.carve) {
                px[0] = px[1] = px[2] = 0;
                px[3] = toByte(f);
                continue;
            }
            Colour base = job.foreground;
            // Weighting by the underlying alpha keeps transparent pixels from pulling the paint
            // toward a colour that cannot be seen.
            if (job.colourEffects && s.pickup > 0.0f)
                moveToward(base, under, clampUnitOrZero(s.pickup) * clampUnitOrZero(under.a));
            if (s.pressure == 3)
                moveToward(base, job.background, 1.0f - clampUnitOrZero(e));
            Colour colour =
                fillColourAt(s, base, textures, tx, ty, job.frame, f, strokeFactor, s.pressure == 4 ? e : 1.0f);
            if (!(f > 0.0f))
                continue;
            if (bevelOn) {
                // The sign of the shade picks white or black and its size the strength: -0.3 moves
                // the colour 30% toward black.
                const float shade = bevelShade(s, light, bevelHeight, w, job.height, column, row, bevelW);
                if (shade != 0.0f)
                    moveToward(colour, shade > 0.0f ? Colour{1.0f, 1.0f, 1.0f, 1.0f} : Colour{0.0f, 0.0f, 0.0f, 1.0f},
                               std::fabs(shade));
            }
            // The blended colour counts only as far as something lies beneath; over full
            // transparency the paint keeps its own colour.
            if (job.colourEffects && s.layerBlend != 0)
                moveToward(colour, blendColour(int(s.layerBlend), colour, under), clampUnitOrZero(under.a));
            // Colours are clamped before being multiplied by the weight, so no channel byte can
            // exceed the alpha byte, as the premultiplied format requires. A weight of 0.5 with
            // full red gives 128 for both.
            const float wgt = clampUnitOrZero(colour.a * f);
            px[0] = uint8_t(std::lround(wgt * clampUnitOrZero(colour.r) * 255.0f));
            px[1] = uint8_t(std::lround(wgt * clampUnitOrZero(colour.g) * 255.0f));
            px[2] = uint8_t(std::lround(wgt * clampUnitOrZero(colour.b) * 255.0f));
            px[3] = uint8_t(std::lround(wgt * 255.0f));
        }
    }
}

} // namespace vesk::lassoPaint
