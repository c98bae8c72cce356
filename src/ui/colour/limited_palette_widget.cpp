#include "ui/colour/limited_palette_widget.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

constexpr int kGap = 6;

} // namespace

LimitedPaletteWidget::LimitedPaletteWidget(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(80);
}

int LimitedPaletteWidget::swatchWidth() const {
    const int n = int(colours.size());
    if (n == 0)
        return 0;
    // A narrow strip would give zero or negative widths, and a press would divide by them.
    return std::max(1, (width() - kGap * n - kGap) / n);
}

int LimitedPaletteWidget::indexAt(double x) const {
    const int n = int(colours.size());
    if (n == 0)
        return -1;
    // The integer part: a press just left of the first swatch still counts as the first.
    const int index = int(std::trunc((x - kGap) / double(swatchWidth() + kGap)));
    return index >= 0 && index < n ? index : -1;
}

void LimitedPaletteWidget::paintEvent(QPaintEvent*) {
    if (colours.empty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    const int w = swatchWidth();
    for (size_t i = 0; i < colours.size(); ++i) {
        const Colour& c = colours[i];
        p.setBrush(QColor::fromRgbF(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f),
                                    std::clamp(c.b, 0.0f, 1.0f), 1.0f));
        p.drawRoundedRect(QRect(kGap + int(i) * (w + kGap), kGap, w, height() - 2 * kGap), 4, 4);
    }
}

void LimitedPaletteWidget::mousePressEvent(QMouseEvent* event) {
    const int index = indexAt(event->position().x());
    if (index >= 0)
        emit colourClicked(colours[size_t(index)]);
}

} // namespace vesk
