#pragma once

class QFrame;
class QWidget;

namespace vesk::ui {

// A dark, borderless strip ("tpWell") behind a group of small buttons, with a vertical box
// that has no margins and no spacing for them.
QFrame* makeWellFrame(QWidget* parent);

} // namespace vesk::ui
