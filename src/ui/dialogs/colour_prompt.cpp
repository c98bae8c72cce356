/*
 * Routes each colour request to one function-local static prompt, or to QColorDialog while that
 * prompt is empty.
 */
#include "ui/dialogs/colour_prompt.h"

#include <QColorDialog>

namespace vesk::ui {

namespace {
ColourPrompt& installedPrompt() {
    static ColourPrompt prompt;
    return prompt;
}
} // namespace

void setColourPrompt(ColourPrompt prompt) {
    installedPrompt() = std::move(prompt);
}

QColor askForColour(const QColor& initial, QWidget* parent, const QString& title, bool alpha) {
    // An empty std::function tests false, so the call falls through to the dialog below.
    if (const ColourPrompt& prompt = installedPrompt())
        return prompt(initial, parent, title, alpha);
    return QColorDialog::getColor(
        initial, parent, title, alpha ? QColorDialog::ShowAlphaChannel : QColorDialog::ColorDialogOptions());
}

} // namespace vesk::ui
