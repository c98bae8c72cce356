#pragma once

class QAbstractButton;
class QScrollArea;
class QWidget;

namespace vesk::ui {

// Places dialog over the middle of the window it belongs to, kept on that window's
// screen. A hidden or tiny (under 200 px) parent window gives the screen's available
// area instead; a dialog larger than the screen goes to its top-left corner.
void centreDialogOnParentWindow(QWidget* dialog);

// Bold white on red-orange while on, to draw the user's eye; off clears the style.
void setDestructiveButtonStyle(QAbstractButton* button, bool on);

// The black panels of the brush and lasso libraries.
void setBlackBackground(QWidget* widget);
void setBlackScrollAreaStyle(QScrollArea* area);

} // namespace vesk::ui
