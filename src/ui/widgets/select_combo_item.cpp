/*
 * Selects a combo row by its data, scanning from the top.
 */
#include "ui/widgets/select_combo_item.h"

#include <QComboBox>

namespace vesk::ui {

void selectComboItemByIntData(QComboBox* combo, int value) {
    if (!combo)
        return;
    for (int row = 0; row < combo->count(); ++row) {
        bool isInt = false;
        const int data = combo->itemData(row).toInt(&isInt);
        // toInt returns 0 for data it cannot convert, so without isInt a search for 0 would match
        // such rows.
        if (isInt && data == value) {
            combo->setCurrentIndex(row);
            return;
        }
    }
}

} // namespace vesk::ui
