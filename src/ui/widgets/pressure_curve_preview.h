#pragma once

#include <QWidget>

namespace vesk {

// A small square plot of the pen pressure curve, output = input ^ exponent: input left to
// right along the bottom, output bottom to top, over a dashed straight line for comparison.
// The owner writes `exponent` and then asks for a repaint; the plot takes no input.
class PressureCurvePreview : public QWidget {
    Q_OBJECT

public:
    explicit PressureCurvePreview(QWidget* parent = nullptr);

    float exponent = 1.0f;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vesk
