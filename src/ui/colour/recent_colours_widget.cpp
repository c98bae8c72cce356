/*
 * Keeps a short list of colours, newest first, and draws it as a grid of squares. Painting and hit
 * testing share the same pitch and margin, so both must change together.
 */
#include "ui/colour/recent_colours_widget.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

constexpr int kColumns = 8;
constexpr int kPitch = 18;
constexpr int kSwatch = 16;
constexpr int kMargin = 2;

bool sameColour(const Colour& a, const Colour& b) {
    // One step of an 8-bit channel.
    constexpr float step = 1.0f / 255.0f;
    return std::abs(a.r - b.r) < step && std::abs(a.g - b.g) < step && std::abs(a.b - b.b) < step &&
           std::abs(a.a - b.a) < step;
}

} // namespace

RecentColoursWidget::RecentColoursWidget(QWidget* parent) : QWidget(parent) {
    // Two rows of pitch 18 plus the margin of 2.
    setFixedHeight(38);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RecentColoursWidget::addColour(const Colour& colour) {
    // Removal comes before the insertion, otherwise the new entry would match itself and go too.
    colours_.erase(std::remove_if(colours_.begin(), colours_.end(),
                                  [&](const Colour& c) { return sameColour(c, colour); }),
                   colours_.end());
    colours_.push_front(colour);
    if (colours_.size() > size_t(kMaxEntries))
        colours_.resize(kMaxEntries);
    update();
}

void RecentColoursWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    for (size_t i = 0; i < colours_.size(); ++i) {
        const Colour& c = colours_[i];
        p.setBrush(QColor::fromRgbF(c.r, c.g, c.b, 1.0f));
        // Entry 10 falls in column 2, row 1, at (38, 20).
        p.drawRect(int(i % kColumns) * kPitch + kMargin, int(i / kColumns) * kPitch + kMargin, kSwatch,
                   kSwatch);
    }
}

void RecentColoursWidget::mousePressEvent(QMouseEvent* event) {
    // The gap after a square counts as part of it: x = 19 still gives column 0, x = 20 gives 1.
    const int column = int((event->position().x() - kMargin) / kPitch);
    const int row = int((event->position().y() - kMargin) / kPitch);
    // Without this check, a press right of the first row, in column 8, would hit the first entry
    // of the second.
    if (column < 0 || column >= kColumns)
        return;
    const int index = column + row * kColumns;
    if (index >= 0 && index < int(colours_.size()))
        emit colourClicked(colours_[size_t(index)]);
}

} // namespace vesk
