#pragma once

#include <QWidget>

#include <deque>

#include "core/colour.h"

namespace vesk {

// The strip of the last 16 colours used, newest first, in two rows of eight small squares.
// A press on a square reports its colour. Main thread only.
class RecentColoursWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxEntries = 16;

    explicit RecentColoursWidget(QWidget* parent = nullptr);

    // Puts the colour in front. An entry that differs from it by less than 1/255 in every channel
    // (alpha included) counts as the same colour and goes, so a colour never shows twice.
    void addColour(const Colour& colour);
    const std::deque<Colour>& colours() const { return colours_; }

signals:
    void colourClicked(vesk::Colour colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::deque<Colour> colours_;
};

} // namespace vesk
