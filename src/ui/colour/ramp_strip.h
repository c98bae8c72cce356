#pragma once

#include <QWidget>

#include <vector>

#include "core/colour.h"

namespace vesk {

// The quantise dialog's strip of the shading ramp a colour gets from a limited palette: one
// block per colour, left to right. Main thread only.
class RampStrip : public QWidget {
    Q_OBJECT

public:
    explicit RampStrip(QWidget* parent = nullptr);

    void setColours(std::vector<Colour> colours);
    const std::vector<Colour>& colours() const { return colours_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Colour> colours_;
};

} // namespace vesk
