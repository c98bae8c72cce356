#pragma once

#include "core/colour.h"

#include <QColor>

class QAction;
class QMenu;
class QPoint;
class QWidget;

namespace vesk {

// The colour-picking steps shared by the blend-if and selective colour editors. Each returns
// false, and leaves out as it was, when the user backs out at any point. GUI thread.

// Runs menu as a popup at a global point and returns the action chosen, or null when it was
// dismissed. An action triggered while the menu is open (by a click, a key or code) counts as
// the choice and closes the menu.
QAction* execMenuAt(QMenu& menu, const QPoint& globalPos);

// The "Choose colour..." / "Sample from screen..." menu at the cursor, then the colour dialog
// (starting on initial) or the screen eyedropper. A dialog colour comes with alpha 1.
bool chooseTargetColour(QWidget* anchor, const QColor& initial, Colour& out);

// The full-screen eyedropper, modal; out takes the picked colour with its alpha.
bool sampleScreenColour(QWidget* parent, Colour& out);

// The same colour from a dialog's QColor: components as fractions, alpha 1.
Colour opaqueColourFrom(const QColor& colour);

} // namespace vesk
