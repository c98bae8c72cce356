#pragma once

#include <QWidget>

#include <vector>

#include "core/colour.h"

namespace vesk {

// The strip of a challenge palette that the colour panel shows in place of its pickers: one
// rounded swatch per colour in a row, a press on a swatch reports its colour. The owner writes
// the colours and repaints. Main thread only.
class LimitedPaletteWidget : public QWidget {
    Q_OBJECT

public:
    explicit LimitedPaletteWidget(QWidget* parent = nullptr);

    std::vector<Colour> colours;

    // The width of every swatch at the widget's current width: never below 1, so a palette
    // too long for the strip still picks what it draws (the swatches past the edge are cut).
    int swatchWidth() const;
    // The index of the swatch column under x (gaps count with the swatch before them), or -1.
    int indexAt(double x) const;

signals:
    void colourClicked(vesk::Colour colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace vesk
