/*
 * Renders a heat grid as a 16-bit height image, as a coloured overlay or as a soft-light composite
 * over the grey painting. The first two scale the cells by the 0.995 quantile of the positive
 * ones, paint one pixel per cell and let Qt stretch the result to the requested size. The
 * composite flattens the document, asks colourise for an overlay of the same size and blends the
 * two pixel by pixel.
 */
#include "stats/heatmap_images.h"

#include "document/document.h"
#include "document/group_flatten.h"
#include "document/heat_map.h"
#include "document/layer_stack.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vesk {

namespace {

struct Stop {
    float v;
    int r, g, b;
};

// Must stay sorted by v and run from 0 to 1; the segment search in colourise depends on that and
// on there being six stops.
constexpr Stop kRamp[6] = {{0.00f, 20, 30, 120}, {0.25f, 0, 140, 255}, {0.45f, 0, 210, 120},
                           {0.65f, 250, 220, 0}, {0.85f, 255, 80, 0},  {1.00f, 255, 255, 255}};

bool hasGrid(const HeatMap& heat) {
    // Surplus cells are accepted, missing ones are not: the loops below index cells by width and
    // height without further checks.
    return heat.width > 0 && heat.height > 0 && heat.cells.size() >= size_t(heat.width) * size_t(heat.height);
}

// 1 / the 0.995 peak, or 1 when nothing is above 0.
float peakScale(const HeatMap& heat) {
    const float peak = heatmapPeak(heat, 0.995f);
    return peak > 0.0f ? 1.0f / peak : 1.0f;
}

// A source of 0.5 leaves the backdrop as it is, a lower one darkens and a higher one lightens it.
// At a backdrop of 0.25 both forms of d give 0.5, so the curve has no step there.
float softLight(float backdrop, float source) {
    if (source <= 0.5f)
        return backdrop - (1.0f - 2.0f * source) * backdrop * (1.0f - backdrop);
    const float d =
        backdrop <= 0.25f ? ((16.0f * backdrop - 12.0f) * backdrop + 4.0f) * backdrop : std::sqrt(backdrop);
    return backdrop + (2.0f * source - 1.0f) * (d - backdrop);
}

} // namespace

float heatmapPeak(const HeatMap& heat, float q) {
    std::vector<float> positive;
    // Cells at 0 are left out, so a mostly untouched canvas does not pull the quantile down.
    for (float c : heat.cells)
        if (c > 0.0f)
            positive.push_back(c);
    if (positive.empty())
        return 0.0f;
    // The index rounds down: 101 positive cells at q = 0.995 give k = 99, the second largest, so a
    // single extreme cell does not set the scale.
    const size_t k = size_t(double(positive.size() - 1) * std::clamp(double(q), 0.0, 1.0));
    std::nth_element(positive.begin(), positive.begin() + ptrdiff_t(k), positive.end());
    return positive[k];
}

QImage heatmapToImage(const HeatMap& heat, int width, int height) {
    if (!hasGrid(heat) || width < 1 || height < 1)
        return QImage();
    const float scale = peakScale(heat);
    QImage grid(heat.width, heat.height, QImage::Format_Grayscale16);
    for (int y = 0; y < heat.height; ++y) {
        auto* row = reinterpret_cast<quint16*>(grid.scanLine(y));
        for (int x = 0; x < heat.width; ++x) {
            // Cells above the quantile peak come out over 1 and are cut to full height here.
            const float v =
                std::clamp(heat.cells[size_t(y) * size_t(heat.width) + size_t(x)] * scale, 0.0f, 1.0f);
            row[x] = quint16(std::lround(v * 65535.0f));
        }
    }
    return grid.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

namespace heatmap {

QImage colourise(const HeatMap& heat, int width, int height) {
    if (!hasGrid(heat) || width < 1 || height < 1)
        return QImage();
    const float scale = peakScale(heat);
    QImage grid(heat.width, heat.height, QImage::Format_ARGB32);
    for (int y = 0; y < heat.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(grid.scanLine(y));
        for (int x = 0; x < heat.width; ++x) {
            const float v =
                std::clamp(heat.cells[size_t(y) * size_t(heat.width) + size_t(x)] * scale, 0.0f, 1.0f);
            // Untouched cells become fully transparent instead of taking the ramp's dark blue.
            if (v == 0.0f) {
                row[x] = 0;
                continue;
            }
            int k = 0;
            // Stopping at 4 keeps kRamp[k + 1] inside the table.
            while (k < 4 && kRamp[k + 1].v < v)
                ++k;
            const Stop& a = kRamp[k];
            const Stop& b = kRamp[k + 1];
            // For v = 0.35 the segment is 0.25 to 0.45 and t is about 0.5, which gives roughly (0,
            // 175, 187).
            const float t = std::clamp((v - a.v) / std::max(b.v - a.v, 0.000001f), 0.0f, 1.0f);
            // Alpha rises linearly up to v = 0.15 and then stays at 216; v = 0.075 gives about
            // 108.
            const int alpha = int(std::min(v / 0.15f, 1.0f) * 0.85f * 255.0f);
            row[x] = qRgba(int(a.r + t * (b.r - a.r)), int(a.g + t * (b.g - a.g)), int(a.b + t * (b.b - a.b)),
                           alpha);
        }
    }
    return grid.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage greyscaleSoftLight(const HeatMap& heat, const QImage& picture) {
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    const QImage colours = colourise(heat, out.width(), out.height());
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const auto* heatRow =
            colours.isNull() ? nullptr : reinterpret_cast<const QRgb*>(colours.constScanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = row[x];
            const float a = qAlpha(p) / 255.0f;
            // Luminance weighted by alpha over white: a fully transparent pixel gives 1 whatever
            // its colour.
            const float e =
                (0.2126f * qRed(p) + 0.7152f * qGreen(p) + 0.0722f * qBlue(p)) / 255.0f * a + (1.0f - a);
            float channel[3] = {e, e, e};
            if (heatRow) {
                const QRgb h = heatRow[x];
                const int source[3] = {qRed(h), qGreen(h), qBlue(h)};
                for (int c = 0; c < 3; ++c) {
                    const float blend = softLight(e, source[c] / 255.0f);
                    // The overlay's alpha weighs the blend, so a pixel without heat keeps its
                    // plain grey.
                    channel[c] = std::clamp(e + (blend - e) * qAlpha(h) / 255.0f, 0.0f, 1.0f);
                }
            }
            row[x] = qRgba(int(channel[0] * 255.0f + 0.5f), int(channel[1] * 255.0f + 0.5f),
                           int(channel[2] * 255.0f + 0.5f), 255);
        }
    }
    return out;
}

QImage renderGreyscaleComposite(const Document& document) {
    const LayerStack& stack = *document.layers;
    if (stack.width < 1 || stack.height < 1)
        return QImage();
    // The painting over its canvas colour, as the flattener gives it.
    std::vector<uint8_t> rgba =
        groupflat::flattenRegion(stack, stack.width, stack.height, -1, document.backgroundColour);
    if (rgba.empty())
        return QImage();
    // Wraps rgba without copying; the vector outlives the call below, which converts the picture
    // into an image of its own.
    const QImage picture(rgba.data(), stack.width, stack.height, stack.width * 4, QImage::Format_RGBA8888);
    return greyscaleSoftLight(document.heatMap, picture);
}

} // namespace heatmap
} // namespace vesk
