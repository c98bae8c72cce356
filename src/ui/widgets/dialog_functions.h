#pragma once

#include <QRect>

class QAbstractButton;
class QScrollArea;
class QWidget;

namespace vesk::ui {

// Places dialog over the middle of the window it belongs to, kept on that window's
// screen. A hidden or tiny (under 200 px) parent window gives the screen's available
// area instead; a dialog larger than the screen goes to its top-left corner.
void centreDialogOnParentWindow(QWidget* dialog);

// The rect moved (and shrunk where it is larger) so that it lies whole inside area.
QRect fitRectInto(const QRect& rect, const QRect& area);

// The available area of the screen that holds the most of rect; the primary screen's when
// rect lies on none.
QRect availableAreaFor(const QRect& rect);

// Moves a shown window back inside the available area of its screen, shrinking it where it
// is taller or wider than that area (a layout whose growing part scrolls then gives way).
void keepWindowOnScreen(QWidget* window);

// Bold white on red-orange while on, to draw the user's eye; off clears the style.
void setDestructiveButtonStyle(QAbstractButton* button, bool on);

// The black panels of the brush and lasso libraries.
void setBlackBackground(QWidget* widget);
void setBlackScrollAreaStyle(QScrollArea* area);

} // namespace vesk::ui
