#pragma once

#include "ui/dialogs/fill_layer_dialog.h"

class QPushButton;

namespace vesk {

// "Colour Fill": the solid colour of a fill layer, picked through a swatch button.
class SolidColourFillDialog : public FillLayerDialog {
    Q_OBJECT

public:
    SolidColourFillDialog(Layer* layer, CanvasWidget* canvas, Document* document, QWidget* parent = nullptr);

    QPushButton* colourButton() const { return colourButton_; }

    // The button's swatch: the colour with its alpha over a dark checkerboard, outlined.
    static QPixmap swatch(const QColor& colour, QSize size);

private:
    void chooseColour();
    void redrawSwatch();

    QPushButton* colourButton_ = nullptr;
};

} // namespace vesk
