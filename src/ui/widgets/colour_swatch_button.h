#pragma once

#include <QColor>
#include <QPushButton>

namespace vesk {

// A flat push button filled with a colour (shown opaque). Callers read and overwrite colour and
// then call styleColourButton to show it. It adds no signal of its own: callers use clicked.
class ColourSwatchButton : public QPushButton {
    Q_OBJECT

public:
    explicit ColourSwatchButton(const QColor& colour, QWidget* parent = nullptr);

    QColor colour;
};

// The swatch style sheet for a colour, named as #rrggbb: alpha is left out, so a translucent
// colour shows opaque.
void styleColourButton(QPushButton* button, const QColor& colour);
// The same for a swatch button's own colour.
void styleColourButton(ColourSwatchButton* button);

} // namespace vesk
