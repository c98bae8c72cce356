/*
 * Dismantles layouts recursively, widgets and nested layouts included, down to the item objects
 * themselves.
 */
#include "ui/widgets/clear_layout_item.h"

#include <QLayout>
#include <QWidget>

namespace vesk::ui {

void clearLayoutItem(QLayoutItem* item) {
    if (!item)
        return;
    if (QLayout* nested = item->layout()) {
        while (QLayoutItem* child = nested->takeAt(0))
            clearLayoutItem(child);
    } else if (QWidget* widget = item->widget()) {
        widget->hide();
        widget->deleteLater();
    }
    // A nested layout is its own item and goes here; a widget outlives its item until deleteLater
    // takes effect.
    delete item;
}

void takeDownLayout(QLayout* layout) {
    if (!layout)
        return;
    while (QLayoutItem* child = layout->takeAt(0))
        clearLayoutItem(child);
    delete layout;
}

} // namespace vesk::ui
