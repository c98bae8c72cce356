#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

class QButtonGroup;
class QToolButton;

namespace vesk::textureswatch {

// The small square buttons of the texture editor's tile-edge guide and matte rows: 24 x 24,
// the icon at 16 x 16, no keyboard focus, checkable only inside a group (added under id).
// The button is parentless until a layout takes it.
QToolButton* makeSwatchButton(QButtonGroup* group, const QIcon& icon, int id, const QString& tooltip);

// The icons, 16 x 16 on transparent, each inside the same grey outlined square.
QIcon makeColourSwatchIcon(const QColor& colour);
// Dark with a red stroke through it: no guide, no matte.
QIcon makeNoneIcon();
// Half white, half black: guide lines drawn by difference.
QIcon makeDifferenceGuideIcon();
// A "?" over the colour when it is a custom one, over dark grey when it matches a preset (whose
// own swatch is checked then); the "?" is dark on light fills and light on dark ones.
QIcon makeCustomColourIcon(const QColor& colour, bool custom);
QIcon makeEyedropperIcon();

// The fill the custom swatch shows, and the colour of its "?" over that fill.
QColor customSwatchFill(const QColor& colour, bool custom);
QColor questionMarkColour(const QColor& fill);

} // namespace vesk::textureswatch
