/*
 * Carries out the texture editor's pixel work: wrap-around moves, scaling and turning, the seam
 * blend, matte and tone changes, whole-image transforms, and flattening a document into an image.
 * The per-pixel operations first bring their input to RGBA8888 and write into a separate image
 * from sameSize, so source pixels stay readable while the result is filled. Scaling and free
 * turning run backwards: for each output pixel they work out the source position and let
 * WrapSampler interpolate there. The seam blend instead mixes whole pixels, with weights prepared
 * once per axis. No state outlives a call.
 */
#include "brush/texture_image_ops.h"

#include "document/document.h"
#include "document/layers/group_flatten.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"

#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace vesk {

namespace {

constexpr int kExpandLimit = 4096;

// The % operator keeps the sign of i, so n is added before the second %: -3 in a width of 8 gives
// -3, then 5. n must be above 0.
int wrapIndex(int i, int n) {
    return ((i % n) + n) % n;
}

// A whole number (a floor) wrapped into 0..n-1. Done in double so that a source position far
// outside the image (a tiny scale factor) never overflows an int.
int wrapWhole(double v, int n) {
    double m = std::fmod(v, double(n));
    if (m < 0.0)
        m += n;
    const int i = int(m);
    return i >= n ? 0 : i;
}

// The fraction is cut off, so a caller that wants rounding adds 0.5 first: 126.6 is passed as
// 127.1 and gives 127. The greyscale step passes its value without that, so its grey is truncated.
uint8_t clampByte(double v) {
    return uint8_t(int(std::clamp(v, 0.0, 255.0)));
}

uint8_t clampByte(float v) {
    return uint8_t(int(std::clamp(v, 0.0f, 255.0f)));
}

// Bilinear sampling of an RGBA8888 image repeated endlessly, pixel centres on whole numbers,
// each channel (alpha too) interpolated straight.
class WrapSampler {
public:
    // Keeps a raw pointer to the pixels and no share in the image, so the image must outlive the
    // sampler and stay unmodified; scaleWrap and rotateWrap hold it in a const local. Both sides
    // must be at least 1 pixel.
    explicit WrapSampler(const QImage& image)
        : bits_(image.constBits()), stride_(image.bytesPerLine()), w_(image.width()), h_(image.height()) {}

    void sample(double sx, double sy, uint8_t* out) const {
        const double fx0 = std::floor(sx), fy0 = std::floor(sy);
        const double fx = sx - fx0, fy = sy - fy0;
        // The right and lower neighbours wrap too, which keeps the repeat smooth: in a width of 8,
        // sx = 7.25 takes three quarters of column 7 and one quarter of column 0.
        const int x0 = wrapWhole(fx0, w_), y0 = wrapWhole(fy0, h_);
        const int x1 = x0 + 1 == w_ ? 0 : x0 + 1;
        const int y1 = y0 + 1 == h_ ? 0 : y0 + 1;
        const uint8_t* r0 = bits_ + y0 * stride_;
        const uint8_t* r1 = bits_ + y1 * stride_;
        const uint8_t* p00 = r0 + x0 * 4;
        const uint8_t* p10 = r0 + x1 * 4;
        const uint8_t* p01 = r1 + x0 * 4;
        const uint8_t* p11 = r1 + x1 * 4;
        for (int c = 0; c < 4; ++c) {
            const double top = p00[c] + (double(p10[c]) - p00[c]) * fx;
            const double bottom = p01[c] + (double(p11[c]) - p01[c]) * fx;
            out[c] = clampByte(top + (bottom - top) * fy + 0.5);
        }
    }

private:
    const uint8_t* bits_;
    qsizetype stride_;
    int w_;
    int h_;
};

// Smoothstep weights of the seam blend for one axis: near 0 at both edges, 1 from band * n / 2
// pixels in.
std::vector<float> edgeWeights(int n, float band) {
    std::vector<float> weights(static_cast<size_t>(n));
    const float size = float(n);
    for (int i = 0; i < n; ++i) {
        // d is the distance from the pixel centre to the nearer edge, so the weights are
        // symmetrical. With n = 8 and band = 0.5, pixel 0 has d = 0.5, t = 0.25 and a weight of
        // about 0.16; pixel 1 has t = 0.75 and about 0.84; pixel 2 reaches 1.
        const float d = std::min(float(i) + 0.5f, (size - 0.5f) - float(i));
        const float t = std::clamp(d * 2.0f / size / band, 0.0f, 1.0f);
        weights[size_t(i)] = t * t * (3.0f - 2.0f * t);
    }
    return weights;
}

// Expects four weights that add up to 1, as makeSeamlessBlend forms them, so a flat area keeps its
// value. Alpha is blended in the same way as the colours.
void blendNormal(const uint8_t* o, const uint8_t* h, const uint8_t* v, const uint8_t* d, float wO, float wH,
                 float wV, float wD, uint8_t* out) {
    for (int c = 0; c < 4; ++c)
        out[c] = clampByte(float(o[c]) * wO + float(h[c]) * wH + float(v[c]) * wV + float(d[c]) * wD + 0.5f);
}

// Lays the pixel over the alpha-weighted blend of the three shifted copies; opaque pixels and
// pixels with nothing behind them stay as they are.
void blendTransparency(const uint8_t* o, const uint8_t* h, const uint8_t* v, const uint8_t* d, float wH,
                       float wV, float wD, uint8_t* out) {
    std::memcpy(out, o, 4);
    if (o[3] == 255)
        return;
    const float s = wH + wV + wD;
    float nH = 1.0f / 3.0f, nV = 1.0f / 3.0f, nD = 1.0f / 3.0f;
    // Outside the edge bands all three weights are 0. The equal thirds then stand, which avoids a
    // division by 0 and still lets a hole in the middle of the image be filled.
    if (s > 0.000001f) {
        nH = wH / s;
        nV = wV / s;
        nD = wD / s;
    }
    const float aH = float(h[3]) / 255.0f, aV = float(v[3]) / 255.0f, aD = float(d[3]) / 255.0f;
    const float fill = nH * aH + nV * aV + nD * aD;
    if (fill <= 0.0001f)
        return;
    const float aO = float(o[3]) / 255.0f;
    const float outA = aO + fill * (1.0f - aO);
    for (int c = 0; c < 3; ++c) {
        // Each copy's colour is multiplied by its alpha here, so behind needs no further factor
        // for fill, and dividing by outA returns to straight alpha. With aO = 0.5 and fill = 0.5,
        // outA is 0.75.
        const float behind = nH * aH * float(h[c]) + nV * aV * float(v[c]) + nD * aD * float(d[c]);
        out[c] = clampByte((aO * float(o[c]) + (1.0f - aO) * behind) / outA + 0.5f);
    }
    out[3] = clampByte(255.0f * outA + 0.5f);
}

// A new image of the same size, or null when it cannot be allocated.
QImage sameSize(const QImage& src) {
    return QImage(src.width(), src.height(), QImage::Format_RGBA8888);
}

} // namespace

QImage offsetWrap(const QImage& image, int dx, int dy) {
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return image;
    const QImage src = toRgba8888(image);
    const int w = src.width(), h = src.height();
    // The byte counts below need shifts within the image: dx = -3 in a width of 8 becomes 5, so
    // left is 3 pixels (12 bytes) and right is 5 pixels (20 bytes).
    dx = wrapIndex(dx, w);
    dy = wrapIndex(dy, h);
    if (dx == 0 && dy == 0)
        return src;
    QImage out = sameSize(src);
    if (out.isNull())
        return out;
    const size_t left = size_t(w - dx) * 4; // input columns 0..w-dx-1 land at dx..w-1
    const size_t right = size_t(dx) * 4;    // input columns w-dx..w-1 land at 0..dx-1
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = src.constScanLine(wrapIndex(y - dy, h));
        uint8_t* row = out.scanLine(y);
        std::memcpy(row + right, in, left);
        std::memcpy(row, in + left, right);
    }
    return out;
}

QImage scaleWrap(const QImage& image, double factor) {
    const QImage src = toRgba8888(image);
    const int w = src.width(), h = src.height();
    if (w < 2 || h < 2 || !std::isfinite(factor) || factor <= 0.0 || std::abs(factor - 1.0) < 0.000001)
        return src;
    QImage out = sameSize(src);
    if (out.isNull())
        return out;
    const WrapSampler sampler(src);
    const double cx = w / 2.0, cy = h / 2.0;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = out.scanLine(y);
        // Pixel centres lie at + 0.5 from the image corner, while the sampler counts them as whole
        // numbers, hence the final - 0.5. For a size of 8, output 0 reads from 1.75 at factor 2,
        // and from -3.5 at factor 0.5, which wraps between 4 and 5.
        const double sy = (y + 0.5 - cy) / factor + cy - 0.5;
        for (int x = 0; x < w; ++x)
            sampler.sample((x + 0.5 - cx) / factor + cx - 0.5, sy, row + x * 4);
    }
    return out;
}

QImage makeSeamlessBlend(const QImage& image, float band, bool transparencyOnly) {
    const QImage src = toRgba8888(image);
    const int w = src.width(), h = src.height();
    if (w < 4 || h < 4)
        return src;
    band = band >= 0.02f ? std::min(band, 1.0f) : 0.02f; // NaN takes the narrowest band
    QImage out = sameSize(src);
    if (out.isNull())
        return out;
    // At the edges the half-shifted copy takes over, and there it shows neighbouring pixels: in a
    // width of 8, column 0 takes column 4 and column 7 takes column 3, so the repeat joins up. The
    // old seam lands in the middle of that copy, where its weight is 0 or close to it unless the
    // band is wide.
    const int hx = w / 2, hy = h / 2;
    const std::vector<float> wxs = edgeWeights(w, band);
    const std::vector<float> wys = edgeWeights(h, band);
    for (int y = 0; y < h; ++y) {
        const uint8_t* rowO = src.constScanLine(y);
        const uint8_t* rowV = src.constScanLine((y + hy) % h);
        uint8_t* row = out.scanLine(y);
        const float wy = wys[size_t(y)];
        for (int x = 0; x < w; ++x) {
            const int xs = (x + hx) % w;
            const uint8_t* o = rowO + x * 4;
            const uint8_t* hp = rowO + xs * 4;
            const uint8_t* v = rowV + x * 4;
            const uint8_t* d = rowV + xs * 4;
            const float wx = wxs[size_t(x)];
            // Together with wx * wy these products add up to 1. Near a left or right edge wH
            // dominates, near the top or bottom wV, and in the corners wD.
            const float wH = (1.0f - wx) * wy;
            const float wV = wx * (1.0f - wy);
            const float wD = (1.0f - wx) * (1.0f - wy);
            if (transparencyOnly)
                blendTransparency(o, hp, v, d, wH, wV, wD, row + x * 4);
            else
                blendNormal(o, hp, v, d, wx * wy, wH, wV, wD, row + x * 4);
        }
    }
    return out;
}

QImage flattenOntoMatte(const QImage& image, const QColor& matte) {
    const QImage src = toRgba8888(image);
    if (src.isNull())
        return src;
    QImage out = sameSize(src);
    if (out.isNull())
        return out;
    const float m[3] = {float(matte.red()), float(matte.green()), float(matte.blue())};
    for (int y = 0; y < src.height(); ++y) {
        const uint8_t* in = src.constScanLine(y);
        uint8_t* row = out.scanLine(y);
        for (int x = 0; x < src.width(); ++x, in += 4, row += 4) {
            const float a = float(in[3]) / 255.0f;
            for (int c = 0; c < 3; ++c)
                row[c] = uint8_t(int(float(in[c]) * a + m[c] * (1.0f - a)));
            row[3] = 255;
        }
    }
    return out;
}

QImage applyBasicAdjustments(const QImage& image, float brightness, float contrast, bool invertColours,
                             bool invertValues, bool greyscale, const QColor& matte) {
    const QImage src = toRgba8888(image);
    // The matte is left out of this test because it matters only to greyscale: with neutral values
    // the image keeps its alpha whatever the matte is.
    if (src.isNull() ||
        (brightness == 0.0f && contrast == 0.0f && !invertColours && !invertValues && !greyscale))
        return src;
    QImage out = sameSize(src);
    if (out.isNull())
        return out;
    const float m[3] = {float(matte.red()), float(matte.green()), float(matte.blue())};
    for (int y = 0; y < src.height(); ++y) {
        const uint8_t* in = src.constScanLine(y);
        uint8_t* row = out.scanLine(y);
        for (int x = 0; x < src.width(); ++x, in += 4, row += 4) {
            float v[3] = {float(in[0]) / 255.0f, float(in[1]) / 255.0f, float(in[2]) / 255.0f};
            if (invertColours)
                for (float& c : v)
                    c = 1.0f - c;
            if (invertValues) {
                // Adding one k to all channels keeps their differences and turns the maximum into
                // 1 - minimum, so the values stay within 0..1. For 0.9, 0.5, 0.3, k is -0.2 and
                // the result is 0.7, 0.3, 0.1.
                const float k = 1.0f - (std::max({v[0], v[1], v[2]}) + std::min({v[0], v[1], v[2]}));
                for (float& c : v)
                    c += k;
            }
            // Contrast spreads values about 0.5 before brightness shifts them: 0.7 at contrast 0.5
            // and brightness 0.1 becomes 0.9. The clamp also keeps the byte casts below in range.
            for (float& c : v)
                c = std::clamp((c - 0.5f) * (1.0f + contrast) + 0.5f + brightness, 0.0f, 1.0f);
            if (greyscale) {
                const float a = float(in[3]) / 255.0f;
                float laid[3];
                // The tone changes have already been applied to v, but the matte goes in as given,
                // so a fully transparent pixel takes the grey of the unadjusted matte.
                for (int c = 0; c < 3; ++c)
                    laid[c] = v[c] * 255.0f * a + m[c] * (1.0f - a);
                const uint8_t grey = clampByte(0.299f * laid[0] + 0.587f * laid[1] + 0.114f * laid[2]);
                row[0] = row[1] = row[2] = grey;
                row[3] = 255;
            } else {
                for (int c = 0; c < 3; ++c)
                    row[c] = uint8_t(int(v[c] * 255.0f + 0.5f));
                row[3] = in[3];
            }
        }
    }
    return out;
}

QImage rotateWrap(const QImage& image, double degrees) {
    const QImage src = toRgba8888(image);
    const int w = src.width(), h = src.height();
    if (w < 2 || h < 2 || !std::isfinite(degrees))
        return src;
    QImage out = sameSize(src);
    if (out.isNull())
        return out;
    const WrapSampler sampler(src);
    // The angle is negated because the loop goes from output to source. At 90 degrees, an output
    // pixel right of the centre reads from above it, so the top of the image moves to the right.
    const double theta = -degrees * std::numbers::pi / 180.0;
    const double c = std::cos(theta), s = std::sin(theta);
    const double cx = w / 2.0, cy = h / 2.0;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = out.scanLine(y);
        const double dy = y + 0.5 - cy;
        for (int x = 0; x < w; ++x) {
            const double dx = x + 0.5 - cx;
            sampler.sample(dx * c - dy * s + cx - 0.5, dx * s + dy * c + cy - 0.5, row + x * 4);
        }
    }
    return out;
}

QImage rotateExpand(const QImage& image, double degrees) {
    QImage turned = toRgba8888(image.transformed(QTransform().rotate(degrees), Qt::SmoothTransformation));
    // Scaling happens only beyond the limit, so small results are not enlarged. A square of 4096
    // turned by 45 degrees has bounds of about 5793 and is brought back to 4096.
    if (turned.width() > kExpandLimit || turned.height() > kExpandLimit)
        turned = toRgba8888(
            turned.scaled(kExpandLimit, kExpandLimit, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return turned;
}

QImage quarterTurn(const QImage& image, bool clockwise) {
    // A quarter turn moves whole pixels, so the fast mode loses nothing and avoids smoothing.
    // Width and height change places.
    return toRgba8888(image.transformed(QTransform().rotate(clockwise ? 90 : -90), Qt::FastTransformation));
}

QImage flipImage(const QImage& image, bool horizontal) {
    // Exactly one of the two axes is mirrored per call.
    return toRgba8888(image.mirrored(horizontal, !horizontal));
}

QImage resizeImage(const QImage& image, int width, int height) {
    // Qt returns a null image when width or height is 0 or less.
    return toRgba8888(image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QImage cropImage(const QImage& image, const QRect& rect) {
    // QImage::copy takes a null rectangle to mean the whole image, so the QRect() that
    // opaqueBounds gives for an empty image would crop nothing. Parts of rect outside the image
    // come out transparent.
    return toRgba8888(image.copy(rect));
}

QRect opaqueBounds(const QImage& image) {
    const QImage src = toRgba8888(image);
    // The starting values are such that the first row with content replaces them all. Rows run
    // downwards, so the first hit fixes top and the latest one is bottom.
    int left = src.width(), right = -1, top = -1, bottom = -1;
    for (int y = 0; y < src.height(); ++y) {
        const uint8_t* row = src.constScanLine(y);
        int first = -1, last = -1;
        for (int x = 0; x < src.width(); ++x)
            if (row[x * 4 + 3] != 0) {
                if (first < 0)
                    first = x;
                last = x;
            }
        if (first < 0)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (top < 0)
        return QRect();
    // Both corners are inclusive in this constructor: left 2 and right 5 make a width of 4.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QImage flattenForTexture(const Document& document) {
    const LayerStack* stack = document.layers.get();
    if (!stack || stack->width < 1 || stack->height < 1)
        return QImage();
    const int w = stack->width, h = stack->height;
    const PixelBytes pixels = groupflat::flattenRegion(*stack, w, h, -1, Colour{0.0f, 0.0f, 0.0f, 0.0f});
    const size_t rowBytes = size_t(w) * 4;
    // A buffer shorter than the canvas needs counts as a failed flatten; without this check the
    // row copies would read past its end.
    if (pixels.size() < rowBytes * size_t(h))
        return QImage();
    QImage out(w, h, QImage::Format_RGBA8888);
    if (out.isNull())
        return out;
    for (int y = 0; y < h; ++y)
        std::memcpy(out.scanLine(y), pixels.data() + size_t(y) * rowBytes, rowBytes);
    return out;
}

} // namespace vesk
