#pragma once

#include <QString>

class QFormLayout;
class QGridLayout;
class QLabel;
class QSlider;
class QSpinBox;
class QWidget;

namespace vesk::ui {

// Adds a row (labelText, a horizontal slider with the range and value, and an empty value
// label to its right that the caller fills) to the form. Returns the slider; the value
// label comes back through valueLabel when given.
QSlider* addFormSliderRow(QFormLayout* form, const QString& labelText, int minimum, int maximum, int value,
                          QLabel** valueLabel = nullptr);

// Adds a memory row to the grid at row: the caption in column 0, then a slider, a spin
// box in MB and a reset button to defaultValue in column 1. Both controls start at value
// clamped to the range and follow each other. Returns the spin box; the slider comes back
// through sliderOut when given.
QSpinBox* addSliderSpinRow(const QWidget* styleWidget, QGridLayout* grid, int row, const QString& labelText,
                           int minimum, int maximum, int value, int defaultValue, int step,
                           QSlider** sliderOut = nullptr, const QString& tooltip = QString());

} // namespace vesk::ui
