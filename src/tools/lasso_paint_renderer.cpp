/*
 * Paints a lasso preset onto a sample stroke and returns straight-alpha bytes. The stroke is
 * rasterised inside a clipped rectangle, and distance, pressure and bevel fields are built over
 * that rectangle as far as the settings need them. Distances are smoothed before the bevel is
 * blurred from them, since that step also changes maxDistance. Fields are indexed from the
 * rectangle's corner, while the texture frame and the output use whole-image coordinates.
 */
#include "tools/lasso_paint_renderer.h"

#include "brush/texture_asset.h"
#include "tools/lasso_paint_geometry.h"
#include "tools/lasso_paint_math.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// Every placement draw of a thumbnail is fixed, so a preset always gets the same picture.
constexpr float kOffsetFractionX = 0.37f;
constexpr float kOffsetFractionY = 0.61f;
constexpr float kRotationFraction = 0.0f;
constexpr uint32_t kSeed = 24301;
// The thumbnail is small: everything runs as one job on the calling thread.
constexpr int kCap = 1;

// Clamping comes first so that a NaN becomes 0 before the integer conversion; adding 0.5 turns
// truncation into rounding, so 0.5 gives 128.
uint8_t toByte(float v) {
    return static_cast<uint8_t>(lassoPaint::detail::clampUnitOrZero(v) * 255.0f + 0.5f);
}

bool hasPixels(const TextureAsset* t) {
    return t != nullptr && t->hasPixels();
}

} // namespace

std::vector<uint8_t> renderLassoPaint(const LassoPaintSettings& settings, const LassoTextures& textures,
                                      Colour foreground, Colour background, int width, int height) {
    if (width <= 0 || height <= 0)
        return {};
    // Starts fully transparent, so the early returns below can hand it back as it is.
    std::vector<uint8_t> image(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);

    LassoPaintSettings s = settings;
    // Works on a copy with carving off, so a carving preset is shown as ordinary paint.
    s.carve = false;
    if (!s.fillShape && !s.strokeShape)
        return image;
    const bool fillTexture = hasPixels(textures.fill);
    // The fallback is written into s, so later steps see it too: a texture fill turned flat also
    // switches off pressure mode 4 further down.
    if (!fillTexture) {
        if (s.fill == 1)
            s.fill = 0;
        else if (s.fill == 2 && s.fanSource != 0)
            s.fanSource = 0;
    }
    // Textures appear at a quarter of their canvas size in the small image.
    s.textureScale *= 0.25f;

    std::vector<float> pressures;
    const std::vector<Point2D> points = lassoPaint::previewStroke(width, height, &pressures);
    // Relies on the sample stroke having at least one point.
    float minX = points.front().x;
    float maxX = minX;
    float minY = points.front().y;
    float maxY = minY;
    for (const Point2D& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    using lassoPaint::detail::floorToInt;
    // One spare pixel on each side, where the image has room, gives the distance field outside
    // pixels to measure against. The right and bottom limits are exclusive: x from 5.4 to 204.2 in
    // a width of 208 gives left 4 and right 206.
    const int left = std::max(floorToInt(minX) - 1, 0);
    const int right = std::min(static_cast<int>(std::ceil(maxX)) + 1, width);
    const int top = std::max(floorToInt(minY) - 1, 0);
    const int bottom = std::min(static_cast<int>(std::ceil(maxY)) + 1, height);
    if (right <= left || bottom <= top)
        return image;
    const Rect rect{left, top, right - left, bottom - top};
    const QImage mask = lassoPaint::rasteriseMask(points, rect);
    if (mask.isNull())
        return image;
    const int w = rect.width;
    const int h = rect.height;
    const uint8_t* maskBytes = mask.constBits();
    const int bytesPerLine = static_cast<int>(mask.bytesPerLine());

    // Must follow the texture fallback and the quarter scale, since it reads both from s. The
    // points stay in image coordinates here, matching the x and y later passed to shadePixel.
    const LassoTextureFrame frame = lassoPaint::textureFrame(
        s, points.front(), fillTexture ? textures.fill->width : 1, fillTexture ? textures.fill->height : 1,
        kOffsetFractionX, kOffsetFractionY, kRotationFraction, kSeed, points);

    std::vector<float> distance;
    float maxDistance = 0.0f;
    // Pressure mode 5 can bring in a fade even where the setting itself is 0, so distances are
    // needed then as well.
    const bool fadeByPressure = s.pressure == 5 && s.pressureAmount > 0.0f && s.fade < 1.0f;
    if (s.fade > 0.0f || s.bevel > 0.0f || s.strokeShape || fadeByPressure) {
        lassoPaint::distanceField(maskBytes, w, h, bytesPerLine, distance, maxDistance, kCap);
        const int radius = lassoPaint::fadeSmoothRadius(s, maxDistance, w, h);
        if (radius >= 1) {
            std::vector<float> scratch;
            lassoPaint::smoothFieldDown(distance, w, h, radius, scratch, maxDistance, kCap);
        }
    }

    std::vector<float> pressureValues;
    bool pressureValid = false;
    // Width needs a stroke, texture strength a texture or fan, fade a fade that is not already full.
    const bool pressureShows = !(s.pressure == 2 && !s.strokeShape) && !(s.pressure == 4 && s.fill == 0) &&
                               !(s.pressure == 5 && !(s.fade < 1.0f));
    if (s.pressure != 0 && s.pressureAmount > 0.0f && pressureShows && pressures.size() == points.size()) {
        std::vector<Point2D> relative = points;
        // The pressure field starts at the rectangle's corner: with left = 4, a point at x = 5
        // moves to 1.
        for (Point2D& p : relative) {
            p.x -= static_cast<float>(left);
            p.y -= static_cast<float>(top);
        }
        pressureValid = lassoPaint::pressureField(maskBytes, w, h, bytesPerLine, relative, pressures,
                                                  pressureValues, kCap);
    }

    std::vector<float> bevelField;
    float bevelWidth = 0.0001f;
    if (s.bevel > 0.0f && !distance.empty()) {
        lassoPaint::blurField(distance, w, h, lassoPaint::bevelRadius(s, maxDistance, s.strokeWidth, w, h),
                              bevelField, kCap);
        bevelWidth = lassoPaint::bevelWidth(s, maxDistance, s.strokeWidth);
    }

    // Holds plain pointers to s, the frame and the field lists, so none of them may be resized or
    // go out of scope before the loop ends.
    LassoShadeInputs in;
    in.settings = &s;
    in.textures = textures;
    in.frame = &frame;
    in.fieldWidth = w;
    in.fieldHeight = h;
    in.distance = distance.empty() ? nullptr : distance.data();
    in.maxDistance = maxDistance;
    in.strokeWidth = s.strokeWidth;
    in.pressure = pressureValid ? pressureValues.data() : nullptr;
    // Two empty lists also have equal sizes, hence the extra emptiness test before the pointer is
    // taken.
    in.bevelHeight =
        bevelField.size() == distance.size() && !bevelField.empty() ? bevelField.data() : nullptr;
    in.light = lassoPaint::lightDirection(s);
    in.bevelWidth = bevelWidth;
    in.foreground = foreground;
    in.background = background;

    for (int y = top; y < bottom; ++y) {
        const uint8_t* maskRow = maskBytes + static_cast<ptrdiff_t>(y - top) * bytesPerLine;
        for (int x = left; x < right; ++x) {
            const LassoShade shade = lassoPaint::shadePixel(in, maskRow[x - left], x - left, y - top, x, y);
            // Skips NaN coverage as well as zero, leaving the pixel's four bytes at 0.
            if (!(shade.coverage > 0.0f))
                continue;
            uint8_t* px = image.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4;
            // The colour is not multiplied by the coverage, because the alpha is straight.
            px[0] = toByte(shade.colour.r);
            px[1] = toByte(shade.colour.g);
            px[2] = toByte(shade.colour.b);
            px[3] = toByte(shade.coverage);
        }
    }
    return image;
}

} // namespace vesk
