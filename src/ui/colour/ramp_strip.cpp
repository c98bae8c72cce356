/*
 * Keeps its own list of colours and paints them as equal blocks across the width; equal neighbours
 * merge into one wide block.
 */
#include "ui/colour/ramp_strip.h"

#include <QPainter>

#include <algorithm>

namespace vesk {

RampStrip::RampStrip(QWidget* parent) : QWidget(parent) {
    setFixedHeight(26);
    setToolTip(QStringLiteral(
        "The shading ramp this colour will get.  Wide blocks are lightness values which end up identical."));
}

void RampStrip::setColours(std::vector<Colour> colours) {
    colours_ = std::move(colours);
    update();
}

void RampStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // An empty list gets a plain dark fill and returns early, before the division by its size.
    if (colours_.empty()) {
        p.fillRect(rect(), QColor(40, 40, 40));
        return;
    }
    const double w = double(width()) / double(colours_.size());
    // Clamped before scaling, since QColor takes only 0 to 255; the cast truncates, so 0.5 gives
    // 127.
    const auto byte = [](float v) { return int(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    for (size_t i = 0; i < colours_.size(); ++i) {
        const Colour& c = colours_[i];
        // One pixel wider than its share, so that no seam of background shows between blocks.
        p.fillRect(QRectF(double(i) * w, 0.0, w + 1.0, height()), QColor(byte(c.r), byte(c.g), byte(c.b)));
    }
}

} // namespace vesk
