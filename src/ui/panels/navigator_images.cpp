/*
 * Produces the navigator's greyscale, heat map and blended pictures as new images, leaving the
 * arguments untouched. The functions share no state and can be chained, for instance by
 * soft-lighting a heat map over the result of greyscaleImage().
 */
#include "ui/panels/navigator_images.h"

#include "document/heat_map.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

bool usableHeat(const HeatMap& heat) {
    return heat.width > 0 && heat.height > 0;
}

// Works on values from 0 to 1. An s of 0.5 returns b unchanged, less darkens and more lightens: b
// = 0.5 gives 0.25 at s = 0 and about 0.71 at s = 1. The two forms of d meet at b = 0.25, where
// both give 0.5, so there is no visible step.
double softLight(double b, double s) {
    if (s <= 0.5)
        return b - (1.0 - 2.0 * s) * b * (1.0 - b);
    const double d = b <= 0.25 ? ((16.0 * b - 12.0) * b + 4.0) * b : std::sqrt(b);
    return b + (2.0 * s - 1.0) * (d - b);
}

} // namespace

QImage greyscaleImage(const QImage& image) {
    // The conversion may share data with the source; the non-const scanLine() below detaches it
    // before anything is written. A null image has no rows and comes back null.
    QImage grey = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const QRgb c = row[x];
            const int g = int(0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c) + 0.5);
            row[x] = qRgb(g, g, g);
        }
    }
    return grey;
}

QImage heatmapBackdropImage(const HeatMap& heat, int width, int height) {
    // Sizes below 1 are raised to 1, as an image without pixels would be null and could not be
    // painted on.
    QImage image(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    image.fill(QColor(32, 32, 36));
    if (usableHeat(heat)) {
        const QImage colours = heatmap::colourise(heat, image.width(), image.height());
        if (!colours.isNull()) {
            QPainter p(&image);
            p.drawImage(0, 0, colours);
        }
    }
    return image;
}

QImage softLightOverlay(const QImage& base, const QImage& overlay) {
    QImage out = base.convertToFormat(QImage::Format_RGB32);
    if (base.isNull() || overlay.isNull())
        return out;
    // Straight, not premultiplied, alpha is needed: the blend weights by alpha itself, and
    // premultiplied colours would count it twice.
    const QImage over = overlay.convertToFormat(QImage::Format_ARGB32);
    // Nothing is scaled. Only the common top-left area is blended, and the base beyond it stays as
    // it was.
    const int w = std::min(out.width(), over.width()), h = std::min(out.height(), over.height());
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const auto* top = reinterpret_cast<const QRgb*>(over.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const double a = qAlpha(top[x]) / 255.0;
            auto channel = [a](int baseValue, int overValue) {
                const double b = baseValue / 255.0, s = overValue / 255.0;
                // Moves from the base towards the blended value by the overlay's alpha. Base 128
                // under overlay 255 at alpha 128 goes from 0.502 about half the way to 0.708 and
                // ends at 154.
                const double mixed = std::clamp(b + (softLight(b, s) - b) * a, 0.0, 1.0);
                return int(mixed * 255.0 + 0.5);
            };
            const QRgb c = row[x];
            row[x] = qRgb(channel(qRed(c), qRed(top[x])), channel(qGreen(c), qGreen(top[x])),
                          channel(qBlue(c), qBlue(top[x])));
        }
    }
    return out;
}

} // namespace vesk
