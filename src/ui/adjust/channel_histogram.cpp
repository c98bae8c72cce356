/*
 * Counts RGBA bytes into 256 bins per channel and draws the bins as columns on a logarithmic
 * scale. A large image can first be thinned by buildHistogramSample, whose result has the same
 * RGBA layout and so can be passed to computeChannelHistograms. The peak found while counting
 * becomes the common scale when drawing.
 */
#include "ui/adjust/channel_histogram.h"

#include <QColor>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace vesk {

// Null data gives empty bins, and a trailing partial pixel is ignored. Alpha is not counted.
ChannelHistogram computeChannelHistograms(const uint8_t* rgba, size_t bytes) {
    ChannelHistogram h;
    const size_t pixels = rgba ? bytes / 4 : 0;
    for (size_t p = 0; p < pixels; ++p) {
        const uint8_t* px = rgba + p * 4;
        ++h.red[px[0]];
        ++h.green[px[1]];
        ++h.blue[px[2]];
        // The added 0.5 makes the cast round to nearest: pure red gives 76.745 and lands in bin
        // 76.
        const float l = 0.299f * float(px[0]) + 0.587f * float(px[1]) + 0.114f * float(px[2]) + 0.5f;
        ++h.luma[size_t(std::clamp(int(l), 0, 255))];
    }
    // Starting at 1 keeps the logarithm of peak + 1 above zero even without pixels. One peak for
    // all four channels keeps their heights comparable.
    uint32_t peak = 1;
    for (const auto* channel : {&h.red, &h.green, &h.blue, &h.luma})
        peak = std::max(peak, *std::max_element(channel->begin(), channel->end()));
    h.peak = peak;
    return h;
}

std::vector<uint8_t> buildHistogramSample(const uint8_t* rgba, size_t bytes) {
    std::vector<uint8_t> sample;
    if (!rgba || bytes < 4)
        return sample;
    // Takes every step-th pixel. A 4000 by 3000 image has 48,000,000 bytes, so step is 48 and
    // 250,000 pixels remain; below 2,000,000 bytes everything is copied.
    const size_t step = std::max<size_t>(1, bytes / 1000000);
    const size_t pixels = bytes / 4;
    sample.reserve(((pixels + step - 1) / step) * 4);
    for (size_t p = 0; p < pixels; p += step)
        sample.insert(sample.end(), rgba + p * 4, rgba + p * 4 + 4);
    return sample;
}

namespace {

void drawOneChannel(QPainter& painter, const QRectF& rect, int w, const std::array<uint32_t, 256>& bins,
                    float logPeak, QColor colour, int alpha) {
    colour.setAlpha(alpha);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const double cw = rect.width() / w;
    const int bottom = int(std::floor(rect.y() + rect.height()));
    const double x0 = rect.x();
    for (int i = 0; i < w; ++i) {
        // Each column shows the highest of its bins, so a narrow spike survives. With w 100,
        // column 1 covers bins 2 to 4; with w 512, neighbouring columns share a bin, and j0 + 1
        // ensures at least one.
        const int j0 = (i * 256) / w;
        const int j1 = std::min(256, std::max(j0 + 1, ((i + 1) * 256) / w));
        uint32_t m = 0;
        for (int j = j0; j < j1; ++j)
            m = std::max(m, bins[size_t(j)]);
        // With a peak of 999, a count of 99 reaches two thirds of the height.
        const int d = int(double(std::log(float(m) + 1.0f) / logPeak) * rect.height() + 0.5);
        if (d <= 0)
            continue;
        const int left = int(std::floor(x0 + i * cw));
        // Ends one pixel before the next column starts, so translucent columns do not overlap.
        const int right = int(std::floor(x0 + (i + 1) * cw)) - 1;
        painter.drawRect(QRect(QPoint(left, bottom - d), QPoint(right, bottom - 1)));
    }
}

} // namespace

void drawChannelHistogram(QPainter& painter, const QRectF& rect, const ChannelHistogram& histogram,
                          bool faint, int channel) {
    const float logPeak = std::log(float(histogram.peak) + 1.0f);
    // A peak of 0 would make the scale zero, and the columns are divided by it.
    if (!(logPeak > 0.0f))
        return;
    const int w = int(rect.width());
    if (w <= 0 || rect.height() <= 0)
        return;
    const int alpha = faint ? 70 : 150;
    const QColor red(210, 60, 60);
    const QColor green(60, 210, 60);
    const QColor blue(80, 80, 220);
    switch (channel) {
    case 0:
        drawOneChannel(painter, rect, w, histogram.red, logPeak, red, alpha);
        break;
    case 1:
        drawOneChannel(painter, rect, w, histogram.green, logPeak, green, alpha);
        break;
    case 2:
        drawOneChannel(painter, rect, w, histogram.blue, logPeak, blue, alpha);
        break;
    default: {
        const QPainter::CompositionMode previous = painter.compositionMode();
        // Adding the colours makes overlaps brighter whatever the drawing order. The painter
        // belongs to the caller, so its mode is put back afterwards.
        painter.setCompositionMode(QPainter::CompositionMode_Plus);
        drawOneChannel(painter, rect, w, histogram.red, logPeak, red, alpha);
        drawOneChannel(painter, rect, w, histogram.green, logPeak, green, alpha);
        drawOneChannel(painter, rect, w, histogram.blue, logPeak, blue, alpha);
        painter.setCompositionMode(previous);
        break;
    }
    }
}

} // namespace vesk
