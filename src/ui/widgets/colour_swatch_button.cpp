/*
 * Sets up a small fixed-size button and shows its colour through a style sheet.
 */
#include "ui/widgets/colour_swatch_button.h"

namespace vesk {

ColourSwatchButton::ColourSwatchButton(const QColor& c, QWidget* parent) : QPushButton(parent), colour(c) {
    setFixedSize(40, 24);
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    styleColourButton(this);
}

void styleColourButton(QPushButton* button, const QColor& colour) {
    // Replaces the button's whole style sheet, so anything set there before is lost; name gives
    // #rrggbb, for instance #ff8000 for 255, 128, 0.
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid #666; "
                                         "border-radius: 2px; }QPushButton:hover { border: 1px solid #aaa; }")
                              .arg(colour.name(QColor::HexRgb)));
}

void styleColourButton(ColourSwatchButton* button) {
    styleColourButton(button, button->colour);
}

} // namespace vesk
