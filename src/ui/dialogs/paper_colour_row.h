#pragma once

#include <QColor>

class QBoxLayout;
class QPushButton;
class QWidget;

namespace vesk {

struct Colour;

// The "Paper:" row of the size dialogs: a swatch button for the document's background colour.
// Embedded in its dialog, which must not move it after addPaperColourRow (the button's click
// writes into it).
struct PaperColourRow {
    QPushButton* button = nullptr;
    QColor colour;  // the current choice, always opaque
    QColor initial; // what the dialog was opened with

    bool changed() const { return colour != initial; }
};

// Builds the row into layout. The start colour is the paper's red, green and blue with alpha
// 1 (white without a paper). Clicking asks for a colour titled "Canvas Paper Colour" without
// alpha; a valid answer becomes the colour and restyles the button.
void addPaperColourRow(PaperColourRow& row, QBoxLayout* layout, QWidget* parent, const Colour* paper);

// The button's style sheet for a colour: its #rrggbb background and a grey border.
QString paperButtonStyle(const QColor& colour);

} // namespace vesk
