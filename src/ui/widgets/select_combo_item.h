#pragma once

class QComboBox;

namespace vesk::ui {

// Makes the first row whose item data reads as the int value current. A null combo box or a
// value no row carries changes nothing; data that does not read as an int never matches.
void selectComboItemByIntData(QComboBox* combo, int value);

} // namespace vesk::ui
