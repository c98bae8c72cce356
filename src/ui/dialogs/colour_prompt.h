#pragma once

#include <QColor>
#include <QString>

#include <functional>

class QWidget;

namespace vesk::ui {

// The colour dialogs of the layer, fill and size dialogs all ask through here, so tests can
// answer them. The prompt gets the start colour, the parent, the title and whether the alpha
// channel is offered, and returns the chosen colour (invalid when cancelled).
using ColourPrompt =
    std::function<QColor(const QColor& initial, QWidget* parent, const QString& title, bool alpha)>;

// Replaces the colour dialog process-wide; an empty prompt restores QColorDialog. GUI thread.
void setColourPrompt(ColourPrompt prompt);

// QColorDialog::getColor, or the installed prompt.
QColor askForColour(const QColor& initial, QWidget* parent, const QString& title, bool alpha);

} // namespace vesk::ui
